/*
 * Stores, drags out, draws and turns a rectangular element. m_rect is the shape, and m_origin is
 * the corner that was top left at rotation 0. ApplyTrackRect derives the origin from the rectangle
 * while Rotate derives the rectangle from the origin, so their two switches on m_rotation must
 * agree.
 */
#include "model/Region.h"

#include <QPainter>

#include "app/core/Preferences.h"
#include "design/core/GuideCtrl.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "platform/Archive.h"
#include "printing/Printer.h"

QV_IMPLEMENT_SERIAL(CRegion, CElement)

void CRegion::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteInt32(m_layer);
        ar.WriteInt32(m_origin.x());
        ar.WriteInt32(m_origin.y());
        ar.WriteInt32(m_rect.left);
        ar.WriteInt32(m_rect.top);
        ar.WriteInt32(m_rect.right);
        ar.WriteInt32(m_rect.bottom);
        return;
    }
    // Values are read in the order written above and into locals first, so a read that throws
    // part-way leaves this class's own members unchanged.
    const int layer = ar.ReadInt32();
    if (layer != 0 && layer != 1)
        CArchive::Fail(CArchiveException::BadValue, QStringLiteral("unknown region layer"));
    const int ox = ar.ReadLength(), oy = ar.ReadLength();
    CRect r;
    r.left = ar.ReadLength();
    r.top = ar.ReadLength();
    r.right = ar.ReadLength();
    r.bottom = ar.ReadLength();
    r.NormalizeRect();
    m_layer = layer;
    m_origin = QPoint(ox, oy);
    m_rect = r;
    RecalcRects(nullptr);
}

void CRegion::SetRect(int layer, int left, int top, int right, int bottom)
{
    m_layer = layer;
    m_rect = CRect(left, top, right, bottom);
    m_origin = QPoint(left, top);
    m_rotation = 0;
    m_bounds = m_rect;
}

void CRegion::BeginCreate(CView*, int x, int y)
{
    m_origin = g_GuideCtrl.SnapToGrid(x, y);
    m_rect = CRect(m_origin.x(), m_origin.y(), m_origin.x(), m_origin.y());
    RecalcBounds(nullptr);
}

void CRegion::TrackCreate(CView* view, int x, int y, bool)
{
    InvalidateBounds(view, true);
    const QPoint p = g_GuideCtrl.SnapToGrid(x, y);
    if (p.x() <= m_rect.left)
        m_rect.left = p.x();
    else
        m_rect.right = p.x();
    if (p.y() <= m_rect.top)
        m_rect.top = p.y();
    else
        m_rect.bottom = p.y();
    m_rect.NormalizeRect();
    // A side that is too short is made up at the right or bottom, with left and top kept: on layer
    // 1, a drag from 200 to 210 ends at 250.
    const int least = m_layer == 1 ? 50 : 1;
    if (m_rect.Width() < least)
        m_rect.right = m_rect.left + least;
    if (m_rect.Height() < least)
        m_rect.bottom = m_rect.top + least;
    RecalcRects(view);
    InvalidateBounds(view, false);
}

void CRegion::RecalcBounds(CView*)
{
    m_bounds = m_rect;
}

void CRegion::Draw(CDC& dc, const CRect& clip)
{
    if (m_layer == 1 && (m_state & kStatePrintAppearance))
        return;
    if (!IsVisibleIn(dc, clip))
        return;
    if (IsTracking(dc)) {
        DrawSelectionMarks(dc);
        return;
    }
    if (QPainter* p = dc.Painter()) {
        // The save and restore keep the composition mode, pen and brush set here from reaching
        // whatever is painted next.
        p->save();
        const QRect r = m_rect.ToQRect();
        // On layer 0 each colour channel becomes 255 minus itself, so black turns white, and where
        // two such regions overlap the colour comes back.
        if (m_layer == 0) {
            // White through a difference reverses every colour under the region.
            p->setCompositionMode(QPainter::CompositionMode_Difference);
            p->fillRect(r, Qt::white);
        } else {
            const QColor grey(0xC0, 0xC0, 0xC0);
            p->setBackgroundMode(Qt::TransparentMode);
            p->setPen(QPen(grey, 0));
            p->setBrush(QBrush(grey, Qt::FDiagPattern));
            // Qt strokes a rectangle one pen width larger than its size, so one is taken off each
            // side.
            p->drawRect(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1));
        }
        p->restore();
    }
    DrawSelectionMarks(dc);
}

void CRegion::ApplyTrackRect(CView*)
{
    m_rect = m_track;
    m_rect.NormalizeRect();
    switch (m_rotation) {
    case 90:
        m_origin = QPoint(m_rect.right, m_rect.top);
        break;
    case 180:
        m_origin = QPoint(m_rect.right, m_rect.bottom);
        break;
    case 270:
        m_origin = QPoint(m_rect.left, m_rect.bottom);
        break;
    default:
        m_origin = QPoint(m_rect.left, m_rect.top);
        break;
    }
}

void CRegion::Rotate(CView* view)
{
    InvalidateBounds(view, true);
    // The remainder can be negative in C++, so 360 is added before the second one: 0 turned by -90
    // gives 270, which the switch below knows.
    m_rotation = ((m_rotation + g_RotationAngle) % 360 + 360) % 360;
    int w = m_rect.Width(), h = m_rect.Height();
    if (g_RotationAngle % 180 != 0)
        std::swap(w, h);
    // The rectangle is laid out as if the origin were its top left, then shifted to put the origin
    // at its turned corner. Origin (100, 50) and size 40 by 20, turned from 0 to 90, give 100 to
    // 120 across, then 80 to 100 after the shift, with the origin at top right.
    m_rect = CRect(m_origin.x(), m_origin.y(), m_origin.x() + w, m_origin.y() + h);
    switch (m_rotation) {
    case 90:
        m_rect.OffsetRect(-w, 0);
        break;
    case 180:
        m_rect.OffsetRect(-w, -h);
        break;
    case 270:
        m_rect.OffsetRect(0, -h);
        break;
    default:
        break;
    }
    RecalcRects(view);
    InvalidateBounds(view, true);
}

void CRegion::RotateAbout(CView* view, int x, int y)
{
    // The origin must move first, because Rotate builds the new rectangle from it.
    RotatePoint(m_origin, x, y, g_RotationAngle);
    Rotate(view);
}

bool CRegion::Print(int pass, int option)
{
    return g_Printer.PrintRegion(*this, pass, option);
}

/*
 * Holds a bar along one axis as two end points and a thickness and derives everything else from
 * them. RecalcBounds works out the direction, the four outline corners and the bounds, so a method
 * that moves an end needs a recalculation after it before the bar is drawn. Creating, dragging,
 * turning and loading change the ends, drawing fills the outline, and printing hands the element
 * itself to the printer object.
 */
#include "model/Line.h"

#include <QPainter>
#include <QPolygon>

#include <cmath>
#include <cstdlib>

#include "app/core/Preferences.h"
#include "design/core/GuideCtrl.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "printing/Printer.h"

QV_IMPLEMENT_SERIAL(CLine, CElement)

CLine::CLine()
{
    m_thickness = g_LineThickness;
}

void CLine::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteInt32(m_start.x());
        ar.WriteInt32(m_start.y());
        ar.WriteInt32(m_end.x());
        ar.WriteInt32(m_end.y());
        ar.WriteInt32(m_thickness);
        return;
    }
    // Each declarator is finished before the next begins, so x is read before y, as Serialize
    // writes them; two reads as arguments of one QPoint call would have no fixed order.
    const int sx = ar.ReadLength(), sy = ar.ReadLength();
    const int ex = ar.ReadLength(), ey = ar.ReadLength();
    m_thickness = ar.ReadInt32In(0, kMaxLabelExtent);
    m_start = QPoint(sx, sy);
    m_end = QPoint(ex, ey);
    RecalcRects(nullptr);
}

void CLine::BeginCreate(CView*, int x, int y)
{
    // Both ends start on one point. A bar of no length gets rotation 270 in RecalcBounds, because
    // the end is not below the start.
    m_start = m_end = g_GuideCtrl.SnapToGrid(x, y);
    RecalcBounds(nullptr);
}

void CLine::TrackCreate(CView* view, int x, int y, bool)
{
    // The old place is invalidated before the end moves and the new one after the recalculation,
    // so the former bar is erased too.
    InvalidateBounds(view, true);
    const QPoint p = g_GuideCtrl.SnapToGrid(x, y);
    // Always horizontal or vertical; a tie makes it vertical.
    if (std::abs(p.x() - m_start.x()) > std::abs(p.y() - m_start.y()))
        m_end = QPoint(p.x(), m_start.y());
    else
        m_end = QPoint(m_start.x(), p.y());
    RecalcRects(view);
    InvalidateBounds(view, false);
}

void CLine::RecalcBounds(CView*)
{
    if (m_start.x() == m_end.x())
        m_rotation = m_end.y() > m_start.y() ? 90 : 270;
    else
        m_rotation = m_end.x() > m_start.x() ? 0 : 180;
    const int t = m_thickness;
    // The thickness lies to the right of a vertical bar and below a horizontal one, whichever way
    // it runs: (10,10) to (50,10) with thickness 4 has its other long side at y 14.
    if (m_rotation == 90 || m_rotation == 270)
        m_outline = { m_start, m_start + QPoint(t, 0), m_end + QPoint(t, 0), m_end };
    else
        m_outline = { m_start, m_end, m_end + QPoint(0, t), m_start + QPoint(0, t) };
    CRect r(m_outline[0].x(), m_outline[0].y(), m_outline[0].x(), m_outline[0].y());
    for (const QPoint& p : m_outline) {
        r.left = std::min(r.left, p.x());
        r.top = std::min(r.top, p.y());
        r.right = std::max(r.right, p.x());
        r.bottom = std::max(r.bottom, p.y());
    }
    m_bounds = r;
}

void CLine::Draw(CDC& dc, const CRect& clip)
{
    if (!IsVisibleIn(dc, clip))
        return;
    if (IsTracking(dc)) {
        DrawSelectionMarks(dc);
        return;
    }
    const unsigned colour = m_noPrint && !dc.IsPrinting() ? kNoPrintGrey : 0x000000;
    QPen pen;
    QBrush brush;
    if (!CreatePenChecked(pen, 1, colour) || !CreateBrushChecked(brush, colour)) {
        AppMessageBox(63001, MB_OK);
        return;
    }
    if (QPainter* p = dc.Painter()) {
        // The bar fills its outline exactly, as the inside-frame pen keeps it.
        p->save();
        p->setPen(Qt::NoPen);
        p->setBrush(brush);
        p->drawPolygon(QPolygon({ m_outline[0], m_outline[1], m_outline[2], m_outline[3] }));
        p->restore();
    }
    DrawSelectionMarks(dc);
}

void CLine::ApplyTrackRect(CView*)
{
    const int dl = m_track.left - m_trackStart.left;
    const int dt = m_track.top - m_trackStart.top;
    const int dr = m_track.right - m_trackStart.right;
    const int db = m_track.bottom - m_trackStart.bottom;
    // The rotation tells which edges of the tracked rectangle belong to the start. At 180 the
    // start is the right end, so it takes the right edge's shift and the end takes the left one's.
    switch (m_rotation) {
    case 90:
        m_start += QPoint(dr, dt), m_end += QPoint(dl, db);
        break;
    case 180:
        m_start += QPoint(dr, db), m_end += QPoint(dl, dt);
        break;
    case 270:
        m_start += QPoint(dl, db), m_end += QPoint(dr, dt);
        break;
    default:
        m_start += QPoint(dl, dt), m_end += QPoint(dr, db);
        break;
    }
    // The edges can move by different amounts, so the end takes the start's cross coordinate to
    // keep the bar straight. The thickness is not changed by dragging.
    if (m_rotation == 0 || m_rotation == 180)
        m_end.setY(m_start.y());
    else
        m_end.setX(m_start.x());
}

double CLine::GetLength() const
{
    const double dx = m_end.x() - m_start.x();
    const double dy = m_end.y() - m_start.y();
    return std::sqrt(dx * dx + dy * dy);
}

void CLine::Rotate(CView* view)
{
    InvalidateBounds(view, true);
    const double length = GetLength();
    m_rotation = ((m_rotation + g_RotationAngle) % 360 + 360) % 360;
    const double a = m_rotation / 180.0 * 3.14159265359;
    m_end = m_start + QPoint(int(std::trunc(std::cos(a) * length + 0.5)), int(std::trunc(std::sin(a) * length + 0.5)));
    const int l = int(std::trunc(length));
    // Quarter turns set the end again from the whole length, as adding 0.5 before cutting pulls
    // negative offsets towards zero: length 100 at 180 degrees gives -99.5, cut to -99, and this
    // puts back -100.
    switch (m_rotation) {
    case 0:
        m_end.setX(m_start.x() + l);
        break;
    case 90:
        m_end.setY(m_start.y() + l);
        break;
    case 180:
        m_end.setX(m_start.x() - l);
        break;
    case 270:
        m_end.setY(m_start.y() - l);
        break;
    default:
        break;
    }
    RecalcRects(view);
    InvalidateBounds(view, true);
}

void CLine::RotateAbout(CView* view, int x, int y)
{
    InvalidateBounds(view, true);
    RotatePoint(m_start, x, y, g_RotationAngle);
    RotatePoint(m_end, x, y, g_RotationAngle);
    RecalcRects(view);
    InvalidateBounds(view, true);
}

bool CLine::HasHandle(int handle) const
{
    if (m_rotation == 0 || m_rotation == 180)
        return handle == 3 || handle == 7;
    return handle == 1 || handle == 5;
}

bool CLine::Print(int pass, int option)
{
    return g_Printer.PrintLine(*this, pass, option);
}

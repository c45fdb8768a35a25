#include "model/Box.h"

#include <QPainter>

#include <cstdlib>

#include "app/core/Preferences.h"
#include "design/core/GuideCtrl.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "printing/Printer.h"

QV_IMPLEMENT_SERIAL(CBox, CElement)

namespace
{
// A corner or line end: two 32-bit integers, x then y.
void SerializePoint(CArchive& ar, QPoint& p)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(p.x());
        ar.WriteInt32(p.y());
    } else {
        const int x = ar.ReadLength();
        const int y = ar.ReadLength();
        p = QPoint(x, y);
    }
}

// Keeps v at least 3 and at most 32766 units from origin, on its own side.
int ClampFrom(int v, int origin)
{
    if (v < origin)
        return std::clamp(v, origin - 32766, origin - 3);
    return std::clamp(v, origin + 3, origin + 32766);
}
}

CBox::CBox()
{
    m_lineWidth = g_BoxOutlineThickness;
    m_fill = g_BoxFillInterior != 0;
}

void CBox::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
    for (QPoint& p : m_corners)
        SerializePoint(ar, p);
    if (ar.IsStoring())
        ar.WriteInt32(m_lineWidth);
    else
        m_lineWidth = ar.ReadInt32In(0, kMaxLabelExtent);
    ar.Bool(m_fill);
    if (ar.IsLoading())
        RecalcRects(nullptr);
}

void CBox::BeginCreate(CView*, int x, int y)
{
    const QPoint p = g_GuideCtrl.SnapToGrid(x, y);
    m_corners.fill(p);
    RecalcBounds(nullptr);
}

void CBox::TrackCreate(CView* view, int x, int y, bool constrain)
{
    InvalidateBounds(view, true);
    QPoint p = g_GuideCtrl.SnapToGrid(x, y);
    const int ox = m_corners[0].x(), oy = m_corners[0].y();
    if (constrain) {
        const int d = std::max(p.x() - ox, p.y() - oy);
        p = QPoint(ox + d, oy + d);
    }
    const int px = ClampFrom(p.x(), ox);
    const int py = ClampFrom(p.y(), oy);
    m_corners[2] = QPoint(px, py);
    if (m_rotation == 0 || m_rotation == 180) {
        m_corners[1] = QPoint(px, oy);
        m_corners[3] = QPoint(ox, py);
    } else {
        m_corners[1] = QPoint(ox, py);
        m_corners[3] = QPoint(px, oy);
    }
    RecalcRects(view);
    InvalidateBounds(view, false);
}

void CBox::EndCreate(CView* view)
{
    // Corner 0 becomes the top-left, so that a new box has rotation 0.
    const auto old = m_corners;
    int shift = 0;
    switch (m_rotation) {
    case 90:
        shift = 3;
        break;
    case 180:
        shift = 2;
        break;
    case 270:
        shift = 1;
        break;
    default:
        break;
    }
    for (size_t i = 0; i < 4; ++i)
        m_corners[i] = old[(i + size_t(shift)) % 4];
    RecalcRects(view);
}

void CBox::RecalcBounds(CView*)
{
    const QPoint& c0 = m_corners[0];
    const QPoint& c2 = m_corners[2];
    // Opposite corners tell the rotation only when they differ both ways: a
    // new box (all corners at one point) or one without width or height keeps
    // the rotation it has, so that it is placed and printed the way it turns.
    const bool known = m_rotation == 0 || m_rotation == 90 || m_rotation == 180 || m_rotation == 270;
    if (!known || (c0.x() != c2.x() && c0.y() != c2.y())) {
        const bool left = c0.x() < c2.x();
        const bool above = c0.y() < c2.y();
        m_rotation = left ? (above ? 0 : 270) : (above ? 90 : 180);
    }
    m_bounds = CRect(c0.x(), c0.y(), c2.x(), c2.y());
    m_bounds.NormalizeRect();
}

void CBox::Draw(CDC& dc, const CRect& clip)
{
    if (!IsVisibleIn(dc, clip))
        return;
    if (IsTracking(dc)) {
        DrawSelectionMarks(dc);
        return;
    }
    QPainter* p = dc.Painter();
    const int x0 = m_corners[0].x(), y0 = m_corners[0].y();
    const int x2 = m_corners[2].x(), y2 = m_corners[2].y();
    const int penWidth = std::min({ m_lineWidth, std::abs(x2 - x0 + 1) / 2, std::abs(y2 - y0 + 1) / 2 });
    const unsigned colour = m_noPrint && !dc.IsPrinting() ? kNoPrintGrey : 0x000000;
    QPen pen;
    QBrush brush;
    if (!CreatePenChecked(pen, penWidth, colour) || !CreateBrushChecked(brush, colour)) {
        AppMessageBox(63001, MB_OK);
        return;
    }
    if (p) {
        // The outline lies inside the rectangle, as an inside-frame pen draws it.
        const int l = std::min(x0, x2), t = std::min(y0, y2);
        const int r = std::max(x0, x2) + 1, b = std::max(y0, y2) + 1;
        const QColor c = brush.color();
        if (m_fill) {
            p->fillRect(QRect(l, t, r - l, b - t), c);
        } else {
            const int w = std::max(penWidth, 1);
            p->fillRect(QRect(l, t, r - l, w), c);
            p->fillRect(QRect(l, b - w, r - l, w), c);
            p->fillRect(QRect(l, t, w, b - t), c);
            p->fillRect(QRect(r - w, t, w, b - t), c);
        }
    }
    DrawSelectionMarks(dc);
}

void CBox::ApplyTrackRect(CView*)
{
    const CRect& t = m_track;
    const QPoint tl(t.left, t.top), tr(t.right, t.top), br(t.right, t.bottom), bl(t.left, t.bottom);
    switch (m_rotation) {
    case 90:
        m_corners = { tr, br, bl, tl };
        break;
    case 180:
        m_corners = { br, bl, tl, tr };
        break;
    case 270:
        m_corners = { bl, tl, tr, br };
        break;
    default:
        m_corners = { tl, tr, br, bl };
        break;
    }
}

void CBox::Rotate(CView* view)
{
    InvalidateBounds(view, true);
    const int x0 = m_corners[0].x(), y0 = m_corners[0].y();
    const int dx = std::abs(m_corners[2].x() - x0), dy = std::abs(m_corners[2].y() - y0);
    const bool upright = m_rotation == 0 || m_rotation == 180;
    const int w = upright ? dx : dy;
    const int h = upright ? dy : dx;
    for (size_t i = 1; i < 4; ++i)
        RotatePoint(m_corners[i], x0, y0, g_RotationAngle);
    RecalcBounds(view);
    // Rounding in the turn must not leave the box skewed.
    auto& c = m_corners;
    switch (m_rotation) {
    case 0:
        c[1].setX(x0 + w), c[2].setX(x0 + w);
        c[2].setY(y0 + h), c[3].setY(y0 + h);
        break;
    case 90:
        c[2].setX(x0 - h), c[3].setX(x0 - h);
        c[1].setY(y0 + w), c[2].setY(y0 + w);
        break;
    case 180:
        c[1].setX(x0 - w), c[2].setX(x0 - w);
        c[2].setY(y0 - h), c[3].setY(y0 - h);
        break;
    case 270:
        c[2].setX(x0 + h), c[3].setX(x0 + h);
        c[1].setY(y0 - w), c[2].setY(y0 - w);
        break;
    default:
        break;
    }
    RecalcRects(view);
    InvalidateBounds(view, true);
}

void CBox::RotateAbout(CView* view, int x, int y)
{
    InvalidateBounds(view, true);
    for (QPoint& c : m_corners)
        RotatePoint(c, x, y, g_RotationAngle);
    RecalcRects(view);
    InvalidateBounds(view, true);
}

void CBox::SetLineWidth(CView* view, int width)
{
    if (view)
        InvalidateBounds(view, false);
    m_lineWidth = width;
    RecalcRects(view);
    InvalidateBounds(view, true);
}

void CBox::SetRect(CView* view, const CRect& rect)
{
    if (view)
        InvalidateBounds(view, false);
    const int x0 = rect.left, y0 = rect.top, w = rect.Width(), h = rect.Height();
    m_corners[0] = QPoint(x0, y0);
    switch (m_rotation) {
    case 90:
        m_corners[1] = QPoint(x0, y0 + w), m_corners[2] = QPoint(x0 - h, y0 + w), m_corners[3] = QPoint(x0 - h, y0);
        break;
    case 180:
        m_corners[1] = QPoint(x0 - w, y0), m_corners[2] = QPoint(x0 - w, y0 - h), m_corners[3] = QPoint(x0, y0 - h);
        break;
    case 270:
        m_corners[1] = QPoint(x0, y0 - w), m_corners[2] = QPoint(x0 + h, y0 - w), m_corners[3] = QPoint(x0 + h, y0);
        break;
    default:
        m_corners[1] = QPoint(x0 + w, y0), m_corners[2] = QPoint(x0 + w, y0 + h), m_corners[3] = QPoint(x0, y0 + h);
        break;
    }
    RecalcRects(view);
    if (view)
        InvalidateBounds(view, true);
}

bool CBox::Print(int pass, int option)
{
    return g_Printer.PrintBox(*this, pass, option);
}

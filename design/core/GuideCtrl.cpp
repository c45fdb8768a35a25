/*
 * Holds the canvas's grid, guide lines, rulers and display unit in one global object, and does the
 * snapping and drawing that depend on them. Snapping uses the set grid intervals, while drawing
 * uses wider ones derived from them for the zoom. A guide drag starts in AddGuide or HitTestGuide,
 * which set m_dragged, goes on through MoveGuide and finishes in EndGuideDrag or
 * RemoveDraggedGuide. Rulers come from an installed factory, so SetRulerFactory must run before
 * CreateRulers. A ruler reports its own destruction, which empties its slot here.
 */
#include "design/core/GuideCtrl.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "app/core/Quorvane.h"
#include "design/core/DesignWnd.h"
#include "model/Helpers.h"
#include "model/Paper.h"
#include "platform/DC.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/View.h"

CGuideCtrl g_GuideCtrl;

namespace
{
// A function-local static is built at the first call, so a factory can be installed even while
// other source files are still initialising their globals.
RulerFactory& Factory()
{
    static RulerFactory factory;
    return factory;
}

GuideSheetHook& SheetHook()
{
    static GuideSheetHook hook;
    return hook;
}

// Far enough to stand for "to the edge of the window": the window clips it.
constexpr int kFar = 1 << 20;

// Everything of the view, to be drawn again.
void InvalidateWholeView(CView* view)
{
    if (view)
        view->InvalidateDeviceRect(CRect(-kFar, -kFar, kFar, kFar), true);
}

// For values from zero up, 7.5 gives 8 and 7.4 gives 7.
int RoundHalfUp(double value)
{
    return int(std::trunc(value + 0.5));
}
}

CRulerBase::~CRulerBase()
{
    // Whoever deletes the ruler, its slot is emptied, so the guide control keeps no pointer to a
    // destroyed window.
    g_GuideCtrl.ForgetRuler(this);
}

void SetRulerFactory(RulerFactory factory)
{
    Factory() = std::move(factory);
}

void SetGuideSheetHook(GuideSheetHook hook)
{
    SheetHook() = std::move(hook);
}

// The guides go with their vector, but the rulers are plain pointers that this destructor does not
// delete; DestroyRulers does that.
CGuideCtrl::~CGuideCtrl() = default;

// ---- Settings --------------------------------------------------------------

void CGuideCtrl::LoadSettings()
{
    const QString grid = QStringLiteral("grid");
    // A zero interval would divide by zero in snapping, and a drawing interval
    // of zero or less would double for ever.
    const auto interval = [](int value) { return std::clamp(value, 10, 10000); };
    m_showGrid = Profile::GetInt(grid, QStringLiteral("ShowGrid"), 0) != 0;
    m_snapToGrid = Profile::GetInt(grid, QStringLiteral("SnapToGrid"), 0) != 0;
    m_gridX = interval(Profile::GetInt(grid, QStringLiteral("GridIntervalX"), 10));
    m_gridY = interval(Profile::GetInt(grid, QStringLiteral("GridIntervalY"), 10));
    // The drawn spacing starts at the grid interval until ComputeDrawIntervals widens it for a
    // zoom.
    m_drawX = m_gridX;
    m_drawY = m_gridY;
    m_showMargins = Profile::GetInt(QStringLiteral("margins"), QStringLiteral("ShowMargins"), 1) != 0;
    const QString ruler = QStringLiteral("ruler");
    m_showRuler = Profile::GetInt(ruler, QStringLiteral("ShowRuler"), 1) != 0;
    // ToggleDisplayUnits computes 1 minus the unit, which swaps the two units only if the value is
    // 0 or 1.
    m_displayUnit = std::clamp(Profile::GetInt(ruler, QStringLiteral("DisplayUnits"), 0), 0, 1);
}

// The drawn intervals are not written, because they are worked out again from the grid intervals
// and the zoom.
void CGuideCtrl::SaveSettings() const
{
    const QString grid = QStringLiteral("grid");
    Profile::WriteInt(grid, QStringLiteral("ShowGrid"), m_showGrid ? 1 : 0);
    Profile::WriteInt(grid, QStringLiteral("SnapToGrid"), m_snapToGrid ? 1 : 0);
    Profile::WriteInt(grid, QStringLiteral("GridIntervalX"), m_gridX);
    Profile::WriteInt(grid, QStringLiteral("GridIntervalY"), m_gridY);
    Profile::WriteInt(QStringLiteral("margins"), QStringLiteral("ShowMargins"), m_showMargins ? 1 : 0);
    const QString ruler = QStringLiteral("ruler");
    Profile::WriteInt(ruler, QStringLiteral("ShowRuler"), m_showRuler ? 1 : 0);
    Profile::WriteInt(ruler, QStringLiteral("DisplayUnits"), m_displayUnit);
}

// ---- Grid ------------------------------------------------------------------

QPoint CGuideCtrl::SnapToGrid(int x, int y) const
{
    if (!m_snapToGrid || m_gridX <= 0 || m_gridY <= 0)
        return { x, y };
    // With an interval of 10, 14 becomes 1.4 + 0.5 = 1.9, cut to 1, and gives 10; 15 reaches 2.0
    // and gives 20.
    const auto snap = [](int v, int interval) { return interval * int(std::trunc(double(v) / interval + 0.5)); };
    return { snap(x, m_gridX), snap(y, m_gridY) };
}

void CGuideCtrl::SnapRectToGuides(CView* view, CRect& rect) const
{
    if (m_guides.empty())
        return;
    // The tolerance is ten screen pixels turned into label units, so the pull feels the same at
    // every zoom.
    const QSize tol = Tolerance(view, 10);
    // Guide by guide in order of creation: the leading edge first, then the
    // trailing one; the first guide that catches either edge decides.
    for (const auto& g : m_guides) {
        if (g->orientation != 0)
            continue;
        // With a guide at 100 and a tolerance of 5, a top at 97 moves the whole rectangle down by
        // 3.
        if (std::abs(rect.top - g->position) <= tol.height()) {
            rect.OffsetRect(0, g->position - rect.top);
            break;
        }
        if (std::abs(rect.bottom - g->position) <= tol.height()) {
            rect.OffsetRect(0, g->position - rect.bottom);
            break;
        }
    }
    // Vertical guides get their own pass, so one rectangle can catch a guide on each axis.
    for (const auto& g : m_guides) {
        if (g->orientation != 1)
            continue;
        if (std::abs(rect.left - g->position) <= tol.width()) {
            rect.OffsetRect(g->position - rect.left, 0);
            break;
        }
        if (std::abs(rect.right - g->position) <= tol.width()) {
            rect.OffsetRect(g->position - rect.right, 0);
            break;
        }
    }
}

void CGuideCtrl::DrawGrid(CDC& dc) const
{
    QPainter* p = dc.Painter();
    if (!m_showGrid || !p || m_drawX <= 0 || m_drawY <= 0)
        return;
    const QTransform t = p->transform();
    const int w = g_Paper.GetOrientedWidth(), h = g_Paper.GetOrientedHeight();
    // Only the dots that can land in the window are set.
    int x0 = 0, y0 = 0, x1 = w, y1 = h;
    // The window is mapped back into label units to limit the loops; a transform that cannot be
    // inverted leaves the whole label as the range.
    if (const QPaintDevice* device = p->device(); device && t.isInvertible()) {
        const QRectF visible = t.inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
        // The start is rounded down to a multiple of the interval so that the dots keep their
        // places on the label when it scrolls: a visible edge at 47 with an interval of 20 starts
        // at 40.
        x0 = std::max(0, int(std::floor(visible.left() / m_drawX)) * m_drawX);
        y0 = std::max(0, int(std::floor(visible.top() / m_drawY)) * m_drawY);
        // The loops stop before their end value, so one is added to keep a dot lying on the
        // visible edge.
        x1 = std::min(w, int(std::ceil(visible.right())) + 1);
        y1 = std::min(h, int(std::ceil(visible.bottom())) + 1);
    }
    std::vector<QPoint> dots;
    for (int y = y0; y < y1; y += m_drawY)
        for (int x = x0; x < x1; x += m_drawX) {
            // The points are mapped here and drawn without a transform, which keeps each dot one
            // device pixel in size whatever the zoom.
            const QPointF d = t.map(QPointF(x, y));
            dots.emplace_back(int(std::lround(d.x())), int(std::lround(d.y())));
        }
    if (dots.empty())
        return;
    p->save();
    p->resetTransform();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(QPen(Qt::black, 1));
    p->drawPoints(dots.data(), int(dots.size()));
    p->restore();
}

void CGuideCtrl::ComputeDrawIntervals(CView* view)
{
    // Each calculation starts again from the grid interval; otherwise a spacing widened for a
    // small zoom would stay wide after zooming in.
    m_drawX = m_gridX;
    m_drawY = m_gridY;
    if (!view || m_drawX <= 0 || m_drawY <= 0)
        return;
    // 2 mm of the screen at 100 %, in label units at the view's zoom. The
    // pixel count is kept as a fraction so that the minimum is 2 mm exactly
    // at 100 % and not a tenth more from rounding the pixels.
    const QSize vp = view->ViewportExt(), win = view->WindowExt();
    // A zero extent would be a divisor below.
    if (vp.width() == 0 || vp.height() == 0)
        return;
    // With 4 pixels per millimetre, a window extent of 100 and a viewport extent of 40, the
    // minimum is 2 * 4 * 100 / 40 = 20 label units.
    const int minX = RoundHalfUp(2 * g_PixelsPerMmX * win.width() / std::abs(vp.width()));
    const int minY = RoundHalfUp(2 * g_PixelsPerMmY * win.height() / std::abs(vp.height()));
    // Doubling keeps every drawn dot on a line that snapping uses: an interval of 10 with a
    // minimum of 35 goes to 20, then 40. The second test stops the doubling before int overflows.
    while (m_drawX < minX && m_drawX < INT_MAX / 2)
        m_drawX *= 2;
    while (m_drawY < minY && m_drawY < INT_MAX / 2)
        m_drawY *= 2;
}

void CGuideCtrl::UpdateGridSpacing(CView* view)
{
    ComputeDrawIntervals(view);
    SyncRulers();
    InvalidateWholeView(view);
}

void CGuideCtrl::SyncRulers()
{
    // The corner box, kind 2, is left out: only the top and left rulers follow the zoom and scroll
    // position.
    for (int kind : { 0, 1 })
        if (CRulerBase* ruler = m_rulers[size_t(kind)]) {
            ruler->SyncScale();
            ruler->SyncOrigin();
        }
}

// ---- Guides ----------------------------------------------------------------

QSize CGuideCtrl::Tolerance(CView* view, int pixels) const
{
    return DeviceToLogicalSize(view, pixels, pixels);
}

bool CGuideCtrl::AddGuide(CView*, int orientation)
{
    // Only one guide can be dragged at a time, because m_dragged is the single record of the drag.
    if (m_dragged)
        return false;
    try {
        m_guides.push_back(std::make_unique<tagGUIDELINE>(tagGUIDELINE { orientation, 0 }));
    } catch (const std::bad_alloc&) {
        AppMessageBox(63000, MB_OK | MB_ICONERROR);
        return false;
    }
    // This points at the guide object and not at the vector's slot, so it stays valid when the
    // vector grows and moves its unique_ptrs.
    m_dragged = m_guides.back().get();
    return true;
}

// A vertical guide is compared with x and a horizontal one with y, both ends included: at position
// 100 with a tolerance of 3, 97 to 103 hit. Where guides overlap, the one created first wins.
const tagGUIDELINE* CGuideCtrl::FindGuide(CView* view, int x, int y) const
{
    const QSize tol = Tolerance(view, 5);
    for (const auto& g : m_guides) {
        const int p = g->position;
        if (g->orientation == 1 ? (p - tol.width() <= x && x <= p + tol.width())
                                : (p - tol.height() <= y && y <= p + tol.height()))
            return g.get();
    }
    return nullptr;
}

int CGuideCtrl::HitTestGuide(CView* view, int x, int y)
{
    const tagGUIDELINE* hit = FindGuide(view, x, y);
    // A miss leaves m_dragged as it was.
    if (!hit)
        return -1;
    // FindGuide returns a const pointer because GuideAt shares it; the guide itself is a non-const
    // object owned by m_guides, so the cast is allowed.
    m_dragged = const_cast<tagGUIDELINE*>(hit);
    if (CRulerBase* ruler = m_rulers[size_t(hit->orientation == 0 ? 0 : 1)])
        ruler->SetGuideCursor(true);
    return hit->orientation;
}

int CGuideCtrl::GuideAt(CView* view, int x, int y) const
{
    const tagGUIDELINE* hit = FindGuide(view, x, y);
    return hit ? hit->orientation : -1;
}

void CGuideCtrl::MoveGuide(CView* view, int x, int y)
{
    if (!m_dragged)
        return;
    if (m_snapToGrid) {
        const QPoint p = SnapToGrid(x, y);
        x = p.x();
        y = p.y();
    }
    // InvalidateGuide works from the current position, so it has to run before the change for the
    // old line and after it for the new one.
    InvalidateGuide(view, true);
    m_dragged->position = m_dragged->orientation == 1 ? x : y;
    InvalidateGuide(view, false);
}

void CGuideCtrl::EndGuideDrag(CView*)
{
    // The orientation selects the ruler whose cursor goes back, so the pointer is cleared only
    // afterwards. The guide stays where it was last moved.
    if (m_dragged)
        if (CRulerBase* ruler = m_rulers[size_t(m_dragged->orientation == 0 ? 0 : 1)])
            ruler->SetGuideCursor(false);
    m_dragged = nullptr;
}

bool CGuideCtrl::RemoveDraggedGuide(CView* view, int orientation)
{
    if (!m_dragged || m_dragged->orientation != orientation)
        return false;
    // The area must be invalidated while the guide still exists, since its position and
    // orientation are read from it.
    InvalidateGuide(view, true);
    const auto it
        = std::find_if(m_guides.begin(), m_guides.end(), [this](const auto& g) { return g.get() == m_dragged; });
    if (it != m_guides.end())
        m_guides.erase(it);
    // Erasing has freed the guide, so the pointer must not outlive it.
    m_dragged = nullptr;
    return true;
}

void CGuideCtrl::RemoveAllGuides()
{
    // The dragged guide belongs to the list being emptied. Nothing is invalidated here, so the
    // caller has to have the view redrawn.
    m_dragged = nullptr;
    m_guides.clear();
}

void CGuideCtrl::InvalidateGuide(CView* view, bool erase) const
{
    if (!m_dragged || !view)
        return;
    // The line across the visible canvas, one pixel before and two after.
    const QPoint d = view->LogicalToDevice({ m_dragged->position, m_dragged->position });
    // The position was passed for both coordinates and only the one across the line is used. The
    // strip begins at the ruler's edge and is three pixels wide: a line at pixel 50 covers 49 to
    // 51.
    const CRect line = m_dragged->orientation == 1 ? CRect(d.x() - 1, TopRulerThickness(), d.x() + 2, kFar)
                                                   : CRect(LeftRulerThickness(), d.y() - 1, kFar, d.y() + 2);
    view->InvalidateDeviceRect(line, erase);
}

void CGuideCtrl::DrawGuides(CDC& dc) const
{
    QPainter* p = dc.Painter();
    const QPaintDevice* device = p ? p->device() : nullptr;
    if (m_guides.empty() || !device)
        return;
    const QTransform t = p->transform();
    // The client area less the rulers, in device pixels.
    const int left = LeftRulerThickness(), top = TopRulerThickness();
    const int right = device->width(), bottom = device->height();
    p->save();
    // The lines are drawn in device pixels, so their width and dot pattern do not change with the
    // zoom; restore gives the caller its transform and pen back.
    p->resetTransform();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(QPen(Qt::black, 1, Qt::DotLine));
    for (const auto& g : m_guides) {
        const QPointF d = t.map(QPointF(g->position, g->position));
        if (g->orientation == 1) {
            const int x = int(std::lround(d.x()));
            p->drawLine(x, top, x, bottom);
        } else {
            const int y = int(std::lround(d.y()));
            p->drawLine(left, y, right, y);
        }
    }
    p->restore();
}

// ---- Rulers and units ------------------------------------------------------

bool CGuideCtrl::CreateRulers(CView* view)
{
    DestroyRulers();
    if (!Factory())
        return false;
    for (int kind = 0; kind < 3; ++kind) {
        CRulerBase* ruler = Factory()(view, kind, m_displayUnit);
        // Rulers made before the failing one stay in their slots until DestroyRulers or the next
        // CreateRulers.
        if (!ruler)
            return false;
        m_rulers[size_t(kind)] = ruler;
    }
    return true;
}

void CGuideCtrl::DestroyRulers()
{
    // The slots are emptied before the deletes, because each ruler's destructor calls ForgetRuler,
    // and nothing should reach a ruler through its slot meanwhile. Deleting an empty slot's null
    // does nothing.
    const auto rulers = m_rulers;
    m_rulers = { nullptr, nullptr, nullptr };
    for (CRulerBase* ruler : rulers)
        delete ruler;
}

void CGuideCtrl::ForgetRuler(const CRulerBase* ruler)
{
    // The loop variable is a reference, so the slot itself is cleared; a ruler that is in no slot
    // changes nothing.
    for (CRulerBase*& r : m_rulers)
        if (r == ruler)
            r = nullptr;
}

int CGuideCtrl::TopRulerThickness() const
{
    return m_rulers[0] ? m_rulers[0]->GetThickness() : 0;
}

int CGuideCtrl::LeftRulerThickness() const
{
    return m_rulers[1] ? m_rulers[1]->GetThickness() : 0;
}

// The flag has the opposite sense to m_showRuler, which this method does not update; the caller
// sets it.
void CGuideCtrl::ShowRulers(bool hidden)
{
    for (CRulerBase* ruler : m_rulers)
        if (ruler)
            ruler->Show(hidden);
}

void CGuideCtrl::ToggleDisplayUnits()
{
    m_displayUnit = 1 - m_displayUnit;
    for (CRulerBase* ruler : m_rulers)
        if (ruler)
            ruler->SetUnits(m_displayUnit);
    SendMainWindowCommand(32932);
}

bool CGuideCtrl::ShowSettingsSheet(CView* view, int command)
{
    // Without an installed hook the answer is the same as for a sheet not closed with OK.
    return SheetHook() ? SheetHook()(view, command) : false;
}

void CGuideCtrl::ApplySheet(CView* view, bool showGrid, bool snapToGrid, int intervalX, int intervalY, bool showMargins,
    int units, bool showRuler)
{
    m_showGrid = showGrid;
    m_snapToGrid = snapToGrid;
    m_gridX = intervalX;
    m_gridY = intervalY;
    // This must follow the new intervals, since the drawn spacing is derived from them.
    ComputeDrawIntervals(view);
    SyncRulers();
    InvalidateWholeView(view);
    m_showMargins = showMargins;
    // The rulers renumber and the main window hears of it only when the unit really changes.
    if (units != m_displayUnit) {
        m_displayUnit = units;
        for (CRulerBase* ruler : m_rulers)
            if (ruler)
                ruler->SetUnits(units);
        SendMainWindowCommand(32932);
    }
    if (showRuler != m_showRuler) {
        m_showRuler = showRuler;
        // The value is negated because ShowRulers expects whether to hide.
        ShowRulers(!showRuler);
    }
}

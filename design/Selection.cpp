/*
 * Keeps the list of selected elements and carries out the commands that act on it: picking,
 * moving, resizing, arranging and matching. One of them, the anchor, is the reference for aligning
 * and matching, the target of a resize and the element shown in the pane. The selection holds
 * plain pointers, while g_ElementList owns the elements. Mouse tracking runs as Begin, Track and
 * End calls sharing m_lastPoint, m_offset and m_trackRecorded. Changing commands record an undo
 * event for an element before they touch it, and repaint the selection's area.
 */
#include "design/Selection.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <new>

#include "app/MainFrame.h"
#include "design/DesignView.h"
#include "design/RotateDlg.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/LogFont.h"
#include "model/Paper.h"
#include "model/Region.h"
#include "model/Text.h"
#include "model/UndoCtrl.h"
#include "platform/DC.h"
#include "platform/MessageBox.h"
#include "platform/WaitCursor.h"

namespace
{
// The automatic variable regions of print mode are never selected.
bool IsAutomaticRegion(const CElement* element)
{
    if (element->GetKind() != kKindRegion)
        return false;
    // Of the regions, just those on layer 1 are held back; others can be selected as usual.
    const auto* region = dynamic_cast<const CRegion*>(element);
    return region && region->GetLayer() == 1;
}

long long Area(const CRect& r)
{
    // Widened before the multiplication, since the product of two int lengths may not fit an int.
    return (long long)r.Width() * r.Height();
}

// The smallest of the elements (the first on a tie), or null.
template <class Range> CElement* Smallest(const Range& elements)
{
    CElement* best = nullptr;
    for (CElement* e : elements)
        if (!best || Area(e->GetBounds()) < Area(best->GetBounds()))
            best = e;
    return best;
}

// The label's selectable elements under a point, in drawing order.
std::vector<CElement*> LabelElementsAt(int x, int y)
{
    std::vector<CElement*> found;
    for (const auto& e : g_ElementList)
        if (!IsAutomaticRegion(e.get()) && e->GetBounds().PtInRect({ x, y }))
            found.push_back(e.get());
    return found;
}

// The font of a text element, the only kind that has one.
bool ElementFont(CElement* element, CLogFont& font)
{
    auto* text = dynamic_cast<CText*>(element);
    return text && text->GetFont(font);
}
}

QPoint RotatePivot(const CRect& u, int index)
{
    // The index runs row by row, and an index outside 1 to 8 gives the top left corner. For (10,
    // 20, 110, 60), index 4 is the centre (60, 40) and index 5 the right middle (110, 40).
    const int l = u.left, t = u.top, r = u.right, b = u.bottom;
    switch (index) {
    case 1:
        return { (r - l) / 2 + l, t };
    case 2:
        return { r, t };
    case 3:
        return { l, (b - t) / 2 + t };
    case 4:
        return { (r + l) / 2, (b + t) / 2 };
    case 5:
        return { r, (b - t) / 2 + t };
    case 6:
        return { l, b };
    case 7:
        return { (r - l) / 2 + l, b };
    case 8:
        return { r, b };
    default:
        return { l, t };
    }
}

// ---- The list ----------------------------------------------------------------

bool CSelection::Contains(const CElement* element) const
{
    return std::find(m_elements.begin(), m_elements.end(), element) != m_elements.end();
}

bool CSelection::Add(CElement* element)
{
    // Null or an element already in the list counts as success, so false means that memory ran
    // out. This also keeps duplicates out, which the moves rely on: an element listed twice would
    // be tracked twice.
    if (!element || Contains(element))
        return true;
    try {
        m_elements.push_back(element);
    } catch (const std::bad_alloc&) {
        AppMessageBox(63000, MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

void CSelection::Remove(CElement* element)
{
    // Takes the element out without changing its select state; that is left to the caller.
    m_elements.erase(std::remove(m_elements.begin(), m_elements.end(), element), m_elements.end());
    if (m_anchor == element)
        m_anchor = nullptr;
}

void CSelection::SetAnchor(CDesignView* view, CElement* element)
{
    // State 2 marks the anchor, 1 another selected element and 0 an unselected one. The old anchor
    // steps back to 1 only if it is still in the list; Contains compares pointers and does not
    // touch the element.
    if (m_anchor && m_anchor != element && Contains(m_anchor))
        m_anchor->SetSelectState(view, 1);
    m_anchor = element;
    if (element)
        element->SetSelectState(view, 2);
    ShowAnchor(view);
}

void CSelection::ShowAnchor(CDesignView* view) const
{
    if (view)
        view->ShowElementView(m_anchor);
}

void CSelection::UpdatePositions(CDesignView* view) const
{
    if (view)
        view->UpdatePanePosition();
}

// ---- Queries and selecting -------------------------------------------------------

bool CSelection::ValidateAnchor(CDesignView* view)
{
    // Restores the rule that a filled selection has its anchor in the list and an empty one has
    // none. If the anchor is gone, the first selected element takes its place. The result is true
    // in every case.
    if (!m_elements.empty()) {
        if (m_anchor && !Contains(m_anchor))
            m_anchor = nullptr;
        if (!m_anchor) {
            m_anchor = m_elements.front();
            m_anchor->SetSelectState(view, 2);
        }
    } else if (m_anchor) {
        // The anchor may no longer exist, so the label's list is asked before the pointer is used.
        if (g_ElementList.Contains(m_anchor))
            m_anchor->SetSelectState(view, 0);
        m_anchor = nullptr;
    }
    return true;
}

CRect CSelection::UnionRect() const
{
    CRect u;
    for (const CElement* e : m_elements)
        u = CRect::Union(u, e->GetBounds());
    // Several elements get a frame one unit outside their bounds; a single one keeps its exact
    // bounds.
    if (m_elements.size() > 1)
        u.InflateRect(1, 1, 1, 1);
    return u;
}

CRect CSelection::InvalidateArea(CDesignView* view)
{
    // Commands call this before and after a change, so that both the old and the new place are
    // repainted. The rectangle is returned even without a view.
    const CRect u = UnionRect();
    if (view && !u.IsRectEmpty())
        view->InvalidateDeviceRect(GetDeviceInvalidRect(view, u.left, u.top, u.right, u.bottom), true);
    return u;
}

bool CSelection::ContainsPoint(int x, int y) const
{
    return std::any_of(m_elements.begin(), m_elements.end(), [x, y](const CElement* e) {
        return e->GetBounds().PtInRect({ x, y });
    });
}

bool CSelection::UnionContainsPoint(int x, int y) const
{
    // Also true in the gaps between the elements, unlike ContainsPoint.
    return UnionRect().PtInRect({ x, y });
}

bool CSelection::ReduceTo(CDesignView* view, CElement* element)
{
    InvalidateArea(view);
    // Taken out first, so that DeselectAll does not reset the state of the element that stays.
    Remove(element);
    DeselectAll(view);
    if (!Add(element)) {
        // The element is in no list now, so its state has to be cleared here.
        element->SetSelectState(view, 0);
        return false;
    }
    SetAnchor(view, element);
    return true;
}

int CSelection::HitTestHandle(CDesignView* view, int x, int y, bool pressing)
{
    // The first element in selection order with a handle at the point wins. Without a press this
    // is a pure query; with one, the element becomes the anchor that BeginResize works on.
    for (CElement* e : m_elements) {
        const int handle = e->HitTestHandle(x, y);
        if (handle == -1)
            continue;
        if (!pressing)
            return handle;
        if (m_elements.size() > 1) {
            // ReduceTo rebuilds the list being looped over, so both outcomes must leave the loop
            // at once.
            if (!ReduceTo(view, e))
                return -1;
        } else {
            SetAnchor(view, e);
        }
        return handle;
    }
    return -1;
}

CElement* CSelection::SelectAtPoint(CDesignView* view, int x, int y, bool adding)
{
    ValidateAnchor(view);
    CElement* element = Smallest(LabelElementsAt(x, y));
    // A point with nothing under it leaves the selection as it is; clearing it is up to the
    // caller.
    if (!element)
        return nullptr;
    // Picking an element that is already selected just makes it the anchor, so a group stays
    // together when one of its elements is pressed.
    if (!Contains(element)) {
        if (!m_elements.empty() && !adding)
            DeselectAll(view);
        if (!Add(element))
            return nullptr;
    }
    SetAnchor(view, element);
    return element;
}

void CSelection::Select(CDesignView* view, CElement* element)
{
    ValidateAnchor(view);
    // Add comes last in the test, so an element that is not on the label never enters the
    // selection.
    if (!element || !g_ElementList.Contains(element) || !Add(element))
        return;
    SetAnchor(view, element);
}

void CSelection::SelectNext(CDesignView* view, bool backwards, bool adding)
{
    const int count = g_ElementList.GetCount();
    if (count <= 1 || m_elements.empty())
        return;
    ValidateAnchor(view);
    // A negative index counts as 0, so the search always has a valid start.
    const int start = std::max(g_ElementList.IndexOf(m_anchor), 0);
    int index = start;
    CElement* next = nullptr;
    // Goes round the label's list once at most. The start itself is tested last, so it is chosen
    // again when no other element can be selected.
    do {
        // Adding count - 1 steps back without a negative remainder: from 0 of 5 it gives 4.
        index = backwards ? (index + count - 1) % count : (index + 1) % count;
        CElement* candidate = g_ElementList.GetAt(index);
        if (!IsAutomaticRegion(candidate)) {
            next = candidate;
            break;
        }
    } while (index != start);
    if (!next)
        return;
    if (!adding)
        DeselectAll(view);
    if (!Add(next))
        return;
    SetAnchor(view, next);
}

void CSelection::SelectInRect(CDesignView* view, int left, int top, int right, int bottom)
{
    ValidateAnchor(view);
    for (const auto& item : g_ElementList) {
        CElement* e = item.get();
        const CRect& b = e->GetBounds();
        // The comparisons are strict: an element whose edge touches the rectangle is not taken.
        if (Contains(e) || IsAutomaticRegion(e)
            || !(left < b.left && top < b.top && b.right < right && b.bottom < bottom))
            continue;
        if (!Add(e))
            break;
        // The anchor moves on to each element taken, so the last one keeps it. This is done here
        // and not through SetAnchor, so that the pane is updated once after the loop.
        if (m_anchor && Contains(m_anchor))
            m_anchor->SetSelectState(view, 1);
        m_anchor = e;
        e->SetSelectState(view, 2);
    }
    ShowAnchor(view);
}

bool CSelection::DeselectAll(CDesignView* view)
{
    if (m_elements.empty())
        return false;
    // Has to come before the list is emptied, since the area is worked out from it.
    InvalidateArea(view);
    for (CElement* e : m_elements) {
        e->SetSelectState(view, 0);
        if (e == m_anchor)
            m_anchor = nullptr;
    }
    m_elements.clear();
    m_anchor = nullptr;
    ShowAnchor(view);
    return true;
}

void CSelection::Clear()
{
    // Unlike DeselectAll, this touches no element and repaints nothing, so it also works when the
    // elements are already gone.
    m_elements.clear();
    m_anchor = nullptr;
}

void CSelection::Draw(CDC& dc) const
{
    QPainter* p = dc.Painter();
    if (!p || m_elements.size() < 2)
        return;
    const CRect u = UnionRect();
    p->save();
    // A pen of width 0 stays one pixel wide at any zoom.
    p->setPen(QPen(Qt::black, 0, Qt::DashDotLine));
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRectF(u.left, u.top, u.Width(), u.Height()));
    p->restore();
}

QMenu* CSelection::BuildContextMenu(CDesignView* view, int menuId)
{
    // Our own items: the clipboard, arrangement and rotation; barcodes also
    // change their symbology, regions have no font or line width to match.
    static const std::vector<int> common
        = { 57635, 57634, 57637, 0, 32784, 32795, 0, 32785, 32801, 32800, 0, 32813, 32814 };
    std::vector<int> items = common;
    if (menuId != 295)
        items.insert(items.end(), { 0, 32854, 32855 });
    if (menuId == 189)
        items.insert(items.end(), { 0, 32909 });
    auto* menu = new QMenu(view);
    menu->setObjectName(QStringLiteral("menu%1").arg(menuId));
    CMainFrame* frame = view ? view->GetFrame() : nullptr;
    for (int id : items) {
        // An id of 0 stands for a separator.
        if (id == 0) {
            menu->addSeparator();
        } else if (frame) {
            // The frame's own actions are shared here, and their state is refreshed when the menu
            // is about to show. Without a frame, the branch below makes new actions, sets their
            // state once and sends them to the view.
            menu->addAction(frame->Action(id));
        } else if (view) {
            QAction* action = menu->addAction(CMainFrame::CommandText(id));
            action->setData(id);
            CCmdUI state;
            view->OnUpdateCommand(id, state);
            action->setEnabled(view->HandlesCommand(id) && state.enabled);
            QObject::connect(action, &QAction::triggered, view, [view, id] { view->OnCommand(id); });
        }
    }
    if (frame)
        QObject::connect(menu, &QMenu::aboutToShow, frame, &CMainFrame::UpdateCommands);
    return menu;
}

bool CSelection::ShowContextMenu(CDesignView* view, int x, int y)
{
    CElement* element = nullptr;
    // Selected elements under the point come first, even if a smaller unselected one lies there
    // too. Only when none is hit does the search go on to the whole label.
    if (!m_elements.empty()) {
        std::vector<CElement*> under;
        for (CElement* e : m_elements)
            if (e->GetBounds().PtInRect({ x, y }))
                under.push_back(e);
        element = Smallest(under);
        if (element && m_elements.size() > 1 && !ReduceTo(view, element))
            return false;
    }
    if (!element) {
        ValidateAnchor(view);
        element = Smallest(LabelElementsAt(x, y));
        if (!element)
            return false;
        if (!Contains(element)) {
            if (!m_elements.empty())
                DeselectAll(view);
            if (!Add(element))
                return false;
        }
        SetAnchor(view, element);
    }
    // The selection has been changed by now even if there is no view to show a menu on.
    if (!view)
        return true;
    QMenu* menu = BuildContextMenu(view, element->GetContextMenuId());
    const QPoint global = view->viewport()->mapToGlobal(view->LogicalToDevice({ x, y }));
    menu->exec(global);
    menu->deleteLater();
    return true;
}

// ---- Moves and resizes ------------------------------------------------------------

void CSelection::BeginMove(CDesignView* view, int x, int y)
{
    // Reset before the empty check, so that EndMove cannot report a change left over from an
    // earlier drag.
    m_trackRecorded = false;
    if (m_elements.empty())
        return;
    InvalidateArea(view);
    for (CElement* e : m_elements)
        e->BeginMove(view);
    m_lastPoint = { x, y };
    m_offset = { 0, 0 };
}

QPoint CSelection::TrackMove(CDesignView* view, int x, int y)
{
    if (m_elements.empty())
        return { x, y };
    InvalidateArea(view);
    // The offset adds up from the start of the drag, and the elements get the whole of it each
    // time. From (10, 10) over (13, 10) to (15, 14) they receive (3, 0) and then (5, 4).
    m_offset += QPoint(x, y) - m_lastPoint;
    // The undo events wait for the first real movement and are recorded before the elements follow
    // it. A click without a move therefore leaves no undo step and makes EndMove return false.
    if (!m_trackRecorded && !m_offset.isNull()) {
        CUndoGroup group(m_elements.size() > 1);
        for (CElement* e : m_elements)
            g_UndoCtrl.AddEvent(kEventChanged, e);
        m_trackRecorded = true;
    }
    for (CElement* e : m_elements)
        e->TrackMove(view, m_offset.x(), m_offset.y());
    m_lastPoint = { x, y };
    // The result is the top left corner of the selection after the move.
    return InvalidateArea(view).TopLeft();
}

bool CSelection::EndMove(CDesignView* view)
{
    for (CElement* e : m_elements)
        e->EndMove(view);
    InvalidateArea(view);
    UpdatePositions(view);
    return m_trackRecorded;
}

void CSelection::BeginResize(CDesignView* view, int x, int y, int handle)
{
    m_trackRecorded = false;
    // A resize concerns the anchor alone, however many elements are selected.
    if (!m_anchor)
        return;
    m_anchor->BeginResize(view, handle);
    m_lastPoint = { x, y };
    m_offset = { 0, 0 };
}

void CSelection::TrackResize(CDesignView* view, int x, int y, bool keepProportions)
{
    if (!m_anchor)
        return;
    m_offset += QPoint(x, y) - m_lastPoint;
    if (!m_trackRecorded && !m_offset.isNull()) {
        g_UndoCtrl.AddEvent(kEventChanged, m_anchor);
        m_trackRecorded = true;
    }
    m_anchor->TrackResize(view, m_offset.x(), m_offset.y(), keepProportions);
    m_lastPoint = { x, y };
}

bool CSelection::EndResize(CDesignView* view)
{
    if (!m_anchor)
        return false;
    m_anchor->EndResize(view);
    UpdatePositions(view);
    return m_trackRecorded;
}

void CSelection::CommitTracking(CDesignView* view)
{
    if (m_elements.empty())
        return;
    InvalidateArea(view);
    // Elements without the tracking flag have no open move or resize to commit and are passed
    // over.
    for (CElement* e : m_elements)
        if (e->GetStateFlags() & kStateTracking)
            e->CommitTrackRect(view);
    UpdatePositions(view);
}

bool CSelection::Nudge(CDesignView* view, int dx, int dy)
{
    if (m_elements.empty())
        return false;
    InvalidateArea(view);
    // With several elements the events form one group, so that one undo takes back the whole
    // nudge.
    CUndoGroup group(m_elements.size() > 1);
    for (CElement* e : m_elements) {
        g_UndoCtrl.AddEvent(kEventChanged, e);
        e->BeginMove(view);
        e->TrackMove(view, dx, dy);
        e->EndMove(view);
    }
    InvalidateArea(view);
    return true;
}

// ---- Arrangement -----------------------------------------------------------------

bool CSelection::Align(CDesignView* view, int way)
{
    ValidateAnchor(view);
    if (m_elements.size() < 2 || !m_anchor)
        return false;
    CUndoGroup group(true);
    InvalidateArea(view);
    for (CElement* e : m_elements)
        e->BeginMove(view);
    // A copy of the anchor's bounds; the anchor itself is skipped in the loop and stays where it
    // is.
    const CRect a = m_anchor->GetBounds();
    for (CElement* e : m_elements) {
        if (e == m_anchor)
            continue;
        g_UndoCtrl.AddEvent(kEventChanged, e);
        const CRect r = e->GetBounds();
        int dx = 0, dy = 0;
        switch (way) {
        case 0:
            dy = a.top - r.top;
            break;
        case 1:
            dy = a.bottom - r.bottom;
            break;
        case 2:
            dx = a.left - r.left;
            break;
        case 3:
            dx = a.right - r.right;
            break;
        case 4:
            // Brings the middles together: with the anchor from 100 to 200 and the element from 10
            // to 50, dx is 50 + 100 - 20 - 10 = 120. The element then runs from 130 to 170, with
            // its middle at 150 like the anchor's.
            dx = (a.right - a.left) / 2 + a.left - (r.right - r.left) / 2 - r.left;
            break;
        case 5:
            dy = (a.bottom - a.top) / 2 + a.top - (r.bottom - r.top) / 2 - r.top;
            break;
        default:
            break;
        }
        e->TrackMove(view, dx, dy);
    }
    group.Close();
    for (CElement* e : m_elements)
        e->EndMove(view);
    InvalidateArea(view);
    return true;
}

bool CSelection::CentreOnLabel(CDesignView* view, int axis)
{
    ValidateAnchor(view);
    if (m_elements.empty())
        return false;
    CUndoGroup group(m_elements.size() > 1);
    InvalidateArea(view);
    for (CElement* e : m_elements)
        e->BeginMove(view);
    // The label's size as it is oriented. At a width of 1000, an element from 100 to 300 moves by
    // 500 - 100 - 100 = 300 and ends up from 400 to 600. Each element is centred by itself, not
    // the group as a whole.
    const int w = g_Paper.GetOrientedWidth(), h = g_Paper.GetOrientedHeight();
    for (CElement* e : m_elements) {
        g_UndoCtrl.AddEvent(kEventChanged, e);
        const CRect r = e->GetBounds();
        if (axis == 0)
            e->TrackMove(view, w / 2 - (r.right - r.left) / 2 - r.left, 0);
        else
            e->TrackMove(view, 0, h / 2 - (r.bottom - r.top) / 2 - r.top);
    }
    group.Close();
    for (CElement* e : m_elements)
        e->EndMove(view);
    InvalidateArea(view);
    return true;
}

bool CSelection::MakeSameSize(CDesignView* view, int what)
{
    ValidateAnchor(view);
    if (m_elements.size() < 2 || !m_anchor)
        return false;
    CUndoGroup group(true);
    InvalidateArea(view);
    for (CElement* e : m_elements)
        e->BeginResize(view, 4);
    const CRect a = m_anchor->GetBounds();
    for (CElement* e : m_elements) {
        if (e == m_anchor)
            continue;
        g_UndoCtrl.AddEvent(kEventChanged, e);
        const CRect r = e->GetBounds();
        const int w = r.Width(), h = r.Height();
        // A height of 0 gives ratio 0, which turns off the proportions below and with them the
        // division by the ratio.
        const double ratio = h != 0 ? double(w) / h : 0;
        const bool keeps = e->KeepsAspectRatio() && ratio != 0;
        int dx = 0, dy = 0;
        switch (what) {
        case 0:
            dx = a.Width() - w;
            // An element of 200 by 100 has ratio 2. Beside an anchor 300 wide, dx is 100 and dy is
            // 50, which makes it 300 by 150.
            dy = keeps ? int(std::trunc(dx / ratio + 0.5)) : 0;
            break;
        case 1:
            dy = a.Height() - h;
            dx = keeps ? int(std::trunc(dy * ratio + 0.5)) : 0;
            break;
        default:
            // For both sizes at once the height decides; an element that keeps its proportions
            // derives its width from it and may differ from the anchor there.
            dy = a.Height() - h;
            dx = keeps ? int(std::trunc(dy * ratio + 0.5)) : a.Width() - w;
            break;
        }
        e->TrackResize(view, dx, dy, false);
    }
    group.Close();
    for (CElement* e : m_elements)
        e->EndResize(view);
    InvalidateArea(view);
    return true;
}

bool CSelection::SpaceEvenly(CDesignView* view, int axis)
{
    ValidateAnchor(view);
    // The first and last elements stay in place, so there must be at least one between them.
    if (m_elements.size() < 3)
        return false;
    const auto edge = [axis](const CElement* e) { return axis == 0 ? e->GetBounds().left : e->GetBounds().top; };
    // Sorted in a copy, so that the order of the selection itself is kept.
    std::vector<CElement*> sorted = m_elements;
    std::stable_sort(
        sorted.begin(), sorted.end(), [&edge](const CElement* a, const CElement* b) { return edge(a) < edge(b); });
    for (CElement* e : sorted)
        e->BeginMove(view);
    const double span = double(edge(sorted.back()) - edge(sorted.front()));
    // The left or top edges are spaced evenly, not the gaps between the elements. Four elements
    // over a span of 100 give 33.3 + 0.5, cut to 33: the inner ones go to 33 and 66 from the
    // first, and the last keeps its place.
    const int step = int(std::trunc(span / double(sorted.size() - 1) + 0.5));
    // The edges lie too close together to be spread. The moves begun above are still ended, and no
    // undo event is recorded.
    if (step < 1) {
        QApplication::beep();
        for (CElement* e : sorted)
            e->EndMove(view);
        return false;
    }
    {
        CUndoGroup group(true);
        int position = edge(sorted.front()) + step;
        for (size_t i = 1; i + 1 < sorted.size(); ++i) {
            CElement* e = sorted[i];
            g_UndoCtrl.AddEvent(kEventChanged, e);
            const int d = position - edge(e);
            e->TrackMove(view, axis == 0 ? d : 0, axis == 0 ? 0 : d);
            position += step;
        }
    }
    for (CElement* e : sorted)
        e->EndMove(view);
    return true;
}

bool CSelection::BringToFront(CDesignView* view)
{
    ValidateAnchor(view);
    if (!m_anchor)
        return false;
    // Detach hands over the ownership, and the same object goes back in at the end of the list,
    // which is drawn last. The pointers in the selection therefore stay valid.
    std::unique_ptr<CElement> owned = g_ElementList.Detach(m_anchor);
    if (!owned)
        return false;
    // The list keeps the room of the element taken out, so this cannot run
    // out of memory; should it, the element goes back where it was.
    CElement* raw = owned.release();
    if (!g_ElementList.AddElement(raw) && !g_ElementList.AddElementHead(raw))
        return false;
    m_anchor->InvalidateBounds(view, true);
    return true;
}

bool CSelection::SendToBack(CDesignView* view)
{
    ValidateAnchor(view);
    if (!m_anchor)
        return false;
    std::unique_ptr<CElement> owned = g_ElementList.Detach(m_anchor);
    if (!owned)
        return false;
    CElement* raw = owned.release();
    // The reverse of BringToFront: the head is the place wanted, the end of the list the fallback.
    if (!g_ElementList.AddElementHead(raw) && !g_ElementList.AddElement(raw))
        return false;
    m_anchor->InvalidateBounds(view, true);
    return true;
}

bool CSelection::Rotate(CDesignView* view)
{
    if (m_elements.empty())
        return false;
    bool turned = true;
    // A single element turns by itself; the dialog for the pivot comes up for several.
    if (m_elements.size() == 1) {
        CElement* e = m_elements.front();
        g_UndoCtrl.AddEvent(kEventChanged, e);
        e->Rotate(view);
    } else {
        CRotateDlg dialog(view);
        if (dialog.exec() == QDialog::Accepted) {
            // Worked out once before the loop, because the union changes as soon as the first
            // element has turned.
            const QPoint pivot = RotatePivot(UnionRect(), dialog.GetPivot());
            CUndoGroup group(true);
            for (CElement* e : m_elements) {
                g_UndoCtrl.AddEvent(kEventChanged, e);
                e->RotateAbout(view, pivot.x(), pivot.y());
            }
            group.Close();
            InvalidateArea(view);
        } else {
            // Nothing turned: the label is not changed.
            turned = false;
        }
    }
    UpdatePositions(view);
    return turned;
}

bool CSelection::MatchFont(CDesignView* view)
{
    CWaitCursor wait;
    ValidateAnchor(view);
    CLogFont anchorFont;
    // The anchor supplies the font, so it has to be a text element.
    if (m_elements.size() < 2 || !m_anchor || !ElementFont(m_anchor, anchorFont))
        return false;
    CUndoGroup group(true);
    InvalidateArea(view);
    for (CElement* e : m_elements) {
        CLogFont own;
        if (e == m_anchor || !ElementFont(e, own))
            continue;
        g_UndoCtrl.AddEvent(kEventChanged, e);
        CLogFont font(anchorFont);
        // The text takes over the anchor's font but keeps its own size in points, converted to a
        // height through the anchor's font.
        font.SetHeight(anchorFont.PointsToHeight(own.HeightToPoints()), true);
        const int escapement = own.m_logFont.lfEscapement;
        // The escapement is in tenths of a degree and counts the other way round: 900 becomes 360
        // - 90 = 270, while 0 stays 0.
        font.SetRotation(escapement > 0 ? 360 - escapement / 10 : 0);
        // The cast holds because ElementFont returns true for a CText only.
        static_cast<CText*>(e)->SetFont(view, font);
    }
    InvalidateArea(view);
    return true;
}

bool CSelection::MatchLineThickness(CDesignView* view)
{
    CWaitCursor wait;
    ValidateAnchor(view);
    if (m_elements.size() < 2 || !m_anchor)
        return false;
    const int width = m_anchor->GetLineWidth();
    // An anchor without a line width has nothing to hand on.
    if (width == 0)
        return false;
    CUndoGroup group(true);
    InvalidateArea(view);
    for (CElement* e : m_elements) {
        // Elements without a line are passed over before the undo event, so the group records just
        // those that change.
        if (e == m_anchor || e->GetLineWidth() <= 0)
            continue;
        g_UndoCtrl.AddEvent(kEventChanged, e);
        e->SetLineWidth(view, width);
    }
    InvalidateArea(view);
    return true;
}

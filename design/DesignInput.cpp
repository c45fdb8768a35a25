// The canvas's mouse and keyboard: the tools, selecting, moving, resizing, the
// rubber band, guide dragging, zoom tools and context menus.
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "app/MainFrame.h"
#include "design/DesignView.h"
#include "design/ElementView.h"
#include "design/FieldEntry.h"
#include "design/core/GuideCtrl.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Region.h"
#include "model/Text.h"
#include "model/UndoCtrl.h"
#include "platform/StringTable.h"
#include "variables/DataTree.h"
#include "variables/VariableList.h"

namespace
{
// An element that leaves the label before it was placed leaves the graph too,
// with the GS1 data variable that the barcode tool made for it alone.
void ForgetPendingData(CElement* element)
{
    // The variable is looked up while the element still stands in the graph. For an element of
    // another source kind there is none, and its source is left alone.
    CVariable* own = element->GetSourceKind() == kSourceGS1Data
        ? g_VariableList.FindVariable(kTypeUccEan, element->GetSourceName())
        : nullptr;
    // The element leaves the graph first, so the use count below no longer includes it: 0 then
    // means that nothing else reads the variable. One that is still used stays in both the graph
    // and the variable list.
    g_DataTree.RemoveElement(element);
    if (own && g_DataTree.IsVariableUsed(own) == 0) {
        g_DataTree.RemoveVariable(own);
        g_VariableList.DeleteVariable(own);
    }
}

// EndMouseMode looks after the pending element in these modes alone. Changing from one of them to
// another keeps m_pending, while changing to a mode outside the set makes SetMouseMode clear it.
bool IsPlacingMode(int mode)
{
    return mode == 10 || mode == 13 || mode == 14 || mode == 15;
}

// Arming these tools deselects everything.
bool IsToolMode(int mode)
{
    switch (mode) {
    case 3:
    case 5:
    case 10:
    case 11:
    case 13:
    case 14:
    case 15:
    case 16:
    case 18:
        return true;
    default:
        return false;
    }
}

// The zoom tools' cursor: a magnifier (resource 120) with its hot spot in
// the middle of the glass.
}

QCursor ZoomToolCursor()
{
    const QImage picture = LoadResPicture(120);
    // Without the resource picture a magnifier is drawn instead. Its glass spans 1.5 to 11.5 both
    // ways, so the centre is 6.5 and the hot spot (6, 6) falls in the middle for either picture.
    if (!picture.isNull())
        return QCursor(QPixmap::fromImage(picture), 6, 6);
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The shape is drawn twice, first 4 wide in white and then 2 wide in black, which leaves a
    // white edge of 1 on both sides of the line. The cursor can then be seen on dark and on light
    // ground.
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(QRectF(1.5, 1.5, 10, 10));
    p.drawLine(QPointF(11, 11), QPointF(18, 18));
    p.setPen(QPen(Qt::black, 2));
    p.drawEllipse(QRectF(1.5, 1.5, 10, 10));
    p.drawLine(QPointF(11, 11), QPointF(18, 18));
    p.end();
    return QCursor(pixmap, 6, 6);
}

namespace
{
// Handles go clockwise from the top-left corner.
Qt::CursorShape HandleCursor(int handle)
{
    // Opposite handles are four apart and resize along the same line, so the remainder picks the
    // cursor. Handle 2 (top right) and handle 6 (bottom left) both give 2, the rising diagonal.
    // Callers pass 0 or more; a negative number means that no handle was hit.
    switch (handle % 4) {
    case 0:
        return Qt::SizeFDiagCursor;
    case 1:
        return Qt::SizeVerCursor;
    case 2:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::SizeHorCursor;
    }
}
}

// ---- Modes -----------------------------------------------------------------------

bool CDesignView::DeletePendingIfEmpty()
{
    // Answers true only when an element was deleted. False means either that nothing was pending
    // or that the element has some size and stays in m_pending for the caller to finish.
    if (!m_pending)
        return false;
    // A text box that was clicked but not dragged has no box yet: like every
    // other drawing tool, a click alone makes no element.
    const auto* text = m_mouseMode == kModeDrawTextBox ? dynamic_cast<const CText*>(m_pending) : nullptr;
    if (!(text ? text->m_box.IsRectEmpty() : m_pending->IsEmpty()))
        return false;
    // Everything that refers to the element lets go of it before DeleteElement: m_pending, the
    // selection, the form in the right pane and the graph. The selection comes before the pane,
    // because the pane then shows the anchor that is left.
    CElement* element = m_pending;
    m_pending = nullptr;
    m_selection.Remove(element);
    if (m_frame && m_frame->GetShownElement() == element)
        m_frame->ShowElementView(m_selection.GetAnchor());
    ForgetPendingData(element);
    g_ElementList.DeleteElement(element);
    return true;
}

bool CDesignView::EndMouseMode()
{
    // The mouse grab of the capture modes ends with the button; only the
    // element still waiting to be placed needs taking care of.
    if (!IsPlacingMode(m_mouseMode))
        return false;
    // The return value tells the caller that its own pointer to the pending element is now dead.
    // OnLeftButtonDown needs this, since it keeps such a pointer across the call.
    const bool deleted = DeletePendingIfEmpty();
    // An element that is no longer in the list is not kept as pending, so a later click cannot
    // place it.
    if (m_pending && !g_ElementList.Contains(m_pending))
        m_pending = nullptr;
    return deleted;
}

void CDesignView::SetMouseMode(int mode, const QCursor& cursor)
{
    // The old mode is judged before m_mouseMode is overwritten, and EndMouseMode also reads the
    // old value. Storing the new mode earlier would leave an unplaced element uncleared, or check
    // one that was only just armed.
    const bool wasPlacing = IsPlacingMode(m_mouseMode);
    EndMouseMode();
    if (wasPlacing && !IsPlacingMode(mode))
        m_pending = nullptr;
    if (IsToolMode(mode))
        m_selection.DeselectAll(this);
    m_cursor = cursor;
    m_mouseMode = mode;
    // Print mode gives the keys no meaning here: a click on the label leaves
    // them in the print pane, where a scanned code finds its record.
    setFocusPolicy(mode == kModePrint ? Qt::NoFocus : Qt::StrongFocus);
    // The scroll area's viewport is what lies under the pointer, so the cursor is set there and
    // not on the view itself.
    viewport()->setCursor(m_cursor);
    if (m_frame)
        m_frame->UpdateCommands();
}

// ---- Events ----------------------------------------------------------------------

bool CDesignView::event(QEvent* event)
{
    // Tab moves through the label's elements, not through the window's controls.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // QWidget's event handler would use Tab to move the focus before keyPressEvent saw it, so
        // the key is handed over directly. Shift+Tab usually arrives as Key_Backtab, hence both
        // are tested. Returning true keeps the focus here even in modes where keyPressEvent does
        // nothing with the key.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void CDesignView::mousePressEvent(QMouseEvent* event)
{
    if (m_firstUpdate || m_mouseMode == kModePrint)
        return;
    // An entry still open in a field of the form is read before the click
    // acts; one the field refuses keeps the click from acting on the label.
    if (!CFieldEntry::EndFocused()) {
        event->accept();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint device = event->position().toPoint();
    // Tools and hit tests work in logical units. The device point is kept beside it because the
    // context menu has to open at a place on the screen.
    const QPoint point = DeviceToLogical(device);
    if (event->button() == Qt::LeftButton)
        OnLeftButtonDown(point, event->modifiers());
    else if (event->button() == Qt::RightButton)
        OnRightButtonDown(point, device);
    event->accept();
}

void CDesignView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_firstUpdate || m_mouseMode == kModePrint)
        return;
    if (event->button() == Qt::LeftButton)
        OnLeftButtonUp(DeviceToLogical(event->position().toPoint()));
    event->accept();
}

void CDesignView::mouseMoveEvent(QMouseEvent* event)
{
    // Unlike press and release, moves are also handled in print mode, so the position display and
    // the rulers go on following the pointer.
    if (m_firstUpdate)
        return;
    OnMouseMove(DeviceToLogical(event->position().toPoint()), event->modifiers());
    event->accept();
}

void CDesignView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // QAbstractScrollArea ignores a double-click, where QWidget would pass it to mousePressEvent.
    // The second press of a quick pair therefore starts no action of its own.
    QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void CDesignView::OnLeftButtonDown(QPoint point, Qt::KeyboardModifiers modifiers)
{
    const int x = point.x(), y = point.y();
    switch (m_mouseMode) {
    case kModeZoomIn:
        ZoomInAt(x, y);
        return;
    case kModeZoomOut:
        ZoomOutAt(x, y);
        return;
    case kModeLineTool:
        // The class name goes to CreateElement, and the last argument is the mode for the drag
        // that follows. The element exists from the press on; OnMouseMove sizes it, and
        // OnLeftButtonUp keeps it or deletes it if it stayed empty.
        BeginDrawing(QStringLiteral("CLine"), point, kModeDrawLine);
        return;
    case kModeBoxTool:
        BeginDrawing(QStringLiteral("CBox"), point, kModeDrawBox);
        return;
    case kModeTextBoxTool:
        BeginDrawing(QStringLiteral("CText"), point, kModeDrawTextBox);
        return;
    case kModeRegionTool:
        BeginDrawing(QStringLiteral("CRegion"), point, kModeDrawRegion);
        return;
    case kModeArcTextTool:
        BeginDrawing(QStringLiteral("CArcText"), point, kModeDrawArcText);
        return;
    case kModePlaceText:
    case kModePlacePicture:
    case kModePlaceBarcode:
    case kModePlaceSymbol: {
        CElement* element = m_pending;
        if (!element)
            return;
        // The element gets its place before EndMouseMode runs, because that call deletes a pending
        // element that is still empty.
        element->BeginCreate(this, x, y);
        const bool deleted = EndMouseMode();
        m_pending = nullptr;
        m_cursor = QCursor(Qt::ArrowCursor);
        viewport()->setCursor(m_cursor);
        m_mouseMode = kModeSelect;
        SetModified();
        // After a deletion the local pointer is dead, so the flag is tested first. Only an element
        // that survived is selected and recorded for undo.
        if (!deleted && g_ElementList.Contains(element)) {
            m_selection.Select(this, element);
            g_UndoCtrl.AddEvent(kEventAdded, element);
        }
        if (m_frame)
            m_frame->UpdateCommands();
        return;
    }
    default:
        PressInSelectMode(point, modifiers & (Qt::ControlModifier | Qt::ShiftModifier));
        return;
    }
}

void CDesignView::BeginDrawing(const QString& className, QPoint point, int mode)
{
    CElement* element = g_ElementList.CreateElement(className);
    if (!element)
        return;
    if (auto* region = dynamic_cast<CRegion*>(element))
        region->SetLayer(0);
    if (auto* text = dynamic_cast<CText*>(element); text && mode == kModeDrawTextBox)
        text->BeginBox(this, point.x(), point.y());
    else
        element->BeginCreate(this, point.x(), point.y());
    // m_pending is set after the mode change, since SetMouseMode can clear it or delete what it
    // points at when a placing mode ends.
    SetMouseMode(mode, QCursor(Qt::CrossCursor));
    m_pending = element;
}

void CDesignView::PressInSelectMode(QPoint point, bool adding)
{
    const int x = point.x(), y = point.y();
    // The order of the tests decides what a press means: a handle resizes, an element or the area
    // spanned by the selection moves, a guide is dragged, and an empty place starts the rubber
    // band. Handles come first so that a press on one leaves the selection as it is.
    const int handle = m_selection.HitTestHandle(this, x, y, true);
    if (handle >= 0) {
        m_selection.BeginResize(this, x, y, handle);
        SetMouseMode(kModeResize, QCursor(HandleCursor(handle)));
        return;
    }
    CElement* hit = m_selection.SelectAtPoint(this, x, y, adding);
    // A press in a gap between selected elements also moves them all, as long as it lies within
    // their common rectangle.
    if (hit || m_selection.UnionContainsPoint(x, y)) {
        SetMouseMode(kModeMove, QCursor(Qt::SizeAllCursor));
        m_selection.BeginMove(this, x, y);
        return;
    }
    m_selection.DeselectAll(this);
    const int orientation = g_GuideCtrl.HitTestGuide(this, x, y);
    // A negative answer means no guide. Orientation 0 gets the up-and-down cursor, any other the
    // sideways one.
    if (orientation >= 0) {
        SetMouseMode(kModeGuide, QCursor(orientation == 0 ? Qt::SizeVerCursor : Qt::SizeHorCursor));
        return;
    }
    m_rubberAnchor = point;
    m_rubberBand = CRect(x, y, x + 1, y + 1);
    SetMouseMode(kModeRubberBand, QCursor(Qt::CrossCursor));
}

void CDesignView::OnMouseMove(QPoint point, Qt::KeyboardModifiers modifiers)
{
    viewport()->setCursor(m_cursor);
    const bool shift = modifiers & Qt::ShiftModifier;
    QPoint shown = point;
    switch (m_mouseMode) {
    case kModeSelect:
        ChooseSelectCursor(point);
        break;
    case kModeDrawLine:
    case kModeDrawBox:
    case kModeDrawTextBox:
    case kModeDrawRegion:
    case kModeDrawArcText:
        if (m_pending)
            m_pending->TrackCreate(this, point.x(), point.y(), shift);
        break;
    case kModeMove:
        // Each move starts the timer again, so it runs out only once the pointer has rested for
        // kTrackTimerMs. timerEvent then commits the tracking, which spares that work during a
        // quick drag.
        m_trackTimer.stop();
        // While moving, the position shown is the selection's corner.
        shown = m_selection.TrackMove(this, point.x(), point.y());
        m_trackTimer.start(kTrackTimerMs, this);
        break;
    case kModeResize:
        m_trackTimer.stop();
        m_selection.TrackResize(this, point.x(), point.y(), shift);
        m_trackTimer.start(kTrackTimerMs, this);
        break;
    case kModeRubberBand: {
        // The band is invalidated twice because InvalidateRubberBand reads m_rubberBand: here it
        // still holds the old rectangle, which must be erased, and below the new one.
        InvalidateRubberBand(true);
        // With the anchor at (50, 40) and the pointer at (20, 10) this is (50, 40, 21, 11), which
        // normalizes to (21, 11, 50, 40) and ends as (21, 11, 51, 41). The final 1 keeps the band
        // from being empty when the pointer is one unit left of the anchor and both sides fall on
        // 50.
        CRect r(m_rubberAnchor.x(), m_rubberAnchor.y(), point.x() + 1, point.y() + 1);
        r.NormalizeRect();
        r.right += 1;
        r.bottom += 1;
        m_rubberBand = r;
        InvalidateRubberBand(false);
        break;
    }
    case kModeGuide:
        g_GuideCtrl.MoveGuide(this, point.x(), point.y());
        break;
    default:
        break;
    }
    if (m_frame)
        m_frame->ShowCursorPosition(shown.x(), shown.y());
    for (int kind : { 0, 1 })
        if (CRulerBase* ruler = g_GuideCtrl.GetRuler(kind))
            ruler->TrackCursor(shown.x(), shown.y());
}

void CDesignView::ChooseSelectCursor(QPoint point)
{
    const int x = point.x(), y = point.y();
    QCursor next(Qt::ArrowCursor);
    // The tests follow those of PressInSelectMode, so the cursor foretells what a press would do.
    // Within the selection's common rectangle the move cursor is withheld over an unselected
    // element, as a press there goes to that element.
    const int handle = m_selection.HitTestHandle(this, x, y, false);
    if (handle >= 0)
        next = QCursor(HandleCursor(handle));
    else if (m_selection.ContainsPoint(x, y) || (!g_ElementList.HitTest(x, y) && m_selection.UnionContainsPoint(x, y)))
        next = QCursor(Qt::SizeAllCursor);
    else if (const int orientation = g_GuideCtrl.GuideAt(this, x, y); orientation >= 0)
        next = QCursor(orientation == 0 ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    m_cursor = next;
    viewport()->setCursor(m_cursor);
}

void CDesignView::InvalidateRubberBand(bool erase)
{
    const CRect& r = m_rubberBand;
    InvalidateDeviceRect(GetDeviceInvalidRect(this, r.left, r.top, r.right, r.bottom), erase);
}

void CDesignView::OnLeftButtonUp(QPoint)
{
    switch (m_mouseMode) {
    case kModeDrawLine:
    case kModeDrawBox:
    case kModeDrawTextBox:
    case kModeDrawRegion:
    case kModeDrawArcText:
        // DeletePendingIfEmpty looks at m_mouseMode to measure a text box by its own rectangle, so
        // the mode is reset only after this switch.
        if (m_pending && !DeletePendingIfEmpty()) {
            CElement* element = m_pending;
            // The element is finished before it is selected and before the undo event is added, so
            // both get it in its final size.
            element->EndCreate(this);
            SetModified();
            m_selection.Select(this, element);
            g_UndoCtrl.AddEvent(kEventAdded, element);
        }
        break;
    case kModeMove:
        m_trackTimer.stop();
        if (m_selection.EndMove(this))
            SetModified();
        break;
    case kModeResize:
        m_trackTimer.stop();
        if (m_selection.EndResize(this))
            SetModified();
        break;
    case kModeRubberBand:
        m_selection.SelectInRect(this, m_rubberBand.left, m_rubberBand.top, m_rubberBand.right, m_rubberBand.bottom);
        // The area is invalidated while m_rubberBand still holds it; emptied first, the band would
        // stay on the screen.
        InvalidateRubberBand(true);
        m_rubberBand = CRect();
        break;
    case kModeGuide:
        g_GuideCtrl.EndGuideDrag(this);
        break;
    default:
        // A release in any other mode leaves it as it is.
        return;
    }
    // Only a finished drag arrives here, and it always ends in select mode, so a drawing tool
    // serves for one element. The zoom modes returned above and stay armed for further clicks.
    m_pending = nullptr;
    m_cursor = QCursor(Qt::ArrowCursor);
    viewport()->setCursor(m_cursor);
    m_mouseMode = kModeSelect;
    if (m_frame)
        m_frame->UpdateCommands();
}

void CDesignView::OnRightButtonDown(QPoint point, QPoint devicePoint)
{
    switch (m_mouseMode) {
    case kModeZoomIn:
        // The right button does the opposite of the armed zoom tool, so the operator can step back
        // without changing tools.
        ZoomOutAt(point.x(), point.y());
        return;
    case kModeZoomOut:
        ZoomInAt(point.x(), point.y());
        return;
    case kModeSelect:
        break;
    default:
        return;
    }
    // The selection offers its own menu first; the canvas menu appears only when it shows none.
    if (m_selection.ShowContextMenu(this, point.x(), point.y()))
        return;
    QMenu* menu = BuildCanvasMenu();
    // popup returns at once while the menu is still open, so the menu lives on the heap and
    // deletes itself on closing. Otherwise each right click would leave one more child on the
    // view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(viewport()->mapToGlobal(devicePoint));
}

QMenu* CDesignView::BuildCanvasMenu()
{
    // Our own choice for an empty place: paste, the zoom, the display
    // switches and the label's own commands.
    static const int items[] = { 57637, 0, 32783, 32782, 0, 32816, 32811, 32815, 0, 32877, 32867 };
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menu202"));
    for (int id : items) {
        if (id == 0)
            menu->addSeparator();
        else if (m_frame)
            menu->addAction(m_frame->Action(id));
        else {
            // Without a main frame there are no shared actions, so each entry gets one of its own.
            // Its state is worked out once, here, and it is enabled only if this view handles the
            // command and its update leaves it enabled.
            QAction* action = menu->addAction(CMainFrame::CommandText(id));
            action->setData(id);
            CCmdUI state;
            OnUpdateCommand(id, state);
            action->setEnabled(HandlesCommand(id) && state.enabled);
            connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        }
    }
    if (m_frame) {
        // The frame's actions are brought up to date now and again just before the menu shows, as
        // the state may have changed in between.
        m_frame->UpdateCommands();
        connect(menu, &QMenu::aboutToShow, m_frame, &CMainFrame::UpdateCommands);
    }
    return menu;
}

void CDesignView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_trackTimer.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    // The timer would go on firing, so it is stopped to act once per rest of the pointer; the next
    // move starts it again.
    m_trackTimer.stop();
    if (m_mouseMode == kModeMove || m_mouseMode == kModeResize)
        m_selection.CommitTracking(this);
}

void CDesignView::keyPressEvent(QKeyEvent* event)
{
    if (m_mouseMode != kModeSelect) {
        // Print mode and the tools give the keys no meaning (nor scroll).
        event->accept();
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // An arrow key moves the selection by 1 logical unit, or by 10 with Shift: Shift+Left gives dx
    // = -10.
    const int step = shift ? 10 : 1;
    int dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Tab:
        m_selection.SelectNext(this, shift, ctrl);
        break;
    case Qt::Key_Backtab:
        // Backtab already means backwards, so the direction does not depend on the Shift state
        // reported with it.
        m_selection.SelectNext(this, true, ctrl);
        break;
    case Qt::Key_Left:
        dx = -step;
        break;
    case Qt::Key_Right:
        dx = step;
        break;
    case Qt::Key_Up:
        dy = -step;
        break;
    case Qt::Key_Down:
        dy = step;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // The label is modified only when an element moved.
    if ((dx || dy) && m_selection.Nudge(this, dx, dy)) {
        UpdatePanePosition();
        SetModified();
    }
    event->accept();
    if (m_frame)
        m_frame->UpdateCommands();
}

void CDesignView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    if (m_frame)
        m_frame->UncheckSelectTool();
}

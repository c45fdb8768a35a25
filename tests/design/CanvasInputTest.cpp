// The canvas's mouse and keyboard, its editing commands and the clipboard,
// driven through real events on the canvas in a main frame.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "app/core/Preferences.h"
#include "app/core/Quorvane.h"
#include "database/DatabaseLink.h"
#include "design/DesignView.h"
#include "design/Ruler.h"
#include "design/Selection.h"
#include "design/core/ClipboardBlock.h"
#include "design/core/GuideCtrl.h"
#include "model/Box.h"
#include "model/Image.h"
#include "model/Symbol.h"
#include "model/ui/ImageSelect.h"
#include "model/ui/SymbolSelect.h"
#include "model/ElementList.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "model/UndoCtrl.h"
#include "platform/Archive.h"
#include "printing/Printer.h"
#include "tests/common/LabelStock.h"
#include "tests/common/TestSupport.h"
#include "tests/design/DesignTestSupport.h"
#include "variables/DataTree.h"

namespace
{
// Takes corners 0 and 2, which lie opposite each other, and normalizes, so the result doesn't
// depend on the direction in which the box was drawn or turned. Elements of other classes give
// their bounds instead. The element must exist: for a null pointer the cast also fails, and the
// fallback would call through it.
CRect BoxRect(const CElement* e)
{
    const auto* box = dynamic_cast<const CBox*>(e);
    if (!box)
        return e->GetBounds();
    CRect r(box->Corner(0).x(), box->Corner(0).y(), box->Corner(2).x(), box->Corner(2).y());
    r.NormalizeRect();
    return r;
}

// Counts over the whole history, not since the last call, so a test that wants a figure for one
// step must clear the history first. The comparison adds 1 for a matching record and 0 for
// another.
int AddRecords()
{
    int n = 0;
    for (int i = 0; i < g_UndoCtrl.GetCount(); ++i)
        n += g_UndoCtrl.GetRecord(i).type == kEventAdded;
    return n;
}

// What the label holds: its elements as the label file stores them, in
// drawing order. What prints is made from exactly this.
QByteArray LabelBytes()
{
    // Borrowed pointers, valid while the list stays as it is during the call. List order goes into
    // the bytes, so two results are equal only if the elements and their order both match.
    std::vector<const CElement*> elements;
    for (const auto& e : g_ElementList)
        elements.push_back(e.get());
    return WriteElementBlock(elements);
}

// Reads the name from the object's runtime class, so it tells the class the element really has,
// where a cast would also accept a derived one.
QString ElementClassOf(const CElement* e)
{
    return QString::fromLatin1(e->GetRuntimeClass()->m_className);
}

// Gives each test a reset label, a shown main frame and the canvas at actual size. Helpers take
// label coordinates and turn them into device pixels, so tests speak of places on the label. The
// element list, the undo history, the guides and the clipboard are shared by the whole process,
// which is why they are reset around each test.
class CanvasInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        SelectTestStock();
        // The clipboard outlives a test; what an earlier one copied would otherwise be there to
        // paste and would enable the command.
        QGuiApplication::clipboard()->clear();
        m_frame = ShowFrame(m_document, 1000, 700);
        // Fixes the scale so that the same label point falls on the same pixel in each test. The
        // zoom test also counts on starting from 100.
        Canvas()->ZoomActualSize();
    }
    void TearDown() override
    {
        // The selection is reached through the frame, so it has to be cleared while the frame
        // still exists. The frame then goes before the label state it displays is reset.
        Canvas()->GetSelection().Clear();
        m_frame.reset();
        ResetLabelState();
    }

    CDesignView* Canvas() const { return m_frame->GetDesignView(); }
    CSelection& Sel() const { return Canvas()->GetSelection(); }
    QWidget* Viewport() const { return Canvas()->viewport(); }
    // The label point that the canvas sees for a press at the device pixel of p.
    QPoint Seen(QPoint p) const { return Canvas()->DeviceToLogical(Canvas()->LogicalToDevice(p)); }

    // Builds the event by hand so that a move can state which buttons are held. For a move, button
    // is NoButton and held carries the state; the canvas handles the event before this returns.
    void Mouse(QEvent::Type type, QPoint logical, Qt::MouseButton button, Qt::MouseButtons held,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF local = Canvas()->LogicalToDevice(logical);
        QMouseEvent event(type, local, Viewport()->mapToGlobal(local), button, held, modifiers);
        QApplication::sendEvent(Viewport(), &event);
    }
    // Leaves the button down. Whatever mode the press starts stays on until Release, which lets a
    // test look at the canvas in the middle of a drag.
    void Press(QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(Viewport(), button, modifiers, Canvas()->LogicalToDevice(p));
    }
    // Carries no modifiers, so a key held during the press or the moves counts as let go by now.
    void Release(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(Viewport(), button, Qt::NoModifier, Canvas()->LogicalToDevice(p));
    }
    // A move with the left button held.
    void Drag(QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, modifiers);
    }
    // The modifiers go with the moves alone: Shift at the press would mean adding to the
    // selection. The stop halfway gives the canvas more than one move, as a real drag does; from
    // (100,100) to (400,250) it is at (250,175).
    void DragFromTo(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Press(from);
        Drag((from + to) / 2, modifiers);
        Drag(to, modifiers);
        Release(to);
    }
    // The operator types to the canvas: its window is active and it has the focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Shortcuts are matched only in the active window, so activation is awaited before the key
        // is sent. A failed wait leaves just this helper, not the calling test, which goes on
        // without the key having been typed.
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
        Canvas()->setFocus();
        QTest::keyClick(Canvas(), key, modifiers);
    }

    // Puts the box straight into the list, without a tool; the tests count on this leaving no
    // record in the history. The list owns the element, so the returned pointer holds only as long
    // as the element stays there.
    CBox* Box(const QString& name, const CRect& r)
    {
        auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
        box->SetName(name);
        box->SetRect(Canvas(), r);
        // Handles and bounds are used as mouse targets, so they are brought up to date with the
        // rectangle just set.
        box->RecalcRects(Canvas());
        return box;
    }
    // Position first, then the value, and the rectangles last, so that the bounds a test clicks
    // into belong to the text as it finally stands. Like Box, it leaves ownership with the list.
    CText* Text(const QString& name, const QString& value, QPoint at)
    {
        auto* text = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
        text->SetName(name);
        text->BeginCreate(Canvas(), at.x(), at.y());
        text->SetText(Canvas(), value);
        text->RecalcRects(Canvas());
        return text;
    }
    // Searches the list anew at each call. Tests use it after Undo or Redo, when a pointer taken
    // earlier may no longer be the label's element.
    static CElement* Named(const char* name) { return g_ElementList.FindByName(QLatin1String(name)); }
    // Gives an empty array both when the clipboard offers nothing and when it holds other formats
    // only.
    QByteArray ClipboardBlock() const
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data ? data->data(QString::fromLatin1(kClipboardMimeType)) : QByteArray();
    }

    // Declared before the frame that is shown with it: members are destroyed in reverse order, so
    // the document outlives the frame.
    CSignData m_document;
    std::unique_ptr<CMainFrame> m_frame;
};
}

// ---- Tools ----------------------------------------------------------------------

TEST_F(CanvasInputTest, EveryDrawingToolMakesOneElementOnlyByADrag)
{
    // For each tool: its command, the mouse mode while it waits for a press, the mode while the
    // button is down, and the class it must make.
    const struct {
        int command, waiting, drawing;
        const char* className;
    } tools[] = {
        { 32776, 3, 4, "CLine" },
        { 32777, 5, 6, "CBox" },
        { 435, 11, 12, "CText" },
        { 32922, 16, 17, "CRegion" },
        { 461, 18, 19, "CArcText" },
    };
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.className);
        // The checks below expect exactly 0 and then 1 element and record, so nothing of the
        // previous tool may remain.
        g_ElementList.DeleteAll();
        Sel().Clear();
        g_UndoCtrl.Clear();
        ASSERT_TRUE(m_frame->SendCommand(tool.command));
        EXPECT_EQ(Canvas()->GetMouseMode(), tool.waiting);
        EXPECT_TRUE(m_frame->Command(tool.command)->isChecked());
        Press({ 200, 200 });
        EXPECT_EQ(Canvas()->GetMouseMode(), tool.drawing);
        Release({ 200, 200 });
        EXPECT_EQ(g_ElementList.GetCount(), 0) << "a click alone makes nothing";
        EXPECT_EQ(Canvas()->GetMouseMode(), 0);
        EXPECT_EQ(AddRecords(), 0);

        // The click used the tool up although it made nothing, so it has to be armed again before
        // the drag.
        ASSERT_TRUE(m_frame->SendCommand(tool.command));
        DragFromTo({ 200, 200 }, { 500, 300 });
        ASSERT_EQ(g_ElementList.GetCount(), 1);
        CElement* made = g_ElementList.GetAt(0);
        EXPECT_EQ(ElementClassOf(made), QLatin1String(tool.className));
        EXPECT_EQ(Sel().GetCount(), 1);
        EXPECT_EQ(Sel().GetAnchor(), made);
        EXPECT_EQ(AddRecords(), 1);
        EXPECT_EQ(Canvas()->GetMouseMode(), 0) << "one element per tool";
        EXPECT_TRUE(m_document.IsModified());
        // The flag would otherwise still be set for the next tool and its check would pass without
        // any change.
        m_document.SetModifiedFlag(false);
    }
}

TEST_F(CanvasInputTest, ShiftKeepsADrawnBoxSquare)
{
    ASSERT_TRUE(m_frame->SendCommand(32777));
    DragFromTo({ 100, 100 }, { 400, 250 }, Qt::ShiftModifier);
    ASSERT_EQ(g_ElementList.GetCount(), 1);
    const CRect r = BoxRect(g_ElementList.GetAt(0));
    // The drag is 300 wide and 150 high. A width above 250 shows that the longer side decides,
    // since the shorter would give about 150; the margin allows for rounding to pixels.
    EXPECT_GT(r.Width(), 250);
    EXPECT_EQ(r.Width(), r.Height());
}

TEST_F(CanvasInputTest, ArmingAToolDeselectsAndTheSelectToolDisarms)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    Sel().Select(Canvas(), a);
    ASSERT_TRUE(m_frame->SendCommand(32777));
    EXPECT_TRUE(Sel().IsEmpty());
    ASSERT_TRUE(m_frame->SendCommand(32775));
    EXPECT_EQ(Canvas()->GetMouseMode(), 0);
    EXPECT_TRUE(m_frame->Command(32775)->isChecked());
    // The text tool makes its element at once; leaving the tool unplaced
    // takes the element away again.
    ASSERT_TRUE(m_frame->SendCommand(32789));
    EXPECT_EQ(Canvas()->GetMouseMode(), 10);
    // Box A and the text that is not placed yet. It is already in the list while it follows the
    // mouse, which is why leaving the tool must remove it.
    EXPECT_EQ(g_ElementList.GetCount(), 2);
    ASSERT_TRUE(m_frame->SendCommand(32775));
    EXPECT_EQ(g_ElementList.GetCount(), 1);
    // So does any other command of the canvas.
    ASSERT_TRUE(m_frame->SendCommand(32789));
    EXPECT_EQ(g_ElementList.GetCount(), 2);
    ASSERT_TRUE(m_frame->SendCommand(32816));
    EXPECT_EQ(Canvas()->GetMouseMode(), 0);
    EXPECT_EQ(g_ElementList.GetCount(), 1);
    // Placed, it is selected with one add record.
    ASSERT_TRUE(m_frame->SendCommand(32789));
    Press({ 500, 400 });
    Release({ 500, 400 });
    ASSERT_EQ(g_ElementList.GetCount(), 2);
    EXPECT_EQ(ElementClassOf(Sel().GetAnchor()), "CText");
    // Two texts were given up before this one, so a count of 1 also shows that an unplaced element
    // leaves no record behind.
    EXPECT_EQ(AddRecords(), 1);
    EXPECT_EQ(Canvas()->GetMouseMode(), 0);
}

TEST_F(CanvasInputTest, ThePictureAndSymbolToolsPlaceWhatTheirChoosersGive)
{
    QTemporaryDir dir;
    const QString picturePath = BlackPictureFile(dir, QStringLiteral("mark.png"), 40, 30);

    // Cancel leaves mode 0 with nothing selected and nothing made.
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    Sel().Select(Canvas(), a);
    // The reply is arranged before the command is sent, because the chooser opens and closes while
    // SendCommand runs. Cancelling still counts as a handled command, so it returns true.
    WhenOpen([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    ASSERT_TRUE(m_frame->SendCommand(32799));
    EXPECT_EQ(Canvas()->GetMouseMode(), 0);
    EXPECT_TRUE(Sel().IsEmpty());
    EXPECT_EQ(g_ElementList.GetCount(), 1);

    WhenOpen([&picturePath](QWidget* w) {
        auto* chooser = qobject_cast<CImageSelect*>(w);
        chooser->selectFile(picturePath);
        chooser->accept();
    });
    ASSERT_TRUE(m_frame->SendCommand(32799));
    EXPECT_EQ(Canvas()->GetMouseMode(), 13);
    EXPECT_TRUE(m_frame->Command(32799)->isChecked());
    // The picture already has its size from the file, so a click is enough to place it, unlike the
    // tools that need a drag.
    Press({ 400, 300 });
    Release({ 400, 300 });
    ASSERT_EQ(g_ElementList.GetCount(), 2);
    // New elements go to the end of the list: box A is at 0, the picture at 1, and the symbol will
    // be at 2.
    auto* placed = dynamic_cast<CImage*>(g_ElementList.GetAt(1));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(Sel().GetAnchor(), placed);
    EXPECT_EQ(AddRecords(), 1);

    WhenOpen([](QWidget* w) {
        auto* chooser = qobject_cast<CSymbolSelect*>(w);
        chooser->CharacterList()->setCurrentIndex(10);
        chooser->accept();
    });
    ASSERT_TRUE(m_frame->SendCommand(32930));
    EXPECT_EQ(Canvas()->GetMouseMode(), 15);
    Press({ 700, 500 });
    Release({ 700, 500 });
    ASSERT_EQ(g_ElementList.GetCount(), 3);
    auto* symbol = dynamic_cast<CSymbol*>(g_ElementList.GetAt(2));
    ASSERT_NE(symbol, nullptr);
    // The list position is an offset from the first code, so choosing entry 10 must give the
    // character kFirstCode + 10.
    EXPECT_EQ(symbol->GetValue(), QString(QChar(CSymbolSelect::kFirstCode + 10)));
    EXPECT_EQ(Sel().GetAnchor(), symbol);
    EXPECT_EQ(Canvas()->GetMouseMode(), 0);
}

TEST_F(CanvasInputTest, MovesShowThePositionAndTheCursorOfWhatIsUnder)
{
    CBox* a = Box(QStringLiteral("A"), { 200, 200, 400, 400 });
    Sel().Select(Canvas(), a);
    const auto centre = [](const CRect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    // Handles 0 and 6 sit on different diagonals, 1 on a horizontal edge and 3 on a vertical one,
    // so four resize cursors are covered. The last two points are inside the box, clear of its
    // handles, and on empty canvas.
    const struct {
        QPoint at;
        Qt::CursorShape cursor;
    } cases[] = {
        { centre(a->GetHandle(0)), Qt::SizeFDiagCursor },
        { centre(a->GetHandle(1)), Qt::SizeVerCursor },
        { centre(a->GetHandle(6)), Qt::SizeBDiagCursor },
        { centre(a->GetHandle(3)), Qt::SizeHorCursor },
        { { 300, 300 }, Qt::SizeAllCursor },
        { { 700, 600 }, Qt::ArrowCursor },
    };
    for (const auto& c : cases) {
        // No button is held, so this only hovers; a held button would start or continue a drag and
        // change the cursor for other reasons.
        Mouse(QEvent::MouseMove, c.at, Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(Viewport()->cursor().shape(), c.cursor) << c.at.x() << "," << c.at.y();
    }
    Mouse(QEvent::MouseMove, { 700, 600 }, Qt::NoButton, Qt::NoButton);
    // The canvas knows only whole pixels, so the expected position goes to a pixel and back as the
    // event did. Label units are tenths of a millimetre: x = 700 reads as 70.0.
    const QPoint seen = Seen({ 700, 600 });
    EXPECT_EQ(m_frame->StatusPane(32878)->text(), QString::asprintf("%.1f,%.1f", seen.x() / 10.0, seen.y() / 10.0));
    // While moving, the corner of the selection is shown, not the mouse.
    Press({ 300, 300 });
    Drag({ 350, 320 });
    // Read while the button is still down, so it is compared with what the pane shows during the
    // move.
    const CRect moved = a->GetBounds();
    EXPECT_EQ(m_frame->StatusPane(32878)->text(),
        QString::asprintf("%.1f,%.1f", moved.left / 10.0, moved.top / 10.0));
    Release({ 350, 320 });
}

// ---- Selecting, moving, resizing ----------------------------------------------------

TEST_F(CanvasInputTest, APressOnOneOfSeveralMovesThemAll)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    CBox* b = Box(QStringLiteral("B"), { 400, 100, 500, 200 });
    Sel().Select(Canvas(), a);
    Sel().Select(Canvas(), b);
    const CRect ra = BoxRect(a), rb = BoxRect(b);
    const QPoint from(150, 150), to(250, 300);
    // Both ends are rounded to pixels separately, so the box may not move by exactly the (100,
    // 150) asked for. The difference of the two seen points is what the canvas really works with.
    const QPoint offset = Seen(to) - Seen(from);
    DragFromTo(from, to);
    EXPECT_EQ(Sel().GetCount(), 2);
    // Both boxes are shifted by one common offset, and neither changes its size.
    EXPECT_EQ(BoxRect(a), CRect(ra.left + offset.x(), ra.top + offset.y(), ra.right + offset.x(), ra.bottom + offset.y()));
    EXPECT_EQ(BoxRect(b), CRect(rb.left + offset.x(), rb.top + offset.y(), rb.right + offset.x(), rb.bottom + offset.y()));
    EXPECT_EQ(Canvas()->GetMouseMode(), 0);

    // Between them, inside their union rectangle, the press moves both too.
    const CRect ma = BoxRect(a);
    DragFromTo({ 300, 150 + offset.y() }, { 300, 250 + offset.y() });
    EXPECT_EQ(Sel().GetCount(), 2);
    EXPECT_GT(BoxRect(a).top, ma.top);
}

TEST_F(CanvasInputTest, ShiftClickAddsAsCtrlClickAndCtrlASelectsAll)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    CBox* b = Box(QStringLiteral("B"), { 400, 100, 500, 200 });
    Box(QStringLiteral("C"), { 100, 400, 200, 500 });
    // The two modifiers must give the same result. Each round begins with nothing selected, and a
    // plain click on A comes before the click that adds B.
    for (Qt::KeyboardModifier adding : { Qt::ShiftModifier, Qt::ControlModifier }) {
        Sel().DeselectAll(Canvas());
        Press({ 150, 150 });
        Release({ 150, 150 });
        Press({ 450, 150 }, adding);
        Release({ 450, 150 });
        EXPECT_EQ(Sel().Elements(), (std::vector<CElement*> { a, b })) << adding;
        // The element clicked last becomes the anchor, though both stay selected.
        EXPECT_EQ(Sel().GetAnchor(), b);
    }
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Sel().GetCount(), 3);
    // The settings pane comes back with a preview that has lost them.
    Key(Qt::Key_Delete);
    EXPECT_EQ(g_ElementList.GetCount(), 0);
    EXPECT_EQ(m_frame->GetRightTemplate(), 416);
}

// Qt finds a key only among the enabled commands: a change that no update
// pass has seen yet (the form's snapshot, another program's clipboard) does
// not keep a key from its command.
TEST_F(CanvasInputTest, KeysFindCommandsEnabledSinceTheLastUpdate)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    m_frame->UpdateCommands();
    ASSERT_FALSE(m_frame->Command(57643)->isEnabled());
    // Showing the form takes its snapshot, so it has to come before the name changes: the
    // difference between the two is the edit that Undo finds. No update pass runs before the key,
    // and the command still looks disabled from the pass above.
    ASSERT_TRUE(m_frame->ShowElementView(a));
    a->SetName(QStringLiteral("Edited")); // as the form's name field does
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(Named("A"), nullptr) << "the form's edit was undone";

    {
        // Blocks the clipboard's change signal, so the frame isn't told of the new text and the
        // paste command keeps its old state until the key arrives.
        const QSignalBlocker quiet(QGuiApplication::clipboard());
        QGuiApplication::clipboard()->setText(QStringLiteral("from elsewhere"));
    }
    const int before = g_ElementList.GetCount();
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(g_ElementList.GetCount(), before + 1);
}

TEST_F(CanvasInputTest, APressOnAHandleResizesThatElementAlone)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    CBox* b = Box(QStringLiteral("B"), { 400, 100, 500, 200 });
    Sel().Select(Canvas(), a);
    Sel().Select(Canvas(), b);
    const CRect handle = a->GetHandle(4); // bottom right
    const QPoint at((handle.left + handle.right) / 2, (handle.top + handle.bottom) / 2);
    // Both boxes are selected, but a press on a handle narrows the selection to the handle's owner
    // before resizing starts.
    Press(at);
    EXPECT_EQ(Canvas()->GetMouseMode(), 8);
    EXPECT_EQ(Sel().GetCount(), 1);
    EXPECT_EQ(Sel().GetAnchor(), a);
    Drag(at + QPoint(100, 50));
    Release(at + QPoint(100, 50));
    // The right edge was at 200 and is pulled by 100. The limit of 250 proves the resize without
    // depending on pixel rounding or on where in the handle the press fell.
    EXPECT_GT(BoxRect(a).right, 250);
    EXPECT_EQ(BoxRect(b), CRect(400, 100, 500, 200));
}

TEST_F(CanvasInputTest, TheRubberBandSelectsOnlyWhatLiesStrictlyInside)
{
    CBox* inside = Box(QStringLiteral("Inside"), { 200, 200, 300, 300 });
    CBox* across = Box(QStringLiteral("Across"), { 350, 200, 600, 300 });
    CBox* outside = Box(QStringLiteral("Outside"), { 700, 600, 800, 700 });
    // Selected beforehand so that the press on empty canvas has something to deselect.
    Sel().Select(Canvas(), outside);
    Press({ 150, 150 });
    EXPECT_EQ(Canvas()->GetMouseMode(), 9);
    EXPECT_TRUE(Sel().IsEmpty()) << "a press on empty canvas deselects";
    Drag({ 300, 250 });
    Drag({ 450, 350 });
    // The band stays anchored at the press point, as rounded to a pixel, however many moves
    // follow.
    EXPECT_EQ(Canvas()->GetRubberBand().left, Seen({ 150, 150 }).x());
    Release({ 450, 350 });
    // The band runs from (150,150) to (450,350). Inside, at 200 to 300, fits. Across begins within
    // it at 350 but ends at 600, and touching the band isn't enough.
    ASSERT_EQ(Sel().GetCount(), 1);
    EXPECT_EQ(Sel().GetAt(0), inside);
    EXPECT_FALSE(Sel().Contains(across));
    EXPECT_EQ(Canvas()->GetMouseMode(), 0);
}

TEST_F(CanvasInputTest, TheFormFollowsHalfASecondAfterTheMouseStops)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    const CRect before = BoxRect(a);
    Press({ 150, 150 });
    // A was not selected, so a single press both selects it and begins the move.
    ASSERT_EQ(Canvas()->GetMouseMode(), 7);
    Drag({ 250, 250 });
    // Each drag has two states: the tracking rectangle follows the mouse at once, while the
    // element's own corners change when the timer applies the move or the button is released.
    EXPECT_TRUE(Canvas()->IsTrackTimerActive());
    EXPECT_EQ(BoxRect(a), before) << "only the tracking rectangle moved yet";
    EXPECT_FALSE(a->GetStateFlags() & kStateApplied);
    // The timer fires through the event loop while the button is held.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Canvas()->IsTrackTimerActive(); }, 60000));
    // Applying the move in between does not end the drag: the mode stays and the button can go on
    // moving the box.
    EXPECT_EQ(Canvas()->GetMouseMode(), 7);
    EXPECT_TRUE(a->GetStateFlags() & kStateApplied);
    const QPoint offset = Seen({ 250, 250 }) - Seen({ 150, 150 });
    EXPECT_EQ(BoxRect(a).left, before.left + offset.x());
    Release({ 250, 250 });
    EXPECT_FALSE(Canvas()->IsTrackTimerActive());
}

TEST_F(CanvasInputTest, GuidesAreDraggedFromTheCanvas)
{
    // Begins the guide as a drag out of the ruler would, with no press on the canvas. The first
    // event here is therefore a move with the button held. The argument 0 gives a guide whose
    // position is a y value.
    ASSERT_TRUE(Canvas()->BeginGuideFromRuler(0));
    EXPECT_EQ(Canvas()->GetMouseMode(), CDesignView::kModeGuide);
    Mouse(QEvent::MouseMove, { 300, 400 }, Qt::NoButton, Qt::LeftButton);
    Release({ 300, 400 });
    EXPECT_EQ(Canvas()->GetMouseMode(), 0);
    ASSERT_EQ(g_GuideCtrl.Guides().size(), 1u);
    // The position is read back, not taken as 400, because the next press has to hit the guide
    // itself.
    const int y = g_GuideCtrl.Guides()[0]->position;
    // A press on the guide away from elements drags it again.
    Press({ 500, y });
    EXPECT_EQ(Canvas()->GetMouseMode(), CDesignView::kModeGuide);
    Drag({ 500, y + 100 });
    Release({ 500, y + 100 });
    // Moved by 100 in label units; half of that is asked for, which leaves room for rounding.
    EXPECT_GT(g_GuideCtrl.Guides()[0]->position, y + 50);
}

// ---- Keys ---------------------------------------------------------------------------

TEST_F(CanvasInputTest, ArrowsMoveByOneAndShiftArrowsByTen)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    CBox* b = Box(QStringLiteral("B"), { 400, 100, 500, 200 });
    m_document.SetModifiedFlag(false);
    Key(Qt::Key_Right);
    EXPECT_FALSE(m_document.IsModified()) << "nothing selected, nothing changed";
    Sel().Select(Canvas(), a);
    // Measured step by step against the rectangle just before the key. Together the four give 1 -
    // 10 = -9 across and 10 - 1 = 9 down, so the box ends at (91,109).
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int dx, dy;
    } steps[] = {
        { Qt::Key_Right, Qt::NoModifier, 1, 0 },
        { Qt::Key_Left, Qt::ShiftModifier, -10, 0 },
        { Qt::Key_Down, Qt::ShiftModifier, 0, 10 },
        { Qt::Key_Up, Qt::NoModifier, 0, -1 },
    };
    for (const auto& step : steps) {
        const CRect before = BoxRect(a);
        Key(step.key, step.modifiers);
        EXPECT_EQ(BoxRect(a), CRect(before.left + step.dx, before.top + step.dy, before.right + step.dx,
                                  before.bottom + step.dy));
    }
    EXPECT_TRUE(m_document.IsModified());
    EXPECT_EQ(BoxRect(b), CRect(400, 100, 500, 200));

    // Tab replaces the selection by the next element in the list, here A by B.
    Key(Qt::Key_Tab);
    EXPECT_EQ(Sel().GetAnchor(), b);
    EXPECT_EQ(Sel().GetCount(), 1);
    Key(Qt::Key_Tab, Qt::ControlModifier);
    // B is the last element, so the next one is found by starting over at the first, A.
    EXPECT_EQ(Sel().GetCount(), 2) << "Ctrl+Tab adds the next";
    Key(Qt::Key_Delete);
    EXPECT_EQ(g_ElementList.GetCount(), 0);
}

TEST_F(CanvasInputTest, PrintModeIgnoresButtonsAndKeys)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    Sel().Select(Canvas(), a);
    ASSERT_TRUE(m_frame->SendCommand(32847));
    EXPECT_EQ(Canvas()->GetMouseMode(), CDesignView::kModePrint);
    EXPECT_TRUE(m_frame->IsPrintMode());
    EXPECT_EQ(Canvas()->TopRulerThickness(), 0) << "rulers hidden";
    // Selected again after the change of mode, so that the mouse and keys below would have
    // something to move or delete if they were not ignored.
    Sel().Select(Canvas(), a);
    m_document.SetModifiedFlag(false);
    DragFromTo({ 150, 150 }, { 400, 400 });
    Press({ 600, 600 }, Qt::NoModifier, Qt::RightButton);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Delete);
    Key(Qt::Key_Tab);
    // The drag, Shift+Right, Delete and Tab would each have left a trace in the editing modes; the
    // rectangle, the count and the modified flag show that none did.
    EXPECT_EQ(BoxRect(a), CRect(100, 100, 200, 200));
    EXPECT_EQ(g_ElementList.GetCount(), 1);
    EXPECT_FALSE(m_document.IsModified());
    EXPECT_EQ(Canvas()->GetMouseMode(), CDesignView::kModePrint);

    ASSERT_TRUE(m_frame->SendCommand(32809));
    EXPECT_EQ(Canvas()->GetMouseMode(), 0);
    EXPECT_FALSE(m_frame->IsPrintMode());
    EXPECT_GT(Canvas()->TopRulerThickness(), 0) << "rulers back with ShowRuler on";
    // Leaving print mode fits the label to the window, so the actual size from SetUp is gone here.
    EXPECT_EQ(Canvas()->GetZoomMode(), CDesignView::kZoomFit);

    // With the rulers switched off they stay hidden after print mode.
    g_GuideCtrl.m_showRuler = false;
    ASSERT_TRUE(m_frame->SendCommand(32847));
    ASSERT_TRUE(m_frame->SendCommand(32809));
    EXPECT_EQ(Canvas()->TopRulerThickness(), 0);
}

TEST_F(CanvasInputTest, TheRightButtonDoesTheZoomToolsOpposite)
{
    ASSERT_TRUE(m_frame->SendCommand(32780));
    EXPECT_EQ(Canvas()->GetMouseMode(), 1);
    Press({ 400, 300 }, Qt::NoModifier, Qt::RightButton);
    // The press alone zooms; no release is needed. With the enlarging tool the right button
    // halves, 100 to 50, and the left one below doubles, 50 to 100.
    EXPECT_EQ(Canvas()->GetZoom(), 50);
    Press({ 400, 300 });
    Release({ 400, 300 });
    EXPECT_EQ(Canvas()->GetZoom(), 100);
    EXPECT_EQ(Canvas()->GetMouseMode(), 1) << "the zoom tool stays";
    ASSERT_TRUE(m_frame->SendCommand(32780));
    EXPECT_EQ(Canvas()->GetMouseMode(), 0) << "the second time turns it off";
    ASSERT_TRUE(m_frame->SendCommand(32781));
    Press({ 400, 300 }, Qt::NoModifier, Qt::RightButton);
    // Now the reducing tool is armed, and its opposite doubles: 100 to 200.
    EXPECT_EQ(Canvas()->GetZoom(), 200);
    // Fitting the label takes the zoom tool away as well as changing the scale.
    ASSERT_TRUE(m_frame->SendCommand(32783));
    EXPECT_EQ(Canvas()->GetMouseMode(), 0);
    EXPECT_EQ(Canvas()->GetZoomMode(), CDesignView::kZoomFit);
}

TEST_F(CanvasInputTest, RightClickOnEmptyCanvasOpensTheCanvasMenu)
{
    Press({ 600, 600 }, Qt::NoModifier, Qt::RightButton);
    // Found by object name among the canvas's children. The press returns while the menu is open,
    // so the menu can be examined here without a timer.
    QMenu* menu = Canvas()->findChild<QMenu*>(QStringLiteral("menu202"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // The menu holds the frame's own action and not a copy, so whether it is enabled follows the
    // frame.
    EXPECT_TRUE(menu->actions().contains(m_frame->Command(57637)));
    // An open popup takes the mouse and keyboard for itself, so it is closed before the test ends.
    menu->close();
}

TEST_F(CanvasInputTest, FocusLossUnchecksTheSelectTool)
{
    Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    m_frame->UpdateCommands();
    EXPECT_TRUE(m_frame->Command(32775)->isChecked());
    // Sent straight to the canvas, so the result doesn't depend on the window system really moving
    // the focus.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(Canvas(), &out);
    EXPECT_FALSE(m_frame->Command(32775)->isChecked());
}

// ---- Clipboard ------------------------------------------------------------------------

TEST_F(CanvasInputTest, ThePrivateBlockIsTheArchiveOfTheSelection)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    CBox* b = Box(QStringLiteral("B"), { 400, 100, 500, 200 });
    Sel().Select(Canvas(), a);
    Sel().Select(Canvas(), b);
    g_FileVersion = 415; // a label read from an older file
    ASSERT_TRUE(m_frame->SendCommand(57634));
    EXPECT_EQ(g_FileVersion, 415u) << "the label keeps its own version";
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList { QString::fromLatin1(kClipboardMimeType) }) << "nothing else";

    // The block is written in version 602 whatever the label's own version is, so the archive
    // built here for comparison needs that version too. With 415 left in place the bytes could
    // differ.
    g_FileVersion = 602;
    CArchive ar;
    ar.WriteCount(2);
    // The objects follow in the order of selection, and one archive writes both, because the
    // second box's short class tag depends on the first having been written.
    ar.WriteObject(a);
    ar.WriteObject(b);
    const QByteArray block = ClipboardBlock();
    // Compared as hex text so that a failure shows readable bytes.
    EXPECT_EQ(Hex(block), Hex(ar.Buffer()));
    // Count 2; the first box brings its class, the second refers to it.
    ASSERT_GT(block.size(), 12);
    // Numbers are stored low byte first, so 0200 is the count 2. Then come the new-class mark
    // ffff, the schema 1, the name's length 4 and the name itself, which puts the first box's data
    // at byte 12.
    EXPECT_EQ(block.left(2), QByteArray::fromHex("0200"));
    EXPECT_EQ(block.mid(2, 4), QByteArray::fromHex("ffff0100"));
    EXPECT_EQ(block.mid(6, 2), QByteArray::fromHex("0400"));
    EXPECT_EQ(block.mid(8, 4), QByteArray("CBox"));
    // A count takes two bytes here whether it is 1 or 2, so a block with the first box alone is
    // exactly as long as the part before the second box. Its size is the offset at which the
    // second begins.
    const qsizetype first = [&] {
        CArchive one;
        one.WriteCount(1);
        one.WriteObject(a);
        return one.Buffer().size();
    }();
    // The high bit, 0x8000, marks a reference to a class already written, and 1 is that class's
    // index in the archive. Stored low byte first this gives 01 80.
    EXPECT_EQ(block.mid(first, 2), QByteArray::fromHex("0180")) << "class tag 0x8001";
    EXPECT_EQ(Sel().GetCount(), 2) << "the selection stays";
}

TEST_F(CanvasInputTest, EachPasteLandsOneOffsetFurtherWithFreshNames)
{
    CBox* a = Box(QStringLiteral("Box1"), { 100, 100, 200, 200 });
    Sel().Select(Canvas(), a);
    ASSERT_TRUE(m_frame->SendCommand(57634));
    // Reset after the copy, so that the check after the paste shows a change made by the paste
    // itself.
    m_document.SetModifiedFlag(false);
    ASSERT_TRUE(m_frame->SendCommand(57637));
    EXPECT_TRUE(m_document.IsModified());
    ASSERT_TRUE(m_frame->SendCommand(57637));
    ASSERT_EQ(g_ElementList.GetCount(), 3);
    const CElement* first = g_ElementList.GetAt(1);
    const CElement* second = g_ElementList.GetAt(2);
    // The source starts at (100,100) and each paste adds 50 in both directions: the first lands at
    // 150, the second at 200.
    EXPECT_EQ(BoxRect(first), CRect(150, 150, 250, 250)) << "5 mm right and down";
    EXPECT_EQ(BoxRect(second), CRect(200, 200, 300, 300)) << "10 mm";
    EXPECT_EQ(first->GetName(), "Box2");
    EXPECT_EQ(second->GetName(), "Box3");
    EXPECT_EQ(Sel().GetCount(), 1);
    EXPECT_EQ(Sel().GetAnchor(), second);
    EXPECT_EQ(AddRecords(), 2) << "each paste is a step of the history";

    g_DuplicateX = 20;
    g_DuplicateY = -10;
    ASSERT_TRUE(m_frame->SendCommand(57637));
    // The offsets add up from the last paste and are not recomputed from the source: 200 + 20 =
    // 220 and 200 - 10 = 190. Three times the new offset from the source would have given
    // (160,70).
    EXPECT_EQ(BoxRect(g_ElementList.GetAt(3)), CRect(220, 190, 320, 290)) << "the preference's offsets";
}

TEST_F(CanvasInputTest, APastedDatabaseElementArrivesAsAKeyboardEntry)
{
    CText* fed = Text(QStringLiteral("Fed"), QStringLiteral("x"), { 100, 100 });
    fed->SetDataSource(kSourceDatabase, QStringLiteral("Price"));
    CText* fixed = Text(QStringLiteral("Fixed"), QStringLiteral("y"), { 100, 400 });
    Sel().Select(Canvas(), fed);
    Sel().Select(Canvas(), fixed);
    ASSERT_TRUE(m_frame->SendCommand(57634));
    ASSERT_TRUE(m_frame->SendCommand(57637));
    ASSERT_EQ(g_ElementList.GetCount(), 4);
    // The copies stand behind the originals in the same order, so index 2 comes from Fed and 3
    // from Fixed. Only a database source is changed on the way; a fixed value stays fixed.
    EXPECT_EQ(g_ElementList.GetAt(2)->GetSourceKind(), kSourceKeyboard);
    EXPECT_EQ(g_ElementList.GetAt(3)->GetSourceKind(), kSourceFixed);
    EXPECT_EQ(fed->GetSourceKind(), kSourceDatabase) << "the original keeps its source";
}

TEST_F(CanvasInputTest, APastedKeyboardElementGetsItsElementStoreColumn)
{
    QTemporaryDir dir;
    CText* price = Text(QStringLiteral("Price"), QStringLiteral("1.20"), { 100, 100 });
    // The store keeps a column for a keyboard element, so the source is set before the graph is
    // rebuilt and the label saved, and the store is opened from the saved document.
    price->SetDataSource(kSourceKeyboard, QString());
    g_DataTree.Rebuild();
    ASSERT_TRUE(m_document.DoSave(dir.filePath(QStringLiteral("crate.labz"))));
    ASSERT_TRUE(g_DatabaseLink.OpenElementStore(m_document, QString()));
    ASSERT_EQ(g_DatabaseLink.m_mode, 1);
    Sel().Select(Canvas(), price);
    ASSERT_TRUE(m_frame->SendCommand(57634));
    ASSERT_TRUE(m_frame->SendCommand(57637));
    ASSERT_EQ(g_ElementList.GetCount(), 2);
    const QString name = g_ElementList.GetAt(1)->GetName();
    // Compared in upper case, so a name that differs from Price only in its letters' case would
    // not pass as a new one.
    EXPECT_NE(name.toUpper(), "PRICE");
    EXPECT_TRUE(g_DatabaseLink.TableHasColumn(name));
    EXPECT_NE(g_DataTree.FindElementNode(g_ElementList.GetAt(1)), nullptr) << "in the dependency graph";
    // The link is global and would stay open past this test. It is closed while the temporary
    // folder, which is removed at the end of the scope, still exists.
    g_DatabaseLink.Close();
}

TEST_F(CanvasInputTest, CutKeepsAnElementThatFeedsAnotherAndCopiesAll)
{
    CText* source = Text(QStringLiteral("Source"), QStringLiteral("x"), { 100, 100 });
    source->SetDataSource(kSourceKeyboard, QString());
    CText* user = Text(QStringLiteral("User"), QStringLiteral("y"), { 100, 400 });
    user->SetDataSource(kSourceElement, QStringLiteral("Source"));
    // The sources were set directly on the elements; the graph learns that User depends on Source
    // only when it is rebuilt, and the cut asks the graph.
    g_DataTree.Rebuild();
    Sel().Select(Canvas(), source);
    Sel().Select(Canvas(), user);
    MessageRecorder messages;
    m_document.SetModifiedFlag(false);
    ASSERT_TRUE(m_frame->SendCommand(57635));
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63093 });
    // User can go, because nothing depends on it. Source stays even though its only user is cut by
    // the same command.
    ASSERT_EQ(g_ElementList.GetCount(), 1);
    EXPECT_EQ(g_ElementList.GetAt(0), source);
    EXPECT_TRUE(m_document.IsModified());
    EXPECT_EQ(Sel().GetAnchor(), source) << "what stays selected becomes the anchor";
    std::vector<std::unique_ptr<CElement>> onClipboard;
    ASSERT_TRUE(ReadElementBlock(ClipboardBlock(), onClipboard, nullptr));
    // Both elements are on the clipboard, so what was refused for deletion was copied
    // nevertheless.
    EXPECT_EQ(onClipboard.size(), 2u);

    // A cut that can delete nothing leaves the label unmodified.
    CText* second = Text(QStringLiteral("Second"), QStringLiteral("z"), { 100, 600 });
    second->SetDataSource(kSourceElement, QStringLiteral("Source"));
    g_DataTree.Rebuild();
    messages.Clear();
    m_document.SetModifiedFlag(false);
    Sel().DeselectAll(Canvas());
    Sel().Select(Canvas(), source);
    ASSERT_TRUE(m_frame->SendCommand(57635));
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63093 });
    EXPECT_EQ(g_ElementList.GetCount(), 2);
    EXPECT_FALSE(m_document.IsModified());
}

TEST_F(CanvasInputTest, TextOnTheClipboardMakesOneTextElement)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("Best before"));
    // The command's state follows the clipboard when an update pass runs, so one is run after each
    // change of the clipboard before the state is read.
    m_frame->UpdateCommands();
    EXPECT_TRUE(m_frame->Command(57637)->isEnabled());
    ASSERT_TRUE(m_frame->SendCommand(57637));
    ASSERT_EQ(g_ElementList.GetCount(), 1);
    EXPECT_EQ(ElementClassOf(g_ElementList.GetAt(0)), "CText");
    EXPECT_EQ(g_ElementList.GetAt(0)->GetDesignValue(), "Best before");
    QGuiApplication::clipboard()->clear();
    m_frame->UpdateCommands();
    EXPECT_FALSE(m_frame->Command(57637)->isEnabled());
}

TEST_F(CanvasInputTest, ADamagedBlockIsReportedAndPastesNothing)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    Sel().Select(Canvas(), a);
    ASSERT_TRUE(m_frame->SendCommand(57634));
    const QByteArray whole = ClipboardBlock();
    // The second block is well formed: count 1, new-class mark, schema 1, name length 9, and a
    // class that can be archived but isn't an element. In the third, ffff says that a 32-bit count
    // follows, here 0x7fffffff, with no object behind it.
    const QByteArray variants[] = {
        whole.left(whole.size() - 3), // cut short
        QByteArray::fromHex("0100ffff01000900") + "CSignData", // not an element
        QByteArray::fromHex("ffffffffff7f"), // a count far beyond the bytes
    };
    for (const QByteArray& bytes : variants) {
        // The clipboard takes ownership of the data object, so it is not deleted here.
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(kClipboardMimeType), bytes);
        QGuiApplication::clipboard()->setMimeData(data);
        MessageRecorder messages;
        // A version other than the block's own, so that a read which stops halfway can be seen to
        // put the label's version back.
        g_FileVersion = 415;
        // Called directly and not through the command, because the return value is part of what is
        // checked.
        EXPECT_FALSE(Sel().Paste(Canvas()));
        EXPECT_EQ(messages.Ids(), std::vector<int> { 64475 });
        EXPECT_EQ(g_ElementList.GetCount(), 1);
        EXPECT_EQ(g_FileVersion, 415u);
    }
}

TEST_F(CanvasInputTest, OneUndoRemovesAllDuplicates)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    CBox* b = Box(QStringLiteral("B"), { 400, 100, 500, 200 });
    Sel().Select(Canvas(), a);
    Sel().Select(Canvas(), b);
    ASSERT_TRUE(m_frame->SendCommand(32795));
    ASSERT_EQ(g_ElementList.GetCount(), 4);
    // The selection moves over to the copies, so a further command acts on them and not on the
    // sources.
    EXPECT_EQ(a->GetStateFlags() & kStateSelected, 0) << "the sources stay in place unselected";
    EXPECT_EQ(Sel().GetCount(), 2);
    EXPECT_EQ(BoxRect(Sel().GetAt(0)), CRect(150, 150, 250, 250));
    EXPECT_EQ(BoxRect(Sel().GetAt(1)), CRect(450, 150, 550, 250));
    EXPECT_NE(Sel().GetAt(0)->GetName(), "A");
    EXPECT_EQ(Sel().GetAnchor(), Sel().GetAt(1));
    ASSERT_TRUE(m_frame->SendCommand(57643));
    // Both copies go in one step, though two elements were added.
    EXPECT_EQ(g_ElementList.GetCount(), 2);
    EXPECT_TRUE(Sel().IsEmpty());
    EXPECT_EQ(m_frame->GetRightTemplate(), 416);
    ASSERT_TRUE(m_frame->SendCommand(57644));
    EXPECT_EQ(g_ElementList.GetCount(), 4);
    // Redo brings the elements back but not their selection.
    EXPECT_TRUE(Sel().IsEmpty());
}

// Whatever adds elements to the label, one Undo takes every one of them out
// again and leaves the label exactly as it was; Redo brings them back.
TEST_F(CanvasInputTest, OneUndoTakesBackEverythingAnAddingCommandAdded)
{
    // Each case works on the same label of two elements, A and T, and names how many elements it
    // adds. The point (140,140) lies inside A.
    const struct {
        const char* what;
        std::function<void()> add;
        int added;
    } cases[] = {
        { "paste of one",
            [this] {
                Press({ 140, 140 });
                Release({ 140, 140 });
                Key(Qt::Key_C, Qt::ControlModifier);
                Key(Qt::Key_V, Qt::ControlModifier);
            },
            1 },
        { "paste of all",
            [this] {
                Key(Qt::Key_A, Qt::ControlModifier);
                Key(Qt::Key_C, Qt::ControlModifier);
                Key(Qt::Key_V, Qt::ControlModifier);
            },
            2 },
        { "paste of text",
            [this] {
                QGuiApplication::clipboard()->setText(QStringLiteral("Best before"));
                Key(Qt::Key_V, Qt::ControlModifier);
            },
            1 },
        { "duplicate of one",
            [this] {
                Press({ 140, 140 });
                Release({ 140, 140 });
                Key(Qt::Key_D, Qt::ControlModifier);
            },
            1 },
        { "duplicate of all",
            [this] {
                Key(Qt::Key_A, Qt::ControlModifier);
                Key(Qt::Key_D, Qt::ControlModifier);
            },
            2 },
        { "box tool",
            [this] {
                ASSERT_TRUE(m_frame->SendCommand(32777));
                DragFromTo({ 600, 400 }, { 700, 500 });
            },
            1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The selection and the form are emptied before the elements are deleted, so neither is
        // left pointing at one that is gone.
        Sel().Clear();
        m_frame->ShowElementView(nullptr);
        g_ElementList.DeleteAll();
        g_UndoCtrl.Clear();
        // Without this a case could paste what the one before it had copied.
        QGuiApplication::clipboard()->clear();
        Box(QStringLiteral("A"), { 100, 100, 200, 200 });
        Text(QStringLiteral("T"), QStringLiteral("Lot 42"), { 400, 100 });
        const QByteArray before = LabelBytes();
        c.add();
        // An assertion that fails inside add leaves only that function, so the count is checked
        // here before Undo and Redo are judged.
        ASSERT_EQ(g_ElementList.GetCount(), 2 + c.added);
        // Taken before Undo, because Redo has to restore these bytes exactly, names and positions
        // included.
        const QByteArray after = LabelBytes();
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(g_ElementList.GetCount(), 2);
        EXPECT_EQ(LabelBytes(), before) << "nothing of the added elements stays behind";
        Key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(g_ElementList.GetCount(), 2 + c.added);
        EXPECT_EQ(LabelBytes(), after);
    }
}

// The history holds changes only: clicks that select, and presses that do not
// move, leave it alone, so that Undo always takes back the last real change.
// Clicks that move nothing change nothing: no step to undo, and the label is
// neither changed nor marked so (no "*" in the title, no question at Exit).
TEST_F(CanvasInputTest, OnlyRealChangesEnterTheHistory)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    Box(QStringLiteral("B"), { 400, 100, 500, 200 });
    Text(QStringLiteral("C"), QStringLiteral("Cheddar"), { 100, 400 });
    const CRect textBounds = Named("C")->GetBounds();
    m_document.SetModifiedFlag(false);
    const QByteArray before = LabelBytes();
    const auto click = [this](QPoint p) {
        Press(p);
        Release(p);
    };
    click({ 150, 150 });
    click({ 450, 150 });
    // The handle of A is clicked after A has been selected again. That starts a resize and ends it
    // at the same spot, which must count as no change.
    const CRect handle = a->GetHandle(4);
    click({ 150, 150 });
    click({ (handle.left + handle.right) / 2, (handle.top + handle.bottom) / 2 });
    click(textBounds.CenterPoint());
    EXPECT_EQ(Sel().GetAnchor(), Named("C"));
    EXPECT_EQ(g_UndoCtrl.GetCount(), 0);
    m_frame->UpdateCommands();
    EXPECT_FALSE(m_frame->Command(57643)->isEnabled()) << "nothing to undo";
    EXPECT_EQ(LabelBytes(), before);
    EXPECT_FALSE(m_document.IsModified());
    EXPECT_FALSE(m_frame->isWindowModified());
    {
        // Records any question asked within this block. For an unchanged label SaveModified has to
        // return true without one.
        MessageRecorder messages;
        EXPECT_TRUE(m_frame->SaveModified());
        EXPECT_TRUE(messages.Empty()) << "Exit asks nothing";
    }

    DragFromTo({ 150, 150 }, { 350, 350 });
    // Keeps where the box really landed, after rounding, to compare with what Redo brings back.
    const CRect moved = BoxRect(Named("A"));
    ASSERT_NE(moved, CRect(100, 100, 200, 200));
    EXPECT_TRUE(m_document.IsModified());
    EXPECT_TRUE(m_frame->isWindowModified());
    // Three clicks that only change the selection, between the move and the Undo. If they had
    // entered the history, Undo would take back one of them first.
    click({ 450, 150 });
    click({ 350, 350 });
    click({ 450, 150 });
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(BoxRect(Named("A")), CRect(100, 100, 200, 200)) << "the first Undo takes back the move";
    m_frame->UpdateCommands();
    EXPECT_FALSE(m_frame->Command(57643)->isEnabled());
    // A click that entered the history at this point would discard the steps waiting for Redo.
    click({ 450, 150 });
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(BoxRect(Named("A")), moved) << "a click after Undo keeps what Redo brings back";
}

TEST_F(CanvasInputTest, UndoAfterAMoveRestoresAndDeselects)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    m_frame->UpdateCommands();
    EXPECT_FALSE(m_frame->Command(57643)->isEnabled());
    DragFromTo({ 150, 150 }, { 350, 350 });
    ASSERT_NE(BoxRect(a), CRect(100, 100, 200, 200));
    // No update pass is called for here: finishing the drag has to enable Undo by itself.
    EXPECT_TRUE(m_frame->Command(57643)->isEnabled());
    EXPECT_FALSE(m_frame->Command(57644)->isEnabled());
    ASSERT_TRUE(m_frame->SendCommand(57643));
    // Looked up by name, since the pointer from before Undo need not be the restored element.
    EXPECT_EQ(BoxRect(Named("A")), CRect(100, 100, 200, 200));
    EXPECT_TRUE(Sel().IsEmpty());
    EXPECT_EQ(m_frame->GetRightTemplate(), 416);
    EXPECT_TRUE(m_frame->Command(57644)->isEnabled());
}

TEST_F(CanvasInputTest, EditingCommandsFollowTheSelection)
{
    m_frame->UpdateCommands();
    for (int id : { 57634, 57635, 32784, 32795, 32860 })
        EXPECT_FALSE(m_frame->Command(id)->isEnabled()) << id;
    for (int id : { 472, 32942 })
        EXPECT_FALSE(m_frame->SendCommand(id)) << id;
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    Sel().Select(Canvas(), a);
    // Selecting is enough to enable the commands; no update pass stands between.
    for (int id : { 57634, 57635, 32784, 32795, 32860 })
        EXPECT_TRUE(m_frame->Command(id)->isEnabled()) << id;
    MessageRecorder messages;
    ASSERT_TRUE(m_frame->SendCommand(32860));
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63323 });
    ASSERT_TRUE(m_frame->SendCommand(32784));
    EXPECT_EQ(g_ElementList.GetCount(), 0);
    EXPECT_TRUE(m_document.IsModified());
}

// ---- The label ---------------------------------------------------------------------------

TEST_F(CanvasInputTest, RotatingTheLabelTwiceReturnsEverything)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 150, 300, 200 });
    CBox* b = Box(QStringLiteral("B"), { 600, 500, 650, 700 });
    Sel().Select(Canvas(), a);
    // The command switches between 1 and 2, so the checks below hold only from this starting
    // point.
    ASSERT_EQ(g_Printer.GetOrientation(), 1);
    ASSERT_TRUE(m_frame->SendCommand(32877));
    EXPECT_EQ(g_Printer.GetOrientation(), 2);
    EXPECT_TRUE(Sel().IsEmpty());
    EXPECT_EQ(Canvas()->GetZoomMode(), CDesignView::kZoomFit);
    EXPECT_TRUE(m_document.IsModified());
    // A was 200 wide and 50 high; a quarter turn swaps the two.
    EXPECT_EQ(BoxRect(a).Width(), 50);
    ASSERT_TRUE(m_frame->SendCommand(32877));
    EXPECT_EQ(g_Printer.GetOrientation(), 1);
    // Compared exactly: two turns may not leave even one unit of rounding or shift.
    EXPECT_EQ(BoxRect(a), CRect(100, 150, 300, 200));
    EXPECT_EQ(BoxRect(b), CRect(600, 500, 650, 700));
}

TEST_F(CanvasInputTest, RevertAsksAndReloadsTheSavedLabel)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crate.labz"));
    Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    ASSERT_TRUE(m_document.DoSave(path));
    m_document.SetModifiedFlag(false);
    m_frame->UpdateCommands();
    EXPECT_FALSE(m_frame->Command(32947)->isEnabled()) << "nothing to revert";

    Box(QStringLiteral("B"), { 300, 100, 400, 200 });
    // Box adds to the list without marking the document, so the flag is set by hand to make it
    // count as changed.
    m_document.SetModifiedFlag(true);
    m_frame->UpdateCommands();
    ASSERT_TRUE(m_frame->Command(32947)->isEnabled());
    MessageRecorder messages;
    // The answer is stored before the command, which asks its question while it runs. After No
    // both elements are still there.
    messages.Answer(IDNO);
    ASSERT_TRUE(m_frame->SendCommand(32947));
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63365 });
    EXPECT_EQ(g_ElementList.GetCount(), 2);

    messages.Answer(IDYES);
    ASSERT_TRUE(m_frame->SendCommand(32947));
    // B was never saved, so only A comes back, and the document keeps its path.
    ASSERT_EQ(g_ElementList.GetCount(), 1);
    EXPECT_EQ(g_ElementList.GetAt(0)->GetName(), "A");
    EXPECT_FALSE(m_document.IsModified());
    EXPECT_EQ(m_document.GetPathName(), path);
    EXPECT_EQ(m_frame->GetRightTemplate(), 416);
}

// Runs without a frame or canvas: the block functions need only elements, and the box gets its
// rectangle with a null view. The label state is reset at both ends because the version is global.
TEST(ClipboardBlockTest, ReadingAndWritingLeaveTheLabelsVersion)
{
    ResetLabelState();
    CBox box;
    box.SetName(QStringLiteral("Box1"));
    box.SetRect(nullptr, { 10, 20, 30, 40 });
    g_FileVersion = 415;
    // The box lives on the stack and never enters the list; the block is written from a plain
    // pointer to it.
    const QByteArray block = WriteElementBlock({ &box });
    EXPECT_EQ(g_FileVersion, 415u);
    std::vector<std::unique_ptr<CElement>> read;
    QString error;
    ASSERT_TRUE(ReadElementBlock(block, read, &error)) << error.toStdString();
    EXPECT_EQ(g_FileVersion, 415u);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->GetName(), "Box1");
    EXPECT_EQ(BoxRect(read[0].get()), CRect(10, 20, 30, 40));
    // An empty block is a failure, not a list of no elements. The vector still held one element
    // from the read above, so this also shows that a failed read empties it.
    EXPECT_FALSE(ReadElementBlock(QByteArray(), read, &error));
    EXPECT_TRUE(read.empty());
    ResetLabelState();
}

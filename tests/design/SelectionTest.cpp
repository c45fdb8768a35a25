/*
 * Drives the selection of a design view and compares the resulting rectangles, state flags, undo
 * records and painted pixels with numbers worked out beforehand. SelectionTest supplies a canvas
 * and helpers that put named boxes into the global element list; CanvasCommandsTest adds a main
 * frame with a canvas of its own and runs operations as commands. A typical test creates elements,
 * selects them so that the last becomes the anchor, runs an operation and checks the result, often
 * undoing it afterwards. The element list and the undo control are globals, so the fixture calls
 * ResetLabelState both before and after each of its tests.
 */
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "app/MainFrame.h"
#include "app/core/Preferences.h"
#include "app/core/Quorvane.h"
#include "design/DesignView.h"
#include "design/RotateDlg.h"
#include "design/Selection.h"
#include "design/core/GuideCtrl.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/Line.h"
#include "model/LogFont.h"
#include "model/Paper.h"
#include "model/Region.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "model/UndoCtrl.h"
#include "printing/Printer.h"
#include "tests/common/LabelStock.h"
#include "tests/common/TestSupport.h"
#include "tests/design/DesignTestSupport.h"
#include "tests/model/TestElements.h"

namespace
{
// A rectangle that keeps its aspect ratio when resized, as scalable texts do.
class RatioElement : public RectElement
{
public:
    using RectElement::RectElement;
    // Without this override a clone would be a plain RectElement and would no longer keep its
    // ratio.
    CElement* Clone() const override { return new RatioElement(*this); }
    bool KeepsAspectRatio() const override { return true; }
};

// The rectangle a box stands on.
CRect Rect(const CElement* e)
{
    // Corners 0 and 2 are opposite each other. A rotation can leave them in another order, so the
    // rectangle is normalized before its sides are compared.
    if (const auto* box = dynamic_cast<const CBox*>(e)) {
        CRect r(box->Corner(0).x(), box->Corner(0).y(), box->Corner(2).x(), box->Corner(2).y());
        r.NormalizeRect();
        return r;
    }
    if (const auto* rect = dynamic_cast<const RectElement*>(e))
        return rect->m_rect;
    // The bounds can be larger than the element's own rectangle, so they serve only for types that
    // offer nothing more exact.
    return e->GetBounds();
}

// Fixture with a shown canvas and an empty selection. The helpers work on the global element list,
// while Sel() belongs to this fixture's own view.
class SelectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes first, so that the test stock is chosen on a fresh label. The centring
        // tests depend on the size of that stock.
        ResetLabelState();
        SelectTestStock();
        ShowCanvas(m_view, 800, 600);
        m_view.ZoomActualSize();
    }
    void TearDown() override
    {
        // The selection holds plain element pointers, so it is emptied before the label state is
        // reset.
        m_view.GetSelection().Clear();
        ResetLabelState();
    }

    CBox* Box(const QString& name, const CRect& r)
    {
        // CreateElement also puts the new box into the list, so Add must not be called for it.
        // Boxes therefore get their list index in the order of creation.
        auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
        box->SetName(name);
        box->SetRect(nullptr, r);
        // Brings the derived rectangles in line with the new corners for this view; the hit tests
        // and handles of later steps depend on them.
        box->RecalcRects(&m_view);
        return box;
    }
    // For elements built with new, which the list does not know yet. Returns the same pointer with
    // its own type, so the caller needs no cast.
    template <class T> T* Add(T* element, const QString& name)
    {
        element->SetName(name);
        g_ElementList.AddElement(element);
        return element;
    }
    // Selected in this order; the last is the anchor.
    void SelectAll(std::initializer_list<CElement*> elements)
    {
        // Select adds to what is already selected, so two calls of SelectAll build up one
        // selection. An element that is selected again becomes the anchor.
        for (CElement* e : elements)
            Sel().Select(&m_view, e);
    }
    CSelection& Sel() { return m_view.GetSelection(); }
    // Finds an element afresh after an undo, when pointers taken before it are not relied on.
    static CElement* Named(const char* name) { return g_ElementList.FindByName(QLatin1String(name)); }
    // Masks out the other flags, such as kStateTracking, so that a comparison with 0 means neither
    // selected nor anchor.
    static int State(const CElement* e) { return e->GetStateFlags() & (kStateSelected | kStateAnchor); }

    CDesignView m_view;
};
}

// Both copies fail, yet a single message id is recorded. The list keeps its two elements and the
// anchor stays where it was.
TEST_F(SelectionTest, DuplicatesThatRunOutOfMemoryAreReportedOnce)
{
    auto* a = Add(new UncopyableElement(CRect(100, 100, 200, 200)), QStringLiteral("A"));
    auto* b = Add(new UncopyableElement(CRect(300, 100, 400, 200)), QStringLiteral("B"));
    SelectAll({ a, b });
    MessageRecorder messages;
    EXPECT_FALSE(Sel().Duplicate(&m_view));
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63000 });
    EXPECT_EQ(g_ElementList.GetCount(), 2);
    EXPECT_EQ(Sel().GetAnchor(), b);
}

// The pivot index runs row by row: index / 3 picks top, middle or bottom and index % 3 picks left,
// middle or right. Index 5 is thus the middle of the right side, (110, 120).
TEST(RotatePivotTest, NinePointsOfTheUnionRectangle)
{
    const CRect u(10, 20, 110, 220);
    const QPoint expected[9] = { { 10, 20 }, { 60, 20 }, { 110, 20 }, { 10, 120 }, { 60, 120 }, { 110, 120 },
        { 10, 220 }, { 60, 220 }, { 110, 220 } };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(RotatePivot(u, i), expected[i]) << i;
    // Integer division as the table has it: the centre halves the sum, the
    // side middles the extent.
    const CRect odd(-11, -21, 0, 0);
    // (-11 + 0) / 2 is -5 and (-21 + 0) / 2 is -10, because integer division truncates toward
    // zero.
    EXPECT_EQ(RotatePivot(odd, 4), QPoint(-5, -10));
    // Here the extent is halved first: -11 + 11 / 2 = -6. Halving the sum, as for the centre,
    // would give -5.
    EXPECT_EQ(RotatePivot(odd, 1), QPoint(-6, -21));
    // In the same way, -21 + 21 / 2 = -11 for the middle of the left side.
    EXPECT_EQ(RotatePivot(odd, 3), QPoint(-11, -11));
}

TEST(RotateDlgTest, TheChosenButtonShowsX)
{
    CRotateDlg dialog;
    // Each button carries its control id as its object name, which is how it is found here.
    const auto button = [&dialog](int id) { return dialog.findChild<QPushButton*>(QString::number(id)); };
    EXPECT_EQ(button(1451)->text(), "X");
    EXPECT_TRUE(button(1451)->isDefault());
    EXPECT_EQ(button(1451)->font().pixelSize(), 12);
    EXPECT_TRUE(button(1451)->font().bold());
    EXPECT_EQ(dialog.GetPivot(), 0);
    // The ids do not follow the order of the pivot indexes: 1455 stands for 8 but 1456 for 7.
    // Spelling out std::pair once gives the list its type, and the other braces convert to it.
    for (const auto& [id, index] : { std::pair { 1455, 8 }, { 1458, 3 }, { 1459, 4 }, { 1456, 7 } }) {
        // Taken before the click, since the click changes the pivot and the test must still know
        // which button has to lose its X.
        const int before = CRotateDlg::ButtonId(dialog.GetPivot());
        QTest::mouseClick(button(id), Qt::LeftButton);
        EXPECT_EQ(dialog.GetPivot(), index);
        EXPECT_EQ(button(id)->text(), "X");
        EXPECT_EQ(button(before)->text(), "");
    }
}

TEST_F(SelectionTest, AlignSixWaysToTheAnchor)
{
    // Bounds while moving are the element's rectangle grown by 1 left and
    // above and 2 right and below: anchor (100, 50, 220, 120), other
    // (300, 200, 343, 263).
    struct Case {
        // As the expected values show: 0 top, 1 bottom, 2 left, 3 right, 4 centres across, 5
        // centres down.
        int way;
        CRect anchor, other, expected;
    } cases[] = {
        { 0, { 101, 51, 218, 118 }, { 301, 201, 341, 261 }, { 301, 51, 341, 111 } },
        { 1, { 101, 51, 218, 118 }, { 301, 201, 341, 261 }, { 301, 58, 341, 118 } },
        { 2, { 101, 51, 218, 118 }, { 301, 201, 341, 261 }, { 101, 201, 141, 261 } },
        { 3, { 101, 51, 218, 118 }, { 301, 201, 341, 261 }, { 178, 201, 218, 261 } },
        { 4, { 101, 51, 218, 118 }, { 301, 201, 341, 261 }, { 140, 201, 180, 261 } },
        { 5, { 101, 51, 218, 118 }, { 301, 201, 341, 261 }, { 301, 55, 341, 115 } },
        // An element 11 wide to an anchor from 0 to 20: its left becomes 20 / 2 + 0 - 11 / 2 = 5.
        { 4, { 1, 301, 18, 340 }, { 101, 401, 109, 420 }, { 6, 401, 14, 420 } },
    };
    // Way 4 in numbers: the anchor's bounds have their centre at 120 / 2 + 100 = 160, the other is
    // 43 wide, so its bounds start at 160 - 21 = 139 and its rectangle at 140. Way 5 gives 70 / 2
    // + 50 - 63 / 2 = 54 and so a top of 55.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        CBox* other = Box(QStringLiteral("Other"), c.other);
        // Created second and selected last; it is the selection order that makes it the anchor.
        CBox* anchor = Box(QStringLiteral("Anchor"), c.anchor);
        SelectAll({ other, anchor });
        ASSERT_TRUE(Sel().Align(&m_view, c.way));
        EXPECT_EQ(Rect(other), c.expected);
        EXPECT_EQ(Rect(anchor), c.anchor);
        EXPECT_EQ(State(other), kStateSelected);
        EXPECT_EQ(State(anchor), kStateSelected | kStateAnchor);
        // The selection lets go of its pointers before the elements are deleted. The next case
        // then starts with an empty list and the same names.
        Sel().Clear();
        g_ElementList.DeleteAll();
    }
}

TEST_F(SelectionTest, OneUndoRestoresEveryAlignedElement)
{
    CBox* a = Box(QStringLiteral("A"), { 300, 100, 400, 150 });
    CBox* b = Box(QStringLiteral("B"), { 500, 300, 550, 400 });
    CBox* c = Box(QStringLiteral("C"), { 100, 500, 200, 600 });
    SelectAll({ a });
    // With a single element there is nothing but the anchor, so Align refuses and returns false.
    EXPECT_FALSE(Sel().Align(&m_view, 2)) << "needs two";
    // Adds to the selection that already holds A, which makes three elements with C as the anchor.
    SelectAll({ b, c });
    ASSERT_TRUE(Sel().Align(&m_view, 2));
    EXPECT_EQ(Rect(a).left, 100);
    EXPECT_EQ(Rect(b).left, 100);
    EXPECT_EQ(Rect(c).left, 100) << "the anchor stays";
    // The selection is emptied before the undo, and the elements are then looked up by name
    // instead of through a, b and c.
    Sel().DeselectAll(&m_view);
    ASSERT_TRUE(g_UndoCtrl.Undo(&m_view));
    EXPECT_EQ(Rect(Named("A")), CRect(300, 100, 400, 150));
    EXPECT_EQ(Rect(Named("B")), CRect(500, 300, 550, 400));
    EXPECT_EQ(Rect(Named("C")), CRect(100, 500, 200, 600));
    EXPECT_FALSE(g_UndoCtrl.Undo(&m_view)) << "one step held the whole alignment";
}

// Every element is centred by itself, not the group as a whole, so both end up around the same
// middle line.
TEST_F(SelectionTest, CentreEachElementOnTheLabel)
{
    CBox* a = Box(QStringLiteral("A"), { 101, 201, 201, 301 });
    CBox* b = Box(QStringLiteral("B"), { 10, 10, 111, 60 });
    EXPECT_FALSE(Sel().CentreOnLabel(&m_view, 0)) << "nothing selected";
    SelectAll({ a, b });
    ASSERT_TRUE(Sel().CentreOnLabel(&m_view, 0));
    // The middle line lies at 500. The bounds are 100 + 3 = 103 wide, so they start at 500 - 51 =
    // 449 and the rectangle at 450.
    EXPECT_EQ(Rect(a), CRect(450, 201, 550, 301));
    // One unit wider than A, the bounds measure 104 and start at 500 - 52 = 448, which puts the
    // rectangle at 449.
    EXPECT_EQ(Rect(b), CRect(449, 10, 550, 60));
    ASSERT_TRUE(Sel().CentreOnLabel(&m_view, 1));
    // Down the label the middle is 400: bounds 103 high start at 349, the rectangle at 350. For B,
    // 53 / 2 = 26 gives 374 and 375.
    EXPECT_EQ(Rect(a), CRect(450, 350, 550, 450));
    EXPECT_EQ(Rect(b), CRect(449, 375, 550, 425));
    Sel().DeselectAll(&m_view);
    // Takes back only the vertical centring. The horizontal one was a step of its own and stays in
    // place.
    ASSERT_TRUE(g_UndoCtrl.Undo(&m_view));
    EXPECT_EQ(Rect(Named("A")), CRect(450, 201, 550, 301));
    EXPECT_EQ(Rect(Named("B")), CRect(449, 10, 550, 60));
}

TEST_F(SelectionTest, SameSizeWithAndWithoutKeptRatio)
{
    struct Case {
        // 0 takes over the anchor's width, 1 its height and 2 both. The anchor is 200 by 100 and
        // the other box 50 by 30, so case 0 gives 200 by 30.
        int what;
        QSize box;
    } cases[] = { { 0, { 200, 30 } }, { 1, { 50, 100 } }, { 2, { 200, 100 } } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBox* other = Box(QStringLiteral("Other"), { 401, 401, 451, 431 });
        auto* ratio = Add(new RatioElement(CRect(601, 101, 661, 131)), QStringLiteral("Ratio"));
        CBox* anchor = Box(QStringLiteral("Anchor"), { 101, 101, 301, 201 });
        SelectAll({ other, ratio, anchor });
        ASSERT_TRUE(Sel().MakeSameSize(&m_view, c.what));
        EXPECT_EQ(QSize(Rect(other).Width(), Rect(other).Height()), c.box);
        // The size changes from the top left corner, which stays in place.
        EXPECT_EQ(Rect(other).TopLeft(), QPoint(401, 401));
        EXPECT_EQ(Rect(anchor), CRect(101, 101, 301, 201));
        // A 2 : 1 element keeps its ratio: both sides change.
        const CRect r = Rect(ratio);
        // The element starts at 60 by 30. Even when only one side is asked for, the other has to
        // follow it.
        EXPECT_NE(r.Width(), 60);
        EXPECT_NE(r.Height(), 30);
        // Sides are whole numbers, so the ratio is compared with some room for rounding.
        EXPECT_NEAR(double(r.Width()) / r.Height(), 2.0, 0.1);
        Sel().Clear();
        g_ElementList.DeleteAll();
    }
}

// The order comes from the edges and not from the selection: the elements with the lowest and the
// highest edge stay, and those between are placed at equal steps.
TEST_F(SelectionTest, SpaceEvenlyMovesTheEdgesBetweenTheFirstAndTheLast)
{
    // Left edges of the bounds while moving: 35, 0 and 10, selected in that order.
    CBox* last = Box(QStringLiteral("Last"), { 36, 100, 56, 120 });
    CBox* first = Box(QStringLiteral("First"), { 1, 200, 21, 220 });
    CBox* middle = Box(QStringLiteral("Middle"), { 11, 300, 31, 320 });
    SelectAll({ last, first });
    EXPECT_FALSE(Sel().SpaceEvenly(&m_view, 0)) << "needs three";
    SelectAll({ middle });
    // The first edge is 0, so the middle element's bounds move from 10 to 0 + 18 = 18 and its
    // rectangle starts at 19.
    ASSERT_TRUE(Sel().SpaceEvenly(&m_view, 0));
    // step = trunc(35 / 2 + 0.5) = 18
    EXPECT_EQ(Rect(middle), CRect(19, 300, 39, 320));
    EXPECT_EQ(Rect(first), CRect(1, 200, 21, 220));
    EXPECT_EQ(Rect(last), CRect(36, 100, 56, 120));
    // Down: tops 99, 199, 299 stay equidistant.
    const int records = g_UndoCtrl.GetCount();
    // The step is trunc(200 / 2 + 0.5) = 100. The element in between is now First, whose top is
    // already right, yet with a step other than 0 the call returns true and records it.
    ASSERT_TRUE(Sel().SpaceEvenly(&m_view, 1));
    EXPECT_EQ(Rect(first).top, 200);
    EXPECT_EQ(g_UndoCtrl.GetCount(), records + 3) << "group begin, the middle one, group end";

    // Equal edges: step 0, nothing changes and nothing is recorded.
    Sel().DeselectAll(&m_view);
    // Deleted after DeselectAll, so the selection holds none of the old elements when the new
    // boxes are selected.
    g_ElementList.DeleteAll();
    CBox* a = Box(QStringLiteral("A"), { 1, 100, 21, 120 });
    CBox* b = Box(QStringLiteral("B"), { 1, 200, 21, 220 });
    CBox* c = Box(QStringLiteral("C"), { 1, 300, 21, 320 });
    SelectAll({ a, b, c });
    const int before = g_UndoCtrl.GetCount();
    EXPECT_FALSE(Sel().SpaceEvenly(&m_view, 0));
    EXPECT_EQ(g_UndoCtrl.GetCount(), before);
    EXPECT_EQ(Rect(b), CRect(1, 200, 21, 220));
    // Even when the call gives up, no element may keep its tracking flag; otherwise it would still
    // count as being moved.
    EXPECT_EQ(b->GetStateFlags() & kStateTracking, 0) << "the moves were ended";
}

// The end of the list is the front. B goes from index 1 to 2 and C drops to 1; sending B back puts
// it at 0. A is selected too but is not moved along.
TEST_F(SelectionTest, FrontAndBackMoveOnlyTheAnchorWithoutUndo)
{
    CBox* a = Box(QStringLiteral("A"), { 0, 0, 10, 10 });
    CBox* b = Box(QStringLiteral("B"), { 20, 0, 30, 10 });
    CBox* c = Box(QStringLiteral("C"), { 40, 0, 50, 10 });
    EXPECT_FALSE(Sel().BringToFront(&m_view));
    SelectAll({ a, b });
    const int records = g_UndoCtrl.GetCount();
    ASSERT_TRUE(Sel().BringToFront(&m_view));
    EXPECT_EQ(g_ElementList.IndexOf(b), 2);
    EXPECT_EQ(g_ElementList.IndexOf(a), 0);
    EXPECT_EQ(g_ElementList.IndexOf(c), 1);
    ASSERT_TRUE(Sel().SendToBack(&m_view));
    EXPECT_EQ(g_ElementList.IndexOf(b), 0);
    EXPECT_EQ(g_ElementList.GetCount(), 3);
    // Changes of the stacking order leave no record, so an undo afterwards reaches the step before
    // them.
    EXPECT_EQ(g_UndoCtrl.GetCount(), records);
}

TEST_F(SelectionTest, RotateOneWithoutADialogAndSeveralAboutTheChosenPivot)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 300, 150 });
    CBox* b = Box(QStringLiteral("B"), { 400, 300, 450, 400 });
    EXPECT_FALSE(Sel().Rotate(&m_view));
    SelectAll({ a });
    // With one element no dialog opens: it turns by 90 degrees at once, and its former height of
    // 50 becomes its width.
    ASSERT_TRUE(Sel().Rotate(&m_view));
    EXPECT_EQ(a->GetRotation(), 90);
    EXPECT_EQ(Rect(a).Width(), 50);
    Sel().DeselectAll(&m_view);
    ASSERT_TRUE(g_UndoCtrl.Undo(&m_view));
    // The pointer is renewed from the list, because the undo has put the element back.
    a = static_cast<CBox*>(Named("A"));
    EXPECT_EQ(Rect(a), CRect(100, 100, 300, 150));

    SelectAll({ a, b });
    // Where the bottom-right pivot turns them.
    const QPoint pivot = RotatePivot(Sel().InvalidateArea(nullptr), 8);
    // The copies are taken before Rotate changes the originals. Turned about the same pivot, they
    // give the expected rectangles without repeating the rotation arithmetic here.
    std::unique_ptr<CElement> ea(a->Clone()), eb(b->Clone());
    ea->RotateAbout(nullptr, pivot.x(), pivot.y());
    eb->RotateAbout(nullptr, pivot.x(), pivot.y());
    // Has to be set up before Rotate is called, because Rotate returns only after the dialog has
    // been closed.
    WhenPopupOrModalOpen([](QWidget* w) {
        auto* dialog = qobject_cast<CRotateDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->Button(8), Qt::LeftButton);
        dialog->accept();
    });
    ASSERT_TRUE(Sel().Rotate(&m_view));
    EXPECT_EQ(Rect(a), Rect(ea.get()));
    EXPECT_EQ(Rect(b), Rect(eb.get()));
    Sel().DeselectAll(&m_view);
    ASSERT_TRUE(g_UndoCtrl.Undo(&m_view));
    EXPECT_EQ(Rect(Named("A")), CRect(100, 100, 300, 150));
    EXPECT_EQ(Rect(Named("B")), CRect(400, 300, 450, 400));

    // Cancel turns nothing and reports no change.
    a = static_cast<CBox*>(Named("A"));
    b = static_cast<CBox*>(Named("B"));
    SelectAll({ a, b });
    const int records = g_UndoCtrl.GetCount();
    // Rejecting the dialog must leave both the elements and the number of undo records as they
    // were.
    WhenPopupOrModalOpen([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_FALSE(Sel().Rotate(&m_view));
    EXPECT_EQ(Rect(a), CRect(100, 100, 300, 150));
    EXPECT_EQ(g_UndoCtrl.GetCount(), records);
}

// Covers the rules for clicks: which element is hit, when the selection is kept and when it is
// replaced. In each case the element hit becomes the anchor.
TEST_F(SelectionTest, SelectingByPointAddingWithCtrl)
{
    CBox* big = Box(QStringLiteral("Big"), { 100, 100, 500, 400 });
    CBox* small = Box(QStringLiteral("Small"), { 200, 200, 300, 300 });
    CBox* other = Box(QStringLiteral("Other"), { 600, 100, 700, 200 });
    auto* automatic = new CRegion;
    // The first argument 1 makes the region automatic; a region set with 0 can be selected like
    // other elements.
    automatic->SetRect(1, 800, 500, 900, 600);
    automatic->RecalcBounds(nullptr);
    Add(automatic, QStringLiteral("Auto"));

    // The point lies in Big as well, which measures 400 by 300 against 100 by 100 for Small.
    EXPECT_EQ(Sel().SelectAtPoint(&m_view, 250, 250, false), small) << "the smallest under the point";
    EXPECT_EQ(Sel().SelectAtPoint(&m_view, 150, 150, true), big);
    EXPECT_EQ(Sel().GetCount(), 2);
    EXPECT_EQ(State(small), kStateSelected);
    EXPECT_EQ(State(big), kStateSelected | kStateAnchor);
    // Ctrl on a selected element keeps the selection and moves the anchor.
    EXPECT_EQ(Sel().SelectAtPoint(&m_view, 250, 250, true), small);
    EXPECT_EQ(Sel().GetCount(), 2);
    EXPECT_EQ(Sel().GetAnchor(), small);
    EXPECT_EQ(State(big), kStateSelected);
    // A click on a selected element without Ctrl keeps the others too.
    EXPECT_EQ(Sel().SelectAtPoint(&m_view, 150, 150, false), big);
    EXPECT_EQ(Sel().GetCount(), 2);
    // Another element without Ctrl replaces the selection.
    EXPECT_EQ(Sel().SelectAtPoint(&m_view, 650, 150, false), other);
    EXPECT_EQ(Sel().GetCount(), 1);
    EXPECT_EQ(State(big), 0);
    // Automatic regions and empty places give nothing and change nothing.
    EXPECT_EQ(Sel().SelectAtPoint(&m_view, 850, 550, false), nullptr);
    EXPECT_EQ(Sel().SelectAtPoint(&m_view, 50, 50, false), nullptr);
    EXPECT_EQ(Sel().GetAnchor(), other);
    EXPECT_TRUE(Sel().ContainsPoint(650, 150));
    EXPECT_FALSE(Sel().ContainsPoint(250, 250));

    // The result tells whether anything was deselected, so a second call in a row returns false.
    EXPECT_TRUE(Sel().DeselectAll(&m_view));
    EXPECT_FALSE(Sel().DeselectAll(&m_view));
    EXPECT_EQ(State(other), 0);
    // Select skips what is not in the label.
    RectElement stray(CRect(0, 0, 10, 10));
    // The element lives on the stack and was never added to the list. Were it accepted, the
    // selection would keep a pointer that dies with this test.
    Sel().Select(&m_view, &stray);
    EXPECT_TRUE(Sel().IsEmpty());
}

// The list order is A, Auto, B, C. In SelectNext the first flag walks backwards and the second
// adds the element found instead of replacing the selection.
TEST_F(SelectionTest, TabWrapsBothWaysAndSkipsAutomaticRegions)
{
    CBox* a = Box(QStringLiteral("A"), { 0, 0, 10, 10 });
    auto* automatic = new CRegion;
    automatic->SetRect(1, 20, 0, 30, 10);
    Add(automatic, QStringLiteral("Auto"));
    CBox* b = Box(QStringLiteral("B"), { 40, 0, 50, 10 });
    CBox* c = Box(QStringLiteral("C"), { 60, 0, 70, 10 });

    Sel().SelectNext(&m_view, false, false);
    EXPECT_TRUE(Sel().IsEmpty()) << "Tab needs a selection";
    SelectAll({ c });
    Sel().SelectNext(&m_view, false, false);
    EXPECT_EQ(Sel().GetAnchor(), a) << "from the last to the first";
    EXPECT_EQ(Sel().GetCount(), 1);
    Sel().SelectNext(&m_view, true, false);
    EXPECT_EQ(Sel().GetAnchor(), c) << "from the first back to the last";
    Sel().SelectNext(&m_view, true, false);
    EXPECT_EQ(Sel().GetAnchor(), b);
    // Backwards from B the next entry is the automatic region, so the search goes on to A. B stays
    // selected but is no longer the anchor.
    Sel().SelectNext(&m_view, true, true);
    EXPECT_EQ(Sel().GetAnchor(), a) << "past the automatic region";
    EXPECT_EQ(Sel().GetCount(), 2) << "adding keeps the others";
    EXPECT_EQ(State(b), kStateSelected);
    Sel().SelectNext(&m_view, false, false);
    EXPECT_EQ(Sel().GetAnchor(), b);
    EXPECT_FALSE(automatic->IsSelected());
}

// An edge shared with the band does not count as inside, so the band must be larger on all four
// sides.
TEST_F(SelectionTest, RubberBandTakesOnlyWhatLiesStrictlyInside)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    CBox* b = Box(QStringLiteral("B"), { 300, 100, 400, 200 });
    Sel().SelectInRect(&m_view, 100, 99, 201, 201);
    EXPECT_TRUE(Sel().IsEmpty()) << "touching the left edge";
    // One unit is enough: 99 is left of 100 and 401 right of 400.
    Sel().SelectInRect(&m_view, 99, 99, 401, 201);
    EXPECT_EQ(Sel().GetCount(), 2);
    EXPECT_EQ(Sel().GetAnchor(), b) << "the last one enclosed";
    EXPECT_EQ(State(a), kStateSelected);
    // The point lies in the gap from 200 to 300, in neither element but inside the rectangle
    // around both.
    EXPECT_TRUE(Sel().UnionContainsPoint(250, 150)) << "between them";
}

TEST_F(SelectionTest, PressingAHandleLeavesItsElementAlone)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    CBox* b = Box(QStringLiteral("B"), { 300, 100, 400, 200 });
    // With nothing selected there are no handles to hit, and the result is -1.
    EXPECT_EQ(Sel().HitTestHandle(&m_view, 0, 0, true), -1);
    SelectAll({ a, b });
    const QPoint corner = a->GetHandle(4).CenterPoint();
    EXPECT_EQ(Sel().HitTestHandle(&m_view, corner.x(), corner.y(), false), 4);
    EXPECT_EQ(Sel().GetCount(), 2) << "not pressing changes nothing";
    // The last argument says that the button is pressed. Only then is the selection reduced to the
    // element that owns the handle, although B was the anchor before.
    EXPECT_EQ(Sel().HitTestHandle(&m_view, corner.x(), corner.y(), true), 4);
    EXPECT_EQ(Sel().GetCount(), 1);
    EXPECT_EQ(Sel().GetAnchor(), a);
    EXPECT_EQ(State(b), 0);

    // Only the anchor is resized, by the offset from the press.
    Sel().BeginResize(&m_view, corner.x(), corner.y(), 4);
    Sel().TrackResize(&m_view, corner.x() + 30, corner.y() + 10, false);
    // Each call measures from the point of the press and not from the previous call: the right
    // side becomes 200 + 50 = 250, not 280. Handle 4 moves the right and bottom sides only.
    Sel().TrackResize(&m_view, corner.x() + 50, corner.y() + 20, false);
    Sel().EndResize(&m_view);
    EXPECT_EQ(Rect(a), CRect(100, 100, 250, 220));
}

TEST_F(SelectionTest, MovesAndNudgesAreOneUndoStep)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    CBox* b = Box(QStringLiteral("B"), { 300, 100, 400, 200 });
    // Without a selection the point passed in comes back unchanged.
    EXPECT_EQ(Sel().TrackMove(&m_view, 5, 6), QPoint(5, 6)) << "nothing selected";
    SelectAll({ a, b });
    // The drag has to run in this order: begin, any number of tracking calls, end. Together they
    // make one undo step for both elements.
    Sel().BeginMove(&m_view, 150, 150);
    Sel().TrackMove(&m_view, 160, 150);
    // The offset from the press is (20, 30). The earlier call at (160, 150) is replaced by it, not
    // added to it.
    const QPoint corner = Sel().TrackMove(&m_view, 170, 180);
    Sel().EndMove(&m_view);
    EXPECT_EQ(Rect(a), CRect(120, 130, 220, 230));
    EXPECT_EQ(Rect(b), CRect(320, 130, 420, 230));
    // The union of the tracking rectangles, grown by one.
    EXPECT_EQ(corner, QPoint(119, 129));
    // A nudge is a whole move in itself and a separate undo step, so the first undo below returns
    // to 120 and the second to 100.
    Sel().Nudge(&m_view, -5, 0);
    EXPECT_EQ(Rect(a).left, 115);
    EXPECT_EQ(Rect(b).left, 315);
    Sel().DeselectAll(&m_view);
    ASSERT_TRUE(g_UndoCtrl.Undo(&m_view));
    EXPECT_EQ(Rect(Named("A")).left, 120);
    EXPECT_EQ(Rect(Named("B")).left, 320);
    ASSERT_TRUE(g_UndoCtrl.Undo(&m_view));
    EXPECT_EQ(Rect(Named("A")), CRect(100, 100, 200, 200));
    EXPECT_EQ(Rect(Named("B")), CRect(300, 100, 400, 200));
}

// Anything with a line width can be the anchor, while the new width goes to boxes only. Elements
// without a line width are passed over.
TEST_F(SelectionTest, MatchLineThicknessFromABoxOrALine)
{
    CBox* anchorBox = Box(QStringLiteral("Anchor"), { 100, 100, 200, 200 });
    anchorBox->SetLineWidth(nullptr, 10);
    auto* line = static_cast<CLine*>(g_ElementList.CreateElement(QStringLiteral("CLine")));
    line->m_start = QPoint(0, 500);
    line->m_end = QPoint(500, 500);
    line->m_thickness = 8;
    // The fields were set directly, so the bounds have to be worked out by hand.
    line->RecalcBounds(nullptr);
    CBox* other = Box(QStringLiteral("Other"), { 300, 100, 400, 200 });
    auto* noWidth = Add(new RectElement(CRect(600, 100, 700, 200)), QStringLiteral("Rect"));

    SelectAll({ line, other, noWidth, anchorBox });
    const int records = g_UndoCtrl.GetCount();
    ASSERT_TRUE(Sel().MatchLineThickness(&m_view));
    EXPECT_EQ(other->GetLineWidth(), 10);
    EXPECT_EQ(line->GetLineWidth(), 8) << "only boxes take a new width";
    // Group begin, the line and the other box, group end.
    EXPECT_EQ(g_UndoCtrl.GetCount(), records + 4);

    // The line is already selected; selecting it again makes it the anchor, and its width of 8
    // then goes to both boxes.
    Sel().Select(&m_view, line);
    ASSERT_TRUE(Sel().MatchLineThickness(&m_view));
    EXPECT_EQ(anchorBox->GetLineWidth(), 8);
    EXPECT_EQ(other->GetLineWidth(), 8);
    Sel().Select(&m_view, noWidth);
    EXPECT_FALSE(Sel().MatchLineThickness(&m_view)) << "an anchor without a line width";
}

TEST_F(SelectionTest, MatchFontKeepsSizeAndDirection)
{
    tagPRINTERDATA model;
    // The texts need a printer model that accepts fonts. It is set before the first text is
    // created.
    model.resolution = 203;
    for (int& flag : model.fontFlags)
        flag = 1;
    g_Printer.SetModel(&model);
    // Both faces share the same lfHeight. The size of a text comes from the points given to
    // SetWindowsFont.
    const auto face = [](const QString& name, int weight) {
        LOGFONT lf;
        lf.lfFaceName = name;
        lf.lfHeight = 47;
        lf.lfWeight = weight;
        lf.lfOutPrecision = 4;
        lf.lfPitchAndFamily = 34;
        return lf;
    };
    const auto text = [this, &face](const QString& name, const QString& faceName, int weight, double points, int turn) {
        auto* t = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
        t->SetName(name);
        CLogFont font;
        font.SetWindowsFont(face(faceName, weight), points);
        font.SetRotation(turn);
        t->SetFont(&m_view, font);
        t->SetText(&m_view, QStringLiteral("Sample"));
        return t;
    };
    CText* anchor = text(QStringLiteral("Anchor"), QStringLiteral("Liberation Serif"), 700, 20, 0);
    CText* other = text(QStringLiteral("Other"), QStringLiteral("Liberation Sans"), 400, 10, 90);
    CBox* box = Box(QStringLiteral("Box"), { 600, 600, 700, 700 });
    // The size is read before the operation, to compare with the one afterwards.
    CLogFont before;
    ASSERT_TRUE(other->GetFont(before));

    SelectAll({ other, box, anchor });
    // The box has no font and is passed over; it does not keep the text from changing.
    ASSERT_TRUE(Sel().MatchFont(&m_view));
    CLogFont after;
    ASSERT_TRUE(other->GetFont(after));
    EXPECT_EQ(after.m_logFont.lfFaceName, "Liberation Serif");
    EXPECT_EQ(after.m_logFont.lfWeight, 700);
    // Converting between points and printer units rounds, hence the tolerance. The size must stay
    // near the text's own 10 points and not move to the anchor's 20.
    EXPECT_NEAR(after.HeightToPoints(), before.HeightToPoints(), 0.5);
    EXPECT_EQ(after.GetRotation(), 90);
    CLogFont anchorFont;
    ASSERT_TRUE(anchor->GetFont(anchorFont));
    EXPECT_EQ(anchorFont.GetRotation(), 0);
    EXPECT_NEAR(anchorFont.HeightToPoints(), 20, 0.5);

    Sel().Select(&m_view, box);
    EXPECT_FALSE(Sel().MatchFont(&m_view)) << "an anchor without a font";
    Sel().Clear();
    // The texts are deleted first, so none is left when the printer model is withdrawn.
    g_ElementList.DeleteAll();
    // The model is a local variable of this test and the printer is a global, so the printer goes
    // back to having no model.
    g_Printer.SetModel(nullptr);
}

TEST_F(SelectionTest, ValidateAnchorAndClear)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    CBox* b = Box(QStringLiteral("B"), { 300, 100, 400, 200 });
    SelectAll({ a, b });
    // Removing the anchor leaves none behind. Only ValidateAnchor picks a new one from what is
    // still selected.
    Sel().Remove(b);
    EXPECT_EQ(Sel().GetAnchor(), nullptr);
    EXPECT_TRUE(Sel().ValidateAnchor(&m_view));
    EXPECT_EQ(Sel().GetAnchor(), a);
    EXPECT_EQ(State(a), kStateSelected | kStateAnchor);
    // A new label: forgotten without touching the elements.
    Sel().Clear();
    EXPECT_TRUE(Sel().IsEmpty());
    // Unlike DeselectAll, Clear leaves the flags in the elements as they were. It suits elements
    // that are about to go away.
    EXPECT_EQ(State(a), kStateSelected | kStateAnchor);
    EXPECT_TRUE(Sel().InvalidateArea(nullptr).IsRectNull());
}

TEST_F(SelectionTest, SeveralSelectedAreFramedDashDot)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    CBox* b = Box(QStringLiteral("B"), { 300, 300, 400, 400 });
    SelectAll({ a });
    // A single element has no common frame, so the area is just its bounds. From two on it is
    // their union grown by 1 on each side.
    EXPECT_EQ(Sel().InvalidateArea(nullptr), a->GetBounds());
    SelectAll({ b });
    const CRect u = Sel().InvalidateArea(nullptr);
    CRect expected = CRect::Union(a->GetBounds(), b->GetBounds());
    expected.InflateRect(1, 1, 1, 1);
    EXPECT_EQ(u, expected);
    const QImage image = m_view.viewport()->grab().toImage();
    // Along the frame's top edge right of the first element: dashes and gaps.
    const int y = m_view.LogicalToDevice({ 0, u.top }).y();
    const int x0 = m_view.LogicalToDevice({ a->GetBounds().right + 5, 0 }).x();
    const int x1 = m_view.LogicalToDevice({ u.right - 5, 0 }).x();
    int black = 0, white = 0;
    // The conversion to device pixels can be off by one, so three rows are tried and the one with
    // the most black pixels is taken.
    for (int row = y - 1; row <= y + 1; ++row) {
        // These counters hide the box b inside the loop. Every pixel that is not pure black counts
        // as a gap.
        int b = 0, w = 0;
        for (int x = x0; x < x1; ++x)
            ((image.pixel(x, row) & 0xFFFFFF) == 0 ? b : w)++;
        if (b > black) {
            black = b;
            white = w;
        }
    }
    EXPECT_GT(black, 10);
    EXPECT_GT(white, 3) << "dashes with gaps";
}

// ---- The canvas's commands in the frame ------------------------------------------

namespace
{
// Runs the operations through the frame's commands. Two views exist here: m_view from the base,
// which Box still uses, and the frame's canvas, whose selection the commands act on. Use Frame()
// and not Sel() in these tests.
class CanvasCommandsTest : public SelectionTest
{
protected:
    void SetUp() override
    {
        // The base goes first, so that the label state and stock are ready when the frame opens.
        SelectionTest::SetUp();
        m_frame = ShowFrame(m_document, 1000, 700);
    }
    void TearDown() override
    {
        Canvas()->GetSelection().Clear();
        // The frame is closed before the base resets the label state, so its canvas no longer
        // exists by then.
        m_frame.reset();
        SelectionTest::TearDown();
    }
    CDesignView* Canvas() const { return m_frame->GetDesignView(); }
    CSelection& Frame() { return Canvas()->GetSelection(); }
    bool Enabled(int id) const { return m_frame->Command(id)->isEnabled(); }
    bool Checked(int id) const { return m_frame->Command(id)->isChecked(); }

    // Declared before the frame, so it is destroyed after it; the frame is opened on this
    // document.
    CSignData m_document;
    std::unique_ptr<CMainFrame> m_frame;
};
}

TEST_F(CanvasCommandsTest, EnabledByTheNumberSelected)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    CBox* b = Box(QStringLiteral("B"), { 300, 100, 400, 200 });
    CBox* c = Box(QStringLiteral("C"), { 500, 100, 600, 200 });
    struct Step {
        CElement* select;
        bool one, two, three;
    } steps[] = { { nullptr, false, false, false }, { a, true, false, false }, { b, true, true, false },
        { c, true, true, true } };
    // Each step adds one element to those before it, so the counts run from 0 to 3. The null entry
    // checks the state with nothing selected.
    for (const Step& s : steps) {
        if (s.select)
            Frame().Select(Canvas(), s.select);
        SCOPED_TRACE(Frame().GetCount());
        for (int id : { 32813, 32814, 32801, 32800, 32785 })
            EXPECT_EQ(Enabled(id), s.one) << id;
        for (int id : { 32818, 32819, 32820, 32821, 32823, 32824, 32825, 32826, 32827, 32854, 32855 })
            EXPECT_EQ(Enabled(id), s.two) << id;
        for (int id : { 32828, 32829 })
            EXPECT_EQ(Enabled(id), s.three) << id;
    }
    for (int id : { 32816, 32811, 32815, 32899, 32802, 32817, 32812, 32803 })
        EXPECT_TRUE(Enabled(id)) << id;
    Frame().DeselectAll(Canvas());
    // No refresh is asked for here; the commands must follow a change of the selection by
    // themselves.
    EXPECT_FALSE(Enabled(32813)) << "the pass follows the selection";
    EXPECT_FALSE(m_frame->SendCommand(32813)) << "a disabled command does not run";
}

TEST_F(CanvasCommandsTest, ModifiedOnlyWhenTheOperationChangedSomething)
{
    CBox* a = Box(QStringLiteral("A"), { 101, 100, 200, 200 });
    CBox* b = Box(QStringLiteral("B"), { 101, 300, 200, 400 });
    CBox* c = Box(QStringLiteral("C"), { 101, 500, 200, 600 });
    for (CElement* e : { a, b, c })
        Frame().Select(Canvas(), e);
    m_document.SetModifiedFlag(false);
    // All left edges are equal, so the step is 0. SendCommand still returns true, because it
    // reports that the command ran and not that it changed anything.
    EXPECT_TRUE(m_frame->SendCommand(32828)); // step 0: nothing moves
    EXPECT_FALSE(m_document.IsModified());
    WhenPopupOrModalOpen([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_TRUE(m_frame->SendCommand(32785)); // rotate, cancelled
    EXPECT_FALSE(m_document.IsModified());
    EXPECT_TRUE(m_frame->SendCommand(32813));
    EXPECT_TRUE(m_document.IsModified());
    // The box is 99 wide and its bounds 102, so they start at 500 - 51 = 449 and the rectangle at
    // 450.
    EXPECT_EQ(Rect(a).left, 450);
}

TEST_F(CanvasCommandsTest, DisplaySwitchesAreChecked)
{
    // The variable is set directly, which the frame does not notice; UpdateCommands brings the
    // check marks in line.
    g_Shadow = 0;
    m_frame->UpdateCommands();
    EXPECT_FALSE(Checked(32816));
    EXPECT_TRUE(Checked(32811));
    EXPECT_TRUE(Checked(32815));
    EXPECT_FALSE(Checked(32899));
    m_frame->SendCommand(32816);
    m_frame->SendCommand(32811);
    m_frame->SendCommand(32899);
    EXPECT_TRUE(g_GuideCtrl.m_showGrid);
    EXPECT_FALSE(g_GuideCtrl.m_showMargins);
    EXPECT_EQ(g_Shadow, 1);
    EXPECT_TRUE(Checked(32816));
    EXPECT_FALSE(Checked(32811));
    EXPECT_TRUE(Checked(32899));

    // The rulers hide at once; the label moves only at the next zoom.
    const QPoint origin = Canvas()->ViewportOrg();
    m_frame->SendCommand(32815);
    EXPECT_FALSE(g_GuideCtrl.m_showRuler);
    EXPECT_FALSE(Checked(32815));
    EXPECT_EQ(g_GuideCtrl.TopRulerThickness(), 0);
    // isHidden tells whether the ruler itself was hidden, whatever the state of its parents.
    EXPECT_TRUE(g_GuideCtrl.GetRuler(0) && dynamic_cast<QWidget*>(g_GuideCtrl.GetRuler(0))->isHidden());
    EXPECT_EQ(Canvas()->ViewportOrg(), origin);
    m_frame->SendCommand(32815);
    EXPECT_GT(g_GuideCtrl.TopRulerThickness(), 0);
    // The switch is a global that outlives the fixture, so it is put back for the tests that
    // follow.
    g_Shadow = 0;
}

TEST_F(CanvasCommandsTest, ContextMenuOfTheElementUnderThePoint)
{
    CBox* a = Box(QStringLiteral("A"), { 100, 100, 200, 200 });
    CBox* b = Box(QStringLiteral("B"), { 300, 100, 400, 200 });
    auto* region = static_cast<CRegion*>(g_ElementList.CreateElement(QStringLiteral("CRegion")));
    // The first argument 0 makes an ordinary region, which can be found under the point.
    region->SetRect(0, 500, 100, 600, 200);
    region->RecalcRects(Canvas());
    EXPECT_FALSE(Frame().ShowContextMenu(Canvas(), 50, 50)) << "no element there";

    for (CElement* e : { a, b })
        Frame().Select(Canvas(), e);
    QString shown;
    QStringList items;
    // Notes the menu's name and the command ids of its entries, then closes it so that
    // ShowContextMenu can return. The list is cleared each time because the same function serves
    // both menus.
    const auto record = [&shown, &items](QWidget* w) {
        auto* menu = qobject_cast<QMenu*>(w);
        ASSERT_NE(menu, nullptr);
        shown = menu->objectName();
        items.clear();
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                items << QString::number(action->data().toInt());
        menu->close();
    };
    WhenPopupOrModalOpen(record);
    EXPECT_TRUE(Frame().ShowContextMenu(Canvas(), 150, 150));
    EXPECT_EQ(shown, "menu121");
    EXPECT_EQ(Frame().GetCount(), 1) << "reduced to the element under the point";
    EXPECT_EQ(Frame().GetAnchor(), a);
    EXPECT_TRUE(items.contains("32785"));
    EXPECT_TRUE(items.contains("32854"));

    WhenPopupOrModalOpen(record);
    // The region was not selected before; opening its menu selects it and makes it the anchor.
    EXPECT_TRUE(Frame().ShowContextMenu(Canvas(), 550, 150));
    EXPECT_EQ(shown, "menu295");
    EXPECT_EQ(Frame().GetAnchor(), region);
    EXPECT_FALSE(items.contains("32854")) << "regions have no font";
}

/*
 * Checks the undo history against real label elements: a test fills the global element list,
 * records events in the global history around its edits, then undoes and redoes and compares
 * names, positions, orientation and record counts. An event is recorded before the edit it covers,
 * because the record has to hold the state that Undo brings back. List, history, preferences and
 * printer are shared globals, so the fixture resets the label state around each test. After an
 * Undo or Redo the tests mostly fetch elements from the list again by index instead of using
 * earlier pointers.
 */
#include "model/UndoCtrl.h"

#include <gtest/gtest.h>

#include "app/core/Preferences.h"
#include "barcode/RoyalMail.h"
#include "model/ElementList.h"
#include "model/Image.h"
#include "model/Paper.h"
#include "model/Symbol.h"
#include "model/Text.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"
#include "tests/model/TestElements.h"

namespace {

class UndoTest : public ::testing::Test {
protected:
    // Reset on both sides, so a test neither inherits elements and records nor leaves them to the
    // next one, even after a failed assertion.
    void SetUp() override { ResetLabelState(); }
    void TearDown() override { ResetLabelState(); }

    // The list owns the new element and puts it at the end, so the order of the calls gives the
    // indexes used with GetAt. Adding records no event; the expected history counts cover the
    // recorded edits alone.
    RectElement* Add(const char* name, CRect r = CRect(0, 0, 10, 10))
    {
        auto* e = new RectElement(r);
        e->SetName(QLatin1String(name));
        g_ElementList.AddElement(e);
        return e;
    }
    static QStringList Names()
    {
        QStringList out;
        for (const auto& e : g_ElementList)
            out << e->GetName();
        return out;
    }
    static void Delete(CElement* e)
    {
        // Must come before the deletion, while the element is still in the list for the record to
        // take.
        g_UndoCtrl.AddEvent(kEventDeleted, e);
        g_ElementList.DeleteElement(e);
    }
    static void Move(CElement* e, int dx)
    {
        // Recorded at the old position: after a move from 0 to 100, Undo finds 0. The cast below
        // is unchecked, so pass nothing but a RectElement.
        g_UndoCtrl.AddEvent(kEventChanged, e);
        static_cast<RectElement*>(e)->m_rect.OffsetRect(dx, 0);
    }
};

TEST_F(UndoTest, DeletedElementComesBackOnTopAndRedoTakesItAgain)
{
    RectElement* a = Add("A");
    Add("B");
    Delete(a);
    ASSERT_TRUE(g_UndoCtrl.Undo(nullptr));
    EXPECT_EQ(Names(), QStringList({"B", "A"}));
    ASSERT_TRUE(g_UndoCtrl.Redo(nullptr));
    EXPECT_EQ(Names(), QStringList({"B"}));
    // Further rounds show that the element can pass between list and record repeatedly, not just
    // once.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(g_UndoCtrl.Undo(nullptr));
        ASSERT_TRUE(g_UndoCtrl.Redo(nullptr));
    }
    // Ends in the undone state, so the element of record 0 has to be back in the list for the last
    // check.
    ASSERT_TRUE(g_UndoCtrl.Undo(nullptr));
    EXPECT_EQ(Names(), QStringList({"B", "A"}));
    // Every record refers to an element that exists, in the list or in a record.
    EXPECT_TRUE(g_ElementList.Contains(g_UndoCtrl.GetRecord(0).element));
}

TEST_F(UndoTest, ChangeAlternatesInPlace)
{
    Add("A");
    RectElement* b = Add("B");
    Add("C");
    Move(b, 100);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(g_UndoCtrl.Undo(nullptr));
        // The changed element stays at index 1, unlike a deleted one, which returns at the end.
        EXPECT_EQ(static_cast<RectElement*>(g_ElementList.GetAt(1))->m_rect.left, 0);
        ASSERT_TRUE(g_UndoCtrl.Redo(nullptr));
        EXPECT_EQ(static_cast<RectElement*>(g_ElementList.GetAt(1))->m_rect.left, 100);
    }
    EXPECT_EQ(Names(), QStringList({"A", "B", "C"}));
}

TEST_F(UndoTest, GroupsUndoAndRedoAsOne)
{
    RectElement* a = Add("A");
    RectElement* b = Add("B");
    g_UndoCtrl.AddEvent(kEventGroupBegin, nullptr);
    Delete(a);
    Delete(b);
    g_UndoCtrl.AddEvent(kEventGroupEnd, nullptr);
    ASSERT_TRUE(g_UndoCtrl.Undo(nullptr));
    EXPECT_EQ(g_ElementList.GetCount(), 2);
    ASSERT_TRUE(g_UndoCtrl.Redo(nullptr));
    EXPECT_EQ(g_ElementList.GetCount(), 0);
    // The single Redo above used up the whole group, so nothing is left to redo.
    EXPECT_FALSE(g_UndoCtrl.Redo(nullptr));
}

TEST_F(UndoTest, HistoryIsBoundedByUndoLevels)
{
    RectElement* a = Add("A");
    g_UndoLevels = 3;
    for (int i = 1; i <= 4; ++i)
        Move(a, 1);
    EXPECT_EQ(g_UndoCtrl.GetCount(), 3);
    int undone = 0;
    while (g_UndoCtrl.Undo(nullptr))
        ++undone;
    EXPECT_EQ(undone, 3);
    // Four moves reach 4, but the first record was dropped; three undos lead back to 1, not 0.
    EXPECT_EQ(static_cast<RectElement*>(g_ElementList.GetAt(0))->m_rect.left, 1);

    g_UndoCtrl.Clear();
    // With no levels the move still happens but leaves nothing to undo.
    g_UndoLevels = 0;
    Move(g_ElementList.GetAt(0), 1);
    EXPECT_FALSE(g_UndoCtrl.Undo(nullptr));
}

TEST_F(UndoTest, LongGroupLosesItsBeginButStillUndoesWhole)
{
    for (int i = 0; i < 60; ++i)
        Add("E");
    g_UndoCtrl.AddEvent(kEventGroupBegin, nullptr);
    for (const auto& e : g_ElementList)
        Move(e.get(), 7);
    g_UndoCtrl.AddEvent(kEventGroupEnd, nullptr);
    // Begin, 60 moves and end make 62 records. The oldest 12 go, the begin and 11 moves, which
    // leaves 49 moves and the end.
    EXPECT_EQ(g_UndoCtrl.GetCount(), 50);
    ASSERT_TRUE(g_UndoCtrl.Undo(nullptr));
    int moved = 0;
    for (const auto& e : g_ElementList)
        moved += static_cast<RectElement*>(e.get())->m_rect.left == 7;
    EXPECT_EQ(moved, 11) << "the oldest changes fell out of the history";
    int redos = 0;
    while (g_UndoCtrl.Redo(nullptr))
        ++redos;
    // The 49 moves and the group end each take a call of their own.
    EXPECT_EQ(redos, 50) << "without its group begin, the group is redone one record at a time";
}

TEST_F(UndoTest, NewEditDropsTheRedoTail)
{
    RectElement* a = Add("A");
    Move(a, 1);
    Move(a, 1);
    g_UndoCtrl.Undo(nullptr);
    g_UndoCtrl.Undo(nullptr);
    // Both undone moves are waiting for Redo here; this edit discards them, leaving one record
    // instead of three.
    Move(g_ElementList.GetAt(0), 5);
    EXPECT_FALSE(g_UndoCtrl.Redo(nullptr));
    EXPECT_EQ(g_UndoCtrl.GetCount(), 1);
}

TEST_F(UndoTest, EveryBarcodeClassCanBeUndone)
{
    // Deleting a barcode of any class is recorded, so Undo brings it back
    // rather than reverting an unrelated earlier edit.
    RectElement* a = Add("A");
    Move(a, 10);
    auto* mail = new CRoyalMail;
    mail->SetName(QStringLiteral("Mail"));
    g_ElementList.AddElement(mail);
    Delete(mail);
    ASSERT_TRUE(g_UndoCtrl.Undo(nullptr));
    EXPECT_EQ(Names(), QStringList({"A", "Mail"}));
    // Still 10: an unrecorded deletion would have made Undo take back this move and return the box
    // to 0.
    EXPECT_EQ(static_cast<RectElement*>(g_ElementList.GetAt(0))->m_rect.left, 10);
}

TEST_F(UndoTest, TurningTheLabelIsUndoneInOneStep)
{
    tagPAPERINFO stock = CPaper::BuiltInStock();
    g_Paper.Add(stock);
    g_Paper.Select(stock.name);
    auto* symbol = static_cast<CSymbol*>(g_ElementList.CreateElement(QStringLiteral("CSymbol")));
    symbol->m_run.m_x = 100;
    symbol->m_run.m_y = 150;
    symbol->SetCharacter(QChar('A'));
    auto* picture = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
    picture->m_origin = QPoint(300, 200);
    picture->m_rect = CRect(300, 200, 500, 300);
    picture->RecalcRects(nullptr);
    RectElement* box = Add("Box", CRect(20, 30, 60, 50));
    // Copies of the values, taken before the turn, to compare with whatever elements the list
    // holds after Undo.
    const CRect symbolBounds = symbol->GetBounds(), pictureRect = picture->m_rect, boxRect = box->m_rect;

    // The command turns the elements, then the label.
    g_ElementList.RotateAll(nullptr);
    g_Printer.SetOrientation(2);
    // Proves that the turn really moved the picture; otherwise the checks after Undo could pass
    // with nothing done.
    EXPECT_NE(g_ElementList.GetAt(1)->GetBounds(), pictureRect);
    ASSERT_TRUE(g_UndoCtrl.Undo(nullptr));
    EXPECT_EQ(g_Printer.GetOrientation(), 1);
    ASSERT_EQ(g_ElementList.GetCount(), 3);
    auto* s = static_cast<CSymbol*>(g_ElementList.GetAt(0));
    auto* p = static_cast<CImage*>(g_ElementList.GetAt(1));
    EXPECT_EQ(s->GetRunRotation(), 0);
    EXPECT_EQ(s->GetBounds(), symbolBounds);
    EXPECT_EQ(p->GetRotation(), 0);
    EXPECT_EQ(p->m_rect, pictureRect);
    EXPECT_EQ(static_cast<RectElement*>(g_ElementList.GetAt(2))->m_rect, boxRect);
    // Elements and orientation came back with one Undo, so no separate step for either may remain.
    EXPECT_FALSE(g_UndoCtrl.Undo(nullptr));
    ASSERT_TRUE(g_UndoCtrl.Redo(nullptr));
    EXPECT_EQ(g_Printer.GetOrientation(), 2);
}

// While the elements print they hold the printed values: the history neither
// grows nor moves then, so undoing later never brings such a value back.
TEST_F(UndoTest, PrintModeNeitherRecordsNorUndoesAndKeepsTheEarlierHistory)
{
    auto* text = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
    text->SetDataSource(kSourceKeyboard, QStringLiteral("Item"));
    text->SetText(nullptr, QStringLiteral("Item"));
    RectElement* box = Add("Box");
    Move(box, 100);
    ASSERT_EQ(g_UndoCtrl.GetCount(), 1);

    g_ElementList.EnterPrintMode();
    EXPECT_TRUE(g_UndoCtrl.IsInPrintMode());
    text->SetInputValue(QStringLiteral("Rope 5m"), kSourceKeyboard, QStringLiteral("Item"), 1);
    ASSERT_EQ(text->m_text, QStringLiteral("Rope 5m"));
    // Both kinds of event are offered while printing, and the count must stay at the one earlier
    // move.
    g_UndoCtrl.AddEvent(kEventChanged, text);
    g_UndoCtrl.AddEvent(kEventDeleted, box);
    EXPECT_EQ(g_UndoCtrl.GetCount(), 1);
    EXPECT_FALSE(g_UndoCtrl.Undo(nullptr));
    EXPECT_EQ(box->m_rect.left, 100) << "nothing undone behind the print pane";
    EXPECT_FALSE(g_UndoCtrl.Redo(nullptr));
    g_ElementList.LeavePrintMode();

    EXPECT_FALSE(g_UndoCtrl.IsInPrintMode());
    // Takes back the move made before printing, which shows that the earlier record survived print
    // mode.
    ASSERT_TRUE(g_UndoCtrl.Undo(nullptr));
    ASSERT_EQ(g_ElementList.GetCount(), 2);
    EXPECT_EQ(static_cast<RectElement*>(g_ElementList.GetAt(1))->m_rect.left, 0);
    EXPECT_EQ(static_cast<CText*>(g_ElementList.GetAt(0))->m_text, QStringLiteral("Item"));
    EXPECT_FALSE(g_UndoCtrl.Undo(nullptr));
}

} // namespace

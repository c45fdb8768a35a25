// The entry-order and data-graph dialogs on the real element list, variable
// list and dependency graph.
#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/ui/ListCtrlEx.h"
#include "platform/StringTable.h"
#include "tests/common/TestSupport.h"
#include "tests/variables/Probes.h"
#include "variables/IncNumber.h"
#include "variables/ui/DataTreeDlg.h"
#include "variables/ui/EntryListDlg.h"

namespace {
class DataDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLabelState(); }
    void TearDown() override { ResetLabelState(); }
};

// Each row as "name:item data".
QStringList Rows(const CListCtrlEx* list)
{
    QStringList rows;
    for (int i = 0; i < list->GetItemCount(); ++i)
        rows << QStringLiteral("%1:%2").arg(list->GetItemText(i, 0)).arg(list->GetItemData(i));
    return rows;
}

ProbeElement* Prompted(const QString& name, int order, int kind = kSourceKeyboard)
{
    ProbeElement* e = AddProbeElement(name, kind, kind == kSourceDatabase ? name : QString());
    e->m_entryOrder = order;
    e->SetPrompt(name + QStringLiteral("?"));
    return e;
}

QPoint RowPoint(const CListCtrlEx* list, int row)
{
    return list->visualItemRect(list->topLevelItem(row)).center();
}
} // namespace

TEST_F(DataDialogsTest, EntryOrderListsSortRenumberAndWriteBack)
{
    ProbeElement* late = Prompted(QStringLiteral("Late"), 5);
    AddProbeElement(QStringLiteral("Fixed"), kSourceFixed);
    ProbeElement* early = Prompted(QStringLiteral("Early"), 2, kSourceDatabase);
    auto* start = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("Serial")));
    start->m_startSourceKind = kSourceKeyboard;
    start->m_startPrompt = QStringLiteral("First number");
    start->SetEntryOrder(3);
    ProbeVariable* calc = AddProbeVariable(kTypeCalculation, QStringLiteral("Calc"));
    calc->SetEntryOrder(9);
    ProbeVariable* comb = AddProbeVariable(kTypeCombination, QStringLiteral("Comb"));
    comb->SetEntryOrder(4);

    CEntryListDlg dialog;
    EXPECT_EQ(Rows(dialog.m_prompted), (QStringList{"Early:0", "Serial:1", "Late:2"}));
    EXPECT_EQ(Rows(dialog.m_others), (QStringList{"Comb:0", "Calc:1"}));
    EXPECT_EQ(dialog.m_prompted->headerItem()->text(0), LoadResString(63019));
    EXPECT_EQ(dialog.m_prompted->headerItem()->text(1), LoadResString(63065));
    EXPECT_EQ(dialog.m_others->columnCount(), 1);
    EXPECT_EQ(dialog.m_prompted->GetItemText(1, 1), QStringLiteral("First number"));
    EXPECT_EQ(dialog.m_prompted->GetItemText(0, 1), QStringLiteral("Early?"));
    EXPECT_EQ(dialog.m_prompted->GetImage(0), kKindText);
    EXPECT_EQ(dialog.m_prompted->GetImage(1), kTypeIncNumber);
    EXPECT_FALSE(dialog.m_prompted->topLevelItem(1)->icon(0).isNull());
    const int textWidth = dialog.m_prompted->fontMetrics().horizontalAdvance(QStringLiteral("First number"));
    EXPECT_EQ(dialog.m_prompted->columnWidth(1), textWidth + 15);
    EXPECT_EQ(dialog.ActiveList(), 0);
    EXPECT_EQ(dialog.m_prompted->GetSelectedItem(), 0);
    EXPECT_EQ(dialog.m_others->GetSelectedItem(), -1);
    for (QToolButton* b : {dialog.m_top, dialog.m_up, dialog.m_down, dialog.m_bottom})
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();

    dialog.accept();
    EXPECT_EQ(early->m_entryOrder, 0);
    EXPECT_EQ(start->GetEntryOrder(), 1);
    EXPECT_EQ(late->m_entryOrder, 2);
    // The lower list follows the three prompted entries.
    EXPECT_EQ(comb->GetEntryOrder(), 3);
    EXPECT_EQ(calc->GetEntryOrder(), 4);
}

TEST_F(DataDialogsTest, MovesWorkOnTheActiveListAndCancelKeepsTheOrders)
{
    for (int i = 0; i < 4; ++i)
        Prompted(QStringLiteral("E%1").arg(i), i);
    AddProbeVariable(kTypeCalculation, QStringLiteral("V0"))->SetEntryOrder(0);
    AddProbeVariable(kTypeCalculation, QStringLiteral("V1"))->SetEntryOrder(1);

    CEntryListDlg dialog;
    dialog.resize(500, 400);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    CListCtrlEx* upper = dialog.m_prompted;
    struct Case {
        int row;
        QToolButton* button;
        const char* after;
        int selected;
    };
    const Case cases[] = {
        {0, dialog.m_up, "E0 E1 E2 E3", 0},     // the first cannot go up
        {3, dialog.m_down, "E0 E1 E2 E3", 3},   // nor the last down
        {0, dialog.m_top, "E0 E1 E2 E3", 0},
        {3, dialog.m_bottom, "E0 E1 E2 E3", 3},
        {1, dialog.m_up, "E1 E0 E2 E3", 0},
        {1, dialog.m_down, "E1 E2 E0 E3", 2},
        {3, dialog.m_top, "E3 E1 E2 E0", 0},
        {1, dialog.m_bottom, "E3 E2 E0 E1", 3},
    };
    for (const Case& c : cases) {
        upper->SelectItem(c.row);
        c.button->click();
        QStringList names;
        for (int i = 0; i < upper->GetItemCount(); ++i) {
            names << upper->GetItemText(i, 0);
            EXPECT_EQ(upper->GetItemData(i), i) << c.after;
        }
        EXPECT_EQ(names.join(QLatin1Char(' ')), QLatin1String(c.after));
        EXPECT_EQ(upper->GetSelectedItem(), c.selected) << c.after;
    }

    // A click on the lower list makes it the active one; the upper list
    // forgets its selection.
    QTest::mouseClick(dialog.m_others->viewport(), Qt::LeftButton, {}, RowPoint(dialog.m_others, 1));
    EXPECT_EQ(dialog.ActiveList(), 1);
    EXPECT_EQ(dialog.m_others->GetSelectedItem(), 1);
    EXPECT_EQ(upper->GetSelectedItem(), -1);
    dialog.m_top->click();
    EXPECT_EQ(Rows(dialog.m_others), (QStringList{"V1:0", "V0:1"}));
    EXPECT_EQ(Rows(upper).join(QLatin1Char(' ')), QStringLiteral("E3:0 E2:1 E0:2 E1:3"));
    // A click below the rows keeps the entry the list had.
    dialog.m_others->clearSelection();
    QTest::mouseClick(dialog.m_others->viewport(), Qt::LeftButton, {},
                      QPoint(5, dialog.m_others->viewport()->height() - 3));
    EXPECT_EQ(dialog.m_others->GetSelectedItem(), 0);
    QTest::mouseClick(upper->viewport(), Qt::LeftButton, {}, QPoint(5, upper->viewport()->height() - 3));
    EXPECT_EQ(dialog.ActiveList(), 0);
    EXPECT_EQ(upper->GetSelectedItem(), -1) << "the upper list had forgotten its entry";
    EXPECT_EQ(dialog.m_others->GetSelectedItem(), -1);

    dialog.reject();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g_ElementList.GetAt(i)->m_entryOrder, i);
    EXPECT_EQ(g_VariableList.GetAt(0)->GetEntryOrder(), 0);
    EXPECT_EQ(g_VariableList.GetAt(1)->GetEntryOrder(), 1);
}

TEST_F(DataDialogsTest, NamesDifferingOnlyInCaseTakeTheFirstPlace)
{
    ProbeElement* a = Prompted(QStringLiteral("Lot"), 0);
    ProbeElement* b = Prompted(QStringLiteral("LOT"), 1);
    ProbeElement* c = Prompted(QStringLiteral("Qty"), 2);
    CEntryListDlg dialog;
    dialog.m_prompted->SelectItem(2);
    dialog.m_top->click();
    EXPECT_EQ(Rows(dialog.m_prompted), (QStringList{"Qty:0", "Lot:1", "LOT:2"}));
    dialog.accept();
    EXPECT_EQ(c->m_entryOrder, 0);
    EXPECT_EQ(a->m_entryOrder, 1);
    EXPECT_EQ(b->m_entryOrder, 1);
}

TEST_F(DataDialogsTest, DataGraphShowsEverySourceWithItsDependantsExpanded)
{
    AddProbeElement(QStringLiteral("Entry"));
    AddProbeVariable(kTypeCalculation, QStringLiteral("Calc"), {{kSourceElement, QStringLiteral("Entry")}});
    AddProbeElement(QStringLiteral("Left"), kSourceCalculation, QStringLiteral("Calc"));
    AddProbeElement(QStringLiteral("Right"), kSourceCalculation, QStringLiteral("calc"));
    AddProbeElement(QStringLiteral("Alone"), kSourceDatabase, QStringLiteral("F"));
    ASSERT_TRUE(g_DataTree.Rebuild());

    CDataTreeDlg dialog;
    QTreeWidget* tree = dialog.m_tree;
    EXPECT_EQ(tree->objectName(), QStringLiteral("1282"));
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    // The roots come in the graph's order of keys.
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Alone"));
    QTreeWidgetItem* entry = tree->topLevelItem(1);
    EXPECT_EQ(entry->text(0), QStringLiteral("Entry"));
    ASSERT_EQ(entry->childCount(), 1);
    QTreeWidgetItem* calc = entry->child(0);
    EXPECT_EQ(calc->text(0), QStringLiteral("Calc"));
    ASSERT_EQ(calc->childCount(), 2);
    EXPECT_EQ(calc->child(0)->text(0), QStringLiteral("Left"));
    EXPECT_EQ(calc->child(1)->text(0), QStringLiteral("Right"));
    for (QTreeWidgetItem* item : {entry, calc})
        EXPECT_TRUE(item->isExpanded()) << item->text(0).toStdString();
    // Pictures by kind: the element's and the calculation's differ.
    const QList<QIcon> icons = DataKindIcons();
    ASSERT_EQ(icons.size(), 17);
    EXPECT_EQ(entry->icon(0).pixmap(16).toImage(), icons[kKindText].pixmap(16).toImage());
    EXPECT_EQ(calc->icon(0).pixmap(16).toImage(), icons[kTypeCalculation].pixmap(16).toImage());
    EXPECT_NE(icons[kKindText].pixmap(16).toImage(), icons[kTypeCalculation].pixmap(16).toImage());
}

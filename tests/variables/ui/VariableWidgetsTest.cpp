/*
 * Fills plain Qt widgets from the shared variable list and data tree and checks the entries, their
 * order and their nesting. The fixture resets the label state around each test, because variables
 * and elements are created in shared objects.
 */
#include <QComboBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "tests/common/TestSupport.h"
#include "tests/variables/Probes.h"

namespace {
class VariableWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLabelState(); }
    void TearDown() override { ResetLabelState(); }
};
}

TEST_F(VariableWidgetsTest, ComboListsOneTypeAndSelectsByPrefixIgnoringCase)
{
    g_VariableList.CreateVariable(9, QStringLiteral("Serial"));
    g_VariableList.CreateVariable(10, QStringLiteral("Stamp"));
    g_VariableList.CreateVariable(9, QStringLiteral("Batch"));
    QComboBox combo;
    // An entry from earlier use; the count of 2 below shows that FillCombo clears the combo first.
    combo.addItem(QStringLiteral("left over"));
    const struct {
        const char* name;
        int selected;
    } cases[] = {{"ba", 1}, {"SER", 0}, {"none", 0}, {"", 0}};
    // "ba" finds Batch at index 1 and "SER" finds Serial at 0. An unknown or empty name falls back
    // to the first entry.
    for (const auto& c : cases) {
        EXPECT_EQ(g_VariableList.FillCombo(&combo, 9, QLatin1String(c.name)), 2);
        ASSERT_EQ(combo.count(), 2);
        EXPECT_EQ(combo.itemText(0), QStringLiteral("Serial"));
        EXPECT_EQ(combo.itemText(1), QStringLiteral("Batch"));
        EXPECT_EQ(combo.currentIndex(), c.selected) << c.name;
    }
    EXPECT_EQ(g_VariableList.FillCombo(&combo, 13, QString()), 0);
    EXPECT_EQ(combo.count(), 0);
}

TEST_F(VariableWidgetsTest, TreeShowsRootsWithTheirDependants)
{
    g_VariableList.CreateVariable(9, QStringLiteral("Serial"));
    AddProbeElement(QStringLiteral("Text1"), kSourceIncNumber, QStringLiteral("Serial"));
    AddProbeElement(QStringLiteral("Copy"), kSourceElement, QStringLiteral("Text1"));
    // Links the chain Serial, Text1, Copy. Only Serial depends on nothing, so it is the single
    // root.
    ASSERT_TRUE(g_DataTree.Rebuild());
    QTreeWidget tree;
    g_DataTree.FillTreeCtrl(&tree);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Serial"));
    EXPECT_EQ(root->data(0, Qt::UserRole).toInt(), 9);
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("Text1"));
    EXPECT_EQ(root->child(0)->data(0, Qt::UserRole).toInt(), int(kKindText));
    ASSERT_EQ(root->child(0)->childCount(), 1);
    EXPECT_EQ(root->child(0)->child(0)->text(0), QStringLiteral("Copy"));
}

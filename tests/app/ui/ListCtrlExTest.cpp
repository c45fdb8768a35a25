/*
 * Exercises the list control through its own calls and the tree widget calls it inherits: rows and
 * columns placed by position, widths taken from text or from a reference widget, and rows found
 * and selected by their text. Each test builds its own list, so nothing passes between tests, but
 * inside a test the steps build on one another, and a row number depends on the insertions before
 * it. The helpers read the header as one list of texts and measure text in the list's own font, so
 * expected widths follow the platform's font.
 */
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include <gtest/gtest.h>

#include "app/ui/ListCtrlEx.h"

namespace
{
QStringList Headers(const CListCtrlEx& list)
{
    QStringList out;
    for (int i = 0; i < list.columnCount(); ++i)
        out << list.headerItem()->text(i);
    return out;
}

int Width(const CListCtrlEx& list, const QString& text)
{
    return list.fontMetrics().horizontalAdvance(text);
}
}

TEST(ListCtrlEx, FillsRowsAndColumnsByPosition)
{
    CListCtrlEx list;
    EXPECT_EQ(list.columnCount(), 0);
    EXPECT_EQ(list.InsertColumn(0, QStringLiteral("Value")), 0);
    EXPECT_EQ(list.InsertColumn(0, QStringLiteral("Key")), 0);
    // Position 9 lies past the two columns there are, so the column goes to the end and the answer
    // is the index it really got, 2.
    EXPECT_EQ(list.InsertColumn(9, QStringLiteral("Note"), CListCtrlEx::LVCFMT_RIGHT), 2);
    EXPECT_EQ(Headers(list), QStringList({ "Key", "Value", "Note" }));
    // The mask drops the vertical alignment bits, which would otherwise spoil the comparison.
    EXPECT_EQ(list.headerItem()->textAlignment(2) & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    EXPECT_TRUE(list.AddItem(0, 0, QStringLiteral("b")));
    EXPECT_TRUE(list.AddItem(0, 0, QStringLiteral("a")));
    EXPECT_TRUE(list.AddItem(7, 0, QStringLiteral("c"))); // beyond the end: appended
    // A column other than 0 fills a cell of an existing row: row 1 is "b" here, so row 5 and
    // column 3 are refused.
    EXPECT_TRUE(list.AddItem(1, 1, QStringLiteral("two")));
    EXPECT_FALSE(list.AddItem(5, 1, QStringLiteral("none")));
    EXPECT_FALSE(list.AddItem(0, 3, QStringLiteral("no column")));
    // The new row pushes a, b and c down to 1, 2 and 3, so "b" and its "two" are read from row 2
    // below.
    EXPECT_TRUE(list.InsertImageItem(2, QStringLiteral("top"), 77));
    ASSERT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(list.GetItemText(0, 0), QStringLiteral("top"));
    EXPECT_EQ(list.GetImage(0), 2);
    EXPECT_EQ(list.GetItemData(0), 77);
    EXPECT_EQ(list.GetItemText(2, 0), QStringLiteral("b"));
    EXPECT_EQ(list.GetItemText(2, 1), QStringLiteral("two"));

    // A column inserted between others moves the texts right of it along.
    EXPECT_EQ(list.InsertColumn(1, QStringLiteral("Mid")), 1);
    EXPECT_EQ(Headers(list), QStringList({ "Key", "Mid", "Value", "Note" }));
    EXPECT_EQ(list.GetItemText(2, 2), QStringLiteral("two"));
    EXPECT_TRUE(list.GetItemText(2, 1).isEmpty());

    EXPECT_EQ(list.InsertColumnFromResource(0, 999999, 0, 50), -1);
    EXPECT_EQ(list.columnCount(), 4);
    EXPECT_EQ(list.InsertColumnFromResource(4, 63023, 0, 50), 4);
    EXPECT_EQ(list.headerItem()->text(4), QStringLiteral("Preferences"));
    EXPECT_EQ(list.columnWidth(4), 50);

    list.Reset();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.columnCount(), 0);
}

TEST(ListCtrlEx, AutoSizeTakesTheWidestTextPlusFifteen)
{
    CListCtrlEx list;
    list.InsertColumn(0, QStringLiteral("Name"));
    list.AutoSizeColumn(0);
    EXPECT_EQ(list.columnWidth(0), Width(list, QStringLiteral("Name")) + 15) << "an empty list sizes to its header";
    list.AutoSizeColumn(0, true);
    // The second argument adds 16 pixels to the usual 15, hence 31.
    EXPECT_EQ(list.columnWidth(0), Width(list, QStringLiteral("Name")) + 31);

    list.AddItem(0, 0, QStringLiteral("A rather longer entry"));
    list.AddItem(1, 0, QStringLiteral("x"));
    list.AutoSizeColumn(0);
    EXPECT_EQ(list.columnWidth(0), Width(list, QStringLiteral("A rather longer entry")) + 15);
}

TEST(ListCtrlEx, FindsWholeTextsIgnoringCaseAndSelects)
{
    CListCtrlEx list;
    list.InsertColumn(0, QString());
    for (const char* text : { "Alpha", "Beta", "Gamma" })
        list.AddItem(list.GetItemCount(), 0, QString::fromLatin1(text));

    EXPECT_EQ(list.FindItem(QStringLiteral("beta")), 1);
    EXPECT_EQ(list.FindItem(QStringLiteral("Bet")), -1);
    EXPECT_FALSE(list.SelectItem(3));
    EXPECT_FALSE(list.SelectItem(-1));
    EXPECT_EQ(list.GetSelectedItem(), -1);

    EXPECT_TRUE(list.SelectItem(2));
    EXPECT_EQ(list.GetSelectedItem(), 2);
    EXPECT_EQ(list.currentItem(), list.topLevelItem(2));
    EXPECT_EQ(list.SelectItemByText(QStringLiteral("ALPHA")), 0);
    EXPECT_EQ(list.GetSelectedItem(), 0);
    EXPECT_EQ(list.selectedItems().size(), 1);

    EXPECT_EQ(list.SelectItemByText(QStringLiteral("Delta")), -1);
    EXPECT_EQ(list.GetSelectedItem(), 0) << "a text that no item has leaves the selection";

    // The answer is 3, the number of rows, although just one was selected.
    EXPECT_EQ(list.DeselectAll(), 3);
    EXPECT_TRUE(list.selectedItems().isEmpty());
    EXPECT_EQ(list.currentItem(), nullptr);
}

TEST(ListCtrlEx, ColumnsSizedFromAReferenceWindow)
{
    QWidget reference;
    reference.resize(300, 200);
    CListCtrlEx full;
    full.InsertFullWidthColumn(&reference);
    ASSERT_EQ(full.columnCount(), 1);
    EXPECT_EQ(full.columnWidth(0), 300 - full.style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 4);
    EXPECT_TRUE(full.headerItem()->text(0).isEmpty());

    CListCtrlEx two;
    two.InsertTwoColumns(&reference, 63028, 0);
    ASSERT_EQ(two.columnCount(), 2);
    // The two columns share 300 - 4 = 296 pixels, and no scroll bar extent enters the expected
    // width.
    EXPECT_EQ(two.columnWidth(0), 148);
    EXPECT_EQ(two.columnWidth(1), 148);
    EXPECT_EQ(Headers(two), QStringList({ "Box", "" }));
}

/*
 * Keeps a flat, multi-column list on top of a tree widget: rows are top-level items, and item data
 * and image index travel in roles of column 0. A dialog inserts its columns first, since the
 * constructor leaves none and a subitem's text is refused for a column that does not exist yet.
 * Rows are then filled in and the columns sized to their texts. Lookups and selection go by row
 * position, and the text lookup hands its position on to the selecting method.
 */
#include "app/ui/ListCtrlEx.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include "platform/StringTable.h"

namespace
{
Qt::Alignment AlignmentOf(int format)
{
    // The low two bits alone choose the alignment, so further format bits do no harm: 5 & 3 is 1,
    // which is right. The value 3 falls to left.
    switch (format & 3) {
    case CListCtrlEx::LVCFMT_RIGHT:
        return Qt::AlignRight | Qt::AlignVCenter;
    case CListCtrlEx::LVCFMT_CENTER:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}
}

CListCtrlEx::CListCtrlEx(QWidget* parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Columns keep the widths they are given.
    header()->setStretchLastSection(false);
    // A list starts without columns; the dialog inserts them.
    setColumnCount(0);
}

bool CListCtrlEx::AddItem(int item, int subitem, const QString& text)
{
    if (subitem == 0) {
        if (item < 0)
            return false;
        auto* row = new QTreeWidgetItem;
        row->setText(0, text);
        // A position past the end is pulled back: item 7 in a list of three rows lands at 3.
        // Subitem texts must then be set with 3, because row 7 does not exist.
        insertTopLevelItem(std::min(item, topLevelItemCount()), row);
        return true;
    }
    QTreeWidgetItem* row = topLevelItem(item);
    if (!row || subitem < 0 || subitem >= columnCount())
        return false;
    row->setText(subitem, text);
    return true;
}

// Inserting at the top turns the order round: adding A, B, C shows C, B, A. The icon is taken from
// the image list now, so the list must be set before the rows are added.
bool CListCtrlEx::InsertImageItem(int image, const QString& text, qlonglong itemData)
{
    auto* row = new QTreeWidgetItem;
    row->setText(0, text);
    row->setData(0, kImageRole, image);
    row->setData(0, kItemDataRole, itemData);
    if (image >= 0 && image < m_images.size())
        row->setIcon(0, m_images[image]);
    insertTopLevelItem(0, row);
    return true;
}

void CListCtrlEx::AutoSizeColumn(int column, bool extraSpace)
{
    if (column < 0 || column >= columnCount())
        return;
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const int width = metrics.horizontalAdvance(topLevelItem(i)->text(column));
        if (width >= widest)
            widest = width;
    }
    // The header text as a 256-character buffer holds it.
    const int header = metrics.horizontalAdvance(headerItem()->text(column).left(255));
    if (header >= widest)
        widest = header;
    // With a widest text of 80 pixels the column becomes 95 wide, or 111 with extra space. An icon
    // in the column is not measured.
    const int width = widest + 15 + (extraSpace ? 16 : 0);
    setColumnWidth(column, quint16(width));
}

int CListCtrlEx::FindItem(const QString& text) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->text(0).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int CListCtrlEx::InsertColumnFromResource(int column, int titleId, int format, int width, int)
{
    const QString title = LoadResString(titleId);
    if (title.isEmpty())
        return -1;
    return InsertColumn(column, title, format, width);
}

int CListCtrlEx::InsertColumn(int column, const QString& title, int format, int width)
{
    const int count = columnCount();
    if (column < 0)
        return -1;
    column = std::min(column, count);
    // Titles and alignments are copied out before the column count changes. New columns can only
    // be appended, so an insertion in the middle is made by adding one at the end and shifting the
    // contents.
    QStringList titles;
    QList<int> alignments;
    for (int i = 0; i < count; ++i) {
        titles << headerItem()->text(i);
        alignments << headerItem()->textAlignment(i);
    }
    titles.insert(column, title);
    alignments.insert(column, int(AlignmentOf(format)));
    setColumnCount(count + 1);
    // The items' texts right of the new column move along with their columns.
    const int roles[] = { Qt::DisplayRole, Qt::DecorationRole, Qt::TextAlignmentRole, Qt::ToolTipRole,
        kItemDataRole, kImageRole };
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = topLevelItem(i);
        // The shift runs from right to left so that no cell is overwritten before it is copied.
        // Inserting at 1 among three columns copies 2 to 3, then 1 to 2, and blanks 1 afterwards.
        for (int c = count; c > column; --c)
            for (int role : roles)
                row->setData(c, role, row->data(c - 1, role));
        for (int role : roles)
            row->setData(column, role, QVariant());
    }
    // The header keeps its texts by position: set them all again.
    for (int i = 0; i <= count; ++i) {
        headerItem()->setText(i, titles[i]);
        headerItem()->setTextAlignment(i, Qt::Alignment(alignments[i]));
    }
    if (width >= 0)
        setColumnWidth(column, width);
    return column;
}

void CListCtrlEx::Reset()
{
    // Clearing removes the rows but leaves the header, so the columns have to go separately.
    clear();
    setColumnCount(0);
}

bool CListCtrlEx::SelectItem(int index)
{
    if (index < 0 || index >= topLevelItemCount())
        return false;
    QTreeWidgetItem* row = topLevelItem(index);
    scrollToItem(row, QAbstractItemView::EnsureVisible);
    // In single selection mode the row replaces the old selection; in other modes it is added to
    // what is selected.
    const auto flags = (selectionMode() == QAbstractItemView::SingleSelection ? QItemSelectionModel::ClearAndSelect
                                                                             : QItemSelectionModel::Select)
        | QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(indexFromItem(row), flags);
    return row->isSelected();
}

int CListCtrlEx::DeselectAll()
{
    selectionModel()->clearSelection();
    selectionModel()->clearCurrentIndex();
    return topLevelItemCount();
}

int CListCtrlEx::SelectItemByText(const QString& text)
{
    const int index = FindItem(text);
    if (index >= 0)
        SelectItem(index);
    return index;
}

void CListCtrlEx::InsertFullWidthColumn(const QWidget* reference)
{
    const int width = reference->frameGeometry().width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 4;
    // The width is held at 0 or more because a negative one tells InsertColumn to set no width.
    InsertColumn(0, QString(), LVCFMT_LEFT, std::max(width, 0));
}

void CListCtrlEx::InsertTwoColumns(const QWidget* reference, int firstTitleId, int secondTitleId)
{
    const int width = std::max((reference->frameGeometry().width() - 4) / 2, 0);
    // A missing string leaves the column untitled but still inserted, so the second column can
    // count on position 1. A reference 404 pixels wide gives two columns of 200.
    InsertColumn(0, firstTitleId ? LoadResString(firstTitleId) : QString(), LVCFMT_LEFT, width);
    InsertColumn(1, secondTitleId ? LoadResString(secondTitleId) : QString(), LVCFMT_LEFT, width);
}

QString CListCtrlEx::GetItemText(int item, int subitem) const
{
    const QTreeWidgetItem* row = topLevelItem(item);
    return row ? row->text(subitem) : QString();
}

qlonglong CListCtrlEx::GetItemData(int item) const
{
    const QTreeWidgetItem* row = topLevelItem(item);
    // 0 stands both for a missing row and for stored data of 0.
    return row ? row->data(0, kItemDataRole).toLongLong() : 0;
}

int CListCtrlEx::GetImage(int item) const
{
    const QTreeWidgetItem* row = topLevelItem(item);
    // A row made by AddItem has no image index and answers 0; -1 means that there is no such row.
    return row ? row->data(0, kImageRole).toInt() : -1;
}

int CListCtrlEx::GetSelectedItem() const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            return i;
    return -1;
}

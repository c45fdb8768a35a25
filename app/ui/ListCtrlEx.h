#pragma once

#include <QIcon>
#include <QList>
#include <QTreeWidget>

// A report-style list (rows of items with columns under a header) with the
// helpers for filling, sizing and selecting that dialogs of every subsystem
// use. Positions are zero-based item and column indices; an item's text is
// its column 0. Item data is kept in Qt::UserRole and the image index in
// Qt::UserRole + 1, as in the font pickers.
class CListCtrlEx : public QTreeWidget
{
    Q_OBJECT
public:
    enum { kItemDataRole = Qt::UserRole, kImageRole = Qt::UserRole + 1 };
    // Column formats as the templates give them.
    enum { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };

    explicit CListCtrlEx(QWidget* parent = nullptr);

    // Subitem 0 inserts a new item at that position (the end when beyond it)
    // with the text; another subitem sets that column's text of an existing
    // item (false when there is no such item or column).
    bool AddItem(int item, int subitem, const QString& text);
    // A new item at the top with its text, image index and item data.
    bool InsertImageItem(int image, const QString& text, qlonglong itemData);
    // The column as wide as its widest item text or its header text, measured
    // with the list's font, plus 15 pixels, plus 16 more with extraSpace.
    void AutoSizeColumn(int column, bool extraSpace = false);
    // The first item whose whole text equals the text ignoring case; -1 when none.
    int FindItem(const QString& text) const;
    // A column titled with a numbered string; -1 (and nothing inserted) when
    // the string is missing, else the column's position. The subitem is the
    // column's own position here.
    int InsertColumnFromResource(int column, int titleId, int format, int width, int subitem = -1);
    // A column titled with a text at that position (the end when beyond it).
    int InsertColumn(int column, const QString& title, int format = LVCFMT_LEFT, int width = -1);
    // No items and no columns.
    void Reset();
    // Scrolls the item into view and makes it selected and current; false when
    // the index is out of range.
    bool SelectItem(int index);
    // Clears the selected and current state of every item; answers the item count.
    int DeselectAll();
    // FindItem, then SelectItem when found; the index found or -1.
    int SelectItemByText(const QString& text);
    // One untitled column at 0 as wide as the reference window's outer width
    // less a vertical scroll bar and 4 pixels.
    void InsertFullWidthColumn(const QWidget* reference);
    // Two left-aligned columns titled by numbered strings (0 for none), each
    // half the reference window's outer width less 4.
    void InsertTwoColumns(const QWidget* reference, int firstTitleId, int secondTitleId);

    // Pictures for the image indices; an item shows the picture of its index.
    void SetImageList(const QList<QIcon>& images) { m_images = images; }
    int GetItemCount() const { return topLevelItemCount(); }
    QString GetItemText(int item, int subitem) const;
    qlonglong GetItemData(int item) const;
    int GetImage(int item) const;
    // The current selected item, or -1.
    int GetSelectedItem() const;

private:
    QList<QIcon> m_images;
};

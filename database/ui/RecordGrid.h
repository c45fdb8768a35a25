#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <QTableView>

#include <functional>
#include <vector>

class QLabel;
class CDatabaseLink;

// One column of a record grid. A field column shows the field of that index
// of the link's recordset; a column without a field (field -1) is filled by
// the grid's owner through CRecordGridModel::SetOwnerColumn.
struct tagGRIDCOLUMN {
    QString caption;
    int field = -1;
    Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter;
    QColor background;     // invalid: the view's own
    bool checkBox = false; // the value shown as a check box
    bool locked = true;    // not open to typing
    int width = -1;        // -1: as the view makes it
};

// The rows of a record grid, read from the link's open recordset when the
// view asks for them: a row is the record at that position in the
// recordset's current order, read without moving the link's current record.
// The model holds no copy of the records; its row count is the recordset's
// record count as of the last Refresh.
class CRecordGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CRecordGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void SetLink(CDatabaseLink* link) { m_link = link; }
    CDatabaseLink* Link() const { return m_link; }

    // Columns. Changing them resets the view.
    void RemoveAllColumns();
    void InsertColumn(int position, const tagGRIDCOLUMN& column);
    int ColumnCount() const { return int(m_columns.size()); }
    const tagGRIDCOLUMN& Column(int column) const { return m_columns[size_t(column)]; }
    // The setup of one field column: captioned with the field name, the
    // alignment and check box by the field's type, light yellow, locked.
    static tagGRIDCOLUMN FieldColumn(const QString& name, int field, int type);
    // Fills the grid with one field column per field of the link's recordset.
    void SetFieldColumns();

    // A column without a field: its text per row, and what a typed text does
    // (false refuses it). The owner finds the row's record by Bookmark(row)
    // or reads it by position (row + 1) from the recordset.
    using OwnerText = std::function<QString(int row)>;
    using OwnerEdit = std::function<bool(int row, const QString& text)>;
    void SetOwnerColumn(OwnerText text, OwnerEdit edit = nullptr);

    // Reads the record count again and lets the view ask for every row anew.
    void Refresh();
    // The bookmark of the record shown in the row; -1 when none.
    int Bookmark(int row) const;
    // The row showing the record of that bookmark; -1 when none.
    int RowOf(int bookmark) const;
    // The text of a cell as the grid shows it.
    QString Text(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool m_dragRows = false; // rows may be dragged

private:
    CDatabaseLink* m_link = nullptr;
    std::vector<tagGRIDCOLUMN> m_columns;
    int m_rows = 0;
    OwnerText m_ownerText;
    OwnerEdit m_ownerEdit;
};

// The table of a record grid: whole rows selected, several at a time; the
// header's clicks and the drags of selected rows go to the owner.
class CRecordTableView : public QTableView {
    Q_OBJECT
public:
    explicit CRecordTableView(QWidget* parent = nullptr);
    // Called when a drag starts on a selected row (the owner starts the drag).
    std::function<void()> m_startDrag;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

// The data grid of the database dialogs: a caption bar above a table over a
// CRecordGridModel. The "Caption" style is the bold caption bar; the
// "Selected" style light blue with black text. Header clicks come as
// HeaderClicked with the column; the grid sorts nothing by itself.
class CRecordGrid : public QFrame {
    Q_OBJECT
public:
    explicit CRecordGrid(QWidget* parent = nullptr);

    CRecordGridModel* Model() const { return m_model; }
    CRecordTableView* View() const { return m_view; }
    QLabel* CaptionBar() const { return m_caption; }

    void SetLink(CDatabaseLink* link) { m_model->SetLink(link); }
    void SetCaption(const QString& text);
    QString Caption() const;

    // Re-reads the rows (and applies the columns' widths).
    void Refresh();
    // Clears the current row and the selection, then refreshes.
    void Reset();

    // The selected rows in the order shown, and their records' bookmarks.
    QList<int> SelectedRows() const;
    QList<int> SelectedBookmarks() const;
    void ClearSelection();
    void SelectRow(int row, bool add = false);

    // Sizes every column to its contents, none wider than cap; answers
    // whether all columns were in view before the pass.
    bool SizeColumns(int cap);
    // The number of columns wholly in view.
    int VisibleColumnCount() const;
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);

signals:
    void HeaderClicked(int column);
    void SelectionChanged();
    void DoubleClicked();

private:
    QLabel* m_caption;
    CRecordTableView* m_view;
    CRecordGridModel* m_model;
};

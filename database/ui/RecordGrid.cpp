#include "database/ui/RecordGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

#include "database/DatabaseLink.h"
#include "platform/DbRecordset.h"

namespace {
const QColor kFieldBackground(255, 255, 150);
const QColor kSelectedBackground(182, 202, 234);

// Check box columns show the indicator centred in the cell.
class CRecordGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant check = index.data(Qt::CheckStateRole);
        if (!check.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        cell.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        QStyleOptionViewItem box = option;
        const QSize indicator(style->pixelMetric(QStyle::PM_IndicatorWidth, &box, widget),
                              style->pixelMetric(QStyle::PM_IndicatorHeight, &box, widget));
        box.rect = QRect(QPoint(0, 0), indicator);
        box.rect.moveCenter(option.rect.center());
        box.state = (box.state & ~QStyle::State_HasFocus)
                    | (check.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
    }
};
}

// --- Model ---------------------------------------------------------------------

void CRecordGridModel::RemoveAllColumns()
{
    beginResetModel();
    m_columns.clear();
    endResetModel();
}

void CRecordGridModel::InsertColumn(int position, const tagGRIDCOLUMN& column)
{
    position = std::clamp(position, 0, ColumnCount());
    beginResetModel();
    m_columns.insert(m_columns.begin() + position, column);
    endResetModel();
}

tagGRIDCOLUMN CRecordGridModel::FieldColumn(const QString& name, int field, int type)
{
    tagGRIDCOLUMN column;
    column.caption = name;
    column.field = field;
    column.background = kFieldBackground;
    column.locked = true;
    if (type == kDbBoolean) {
        column.checkBox = true;
        column.alignment = Qt::AlignCenter;
    } else if (type == kDbVarWChar || type == kDbLongVarWChar) {
        column.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    } else {
        column.alignment = Qt::AlignRight | Qt::AlignVCenter;
    }
    return column;
}

void CRecordGridModel::SetFieldColumns()
{
    beginResetModel();
    m_columns.clear();
    const CDbRecordset* rs = m_link ? m_link->GetRecordset() : nullptr;
    if (rs)
        for (int i = 0; i < rs->FieldCount(); ++i)
            m_columns.push_back(FieldColumn(rs->FieldName(i), i, rs->FieldType(i)));
    endResetModel();
}

void CRecordGridModel::SetOwnerColumn(OwnerText text, OwnerEdit edit)
{
    m_ownerText = std::move(text);
    m_ownerEdit = std::move(edit);
}

void CRecordGridModel::Refresh()
{
    beginResetModel();
    const CDbRecordset* rs = m_link ? m_link->GetRecordset() : nullptr;
    m_rows = rs && rs->IsOpen() ? rs->RecordCount() : 0;
    endResetModel();
}

int CRecordGridModel::Bookmark(int row) const
{
    const CDbRecordset* rs = m_link ? m_link->GetRecordset() : nullptr;
    if (!rs || row < 0 || row >= m_rows)
        return -1;
    return rs->BookmarkAt(row + 1);
}

int CRecordGridModel::RowOf(int bookmark) const
{
    for (int row = 0; row < m_rows; ++row)
        if (Bookmark(row) == bookmark)
            return row;
    return -1;
}

QString CRecordGridModel::Text(int row, int column) const
{
    const QVariant check = data(index(row, column), Qt::CheckStateRole);
    if (check.isValid())
        return check.toInt() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
    return data(index(row, column), Qt::DisplayRole).toString();
}

int CRecordGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int CRecordGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount(); }

QVariant CRecordGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= ColumnCount())
        return QVariant();
    const tagGRIDCOLUMN& column = m_columns[size_t(index.column())];
    switch (role) {
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.alignment);
    case Qt::BackgroundRole:
        return column.background.isValid() ? QVariant(column.background) : QVariant();
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::CheckStateRole:
        break;
    default:
        return QVariant();
    }
    const CDbRecordset* rs = m_link ? m_link->GetRecordset() : nullptr;
    if (!rs)
        return QVariant();
    if (column.field < 0) {
        if (role == Qt::CheckStateRole || !m_ownerText)
            return QVariant();
        return m_ownerText(index.row());
    }
    QVariant value;
    if (!rs->ValueAt(index.row() + 1, column.field, value))
        return QVariant();
    if (column.checkBox) {
        if (role != Qt::CheckStateRole)
            return QVariant();
        bool on = false;
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed().toLower();
            on = t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("yes") || t.toInt() != 0;
        } else {
            on = value.toBool();
        }
        return int(on ? Qt::Checked : Qt::Unchecked);
    }
    if (role == Qt::CheckStateRole)
        return QVariant();
    return VariantToText(value, rs->FieldType(column.field));
}

bool CRecordGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_rows || index.column() >= ColumnCount())
        return false;
    const tagGRIDCOLUMN& column = m_columns[size_t(index.column())];
    if (column.locked || column.field >= 0 || !m_ownerEdit)
        return false;
    if (!m_ownerEdit(index.row(), value.toString()))
        return false;
    emit dataChanged(index, index);
    return true;
}

QVariant CRecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < ColumnCount()) {
        if (role == Qt::DisplayRole)
            return m_columns[size_t(section)].caption;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    }
    // A row is numbered by its record's place in the data source, as the
    // navigator and the print run number it, whatever the grid is sorted by.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && m_link && section >= 0 && section < m_rows) {
        const int place = m_link->GetSourcePlaceAt(section + 1);
        if (place > 0)
            return place;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CRecordGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_dragRows)
        f |= Qt::ItemIsDragEnabled;
    if (index.column() < ColumnCount() && !m_columns[size_t(index.column())].locked)
        f |= Qt::ItemIsEditable;
    return f;
}

// --- View ----------------------------------------------------------------------

CRecordTableView::CRecordTableView(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setItemDelegate(new CRecordGridDelegate(this));
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    QPalette p = palette();
    p.setColor(QPalette::Highlight, kSelectedBackground);
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Inactive, QPalette::Highlight, kSelectedBackground);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    setPalette(p);
}

void CRecordTableView::startDrag(Qt::DropActions supportedActions)
{
    if (m_startDrag)
        m_startDrag();
    else
        QTableView::startDrag(supportedActions);
}

CRecordGrid::CRecordGrid(QWidget* parent) : QFrame(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_caption = new QLabel(this);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setWordWrap(true);
    m_caption->setFrameShape(QFrame::StyledPanel);
    m_caption->setVisible(false);
    m_view = new CRecordTableView(this);
    m_model = new CRecordGridModel(this);
    m_view->setModel(m_model);
    layout->addWidget(m_caption);
    layout->addWidget(m_view, 1);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, &CRecordGrid::HeaderClicked);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CRecordGrid::SelectionChanged);
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this] { emit DoubleClicked(); });
    // The model replaces its selection model's rows on every reset.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        for (int c = 0; c < m_model->ColumnCount(); ++c)
            if (m_model->Column(c).width >= 0)
                m_view->setColumnWidth(c, m_model->Column(c).width);
        emit SelectionChanged();
    });
}

void CRecordGrid::SetCaption(const QString& text)
{
    m_caption->setText(text);
    m_caption->setVisible(!text.isEmpty());
}

QString CRecordGrid::Caption() const { return m_caption->text(); }

void CRecordGrid::Refresh()
{
    QList<int> widths;
    for (int c = 0; c < m_model->ColumnCount(); ++c)
        widths << m_view->columnWidth(c);
    const int columns = m_model->ColumnCount();
    m_model->Refresh();
    // A refresh keeps the widths the grid was given.
    if (columns == m_model->ColumnCount())
        for (int c = 0; c < columns; ++c)
            m_view->setColumnWidth(c, widths[c]);
}

void CRecordGrid::Reset()
{
    m_view->setCurrentIndex(QModelIndex());
    m_view->clearSelection();
    Refresh();
}

QList<int> CRecordGrid::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : m_view->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<int> CRecordGrid::SelectedBookmarks() const
{
    QList<int> marks;
    for (int row : SelectedRows())
        marks << m_model->Bookmark(row);
    return marks;
}

void CRecordGrid::ClearSelection() { m_view->clearSelection(); }

void CRecordGrid::SelectRow(int row, bool add)
{
    const QModelIndex i = m_model->index(row, 0);
    if (!i.isValid())
        return;
    auto flags = QItemSelectionModel::Rows
                 | (add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
    m_view->selectionModel()->select(i, flags);
    m_view->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
}

int CRecordGrid::VisibleColumnCount() const
{
    const int width = m_view->viewport()->width();
    QHeaderView* header = m_view->horizontalHeader();
    int count = 0;
    for (int c = 0; c < m_model->ColumnCount(); ++c) {
        if (m_view->isColumnHidden(c))
            continue;
        const int left = header->sectionViewportPosition(c);
        if (left >= 0 && left + header->sectionSize(c) <= width)
            ++count;
    }
    return count;
}

bool CRecordGrid::SizeColumns(int cap)
{
    const bool allInView = VisibleColumnCount() == m_model->ColumnCount();
    for (int c = 0; c < m_model->ColumnCount(); ++c) {
        m_view->resizeColumnToContents(c);
        if (m_view->columnWidth(c) > cap)
            m_view->setColumnWidth(c, cap);
    }
    return allInView;
}

int CRecordGrid::ColumnWidth(int column) const { return m_view->columnWidth(column); }

void CRecordGrid::SetColumnWidth(int column, int width) { m_view->setColumnWidth(column, width); }

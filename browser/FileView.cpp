#include "browser/FileView.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QListView>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <map>

#include "browser/AboutDlg.h"
#include "browser/BrowseView.h"
#include "browser/Halvane.h"
#include "browser/ThumbList.h"
#include "model/Helpers.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"

namespace halvane
{
namespace
{
const QString kExplorer = QStringLiteral("Explorer");
const int kColumns = 4;

CFileView::PreferenceRunner& PreferenceHook()
{
    static CFileView::PreferenceRunner runner;
    return runner;
}

// A file of the file system and not a folder: the only items with a size.
bool IsPlainFile(const tagSHELLITEM& item) { return item.fileSystem && !item.folder; }
}

void CFileView::SetPreferenceRunner(PreferenceRunner runner) { PreferenceHook() = std::move(runner); }

CFileView::CFileView(int showExplorer, QWidget* parent)
    : QWidget(parent)
    , m_model(new QStandardItemModel(0, kColumns, this))
    , m_list(new QListView(this))
    , m_details(new QTreeView(this))
    , m_watcher(new QFileSystemWatcher(this))
    , m_changed(new QTimer(this))
{
    setObjectName(QStringLiteral("fileView"));
    m_nViewMode = Profile::GetInt(kExplorer, QStringLiteral("ViewMode"), 0);
    m_nSortMode = Profile::GetInt(kExplorer, QStringLiteral("SortMode"), 0);
    if (showExplorer == 0)
        m_nViewMode |= 8;

    for (int column = 0; column < kColumns; ++column)
        m_model->setHeaderData(column, Qt::Horizontal, LoadResString(61206 + column));
    m_model->setHeaderData(1, Qt::Horizontal, int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);

    m_list->setObjectName(QStringLiteral("fileList"));
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setResizeMode(QListView::Adjust);

    m_details->setObjectName(QStringLiteral("fileDetails"));
    m_details->setModel(m_model);
    // One selection for both views: the selected item stays across kinds.
    QItemSelectionModel* own = m_details->selectionModel();
    m_details->setSelectionModel(m_list->selectionModel());
    delete own;
    m_details->setSelectionMode(QAbstractItemView::SingleSelection);
    m_details->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_details->setRootIsDecorated(false);
    m_details->setItemsExpandable(false);
    m_details->setUniformRowHeights(true);
    m_details->setAllColumnsShowFocus(true);
    m_details->header()->setSectionsClickable(true);
    m_details->header()->setStretchLastSection(false);
    m_details->header()->setSectionsMovable(false);
    for (int column = 0; column < kColumns; ++column)
        m_details->header()->resizeSection(
            column, Profile::GetInt(kExplorer, QStringLiteral("ColWidth%1").arg(column), 100));
    connect(m_details->header(), &QHeaderView::sectionClicked, this, &CFileView::OnColumnClick);

    for (QAbstractItemView* view : { static_cast<QAbstractItemView*>(m_list), static_cast<QAbstractItemView*>(m_details) })
        view->viewport()->installEventFilter(this);
    // A newly selected item takes the keyboard focus to the list.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this](const QItemSelection& selected, const QItemSelection&) {
            if (!selected.isEmpty() && ViewKind() != 0)
                (ViewKind() == 3 ? static_cast<QWidget*>(m_details) : static_cast<QWidget*>(m_list))->setFocus();
        });

    m_changed->setSingleShot(true);
    m_changed->setInterval(100);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_changed, qOverload<>(&QTimer::start));
    connect(m_changed, &QTimer::timeout, this, [this] {
        if (!m_folder.isEmpty())
            Populate(m_folder);
    });

    // The thumbnail pane covers the list and shows in kind 0.
    m_thumbs = new CThumbList(this, this);
    ApplyViewKind();
}

CFileView::~CFileView()
{
    Profile::WriteInt(kExplorer, QStringLiteral("ViewMode"), m_nViewMode);
    Profile::WriteInt(kExplorer, QStringLiteral("SortMode"), m_nSortMode);
    // Only the details show the widths: in other kinds the saved ones stay.
    if (ViewKind() == 3)
        for (int column = 0; column < kColumns; ++column)
            Profile::WriteInt(kExplorer, QStringLiteral("ColWidth%1").arg(column), ColumnWidth(column));
}

bool CFileView::eventFilter(QObject* watched, QEvent* event)
{
    // A double-click on an item opens it, whatever became of its first press:
    // the splash takes the press that hides it, and a list filled anew
    // between the clicks has other items. The views themselves report one
    // only after a press on the same item, and the small icons and the list
    // select the name alone, not the row that OnDoubleClick takes.
    if (event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        QAbstractItemView* view = watched == m_details->viewport() ? static_cast<QAbstractItemView*>(m_details)
            : watched == m_list->viewport()                        ? static_cast<QAbstractItemView*>(m_list)
                                                                   : nullptr;
        if (view && mouse->button() == Qt::LeftButton) {
            if (const QModelIndex index = view->indexAt(mouse->position().toPoint()); index.isValid()) {
                SetCurrentRow(index.row());
                OnDoubleClick();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CFileView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QRect area(QPoint(0, 0), event->size());
    m_list->setGeometry(area);
    m_details->setGeometry(area);
    m_thumbs->setGeometry(area);
    m_thumbs->Layout();
}

void CFileView::ApplyViewKind()
{
    const int kind = ViewKind();
    switch (kind) {
    case 0:
        m_list->setViewMode(QListView::IconMode);
        m_list->setIconSize(QSize(32, 32));
        break;
    case 1:
        // Small icons in rows, from the top.
        m_list->setViewMode(QListView::ListMode);
        m_list->setFlow(QListView::LeftToRight);
        m_list->setWrapping(true);
        m_list->setIconSize(QSize(16, 16));
        m_list->setGridSize(QSize(160, 20));
        break;
    default:
        // A list in columns.
        m_list->setViewMode(QListView::ListMode);
        m_list->setFlow(QListView::TopToBottom);
        m_list->setWrapping(true);
        m_list->setIconSize(QSize(16, 16));
        m_list->setGridSize(QSize());
        break;
    }
    m_list->setVisible(kind != 3);
    m_details->setVisible(kind == 3);
    m_thumbs->setVisible(kind == 0);
    if (kind == 0)
        m_thumbs->raise();
    setFocusProxy(kind == 3 ? static_cast<QWidget*>(m_details) : static_cast<QWidget*>(m_list));
}

void CFileView::Populate(const QString& folder)
{
    // The folder shown is watched, and only that one.
    if (folder != m_folder || m_watcher->directories().isEmpty()) {
        if (!m_watcher->directories().isEmpty())
            m_watcher->removePaths(m_watcher->directories());
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            m_watcher->addPath(folder);
    }
    m_folder = folder;
    if (ViewKind() == 0) {
        // The thumbnail pane shows the labels; the list stays empty.
        m_items.clear();
        m_model->removeRows(0, m_model->rowCount());
        m_thumbs->SetFolder(folder);
        return;
    }
    CWaitCursor wait;
    m_items.clear();
    if (!folder.isEmpty()) {
        const bool allFiles = (m_nViewMode & 4) != 0;
        const QDir dir(folder);
        // Folders and files, no hidden ones.
        for (const QFileInfo& info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort)) {
            const QString path = info.absoluteFilePath();
            if (!allFiles && !IsLabelName(path))
                continue;
            m_items.push_back(MakeShellItem(path));
        }
        QFileIconProvider provider;
        for (tagSHELLITEM& item : m_items)
            item.typeName = TypeName(provider, item);
    }
    Sort();
}

QString CFileView::TypeName(const QFileIconProvider& provider, const tagSHELLITEM& item)
{
    // The system knows nothing of label files (a .labz reads as an unknown
    // kind): they get the names their choosers give them.
    if (!item.folder) {
        const QString suffix = QFileInfo(item.name).suffix();
        if (suffix.compare(QLatin1String("labz"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Quorvane for ZPL File");
        if (suffix.compare(QLatin1String("lab"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Quorvane File");
    }
    return provider.type(QFileInfo(item.path));
}

void CFileView::Refresh()
{
    if (m_tree && m_tree->currentItem())
        Populate(m_tree->SelectedPath());
}

void CFileView::Sort()
{
    SortShellItems(m_items, m_nSortMode);
    FillModel();
}

void CFileView::FillModel()
{
    // The selected item stays selected through a new order.
    QString selectedPath;
    if (const QModelIndexList rows = m_list->selectionModel()->selectedRows(0); !rows.isEmpty())
        selectedPath = rows.first().data(Qt::UserRole).toString();
    m_model->removeRows(0, m_model->rowCount());
    QFileIconProvider provider;
    std::map<QString, QIcon> icons;
    int reselect = -1;
    m_model->setRowCount(int(m_items.size()));
    for (size_t row = 0; row < m_items.size(); ++row) {
        const tagSHELLITEM& item = m_items[row];
        for (int column = 0; column < kColumns; ++column) {
            auto* cell = new QStandardItem(ItemText(int(row), column));
            if (column == 1)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (column == 0) {
                cell->setData(item.path, Qt::UserRole);
                // One icon per kind of file.
                const QString key = item.folder ? QStringLiteral("/") : QFileInfo(item.name).suffix().toLower();
                auto it = icons.find(key);
                if (it == icons.end())
                    it = icons.emplace(key, provider.icon(QFileInfo(item.path))).first;
                cell->setIcon(it->second);
            }
            m_model->setItem(int(row), column, cell);
        }
        if (!selectedPath.isEmpty() && item.path == selectedPath)
            reselect = int(row);
    }
    if (reselect >= 0)
        SetCurrentRow(reselect);
}

QString CFileView::ItemText(int row, int column) const
{
    if (row < 0 || size_t(row) >= m_items.size())
        return QString();
    const tagSHELLITEM& item = m_items[size_t(row)];
    switch (column) {
    case 0:
        return item.name;
    case 1:
        return IsPlainFile(item) ? FormatFileSizeKB(item.path) : QString();
    case 2:
        return item.fileSystem ? item.typeName : QString();
    case 3:
        return item.fileSystem && !item.removable && item.modified.isValid()
            ? item.modified.toLocalTime().toString(QStringLiteral("dd/MM/yy HH:mm"))
            : QString();
    default:
        return QString();
    }
}

int CFileView::CurrentRow() const
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows(0);
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CFileView::SetCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        m_list->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    m_list->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    (ViewKind() == 3 ? static_cast<QAbstractItemView*>(m_details) : static_cast<QAbstractItemView*>(m_list))
        ->scrollTo(index);
}

bool CFileView::SelectFile(const QString& name)
{
    for (Qt::CaseSensitivity cs : { Qt::CaseSensitive, Qt::CaseInsensitive })
        for (size_t row = 0; row < m_items.size(); ++row)
            if (m_items[row].name.compare(name, cs) == 0) {
                SetCurrentRow(int(row));
                return true;
            }
    return false;
}

int CFileView::ColumnWidth(int column) const { return m_details->header()->sectionSize(column); }

void CFileView::SetColumnWidth(int column, int width) { m_details->header()->resizeSection(column, width); }

void CFileView::OnColumnClick(int column)
{
    if (column < 0 || column >= kColumns)
        return;
    // The same column again turns the direction; another one sorts ascending.
    m_nSortMode = (m_nSortMode & 3) == column ? m_nSortMode ^ 4 : column;
    Sort();
}

void CFileView::SetViewKind(int kind)
{
    const int old = ViewKind();
    if (kind == 0) {
        if (old == 0)
            return;
        m_nViewMode = (m_nViewMode & ~3) | 0;
        m_items.clear();
        m_model->removeRows(0, m_model->rowCount());
        ApplyViewKind();
        Refresh();
        return;
    }
    if (old == kind)
        return;
    m_nViewMode = (m_nViewMode & ~3) | kind;
    ApplyViewKind();
    // From the thumbnails the list fills anew; between list kinds the items stay.
    if (old == 0)
        Refresh();
}

bool CFileView::OnUpdateCommand(int id, bool& enabled, bool& checked) const
{
    const int kind = ViewKind();
    switch (id) {
    case 104:
    case 105:
    case 106:
    case 107:
        enabled = true;
        checked = kind == id - 104;
        return true;
    case 32896:
        enabled = kind != 0;
        checked = (m_nViewMode & 4) != 0;
        return true;
    case 32897:
        enabled = true;
        checked = (m_nViewMode & 4) == 0;
        return true;
    case 32771:
        enabled = true;
        checked = false;
        return true;
    default:
        return false;
    }
}

bool CFileView::OnCommand(int id)
{
    switch (id) {
    case 104:
    case 105:
    case 106:
    case 107:
        SetViewKind(id - 104);
        return true;
    case 32896:
        if (!(m_nViewMode & 4)) {
            m_nViewMode |= 4;
            Refresh();
        }
        return true;
    case 32897:
        if (m_nViewMode & 4) {
            m_nViewMode &= ~4;
            Refresh();
        }
        return true;
    case 32771:
        OnPreferences();
        return true;
    default:
        return false;
    }
}

void CFileView::OnPreferences()
{
    CPreferenceDlg dialog(g_cxThumb, g_cyThumb, this);
    const int answer = PreferenceHook() ? PreferenceHook()(dialog) : dialog.exec();
    if (answer != QDialog::Accepted)
        return;
    g_cxThumb = dialog.m_width;
    g_cyThumb = dialog.m_height;
    m_thumbs->Layout();
}

void CFileView::OnDoubleClick()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    // Copied: printing or opening a folder fills the list anew.
    const tagSHELLITEM item = m_items[size_t(row)];
    if (item.folder) {
        if (!m_tree)
            return;
        QTreeWidgetItem* parent = m_tree->currentItem();
        if (QTreeWidgetItem* child = parent ? m_tree->FindChildItem(parent, item.name, true) : nullptr) {
            m_tree->setCurrentItem(child);
            m_tree->scrollToItem(child);
        }
        return;
    }
    if (!item.fileSystem)
        return;
    PrintLabel(item.path);
    g_strLastTemplate = QFileInfo(item.path).absolutePath();
}
}

#include "app/ui/LabelSelection.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <climits>

#include "app/core/Preferences.h"
#include "app/core/Quorvane.h"
#include "app/core/ThumbnailArray.h"
#include "app/ui/ListCtrlEx.h"
#include "app/ui/ThumbList.h"
#include "model/Helpers.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"

namespace
{
const QString kSettings = QStringLiteral("Settings");
const QString kPaths = QStringLiteral("paths");

// The folder of a path: up to its last separator, the root kept as "/".
QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// The folder without trailing separators; the root stays "/".
QString WithoutTrailingSeparators(QString folder)
{
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return folder;
}

// Below the root: a folder the up button can leave.
bool HasParentFolder(const QString& folder)
{
    return folder.contains(QLatin1Char('/')) && WithoutTrailingSeparators(folder) != QStringLiteral("/");
}

QString EntryPath(qlonglong index)
{
    const tagTHUMBNAIL* entry = index >= 0 && index <= INT_MAX ? g_ThumbnailArray.GetAt(int(index)) : nullptr;
    return entry ? entry->path : QString();
}
}

LabelSelection::LabelSelection(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("259"));
    setWindowTitle(tr("Browse labels"));
    m_folder = Profile::GetString(kPaths, QStringLiteral("LastTemplate"), CQuorvane::GetDataFolder(0));
    m_viewMode = Profile::GetInt(kSettings, QStringLiteral("ViewMode"), 0) & 3;
    m_sortMode = Profile::GetInt(kSettings, QStringLiteral("SortMode"), 0);

    m_folderEdit = new QLineEdit(this);
    m_folderEdit->setObjectName(QStringLiteral("1370"));
    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("1147"));
    m_up->setArrowType(Qt::UpArrow);
    m_up->setToolTip(tr("Up one folder"));
    m_browse = new QPushButton(tr("&Browse..."), this);
    m_browse->setObjectName(QStringLiteral("1145"));
    m_browse->setAutoDefault(false);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("&Folder:"), this));
    top->addWidget(m_folderEdit, 1);
    top->addWidget(m_up);
    top->addWidget(m_browse);

    const int buttonIds[4] = { 1149, 1150, 1154, 1155 };
    const QString tips[4] = { tr("Thumbnails"), tr("Small icons"), tr("List"), tr("Details") };
    auto* views = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        m_viewButtons[i] = new QToolButton(this);
        m_viewButtons[i]->setObjectName(QString::number(buttonIds[i]));
        m_viewButtons[i]->setToolTip(tips[i]);
        views->addWidget(m_viewButtons[i]);
        connect(m_viewButtons[i], &QToolButton::clicked, this, [this, i] { SetViewMode(i); });
    }
    views->addStretch(1);
    views->addWidget(new QLabel(tr("Labels:"), this));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("1159"));
    m_count->setMinimumWidth(40);
    views->addWidget(m_count);

    m_list = new CListCtrlEx(this);
    m_list->setObjectName(QStringLiteral("1157"));
    m_list->header()->setSectionsClickable(true);
    m_list->setSortingEnabled(false);
    // The icon and list kinds of the same list: one set of items, two views.
    m_iconView = new QListView(this);
    m_iconView->setObjectName(QStringLiteral("1157icons"));
    m_iconView->setModel(m_list->model());
    m_iconView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_iconView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_iconView->setResizeMode(QListView::Adjust);
    m_iconView->setWrapping(true);
    m_iconView->setIconSize(QSize(16, 16));
    m_thumbList = new CThumbList(this);
    m_thumbList->viewport()->installEventFilter(this);
    auto* area = new QWidget(this);
    m_stack = new QStackedLayout(area);
    m_stack->addWidget(m_thumbList);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_iconView);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(views);
    layout->addWidget(area, 1);
    layout->addWidget(buttons);
    resize(720, 520);

    connect(buttons, &QDialogButtonBox::accepted, this, &LabelSelection::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LabelSelection::reject);
    connect(m_up, &QToolButton::clicked, this, &LabelSelection::OnUp);
    connect(m_browse, &QPushButton::clicked, this, &LabelSelection::OnBrowse);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &LabelSelection::OnColumnClick);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem* item) { OnItemActivated(item->data(0, CListCtrlEx::kItemDataRole).toLongLong()); });
    connect(m_iconView, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            OnItemActivated(index.siblingAtColumn(0).data(CListCtrlEx::kItemDataRole).toLongLong());
    });
    connect(m_thumbList, &CThumbList::LabelChosen, this, [this] { EndWithPath(m_thumbList->GetSelectedPath()); });
}

LabelSelection::~LabelSelection()
{
    if (!m_folder.isEmpty())
        Profile::WriteString(kPaths, QStringLiteral("LastTemplate"), m_folder);
}

int LabelSelection::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void LabelSelection::showEvent(QShowEvent* event)
{
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void LabelSelection::OnInitDialog()
{
    m_initialised = true;
    g_cxThumb = g_ThumbX;
    g_cyThumb = g_ThumbY;
    const int icons[4] = { 557, 558, 559, 560 };
    for (int i = 0; i < 4; ++i) {
        m_viewButtons[i]->setText(QString());
        m_viewButtons[i]->setIcon(QIcon(QPixmap::fromImage(LoadResPicture(icons[i]))));
    }
    if (m_firstInit) {
        m_list->SetImageList({ QIcon(QPixmap::fromImage(LoadResPicture(283))) });
        const auto width = [](int column) {
            return Profile::GetInt(kSettings, QStringLiteral("ColWidth%1").arg(column), 100);
        };
        m_list->InsertColumnFromResource(0, 63019, CListCtrlEx::LVCFMT_LEFT, width(0));
        m_list->InsertColumnFromResource(1, 63017, CListCtrlEx::LVCFMT_RIGHT, width(1));
        m_list->InsertColumnFromResource(2, 63156, CListCtrlEx::LVCFMT_LEFT, width(2));
        ShowListKind();
    }
    m_folderEdit->setText(m_folder);
    m_up->setEnabled(HasParentFolder(m_folder));
    m_firstInit = false;
    // The first fill comes after the dialog is on the screen.
    m_timerId = startTimer(300);
}

void LabelSelection::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId)
        OnTimer();
    else
        QDialog::timerEvent(event);
}

void LabelSelection::OnTimer()
{
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    Refresh();
}

void LabelSelection::ShowListKind()
{
    switch (m_viewMode) {
    case kThumbnails:
        m_stack->setCurrentWidget(m_thumbList);
        break;
    case kSmallIcons:
        m_iconView->setViewMode(QListView::ListMode);
        m_iconView->setFlow(QListView::LeftToRight);
        m_iconView->setWrapping(true);
        m_stack->setCurrentWidget(m_iconView);
        break;
    case kList:
        m_iconView->setViewMode(QListView::ListMode);
        m_iconView->setFlow(QListView::TopToBottom);
        m_iconView->setWrapping(true);
        m_stack->setCurrentWidget(m_iconView);
        break;
    default:
        m_stack->setCurrentWidget(m_list);
        break;
    }
}

void LabelSelection::Refresh()
{
    m_thumbList->Fill(m_folder);
    int count = 0;
    if (m_viewMode == kThumbnails) {
        ShowListKind();
        m_thumbList->Show();
        m_thumbList->raise();
        m_thumbList->setFocus();
        count = m_thumbList->GetCount();
    } else {
        ShowListKind();
        m_list->clear();
        for (int i = 0; i < g_ThumbnailArray.GetSize(); ++i) {
            const tagTHUMBNAIL* entry = g_ThumbnailArray.GetAt(i);
            m_list->InsertImageItem(0, entry->caption, i);
            m_list->AddItem(0, 1, FormatFileSizeKB(entry->path));
            m_list->AddItem(0, 2, FormatFileDate(entry->path));
        }
        SortList();
        count = m_list->GetItemCount();
    }
    g_ThumbnailArray.m_folder = m_folder;
    m_count->setText(QString::number(count));
}

void LabelSelection::SetViewMode(int mode)
{
    mode &= 3;
    if (mode == m_viewMode)
        return;
    const bool fromThumbnails = m_viewMode == kThumbnails;
    m_viewMode = mode;
    if (mode == kThumbnails) {
        m_list->clear();
        Refresh();
        return;
    }
    ShowListKind();
    if (fromThumbnails)
        Refresh();
    if (mode == kDetails)
        m_list->resizeColumnToContents(0);
}

int LabelSelection::CompareItems(qlonglong first, qlonglong second, int sortMode)
{
    const QString a = EntryPath(first);
    const QString b = EntryPath(second);
    int result = 0;
    switch (sortMode & kSortColumnMask) {
    case 1: {
        const int la = GetFileLength(a);
        const int lb = GetFileLength(b);
        result = la < lb ? -1 : la > lb ? 1 : 0;
        break;
    }
    case 2:
    case 3: {
        // Newest first; equal times compare equal, so that the order is one.
        const qint64 ta = GetLastWriteTime(a).toMSecsSinceEpoch();
        const qint64 tb = GetLastWriteTime(b).toMSecsSinceEpoch();
        result = ta > tb ? -1 : ta < tb ? 1 : 0;
        break;
    }
    default:
        break;
    }
    // Then by name, so that every two labels have one order.
    if (result == 0) {
        const QString na = QFileInfo(a).fileName();
        const QString nb = QFileInfo(b).fileName();
        result = na.compare(nb, Qt::CaseInsensitive);
        if (result == 0)
            result = na.compare(nb, Qt::CaseSensitive);
        result = result < 0 ? -1 : result > 0 ? 1 : 0;
    }
    return (sortMode & kSortReversed) ? -result : result;
}

void LabelSelection::SortList()
{
    QList<QTreeWidgetItem*> items = m_list->invisibleRootItem()->takeChildren();
    const int mode = m_sortMode;
    std::stable_sort(items.begin(), items.end(), [mode](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return CompareItems(a->data(0, CListCtrlEx::kItemDataRole).toLongLong(),
                   b->data(0, CListCtrlEx::kItemDataRole).toLongLong(), mode)
            < 0;
    });
    m_list->addTopLevelItems(items);
}

void LabelSelection::OnColumnClick(int column)
{
    if (column == (m_sortMode & kSortColumnMask))
        m_sortMode ^= kSortReversed;
    else
        m_sortMode = column;
    SortList();
}

QStringList LabelSelection::ListedPaths() const
{
    QStringList paths;
    for (int i = 0; i < m_list->GetItemCount(); ++i)
        paths << EntryPath(m_list->GetItemData(i));
    return paths;
}

void LabelSelection::OnItemActivated(qlonglong itemData)
{
    if (itemData < 0 || !g_ThumbnailArray.GetAt(int(itemData)))
        return;
    EndWithPath(EntryPath(itemData));
}

void LabelSelection::EndWithPath(const QString& path)
{
    m_resultPath = path;
    SaveSettings();
    QDialog::accept();
}

void LabelSelection::accept()
{
    if (focusWidget() == m_folderEdit) {
        const QString text = WithoutTrailingSeparators(m_folderEdit->text());
        if (!text.isEmpty() && QFileInfo(text).isDir()) {
            ChangeFolder(text);
        } else {
            ShowMessage({ 63186, FormatResString(63186, { text }), MB_OK | MB_ICONWARNING, 63186 });
            m_folderEdit->setText(m_folder);
        }
        return;
    }
    QString path = m_thumbList->GetSelectedPath();
    // In the list views the chosen label is the list's selected one.
    if (m_viewMode != kThumbnails) {
        const QModelIndex current = m_viewMode == kDetails ? m_list->currentIndex() : m_iconView->currentIndex();
        const QItemSelectionModel* selection
            = m_viewMode == kDetails ? m_list->selectionModel() : m_iconView->selectionModel();
        if (current.isValid() && selection->isSelected(current))
            path = EntryPath(current.siblingAtColumn(0).data(CListCtrlEx::kItemDataRole).toLongLong());
    }
    EndWithPath(path);
}

void LabelSelection::closeEvent(QCloseEvent* event)
{
    SaveSettings();
    QDialog::closeEvent(event);
}

void LabelSelection::SaveSettings()
{
    Profile::WriteInt(kSettings, QStringLiteral("ViewMode"), m_viewMode);
    Profile::WriteInt(kSettings, QStringLiteral("SortMode"), m_sortMode);
    if (m_viewMode == kDetails)
        for (int column = 0; column < 3; ++column)
            Profile::WriteInt(kSettings, QStringLiteral("ColWidth%1").arg(column), m_list->columnWidth(column));
    if (!m_folder.isEmpty())
        Profile::WriteString(kPaths, QStringLiteral("LastTemplate"), m_folder);
}

void LabelSelection::ChangeFolder(const QString& folder)
{
    m_folderEdit->setText(folder);
    m_folder = folder;
    m_up->setEnabled(HasParentFolder(folder));
    Refresh();
}

void LabelSelection::OnUp()
{
    const QString parent = FolderOf(WithoutTrailingSeparators(m_folder));
    if (!parent.isEmpty() && parent != m_folder)
        ChangeFolder(parent);
}

void LabelSelection::OnBrowse()
{
    QFileDialog dialog(this, QStringLiteral("Select a label or a directory with label(s)"), m_folder,
        QStringLiteral("Quorvane Files (*.lab*)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A name that does not exist is taken: "selection" picks the folder.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(QStringLiteral("selection"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? name.mid(dot).toUpper() : QString();
    if (extension.startsWith(QStringLiteral(".LAB"))) {
        const QString text = QStringLiteral("File Path:\n%1\nA label file is selected instead of a directory.\n"
                                            "Click Yes to load the label, No to view to the labels within the "
                                            "label's directory.")
                                 .arg(path);
        if (AppMessageBoxText(text, MB_YESNO | MB_ICONQUESTION) == IDYES)
            EndWithPath(path);
    }
    ChangeFolder(FolderOf(path));
}

bool LabelSelection::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel over the thumbnails scrolls them a line a notch.
    if (watched == m_thumbList->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        const int d = delta.y() != 0 ? delta.y() : delta.x();
        m_thumbList->Scroll(Qt::Vertical, d <= 0 ? CThumbList::LineDown : CThumbList::LineUp);
    }
    return QDialog::eventFilter(watched, event);
}

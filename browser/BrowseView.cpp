#include "browser/BrowseView.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QSet>
#include <QStyle>

#include <algorithm>

#include "app/zipimport/ZipImport.h"
#include "browser/FileFindDlg.h"
#include "browser/FileView.h"
#include "browser/Halvane.h"
#include "browser/MainFrame.h"
#include "browser/ShellItem.h"
#include "model/SignData.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"

namespace halvane
{
namespace
{
const int kPathRole = Qt::UserRole;
const int kFilledRole = Qt::UserRole + 1;

CBrowseView::FindRunner& FindHook()
{
    static CBrowseView::FindRunner runner;
    return runner;
}
CBrowseView::ZipChooser& ChooserHook()
{
    static CBrowseView::ZipChooser chooser;
    return chooser;
}
ZipImportRunner& ImportHook()
{
    static ZipImportRunner runner;
    return runner;
}

// The sub-folders of a folder in the tree's order; hidden ones stay out.
std::vector<tagSHELLITEM> SubFolders(const QString& path)
{
    std::vector<tagSHELLITEM> folders;
    for (const QFileInfo& info : QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort))
        folders.push_back(MakeShellItem(info.absoluteFilePath()));
    SortShellItems(folders, 0);
    return folders;
}

bool HasSubFolder(const QString& path)
{
    QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot);
    return it.hasNext();
}

// The name of the file of the folder named so: exactly, else ignoring case.
QString FindFile(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isFile())
        return name;
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return QString();
}

// An MFC-style filter ("text|pattern|text|pattern||") as Qt's name filters.
QString QtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(parts[i].section(QLatin1String(" ("), 0, 0), parts[i + 1]);
    return out.join(QStringLiteral(";;"));
}
}

void CBrowseView::SetFindRunner(FindRunner runner)
{
    FindHook() = std::move(runner);
}
void CBrowseView::SetZipChooser(ZipChooser chooser)
{
    ChooserHook() = std::move(chooser);
}
void SetZipImportRunner(ZipImportRunner runner)
{
    ImportHook() = std::move(runner);
}

bool RunBrowserZipImport(QWidget* parent, const QString& archive, const QString& startFolder, QString& firstFile)
{
    firstFile.clear();
    if (ImportHook())
        return ImportHook()(parent, archive, startFolder, firstFile);
    // The designer's import dialog, with no counter merge and this program's messages.
    CZipImport dialog(parent, false, &ShowBrowserZipMessage);
    dialog.SetArchivePath(archive);
    // The dialog's tree starts at the designer's current folder: this program's stands in for it.
    const QString saved = g_LastTemplatePath;
    g_LastTemplatePath = startFolder;
    const int answer = dialog.DoModal();
    g_LastTemplatePath = saved;
    if (answer != IDOK)
        return false;
    firstFile = dialog.GetFirstFile();
    return !firstFile.isEmpty();
}

void ShowBrowserZipMessage(const tagZIPIMPORTMESSAGE& message)
{
    int id = 61220;
    unsigned type = MB_OK | MB_ICONINFORMATION;
    switch (message.kind) {
    case tagZIPIMPORTMESSAGE::FolderNotShown:
        id = 61221;
        type = MB_OK;
        break;
    case tagZIPIMPORTMESSAGE::FolderNotMade:
        id = 61222;
        type = MB_OK;
        break;
    case tagZIPIMPORTMESSAGE::ImportFailed:
        id = 61219;
        type = MB_OK | MB_ICONWARNING;
        break;
    case tagZIPIMPORTMESSAGE::ImportDone:
        break;
    }
    ShowMessage({ id, LoadResString(id).replace(QLatin1String("%1"), message.insert), type, -1 });
}

CBrowseView::CBrowseView(CMainFrame* frame, QWidget* parent)
    : QTreeWidget(parent)
    , m_frame(frame)
    , m_watcher(new QFileSystemWatcher(this))
{
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &CBrowseView::OnFolderChanged);
    setObjectName(QStringLiteral("browseView"));
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (!item->data(0, kFilledRole).toBool()) {
            CWaitCursor wait;
            FillChildren(item);
        }
    });
    connect(this, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnSelChanged(current); });
}

CBrowseView::~CBrowseView() = default;

QString CBrowseView::ItemPath(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kPathRole).toString() : QString();
}

QString CBrowseView::SelectedPath() const
{
    return ItemPath(currentItem());
}

void CBrowseView::OnInitialUpdate()
{
    if (m_firstUpdate) {
        m_firstUpdate = false;
        QTreeWidgetItem* root = InsertItem(QStringLiteral("/"), QStringLiteral("/"), nullptr);
        FillChildren(root);
        root->setExpanded(true);
        return;
    }
    NavigateTo(g_strLastTemplate.isEmpty() ? QDir::currentPath() : g_strLastTemplate);
}

QTreeWidgetItem* CBrowseView::InsertItem(const QString& path, const QString& name, QTreeWidgetItem* parent, int at)
{
    QTreeWidgetItem* item = nullptr;
    if (parent && at >= 0) {
        // Made in its place: taking a row out and putting it back loses
        // the expanded state the view keeps of the rows around it.
        item = new QTreeWidgetItem;
        parent->insertChild(at, item);
    } else {
        item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    }
    item->setText(0, name);
    item->setData(0, kPathRole, path);
    // One icon for every folder, made once.
    if (m_folderIcon.isNull())
        m_folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    item->setIcon(0, m_folderIcon);
    item->setChildIndicatorPolicy(
        HasSubFolder(path) ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
    return item;
}

void CBrowseView::FillChildren(QTreeWidgetItem* item)
{
    item->setData(0, kFilledRole, true);
    const QString path = ItemPath(item);
    m_filled.insert(path, item);
    m_watcher->addPath(path);
    const std::vector<tagSHELLITEM> folders = SubFolders(path);
    for (const tagSHELLITEM& folder : folders)
        InsertItem(folder.path, folder.name, item);
    if (folders.empty())
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void CBrowseView::UpdateChildren(QTreeWidgetItem* item)
{
    const QString path = ItemPath(item);
    const std::vector<tagSHELLITEM> folders = SubFolders(path);
    // The items of folders that went go first; the rest keep their place
    // (and what they hold and show), and new ones come in between them.
    QSet<QString> present;
    for (const tagSHELLITEM& folder : folders)
        present.insert(folder.path);
    for (int i = item->childCount() - 1; i >= 0; --i) {
        if (QTreeWidgetItem* child = item->child(i); !present.contains(ItemPath(child))) {
            Forget(child);
            delete child;
        }
    }
    // The children left are in the order the folder reads in (one order for
    // every reading), so each new folder is made in its place and no kept
    // item moves: moving one would close it and lose the selection in it.
    QSet<QString> shown;
    for (int i = 0; i < item->childCount(); ++i)
        shown.insert(ItemPath(item->child(i)));
    int at = 0;
    for (const tagSHELLITEM& folder : folders) {
        if (!shown.contains(folder.path))
            InsertItem(folder.path, folder.name, item, at);
        ++at;
    }
    item->setChildIndicatorPolicy(
        folders.empty() ? QTreeWidgetItem::DontShowIndicator : QTreeWidgetItem::ShowIndicator);
}

void CBrowseView::OnFolderChanged(const QString& path)
{
    QTreeWidgetItem* item = m_filled.value(path);
    if (!item)
        return;
    if (!QFileInfo(path).isDir()) {
        // The folder itself went: its parent, when watched, says so too.
        if (QTreeWidgetItem* parent = item->parent(); parent && m_filled.contains(ItemPath(parent)))
            UpdateChildren(parent);
        return;
    }
    UpdateChildren(item);
}

void CBrowseView::Forget(QTreeWidgetItem* item)
{
    for (int i = 0; i < item->childCount(); ++i)
        Forget(item->child(i));
    const QString path = ItemPath(item);
    if (m_filled.value(path) == item) {
        m_filled.remove(path);
        m_watcher->removePath(path);
    }
}

void CBrowseView::Refresh()
{
    CWaitCursor wait;
    // Parents before children, so that a removed folder's items are gone
    // before they would be read.
    QList<QTreeWidgetItem*> pending;
    for (int i = 0; i < topLevelItemCount(); ++i)
        pending << topLevelItem(i);
    while (!pending.isEmpty()) {
        QTreeWidgetItem* item = pending.takeFirst();
        if (!item->data(0, kFilledRole).toBool())
            continue;
        if (QFileInfo(ItemPath(item)).isDir())
            UpdateChildren(item);
        for (int i = 0; i < item->childCount(); ++i)
            pending << item->child(i);
    }
}

QTreeWidgetItem* CBrowseView::FindChildItem(QTreeWidgetItem* item, const QString& name, bool exact)
{
    if (!item)
        return nullptr;
    if (!item->data(0, kFilledRole).toBool())
        FillChildren(item);
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (child->text(0).compare(name, exact ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

void CBrowseView::NavigateTo(const QString& path)
{
    if (path.isEmpty() || topLevelItemCount() == 0)
        return;
    CWaitCursor wait;
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QTreeWidgetItem* current = topLevelItem(0);
    QString file;
    for (int i = 0; i < parts.size(); ++i) {
        // Linux names differ by case: the exact name first.
        QTreeWidgetItem* child = FindChildItem(current, parts[i], true);
        if (!child)
            child = FindChildItem(current, parts[i], false);
        if (child) {
            current = child;
            continue;
        }
        // Only the last part may name a file, and the file system says so.
        if (i + 1 == parts.size()) {
            file = FindFile(ItemPath(current), parts[i]);
            if (!file.isEmpty())
                break;
        }
        return;
    }
    setCurrentItem(current);
    scrollToItem(current);
    if (!file.isEmpty() && m_frame && m_frame->FileView())
        m_frame->FileView()->SelectFile(file);
}

void CBrowseView::OnSelChanged(QTreeWidgetItem* item)
{
    if (!item)
        return;
    CWaitCursor wait;
    const QString path = ItemPath(item);
    if (m_frame && m_frame->FileView())
        m_frame->FileView()->Populate(path);
    if (m_frame) {
        m_frame->SetStatusPath(path);
        m_frame->UpdateCommands();
    }
}

bool CBrowseView::OnUpdateCommand(int id, bool& enabled, bool& checked) const
{
    checked = false;
    const bool shown = m_frame && m_frame->IsTreeShown();
    switch (id) {
    case 101:
        enabled = shown && currentItem() && currentItem()->parent();
        return true;
    case 102:
    case 103:
        enabled = shown;
        return true;
    case 32772:
        enabled = true;
        return true;
    default:
        return false;
    }
}

bool CBrowseView::OnCommand(int id)
{
    switch (id) {
    case 101:
        OnUpOneLevel();
        return true;
    case 102:
        OnProgramFolder();
        return true;
    case 103:
        OnFind();
        return true;
    case 32772:
        OnImportFromZip();
        return true;
    default:
        return false;
    }
}

void CBrowseView::OnUpOneLevel()
{
    if (QTreeWidgetItem* item = currentItem(); item && item->parent()) {
        setCurrentItem(item->parent());
        scrollToItem(item->parent());
    }
}

void CBrowseView::OnProgramFolder()
{
    NavigateTo(CHalvane::GetProgramFolder(false));
}

void CBrowseView::OnFind()
{
    CFileFindDlg dialog(SelectedPath(), this);
    const int answer = FindHook() ? FindHook()(dialog) : dialog.exec();
    if (answer == QDialog::Accepted && !dialog.m_strChosenPath.isEmpty())
        NavigateTo(dialog.m_strChosenPath);
}

void CBrowseView::OnImportFromZip()
{
    QString archive;
    if (ChooserHook()) {
        archive = ChooserHook()(this);
    } else {
        QFileDialog dialog(this, LoadResString(61217), QString(), QtFilter(LoadResString(61218)));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            archive = dialog.selectedFiles().constFirst();
    }
    if (archive.isEmpty())
        return;
    QString first;
    if (RunBrowserZipImport(this, archive, g_strLastTemplate, first) && !first.isEmpty())
        NavigateTo(QFileInfo(first).absolutePath());
}
}

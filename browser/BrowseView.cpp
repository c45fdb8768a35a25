#include "browser/BrowseView.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QSet>
#include <QStyle>

#include <algorithm>

#include "app/icons/CommandIcons.h"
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
const int kPlaceRole = Qt::UserRole + 2;
const int kNetworkRole = Qt::UserRole + 3;
// The hidden sub-folders that a path led through: they stay in the tree.
const int kHiddenShownRole = Qt::UserRole + 4;

ShellPlace PlaceOf(const QTreeWidgetItem* item)
{
    return ShellPlace(item->data(0, kPlaceRole).toInt());
}

// The places whose children are, or include, the sub-folders of their path.
bool IsFolderPlace(ShellPlace place)
{
    return place != ShellPlace::Computer && place != ShellPlace::Network;
}

// What tells one child from another when a branch is read again.
QString EntryKey(ShellPlace place, const QString& path, const QString& name)
{
    return QString::number(int(place)) + QLatin1Char('|') + path + QLatin1Char('|') + name;
}
QString ItemKey(const QTreeWidgetItem* item)
{
    return EntryKey(PlaceOf(item), item->data(0, kPathRole).toString(), item->text(0));
}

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

// The records of the paths, in their order.
std::vector<tagSHELLITEM> ShellItems(const QStringList& paths)
{
    std::vector<tagSHELLITEM> items;
    items.reserve(paths.size());
    for (const QString& path : paths)
        items.push_back(MakeShellItem(path));
    return items;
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
    connect(&CShellNamespace::Instance(), &CShellNamespace::VolumesChanged, this, &CBrowseView::OnVolumesChanged);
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
        tagTREEENTRY desktop;
        desktop.item = MakeShellItem(CShellNamespace::DesktopFolder());
        desktop.item.name = CShellNamespace::PlaceName(ShellPlace::Desktop);
        desktop.place = ShellPlace::Desktop;
        QTreeWidgetItem* root = InsertItem(desktop, nullptr);
        FillChildren(root);
        root->setExpanded(true);
        return;
    }
    NavigateTo(g_strLastTemplate.isEmpty() ? QDir::currentPath() : g_strLastTemplate);
}

std::vector<CBrowseView::tagTREEENTRY> CBrowseView::ChildEntries(const QTreeWidgetItem* item) const
{
    std::vector<tagTREEENTRY> entries;
    const CShellNamespace& shell = CShellNamespace::Instance();
    auto volumeEntries = [&entries](const QList<tagVOLUME>& volumes) {
        for (const tagVOLUME& volume : volumes) {
            tagTREEENTRY entry;
            entry.item.path = volume.mountPoint;
            entry.item.name = volume.name;
            entry.item.folder = entry.item.fileSystem = true;
            entry.item.removable = volume.removable;
            entry.place = ShellPlace::Volume;
            entry.network = volume.network;
            entries.push_back(entry);
        }
    };
    switch (PlaceOf(item)) {
    case ShellPlace::Desktop:
        for (tagSHELLITEM& folder : ShellItems(CShellNamespace::DesktopFolders()))
            entries.push_back({ std::move(folder), ShellPlace::Folder, false });
        for (ShellPlace place : { ShellPlace::Home, ShellPlace::Computer, ShellPlace::Network }) {
            tagTREEENTRY entry;
            if (place == ShellPlace::Home)
                entry.item = MakeShellItem(CShellNamespace::HomeFolder());
            entry.item.name = CShellNamespace::PlaceName(place);
            entry.place = place;
            entries.push_back(entry);
        }
        // Home among the Desktop's folders by name; the computer and the
        // network, no folders of the file system, after them.
        std::sort(entries.begin(), entries.end(),
            [](const tagTREEENTRY& a, const tagTREEENTRY& b) { return ShellItemBefore(a.item, b.item, 0); });
        break;
    case ShellPlace::Computer:
        volumeEntries(shell.ComputerVolumes());
        break;
    case ShellPlace::Network:
        volumeEntries(shell.NetworkVolumes());
        break;
    case ShellPlace::Home:
    case ShellPlace::Volume:
    case ShellPlace::Folder: {
        std::vector<tagSHELLITEM> folders = ShellItems(CShellNamespace::SubFolders(ItemPath(item)));
        // The user's folders that lie elsewhere show among home's own.
        if (PlaceOf(item) == ShellPlace::Home)
            for (const QString& folder : CShellNamespace::UserFoldersApart())
                folders.push_back(MakeShellItem(folder));
        for (const QString& hidden : item->data(0, kHiddenShownRole).toStringList())
            if (QFileInfo(hidden).isDir())
                folders.push_back(MakeShellItem(hidden));
        SortShellItems(folders, 0);
        for (const tagSHELLITEM& folder : folders)
            entries.push_back({ folder, ShellPlace::Folder, false });
        break;
    }
    }
    return entries;
}

QIcon CBrowseView::PlaceIcon(const tagTREEENTRY& entry)
{
    const QStyle::StandardPixmap pixmap = PlacePixmap(entry.place, entry.network, entry.item.removable);
    // One icon of each kind, made once.
    auto it = m_icons.find(int(pixmap));
    if (it == m_icons.end())
        it = m_icons.insert(int(pixmap), style()->standardIcon(pixmap));
    return *it;
}

QTreeWidgetItem* CBrowseView::InsertItem(const tagTREEENTRY& entry, QTreeWidgetItem* parent, int at)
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
    item->setText(0, entry.item.name);
    item->setData(0, kPathRole, entry.item.path);
    item->setData(0, kPlaceRole, int(entry.place));
    item->setData(0, kNetworkRole, entry.network);
    item->setIcon(0, PlaceIcon(entry));
    item->setChildIndicatorPolicy(CShellNamespace::Instance().HasSubFolders(entry.place, entry.item.path, entry.network)
            ? QTreeWidgetItem::ShowIndicator
            : QTreeWidgetItem::DontShowIndicator);
    return item;
}

void CBrowseView::FillChildren(QTreeWidgetItem* item)
{
    item->setData(0, kFilledRole, true);
    const QString path = ItemPath(item);
    if (IsFolderPlace(PlaceOf(item)) && !path.isEmpty()) {
        m_filled.insert(path, item);
        m_watcher->addPath(path);
    }
    const std::vector<tagTREEENTRY> entries = ChildEntries(item);
    for (const tagTREEENTRY& entry : entries)
        InsertItem(entry, item);
    if (entries.empty())
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void CBrowseView::UpdateChildren(QTreeWidgetItem* item)
{
    const std::vector<tagTREEENTRY> entries = ChildEntries(item);
    // The items of entries that went go first; the rest keep their place
    // (and what they hold and show), and new ones come in between them.
    QSet<QString> present;
    for (const tagTREEENTRY& entry : entries)
        present.insert(EntryKey(entry.place, entry.item.path, entry.item.name));
    for (int i = item->childCount() - 1; i >= 0; --i) {
        if (QTreeWidgetItem* child = item->child(i); !present.contains(ItemKey(child))) {
            // A selected folder that went (removed, renamed) leaves the
            // selection to the folder that held it, not to a neighbour.
            for (QTreeWidgetItem* at = currentItem(); at; at = at->parent())
                if (at == child) {
                    setCurrentItem(item);
                    break;
                }
            Forget(child);
            delete child;
        }
    }
    // The children left are in the order the entries read in (one order for
    // every reading), so each new one is made in its place and no kept item
    // moves: moving one would close it and lose the selection in it.
    QSet<QString> shown;
    for (int i = 0; i < item->childCount(); ++i)
        shown.insert(ItemKey(item->child(i)));
    int at = 0;
    for (const tagTREEENTRY& entry : entries) {
        if (!shown.contains(EntryKey(entry.place, entry.item.path, entry.item.name)))
            InsertItem(entry, item, at);
        ++at;
    }
    item->setChildIndicatorPolicy(
        entries.empty() ? QTreeWidgetItem::DontShowIndicator : QTreeWidgetItem::ShowIndicator);
}

void CBrowseView::OnFolderChanged(const QString& path)
{
    const QList<QTreeWidgetItem*> items = m_filled.values(path);
    for (QTreeWidgetItem* item : items) {
        // An earlier item's update may have taken this one away.
        if (!m_filled.contains(path, item))
            continue;
        if (!QFileInfo(path).isDir()) {
            // The folder itself went: its parent, when read, says so too.
            if (QTreeWidgetItem* parent = item->parent(); parent && parent->data(0, kFilledRole).toBool())
                UpdateChildren(parent);
            continue;
        }
        UpdateChildren(item);
    }
}

void CBrowseView::OnVolumesChanged()
{
    QTreeWidgetItem* root = topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        QTreeWidgetItem* place = root->child(i);
        const ShellPlace kind = PlaceOf(place);
        if (kind != ShellPlace::Computer && kind != ShellPlace::Network)
            continue;
        if (place->data(0, kFilledRole).toBool())
            UpdateChildren(place);
        else
            place->setChildIndicatorPolicy(CShellNamespace::Instance().HasSubFolders(kind, QString())
                    ? QTreeWidgetItem::ShowIndicator
                    : QTreeWidgetItem::DontShowIndicator);
    }
}

void CBrowseView::Forget(QTreeWidgetItem* item)
{
    for (int i = 0; i < item->childCount(); ++i)
        Forget(item->child(i));
    const QString path = ItemPath(item);
    if (m_filled.remove(path, item) > 0 && !m_filled.contains(path))
        m_watcher->removePath(path);
}

void CBrowseView::Refresh()
{
    CWaitCursor wait;
    // The volumes first: what goes takes its folders with it.
    CShellNamespace::Instance().Reread();
    // Parents before children, so that a removed folder's items are gone
    // before they would be read.
    QList<QTreeWidgetItem*> pending;
    for (int i = 0; i < topLevelItemCount(); ++i)
        pending << topLevelItem(i);
    while (!pending.isEmpty()) {
        QTreeWidgetItem* item = pending.takeFirst();
        if (!item->data(0, kFilledRole).toBool()) {
            // A folder not read yet shows its expand button as it now has
            // sub-folders or not.
            item->setChildIndicatorPolicy(CShellNamespace::Instance().HasSubFolders(
                                              PlaceOf(item), ItemPath(item), item->data(0, kNetworkRole).toBool())
                    ? QTreeWidgetItem::ShowIndicator
                    : QTreeWidgetItem::DontShowIndicator);
            continue;
        }
        if (!IsFolderPlace(PlaceOf(item)) || QFileInfo(ItemPath(item)).isDir())
            UpdateChildren(item);
        for (int i = 0; i < item->childCount(); ++i)
            pending << item->child(i);
    }
}

QTreeWidgetItem* CBrowseView::ChildByPath(QTreeWidgetItem* item, ShellPlace place, const QString& path)
{
    if (!item)
        return nullptr;
    if (!item->data(0, kFilledRole).toBool())
        FillChildren(item);
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (PlaceOf(child) == place && ItemPath(child) == path)
            return child;
    }
    return nullptr;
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
    // The walk starts at the entry that holds the path.
    const CShellNamespace& shell = CShellNamespace::Instance();
    tagSHELLANCHOR anchor;
    if (!shell.FindAnchor(absolute, anchor))
        return;
    QTreeWidgetItem* root = topLevelItem(0);
    QTreeWidgetItem* current = nullptr;
    switch (anchor.place) {
    case ShellPlace::Home:
        current = ChildByPath(root, ShellPlace::Home, anchor.path);
        break;
    case ShellPlace::Folder:
        current = ChildByPath(
            ChildByPath(root, ShellPlace::Home, CShellNamespace::HomeFolder()), ShellPlace::Folder, anchor.path);
        break;
    default:
        current = ChildByPath(ChildByPath(root, anchor.network ? ShellPlace::Network : ShellPlace::Computer, QString()),
            ShellPlace::Volume, anchor.path);
        break;
    }
    if (!current)
        return;
    const QStringList& parts = anchor.rest;
    QString file;
    for (int i = 0; i < parts.size(); ++i) {
        // Linux names differ by case: the exact name first.
        QTreeWidgetItem* child = FindChildItem(current, parts[i], true);
        if (!child)
            child = FindChildItem(current, parts[i], false);
        if (!child) {
            // A folder made since the branch was read, its news not come yet,
            // or a hidden one: that shows when a path leads through it (the
            // data folder lies in one).
            const QString folder = ItemPath(current) + QLatin1Char('/') + parts[i];
            if (parts[i].startsWith(QLatin1Char('.')) && QFileInfo(folder).isDir()) {
                QStringList hidden = current->data(0, kHiddenShownRole).toStringList();
                hidden << QDir::cleanPath(folder);
                current->setData(0, kHiddenShownRole, hidden);
            }
            UpdateChildren(current);
            child = FindChildItem(current, parts[i], true);
        }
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
    // The folder the operator looks at is read and watched, open or not: a
    // folder made in it gives it its expand button at once.
    if (!item->data(0, kFilledRole).toBool())
        FillChildren(item);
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

#pragma once

#include <QHash>
#include <QTreeWidget>

#include <functional>

class QFileSystemWatcher;

#include "browser/CommandTarget.h"
#include "browser/ShellItem.h"
#include "platform/ShellNamespace.h"

struct tagZIPIMPORTMESSAGE;

namespace halvane
{
class CMainFrame;
class CFileFindDlg;

// The left pane: the Desktop with the user's home folder, the computer with
// its volumes and the network with its mounts below it, then their folders,
// hidden ones left out, each item's children read on its first expansion or
// selection. Selecting a folder fills the file view and shows the path in the
// status bar. Folders made, removed or renamed in a folder whose sub-folders
// were read show at once (the folders read are watched), volumes as they are
// mounted or unmounted, and Refresh reads them all again.
class CBrowseView : public QTreeWidget, public CCommandTarget
{
    Q_OBJECT
public:
    explicit CBrowseView(CMainFrame* frame, QWidget* parent = nullptr);
    ~CBrowseView() override;

    // The first call builds the root; every later one goes to the current
    // label folder (or the current directory when there is none).
    void OnInitialUpdate();
    // Selects the folder of the path and, when its last part names a file,
    // that file in the list. The walk starts at the entry that holds the
    // path (the deepest mount point, or home when that is deeper); a part
    // that cannot be followed stops it with nothing newly selected.
    void NavigateTo(const QString& path);
    // The child of the item named so (exactly, or ignoring case), its
    // children read first; none when it has no such child.
    QTreeWidgetItem* FindChildItem(QTreeWidgetItem* item, const QString& name, bool exact);
    // The path of an item, and of the selected one (empty: none).
    static QString ItemPath(const QTreeWidgetItem* item);
    QString SelectedPath() const;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, bool& enabled, bool& checked) const override;

    // Reads again the children of every folder whose children were read:
    // new folders appear, removed ones go, the others keep their state; the
    // folders not read yet get their expand button as they now have
    // sub-folders or not.
    void Refresh();

    void OnUpOneLevel();
    void OnProgramFolder();
    void OnFind();
    void OnImportFromZip();

    // How the find dialog runs (modal by default); tests drive it.
    using FindRunner = std::function<int(CFileFindDlg& dialog)>;
    static void SetFindRunner(FindRunner runner);
    // The archive the operator picks for an import (an open-file dialog by
    // default); empty when he cancels.
    using ZipChooser = std::function<QString(QWidget* parent)>;
    static void SetZipChooser(ZipChooser chooser);

private:
    // What the tree shows below an item, in its order.
    struct tagTREEENTRY {
        tagSHELLITEM item;
        ShellPlace place = ShellPlace::Folder;
        bool network = false;
    };
    std::vector<tagTREEENTRY> ChildEntries(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* InsertItem(const tagTREEENTRY& entry, QTreeWidgetItem* parent, int at = -1);
    QIcon PlaceIcon(const tagTREEENTRY& entry);
    void FillChildren(QTreeWidgetItem* item);
    // The children of an item whose children were read, made to match what
    // it holds now.
    void UpdateChildren(QTreeWidgetItem* item);
    void OnFolderChanged(const QString& path);
    void OnVolumesChanged();
    // Forgets the items of a subtree that goes away.
    void Forget(QTreeWidgetItem* item);
    void OnSelChanged(QTreeWidgetItem* item);
    // The child of the place and path, the item's children read first.
    QTreeWidgetItem* ChildByPath(QTreeWidgetItem* item, ShellPlace place, const QString& path);

    CMainFrame* m_frame;
    QHash<int, QIcon> m_icons;
    bool m_firstUpdate = true;
    QFileSystemWatcher* m_watcher;
    // The folder items whose children were read, by their folder's path (a
    // folder can show twice: in home and below its volume).
    QMultiHash<QString, QTreeWidgetItem*> m_filled;
};

// The zip import of the browser: the designer's import dialog on the archive,
// its tree at the start folder, no counter merge and this program's messages.
// True when it ended with OK and unpacked a label; firstFile is then the
// first label unpacked. A runner set here takes its place (tests).
using ZipImportRunner
    = std::function<bool(QWidget* parent, const QString& archive, const QString& startFolder, QString& firstFile)>;
void SetZipImportRunner(ZipImportRunner runner);
bool RunBrowserZipImport(QWidget* parent, const QString& archive, const QString& startFolder, QString& firstFile);
// The import dialog's messages in this program's texts (61219 to 61222).
void ShowBrowserZipMessage(const tagZIPIMPORTMESSAGE& message);
}

#pragma once

#include <QHash>
#include <QTreeWidget>

#include <functional>

class QFileSystemWatcher;

#include "browser/CommandTarget.h"

struct tagZIPIMPORTMESSAGE;

namespace halvane
{
class CMainFrame;
class CFileFindDlg;

// The left pane: the folders of the file system from "/", hidden ones left
// out, each folder's children read on its first expansion. Selecting a folder
// fills the file view and shows the path in the status bar. Folders made or
// removed in a folder whose children were read show at once (the folders read
// are watched), and Refresh reads them all again.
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
    // that file in the list. A part that cannot be followed stops the walk
    // with nothing newly selected.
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
    // new folders appear, removed ones go, the others keep their state.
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
    QTreeWidgetItem* InsertItem(const QString& path, const QString& name, QTreeWidgetItem* parent);
    void FillChildren(QTreeWidgetItem* item);
    // The children of a folder whose children were read, made to match the folder.
    void UpdateChildren(QTreeWidgetItem* item);
    void OnFolderChanged(const QString& path);
    // Forgets the items of a subtree that goes away.
    void Forget(QTreeWidgetItem* item);
    void OnSelChanged(QTreeWidgetItem* item);

    CMainFrame* m_frame;
    QIcon m_folderIcon;
    bool m_firstUpdate = true;
    QFileSystemWatcher* m_watcher;
    // The items whose children were read, by their folder's path.
    QHash<QString, QTreeWidgetItem*> m_filled;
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

#pragma once

#include <QMainWindow>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QLabel;
class QSplitter;
class QToolBar;
class QUrl;

namespace halvane
{
class CHalvane;
class CBrowseView;
class CFileView;
class CCommandTarget;

// The browser's one window: a splitter with the folder tree on the left and
// the file view on the right, a toolbar, and a status bar whose pane 110
// shows the selected folder's path.
class CMainFrame : public QMainWindow
{
    Q_OBJECT
public:
    explicit CMainFrame(CHalvane* app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // False when a part of the window could not be made.
    bool IsCreated() const { return m_created; }
    // Shows the window with the show command of the saved placement.
    void ShowAsPlaced();

    QAction* Command(int id) const;
    // Carries a command out: the frame's own first, then the pane with the
    // focus, then the other panes in order (tree, list). False when nothing
    // handles it or it is greyed.
    bool SendCommand(int id);
    // Sets the enabled and checked state of every button and menu item.
    void UpdateCommands();

    // Splits the width between the panes once the window shows: the tree gets
    // the width it had when the program last ended (Halvane.ini, "Explorer"
    // "TreeWidth") or, the first time, half of it and at least enough for
    // folder names; the list the rest. With the tree hidden the list gets all.
    void LayoutPanes();
    void SetStatusPath(const QString& path);
    QLabel* StatusPane(int id) const;
    bool IsTreeShown() const;

    CBrowseView* Tree() const { return m_tree; }
    CFileView* FileView() const { return m_fileView; }
    QSplitter* Splitter() const { return m_splitter; }
    QToolBar* ToolBar() const { return m_toolBar; }
    // The show command the saved placement gave (1 normal, 2 minimised,
    // 3 maximised), or 0 for the default placement.
    int PlacedShowCommand() const { return m_showCommand; }

    // How the home page opens; tests watch it.
    using UrlOpener = std::function<void(const QUrl& url)>;
    static void SetUrlOpener(UrlOpener opener);
    static const char* HomePage();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QAction* MakeAction(int id);
    void SetHandler(int id, std::function<void()> handler);
    void RestorePlacement();
    void SavePlacement();
    void OnToggleExplorer();
    void OnLogOff();
    void OnHomePage();
    void NextPane();
    void OnRefresh();
    std::vector<CCommandTarget*> PanesInOrder() const;

    CHalvane* m_app;
    QSplitter* m_splitter = nullptr;
    CBrowseView* m_tree = nullptr;
    CFileView* m_fileView = nullptr;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_messagePane = nullptr;
    QLabel* m_pathPane = nullptr;
    bool m_splitterMade = false;
    bool m_created = false;
    bool m_layoutDone = false;
    bool m_closeAfterPrint = false;
    int m_showCommand = 0;
    // The tree's width as the operator left it; 0 before he did.
    int m_treeWidth = 0;
    std::map<int, QAction*> m_actions;
    std::map<int, std::function<void()>> m_handlers;
};
}

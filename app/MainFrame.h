#pragma once

#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>

#include <functional>
#include <map>

class CDesignView;
class CElement;
class CSignData;
class QScrollArea;
class QSplitter;
class QToolBar;
class QAction;
class QMenu;

// Makes the widget of a right-pane template (416 settings, 434 print pane,
// the element forms by their numbers) for the element, or none when it cannot.
// The subsystems that own the forms install theirs; until then an empty pane
// of the template's width stands in.
using RightPaneFactory = std::function<QWidget*(int templateId, CElement* element, QWidget* parent)>;
void SetRightPaneFactory(RightPaneFactory factory);

// How a command's menu item and toolbar button look, as its update rule
// decides: enabled or greyed, and for commands with a check mark, checked.
struct CCmdUI {
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    void Enable(bool on) { enabled = on; }
    void SetCheck(bool on)
    {
        checkable = true;
        checked = on;
    }
};
using CommandUpdate = std::function<void(CCmdUI& ui)>;

// The main window: three toolbars, the status bar, and a splitter with the
// design canvas on the left and the pane of the selected element's kind, the
// settings pane or the print pane on the right.
class CMainFrame : public QMainWindow
{
    Q_OBJECT
public:
    explicit CMainFrame(CSignData* document, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The form template of the element's kind (416 for none or any other kind).
    static int TemplateFor(const CElement* element);

    bool ShowElementView(CElement* element);
    bool RefreshElementView();
    void SetPrintMode(bool on);
    void FitRightPane();
    void ShowCursorPosition(int x, int y);
    void ShowZoom(int percent);
    void UncheckSelectTool();
    // Window placement from the profile section "Frame", with the width the
    // operator gave the right column ("PaneWidth"); written at close.
    void RestorePlacement();
    void SavePlacement();
    // The right pane shows the settings pane again with fresh label figures.
    void RefreshSettingsPane();

    // A new label in the window: the document emptied, the settings pane, the
    // canvas's initial update and the untitled name in the title bar.
    bool NewLabel();
    // Opens a label file into the window's document. A file that does not
    // open leaves the label and the window as they were; one that opens but
    // does not read leaves a new untitled label, as NewLabel does. False when
    // the label did not open.
    bool OpenLabel(const QString& path);
    // "crate.labz - Quorvane", or the untitled name for a new label.
    void UpdateTitle();

    CDesignView* GetDesignView() const { return m_designView; }
    QWidget* GetRightPane() const { return m_rightPane; }
    CElement* GetShownElement() const { return m_shownElement; }
    int GetRightTemplate() const { return m_rightTemplate; }
    bool IsPrintMode() const { return m_printMode; }
    QToolBar* MainToolBar() const { return m_mainBar; }
    QToolBar* ToolsToolBar() const { return m_toolsBar; }
    QToolBar* AlignToolBar() const { return m_alignBar; }
    QSplitter* Splitter() const { return m_splitter; }
    QAction* Command(int id) const;
    QLabel* StatusPane(int id) const;
    // Asks to save a modified label; false when the operator cancels.
    bool SaveModified();

    // The command handlers the application installs (new, open, ...).
    void SetCommandHandler(int id, std::function<void()> handler);
    // The recent labels as File menu commands 57616 onwards.
    void SetRecentFiles(const QStringList& paths);
    // Carries out a command as its menu item or button would; false when
    // nothing handles it or its update rule disables it. Every command is
    // followed by the update pass.
    bool SendCommand(int id);
    // The rule that enables, disables or checks a command. A command without
    // one is enabled whenever something handles it.
    void SetCommandUpdate(int id, CommandUpdate update);
    // The update pass: every command's enabled and checked state from
    // CommandState, and the menus greyed in print mode. It runs before a menu
    // opens, after each command, when the right pane changes and when print
    // mode begins or ends; input that changes the selection or the mouse mode
    // without those runs it too.
    void UpdateCommands();
    // The edits of the property pane mark the label as changed.
    void TakePaneEdits();
    // The one answer to whether a command may run now, which menus, toolbars,
    // keys, context menus and SendCommand all take: unhandled commands are
    // off, in print mode every command but those of RunsInPrintMode is off,
    // otherwise the command's rule decides (enabled when it has none).
    CCmdUI CommandState(int id) const;
    // Leaving print mode and the program's exit: the only commands while the
    // print pane shows, whatever menu or key carries them.
    static bool RunsInPrintMode(int id);
    // The menu and toolbar action of a command, made on first use.
    QAction* Action(int id) { return MakeAction(id); }
    // The command's text from the string table, or its number when it has none.
    static QString CommandText(int id);
    // The keys of the commands that have keys, by command: the platform's
    // keys of each (from platformKeys) and the spellings other desktops
    // taught the operators. A key goes to one command only, the command's
    // own spellings first: a platform that also gives a key of one command
    // to another (Ctrl+D to delete) does not make the key ambiguous.
    static std::map<int, QList<QKeySequence>> CommandKeys(
        const std::function<QList<QKeySequence>(QKeySequence::StandardKey)>& platformKeys);
    CSignData* GetDocument() const { return m_document; }
    // The window's title: the label's name, the unsaved-changes mark while
    // the label is modified, and the program's name.
    void SetDocumentTitle(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

signals:
    void FilesDropped(const QStringList& paths);

private:
    QToolBar* MakeToolBar(const QString& name, const std::vector<int>& buttons);
    QAction* MakeAction(int id);
    void InstallKeys();
    void ReplaceRightPane(QWidget* pane);
    QWidget* CreatePane(int templateId, CElement* element);

    CSignData* m_document;
    int m_rightTemplate = 416;
    QSplitter* m_splitter = nullptr;
    CDesignView* m_designView = nullptr;
    QWidget* m_rightPane = nullptr;
    // Holds the right pane and scrolls it when the window is too low for it.
    QScrollArea* m_paneHost = nullptr;
    // The right column's width as the operator dragged it; 0 until then.
    int m_paneWidth = 0;
    QToolBar* m_mainBar = nullptr;
    QToolBar* m_toolsBar = nullptr;
    QToolBar* m_alignBar = nullptr;
    QLabel* m_messagePane = nullptr;
    QLabel* m_positionPane = nullptr;
    QLabel* m_zoomPane = nullptr;
    bool m_clientReady = false;
    // The settings pane the window was made with, not replaced since: until
    // it is first shown it holds nothing a new label would change.
    bool m_firstPane = false;
    bool m_keepFirstPane = false;
    bool m_printMode = false;
    CElement* m_shownElement = nullptr;
    QMenu* m_fileMenu = nullptr;
    QAction* m_exitSeparator = nullptr;
    std::map<int, QAction*> m_actions;
    std::map<int, std::function<void()>> m_handlers;
    std::map<int, CommandUpdate> m_updates;
};

// Whether the main and tools toolbars were visible when print mode began.
extern int g_MainBarWasVisible;
extern int g_ToolsBarWasVisible;

/*
 * Builds the browser's window and routes command ids to whatever can carry them out. Menus,
 * toolbar and shortcuts share one QAction per id, whose trigger goes through SendCommand: the
 * frame's own handler table first, then the two panes. UpdateCommands then brings the enabled and
 * checked states back in line with the window and the panes. The constructor sets up the panes,
 * then the bars, then the handlers, and sets m_created last, which lets commands refresh those
 * states. Pane widths are set once the window is visible; its placement and the tree width are
 * stored when a close goes ahead.
 */
#include "browser/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "app/icons/CommandIcons.h"
#include "app/splash/SplashScreen.h"
#include "browser/AboutDlg.h"
#include "browser/BrowseView.h"
#include "browser/FileView.h"
#include "browser/Halvane.h"
#include "help/HelpSystem.h"
#include "platform/FramePlacement.h"
#include "platform/OutsideUrl.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "users/UserList.h"

namespace halvane
{
namespace
{
const char kHomePage[] = "https://www.brennicor.com";

// A function-local static is constructed on first use, so an opener can be set at any point. It
// stays empty until then, and OnHomePage falls back to OpenOutsideUrl.
CMainFrame::UrlOpener& Opener()
{
    static CMainFrame::UrlOpener opener;
    return opener;
}

const QString kFrameExplorer = QStringLiteral("Explorer");
// The tree's first width shows folder names of about this many characters.
constexpr int kTreeNameChars = 28;

// The toolbar's buttons in order; 0 is a separator.
const std::vector<int> kButtons = { 101, 0, 102, 0, 103, 0, 104, 105, 106, 107, 0, 32772, 0, 57667 };

// The menu texts, as the menu of the window holds them.
QString MenuText(int id)
{
    switch (id) {
    case 32772: return QStringLiteral("Import From Zip...");
    case 437: return QStringLiteral("Log Off...");
    case 57665: return QStringLiteral("E&xit");
    case 59392: return QStringLiteral("&Toolbar");
    case 59393: return QStringLiteral("&Status Bar");
    case 32908: return QStringLiteral("&Explorer");
    case 104: return QStringLiteral("Thumbnails");
    case 105: return QStringLiteral("S&mall Icons");
    case 106: return QStringLiteral("&List");
    case 107: return QStringLiteral("&Details");
    case 32896: return QStringLiteral("&All Files");
    case 32897: return QStringLiteral("Labels &Only");
    case 32771: return QStringLiteral("&Preferences");
    case 103: return QStringLiteral("&Find...");
    case 57667: return QStringLiteral("&Help Topics");
    case 32889: return QStringLiteral("Quorvane &Home Page");
    case 57664: return QStringLiteral("&About Halvane...");
    default: break;
    }
    // Commands of the toolbar only: the tooltip names them.
    const QString text = LoadResString(id);
    // The string holds the status text and the tooltip with a line break between them: "Goes one
    // level up\nUp" gives "Up". A string without a break is used whole.
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    return nl >= 0 ? text.mid(nl + 1) : text;
}
}

void CMainFrame::SetUrlOpener(UrlOpener opener)
{
    Opener() = std::move(opener);
}

const char* CMainFrame::HomePage() { return kHomePage; }

CMainFrame::CMainFrame(CHalvane* app, QWidget* parent)
    : QMainWindow(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("HalvaneWndClass"));
    setWindowTitle(LoadResString(128));
    setWindowIcon(BrowserProgramIcon());
    QApplication::setWindowIcon(windowIcon());
    resize(800, 560);
    // Comes after the resize so that a saved geometry replaces 800 x 560, which stays when none is
    // stored.
    RestorePlacement();

    QMenu* file = menuBar()->addMenu(LoadResString(64901));
    // Id 0 stands for a separator. The casts give both branches the type void, as addAction with
    // an action returns nothing while addSeparator returns one.
    for (int id : { 32772, 437, 0, 57665 })
        id ? (void)file->addAction(MakeAction(id)) : (void)file->addSeparator();
    QMenu* view = menuBar()->addMenu(LoadResString(64902));
    for (int id : { 59392, 59393, 0, 32908, 0, 104, 105, 106, 107, 0, 32896, 32897 })
        id ? (void)view->addAction(MakeAction(id)) : (void)view->addSeparator();
    QMenu* tools = menuBar()->addMenu(LoadResString(64903));
    tools->addAction(MakeAction(103));
    // A command of the menu bar itself.
    menuBar()->addAction(MakeAction(32771));
    QMenu* help = menuBar()->addMenu(LoadResString(64904));
    for (int id : { 57667, 32889, 0, 57664 })
        id ? (void)help->addAction(MakeAction(id)) : (void)help->addSeparator();
    // A pane's state can change without a command being sent, so the states are worked out again
    // just before a menu opens.
    for (QMenu* menu : { file, view, tools, help })
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);

    // The client area: the file view is made first, the tree second, as the
    // tree's set-up reaches for the list.
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_fileView = new CFileView(m_app ? m_app->m_bShowExplorer : 1, m_splitter);
    m_tree = new CBrowseView(this, m_splitter);
    m_fileView->SetTree(m_tree);
    // The close is queued rather than called, so the code that emits the signal has returned
    // before the window starts to go.
    connect(m_fileView, &CFileView::PrintEnded, this, [this] {
        if (m_closeAfterPrint)
            QTimer::singleShot(0, this, [this] { close(); });
    });
    // Both panes joined the splitter when they were made, the list first. Inserting the tree at 0
    // moves it to the left side.
    m_splitter->insertWidget(0, m_tree);
    m_splitter->setChildrenCollapsible(true);
    // A resize goes to the list; the tree keeps its width.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    setCentralWidget(m_splitter);
    // From here on PanesInOrder hands out the panes; until then it returns an empty list.
    m_splitterMade = true;
    m_tree->OnInitialUpdate();

    m_toolBar = new QToolBar(QStringLiteral("Standard"), this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    // Pictures only; the command's text is the tooltip.
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Ids already made for the menus get the same action back, so a button and its menu item are
    // greyed and checked together.
    for (int id : kButtons)
        id ? (void)m_toolBar->addAction(MakeAction(id)) : (void)m_toolBar->addSeparator();
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    m_messagePane = new QLabel(this);
    m_pathPane = new QLabel(this);
    m_pathPane->setObjectName(QStringLiteral("pane110"));
    m_pathPane->setMinimumWidth(150);
    statusBar()->addWidget(m_messagePane);
    statusBar()->addWidget(m_pathPane, 1);

    // An id entered in the handler table belongs to the frame: neither SendCommand nor
    // UpdateCommands asks the panes about it.
    SetHandler(32908, [this] { OnToggleExplorer(); });
    SetHandler(437, [this] { OnLogOff(); });
    SetHandler(32889, [this] { OnHomePage(); });
    SetHandler(57667, [] { CHalvane::WinHelp(); });
    SetHandler(59392, [this] { m_toolBar->setVisible(!m_toolBar->isVisible()); });
    SetHandler(59393, [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
    SetHandler(57665, [this] { close(); });
    // Exit's key, as the designer has it: Ctrl+Q, and the desktop's own when
    // that differs.
    QList<QKeySequence> exitKeys { QKeySequence(Qt::CTRL | Qt::Key_Q) };
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Quit))
        if (!exitKeys.contains(key))
            exitKeys << key;
    // Command gives null for an id without an action; this one exists because the File menu has
    // made it.
    Command(57665)->setShortcuts(exitKeys);
    SetHandler(57664, [this] {
        CAboutDlg about(m_app ? m_app->m_strHelpAboutText : QString(), this);
        about.exec();
    });
    if (m_app && !m_app->m_strWebMenuText.isEmpty())
        Command(32889)->setText(m_app->m_strWebMenuText);
    // UpdateCommands sets a check mark only on checkable actions, so this must precede its first
    // call. The View menu has made all of these ids.
    for (int id : { 59392, 59393, 32908, 104, 105, 106, 107, 32896, 32897 })
        Command(id)->setCheckable(true);

    // F6 and Shift+F6: the next and the previous pane (there are two).
    for (QKeySequence key : { QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6) })
        connect(new QShortcut(key, this), &QShortcut::activated, this, &CMainFrame::NextPane);
    auto* helpKey = new QShortcut(QKeySequence::HelpContents, this);
    connect(helpKey, &QShortcut::activated, this, [] { CHalvane::WinHelp(); });
    // Context help mode, in no menu: the next click asks for the manual.
    SetHandler(57669, [] { HelpSystem::EnterContextHelp(); });
    QList<QKeySequence> whatsThis = QKeySequence::keyBindings(QKeySequence::WhatsThis);
    if (!whatsThis.contains(QKeySequence(Qt::SHIFT | Qt::Key_F1)))
        whatsThis << QKeySequence(Qt::SHIFT | Qt::Key_F1);
    // No menu or button has made this action, so it is made here. MakeAction adds it to the window
    // itself, which is what makes its keys work.
    MakeAction(57669)->setShortcuts(whatsThis);
    // F5 reads the folders and the list again.
    auto* refreshKey = new QShortcut(QKeySequence::Refresh, this);
    connect(refreshKey, &QShortcut::activated, this, &CMainFrame::OnRefresh);
    // A negative stored width becomes 0, which LayoutPanes takes as no width known.
    m_treeWidth = std::max(0, Profile::GetInt(kFrameExplorer, QStringLiteral("TreeWidth"), 0));
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        // A tree dragged shut reports 0. That is not kept, so the last open width survives.
        if (const int width = m_splitter->sizes().value(0); width > 0)
            m_treeWidth = width;
    });

    CSplashScreen::ShowSplashScreen(this);
    m_created = true;
    // The second initial update, the window made: the tree goes to the
    // current folder.
    m_tree->OnInitialUpdate();
    // Does nothing while the window is not visible; the layout then comes with the show event or
    // from ShowAsPlaced.
    LayoutPanes();
    UpdateCommands();
}

CMainFrame::~CMainFrame() = default;

QAction* CMainFrame::MakeAction(int id)
{
    // One action per id: a second request returns the first action, so its trigger is connected
    // once.
    auto it = m_actions.find(id);
    if (it != m_actions.end())
        return it->second;
    auto* action = new QAction(MenuText(id), this);
    action->setObjectName(QStringLiteral("command%1").arg(id));
    action->setData(id);
    action->setIcon(BrowserCommandIcon(id));
    // The string: the status-bar text before the line break, the tooltip after.
    const QString text = LoadResString(id);
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    action->setStatusTip(nl >= 0 ? text.left(nl) : text);
    if (nl >= 0)
        action->setToolTip(text.mid(nl + 1));
    // Greyed until UpdateCommands finds a handler or a pane that enables it.
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, id] {
        // A check mark the click set on a command that did nothing goes back.
        if (!SendCommand(id) && m_created)
            UpdateCommands();
    });
    // Lets the action's shortcuts work in the window even when no menu or toolbar holds it.
    addAction(action);
    m_actions[id] = action;
    return action;
}

QAction* CMainFrame::Command(int id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::SetHandler(int id, std::function<void()> handler)
{
    m_handlers[id] = std::move(handler);
}

std::vector<CCommandTarget*> CMainFrame::PanesInOrder() const
{
    std::vector<CCommandTarget*> panes;
    if (!m_splitterMade)
        return panes;
    // The pane with the focus first, then the others in order (0, 0), (0, 1).
    QWidget* focus = QApplication::focusWidget();
    // With the focus inside the list the order is list, tree; otherwise it is tree, list. The tree
    // needs no test of its own, as it leads by default.
    if (m_fileView && focus && m_fileView->isAncestorOf(focus))
        panes.push_back(m_fileView);
    panes.push_back(m_tree);
    if (panes.front() != m_fileView)
        panes.push_back(m_fileView);
    return panes;
}

bool CMainFrame::SendCommand(int id)
{
    bool enabled = false, checked = false;
    auto own = m_handlers.find(id);
    if (own != m_handlers.end()) {
        // The same condition greys the action in UpdateCommands; it is tested again here because
        // SendCommand can be called directly.
        if (id == 437 && !g_UserList.IsLoginOn())
            return false;
        own->second();
    } else {
        bool done = false;
        // The first pane that knows the id decides. If it reports the command greyed, the search
        // still ends there and the next pane is not asked.
        for (CCommandTarget* pane : PanesInOrder())
            if (pane->OnUpdateCommand(id, enabled, checked)) {
                done = enabled && pane->OnCommand(id);
                break;
            }
        if (!done)
            return false;
    }
    // The window may be on its way out (Shut Down).
    if (m_created)
        UpdateCommands();
    return true;
}

void CMainFrame::UpdateCommands()
{
    for (auto& [id, action] : m_actions) {
        // Both start false, so an id that neither the frame nor a pane knows ends up greyed and
        // unchecked.
        bool enabled = false, checked = false;
        // The bars are tested with isHidden because the constructor calls this before the window
        // shows, when a bar that will appear is not yet visible but not hidden either.
        if (m_handlers.count(id)) {
            enabled = true;
            if (id == 437)
                enabled = g_UserList.IsLoginOn();
            else if (id == 59392)
                checked = m_toolBar && !m_toolBar->isHidden();
            else if (id == 59393)
                checked = !statusBar()->isHidden();
            else if (id == 32908)
                checked = IsTreeShown();
        } else {
            for (CCommandTarget* pane : PanesInOrder())
                if (pane->OnUpdateCommand(id, enabled, checked))
                    break;
        }
        action->setEnabled(enabled);
        // setChecked does not emit triggered, so setting the mark here does not send the command
        // again.
        if (action->isCheckable())
            action->setChecked(checked);
    }
}

bool CMainFrame::IsTreeShown() const
{
    // Bit 8 means hidden: mode 3 is details with the tree, mode 11 is details without it.
    return m_fileView && !(m_fileView->m_nViewMode & 8);
}

void CMainFrame::LayoutPanes()
{
    // Before the window shows, the splitter has no width of its own yet: a
    // layout then would leave the tree a sliver.
    if (!m_splitterMade || !isVisible() || m_splitter->width() <= 0 || m_splitter->height() <= 0)
        return;
    // Example: width 806 and handle 6 leave 800. With no kept width, characters of 7 and an
    // indentation of 20 need 7 * 28 + 20 * 3 = 256, so the tree gets max(400, 256) = 400 and the
    // list 400. A kept width of 900 is cut to 800.
    const int usable = std::max(0, m_splitter->width() - m_splitter->handleWidth());
    int tree = 0;
    if (IsTreeShown()) {
        const int names = m_tree->fontMetrics().averageCharWidth() * kTreeNameChars + m_tree->indentation() * 3;
        tree = std::min(usable, m_treeWidth > 0 ? m_treeWidth : std::max(usable / 2, names));
    }
    m_splitter->setSizes({ tree, usable - tree });
    // Keeps the show event and ShowAsPlaced from laying out again over a width the operator has
    // since dragged.
    m_layoutDone = true;
}

void CMainFrame::OnRefresh()
{
    // The tree goes first, since the list is filled from the folder selected in it.
    m_tree->Refresh();
    m_fileView->Refresh();
}

void CMainFrame::SetStatusPath(const QString& path)
{
    m_pathPane->setText(path);
}

QLabel* CMainFrame::StatusPane(int id) const
{
    return id == 110 ? m_pathPane : id == 0 ? m_messagePane : nullptr;
}

void CMainFrame::OnToggleExplorer()
{
    // Flips only the tree bit, so the view kind and the all-files bit stay: 3 becomes 11, then 3
    // again.
    m_fileView->m_nViewMode ^= 8;
    LayoutPanes();
}

void CMainFrame::OnLogOff()
{
    // Shut Down on the dialog ends the program, with its settings saved.
    if (!g_UserList.Login(true)) {
        // SendCommand looks at this after the handler returns and then leaves the actions alone.
        // The close is queued so that the command has finished before it runs.
        m_created = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void CMainFrame::OnHomePage()
{
    const QString address = m_app && !m_app->m_strWebURL.isEmpty() ? m_app->m_strWebURL : QString::fromLatin1(kHomePage);
    // Completes an address written without a scheme, as one from the OEM file may be.
    const QUrl url = QUrl::fromUserInput(address);
    if (Opener())
        Opener()(url);
    else
        OpenOutsideUrl(url);
}

void CMainFrame::NextPane()
{
    QWidget* focus = QApplication::focusWidget();
    // isAncestorOf does not count the widget itself, hence the separate test for the tree. Focus
    // outside both panes goes to the tree.
    QWidget* next = focus && m_tree->isAncestorOf(focus) ? static_cast<QWidget*>(m_fileView)
        : focus == m_tree ? static_cast<QWidget*>(m_fileView)
                          : static_cast<QWidget*>(m_tree);
    // A hidden tree cannot usefully take the focus, so the list gets it even if it had it already.
    if (next == m_tree && !IsTreeShown())
        next = m_fileView;
    next->setFocus(Qt::ShortcutFocusReason);
}

void CMainFrame::RestorePlacement()
{
    const auto placement = ReadFramePlacement(QStringLiteral("Frame"), style()->pixelMetric(QStyle::PM_LargeIconSize));
    if (!placement)
        return;
    const QRect& rect = placement->geometry;
    // A stored width or height of 0 or less is raised to 1.
    setGeometry(rect.x(), rect.y(), std::max(1, rect.width()), std::max(1, rect.height()));
    // Only remembered here; ShowAsPlaced applies it. Without a stored placement it stays 0, which
    // shows the window normally.
    m_showCommand = placement->status;
}

void CMainFrame::ShowAsPlaced()
{
    switch (m_showCommand) {
    case 2:
    case 6:
    case 7:
        showMinimized();
        break;
    case 3:
        showMaximized();
        break;
    default:
        show();
        break;
    }
    if (!m_layoutDone)
        LayoutPanes();
}

void CMainFrame::SavePlacement()
{
    const int status = isMaximized() ? 3 : isMinimized() ? 2 : 1;
    // For a maximised or minimised window the normal rectangle is stored, so that restoring it
    // later gives back the former size.
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    // With the tree hidden or dragged shut, the splitter's 0 is ignored and the last open width is
    // stored.
    if (const int tree = m_splitter->sizes().value(0); IsTreeShown() && tree > 0)
        m_treeWidth = tree;
    Profile::BeginBatch();
    WriteFramePlacement(QStringLiteral("Frame"), status, normal);
    if (m_treeWidth > 0)
        Profile::WriteInt(kFrameExplorer, QStringLiteral("TreeWidth"), m_treeWidth);
    Profile::CommitBatch();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The window stays while it waits for a print run of the designer, and
    // closes when the run has ended.
    if (CFileView::IsPrinting()) {
        // The PrintEnded connection made in the constructor reads this flag and closes the window
        // then.
        m_closeAfterPrint = true;
        event->ignore();
        return;
    }
    SavePlacement();
    // Exit runs through SendCommand, which would otherwise refresh the actions of a window that is
    // closing.
    m_created = false;
    QMainWindow::closeEvent(event);
}

bool CMainFrame::event(QEvent* event)
{
    // The base class result is returned unchanged: the layout is an addition and does not consume
    // the event.
    const bool result = QMainWindow::event(event);
    // The first showing with a size lays the panes out once.
    if (event->type() == QEvent::Show && !m_layoutDone)
        LayoutPanes();
    return result;
}
}

#include "app/MainFrame.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>

#include "app/core/Quorvane.h"
#include "app/icons/CommandIcons.h"
#include "app/splash/SplashScreen.h"
#include "barcode/Barcode.h"
#include "design/DesignView.h"
#include "design/ElementView.h"
#include "design/FieldEntry.h"
#include "design/Tab.h"
#include "design/core/GuideCtrl.h"
#include "help/HelpSystem.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Image.h"
#include "model/SignData.h"
#include "model/UndoCtrl.h"
#include "platform/FramePlacement.h"
#include "platform/MessageBox.h"
#include "platform/OutsideUrl.h"
#include "platform/PictureWork.h"
#include "platform/Profile.h"
#include "platform/SessionEnd.h"
#include "platform/StringTable.h"
#include "printing/ui/PrintView.h"
#include "variables/LocaleNumber.h"
#include "variables/VariableList.h"

int g_MainBarWasVisible = 1;
int g_ToolsBarWasVisible = 1;

namespace
{
RightPaneFactory& Factory()
{
    static RightPaneFactory factory;
    return factory;
}

const std::vector<int> kMainButtons
    = { 57600, 57601, 57603, 0, 32911, 32912, 0, 32847, 0, 32933, 0, 57635, 57634, 57637, 0, 57643, 57644, 0, 32783,
          32782, 32780, 32781, 0, 32842, 0, 32877, 0, 32784, 32785, 32795, 0, 32801, 32800, 0, 32942, 0, 57667 };
const std::vector<int> kToolsButtons = { 32775, 0, 32776, 32777, 32789, 435, 32848, 32799, 32930, 0, 32922, 461 };
const std::vector<int> kAlignButtons = { 32818, 32819, 32820, 32821, 0, 32824, 32823, 0, 32813, 32814, 0, 32825, 32826,
    32827, 0, 32828, 32829, 0, 32854, 32855 };
// The home page of the product, when the OEM file names none.
const char kHomePage[] = "https://www.brennicor.com";
// A web page of the Help menu; without a browser the operator is told so.
void OpenWebPage(const QUrl& url)
{
    if (!OpenOutsideUrl(url))
        AppMessageBoxText(FormatResString(64753, { url.toString() }), MB_OK | MB_ICONWARNING);
}
// The templates whose forms carry the two-page tab control.
bool HasTabControl(const CElement* element)
{
    const int kind = element->GetKind();
    if (kind == kKindText || kind == kKindPicture)
        return true;
    if (kind != kKindBarcode)
        return false;
    const auto* barcode = dynamic_cast<const CBarcode*>(element);
    const int symbology = barcode ? barcode->GetSymbologyRow() : -1;
    for (int own : { 24, 27, 28, 30, 31, 32 })
        if (symbology == own)
            return false;
    return true;
}
}

void SetRightPaneFactory(RightPaneFactory factory)
{
    Factory() = std::move(factory);
}

CMainFrame::CMainFrame(CSignData* document, QWidget* parent)
    : QMainWindow(parent)
    , m_document(document)
{
    setObjectName(QStringLiteral("QuorvaneWndClass"));
    setWindowTitle(LoadResString(57344));
    setWindowIcon(ProgramIcon());
    // Dialogs without an icon of their own show the program's.
    QApplication::setWindowIcon(windowIcon());
    setAcceptDrops(true);

    QMenu* file = menuBar()->addMenu(LoadResString(59000));
    m_fileMenu = file;
    for (int id : { 57600, 57601, 476, 57603, 57604 })
        file->addAction(MakeAction(id));
    m_exitSeparator = file->addSeparator();
    file->addAction(MakeAction(32904));
    file->addAction(MakeAction(57665));
    QMenu* edit = menuBar()->addMenu(LoadResString(59004));
    for (int id : { 57643, 57644, 0, 57635, 57634, 57637, 32784, 32795, 0, 57642 })
        id ? (void)edit->addAction(MakeAction(id)) : (void)edit->addSeparator();
    QMenu* view = menuBar()->addMenu(LoadResString(59001));
    for (int id : { 32783, 32782, 0, 32796, 32805, 0, 32816, 32811, 32815, 32899, 0, 32802, 32812, 32803, 0, 32847 })
        id ? (void)view->addAction(MakeAction(id)) : (void)view->addSeparator();
    // The label's stock and printer, its data source, and the preferences.
    const std::pair<int, std::vector<int>> setupMenus[]
        = { { 64750, { 32867, 32877, 0, 32842, 32845, 32846, 0, 32925, 32949, 0, 32945 } },
              { 64751, { 32933, 32852, 0, 32941, 32865, 32866, 0, 32907, 0, 32853, 32873 } },
              { 64752, { 32834, 32835, 32836, 32838, 32849, 32841, 32943, 40012, 40011 } } };
    for (const auto& [title, ids] : setupMenus) {
        QMenu* menu = menuBar()->addMenu(LoadResString(title));
        for (int id : ids)
            id ? (void)menu->addAction(MakeAction(id)) : (void)menu->addSeparator();
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
    }
    QMenu* help = menuBar()->addMenu(LoadResString(59002));
    for (int id : { 57667, 57666, 0, 32946, 0, 32889, 473, 32940, 0, 57664 })
        id ? (void)help->addAction(MakeAction(id)) : (void)help->addSeparator();
    for (QMenu* menu : { file, edit, view, help })
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);

    m_mainBar = MakeToolBar(QStringLiteral("main"), kMainButtons);
    m_toolsBar = MakeToolBar(QStringLiteral("tools"), kToolsButtons);
    m_alignBar = MakeToolBar(QStringLiteral("alignment"), kAlignButtons);
    addToolBar(Qt::TopToolBarArea, m_mainBar);
    addToolBar(Qt::LeftToolBarArea, m_toolsBar);
    addToolBar(Qt::BottomToolBarArea, m_alignBar);
    m_toolsBar->setOrientation(Qt::Vertical);
    Command(32775)->setCheckable(true);
    Command(32775)->setChecked(true);
    for (int id : { 32796, 32805 })
        Command(id)->setCheckable(true);
    Command(32796)->setChecked(true);
    Command(32805)->setChecked(true);

    m_messagePane = new QLabel(this);
    m_positionPane = new QLabel(this);
    m_zoomPane = new QLabel(this);
    m_positionPane->setObjectName(QStringLiteral("pane32878"));
    m_zoomPane->setObjectName(QStringLiteral("pane32882"));
    m_positionPane->setMinimumWidth(80);
    m_zoomPane->setMinimumWidth(40);
    statusBar()->addWidget(m_messagePane, 1);
    statusBar()->addPermanentWidget(m_positionPane);
    statusBar()->addPermanentWidget(m_zoomPane);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    m_designView = new CDesignView(m_splitter);
    m_splitter->addWidget(m_designView);
    // A form taller than the window scrolls rather than laying its rows over
    // one another.
    m_paneHost = new QScrollArea(m_splitter);
    m_paneHost->setObjectName(QStringLiteral("rightPaneHost"));
    m_paneHost->setFrameShape(QFrame::NoFrame);
    m_paneHost->setWidgetResizable(true);
    m_splitter->addWidget(m_paneHost);
    m_rightPane = CreatePane(416, nullptr);
    if (m_rightPane)
        m_paneHost->setWidget(m_rightPane);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    // The width the operator drags the right column to is kept.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { m_paneWidth = m_splitter->sizes().value(1); });
    setCentralWidget(m_splitter);
    m_rightTemplate = 416;
    m_clientReady = m_rightPane != nullptr;
    m_firstPane = m_clientReady;
    // The zoom, the tools, editing, the label and print mode are the canvas's.
    m_designView->InstallCommands(this);
    InstallKeys();

    SetCommandHandler(32796, [this] {
        m_toolsBar->setVisible(!m_toolsBar->isVisible());
        Command(32796)->setChecked(m_toolsBar->isVisible());
    });
    SetCommandHandler(32805, [this] {
        m_alignBar->setVisible(!m_alignBar->isVisible());
        Command(32805)->setChecked(m_alignBar->isVisible());
    });
    SetCommandHandler(57665, [this] { close(); });
    // Help topics: the manual at its default topic, as every help request.
    SetCommandHandler(57667, [] { CQuorvane::WinHelp(0); });
    // Context help mode: the next click, on whatever it falls, asks for the
    // manual as every help request does.
    SetCommandHandler(57669, [] { HelpSystem::EnterContextHelp(); });
    SetCommandHandler(
        32889, [] { OpenWebPage(QUrl(theApp.WebURL.isEmpty() ? QString::fromLatin1(kHomePage) : theApp.WebURL)); });
    SetCommandHandler(
        473, [] { OpenWebPage(QUrl(QString::fromLatin1(kHomePage) + QStringLiteral("/video-tutorials"))); });
    SetCommandHandler(32940, [] { OpenWebPage(QUrl(QString::fromLatin1(kHomePage) + QStringLiteral("/editions"))); });
    if (!theApp.WebMenuText.isEmpty())
        Command(32889)->setText(theApp.WebMenuText);
    SetDocumentTitle(LoadResString(59003));
    if (m_document)
        m_document->SetModifiedObserver([this](bool modified) { setWindowModified(modified); });
    // A form's edit is in the element as the operator makes it; the label
    // counts as changed once the operator moves on from the field.
    connect(qApp, &QApplication::focusChanged, this, &CMainFrame::TakePaneEdits);
    qApp->installEventFilter(this);
    CSplashScreen::ShowSplashScreen(this);
}

CMainFrame::~CMainFrame()
{
    qApp->removeEventFilter(this);
    if (m_document)
        m_document->SetModifiedObserver(nullptr);
    if (m_designView)
        m_designView->DetachFrame();
}

std::map<int, QList<QKeySequence>> CMainFrame::CommandKeys(
    const std::function<QList<QKeySequence>(QKeySequence::StandardKey)>& platformKeys)
{
    const struct {
        int id;
        QKeySequence::StandardKey standard;
        QList<QKeySequence> own;
    } keys[] = { { 57600, QKeySequence::New, {} }, { 57601, QKeySequence::Open, {} }, { 57603, QKeySequence::Save, {} },
        { 32847, QKeySequence::Print, {} }, { 57665, QKeySequence::Quit, { QKeySequence(Qt::CTRL | Qt::Key_Q) } },
        { 57643, QKeySequence::Undo, { QKeySequence(Qt::CTRL | Qt::Key_Z) } },
        { 57644, QKeySequence::Redo,
            { QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z) } },
        { 57635, QKeySequence::Cut, { QKeySequence(Qt::CTRL | Qt::Key_X) } },
        { 57634, QKeySequence::Copy, { QKeySequence(Qt::CTRL | Qt::Key_C) } },
        { 57637, QKeySequence::Paste, { QKeySequence(Qt::CTRL | Qt::Key_V) } },
        { 32795, QKeySequence::UnknownKey, { QKeySequence(Qt::CTRL | Qt::Key_D) } },
        { 32784, QKeySequence::Delete, { QKeySequence(Qt::Key_Delete) } },
        { 57642, QKeySequence::SelectAll, { QKeySequence(Qt::CTRL | Qt::Key_A) } },
        { 57669, QKeySequence::WhatsThis, { QKeySequence(Qt::SHIFT | Qt::Key_F1) } } };
    std::map<int, QList<QKeySequence>> result;
    std::map<QKeySequence, int> owner;
    const auto claim = [&](int id, const QKeySequence& key) {
        if (key.isEmpty() || owner.count(key))
            return;
        owner[key] = id;
        result[id] << key;
    };
    for (const auto& key : keys)
        for (const QKeySequence& own : key.own)
            claim(key.id, own);
    for (const auto& key : keys)
        if (key.standard != QKeySequence::UnknownKey)
            for (const QKeySequence& platform : platformKeys(key.standard))
                claim(key.id, platform);
    return result;
}

void CMainFrame::InstallKeys()
{
    for (const auto& [id, sequences] : CommandKeys(QKeySequence::keyBindings))
        Action(id)->setShortcuts(sequences);
    // Context help is in no menu: its key belongs to the window. So does
    // Exit's: print mode greys the menus, and a greyed menu's keys are dead,
    // but Exit runs in print mode.
    addAction(Command(57669));
    addAction(Command(57665));
    // Delete and select all are text keys too: they reach the label only
    // while the canvas has the focus, so that a form's fields keep them.
    for (int id : { 32784, 57642 }) {
        Command(id)->setShortcutContext(Qt::WidgetShortcut);
        m_designView->addAction(Command(id));
    }
}

void CMainFrame::SetDocumentTitle(const QString& name)
{
    setWindowTitle(name + QStringLiteral("[*] - ") + LoadResString(57344));
    setWindowModified(m_document && m_document->IsModified());
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Qt looks a key up among the enabled commands only: for a command's key,
    // a state that changed since the last update pass (a form's edit in the
    // history, the clipboard) is brought up to date first. Other keys, typing
    // above all, leave the pass alone.
    if (event->type() == QEvent::ShortcutOverride)
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == this) {
            const QKeySequence key(static_cast<QKeyEvent*>(event)->keyCombination());
            for (const auto& [id, action] : m_actions)
                if (action->shortcuts().contains(key)) {
                    UpdateCommands();
                    break;
                }
        }
    return QMainWindow::eventFilter(watched, event);
}

QString CMainFrame::CommandText(int id)
{
    const QString text = LoadResString(id);
    return text.isEmpty() ? QString::number(id) : text;
}

QAction* CMainFrame::MakeAction(int id)
{
    auto it = m_actions.find(id);
    if (it != m_actions.end())
        return it->second;
    QAction* action = new QAction(CommandText(id), this);
    action->setObjectName(QStringLiteral("command%1").arg(id));
    action->setData(id);
    // One picture for the toolbar button and every menu item of the command.
    action->setIcon(CommandIcon(id));
    // A command is enabled once something carries it out.
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, id] { SendCommand(id); });
    m_actions[id] = action;
    return action;
}

QToolBar* CMainFrame::MakeToolBar(const QString& name, const std::vector<int>& buttons)
{
    auto* bar = new QToolBar(name, this);
    bar->setObjectName(name + QStringLiteral("ToolBar"));
    // Pictures only, the command's text as the tooltip. The drawings are on a
    // 16-pixel grid: 24 pixels is one and a half of it, and twice that on a
    // high-density screen.
    bar->setIconSize(QSize(24, 24));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (int id : buttons) {
        if (id == 0)
            bar->addSeparator();
        else
            bar->addAction(MakeAction(id));
    }
    return bar;
}

QAction* CMainFrame::Command(int id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QLabel* CMainFrame::StatusPane(int id) const
{
    return id == 32878 ? m_positionPane : id == 32882 ? m_zoomPane : id == 0 ? m_messagePane : nullptr;
}

void CMainFrame::SetCommandHandler(int id, std::function<void()> handler)
{
    QAction* action = MakeAction(id);
    m_handlers[id] = std::move(handler);
    action->setEnabled(CommandState(id).enabled);
}

void CMainFrame::SetRecentFiles(const QStringList& paths)
{
    for (int i = 0; i < 16; ++i)
        if (QAction* action = Command(57616 + i))
            m_fileMenu->removeAction(action);
    for (int i = 0; i < paths.size() && i < 16; ++i) {
        QAction* action = MakeAction(57616 + i);
        action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(paths[i])));
        m_fileMenu->insertAction(m_exitSeparator, action);
    }
}

bool CMainFrame::SendCommand(int id)
{
    auto it = m_handlers.find(id);
    if (it == m_handlers.end() || !it->second || !CommandState(id).enabled)
        return false;
    // A command works on what the operator typed into a field of the form as
    // leaving the field would have it read; one the field refuses keeps the
    // command from running.
    if (!CFieldEntry::EndFocused())
        return false;
    TakePaneEdits();
    // The handler may replace itself; it runs from a copy.
    const std::function<void()> handler = it->second;
    handler();
    UpdateCommands();
    return true;
}

void CMainFrame::SetCommandUpdate(int id, CommandUpdate update)
{
    MakeAction(id);
    m_updates[id] = std::move(update);
}

bool CMainFrame::RunsInPrintMode(int id)
{
    return id == 32809 || id == 57665;
}

CCmdUI CMainFrame::CommandState(int id) const
{
    CCmdUI ui;
    const auto handler = m_handlers.find(id);
    ui.enabled = handler != m_handlers.end() && handler->second;
    const auto update = m_updates.find(id);
    if (ui.enabled && update != m_updates.end() && update->second)
        update->second(ui);
    // Behind the print pane the elements hold the values being printed: a
    // command that reached the label now would keep them in the design.
    if (m_printMode && !RunsInPrintMode(id))
        ui.enabled = false;
    return ui;
}

void CMainFrame::TakePaneEdits()
{
    if (m_document && g_UndoCtrl.TakePaneChange())
        m_document->SetModifiedFlag(true);
}

void CMainFrame::UpdateCommands()
{
    TakePaneEdits();
    for (const auto& [id, action] : m_actions) {
        const CCmdUI ui = CommandState(id);
        action->setEnabled(ui.enabled);
        if (ui.checkable) {
            action->setCheckable(true);
            action->setChecked(ui.checked);
        }
    }
    // A menu is greyed through its own widget, never through its title's
    // action: Qt enables that action again whenever the window is enabled
    // again, as after every progress window, which disables its owner.
    for (QAction* title : menuBar()->actions())
        if (QMenu* menu = title->menu())
            menu->setEnabled(!m_printMode);
}

int CMainFrame::TemplateFor(const CElement* element)
{
    if (!element)
        return 416;
    switch (element->GetKind()) {
    case kKindLine:
        return 328;
    case kKindBox:
        return 329;
    case kKindText:
        return 330;
    case kKindPicture:
        return 337;
    case kKindSymbol:
        return 376;
    case kKindArcText:
        return 462;
    case kKindRegion:
        return 339;
    case kKindBarcode: {
        const auto* barcode = dynamic_cast<const CBarcode*>(element);
        switch (barcode ? barcode->GetSymbologyRow() : -1) {
        case 24:
            return 441;
        case 27:
            return 442;
        case 28:
            return 451;
        case 30:
            return 463;
        case 31:
            return 465;
        case 32:
            return 536;
        default:
            return 335;
        }
    }
    default:
        return 416;
    }
}

QWidget* CMainFrame::CreatePane(int templateId, CElement* element)
{
    if (Factory())
        return Factory()(templateId, element, m_paneHost);
    auto* pane = new QWidget(m_paneHost);
    pane->setObjectName(QStringLiteral("pane%1").arg(templateId));
    pane->setMinimumWidth(templateId == 434 ? 320 : 260);
    return pane;
}

void CMainFrame::ReplaceRightPane(QWidget* pane)
{
    if (m_designView)
        m_designView->KeepZoomThroughPaneChange();
    m_firstPane = false;
    if (m_rightPane) {
        // A form whose element has left the label (a label was opened over
        // it) applies nothing as it goes: the focus leaving its field would
        // otherwise have a list choose a value for the element no longer
        // there. Its entries go unread as well (CFieldEntry::Readable).
        QList<CElementView*> forms = m_rightPane->findChildren<CElementView*>();
        if (auto* form = qobject_cast<CElementView*>(m_rightPane))
            forms << form;
        if (std::any_of(forms.begin(), forms.end(),
                [](const CElementView* form) { return form->GetElement() && !form->ElementOnLabel(); })) {
            m_rightPane->blockSignals(true);
            for (QWidget* widget : m_rightPane->findChildren<QWidget*>())
                widget->blockSignals(true);
        }
        m_paneHost->takeWidget();
        m_rightPane->hide();
        m_rightPane->deleteLater();
        m_rightPane->setParent(nullptr);
    }
    m_rightPane = pane;
    if (pane) {
        m_paneHost->setWidget(pane);
        pane->show();
    }
}

bool CMainFrame::ShowElementView(CElement* element)
{
    if (!m_clientReady)
        return false;
    // The pane follows the selection: the commands' states follow it too.
    UpdateCommands();
    if (element && element == m_shownElement) {
        if (HasTabControl(element) && m_rightPane)
            if (auto* tab = m_rightPane->findChild<CTab*>())
                tab->Reselect();
        return true;
    }
    if (!element && m_keepFirstPane) {
        g_UndoCtrl.WatchElement(nullptr);
        FitRightPane();
        return true;
    }
    ReplaceRightPane(nullptr);
    g_UndoCtrl.WatchElement(nullptr);
    int templateId = 416;
    CElement* formElement = nullptr;
    if (element) {
        templateId = TemplateFor(element);
        if (templateId != 416)
            formElement = element;
    }
    QWidget* pane = CreatePane(templateId, formElement);
    if (!pane) {
        m_shownElement = nullptr;
        return false;
    }
    ReplaceRightPane(pane);
    m_rightTemplate = templateId;
    m_shownElement = element;
    // What filling the form did to the element is not the operator's edit.
    g_UndoCtrl.WatchElement(element);
    // The column takes the new form's width at once, not at the next resize.
    FitRightPane();
    return true;
}

bool CMainFrame::RefreshElementView()
{
    CElement* element = m_shownElement;
    m_shownElement = nullptr;
    return ShowElementView(element);
}

void CMainFrame::RefreshSettingsPane()
{
    if (m_rightTemplate == 416 && !m_printMode)
        RefreshElementView();
}

bool CMainFrame::NewLabel()
{
    // A start makes its first label right after the window. The settings pane
    // the window was made with shows the printer and the stock, which a new
    // label leaves as they are, and has drawn no preview yet: it stays,
    // where making it again, twice, was a tenth of a start. Any other pane
    // goes before the old label's elements do, and comes anew with the label.
    const bool keep = m_firstPane && !m_shownElement && m_rightPane && !m_rightPane->isVisible();
    if (!keep)
        ShowElementView(nullptr);
    if (!m_document->OnNewDocument())
        return false;
    m_keepFirstPane = keep;
    m_designView->OnInitialUpdate();
    m_keepFirstPane = false;
    UpdateTitle();
    return true;
}

bool CMainFrame::OpenLabel(const QString& path)
{
    // The label's pictures, the stock's background and, in print mode, the
    // print pane's are read within one allowance and named in one message.
    const CPictureWork pictures(&CImage::ReportUnreadablePictures);
    if (!m_document->OnOpenDocument(path)) {
        // A read that failed emptied the label: the window then shows a new
        // untitled label, not the title, form or settings of the one before.
        if (m_document->LastOpenReplacedLabel())
            NewLabel();
        return false;
    }
    // What the read changed (a file located elsewhere) is the label's to
    // keep; taking the label into the window changes nothing of it.
    const bool changedByRead = m_document->IsModified();
    ShowElementView(nullptr);
    m_designView->OnInitialUpdate();
    if (!CQuorvane::m_printMode) {
        m_designView->OnLabelLoaded();
        m_document->SetModifiedFlag(changedByRead);
    }
    UpdateTitle();
    return true;
}

void CMainFrame::UpdateTitle()
{
    const QString path = m_document->GetPathName();
    SetDocumentTitle(path.isEmpty() ? LoadResString(59003) : QFileInfo(path).fileName());
}

void CMainFrame::SetPrintMode(bool on)
{
    if (on) {
        g_MainBarWasVisible = !m_mainBar->isHidden();
        g_ToolsBarWasVisible = !m_toolsBar->isHidden();
        m_mainBar->hide();
        m_toolsBar->hide();
        // A click on the print pane beside its fields leaves the keys where
        // they were; the area around it would take them and lose a scanned code.
        m_paneHost->setFocusPolicy(Qt::NoFocus);
        ReplaceRightPane(CreatePane(434, nullptr));
        m_rightTemplate = 434;
        m_printMode = true;
        // In place, the pane sets itself up on its second initial update.
        if (auto* view = qobject_cast<CPrintView*>(m_rightPane))
            view->OnInitialUpdate();
    } else {
        // The pane goes away later; its print mode ends now.
        if (auto* view = qobject_cast<CPrintView*>(m_rightPane))
            view->EndPrintMode();
        m_mainBar->setVisible(g_MainBarWasVisible);
        m_toolsBar->setVisible(g_ToolsBarWasVisible);
        m_paneHost->setFocusPolicy(Qt::StrongFocus);
        if (m_clientReady) {
            if (QWidget* pane = CreatePane(416, nullptr)) {
                ReplaceRightPane(pane);
                m_rightTemplate = 416;
                m_shownElement = nullptr;
            }
        }
        m_printMode = false;
    }
    Command(32847)->setChecked(on);
    UpdateCommands();
    FitRightPane();
}

void CMainFrame::FitRightPane()
{
    if (!m_clientReady || !m_rightPane || !m_splitter)
        return;
    const QSize client = m_splitter->size();
    if (client.isEmpty())
        return;
    // The form gets the width it asks for, so that no field is cut off; the
    // operator may make the column wider, never narrower than that.
    const QSize least = m_rightPane->minimumSizeHint().expandedTo(m_rightPane->minimumSize());
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1;
    const int gap = m_splitter->handleWidth();
    int needed = std::max(m_rightPane->sizeHint().width(), least.width());
    if (m_printMode || client.height() < least.height())
        needed += scrollBar;
    m_paneHost->setMinimumWidth(needed);
    // However wide the operator (or the profile) made it, some canvas stays.
    constexpr int kLeastCanvas = 100;
    const int right = std::max(needed, std::min(m_paneWidth, client.width() - gap - kLeastCanvas));
    const int left = std::max(client.width() - right - gap, 0);
    m_splitter->setSizes({ left, std::max(right, 0) });
    if (auto* view = qobject_cast<CPrintView*>(m_rightPane))
        view->LayoutPanels();
}

void CMainFrame::ShowCursorPosition(int x, int y)
{
    const bool inches = g_GuideCtrl.m_displayUnit == 1;
    const double scale = inches ? 254.0 : 10.0;
    const int decimals = inches ? 2 : 1;
    // Where the comma is the decimal separator it cannot also part the two
    // figures: "12,1; 15,0".
    const QString between
        = CLocaleNumber::DecimalSeparator() == QLatin1Char(',') ? QStringLiteral("; ") : QStringLiteral(",");
    m_positionPane->setText(
        CLocaleNumber::FormatFixed(x / scale, decimals) + between + CLocaleNumber::FormatFixed(y / scale, decimals));
}

void CMainFrame::ShowZoom(int percent)
{
    m_zoomPane->setText(QString::asprintf("%d%%", percent));
}

void CMainFrame::UncheckSelectTool()
{
    Command(32775)->setChecked(false);
}

void CMainFrame::RestorePlacement()
{
    m_paneWidth = Profile::GetIntIn(QStringLiteral("Frame"), QStringLiteral("PaneWidth"), 0, 0, QWIDGETSIZE_MAX);
    const auto placement = ReadFramePlacement(QStringLiteral("Frame"), style()->pixelMetric(QStyle::PM_LargeIconSize));
    if (!placement)
        return;
    setGeometry(placement->geometry);
    const int status = placement->status;
    setWindowState(status == 3 ? Qt::WindowMaximized : status == 2 ? Qt::WindowMinimized : Qt::WindowNoState);
}

void CMainFrame::SavePlacement()
{
    // The show command of a window that is maximised, minimised or normal.
    const int status = isMaximized() ? 3 : isMinimized() ? 2 : 1;
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    WriteFramePlacement(QStringLiteral("Frame"), status, normal);
    if (m_paneWidth > 0)
        Profile::WriteInt(QStringLiteral("Frame"), QStringLiteral("PaneWidth"), m_paneWidth);
}

bool CMainFrame::SaveModified()
{
    TakePaneEdits();
    if (!m_document || !m_document->IsModified())
        return true;
    const QString title = m_document->GetTitle().isEmpty() ? LoadResString(59003) : m_document->GetTitle();
    // A label opened without its data source would be saved without it: the
    // question says so, and its default button keeps the file as it is.
    const QStringList dropped = m_document->DroppedSources();
    const MessageRequest question = dropped.isEmpty()
        ? MessageRequest { 0, FormatResString(61711, { title }), MB_YESNOCANCEL | MB_ICONWARNING, -1 }
        : MessageRequest { 63945, FormatResString(63945, { title, dropped.join(QLatin1String(", ")) }),
              MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, 63945 };
    switch (ShowMessage(question)) {
    case IDYES:
        return m_document->Save();
    case IDNO:
        return true;
    default:
        return false;
    }
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    SavePlacement();
    auto* view = m_printMode ? qobject_cast<CPrintView*>(m_rightPane) : nullptr;
    if (view) {
        view->EndPrintMode();
    } else if (m_printMode && m_document) {
        g_ElementList.LeavePrintMode();
        g_VariableList.EndPrint();
    }
    // At the end of the session nobody is left to answer the question: the
    // label stays as it was last saved.
    if (!SessionEnd::Requested() && !SaveModified()) {
        // The window stays in print mode: printing begins again.
        if (view)
            view->RestartPrinting();
        event->ignore();
        return;
    }
    event->accept();
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FitRightPane();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // A label dropped in print mode would replace the one being printed.
    if (!m_printMode && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (!paths.isEmpty())
        emit FilesDropped(paths);
}

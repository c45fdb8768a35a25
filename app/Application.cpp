#include "app/Application.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdio>

#include "app/MainFrame.h"
#include "app/SingleInstance.h"
#include "app/ZipCommands.h"
#include "app/core/LoginHandOff.h"
#include "app/core/Preferences.h"
#include "app/core/Quorvane.h"
#include "app/core/ThumbnailArray.h"
#include "app/splash/SplashScreen.h"
#include "app/ui/AboutDlg.h"
#include "app/ui/CaptionBuddies.h"
#include "app/ui/FileSearch.h"
#include "app/ui/LabelSelect.h"
#include "app/ui/LabelSelection.h"
#include "app/ui/ProgressWindow.h"
#include "app/ui/WelcomeDialog.h"
#include "barcode/ui/UccEanDialog.h"
#include "database/ui/DatabaseDialogs.h"
#include "database/ui/DbaseCtrl.h"
#include "design/DesignView.h"
#include "design/ElementView.h"
#include "help/HelpSystem.h"
#include "model/Helpers.h"
#include "model/LogFont.h"
#include "model/MissingFile.h"
#include "platform/Help.h"
#include "platform/CupsLibrary.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/SessionEnd.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "printing/Printer.h"
#include "printing/ui/DataCtrl.h"
#include "printing/ui/PrintView.h"
#include "printing/ui/PrinterSelect.h"
#include "users/ui/AccessDlg.h"
#include "variables/VariableList.h"
#include "variables/ui/VariableSheet.h"

namespace
{
bool Headless()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// Runs the event loop until the window's first paint is done, or for half a
// second where the window is never exposed (minimised, or a platform that
// shows nothing). The operator's input waits for the loop after it, so no
// command starts in between.
class FirstPaintWait : public QObject
{
public:
    explicit FirstPaintWait(QWidget* window)
        : m_window(window)
    {
        window->installEventFilter(this);
    }
    ~FirstPaintWait() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }
    void Run()
    {
        QTimer::singleShot(500, &m_loop, &QEventLoop::quit);
        m_loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Quit once the paint has been handled and flushed, not before it.
        if (event->type() == QEvent::Paint && watched == m_window)
            QMetaObject::invokeMethod(&m_loop, &QEventLoop::quit, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_window;
    QEventLoop m_loop;
};

void WaitForFirstPaint(QWidget* window)
{
    if (!window->isVisible() || window->isMinimized())
        return;
    FirstPaintWait(window).Run();
}

}

int ShowMessageBox(const MessageRequest& request)
{
    // Made on the heap: a parent that goes while the box waits takes it along.
    const QPointer<QMessageBox> owned = new QMessageBox(PromptParent());
    QMessageBox& box = *owned;
    // A window of its own takes input even where its owner is disabled (the
    // main window under a progress window without Cancel).
    box.setEnabled(true);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(LoadResString(57344));
    // A message names files and holds what others wrote (a reader's reason, a
    // value of a label): shown as it stands, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    switch (request.type & MB_ICONMASK) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct Button {
        QMessageBox::StandardButton button;
        int answer;
    };
    std::vector<Button> buttons;
    switch (request.type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons = { { QMessageBox::Ok, IDOK }, { QMessageBox::Cancel, IDCANCEL } };
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = { { QMessageBox::Abort, IDABORT }, { QMessageBox::Retry, IDRETRY },
            { QMessageBox::Ignore, IDIGNORE } };
        break;
    case MB_YESNOCANCEL:
        buttons = { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO }, { QMessageBox::Cancel, IDCANCEL } };
        break;
    case MB_YESNO:
        buttons = { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO } };
        break;
    case MB_RETRYCANCEL:
        buttons = { { QMessageBox::Retry, IDRETRY }, { QMessageBox::Cancel, IDCANCEL } };
        break;
    default:
        buttons = { { QMessageBox::Ok, IDOK } };
        break;
    }
    QMessageBox::StandardButtons all;
    for (const Button& b : buttons)
        all |= b.button;
    box.setStandardButtons(all);
    const size_t def = (request.type & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(buttons[def].button);
    const int pressed = box.exec();
    delete owned.data();
    for (const Button& b : buttons)
        if (b.button == pressed)
            return b.answer;
    return buttons.back().answer == IDCANCEL ? IDCANCEL : buttons[def].answer;
}

void InstallMessageBoxHandler()
{
    SetMessageHandler([](const MessageRequest& request) {
        if (Headless()) {
            std::fprintf(stderr, "%s\n", request.text.toLocal8Bit().constData());
            return DefaultMessageAnswer(request.type);
        }
        return ShowMessageBox(request);
    });
}

void InstallDocumentDialogs()
{
    // Without a screen nobody can answer a file dialog: a save that needs a
    // name is cancelled and a missing file stays missing.
    if (Headless())
        return;
    SetLabelSaveDialog(AskLabelSavePath);
    SetMissingFileSearch(SearchMissingFile);
}

void InstallLoginDialogs()
{
    // Without a screen nobody can answer the login: it counts as cancelled.
    if (Headless())
        CUserList::SetLoginDialog(nullptr);
    else
        InstallLoginDialog(CAccessTexts {});
}

CQuorvaneApp::CQuorvaneApp()
{
    theApp.m_document = &m_document;
}

CQuorvaneApp::~CQuorvaneApp()
{
    if (m_spoolerWarmUp.joinable())
        m_spoolerWarmUp.join();
    if (theApp.m_document == &m_document)
        theApp.m_document = nullptr;
}

QString CQuorvaneApp::DefaultResourcePath()
{
    return QDir(CQuorvane::GetProgramFolder()).filePath(QStringLiteral("quorvane.rcc"));
}

bool CQuorvaneApp::InitInstance(const QStringList& arguments, const QString& resourcePath)
{
    const bool wasLoaded = IsResourceModuleLoaded();
    if (!LoadResourceModule(resourcePath)) {
        AppMessageBoxText(QStringLiteral("Unable to load resources."), MB_OK | MB_ICONERROR);
        m_exitStatus = kExitFailed;
        return false;
    }
    m_loadedResources = !wasLoaded;
    QCoreApplication::setApplicationName(LoadResString(57344));
    // Help answers from the first dialog on, the login's included.
    HelpSystem::Install();

    // This start has printed nothing yet: whoever starts a print run hears
    // whether it printed.
    g_Printer.ResetPrintedAny();
    // The command line is read first only to say why a print run ends.
    CCommandLine commandLine;
    commandLine.ParseCommandLine(arguments);
    const bool printRun = commandLine.m_nShellCommand == CCommandLine::FilePrint;

    m_instance = std::make_unique<CSingleInstance>();
    switch (m_instance->ClaimOrHandOver()) {
    case CSingleInstance::kListening:
        if (!m_spoolerWarmUp.joinable())
            m_spoolerWarmUp = std::thread([] { CupsLibrary().Functions(); });
        // The program's faces are registered while the printing library
        // loads: both are long, and only the printer's settings need the
        // library. A start that hands over to the running instance needs
        // neither.
        RegisterProgramFonts();
        break;
    case CSingleInstance::kHandedOver:
        m_exitStatus = printRun ? kExitOtherInstance : kExitDone;
        return false;
    case CSingleInstance::kFailed:
        // Never a silent end: the operator learns why, and what to do.
        ShowMessage(m_instance->Failure());
        m_exitStatus = kExitFailed;
        return false;
    }
    connect(m_instance.get(), &CSingleInstance::Activate, this, [this] {
        // Before the main window exists the login dialog may be waiting; a
        // dialog of the window comes forward with it.
        if (m_frame && m_frame->isMinimized())
            CSingleInstance::BringForward(m_frame.get());
        QWidget* popup = QApplication::activeModalWidget();
        CSingleInstance::BringForward(popup ? popup : m_frame.get());
    });

    Profile::SetProgramName(QStringLiteral("Quorvane"));
    m_recent.ReadList();
    theApp.ReadOemFile();
    // The first start fills the data folder with the shipped files.
    CQuorvane::InstallDataFiles();
    InstallCaptionBuddies();
    InstallLoginDialogs();
    if (!theApp.LoadSettings(commandLine)) {
        m_exitStatus = theApp.LoginCancelled() ? kExitLoginCancelled : kExitFailed;
        return false;
    }
    InstallDocumentDialogs();
    InstallPrinterDialogs();
    InstallDatabaseDialogs();
    InstallDesignForms();
    InstallPrintPane();
    InstallDataEntryPanel();
    InstallRecordNavigator();
    InstallVariableDialogs();
    InstallBarcodeDialogs();
    InstallProgressWindow();
    // The splash goes before any message box; its 500 ms timer asks the
    // printer object for its update check.
    SetBeforeMessageHook([] { CSplashScreen::HideSplashScreen(); });
    CSplashScreen::SetUpdateCheck([](QWidget* window) { g_Printer.StartUpdateCheck(window); });
    SetMainWindowCommandSender([this](int command) { return m_frame && m_frame->SendCommand(command); });

    // The splash shows for a plain start without the welcome dialog, never
    // when a label is opened or printed from the command line or by DDE.
    const CCommandLine::ShellCommand command = commandLine.m_nShellCommand;
    CSplashScreen::EnableSplashScreen(commandLine.m_bShowSplash && g_WelcomeDialog == 0
        && command != CCommandLine::FileOpen && command != CCommandLine::FilePrint && command != CCommandLine::FileDDE);
    switch (commandLine.m_nShellCommand) {
    case CCommandLine::FileNew:
    case CCommandLine::FileOpen:
    case CCommandLine::FilePrint: {
        const bool started = DoShellCommand(commandLine);
        // The frame is made and showed the splash: one splash per start.
        CSplashScreen::EnableSplashScreen(false);
        if (!started) {
            m_exitStatus = kExitFailed;
            return false;
        }
        break;
    }
    default:
        // Printing to a named printer, DDE, embedding and registration make
        // no label window here: the program ends.
        return false;
    }
    connect(m_frame.get(), &CMainFrame::FilesDropped, this, [this](const QStringList& paths) {
        for (const QString& path : paths)
            if (m_frame->SaveModified())
                OpenLabel(path);
    });
    m_frame->RestorePlacement();
    m_frame->show();
    m_frame->FitRightPane();
    // The first command: the print pane for a print run, else the welcome
    // dialog for a plain start when the operator wants it.
    const bool welcome = g_WelcomeDialog != 0;
    if (CQuorvane::m_printMode)
        m_frame->SendCommand(32847);
    else if (welcome && commandLine.m_nShellCommand == CCommandLine::FileNew) {
        // The operator sees the window at once; the welcome dialog, which
        // costs as much again to build, follows its first paint.
        WaitForFirstPaint(m_frame.get());
        if (!SessionEnd::Requested() && m_frame)
            m_frame->SendCommand(32946);
    }
    return true;
}

CMainFrame* CQuorvaneApp::EnsureFrame()
{
    if (!m_frame) {
        m_frame = std::make_unique<CMainFrame>(&m_document);
        m_frame->resize(1024, 720);
        m_frame->SetCommandHandler(57600, [this] {
            if (m_frame->SaveModified())
                OnFileNew();
        });
        m_frame->SetCommandHandler(57601, [this] { OnFileOpen(); });
        m_frame->SetCommandHandler(476, [this] { OnBrowseLabels(); });
        InstallZipCommands(
            m_frame.get(), [this](const QString& path) { return m_frame->SaveModified() && OpenLabel(path); });
        m_frame->SetCommandHandler(32946, [this] { OnWelcome(); });
        m_frame->SetCommandHandler(57664, [this] { CAboutDlg(m_frame.get()).DoModal(); });
        m_frame->SetCommandHandler(57666, [] { ShowHelpIndex(); });
        m_frame->SetCommandHandler(57603, [this] {
            if (m_document.Save()) {
                AddToRecentFileList(m_document.GetPathName());
                m_frame->UpdateTitle();
            }
        });
        m_frame->SetCommandHandler(57604, [this] {
            if (m_document.DoSave(QString())) {
                AddToRecentFileList(m_document.GetPathName());
                m_frame->UpdateTitle();
            }
        });
        RefreshRecentMenu();
    }
    return m_frame.get();
}

bool CQuorvaneApp::OnFileNew()
{
    return EnsureFrame()->NewLabel();
}

bool CQuorvaneApp::OpenLabel(const QString& path)
{
    CMainFrame* frame = EnsureFrame();
    CWaitCursor wait;
    if (!frame->OpenLabel(QFileInfo(path).absoluteFilePath()))
        return false;
    // An empty file holds no label to come back to: it opens as a blank
    // label but is not offered again as a recent one.
    if (QFileInfo(path).size() > 0)
        AddToRecentFileList(path);
    return true;
}

void CQuorvaneApp::AddToRecentFileList(const QString& path)
{
    m_recent.Add(path);
    RefreshRecentMenu();
}

void CQuorvaneApp::RefreshRecentMenu()
{
    if (!m_frame)
        return;
    m_frame->SetRecentFiles(m_recent.Files());
    for (int i = 0; i < m_recent.Files().size(); ++i)
        m_frame->SetCommandHandler(57616 + i, [this, i] { OnOpenRecentFile(i); });
}

bool CQuorvaneApp::OnOpenRecentFile(int index)
{
    if (index < 0 || index >= m_recent.Files().size() || !m_frame || !m_frame->SaveModified())
        return false;
    if (OpenLabel(m_recent.Files()[index]))
        return true;
    m_recent.Remove(index);
    RefreshRecentMenu();
    return false;
}

void CQuorvaneApp::OnFileOpen()
{
    if (!m_frame || !m_frame->SaveModified())
        return;
    CLabelSelect dialog(m_frame.get(), true);
    if (dialog.DoModal() != IDOK)
        return;
    const QString path = dialog.GetPathName();
    if (!path.isEmpty() && OpenLabel(path))
        g_LastTemplatePath = QFileInfo(path).absolutePath() + QLatin1Char('/');
}

void CQuorvaneApp::OnBrowseLabels()
{
    if (!m_frame || !m_frame->SaveModified())
        return;
    LabelSelection dialog(m_frame.get());
    dialog.SetFolder(g_SamplesFolder);
    // An OK with no label chosen opens nothing.
    if (dialog.DoModal() == IDOK && !dialog.GetResultPath().isEmpty())
        OpenLabel(dialog.GetResultPath());
}

void CQuorvaneApp::OnWelcome()
{
    // The page's show-at-start-up box counts from the next start: until then
    // the stored value decides.
    if (CQuorvane::GetProfileLong(QStringLiteral("Settings"), QStringLiteral("WelcomeDialog"), 1) == 0 || !m_frame)
        return;
    CWelcomeDialog dialog(m_recent, m_frame.get());
    const int result = dialog.DoModal();
    switch (result) {
    case CWelcomeDialog::kVideoTutorials:
    case CWelcomeDialog::kBrowseLabels:
    case CWelcomeDialog::kWizard:
    case CWelcomeDialog::kOpenDialog:
        m_frame->SendCommand(result);
        break;
    case CWelcomeDialog::kOpenListedLabel: {
        if (dialog.m_path.isEmpty() || !m_frame->SaveModified())
            break;
        CCommandLine info;
        info.m_nShellCommand = CCommandLine::FileOpen;
        info.m_strFileName = dialog.m_path;
        DoShellCommand(info);
        break;
    }
    default:
        break;
    }
}

bool CQuorvaneApp::OpenPrintLabel(const QString& path)
{
    // The label browser's quick print names the label and why it was not
    // printed itself, once its own window is back: the reports of an open that
    // fails then go to the standard error only. Reports of an open that
    // succeeds are shown once it is over; questions are asked as they come.
    if (!qEnvironmentVariableIsSet(kQuickPrintVariable))
        return OpenLabel(path);
    const MessageHandler shown = CurrentMessageHandler();
    std::vector<MessageRequest> held;
    SetMessageHandler([&held, shown](const MessageRequest& request) -> int {
        if ((request.type & MB_TYPEMASK) == MB_OK) {
            held.push_back(request);
            return IDOK;
        }
        return shown ? shown(request) : DefaultMessageAnswer(request.type);
    });
    const bool opened = OpenLabel(path);
    SetMessageHandler(shown);
    QStringList why;
    for (const MessageRequest& request : held) {
        if (opened) {
            ShowMessage(request);
            continue;
        }
        std::fprintf(stderr, "%s\n", request.text.toLocal8Bit().constData());
        why.append(request.text);
    }
    // The browser names the label and says why, in the open's own words.
    if (!opened && !why.isEmpty())
        LeaveQuickPrintReason(why.join(QStringLiteral("\n\n")));
    return opened;
}

bool CQuorvaneApp::DoShellCommand(CCommandLine& info)
{
    switch (info.m_nShellCommand) {
    case CCommandLine::FileOpen:
        if (!OnFileNew())
            return false;
        if (OpenLabel(info.m_strFileName))
            return true;
        return OnFileNew();
    case CCommandLine::FileNew:
        return OnFileNew();
    case CCommandLine::FilePrint:
        CQuorvane::m_printMode = true;
        if (!OpenPrintLabel(info.m_strFileName)) {
            CQuorvane::m_printMode = false;
            return false;
        }
        info.m_bShowSplash = false;
        return true;
    default:
        return true;
    }
}

int CQuorvaneApp::ExitInstance()
{
    if (theApp.StartupComplete) {
        Profile::BeginBatch();
        m_recent.WriteList();
    }
    // The open label's generated scripts are its own: they leave the store
    // before the store is written.
    g_VariableList.RemoveCombinationScripts();
    theApp.SaveSettings();
    HelpSystem::Close();
    // The frame's print pane may still complete an open row on its way out.
    m_frame.reset();
    // A cancelled print is no failed one: the labels before it went out, and
    // whoever started the run hears how many.
    if (CQuorvane::m_printMode && m_exitStatus == kExitDone && g_Printer.LastRunCancelled()) {
        m_exitStatus = kExitPrintCancelled;
        LeaveQuickPrintReason(g_Printer.LastRunReport());
    } else if (CQuorvane::m_printMode && m_exitStatus == kExitDone && g_Printer.LastOutputFailed()) {
        m_exitStatus = kExitPrintFailed;
    } else if (CQuorvane::m_printMode && m_exitStatus == kExitDone && !g_Printer.PrintedAny()) {
        // Closed without a print (nothing asked, or every print refused):
        // whoever started the run says that nothing came out.
        m_exitStatus = kExitNothingPrinted;
    }
    CQuorvane::CloseProcessObjects();
    m_instance.reset();
    SetLabelSaveDialog(nullptr);
    SetLabelPropertiesDialog(nullptr);
    SetRightPaneFactory(nullptr);
    SetMissingFileSearch(nullptr);
    CUserList::SetLoginDialog(nullptr);
    SetProgressWindowFactory(nullptr);
    SetMainWindowCommandSender(nullptr);
    FreeThumbnailArray(g_ThumbnailArray);
    SetBeforeMessageHook(nullptr);
    CSplashScreen::SetUpdateCheck(nullptr);
    if (m_loadedResources)
        UnloadResourceModule();
    m_loadedResources = false;
    return m_exitStatus;
}

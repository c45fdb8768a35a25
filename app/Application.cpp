#include "app/Application.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

#include "app/MainFrame.h"
#include "app/SingleInstance.h"
#include "app/core/Quorvane.h"
#include "database/ui/DatabaseDialogs.h"
#include "design/DesignView.h"
#include "model/Helpers.h"
#include "model/MissingFile.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "printing/ui/PrinterSelect.h"

namespace
{
bool Headless()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}
}

void InstallMessageBoxHandler()
{
    SetMessageHandler([](const MessageRequest& request) {
        if (Headless()) {
            std::fprintf(stderr, "%s\n", request.text.toLocal8Bit().constData());
            return DefaultMessageAnswer(request.type);
        }
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(LoadResString(57344));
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
        for (const Button& b : buttons)
            if (b.button == pressed)
                return b.answer;
        return buttons.back().answer == IDCANCEL ? IDCANCEL : buttons[def].answer;
    });
}

void InstallDocumentDialogs()
{
    // Without a screen nobody can answer a file dialog: a save that needs a
    // name is cancelled and a missing file stays missing.
    if (Headless())
        return;
    SetLabelSaveDialog([](const QString& proposed, LabelSaveChoice& choice) {
        const QStringList filters
            = { LoadResString(59010), LoadResString(59011), LoadResString(59012), LoadResString(59013) };
        QString selected = filters[0];
        const QString path = QFileDialog::getSaveFileName(
            QApplication::activeWindow(), QString(), proposed, filters.join(QStringLiteral(";;")), &selected);
        if (path.isEmpty())
            return false;
        choice.path = path;
        choice.fileType = int(filters.indexOf(selected)) + 1;
        if (choice.fileType < 1)
            choice.fileType = 1;
        return true;
    });
    SetMissingFileSearch([](const QString& missing) {
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), FormatResString(59014, { missing }));
    });
}

CQuorvaneApp::CQuorvaneApp()
{
    theApp.m_document = &m_document;
}

CQuorvaneApp::~CQuorvaneApp()
{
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
        m_exitStatus = 1;
        return false;
    }
    m_loadedResources = !wasLoaded;
    QCoreApplication::setApplicationName(LoadResString(57344));

    m_instance = std::make_unique<CSingleInstance>();
    if (m_instance->HandOverToRunning())
        return false;
    if (!m_instance->Listen())
        return false;
    connect(m_instance.get(), &CSingleInstance::Activate, this, [this] {
        if (!m_frame)
            return;
        QWidget* popup = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : m_frame.get();
        if (m_frame->isMinimized())
            m_frame->showNormal();
        popup->raise();
        popup->activateWindow();
    });

    Profile::SetProgramName(QStringLiteral("Quorvane"));
    m_recent.ReadList();
    CCommandLine commandLine;
    commandLine.ParseCommandLine(arguments);
    theApp.ReadOemFile();
    // The first start fills the data folder with the shipped files.
    CQuorvane::InstallDataFiles();
    if (!theApp.LoadSettings(commandLine)) {
        m_exitStatus = 1;
        return false;
    }
    InstallDocumentDialogs();
    InstallPrinterDialogs();
    InstallDatabaseDialogs();

    switch (commandLine.m_nShellCommand) {
    case CCommandLine::FileNew:
    case CCommandLine::FileOpen:
    case CCommandLine::FilePrint:
        if (!DoShellCommand(commandLine)) {
            m_exitStatus = 1;
            return false;
        }
        break;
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
    const bool welcome = Profile::GetInt(QStringLiteral("Settings"), QStringLiteral("WelcomeDialog"), 1) != 0;
    if (CQuorvane::m_printMode)
        m_frame->SendCommand(32847);
    else if (welcome && commandLine.m_nShellCommand == CCommandLine::FileNew)
        m_frame->SendCommand(32946);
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
        m_frame->SetCommandHandler(57603, [this] {
            if (m_document.Save()) {
                AddToRecentFileList(m_document.GetPathName());
                UpdateTitle();
            }
        });
        m_frame->SetCommandHandler(57604, [this] {
            if (m_document.DoSave(QString())) {
                AddToRecentFileList(m_document.GetPathName());
                UpdateTitle();
            }
        });
        RefreshRecentMenu();
    }
    return m_frame.get();
}

bool CQuorvaneApp::OnFileNew()
{
    CMainFrame* frame = EnsureFrame();
    frame->ShowElementView(nullptr);
    if (!m_document.OnNewDocument())
        return false;
    frame->GetDesignView()->OnInitialUpdate();
    UpdateTitle();
    return true;
}

void CQuorvaneApp::UpdateTitle()
{
    const QString path = m_document.GetPathName();
    const QString name = path.isEmpty() ? LoadResString(59003) : QFileInfo(path).fileName();
    m_frame->setWindowTitle(name + QStringLiteral(" - ") + LoadResString(57344));
}

void CQuorvaneApp::AfterOpen()
{
    m_frame->ShowElementView(nullptr);
    m_frame->GetDesignView()->OnInitialUpdate();
    if (!CQuorvane::m_printMode) {
        m_frame->GetDesignView()->OnLabelLoaded();
        m_document.SetModifiedFlag(false);
    }
    UpdateTitle();
}

bool CQuorvaneApp::OpenLabel(const QString& path)
{
    EnsureFrame();
    CWaitCursor wait;
    if (!m_document.OnOpenDocument(QFileInfo(path).absoluteFilePath()))
        return false;
    AddToRecentFileList(path);
    AfterOpen();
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
    const QString path
        = QFileDialog::getOpenFileName(m_frame.get(), QString(), g_LastTemplatePath, LoadResString(59010));
    if (path.isEmpty())
        return;
    if (OpenLabel(path))
        g_LastTemplatePath = QFileInfo(path).absolutePath() + QLatin1Char('/');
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
        if (!OpenLabel(info.m_strFileName)) {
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
    theApp.SaveSettings();
    m_frame.reset();
    CQuorvane::CloseProcessObjects();
    m_instance.reset();
    SetLabelSaveDialog(nullptr);
    SetMissingFileSearch(nullptr);
    if (m_loadedResources)
        UnloadResourceModule();
    m_loadedResources = false;
    return m_exitStatus;
}

#include "browser/Halvane.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <QUrl>

#include "app/core/Quorvane.h"
#include "app/splash/SplashScreen.h"
#include "browser/MainFrame.h"
#include "help/HelpSystem.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "platform/StringTableFolder.h"
#include "users/UserList.h"
#include "users/ui/AccessDlg.h"

namespace halvane
{
QString g_strLastTemplate;
int g_cxThumb = 128;
int g_cyThumb = 128;

namespace
{
CHalvane* g_app = nullptr;
// Held only for the print runs' hand-off; never written anywhere.
QString g_loginPassword;
const QString kHalvaneExplorer = QStringLiteral("Explorer");

bool Headless()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// The number at the start of the text as atoi reads it; 0 when none.
int LeadingInt(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == QLatin1Char('+') || t[end] == QLatin1Char('-')))
        ++end;
    while (end < t.size() && t[end].isDigit() && t[end].unicode() < 128)
        ++end;
    bool ok = false;
    const int value = t.left(end).toInt(&ok);
    return ok ? value : 0;
}
}

CHalvane* App() { return g_app; }

CHalvane::CHalvane()
{
    g_app = this;
}

CHalvane::~CHalvane()
{
    HelpSystem::Close();
    m_mainFrame.reset();
    if (g_app == this)
        g_app = nullptr;
}

QString CHalvane::GetProgramFolder(bool withSeparator)
{
    QString folder = QCoreApplication::applicationDirPath();
    return withSeparator && !folder.endsWith(QLatin1Char('/')) ? folder + QLatin1Char('/') : folder;
}

int CHalvane::ClampThumbSize(int stored)
{
    // Read unsigned: a negative number is a very large one.
    const unsigned value = unsigned(stored);
    return value < 50u ? 50 : value > 2000u ? 2000 : int(value);
}

void CHalvane::LoadSettings()
{
    g_strLastTemplate = Profile::GetString(kHalvaneExplorer, QStringLiteral("LastTemplate"), m_strDataFolder);
    g_cxThumb = ClampThumbSize(Profile::GetInt(kHalvaneExplorer, QStringLiteral("cxThumb"), 128));
    g_cyThumb = ClampThumbSize(Profile::GetInt(kHalvaneExplorer, QStringLiteral("cyThumb"), 128));
}

void CHalvane::ReadOemFile()
{
    ReadOemFile(GetProgramFolder(true) + QStringLiteral("OEM.ovk"));
}

void CHalvane::ReadOemFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    const QString webMenu = QStringLiteral("[WebMenuText]="), webUrl = QStringLiteral("[WebURL]="),
                  explorer = QStringLiteral("[ShowExplorer]="), about = QStringLiteral("[HelpAboutText]=");
    QString line;
    while (in.readLineInto(&line)) {
        if (line.startsWith(webMenu))
            m_strWebMenuText = line.mid(webMenu.size());
        if (line.startsWith(webUrl))
            m_strWebURL = line.mid(webUrl.size());
        if (line.startsWith(explorer))
            m_bShowExplorer = LeadingInt(line.mid(explorer.size()));
        if (line.startsWith(about)) {
            // The about text takes the rest of the file, whatever it holds.
            m_strHelpAboutText = line.mid(about.size());
            while (in.readLineInto(&line))
                m_strHelpAboutText += QStringLiteral("\r\n") + line;
        }
    }
}

void CHalvane::WinHelp()
{
    CQuorvane::WinHelp(0);
}

bool CHalvane::InitInstance()
{
    Profile::SetProgramName(QStringLiteral("Halvane"));
    QCoreApplication::setApplicationName(LoadResString(57344));
    // The designer's manual, from the login on.
    HelpSystem::Install();
    // The user list is the designer's; a level-2 user is refused here as
    // there, or he would print through this program what the designer denies.
    g_UserList.Load();
    if (g_UserList.IsLoginOn() && !g_UserList.Login(false))
        return false;
    // The designer's data folder stands for the public documents folder.
    m_strDataFolder = CQuorvane::GetDataFolder(0);
    LoadSettings();
    ReadOemFile();
    // The browser's splash always shows, one timer of 5 s, no update check.
    CSplashScreen::EnableSplashScreen(true);
    CSplashScreen::SetHideDelay(5000);
    CSplashScreen::SetUpdateCheck(nullptr);
    m_mainFrame = std::make_unique<CMainFrame>(this);
    if (!m_mainFrame->IsCreated()) {
        m_mainFrame.reset();
        return false;
    }
    m_mainFrame->ShowAsPlaced();
    return true;
}

void CHalvane::ExitInstance()
{
    CSplashScreen::HideSplashScreen();
    // The window goes first: the file view writes its view settings as it is destroyed.
    m_mainFrame.reset();
    Profile::BeginBatch();
    Profile::WriteString(kHalvaneExplorer, QStringLiteral("LastTemplate"), g_strLastTemplate);
    Profile::WriteInt(kHalvaneExplorer, QStringLiteral("cxThumb"), g_cxThumb);
    Profile::WriteInt(kHalvaneExplorer, QStringLiteral("cyThumb"), g_cyThumb);
    Profile::CommitBatch();
}

bool LoadHalvaneResources(const QString& path)
{
    const QString file = path.isEmpty() ? CHalvane::GetProgramFolder(true) + QStringLiteral("quorvane.rcc") : path;
    return LoadResourceModule(file, QStringLiteral(":/quorvane/browser/strings"));
}

void InstallHalvaneLogin()
{
    if (Headless()) {
        CUserList::SetLoginDialog(nullptr);
        return;
    }
    CUserList::SetLoginDialog(RememberingLogin(AccessDlgLogin(HalvaneLoginTexts())));
}

CUserList::LoginDialog RememberingLogin(CUserList::LoginDialog dialog)
{
    return [dialog = std::move(dialog)](const CUserList& list, bool logOff, CUserList::LoginAnswer& answer) {
        if (!dialog || !dialog(list, logOff, answer) || !answer.match)
            return false;
        g_loginPassword = answer.password;
        return true;
    };
}

QByteArray LoginHandOff()
{
    if (!g_UserList.IsLoginOn() || !g_UserList.GetCurrentProfile())
        return QByteArray();
    return g_UserList.GetCurrentUserName().toUtf8() + '\n' + g_loginPassword.toUtf8() + '\n';
}

void ForgetLoginPassword()
{
    g_loginPassword.fill(QChar(0));
    g_loginPassword.clear();
}

CAccessTexts HalvaneLoginTexts()
{
    CAccessTexts texts;
    texts.unknownUser = 61223;
    texts.wrongPassword = 61224;
    texts.refusedUser = 64900;
    texts.logOffCancel = 61226;
    return texts;
}
}

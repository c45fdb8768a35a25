#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "users/ui/AccessDlg.h"

class QWidget;

// The label browser: a second program that browses label folders and prints
// a label by starting the designer. Its classes share names with the
// designer's (CMainFrame, CAboutDlg, CThumbList), so they live in a namespace
// of their own.
namespace halvane
{
class CMainFrame;

// The current label folder (profile "Explorer" "LastTemplate").
extern QString g_strLastTemplate;
// The thumbnail cell size in pixels, always within 50..2000.
extern int g_cxThumb;
extern int g_cyThumb;

// The application object: settings, the OEM customisation, start-up and exit.
class CHalvane
{
public:
    CHalvane();
    ~CHalvane();
    CHalvane(const CHalvane&) = delete;
    CHalvane& operator=(const CHalvane&) = delete;

    // The start-up: false when the login was cancelled or refused, or the
    // window could not be made; the program then ends without a window.
    // The resource file must be loaded before (LoadHalvaneResources).
    bool InitInstance();
    // Writes the current folder and the thumbnail size, then drops the window.
    void ExitInstance();

    // The folder of the executable, with a trailing separator when asked.
    static QString GetProgramFolder(bool withSeparator = false);
    // Reads "OEM.ovk" of the program folder, or the given file; a file that
    // does not open changes nothing.
    void ReadOemFile();
    void ReadOemFile(const QString& path);
    // Every help request opens the designer's help file at its default topic.
    static void WinHelp();

    // A stored thumbnail size read unsigned and held to 50..2000.
    static int ClampThumbSize(int stored);
    // Reads "LastTemplate", "cxThumb" and "cyThumb" (start-up steps 5 and 6).
    void LoadSettings();

    CMainFrame* MainFrame() const { return m_mainFrame.get(); }

    QString m_strWebMenuText;
    QString m_strWebURL;
    int m_bShowExplorer = 1;
    QString m_strHelpAboutText;
    QString m_strDataFolder;

private:
    std::unique_ptr<CMainFrame> m_mainFrame;
};

// The one application object, while it lives.
CHalvane* App();

// Registers the resource file (the program folder's "quorvane.rcc", or the
// given one) with this program's own string table; false when it does not load.
bool LoadHalvaneResources(const QString& path = QString());
// This program's texts of the login dialog: its own unknown-user, password
// and refusal messages, and "Shut Down" on Cancel when logging off.
CAccessTexts HalvaneLoginTexts();
// The login dialog with this program's texts (none without a screen: the
// login then counts as cancelled).
void InstallHalvaneLogin();
// A login dialog that keeps the password of each login it admits, for the
// designer's print runs, which take the operator's login over.
CUserList::LoginDialog RememberingLogin(CUserList::LoginDialog dialog);
// What a print run reads on its standard input: the current user's name and
// the password typed at his login, one line each; empty when nobody is
// logged in (the login is off).
QByteArray LoginHandOff();
// Drops the kept password (tests; a log-off replaces it).
void ForgetLoginPassword();
}

#pragma once

#include <QString>

#include <functional>

#include "platform/LogFontRecord.h"

class CCommandLine;
class CSignData;

// The application object's state that lives without a window: the OEM
// customisation, the folders, the print-mode flag, and the steps of start-up
// that load the settings and shared stores and of exit that write them back.
class CQuorvane
{
public:
    // The data folder: the folder named by QUORVANE_DATA, else "Quorvane ZPL"
    // under the user's data folder; with flag 1 it ends with a separator.
    static QString GetDataFolder(int flag = 0);
    // The program's data file with that extension in the data folder ("Quorvane.cbs").
    static QString GetDataFilePath(const QString& extension);
    // The folder of the executable (resource file, "OEM.ovk").
    static QString GetProgramFolder();
    // Creates the data folder and copies into it every shipped data file it
    // does not hold yet (stocks, printer models, fonts list, allergens).
    static bool InstallDataFiles();
    // Every help request (F1, help buttons) opens the program's manual at its
    // default topic; the context and the command choose no topic. Requests go
    // through the help seam of platform/Help.h, whose handler the program
    // installs; a viewer set here is that handler (tests watch the context).
    static void WinHelp(int helpId, int command = 0);
    using HelpViewer = std::function<void(int helpId)>;
    static void SetHelpViewer(HelpViewer viewer);

    // Reads "OEM.ovk" of the program folder (or the given file) into the OEM
    // fields; a file that does not open leaves the defaults.
    void ReadOemFile();
    void ReadOemFile(const QString& path);
    void ResetOemFields();

    // The start-up steps from the login to the print log: false ends the
    // program (its message already shown, or none for a cancelled login).
    bool LoadSettings(const CCommandLine& commandLine);
    // Set when the last LoadSettings ended at a cancelled or refused login.
    bool LoginCancelled() const { return m_loginCancelled; }
    // The exit's write-back; only after a complete start-up. The profile's
    // values go to its file at once; a file that cannot be written is reported.
    void SaveSettings();
    // Closes what the process-wide objects hold of Qt SQL, the spooler and
    // fonts (the data-source link, the print log, the printer, the label's
    // elements): exit calls it while the application object lives, because
    // the objects themselves are destroyed only after it is gone.
    static void CloseProcessObjects();
    // The stock a fresh profile starts with.
    QString DefaultPaperName() const;

    static long GetProfileLong(const QString& section, const QString& key, long defaultValue);
    static bool WriteProfileLong(const QString& section, const QString& key, long value);

    int StartupComplete = 0;
    QString WebMenuText;
    QString WebURL;
    QString DefaultPaper;
    int ShowExplorer = 1;
    int DefaultToTT = 0;
    QString HelpAboutText;
    int OEMPrinters = 0;

    static bool m_printMode;
    // The open label's document, while the program has one.
    CSignData* m_document = nullptr;

private:
    bool m_loginCancelled = false;
};

extern CQuorvane theApp;

// The program's data file with that extension, figured without the
// application object (the serial-number store saves through it).
QString BuildDataFilePath(const QString& extension);
// The open label's file name without folder and extension; empty without one.
QString GetLabelFileTitle();

// Last-used folders where dialogs start, and the sample labels' folder.
extern QString g_LastImagePath;
extern QString g_LastDatabasePath;
extern QString g_LastSDCardPath;
extern QString g_SamplesFolder;
// "GeneralPreferences" "Shadow": the canvas draws the label's shadow.
extern int g_Shadow;

// A font kept in a profile section, one key per member; missing keys take the
// default's member.
LOGFONT ReadProfileLogFont(const QString& section, const LOGFONT& defaultFont);
bool WriteProfileLogFont(const QString& section, const LOGFONT& font);

// Carries out a command in the main window as its menu would (the widget
// library installs the sender at start); false without a main window or when
// nothing handles the command.
bool SendMainWindowCommand(int command);
void SetMainWindowCommandSender(std::function<bool(int command)> sender);

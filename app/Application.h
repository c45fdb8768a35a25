#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <thread>

#include "app/core/CommandLine.h"
#include "app/core/RecentFileList.h"
#include "model/SignData.h"

struct MessageRequest;

class CMainFrame;
class CSingleInstance;

// The window side of the application object: the resource file, the single
// instance, the document with its frame and canvas, the start action of the
// command line, and the exit.
class CQuorvaneApp : public QObject
{
    Q_OBJECT
public:
    CQuorvaneApp();
    ~CQuorvaneApp() override;

    // The program's status when a run ends, so that whoever started a print
    // run (the label browser) can tell why nothing was printed.
    enum ExitCode {
        kExitDone = 0, // the print pane closed after a print, or a plain run ended
        kExitFailed = 1, // start-up failed or the label did not open
        kExitOtherInstance = 2, // a print run found Quorvane running and brought it forward
        kExitLoginCancelled = 3, // the login was cancelled or refused
        kExitPrintFailed = 4, // a print run's last print failed and nothing printed after it
        kExitPrintCancelled = 5, // the operator cancelled a print run's last print, nothing printed after it
        kExitNothingPrinted = 6, // a print run's pane closed before any label was printed
    };

    // Start-up in the design's order; false ends the program before its event
    // loop, with ExitStatus() as the program's status.
    bool InitInstance(const QStringList& arguments, const QString& resourcePath = DefaultResourcePath());
    // Writes back what start-up loaded (only after a complete start-up) and
    // releases what it took.
    int ExitInstance();
    int ExitStatus() const { return m_exitStatus; }

    // Carries out a new, open or print request as start-up does.
    bool DoShellCommand(CCommandLine& info);
    // Opens the label of a print run started with "/p".
    bool OpenPrintLabel(const QString& path);
    // A blank label; false when there is no main window.
    bool OnFileNew();
    // Opens a label file; false when it did not open.
    bool OpenLabel(const QString& path);
    // The label open dialog, then the chosen label.
    void OnFileOpen();
    // The label browser in the samples folder, then the chosen label.
    void OnBrowseLabels();
    // One of the recent labels; one that does not open leaves the list.
    bool OnOpenRecentFile(int index);
    // The welcome page (32946) when the stored preference asks for it, and
    // the choice made on it.
    void OnWelcome();
    const CRecentFileList& RecentFiles() const { return m_recent; }

    CMainFrame* GetMainFrame() const { return m_frame.get(); }
    CSignData& GetDocument() { return m_document; }
    // "quorvane.rcc" beside the program.
    static QString DefaultResourcePath();

private:
    CMainFrame* EnsureFrame();

    void AddToRecentFileList(const QString& path);
    void RefreshRecentMenu();

    CSignData m_document;
    CRecentFileList m_recent;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CSingleInstance> m_instance;
    // Opens the printing system's library beside the start-up, which asks
    // the spooler for its printer before the window shows.
    std::thread m_spoolerWarmUp;
    bool m_loadedResources = false;
    int m_exitStatus = 0;
};

// The message seam of the program: a message box on a screen; on a headless
// platform the text goes to the error output and the default button answers.
void InstallMessageBoxHandler();
// The message box itself, answered by the operator: over the topmost window
// that takes input, enabled and modal.
int ShowMessageBox(const MessageRequest& request);
// The file dialogs the label document asks for (save as, a missing file).
void InstallDocumentDialogs();
// The login dialog with the program's texts; none on a headless platform.
void InstallLoginDialogs();

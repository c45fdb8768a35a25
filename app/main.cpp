#include <QApplication>

#include "app/Application.h"
#include "app/MainFrame.h"
#include "bench/startup/FirstPaint.h"
#include "model/SerialClasses.h"
#include "platform/ProcessLocale.h"
#include "platform/SessionEnd.h"
#include "platform/StartRuntimeFolder.h"

int main(int argc, char* argv[])
{
    CStartRuntimeFolder runtime;
    QApplication app(argc, argv);
    runtime.Release();
    SetProgramLocale();
    InstallFirstPaintExit();
    // The end of the operator's session is caught from the start, so that it
    // ends the program in start-up and in every dialog as well.
    SessionEnd::Install();
    InstallMessageBoxHandler();
    RegisterSerialClasses();
    CQuorvaneApp quorvane;
    if (quorvane.InitInstance(QApplication::arguments().mid(1))) {
        if (!SessionEnd::Requested())
            app.exec();
        // The session's end closes the window as the Exit command does,
        // without the questions nobody is left to answer.
        if (SessionEnd::Requested())
            quorvane.GetMainFrame()->close();
    }
    return quorvane.ExitInstance();
}

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

#include "browser/Halvane.h"
#include "browser/MainFrame.h"
#include "platform/MessageBox.h"
#include "platform/ProcessLocale.h"
#include "platform/SessionEnd.h"
#include "platform/StartRuntimeFolder.h"
#include "platform/StringTable.h"

namespace
{
// Plain message boxes with the program's title; a run without a screen
// prints the text and takes the default answer.
void InstallMessageBoxes()
{
    SetMessageHandler([](const MessageRequest& request) -> int {
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
            std::fprintf(stderr, "%s\n", request.text.toLocal8Bit().constData());
            return DefaultMessageAnswer(request.type);
        }
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(LoadResString(57344));
        // Names of files and what others wrote, shown as they stand.
        box.setTextFormat(Qt::PlainText);
        box.setText(request.text);
        switch (request.type & MB_ICONMASK) {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        switch (request.type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
        case MB_YESNOCANCEL: {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            const int pressed = box.exec();
            return pressed == QMessageBox::Yes ? IDYES : pressed == QMessageBox::No ? IDNO : IDCANCEL;
        }
        default:
            box.setStandardButtons(QMessageBox::Ok);
            box.exec();
            return IDOK;
        }
    });
}
}

int main(int argc, char* argv[])
{
    CStartRuntimeFolder runtime;
    QApplication app(argc, argv);
    runtime.Release();
    SetProgramLocale();
    // The end of the operator's session is caught from the start: it ends the
    // login and a wait for a print run as well.
    SessionEnd::Install();
    InstallMessageBoxes();
    if (!halvane::LoadHalvaneResources()) {
        ShowMessage({ 0, QStringLiteral("Unable to load resources."), MB_OK | MB_ICONERROR, -1 });
        return 1;
    }
    halvane::InstallHalvaneLogin();
    halvane::CHalvane halvaneApp;
    // A cancelled or refused login ends the program before any window.
    if (!halvaneApp.InitInstance())
        return 0;
    const int result = SessionEnd::Requested() ? 0 : app.exec();
    // The session's end closes the window as Exit does, so that the
    // settings are written.
    if (SessionEnd::Requested() && halvaneApp.MainFrame())
        halvaneApp.MainFrame()->close();
    halvaneApp.ExitInstance();
    return result;
}

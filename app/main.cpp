#include <QApplication>
#include <QSocketNotifier>

#include <memory>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "app/Application.h"
#include "app/MainFrame.h"
#include "model/LogFont.h"
#include "model/SerialClasses.h"

namespace
{
int g_signalSocket[2] = { -1, -1 };

void OnEndSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalSocket[1], &c, 1);
}
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    InstallMessageBoxHandler();
    RegisterSerialClasses();
    RegisterProgramFonts();
    // The end of the operator's session (SIGTERM, SIGHUP, SIGINT) closes the
    // program as its Exit command does, so that what exit writes back is kept.
    // The signal is caught from the start; one that comes during start-up
    // waits in the socket until the program runs.
    const bool signalsCaught = ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalSocket) == 0;
    if (signalsCaught) {
        struct sigaction action {};
        action.sa_handler = OnEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signal : { SIGTERM, SIGHUP, SIGINT })
            sigaction(signal, &action, nullptr);
    }
    CQuorvaneApp quorvane;
    if (!quorvane.InitInstance(QApplication::arguments().mid(1)))
        return quorvane.ExitInstance();

    std::unique_ptr<QSocketNotifier> endNotifier;
    if (signalsCaught) {
        endNotifier = std::make_unique<QSocketNotifier>(g_signalSocket[0], QSocketNotifier::Read);
        QObject::connect(endNotifier.get(), &QSocketNotifier::activated, [&quorvane] {
            char c;
            [[maybe_unused]] const ssize_t got = ::read(g_signalSocket[0], &c, 1);
            if (quorvane.GetMainFrame())
                quorvane.GetMainFrame()->SendCommand(57665);
            else
                QCoreApplication::quit();
        });
    }
    app.exec();
    return quorvane.ExitInstance();
}

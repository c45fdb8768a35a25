#include "platform/SessionEnd.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
volatile std::sig_atomic_t g_signal = 0;
int g_socket[2] = { -1, -1 };

// Seconds the program has after the signal to reach its own end.
constexpr unsigned kGraceSeconds = 5;

void OnGraceOver(int)
{
    ::_exit(128 + int(g_signal));
}

// Only what a signal handler may do: note the signal, arm the grace timer and
// wake the event loop through the socket.
void OnEndSignal(int signal)
{
    const int savedErrno = errno;
    if (g_signal == 0) {
        g_signal = signal;
        struct sigaction action {};
        action.sa_handler = OnGraceOver;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, nullptr);
        ::alarm(kGraceSeconds);
    }
    const char c = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_socket[1], &c, 1);
    errno = savedErrno;
}

void OnWakeUp()
{
    char bytes[16];
    while (::read(g_socket[0], bytes, sizeof bytes) > 0) { }
    // Leaves the loops that run, the modal ones included, and keeps any loop
    // started from now on from waiting.
    QCoreApplication::exit();
}
}

namespace SessionEnd
{

bool Install()
{
    if (g_socket[0] >= 0)
        return true;
    // Neither end blocks: a burst of signals must not hold the handler.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_socket) != 0)
        return false;
    auto* notifier = new QSocketNotifier(g_socket[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { OnWakeUp(); });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : { SIGTERM, SIGHUP, SIGINT })
        ::sigaction(signal, &action, nullptr);
    return true;
}

bool Requested()
{
    return g_signal != 0;
}
}

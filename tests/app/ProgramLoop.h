#pragma once

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QString>
#include <QThread>

#include <functional>

// Waits until a designer that a test started has come to its event loop. It
// listens on its instance socket early in its start-up, but reads what a later
// start says there only in an event loop, and the first one runs once the
// start-up is complete: the label on its command line is open and the window
// shown. So a connection that says "activate" is closed by the program when
// its start-up is over, however long the machine takes. False when running
// says the program ended, or the deadline passed first.
inline bool WaitForProgramLoop(const QString& socket, const std::function<bool()>& running, int timeoutMs = 60000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (running() && !deadline.hasExpired()) {
        QLocalSocket probe;
        probe.connectToServer(socket);
        if (!probe.waitForConnected(200)) {
            QThread::msleep(100);
            continue;
        }
        probe.write("activate\n");
        probe.flush();
        while (probe.state() != QLocalSocket::UnconnectedState && running() && !deadline.hasExpired())
            probe.waitForDisconnected(200);
        return probe.state() == QLocalSocket::UnconnectedState && running();
    }
    return false;
}

#pragma once

// The real programs on a screen of their own: a child process of the test,
// and a private desktop (Xvfb and openbox) that the test drives with xdotool.
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/Profile.h"

// How long a killed child may take to end.
inline constexpr int kChildEndMs = 20000;

// A child of the test, waited for with wait4 so that its own peak memory is
// known, and never left behind.
class Child
{
public:
    Child(const QString& program, const QStringList& arguments, const QStringList& environment)
    {
        std::vector<std::string> strings { QFile::encodeName(program).toStdString() };
        for (const QString& a : arguments)
            strings.push_back(QFile::encodeName(a).toStdString());
        const size_t argc = strings.size();
        for (const QString& e : environment)
            strings.push_back(e.toStdString());
        std::vector<char*> argv;
        std::vector<char*> envp;
        for (size_t i = 0; i < strings.size(); ++i)
            (i < argc ? argv : envp).push_back(strings[i].data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child()
    {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            Wait(kChildEndMs);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    void Signal(int signal) { ::kill(m_pid, signal); }
    // True when the child ended within the time.
    bool Wait(int timeoutMs)
    {
        if (m_ended)
            return true;
        const int pidfd = int(::syscall(SYS_pidfd_open, m_pid, 0));
        if (pidfd < 0)
            return false;
        pollfd poller { pidfd, POLLIN, 0 };
        const bool ended = ::poll(&poller, 1, timeoutMs) == 1;
        ::close(pidfd);
        if (!ended)
            return false;
        int status = 0;
        rusage usage {};
        if (::wait4(m_pid, &status, 0, &usage) != m_pid)
            return false;
        m_ended = true;
        m_exitedNormally = WIFEXITED(status);
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        m_peakKb = usage.ru_maxrss;
        return true;
    }
    bool ExitedNormally() const { return m_exitedNormally; }
    int Status() const { return m_status; }
    long PeakMegabytes() const { return m_peakKb / 1024; }

private:
    pid_t m_pid = -1;
    bool m_ended = false;
    bool m_exitedNormally = false;
    int m_status = 0;
    long m_peakKb = 0;
};

// A screen of its own with a window manager on it, as an operator's desktop
// has: Xvfb on a free display and openbox, both ended with the test.
class Desktop
{
public:
    ~Desktop()
    {
        for (QProcess* process : { &m_manager, &m_server }) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
    static QString Missing()
    {
        for (const char* tool : { "Xvfb", "openbox", "xdotool", "xprop", "xmessage" })
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                return QLatin1String(tool);
        return QString();
    }
    // False when the desktop could not be made; Why() then says which step
    // failed and what the program said. The screen is 1024 x 768 unless the
    // test asks for another ("1000x700x24").
    bool Start(const QString& screen = QStringLiteral("1024x768x24"))
    {
        // The server picks a free display and says which.
        m_server.start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                QStringLiteral("-screen"), QStringLiteral("0"), screen });
        QByteArray number;
        const QDeadlineTimer deadline(60000);
        while (!number.endsWith('\n') && !deadline.hasExpired() && m_server.state() != QProcess::NotRunning) {
            m_server.waitForReadyRead(200);
            number += m_server.readAllStandardOutput();
        }
        if (!number.endsWith('\n')) {
            m_why = QStringLiteral("Xvfb named no display (%1): %2")
                        .arg(m_server.state() == QProcess::NotRunning ? QStringLiteral("it ended")
                                                                      : QStringLiteral("still running after 60 s"),
                            QString::fromLocal8Bit(m_server.readAllStandardError()).right(2000));
            return false;
        }
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        // The window manager keeps its log in a home of its own, not the user's.
        for (const char* folder : { "HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" })
            environment.insert(QLatin1String(folder), m_home.path());
        m_manager.setProcessEnvironment(environment);
        // Ready once it names itself on the root window. One that ended
        // before it did is started again, and what it said is kept.
        int starts = 0;
        QString said;
        const bool ready = WaitFor([&] {
            if (m_manager.state() == QProcess::NotRunning) {
                if (starts > 0)
                    said += QStringLiteral("openbox ended (%1): %2\n")
                                .arg(m_manager.exitCode())
                                .arg(QString::fromLocal8Bit(m_manager.readAllStandardError()).right(1000));
                if (starts == 3)
                    return true;
                ++starts;
                m_manager.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
                m_manager.waitForStarted(30000);
            }
            return Tool({ "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }).contains("window id");
        });
        if (ready && m_manager.state() != QProcess::NotRunning)
            return true;
        m_why = QStringLiteral("no window manager on %1 after %2 start(s)%3\n%4")
                    .arg(m_display)
                    .arg(starts)
                    .arg(m_server.state() == QProcess::NotRunning ? QStringLiteral(", and Xvfb ended") : QString())
                    .arg(said + QString::fromLocal8Bit(m_manager.readAllStandardError()).right(1000));
        return false;
    }
    std::string Why() const { return m_why.toStdString(); }
    QString Display() const { return m_display; }
    // A tool's output on this screen.
    QString Tool(const QStringList& command) const
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        tool.setProcessEnvironment(environment);
        tool.start(command.front(), command.mid(1));
        tool.waitForFinished(30000);
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }
    // The visible windows of the process whose names match the pattern
    // (xdotool's); all of them without a pattern.
    QStringList Windows(pid_t pid, const char* name = nullptr) const
    {
        // Every condition, not any one of them.
        QStringList command { "xdotool", "search", "--all", "--onlyvisible", "--pid", QString::number(pid) };
        if (name)
            command << "--name" << QLatin1String(name);
        return Tool(command).split('\n', Qt::SkipEmptyParts);
    }
    // The window's type as the toolkit declared it (_NET_WM_WINDOW_TYPE_...).
    QString Type(const QString& window) const { return Tool({ "xprop", "-id", window, "_NET_WM_WINDOW_TYPE" }); }
    // The first of those windows that is no splash screen (a splash bears
    // the program's name too); empty when none shows.
    QString Window(pid_t pid, const char* name) const
    {
        for (const QString& window : Windows(pid, name))
            if (!Type(window).contains(QLatin1String("SPLASH")))
                return window;
        return QString();
    }
    // Whether a window of the process shows whose type names that (MENU,
    // SPLASH).
    bool Shows(pid_t pid, const char* type) const
    {
        const QStringList windows = Windows(pid);
        return std::any_of(windows.begin(), windows.end(),
            [&](const QString& window) { return Type(window).contains(QLatin1String(type)); });
    }
    // Makes the window the active one, waits until it is, then runs xdotool
    // with the arguments (keys typed go to that window).
    bool Send(const QString& window, const QStringList& arguments) const
    {
        Tool({ "xdotool", "windowactivate", "--sync", window });
        if (!WaitFor([&] { return Tool({ "xdotool", "getactivewindow" }) == window; }))
            return false;
        Tool(QStringList { "xdotool" } + arguments);
        return true;
    }
    // Whether the first window is stacked above the second, as the window
    // manager keeps them (its list runs from the bottom up).
    bool Above(const QString& upper, const QString& lower) const
    {
        const QString list = Tool({ "xprop", "-root", "_NET_CLIENT_LIST_STACKING" }).section('#', 1);
        QList<qulonglong> order;
        for (const QString& id : list.split(',', Qt::SkipEmptyParts))
            order << id.trimmed().toULongLong(nullptr, 16);
        const qsizetype up = order.indexOf(upper.toULongLong());
        const qsizetype down = order.indexOf(lower.toULongLong());
        return up >= 0 && down >= 0 && up > down;
    }
    // A positive wait: it ends as soon as the event comes, and its deadline
    // is far above what any step here takes on a loaded machine.
    static bool WaitFor(const std::function<bool()>& done, int ms = 60000)
    {
        const QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(100);
        }
        return true;
    }

private:
    QTemporaryDir m_home;
    QProcess m_server;
    QProcess m_manager;
    QString m_display;
    QString m_why;
};

// Why a run on a private desktop cannot be made here, or nothing.
inline QString WhyNoDesktopRun()
{
    if (const QString missing = Desktop::Missing(); !missing.isEmpty())
        return missing + QStringLiteral(" is not installed");
    if (QFileInfo::exists(Profile::SystemConfigFolder() + QStringLiteral("/Admin.ini")))
        return QStringLiteral("this machine's administrator's file may ask for a login");
    return QString();
}

#pragma once

// The real programs on a screen of their own: a child process of the test,
// and a private desktop (Xvfb and openbox) that the test drives with xdotool.
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Profile.h"
#include "tests/app/AccessibleFocus.h"

// How long a killed child may take to end.
inline constexpr int kChildEndMs = 20000;

// A child of the test, waited for with wait4 so that its own peak memory is
// known, and never left behind. Its standard error goes to the file given,
// else nowhere.
class Child
{
public:
    Child(const QString& program, const QStringList& arguments, const QStringList& environment,
        const QString& errorFile = QString())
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
        const QByteArray error = errorFile.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(errorFile);
        posix_spawn_file_actions_addopen(
            &actions, STDERR_FILENO, error.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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
        m_focus.reset();
        // The bus first: the accessibility bus it started ends with it, while
        // the screen it names is still there.
        for (QProcess* process : { &m_bus, &m_manager, &m_server }) {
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
        // The desktop ends with the test program, also with one that is
        // killed: no server is left running with its folder.
        for (QProcess* process : { &m_server, &m_manager, &m_bus })
            process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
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
            // A process's end is seen in an event loop, or in a wait for it:
            // this one runs none.
            m_manager.waitForFinished(0);
            if (m_manager.state() == QProcess::NotRunning) {
                if (starts > 0)
                    said += QStringLiteral("openbox ended (%1%3): %2\n")
                                .arg(m_manager.exitCode())
                                .arg(QString::fromLocal8Bit(m_manager.readAllStandardError()).right(1000))
                                .arg(m_manager.exitStatus() == QProcess::CrashExit ? QStringLiteral(", signal")
                                                                                   : QString());
                if (starts == 3)
                    return true;
                ++starts;
                m_manager.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
                m_manager.waitForStarted(30000);
            }
            return Tool({ "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }).contains("window id");
        });
        if (ready && m_manager.state() != QProcess::NotRunning) {
            StartBus(environment);
            return true;
        }
        m_why = QStringLiteral("no window manager on %1 after %2 start(s)%3\n%4")
                    .arg(m_display)
                    .arg(starts)
                    .arg(m_server.state() == QProcess::NotRunning ? QStringLiteral(", and Xvfb ended") : QString())
                    .arg(said + QString::fromLocal8Bit(m_manager.readAllStandardError()).right(1000));
        return false;
    }
    std::string Why() const { return m_why.toStdString(); }
    QString Display() const { return m_display; }
    // What a program on this screen needs in its environment: the display,
    // and the desktop's session bus with the accessibility bridge on, so
    // that the test can tell which widget has the focus.
    QStringList ProgramEnvironment() const
    {
        QStringList environment { QStringLiteral("DISPLAY=") + m_display };
        if (!m_busAddress.isEmpty())
            environment << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + m_busAddress
                        << QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
        return environment;
    }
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
    // Waits until the window takes keys, makes it the active one, waits
    // until it is and, given a pattern, until the focused widget matches it
    // (WaitForFocus), then runs xdotool with the arguments: keys typed go to
    // that window and widget. A window takes keys once it is mapped and no
    // modal window of its program is stacked over it: keys sent before then
    // are lost, or go to the window that covers it. False when that does not
    // come to pass; SendWhy() then says what was seen.
    bool Send(const QString& window, const QStringList& arguments, const QString& focus = QString())
    {
        m_sendWhy.clear();
        const pid_t pid = Tool({ "xdotool", "getwindowpid", window }).toInt();
        QString covered;
        if (!WaitFor([&] { return Tool({ "xwininfo", "-id", window }).contains(QLatin1String("IsViewable")); })) {
            m_sendWhy = QStringLiteral("the window %1 is not mapped").arg(window);
        } else if (!WaitFor([&] { return (covered = ModalAbove(pid, window)).isEmpty(); })) {
            m_sendWhy = QStringLiteral("the modal window %1 covers the window %2").arg(covered, window);
        } else if (!Activate(window)) {
            m_sendWhy = QStringLiteral("the window %1 does not become the active one").arg(window);
        } else if (!focus.isEmpty() && !WaitForFocus(pid, focus)) {
            m_sendWhy = QStringLiteral("the focus does not come to %1").arg(focus);
        } else {
            Tool(QStringList { "xdotool" } + arguments);
            return true;
        }
        m_sendWhy
            = QStringLiteral("xdotool %1: %2\n%3").arg(arguments.join(QLatin1Char(' ')), m_sendWhy, Describe(pid));
        return false;
    }
    std::string SendWhy() const { return m_sendWhy.toStdString(); }
    // Makes the window the active one; true once it is.
    bool Activate(const QString& window) const
    {
        Tool({ "xdotool", "windowactivate", "--sync", window });
        return WaitFor([&] { return Tool({ "xdotool", "getactivewindow" }) == window; });
    }

    // The widget of the process that has the keyboard focus, as the
    // operator's screen reader names it; what keeps it from being told when
    // it cannot be.
    QString Focus(pid_t pid)
    {
        if (!m_focus)
            return QStringLiteral("not known: the desktop has no session bus");
        const std::optional<AccessibleWidget> widget = m_focus->Focused(pid);
        return widget ? widget->Describe() : QStringLiteral("not known: ") + m_focus->Why();
    }
    // Where the widget or item of the process named so shows on the screen,
    // as the operator's screen reader tells it; nothing while none shows or
    // when the desktop cannot tell.
    std::optional<QRect> Extents(pid_t pid, const QString& name)
    {
        return m_focus ? m_focus->Extents(pid, name) : std::nullopt;
    }
    // Waits until the focused widget's description (role "name" holding
    // "text") matches the pattern: the state that keys sent next rely on.
    // True at once when the desktop cannot tell the focus.
    bool WaitForFocus(pid_t pid, const QString& pattern)
    {
        if (!m_focus)
            return true;
        const QRegularExpression expected(pattern);
        return WaitFor([&] {
            const std::optional<AccessibleWidget> widget = m_focus->Focused(pid);
            return widget && expected.match(widget->Describe()).hasMatch();
        });
    }
    // What the operator would see of the process: its windows, stacked from
    // the bottom up, which one is active, and the widget with the focus.
    QString Describe(pid_t pid)
    {
        const QString active = Tool({ "xdotool", "getactivewindow" });
        QString said = QStringLiteral("windows of the program, bottom up:");
        const QStringList windows = Windows(pid);
        for (const QString& window : Stacked(windows)) {
            said += QStringLiteral("\n  %1 \"%2\" %3%4%5")
                        .arg(window, Tool({ "xdotool", "getwindowname", window }),
                            Type(window).section(QLatin1Char('='), 1).trimmed(),
                            IsModal(window) ? QStringLiteral(", modal") : QString(),
                            window == active ? QStringLiteral(", active") : QString());
        }
        if (windows.isEmpty())
            said += QStringLiteral(" none");
        if (!windows.contains(active))
            said += QStringLiteral("\nnone of them is active (the active window: %1)")
                        .arg(active.isEmpty() ? QStringLiteral("none") : active);
        return said + QStringLiteral("\nthe focus: ") + Focus(pid);
    }
    // Whether the first window is stacked above the second, as the window
    // manager keeps them (its list runs from the bottom up).
    bool Above(const QString& upper, const QString& lower) const
    {
        const QList<qulonglong> order = Stacking();
        const qsizetype up = order.indexOf(upper.toULongLong());
        const qsizetype down = order.indexOf(lower.toULongLong());
        return up >= 0 && down >= 0 && up > down;
    }
    // Whether the window is modal: while it shows, its program takes input
    // in it alone.
    bool IsModal(const QString& window) const
    {
        return Tool({ "xprop", "-id", window, "_NET_WM_STATE" }).contains(QLatin1String("_NET_WM_STATE_MODAL"));
    }
    // A modal window of the process stacked over the window; empty when none.
    QString ModalAbove(pid_t pid, const QString& window) const
    {
        for (const QString& other : Windows(pid))
            if (other != window && IsModal(other) && !Above(window, other))
                return other;
        return QString();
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
    // The window manager's stacking, from the bottom up.
    QList<qulonglong> Stacking() const
    {
        const QString list = Tool({ "xprop", "-root", "_NET_CLIENT_LIST_STACKING" }).section('#', 1);
        QList<qulonglong> order;
        for (const QString& id : list.split(',', Qt::SkipEmptyParts))
            order << id.trimmed().toULongLong(nullptr, 16);
        return order;
    }
    QStringList Stacked(QStringList windows) const
    {
        const QList<qulonglong> order = Stacking();
        std::stable_sort(windows.begin(), windows.end(), [&](const QString& a, const QString& b) {
            return order.indexOf(a.toULongLong()) < order.indexOf(b.toULongLong());
        });
        return windows;
    }
    // A session bus of the desktop's own, in its home: the programs' bridges
    // start the accessibility bus on it. Without one the focus is not known,
    // and the tests go on without it.
    void StartBus(QProcessEnvironment environment)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return;
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_bus.setProcessEnvironment(environment);
        m_bus.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                QStringLiteral("--address=unix:dir=") + m_home.path() });
        QByteArray address;
        const QDeadlineTimer deadline(60000);
        while (!address.endsWith('\n') && !deadline.hasExpired() && m_bus.state() != QProcess::NotRunning) {
            m_bus.waitForReadyRead(200);
            address += m_bus.readAllStandardOutput();
        }
        if (!address.endsWith('\n'))
            return;
        m_busAddress = QString::fromLocal8Bit(address.trimmed());
        m_focus = std::make_unique<AccessibleFocus>(m_busAddress);
    }

    QTemporaryDir m_home;
    QProcess m_server;
    QProcess m_manager;
    QProcess m_bus;
    QString m_display;
    QString m_busAddress;
    QString m_why;
    QString m_sendWhy;
    std::unique_ptr<AccessibleFocus> m_focus;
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

// The real program, started as the label browser or a session starts it:
// print runs of files that are no labels, and the end of the session.
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/SingleInstance.h"
#include "model/ElementList.h"
#include "model/Image.h"
#include "model/SignData.h"
#include "platform/Profile.h"
#include "tests/common/TestSupport.h"

namespace
{
// How long a run may take before the test calls it hung.
const int kHangMs = 20000;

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
            Wait(kHangMs);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return m_pid > 0; }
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

class ProgramRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(Config()));
        ASSERT_TRUE(QDir().mkpath(m_home.filePath(QStringLiteral("data"))));
    }
    QString Config() const { return m_home.filePath(QStringLiteral("config")); }
    QString Program() const
    {
        return QFileInfo(QStringLiteral(QUORVANE_TEST_RCC)).absolutePath() + QStringLiteral("/quorvane");
    }
    // A profile and data folder of the run's own, on no screen.
    QStringList Environment() const
    {
        return { QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("QUORVANE_CONFIG=") + Config(),
            QStringLiteral("QUORVANE_DATA=") + m_home.filePath(QStringLiteral("data")),
            QStringLiteral("HOME=") + m_home.path(), QStringLiteral("XDG_CONFIG_HOME=") + m_home.path(),
            QStringLiteral("XDG_RUNTIME_DIR=") + m_home.path(), QStringLiteral("PATH=/usr/bin:/bin") };
    }
    // The socket the run listens on once its start-up has gone past the
    // single-instance check, as the run names it from its environment.
    QString InstanceName() const
    {
        const ScopedEnvironment config("QUORVANE_CONFIG", Config());
        const ScopedEnvironment runtime("XDG_RUNTIME_DIR", m_home.path());
        return CSingleInstance::DefaultName();
    }

    QTemporaryDir m_home;
};
}

TEST_F(ProgramRunTest, PrintRunOfWhatIsNoLabelEndsWithStatusOneAtOnce)
{
    const QString fifo = m_home.filePath(QStringLiteral("fifo.labz"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString sparse = m_home.filePath(QStringLiteral("sparse.labz"));
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(20) * 1024 * 1024 * 1024));
    }
    for (const QString& label : { fifo, QStringLiteral("/dev/zero"), sparse }) {
        SCOPED_TRACE(label.toStdString());
        Child run(Program(), { QStringLiteral("/p"), label }, Environment());
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.Wait(kHangMs));
        EXPECT_TRUE(run.ExitedNormally());
        EXPECT_EQ(run.Status(), CQuorvaneApp::kExitFailed);
        EXPECT_LT(run.PeakMegabytes(), 200);
    }
}

TEST_F(ProgramRunTest, TheSessionsEndClosesTheWelcomeDialogAndKeepsTheSettings)
{
    if (QFileInfo::exists(Profile::SystemConfigFolder() + QStringLiteral("/Admin.ini")))
        GTEST_SKIP() << "this machine's administrator's file may ask for a login";
    // A first start: the welcome dialog waits for the operator. The run and
    // this test name temporary folders of their own, as two terminals of one
    // user may: the socket is where both look all the same.
    const QString runTemp = m_home.filePath(QStringLiteral("run-tmp"));
    const QString ownTemp = m_home.filePath(QStringLiteral("test-tmp"));
    ASSERT_TRUE(QDir().mkpath(runTemp) && QDir().mkpath(ownTemp));
    const ScopedEnvironment temp("TMPDIR", ownTemp);
    Child run(Program(), {}, Environment() << QStringLiteral("TMPDIR=") + runTemp);
    ASSERT_TRUE(run.Started());
    bool listening = false;
    const QDeadlineTimer deadline(kHangMs);
    while (!listening && !deadline.hasExpired() && !run.Wait(0)) {
        QLocalSocket probe;
        probe.connectToServer(InstanceName());
        listening = probe.waitForConnected(200);
        if (!listening)
            run.Wait(100);
    }
    ASSERT_TRUE(listening);
    run.Signal(SIGTERM);
    ASSERT_TRUE(run.Wait(3000));
    EXPECT_TRUE(run.ExitedNormally());
    EXPECT_EQ(run.Status(), CQuorvaneApp::kExitDone);
    // Start-up had completed: exit wrote back the settings.
    EXPECT_TRUE(QSettings(Config() + QStringLiteral("/Quorvane.ini"), QSettings::IniFormat)
                    .allKeys()
                    .contains(QStringLiteral("Settings/FirstRun")));
}

namespace
{
// Whether a process runs whose name is the given one (any, when empty) and
// whose command line names the folder.
bool ProcessRuns(const QString& folder, const QByteArray& name = {})
{
    for (QDirIterator it(QStringLiteral("/proc")); it.hasNext();) {
        const QString dir = it.next();
        QFile comm(dir + QStringLiteral("/comm"));
        if (!name.isEmpty() && (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name))
            continue;
        QFile cmdline(dir + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(QFile::encodeName(folder)))
            return true;
    }
    return false;
}
}

// The session ends while a print run waits for a picture's reader, whose
// PostScript interpreter never ends: the run ends at once, and the reader and
// its interpreter with it.
TEST_F(ProgramRunTest, TheSessionsEndDuringAPicturesReadEndsTheRunAndTheReader)
{
    const QString picture = m_home.filePath(QStringLiteral("endless.png"));
    QImage white(40, 20, QImage::Format_RGB32);
    white.fill(Qt::white);
    ASSERT_TRUE(white.save(picture));
    const QString label = m_home.filePath(QStringLiteral("endless.labz"));
    {
        ResetLabelState();
        CSignData doc;
        auto* element = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
        ASSERT_NE(element, nullptr);
        ASSERT_TRUE(element->LoadFromFile(nullptr, picture, 0, false));
        ASSERT_TRUE(doc.DoSave(label));
        doc.DeleteContents();
        ResetLabelState();
    }
    {
        QFile endless(picture);
        ASSERT_TRUE(endless.open(QIODevice::WriteOnly | QIODevice::Truncate));
        endless.write("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\n{ } loop\n");
    }
    const QString temp = m_home.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    Child run(Program(), { QStringLiteral("/p"), label }, Environment() << QStringLiteral("TMPDIR=") + temp);
    ASSERT_TRUE(run.Started());
    // On a loaded machine the start, the label and the reader's own start
    // take seconds: the wait is on the clock, and as long as the reader's
    // own clock gives the interpreter.
    bool interpreting = false;
    const QDeadlineTimer deadline(2 * kHangMs);
    while (!interpreting && !deadline.hasExpired() && !run.Wait(50))
        interpreting = ProcessRuns(temp, "gs");
    ASSERT_TRUE(interpreting) << (run.Wait(0) ? "the run ended first, with status " + std::to_string(run.Status())
                                              : std::string("no interpreter was seen"));
    run.Signal(SIGTERM);
    ASSERT_TRUE(run.Wait(3000));
    for (int i = 0; i < 40 && ProcessRuns(temp); ++i)
        ::usleep(50000);
    EXPECT_FALSE(ProcessRuns(temp));
    EXPECT_TRUE(QDir(temp).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

namespace
{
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
    bool Start()
    {
        // The server picks a free display and says which.
        m_server.start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24") });
        QByteArray number;
        const QDeadlineTimer deadline(10000);
        while (!number.endsWith('\n') && !deadline.hasExpired() && m_server.state() != QProcess::NotRunning) {
            m_server.waitForReadyRead(200);
            number += m_server.readAllStandardOutput();
        }
        if (!number.endsWith('\n'))
            return false;
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        m_manager.setProcessEnvironment(environment);
        m_manager.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
        // Ready once it names itself on the root window.
        return WaitFor([this] { return Tool({ "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }).contains("window id"); });
    }
    QString Display() const { return m_display; }
    // A tool's output on this screen.
    QString Tool(const QStringList& command) const
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        tool.setProcessEnvironment(environment);
        tool.start(command.front(), command.mid(1));
        tool.waitForFinished(5000);
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }
    static bool WaitFor(const std::function<bool()>& done, int ms = 10000)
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
    QProcess m_server;
    QProcess m_manager;
    QString m_display;
};
}

// On a desktop a second start brings the running window back from the task
// bar and makes it the active one; the second start ends without a word.
TEST_F(ProgramRunTest, ASecondStartBringsTheMinimisedWindowForwardUnderAWindowManager)
{
    if (const QString missing = Desktop::Missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    if (QFileInfo::exists(Profile::SystemConfigFolder() + QStringLiteral("/Admin.ini")))
        GTEST_SKIP() << "this machine's administrator's file may ask for a login";
    Desktop desktop;
    ASSERT_TRUE(desktop.Start());
    // A plain window: no welcome page, no splash.
    QSettings(Config() + QStringLiteral("/Quorvane.ini"), QSettings::IniFormat)
        .setValue(QStringLiteral("Settings/WelcomeDialog"), 0);
    QStringList environment = Environment();
    environment.replaceInStrings(QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("QT_QPA_PLATFORM=xcb"));
    environment << QStringLiteral("DISPLAY=") + desktop.Display();

    Child first(Program(), { QStringLiteral("/nosplash") }, environment);
    ASSERT_TRUE(first.Started());
    QString window;
    ASSERT_TRUE(Desktop::WaitFor(
        [&] {
            window = desktop.Tool({ "xdotool", "search", "--onlyvisible", "--name", "Quorvane" }).section('\n', 0, 0);
            return !window.isEmpty();
        },
        20000));
    auto hidden = [&] { return desktop.Tool({ "xprop", "-id", window, "_NET_WM_STATE" }).contains("HIDDEN"); };
    auto active = [&] { return desktop.Tool({ "xdotool", "getactivewindow" }) == window; };
    desktop.Tool({ "xdotool", "windowminimize", "--sync", window });
    ASSERT_TRUE(Desktop::WaitFor([&] { return hidden() && !active(); }));

    auto startSecond = [&] {
        Child second(Program(), {}, environment);
        ASSERT_TRUE(second.Started());
        ASSERT_TRUE(second.Wait(kHangMs));
        EXPECT_TRUE(second.ExitedNormally());
        EXPECT_EQ(second.Status(), CQuorvaneApp::kExitDone);
        EXPECT_TRUE(Desktop::WaitFor([&] { return !hidden() && active(); }, 5000))
            << "hidden " << hidden() << ", active window "
            << desktop.Tool({ "xdotool", "getactivewindow" }).toStdString() << " for " << window.toStdString();
        EXPECT_TRUE(desktop.Tool({ "xprop", "-root", "_NET_ACTIVE_WINDOW" })
                        .contains(QStringLiteral("0x%1").arg(window.toULongLong(), 0, 16)));
    };
    startSecond();

    // Another program's window on top, the one the operator works in.
    QProcess other;
    QProcessEnvironment otherEnvironment = QProcessEnvironment::systemEnvironment();
    otherEnvironment.insert(QStringLiteral("DISPLAY"), desktop.Display());
    other.setProcessEnvironment(otherEnvironment);
    other.start(
        QStringLiteral("xmessage"), { QStringLiteral("-name"), QStringLiteral("other"), QStringLiteral("on top") });
    QString otherWindow;
    ASSERT_TRUE(Desktop::WaitFor([&] {
        otherWindow
            = desktop.Tool({ "xdotool", "search", "--onlyvisible", "--classname", "other" }).section('\n', 0, 0);
        return !otherWindow.isEmpty();
    }));
    desktop.Tool({ "xdotool", "windowactivate", "--sync", otherWindow });
    desktop.Tool({ "xdotool", "mousemove", "--sync", "--window", otherWindow, "5", "5", "click", "1" });
    ASSERT_TRUE(Desktop::WaitFor([&] { return !active(); }));
    startSecond();
    other.kill();
    other.waitForFinished(5000);

    first.Signal(SIGTERM);
    EXPECT_TRUE(first.Wait(kHangMs));
}

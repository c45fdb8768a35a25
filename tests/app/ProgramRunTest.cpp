// The real programs, started as the label browser or a session starts them:
// print runs of files that are no labels, the end of the session, the end of
// a program whose manual is open, and a session without a runtime folder.
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/Application.h"
#include "app/SingleInstance.h"
#include "model/ElementList.h"
#include "model/Image.h"
#include "model/SignData.h"
#include "platform/Profile.h"
#include "tests/app/DesktopRun.h"
#include "tests/common/TestSupport.h"

namespace
{
// How long a run may take before the test calls it hung.
const int kHangMs = 20000;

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

namespace
{
// Whether a process runs whose name is the given one (any, when empty) and
// whose command line names the folder or that works in it (the reader and the
// interpreter it starts work in the reader's folder, and the interpreter's
// command line names no file).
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
        if (QFileInfo(dir + QStringLiteral("/cwd")).symLinkTarget().startsWith(folder + QLatin1Char('/')))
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
    // The run ends long before the read's own clock (a minute) would end
    // it, however loaded the machine; the reader and its interpreter go
    // with it.
    run.Signal(SIGTERM);
    ASSERT_TRUE(run.Wait(kHangMs));
    EXPECT_TRUE(Desktop::WaitFor([&] { return !ProcessRuns(temp); }, kHangMs));
    EXPECT_TRUE(QDir(temp).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// On a desktop a second start brings the running window back from the task
// bar and makes it the active one; the second start ends without a word.
TEST_F(ProgramRunTest, ASecondStartBringsTheMinimisedWindowForwardUnderAWindowManager)
{
    if (const QString why = WhyNoDesktopRun(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    Desktop desktop;
    ASSERT_TRUE(desktop.Start()) << desktop.Why();
    // A plain window: no welcome page, no splash.
    QSettings(Config() + QStringLiteral("/Quorvane.ini"), QSettings::IniFormat)
        .setValue(QStringLiteral("Settings/WelcomeDialog"), 0);
    QStringList environment = Environment();
    environment.replaceInStrings(QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("QT_QPA_PLATFORM=xcb"));
    environment << desktop.ProgramEnvironment();

    Child first(Program(), { QStringLiteral("/nosplash") }, environment);
    ASSERT_TRUE(first.Started());
    QString window;
    ASSERT_TRUE(Desktop::WaitFor([&] {
        window = desktop.Tool({ "xdotool", "search", "--onlyvisible", "--name", "Quorvane" }).section('\n', 0, 0);
        return !window.isEmpty();
    }));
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
        EXPECT_TRUE(Desktop::WaitFor([&] { return !hidden() && active(); }))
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

// A first start on a desktop: the welcome dialog waits for the operator when
// the session ends. The run and this test name temporary folders of their
// own, as two terminals of one user may: the socket is where both look all
// the same.
TEST_F(ProgramRunTest, TheSessionsEndClosesTheWelcomeDialogAndKeepsTheSettings)
{
    if (const QString why = WhyNoDesktopRun(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    Desktop desktop;
    ASSERT_TRUE(desktop.Start()) << desktop.Why();
    const QString runTemp = m_home.filePath(QStringLiteral("run-tmp"));
    const QString ownTemp = m_home.filePath(QStringLiteral("test-tmp"));
    ASSERT_TRUE(QDir().mkpath(runTemp) && QDir().mkpath(ownTemp));
    const ScopedEnvironment temp("TMPDIR", ownTemp);
    QStringList environment = Environment() << QStringLiteral("TMPDIR=") + runTemp;
    environment.replaceInStrings(QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("QT_QPA_PLATFORM=xcb"));
    environment << desktop.ProgramEnvironment();
    Child run(Program(), {}, environment);
    ASSERT_TRUE(run.Started());
    bool listening = false;
    const QDeadlineTimer deadline(3 * kHangMs);
    while (!listening && !deadline.hasExpired() && !run.Wait(0)) {
        QLocalSocket probe;
        probe.connectToServer(InstanceName());
        listening = probe.waitForConnected(200);
        if (!listening)
            run.Wait(100);
    }
    ASSERT_TRUE(listening);
    // The session ends once the dialog shows, not at some moment of the
    // start-up before it.
    ASSERT_TRUE(Desktop::WaitFor([&] { return !desktop.Window(run.Pid(), "^Quorvane$").isEmpty() || run.Wait(0); }));
    ASSERT_FALSE(run.Wait(0)) << "the run ended first, with status " << run.Status();
    run.Signal(SIGTERM);
    ASSERT_TRUE(run.Wait(kHangMs));
    EXPECT_TRUE(run.ExitedNormally());
    EXPECT_EQ(run.Status(), CQuorvaneApp::kExitDone);
    // Start-up had completed: exit wrote back the settings.
    EXPECT_TRUE(QSettings(Config() + QStringLiteral("/Quorvane.ini"), QSettings::IniFormat)
                    .allKeys()
                    .contains(QStringLiteral("Settings/FirstRun")));
}

// Exit with the manual open ends the program, the manual with it: no process
// without a window is left for a later start to hand its request to. So do
// the session's end, a print run's Exit, an Exit after a login whose dialog
// opened the manual, the label browser's Exit, and either program's Exit key
// typed in the manual's window.
TEST_F(ProgramRunTest, ExitWithTheManualOpenEndsTheProgram)
{
    if (const QString why = WhyNoDesktopRun(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString label = m_home.filePath(QStringLiteral("crate.labz"));
    ASSERT_TRUE(SaveEmptyLabel(label));
    Desktop desktop;
    ASSERT_TRUE(desktop.Start()) << desktop.Why();
    QStringList environment = Environment();
    environment.replaceInStrings(QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("QT_QPA_PLATFORM=xcb"));
    environment << desktop.ProgramEnvironment();
    const QString folder = QFileInfo(Program()).absolutePath() + QLatin1Char('/');
    const QString admin = Config() + QStringLiteral("/Admin.ini");

    enum End { kExitKey, kExitKeyInManual, kFileMenu, kSessionEnd };
    const struct {
        const char* what;
        const char* program;
        QStringList arguments;
        bool login;
        // The program's window, by its name.
        const char* window;
        End end;
    } cases[] = {
        { "the designer's Exit", "quorvane", { QStringLiteral("/nosplash") }, false, " - Quorvane$", kExitKey },
        { "a print run's Exit", "quorvane", { QStringLiteral("/p"), label }, false, " - Quorvane$", kExitKey },
        { "Exit after the login", "quorvane", { QStringLiteral("/nosplash") }, true, " - Quorvane$", kExitKey },
        { "the session's end", "quorvane", { QStringLiteral("/nosplash") }, false, " - Quorvane$", kSessionEnd },
        { "the label browser's Exit", "halvane", {}, false, "^Halvane", kFileMenu },
        { "the designer's Exit key in the manual", "quorvane", { QStringLiteral("/nosplash") }, false, " - Quorvane$",
            kExitKeyInManual },
        { "the label browser's Exit key", "halvane", {}, false, "^Halvane", kExitKey },
        { "the label browser's Exit key in the manual", "halvane", {}, false, "^Halvane", kExitKeyInManual },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No welcome page: the window is the program's first.
        QSettings(Config() + QStringLiteral("/Quorvane.ini"), QSettings::IniFormat)
            .setValue(QStringLiteral("Settings/WelcomeDialog"), 0);
        QFile::remove(admin);
        if (c.login) {
            QFile users(admin);
            ASSERT_TRUE(users.open(QIODevice::WriteOnly));
            users.write("[Users]\naccess=1\nUser0\\name=anna\nUser0\\password=Secret\nUser0\\access=0\n");
        }
        Child run(folder + QLatin1String(c.program), c.arguments, environment);
        ASSERT_TRUE(run.Started());
        const pid_t pid = run.Pid();
        auto manualShows = [&] { return !desktop.Window(pid, "^Quorvane Help$").isEmpty(); };
        // The manual comes to the front as the active window: until it has,
        // its activation may yet take the keys meant for another window.
        auto manualActive = [&] {
            const QString manual = desktop.Window(pid, "^Quorvane Help$");
            return !manual.isEmpty() && desktop.Tool({ "xdotool", "getactivewindow" }) == manual;
        };
        auto shown = [&](const char* name) {
            QString window;
            EXPECT_TRUE(Desktop::WaitFor([&] {
                window = desktop.Window(pid, name);
                return !window.isEmpty() || run.Wait(0);
            })) << name;
            return window;
        };
        if (c.login) {
            // The manual opened from the login dialog, which then goes.
            const QString login = shown("^User Login$");
            ASSERT_FALSE(login.isEmpty());
            ASSERT_TRUE(desktop.Send(login, { "key", "F1" })) << desktop.SendWhy();
            ASSERT_TRUE(Desktop::WaitFor(manualActive));
            // Each key waits for the field it goes to.
            ASSERT_TRUE(desktop.Send(login, { "type", "anna" }, QStringLiteral("^text \"User name:\"")))
                << desktop.SendWhy();
            ASSERT_TRUE(desktop.Send(login, { "key", "Tab" }, QStringLiteral("^text \"User name:\" holding \"anna\"$")))
                << desktop.SendWhy();
            ASSERT_TRUE(desktop.Send(login, { "type", "Secret" }, QStringLiteral("^text \"Password:\"")))
                << desktop.SendWhy();
            ASSERT_TRUE(desktop.Send(login, { "key", "Return" }, QStringLiteral("^text \"Password:\"")))
                << desktop.SendWhy();
        }
        const QString window = shown(c.window);
        ASSERT_FALSE(window.isEmpty()) << "the run ended with status " << run.Status();
        if (!c.login) {
            // A splash takes the first key for itself.
            ASSERT_TRUE(Desktop::WaitFor([&] { return !desktop.Shows(pid, "SPLASH"); }));
            ASSERT_TRUE(desktop.Send(window, { "key", "F1" })) << desktop.SendWhy();
            ASSERT_TRUE(Desktop::WaitFor(manualActive));
        }
        ASSERT_TRUE(manualShows()) << "the manual is open as the program ends";
        switch (c.end) {
        case kExitKey:
            ASSERT_TRUE(desktop.Send(window, { "key", "--clearmodifiers", "ctrl+q" })) << desktop.SendWhy();
            break;
        case kExitKeyInManual:
            ASSERT_TRUE(desktop.Send(desktop.Window(pid, "^Quorvane Help$"), { "key", "--clearmodifiers", "ctrl+q" }))
                << desktop.SendWhy();
            break;
        case kFileMenu:
            ASSERT_TRUE(desktop.Send(window, { "key", "--clearmodifiers", "alt+f" })) << desktop.SendWhy();
            ASSERT_TRUE(Desktop::WaitFor([&] { return desktop.Shows(pid, "MENU"); })) << "the File menu did not open";
            desktop.Tool({ "xdotool", "key", "x" });
            break;
        case kSessionEnd:
            run.Signal(SIGTERM);
            break;
        }
        ASSERT_TRUE(run.Wait(kHangMs)) << "the program runs on";
        EXPECT_TRUE(run.ExitedNormally());
        // A print run that printed no label says so by its status.
        EXPECT_EQ(run.Status(), c.arguments.contains(QStringLiteral("/p")) ? CQuorvaneApp::kExitNothingPrinted : 0);
    }
    QFile::remove(admin);
}

namespace
{
// Starts a program with /tmp of its own, the test's folder given: in a mount
// namespace where that folder lies over /tmp, under the program's own pid.
// The programs' folder (kept) stays in sight: where it lies in /tmp (a clone
// there), it is first bound onto its own path inside the test's folder
// (KeptInside makes that path), which then takes it along over /tmp. Root
// makes the namespace alone; another user as root of a user namespace of its
// own, as mount asks, and the program then runs in one more, as the user it
// is, with the privileges of neither.
QStringList WithTmpOf(const QString& folder, const QString& kept, const QString& program, const QStringList& arguments)
{
    QStringList command { QStringLiteral("/usr/bin/unshare") };
    QString start = QStringLiteral("exec \"$@\"");
    if (::geteuid() != 0) {
        command << QStringLiteral("--user") << QStringLiteral("--map-root-user");
        start = QStringLiteral("exec /usr/bin/unshare --user --map-user=%1 --map-group=%2 -- \"$@\"")
                    .arg(::geteuid())
                    .arg(::getegid());
    }
    command << QStringLiteral("--mount") << QStringLiteral("--propagation") << QStringLiteral("private")
            << QStringLiteral("/bin/sh") << QStringLiteral("-c")
            << QStringLiteral("tmp=$0; kept=$1; shift\n"
                              "case $kept in /tmp/*) mount --bind \"$kept\" \"$tmp${kept#/tmp}\" || exit 125;; esac\n"
                              "mount --rbind \"$tmp\" /tmp || exit 125\n")
            + start
            << folder << kept << program;
    return command + arguments;
}

// The programs' folder as WithTmpOf keeps it in sight, with the path inside
// the test's folder where it is bound made; empty where that cannot be made.
QString KeptInside(const QString& folder, const QString& programs)
{
    const QString kept = QFileInfo(programs).canonicalFilePath();
    if (kept.startsWith(QStringLiteral("/tmp/")) && !QDir().mkpath(folder + kept.mid(4)))
        return QString();
    return kept;
}

// The names in the folder.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}
}

// A session without XDG_RUNTIME_DIR (a login over the network, a container):
// neither program warns about it, nor leaves a folder in /tmp, not even when
// the designer opens a web page (Help > Video tutorials), whose browser sees
// the session as it is; and the designer's socket, in the folder of its own
// there, still finds the running designer for a later start.
TEST_F(ProgramRunTest, WithoutARuntimeFolderNeitherProgramWarnsNorLeavesAFolderInTmp)
{
    if (const QString why = WhyNoDesktopRun(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // /tmp of the programs: what they need, and what they leave.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString folder = QFileInfo(Program()).absolutePath() + QLatin1Char('/');
    const QString kept = KeptInside(tmp.path(), folder);
    ASSERT_FALSE(kept.isEmpty());
    {
        const QStringList command = WithTmpOf(tmp.path(), kept, QStringLiteral("/bin/true"), {});
        Child probe(command.front(), command.mid(1), { QStringLiteral("PATH=/usr/bin:/bin") });
        if (!probe.Started() || !probe.Wait(kHangMs) || probe.Status() != 0)
            GTEST_SKIP() << "no mount namespace can be made here to give the programs a /tmp of their own";
    }
    const QString home = QStringLiteral("/tmp/home");
    ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("home/config"))));
    ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("home/data"))));
    QSettings(tmp.filePath(QStringLiteral("home/config/Quorvane.ini")), QSettings::IniFormat)
        .setValue(QStringLiteral("Settings/WelcomeDialog"), 0);
    ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("labels"))));
    ASSERT_TRUE(SaveEmptyLabel(tmp.filePath(QStringLiteral("labels/crate.labz"))));
    // The session's browser: it notes the page and what runtime folder it was given.
    ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("bin"))));
    const QString opener = tmp.filePath(QStringLiteral("bin/xdg-open"));
    ASSERT_FALSE(WriteFileBytes(tmp.filePath(QStringLiteral("bin")), QStringLiteral("xdg-open"),
        "#!/bin/sh\nprintf '%s\\n%s\\n' \"$1\" \"${XDG_RUNTIME_DIR-none}\" > /tmp/opened.part\n"
        "mv /tmp/opened.part /tmp/opened\n")
                     .isEmpty());
    ASSERT_TRUE(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QStringList before = Entries(tmp.path());

    Desktop desktop;
    ASSERT_TRUE(desktop.Start()) << desktop.Why();
    // Nothing of the session but its screen (the desktop's bus lies in the
    // /tmp the programs do not see), and neither TMPDIR nor XDG_RUNTIME_DIR.
    const QStringList environment { QStringLiteral("QT_QPA_PLATFORM=xcb"),
        QStringLiteral("DISPLAY=") + desktop.Display(), QStringLiteral("QUORVANE_CONFIG=") + home + "/config",
        QStringLiteral("QUORVANE_DATA=") + home + "/data", QStringLiteral("HOME=") + home,
        QStringLiteral("LANG=") + qEnvironmentVariable("LANG", QStringLiteral("C")),
        QStringLiteral("PATH=/tmp/bin:/usr/bin:/bin") };
    const auto run = [&](const char* program, const QStringList& arguments, const QString& errors) {
        const QStringList command = WithTmpOf(tmp.path(), kept, folder + QLatin1String(program), arguments);
        return std::make_unique<Child>(command.front(), command.mid(1), environment, errors);
    };
    const auto shown = [&](Child& child, const char* name) {
        QString window;
        EXPECT_TRUE(Desktop::WaitFor([&] {
            window = desktop.Window(child.Pid(), name);
            return !window.isEmpty() || child.Wait(0);
        })) << name;
        return window;
    };
    const QString designerErrors = m_home.filePath(QStringLiteral("designer.err"));
    const QString secondErrors = m_home.filePath(QStringLiteral("second.err"));
    const QString browserErrors = m_home.filePath(QStringLiteral("browser.err"));

    const auto designer = run("quorvane", { QStringLiteral("/nosplash") }, designerErrors);
    ASSERT_TRUE(designer->Started());
    const QString window = shown(*designer, " - Quorvane$");
    ASSERT_FALSE(window.isEmpty()) << "the designer ended with status " << designer->Status();
    {
        // A print run finds the designer that runs and ends.
        const auto second
            = run("quorvane", { QStringLiteral("/p"), QStringLiteral("/tmp/labels/crate.labz") }, secondErrors);
        ASSERT_TRUE(second->Started());
        ASSERT_TRUE(second->Wait(kHangMs));
        EXPECT_TRUE(second->ExitedNormally());
        EXPECT_EQ(second->Status(), CQuorvaneApp::kExitOtherInstance);
    }
    // Help > Video tutorials, the fifth item of the menu.
    ASSERT_TRUE(desktop.Send(window, { "key", "--clearmodifiers", "alt+h" })) << desktop.SendWhy();
    ASSERT_TRUE(Desktop::WaitFor([&] { return desktop.Shows(designer->Pid(), "MENU"); })) << "no Help menu shows";
    ASSERT_TRUE(desktop.Send(window, { "key", "Down", "Down", "Down", "Down", "Return" })) << desktop.SendWhy();
    ASSERT_TRUE(Desktop::WaitFor([&] { return QFileInfo::exists(tmp.filePath(QStringLiteral("opened"))); }))
        << "no browser was started";
    const QList<QByteArray> opened = ReadFileBytes(tmp.filePath(QStringLiteral("opened"))).split('\n');
    ASSERT_GE(opened.size(), 2);
    EXPECT_TRUE(opened[0].endsWith("/video-tutorials")) << opened[0].constData();
    EXPECT_EQ(opened[1], "none") << "the browser was given a runtime folder the session has not";
    ASSERT_TRUE(desktop.Send(window, { "key", "--clearmodifiers", "ctrl+q" })) << desktop.SendWhy();
    ASSERT_TRUE(designer->Wait(kHangMs)) << "the designer runs on";
    EXPECT_EQ(designer->Status(), 0);

    const auto browser = run("halvane", {}, browserErrors);
    ASSERT_TRUE(browser->Started());
    const QString browserWindow = shown(*browser, "^Halvane");
    ASSERT_FALSE(browserWindow.isEmpty()) << "the label browser ended with status " << browser->Status();
    // A splash takes the first key for itself.
    ASSERT_TRUE(Desktop::WaitFor([&] { return !desktop.Shows(browser->Pid(), "SPLASH"); }));
    ASSERT_TRUE(desktop.Send(browserWindow, { "key", "--clearmodifiers", "ctrl+q" })) << desktop.SendWhy();
    ASSERT_TRUE(browser->Wait(kHangMs)) << "the label browser runs on";
    EXPECT_EQ(browser->Status(), 0);

    for (const QString& errors : { designerErrors, secondErrors, browserErrors }) {
        QFile file(errors);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << errors.toStdString();
        const QByteArray said = file.readAll();
        EXPECT_FALSE(said.contains("XDG_RUNTIME_DIR"))
            << QFileInfo(errors).baseName().toStdString() << ": " << said.constData();
    }
    // The designer's socket and its lock went with it; the folder of its own
    // that holds them stays, where the next start looks.
    const QString instanceFolder = QStringLiteral("quorvane-%1").arg(::getuid());
    QStringList expected = before;
    expected << instanceFolder << QStringLiteral("opened");
    expected.sort();
    QStringList left = Entries(tmp.path());
    left.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(Entries(tmp.filePath(instanceFolder)), QStringList());
    // Nor anything on the way to the programs' own folder there.
    if (kept.startsWith(QStringLiteral("/tmp/"))) {
        const QStringList way = kept.mid(5).split(QLatin1Char('/'));
        QString at = tmp.path();
        for (qsizetype i = 0; i < way.size(); ++i) {
            if (i > 0) {
                EXPECT_EQ(Entries(at), QStringList { way[i] }) << at.toStdString();
            }
            at += QLatin1Char('/') + way[i];
        }
        EXPECT_EQ(Entries(at), QStringList()) << at.toStdString();
    }
}

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/Application.h"
#include "app/MainFrame.h"
#include "app/SingleInstance.h"
#include "platform/FileLock.h"
#include "platform/MessageBox.h"
#include "app/core/LoginHandOff.h"
#include "app/core/Quorvane.h"
#include "app/core/StartupSteps.h"
#include "design/DesignView.h"
#include "design/SettingsView.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/Line.h"
#include "model/Text.h"
#include "platform/InstanceSocket.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "printing/ui/PrintCtrl.h"
#include "printing/ui/PrintView.h"
#include "tests/app/ProgramLoop.h"
#include "tests/common/TestSupport.h"
#include "variables/Combination.h"
#include "variables/DataTree.h"
#include "variables/ScriptStore.h"
#include "variables/VariableList.h"

namespace
{
const QString kResources = QStringLiteral(QUORVANE_TEST_RCC);

class ApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        QFile::remove(Profile::FilePath(QStringLiteral("Quorvane")));
    }
    void TearDown() override
    {
        ClearStartupSteps();
        CQuorvane::m_printMode = false;
        ResetLabelState();
        QFile::remove(Profile::FilePath(QStringLiteral("Quorvane")));
    }
    // A label with a box and a line, saved and then cleared from memory.
    QString SaveLabel()
    {
        CSignData doc;
        auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
        box->SetRect(nullptr, CRect(100, 100, 600, 400));
        auto* line = static_cast<CLine*>(g_ElementList.CreateElement(QStringLiteral("CLine")));
        line->m_start = QPoint(50, 650);
        line->m_end = QPoint(950, 650);
        line->RecalcBounds(nullptr);
        const QString path = m_dir.filePath(QStringLiteral("crate.labz"));
        EXPECT_TRUE(doc.DoSave(path));
        doc.DeleteContents();
        return path;
    }
    static void WriteFileBytes(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QStringList ProfileKeys() const
    {
        return QSettings(Profile::FilePath(QStringLiteral("Quorvane")), QSettings::IniFormat).allKeys();
    }

    QTemporaryDir m_dir;
};
}

TEST_F(ApplicationTest, LabelNamedOnTheCommandLineOpensInTheMainWindow)
{
    const QString path = SaveLabel();
    MessageRecorder messages;
    CQuorvaneApp app;
    ASSERT_TRUE(app.InitInstance({ path }, kResources));
    ASSERT_NE(app.GetMainFrame(), nullptr);
    EXPECT_TRUE(app.GetMainFrame()->isVisible());
    EXPECT_EQ(g_ElementList.GetCount(), 2);
    EXPECT_EQ(app.GetDocument().GetPathName(), path);
    EXPECT_EQ(GetLabelFileTitle(), "crate");
    EXPECT_EQ(app.GetMainFrame()->windowHandle()->title(), "crate.labz - Quorvane");
    EXPECT_FALSE(app.GetDocument().IsModified());
    EXPECT_EQ(app.GetMainFrame()->GetRightTemplate(), 416);
    EXPECT_FALSE(CQuorvane::m_printMode);
    EXPECT_TRUE(messages.Empty());

    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_TRUE(ProfileKeys().contains("paper/LastPaper"));
    EXPECT_TRUE(ProfileKeys().contains("Settings/FirstRun"));
}

TEST_F(ApplicationTest, LabelThatDoesNotOpenGivesABlankLabel)
{
    MessageRecorder messages;
    CQuorvaneApp app;
    ASSERT_TRUE(app.InitInstance({ m_dir.filePath(QStringLiteral("missing.labz")) }, kResources));
    EXPECT_NE(app.GetMainFrame(), nullptr);
    EXPECT_TRUE(app.GetDocument().GetPathName().isEmpty());
    EXPECT_EQ(g_ElementList.GetCount(), 0);
    app.ExitInstance();
}

TEST_F(ApplicationTest, ADamagedLabelLeavesANewUntitledLabelInTheWindow)
{
    const QString path = SaveLabel();
    QByteArray damaged = ReadFileBytes(path);
    damaged.chop(damaged.size() / 2);
    const QString damagedPath = m_dir.filePath(QStringLiteral("damaged.labz"));
    {
        QFile f(damagedPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    // Whether the settings pane's preview shows anything of a label.
    const auto previewHasInk = [](CMainFrame* frame) {
        auto* settings = qobject_cast<CSettingsView*>(frame->GetRightPane());
        EXPECT_NE(settings, nullptr);
        if (!settings)
            return false;
        const QImage preview = settings->GetPreview().Image().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < preview.height(); ++y)
            for (int x = 0; x < preview.width(); ++x)
                if ((preview.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                    return true;
        return false;
    };
    CQuorvaneApp app;
    ASSERT_TRUE(app.InitInstance({ path }, kResources));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(previewHasInk(frame));
    const QString crate = QStringLiteral("crate.labz - Quorvane");
    ASSERT_EQ(frame->windowHandle()->title(), crate);

    // A file that does not open leaves the label and its window as they were.
    MessageRecorder messages;
    EXPECT_FALSE(app.OpenLabel(m_dir.filePath(QStringLiteral("missing.labz"))));
    EXPECT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(frame->windowHandle()->title(), crate);
    EXPECT_EQ(g_ElementList.GetCount(), 2);

    // One that opens but does not read says so, and leaves a new label: no
    // title, form or preview of the one before.
    ASSERT_TRUE(frame->ShowElementView(g_ElementList.GetAt(0)));
    messages.Clear();
    EXPECT_FALSE(app.OpenLabel(damagedPath));
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63960 });
    EXPECT_TRUE(g_ElementList.IsEmpty());
    EXPECT_TRUE(app.GetDocument().GetPathName().isEmpty());
    EXPECT_EQ(frame->windowHandle()->title(), LoadResString(59003) + QStringLiteral(" - Quorvane"));
    EXPECT_EQ(frame->GetRightTemplate(), 416);
    EXPECT_EQ(frame->GetShownElement(), nullptr);
    EXPECT_FALSE(previewHasInk(frame));
    EXPECT_FALSE(app.RecentFiles().Files().contains(damagedPath));
    app.ExitInstance();
}

// A revert whose file no longer reads leaves a new untitled label in the
// window, as an open of that file does: no title, form or name of the label
// that was reverted.
TEST_F(ApplicationTest, ARevertThatCannotReadTheFileLeavesANewUntitledLabel)
{
    const struct {
        const char* name;
        bool remove;
        int message; // 0: a text of the file's own
    } cases[] = {
        { "damaged since it was opened", false, 63960 },
        { "gone since it was opened", true, 0 },
    };
    const QString path = SaveLabel();
    const QByteArray saved = ReadFileBytes(path);
    CQuorvaneApp app;
    ASSERT_TRUE(app.InitInstance({ path }, kResources));
    CMainFrame* frame = app.GetMainFrame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(path, saved);
        ASSERT_TRUE(app.OpenLabel(path));
        ASSERT_EQ(frame->windowHandle()->title(), QStringLiteral("crate.labz - Quorvane"));
        ASSERT_TRUE(frame->ShowElementView(g_ElementList.GetAt(0)));
        app.GetDocument().SetModifiedFlag(true);
        if (c.remove)
            ASSERT_TRUE(QFile::remove(path));
        else
            WriteFileBytes(path, saved.left(saved.size() / 2));

        MessageRecorder messages;
        messages.Answer(IDYES);
        ASSERT_TRUE(frame->SendCommand(32947));
        EXPECT_EQ(messages.Ids(), (std::vector<int> { 63365, c.message }));
        EXPECT_TRUE(g_ElementList.IsEmpty());
        EXPECT_TRUE(app.GetDocument().GetPathName().isEmpty());
        EXPECT_FALSE(app.GetDocument().IsModified());
        EXPECT_EQ(frame->windowHandle()->title(), LoadResString(59003) + QStringLiteral(" - Quorvane"));
        EXPECT_EQ(frame->GetRightTemplate(), 416);
        EXPECT_EQ(frame->GetShownElement(), nullptr);
        EXPECT_FALSE(frame->Command(32947)->isEnabled()) << "nothing to revert to";
    }
    app.ExitInstance();
}

TEST_F(ApplicationTest, PrintRunOpensThePrintPaneOrEnds)
{
    const QString path = SaveLabel();
    {
        CQuorvaneApp app;
        ASSERT_TRUE(app.InitInstance({ "-p", path }, kResources));
        EXPECT_TRUE(CQuorvane::m_printMode);
        EXPECT_TRUE(app.GetMainFrame()->IsPrintMode());
        EXPECT_EQ(app.GetMainFrame()->GetRightTemplate(), 434);
        auto* pane = qobject_cast<CPrintView*>(app.GetMainFrame()->GetRightPane());
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(pane->GetPrintCtrl(), nullptr);
        EXPECT_TRUE(pane->GetRun().IsInPrintMode());
        // Ctrl+P opens the print pane from the design and prints in it: the
        // pane's key alone answers, never both (Qt would call that ambiguous
        // and do nothing). The print itself is not the point here.
        QShortcut* print = nullptr;
        for (QShortcut* shortcut : pane->findChildren<QShortcut*>())
            if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::Key_P))
                print = shortcut;
        ASSERT_NE(print, nullptr);
        QObject::disconnect(print, &QShortcut::activated, nullptr, nullptr);
        int printed = 0;
        int ambiguous = 0;
        QObject::connect(print, &QShortcut::activated, [&printed] { ++printed; });
        QObject::connect(print, &QShortcut::activatedAmbiguously, [&ambiguous] { ++ambiguous; });
        ASSERT_TRUE(QTest::qWaitForWindowActive(app.GetMainFrame()));
        auto* printOwner = qobject_cast<QWidget*>(print->parent());
        ASSERT_NE(printOwner, nullptr);
        printOwner->setFocus();
        QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_P));
        EXPECT_EQ(printed, 1);
        EXPECT_EQ(ambiguous, 0);
        // Closing the print pane ends the run: the close is posted, so that
        // the pane's own handling is over first.
        EXPECT_TRUE(app.GetMainFrame()->SendCommand(32809));
        EXPECT_TRUE(app.GetMainFrame()->isVisible());
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(app.GetMainFrame()->isVisible());
        // The key's print was taken away above: nothing was printed.
        EXPECT_EQ(app.ExitInstance(), CQuorvaneApp::kExitNothingPrinted);
    }
    CQuorvane::m_printMode = false;
    MessageRecorder messages;
    CQuorvaneApp app;
    EXPECT_FALSE(app.InitInstance({ "/p", m_dir.filePath(QStringLiteral("missing.labz")) }, kResources));
    EXPECT_FALSE(CQuorvane::m_printMode);
    EXPECT_EQ(app.ExitStatus(), CQuorvaneApp::kExitFailed);
    app.ExitInstance();
}

// A print run that the label browser started leaves the report of a label
// that did not open to the browser; one started otherwise reports it itself.
TEST_F(ApplicationTest, APrintRunOfTheBrowserLeavesTheReportOfALabelThatDidNotOpenToIt)
{
    const QString damaged = m_dir.filePath(QStringLiteral("damaged.labz"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PK\x03\x04 not a label any more");
    file.close();
    for (const bool quickPrint : { false, true }) {
        SCOPED_TRACE(quickPrint);
        if (quickPrint)
            qputenv(kQuickPrintVariable, "1");
        MessageRecorder messages;
        CQuorvaneApp app;
        EXPECT_FALSE(app.InitInstance({ "/p", damaged }, kResources));
        qunsetenv(kQuickPrintVariable);
        EXPECT_EQ(app.ExitStatus(), CQuorvaneApp::kExitFailed);
        EXPECT_EQ(messages.Ids(), quickPrint ? std::vector<int> {} : std::vector<int> { 63960 });
        app.ExitInstance();
    }
}

TEST_F(ApplicationTest, FailingPrinterSettingsEndStartupAndWriteNothing)
{
    SetStartupStep(QStringLiteral("CPrinter::LoadSettings"), [] { return false; });
    MessageRecorder messages;
    CQuorvaneApp app;
    EXPECT_FALSE(app.InitInstance({}, kResources));
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63297 });
    EXPECT_EQ(app.GetMainFrame(), nullptr);
    EXPECT_EQ(app.ExitInstance(), CQuorvaneApp::kExitFailed);
    EXPECT_TRUE(ProfileKeys().isEmpty());
}

TEST_F(ApplicationTest, SecondStartBringsTheFirstForwardAndEnds)
{
    CQuorvaneApp first;
    ASSERT_TRUE(first.InitInstance({}, kResources));
    first.GetMainFrame()->showMinimized();

    // The second start names a label: it is not opened.
    const QString path = SaveLabel();
    CQuorvaneApp second;
    EXPECT_FALSE(second.InitInstance({ "/p", path }, kResources));
    EXPECT_EQ(second.ExitStatus(), CQuorvaneApp::kExitOtherInstance);
    EXPECT_EQ(second.GetMainFrame(), nullptr);
    EXPECT_FALSE(CQuorvane::m_printMode);

    const QDeadlineTimer deadline(60000);
    while (first.GetMainFrame()->isMinimized() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(first.GetMainFrame()->isMinimized());
    EXPECT_TRUE(first.GetDocument().GetPathName().isEmpty());
    first.ExitInstance();
}

// Another local user who makes the shared instance folder first does not
// keep this user's program from starting, and a later start still finds it.
// With no folder of the user's own left at all, the start says why rather
// than end without a word.
TEST_F(ApplicationTest, AnInstanceFolderAnotherUserMadeFirstStopsNoStart)
{
    QTemporaryDir shared;
    QTemporaryDir home;
    const QString leaf = QStringLiteral("quorvane-%1").arg(::getuid());
    const QString squatted = shared.filePath(leaf);
    const QString own = home.path() + QStringLiteral("/.cache/Brennicor/") + leaf;
    ASSERT_TRUE(QDir().mkdir(squatted));
    ASSERT_EQ(::chmod(QFile::encodeName(squatted).constData(), 0777), 0);
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", QString());
    struct Bases {
        Bases(const QString& shared, const QString& home) { SetInstanceFolderBases(shared, home); }
        ~Bases() { SetInstanceFolderBases(QString(), QString()); }
    } bases(shared.path(), home.path());
    {
        CQuorvaneApp first;
        ASSERT_TRUE(first.InitInstance({}, kResources));
        EXPECT_TRUE(CSingleInstance::DefaultName().startsWith(own + QLatin1Char('/')));
        const QString path = SaveLabel();
        CQuorvaneApp second;
        EXPECT_FALSE(second.InitInstance({ "/p", path }, kResources));
        EXPECT_EQ(second.ExitStatus(), CQuorvaneApp::kExitOtherInstance);
        first.ExitInstance();
    }

    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0755), 0);
    MessageRecorder messages;
    CQuorvaneApp app;
    EXPECT_FALSE(app.InitInstance({}, kResources));
    EXPECT_EQ(app.ExitStatus(), CQuorvaneApp::kExitFailed);
    ASSERT_EQ(messages.Ids(), std::vector<int> { 64855 });
    const QString text = messages.Messages()[0].text;
    EXPECT_TRUE(text.contains(squatted)) << text.toStdString();
    EXPECT_TRUE(text.contains(own)) << text.toStdString();
}

TEST(ProgramTest, MissingResourceFileEndsWithAnError)
{
    QTemporaryDir dir;
    const QString bin = QFileInfo(kResources).absolutePath() + QStringLiteral("/quorvane");
    const QString copy = dir.filePath(QStringLiteral("quorvane"));
    ASSERT_TRUE(QFile::copy(bin, copy));
    QProcess program;
    program.start(copy, {});
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.exitCode(), 0);
    EXPECT_TRUE(program.readAllStandardError().contains("Unable to load resources."));
}

TEST(ProgramTest, SecondProgramHandsOverAndEnds)
{
    const QString bin = QFileInfo(kResources).absolutePath() + QStringLiteral("/quorvane");
    QProcess first;
    first.start(bin, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // Wait until the first program listens.
    bool listening = false;
    const QDeadlineTimer deadline(20000);
    while (!listening && !deadline.hasExpired() && first.state() == QProcess::Running) {
        QLocalSocket probe;
        probe.connectToServer(CSingleInstance::DefaultName());
        listening = probe.waitForConnected(200);
        if (!listening)
            QThread::msleep(100);
    }
    ASSERT_TRUE(listening) << first.readAllStandardError().constData();

    // A print run says that another Quorvane runs; a plain start just ends.
    QProcess second;
    second.start(bin, { "/p", "/nonexistent/label.labz" });
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), CQuorvaneApp::kExitOtherInstance);
    second.start(bin, {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), CQuorvaneApp::kExitDone);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    if (!first.waitForFinished(5000)) {
        first.kill();
        first.waitForFinished(5000);
    }
}

// A start that comes while another is between finding no instance and
// listening waits for it, and then hands over to it rather than take its place.
TEST(SingleInstanceTest, AStartDuringAnotherOnesClaimHandsOverToIt)
{
    const QString name = QStringLiteral("quorvane-claim-%1").arg(QCoreApplication::applicationPid());
    CFileLock claimed;
    ASSERT_EQ(claimed.Take(CSingleInstance::LockPath(name), 0), CFileLock::Result::kTaken);
    std::atomic<int> result { -1 };
    std::atomic<bool> started { false };
    std::thread later([&] {
        CSingleInstance instance(name);
        started = true;
        result = instance.ClaimOrHandOver(20000);
    });
    while (!started)
        QThread::yieldCurrentThread();
    // Nothing shows that the later start waits for the lock; it gets the
    // moment that it needs to reach it.
    QThread::msleep(200);
    EXPECT_EQ(result, -1) << "the later start went on while the claim was held";
    QLocalServer first;
    const bool listening = first.listen(InstanceSocketPath(name));
    // The later start ends before anything is judged: a test that ended
    // with its thread running would end the whole program.
    claimed.Release();
    later.join();
    ASSERT_TRUE(listening) << first.errorString().toStdString();
    EXPECT_EQ(result, int(CSingleInstance::kHandedOver));
    EXPECT_TRUE(first.waitForNewConnection(5000)) << "the socket is still the first one's";

    // A socket left behind by a program that did not end cleanly: nobody
    // answers on it, and it is taken over.
    first.close();
    const QByteArray path = QFile::encodeName(InstanceSocketPath(name));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(path)));
    CSingleInstance again(name);
    EXPECT_EQ(again.ClaimOrHandOver(), CSingleInstance::kListening);
    QLocalSocket probe;
    probe.connectToServer(InstanceSocketPath(name));
    EXPECT_TRUE(probe.waitForConnected(5000));
}

// The listening instance: its socket is the user's alone, a later start's
// request brings it forward and nothing else does, and its end removes the
// socket only while the socket is still its own.
TEST(SingleInstanceTest, TheSocketIsTheUsersAndOnlyAnActivationBringsItForward)
{
    const QString name = QStringLiteral("quorvane-listen-%1").arg(QCoreApplication::applicationPid());
    const QString path = InstanceSocketPath(name);
    int activations = 0;
    {
        CSingleInstance instance(name);
        QObject::connect(&instance, &CSingleInstance::Activate, [&activations] { ++activations; });
        ASSERT_EQ(instance.ClaimOrHandOver(), CSingleInstance::kListening);
        EXPECT_EQ(QFileInfo(path).permissions()
                & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
            QFile::Permissions());
        const struct {
            QByteArray sent;
            int activations;
        } rows[] = { { "activate\n", 1 }, { "", 1 }, { "hello\n", 1 }, { "activate\n", 2 } };
        for (const auto& row : rows) {
            QLocalSocket peer;
            peer.connectToServer(path);
            ASSERT_TRUE(peer.waitForConnected(5000));
            peer.write(row.sent);
            peer.waitForBytesWritten(1000);
            peer.disconnectFromServer();
            const QDeadlineTimer deadline(30000);
            while (activations < row.activations && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            EXPECT_EQ(activations, row.activations) << row.sent.constData();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(path)) << "the instance's end leaves its socket behind";

    // A socket that another start made in its place since is not removed.
    auto instance = std::make_unique<CSingleInstance>(name);
    ASSERT_EQ(instance->ClaimOrHandOver(), CSingleInstance::kListening);
    QFile::remove(path);
    QLocalServer later;
    ASSERT_TRUE(later.listen(path));
    instance.reset();
    EXPECT_TRUE(QFileInfo::exists(path));
}

// A socket whose path is longer than a socket address holds (a home folder
// with a long name): the first start listens there, its socket the user's
// alone, a later one reaches it and hands over, and the end removes it.
TEST(SingleInstanceTest, ASocketDeepInALongPathIsClaimedAndReached)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("firstname.lastname@corp.example.com/.cache/Brennicor/")
        + QString(60, QLatin1Char('x')));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/QuorvaneWndClass-0123456789abcdef");
    ASSERT_GT(QFile::encodeName(path).size(), 108);
    {
        CSingleInstance first(path);
        int activations = 0;
        QObject::connect(&first, &CSingleInstance::Activate, [&activations] { ++activations; });
        ASSERT_EQ(first.ClaimOrHandOver(), CSingleInstance::kListening) << first.Failure().text.toStdString();
        struct stat info {
        };
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 077, 0u);
        CSingleInstance later(path);
        EXPECT_EQ(later.ClaimOrHandOver(), CSingleInstance::kHandedOver);
        const QDeadlineTimer deadline(30000);
        while (activations == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(activations, 1);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Two real programs started at the same moment, with profile and data
// folders of their own: one runs, the other brings it forward and ends.
TEST(ProgramTest, TwoStartsAtOnceLeaveOneProgram)
{
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUORVANE_CONFIG"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QUORVANE_DATA"), dir.filePath(QStringLiteral("data")));
    const QByteArray config = qgetenv("QUORVANE_CONFIG");
    qputenv("QUORVANE_CONFIG", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    const QString socket = CSingleInstance::DefaultName();
    qputenv("QUORVANE_CONFIG", config);

    // Both come to the claim while it is held, and go on together when it is let go.
    CFileLock claimed;
    ASSERT_EQ(claimed.Take(CSingleInstance::LockPath(socket), 0), CFileLock::Result::kTaken);
    const QString bin = QFileInfo(kResources).absolutePath() + QStringLiteral("/quorvane");
    // A label named on the command line: no welcome page waits for an answer.
    const QStringList arguments { dir.filePath(QStringLiteral("none.labz")) };
    QProcess programs[2];
    for (QProcess& program : programs) {
        program.setProcessEnvironment(env);
        program.start(bin, arguments);
        ASSERT_TRUE(program.waitForStarted(10000));
    }
    QThread::msleep(1000);
    claimed.Release();

    const QDeadlineTimer deadline(60000);
    while (programs[0].state() == QProcess::Running && programs[1].state() == QProcess::Running
        && !deadline.hasExpired()) {
        programs[0].waitForFinished(100);
        programs[1].waitForFinished(100);
    }
    const int ended = programs[0].state() == QProcess::Running ? 1 : 0;
    QProcess& second = programs[ended];
    QProcess& first = programs[1 - ended];
    EXPECT_EQ(second.state(), QProcess::NotRunning);
    EXPECT_EQ(second.exitCode(), CQuorvaneApp::kExitDone) << second.readAllStandardError().constData();
    EXPECT_EQ(first.state(), QProcess::Running);
    // The first is ended once its start-up is over: on a loaded machine a
    // signal in the middle of it may leave more to do than its grace time.
    EXPECT_TRUE(WaitForProgramLoop(socket, [&first] {
        first.waitForFinished(0);
        return first.state() == QProcess::Running;
    }));
    first.terminate();
    if (!first.waitForFinished(30000)) {
        first.kill();
        first.waitForFinished(5000);
    }
    EXPECT_EQ(first.exitCode(), CQuorvaneApp::kExitDone);
}

TEST_F(ApplicationTest, RecentLabelsAreKeptAndOneThatIsGoneLeavesTheList)
{
    const QString path = SaveLabel();
    Profile::WriteString("Recent File List", "File1", m_dir.filePath(QStringLiteral("gone.labz")));
    {
        CQuorvaneApp app;
        ASSERT_TRUE(app.InitInstance({ path }, kResources));
        EXPECT_EQ(app.RecentFiles().Files(), (QStringList { path, m_dir.filePath(QStringLiteral("gone.labz")) }));
        EXPECT_EQ(app.GetMainFrame()->Command(57617)->text(), QStringLiteral("&2 ") + m_dir.filePath("gone.labz"));
        MessageRecorder messages;
        EXPECT_FALSE(app.OnOpenRecentFile(1));
        EXPECT_EQ(app.RecentFiles().Files(), QStringList { path });
        EXPECT_TRUE(app.OnOpenRecentFile(0));
        app.ExitInstance();
    }
    EXPECT_EQ(Profile::GetString("Recent File List", "File1"), path);
    EXPECT_FALSE(Profile::HasKey("Recent File List", "File2"));

    CRecentFileList list;
    for (int i = 0; i < 12; ++i)
        list.Add(QStringLiteral("/labels/%1.labz").arg(i));
    list.Add(QStringLiteral("/labels/5.labz"));
    ASSERT_EQ(list.Files().size(), CRecentFileList::kSize);
    EXPECT_EQ(list.Files().front(), "/labels/5.labz");
    EXPECT_EQ(list.Files()[1], "/labels/11.labz");
    EXPECT_EQ(list.Files().back(), "/labels/3.labz");
}

// The scripts that the open label's combinations generated are the label's:
// the store written at exit holds only the shared ones.
TEST_F(ApplicationTest, CombinationScriptsLeaveTheStoreBeforeItIsWrittenAtExit)
{
    const QString path = m_dir.filePath(QStringLiteral("combined.labz"));
    {
        CSignData doc;
        auto* lot = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
        lot->SetName(QStringLiteral("Lot"));
        lot->SetDataSource(kSourceKeyboard, QString());
        auto* comb = static_cast<CCombination*>(g_VariableList.CreateVariable(kTypeCombination, QStringLiteral("C")));
        comb->AddPart(CCombination::kPartElement, QStringLiteral("Lot"));
        ASSERT_TRUE(comb->BuildScript());
        auto* out = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
        out->SetDataSource(kSourceCombination, QStringLiteral("C"));
        ASSERT_TRUE(g_DataTree.Rebuild());
        ASSERT_TRUE(doc.DoSave(path));
        doc.DeleteContents();
    }
    g_ScriptStore.RemoveAll();
    g_ScriptStore.SetAt(QStringLiteral("Keep"), QStringLiteral("RETURN 1"));
    ASSERT_TRUE(g_ScriptStore.Save());
    g_ScriptStore.RemoveAll();

    MessageRecorder messages;
    CQuorvaneApp app;
    ASSERT_TRUE(app.InitInstance({ path }, kResources));
    EXPECT_EQ(g_ScriptStore.GetNames(), (QStringList { "COMB000", "Keep" }));
    app.ExitInstance();
    CScriptStore file;
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.GetNames(), QStringList { "Keep" });
    g_ScriptStore.RemoveAll();
    QFile::remove(CScriptStore::GetFilePath());
}

// Only a label that opened enters the recent list: neither an empty file nor
// one that does not read.
TEST_F(ApplicationTest, EmptyOrUnreadableFilesStayOutOfTheRecentList)
{
    const QString path = SaveLabel();
    const QString empty = m_dir.filePath(QStringLiteral("empty.labz"));
    WriteFileBytes(empty, QByteArray());
    const QString damaged = m_dir.filePath(QStringLiteral("damaged.labz"));
    WriteFileBytes(damaged, ReadFileBytes(path).left(40));
    CQuorvaneApp app;
    ASSERT_TRUE(app.InitInstance({ path }, kResources));
    MessageRecorder messages;
    app.OpenLabel(empty);
    app.OpenLabel(damaged);
    EXPECT_EQ(app.RecentFiles().Files(), QStringList { path });
    app.ExitInstance();
}

// A message box shows its text as it stands: a message names files and holds
// what others wrote (the reason a reader program gave, a label's value), and
// none of that becomes markup, a link or a picture.
TEST(MessageBoxTest, AMessageShowsItsTextAsItStandsNeverAsMarkup)
{
    const QString text = QStringLiteral("The picture file <b>a.tif</b> cannot be read.\n"
                                        "<a href=\"file:///etc\">here</a> <img src=\"/etc/x.png\"> &amp; %s");
    struct {
        bool found = false;
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
    } seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.found = true;
        seen.format = box->textFormat();
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            seen.shown = label->textFormat() == Qt::PlainText ? label->text() : QString();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(ShowMessageBox({ 63004, text, MB_OK | MB_ICONERROR, 63004 }), IDOK);
    ASSERT_TRUE(seen.found) << "the message is the modal window in front";
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.shown, text);
}

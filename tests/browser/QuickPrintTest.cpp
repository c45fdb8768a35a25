#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>

#include "app/core/Preferences.h"
#include "browser/FileView.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Image.h"
#include "model/SignData.h"
#include "platform/InstanceSocket.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/common/TestSupport.h"

using namespace halvane;

namespace
{
// The browser prints through the real designer of the program folder, which
// runs offscreen with the test's profile and data folders.
class QuickPrintTest : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        ResetLabelState();
        MakeFolder(QStringLiteral("labels"));
        m_label = Root() + QStringLiteral("/labels/crate.labz");
        CSignData doc;
        doc.OnNewDocument();
        ASSERT_TRUE(doc.DoSave(m_label));
        doc.DeleteContents();
        ResetLabelState();
        g_strLastTemplate = Root() + QStringLiteral("/labels");
        m_frame = std::make_unique<CMainFrame>(&m_app);
        m_frame->resize(800, 600);
        m_frame->show();
    }
    void TearDown() override
    {
        if (m_designer.state() != QProcess::NotRunning) {
            m_designer.kill();
            m_designer.waitForFinished(10000);
        }
        m_frame.reset();
        CFileView::SetProgramPath(QString());
        ForgetLoginPassword();
        BrowserTest::TearDown();
    }

    static QString Designer() { return CHalvane::GetProgramFolder(true) + QStringLiteral("quorvane"); }

    // The designer's instance socket; true once it answers.
    static bool DesignerListens()
    {
        QLocalSocket probe;
        probe.connectToServer(DesignerInstanceSocket());
        return probe.waitForConnected(200);
    }
    static bool WaitUntil(const std::function<bool()>& done, int ms)
    {
        const QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    // Prints the label while the call runs every 50 ms during the wait; a
    // wait longer than a minute is ended by killing the designer.
    bool PrintWatching(const std::function<void(QProcess* designer)>& watch)
    {
        QTimer timer;
        QDeadlineTimer deadline(60000);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QProcess* designer = CFileView::PrintProcess();
            if (!designer)
                return;
            if (deadline.hasExpired()) {
                ADD_FAILURE() << "the designer did not end";
                designer->kill();
                return;
            }
            watch(designer);
        });
        timer.start(50);
        return m_frame->FileView()->PrintLabel(m_label);
    }

    std::unique_ptr<CMainFrame> m_frame;
    CHalvane m_app;
    QString m_label;
    QProcess m_designer;
};

TEST_F(QuickPrintTest, ALabelThatOpensKeepsTheWindowMinimisedAndDisabledUntilTheDesignerEnds)
{
    MessageRecorder messages;
    bool seenWaiting = false;
    bool secondPrint = true;
    bool killed = false;
    int ticks = 0;
    const bool printed = PrintWatching([&](QProcess* designer) {
        if (killed || !DesignerListens())
            return;
        // Some time with the label open in the print pane.
        if (++ticks < 10)
            return;
        seenWaiting = m_frame->isMinimized() && !m_frame->isEnabled() && designer->state() == QProcess::Running
            && CFileView::IsPrinting();
        // One print at a time; closing waits for the end of the run.
        secondPrint = m_frame->FileView()->PrintLabel(m_label);
        m_frame->close();
        EXPECT_TRUE(m_frame->isVisible());
        killed = true;
        designer->kill();
    });
    EXPECT_FALSE(printed);
    EXPECT_TRUE(seenWaiting);
    EXPECT_FALSE(secondPrint);
    EXPECT_FALSE(CFileView::IsPrinting());
    // The abnormal end is reported, the window is back.
    ASSERT_EQ(messages.Ids(), std::vector<int> { 64930 });
    EXPECT_TRUE(messages.Messages()[0].text.contains(m_label));
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("ended abnormally")));
    EXPECT_FALSE(m_frame->isMinimized());
    EXPECT_TRUE(m_frame->isEnabled());
    // The close asked for during the wait comes now.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_frame->isVisible(); }, 30000));
}

// A damaged label: the designer ends with status 1 and leaves the telling to
// the browser, which is back on screen before its one message says which label
// did not open and why.
TEST_F(QuickPrintTest, ALabelThatDoesNotOpenIsReportedOnceOverTheRestoredWindow)
{
    QFile file(m_label);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("PK\x03\x04 not a label any more");
    file.close();
    struct Shown {
        MessageRequest request;
        bool minimised;
        bool enabled;
    };
    std::vector<Shown> shown;
    SetMessageHandler([&](const MessageRequest& request) {
        shown.push_back({ request, m_frame->isMinimized(), m_frame->isEnabled() });
        return IDOK;
    });
    const bool printed = PrintWatching([](QProcess*) {});
    SetMessageHandler(nullptr);
    EXPECT_FALSE(printed);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].request.stringId, 64926);
    EXPECT_TRUE(shown[0].request.text.contains(m_label));
    EXPECT_TRUE(shown[0].request.text.contains(QStringLiteral("is damaged")));
    EXPECT_FALSE(shown[0].minimised);
    EXPECT_TRUE(shown[0].enabled);
}

// A label whose picture is not where it says cannot be opened: the report
// says so in the designer's own words, naming the picture by its real path
// (the label's relative path resolved), not as a damaged label file.
TEST_F(QuickPrintTest, ALabelWhosePictureIsMissingIsReportedWithThePicture)
{
    MakeFolder(QStringLiteral("pictures"));
    const QString gone = Root() + QStringLiteral("/pictures/gone.png");
    {
        CSignData doc;
        doc.OnNewDocument();
        auto* picture = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
        picture->m_path = picture->m_designPath = gone;
        picture->m_rect = CRect(0, 0, 200, 200);
        const int relative = g_StoreRelativePaths;
        g_StoreRelativePaths = 1;
        ASSERT_TRUE(doc.DoSave(m_label));
        g_StoreRelativePaths = relative;
        doc.DeleteContents();
    }
    ResetLabelState();
    std::vector<MessageRequest> shown;
    SetMessageHandler([&](const MessageRequest& request) {
        shown.push_back(request);
        return IDOK;
    });
    const bool printed = PrintWatching([](QProcess*) {});
    SetMessageHandler(nullptr);
    EXPECT_FALSE(printed);
    ASSERT_EQ(shown.size(), 1u);
    const QString& text = shown[0].text;
    EXPECT_EQ(shown[0].stringId, 64926);
    EXPECT_TRUE(text.contains(m_label)) << text.toStdString();
    EXPECT_TRUE(text.contains(FormatResString(63991, { QDir::cleanPath(gone) }))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("damaged"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral(".."))) << text.toStdString();
}

TEST_F(QuickPrintTest, ASecondStartWhileTheDesignerRunsIsReportedAndTheFirstStays)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    m_designer.setProcessEnvironment(env);
    m_designer.setProcessChannelMode(QProcess::ForwardedChannels);
    m_designer.start(Designer(), { m_label });
    ASSERT_TRUE(m_designer.waitForStarted(30000));
    ASSERT_TRUE(WaitUntil(DesignerListens, 60000));

    MessageRecorder messages;
    EXPECT_FALSE(m_frame->FileView()->PrintLabel(m_label));
    ASSERT_EQ(messages.Ids(), std::vector<int> { 64927 });
    EXPECT_TRUE(messages.Messages()[0].text.contains(m_label));
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("already running")));
    EXPECT_EQ(m_designer.state(), QProcess::Running);
    EXPECT_TRUE(DesignerListens());
    EXPECT_FALSE(m_frame->isMinimized());

    m_designer.terminate();
    EXPECT_TRUE(m_designer.waitForFinished(60000));
}

TEST_F(QuickPrintTest, TheLoginIsHandedOverAndARefusedOneIsReported)
{
    WriteAdmin("[Users]\naccess=1\nUser0\\name=anna\nUser0\\password=Secret\nUser0\\access=0\n");
    g_UserList.Load();
    CUserList::SetLoginDialog(RememberingLogin([](const CUserList& list, bool, CUserList::LoginAnswer& answer) {
        answer.match = list.GetProfiles().front().get();
        answer.password = QStringLiteral("Secret");
        return true;
    }));
    ASSERT_TRUE(g_UserList.Login(false));
    EXPECT_EQ(LoginHandOff(), QByteArray("anna\nSecret\n"));

    // Accepted: the designer runs its print pane until the operator's
    // session ends it; it printed nothing, which is all there is to report.
    MessageRecorder messages;
    bool running = false;
    bool ended = false;
    int ticks = 0;
    EXPECT_FALSE(PrintWatching([&](QProcess* designer) {
        if (ended || !DesignerListens())
            return;
        if (++ticks < 20)
            return;
        running = designer->state() == QProcess::Running;
        ended = true;
        designer->terminate();
    }));
    EXPECT_TRUE(running);
    EXPECT_EQ(messages.Ids(), std::vector<int> { 64935 });
    messages.Clear();
    // Its start-up was complete: past the login, it wrote its settings at exit.
    EXPECT_EQ(QSettings(Profile::FilePath(QStringLiteral("Quorvane")), QSettings::IniFormat)
                  .value(QStringLiteral("Settings/FirstRun"))
                  .toInt(),
        0);

    // The administrator has changed the password since: the designer refuses
    // the hand-off and, without a screen for its own login, ends.
    WriteAdmin("[Users]\naccess=1\nUser0\\name=anna\nUser0\\password=Changed\nUser0\\access=0\n");
    EXPECT_FALSE(PrintWatching([](QProcess*) {}));
    ASSERT_EQ(messages.Ids(), std::vector<int> { 64928 });
    EXPECT_TRUE(messages.Messages()[0].text.contains(m_label));
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("login was cancelled or refused")));
    EXPECT_FALSE(m_frame->isMinimized());
}

// The designer's print pane closed before it printed a label (here by the
// end of the operator's session, which closes the window as Exit does): the
// browser names the label and says that nothing was printed.
TEST_F(QuickPrintTest, APrintPaneClosedBeforeAnyLabelIsReportedWithTheLabel)
{
    MessageRecorder messages;
    bool closed = false;
    int ticks = 0;
    EXPECT_FALSE(PrintWatching([&](QProcess* designer) {
        if (closed || !DesignerListens() || ++ticks < 10)
            return;
        closed = true;
        designer->terminate();
    }));
    ASSERT_TRUE(closed);
    ASSERT_EQ(messages.Ids(), std::vector<int> { 64935 });
    EXPECT_EQ(messages.Messages()[0].text,
        QStringLiteral("The label '%1' was not printed.\n\n"
                       "The print pane was closed in Quorvane before any label was printed.")
            .arg(QDir::toNativeSeparators(m_label)));
    EXPECT_FALSE(m_frame->isMinimized());
    EXPECT_TRUE(m_frame->isEnabled());
}

TEST_F(QuickPrintTest, WithoutTheDesignerInTheProgramFolderTheFailureToStartIsReported)
{
    const QString missing = Root() + QStringLiteral("/nowhere/quorvane");
    CFileView::SetProgramPath(missing);
    MessageRecorder messages;
    EXPECT_FALSE(m_frame->FileView()->PrintLabel(m_label));
    ASSERT_EQ(messages.Ids(), std::vector<int> { 64931 });
    EXPECT_TRUE(messages.Messages()[0].text.contains(m_label));
    EXPECT_TRUE(messages.Messages()[0].text.contains(missing));
    EXPECT_FALSE(m_frame->isMinimized());
    EXPECT_TRUE(m_frame->isEnabled());
    EXPECT_FALSE(CFileView::IsPrinting());

    // The designer's own path: the program folder's "quorvane".
    CFileView::SetProgramPath(QString());
    EXPECT_EQ(CFileView::ProgramPath(), Designer());
}

// The designer ends a print run with status 4 when its last print failed
// and nothing was printed after it (its own tests make it so).
TEST_F(QuickPrintTest, ALastPrintThatFailedInTheDesignerIsReportedWithTheLabel)
{
    const QString program = MakeFile(QStringLiteral("bin/quorvane"), "#!/bin/sh\nexit 4\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    CFileView::SetProgramPath(program);
    MessageRecorder messages;
    EXPECT_FALSE(PrintWatching([](QProcess*) {}));
    ASSERT_EQ(messages.Ids(), std::vector<int> { 64932 });
    const QString text = messages.Messages()[0].text;
    EXPECT_TRUE(text.contains(m_label));
    EXPECT_TRUE(text.contains(QStringLiteral("The last print failed in Quorvane"))) << text.toStdString();
    EXPECT_FALSE(m_frame->isMinimized());
}

// The designer ends a print run with status 5 when the operator cancelled
// its last print: the labels before the Cancel went out. The browser says
// so, with what the designer left of how many went out and which records
// did not (its own tests write that), or, without it, that it did not say.
TEST_F(QuickPrintTest, APrintCancelledInTheDesignerIsReportedWithWhatWentOut)
{
    const QString said = QStringLiteral("Printing was cancelled. Labels that went out before: 3\n\n"
                                        "3 of the 10 records were printed. These were not:\n"
                                        "Records 4 to 10: not reached, printing stopped");
    const struct {
        const char* what;
        QByteArray script;
        QString told;
    } cases[] = {
        { "with the designer's words",
            "#!/bin/sh\nprintf '%b' \"" + said.toUtf8().replace("\n", "\\n")
                + "\" > \"$QUORVANE_QUICK_PRINT_REASON\"\nexit 5\n",
            said },
        { "without them", "#!/bin/sh\nexit 5\n",
            QStringLiteral("Quorvane did not say how many labels went out: check the labels that came out before you "
                           "print them again.") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString program = MakeFile(QStringLiteral("bin/quorvane"), c.script);
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        CFileView::SetProgramPath(program);
        MessageRecorder messages;
        EXPECT_FALSE(PrintWatching([](QProcess*) {}));
        ASSERT_EQ(messages.Ids(), std::vector<int> { 64933 });
        EXPECT_EQ(messages.Messages()[0].text,
            QStringLiteral("The label '%1' was not printed in full: printing was cancelled in Quorvane.\n\n%2")
                .arg(QDir::toNativeSeparators(m_label), c.told));
        EXPECT_FALSE(m_frame->isMinimized());
    }
}

TEST_F(QuickPrintTest, StatusesOtherThanTheKnownOnesAreReportedAsTheyAre)
{
    // A stand-in program that ends with a status of its own, started with the
    // two arguments as they stand.
    const QString program = MakeFile(QStringLiteral("bin/quorvane"),
        "#!/bin/sh\n[ \"$1\" = /p ] && [ \"$#\" = 2 ] && [ -f \"$2\" ] || exit 9\nexit 42\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    CFileView::SetProgramPath(program);
    MessageRecorder messages;
    const QString odd = MakeFile(QStringLiteral("labels/it's \"odd\" $HOME;.lab"), "x");
    m_label = odd;
    EXPECT_FALSE(PrintWatching([](QProcess*) {}));
    ASSERT_EQ(messages.Ids(), std::vector<int> { 64929 });
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("status 42")));
    EXPECT_TRUE(messages.Messages()[0].text.contains(odd));
}
}

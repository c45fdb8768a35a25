// The questions a label's open asks, on the real program on a desktop of its
// own: the "Reading label" window steps aside while each one asks (a picture
// that is not where the label says, the data source's password), so that
// nothing of the open sits beside the question; the question takes its keys
// when it is answered late. Giving up a picture's search says, in a message,
// that the label was not opened and which picture it was, by its real path;
// a print run (/p) that the label browser starts leaves the same words for
// the browser and ends with its status. A mistyped password is asked again.
// A picture located through the real chooser is kept: Exit asks to save it,
// and Return saves its new place. A print run that opened its label without
// its data source closes without a question and leaves the file as it was.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "app/core/LoginHandOff.h"
#include "app/core/Preferences.h"
#include "database/DatabaseLink.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Image.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "platform/Archive.h"
#include "platform/StringTable.h"
#include "tests/app/DesktopRun.h"
#include "tests/app/DesktopWindows.h"
#include "tests/app/HeldOpen.h"
#include "tests/common/EmptyGif.h"
#include "tests/common/PostgresTestServer.h"
#include "tests/common/PictureLabel.h"
#include "tests/common/TestSupport.h"
#include "variables/DataTree.h"

namespace
{
// An answer comes this late: the operator reads the question first.
constexpr int kAnswerLateMs = 2000;

class LabelOpenPromptsDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString why = WhyNoDesktopRun(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ResetLabelState();
        ASSERT_TRUE(m_home.isValid());
        const QDir folder(m_home.path());
        ASSERT_TRUE(folder.mkpath(QStringLiteral("config")) && folder.mkpath(QStringLiteral("data"))
            && folder.mkpath(QStringLiteral("labels")) && folder.mkpath(QStringLiteral("pictures")));
        ASSERT_TRUE(m_desktop.Start()) << m_desktop.Why();
    }
    void TearDown() override { ResetLabelState(); }

    QString Path(const QString& name) const { return QDir(m_home.path()).filePath(name); }

    // A label of two pictures: one that is there and whose read waits at the
    // gate, and one in the pictures folder beside the labels' that is not
    // there, stored as the label's relative path to it.
    QString WriteLabelWithAMissingPicture()
    {
        const QString there = Path(QStringLiteral("pictures/held.gif"));
        QFile gif(there);
        if (!gif.open(QIODevice::WriteOnly) || gif.write(EmptyGif(40, 40)) != 34)
            return QString();
        gif.close();
        const tagPAPERINFO stock = CPaper::BuiltInStock();
        g_Paper.Add(stock);
        g_Paper.Select(stock.name);
        CSignData document;
        document.OnNewDocument();
        for (const QString& file : { there, Path(QStringLiteral("pictures/gone.png")) }) {
            auto* picture = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
            picture->m_path = picture->m_designPath = file;
            picture->m_rect = CRect(0, 0, 200, 200);
        }
        const int relative = g_StoreRelativePaths;
        g_StoreRelativePaths = 1;
        const QString label = Path(QStringLiteral("labels/shelf.labz"));
        const bool written = document.WriteCopy(label);
        g_StoreRelativePaths = relative;
        document.OnNewDocument();
        return written ? label : QString();
    }

    QStringList Environment(const QStringList& more = {}) const
    {
        return QStringList { QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY=") + m_desktop.Display(),
                   QStringLiteral("QUORVANE_CONFIG=") + Path(QStringLiteral("config")),
                   QStringLiteral("QUORVANE_DATA=") + Path(QStringLiteral("data")),
                   QStringLiteral("HOME=") + m_home.path(), QStringLiteral("XDG_CONFIG_HOME=") + m_home.path(),
                   QStringLiteral("XDG_RUNTIME_DIR=") + m_home.path(), QStringLiteral("PATH=/usr/bin:/bin") }
            + more;
    }
    static QString Program()
    {
        return QFileInfo(QStringLiteral(QUORVANE_TEST_RCC)).absolutePath() + QStringLiteral("/quorvane");
    }

    // The dialogs of the program named "Quorvane" (messages, the password),
    // the newest last.
    QStringList Dialogs(pid_t pid, const char* name = "^Quorvane$") const
    {
        QStringList dialogs;
        for (const QString& window : m_desktop.Windows(pid, name))
            if (m_desktop.Type(window).contains(QLatin1String("DIALOG")))
                dialogs << window;
        return dialogs;
    }

    // The open's window shows while the held picture is read; then the read
    // goes on, and the question about the missing picture comes: alone, the
    // open's window off the screen, however late it is answered.
    void ReachTheMissingPictureQuestion(const Child& program, HeldOpen& held, QString& question)
    {
        const pid_t pid = program.Pid();
        ASSERT_TRUE(Desktop::WaitFor([&] { return !m_desktop.Window(pid, "^Reading label$").isEmpty(); }))
            << "no \"Reading label\" window; windows: " << DescribeWindows(m_desktop, pid);
        ASSERT_TRUE(Desktop::WaitFor([&] { return held.Began(); })) << "the first picture was never read";
        held.LetGo();
        ASSERT_TRUE(Desktop::WaitFor([&] { return !(question = m_desktop.Window(pid, "^File not found$")).isEmpty(); }))
            << "no question about the missing picture; windows: " << DescribeWindows(m_desktop, pid);
        EXPECT_TRUE(Desktop::WaitFor([&] { return m_desktop.Windows(pid, "^Reading label$").isEmpty(); }))
            << "the open's window beside its question; windows: " << DescribeWindows(m_desktop, pid);
        QThread::msleep(kAnswerLateMs);
        EXPECT_TRUE(m_desktop.Windows(pid, "^Reading label$").isEmpty())
            << "the open's window came back over its question; windows: " << DescribeWindows(m_desktop, pid);
        ASSERT_TRUE(m_desktop.Windows(pid).contains(question)) << "the question went unanswered";
    }

    QTemporaryDir m_home;
    Desktop m_desktop;
};
} // namespace

// In the designer: the question asks alone and takes Escape (give up); the
// message that follows says why the label did not open; the designer then
// shows a new label.
TEST_F(LabelOpenPromptsDesktopTest, AMissingPictureAsksAloneAndGivingUpSaysWhyTheLabelDidNotOpen)
{
    const QString label = WriteLabelWithAMissingPicture();
    ASSERT_FALSE(label.isEmpty());
    HeldOpen held(m_home.path(), QStringLiteral("held.gif"));
    ASSERT_TRUE(held.Shut());
    Child program(Program(), { label }, Environment(held.Environment()));
    ASSERT_TRUE(program.Started());
    const pid_t pid = program.Pid();

    QString question;
    ReachTheMissingPictureQuestion(program, held, question);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(m_desktop.Send(question, { "key", "Escape" }))
        << "the question cannot be made the active window; windows: " << DescribeWindows(m_desktop, pid);
    QString message;
    ASSERT_TRUE(Desktop::WaitFor([&] {
        const QStringList dialogs = Dialogs(pid);
        message = dialogs.isEmpty() ? QString() : dialogs.back();
        return !message.isEmpty() && !m_desktop.Windows(pid).contains(question);
    })) << "no message after giving up; windows: " << DescribeWindows(m_desktop, pid);
    EXPECT_TRUE(m_desktop.Windows(pid, "^Reading label$").isEmpty());
    ASSERT_TRUE(m_desktop.Send(message, { "key", "Return" }));
    ASSERT_TRUE(Desktop::WaitFor([&] { return Dialogs(pid).isEmpty(); }))
        << "the message does not take its key; windows: " << DescribeWindows(m_desktop, pid);
    EXPECT_TRUE(Desktop::WaitFor([&] { return !m_desktop.Window(pid, "^Untitled - Quorvane$").isEmpty(); }))
        << "the designer shows no new label; windows: " << DescribeWindows(m_desktop, pid);
    program.Signal(SIGTERM);
    EXPECT_TRUE(program.Wait(60000));
}

// A print run (/p) as the label browser starts it: the question asks alone;
// giving up ends the run with the status of a label that did not open, and
// leaves the browser the open's own words, which name the picture by its
// real path. Started by hand, the run says the same in a message first.
TEST_F(LabelOpenPromptsDesktopTest, APrintRunWhosePictureIsGivenUpSaysWhyAndEndsWithItsStatus)
{
    const QString label = WriteLabelWithAMissingPicture();
    ASSERT_FALSE(label.isEmpty());
    const QString gone = Path(QStringLiteral("pictures/gone.png"));
    const QString expected = FormatResString(
        63990, { QDir::toNativeSeparators(label), FormatResString(63991, { QDir::cleanPath(gone) }) });
    for (const bool fromTheBrowser : { true, false }) {
        SCOPED_TRACE(fromTheBrowser ? "from the browser" : "by hand");
        HeldOpen held(m_home.path(), QStringLiteral("held.gif"));
        ASSERT_TRUE(held.Shut());
        QTemporaryDir reasons;
        const QString reason = reasons.filePath(QStringLiteral("reason"));
        QStringList more = held.Environment();
        if (fromTheBrowser)
            more << QString::fromLatin1(kQuickPrintVariable) + QStringLiteral("=1")
                 << QString::fromLatin1(kQuickPrintReasonVariable) + QLatin1Char('=') + reason;
        Child program(Program(), { QStringLiteral("/p"), label }, Environment(more));
        ASSERT_TRUE(program.Started());
        const pid_t pid = program.Pid();
        QString question;
        ReachTheMissingPictureQuestion(program, held, question);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_desktop.Send(question, { "key", "Escape" }));
        if (!fromTheBrowser) {
            QString message;
            ASSERT_TRUE(Desktop::WaitFor([&] {
                const QStringList dialogs = Dialogs(pid);
                message = dialogs.isEmpty() ? QString() : dialogs.back();
                return !message.isEmpty() && !m_desktop.Windows(pid).contains(question);
            })) << "the run ends without a word; windows: " << DescribeWindows(m_desktop, pid);
            ASSERT_TRUE(m_desktop.Send(message, { "key", "Return" }));
        }
        ASSERT_TRUE(program.Wait(60000)) << "the run does not end; windows: " << DescribeWindows(m_desktop, pid);
        EXPECT_TRUE(program.ExitedNormally());
        EXPECT_EQ(program.Status(), 1) << "the status of a label that did not open";
        QFile said(reason);
        if (fromTheBrowser) {
            ASSERT_TRUE(said.open(QIODevice::ReadOnly)) << "no words left for the browser";
            const QString words = QString::fromUtf8(said.readAll());
            EXPECT_EQ(words, expected);
            EXPECT_FALSE(words.contains(QStringLiteral(".."))) << words.toStdString();
        } else {
            EXPECT_FALSE(said.exists()) << "a run started by hand leaves no file";
        }
    }
}

// A question the open goes on after (a stock's background picture that is
// not there, given up): the open's window comes back while the open goes
// on, and its Cancel (Escape) works again, ending the read under way.
TEST_F(LabelOpenPromptsDesktopTest, AfterAQuestionTheOpensWindowComesBackAndItsCancelWorks)
{
    const QString there = Path(QStringLiteral("pictures/held.gif"));
    QFile gif(there);
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly) && gif.write(EmptyGif(40, 40)) == 34);
    gif.close();
    tagPAPERINFO stock = CPaper::BuiltInStock();
    stock.name = QStringLiteral("Shelf with a background");
    stock.backgroundImage = Path(QStringLiteral("pictures/background-gone.png"));
    g_Paper.Add(stock);
    g_Paper.Select(stock.name);
    const QString label = Path(QStringLiteral("labels/background.labz"));
    {
        CSignData document;
        document.OnNewDocument();
        auto* picture = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
        picture->m_path = picture->m_designPath = there;
        picture->m_rect = CRect(0, 0, 200, 200);
        ASSERT_TRUE(document.WriteCopy(label));
        document.OnNewDocument();
    }
    HeldOpen held(m_home.path(), QStringLiteral("held.gif"));
    ASSERT_TRUE(held.Shut());
    Child program(Program(), { label }, Environment(held.Environment()));
    ASSERT_TRUE(program.Started());
    const pid_t pid = program.Pid();

    QString question;
    ASSERT_TRUE(Desktop::WaitFor([&] { return !(question = m_desktop.Window(pid, "^File not found$")).isEmpty(); }))
        << "no question about the background; windows: " << DescribeWindows(m_desktop, pid);
    EXPECT_TRUE(m_desktop.Windows(pid, "^Reading label$").isEmpty())
        << "the open's window beside its question; windows: " << DescribeWindows(m_desktop, pid);
    ASSERT_TRUE(m_desktop.Send(question, { "key", "Escape" }));
    // The open goes on to the picture, whose read waits: the window comes back.
    QString window;
    ASSERT_TRUE(Desktop::WaitFor([&] { return held.Began() && !(window = m_desktop.Window(pid, "^Reading label$")).isEmpty(); }))
        << "the open's window does not come back; windows: " << DescribeWindows(m_desktop, pid);
    EXPECT_FALSE(m_desktop.Windows(pid).contains(question));
    ASSERT_TRUE(m_desktop.Send(window, { "key", "Escape" }))
        << "the open's window cannot be made the active one; windows: " << DescribeWindows(m_desktop, pid);
    QString message;
    ASSERT_TRUE(Desktop::WaitFor([&] {
        const QStringList dialogs = Dialogs(pid);
        message = dialogs.isEmpty() ? QString() : dialogs.back();
        return !message.isEmpty();
    })) << "its Cancel does not end the read; windows: " << DescribeWindows(m_desktop, pid);
    EXPECT_TRUE(m_desktop.Windows(pid, "^Reading label$").isEmpty());
    held.LetGo();
    ASSERT_TRUE(m_desktop.Send(message, { "key", "Return" }));
    // The label opens, without the picture its Cancel left unread.
    EXPECT_TRUE(Desktop::WaitFor([&] { return !m_desktop.Window(pid, "^background.labz - Quorvane$").isEmpty(); }))
        << "the label does not open; windows: " << DescribeWindows(m_desktop, pid);
    program.Signal(SIGTERM);
    EXPECT_TRUE(program.Wait(60000));
}

// A password that the data source refuses is asked for again, the open's
// window off the screen meanwhile; the right one opens the label with its
// data source, and no question about going on without it comes.
TEST_F(LabelOpenPromptsDesktopTest, AMistypedPasswordIsAskedAgainAndTheRightOneOpensTheLabel)
{
    QV_POSTGRES_OR_SKIP(server);
    QString error;
    ASSERT_TRUE(server->CreateDatabase(QStringLiteral("prompts"),
        QStringLiteral("CREATE TABLE items (code text PRIMARY KEY, name text); INSERT INTO items VALUES ('A1', 'Bolt');"),
        &error))
        << error.toStdString();
    // The label, written in this session with the password, keeps none.
    CDatabaseLink::ForgetPasswords();
    g_DatabaseLink.SetKind(kSourceKindOleDb);
    ASSERT_TRUE(g_DatabaseLink.Connect(server->ConnectionString(QStringLiteral("prompts")), true));
    ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("items")));
    g_DatabaseLink.m_mode = 0;
    const QString label = Path(QStringLiteral("labels/items.labz"));
    {
        CSignData document;
        ASSERT_TRUE(document.WriteCopy(label));
    }
    g_DatabaseLink.Close();
    CDatabaseLink::ForgetPasswords();
    QFile written(label);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_FALSE(written.readAll().contains(server->Password().toUtf8())) << "a password in the label file";
    written.close();

    Child program(Program(), { label }, Environment());
    ASSERT_TRUE(program.Started());
    const pid_t pid = program.Pid();
    const QString typed = server->Password();
    QStringList asked;
    for (const QString& password : { QStringLiteral("not") + typed, typed }) {
        QString prompt;
        ASSERT_TRUE(Desktop::WaitFor([&] {
            const QStringList dialogs = Dialogs(pid);
            prompt = dialogs.isEmpty() || asked.contains(dialogs.back()) ? QString() : dialogs.back();
            return !prompt.isEmpty();
        })) << "no password prompt (" << asked.size() << " asked); windows: " << DescribeWindows(m_desktop, pid);
        EXPECT_TRUE(m_desktop.Windows(pid, "^Reading label$").isEmpty())
            << "the open's window beside the prompt; windows: " << DescribeWindows(m_desktop, pid);
        asked << prompt;
        ASSERT_TRUE(m_desktop.Send(prompt, { "type", "--delay", "20", password }));
        ASSERT_TRUE(m_desktop.Send(prompt, { "key", "Return" }));
        ASSERT_TRUE(Desktop::WaitFor([&] { return !m_desktop.Windows(pid).contains(prompt); }))
            << "the prompt does not take its keys; windows: " << DescribeWindows(m_desktop, pid);
    }
    EXPECT_TRUE(Desktop::WaitFor([&] { return !m_desktop.Window(pid, "^items.labz - Quorvane$").isEmpty(); }))
        << "the label does not open; windows: " << DescribeWindows(m_desktop, pid);
    EXPECT_TRUE(Dialogs(pid).isEmpty()) << "a question after the right password; windows: "
                                        << DescribeWindows(m_desktop, pid);
    program.Signal(SIGTERM);
    EXPECT_TRUE(program.Wait(60000));
}

namespace
{
// A text as the label file stores it.
QByteArray StoredText(const QString& text)
{
    CArchive ar;
    ar.WriteString(text);
    return ar.Buffer();
}

// An SQLite file of parts, which the label reads through the Access kind.
bool MakePromptParts(const QString& path)
{
    bool made = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("promptparts"));
        db.setDatabaseName(path);
        QSqlQuery q(db);
        made = db.open() && q.exec(QStringLiteral("CREATE TABLE Parts (Article VARCHAR(20) PRIMARY KEY, Name VARCHAR(40))"))
            && q.exec(QStringLiteral("INSERT INTO Parts VALUES ('B-2', 'Bolt')"));
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("promptparts"));
    return made;
}

bool DropPromptParts(const QString& path)
{
    bool dropped = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("promptparts"));
        db.setDatabaseName(path);
        QSqlQuery q(db);
        dropped = db.open() && q.exec(QStringLiteral("DROP TABLE Parts"));
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("promptparts"));
    return dropped;
}
} // namespace

// A picture that has moved, located through the real chooser: the label
// opens marked as changed, Exit (Ctrl+Q) asks to save it, Return saves, and
// the label file names the picture's new place.
TEST_F(LabelOpenPromptsDesktopTest, ALocatedPictureIsKeptAndExitWithReturnSavesItsNewPlace)
{
    const QString before = Path(QStringLiteral("pictures/logo.png"));
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::black);
    ASSERT_TRUE(logo.save(before));
    const QString label = Path(QStringLiteral("labels/shelf.labz"));
    ASSERT_TRUE(WritePictureLabel(label, { before }));
    ResetLabelState();
    ASSERT_TRUE(ReadFileBytes(label).contains(StoredText(before)));
    ASSERT_TRUE(QDir(m_home.path()).mkpath(QStringLiteral("archive")));
    const QString after = Path(QStringLiteral("archive/logo.png"));
    ASSERT_TRUE(QFile::rename(before, after));

    // On the desktop's bus, so that the keys wait for the field they go to.
    Child program(Program(), { label }, Environment(m_desktop.ProgramEnvironment()));
    ASSERT_TRUE(program.Started());
    const pid_t pid = program.Pid();
    QString question;
    ASSERT_TRUE(Desktop::WaitFor([&] { return !(question = m_desktop.Window(pid, "^File not found$")).isEmpty(); }))
        << "no question about the moved picture; windows: " << DescribeWindows(m_desktop, pid);
    ASSERT_TRUE(m_desktop.Send(question, { "key", "alt+l" })) << m_desktop.SendWhy();
    // The chooser, over the question.
    QString chooser;
    ASSERT_TRUE(Desktop::WaitFor([&] {
        for (const QString& window : m_desktop.Windows(pid))
            if (window != question && m_desktop.Type(window).contains(QLatin1String("DIALOG"))
                && m_desktop.Above(window, question))
                chooser = window;
        return !chooser.isEmpty();
    })) << "no chooser; windows: " << DescribeWindows(m_desktop, pid);
    ASSERT_TRUE(m_desktop.Send(chooser, { "key", "ctrl+a" }, QStringLiteral("^text "))) << m_desktop.SendWhy();
    ASSERT_TRUE(m_desktop.Send(chooser, { "type", "--delay", "20", after })) << m_desktop.SendWhy();
    ASSERT_TRUE(m_desktop.Send(chooser, { "key", "Return" }, QStringLiteral("holding \"") + after + QLatin1Char('"')))
        << m_desktop.SendWhy();

    // The label opens, marked as changed in the window's title.
    QString window;
    ASSERT_TRUE(Desktop::WaitFor([&] { return !(window = m_desktop.Window(pid, " - Quorvane$")).isEmpty(); }))
        << "the label does not open; windows: " << DescribeWindows(m_desktop, pid);
    EXPECT_EQ(m_desktop.Tool({ "xdotool", "getwindowname", window }), QStringLiteral("shelf.labz* - Quorvane"));
    ASSERT_TRUE(m_desktop.Send(window, { "key", "ctrl+q" })) << m_desktop.SendWhy();
    QString save;
    ASSERT_TRUE(Desktop::WaitFor([&] {
        const QStringList dialogs = Dialogs(pid);
        save = dialogs.isEmpty() ? QString() : dialogs.back();
        return !save.isEmpty();
    })) << "Exit asks nothing; windows: " << DescribeWindows(m_desktop, pid);
    ASSERT_TRUE(m_desktop.Send(save, { "key", "Return" })) << m_desktop.SendWhy();
    ASSERT_TRUE(program.Wait(60000)) << "the program does not end; windows: " << DescribeWindows(m_desktop, pid);
    EXPECT_TRUE(program.ExitedNormally());
    EXPECT_EQ(program.Status(), 0);
    const QByteArray saved = ReadFileBytes(label);
    EXPECT_TRUE(saved.contains(StoredText(after))) << "the new place is not in the label file";
    EXPECT_FALSE(saved.contains(StoredText(before)));
}

// A print run (/p) of a label whose data source no longer opens: every
// question of the open answered with Return (Yes: open it without its data
// source), then the window closed: nothing is asked, and the label file is
// as it was, its data source in it.
TEST_F(LabelOpenPromptsDesktopTest, APrintRunOpenedWithoutItsDataSourceLeavesTheLabelAsItWas)
{
    const QString data = Path(QStringLiteral("data/parts.db"));
    ASSERT_TRUE(MakePromptParts(data));
    const tagPAPERINFO stock = CPaper::BuiltInStock();
    g_Paper.Add(stock);
    g_Paper.Select(stock.name);
    const QString label = Path(QStringLiteral("labels/linked.labz"));
    {
        CSignData document;
        document.OnNewDocument();
        g_DatabaseLink.SetKind(kSourceKindAccess);
        ASSERT_TRUE(g_DatabaseLink.Connect(data, true));
        ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("Parts")));
        g_DatabaseLink.m_mode = 0;
        auto* article = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
        article->SetName(QStringLiteral("Article"));
        article->SetDataSource(kSourceDatabase, QStringLiteral("Name"));
        ASSERT_TRUE(g_DataTree.Rebuild());
        ASSERT_TRUE(document.DoSave(label));
        document.OnNewDocument();
    }
    ResetLabelState();
    const QByteArray original = ReadFileBytes(label);
    ASSERT_TRUE(DropPromptParts(data));

    Child program(Program(), { QStringLiteral("/p"), label },
        Environment({ QStringLiteral("CUPS_SERVER=") + Path(QStringLiteral("no-scheduler")) }));
    ASSERT_TRUE(program.Started());
    const pid_t pid = program.Pid();
    // The open's messages, the last the question whether to go on without
    // the data source, each answered with Return as it comes.
    int answered = 0;
    QString window;
    while (window.isEmpty()) {
        QString message;
        ASSERT_TRUE(Desktop::WaitFor([&] {
            const QStringList dialogs = Dialogs(pid);
            message = dialogs.isEmpty() ? QString() : dialogs.back();
            window = message.isEmpty() ? m_desktop.Window(pid, " - Quorvane$") : QString();
            return !message.isEmpty() || !window.isEmpty();
        })) << "neither a question nor the print pane; windows: " << DescribeWindows(m_desktop, pid);
        if (message.isEmpty())
            break;
        ASSERT_LT(answered, 4) << "the open asks again and again";
        ASSERT_TRUE(m_desktop.Send(message, { "key", "Return" })) << m_desktop.SendWhy();
        ASSERT_TRUE(Desktop::WaitFor([&] { return !m_desktop.Windows(pid).contains(message); }))
            << "the message does not take its key; windows: " << DescribeWindows(m_desktop, pid);
        ++answered;
    }
    EXPECT_GE(answered, 1) << "the open did not ask about its data source";
    EXPECT_EQ(m_desktop.Tool({ "xdotool", "getwindowname", window }), QStringLiteral("linked.labz - Quorvane"))
        << "the label counts as changed";
    // The operator closes the print pane's window: nothing is asked.
    ASSERT_TRUE(m_desktop.Send(window, { "key", "ctrl+q" })) << m_desktop.SendWhy();
    ASSERT_TRUE(program.Wait(60000)) << "the run does not end; windows: " << DescribeWindows(m_desktop, pid);
    EXPECT_TRUE(program.ExitedNormally());
    EXPECT_EQ(ReadFileBytes(label), original) << "the label file changed";
}

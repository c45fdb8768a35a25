/*
 * Runs CPrintLog against a real log file and reads the file back over a separate SQLite
 * connection. A job passes through BeginJob, one AddQuantity for each label and Append, and ends
 * up as a single record; mode and duration come from the admin profile through LoadSettings. The
 * cases range from creating the log and purging old records to unusable files, conversion of an
 * Access log and several processes writing at once. The log file and the profile section are
 * shared between tests, so SetUp and TearDown both clear them.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "app/core/Quorvane.h"
#include "database/DatabaseLink.h"
#include "model/SignData.h"
#include "platform/LocalPath.h"
#include "platform/Profile.h"
#include "printing/PrintLog.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"
#include "tests/common/ToolExport.h"
#include "tests/platform/JetFixture.h"
#include "tests/printing/CupsTestServer.h"

namespace
{

const QString kSection = QStringLiteral("Print Logging");
// Times are stored as text to the whole second, so the fraction of a second is lost.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A connection of the test's own to the log database file.
class LogFile
{
public:
    // The connection name is fixed, so two LogFile objects must not be alive together. The local
    // handle is gone when the constructor returns, and the connection stays registered under its
    // name.
    LogFile()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("logcheck"));
        db.setDatabaseName(CPrintLog::FilePath());
        m_ok = db.open();
    }
    // Removing a connection needs its handles gone. Db() looks the connection up afresh, and Rows
    // and Exec drop their queries on return, so none is left here.
    ~LogFile() { QSqlDatabase::removeDatabase(QStringLiteral("logcheck")); }
    bool Ok() const { return m_ok; }
    // The false keeps Qt from opening a connection that is closed, so a failed open in the
    // constructor is not tried again here.
    QSqlDatabase Db() const { return QSqlDatabase::database(QStringLiteral("logcheck"), false); }
    // Values come back as text, so numbers are compared with strings such as "3", and a NULL reads
    // as an empty string.
    std::vector<QStringList> Rows(const QString& sql) const
    {
        std::vector<QStringList> rows;
        QSqlQuery q(Db());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            rows.push_back(row);
        }
        return rows;
    }
    bool Exec(const QString& sql) const
    {
        QSqlQuery q(Db());
        return q.exec(sql);
    }

private:
    bool m_ok = false;
};

class PrintLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseNoSpooler();
        ResetLabelState();
        Profile::RemoveAdminSection(kSection);
        ASSERT_TRUE(CQuorvane::InstallDataFiles());
        // Nothing is printed in these tests; the definitions are loaded because a record holds the
        // model's name.
        ASSERT_GT(g_Printer.LoadPrinterDefinitions(QString(), false), 0);
        g_Printer.SelectModel(QString());
        // The log is closed before its file is removed, so it does not go on with a file that is
        // no longer there.
        m_log.Close();
        QFile::remove(CPrintLog::FilePath());
        m_doc.OnNewDocument();
    }
    void TearDown() override
    {
        m_log.Close();
        CPrintLog::SetUserNameSource(nullptr);
        Profile::RemoveAdminSection(kSection);
        QFile::remove(CPrintLog::FilePath());
        QFile::remove(CPrintLog::FilePath() + QStringLiteral(".bak"));
    }
    void Settings(int mode, int duration)
    {
        Profile::WriteAdminInt(kSection, QStringLiteral("mode"), mode);
        Profile::WriteAdminInt(kSection, QStringLiteral("duration"), duration);
        // The profile alone does not change m_log; the values count once they are loaded.
        m_log.LoadSettings();
    }
    // A quantity stands for one label with that many copies: { 5, 5, 2 } is logged as Quantity 3
    // and Copies 2.
    void LogJob(bool toFile, std::initializer_list<int> quantities)
    {
        m_log.BeginJob(&m_doc, toFile);
        for (const int q : quantities)
            m_log.AddQuantity(q);
        m_log.Append();
    }

    CPrintLog m_log;
    CSignData m_doc;
};

} // namespace

TEST_F(PrintLog, SettingsAreClampedAndDefaultToOff)
{
    m_log.LoadSettings();
    EXPECT_EQ(m_log.GetMode(), 0);
    EXPECT_EQ(m_log.GetDuration(), 7);
    // Given mode and duration, then the values expected back. Mode is held within 0 to 2 and
    // duration within 1 to 999: 5 becomes 2, 1500 becomes 999, and both 0 and -4 become 1 as
    // durations.
    const int cases[][4] = { { 5, 0, 2, 1 }, { -1, 1500, 0, 999 }, { 1, 30, 1, 30 }, { 2, -4, 2, 1 } };
    for (const auto& c : cases) {
        Settings(c[0], c[1]);
        EXPECT_EQ(m_log.GetMode(), c[2]) << c[0];
        EXPECT_EQ(m_log.GetDuration(), c[3]) << c[1];
    }
}

TEST_F(PrintLog, SettingsWrittenByHand)
{
    // An administrator's own edit of the shared file, with the section name as typed.
    QFile admin(Profile::FilePath(QStringLiteral("Admin")));
    // The file holds more than the log's section, and opening it with WriteOnly empties it, so its
    // bytes are kept here and written back at the end.
    const QByteArray before = admin.exists() ? ReadFileBytes(admin.fileName()) : QByteArray();
    ASSERT_TRUE(admin.open(QIODevice::WriteOnly));
    admin.write("[Print Logging]\r\nmode=2\r\nduration=30\r\n");
    admin.close();
    m_log.LoadSettings();
    // Both values differ from the defaults of 0 and 7, so a section that was not found would show.
    EXPECT_EQ(m_log.GetMode(), 2);
    EXPECT_EQ(m_log.GetDuration(), 30);
    ASSERT_TRUE(admin.open(QIODevice::WriteOnly));
    admin.write(before);
}

TEST_F(PrintLog, OffOrWithoutDatabaseBackEndsWritesNothing)
{
    MessageRecorder messages;
    m_log.LoadSettings();
    LogJob(false, { 3 });
    // With mode 0 the label is not even counted. Further down, with the mode on but no back ends,
    // it is counted and still no file is made.
    EXPECT_EQ(m_log.GetQuantity(), 0);
    EXPECT_FALSE(QFile::exists(CPrintLog::FilePath()));

    Settings(1, 7);
    const bool backEnds = g_DatabaseLink.m_jet;
    g_DatabaseLink.m_jet = false;
    LogJob(false, { 3 });
    // The flag is process-wide, so it goes back right after the job, before an expectation is
    // checked.
    g_DatabaseLink.m_jet = backEnds;
    EXPECT_EQ(m_log.GetQuantity(), 1);
    EXPECT_FALSE(QFile::exists(CPrintLog::FilePath()));
    EXPECT_TRUE(messages.Empty());
}

TEST_F(PrintLog, FirstJobCreatesTheDatabaseWithOneRecord)
{
    MessageRecorder messages;
    Settings(1, 7);
    CPrintLog::SetUserNameSource([] { return QStringLiteral("Mira"); });
    // One second is taken off because the log drops fractions: a job at 12:00:00.7 is stored as
    // 12:00:00, which would lie before a start taken at 12:00:00.5.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    LogJob(false, { 5, 5, 2 });
    EXPECT_TRUE(messages.Empty());
    LogJob(true, { 4 });

    LogFile file;
    ASSERT_TRUE(file.Ok());
    const auto columns = file.Rows(QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info('PrintLog')"));
    const std::vector<QStringList> expectedColumns = {
        { "User", "VARCHAR(255)", "0" },
        { "Time", "DATETIME", "0" },
        { "Template", "VARCHAR(255)", "0" },
        { "Quantity", "SMALLINT", "0" },
        { "Copies", "SMALLINT", "0" },
        { "Printer", "VARCHAR(255)", "0" },
    };
    EXPECT_EQ(columns, expectedColumns);

    const auto rows = file.Rows(QStringLiteral("SELECT * FROM \"PrintLog\" ORDER BY rowid"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], QStringLiteral("Mira"));
    const QDateTime time = QDateTime::fromString(rows[0][1], kTimeFormat);
    EXPECT_TRUE(time.isValid()) << rows[0][1].toStdString();
    EXPECT_GE(time, before);
    EXPECT_LE(time, QDateTime::currentDateTime());
    // Three labels give Quantity 3, and Copies is the 2 of the last one. A job to the printer is
    // logged under the model's name, a job to a file as "File".
    EXPECT_EQ(rows[0].mid(2), (QStringList { m_doc.GetTitle(), "3", "2", g_Printer.GetModelName() }));
    EXPECT_FALSE(g_Printer.GetModelName().isEmpty());
    EXPECT_EQ(rows[1].mid(3), (QStringList { "1", "4", "File" }));
}

// An empty file is what another program's SQLite leaves between making the
// log and writing its first page: it is an empty log, not a damaged one.
TEST_F(PrintLog, AnEmptyFileIsAnEmptyLog)
{
    ASSERT_TRUE(WriteFileAtomically(CPrintLog::FilePath(), QByteArray()));
    MessageRecorder messages;
    Settings(1, 7);
    LogJob(false, { 2 });
    EXPECT_TRUE(messages.Empty());
    LogFile file;
    ASSERT_TRUE(file.Ok());
    EXPECT_EQ(file.Rows(QStringLiteral("SELECT \"Quantity\", \"Copies\" FROM \"PrintLog\"")),
        (std::vector<QStringList> { { "1", "2" } }));
}

TEST_F(PrintLog, ModeTwoPurgesOldRecordsModeOneKeepsThem)
{
    for (const int mode : { 1, 2 }) {
        SCOPED_TRACE(mode);
        m_log.Close();
        QFile::remove(CPrintLog::FilePath());
        Settings(mode, 7);
        LogJob(false, { 1 });
        {
            // The block ends this connection before the next job writes, and frees its name for
            // the second LogFile below.
            LogFile file;
            ASSERT_TRUE(file.Ok());
            const QDateTime now = QDateTime::currentDateTime();
            // These ages lie on both sides of the duration of 7: records of 10 and 8 days are due
            // for purging, one of 6 days is not.
            for (const int days : { 10, 8, 6 }) {
                const QString time = now.addDays(-days).toString(kTimeFormat);
                ASSERT_TRUE(file.Exec(
                    QStringLiteral("INSERT INTO \"PrintLog\" (\"Template\", \"Time\") VALUES ('%1 days', '%2')")
                        .arg(days)
                        .arg(time)));
            }
            // A time that is no date is never purged.
            ASSERT_TRUE(file.Exec(
                QStringLiteral("INSERT INTO \"PrintLog\" (\"Template\", \"Time\") VALUES ('no date', 'soon')")));
        }
        // The old records were added after the first job, so it is this job that purges them in
        // mode 2.
        LogJob(false, { 1 });
        LogFile file;
        const auto rows = file.Rows(QStringLiteral("SELECT \"Template\" FROM \"PrintLog\" ORDER BY rowid"));
        std::vector<QStringList> expected
            = { { m_doc.GetTitle() }, { "10 days" }, { "8 days" }, { "6 days" }, { "no date" }, { m_doc.GetTitle() } };
        // Entries 1 and 2, the 10 and 8 days, are taken out; the end of the range is not included.
        if (mode == 2)
            expected.erase(expected.begin() + 1, expected.begin() + 3);
        EXPECT_EQ(rows, expected);
    }
}

TEST_F(PrintLog, UnusableFileIsReportedAndLeftAlone)
{
    Settings(1, 7);
    // The length is given because the bytes contain NULs: 15 letters and spaces plus 4 NULs.
    // Without it the array would stop at the first NUL.
    const QByteArray foreign("Standard Jet DB\0\0\0\0", 19);
    for (const bool sqlite : { true, false }) {
        SCOPED_TRACE(sqlite ? "database without the table" : "not a database");
        MessageRecorder messages;
        m_log.Close();
        QFile::remove(CPrintLog::FilePath());
        if (sqlite) {
            // This object is gone before the bytes are read below, so the comparison starts from a
            // finished file.
            LogFile file;
            ASSERT_TRUE(file.Exec(QStringLiteral("CREATE TABLE Other (x INTEGER)")));
        } else {
            QFile f(CPrintLog::FilePath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(foreign);
        }
        const QByteArray before = ReadFileBytes(CPrintLog::FilePath());
        LogJob(false, { 1 });
        EXPECT_EQ(messages.Messages().size(), 1u);
        EXPECT_FALSE(m_log.IsOpen());
        // The contents must match byte for byte: the log may report a file it cannot use, but not
        // add its table or replace the file.
        EXPECT_EQ(ReadFileBytes(CPrintLog::FilePath()), before);
    }
}

// Two programs that both read an old Access log convert it one after the
// other: the second finds the SQLite log the first made and writes there,
// and the original is kept once.
TEST_F(PrintLog, TwoProgramsConvertingAnOldAccessLogKeepEveryRecord)
{
    using namespace jetfixture;
    // A fixed record in the old file; its user, "Olga", must come first in the converted log.
    const QDateTime old(QDate(2020, 5, 4), QTime(10, 30));
    const Table table { QStringLiteral("PrintLog"),
        { { QStringLiteral("User"), kText, 255 }, { QStringLiteral("Time"), kDateTime },
            { QStringLiteral("Template"), kText, 255 }, { QStringLiteral("Quantity"), kShort },
            { QStringLiteral("Copies"), kShort }, { QStringLiteral("Printer"), kText, 255 } },
        {}, { { QStringLiteral("Olga"), old, QStringLiteral("crate"), 1, 10, QStringLiteral("ZT410") } } };
    const QByteArray original = BuildJet4File({ table });
    ASSERT_TRUE(WriteFileAtomically(CPrintLog::FilePath(), original));
    Settings(1, 7);
    CPrintLog first;
    CPrintLog second;
    first.LoadSettings();
    second.LoadSettings();
    MessageRecorder messages;
    // Both logs are open before either of them writes a record, as with two programs running side
    // by side.
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(second.Open());
    const std::pair<CPrintLog*, QString> jobs[] = { { &first, "A" }, { &second, "B" }, { &first, "A" } };
    for (const auto& [log, user] : jobs) {
        // The source of the user name is static and serves both logs, so it is set again before
        // each job to tell the writers apart.
        CPrintLog::SetUserNameSource([user] { return user; });
        log->BeginJob(&m_doc, false);
        log->AddQuantity(3);
        log->Append();
    }
    // GoogleTest evaluates the streamed text when the check fails, so element 0 is read when there
    // is a message and not from an empty list.
    EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
    first.Close();
    second.Close();

    LogFile file;
    ASSERT_TRUE(file.Ok());
    // The order shows that the old record was carried over once and that the writes of the two
    // logs, taken in turn, all arrived.
    EXPECT_EQ(file.Rows(QStringLiteral("SELECT \"User\" FROM \"PrintLog\" ORDER BY rowid")),
        (std::vector<QStringList> { { "Olga" }, { "A" }, { "B" }, { "A" } }));
    const QString folder = QFileInfo(CPrintLog::FilePath()).absolutePath();
    // The wildcard would also catch a second backup or a file left behind by the conversion.
    EXPECT_EQ(QDir(folder).entryList({ QStringLiteral("PrintLog.mdb*") }, QDir::Files),
        (QStringList { "PrintLog.mdb", "PrintLog.mdb.bak" }));
    EXPECT_EQ(ReadFileBytes(CPrintLog::FilePath() + QStringLiteral(".bak")), original);
}

// Programs printing at the same time, with no log yet: each makes it or
// finds it made, and no record of either is lost.
TEST_F(PrintLog, ProgramsWritingAMissingLogAtOnceKeepEveryRecord)
{
    Settings(1, 7);
    const int records = 15;
    const QStringList users { QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("third") };
    QTemporaryDir dir;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        m_log.Close();
        QFile::remove(CPrintLog::FilePath());
        // The name changes with the round: the file of an earlier round still exists and would
        // release the new peers too early.
        const QString go = dir.filePath(QStringLiteral("go%1").arg(round));
        // QProcess can be neither copied nor moved, so the vector holds pointers.
        std::vector<std::unique_ptr<QProcess>> peers;
        for (const QString& user : users) {
            auto peer = std::make_unique<QProcess>();
            // Error output goes straight to the test's own, while standard output stays readable
            // for the sign that the peer is ready.
            peer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            peer->start(QStringLiteral(QUORVANE_PRINTLOG_PEER), { user, QString::number(records), go });
            ASSERT_TRUE(peer->waitForStarted(10000));
            peers.push_back(std::move(peer));
        }
        // Each says when it is ready to write; then all of them start at once.
        // A loaded machine may take many seconds to start them.
        for (const auto& peer : peers)
            ASSERT_TRUE(peer->waitForReadyRead(120000));
        ASSERT_TRUE(WriteFileAtomically(go, "go"));
        for (const auto& peer : peers) {
            ASSERT_TRUE(peer->waitForFinished(60000));
            EXPECT_EQ(peer->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(peer->exitCode(), 0) << "messages shown by the log";
        }
        LogFile file;
        ASSERT_TRUE(file.Ok());
        // The peers log 1 to 15 copies, one record each, so a user has 15 records with a sum of 15
        // * 16 / 2 = 120. The sum also catches a lost record made up for by a doubled one, which
        // the count alone would miss.
        for (const QString& user : users)
            EXPECT_EQ(
                file.Rows(QStringLiteral("SELECT count(*), sum(\"Copies\") FROM \"PrintLog\" WHERE \"User\" = '%1'")
                              .arg(user)),
                (std::vector<QStringList> {
                    { QString::number(records), QString::number(records * (records + 1) / 2) } }))
                << user.toStdString();
    }
}

// A log whose texts an earlier build declared "MEMO" stored a user named by
// digits as a number; from the next job on each is stored as its text.
TEST_F(PrintLog, ALogOfMemoColumnsStoresNamesOfDigitsAsTexts)
{
    if (!SqliteShellInstalled())
        GTEST_SKIP() << "the sqlite3 shell is not installed";
    // SQLite gives a column declared "MEMO" numeric affinity, as the word matches none of its
    // rules for texts, so '007' is stored here as the number 7. RunSqliteShell returns the error
    // text, and an empty one means success.
    ASSERT_EQ(RunSqliteShell(CPrintLog::FilePath(),
                  QStringLiteral("CREATE TABLE \"PrintLog\" (\"User\" MEMO, \"Time\" DATETIME, \"Template\" MEMO, "
                                 "\"Quantity\" SMALLINT, \"Copies\" SMALLINT, \"Printer\" MEMO); "
                                 "INSERT INTO \"PrintLog\" VALUES ('007', '2026-01-02 03:04:05', 'Crates', 1, 1, 'File')")),
        QString());
    MessageRecorder messages;
    Settings(1, 7);
    CPrintLog::SetUserNameSource([] { return QStringLiteral("007"); });
    LogJob(true, { 3 });
    EXPECT_TRUE(messages.Empty());
    // The log lets go of the file before the shell reads it.
    m_log.Close();
    QStringList rows;
    ASSERT_EQ(RunSqliteShell(CPrintLog::FilePath(),
                  QStringLiteral("SELECT type FROM pragma_table_info('PrintLog'); "
                                 "SELECT typeof(\"User\"), quote(\"User\"), \"Quantity\", \"Printer\" FROM \"PrintLog\" "
                                 "ORDER BY rowid"),
                  &rows),
        QString());
    // The column types come first, then the two records. The leading zeros of the old user are
    // lost for good, so it becomes the text '7', while the new job keeps '007'.
    EXPECT_EQ(rows,
        (QStringList { "TEXT", "DATETIME", "TEXT", "SMALLINT", "SMALLINT", "TEXT", "text|'7'|1|File",
            "text|'007'|1|File" }));
}

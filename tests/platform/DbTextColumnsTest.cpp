#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstring>

#include "platform/DbConnection.h"
#include "platform/DbTableReader.h"
#include "platform/LocalPath.h"
#include "tests/common/SqliteProbe.h"
#include "tests/common/TestSupport.h"
#include "tests/common/ToolExport.h"

// Databases of the program's own that earlier builds wrote with long texts
// declared "MEMO", made here by the sqlite3 shell as those builds made them:
// SQLite stored every text there that looks like a number as that number.
namespace
{

const char kOldStore[] = R"(
CREATE TABLE "Store" ("Id" INTEGER PRIMARY KEY, "Value" MEMO, "Note" VARCHAR(40) NOT NULL DEFAULT 'n',
    "Qty" SMALLINT, "Code" STRING(20) UNIQUE);
CREATE INDEX "ByValue" ON "Store" ("Value");
CREATE VIEW "Named" AS SELECT "Id", "Value" FROM "Store" WHERE "Value" IS NOT NULL;
CREATE TABLE "Log" ("Line" MEMO);
INSERT INTO "Store" ("Id", "Value", "Qty", "Code") VALUES (1, '00123', 1, '007'), (2, '0.30000000000000004', 2, 'A1'),
    (3, '89490200001234567890', 3, NULL), (5, 'Kiwi', 4, NULL), (7, NULL, 5, NULL), (8, x'00ff', 6, NULL);
INSERT INTO "Log" VALUES ('1.50');
)";

// The codes an operator keys in, each of which SQLite would store as a number.
const char* const kCodes[] = { "00123", "89490200001234567890", "1.50", "+5", "-0" };

QStringList Shell(const QString& path, const QString& statements)
{
    QStringList rows;
    const QString failed = RunSqliteShell(path, statements, &rows);
    EXPECT_TRUE(failed.isEmpty()) << failed.toStdString();
    return rows;
}

QString InsertCodes(int firstId)
{
    QStringList rows;
    for (const char* code : kCodes)
        rows << QStringLiteral("(%1, '%2')").arg(firstId++).arg(QLatin1String(code));
    return QStringLiteral("INSERT INTO [Store] ([Id], [Value]) VALUES ") + rows.join(QStringLiteral(", "));
}

class DbTextColumns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!SqliteShellInstalled())
            GTEST_SKIP() << "the sqlite3 shell is not installed";
        m_path = m_dir.filePath(QStringLiteral("Store.mdb"));
        ASSERT_EQ(RunSqliteShell(m_path, QLatin1String(kOldStore)), QString());
        ASSERT_EQ(Shell(m_path, QStringLiteral("SELECT typeof(\"Value\") FROM \"Store\" WHERE \"Id\" = 1")),
            QStringList { "integer" })
            << "the shell stores a code as a number, as earlier builds did";
    }

    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace

TEST_F(DbTextColumns, TheFirstWriteDeclaresTextColumnsAsTextsAndKeepsEverythingElse)
{
    CDbConnection c;
    ASSERT_TRUE(c.OpenFile(m_path, false, true));
    ASSERT_TRUE(c.Execute(InsertCodes(10))) << c.LastError().description.toStdString();
    ASSERT_TRUE(c.Execute(QStringLiteral("INSERT INTO [Log] VALUES ('0042')")));
    c.Close();

    EXPECT_EQ(Shell(m_path, QStringLiteral("PRAGMA integrity_check")), QStringList { "ok" });
    // Only the columns of texts that turned texts into numbers are declared anew.
    EXPECT_EQ(Shell(m_path,
                  QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('Store'); "
                                 "SELECT name, type FROM pragma_table_info('Log')")),
        (QStringList { "Id|INTEGER|0||1", "Value|TEXT|0||0", "Note|VARCHAR(40)|1|'n'|0", "Qty|SMALLINT|0||0",
            "Code|VARCHAR(20)|0||0", "Line|TEXT" }));
    // Every code written now is its text, byte for byte. Numbers stored
    // before stay those numbers, as their texts: a whole number its digits,
    // a double every digit it holds (SQLite would keep 15 of them).
    EXPECT_EQ(Shell(m_path,
                  QStringLiteral("SELECT \"Id\", typeof(\"Value\"), quote(\"Value\"), typeof(\"Qty\"), quote(\"Code\") "
                                 "FROM \"Store\" ORDER BY \"Id\"")),
        (QStringList { "1|text|'123'|integer|'7'", "2|text|'0.30000000000000004'|integer|'A1'",
            "3|text|'89490200001234570000'|integer|NULL", "5|text|'Kiwi'|integer|NULL", "7|null|NULL|integer|NULL",
            "8|blob|X'00FF'|integer|NULL", "10|text|'00123'|null|NULL", "11|text|'89490200001234567890'|null|NULL",
            "12|text|'1.50'|null|NULL", "13|text|'+5'|null|NULL", "14|text|'-0'|null|NULL" }));
    EXPECT_EQ(Shell(m_path, QStringLiteral("SELECT typeof(\"Line\"), \"Line\" FROM \"Log\" ORDER BY rowid")),
        (QStringList { "text|1.5", "text|0042" }));
    // The index, the view and the unique key are still there and in force.
    EXPECT_EQ(Shell(m_path,
                  QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('index', 'view') ORDER BY name; "
                                 "SELECT count(*) FROM \"Named\"")),
        (QStringList { "index|ByValue", "view|Named", "index|sqlite_autoindex_Store_1", "10" }));
    EXPECT_FALSE(RunSqliteShell(m_path, QStringLiteral("INSERT INTO \"Store\" (\"Code\") VALUES ('A1')")).isEmpty());
    EXPECT_EQ(Shell(m_path, QStringLiteral("SELECT \"Id\" FROM \"Store\" WHERE \"Value\" = '00123'")), QStringList { "10" })
        << "the index finds the text";
}

// A rebuild that cannot be made or cannot keep the table's definition
// changes nothing, and the write waits: it would turn the codes into numbers.
TEST_F(DbTextColumns, AFailedRebuildChangesNothingAndRefusesTheWrite)
{
    const QByteArray before = ReadFileBytes(m_path);
    CDbConnection c;
    ASSERT_TRUE(c.OpenFile(m_path, false, true));
    {
        FullDisk full;
        EXPECT_FALSE(c.Execute(InsertCodes(10)));
        const QString why = c.LastError().description;
        EXPECT_TRUE(why.contains(QLatin1String("\"Value\" MEMO, \"Code\" STRING(20) of the table 'Store'")))
            << why.toStdString();
        EXPECT_TRUE(why.contains(QLatin1String("\"Line\" MEMO of the table 'Log'"))) << why.toStdString();
        EXPECT_TRUE(why.contains(QLatin1String("The file is as it was."))) << why.toStdString();
    }
    EXPECT_EQ(ReadFileBytes(m_path), before);
    // With room on the disk the next write makes it.
    ASSERT_TRUE(c.Execute(InsertCodes(10))) << c.LastError().description.toStdString();
    c.Close();
    EXPECT_EQ(Shell(m_path, QStringLiteral("SELECT quote(\"Value\") FROM \"Store\" WHERE \"Id\" IN (1, 10) ORDER BY \"Id\"")),
        (QStringList { "'123'", "'00123'" }));

    // A check, a collation or a foreign key would be lost with the table
    // made again: it stays as it is, and so does the whole file.
    const struct {
        const char* definition;
        const char* named;
    } kept[] = {
        { "(\"Value\" MEMO CHECK (length(\"Value\") < 40))", "CHECK" },
        { "(\"Value\" MEMO COLLATE NOCASE)", "COLLATE" },
        { "(\"Value\" MEMO REFERENCES \"Other\" (\"Id\"))", "REFERENCES" },
        { "(\"Id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Value\" MEMO)", "AUTOINCREMENT" },
        { "(\"Id\" INTEGER PRIMARY KEY, \"Value\" MEMO) WITHOUT ROWID", "WITHOUT" },
        { "(\"Value\" MEMO, \"Twice\" MEMO AS (\"Value\" || \"Value\"))", "GENERATED" },
    };
    for (const auto& k : kept) {
        SCOPED_TRACE(k.definition);
        const QString path = m_dir.filePath(QStringLiteral("Kept.mdb"));
        QFile::remove(path);
        ASSERT_EQ(RunSqliteShell(path,
                      QStringLiteral("CREATE TABLE \"Kept\" %1; CREATE TABLE \"Note\" (\"Memo\" MEMO); "
                                     "INSERT INTO \"Note\" VALUES ('007')")
                          .arg(QLatin1String(k.definition))),
            QString());
        const QByteArray file = ReadFileBytes(path);
        CDbConnection kept;
        ASSERT_TRUE(kept.OpenFile(path, false, true));
        EXPECT_FALSE(kept.Execute(QStringLiteral("INSERT INTO [Note] VALUES ('00123')")));
        EXPECT_TRUE(kept.LastError().description.contains(QLatin1String(k.named)))
            << kept.LastError().description.toStdString();
        kept.Close();
        EXPECT_EQ(ReadFileBytes(path), file);
    }
}

// A program killed at any moment of the rebuild leaves the store as it was
// or as it is made anew, whole; never something between.
TEST_F(DbTextColumns, AKilledRebuildLeavesTheOldStoreOrTheNewOneWhole)
{
    const QByteArray old = ReadFileBytes(m_path);
    const QString check = QStringLiteral(
        "PRAGMA integrity_check; SELECT type FROM pragma_table_info('Store') WHERE name = 'Value'; "
        "SELECT group_concat(v, ' ') FROM (SELECT typeof(\"Value\") || ':' || quote(\"Value\") AS v FROM \"Store\" "
        "ORDER BY rowid); SELECT type FROM pragma_table_info('Log'); "
        "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master ORDER BY name)");
    const QString objects = QStringLiteral("ByValue Log Named Store sqlite_autoindex_Store_1");
    const QStringList asItWas = { "ok", "MEMO",
        "integer:123 real:3.00000000000000044408e-01 real:8.94902000012345671692e+19 text:'Kiwi' null:NULL blob:X'00FF'", "MEMO", objects };
    const QString rows = QStringLiteral(
        "text:'123' text:'0.30000000000000004' text:'89490200001234570000' text:'Kiwi' null:NULL blob:X'00FF'");
    const QStringList madeAnew = { "ok", "TEXT", rows, "TEXT", objects };
    const QStringList written = { "ok", "TEXT", rows + QStringLiteral(" text:'00123'"), "TEXT", objects };

    // The child stops before each statement it runs on the store; it is
    // killed before the first, the second, ... until it runs to its end.
    bool ended = false;
    int stops = 0;
    for (int killAt = 0; !ended && killAt < 100; ++killAt) {
        SCOPED_TRACE(killAt);
        QFile::remove(m_path + QStringLiteral("-journal"));
        ASSERT_TRUE(WriteFileAtomically(m_path, old));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVANE_TEST_REBUILT_STORE"), m_path);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_also_run_disabled_tests"),
                QStringLiteral("--gtest_filter=DbTextColumnsChild.DISABLED_WritesStopping") });
        ASSERT_TRUE(child.waitForStarted(60000));
        int statement = 0;
        QByteArray last;
        const QDeadlineTimer deadline(300000);
        while (!deadline.hasExpired()) {
            if (!child.canReadLine() && !child.waitForReadyRead(1000)) {
                if (child.state() == QProcess::NotRunning)
                    break;
                continue;
            }
            last = child.readLine().trimmed();
            if (last == "written") {
                ended = true;
                break;
            }
            if (!last.startsWith("statement "))
                continue;
            if (statement++ == killAt) {
                child.kill();
                break;
            }
            child.write("go\n");
        }
        child.waitForFinished(60000);
        ASSERT_TRUE(ended || statement == killAt + 1) << "the child ended early after " << last.constData();
        const QStringList found = Shell(m_path, check);
        if (ended)
            EXPECT_EQ(found, written);
        else
            EXPECT_TRUE(found == asItWas || found == madeAnew) << "before " << last.constData() << ":\n"
                                                               << found.join(QLatin1Char('\n')).toStdString();
        stops = statement;
    }
    EXPECT_TRUE(ended);
    EXPECT_GT(stops, 8) << "the rebuild's statements were each a moment to stop at";
}

namespace
{
// Writes a line naming the statement about to run, and runs it once the
// parent says "go".
int StopBeforeStatement(unsigned, void*, void*, void* sql)
{
    std::printf("statement %s\n", static_cast<const char*>(sql));
    std::fflush(stdout);
    char answer[16] = {};
    if (!std::fgets(answer, sizeof answer, stdin) || std::strncmp(answer, "go", 2) != 0)
        std::abort();
    return 0;
}
}

// The program the test above kills: writes a code into the old store it is
// given, stopping before every statement.
TEST(DbTextColumnsChild, DISABLED_WritesStopping)
{
    const QString path = qEnvironmentVariable("QUORVANE_TEST_REBUILT_STORE");
    if (path.isEmpty())
        GTEST_SKIP() << "started only by AKilledRebuildLeavesTheOldStoreOrTheNewOneWhole";
    CDbConnection c;
    ASSERT_TRUE(c.OpenFile(path, false, true));
    ASSERT_EQ(sqlite3_trace_v2(SqliteHandle(c.Database()), SQLITE_TRACE_STMT, StopBeforeStatement, nullptr), SQLITE_OK);
    ASSERT_TRUE(c.Execute(QStringLiteral("INSERT INTO [Store] ([Value]) VALUES ('00123')")))
        << c.LastError().description.toStdString();
    sqlite3_trace_v2(SqliteHandle(c.Database()), 0, nullptr, nullptr);
    std::printf("written\n");
    std::fflush(stdout);
}

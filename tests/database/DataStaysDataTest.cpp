// Data sources named by a label are read, never obeyed: a connection string
// cannot lose its password or read-only option on the way to the driver, a
// text source is judged by its size before it is read and opening it writes
// nothing, and an Access file's saved queries cannot hold or flood the
// program.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include "database/DatabaseLink.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/StringTable.h"
#include "tests/common/PostgresTestServer.h"
#include "tests/common/TestSupport.h"
#include "tests/database/RecordSource.h"
#include "tests/platform/JetFixture.h"

namespace
{
// Sets an environment variable for the length of a test.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name)
        , m_old(qgetenv(name))
        , m_had(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

QString Repeat(char c, qsizetype n)
{
    return QString(n, QLatin1Char(c));
}
}

// At the limit a connection string opens, with its own password and read-only;
// beyond it, however the length is reached, it is refused before the driver is
// called, and the operator's password file never signs anyone in.
TEST(DataStaysData, ConnectionStringLimits)
{
    QV_POSTGRES_OR_SKIP(server);
    ResetLabelState();
    CDatabaseLink::ForgetPasswords();
    ASSERT_TRUE(server->CreateDatabase(
        QStringLiteral("limits"), QStringLiteral("CREATE TABLE t (a int); INSERT INTO t VALUES (1);")));
    // The right password waits in the password file of the test's home.
    QTemporaryDir home;
    QFile pass(home.filePath(QStringLiteral(".pgpass")));
    ASSERT_TRUE(pass.open(QIODevice::WriteOnly));
    pass.write(QStringLiteral("*:*:*:*:%1\n").arg(server->Password()).toUtf8());
    pass.close();
    pass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const ScopedEnv homeEnv("HOME", QFile::encodeName(home.path()));
    const ScopedEnv passEnv("PGPASSFILE", QByteArray());

    const QString head = QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;");
    // No ';' at the end: the link, which puts the password back into the
    // string, writes it without one.
    const QString tail = QStringLiteral("Port=%1;Database=limits;Uid=qvtest;Pwd=%2").arg(server->Port());
    const QString right = server->Password();
    const QString wrong = QStringLiteral("Wrong-%1").arg(right.size());
    // Blanks before a key count for the string's length, not for any value.
    const auto padded = [&](const QString& password, qsizetype length) {
        const QString body = tail.arg(password);
        return head + Repeat(' ', length - head.size() - body.size()) + body;
    };
    // What the driver would have read of a longer string once cut at 65,536:
    // only the part before the password.
    const QString beforePassword = head + QStringLiteral("Port=%1;Database=limits;Uid=qvtest").arg(server->Port());
    const QString cut = beforePassword + QStringLiteral(";Pwd=%1;Servername=").arg(wrong);
    const QString wrapped = cut + Repeat('x', 65536 + beforePassword.size() - cut.size());

    enum Outcome { kOpens, kRefusedTooLong, kSignInFails };
    const struct {
        const char* what;
        QString text;
        Outcome outcome;
    } cases[] = {
        { "the right password, at the limit", padded(right, kMaxConnectionString), kOpens },
        { "the right password, one beyond", padded(right, kMaxConnectionString + 1), kRefusedTooLong },
        { "a wrong password, at the limit", padded(wrong, kMaxConnectionString), kSignInFails },
        { "a value one beyond its limit",
            head + QStringLiteral("Servername=") + Repeat('h', kMaxConnectionValue + 1) + QLatin1Char(';')
                + tail.arg(right),
            kRefusedTooLong },
        { "cut by the driver before its password", wrapped, kRefusedTooLong },
    };
    for (const auto& c : cases) {
        CDbConnection connection;
        const bool opened = connection.OpenConnectionString(c.text, true);
        EXPECT_EQ(opened, c.outcome == kOpens) << c.what;
        EXPECT_FALSE(connection.LastError().description.contains(right)) << c.what;
        EXPECT_FALSE(connection.LastError().description.contains(wrong)) << c.what;
        if (c.outcome == kOpens) {
            QSqlQuery q(connection.Database());
            ASSERT_TRUE(q.exec(QStringLiteral("SHOW transaction_read_only")) && q.next()) << c.what;
            EXPECT_EQ(q.value(0).toString(), QStringLiteral("on")) << c.what;
        }
        if (c.outcome == kRefusedTooLong) {
            EXPECT_EQ(connection.ConnectionCheck().fault, DbConnectionFault::kTooLong) << c.what;
        }

        // A label that carries it: the refusal names the limit, never the password.
        if (c.outcome == kOpens)
            continue;
        MessageRecorder messages;
        CArchive in(LinkPartBytes(0, kSourceKindOleDb, c.text, QStringLiteral("t")));
        g_DatabaseLink.Serialize(in);
        EXPECT_FALSE(g_DatabaseLink.IsConnected()) << c.what;
        ASSERT_FALSE(messages.Empty()) << c.what;
        if (c.outcome == kRefusedTooLong) {
            EXPECT_EQ(messages.Ids().front(), 64528) << c.what;
            EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("4096"))) << c.what;
        }
        for (const MessageRequest& m : messages.Messages()) {
            EXPECT_FALSE(m.text.contains(right)) << c.what;
            EXPECT_FALSE(m.text.contains(wrong)) << c.what;
        }
        g_DatabaseLink.Close();
        g_LoadState.Reset();
    }
    CDatabaseLink::ForgetPasswords();
}

// Passwords stay out of sight in every message, however a ';' or a quote
// splits them, while the rest of the message reads as it was.
TEST(DataStaysData, PasswordsAreMaskedInMessages)
{
    const struct {
        const char* connection;
        const char* message;
        const char* shown;
    } cases[] = {
        { "Driver=x;PWD=Secret9;UID=me", "login failed for PWD=Secret9 (Secret9)", "login failed for PWD=**** (****)" },
        { "Driver=x;Password={a;b}}c};UID=me", "bad a;b}c here", "bad **** here" },
        { "Driver=x;Pwd=first;second;UID=me", "refused at second", "refused at ****" },
        { "Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=\"x;y=z;w\";Data Source=a.mdb", "w and y=z",
            "**** and ****" },
        { "Driver=x;PWD=se;UID=me", "refused: PWD=se", "refused: PWD=****" },
        { "Driver=x;UID=me", "nothing to hide", "nothing to hide" },
    };
    for (const auto& c : cases) {
        const QString connection = QString::fromLatin1(c.connection);
        EXPECT_EQ(MaskConnectionPasswords(QString::fromLatin1(c.message), connection), QString::fromLatin1(c.shown))
            << c.connection;
    }
    // The string itself, quoted whole: its password and the pieces split off it go.
    EXPECT_EQ(MaskConnectionPasswords(QStringLiteral("open Driver=x;Pwd=first;second;UID=me?"),
                  QStringLiteral("Driver=x;Pwd=first;second;UID=me")),
        QStringLiteral("open Driver=x;Pwd=****;UID=me?"));
    // "se" stays in the words that hold it.
    EXPECT_EQ(MaskConnectionPasswords(QStringLiteral("refused"), QStringLiteral("PWD=se")), QStringLiteral("refused"));
}

namespace
{
class TextSourceOpening : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        g_DatabaseLink.Close();
    }
    void TearDown() override
    {
        g_DatabaseLink.Close();
        ResetLabelState();
    }
    // A text source's part of a label: ';' between values, a header line.
    static QByteArray Part(const QString& path, const QString& table)
    {
        CArchive ar;
        ar.WriteUInt32(1);
        ar.WriteUInt32(0);
        ar.WriteUInt32(kSourceKindText);
        for (const QString& text : { path, table, QString(), QString(), QString() })
            ar.WriteString(text);
        ar.WriteByte(';');
        ar.WriteUInt32(0);
        ar.WriteUInt32(1);
        ar.WriteUInt32(0);
        ar.WriteUInt32(0);
        ar.WriteUInt32(1);
        ar.WriteUInt32(0);
        ar.WriteRaw("[]\"\"##%");
        return ar.Buffer();
    }
    QTemporaryDir m_dir;
};
}

// Opening, reopening and copying a label's text source writes nothing beside
// it: the file is read with the label's own settings, in memory, over any
// SCHEMA.INI that is there, which stays as it was. A file larger than the text
// reader reads is refused by its size, before its stamp reads a byte of it.
TEST_F(TextSourceOpening, ReadsWithTheLabelsSettingsAndWritesNothing)
{
    const QByteArray data = "Art;Qty\nA-1;3\nB-2;12\n";
    const QByteArray foreign = "[parts.csv]\r\nColNameHeader=False\r\nFormat=CSVDelimited\r\nCharacterSet=ANSI\r\n";
    const struct {
        const char* what;
        qint64 sparseSize; // the data file is this large and empty; 0: it holds data
        QByteArray schema; // SCHEMA.INI of its folder; null: none
        bool opens;
    } cases[] = {
        { "no SCHEMA.INI", 0, QByteArray(), true },
        { "a SCHEMA.INI that says otherwise", 0, foreign, true },
        { "a sparse file of 20 GB", 20LL << 30, QByteArray(), false },
        { "one byte over the reader's limit", kMaxTextFileBytes + 1, foreign, false },
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString folder = m_dir.filePath(QString::number(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/parts.csv");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (c.sparseSize > 0)
            ASSERT_TRUE(file.resize(c.sparseSize)) << c.what;
        else
            file.write(data);
        file.close();
        const QString ini = folder + QStringLiteral("/SCHEMA.INI");
        if (!c.schema.isNull()) {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.schema);
        }
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);

        MessageRecorder messages;
        CArchive in(Part(path, QStringLiteral("parts#csv")));
        g_DatabaseLink.Serialize(in);
        EXPECT_EQ(g_DatabaseLink.IsConnected(), c.opens) << c.what;
        if (c.opens) {
            EXPECT_TRUE(messages.Empty()) << c.what;
            // Read as the label says (';' and a header), every time.
            for (int read = 0; read < 2; ++read) {
                QList<DbColumn> columns;
                ASSERT_TRUE(g_DatabaseLink.GetColumns(columns)) << c.what;
                ASSERT_EQ(columns.size(), 2) << c.what;
                EXPECT_EQ(columns[1].name, QStringLiteral("Qty")) << c.what;
                ASSERT_TRUE(g_DatabaseLink.Reconnect()) << c.what;
            }
            CDatabaseLink copy;
            copy = g_DatabaseLink;
            ASSERT_TRUE(copy.IsConnected()) << c.what;
            EXPECT_EQ(copy.OpenRecordset(), 2) << c.what;
        } else {
            ASSERT_FALSE(messages.Empty()) << c.what;
            bool named = false;
            for (const MessageRequest& m : messages.Messages())
                named = named || m.text.contains(QStringLiteral("larger than the 64 MB"));
            EXPECT_TRUE(named) << c.what;
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before) << c.what;
        if (!c.schema.isNull()) {
            EXPECT_EQ(ReadFileBytes(ini), c.schema) << c.what;
        }
        g_DatabaseLink.Close();
        g_LoadState.Reset();
    }
}

// Saved queries of an Access file run in its SQLite copy: SQLite names the
// functions a query calls, the tables it reads and its recursion, however the
// statement spells them, and every read is bounded in time and memory. A
// query refused or stopped is named; the rest of the file opens and reads.
//
// The bound of time is a progress handler, which no single call of a
// function meets: the text functions a query may call work in linear time on
// texts that a query builds as long as it may (and look at the bound
// themselves, which SavedQueryBoundTest shows), and the rows a read copies out
// count against its memory.
TEST(DataStaysData, HostileSavedQueries)
{
    using namespace jetfixture;
    ResetLabelState();
    CDbConnection::SetCopyReadBounds(1000, 32LL * 1024 * 1024);
    Table parts { QStringLiteral("Parts"),
        { { QStringLiteral("Article"), kText, 20 }, { QStringLiteral("Qty"), kShort } }, { QStringLiteral("Article") },
        { { QStringLiteral("A-1"), 3 }, { QStringLiteral("B-2"), 12 }, { QStringLiteral("C-3"), 250 } } };
    QString grow = QStringLiteral("\"x\"");
    for (int i = 0; i < 14; ++i)
        grow = QStringLiteral("Replace(%1, \"x\", \"xxxx\")").arg(grow);

    enum Outcome { kReads, kRefused, kStopped };
    const struct {
        SavedQuery query;
        Outcome outcome;
        const char* reason; // in the refusal or the stopped read's error
        int rows = 3; // of a query that reads
    } cases[] = {
        { SelectFromParts(QStringLiteral("Plain"), QStringLiteral("Trim(Article)")), kReads, "" },
        { SelectFromParts(QStringLiteral("Forever"), QStringLiteral("Article"),
              QStringLiteral("EXISTS (WITH RECURSIVE r AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM r) SELECT 1 FROM "
                             "r WHERE n < 0)")),
            kRefused, "WITH RECURSIVE" },
        { SelectFromParts(QStringLiteral("Bracketed"), QStringLiteral("[zeroblob](900000000)")), kRefused,
            "zeroblob()" },
        { SelectFromParts(QStringLiteral("Commented"), QStringLiteral("zeroblob/**/(900000000)")), kRefused,
            "zeroblob()" },
        { SelectFromParts(QStringLiteral("Quoted"), QStringLiteral("[printf](\"%.*c\", 900000000, \"x\")")), kRefused,
            "printf()" },
        // Table-valued functions are tables to SQLite, not functions.
        { SelectFromParts(QStringLiteral("Functions"), QStringLiteral("(SELECT Count(*) FROM pragma_function_list)")),
            kRefused, "pragma_function_list" },
        { SelectFromParts(QStringLiteral("Json"), QStringLiteral("(SELECT Count(*) FROM [json_each](\"[1,2]\"))")),
            kRefused, "json_each" },
        { SelectFromParts(QStringLiteral("Grows"), grow), kStopped, "MB of memory" },
        { SelectFromParts(QStringLiteral("Slow"), QStringLiteral("Count(*)"), QString(), 20), kStopped, "seconds" },
        // Each of these is one call, made once for the 2,187 rows of a join
        // of seven tables; SQLite's own functions take seconds over it, and
        // the progress handler stops the read only after it.
        // 65,536 characters trimmed by a set of 32,769 that holds them last.
        { SelectFromParts(QStringLiteral("LongTrim"), QStringLiteral("Parts.Article"),
              QStringLiteral("Parts.Article <> Trim(%1, %2)")
                  .arg(DoubledText(QStringLiteral("a"), 16), DoubledText(QStringLiteral("ba"), 15, QLatin1Char('b'))),
              7),
            kReads, "", 2187 },
        // A text of 2,097,152 characters searched for one of 131,073 that
        // all but its last character match.
        { SelectFromParts(QStringLiteral("LongReplace"), QStringLiteral("Parts.Article"),
              QStringLiteral("Parts.Article <> Replace(%1, %2, \"c\")")
                  .arg(DoubledText(QStringLiteral("a"), 21), DoubledText(QStringLiteral("ab"), 17)),
              7),
            kReads, "", 2187 },
        { SelectFromParts(QStringLiteral("LongLike"), QStringLiteral("Parts.Article"),
              QStringLiteral("Parts.Article <> (%1 Like %2)")
                  .arg(DoubledText(QStringLiteral("a"), 17), DoubledText(QStringLiteral("%ab%"), 14)),
              7),
            kReads, "", 2187 },
        // A run of '_' is tried at each place: its comparisons are counted.
        { SelectFromParts(QStringLiteral("LongLikeAnyOne"), QStringLiteral("Parts.Article"),
              QStringLiteral("Parts.Article <> (%1 Like Replace(%2, \"a\", \"_\"))")
                  .arg(DoubledText(QStringLiteral("a"), 17), DoubledText(QStringLiteral("%ab%"), 14)),
              7),
            kStopped, "too many comparisons" },
        // 729 rows of a text of 65,536 characters: small for SQLite, which
        // makes each row in turn, but 96 MB copied into the recordset.
        { SelectFromParts(QStringLiteral("SixWays"), DoubledText(QStringLiteral("a"), 16), QString(), 6), kStopped,
            "MB of memory" },
    };
    QList<SavedQuery> queries;
    for (const auto& c : cases)
        queries << c.query;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stock.mdb"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(BuildJet4File({ parts }, queries));
    f.close();

    CDbConnection c;
    ASSERT_TRUE(c.OpenFile(path, true)) << c.LastError().description.toStdString();
    QStringList views;
    QList<DbTableInfo> tables;
    ASSERT_TRUE(c.GetTables(tables));
    for (const DbTableInfo& t : tables)
        if (t.type == QLatin1String("VIEW"))
            views << t.name;
    for (const auto& k : cases) {
        const QString name = k.query.name;
        const QString refusal
            = c.RefusedQueries().filter(QRegularExpression(QStringLiteral("^%1: ").arg(name))).value(0);
        EXPECT_EQ(views.contains(name), k.outcome != kRefused) << name.toStdString();
        EXPECT_EQ(!refusal.isEmpty(), k.outcome == kRefused) << name.toStdString();
        if (k.outcome == kRefused) {
            EXPECT_TRUE(refusal.contains(QString::fromLatin1(k.reason))) << refusal.toStdString();
            continue;
        }
        // Only the read meant to stop on the clock gets a short one: every
        // other ends by its own bound however loaded the machine is.
        const bool onTheClock = std::strcmp(k.reason, "seconds") == 0;
        CDbConnection::SetCopyReadBounds(onTheClock ? 1000 : 60000, 32LL * 1024 * 1024);
        CDbRecordset rs;
        const bool read = rs.Open(c, QStringLiteral("SELECT * FROM [%1]").arg(name));
        EXPECT_EQ(read, k.outcome == kReads) << name.toStdString() << ": " << rs.LastError().description.toStdString();
        if (k.outcome == kReads) {
            EXPECT_EQ(rs.RecordCount(), k.rows) << name.toStdString();
        } else {
            const QString error = rs.LastError().description;
            EXPECT_TRUE(error.contains(QString::fromLatin1(k.reason)))
                << name.toStdString() << ": " << error.toStdString();
            if (error.contains(QLatin1String("stopped"))) {
                EXPECT_TRUE(error.contains(QStringLiteral("saved query \"%1\"").arg(name))) << error.toStdString();
            }
        }
    }
    // The copy still reads after a stopped read, and the program's own
    // statements are not held to the saved queries' functions.
    CDbRecordset rs;
    ASSERT_TRUE(rs.Open(c, QStringLiteral("SELECT * FROM [Parts] WHERE [Article] LIKE \"B%\"")));
    EXPECT_EQ(rs.RecordCount(), 1);

    // The label's link names the refused queries once, and opens the file.
    MessageRecorder messages;
    CDatabaseLink link;
    link.SetKind(kSourceKindAccess);
    ASSERT_TRUE(link.Connect(path, true));
    ASSERT_EQ(messages.Ids(), std::vector<int>({ 64537 }));
    for (const char* name : { "Forever", "Bracketed", "Commented", "Quoted", "Functions", "Json" })
        EXPECT_TRUE(messages.Messages()[0].text.contains(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(messages.Messages()[0].text.contains(QStringLiteral("Plain")));
    CDbConnection::SetCopyReadBounds(CDbConnection::kCopyReadTimeMs, CDbConnection::kCopyReadBytes);
}

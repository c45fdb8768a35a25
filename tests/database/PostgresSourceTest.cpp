#include <QDate>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "database/DatabaseLink.h"
#include "platform/DbConnection.h"
#include "tests/common/TestSupport.h"
#include "tests/database/RecordSource.h"

// A PostgreSQL database as an outside data source, through psqlODBC.
TEST(PostgresSource, CatalogTypesAndValues)
{
    QV_POSTGRES_OR_SKIP(server);
    ResetLabelState();
    // Values read back in the C locale's form whatever the session's LANG.
    ScopedLocale pinned(QLocale::c());
    RecordSource source(RecordSource::kPostgres);
    ASSERT_TRUE(source.Create(
        QStringLiteral("types"),
        {QStringLiteral("CREATE TABLE \"Typed\" (s smallint, i integer PRIMARY KEY, b bigint, r real, d double precision, "
                        "n numeric(12,3), f boolean, dt date, ts timestamp, v varchar(40), t text, y bytea, g uuid, "
                        "w numeric(22,2), e double precision, z double precision)"),
         QStringLiteral("INSERT INTO \"Typed\" VALUES (-2, 7, 9007199254740993, 1.5, 2.25, 12.500, true, '2024-01-05', "
                        "'2024-01-05 10:11:12', 'Größe €', 'long text', '\\x0102', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', "
                        "12345678901234567890.12, 1234567890123.45, 0.1::float8 + 0.2::float8)"),
         QStringLiteral("CREATE VIEW \"Cheap\" AS SELECT i, v FROM \"Typed\""),
         QStringLiteral("CREATE SCHEMA hidden"), QStringLiteral("CREATE TABLE hidden.elsewhere (a int)")}));
    MessageRecorder messages;
    CDatabaseLink link;
    ASSERT_TRUE(source.Connect(link, true));
    QStringList tables;
    ASSERT_TRUE(link.GetTableNames(tables));
    EXPECT_EQ(tables, QStringList({"Cheap", "Typed"})) << "the database's own, reachable by name; no system tables";

    ASSERT_TRUE(link.OpenTable(QStringLiteral("typed")));
    EXPECT_EQ(link.GetKeyFieldName(), QStringLiteral("i"));
    struct Column {
        const char* name;
        int type;
        const char* word;
        QString text;
    } columns[] = {
        {"s", kDbSmallInt, "Short", QStringLiteral("-2")},
        {"i", kDbInteger, "Long", QStringLiteral("7")},
        {"b", kDbBigInt, "Big Integer", QStringLiteral("9007199254740993")},
        {"r", kDbSingle, "Single", QStringLiteral("1.5")},
        {"d", kDbDouble, "Double", QStringLiteral("2.25")},
        {"n", kDbNumeric, "Decimal", QStringLiteral("12.5")},
        {"f", kDbBoolean, "Boolean", QStringLiteral("TRUE")},
        {"dt", kDbDbDate, "Date", QLocale().toString(QDate(2024, 1, 5), DbDateFormat(QLocale()))},
        {"ts", kDbDbTimeStamp, "DateTime", QString()},
        {"v", kDbVarWChar, "Text", QStringLiteral("Größe €")},
        {"t", kDbVarWChar, "Text", QStringLiteral("long text")},
        {"y", kDbLongVarBinary, "Binary", QStringLiteral("VT_UNSUPPORTED")},
        {"g", kDbGuid, "GUID", QStringLiteral("A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11")},
        // Every digit of a wide decimal, and of a double its shortest decimal, all of it.
        {"w", kDbNumeric, "Decimal", QStringLiteral("12345678901234567890.12")},
        {"e", kDbDouble, "Double", QStringLiteral("1234567890123.45")},
        {"z", kDbDouble, "Double", QStringLiteral("0.30000000000000004")},
    };
    for (const auto& c : columns) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(link.GetFieldType(name), c.type) << c.name;
        EXPECT_EQ(link.GetTypeName(link.GetFieldType(name)), QString::fromLatin1(c.word)) << c.name;
    }
    ASSERT_EQ(link.OpenRecordset(), 1);
    for (const auto& c : columns) {
        const QString name = QString::fromLatin1(c.name);
        if (!c.text.isNull()) {
            EXPECT_EQ(link.GetFieldText(name).toUpper(), c.text.toUpper()) << c.name;
        }
    }
    EXPECT_EQ(link.GetFieldText(QStringLiteral("ts")), QStringLiteral("01/05/2024 10:11:12"));

    // A query's fields take their types from the catalog too.
    link.CloseRecordset();
    link.m_sql = QStringLiteral("SELECT [i], [f], [n] FROM [Typed]");
    ASSERT_EQ(link.OpenRecordset(), 1);
    EXPECT_EQ(link.GetFieldType(QStringLiteral("f")), kDbBoolean);
    EXPECT_EQ(link.GetFieldText(QStringLiteral("f")), QStringLiteral("TRUE"));
    EXPECT_TRUE(messages.Empty()) << (messages.Empty() ? std::string() : messages.Messages()[0].text.toStdString());
}

// A label cannot make the server run anything: keys that run statements or
// hand options to the server are refused before anything connects, the
// session is read-only from its start (an element store's mode in the label
// changes nothing), and a label without a password is asked one rather than
// signing in with the operator's stored password.
TEST(PostgresSource, LabelsCannotChangeTheDatabase)
{
    QV_POSTGRES_OR_SKIP(server);
    ResetLabelState();
    CDatabaseLink::ForgetPasswords();
    ASSERT_TRUE(server->CreateDatabase(
        QStringLiteral("guarded"), QStringLiteral("CREATE TABLE t (a int); INSERT INTO t VALUES (1);")));
    const QString connection = server->ConnectionString(QStringLiteral("guarded"));
    auto rows
        = [&] { return server->Psql(QStringLiteral("guarded"), QStringLiteral("SELECT count(*) FROM t")).trimmed(); };

    const struct {
        const char* extra;
        const char* key;
    } refused[] = {
        { "ConnSettings=DROP TABLE t;", "ConnSettings" },
        { "connsettings={INSERT INTO t VALUES (2)};", "connsettings" },
        { "pqopt={options='-c default_transaction_read_only=off'};", "pqopt" },
        { "A6=DROP TABLE t;", "A6" },
    };
    for (const auto& c : refused) {
        MessageRecorder messages;
        CArchive in(LinkPartBytes(0, kSourceKindOleDb, connection + QString::fromLatin1(c.extra), QStringLiteral("t")));
        g_DatabaseLink.Serialize(in);
        EXPECT_FALSE(g_DatabaseLink.IsConnected()) << c.extra;
        ASSERT_EQ(messages.Ids(), std::vector<int>({ 64528, 63063 })) << c.extra;
        EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("\"%1\"").arg(QString::fromLatin1(c.key))))
            << c.extra;
        EXPECT_EQ(rows(), QStringLiteral("1")) << c.extra;
    }

    for (int mode : { 0, 1 }) {
        MessageRecorder messages;
        CArchive in(LinkPartBytes(mode, kSourceKindOleDb, connection, QStringLiteral("t")));
        g_DatabaseLink.Serialize(in);
        ASSERT_TRUE(g_DatabaseLink.IsConnected()) << mode;
        EXPECT_TRUE(messages.Empty());
        CDbConnection* catalog = g_DatabaseLink.GetCatalog();
        EXPECT_TRUE(catalog->IsReadOnly());
        // Outside any read of the link's own: the server's session default.
        QSqlQuery q(catalog->Database());
        ASSERT_TRUE(q.exec(QStringLiteral("SHOW transaction_read_only")) && q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("on")) << mode;
        // Set by the connection itself, not by a statement after it.
        ASSERT_TRUE(
            q.exec(QStringLiteral("SELECT source FROM pg_settings WHERE name = 'default_transaction_read_only'"))
            && q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("client")) << mode;
        EXPECT_FALSE(q.exec(QStringLiteral("DELETE FROM t"))) << mode;
        q = QSqlQuery();
        g_DatabaseLink.Close();
        EXPECT_EQ(rows(), QStringLiteral("1"));
    }

    // The operator's password file holds the right password: still asked.
    QTemporaryDir home;
    const QString passfile = home.filePath(QStringLiteral("pgpass"));
    QFile pass(passfile);
    ASSERT_TRUE(pass.open(QIODevice::WriteOnly));
    pass.write(QStringLiteral("*:*:*:*:%1\n").arg(server->Password()).toUtf8());
    pass.close();
    pass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray previous = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", QFile::encodeName(passfile));
    const QString withoutPassword = QString(connection).remove(QRegularExpression(QStringLiteral("Pwd=[^;]*;")));
    ASSERT_NE(withoutPassword, connection);
    int asked = 0;
    QString answer;
    CDatabaseLink::SetPasswordPrompt([&](const QString&, QString& password) {
        ++asked;
        password = answer;
        return !answer.isEmpty();
    });
    {
        MessageRecorder messages;
        CArchive in(LinkPartBytes(0, kSourceKindOleDb, withoutPassword, QStringLiteral("t")));
        g_DatabaseLink.Serialize(in);
        EXPECT_FALSE(g_DatabaseLink.IsConnected()) << "declined at the prompt";
        EXPECT_EQ(asked, 1);
    }
    answer = server->Password();
    {
        MessageRecorder messages;
        CArchive in(LinkPartBytes(0, kSourceKindOleDb, withoutPassword, QStringLiteral("t")));
        g_DatabaseLink.Serialize(in);
        EXPECT_TRUE(g_DatabaseLink.IsConnected());
        EXPECT_EQ(asked, 2);
        EXPECT_TRUE(messages.Empty());
    }
    g_DatabaseLink.Close();
    CDatabaseLink::SetPasswordPrompt(nullptr);
    CDatabaseLink::ForgetPasswords();
    if (previous.isNull())
        qunsetenv("PGPASSFILE");
    else
        qputenv("PGPASSFILE", previous);
}

// A password that the server refuses is asked for again, the prompt told that
// the last one was refused, a bounded number of times: the right one then
// connects without a message; Cancel, or the last refusal, ends where a
// source that cannot be reached ends, at the question whether to open the
// label without it. No password ever reaches a message.
TEST(PostgresSource, ARefusedPasswordIsAskedAgainAFewTimes)
{
    QV_POSTGRES_OR_SKIP(server);
    ResetLabelState();
    CDatabaseLink::ForgetPasswords();
    ASSERT_TRUE(server->CreateDatabase(QStringLiteral("login"), QStringLiteral("CREATE TABLE t (a int);")));
    const QString stored
        = CDatabaseLink::StripConnectionPassword(server->ConnectionString(QStringLiteral("login")));
    const QString wrong = QStringLiteral("wrong-") + server->Password();
    const struct {
        const char* what;
        std::vector<QString> typed; // an empty one is Cancel
        bool connected;
        std::vector<int> messages;
    } cases[] = {
        { "right at once", { server->Password() }, true, {} },
        { "wrong, then right", { wrong, server->Password() }, true, {} },
        { "wrong, then Cancel", { wrong, QString() }, false, { 63063 } },
        // The last refusal is reported (the server's words) before the question.
        { "wrong every time", { wrong, wrong, wrong }, false, { 0, 63063 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDatabaseLink::ForgetPasswords();
        std::vector<bool> refusedBefore;
        size_t next = 0;
        CDatabaseLink::SetPasswordPrompt([&](const QString&, bool refused, QString& password) {
            refusedBefore.push_back(refused);
            EXPECT_TRUE(CPromptScope::AnyOpen()) << "the prompt is one of the open's";
            password = next < c.typed.size() ? c.typed[next++] : QString();
            return !password.isEmpty();
        });
        MessageRecorder messages;
        g_LoadState.Reset();
        CArchive in(LinkPartBytes(0, kSourceKindOleDb, stored, QStringLiteral("t")));
        g_DatabaseLink.Serialize(in);
        EXPECT_EQ(g_DatabaseLink.IsConnected(), c.connected);
        EXPECT_EQ(refusedBefore.size(), c.typed.size());
        for (size_t i = 0; i < refusedBefore.size(); ++i)
            EXPECT_EQ(refusedBefore[i], i > 0) << i;
        std::vector<int> ids = messages.Ids();
        for (int& id : ids)
            id = id == 63063 ? id : 0;
        EXPECT_EQ(ids, c.messages);
        for (const MessageRequest& message : messages.Messages()) {
            EXPECT_FALSE(message.text.contains(server->Password())) << message.text.toStdString();
        }
        g_DatabaseLink.Close();
    }
    CDatabaseLink::SetPasswordPrompt(nullptr);
    CDatabaseLink::ForgetPasswords();
}

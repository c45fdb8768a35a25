/*
 * Runs texts full of quotes, brackets and SQL through CDatabaseLink, on SQLite and on PostgreSQL,
 * and checks which records come back and what the operator is told. Each test has Make fill a
 * source of its own, then connects a link, opens the table parts and asks for records. A
 * MessageRecorder holds the messages, so an unexpected one fails a test just as a wrong count
 * does. Whether anything was written is judged by row counts taken through the source, not through
 * the link under test.
 */
#include <gtest/gtest.h>

#include "database/DatabaseLink.h"
#include "tests/common/TestSupport.h"
#include "tests/database/RecordSource.h"

// Values from the operator or a file reach the back end only as literals that
// the layer writes, whatever they hold and whatever syntax characters the
// label uses; a query reads and never writes.
namespace {
// The values strain a literal in different ways: a quote can end it early, and ] and # are syntax
// characters of the default set. Make numbers the rows in this order from 1, and the counts
// expected below rest on these texts.
const QStringList kHostile = {
    QStringLiteral("O'Brien"),
    QStringLiteral("a\"b"),
    QStringLiteral("x' OR '1'='1"),
    QStringLiteral("ab\"; DROP TABLE parts; --"),
    QStringLiteral("]"),
    QStringLiteral("#"),
    QStringLiteral("{fn user()}"),
    QStringLiteral("back\\"),
    QStringLiteral("Größe €"),
};

class SqlSafety : public ::testing::TestWithParam<RecordSource::Backend> {
protected:
    void SetUp() override
    {
        QV_BACKEND_OR_SKIP(GetParam());
        ResetLabelState();
    }
    // The nine values become Ids 1 to 9. Two more rows repeat the start of earlier ones in another
    // case, 10 for O'Brien and 11 for Größe, so that a search can find more than one row. The
    // values travel apart from the INSERT text and need no quoting here.
    bool Make(RecordSource& source)
    {
        QList<QPair<QString, QVariantList>> rows;
        int id = 1;
        for (const QString& v : kHostile)
            rows.append({QStringLiteral("INSERT INTO \"parts\" VALUES (?, ?)"), {id++, v}});
        rows.append({QStringLiteral("INSERT INTO \"parts\" VALUES (?, ?)"), {id++, QStringLiteral("o'brien & sons")}});
        rows.append({QStringLiteral("INSERT INTO \"parts\" VALUES (?, ?)"), {id++, QStringLiteral("GRÖßE")}});
        QStringList tables = {QStringLiteral("CREATE TABLE \"parts\" (\"Id\" INTEGER PRIMARY KEY, \"Name\" VARCHAR(80))"),
                              QStringLiteral("CREATE TABLE \"sentinel\" (\"Id\" INTEGER)"),
                              QStringLiteral("INSERT INTO \"sentinel\" VALUES (1)")};
        if (GetParam() == RecordSource::kPostgres)
            tables << QStringLiteral("CREATE SEQUENCE \"parts_seq\"");
        return source.Create(QStringLiteral("hostile"), tables, rows);
    }
};

struct Syntax {
    const char* name;
    // Seven single characters with no terminating zero, so they are copied by range and not as a
    // string. The one at index 6 is the wildcard that the searches append.
    char chars[7];
};
const Syntax kSyntaxes[] = {
    {"default", {'[', ']', '"', '"', '#', '#', '%'}},
    {"backquotes and single quotes", {'`', '`', '\'', '\'', '#', '#', '*'}},
    {"standard quotes", {'"', '"', '\'', '\'', '{', '}', '%'}},
};
}

TEST_P(SqlSafety, HostileValuesMatchExactlyTheirRowsAndChangeNothing)
{
    RecordSource source(GetParam());
    ASSERT_TRUE(Make(source));
    const int rows = source.Count(QStringLiteral("parts"));
    ASSERT_EQ(rows, kHostile.size() + 2);
    MessageRecorder messages;
    for (const Syntax& syntax : kSyntaxes) {
        SCOPED_TRACE(syntax.name);
        CDatabaseLink link;
        ASSERT_TRUE(source.Connect(link, true));
        link.m_mode = 0;
        std::copy(std::begin(syntax.chars), std::end(syntax.chars), std::begin(link.m_syntax));
        ASSERT_TRUE(link.OpenTable(QStringLiteral("parts")));
        const QString name = link.QuoteName(QStringLiteral("Name"));
        for (const QString& v : kHostile) {
            SCOPED_TRACE(v.toStdString());
            // A condition with the value quoted by the link.
            ASSERT_EQ(link.OpenRecordset(name + QStringLiteral(" = ") + link.QuoteText(v)), 1);
            EXPECT_EQ(link.GetFieldText(QStringLiteral("Name")), v);

            // The navigator's search: the typed text with its single quotes
            // doubled, then the wildcard, matched ignoring case.
            QString typed = v;
            typed.replace(QLatin1Char('\''), QStringLiteral("''"));
            // The text stands in single quotes under all three syntaxes; the quotes of the name
            // and the wildcard follow the label. O'Brien in the default syntax gives [Name] Like
            // 'O''Brien%'.
            const QString like = QStringLiteral("%1 Like '%2%3'").arg(name, typed, QChar::fromLatin1(syntax.chars[6]));
            // The expected count comes from reading the whole table and comparing in Qt: 2 for
            // O'Brien, since o'brien & sons begins with it too, and 1 for Größe €, as GRÖßE stops
            // short of it. The table has 11 rows, so the loop may look at a record before it
            // moves.
            int expected = 0;
            link.OpenRecordset();
            do
                expected += link.GetFieldText(QStringLiteral("Name")).startsWith(v, Qt::CaseInsensitive) ? 1 : 0;
            while (link.MoveNext());
            ASSERT_EQ(link.OpenRecordset(like), expected) << like.toStdString();
            do
                EXPECT_TRUE(link.GetFieldText(QStringLiteral("Name")).startsWith(v, Qt::CaseInsensitive));
            while (link.MoveNext());

            // The search of a record by its value runs on the records read.
            link.OpenRecordset();
            EXPECT_TRUE(link.FindRecord(QStringLiteral("Name"), v));
            EXPECT_EQ(link.GetFieldText(QStringLiteral("Name")), v);
        }
        QStringList quoted;
        for (const QString& v : kHostile)
            quoted << link.QuoteText(v);
        EXPECT_EQ(link.OpenRecordset(name + QStringLiteral(" In (") + quoted.join(QLatin1Char(',')) + QLatin1Char(')')),
                  kHostile.size());
    }
    EXPECT_TRUE(messages.Empty()) << (messages.Empty() ? std::string() : messages.Messages()[0].text.toStdString());
    EXPECT_EQ(source.Count(QStringLiteral("parts")), rows);
    EXPECT_EQ(source.Count(QStringLiteral("sentinel")), 1);
}

TEST_P(SqlSafety, LikeIgnoresTheCaseOfEveryLetterAndMatchesNumbersAsText)
{
    RecordSource source(GetParam());
    ASSERT_TRUE(Make(source));
    CDatabaseLink link;
    ASSERT_TRUE(source.Connect(link, true));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("parts")));
    MessageRecorder messages;
    // Ids 9 and 11. The ö and Ö must count as one letter, which SQLite's built-in LIKE does for
    // ASCII letters only.
    EXPECT_EQ(link.OpenRecordset(QStringLiteral("[Name] Like 'größe%'")), 2);
    EXPECT_EQ(link.OpenRecordset(QStringLiteral("[Name] Like \"O'b%\"")), 2);
    EXPECT_EQ(link.OpenRecordset(QStringLiteral("[Id] Like '1%'")), 3) << "1, 10 and 11";
    EXPECT_EQ(link.OpenRecordset(QStringLiteral("[Name] Like '_'")), 2) << "] and #";
    EXPECT_EQ(link.OpenRecordset(QStringLiteral("[Name] Like 'back\\%'")), 1) << "no escape character";
    // Six of the eleven rows hold an e in either case, among them Id 4 with its TABLE; Ids 2, 3,
    // 5, 6 and 8 are left.
    EXPECT_EQ(link.OpenRecordset(QStringLiteral("[Name] NOT Like '%e%'")), 5);
    EXPECT_TRUE(messages.Empty()) << (messages.Empty() ? std::string() : messages.Messages()[0].text.toStdString());
}

TEST_P(SqlSafety, QueriesOnlyReadAndBadDatesAreNamed)
{
    RecordSource source(GetParam());
    ASSERT_TRUE(Make(source));
    const int rows = source.Count(QStringLiteral("parts"));
    MessageRecorder messages;
    CDatabaseLink link;
    ASSERT_TRUE(source.Connect(link, true));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("parts")));
    EXPECT_EQ(link.OpenRecordset(QStringLiteral("SELECT * FROM parts; DELETE FROM parts")), 0);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_TRUE(messages.Messages()[0].text.contains(QLatin1String("one SELECT statement only")));

    // A link that reads a query of its own.
    for (const char* query : {"DELETE FROM parts", "SELECT * FROM parts; DELETE FROM parts",
                              "WITH d AS (DELETE FROM parts RETURNING *) SELECT * FROM d", "DROP TABLE sentinel"}) {
        messages.Clear();
        CDatabaseLink queryOnly;
        ASSERT_TRUE(source.Connect(queryOnly, true));
        queryOnly.m_sql = QString::fromLatin1(query);
        EXPECT_EQ(queryOnly.OpenRecordset(), 0) << query;
        ASSERT_EQ(messages.Messages().size(), 1u) << query;
        EXPECT_TRUE(messages.Messages()[0].text.contains(QString::fromLatin1(query))) << "the message names the text";
    }

    messages.Clear();
    EXPECT_EQ(link.OpenRecordset(QStringLiteral("[Id] > 1 AND [Name] <> #2024-13-45#")), 0);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_TRUE(messages.Messages()[0].text.contains(QLatin1String("#2024-13-45# is not a valid date")))
        << messages.Messages()[0].text.toStdString();

    if (GetParam() == RecordSource::kPostgres) {
        // The server keeps the source read-only, also against a statement that
        // reads and yet writes, after one that tried to lift the read-only default.
        messages.Clear();
        CDatabaseLink queryOnly;
        ASSERT_TRUE(source.Connect(queryOnly, true));
        // With false as its last argument set_config changes the setting for the whole session and
        // returns one row, so this query succeeds. The refusal of nextval below therefore cannot
        // rest on that default alone.
        EXPECT_EQ(queryOnly.OpenRecordset(QStringLiteral("SELECT set_config('default_transaction_read_only', 'off', false)")), 1);
        EXPECT_EQ(queryOnly.OpenRecordset(QStringLiteral("SELECT nextval('parts_seq')")), 0);
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_TRUE(messages.Messages()[0].text.contains(QLatin1String("read-only"))) << messages.Messages()[0].text.toStdString();
        bool ok = false;
        // A new sequence has is_called at f until its first nextval, so this value shows whether
        // the sequence was advanced.
        EXPECT_EQ(RecordSource::Server()->Psql(QStringLiteral("hostile"), QStringLiteral("SELECT is_called FROM parts_seq"), &ok).trimmed(),
                  QStringLiteral("f"));
    }
    EXPECT_EQ(source.Count(QStringLiteral("parts")), rows);
    EXPECT_EQ(source.Count(QStringLiteral("sentinel")), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlSafety, ::testing::Values(RecordSource::kSqlite, RecordSource::kPostgres), BackendName);

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>

#include "platform/DbConnection.h"
#include "platform/DbSql.h"

TEST(DbSql, StatementsTranslateWithTheLinksSyntaxCharacters)
{
    struct Case {
        const char* syntax;
        const char* jet;
        const char* sqlite;
        const char* postgres;
    } cases[] = {
        {"[]\"\"##%", "SELECT * FROM [a]]b] WHERE [n] = \"x\"\"y\"", "SELECT * FROM \"a]b\" WHERE \"n\" = 'x\"y'",
         "SELECT * FROM \"a]b\" WHERE \"n\" = E'x\"y'"},
        {"``''##*", "SELECT * FROM `t` WHERE `n` = 'it''s\\' AND `m` Like 'ab*'",
         "SELECT * FROM \"t\" WHERE \"n\" = 'it''s\\' AND \"m\" Like 'ab%'",
         "SELECT * FROM \"t\" WHERE \"n\" = E'it''s\\\\' AND CAST(\"m\" AS text) COLLATE \"und-x-icu\" ILIKE E'ab%' ESCAPE E''"},
        {"\"\"''{}%", "\"n\" = {2024-05-06} OR \"d\" > {5/6/2024 13:14:15}",
         "\"n\" = '2024-05-06' OR \"d\" > '2024-05-06 13:14:15'",
         "\"n\" = {d '2024-05-06'} OR \"d\" > {ts '2024-05-06 13:14:15'}"},
        {"[]\"\"##%", "[t].[n] NOT LIKE \"a%\" ESCAPE \"!\" AND lower([x]) Like 'Q%'",
         "\"t\".\"n\" NOT LIKE 'a%' ESCAPE '!' AND lower(\"x\") Like 'Q%'",
         "CAST(\"t\".\"n\" AS text) COLLATE \"und-x-icu\" NOT ILIKE E'a%' ESCAPE E'!' AND CAST(lower(\"x\") AS text) "
         "COLLATE \"und-x-icu\" ILIKE E'Q%' ESCAPE E''"},
        {"[]\"\"##%", "SELECT [a] -- it's a comment\nFROM [t] /* ; */ ;", "SELECT \"a\"  \nFROM \"t\"   ",
         "SELECT \"a\"  \nFROM \"t\"   "},
        {"[]\"\"##%", "[k]<>NULL AND [j] <> 2", "\"k\"IS NOT NULL AND \"j\" <> 2", "\"k\"IS NOT NULL AND \"j\" <> 2"},
        {"[]\"\"##%", "x = E'\\'", "x = E '\\'", "x = E E'\\\\'"},
    };
    DbDialect sqlite;
    DbDialect postgres;
    postgres.postgres = true;
    postgres.odbcDateEscapes = true;
    postgres.likeCollation = QStringLiteral("und-x-icu");
    for (const auto& c : cases) {
        const DbSyntax syntax = DbSyntax::FromChars(c.syntax);
        const DbStatement a = TranslateJetStatement(QString::fromUtf8(c.jet), sqlite, syntax);
        EXPECT_EQ(a.sql, QString::fromUtf8(c.sqlite)) << c.jet;
        EXPECT_TRUE(a.error.isEmpty()) << c.jet;
        EXPECT_EQ(TranslateJetStatement(QString::fromUtf8(c.jet), postgres, syntax).sql, QString::fromUtf8(c.postgres)) << c.jet;
    }
}

TEST(DbSql, StatementsAreCountedAndBrokenOnesNamed)
{
    struct Case {
        const char* jet;
        int statements;
        const char* first;
        const char* table;
        const char* error;
    } cases[] = {
        {"SELECT * FROM [Parts] WHERE [a] = 1;  ; ", 1, "SELECT", "Parts", ""},
        {"select * from parts", 1, "SELECT", "parts", ""},
        {"SELECT * FROM parts; DELETE FROM parts", 2, "SELECT", "", ""},
        {"SELECT * FROM parts -- x\n; DELETE FROM parts", 2, "SELECT", "", ""},
        {"SELECT * FROM parts WHERE a = 'x;y'", 1, "SELECT", "parts", ""},
        {"SELECT [a] FROM parts", 1, "SELECT", "", ""},
        {"SELECT * FROM parts UNION SELECT * FROM other", 1, "SELECT", "", ""},
        {"SELECT * FROM a JOIN b ON a.x = b.x", 1, "SELECT", "", ""},
        {"  DELETE FROM parts", 1, "DELETE", "", ""},
        {"(SELECT 1)", 1, "(", "", ""},
        {"SELECT * FROM [Parts", 0, "", "", "The name [Parts is not closed by ]."},
        {"[a] = \"open", 0, "", "", "The text \"open is not closed by \"."},
        {"[a] = #2024-13-45#", 1, "", "", "#2024-13-45# is not a valid date."},
        {"SELECT 1 /* open", 0, "", "", "A comment is not closed."},
    };
    for (const auto& c : cases) {
        const DbStatement s = TranslateJetStatement(QString::fromUtf8(c.jet), DbDialect());
        EXPECT_EQ(s.error, QString::fromUtf8(c.error)) << c.jet;
        if (!s.error.isEmpty())
            continue;
        EXPECT_EQ(s.statementCount, c.statements) << c.jet;
        EXPECT_EQ(s.firstWord, QString::fromUtf8(c.first)) << c.jet;
        EXPECT_EQ(s.singleTable, QString::fromUtf8(c.table)) << c.jet;
    }
}

TEST(DbSql, JetLikeMatchesEveryLetterIgnoringCase)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        { "ab%", "ABC", true },
        { "größe%", "GRÖßE €", true },
        { "%É_É", "zzééé", true },
        { "a_c", "abbc", false },
        { "%", "", true },
        { "_", "", false },
        { "a%c%e", "abcde", true },
        { "a%c%e", "abcdf", false },
        { "back\\%", "back\\x", true },
        { "%%x", "yyx", true },
        { "ΣΊΣΥΦΟΣ", "σίσυφος", true },
        // Each run between '%' is taken at its first place after the one before.
        { "%aab%", "aaab", true },
        { "%aab%", "aaaa", false },
        { "a%a%a", "aa", false },
        { "ab%ba", "aba", false },
        { "%a_c%d", "xabdcd", false },
        { "%a_c%d", "xabcad", true },
        { "%abcabd%", "abcabcabd", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(JetLikeMatch(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
    EXPECT_EQ(JetLikeMatch("100!%", "100%", QLatin1Char('!')), true);
    EXPECT_EQ(JetLikeMatch("100!%", "1000", QLatin1Char('!')), false);
    EXPECT_EQ(JetLikeMatch("a!", "a!", QLatin1Char('!')), true);
    // A run of plain characters is found in linear time, however long both
    // are; one with '_' is tried at each place, and gives no answer once
    // that takes more comparisons than allowed.
    const std::string text(1 << 20, 'a');
    const std::string run = std::string(1 << 16, 'a') + 'b';
    EXPECT_EQ(JetLikeMatch('%' + run + '%', text), false);
    EXPECT_EQ(JetLikeMatch('%' + run + '%', text + 'b'), true);
    std::string anyOne = run;
    std::replace(anyOne.begin(), anyOne.end(), 'a', '_');
    EXPECT_EQ(JetLikeMatch('%' + anyOne + '%', text), std::nullopt);
    EXPECT_EQ(JetLikeMatch("%_b%", text + 'b', QChar(), 4 << 20), true);
    EXPECT_EQ(JetLikeMatch("%_b%", text + 'b', QChar(), 1 << 20), std::nullopt);

    // SQLite connections of the layer use it for Like, with or without ESCAPE.
    QTemporaryDir dir;
    CDbConnection c;
    ASSERT_TRUE(c.CreateFile(dir.filePath(QStringLiteral("like.db"))));
    QSqlQuery q(c.Database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT 'GRÖßE' LIKE 'größe', 12 LIKE '1%', 'a%' LIKE 'a!%' ESCAPE '!', NULL LIKE 'x'")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toInt(), 1);
    EXPECT_TRUE(q.value(3).isNull());
}

// Like reads its texts as QString::fromUtf8 reads them, however long: a
// damaged byte is one character U+FFFD, and a byte order mark is a character
// but at the text's start. The texts are read a piece at a time, so the
// damage and the marks sit at the ends of those pieces too.
TEST(DbSql, JetLikeReadsDamagedTextAsAWhole)
{
    const std::string a(1 << 16, 'a');
    const struct {
        std::string pattern;
        std::string text;
        bool match;
    } cases[] = {
        { "_", "\xC3", true },
        { "__", "\xE2\x82", true },
        { "___", "\xE2\x82z", true },
        { "\xEF\xBF\xBD_z", "\xF0\x9Fz", true },
        { "q", "\xEF\xBB\xBFQ", true },
        { "__", "a\xEF\xBB\xBF", true },
        { "%a\xEF\xBB\xBFz", a + "\xEF\xBB\xBFz", true },
        { "%a\xEF\xBB\xBFz", a + "z", false },
        { "%a__z", a.substr(1) + "\xE2\x82z", true },
        { "%a" + std::string(10, '_') + "z", a.substr(2) + std::string(10, '\x80') + "z", true },
        { "%a" + std::string(9, '_') + "z", a.substr(2) + std::string(10, '\x80') + "z", false },
        { "%\xC3\x96%", a + "\xC3\xB6", true },
        { "%\xC3%", a + "\xC3", true },
    };
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf8(c.pattern.data(), qsizetype(c.pattern.size()));
        const QString text = QString::fromUtf8(c.text.data(), qsizetype(c.text.size()));
        EXPECT_EQ(JetLikeMatch(c.pattern, c.text), c.match)
            << pattern.left(8).toStdString() << " " << text.right(8).toStdString();
    }
}

// Each call of the text functions asks its budget for its own memory before
// it takes it and for time as it works; a refusal ends the call with no
// answer. Granted, they take about what their texts take.
TEST(DbSql, TextFunctionsAnswerToTheirBudget)
{
    class Budget : public CSqlCallBudget
    {
    public:
        bool Take(qint64 bytes) override
        {
            taken += bytes;
            return taken <= memory;
        }
        bool GoOn() override { return ++looks <= time; }
        qint64 memory = std::numeric_limits<qint64>::max();
        qint64 time = std::numeric_limits<qint64>::max();
        qint64 taken = 0;
        qint64 looks = 0;
    };
    constexpr qint64 kMiB = 1 << 20;
    const std::string text(8 * kMiB, 'a');
    const std::string find = std::string(kMiB, 'a') + 'b';
    const std::string pattern = '%' + find + '%';
    std::string out;
    const auto make = [&](size_t size) {
        out.resize(size);
        return out.data();
    };
    std::string chars;
    for (int c = 1; c < 128; ++c)
        chars += char(c);

    // Each call, given all it asks: its answer, about the memory its texts
    // take (the text and the pattern case folded and four bytes a character
    // of the run; four a byte of find; the set of the trim), and its looks
    // at the time all through its work.
    const struct {
        const char* what;
        std::function<std::optional<size_t>(CSqlCallBudget*)> call;
        size_t answer;
        qint64 memory;
    } calls[] = {
        { "like",
            [&](CSqlCallBudget* b) {
                const std::optional<bool> match = JetLikeMatch(pattern, text, QChar(), kJetLikeSteps, b);
                return match ? std::optional<size_t>(*match) : std::nullopt;
            },
            0, 14 * kMiB },
        { "like with '_'",
            [&](CSqlCallBudget* b) {
                const std::optional<bool> match = JetLikeMatch("%a_b%", text, QChar(), kJetLikeSteps, b);
                return match ? std::optional<size_t>(*match) : std::nullopt;
            },
            0, 9 * kMiB },
        { "replace", [&](CSqlCallBudget* b) { return SqlReplace(text, find, "x", make, b); }, text.size(), 5 * kMiB },
        { "trim",
            [&](CSqlCallBudget* b) {
                const std::optional<std::string_view> left = SqlTrim(text, chars, true, true, b);
                return left ? std::optional<size_t>(left->size()) : std::nullopt;
            },
            0, 8 * 1024 },
    };
    for (const auto& c : calls) {
        Budget all;
        EXPECT_EQ(c.call(&all), c.answer) << c.what;
        EXPECT_LE(all.taken, c.memory) << c.what;
        EXPECT_GE(all.looks, qint64(text.size()) / kSqlCallLookSteps) << c.what;
        // Refused memory, or time at any look, ends the call at once.
        Budget noMemory;
        noMemory.memory = all.taken - 1;
        EXPECT_EQ(c.call(&noMemory), std::nullopt) << c.what;
        for (qint64 time : { qint64(0), all.looks / 2, all.looks - 1 }) {
            Budget late;
            late.time = time;
            EXPECT_EQ(c.call(&late), std::nullopt) << c.what << " " << time;
            EXPECT_EQ(late.looks, time + 1) << c.what << " " << time;
        }
    }
}

// The layer's replace(), trim(), ltrim() and rtrim() answer as SQLite's own
// do, NULL and a number included: each statement runs on a connection of the
// layer and on a bare one of Qt's driver, which has SQLite's functions.
TEST(DbSql, TextFunctionsAnswerAsSqlitesOwn)
{
    QTemporaryDir dir;
    CDbConnection layer;
    ASSERT_TRUE(layer.CreateFile(dir.filePath(QStringLiteral("own.db"))));
    QSqlDatabase bare = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare-sqlite"));
    bare.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(bare.open());
    const char* const expressions[] = {
        "replace('aaaa', 'aa', 'b')",
        "replace('abcabcabd', 'abcabd', '-')",
        "replace('abc', '', 'x')",
        "typeof(replace(12, '', 'x'))",
        "replace(1212, 1, 3)",
        "replace(NULL, 'a', 'b')",
        "replace('a', NULL, 'b')",
        "replace('a', 'a', NULL)",
        "replace('größe', 'ö', 'oe')",
        "replace('€€€', '€€', '$')",
        "replace('', 'a', 'b')",
        "trim('  x  ')",
        "ltrim('  x  ')",
        "rtrim('  x  ')",
        "trim('xxaxx', 'x')",
        "trim('abcba', 'ab')",
        "trim('äöxöä', 'öä')",
        "ltrim('€€1€', '€')",
        "rtrim('12300', 0)",
        "trim(NULL)",
        "trim('x', NULL)",
        "trim('xx', '')",
        "trim(123.5, '15')",
        "trim('', 'a')",
        "typeof(trim(7))",
    };
    for (const char* expression : expressions) {
        QSqlQuery own(layer.Database());
        QSqlQuery sqlite(bare);
        const QString sql = QStringLiteral("SELECT %1").arg(QString::fromUtf8(expression));
        ASSERT_TRUE(own.exec(sql) && own.next()) << expression;
        ASSERT_TRUE(sqlite.exec(sql) && sqlite.next()) << expression;
        EXPECT_EQ(own.value(0).isNull(), sqlite.value(0).isNull()) << expression;
        EXPECT_EQ(own.value(0).toString(), sqlite.value(0).toString()) << expression;
    }
    bare.close();
    bare = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bare-sqlite"));
}

/*
 * Builds small SQLite files on the spot and reads them through CDatabaseLink, checking query
 * splitting, record order, moves, searches and field types; a separate test checks how
 * VariantToText prints values. The fixture connects a link to a three-row Parts table and opens
 * the table but no recordset, so a test that needs positions calls OpenRecordset first.
 */
#include <QDate>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "database/DatabaseLink.h"
#include "tests/common/TestSupport.h"

namespace {
QString MakeParts(const QString& path, bool empty = false)
{
    {
        // Both db and q must be gone before removeDatabase runs below, since Qt warns about a
        // connection removed while in use; the inner block ends their lives in time.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("recfixture"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE TABLE Parts (Article VARCHAR(20) PRIMARY KEY, Name VARCHAR(40), Qty SMALLINT, Price DOUBLE)")));
        if (!empty) {
            // Rows go in as B-2, A-1, C-3, so key order can't be mistaken for insertion order, and
            // C-3 has a NULL price to show how a missing value reads.
            for (const char* sql : {"INSERT INTO Parts VALUES ('B-2', 'Bolt', 12, 2.5)",
                                    "INSERT INTO Parts VALUES ('A-1', 'Anchor', 3, 100.0)",
                                    "INSERT INTO Parts VALUES ('C-3', 'Clip', 250, NULL)"})
                EXPECT_TRUE(q.exec(QString::fromLatin1(sql)));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("recfixture"));
    return path;
}

class DatabaseRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLabelState();
        m_link.SetKind(0);
        ASSERT_TRUE(m_link.Connect(MakeParts(m_dir.path() + QStringLiteral("/p.mdb")), true));
        m_link.m_mode = 0;
        ASSERT_TRUE(m_link.OpenTable(QStringLiteral("Parts")));
    }
    // Values read back in the C locale's form whatever the session's LANG.
    ScopedLocale m_locale{QLocale::c()};
    // Declared before m_link, so the link is destroyed first and the directory with its file is
    // removed after it.
    QTemporaryDir m_dir;
    CDatabaseLink m_link;
};
}

TEST_F(DatabaseRecordsTest, SplitQueryCutsSelectConditionAndOrder)
{
    // The sort text is what follows the ORDER BY words, leading space included: "ORDER BY [Name]"
    // gives " [Name]". A bare condition is completed with the open table's name.
    struct Case {
        const char* text;
        const char* select;
        const char* sort;
    } cases[] = {
        {"[Qty] > 5", "SELECT * FROM [Parts] WHERE [Qty] > 5", ""},
        {"WHERE [Qty] > 5 ORDER BY [Name]", "SELECT * FROM [Parts] WHERE [Qty] > 5", " [Name]"},
        {"ORDER BY [Name]", "SELECT * FROM [Parts]", " [Name]"},
        {"SELECT [Name] FROM [Parts] WHERE [Qty] > 5", "SELECT [Name] FROM [Parts] WHERE [Qty] > 5", ""},
        // Keywords inside quoted texts and names are data, not clauses.
        {"[Name] Like \"sort order by size%\" ORDER BY [Name]",
         "SELECT * FROM [Parts] WHERE [Name] Like \"sort order by size%\"", " [Name]"},
        {"[Name] Like 'nowhere where%'", "SELECT * FROM [Parts] WHERE [Name] Like 'nowhere where%'", ""},
        {"WHERE [Order By] > 5", "SELECT * FROM [Parts] WHERE [Order By] > 5", ""},
    };
    for (const auto& c : cases) {
        QString select, sort;
        m_link.SplitQuery(QString::fromLatin1(c.text), select, sort);
        EXPECT_EQ(select, QString::fromLatin1(c.select)) << c.text;
        EXPECT_EQ(sort, QString::fromLatin1(c.sort)) << c.text;
    }
    // This link has no table to fill in, so the text brings its own SELECT. Here the sort loses
    // its leading space and the last semicolon, while the earlier semicolon stays.
    CDatabaseLink queryOnly;
    QString select, sort;
    queryOnly.SplitQuery(QStringLiteral("SELECT * FROM x ORDER BY [a] DESC ; ;"), select, sort);
    EXPECT_EQ(select, QStringLiteral("SELECT * FROM x"));
    EXPECT_EQ(sort, QStringLiteral("[a] DESC ; "));
}

TEST_F(DatabaseRecordsTest, RecordsAreReadInKeyOrderAndMovesStopAtTheEnds)
{
    MessageRecorder messages;
    EXPECT_EQ(m_link.GetFieldText(QStringLiteral("Name")), QStringLiteral("Anchor")) << "a temporary recordset, first by key";
    EXPECT_FALSE(m_link.HasRecordset());
    ASSERT_EQ(m_link.OpenRecordset(), 3);
    EXPECT_EQ(m_link.GetQueryText(true), QStringLiteral("SELECT * FROM [Parts] ORDER BY [Article] ASC"));
    // Positions count from 1; a move past either end returns false and keeps the current record.
    EXPECT_FALSE(m_link.MovePrevious());
    EXPECT_EQ(m_link.GetPosition(), 1);
    EXPECT_TRUE(m_link.MoveLast());
    EXPECT_EQ(m_link.GetFieldText(QStringLiteral("Price")), QString());
    EXPECT_FALSE(m_link.MoveNext());
    EXPECT_EQ(m_link.GetPosition(), 3);
    // Letter case doesn't matter in the field name or the value. The search also reaches records
    // before the current one: it starts on C-3, the last, and finds B-2. Field indexes count from
    // 0, so 3 is Price.
    EXPECT_TRUE(m_link.FindRecord(QStringLiteral("name"), QStringLiteral("bolt")));
    EXPECT_EQ(m_link.GetFieldTextByIndex(3), QStringLiteral("2.5"));
    EXPECT_FALSE(m_link.FindRecord(QStringLiteral("Name"), QStringLiteral("Nut")));
    EXPECT_EQ(m_link.GetFieldText(QStringLiteral("Article")), QStringLiteral("B-2")) << "an unmatched search returns";
    EXPECT_TRUE(m_link.FindRecordByKey(QStringLiteral("C-3")));
    EXPECT_TRUE(m_link.SortByField(QStringLiteral("Qty")));
    // Numeric order puts 3 before 12 and 250, where text order would put it last; reading 3 also
    // shows that sorting moves from C-3 to the first record.
    EXPECT_EQ(m_link.GetFieldText(QStringLiteral("Qty")), QStringLiteral("3"));
    EXPECT_TRUE(messages.Empty());

    // A filter that matches nothing falls back to the whole table.
    EXPECT_EQ(m_link.OpenRecordset(QStringLiteral("[Qty] > 1000")), 0);
    // The 0 returned above counts the filter's matches, not the three records open after the
    // fallback.
    EXPECT_EQ(m_link.GetRecordCount(), 3);

    EXPECT_EQ(m_link.GetFieldType(QStringLiteral("Qty")), 2);
    EXPECT_EQ(m_link.GetTypeName(m_link.GetFieldType(QStringLiteral("Price"))), QStringLiteral("Double"));
    EXPECT_TRUE(m_link.IsTextField(QStringLiteral("Name")));
    EXPECT_EQ(m_link.GetFieldType(QStringLiteral("Nope")), -1);
    EXPECT_EQ(messages.Messages().size(), 1u) << "an unknown field is reported";
}

TEST_F(DatabaseRecordsTest, AnEmptyTableLeavesAnOpenEmptyRecordset)
{
    CDatabaseLink empty;
    ASSERT_TRUE(empty.Connect(MakeParts(m_dir.path() + QStringLiteral("/e.mdb"), true), true));
    ASSERT_TRUE(empty.OpenTable(QStringLiteral("Parts")));
    EXPECT_EQ(empty.OpenRecordset(), 0);
    EXPECT_TRUE(empty.HasRecordset());
    EXPECT_EQ(empty.GetRecordCount(), 0);
    EXPECT_EQ(empty.GetPosition(), -1);
}

TEST(VariantToText, ValuesReadAsTheirTypesShowThem)
{
    // The type code steers the result along with the value: the text 12.50 loses its trailing zero
    // under 131, while a text under 202 comes back as it is.
    struct Case {
        QVariant value;
        int type;
        const char* text;
    } cases[] = {
        {QVariant(2.5), 5, "2.5"},
        {QVariant(100.0), 5, "100"},
        // A double's shortest decimal, all its digits, without an exponent.
        {QVariant(4.7e-9), 5, "0.0000000047"},
        {QVariant(0.1234567), 5, "0.1234567"},
        {QVariant(0.1 + 0.2), 5, "0.30000000000000004"},
        {QVariant(1e21), 5, "1000000000000000000000"},
        {QVariant(0.0), 4, "0"},
        {QVariant(), 202, ""},
        {QVariant(qint16(-3)), 2, "-3"},
        {QVariant(70000), 3, "70000"},
        {QVariant(true), 11, "TRUE"},
        {QVariant(false), 11, "FALSE"},
        {QVariant(qlonglong(5)), 20, "5"},
        {QVariant(QStringLiteral("12.50")), 131, "12.5"},
        {QVariant(QStringLiteral("text")), 202, "text"},
    };
    // The same text under a ',' locale but for its decimal separator.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        ScopedLocale shown(locale);
        for (const auto& c : cases) {
            // Only the decimal separator differs: 2.5 becomes 2,5 under the German locale, and
            // 70000 gets no group separators.
            const QString text = QString::fromLatin1(c.text).replace(QLatin1Char('.'), locale.decimalPoint());
            EXPECT_EQ(VariantToText(c.value, c.type), text) << locale.name().toStdString() << " " << c.text;
        }
    }
}

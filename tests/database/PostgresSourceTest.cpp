#include <QDate>
#include <QLocale>

#include <gtest/gtest.h>

#include "database/DatabaseLink.h"
#include "tests/common/TestSupport.h"
#include "tests/database/RecordSource.h"

// A PostgreSQL database as an outside data source, through psqlODBC.
TEST(PostgresSource, CatalogTypesAndValues)
{
    QV_POSTGRES_OR_SKIP(server);
    ResetLabelState();
    RecordSource source(RecordSource::kPostgres);
    ASSERT_TRUE(source.Create(
        QStringLiteral("types"),
        {QStringLiteral("CREATE TABLE \"Typed\" (s smallint, i integer PRIMARY KEY, b bigint, r real, d double precision, "
                        "n numeric(12,3), f boolean, dt date, ts timestamp, v varchar(40), t text, y bytea, g uuid)"),
         QStringLiteral("INSERT INTO \"Typed\" VALUES (-2, 7, 9007199254740993, 1.5, 2.25, 12.500, true, '2024-01-05', "
                        "'2024-01-05 10:11:12', 'Größe €', 'long text', '\\x0102', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11')"),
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
        {"dt", kDbDbDate, "Date", QLocale().toString(QDate(2024, 1, 5), QLocale::ShortFormat)},
        {"ts", kDbDbTimeStamp, "DateTime", QString()},
        {"v", kDbVarWChar, "Text", QStringLiteral("Größe €")},
        {"t", kDbVarWChar, "Text", QStringLiteral("long text")},
        {"y", kDbLongVarBinary, "Binary", QStringLiteral("VT_UNSUPPORTED")},
        {"g", kDbGuid, "GUID", QStringLiteral("A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11")},
    };
    for (const auto& c : columns) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(link.GetFieldType(name), c.type) << c.name;
        EXPECT_EQ(link.GetTypeName(link.GetFieldType(name)), QString::fromLatin1(c.word)) << c.name;
    }
    ASSERT_EQ(link.OpenRecordset(), 1);
    for (const auto& c : columns) {
        const QString name = QString::fromLatin1(c.name);
        if (!c.text.isNull())
            EXPECT_EQ(link.GetFieldText(name).toUpper(), c.text.toUpper()) << c.name;
    }
    EXPECT_TRUE(link.GetFieldText(QStringLiteral("ts")).startsWith(QLocale().toString(QDate(2024, 1, 5), QLocale::ShortFormat)));

    // A query's fields take their types from the catalog too.
    link.CloseRecordset();
    link.m_sql = QStringLiteral("SELECT [i], [f], [n] FROM [Typed]");
    ASSERT_EQ(link.OpenRecordset(), 1);
    EXPECT_EQ(link.GetFieldType(QStringLiteral("f")), kDbBoolean);
    EXPECT_EQ(link.GetFieldText(QStringLiteral("f")), QStringLiteral("TRUE"));
    EXPECT_TRUE(messages.Empty()) << (messages.Empty() ? std::string() : messages.Messages()[0].text.toStdString());
}

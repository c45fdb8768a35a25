#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>

#include "database/DatabaseLink.h"
#include "platform/NumberForms.h"
#include "tests/common/PriceFiles.h"
#include "tests/common/SqliteProbe.h"
#include "tests/common/TestSupport.h"
#include "tests/database/RecordSource.h"
#include "tests/platform/ParadoxFixture.h"

using NumberForms::NumberSource;

namespace
{
const NumberSource kComma = NumberSource::Written(QLatin1Char(','));
const NumberSource kPoint = NumberSource::Written(QLatin1Char('.'));
// A number the source holds, handed over in the session's form.
NumberSource Held() { return NumberSource::Written(DbFloatDecimal()); }

QString Describe(const NumberSource& numbers)
{
    switch (numbers.kind) {
    case NumberSource::kWritten:
        return QStringLiteral("written with '%1'").arg(numbers.decimal);
    case NumberSource::kUndecided:
        return QStringLiteral("undecided");
    case NumberSource::kStored:
        return QStringLiteral("stored");
    default:
        return QStringLiteral("the session's");
    }
}

// How the field of a record reads: its source's form, and the number the
// field's text reads as by it ("-" for none, "?" for one refused).
struct FieldCase {
    const char* field;
    int record;
    NumberSource numbers;
    const char* number;
};

QString ReadNumber(const QString& text, const NumberSource& numbers)
{
    const NumberForms::Number read = NumberForms::Read(text, numbers);
    if (read.kind == NumberForms::Number::kNone)
        return QStringLiteral("-");
    return read.IsNumber() ? QString::fromLatin1(read.Ascii()) : QStringLiteral("?");
}

void ExpectFields(CDatabaseLink& link, const std::vector<FieldCase>& cases)
{
    for (const FieldCase& c : cases) {
        const QString field = QLatin1String(c.field);
        ASSERT_TRUE(link.MoveTo(c.record)) << c.field << " " << c.record;
        const NumberSource numbers = link.GetNumberSource(field);
        EXPECT_EQ(Describe(numbers), Describe(c.numbers)) << c.field << " of record " << c.record;
        EXPECT_EQ(ReadNumber(link.GetFieldText(field), numbers), QLatin1String(c.number))
            << c.field << " of record " << c.record << ": " << link.GetFieldText(field).toStdString();
        const int index = link.GetRecordset()->FieldIndex(field);
        EXPECT_EQ(Describe(link.GetNumberSourceByIndex(index)), Describe(numbers)) << c.field;
    }
}

bool Link(CDatabaseLink& link, int kind, const QString& path, const QString& table)
{
    link.Close();
    link.SetKind(kind);
    link.m_header = true;
    if (!link.Connect(path, true) || !link.OpenTable(table))
        return false;
    link.m_mode = 0;
    return link.OpenRecordset() > 0;
}
}

// Every field of a dBASE table, whatever the session: the German prices of
// its character and memo fields as their column shows, its number field by
// its decimal point ("1.000" is one), a name as the other texts show.
TEST(SourceNumbers, DbaseFieldsReadAsTheirTypesHoldThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prices.dbf"));
    QV_PRICE_FILE_OR_SKIP("dbase", path);
    MessageRecorder messages;
    CDatabaseLink link;
    ASSERT_TRUE(Link(link, 1, path, QStringLiteral("prices")));
    ExpectFields(link,
        { { "PRICE", 1, kComma, "1250.00" }, { "PRICE", 2, kComma, "2.50" }, { "PRICE", 4, kComma, "-1.25" },
            { "PRICE", 5, kComma, "1000" }, { "NOTE", 3, kComma, "19.99" }, { "NOTE", 5, kComma, "1000" },
            { "AMOUNT", 1, kPoint, "1250.000" }, { "AMOUNT", 5, kPoint, "1.000" }, { "NAME", 1, kComma, "-" } });
    EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
}

// An SQLite column read value by value: a REAL and an INTEGER as the numbers
// they are, the texts beside them as they show; a Paradox table's number
// fields as numbers; a workbook's column of number cells and a text cell as
// the SQLite column.
TEST(SourceNumbers, EachValueOfAColumnReadsAsItIsHeld)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("prices.db"));
    QV_PRICE_FILE_OR_SKIP("sqlite", db);
    const QString xlsx = dir.filePath(QStringLiteral("prices.xlsx"));
    QV_PRICE_FILE_OR_SKIP("xlsx", xlsx);
    MessageRecorder messages;
    CDatabaseLink link;
    ASSERT_TRUE(Link(link, kSourceKindAccess, db, QStringLiteral("prices")));
    ExpectFields(link,
        { { "Price", 1, Held(), "2.5" }, { "Price", 2, Held(), "3" }, { "Price", 3, kComma, "1250.00" },
            { "Price", 4, kComma, "2.50" }, { "Price", 5, Held(), "0.0000000047" }, { "Price", 6, Held(), "0.1234567" },
            { "Id", 1, Held(), "1" }, { "Name", 1, kComma, "-" } });

    const QString paradox = dir.filePath(QStringLiteral("stock.db"));
    ASSERT_TRUE(paradoxfixture::WriteStockTable(paradox));
    ASSERT_TRUE(Link(link, 4, paradox, QStringLiteral("stock")));
    ExpectFields(link,
        { { "Price", 1, Held(), "100" }, { "Price", 2, Held(), "2.5" }, { "Qty", 2, Held(), "12" },
            { "Article", 1, NumberSource::Session(), "-" } });

    ASSERT_TRUE(Link(link, kSourceKindExcel, xlsx, QStringLiteral("Prices$")));
    EXPECT_EQ(link.GetTypeName(link.GetFieldType(QStringLiteral("Price"))), QStringLiteral("Text"));
    ExpectFields(link,
        { { "Price", 1, Held(), "-3.839" }, { "Price", 2, NumberSource::Session(), "-" },
            { "Price", 3, Held(), "1250.5" }, { "Price", 4, Held(), "0.123456789012346" } });
    EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
}

// A text file's columns read each as its values show, one that shows none
// as the file's others show; a declared decimal symbol reads every column.
TEST(SourceNumbers, TextFileColumnsReadAsTheyShow)
{
    QTemporaryDir dir;
    const QString shown = WriteFileBytes(dir.path(), QStringLiteral("shown.csv"),
        "Name;Comma;Point;Plain;Both\r\nA;1,5;2.25;1.000;4,20\r\nB;1.000;1.000;12;4.20\r\n");
    const QString declared = WriteFileBytes(dir.path(), QStringLiteral("declared.csv"),
        "Name;Price;Code\r\nA;1.250;1.000.000\r\nB;abc;7\r\n");
    WriteFileBytes(dir.path(), QStringLiteral("SCHEMA.INI"),
        "[shown.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\n"
        "[declared.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\nDecimalSymbol=,\r\n");
    MessageRecorder messages;
    CDatabaseLink link;
    ASSERT_TRUE(Link(link, kSourceKindText, shown, QStringLiteral("shown#csv")));
    ExpectFields(link,
        { { "Comma", 2, kComma, "1000" }, { "Point", 2, kPoint, "1.000" }, { "Plain", 1, NumberSource::Undecided(), "?" },
            { "Both", 1, NumberSource::Undecided(), "4.20" }, { "Name", 1, NumberSource::Undecided(), "-" } });
    ASSERT_TRUE(Link(link, kSourceKindText, declared, QStringLiteral("declared#csv")));
    ExpectFields(link, { { "Price", 1, kComma, "1250" }, { "Code", 1, kComma, "1000000" } });
    EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
}

// A column's form is that of all the records the label reads: a filter
// that shows only a price which fits either separator reads it as the
// others show; records opened anew after another program changed the file
// read as it shows now.
TEST(SourceNumbers, AColumnReadsAsAllItsRecordsShow)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("prices.db"));
    QV_PRICE_FILE_OR_SKIP("sqlite", db);
    MessageRecorder messages;
    CDatabaseLink link;
    ASSERT_TRUE(Link(link, kSourceKindAccess, db, QStringLiteral("prices")));
    ASSERT_EQ(link.OpenRecordset(QStringLiteral("SELECT * FROM [prices] WHERE [Id] = 3")), 1);
    EXPECT_EQ(link.GetNumberSource(QStringLiteral("Price")), kComma);
    EXPECT_EQ(NumberForms::Read(link.GetFieldText(QStringLiteral("Price")), kComma).Ascii(), QByteArray("1250.00"));

    {
        SqliteProbe other(db);
        other.Exec(QStringLiteral("UPDATE prices SET Price = '1,250.00' WHERE Id = 3"));
        other.Exec(QStringLiteral("UPDATE prices SET Price = '2.50' WHERE Id = 4"));
    }
    ASSERT_GT(link.OpenRecordset(QStringLiteral("SELECT * FROM [prices]")), 0);
    ASSERT_TRUE(link.MoveTo(3));
    EXPECT_EQ(link.GetNumberSource(QStringLiteral("Price")), kPoint);
    EXPECT_EQ(NumberForms::Read(link.GetFieldText(QStringLiteral("Price")), kPoint).Ascii(), QByteArray("1250.00"));

    // The records' copies from their first field read as that field's value.
    link.CloseRecordset();
    link.m_sql = QStringLiteral("SELECT [Price], [Name], [Id] FROM [prices]");
    link.m_firstFieldCopies = true;
    ASSERT_GT(link.OpenRecordset(), 0);
    for (int record : { 1, 3 }) {
        ASSERT_TRUE(link.MoveTo(record));
        EXPECT_EQ(link.GetNumberSource(), link.GetNumberSourceByIndex(0)) << record;
    }
    EXPECT_EQ(link.GetNumberSource(), kPoint);
    EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
}

// A server's columns: numbers of its number types as the link writes them,
// the prices of its text types as they show; its dates and times as the
// server gives them, in the session's form, without a zone's name.
TEST(PostgresSource, EachColumnReadsAsItHoldsItsValues)
{
    QV_POSTGRES_OR_SKIP(server);
    ResetLabelState();
    RecordSource source(RecordSource::kPostgres);
    ASSERT_TRUE(source.Create(QStringLiteral("held"),
        { QStringLiteral("CREATE TABLE prices (id integer PRIMARY KEY, n numeric(12,3), f double precision, "
                         "t text, v varchar(20), d date, ts timestamp, tz timestamptz)"),
            QStringLiteral("INSERT INTO prices VALUES (1, 1.000, 0.1234567, '1.250,00', '1,250.00', '2026-12-17', "
                           "'2026-12-17 10:30:00', '2026-12-17 10:30:00+01')"),
            QStringLiteral("INSERT INTO prices VALUES (2, 2.500, 4.7e-9, '2,50', '2.50', NULL, NULL, NULL)") }));
    const QString serverTime = server->Psql(QStringLiteral("held"),
        QStringLiteral("SELECT to_char(tz, 'YYYY-MM-DD HH24:MI:SS') FROM prices WHERE id = 1")).trimmed();
    MessageRecorder messages;
    CDatabaseLink link;
    ASSERT_TRUE(source.Connect(link, true));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("prices")));
    ASSERT_EQ(link.OpenRecordset(), 2);
    ExpectFields(link,
        { { "id", 1, Held(), "1" }, { "n", 1, Held(), "1" }, { "n", 2, Held(), "2.5" }, { "f", 1, Held(), "0.1234567" },
            { "f", 2, Held(), "0.0000000047" }, { "t", 1, kComma, "1250.00" }, { "t", 2, kComma, "2.50" },
            { "v", 1, kPoint, "1250.00" } });
    ASSERT_TRUE(link.MoveTo(1));
    const QLocale locale;
    const QString day = locale.toString(QDate(2026, 12, 17), DbDateFormat(locale));
    EXPECT_EQ(link.GetFieldText(QStringLiteral("d")), day);
    EXPECT_EQ(link.GetFieldText(QStringLiteral("ts")), day + QLatin1Char(' ') + locale.toString(QTime(10, 30), DbTimeFormat(locale)));
    const QDateTime given = QDateTime::fromString(serverTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(given.isValid()) << serverTime.toStdString();
    EXPECT_EQ(link.GetFieldText(QStringLiteral("tz")),
        locale.toString(given.date(), DbDateFormat(locale)) + QLatin1Char(' ') + locale.toString(given.time(), DbTimeFormat(locale)));
    EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
}

// Dates and times in the session's form: the short date with a four-digit
// year, the time with its seconds and no zone's name; a time given with an
// offset at its own wall time.
TEST(VariantToText, DatesAndTimesInTheSessionsForm)
{
    const QVariant withOffset = DbCoerceValue(QStringLiteral("2026-12-17T10:30:00+01:00"), kDbDbTimeStamp);
    const QVariant inUtc = DbCoerceValue(QStringLiteral("2026-12-17T23:30:05Z"), kDbDbTimeStamp);
    const QVariant plain = DbCoerceValue(QStringLiteral("2026-12-17 10:30:00"), kDbDbTimeStamp);
    const QVariant day = DbCoerceValue(QStringLiteral("2026-01-05"), kDbDate);
    const struct {
        QLocale locale;
        const char* date;
        const char* offset;
        const char* utc;
        const char* time;
    } cases[] = {
        { QLocale::c(), "01/05/2026", "12/17/2026 10:30:00", "12/17/2026 23:30:05", "10:30:05" },
        { QLocale(QLocale::German, QLocale::Germany), "05.01.2026", "17.12.2026 10:30:00", "17.12.2026 23:30:05",
            "10:30:05" },
        { QLocale(QLocale::English, QLocale::UnitedStates), "1/5/2026", "12/17/2026 10:30:00 AM",
            "12/17/2026 11:30:05 PM", "10:30:05 AM" },
    };
    for (const auto& c : cases) {
        ScopedLocale shown(c.locale);
        const std::string name = c.locale.name().toStdString();
        EXPECT_EQ(VariantToText(day, kDbDate), QLatin1String(c.date)) << name;
        EXPECT_EQ(VariantToText(withOffset, kDbDbTimeStamp), QLatin1String(c.offset)) << name;
        EXPECT_EQ(VariantToText(plain, kDbDbTimeStamp), QLatin1String(c.offset)) << name;
        EXPECT_EQ(VariantToText(inUtc, kDbDbTimeStamp), QLatin1String(c.utc)) << name;
        EXPECT_EQ(VariantToText(QTime(10, 30, 5), kDbDbTime), QLatin1String(c.time)) << name;
    }
}

// A date as the records show it finds its record again in a query, as the
// filter dialog writes one.
TEST(SourceNumbers, ADateAsTheRecordsShowItFindsItsRecord)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("prices.db"));
    QV_PRICE_FILE_OR_SKIP("sqlite", db);
    MessageRecorder messages;
    CDatabaseLink link;
    ASSERT_TRUE(Link(link, kSourceKindAccess, db, QStringLiteral("prices")));
    for (const QLocale& locale :
        { QLocale::c(), QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates) }) {
        ScopedLocale shown(locale);
        for (int record : { 2, 3 }) {
            ASSERT_GT(link.OpenRecordset(QStringLiteral("SELECT * FROM [prices]")), 0);
            ASSERT_TRUE(link.MoveTo(record));
            const QString stamp = link.GetFieldText(QStringLiteral("Stamp"));
            ASSERT_EQ(link.OpenRecordset(QStringLiteral("SELECT * FROM [prices] WHERE [Stamp] = ") + link.QuoteDate(stamp)), 1)
                << locale.name().toStdString() << " " << stamp.toStdString();
            EXPECT_EQ(link.GetFieldText(QStringLiteral("Id")), QString::number(record));
        }
    }
    EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
}

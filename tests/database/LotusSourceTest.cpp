/*
 * Builds worksheets in memory with the writers in LotusFixture.h, saves them in a temporary
 * directory and reads them back to check values, refusals and limits. Tests of good sheets go
 * through CDatabaseLink in the order a label uses it: set the kind, connect, open a table, open
 * the recordset, then read, find or sort. Tests of bad or oversized files also open them directly
 * with CDbConnection, whose LastError tells why a file was refused. The first row of a sheet
 * supplies the field names, so record counts leave it out.
 */
#include <QDate>
#include <QFile>
#include <QLocale>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tuple>

#include "database/DatabaseLink.h"
#include "platform/DbConnection.h"
#include "tests/common/TestSupport.h"
#include "tests/database/LotusFixture.h"

using namespace lotusfixture;

namespace {
// GoogleTest makes a new fixture object for each test, so each has its own directory and pinned
// locale. The label state is reset on both sides, so a test neither starts from an earlier one's
// state nor leaves its own behind.
class LotusSourceTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLabelState(); }
    void TearDown() override { ResetLabelState(); }

    // Returns the full path of the written file. The QFile closes when the function returns, so
    // the bytes are on disk before the caller opens the path. Writing the same name again replaces
    // the old contents.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and compiles
        // only in functions returning void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Values read back in the C locale's form whatever the session's LANG.
    ScopedLocale m_locale{QLocale::c()};
    // Removes the directory and the files in it when the fixture is destroyed.
    QTemporaryDir m_dir;
};

// Article | Qty | Price | Made | Total, with an empty row before the last.
QList<CellDef> StockCells()
{
    // Row 3 gets no cells, which makes the empty record. Each formula stores its result beside
    // code in postfix order that gives the same value: 2.5 and 12 with '*' make 30, 2 and 2 with
    // '-' make 0. The byte 0x81 is the u with umlaut in the file's code page, not in Latin-1 or
    // UTF-8.
    return {Label(0, 0, "Article"), Label(0, 1, "Qty"), Label(0, 2, "Price"), Label(0, 3, "Made"), Label(0, 4, "Total"),
            Label(1, 0, "B-2"), Integer(1, 1, 12), Number(1, 2, 2.5), Date(1, 3, QDate(2024, 3, 1)),
            Formula(1, 4, 30, FNumber(2.5) + FInteger(12) + FOperator('*') + FReturn()),
            Label(2, 0, "A-1"), Integer(2, 1, -3), Number(2, 2, 100.125), Date(2, 3, QDate(2024, 1, 1)),
            Formula(2, 4, 0, FInteger(2) + FInteger(2) + FOperator('-') + FReturn()),
            Label(4, 0, "M\x81ller & Co"), Integer(4, 1, 250), Number(4, 2, 0.1), Date(4, 3, QDate(1999, 12, 31)),
            Formula(4, 4, 7.5, FNumber(2.5) + FInteger(3) + FOperator('*') + FReturn())};
}

// Gives each column as "name:type" in table order, so one comparison checks names, types and order
// together.
QStringList Described(CDatabaseLink& link)
{
    QList<DbColumn> columns;
    EXPECT_TRUE(link.GetColumns(columns));
    QStringList described;
    for (const auto& c : columns)
        described << c.name + QLatin1Char(':') + link.GetTypeName(c.type);
    return described;
}

// A date as the session shows one: its short form with a four-digit year.
QString ShortDate(int y, int m, int d) { return QLocale().toString(QDate(y, m, d), DbDateFormat(QLocale())); }
}

// A column of number cells and a label: each number cell stays the number it
// is, written as the session writes numbers and read by that form, the label
// a text that shows no separator.
TEST_F(LotusSourceTest, AColumnOfNumbersAndALabelKeepsEachNumberANumber)
{
    const QString path = Write(QStringLiteral("mixed.wk1"),
        Wk1({ Label(0, 0, "Name"), Label(0, 1, "Price"), Label(1, 0, "P1"), Number(1, 1, -3.839), Label(2, 0, "P2"),
            Label(2, 1, "n/a"), Label(3, 0, "P3"), Number(3, 1, 1250.5) }));
    MessageRecorder messages;
    CDatabaseLink link;
    link.SetKind(9);
    ASSERT_TRUE(link.Connect(path, true));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("sheet1")));
    // The one label "n/a" makes the whole column Text, so the form of each number has to be known
    // cell by cell, not from the field type.
    EXPECT_EQ(link.GetTypeName(link.GetFieldType(QStringLiteral("Price"))), QStringLiteral("Text"));
    ASSERT_EQ(link.OpenRecordset(), 3);
    // Number cells report a fixed '.' as their separator, while the label reports the session's
    // form. The order is that of the sheet's rows, as the loop moves one record for each entry.
    const std::tuple<const char*, NumberForms::NumberSource> expected[] = {
        { "-3.839", NumberForms::NumberSource::Written(QLatin1Char('.')) },
        { "n/a", NumberForms::NumberSource::Session() },
        { "1250.5", NumberForms::NumberSource::Written(QLatin1Char('.')) },
    };
    for (const auto& [text, numbers] : expected) {
        EXPECT_EQ(link.GetFieldText(QStringLiteral("Price")), QLatin1String(text));
        EXPECT_EQ(link.GetNumberSource(QStringLiteral("Price")), numbers) << text;
        link.MoveNext();
    }
    EXPECT_TRUE(messages.Empty());
}

TEST_F(LotusSourceTest, Wk1AndWksSheetsReadAsTablesWithEveryValueExact)
{
    struct Case {
        int kind;
        const char* file;
        int version;
    } cases[] = {{9, "stock.wk1", 0x0406}, {8, "stock.wks", 0x0404}};
    for (const auto& c : cases) {
        const QString path = Write(QString::fromLatin1(c.file), Wk1(StockCells(), c.version));
        MessageRecorder messages;
        CDatabaseLink link;
        link.SetKind(c.kind);
        ASSERT_TRUE(link.Connect(path, true)) << c.file;
        QStringList tables;
        ASSERT_TRUE(link.GetTableNames(tables));
        EXPECT_EQ(tables, QStringList({"Sheet1"})) << c.file;
        ASSERT_TRUE(link.OpenTable(QStringLiteral("sheet1")));
        EXPECT_EQ(Described(link), QStringList({"Article:Text", "Qty:Double", "Price:Double", "Made:Date", "Total:Double"}))
            << c.file;
        // Rows 1 to 4 make four records: row 0 went to the field names, and row 3 counts although
        // nothing is stored for it.
        ASSERT_EQ(link.OpenRecordset(), 4) << "the empty row is a row of the sheet";
        const QStringList fields = {"Article", "Qty", "Price", "Made", "Total"};
        const QList<QStringList> expected = {{"B-2", "12", "2.5", ShortDate(2024, 3, 1), "30"},
                                             {"A-1", "-3", "100.125", ShortDate(2024, 1, 1), "0"},
                                             {"", "", "", "", ""},
                                             {QString::fromUtf8("M\u00fcller & Co"), "250", "0.1", ShortDate(1999, 12, 31), "7.5"}};
        for (const QStringList& row : expected) {
            QStringList read;
            for (const QString& f : fields)
                read << link.GetFieldText(f);
            EXPECT_EQ(read, row) << c.file;
            link.MoveNext();
        }

        // Both the field name and the value are given in another case than the sheet's, so the
        // search has to ignore case in each.
        ASSERT_TRUE(link.FindRecord(QStringLiteral("article"), QStringLiteral("a-1")));
        EXPECT_EQ(link.GetFieldText(QStringLiteral("Price")), QStringLiteral("100.125"));
        EXPECT_FALSE(link.FindRecord(QStringLiteral("Article"), QStringLiteral("Z-9")));
        ASSERT_TRUE(link.SortByField(QStringLiteral("Qty")));
        // The loop below reads before it moves, so it has to start on the first record; MoveNext
        // ends it by returning false after the last.
        link.MoveFirst();
        QStringList byQty;
        do
            byQty << link.GetFieldText(QStringLiteral("Qty"));
        while (link.MoveNext());
        // The record without a quantity sorts ahead of the negative number.
        EXPECT_EQ(byQty, QStringList({"", "-3", "12", "250"})) << c.file;
        link.m_keyField = QStringLiteral("Article");
        // Matches 1 January 2024 and 31 December 1999. The record of 1 March is too late, and the
        // empty row has no date to compare.
        EXPECT_EQ(link.OpenRecordset(QStringLiteral("[Made] < #2024-02-01#")), 2) << c.file;
        EXPECT_TRUE(messages.Empty()) << c.file;
    }
}

TEST_F(LotusSourceTest, Wk3AndWk4SheetsReadTheirLabelsAndNumbers)
{
    // The empty heading in the third column makes the reader name that field by its position, F3.
    // The value -1e10 checks that a large number is shown in full digits, not with an exponent.
    const QList<CellDef> cells = {Label(0, 0, "Article"), Label(0, 1, "Price"), Label(0, 2, ""),
                                  Label(1, 0, "B-2"), Number(1, 1, 2.5), Number(1, 2, -1e10),
                                  Label(2, 0, "A-1"), Number(2, 1, 1234567.125), Number(2, 2, 3)};
    for (const auto& [kind, file, version] : {std::tuple{10, "stock.wk3", 0x1000}, std::tuple{11, "stock.wk4", 0x1002}}) {
        MessageRecorder messages;
        CDatabaseLink link;
        link.SetKind(kind);
        ASSERT_TRUE(link.Connect(Write(QString::fromLatin1(file), Wk3(cells, version)), true)) << file;
        QStringList tables;
        ASSERT_TRUE(link.GetTableNames(tables));
        ASSERT_EQ(tables.size(), 1) << file;
        ASSERT_TRUE(link.OpenTable(tables[0]));
        EXPECT_EQ(Described(link), QStringList({"Article:Text", "Price:Double", "F3:Double"})) << file;
        ASSERT_EQ(link.OpenRecordset(), 2);
        ASSERT_TRUE(link.FindRecord(QStringLiteral("Article"), QStringLiteral("A-1")));
        EXPECT_EQ(link.GetFieldText(QStringLiteral("Price")), QStringLiteral("1234567.125")) << file;
        EXPECT_EQ(link.GetFieldText(QStringLiteral("F3")), QStringLiteral("3"));
        // B-2 is the record before A-1, where the last search stopped, so a search has to reach
        // records behind the current one.
        ASSERT_TRUE(link.FindRecord(QStringLiteral("Article"), QStringLiteral("B-2")));
        EXPECT_EQ(link.GetFieldText(QStringLiteral("F3")), QStringLiteral("-10000000000")) << file;
        EXPECT_TRUE(messages.Empty());
    }
}

TEST_F(LotusSourceTest, FilesThatCannotBeReadGiveTheProviderWarningAndLeaveTheLinkClosed)
{
    const QByteArray good = Wk1(StockCells());
    QByteArray cutBeforeEnd = good;
    // The end record is four bytes, two of type and two of a zero length. Dropping just those
    // leaves every other record whole, so only the missing end can give the file away.
    cutBeforeEnd.chop(4);
    QByteArray password = Wk1(StockCells(), 0x0406, Record(0x004B, U16(0x1234)));
    // The cut of nine bytes takes the end record and five bytes of the last formula's code. The
    // first six bytes kept before the noise are exactly the opening record: type, length and
    // version.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* error; // part of the reader's description
    } cases[] = {
        {"cut in a record", good.left(good.size() - 9), "damaged"},
        {"cut before its end record", cutBeforeEnd, "damaged"},
        {"text named .wk1", "Article,Qty\nB-2,12\nA-1,3\n", "not a Lotus 1-2-3 worksheet"},
        {"empty", QByteArray(), "not a Lotus 1-2-3 worksheet"},
        {"a header and noise", good.left(6) + QByteArray(200, '\x7f'), "not a Lotus 1-2-3 worksheet"},
        {"password", password, "password"},
        {"a compound file", QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(1024, '\0'), "not a Lotus 1-2-3 worksheet"},
    };
    for (const auto& c : cases) {
        const QString path = Write(QStringLiteral("broken.wk1"), c.bytes);
        MessageRecorder messages;
        CDatabaseLink link;
        link.SetKind(9);
        EXPECT_FALSE(link.Connect(path, true)) << c.name;
        EXPECT_FALSE(link.IsConnected()) << c.name;
        // One failed connect has to give a single message, not one from each layer it passes
        // through.
        ASSERT_EQ(messages.Messages().size(), 1u) << c.name;
        EXPECT_EQ(messages.Messages()[0].stringId, 63470) << c.name;

        // The link's message is checked by its id alone, so the file is opened again without the
        // link to read the reason in words.
        CDbConnection connection;
        EXPECT_FALSE(connection.OpenTableFile(CDbConnection::kFormatLotus, path)) << c.name;
        EXPECT_FALSE(connection.IsOpen()) << c.name;
        EXPECT_TRUE(connection.LastError().description.contains(QLatin1String(c.error))) << c.name << ": "
            << connection.LastError().description.toStdString();
    }
}

TEST_F(LotusSourceTest, EveryCutOrFlippedByteIsReadOrRefusedWithoutHarm)
{
    const QByteArray good = Wk1(StockCells());
    const QString path = m_dir.path() + QStringLiteral("/mangled.wk1");
    const auto open = [&](const QByteArray& bytes, DbError& error) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // Closed by hand because f lives until the lambda returns, and buffered bytes might not be
        // on disk when the connection opens the path.
        f.close();
        CDbConnection connection;
        const bool ok = connection.OpenTableFile(CDbConnection::kFormatLotus, path);
        error = connection.LastError();
        return ok;
    };
    DbError error;
    // Tries every proper prefix, from the empty file to the one short of a single byte. Even a cut
    // that falls between two records is refused, as the end record is then missing.
    for (qsizetype n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(open(good.left(n), error)) << "a file cut to " << n << " bytes";
        EXPECT_TRUE(error.IsSet());
    }
    // A fixed seed gives the same 200 variants on each run, so a failing number can be repeated.
    // The unsigned arithmetic wraps at 32 bits. The top byte of the seed is the new value and the
    // upper 24 bits choose the place: the first step gives 1102124048, so byte 4305172 % 379 = 111
    // becomes 0x41.
    quint32 seed = 53;
    for (int i = 0; i < 200; ++i) {
        QByteArray bytes = good;
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1664525u + 1013904223u;
            bytes[qsizetype(seed >> 8) % bytes.size()] = char(seed >> 24);
        }
        // A changed byte may only alter a label or a value, so opening is allowed; a refusal,
        // though, has to come with an error.
        if (!open(bytes, error)) {
            EXPECT_TRUE(error.IsSet()) << "variant " << i;
        }
    }
}

TEST_F(LotusSourceTest, FilesBeyondTheReadersLimitsAreRefused)
{
    // Larger than any worksheet the reader takes.
    const QString big = m_dir.path() + QStringLiteral("/big.wk1");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Wk1(StockCells()));
        // One byte over 8 MiB. The file still begins with a complete worksheet, so its size is
        // what gets it refused.
        ASSERT_TRUE(f.resize(8 * 1024 * 1024 + 1));
    }
    CDbConnection connection;
    EXPECT_FALSE(connection.OpenTableFile(CDbConnection::kFormatLotus, big));
    EXPECT_TRUE(connection.LastError().description.contains(QLatin1String("larger than")));

    // More records than libwps is let to hold, refused before it reads them.
    QList<CellDef> many = StockCells();
    // Fills rows 10 to 1009, 200 cells in each, so the count of records passes the limit while the
    // sheet's area stays modest.
    for (int i = 0; i < 200000; ++i)
        many << Integer(10 + i / 200, i % 200, i);
    EXPECT_FALSE(connection.OpenTableFile(CDbConnection::kFormatLotus, Write(QStringLiteral("many.wk1"), Wk1(many))));
    EXPECT_TRUE(connection.LastError().description.contains(QLatin1String("200000 records"))) << connection.LastError().description.toStdString();

    // Five sheets whose cells span every row would make too many table rows.
    QList<CellDef> cells;
    // Multiplying by 256 puts the sheet number in the high part of the column, which Wk3 splits
    // off again. Three cells are enough to make a sheet reach row 65535, so five sheets ask for 5
    // * 65535 = 327675 records from a tiny file.
    for (int sheet = 0; sheet < 5; ++sheet) {
        cells << Label(0, sheet * 256, "Name") << Label(1, sheet * 256, "first") << Label(65535, sheet * 256, "last");
    }
    EXPECT_FALSE(connection.OpenTableFile(CDbConnection::kFormatLotus, Write(QStringLiteral("tall.wk3"), Wk3(cells, 0x1000, 5))));
    EXPECT_TRUE(connection.LastError().description.contains(QLatin1String("rows"))) << connection.LastError().description.toStdString();
    // One such sheet is read whole, its empty rows included.
    cells.resize(3);
    // The three cells kept are those of sheet 0, which fits the writer's default of one sheet. The
    // same connection has refused three files by now and still has to open this one.
    ASSERT_TRUE(connection.OpenTableFile(CDbConnection::kFormatLotus, Write(QStringLiteral("one.wk3"), Wk3(cells))));
    QList<DbTableInfo> tables;
    ASSERT_TRUE(connection.GetTables(tables));
    ASSERT_EQ(tables.size(), 1);
    QSqlQuery q(connection.Database());
    // Count and highest rowid are read together: the count shows that the empty rows are stored as
    // records too.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT count(*), max(rowid) FROM \"%1\"").arg(tables[0].name)));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 65535);
    // With the heading in row 0, a record's rowid equals its zero-based sheet row, so 1 and 65535
    // are the two rows that hold names.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT Name FROM \"%1\" WHERE rowid IN (1, 65535) ORDER BY rowid").arg(tables[0].name)));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    EXPECT_EQ(names, QStringList({"first", "last"}));
}

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <csv.h>
#include <gtest/gtest.h>

#include "platform/CsvLibrary.h"
#include "platform/DbConnection.h"
#include "platform/DbTextReader.h"
#include "tests/common/LibraryFileName.h"
#include "tests/common/TestSupport.h"
#include "tests/common/ToolExport.h"

namespace {
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

QString WordOf(int type)
{
    switch (type) {
    case kDbBoolean: return QStringLiteral("Bit");
    case kDbUnsignedTinyInt: return QStringLiteral("Byte");
    case kDbSmallInt: return QStringLiteral("Short");
    case kDbInteger: return QStringLiteral("Long");
    case kDbCurrency: return QStringLiteral("Currency");
    case kDbSingle: return QStringLiteral("Single");
    case kDbDouble: return QStringLiteral("Double");
    case kDbDbTimeStamp: return QStringLiteral("DateTime");
    case kDbLongVarWChar: return QStringLiteral("Memo");
    case kDbVarWChar: return QStringLiteral("Text");
    default: return QString::number(type);
    }
}

// The table's columns as "name:word", and its rows with '|' between values
// and "~" for a value that is missing.
struct Table {
    QStringList columns;
    QStringList rows;
};

Table ReadTable(CDbConnection& connection, const QString& table)
{
    Table t;
    QList<DbColumn> columns;
    EXPECT_TRUE(connection.GetColumns(table, columns));
    for (const auto& c : columns)
        t.columns << c.name + QLatin1Char(':') + WordOf(c.type);
    QSqlQuery q(connection.Database());
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table)));
    while (q.next()) {
        QStringList values;
        // A value kept as its bytes, which its column cannot hold, shows "!" before it.
        for (int i = 0; i < q.record().count(); ++i)
            values << (q.value(i).isNull()                        ? QStringLiteral("~")
                    : q.value(i).typeId() == QMetaType::QByteArray ? QLatin1Char('!') + q.value(i).toString()
                                                                   : q.value(i).toString());
        t.rows << values.join(QLatin1Char('|'));
    }
    return t;
}

DbTextFormat Format(char delimiter = ',', bool header = true, int charSet = 0)
{
    DbTextFormat f;
    f.delimiter = delimiter;
    f.header = header;
    f.charSet = charSet;
    return f;
}

// Decimals written with '.' are a number column only in a session that hands
// them over as written; elsewhere the column keeps the file's text.
QString PointDecimals()
{
    return QLocale().decimalPoint() == QStringLiteral(",") ? QStringLiteral("Text") : QStringLiteral("Double");
}
}

TEST(DbTextReader, SmallFilesReadAsTables)
{
    DbTextFormat typed = Format();
    typed.columns = {{QStringLiteral("Qty"), QStringLiteral("Long"), 0},
                     {QStringLiteral("Price"), QStringLiteral("double"), 0},
                     {QStringLiteral("Made"), QStringLiteral("DateTime"), 0},
                     {QStringLiteral("Ok"), QStringLiteral("Bit"), 0},
                     {QStringLiteral("Cost"), QStringLiteral("Currency"), 0}};
    DbTextFormat synonyms = Format(',', false);
    synonyms.columns = {{QStringLiteral("Art No"), QStringLiteral("Char"), 10},
                        {QStringLiteral("N"), QStringLiteral("Integer"), 0},
                        {QStringLiteral("Extra"), QStringLiteral("Float"), 0},
                        {QStringLiteral("Beyond"), QStringLiteral("Long"), 0}};
    DbTextFormat allRows = Format();
    allRows.maxScanRows = 0;
    struct Case {
        const char* name;
        QByteArray bytes;
        DbTextFormat format;
        QStringList columns;
        QStringList rows;
    } cases[] = {
        {"quoted delimiter and doubled quotes", "Name,Note\n\"Smith, J\",\"He said \"\"hi\"\"\"\n", Format(),
         {"Name:Text", "Note:Text"}, {"Smith, J|He said \"hi\""}},
        {"a line break in a field, CR LF, no last line end", "A,B\r\n\"x\r\ny\",2\r\nz,4", Format(),
         {"A:Text", "B:Long"}, {"x\r\ny|2", "z|4"}},
        {"semicolon", "Art;Qty\nA-1;12\nB-2;7\n", Format(';'), {"Art:Text", "Qty:Long"}, {"A-1|12", "B-2|7"}},
        {"tab keeps the blanks of its values", "Art\tNote\nA 1\t two words \n", Format('\t'),
         {"Art:Text", "Note:Text"}, {"A 1| two words "}},
        {"bar", "a|b\n1|2.5\n", Format('|'), {"a:Long", "b:" + PointDecimals()}, {"1|2.5"}},
        {"no header", "1,x\n2,y\n", Format(',', false), {"F1:Long", "F2:Text"}, {"1|x", "2|y"}},
        {"OEM bytes", "Gr\x94\xe1" "e\n", Format(',', false, 1), {"F1:Text"}, {QStringLiteral("Größe")}},
        {"ANSI euro", "\x80 5\n", Format(',', false, 0), {"F1:Text"}, {QStringLiteral("€ 5")}},
        {"UTF-8", "Gr\xc3\xb6\xc3\x9f" "e\n", Format(',', false, 2), {"F1:Text"}, {QStringLiteral("Größe")}},
        // The mark rules over the section's character set and is no part of the first name.
        {"UTF-8 mark under OEM", "\xef\xbb\xbfGr\xc3\xb6\xc3\x9f" "e,N\n\xe2\x82\xac,1\n", Format(',', true, 1),
         {QStringLiteral("Größe:Text"), "N:Long"}, {QStringLiteral("€|1")}},
        // A number written with an exponent, or with more decimals than the
        // type keeps, would not come back as written: those columns keep the text.
        {"typed columns", "Qty,Price,Made,Ok,Cost\n12,2.5,2024-03-01,True,1.23456\n-3,1e3,2024-03-01 10:20:30,no,\n",
         typed, {"Qty:Long", "Price:Text", "Made:DateTime", "Ok:Bit", "Cost:Text"},
         {"12|2.5|2024-03-01|1|1.23456", "-3|1e3|2024-03-01 10:20:30|0|~"}},
        {"typed columns that come back as written", "Qty,Price,Made,Ok,Cost\n12,2,2024-03-01,True,3\n-3,1000,2024-03-01,no,\n",
         typed, {"Qty:Long", "Price:Double", "Made:DateTime", "Ok:Bit", "Cost:Currency"},
         {"12|2|2024-03-01|1|3", "-3|1000|2024-03-01|0|~"}},
        // A time with its offset is held at its own wall time.
        {"times with their offsets", "Qty,Price,Made,Ok,Cost\n1,2,2024-03-01T10:30:00+01:00,yes,3\n"
                                     "2,2,2024-03-01 23:30-05:00,no,3\n3,2,2024-03-01T08:15:05Z,no,3\n",
         typed, {"Qty:Long", "Price:Double", "Made:DateTime", "Ok:Bit", "Cost:Currency"},
         {"1|2|2024-03-01 10:30:00|1|3", "2|2|2024-03-01 23:30:00|0|3", "3|2|2024-03-01 08:15:05|0|3"}},
        // Only the settings make a column one of dates: one that looks like
        // dates keeps the file's text.
        {"guessed types", "I,D,T,S,Z\n1,1.5,2024-01-02,abc,007\n2,2,2024-01-03 10:00:00,3,010\n", Format(),
         {"I:Long", "D:" + PointDecimals(), "T:Text", "S:Text", "Z:Text"},
         {"1|1.5|2024-01-02|abc|007", "2|2|2024-01-03 10:00:00|3|010"}},
        {"blank lines and a stray quote", "A,B\n\n   \nx\"y,2\n\n", Format(), {"A:Text", "B:Long"}, {"x\"y|2"}},
        {"more values than names", "A\n1,2\n", Format(), {"A:Long", "F2:Long"}, {"1|2"}},
        {"empty values, quoted and not", "A,B,C\n,\"\",x\n", Format(), {"A:Text", "B:Text", "C:Text"}, {"~||x"}},
        {"Col entries name the columns, the one beyond the file is ignored", "a1,5,2.5\n", synonyms,
         {"Art No:Text", "N:Short", "Extra:" + PointDecimals()}, {"a1|5|2.5"}},
        {"same names made unique", "A,a,\n1,2,3\n", Format(), {"A:Long", "a1:Long", "F3:Long"}, {"1|2|3"}},
        {"all rows scanned", "N\n1\n2\nx\n", allRows, {"N:Text"}, {"1", "2", "x"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("parts.csv"), c.bytes);
        CDbConnection connection;
        ASSERT_TRUE(connection.OpenTextFile(path, &c.format)) << c.name << ": " << connection.LastError().description.toStdString();
        const Table t = ReadTable(connection, QStringLiteral("parts#csv"));
        EXPECT_EQ(t.columns, c.columns) << c.name;
        EXPECT_EQ(t.rows, c.rows) << c.name;
    }
}

TEST(DbTextReader, DamagedOrUnfitFilesGiveAClearError)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        DbTextFormat format;
        QStringList parts; // what the error must name
    } cases[] = {
        {"binary data", QByteArray("A,B\n1,\0\x01", 8), Format(), {"line 2", "not a text file"}},
        {"nothing in it", "\n\n", Format(), {"no values"}},
        {"too many columns", QByteArray(300, ','), Format(), {"line 1", "more than 255"}},
        {"an unclosed quote", "A\n\"" + QByteArray(70000, 'x'), Format(), {"line 2", "longer than 65535", "quote"}},
        {"a quote for a delimiter", "A\n", Format('"'), {"delimiter"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("bad.csv"), c.bytes);
        CDbConnection connection;
        EXPECT_FALSE(connection.OpenTextFile(path, &c.format)) << c.name;
        EXPECT_FALSE(connection.IsOpen());
        const QString text = connection.LastError().description;
        EXPECT_TRUE(text.contains(path)) << c.name << ": " << text.toStdString();
        for (const QString& part : c.parts)
            EXPECT_TRUE(text.contains(part)) << c.name << ": " << text.toStdString() << " lacks " << part.toStdString();
    }

    // A file beyond the size that is read is refused before it is read.
    QTemporaryDir dir;
    QFile big(dir.filePath(QStringLiteral("big.csv")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(65LL * 1024 * 1024));
    big.close();
    CDbConnection connection;
    DbTextFormat f = Format();
    EXPECT_FALSE(connection.OpenTextFile(big.fileName(), &f));
    EXPECT_TRUE(connection.LastError().description.contains(QStringLiteral("larger than")));
}

TEST(CsvLibrary, FindsEveryFunctionInTheLinkedLibrary)
{
    QString error;
    const CsvFunctions* functions = CsvLibrary().Functions(&error);
    ASSERT_NE(functions, nullptr) << error.toStdString();
    ExpectTableMatchesLinkedLibrary(*functions);
    EXPECT_STREQ(functions->csv_strerror(CSV_ETOOBIG), csv_strerror(CSV_ETOOBIG));
}

// Without libcsv, or with a library of that name that lacks its functions, a
// text file does not open, with the reader's error naming the file and what
// is missing.
TEST(CsvLibrary, WithoutItNoTextFileOpens)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("parts.csv"), "Part,Count\nbolt,4\n");
    const DbTextFormat format = Format();
    for (const auto& [fileName, reason] :
        { std::pair { "libnonexistent.so.1", "libnonexistent.so.1" }, std::pair { "libz.so.1", "csv_error" } }) {
        SCOPED_TRACE(fileName);
        CLibraryFileName<CsvFunctions> missing(CsvLibrary(), fileName);
        CDbConnection connection;
        EXPECT_FALSE(connection.OpenTextFile(path, &format));
        EXPECT_FALSE(connection.IsOpen());
        const QString text = connection.LastError().description;
        EXPECT_TRUE(text.contains(path) && text.contains(QLatin1String(reason))) << text.toStdString();
    }
    CDbConnection connection;
    ASSERT_TRUE(connection.OpenTextFile(path, &format)) << connection.LastError().description.toStdString();
    QList<DbColumn> columns;
    ASSERT_TRUE(connection.GetColumns(TextTableName(QStringLiteral("parts.csv")), columns));
    EXPECT_EQ(columns.size(), 2);
}

TEST(DbTextReader, SchemaIniSectionIsReadAsTheDriverReadsIt)
{
    QTemporaryDir dir;
    const QString data = WriteFile(dir, QStringLiteral("parts.csv"), "a1;5\n");
    // Another letter case for the file, its section and its keys.
    WriteFile(dir, QStringLiteral("schema.ini"),
              "[other.csv]\r\nFormat=TabDelimited\r\n[PARTS.CSV]\r\ncolnameheader=false\r\nformat=delimited(;)\r\n"
              "CharacterSet=oem\r\nMaxScanRows=0\r\nCol1=\"Art No\" Char Width 10\r\nCol2=Qty integer\r\nCol4=Gap Long\r\n");
    const DbTextFormat f = ReadTextFormat(data);
    EXPECT_EQ(f.delimiter, ';');
    EXPECT_FALSE(f.header);
    EXPECT_EQ(f.charSet, 1);
    EXPECT_EQ(f.maxScanRows, 0);
    ASSERT_EQ(f.columns.size(), 2) << "the entries end at the first missing number";
    EXPECT_EQ(f.columns[0].name, QStringLiteral("Art No"));
    EXPECT_EQ(f.columns[0].type, QStringLiteral("Char"));
    EXPECT_EQ(f.columns[0].width, 10);
    EXPECT_EQ(f.columns[1].name, QStringLiteral("Qty"));
    EXPECT_EQ(TextTypeFromWord(f.columns[1].type), int(kDbSmallInt));

    CDbConnection connection;
    ASSERT_TRUE(connection.OpenTextFile(data));
    const Table t = ReadTable(connection, QStringLiteral("parts#csv"));
    EXPECT_EQ(t.columns, QStringList({"Art No:Text", "Qty:Short"}));
    EXPECT_EQ(t.rows, QStringList({"a1|5"}));

    // Without a section: comma, a header line, ANSI and 25 rows.
    const DbTextFormat none = ReadTextFormat(dir.filePath(QStringLiteral("stock.txt")));
    EXPECT_EQ(none.delimiter, ',');
    EXPECT_TRUE(none.header);
    EXPECT_EQ(none.charSet, 0);
    EXPECT_EQ(none.maxScanRows, 25);
    EXPECT_TRUE(none.columns.isEmpty());

    // UTF-8 by its code page number only.
    for (const auto& [written, charSet] : {std::pair{"65001", 2}, std::pair{"UTF-8", 0}, std::pair{"ANSI", 0}}) {
        WriteFile(dir, QStringLiteral("schema.ini"), QByteArray("[parts.csv]\r\nCharacterSet=") + written + "\r\n");
        EXPECT_EQ(ReadTextFormat(data).charSet, charSet) << written;
    }

    EXPECT_EQ(TextTableName(QStringLiteral("a.b.csv")), QStringLiteral("a#b.csv"));
    EXPECT_EQ(TextTableName(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(TextTypeFromWord(QStringLiteral("Numeric")), -1);
}

// A number is read as the program reads a typed one, under the file's own
// decimal separator where its numbers show one, else the session's: where
// it reads two ways ("1,250" under '.'), its column, declared or guessed,
// keeps the file's text, and a later value past the scanned rows does so
// too. A number column holds numbers only where each comes back as written:
// prices with their zeros, numbers in groups and codes with leading zeros
// keep their text.
TEST(DbTextReader, NumbersReadOneWayOrKeepTheirText)
{
    const bool comma = QLocale::system().decimalPoint() == QStringLiteral(",");
    // The session's own separator and the other one.
    const QByteArray own = comma ? "," : ".";
    const QByteArray other = comma ? "." : ",";
    auto q = [](const QByteArray& value) { return "\"" + value + "\""; };
    DbTextFormat twoRows = Format();
    twoRows.maxScanRows = 2;
    DbTextFormat typed = Format();
    typed.columns = { { QStringLiteral("N"), QStringLiteral("Double"), 0 } };
    DbTextFormat typedLong = Format();
    typedLong.columns = { { QStringLiteral("N"), QStringLiteral("Long"), 0 } };
    DbTextFormat declaredComma = Format(';');
    declaredComma.decimalSymbol = QLatin1Char(',');
    DbTextFormat declaredPoint = Format(';');
    declaredPoint.decimalSymbol = QLatin1Char('.');
    struct Case {
        const char* name;
        QByteArray bytes;
        DbTextFormat format;
        QString column;
        QStringList rows;
    } cases[] = {
        { "three decimals after the session's separator", "N\n" + q("0" + own + "450") + "\n" + q("1" + own + "250") + "\n",
            Format(), "N:Text", { "0" + own + "450", "1" + own + "250" } },
        { "three digits after the other separator", "N\n" + q("0" + other + "450") + "\n" + q("1" + other + "250") + "\n",
            Format(), "N:Text", { "0" + other + "450", "1" + other + "250" } },
        { "the other separator before two digits", "N\n" + q("1" + other + "07") + "\n", Format(), "N:Text", { "1" + other + "07" } },
        { "the session's separator before one digit", "N\n" + q("1" + own + "5") + "\n" + q("12") + "\n", Format(), "N:Double",
            { "1.5", "12" } },
        { "thousands in groups", "N\n" + q("1" + other + "250" + other + "000") + "\n" + q("2" + other + "500" + own + "5") + "\n",
            Format(), "N:Text", { "1" + other + "250" + other + "000", "2" + other + "500" + own + "5" } },
        { "a later value that reads two ways", "N\n1\n2\n" + q("1" + other + "250") + "\n", twoRows, "N:Text",
            { "1", "2", "1" + other + "250" } },
        { "a declared type", "N\n0.5\n" + q("1" + other + "250") + "\n", typed, "N:Text", { "0.5", "1" + other + "250" } },
        { "a declared whole number", "N\n" + q("1" + other + "250") + "\n7\n", typedLong, "N:Text", { "1" + other + "250", "7" } },
        { "a declared comma", "N\n0,450\n1.250,5\n2\n", declaredComma, "N:Text", { "0,450", "1.250,5", "2" } },
        { "a declared point", "N\n0.450\n1,250.5\n1,250\n", declaredPoint, "N:Text", { "0.450", "1,250.5", "1,250" } },
        { "codes and article numbers", "C,E\n0451,400638133393\n12,590123412345\n", Format(), "C:Text",
            { "0451|400638133393", "12|590123412345" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("parts.csv"), c.bytes);
        CDbConnection connection;
        ASSERT_TRUE(connection.OpenTextFile(path, &c.format)) << connection.LastError().description.toStdString();
        const Table t = ReadTable(connection, QStringLiteral("parts#csv"));
        ASSERT_FALSE(t.columns.isEmpty());
        EXPECT_EQ(t.columns[0], c.column);
        EXPECT_EQ(t.rows, c.rows);
    }

    // A declared symbol reads the other separator as thousands only: a
    // value that is no number of that form is one the column cannot hold.
    QTemporaryDir dir;
    DbTextFormat declared = declaredComma;
    declared.columns = { { QStringLiteral("N"), QStringLiteral("Double"), 0 } };
    const QString path = WriteFile(dir, QStringLiteral("bad.csv"), "N\n1,5\n1.25\n");
    CDbConnection connection;
    ASSERT_TRUE(connection.OpenTextFile(path, &declared)) << connection.LastError().description.toStdString();
    const Table t = ReadTable(connection, QStringLiteral("bad#csv"));
    // "1,5" comes back as written only where the session writes decimals with a comma.
    EXPECT_EQ(t.columns, QStringList { comma ? "N:Double" : "N:Text" });
    EXPECT_EQ(t.rows, QStringList({ comma ? "1.5" : "1,5", "!1.25" }));
    EXPECT_EQ(connection.TextValues().refusedTypes.value(QStringLiteral("n")), QStringLiteral("Double"));

    // The section's key, one of the two separators only.
    for (const auto& [written, symbol] : { std::pair { "DecimalSymbol=,", QChar(',') }, std::pair { "DecimalSymbol=.", QChar('.') },
             std::pair { "DecimalSymbol=;", QChar() }, std::pair { "DecimalSymbol=,,", QChar() } }) {
        WriteFile(dir, QStringLiteral("SCHEMA.INI"), QByteArray("[bad.csv]\r\n") + written + "\r\n");
        EXPECT_EQ(ReadTextFormat(path).decimalSymbol, symbol) << written;
    }
}

// Long codes and prices keep every digit and zero as the file writes them,
// the same in every session: a code beyond what a Long holds, or one written
// with an exponent, is text; only whole numbers that come back as written
// are numbers.
TEST(DbTextReader, LongCodesAndPricesKeepTheirText)
{
    DbTextFormat semicolon = Format(';');
    const struct {
        const char* name;
        QByteArray bytes;
        const char* column;
        QStringList rows;
    } cases[] = {
        { "SSCCs without a leading zero", "SSCC;Pieces\r\n376123450000000018;2\r\n376123450000000025;1\r\n", "SSCC:Text",
            { "376123450000000018|2", "376123450000000025|1" } },
        { "one with a leading zero among them", "SSCC;Pieces\r\n376123450000000018;2\r\n036123450000000019;1\r\n",
            "SSCC:Text", { "376123450000000018|2", "036123450000000019|1" } },
        { "sixteen nines and eighteen digits", "Code;N\r\n9999999999999999;1\r\n123456789012345678;2\r\n", "Code:Text",
            { "9999999999999999|1", "123456789012345678|2" } },
        { "codes written with an exponent", "Code;N\r\n1E5;1\r\n2e3;2\r\n12E4;3\r\n7E1;4\r\n", "Code:Text",
            { "1E5|1", "2e3|2", "12E4|3", "7E1|4" } },
        { "prices with their zeros", "Price;N\r\n2,50;1\r\n12,99;2\r\n", "Price:Text", { "2,50|1", "12,99|2" } },
        { "thousands of a price", "Price;N\r\n12.500;1\r\n1.000;2\r\n", "Price:Text", { "12.500|1", "1.000|2" } },
        { "whole numbers", "Qty;N\r\n12;1\r\n-3;2\r\n2147483647;3\r\n", "Qty:Long", { "12|1", "-3|2", "2147483647|3" } },
        { "a sign and blanks that would not come back", "Qty;N\r\n+12;1\r\n 7 ;2\r\n", "Qty:Text", { "+12|1", " 7 |2" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("export.csv"), c.bytes);
        CDbConnection connection;
        ASSERT_TRUE(connection.OpenTextFile(path, &semicolon)) << connection.LastError().description.toStdString();
        const Table t = ReadTable(connection, QStringLiteral("export#csv"));
        ASSERT_FALSE(t.columns.isEmpty());
        EXPECT_EQ(t.columns[0], QLatin1String(c.column));
        EXPECT_EQ(t.rows, c.rows);
    }
}

// A file's numbers read by its own decimal separator: the one its section
// declares, else the one its numbers show, else the session's; a file whose
// numbers show both reads by neither. Dates, phone numbers and codes show
// nothing.
TEST(DbTextReader, TheFilesOwnDecimalSeparator)
{
    using NumberForms::NumberSource;
    DbTextFormat declaredPoint = Format(';');
    declaredPoint.decimalSymbol = QLatin1Char('.');
    const struct {
        const char* name;
        QByteArray bytes;
        DbTextFormat format;
        NumberSource numbers;
    } cases[] = {
        { "a German price list", "Article;Price;Stock\n1;4,20;1.000\n2;12,99;250\n", Format(';'),
            NumberSource::Written(QLatin1Char(',')) },
        { "an English price list", "Article,Price,Stock\n1,4.20,\"1,000\"\n2,12.99,250\n", Format(),
            NumberSource::Written(QLatin1Char('.')) },
        { "thousands written twice", "N\n\"1.000.000\"\n\"1.250\"\n", Format(), NumberSource::Written(QLatin1Char(',')) },
        { "only numbers that read either way", "N;M\n1.250;12\n2.500;7\n", Format(';'), NumberSource::SourceInSession() },
        { "both separators before decimals", "A;B\n4,20;4.20\n", Format(';'), NumberSource::Undecided() },
        { "dates and phones beside a price", "D;P;Price\n17.12.2026;+49 30 1234567;2,50\n", Format(';'),
            NumberSource::Written(QLatin1Char(',')) },
        { "a number with leading zeros beside a price", "D;P;C;Price\n17.12.2026;+49 30 1234567;+000.555;2,50\n",
            Format(';'), NumberSource::Undecided() },
        { "a declared symbol over what the numbers show", "N;M\n4,20;1\n", declaredPoint,
            NumberSource::Written(QLatin1Char('.')) },
        { "the header line shows nothing", "4.5;x\n4,20;1\n", Format(';'), NumberSource::Written(QLatin1Char(',')) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("list.csv"), c.bytes);
        CDbConnection connection;
        ASSERT_TRUE(connection.OpenTextFile(path, &c.format)) << connection.LastError().description.toStdString();
        EXPECT_EQ(connection.TextValues().numbers.kind, c.numbers.kind);
        EXPECT_EQ(connection.TextValues().numbers.decimal, c.numbers.decimal);
    }
}

// A value that its column's type cannot hold, past the scanned rows or in a
// declared column, no longer stops the file from opening: it is kept as its
// bytes and its column named, so that the records holding one are refused
// where they are used. A number the type cannot hold keeps the column's
// text instead. The same in every session.
TEST(DbTextReader, ValuesTheirColumnCannotHoldAreKeptAndNamed)
{
    DbTextFormat typed = Format();
    typed.columns = { { QStringLiteral("Art"), QStringLiteral("Text"), 0 }, { QStringLiteral("Qty"), QStringLiteral("Long"), 0 } };
    DbTextFormat byte = Format();
    byte.columns = { { QStringLiteral("B"), QStringLiteral("Byte"), 0 } };
    DbTextFormat made = Format();
    made.columns = { { QStringLiteral("Made"), QStringLiteral("DateTime"), 0 } };
    QByteArray pastScan = "Qty\n";
    for (int i = 1; i <= 30; ++i)
        pastScan += QByteArray::number(i) + '\n';
    pastScan += "n/a\n31\n";
    QStringList pastScanRows;
    for (int i = 1; i <= 30; ++i)
        pastScanRows << QString::number(i);
    pastScanRows << "!n/a" << "31";
    const struct {
        const char* name;
        QByteArray bytes;
        DbTextFormat format;
        QStringList columns;
        QStringList rows;
        QStringList refused; // column:type
    } cases[] = {
        { "a word past the 25 scanned rows", pastScan, Format(), { "Qty:Long" }, pastScanRows, { "qty:Long" } },
        { "a word in a declared column", "Art,Qty\nA,1\nB,abc\n", typed, { "Art:Text", "Qty:Long" }, { "A|1", "B|!abc" },
            { "qty:Long" } },
        { "a number beyond its type's range", "B\n256\n", byte, { "B:Text" }, { "256" }, {} },
        { "a number with decimals in a whole-number column", "Art,Qty\nA,1\nB,1.5\nC,x\n", typed,
            { "Art:Text", "Qty:Text" }, { "A|1", "B|1.5", "C|!x" }, { "qty:Long" } },
        { "no date", "Made\n2024-03-01\nsoon\n", made, { "Made:DateTime" }, { "2024-03-01", "!soon" }, { "made:DateTime" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("parts.csv"), c.bytes);
        CDbConnection connection;
        ASSERT_TRUE(connection.OpenTextFile(path, &c.format)) << connection.LastError().description.toStdString();
        const Table t = ReadTable(connection, QStringLiteral("parts#csv"));
        EXPECT_EQ(t.columns, c.columns);
        EXPECT_EQ(t.rows, c.rows);
        QStringList refused;
        const auto& types = connection.TextValues().refusedTypes;
        for (auto it = types.begin(); it != types.end(); ++it)
            refused << it.key() + QLatin1Char(':') + it.value();
        EXPECT_EQ(refused, c.refused);
    }
}

namespace {
// A day's packing list as a warehouse system exports it, through Debian's
// sqlite3 shell: the columns the SELECT names, written as the options say.
QString ExportPackingList(const QString& path, const QStringList& options, const char* columns)
{
    return ExportWithSqliteShell(path, options,
        QStringLiteral("CREATE TABLE p (SSCC, Artikel, Menge, Lager);"
                       "INSERT INTO p VALUES ('376123450000000018', 'Schrauben, M6', 12, 'A-03'),"
                       " ('376123450000000025', 'Muttern', 7, 'B-11');"
                       "SELECT %1 FROM p;")
            .arg(QLatin1String(columns)));
}
}

// A file whose first line names its columns is read by those names: each
// column of the settings reads the file's column of its name, wherever it
// stands, with the settings' type, in the settings' order, the file's other
// columns after them. One whose first line lacks a column of the settings
// (renamed, removed, or the file saved with tabs) is not read, and the
// reader names both lists. A file without a header line is read by position.
// Settings read while the columns are being chosen lend their types by name
// and keep the file's order.
TEST(DbTextReader, ColumnsAreBoundByTheNamesOfTheHeaderLine)
{
    const QStringList semicolons = { "-header", "-csv", "-separator", ";" };
    const QStringList bound = { "SSCC:Text", "Artikel:Text", "Menge:Long" };
    const QStringList boundRows = { "376123450000000018|Schrauben, M6|12", "376123450000000025|Muttern|7" };
    const struct {
        const char* name;
        QStringList options;
        const char* select;
        bool header;
        bool columnsBound;
        QStringList columns;
        QStringList rows;
        QStringList fileColumns; // of a file refused
    } cases[] = {
        { "the file the settings were made for", semicolons, "SSCC, Artikel, Menge", true, true, bound, boundRows, {} },
        { "a column added in front", semicolons, "Lager, SSCC, Artikel, Menge", true, true,
            bound + QStringList { "Lager:Text" },
            { "376123450000000018|Schrauben, M6|12|A-03", "376123450000000025|Muttern|7|B-11" }, {} },
        { "the columns moved, their names in other letters", semicolons, "Menge AS MENGE, Artikel AS artikel, SSCC",
            true, true, bound, boundRows, {} },
        { "a column renamed", semicolons, "SSCC, Artikel, Menge AS Anzahl", true, true, {}, {},
            { "SSCC", "Artikel", "Anzahl" } },
        { "a column removed", semicolons, "SSCC, Artikel", true, true, {}, {}, { "SSCC", "Artikel" } },
        { "saved with tabs", { "-header", "-tabs" }, "SSCC, Artikel, Menge", true, true, {}, {},
            { "SSCC\tArtikel\tMenge" } },
        { "no header line", { "-noheader", "-csv", "-separator", ";" }, "SSCC, Artikel, Menge", false, true, bound,
            boundRows, {} },
        { "columns being chosen", semicolons, "Lager, SSCC, Menge AS Anzahl", true, false,
            { "Lager:Text", "SSCC:Text", "Anzahl:Long" }, { "A-03|376123450000000018|12", "B-11|376123450000000025|7" },
            {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("packing.csv"));
        if (const QString why = ExportPackingList(path, c.options, c.select); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        DbTextFormat format = Format(';', c.header);
        format.columnsBound = c.columnsBound;
        format.columns = { { QStringLiteral("SSCC"), QStringLiteral("Text"), 0 },
            { QStringLiteral("Artikel"), QStringLiteral("Text"), 0 }, { QStringLiteral("Menge"), QStringLiteral("Long"), 0 } };
        CDbConnection connection;
        const bool read = connection.OpenTextFile(path, &format);
        EXPECT_EQ(read, c.fileColumns.isEmpty()) << connection.LastError().description.toStdString();
        if (read) {
            const Table t = ReadTable(connection, QStringLiteral("packing#csv"));
            EXPECT_EQ(t.columns, c.columns);
            EXPECT_EQ(t.rows, c.rows);
            continue;
        }
        const DbTextValues& refused = connection.TextValues();
        EXPECT_EQ(refused.schemaColumns, QStringList({ "SSCC", "Artikel", "Menge" }));
        EXPECT_EQ(refused.fileColumns, c.fileColumns);
        const QString text = connection.LastError().description;
        EXPECT_TRUE(text.contains(path) && text.contains(QStringLiteral("Menge"))) << text.toStdString();
    }
}

// What the first lines of a file show: the delimiter that splits them alike
// into the most columns, and a first line of distinct names above a column of
// numbers, codes or dates, told from files other programs exported.
TEST(DbTextReader, FirstLinesShowTheDelimiterAndAHeaderLine)
{
    const QString rows = QStringLiteral("CREATE TABLE p (Name, Preis, Code, Notiz);"
                                        "INSERT INTO p VALUES ('Schraube', '1,50', '0451', 'lose; je Stück'),"
                                        " ('Mutter', '0,20', '0452', 'Beutel, 100'), ('Scheibe', '0,05', '0453', '');"
                                        "SELECT * FROM p;");
    const QString names = QStringLiteral("CREATE TABLE n (Vorname, Nachname);"
                                         "INSERT INTO n VALUES ('Ada', 'Whitlock'), ('Jonas', 'Berglund');"
                                         "SELECT * FROM n;");
    const struct {
        const char* name;
        QStringList options;
        QString statements;
        char delimiter;
        int header;
    } cases[] = {
        { "semicolons and decimal commas", { "-header", "-csv", "-separator", ";" }, rows, ';', 1 },
        { "commas, quoted where a value holds one", { "-header", "-csv" }, rows, ',', 1 },
        { "tabs", { "-header", "-tabs" }, rows, '\t', 1 },
        { "bars", { "-header", "-list" }, rows, '|', 1 },
        { "no header line", { "-noheader", "-csv", "-separator", ";" }, rows, ';', 0 },
        { "names only: no telling", { "-header", "-csv" }, names, ',', -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        if (const QString why = ExportWithSqliteShell(path, c.options, c.statements); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (const bool whole : { true, false }) {
            // The beginning of a longer file: its last line, cut short, does not count.
            const DbTextLook look = LookAtTextLines(whole ? bytes : bytes + "x", whole);
            EXPECT_EQ(look.delimiter, c.delimiter) << whole;
            EXPECT_EQ(look.header, c.header) << whole;
        }
    }
    EXPECT_EQ(LookAtTextLines("one value a line\nanother\n", true).delimiter, 0);
}

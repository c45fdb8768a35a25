#include <QDir>
#include <QFile>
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
        for (int i = 0; i < q.record().count(); ++i)
            values << (q.value(i).isNull() ? QStringLiteral("~") : q.value(i).toString());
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
        {"bar", "a|b\n1|2.5\n", Format('|'), {"a:Long", "b:Double"}, {"1|2.5"}},
        {"no header", "1,x\n2,y\n", Format(',', false), {"F1:Long", "F2:Text"}, {"1|x", "2|y"}},
        {"OEM bytes", "Gr\x94\xe1" "e\n", Format(',', false, 1), {"F1:Text"}, {QStringLiteral("Größe")}},
        {"ANSI euro", "\x80 5\n", Format(',', false, 0), {"F1:Text"}, {QStringLiteral("€ 5")}},
        {"UTF-8", "Gr\xc3\xb6\xc3\x9f" "e\n", Format(',', false, 2), {"F1:Text"}, {QStringLiteral("Größe")}},
        // The mark rules over the section's character set and is no part of the first name.
        {"UTF-8 mark under OEM", "\xef\xbb\xbfGr\xc3\xb6\xc3\x9f" "e,N\n\xe2\x82\xac,1\n", Format(',', true, 1),
         {QStringLiteral("Größe:Text"), "N:Long"}, {QStringLiteral("€|1")}},
        {"typed columns", "Qty,Price,Made,Ok,Cost\n12,2.5,2024-03-01,True,1.23456\n-3,1e3,2024-03-01 10:20:30,no,\n",
         typed, {"Qty:Long", "Price:Double", "Made:DateTime", "Ok:Bit", "Cost:Currency"},
         {"12|2.5|2024-03-01|1|1.2346", "-3|1000|2024-03-01 10:20:30|0|~"}},
        {"guessed types", "I,D,T,S,Z\n1,1.5,2024-01-02,abc,007\n2,2,2024-01-03 10:00:00,3,010\n", Format(),
         {"I:Long", "D:Double", "T:DateTime", "S:Text", "Z:Text"},
         {"1|1.5|2024-01-02|abc|007", "2|2|2024-01-03 10:00:00|3|010"}},
        {"blank lines and a stray quote", "A,B\n\n   \nx\"y,2\n\n", Format(), {"A:Text", "B:Long"}, {"x\"y|2"}},
        {"more values than names", "A\n1,2\n", Format(), {"A:Long", "F2:Long"}, {"1|2"}},
        {"empty values, quoted and not", "A,B,C\n,\"\",x\n", Format(), {"A:Text", "B:Text", "C:Text"}, {"~||x"}},
        {"Col entries name the columns, the one beyond the file is ignored", "a1,5,2.5\n", synonyms,
         {"Art No:Text", "N:Short", "Extra:Double"}, {"a1|5|2.5"}},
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
    DbTextFormat twoRows = Format();
    twoRows.maxScanRows = 2;
    DbTextFormat typed = Format();
    typed.columns = {{QStringLiteral("Art"), QStringLiteral("Text"), 0}, {QStringLiteral("Qty"), QStringLiteral("Long"), 0}};
    DbTextFormat byte = Format();
    byte.columns = {{QStringLiteral("B"), QStringLiteral("Byte"), 0}};
    struct Case {
        const char* name;
        QByteArray bytes;
        DbTextFormat format;
        QStringList parts; // what the error must name
    } cases[] = {
        {"a later value of a guessed number", "N\n1\n2\nx\n", twoRows, {"line 4", "column 1 (N)", "\"x\"", "Long"}},
        {"a typed value", "Art,Qty\nA,1\nB,abc\n", typed, {"line 3", "column 2 (Qty)", "\"abc\"", "Long"}},
        {"a value beyond its type's range", "B\n256\n", byte, {"line 2", "\"256\"", "Byte"}},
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

// A number is read as the program reads a typed one, under the session's
// decimal separator: where it reads two ways ("1,250" under '.'), its column,
// declared or guessed, keeps the file's text, and a later value past the
// scanned rows does so too. A declared decimal symbol reads every number one
// way; codes with leading zeros and long article numbers keep their digits.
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
            Format(), "N:Double", { "0.45", "1.25" } },
        { "three digits after the other separator", "N\n" + q("0" + other + "450") + "\n" + q("1" + other + "250") + "\n",
            Format(), "N:Text", { "0" + other + "450", "1" + other + "250" } },
        { "the other separator before two digits", "N\n" + q("1" + other + "07") + "\n", Format(), "N:Double", { "1.07" } },
        { "thousands in groups", "N\n" + q("1" + other + "250" + other + "000") + "\n" + q("2" + other + "500" + own + "5") + "\n",
            Format(), "N:Double", { "1250000", "2500.5" } },
        { "a later value that reads two ways", "N\n1\n2\n" + q("1" + other + "250") + "\n", twoRows, "N:Text",
            { "1", "2", "1" + other + "250" } },
        { "a declared type", "N\n0.5\n" + q("1" + other + "250") + "\n", typed, "N:Text", { "0.5", "1" + other + "250" } },
        { "a declared whole number", "N\n" + q("1" + other + "250") + "\n7\n", typedLong, "N:Text", { "1" + other + "250", "7" } },
        { "a declared comma", "N\n0,450\n1.250,5\n2\n", declaredComma, "N:Double", { "0.45", "1250.5", "2" } },
        { "a declared point", "N\n0.450\n1,250.5\n1,250\n", declaredPoint, "N:Double", { "0.45", "1250.5", "1250" } },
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
    // value that is no number of that form is refused as any other.
    QTemporaryDir dir;
    DbTextFormat declared = declaredComma;
    declared.columns = { { QStringLiteral("N"), QStringLiteral("Double"), 0 } };
    const QString path = WriteFile(dir, QStringLiteral("bad.csv"), "N\n1,5\n1.25\n");
    CDbConnection connection;
    EXPECT_FALSE(connection.OpenTextFile(path, &declared));
    EXPECT_TRUE(connection.LastError().description.contains(QStringLiteral("\"1.25\""))) << connection.LastError().description.toStdString();

    // The section's key, one of the two separators only.
    for (const auto& [written, symbol] : { std::pair { "DecimalSymbol=,", QChar(',') }, std::pair { "DecimalSymbol=.", QChar('.') },
             std::pair { "DecimalSymbol=;", QChar() }, std::pair { "DecimalSymbol=,,", QChar() } }) {
        WriteFile(dir, QStringLiteral("SCHEMA.INI"), QByteArray("[bad.csv]\r\n") + written + "\r\n");
        EXPECT_EQ(ReadTextFormat(path).decimalSymbol, symbol) << written;
    }
}

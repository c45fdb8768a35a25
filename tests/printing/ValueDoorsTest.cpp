// A value reaches the label as its source holds it, through every door: the
// kinds of data source, the column types a source gives its values, how it
// holds each (a text, a whole number, a double, a number cell), the
// character filters and number formats a text is set up with, a calculation
// over it, the records' copies, a GS1 field, and the session's decimal
// separator. Each case below is a small source of a kind that showed a value
// turning into another, beside its control (the same values where they
// printed right); every record of each is printed through Print All Records
// into files under every set-up (a text set up on its form as the designer
// sets it up), the copies also record by record as Print prints the record
// shown, and each job is held against the one meaning the table of meanings
// gives (tests/data/value-meanings.tsv, through tests/common/ValueDoors.h).
// The fuzz target fuzz_value_doors runs the same harness over sources its
// input makes.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "design/Tab.h"
#include "design/TextView.h"
#include "tests/common/PostgresTestServer.h"
#include "tests/common/TestSupport.h"
#include "tests/common/ValueDoors.h"
#include "tests/design/DesignTestSupport.h"
#include "tests/printing/RecordJobFixture.h"

namespace vd = valuedoors;
using vd::Written;

namespace
{
vd::Value WithExponent(const char* whole, char letter, char sign, int exponent, const char* decimals = "", char numberSign = 0)
{
    vd::NumberParts parts;
    parts.sign = numberSign;
    parts.whole = whole;
    parts.decimals = decimals;
    parts.exponent = true;
    parts.exponentLetter = letter;
    parts.exponentSign = sign;
    parts.exponentValue = exponent;
    return vd::Value::Number(parts);
}

vd::Value Stored(vd::Value value, vd::Value::Store store)
{
    value.store = store;
    return value;
}

QString LongIngredients()
{
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("Zutat %1, ").arg(i);
    return text + QStringLiteral("Ende");
}

struct DoorCase {
    QString name;
    vd::Source source;
    // The GS1 fields its values print in.
    QStringList gs1 = { QStringLiteral("00") };
};

vd::Source TextFile(std::vector<vd::Value> values, QChar decimal = u'.', const QString& type = QString())
{
    vd::Source source;
    source.kind = vd::Kind::kText;
    source.values = std::move(values);
    source.decimal = decimal;
    source.columnType = type;
    return source;
}

vd::Source FileOf(vd::Kind kind, std::vector<vd::Value> values, QChar decimal = u'.')
{
    vd::Source source;
    source.kind = kind;
    source.values = std::move(values);
    source.decimal = decimal;
    return source;
}

template <class F> vd::Source Changed(vd::Source source, F change)
{
    change(source);
    return source;
}

// The records' copies are the source's first field.
void CopiesFirst(vd::Source& source)
{
    source.copiesFirst = true;
}

// German prices as a price list holds them: grouped, plain, negative, a
// thousand without decimals.
std::vector<vd::Value> GermanPrices()
{
    const QChar comma = u',';
    return { Written("1250", "00", comma, u'.'), Written("2", "50", comma), Written("19", "99", comma),
        Written("1", "25", comma, QChar(), '-'), Written("1000", "", comma, u'.') };
}

// The cases, each beside its control.
std::vector<DoorCase> DoorCases()
{
    const QChar comma = u',';
    const QChar nbsp(vd::kNoBreakSpace);
    const QChar narrow(vd::kNarrowNoBreakSpace);
    const std::vector<vd::Value> codes { Written("00123"), Written("0451"), Written("12", "50", comma) };
    const std::vector<vd::Value> longAndCodes { vd::Value::Text(LongIngredients()), Written("00123"), Written("0451") };
    const std::vector<vd::Value> german { Written("1000", "", comma, u'.', 0, QStringLiteral(" EUR")),
        Written("12", "50", comma), Written("1", "5", comma, QChar(), 0, QStringLiteral(" kg")), Written("1", "25", comma, QChar(), '-') };
    const std::vector<vd::Value> prices = GermanPrices();
    const std::vector<vd::Value> englishPrices { Written("1250", "00", u'.', u','), Written("2", "50"), Written("19", "99"),
        Written("1", "25", u'.', QChar(), '-'), Written("1000", "", u'.', u',') };
    std::vector<DoorCase> cases {
        // A Memo or LongChar column, or a value over 255 characters, keeps
        // its codes' leading zeros, as a Text column does.
        { "a Memo column", TextFile(codes, comma, QStringLiteral("Memo")) },
        { "a LongChar column", TextFile(codes, comma, QStringLiteral("LongChar")) },
        { "control: a Text column", TextFile(codes, comma, QStringLiteral("Text")) },
        { "a column with a value over 255 characters", TextFile(longAndCodes) },
        { "control: a column of short values", TextFile({ Written("00123"), Written("0451") }) },
        { "a workbook's text cells with one over 255 characters", FileOf(vd::Kind::kWorkbook, longAndCodes) },
        { "control: a workbook's short text cells", FileOf(vd::Kind::kWorkbook, { Written("00123"), Written("0451") }) },
        // A header that gained a column before the values.
        { "a header that gained a column", Changed(TextFile(codes, comma, QStringLiteral("Text")), [](vd::Source& s) { s.gainedColumn = true; }) },
        // German numbers with units, signs and group marks, in a file that
        // shows its decimal comma, under every filter and format.
        { "a German price list", Changed(TextFile(german, comma), [&](vd::Source& s) { s.evidence = comma; }) },
        { "a German price list that declares its comma",
            Changed(TextFile(german, comma), [](vd::Source& s) { s.declareDecimal = true; }) },
        { "blanks and apostrophes between thousands",
            Changed(TextFile({ Written("1250", "00", comma, u' '), Written("2675", "50", comma, nbsp), Written("3500", "", comma, narrow),
                          Written("1250", "5", u'.', u'\'') },
                     comma),
                [&](vd::Source& s) { s.evidence = comma; }) },
        // Leading zeros after a sign leave a number the number it is, and its
        // separator the decimal one that the column shows.
        { "signed numbers with leading zeros beside a German price",
            TextFile({ Written("000", "555", u'.', QChar(), '+'), Written("0953", "5", comma, QChar(), '+'), Written("2", "50", comma) }, comma) },
        { "an exponent in a column that a number with leading zeros shows its point",
            TextFile({ Written("000", "555", u'.', QChar(), '+'), WithExponent("45", 'E', '+', 0, "789", '-') }) },
        // Long codes and exponents in a text file.
        { "long codes and exponents",
            TextFile({ Written("376123450000000018"), Written("89490200001234567890"), WithExponent("4", 'E', '+', 1),
                WithExponent("1", 'e', 0, 5) }) },
        // A dBASE N(20,0) field holds 20 digits; the control holds the same
        // codes as characters.
        { "a dBASE N field of 20 digits", Changed(FileOf(vd::Kind::kDbase, { Written("89490200001234567890"), Written("376123450000000018"), Written("12") }),
                                               [](vd::Source& s) { s.dbaseType = 'N'; }) },
        { "control: a dBASE C field", FileOf(vd::Kind::kDbase, { Written("89490200001234567890"), Written("376123450000000018"), Written("12") }) },
        { "a dBASE memo field", Changed(FileOf(vd::Kind::kDbase, { vd::Value::Text(LongIngredients()), Written("00123") }), [](vd::Source& s) { s.dbaseType = 'M'; }) },
        { "a dBASE F field", Changed(FileOf(vd::Kind::kDbase, { Written("2", "5"), Written("1250", "75"), Written("1", "25", u'.', QChar(), '-') }),
                                 [](vd::Source& s) { s.dbaseType = 'F'; }) },
        // German prices in every field that holds texts read as a text
        // file's are: a dBASE C and M field, an SQLite TEXT column, a
        // workbook's text cells; the control is the text file.
        { "German prices in a dBASE C field", FileOf(vd::Kind::kDbase, prices, comma) },
        { "German prices in a dBASE memo field", Changed(FileOf(vd::Kind::kDbase, prices, comma), [](vd::Source& s) { s.dbaseType = 'M'; }) },
        { "German prices in an SQLite TEXT column", Changed(FileOf(vd::Kind::kSqlite, prices, comma), [](vd::Source& s) { s.numberCells = false; }) },
        { "German prices in a workbook's text cells", Changed(FileOf(vd::Kind::kWorkbook, prices, comma), [](vd::Source& s) { s.numberCells = false; }) },
        { "control: German prices in a text file", TextFile(prices, comma) },
        { "English prices in a dBASE C field", FileOf(vd::Kind::kDbase, englishPrices) },
        { "control: English prices in a text file", TextFile(englishPrices) },
        { "English prices in a workbook's text cells", Changed(FileOf(vd::Kind::kWorkbook, englishPrices), [](vd::Source& s) { s.numberCells = false; }) },
        // A column of a dBASE C field that shows no separator of its own reads
        // by the one its table's other text columns show.
        { "a dBASE C field beside a German reference", Changed(FileOf(vd::Kind::kDbase, { Written("1250", "", comma, u'.'), Written("12") }, comma),
                                                         [&](vd::Source& s) { s.evidence = comma; }) },
        { "control: a text file beside a German reference", Changed(TextFile({ Written("1250", "", comma, u'.'), Written("12") }, comma),
                                                                [&](vd::Source& s) { s.evidence = comma; }) },
        // A number written with a no-break space between its groups, in a
        // UTF-8 file whose SCHEMA.INI says ANSI: "1Â 250,00" is no number;
        // the control is the file read as UTF-8.
        { "a UTF-8 file read as ANSI", Changed(TextFile({ Written("1250", "00", comma, nbsp), Written("2", "50", comma) }, comma),
                                           [](vd::Source& s) { s.ansiSchema = true; }) },
        { "control: the UTF-8 file read as UTF-8", TextFile({ Written("1250", "00", comma, nbsp), Written("2", "50", comma) }, comma) },
        // A unit is a unit only where it holds no digit; a minus zero is
        // zero, and a number below zero that a format rounds to zero keeps
        // its minus, as a decimal library writes it.
        { "units with a digit", TextFile({ Written("12", "", u'.', QChar(), 0, QStringLiteral(" m2")), Written("3", "5", u'.', QChar(), 0, QStringLiteral(" x 2")) }) },
        { "control: units without a digit", TextFile({ Written("12", "", u'.', QChar(), 0, QStringLiteral(" kg")), Written("3", "5", u'.', QChar(), 0, QStringLiteral(" EUR")) }) },
        { "a minus zero", TextFile({ Written("0", "00", comma, QChar(), '-'), Written("0", "", comma, QChar(), '-'), Written("0", "0004", comma, QChar(), '-') }, comma) },
        { "control: a zero", TextFile({ Written("0", "00", comma), Written("0", "", comma) }, comma) },
        { "a workbook's minus zero cells", FileOf(vd::Kind::kWorkbook, { Written("0", "", u'.', QChar(), '-'), WithExponent("0", 'E', 0, 0, "0"), Written("0", "0", u'.', QChar(), '-') }) },
        // A typed number column that keeps the file's text reads by the
        // separator the file's other columns show, a reference quoted where
        // the file's delimiter is its decimal comma.
        { "a Double column beside a German reference",
            Changed(TextFile({ Written("1", "367", u'.', QChar(), '+'), vd::Value::Stamp(QDate(2026, 3, 4), QTime(19, 0), true, std::nullopt) }, u'.',
                        QStringLiteral("Double")),
                [&](vd::Source& s) {
                    s.evidence = comma;
                    s.delimiter = ',';
                }) },
        // A workbook's number cells, and its text cells as the control; a
        // column that mixes number cells and text cells is read cell by cell.
        { "a workbook's number cells", FileOf(vd::Kind::kWorkbook, { Written("123456789012345000"), Written("12345"), Written("2", "5") }) },
        { "control: a workbook's text cells",
            Changed(FileOf(vd::Kind::kWorkbook, { Written("123456789012345000"), Written("12345"), Written("2", "5") }),
                [](vd::Source& s) { s.numberCells = false; }) },
        { "a workbook column of a number cell beside a text",
            FileOf(vd::Kind::kWorkbook, { Written("3", "839", u'.', QChar(), '-'), vd::Value::Text(QStringLiteral("n/a")) }) },
        { "control: a workbook column of number cells", FileOf(vd::Kind::kWorkbook, { Written("3", "839", u'.', QChar(), '-'), Written("12") }) },
        { "a workbook's number cells of many decimals",
            FileOf(vd::Kind::kWorkbook, { Written("115", "533"), Written("3", "3333333"), WithExponent("8", 'e', '-', 9, "44") }) },
        { "a workbook's computed number cells",
            FileOf(vd::Kind::kWorkbook, { [] { vd::Value v = Written("0", "3"); v.cellDouble = true; return v; }(),
                                             [] { vd::Value v = Written("1", "1"); v.cellDouble = true; return v; }() }) },
        // An SQLite file's columns: a value's storage class decides.
        { "an SQLite text column", Changed(FileOf(vd::Kind::kSqlite, german, comma), [](vd::Source& s) { s.numberCells = false; }) },
        { "an SQLite whole column", Changed(FileOf(vd::Kind::kSqlite, { Written("376123450000000018"), Written("12"), Written("7", "", u'.', QChar(), '-') }),
                                        [](vd::Source& s) { s.sqlType = QStringLiteral("INTEGER"); }) },
        { "texts in an SQLite file's columns of numbers and dates",
            Changed(FileOf(vd::Kind::kSqlite, { vd::Value::Text(QStringLiteral("Y13506")), vd::Value::Date(QDate(2026, 12, 17), true),
                                                  Written("0", "75453", comma, QChar(), 0, QStringLiteral(" %")), Written("2", "5") }),
                [](vd::Source& s) { s.sqlType = QStringLiteral("REAL"); }) },
        { "texts in an SQLite file's column of decimals",
            Changed(FileOf(vd::Kind::kSqlite, { vd::Value::Date(QDate(2026, 1, 2), true), Written("0", "75453", comma, QChar(), 0, QStringLiteral(" %")),
                                                  Written("00123"), Written("12", "5") }),
                [](vd::Source& s) { s.sqlType = QStringLiteral("NUMERIC"); }) },
        { "texts and numbers in an SQLite file's column of dates",
            Changed(FileOf(vd::Kind::kSqlite, { vd::Value::Date(QDate(2026, 12, 17), true), vd::Value::Date(QDate(2026, 12, 17), false),
                                                  Written("2", "5"), Written("12") }),
                [](vd::Source& s) { s.sqlType = QStringLiteral("DATE"); }) },
        { "dates and times in an SQLite DATETIME column",
            Changed(FileOf(vd::Kind::kSqlite, { vd::Value::Date(QDate(2026, 12, 17), false), vd::Value::Stamp(QDate(2026, 12, 17), QTime(10, 30), false, 60),
                                                  vd::Value::Stamp(QDate(2026, 12, 17), QTime(10, 30), true, -300),
                                                  vd::Value::Stamp(QDate(2026, 12, 17), QTime(23, 30), false, std::nullopt),
                                                  vd::Value::Date(QDate(2026, 7, 5), true) }),
                [](vd::Source& s) { s.sqlType = QStringLiteral("DATETIME"); }) },
        { "numbers in an SQLite file's column without a type",
            Changed(FileOf(vd::Kind::kSqlite, { Written("1051", "400774"), Written("12"), vd::Value::Text(QStringLiteral("abc")) }),
                [](vd::Source& s) { s.sqlType = QString(); }) },
        { "doubles of six and more decimals in an SQLite REAL column",
            Changed(FileOf(vd::Kind::kSqlite, { Stored(WithExponent("4", 'e', '-', 9, "7"), vd::Value::kStoreReal),
                                                  Stored(Written("0", "1234567"), vd::Value::kStoreReal),
                                                  Stored(Written("1051", "400774"), vd::Value::kStoreReal) }),
                [](vd::Source& s) { s.sqlType = QStringLiteral("REAL"); }) },
        { "an SQLite real column", Changed(FileOf(vd::Kind::kSqlite, { Written("2", "5"), Written("1250", "75"), Written("12345") }),
                                       [](vd::Source& s) { s.sqlType = QStringLiteral("REAL"); }) },
        { "numbers of every storage class in an SQLite TEXT column",
            FileOf(vd::Kind::kSqlite, { Stored(Written("2", "5"), vd::Value::kStoreReal), Stored(Written("12"), vd::Value::kStoreInteger),
                                          Stored(WithExponent("4", 'e', '-', 9, "7"), vd::Value::kStoreReal),
                                          Stored(Written("3", "00"), vd::Value::kStoreText) }) },
        // Copies in the first field, written with an exponent, with
        // thousands, with decimals, as no number.
        { "copies in a German file's first field",
            Changed(TextFile({ WithExponent("4", 'E', '+', 1), Written("1000", "", comma, u'.'), Written("12"), Written("2", "5", comma),
                                 Written("0"), vd::Value::Text(QStringLiteral("abc")), vd::Value::Empty(), Written("3", "", comma, QChar(), 0, QStringLiteral(" boxes")) },
                        comma),
                [&](vd::Source& s) {
                    s.copiesFirst = true;
                    s.evidence = comma;
                }) },
        { "copies in a workbook's first field",
            Changed(FileOf(vd::Kind::kWorkbook, { Written("40"), Written("12"), WithExponent("4", 'E', '+', 1), Written("2", "5") }), CopiesFirst) },
        // Copies of German and English files in the fields that hold texts:
        // "77,777" and "77.777" are no whole count, "3,00" and "3.00" are 3,
        // "1.000" of a German file is 1000; the controls are text files.
        { "German copies in a dBASE C field", Changed(FileOf(vd::Kind::kDbase, { Written("77", "777", comma), Written("1000", "", comma, u'.'),
                                                                                    Written("3", "00", comma), Written("2", "50", comma) }, comma), CopiesFirst) },
        { "control: German copies in a text file", Changed(TextFile({ Written("77", "777", comma), Written("1000", "", comma, u'.'),
                                                                          Written("3", "00", comma), Written("2", "50", comma) }, comma), CopiesFirst) },
        { "English copies in an SQLite TEXT column",
            Changed(FileOf(vd::Kind::kSqlite, { Written("3", "00"), Written("77", "777"), Written("12") }), [](vd::Source& s) {
                s.copiesFirst = true;
                s.numberCells = false;
            }) },
        { "German copies in an SQLite TEXT column",
            Changed(FileOf(vd::Kind::kSqlite, { Written("3", "00", comma), Written("77", "777", comma), Written("12") }, comma), [](vd::Source& s) {
                s.copiesFirst = true;
                s.numberCells = false;
            }) },
        { "control: English copies in a text file", Changed(TextFile({ Written("3", "00"), Written("77", "777"), Written("12") }), CopiesFirst) },
        // Copies in a workbook's text cells that show no separator read as
        // the session's typing reads a number: "20.471" is no whole count.
        { "copies in a workbook's text cells read in the session",
            Changed(FileOf(vd::Kind::kWorkbook, { Written("20", "471"), Written("280229"), vd::Value::Date(QDate(2026, 1, 1), false), Written("12") }),
                [](vd::Source& s) {
                    s.copiesFirst = true;
                    s.numberCells = false;
                }) },
        // Copies that print nothing: none, 0, below 0, a date; the control 2.
        { "copies that print nothing", Changed(TextFile({ vd::Value::Empty(), Written("0"), Written("2", "", u'.', QChar(), '-'),
                                                            vd::Value::Date(QDate(2026, 7, 5), false), Written("2") }), CopiesFirst) },
        // Copies from a value their Date column does not take are no count,
        // whatever digits they hold; the control 2.
        { "copies a Date column refuses", Changed(TextFile({ Written("20261"), Written("2") }, u'.', QStringLiteral("Date")), CopiesFirst) },
        // A date or a time a text file's column holds as one prints its day
        // and its own wall time in the session's form; a column only guessed
        // to hold dates holds texts.
        { "dates and times with offsets in a DateTime column",
            TextFile({ vd::Value::Stamp(QDate(2026, 12, 17), QTime(10, 30), true, 60), vd::Value::Stamp(QDate(2026, 12, 17), QTime(10, 30), true, -300),
                         vd::Value::Stamp(QDate(2026, 12, 17), QTime(23, 30), false, std::nullopt), vd::Value::Date(QDate(2026, 7, 5), false) },
                u'.', QStringLiteral("DateTime")) },
        { "dates in a column only guessed to hold them",
            TextFile({ vd::Value::Date(QDate(2026, 12, 17), false), vd::Value::Date(QDate(2026, 7, 5), false),
                vd::Value::Stamp(QDate(2026, 1, 2), QTime(0, 0, 2), true, std::nullopt) }) },
        { "dates with their times in a Date column",
            TextFile({ vd::Value::Stamp(QDate(2026, 4, 4), QTime(0, 0, 1), false, std::nullopt), vd::Value::Date(QDate(2026, 12, 17), false),
                         vd::Value::Stamp(QDate(2026, 12, 17), QTime(8, 15), true, 330) },
                u'.', QStringLiteral("Date")) },
        { "a midnight given and a day alone in a DateTime column",
            TextFile({ vd::Value::Stamp(QDate(2026, 1, 1), QTime(0, 0), false, std::nullopt), vd::Value::Date(QDate(2026, 1, 1), false),
                         vd::Value::Stamp(QDate(2026, 1, 1), QTime(0, 0), true, std::nullopt) },
                u'.', QStringLiteral("DateTime")) },
        { "a midnight given and a day alone in an SQLite DATETIME column",
            Changed(FileOf(vd::Kind::kSqlite, { vd::Value::Stamp(QDate(2026, 1, 1), QTime(0, 0), false, std::nullopt), vd::Value::Date(QDate(2026, 1, 1), false) }),
                [](vd::Source& s) { s.sqlType = QStringLiteral("DATETIME"); }) },
        { "a midnight given in an SQLite DATE column",
            Changed(FileOf(vd::Kind::kSqlite, { vd::Value::Stamp(QDate(2026, 1, 1), QTime(0, 0), false, std::nullopt), vd::Value::Date(QDate(2026, 1, 1), false) }),
                [](vd::Source& s) { s.sqlType = QStringLiteral("DATE"); }) },
        { "dates in a Date column", TextFile({ vd::Value::Date(QDate(2026, 12, 17), false), vd::Value::Date(QDate(2026, 7, 5), false) }, u'.', QStringLiteral("Date")) },
        { "control: dates and times in a column without a type",
            TextFile({ vd::Value::Stamp(QDate(2026, 12, 17), QTime(10, 30), true, 60), vd::Value::Date(QDate(2026, 12, 17), false),
                vd::Value::Date(QDate(2026, 12, 17), true) }) },
        // Calculations over long codes and long prices compute exactly; the
        // control holds prices of ordinary size.
        { "calculations over long codes and prices",
            TextFile({ Written("376123450000000016"), Written("12345678901234567890"), Written("1234567890", "123456789") }) },
        { "calculations over an SQLite whole column", Changed(FileOf(vd::Kind::kSqlite, { Written("376123450000000016"), Written("12") }),
                                                          [](vd::Source& s) { s.sqlType = QStringLiteral("INTEGER"); }) },
        { "control: calculations over prices", TextFile({ Written("19", "99"), Written("2", "5"), Written("1", "25", u'.', QChar(), '-') }) },
        { "calculations over German prices in a dBASE C field", FileOf(vd::Kind::kDbase, prices, comma) },
        // GS1 fields: SSCCs and GTINs with right and wrong check digits, a
        // GTIN with more digits than it holds, dates that exist and that do
        // not, an empty record after a refused one.
        { "GS1 fields",
            TextFile({ Written("376123450000000016"), Written("376123450000000017"), Written("04012345123456"), Written("04012345123457"),
                Written("40123451234560123456"), Written("261231"), Written("261332"), Written("260231"), vd::Value::Empty(),
                Written("260200") }),
            { QStringLiteral("00"), QStringLiteral("01"), QStringLiteral("17") } },
        { "control: SSCCs and what is none",
            TextFile({ Written("376123450000000016"), Written("036123450000000019"), vd::Value::Date(QDate(2026, 12, 17), true),
                Written("0123456781234567") }) },
    };
    // Every type a SCHEMA.INI gives a column, over codes, prices, a word and
    // a date: a value its type cannot hold may refuse its record, any other
    // prints as the table says.
    static const char* const types[] = { "Text", "Char", "Long", "Integer", "Short", "Byte", "Double", "Float", "Single",
        "Currency", "Decimal", "Date", "DateTime", "Bit" };
    for (const char* type : types) {
        cases.push_back({ QStringLiteral("a SCHEMA.INI column of type ") + QLatin1String(type),
            Changed(TextFile({ Written("00123"), Written("12", "50", comma), Written("42"), Written("1", "", comma, QChar(), '-'),
                                 vd::Value::Text(QStringLiteral("abc")), vd::Value::Date(QDate(2026, 12, 17), true) },
                        comma, QLatin1String(type)),
                [&](vd::Source& s) { s.evidence = comma; }) });
    }
    return cases;
}

// PostgreSQL through ODBC: text columns read as text files, numbers as held.
std::vector<DoorCase> PostgresCases()
{
    const QChar comma = u',';
    const std::vector<vd::Value> prices = GermanPrices();
    const auto typed = [](const char* type) { return [type](vd::Source& s) { s.pgType = QLatin1String(type); }; };
    return {
        { "German prices in a PostgreSQL text column", FileOf(vd::Kind::kPostgres, prices, comma) },
        { "numbers in a PostgreSQL numeric column",
            Changed(FileOf(vd::Kind::kPostgres, { Written("1250", "00"), Written("376123450000000016"), Written("0", "1234567"), Written("1", "25", u'.', QChar(), '-') }),
                typed("numeric")) },
        { "doubles in a PostgreSQL double column",
            Changed(FileOf(vd::Kind::kPostgres, { WithExponent("4", 'e', '-', 9, "7"), Written("0", "1234567"), Written("2", "5") }), typed("float8")) },
        { "English copies in a PostgreSQL text column",
            Changed(FileOf(vd::Kind::kPostgres, { Written("3", "00"), Written("77", "777"), Written("12") }), CopiesFirst) },
        { "German copies in a PostgreSQL text column",
            Changed(FileOf(vd::Kind::kPostgres, { Written("3", "00", comma), Written("77", "777", comma), Written("12") }, comma), CopiesFirst) },
        { "dates in a PostgreSQL date column", Changed(FileOf(vd::Kind::kPostgres, { vd::Value::Date(QDate(2026, 12, 17), false) }), typed("date")) },
        { "times in a PostgreSQL timestamp column",
            Changed(FileOf(vd::Kind::kPostgres, { vd::Value::Stamp(QDate(2026, 12, 17), QTime(10, 30), false, std::nullopt) }), typed("timestamp")) },
    };
}

class ValueDoors : public RecordJobTest
{
public:
    void TearDown() override
    {
        m_form.reset();
        RecordJobTest::TearDown();
    }

    // The text set up on its form as the designer sets it up: the format
    // chosen (which sets the filter), its decimals and unit typed; without a
    // format the filter chosen and its allowed characters typed.
    void SetUpOnForm(CText& text, const vd::Setup& setup)
    {
        m_form = std::make_unique<CTextView>();
        OpenForm(m_form.get(), &text);
        m_form->Tab()->setCurrentIndex(1);
        ChooseEntry(m_form->findChild<QComboBox*>(QStringLiteral("1162")), setup.format);
        if (setup.format == 0) {
            ChooseEntry(m_form->findChild<QComboBox*>(QStringLiteral("1076")), setup.filter);
            if (setup.filter == 4)
                TypeOver(m_form->findChild<QLineEdit*>(QStringLiteral("1271")), setup.allowed);
        } else {
            auto* decimals = m_form->findChild<QSpinBox*>(QStringLiteral("1646"));
            TypeOver(decimals, QString::number(setup.decimals));
            QTest::keyClick(decimals, Qt::Key_Return);
            TypeOverOrClear(m_form->findChild<QLineEdit*>(QStringLiteral("1054")), setup.unit);
        }
        m_form.reset();
        EXPECT_EQ(text.m_numberFormat, setup.format);
        EXPECT_EQ(text.m_charFilter, setup.format != 0 ? 5 : setup.filter) << "a number format sets the filter to numbers";
        EXPECT_EQ(text.m_decimals, setup.format != 0 ? setup.decimals : text.m_decimals);
        EXPECT_EQ(text.m_unitSymbol, setup.unit);
        EXPECT_EQ(text.m_allowedChars, setup.allowed);
    }

    // Every case printed under every set-up; what broke the rule, one line
    // each.
    QStringList Broken()
    {
        const QChar session = QLocale::system().decimalPoint().at(0);
        std::vector<DoorCase> cases = DoorCases();
        QString skip;
        QString error;
        PostgresTestServer* server = PostgresTestServer::Get(&skip, &error);
        if (server) {
            vd::SetPostgres({ [server](const QString& database, const QString& sql, QString* why) {
                                 return server->CreateDatabase(database, sql, why);
                             },
                [server](const QString& database, const QString& sql, bool* ok) {
                    QString why;
                    const QString out = server->Psql(database, sql, ok, &why);
                    return *ok ? out : why;
                },
                [server](const QString& database) { return server->ConnectionString(database); } });
            for (DoorCase& c : PostgresCases())
                cases.push_back(c);
        } else if (skip.isEmpty()) {
            ADD_FAILURE() << "the PostgreSQL server did not start: " << error.toStdString();
        }
        QStringList broken;
        int n = 0;
        for (const DoorCase& c : cases) {
            const QString folder = m_dir.filePath(QStringLiteral("case%1").arg(n++));
            QDir().mkpath(folder);
            std::vector<vd::Held> held;
            QString why;
            const QString path = vd::WriteSource(c.source, folder, &why, &held);
            if (path.isEmpty()) {
                broken << QStringLiteral("%1: not written: %2").arg(c.name, why);
                continue;
            }
            const QString linked = vd::LinkSource(c.source, path);
            if (!linked.isEmpty()) {
                broken << QStringLiteral("%1: %2").arg(c.name, linked);
                continue;
            }
            std::vector<vd::Setup> setups = vd::DesignerSetups();
            if (c.source.copiesFirst)
                setups.push_back(vd::CopiesSetup());
            for (const QString& ai : c.gs1)
                setups.push_back(vd::Gs1Setup(ai));
            setups.push_back(vd::CalculationSetup('+'));
            setups.push_back(vd::CalculationSetup('*'));
            const auto check = [&](const vd::Setup& setup, const std::vector<vd::Outcome>& outcomes) {
                for (int r = 0; r < int(outcomes.size()); ++r) {
                    const QString wrong = vd::Check(c.source, held, r, setup, session, outcomes[size_t(r)]);
                    if (!wrong.isEmpty())
                        broken << c.name + QStringLiteral(": ") + wrong;
                }
            };
            for (const vd::Setup& setup : setups) {
                const bool designer = !setup.copies && setup.gs1.isEmpty() && !setup.calculation;
                check(setup,
                    vd::PrintAllRecords(c.source, setup, m_doc, folder, nullptr,
                        designer ? std::function<void(CText&)>([&](CText& text) { SetUpOnForm(text, setup); })
                                 : std::function<void(CText&)>()));
                // Print of the record shown takes its copies as the run over
                // records does.
                if (setup.copies)
                    check(setup, vd::PrintEachRecord(c.source, setup, m_doc, folder, nullptr));
            }
        }
        return broken;
    }

    std::unique_ptr<CTextView> m_form;
};

// The children's machine is not where the times were written, so that a
// time converted into its zone shows.
const QString kChildZone = QStringLiteral("America/New_York");
} // namespace

TEST_F(ValueDoors, DISABLED_InTheSession)
{
    const QStringList broken = Broken();
    EXPECT_TRUE(broken.isEmpty()) << broken.size() << " records printed otherwise:\n"
                                  << broken.join(QLatin1Char('\n')).toStdString();
}

// The cases in sessions whose locales come from LANG: the tests above run in
// a child of their own.
TEST(ValueDoorsTest, InACSession)
{
    EXPECT_TRUE(PassInSession(QStringLiteral("C.UTF-8"), QStringLiteral("ValueDoors.DISABLED_InTheSession"), kChildZone));
}

TEST(ValueDoorsTest, InAGermanSession)
{
    EXPECT_TRUE(PassInSession(QStringLiteral("de_DE.UTF-8"), QStringLiteral("ValueDoors.DISABLED_InTheSession"), kChildZone));
}

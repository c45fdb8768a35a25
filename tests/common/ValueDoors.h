#pragma once

// Values as data sources hold them, and what a label must make of them.
//
// A value reaches a label from a record as its source holds it: a text as
// written, or, as a number (a number format, a calculation, the records'
// copies, a GS1 field), the number it means, or the label of its record is
// refused with a message that names the record. This harness makes values
// from their parts (digits, sign, separators, exponent, unit, dates and
// times), writes them into small data files of each kind the program reads
// (delimited text with its SCHEMA.INI, a workbook, a dBASE table with its
// memo file, an SQLite database, a PostgreSQL database), prints every record
// of such a file through the program's print paths and checks each record's
// label against one meaning: the one a table of meanings written from the
// rule gives for the parts and for what the file holds
// (tests/data/value-meanings.tsv). It never asks the program what a value
// means; the files are written by this code and by libzip, SQLite and
// PostgreSQL, and what SQLite and PostgreSQL made of a value is read back
// from them.
//
// The fuzz target fuzz_value_doors and the table test ValueDoorsTest share it.

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class CSignData;
class CText;

namespace valuedoors
{
// How a number that lies between two is rounded, in the words of Python's
// decimal module.
enum class Rounding : quint8 { kHalfUp, kHalfEven };
std::optional<Rounding> RoundingNamed(const QString& name);
const char* RoundingName(Rounding rounding);

// An exact decimal number: its digits (no leading zeros; "0" for zero)
// times ten to the minus scale (never below 0, no trailing zero in the
// decimals), and its sign, which a zero keeps as a decimal library keeps it.
class Decimal
{
public:
    Decimal() = default;
    // The number that digits (leading zeros allowed) times ten to the minus
    // scale make, negative or not.
    static Decimal Of(bool negative, const QByteArray& digits, int scale);
    // A number written plainly: a sign, digits, a point and decimals, an
    // exponent ("-12.5", "4.7e-09"); nothing for anything else.
    static std::optional<Decimal> Parse(const QString& text);
    // The shortest decimal that reads back as the double.
    static Decimal OfDouble(double value);

    bool IsZero() const { return m_digits == "0"; }
    bool IsNegative() const { return m_negative; }
    bool IsWhole() const { return m_scale == 0; }
    int Scale() const { return m_scale; }
    // Digits from the first that is not 0 to the last that is not 0.
    int Significant() const;
    const QByteArray& Digits() const { return m_digits; }

    // Exact arithmetic.
    Decimal Plus(const Decimal& other) const;
    Decimal Times(const Decimal& other) const;
    // Rounded to that many decimals.
    Decimal Quantized(int decimals, Rounding rounding) const;
    // Rounded to that many significant digits.
    Decimal RoundedSignificant(int digits, Rounding rounding) const;

    // Rounded to that many decimals and written with all of them, the point
    // before them, no group marks; as a decimal library quantizes, a number
    // below nothing keeps its minus where it rounds to zero ("-0.45" to no
    // decimals is "-0", "-0" to two "-0.00").
    QString Fixed(int decimals, QChar point, Rounding rounding = Rounding::kHalfUp) const;
    // All its decimals and no more, no exponent.
    QString Plain(QChar point) const;
    bool operator==(const Decimal& other) const = default;

private:
    bool m_negative = false;
    QByteArray m_digits = "0";
    int m_scale = 0;
};

// The group marks people write between thousands: the other of '.' and ',',
// a blank, a no-break space, a narrow no-break space, an apostrophe.
inline constexpr char16_t kNoBreakSpace = 0x00A0;
inline constexpr char16_t kNarrowNoBreakSpace = 0x202F;

// A number as it is written, part by part.
struct NumberParts {
    char sign = 0;          // 0, '-' or '+'
    QByteArray whole;       // digits before the decimals, leading zeros kept; empty for ".5"
    QByteArray decimals;    // digits after the separator; empty: none written
    QChar decimal = u'.';   // the separator written before the decimals
    QChar group;            // written between groups of three whole digits; none: not written
    bool exponent = false;  // an exponent written after the digits
    char exponentLetter = 'E';
    char exponentSign = 0;  // 0, '-' or '+'
    int exponentValue = 0;  // 0 to 99, written with two digits when above 9
    QString unit;           // written after the number: " EUR", " kg", "EUR"
};

// A value of a record: nothing, a number written as its parts say, or a text
// that is no number (a word, a date, a time, a long text).
struct Value {
    enum Kind : quint8 { kEmpty, kNumber, kText };
    // How a source that holds numbers as numbers is given the value: the
    // source's own choice (a number where it is one), as a text, as a whole
    // number, as a double.
    enum Store : quint8 { kStoreAuto, kStoreText, kStoreInteger, kStoreReal };
    Kind kind = kEmpty;
    Store store = kStoreAuto;
    QString written;        // the text as a text file or a text cell holds it
    NumberParts parts;      // kNumber
    Decimal number;         // kNumber: what it means
    QDate date;             // a text that is a date: the date
    QTime time;             // and a time of day, where it gives one
    // A workbook's number cell holds the nearest double in its 17 digits
    // ("0.30000000000000004"), as a sheet writes a computed number.
    bool cellDouble = false;

    static Value Empty() { return {}; }
    static Value Text(const QString& text);
    // A date written as in German ("17.12.2026") or in ISO form ("2026-12-17").
    static Value Date(const QDate& date, bool german);
    // A date and time in ISO form, with 'T' or a blank between them, and an
    // offset in minutes where one is given ("2026-12-17T10:30:00+01:00").
    static Value Stamp(const QDate& date, const QTime& time, bool t, std::optional<int> offsetMinutes);
    static Value Number(const NumberParts& parts);
};

// A number written with these parts and no exponent.
Value Written(const char* whole, const char* decimals = "", QChar decimal = u'.', QChar group = QChar(), char sign = 0,
    const QString& unit = QString());

// The kinds of data sources, and how a source of each kind holds the value
// column.
enum class Kind : quint8 { kText, kWorkbook, kDbase, kSqlite, kPostgres };
const char* KindName(Kind kind);
// The table's word for it ("text", "workbook", "dbase", "sqlite", "postgres").
const char* KindWord(Kind kind);

// One source of one table: a column naming the record ("Row": "R01", "R02",
// ...) and a column of values, one a record; and where asked a column that
// gained its place before the values, and a column of references whose
// first value shows a decimal separator.
struct Source {
    Kind kind = Kind::kText;
    std::vector<Value> values;

    // The decimal separator the file's numbers are written with.
    QChar decimal = u'.';
    // Text files and workbooks: a first line naming the columns.
    bool header = true;

    // Text files: the delimiter; the type word of the value column in the
    // section's "Col" entries (empty: no entries, the reader chooses); the
    // decimal symbol the section declares; a column the file gained before
    // the value column that the "Col" entries do not name; a section that
    // says ANSI where the file is UTF-8 (a no-break space reads as "Â" and
    // a blank).
    char delimiter = ';';
    QString columnType;
    bool declareDecimal = false;
    bool gainedColumn = false;
    bool ansiSchema = false;
    // Every kind: a last column "Ref" whose first value ("4,20" or "4.20")
    // shows this separator; none: no such column.
    QChar evidence;

    // Workbooks: a number that is a number without a unit is a number cell
    // unless the value is stored as text, others shared strings. dBASE: the
    // value field's type, 'C', 'M', 'N' or 'F'; in an N or F field a number
    // without a unit, others left empty. SQLite: the declared type of the
    // value column ("TEXT", "INTEGER", "REAL", "NUMERIC" or "" for none);
    // each value bound as its store says (numbers by their kind). PostgreSQL:
    // the value column's type ("text", "numeric", "bigint", "float8", "date",
    // "timestamp"). Without numberCells a value stored automatically is a
    // text.
    bool numberCells = true;
    char dbaseType = 'C';
    QString sqlType = QStringLiteral("TEXT");
    QString pgType = QStringLiteral("text");
    // The value column comes first, the row after it: the layout of a file
    // whose first field is each record's copies.
    bool copiesFirst = false;

    QString FileName() const;
    // The table the label reads and the field of the values, as the program
    // names them.
    QString Table() const;
    QString ValueField() const;
    QString RowField() const;
    int SourceKindCode() const;
    // The table's word for the value column's kind: a SCHEMA.INI type or
    // "untyped", "sheet", a dBASE type, an SQLite declared type or "none", a
    // PostgreSQL type.
    QString ColumnWord() const;
};

// What the source holds of each record once written: how it holds the value,
// its text as the source gives it, and the number or the date it is where it
// is held as one.
struct Held {
    enum Class : quint8 { kNull, kText, kDigits, kInteger, kReal, kCell, kDate, kDateTime, kTruth };
    Class held = kNull;
    QString text;
    std::optional<Decimal> number;
};
// The table's word for a way of holding ("text", "digits", ...).
const char* HeldWord(Held::Class held);

// A PostgreSQL server the harness writes its databases into (the table test
// gives its own); without one a source of that kind is not written.
struct PostgresDoor {
    // Makes a database of that name (dropping one) and runs the SQL in it.
    std::function<bool(const QString& database, const QString& sql, QString* error)> create;
    // The output of a query, unaligned, without headings, fields split by a tab.
    std::function<QString(const QString& database, const QString& sql, bool* ok)> query;
    std::function<QString(const QString& database)> connection;
};
void SetPostgres(const PostgresDoor& door);

// Writes the source's files into folder (the data file, and its SCHEMA.INI
// or memo file; for PostgreSQL a database named after the folder); the path
// (or connection string) of the source, or empty with why.
QString WriteSource(const Source& source, const QString& folder, QString* why, std::vector<Held>* held);

// A text bound to the value field as the designer sets it up: a character
// filter (its allowed characters for filter 4) without a number format, or
// a number format, which sets the filter to "Numbers". Or, with copies, no
// text at all: the value is the record's copies, the link's first field. Or,
// with gs1, a GS1-128 barcode whose data is the value after the prefix of
// that AI ("00", "01", "17"). Or, with calculation, a calculation over the
// value (a text bound to it without a filter) with that operator and fixed
// operand, shown by a text of its own with its decimals.
struct Setup {
    int filter = 0;
    QString allowed;
    int format = 0;
    int decimals = 2;
    QString unit;
    bool copies = false;
    QString gs1;
    char calculation = 0;
    QString operand;
    QString Name() const;
    // The table's word for the door ("filter", "format", "calculation",
    // "copies", "gs1").
    QString Door() const;
};
std::vector<Setup> DesignerSetups();
Setup CopiesSetup();
Setup Gs1Setup(const QString& ai = QStringLiteral("00"));
// "+ 1" with no decimals, "x 2" with two.
Setup CalculationSetup(char op);
// The set-ups a print over all records may take after the designer's: the
// copies, the GS1 fields, the calculations.
std::vector<Setup> PrintSetups();
// Sets the text's data rules and number format as the text's form sets them.
void ApplySetup(CText& text, const Setup& setup);

// The table of meanings: loaded once from tests/data/value-meanings.tsv;
// empty error when it read.
class Meanings
{
public:
    static const Meanings& Get();
    static Meanings Read(const QString& path);
    QString Error() const { return m_error; }
    // The rows of a section, each by its columns' names.
    using Row = std::map<QString, QString>;
    const std::vector<Row>& Section(const QString& name) const;
    // The one row of a section whose fields match the key (a "*" field
    // matches anything); none or more than one: nothing, with why.
    std::optional<Row> Match(const QString& section, const Row& key, QString* why) const;
    // The first row whose column has that value.
    std::optional<Row> Find(const QString& section, const QString& column, const QString& value) const;

private:
    std::map<QString, std::vector<Row>> m_sections;
    QString m_error;
};

// What a record's value means at a door: the texts it prints (more than one
// only where the same number shows in more than one form), or its record is
// refused, or (mayRefuse) it prints one of the texts or is refused.
struct Meaning {
    QStringList prints;
    bool refuse = false;
    bool mayRefuse = false;
    // What decided it: the rows of the table, for the report of a finding.
    QString why;
};
Meaning MeaningOf(const Source& source, const std::vector<Held>& held, int record, const Setup& setup, QChar session);

// What a record's label made of its value.
struct Outcome {
    bool refused = false;
    QString shown;             // the element's text (the copies, the barcode's data) when printed
    QByteArray field;          // the job's field, its escapes undone (empty: none printed)
    bool fieldPrinted = false;
    QString message;           // the refusal's messages
    bool single = false;       // a single Print of the record shown, not a run over records
};

// Checks one record's outcome; empty when it holds, else what broke it.
// session is the decimal separator of the session the label printed in.
QString Check(const Source& source, const std::vector<Held>& held, int record, const Setup& setup, QChar session,
    const Outcome& outcome);

// The file linked to the process-wide link as the data-source wizard links
// it; empty when linked, else why not.
QString LinkSource(const Source& source, const QString& path);

// The process-wide label: a text printing the record's row, a text bound to
// the value field set up so (none for the copies; a barcode for a GS1 field;
// a plain one read by a calculation and a text showing that), all records
// printed to files in folder through the print run, one file a record, as
// Print All Records does. The outcome of each record by its place in values;
// the messages shown in the run go to messages. Call with the source linked.
// setUp, when given, sets the value's text up instead of ApplySetup (the
// designer's form).
std::vector<Outcome> PrintAllRecords(const Source& source, const Setup& setup, const CSignData& document,
    const QString& folder, QStringList* messages, const std::function<void(CText&)>& setUp = {});
// The same label, each record printed alone as the print pane's Print prints
// the record shown: the record's copies go into the quantity field first.
std::vector<Outcome> PrintEachRecord(const Source& source, const Setup& setup, const CSignData& document,
    const QString& folder, QStringList* messages);

// The checks of one record's value at the element alone, for every set-up:
// the value handed to the text as a record's field is, its text and its
// checks before a label. Call with the source linked and a recordset open.
std::vector<Outcome> ElementOutcomes(const Source& source, const std::vector<Setup>& setups, int record);

// Reads a generated source from bytes: a fuzzer's input. setupIndex chooses
// among DesignerSetups() and then PrintSetups(); single asks for each record
// printed alone as well.
Source SourceFromBytes(const uint8_t* data, size_t size, int* setupIndex, bool* single);
// The set-up of that index: DesignerSetups(), then PrintSetups().
Setup SetupAt(int index);

// The row naming the record at that place ("R01").
QString RowName(int record);
// The fields of a job, in order, with their "^FH" escapes undone: the bytes
// each field prints.
QList<QByteArray> DecodedJobFields(const QByteArray& job);
// The check digit GS1 gives the digits before it (modulo 10, weights 3 and
// 1 from the right).
int Gs1CheckDigit(const QString& digits);
} // namespace valuedoors

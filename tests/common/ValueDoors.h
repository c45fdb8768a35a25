#pragma once

// Values as data sources hold them, and what a label must make of them.
//
// A value reaches a label's text from a record as the source holds it: its
// text as written, or, under a number format, the number it means in that
// format, or the label of its record is refused with a message that names
// the record. This harness makes values from their parts (digits, sign,
// separators, exponent, unit), writes them into small data files of each kind
// the program reads (delimited text with its SCHEMA.INI, a workbook, a dBASE
// table with its memo file, an SQLite database), prints every record of such
// a file through the program's print run and checks each record's label
// against what the parts say. It knows the numbers from the parts it made,
// never from the program's own reading; the files are written by this code
// and by libzip and SQLite, not by the program.
//
// The fuzz target fuzz_value_doors and the table test ValueDoorsTest share it.

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class CSignData;
class CText;

namespace valuedoors
{
// An exact decimal number: its digits (no leading zeros; "0" for zero)
// times ten to the minus scale (never below 0).
class Decimal
{
public:
    Decimal() = default;
    // The number that digits (leading zeros allowed) times ten to the minus
    // scale make, negative or not.
    static Decimal Of(bool negative, const QByteArray& digits, int scale);

    bool IsZero() const { return m_digits == "0"; }
    bool IsNegative() const { return m_negative; }
    bool IsWhole() const { return m_scale == 0; }
    int Scale() const { return m_scale; }
    // Digits from the first that is not 0 to the last that is not 0.
    int Significant() const;
    // Digits before the decimal point (1 for a number below one).
    int WholeDigits() const;
    const QByteArray& Digits() const { return m_digits; }
    // Rounded to that many decimals, half away from zero, with point before
    // them; no group marks; a minus only before a number that is not 0.
    QString Fixed(int decimals, QChar point) const;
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
// that is no number (a word, a date, a long text).
struct Value {
    enum Kind : quint8 { kEmpty, kNumber, kText };
    Kind kind = kEmpty;
    QString written;        // the text as a text file or a text cell holds it
    NumberParts parts;      // kNumber
    Decimal number;         // kNumber: what it means
    QDate date;             // a text that is a date: the date

    static Value Empty() { return {}; }
    static Value Text(const QString& text);
    // A date written as in German ("17.12.2026") or in ISO form ("2026-12-17").
    static Value Date(const QDate& date, bool german);
    static Value Number(const NumberParts& parts);
    // Only the number: no unit, no group mark, no exponent; written as a
    // typed cell holds it.
    bool IsPlainNumber() const;
};

// The kinds of data files, and how a file of each kind holds the value
// column.
enum class Kind : quint8 { kText, kWorkbook, kDbase, kSqlite };
const char* KindName(Kind kind);

// One data file of one table: a column naming the record ("Row": "R01",
// "R02", ...) and a column of values, one a record.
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
    // the value column that the "Col" entries do not name; a third column
    // whose first value shows the file's decimal separator.
    char delimiter = ';';
    QString columnType;
    bool declareDecimal = false;
    bool gainedColumn = false;
    bool evidence = false;

    // Workbooks: numbers that are numbers only are written as number cells,
    // with an exponent for a whole number that ends in zeros (as Excel
    // writes 1.23456789012345E+17); others as shared strings.
    // dBASE: the value field's type, 'C', 'M', 'N' or 'F'; in an N or F
    // field a number that is a number only, others left empty.
    // SQLite: the declared type of the value column ("TEXT", "INTEGER",
    // "REAL", "NUMERIC" or "" for none); numbers that are numbers only bound
    // as numbers when numberCells, everything else as text.
    bool numberCells = true;
    char dbaseType = 'C';
    QString sqlType = QStringLiteral("TEXT");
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
};

// What the file holds of each record once written: the text of its value
// as the source gives it, and the number it is where it is held as one (with
// the text the file writes it in, where it writes one: a dBASE number field).
struct Held {
    QString text;
    bool typedNumber = false;   // held as a number (a number cell, an N field, an SQLite number)
    std::optional<Decimal> number;
};

// Writes the source's files into folder (the data file, and its SCHEMA.INI
// or memo file); the path of the data file, or empty with why.
QString WriteSource(const Source& source, const QString& folder, QString* why, std::vector<Held>* held);

// A text bound to the value field as the designer sets it up: a character
// filter (its allowed characters for filter 4) without a number format, or
// a number format, which sets the filter to "Numbers". Or, with copies, no
// text at all: the value is the record's copies, the link's first field. Or,
// with gs1, a GS1-128 barcode (EAN-128) whose data is the SSCC of (00): the
// prefix "00" before the value.
struct Setup {
    int filter = 0;
    QString allowed;
    int format = 0;
    int decimals = 2;
    QString unit;
    bool copies = false;
    bool gs1 = false;
    QString Name() const;
};
std::vector<Setup> DesignerSetups();
Setup CopiesSetup();
Setup Gs1Setup();
// Sets the text's data rules and number format as the text's form sets them.
void ApplySetup(CText& text, const Setup& setup);

// What a record's label made of its value.
struct Outcome {
    bool refused = false;
    QString shown;             // the element's text (the copies, the barcode's data) when printed
    QByteArray field;          // the job's field, its escapes undone (empty: none printed)
    bool fieldPrinted = false;
    QString message;           // the refusal's messages
};

// Checks one record's outcome; empty when it holds, else what broke it.
// session is the decimal separator of the session the label printed in.
QString Check(const Source& source, const std::vector<Held>& held, int record, const Setup& setup, QChar session,
    const Outcome& outcome);

// The file linked to the process-wide link as the data-source wizard links
// it; empty when linked, else why not.
QString LinkSource(const Source& source, const QString& path);

// The process-wide label: a text printing the record's row, a text bound to
// the value field set up so (none for the copies), all records printed to
// files in folder through the print run, one file a record, as Print All
// Records does. The outcome of each record by its place in values; the
// messages shown in the run go to messages. Call with the source linked.
// setUp, when given, sets the value's text up instead of ApplySetup (the
// designer's form).
std::vector<Outcome> PrintAllRecords(const Source& source, const Setup& setup, const CSignData& document,
    const QString& folder, QStringList* messages, const std::function<void(CText&)>& setUp = {});

// The checks of one record's value at the element alone, for every set-up:
// the value handed to the text as a record's field is, its text and its
// checks before a label. Call with the source linked and a recordset open.
std::vector<Outcome> ElementOutcomes(const Source& source, const std::vector<Setup>& setups, int record);

// Reads a generated source from bytes: a fuzzer's input.
Source SourceFromBytes(const uint8_t* data, size_t size, int* setupIndex);

// The row naming the record at that place ("R01").
QString RowName(int record);
// The fields of a job, in order, with their "^FH" escapes undone: the bytes
// each field prints.
QList<QByteArray> DecodedJobFields(const QByteArray& job);
} // namespace valuedoors

#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>

// Data types of columns and fields, with the codes that the label file's
// callers and the type words were written against.
enum DbType : int {
    kDbEmpty = 0,
    kDbSmallInt = 2,
    kDbInteger = 3,
    kDbSingle = 4,
    kDbDouble = 5,
    kDbCurrency = 6,
    kDbDate = 7,
    kDbBoolean = 11,
    kDbDecimal = 14,
    kDbTinyInt = 16,
    kDbUnsignedTinyInt = 17,
    kDbBigInt = 20,
    kDbGuid = 72,
    kDbBinary = 128,
    kDbChar = 129,
    kDbWChar = 130,
    kDbNumeric = 131,
    kDbDbDate = 133,
    kDbDbTime = 134,
    kDbDbTimeStamp = 135,
    kDbVarChar = 200,
    kDbLongVarChar = 201,
    kDbVarWChar = 202,
    kDbLongVarWChar = 203,
    kDbVarBinary = 204,
    kDbLongVarBinary = 205,
};

// Every type code of the layer: a type code from outside the program (the
// reader program's stream) is one of these or none.
inline constexpr int kDbTypes[] = {
    kDbEmpty, kDbSmallInt, kDbInteger, kDbSingle, kDbDouble, kDbCurrency, kDbDate, kDbBoolean, kDbDecimal,
    kDbTinyInt, kDbUnsignedTinyInt, kDbBigInt, kDbGuid, kDbBinary, kDbChar, kDbWChar, kDbNumeric, kDbDbDate,
    kDbDbTime, kDbDbTimeStamp, kDbVarChar, kDbLongVarChar, kDbVarWChar, kDbLongVarWChar, kDbVarBinary,
    kDbLongVarBinary,
};
bool IsDbType(int type);

// Error codes of the data layer. They keep the numbers of the errors that the
// message texts were written for, so that one reporter serves every back end.
enum : unsigned {
    kDbErrFailed = 0x80004005u,        // the back end refused (its own text follows)
    kDbErrNoTable = 0x80040E37u,       // the table does not exist
    kDbErrSyntax = 0x80040E14u,        // the statement is not valid
    kDbErrNoValue = 0x80040E10u,       // a name in the statement is not a column
    kDbErrReadOnly = 0x80040E09u,      // the source is open for reading only
    kDbErrNoProvider = 0x800A0E7Au,    // the named provider or driver is not present
    kDbErrNotFound = 0x800A0CC1u,      // no item of that name or index
    kDbErrBofEof = 0x800A0BCDu,        // no current record
    kDbErrClosed = 0x800A0E78u,        // the object is closed
    kDbErrPassword = 0x80040E4Du,      // the login was refused
    kDbErrMemoFile = 0x80030002u,      // a table's memo file is missing or does not hold its memos (the text says which)
};

struct DbError {
    unsigned code = 0;
    QString description;
    bool IsSet() const { return code != 0; }
};

struct DbColumn {
    QString name;
    int type = kDbVarWChar;
    int size = 0; // declared length of a text column, 0 when none
    bool nullable = true;
    // A column of texts that are the numbers of a number field as its file
    // writes them ('.' before the decimals, no group mark): a dBASE number
    // field kept as its texts (DbDeclaredNumberText). Only of a file the
    // program read into memory.
    bool numberTexts = false;
};

struct DbTableInfo {
    QString name;
    QString type; // "TABLE" or "VIEW"
};

// The type code of a declared SQL type name ("VARCHAR(40)", "DATETIME", ...).
int DbTypeFromDeclared(const QString& declared, int* size = nullptr);
// The declared type that keeps a type code when a table is written to SQLite
// (DbTypeFromDeclared reads it back as that type) and under which SQLite keeps
// each value as the program hands it: a column of texts is declared with
// SQLite's text affinity, so that "00123" or "1e3" in a long text stays that
// text, and one of numbers with a numeric one, so that its values compare as
// numbers.
QString DbDeclaredType(int type, int size = 0);
// How SQLite stores a value written into a column of the declared type: the
// affinity its rules give the type's words. A word it does not know ("MEMO",
// "STRING") gives numeric affinity, under which "00123" is stored as 123.
enum class DbAffinity { kText, kNumeric, kInteger, kReal, kBlob };
DbAffinity DbSqliteAffinity(const QString& declared);
// Whether SQLite keeps a text written into such a column as that text: text
// affinity, or none (no type, "BLOB") which stores every value as given.
bool DbDeclaredKeepsText(const QString& declared);
// Whether the type code is one of texts (fixed, variable or long).
bool IsDbTextType(int type);
// The shortest decimal that reads back as the same double, written out
// without an exponent in C form (1.5 gives "1.5", 8.9490200001234567e19
// "89490200001234570000", 0.30000000000000004 all its digits).
QString DbShortestNumberText(double value);
// The declared type of a column that keeps the texts of a number field as
// its file writes them (a dBASE number field whose values would not come
// back as written): a text column of SQLite's text affinity, read back as
// Text (a long one as Memo), which DbDeclaresNumberText tells from one of
// the file's texts.
QString DbDeclaredNumberText(int size, bool longText);
bool DbDeclaresNumberText(const QString& declared);
// The declared type of a column whose values are of more than one kind (a
// worksheet column of number cells and text cells): none, under which SQLite
// keeps each value as the program hands it, a number as a number and a text
// as a text. It reads back as a Text column.
QString DbDeclaredAnyKind();
// The declared type of a decimal column holding a value whose digits an
// SQLite number would not keep (DbDecimalKeepsDigits): text affinity, so that
// each value stays the text of its digits; read back as a decimal.
QString DbDeclaredWideDecimal();
// Whether a decimal written as text ("1234567890123.45") comes back from a
// column of SQLite's numeric affinity, which turns it into a number, as the
// record operations would give the text itself: a whole number of 64 bits
// without a decimal separator (an integer there), or a number of at most 15
// significant digits and 6 decimals (a double holds those exactly).
bool DbDecimalKeepsDigits(const QString& decimal);
// Whether a number read from the text that a file writes is handed over as
// that text (VariantToText gives it, blanks around it aside): a double's
// digits without trailing zeros after the separator ("2.50" comes back
// "2.5"), a whole number without a plus sign or leading zeros. Otherwise a
// column of such values keeps the file's text, so that a code keeps all its
// digits and a price its zeros.
bool DbComesBackAsWritten(const QString& text, const QVariant& value, int type);
// A value as the type code holds it, never narrowed: integers beyond the
// declared width stay 64 bits, decimals given as text keep their digits.
QVariant DbCoerceValue(const QVariant& value, int type);
// A binary or a floating-point number as the record operations hand it
// over: the shortest decimal that reads back as the same double, all its
// digits written out without an exponent, with the default locale's decimal
// separator and without grouping (2.50 gives "2.5", 100.0 "100",
// 1234567890123.45 "1234567890123.45", never "1234567890123.449951",
// 4.7e-9 "0.0000000047", 0.1234567 "0.1234567"). A value the column stored
// whole beyond a double's 53 bits is given as an integer, digit for digit.
QString DbFloatText(const QVariant& value);
// The decimal separator DbFloatText writes: the default locale's, ',' or '.'.
QChar DbFloatDecimal();
// The session's short date form with its year in four digits (German
// "dd.MM.yyyy", English "M/d/yyyy"); in the C locale, whose short form in
// Qt names the month, the C library's own "MM/dd/yyyy".
QString DbDateFormat(const QLocale& locale);
// The session's time of day with its seconds and without a zone name
// (German "HH:mm:ss", English "h:mm:ss AP").
QString DbTimeFormat(const QLocale& locale);
// A number written with six decimals ('f', 6, in the locale given), its
// trailing zeros and a bare decimal separator dropped.
QString DbTrimmedFixed(QString text, const QLocale& locale);
// A worksheet's number as the worksheet shows it: rounded to 15 significant
// digits, the double nearest to that decimal (0.30000000000000004 gives 0.3,
// 123456789012345678 gives 123456789012345000), so that its text has no
// digits the worksheet never shows.
double DbSheetNumber(double value);
// The type code of an ODBC SQL type as a driver reports it.
int DbTypeFromOdbc(int sqlType);
// The type code of a PostgreSQL type by its catalog name ("int4", "varchar", ...);
// every text type and any type without a code of its own reads as text.
int DbTypeFromPostgres(const QString& typeName);
// The type code that a value of the given Qt type stands for.
int DbTypeFromMetaType(int metaType);
// The system's text for one of the layer's error codes; empty for others.
QString DbErrorText(unsigned code);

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
};

struct DbTableInfo {
    QString name;
    QString type; // "TABLE" or "VIEW"
};

// The type code of a declared SQL type name ("VARCHAR(40)", "DATETIME", ...).
int DbTypeFromDeclared(const QString& declared, int* size = nullptr);
// The declared type that keeps a type code when a table is written to SQLite.
QString DbDeclaredType(int type, int size = 0);
// A value as the type code holds it, never narrowed: integers beyond the
// declared width stay 64 bits, decimals given as text keep their digits.
QVariant DbCoerceValue(const QVariant& value, int type);
// A binary or a floating-point number as the record operations hand it
// over: six decimals in the default locale's form without grouping, then
// the trailing zeros and a bare decimal separator dropped (2.50 gives "2.5",
// 100.0 "100"). A value the column stored whole beyond a double's 53 bits
// is given as an integer, digit for digit.
QString DbFloatText(const QVariant& value);
// A number written with six decimals ('f', 6, in the locale given), its
// trailing zeros and a bare decimal separator dropped.
QString DbTrimmedFixed(QString text, const QLocale& locale);
// A worksheet's number cell in a column of texts: a whole number with all
// its digits (a code of 16 digits, which a double holds exactly), any other
// number with 15 significant digits, as the worksheet shows it.
QString DbCellNumberText(double value);
// The type code of an ODBC SQL type as a driver reports it.
int DbTypeFromOdbc(int sqlType);
// The type code of a PostgreSQL type by its catalog name ("int4", "varchar", ...);
// every text type and any type without a code of its own reads as text.
int DbTypeFromPostgres(const QString& typeName);
// The type code that a value of the given Qt type stands for.
int DbTypeFromMetaType(int metaType);
// The system's text for one of the layer's error codes; empty for others.
QString DbErrorText(unsigned code);

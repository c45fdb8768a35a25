#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "platform/DbTypes.h"
#include "platform/NumberForms.h"

class CIniFile;

// One column of a delimited text file as a "Col" entry of SCHEMA.INI gives
// it: its name, its type word and a width (0 when none is given).
struct DbTextColumn {
    QString name;
    QString type;
    int width = 0;
};

// How a delimited text file is read: the settings of its section in the
// SCHEMA.INI of its folder.
struct DbTextFormat {
    char delimiter = ',';
    char quote = '"';
    bool header = true;       // the first line names the columns
    int charSet = 0;          // 0 ANSI (Windows-1252), 1 OEM (code page 850), 2 UTF-8
    int maxScanRows = 25;     // rows whose values choose an untyped column's type; 0 all
    // The decimal symbol the section declares ("DecimalSymbol", '.' or ','):
    // the file's numbers read by it, the other one between groups of three.
    // None: they read by the program's rule under the session's decimal
    // separator, and a value that reads two ways keeps its text.
    QChar decimalSymbol;
    QList<DbTextColumn> columns; // Col1, Col2, ... in order
    // With a header line, whether the "Col" entries are the columns that a
    // label's fields are bound by, each of which the header line must name,
    // or only lend their types to the columns that the header line names
    // alike (a section read while the columns are being chosen, whose
    // entries may be left from another version of the file).
    bool columnsBound = true;
};

// What the reader learnt of a file's values beside its table.
struct DbTextValues {
    // How the file writes the decimals of its numbers: as its section
    // declares, else as its numbers show (a separator before one, two, or
    // four and more digits; the other one of a separator written twice);
    // undecided where they show both, the session's where they show none.
    NumberForms::NumberSource numbers;
    // How each column's texts write theirs, by the column's name in lower
    // case: as the section declares, else as the column's own numbers show,
    // else as the file's do. Its numbers were read by it too.
    QHash<QString, NumberForms::NumberSource> columnNumbers;
    // The columns holding a value that their type cannot hold ("abc" in a
    // Long column): their type word, by the column's name in lower case. Such
    // a value is kept as its bytes (a BLOB), so that a record operation tells it.
    QHash<QString, QString> refusedTypes;
    // A file whose first line names its columns is read by those names: the
    // section's columns take the file's columns of their names, wherever
    // they stand. When the first line does not name every one of them (a
    // column renamed or gone, the file saved with another delimiter), the
    // file is not read, and these are the section's column names and the
    // names the first line gives, as the table would have taken them.
    QStringList schemaColumns;
    QStringList fileColumns;
};

// The largest text file the reader reads; a larger one is refused before a
// byte of it is read.
inline constexpr qint64 kMaxTextFileBytes = 64 * 1024 * 1024;
// The reader's error for a file over that limit.
DbError TextFileTooLargeError(const QString& localPath);

// The table a text file is read as: its name with the first '.' replaced by
// '#' ("parts.csv" gives "parts#csv").
QString TextTableName(const QString& fileName);
// The SCHEMA.INI of a folder: an existing file of that name in any letter
// case (a folder copied from Windows may hold "schema.ini"), else "SCHEMA.INI".
QString SchemaIniPath(const QString& folder);
// The format of the file: its section of the SCHEMA.INI beside it, read as
// the text driver reads it (keys and words ignoring case); without a
// section (or a readable SCHEMA.INI) a comma, a header line, ANSI and 25
// scanned rows.
DbTextFormat ReadTextFormat(const QString& localPath);
// The same from a SCHEMA.INI already in memory: the file's section by its name.
DbTextFormat ReadTextFormat(const CIniFile& ini, const QString& section);
// The type code of a SCHEMA.INI type word or one of the driver's synonyms
// (Char, Float, Integer, LongChar, Date); -1 for another word.
int TextTypeFromWord(const QString& word);

// What the first lines of a delimited text file show of how it is written:
// the delimiter among ';', ',', tab and '|' that splits them alike into the
// most columns (0 when none splits them), and whether the first line names
// the columns: 1 when its cells are distinct texts and some column's other
// values are numbers, codes or dates, 0 when it holds such a value itself,
// -1 when the lines do not tell.
struct DbTextLook {
    char delimiter = 0;
    int header = -1;
};
// head: the file's first bytes; whole: whether they are all of it (else its
// last line, cut short, is not looked at).
DbTextLook LookAtTextLines(const QByteArray& head, bool whole);

// Reads the delimited text file into the given (open) SQLite database as one
// table named by TextTableName. Fields are split by libcsv: quoted fields may
// hold the delimiter, doubled quotes and line breaks; lines end with CR LF or
// LF, the last one may lack its end; blank lines are passed over. Values are
// kept as written. Columns are named by the "Col" entries, else the header
// line, else F1, F2, ...; with both, a "Col" entry reads the column that the
// header line names alike (ignoring case), the entries' columns first in
// their order and the file's others after them, and a file whose header line
// lacks one of the entries' names is refused (values names both lists), so
// that no value ever reads as another column's (entries that are not bound
// only type the columns of their names, in the file's order). A file that
// starts with UTF-8's byte-order mark is read as UTF-8 whatever the character
// set, the mark no part of its text. A column without a "Col" type takes the
// type all its scanned values share (Long, Double, DateTime, else Text). A
// number is read as the program reads typed numbers (NumberForms), under its
// column's own decimal separator (the one the section declares, else the one
// the column's numbers show, else the one the file's other columns show) or,
// where the file's numbers show none, the session's. A number
// column (declared or guessed) is one only where each of its values comes
// back from its number exactly as written, in this session: otherwise it is a
// Text column, its values the file's text, and what reads them as numbers
// refuses one that reads two ways. A value that is no value of its column's
// type is kept as its bytes and named in values, so that the file opens and
// the records that hold one are refused where it is used. A damaged file and
// one beyond the reader's limits answer false with an error that names the
// file, and where it applies the line and the column.
bool LoadTextFile(const QString& localPath, const DbTextFormat& format, QSqlDatabase& target, DbError& error,
    DbTextValues* values = nullptr);

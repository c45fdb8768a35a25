#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdio>

#include "platform/DbTypes.h"

// The tables of a data file as the reader program (quorvane-tables) hands them
// to the program: the outside libraries that read Access, dBASE, Paradox and
// .xls files run there, so that a damaged file that crashes, hangs or floods
// them ends as the reader's error and never takes the program with it.
//
// The stream is a mark "QVT1", then records, each a tag byte: 'T' a table
// (name, columns with name, type code and size, primary-key names), 'R' one row
// of the last table (a value per column), 'V' a saved query (name and its
// SELECT statement in Jet SQL), 'S' a worksheet (name), 'C' one cell of the
// last worksheet (row, column, kind, value), 'P' a picture (width, height and
// its pixels, three bytes red, green, blue each, row by row from the top), 'G'
// a picture without colour (width, height, bits a pixel, 8 or 1, and its rows
// from the top: a byte a pixel from 0 black to 255 white, or (width + 7) / 8
// bytes a row of a bit a pixel, the highest first, 0 black and 1 white), 'E'
// the reader's error text, 'Z' the end of a complete read. Integers are little-endian; a text is
// its length (32 bits) and UTF-8 bytes. A value is a kind byte (0 none, 1 a
// 64-bit integer, 2 a double, 3 a text, 4 a truth value) and its payload.

// The kinds of worksheet cells, as the workbook readers type them.
enum class DbCellKind : quint8 { Number = 1, Date = 2, Bool = 3, Text = 4 };

// How a picture's pixels go into the stream: a picture that has no colour
// takes a third of the bytes of its colours, one of black and white alone a
// twenty-fourth.
enum class StreamPixels { kRgb, kGrey, kBlackWhite };
// The bytes of one row of a picture that wide.
qint64 StreamPictureRowBytes(int width, StreamPixels pixels);

// Writing, in the reader program.
class CDbTableStreamWriter
{
public:
    explicit CDbTableStreamWriter(std::FILE* out);
    void Table(const QString& name, const QList<DbColumn>& columns, const QStringList& key);
    void Row(const QList<QVariant>& values);
    void View(const QString& name, const QString& sql);
    void Sheet(const QString& name);
    void Cell(int row, int column, DbCellKind kind, const QVariant& value);
    void Picture(int width, int height, const uchar* rgb);
    // A picture written a row at a time, from the top: its header, then each
    // of its rows, StreamPictureRowBytes bytes each.
    void BeginPicture(int width, int height, StreamPixels pixels);
    void PictureRow(const uchar* row, qint64 bytes) { Bytes(row, size_t(bytes)); }
    void Error(const QString& text);
    void End();
    // False once a write failed (the program stopped reading).
    bool IsGood() const { return m_good; }

private:
    void Bytes(const void* data, size_t size);
    void Byte(quint8 v) { Bytes(&v, 1); }
    void Int32(qint32 v);
    void Text(const QString& text);
    void Value(const QVariant& value);

    std::FILE* m_out;
    bool m_good = true;
};

// Reading, in the program: every count, length and kind is checked against
// the bytes that are there, since the stream comes from another process.
class CDbTableStreamHandler
{
public:
    virtual ~CDbTableStreamHandler() = default;
    virtual bool Table(const QString& name, const QList<DbColumn>& columns, const QStringList& key) = 0;
    virtual bool Row(const QList<QVariant>& values) = 0;
    virtual bool Sheet(const QString& name) = 0;
    virtual bool Cell(int row, int column, DbCellKind kind, const QVariant& value) = 0;
    // The records that only some readers write; a handler that does not take
    // them refuses them.
    virtual bool View(const QString& name, const QString& sql);
    // rgb: width x height x 3 bytes, there for the length of the call.
    virtual bool Picture(int width, int height, const char* rgb);
    // pixels: the rows of a picture without colour, bits 8 or 1 a pixel, as
    // the stream holds them, there for the length of the call.
    virtual bool GreyPicture(int width, int height, int bits, const char* pixels);
};

enum class DbStreamResult {
    kComplete, // every record read and taken, up to the end mark
    kError, // the reader reported its error (in text)
    kDamaged, // the stream stops short or does not fit (a reader that died)
    kRefused, // a handler call answered false
};
DbStreamResult ReadDbTableStream(const QByteArray& stream, CDbTableStreamHandler& handler, QString& text);

// The error texts of a file of each format that cannot be read, from the
// reader program or, when it dies, from the program.
QString AccessReadError(const QString& path);
QString DbaseReadError(const QString& path);
QString ParadoxReadError(const QString& path);
QString WorkbookReadError(const QString& path);
// A Lotus worksheet's: not one that can be read, protected by a password,
// damaged (also when its reader dies).
QString LotusNotReadableError(const QString& path);
QString LotusPasswordError(const QString& path);
QString LotusDamagedError(const QString& path);

// The most columns a table of the stream may have.
inline constexpr int kMaxStreamColumns = 4096;
// The most pixels a picture of the stream may have: the bound of every
// picture the program reads.
inline constexpr qint64 kMaxStreamPicturePixels = 64LL * 1000 * 1000;
// The reader's error text of a picture whose header declares more pixels.
QString PictureTooLargeError();
// The file the reader program leaves in its temporary folder when its read
// used up its processor time (its own, or a program's it started): its end
// then looks like a crash's, or like an error of the library it reads with.
inline constexpr char kReaderOutOfProcessorTime[] = "processor-time-used-up";
// The file in which the reader program leaves, as it ends, the processor time
// it and the programs it started used, in milliseconds as decimal digits: in
// its namespaces the system counts it to no process of the program's.
inline constexpr char kReaderProcessorUsed[] = "processor-time-used";

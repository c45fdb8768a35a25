/*
 * Turns tables, saved queries, pictures and worksheet cells into one binary stream and reads such
 * a stream back, beside some messages for files that cannot be read. The writer puts out a
 * four-byte mark, then records of one tag letter and their fields, with little-endian numbers and
 * length-prefixed UTF-8. ReadDbTableStream walks the bytes with a Cursor and hands a record to the
 * handler only once it has been checked. Records lean on those before them: a row on the last
 * table's column count, a cell on a sheet. Writer and reader must change together, as nothing in a
 * record tells its layout.
 */
#include "platform/DbTableStream.h"

#include <QtEndian>

#include <cstring>

namespace {
// Four bytes go into the stream; the string's closing zero is left out on both sides.
constexpr char kMark[] = "QVT1";

// The byte ahead of a value in the stream. CDbTableStreamWriter::Value and Cursor::Value share
// these numbers, so a changed number makes streams written before unreadable.
enum ValueKind : quint8 { kNull = 0, kInt = 1, kReal = 2, kText = 3, kTruth = 4 };

// A reader over the stream's bytes that fails, and stays failed, at the
// first value the bytes left cannot hold.
class Cursor {
public:
    explicit Cursor(const QByteArray& bytes) : m_bytes(bytes) {}
    bool Good() const { return m_good; }
    bool AtEnd() const { return m_pos >= m_bytes.size(); }
    qsizetype Left() const { return m_bytes.size() - m_pos; }
    // Gives a pointer into the stream itself, not a copy. A length read from the stream may be
    // negative, hence the check of n: with 3 bytes left, Take(4) and Take(-1) both answer null,
    // leave m_pos where it is and make every later Take fail.
    const char* Take(qsizetype n)
    {
        if (!m_good || n < 0 || n > Left()) {
            m_good = false;
            return nullptr;
        }
        const char* p = m_bytes.constData() + m_pos;
        m_pos += n;
        return p;
    }
    // A failed read gives 0, which is also a proper value, so callers must ask Good() before they
    // use what they got. The same holds for the other readers of numbers.
    quint8 Byte()
    {
        const char* p = Take(1);
        return p ? quint8(*p) : 0;
    }
    qint32 Int32()
    {
        const char* p = Take(4);
        return p ? qFromLittleEndian<qint32>(p) : 0;
    }
    qint64 Int64()
    {
        const char* p = Take(8);
        return p ? qFromLittleEndian<qint64>(p) : 0;
    }
    double Real()
    {
        const qint64 bits = Int64();
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    // The length counts UTF-8 bytes, not characters. A length of 0 is an empty text and no
    // failure.
    QString Text()
    {
        const qint32 n = Int32();
        const char* p = Take(n);
        return p ? QString::fromUtf8(p, n) : QString();
    }
    // The kind byte decides how many bytes follow: none for null, 8 for a number, a length and its
    // bytes for a text, 1 for a truth value.
    QVariant Value()
    {
        switch (Byte()) {
        case kNull:
            return QVariant();
        case kInt:
            return QVariant(qlonglong(Int64()));
        case kReal:
            return QVariant(Real());
        case kText:
            return QVariant(Text());
        case kTruth:
            return QVariant(Byte() != 0);
        // An unknown kind has no known length, so the place of the next record is lost and the
        // cursor has to fail.
        default:
            m_good = false;
            return QVariant();
        }
    }

private:
    // Held by reference: the array must outlive the cursor and stay unchanged while it reads.
    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
    bool m_good = true;
};
} // namespace

QString AccessReadError(const QString& path)
{
    return QStringLiteral("The file '%1' is not a database that can be read.").arg(path);
}

QString DbaseReadError(const QString& path)
{
    return QStringLiteral("The file '%1' is not a dBASE file that can be read.").arg(path);
}

QString ParadoxReadError(const QString& path)
{
    return QStringLiteral("The file '%1' is not a Paradox table that can be read.").arg(path);
}

QString PictureTooLargeError()
{
    return QStringLiteral("The picture is larger than the program takes.");
}

// The answer for a handler that takes no views: false makes ReadDbTableStream stop with kRefused.
// The two picture defaults below work alike.
bool CDbTableStreamHandler::View(const QString&, const QString&)
{
    return false;
}

bool CDbTableStreamHandler::Picture(int, int, const char*)
{
    return false;
}

bool CDbTableStreamHandler::GreyPicture(int, int, int, const char*)
{
    return false;
}

// Bytes of one row without padding between rows, except that black and white packs eight pixels to
// a byte and rounds up: a width of 10 gives (10 + 7) / 8 = 2 bytes. The width is widened first, so
// that the sum is done in 64 bits.
qint64 StreamPictureRowBytes(int width, StreamPixels pixels)
{
    switch (pixels) {
    case StreamPixels::kRgb:
        return qint64(width) * 3;
    case StreamPixels::kGrey:
        return width;
    case StreamPixels::kBlackWhite:
        return (qint64(width) + 7) / 8;
    }
    return 0;
}

QString WorkbookReadError(const QString& path)
{
    return QStringLiteral("The file '%1' is not an Excel workbook that can be read.").arg(path);
}

QString LotusNotReadableError(const QString& path)
{
    return QStringLiteral("The file '%1' is not a Lotus 1-2-3 worksheet that can be read.").arg(path);
}

QString LotusPasswordError(const QString& path)
{
    return QStringLiteral("The worksheet '%1' is protected by a password.").arg(path);
}

QString LotusDamagedError(const QString& path)
{
    return QStringLiteral("The worksheet '%1' is damaged and cannot be read.").arg(path);
}

// The mark goes out at once, so it stands ahead of whatever record is written first.
CDbTableStreamWriter::CDbTableStreamWriter(std::FILE* out) : m_out(out) { Bytes(kMark, 4); }

// After the first short write nothing more is written: the stream then ends early instead of going
// on with a gap in it.
void CDbTableStreamWriter::Bytes(const void* data, size_t size)
{
    if (m_good && size > 0 && std::fwrite(data, 1, size, m_out) != size)
        m_good = false;
}

void CDbTableStreamWriter::Int32(qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    Bytes(b, 4);
}

void CDbTableStreamWriter::Text(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    Int32(qint32(utf8.size()));
    Bytes(utf8.constData(), size_t(utf8.size()));
}

// Types are narrowed to the five kinds, so a value may come back as another type: an int as a
// 64-bit integer, a float as a double, and a date or anything else not listed as its text.
void CDbTableStreamWriter::Value(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        Byte(kNull);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        Byte(kTruth);
        Byte(value.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: {
        Byte(kInt);
        char b[8];
        qToLittleEndian(qint64(value.toLongLong()), b);
        Bytes(b, 8);
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        Byte(kReal);
        const double v = value.toDouble();
        qint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        Bytes(b, 8);
        return;
    }
    default:
        Byte(kText);
        Text(value.toString());
    }
}

void CDbTableStreamWriter::Table(const QString& name, const QList<DbColumn>& columns, const QStringList& key)
{
    Byte('T');
    Text(name);
    Int32(qint32(columns.size()));
    // Even an unnamed column takes 12 bytes: 4 for the name's length, 4 for the type and 4 for the
    // size. ReadDbTableStream's check of the column count rests on this.
    for (const DbColumn& c : columns) {
        Text(c.name);
        Int32(c.type);
        Int32(c.size);
    }
    Int32(qint32(key.size()));
    for (const QString& k : key)
        Text(k);
}

// No count is written, so values must hold exactly as many entries as the last table has columns;
// one more or less shifts everything the reader takes after it.
void CDbTableStreamWriter::Row(const QList<QVariant>& values)
{
    Byte('R');
    for (const QVariant& v : values)
        Value(v);
}

void CDbTableStreamWriter::View(const QString& name, const QString& sql)
{
    Byte('V');
    Text(name);
    Text(sql);
}

void CDbTableStreamWriter::Picture(int width, int height, const uchar* rgb)
{
    BeginPicture(width, height, StreamPixels::kRgb);
    Bytes(rgb, size_t(width) * size_t(height) * 3);
}

// Writes the head alone. The rows must follow directly, StreamPictureRowBytes times height bytes
// in all. A colour picture has its own tag and no depth byte; the other two share 'G' and are told
// apart by 8 or 1.
void CDbTableStreamWriter::BeginPicture(int width, int height, StreamPixels pixels)
{
    Byte(pixels == StreamPixels::kRgb ? 'P' : 'G');
    Int32(width);
    Int32(height);
    if (pixels != StreamPixels::kRgb)
        Byte(pixels == StreamPixels::kGrey ? 8 : 1);
}

void CDbTableStreamWriter::Sheet(const QString& name)
{
    Byte('S');
    Text(name);
}

void CDbTableStreamWriter::Cell(int row, int column, DbCellKind kind, const QVariant& value)
{
    Byte('C');
    Int32(row);
    Int32(column);
    Byte(quint8(kind));
    Value(value);
}

// Reading stops at this record, so nothing written after it is seen.
void CDbTableStreamWriter::Error(const QString& text)
{
    Byte('E');
    Text(text);
    std::fflush(m_out);
}

// Bytes still in the buffer may fail to go out only at the flush, so its result counts towards
// m_good as well.
void CDbTableStreamWriter::End()
{
    Byte('Z');
    if (std::fflush(m_out) != 0)
        m_good = false;
}

// Records reach the handler as they are read, so it may already hold tables when the result is
// kDamaged, kRefused or kError; only kComplete says that it got the whole stream. text is set at
// an 'E' record alone.
DbStreamResult ReadDbTableStream(const QByteArray& stream, CDbTableStreamHandler& handler, QString& text)
{
    Cursor in(stream);
    const char* mark = in.Take(4);
    if (!mark || std::memcmp(mark, kMark, 4) != 0)
        return DbStreamResult::kDamaged;
    qsizetype columns = -1; // of the last table; -1 before the first
    bool inSheet = false;
    while (in.Good() && !in.AtEnd()) {
        const quint8 tag = in.Byte();
        switch (tag) {
        case 'T': {
            const QString name = in.Text();
            // Checked before anything is built from it: with 600 bytes left, a count of 51 is
            // turned down, since 600 / 12 = 50.
            const qint32 n = in.Int32();
            // Each column takes at least 12 bytes of the stream.
            if (n < 0 || n > kMaxStreamColumns || n > in.Left() / 12)
                return DbStreamResult::kDamaged;
            QList<DbColumn> list;
            for (qint32 i = 0; i < n && in.Good(); ++i) {
                DbColumn c;
                c.name = in.Text();
                c.type = in.Int32();
                c.size = in.Int32();
                // The type decides how SQLite keeps the column's values: only
                // the layer's own types are taken.
                if (!IsDbType(c.type))
                    return DbStreamResult::kDamaged;
                list.append(c);
            }
            const qint32 keys = in.Int32();
            if (keys < 0 || keys > n)
                return DbStreamResult::kDamaged;
            QStringList key;
            for (qint32 i = 0; i < keys && in.Good(); ++i)
                key << in.Text();
            if (!in.Good())
                return DbStreamResult::kDamaged;
            if (!handler.Table(name, list, key))
                return DbStreamResult::kRefused;
            columns = n;
            inSheet = false;
            break;
        }
        case 'R': {
            // Still -1 before the first table, and again after a view, picture or sheet. A table
            // of no columns has 0 here, and its rows are a bare tag.
            if (columns < 0)
                return DbStreamResult::kDamaged;
            QList<QVariant> values;
            values.reserve(columns);
            for (qsizetype i = 0; i < columns && in.Good(); ++i)
                values.append(in.Value());
            if (!in.Good())
                return DbStreamResult::kDamaged;
            if (!handler.Row(values))
                return DbStreamResult::kRefused;
            break;
        }
        case 'V': {
            const QString name = in.Text();
            const QString sql = in.Text();
            if (!in.Good())
                return DbStreamResult::kDamaged;
            if (!handler.View(name, sql))
                return DbStreamResult::kRefused;
            columns = -1;
            inSheet = false;
            break;
        }
        case 'P':
        case 'G': {
            const bool colour = tag == 'P';
            const qint32 width = in.Int32();
            const qint32 height = in.Int32();
            const int bits = colour ? 24 : in.Byte();
            // Both sides must be positive and their product, taken in 64 bits, within the limit
            // before the size of the rows is worked out from them.
            if (!in.Good() || width <= 0 || height <= 0 || qint64(width) * height > kMaxStreamPicturePixels
                || (!colour && bits != 8 && bits != 1))
                return DbStreamResult::kDamaged;
            const StreamPixels pixels = colour ? StreamPixels::kRgb
                : bits == 8                    ? StreamPixels::kGrey
                                               : StreamPixels::kBlackWhite;
            // The rows stay in the stream's own bytes, so a handler that keeps the picture longer
            // than the stream needs a copy. A black and white picture of 10 by 3 takes 2 * 3 = 6
            // bytes.
            const char* rows = in.Take(StreamPictureRowBytes(width, pixels) * height);
            if (!rows)
                return DbStreamResult::kDamaged;
            if (!(colour ? handler.Picture(width, height, rows) : handler.GreyPicture(width, height, bits, rows)))
                return DbStreamResult::kRefused;
            columns = -1;
            inSheet = false;
            break;
        }
        case 'S': {
            const QString name = in.Text();
            if (!in.Good())
                return DbStreamResult::kDamaged;
            if (!handler.Sheet(name))
                return DbStreamResult::kRefused;
            inSheet = true;
            columns = -1;
            break;
        }
        case 'C': {
            const qint32 row = in.Int32();
            const qint32 column = in.Int32();
            const quint8 kind = in.Byte();
            const QVariant value = in.Value();
            // The kind is held to the range from Number to Text before the cast, so the handler
            // gets no number outside it. Row and column have no upper bound here.
            if (!in.Good() || !inSheet || row < 0 || column < 0 || kind < quint8(DbCellKind::Number)
                || kind > quint8(DbCellKind::Text))
                return DbStreamResult::kDamaged;
            if (!handler.Cell(row, column, DbCellKind(kind), value))
                return DbStreamResult::kRefused;
            break;
        }
        case 'E':
            text = in.Text();
            return in.Good() ? DbStreamResult::kError : DbStreamResult::kDamaged;
        case 'Z':
            // The end mark has to be the last byte; anything behind it makes the stream damaged.
            return in.AtEnd() ? DbStreamResult::kComplete : DbStreamResult::kDamaged;
        default:
            return DbStreamResult::kDamaged;
        }
    }
    // Reached when the bytes run out with neither 'Z' nor 'E' read, as when the writing program
    // died midway.
    return DbStreamResult::kDamaged;
}

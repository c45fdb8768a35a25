// The TIFF and WebP pictures that the reader program reads through Qt's
// readers: a file whose decoding would cost more than the largest plain
// picture's is refused from its header, before any of that work (within a
// second of processor time and an address space that could not hold its
// pixels); the largest pictures the bounds let through are read within about
// their own pixels' memory; and the pixels come back as they show on white,
// those without colour as grey or as black and white.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <vector>

#include <tiffio.h>

#include "platform/Bitmap.h"
#include "platform/DbTableReader.h"
#include "platform/DbTableStream.h"
#include "platform/PictureReader.h"
#include "tests/common/TestSupport.h"
#include "tests/common/WebpFile.h"

namespace
{
constexpr qint64 kQtPictureMiB = 1 << 20;

// One field of a TIFF's directory: SHORT (3) or LONG (4) values.
struct TiffField {
    quint16 tag;
    quint16 type;
    std::vector<quint32> values;
};

// A little-endian TIFF of the test's own writing: its header, the given data
// (the pieces' bytes, from offset 8), its one directory of these fields in
// the order of their tags, then the values that do not fit in their entries.
QByteArray TiffFile(std::vector<TiffField> fields, const QByteArray& data)
{
    std::sort(fields.begin(), fields.end(), [](const TiffField& a, const TiffField& b) { return a.tag < b.tag; });
    const qint64 directory = 8 + data.size() + (data.size() & 1);
    qint64 outside = directory + 2 + 12 * qint64(fields.size()) + 4;
    QByteArray entries, values;
    const auto put16 = [](QByteArray& to, quint32 v) {
        char b[2];
        qToLittleEndian<quint16>(quint16(v), b);
        to.append(b, 2);
    };
    const auto put32 = [](QByteArray& to, quint32 v) {
        char b[4];
        qToLittleEndian<quint32>(v, b);
        to.append(b, 4);
    };
    put16(entries, quint32(fields.size()));
    for (const TiffField& f : fields) {
        QByteArray packed;
        for (quint32 v : f.values)
            f.type == 3 ? put16(packed, v) : put32(packed, v);
        put16(entries, f.tag);
        put16(entries, f.type);
        put32(entries, quint32(f.values.size()));
        if (packed.size() <= 4) {
            entries.append(packed.leftJustified(4, '\0'));
        } else {
            put32(entries, quint32(outside + values.size()));
            values.append(packed);
        }
    }
    put32(entries, 0);
    QByteArray file("II*\0", 4);
    put32(file, quint32(directory));
    file.append(data);
    if (data.size() & 1)
        file.append('\0');
    return file + entries + values;
}

std::vector<quint32> Copies(qint64 count, quint32 value)
{
    return std::vector<quint32>(size_t(count), value);
}

// The fields of a picture of side x side of one 8-bit sample a pixel.
std::vector<TiffField> GreyFields(quint32 width, quint32 height, quint32 compression)
{
    return { { 256, 4, { width } }, { 257, 4, { height } }, { 258, 3, { 8 } }, { 259, 3, { compression } },
        { 262, 3, { 1 } }, { 277, 3, { 1 } } };
}

QByteArray Deflated(const QByteArray& bytes)
{
    return qCompress(bytes, 9).mid(4); // zlib's stream alone
}

QByteArray Jpeg(const QImage& image, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

QImage GreyImage(int side, int value)
{
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(qRgb(value, value, value));
    return image;
}

QByteArray Le24(quint32 v)
{
    return LittleEndianWords({ v }).left(3);
}

// An extended WebP: its canvas, flags and chunks.
QByteArray ExtendedWebp(quint32 width, quint32 height, uchar flags, const QByteArray& chunks)
{
    return WebpFile(
        WebpChunk("VP8X", QByteArray(1, char(flags)) + QByteArray(3, '\0') + Le24(width - 1) + Le24(height - 1))
        + chunks);
}

// What the reader program answered: its picture (the form and a few of its
// pixels, never a copy of the whole), or its own refusal of the file, or
// nothing (it died, or ended on its processor time or clock).
struct QtPictureAnswer {
    bool died = false;
    QString error;
    StreamPixels pixels = StreamPixels::kRgb;
    QSize size;
    QList<QRgb> corners; // the first pixel and the last
};

class CPictureLook : public CDbTableStreamHandler
{
public:
    explicit CPictureLook(QtPictureAnswer& answer)
        : m_answer(answer)
    {
    }
    bool Table(const QString&, const QList<DbColumn>&, const QStringList&) override { return false; }
    bool Row(const QList<QVariant>&) override { return false; }
    bool Sheet(const QString&) override { return false; }
    bool Cell(int, int, DbCellKind, const QVariant&) override { return false; }
    bool Picture(int width, int height, const char* rgb) override
    {
        const auto* last = reinterpret_cast<const uchar*>(rgb) + (qint64(width) * height - 1) * 3;
        const auto* first = reinterpret_cast<const uchar*>(rgb);
        Take(width, height, StreamPixels::kRgb, qRgb(first[0], first[1], first[2]), qRgb(last[0], last[1], last[2]));
        return true;
    }
    bool GreyPicture(int width, int height, int bits, const char* pixels) override
    {
        const auto* p = reinterpret_cast<const uchar*>(pixels);
        if (bits == 8) {
            const uchar last = p[qint64(width) * height - 1];
            Take(width, height, StreamPixels::kGrey, qRgb(p[0], p[0], p[0]), qRgb(last, last, last));
        } else {
            const qint64 rowBytes = (qint64(width) + 7) / 8;
            const int firstBit = p[0] >> 7, lastBit = (p[rowBytes * height - 1] >> (7 - (width - 1) % 8)) & 1;
            Take(width, height, StreamPixels::kBlackWhite, firstBit ? qRgb(255, 255, 255) : qRgb(0, 0, 0),
                lastBit ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }
        return true;
    }

private:
    void Take(int width, int height, StreamPixels pixels, QRgb first, QRgb last)
    {
        m_answer.size = QSize(width, height);
        m_answer.pixels = pixels;
        m_answer.corners = { first, last };
    }
    QtPictureAnswer& m_answer;
};

QtPictureAnswer AnswerOf(const QString& path, const char* coder, const ReaderLimits& limits)
{
    const QString died = QStringLiteral("died");
    QByteArray output;
    DbError error;
    QtPictureAnswer answer;
    if (!RunReaderProgram(QStringLiteral("picture:") + QLatin1String(coder), path, output, died, error, limits)) {
        answer.died = true;
        return answer;
    }
    CPictureLook look(answer);
    if (!HandTableStream(output, look, died, error)) {
        answer.died = error.description == died;
        answer.error = error.description;
    }
    return answer;
}

// The address space the reader program takes to start and refuse a file of
// a few bytes that is no picture (found once, for the libraries of this
// system).
qint64 StartingAddressSpace()
{
    static QTemporaryDir dir;
    static const qint64 found = [] {
        const QString refused = WriteFileBytes(dir.path(), QStringLiteral("picture.tif"), "no picture");
        qint64 low = 16 * kQtPictureMiB, high = 4096 * kQtPictureMiB;
        if (AnswerOf(refused, "TIFF", { 10000, 120000, kQtPictureMiB, high }).died)
            return qint64(0);
        while (high - low > 4 * kQtPictureMiB) {
            const qint64 middle = (low + high) / 2;
            (AnswerOf(refused, "TIFF", { 10000, 120000, kQtPictureMiB, middle }).died ? low : high) = middle;
        }
        return high;
    }();
    return found;
}

// A TIFF of libtiff's writing: side x side of one sample a pixel, in its
// default strips, of the given compression and bits, every pixel value.
QString LibTiffFile(const QString& path, int side, int bits, int compression, uchar value)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return {};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    const std::vector<uchar> row(size_t(TIFFScanlineSize(tiff)), value);
    for (int y = 0; y < side; ++y)
        TIFFWriteScanline(tiff, const_cast<uchar*>(row.data()), uint32_t(y), 0);
    TIFFClose(tiff);
    return path;
}

class ReaderQtPictureTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Write(const char* name, const QByteArray& bytes)
    {
        return WriteFileBytes(m_dir.path(), QString::fromLatin1(name), bytes);
    }
    QTemporaryDir m_dir;
};
} // namespace

TEST_F(ReaderQtPictureTest, AFileWhoseDecodingCostsMoreThanTheLargestPictureIsRefusedFromItsHeader)
{
    const qint64 start = StartingAddressSpace();
    ASSERT_GT(start, 0);
    // A sequential JPEG of one grey component whose one scan comes twice.
    const QByteArray baseline = Jpeg(GreyImage(64, 90), false);
    const qsizetype scan = baseline.indexOf("\xFF\xDA");
    ASSERT_GT(scan, 0);
    const QByteArray scannedTwice = baseline.left(baseline.size() - 2) + baseline.mid(scan);
    const QByteArray tile = Jpeg(GreyImage(16, 90), false);
    const QByteArray strip = Deflated(QByteArray(8000 * 100 * 2, '\0'));
    const QByteArray sharedBytes(40000, '\0');
    const auto jpegStrip = [](const QByteArray& jpeg) {
        std::vector<TiffField> fields = GreyFields(64, 64, 7);
        fields.push_back({ 273, 4, { 8 } });
        fields.push_back({ 278, 4, { 64 } });
        fields.push_back({ 279, 4, { quint32(jpeg.size()) } });
        return TiffFile(fields, jpeg);
    };
    std::vector<TiffField> manySamples = GreyFields(8000, 8000, 8);
    manySamples[2] = { 258, 3, Copies(100, 16) };
    manySamples[5] = { 277, 3, { 100 } };
    manySamples.push_back({ 338, 3, Copies(99, 0) });
    manySamples.push_back({ 273, 4, Copies(8000, 8) });
    manySamples.push_back({ 278, 4, { 1 } });
    manySamples.push_back({ 279, 4, Copies(8000, quint32(strip.size())) });
    std::vector<TiffField> smallTiles = GreyFields(8000, 8000, 7);
    smallTiles.push_back({ 322, 4, { 16 } });
    smallTiles.push_back({ 323, 4, { 16 } });
    smallTiles.push_back({ 324, 4, Copies(500 * 500, 8) });
    smallTiles.push_back({ 325, 4, Copies(500 * 500, quint32(tile.size())) });
    std::vector<TiffField> hugeTile = GreyFields(16, 16, 8);
    hugeTile.push_back({ 322, 4, { 30000 } });
    hugeTile.push_back({ 323, 4, { 30000 } });
    hugeTile.push_back({ 324, 4, { 8 } });
    hugeTile.push_back({ 325, 4, { quint32(strip.size()) } });
    std::vector<TiffField> sharedStrips = GreyFields(8000, 8000, 8);
    sharedStrips.push_back({ 273, 4, Copies(8000, 8) });
    sharedStrips.push_back({ 278, 4, { 1 } });
    sharedStrips.push_back({ 279, 4, Copies(8000, quint32(sharedBytes.size())) });
    QByteArray frames;
    const QByteArray frame = WebpChunk(
        "ANMF", QByteArray(6, '\0') + Le24(15) + Le24(15) + QByteArray(4, '\0') + FlatLosslessChunk(16, 16, 0));
    for (int i = 0; i < 65537; ++i)
        frames += frame;

    const QString tooLarge = PictureTooLargeError();
    const struct {
        const char* what;
        const char* coder;
        QString path;
        bool beyondBounds; // else a coding that is not read
    } cases[] = {
        { "8000 x 8000 of a hundred 16-bit samples, every strip the same few bytes", "TIFF",
            Write("samples.tif", TiffFile(manySamples, strip)), true },
        { "8000 x 8000 in JPEG tiles of 16 x 16, all the same tile", "TIFF",
            Write("tiles.tif", TiffFile(smallTiles, tile)), true },
        { "16 x 16 in one tile of 30000 x 30000", "TIFF", Write("tile.tif", TiffFile(hugeTile, strip)), true },
        { "8000 strips that share more bytes than the largest file holds", "TIFF",
            Write("shared.tif", TiffFile(sharedStrips, sharedBytes)), true },
        { "a progressive JPEG strip", "TIFF", Write("progressive.tif", jpegStrip(Jpeg(GreyImage(64, 90), true))),
            false },
        { "a JPEG strip that scans its component twice", "TIFF", Write("twice.tif", jpegStrip(scannedTwice)), false },
        { "LZMA compression", "TIFF",
            LibTiffFile(m_dir.filePath(QStringLiteral("lzma.tif")), 64, 8, COMPRESSION_LZMA, 90), false },
        { "a lossless WebP of 16384 x 16384", "WEBP", Write("large.webp", FlatLosslessWebp(16384, 16384, 128)), true },
        { "a WebP canvas of 16000 x 16000", "WEBP",
            Write("canvas.webp", ExtendedWebp(16000, 16000, 0, FlatLosslessChunk(16000, 16000, 128))), true },
        { "an animation of 65537 frames", "WEBP",
            Write("frames.webp", ExtendedWebp(16, 16, 0x02, WebpChunk("ANIM", QByteArray(6, '\0')) + frames)), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.path.isEmpty());
        // A second of processor time, and the address space to start and
        // read the file, with no room for the pixels: the refusal comes first.
        const QtPictureAnswer answer
            = AnswerOf(c.path, c.coder, { 1000, 120000, kQtPictureMiB, start + 64 * kQtPictureMiB });
        ASSERT_FALSE(answer.died);
        EXPECT_FALSE(answer.size.isValid());
        EXPECT_EQ(
            answer.error, c.beyondBounds ? tooLarge : QStringLiteral("The picture '%1' cannot be read.").arg(c.path));
    }
}

TEST_F(ReaderQtPictureTest, TheLargestPicturesTheBoundsLetThroughReadWithinTheirPixelsMemory)
{
    const qint64 start = StartingAddressSpace();
    ASSERT_GT(start, 0);
    const QRgb white = qRgb(255, 255, 255), grey = qRgb(128, 128, 128);
    const struct {
        const char* what;
        const char* coder;
        QString path;
        qint64 pixelBytes; // as Qt decodes it, with a lossless WebP's own copy in its decoder
        StreamPixels pixels;
        QRgb colour;
    } cases[] = {
        { "8000 x 8000 in 8-bit grey, deflated", "TIFF",
            LibTiffFile(m_dir.filePath(QStringLiteral("grey.tif")), 8000, 8, COMPRESSION_ADOBE_DEFLATE, 128), 64000000,
            StreamPixels::kGrey, grey },
        { "8000 x 8000 in black and white, Group 4 fax coding", "TIFF",
            LibTiffFile(m_dir.filePath(QStringLiteral("fax.tif")), 8000, 1, COMPRESSION_CCITTFAX4, 0xFF), 8000000,
            StreamPixels::kBlackWhite, white },
        { "a lossless WebP of 8000 x 8000 in 32 bytes", "WEBP", Write("flat.webp", FlatLosslessWebp(8000, 8000, 128)),
            2 * 256000000, StreamPixels::kRgb, grey },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.path.isEmpty());
        const QtPictureAnswer answer = AnswerOf(c.path, c.coder,
            { PictureReadProcessorMs(), 120000, CBitmap::kMaxPixels * 3 + kQtPictureMiB,
                start + c.pixelBytes + 64 * kQtPictureMiB });
        ASSERT_FALSE(answer.died) << "the read needs more than its own pixels' memory";
        EXPECT_TRUE(answer.error.isEmpty()) << answer.error.toStdString();
        EXPECT_EQ(answer.size, QSize(8000, 8000));
        EXPECT_EQ(int(answer.pixels), int(c.pixels));
        EXPECT_EQ(answer.corners, QList<QRgb>({ c.colour, c.colour }));
    }
}

// Each picture comes back as its pixels show on white, in the form that
// holds them in the fewest bytes; the same pixels as every form gave before.
TEST_F(ReaderQtPictureTest, PixelsComeBackAsTheyShowOnWhite)
{
    QImage blackWhite(19, 5, QImage::Format_Mono);
    blackWhite.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
    blackWhite.fill(1);
    for (int x = 0; x < 19; x += 3)
        blackWhite.setPixel(x, x % 5, 0);
    QImage whiteBlack = blackWhite;
    whiteBlack.setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0) });
    QImage palette(7, 3, QImage::Format_Indexed8);
    palette.setColorTable({ qRgb(200, 10, 10), qRgb(10, 200, 10), qRgb(10, 10, 200) });
    QImage greyPalette = palette;
    greyPalette.setColorTable({ qRgb(0, 0, 0), qRgb(77, 77, 77), qRgb(250, 250, 250) });
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) {
            palette.setPixel(x, y, uint((x + y) % 3));
            greyPalette.setPixel(x, y, uint((x + 2 * y) % 3));
        }
    QImage grey(5, 4, QImage::Format_Grayscale8);
    QImage colour(5, 4, QImage::Format_RGB32);
    QImage transparent(5, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            grey.setPixel(x, y, qRgb(x * 50, x * 50, x * 50));
            colour.setPixel(x, y, qRgb(x * 50, y * 60, 90));
            transparent.setPixel(x, y, qRgba(x * 50, y * 60, 90, x * 60));
        }
    const struct {
        const char* what;
        QImage image;
        const char* format;
        QImage::Format comesAs;
    } cases[] = {
        { "a TIFF in black and white", blackWhite, "tiff", QImage::Format_Mono },
        { "a TIFF whose 0 is white", whiteBlack, "tiff", QImage::Format_Mono },
        { "a TIFF of a palette", palette, "tiff", QImage::Format_RGB888 },
        { "a TIFF of a palette of greys", greyPalette, "tiff", QImage::Format_Grayscale8 },
        { "a TIFF in grey", grey, "tiff", QImage::Format_Grayscale8 },
        { "a TIFF in colour", colour, "tiff", QImage::Format_RGB888 },
        { "a TIFF with transparency", transparent, "tiff", QImage::Format_RGB888 },
        { "a WebP with transparency", transparent, "webp", QImage::Format_RGB888 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray encoded = EncodedPicture(c.image, c.format);
        ASSERT_FALSE(encoded.isEmpty());
        QImage source;
        ASSERT_TRUE(source.loadFromData(encoded, c.format));
        const QString path = Write(c.format, encoded);
        QImage read;
        ASSERT_EQ(ReadPictureThroughReader(path, QString::fromLatin1(c.format).toUpper(), read), CBitmap::kLoadOk);
        EXPECT_EQ(read.format(), c.comesAs);
        ASSERT_EQ(read.size(), c.image.size());
        const QImage expected = source.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < read.height(); ++y)
            for (int x = 0; x < read.width(); ++x) {
                const QRgb p = expected.pixel(x, y);
                const auto shown = [&p](int v) { return (v * qAlpha(p) + 255 * (255 - qAlpha(p)) + 127) / 255; };
                EXPECT_EQ(read.pixel(x, y), qRgb(shown(qRed(p)), shown(qGreen(p)), shown(qBlue(p))))
                    << "at " << x << ", " << y;
            }
    }
}

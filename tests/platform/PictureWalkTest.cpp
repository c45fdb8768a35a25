// The program's own walk through a picture before Qt decodes it hands the
// decoder what makes the first picture and nothing more: a picture reads as
// Qt's own reader reads the file, and what lies past its pixels (a PNG's
// image data past its rows, a GIF's codes past its frame) costs nothing.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <array>
#include <ctime>

#include <zlib.h>

#include "platform/Bitmap.h"
#include "platform/InProcessPicture.h"
#include "platform/PicturePartsDevice.h"
#include "platform/PictureReader.h"
#include "platform/PictureWalk.h"
#include "tests/common/PngChunk.h"
#include "tests/common/PngPastRows.h"
#include "tests/common/TestSupport.h"

namespace
{
struct PngShape {
    int width;
    int height;
    int colourType;
    int depth;
    bool interlaced;
};

// The rows as libpng inflates them: a filter byte of none and a pattern of
// samples, pass by pass for an interlaced picture.
QByteArray RawRows(const PngShape& shape)
{
    const int channels = std::array { 1, 0, 3, 1, 2, 0, 4 }[size_t(shape.colourType)];
    const auto pass = [&](int columns, int rows) {
        QByteArray bytes;
        if (columns <= 0 || rows <= 0)
            return bytes;
        const int rowBytes = (columns * channels * shape.depth + 7) / 8;
        for (int y = 0; y < rows; ++y) {
            bytes += '\0';
            for (int x = 0; x < rowBytes; ++x)
                bytes += char(shape.colourType == 3 ? (x + y) % 4 : (x * 37 + y * 11) & 0xFF);
        }
        return bytes;
    };
    if (!shape.interlaced)
        return pass(shape.width, shape.height);
    static constexpr std::array<int, 7> kX { 0, 4, 0, 2, 0, 1, 0 }, kDx { 8, 8, 4, 4, 2, 2, 1 },
        kY { 0, 0, 4, 0, 2, 0, 1 }, kDy { 8, 8, 8, 4, 4, 2, 2 };
    QByteArray bytes;
    for (size_t p = 0; p < kX.size(); ++p)
        bytes += pass((shape.width - kX[p] + kDx[p] - 1) / kDx[p], (shape.height - kY[p] + kDy[p] - 1) / kDy[p]);
    return bytes;
}

QByteArray ZlibStream(const QByteArray& bytes)
{
    return qCompress(bytes, 9).mid(4);
}

// Rows of noise, which no compression makes smaller.
QByteArray NoiseStream(const PngShape& shape)
{
    QByteArray rows = RawRows(shape);
    QRandomGenerator noise(5);
    const qsizetype row = rows.size() / shape.height;
    for (qsizetype at = 0; at < rows.size(); ++at)
        if (at % row)
            rows[at] = char(noise.generate());
    return qCompress(rows, 1).mid(4);
}

// A PNG of that shape whose image data is stream, in chunks of at most split
// bytes; a palette picture has four colours, one of them transparent.
QByteArray PngFile(const PngShape& shape, const QByteArray& stream, int split = 1 << 20)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(shape.width), header.data());
    qToBigEndian<quint32>(quint32(shape.height), header.data() + 4);
    header[8] = char(shape.depth);
    header[9] = char(shape.colourType);
    header[12] = char(shape.interlaced ? 1 : 0);
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header);
    if (shape.colourType == 3)
        png += PngChunk("PLTE", QByteArray::fromHex("000000ff000000ff000000ff")) + PngChunk("tRNS", "\xff\x80");
    for (qsizetype at = 0; at < stream.size(); at += split)
        png += PngChunk("IDAT", stream.mid(at, split));
    return png + PngChunk("IEND", QByteArray());
}

// A GIF of one grey pixel of a frame, or of a frame's side: its LZW codes of
// two bits start with a clear code; each code after the first names the
// one string longer than the last, as long as the table grows, then the
// longest again and again. Its logical screen is the frame's, or screenSize.
QByteArray Gif(int side, int codes, bool endCode = true, QSize screenSize = QSize())
{
    QByteArray gif("GIF89a", 6);
    QByteArray screen(7, '\0');
    qToLittleEndian<quint16>(quint16(screenSize.isValid() ? screenSize.width() : side), screen.data());
    qToLittleEndian<quint16>(quint16(screenSize.isValid() ? screenSize.height() : side), screen.data() + 2);
    screen[4] = char(0x81); // a table of four colours
    gif += screen + QByteArray::fromHex("000000808080ffffffff0000");
    QByteArray image(10, '\0');
    image[0] = 0x2C;
    qToLittleEndian<quint16>(quint16(side), image.data() + 5);
    qToLittleEndian<quint16>(quint16(side), image.data() + 7);
    gif += image + '\x02';
    CLowFirstBits bits;
    int size = 3, next = 6;
    bits.Put(4, size); // clear
    for (int i = 0; i < codes; ++i) {
        const int code = i == 0 ? 1 : std::min(next, 4095);
        bits.Put(quint32(code), size);
        if (i > 0 && next < 4096 && ++next == (1 << size) && size < 12)
            ++size;
    }
    if (endCode)
        bits.Put(5, size);
    const QByteArray data = bits.Bytes();
    for (qsizetype at = 0; at < data.size(); at += 255)
        gif += char(std::min<qsizetype>(255, data.size() - at)) + data.mid(at, 255);
    return gif + QByteArray("\0\x3B", 2);
}

// An icon of one entry of side x side pixels at bits a pixel, its rows of
// one colour and its mask, if any, clear.
QByteArray Icon(int side, int bits, bool mask)
{
    const int rowBytes = (side * bits + 31) / 32 * 4;
    const int colours = bits <= 8 ? 1 << bits : 0;
    QByteArray data = LittleEndianWords({ 40, quint32(side), quint32(2 * side) }) + QByteArray::fromHex("0100")
        + char(bits) + '\0' + QByteArray(24, '\0');
    data += QByteArray(colours * 4, '\x40');
    data += QByteArray(rowBytes * side, bits <= 8 ? '\x01' : '\x80');
    if (mask)
        data += QByteArray((side + 31) / 32 * 4 * side, '\0');
    QByteArray entry = QByteArray(1, char(side)) + char(side) + QByteArray(2, '\0') + QByteArray::fromHex("0100")
        + char(bits) + '\0' + LittleEndianWords({ quint32(data.size()), 22 });
    return QByteArray("\0\0\1\0\1\0", 6) + entry + data;
}

// The processor time of the whole process: a read may decode beside the
// calling thread.
qint64 ProcessorMs()
{
    timespec used {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return qint64(used.tv_sec) * 1000 + used.tv_nsec / 1000000;
}

class PictureWalkTest : public ::testing::Test
{
protected:
    QString Write(const QString& name, const QByteArray& bytes) { return WriteFileBytes(m_dir.path(), name, bytes); }
    // Reads the file as the program reads it: the load code, the picture in
    // image, and the processor time it took.
    int Read(const QString& path, QImage& image, qint64* processorMs = nullptr)
    {
        const QByteArray format = InProcessPictureFormat(ReadFileBytes(path).left(kPictureHeadSize));
        const qint64 before = ProcessorMs();
        const int result = ReadPictureInProcess(path, format, QSize(), image);
        if (processorMs)
            *processorMs = ProcessorMs() - before;
        return result;
    }
    QTemporaryDir m_dir;
};

// Qt's own reading of the whole file.
QImage QtReads(const QString& path, const QByteArray& format)
{
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// Ours comes fixed up, as the program keeps every picture.
void ExpectSamePicture(const QImage& ours, const QImage& qts)
{
    ASSERT_EQ(ours.size(), qts.size());
    EXPECT_EQ(
        ours.convertToFormat(QImage::Format_ARGB32), CBitmap::FixedUp(qts).convertToFormat(QImage::Format_ARGB32));
}
} // namespace

// A PNG of every kind of row reads as Qt reads the file, its image data
// inflated by the program and handed on as the rows alone; image data that
// fails as Qt's reading fails fails alike.
TEST_F(PictureWalkTest, APngReadsAsQtReadsIt)
{
    const PngShape rgb { 13, 7, 2, 8, false };
    const PngShape grey16Interlaced { 13, 7, 0, 16, true };
    const QByteArray plain = PngFile(rgb, ZlibStream(RawRows(rgb)));
    QByteArray badSum = plain;
    badSum[badSum.indexOf("IEND") - 5] ^= 1;
    const QByteArray stream = ZlibStream(RawRows(rgb));
    const PngShape noise { 2400, 2400, 2, 8, false };
    const struct {
        const char* what;
        QByteArray bytes;
        bool reads;
    } cases[] = {
        { "colour", plain, true },
        { "one bit of grey", PngFile({ 13, 7, 0, 1, false }, ZlibStream(RawRows({ 13, 7, 0, 1, false }))), true },
        { "a palette with transparency", PngFile({ 13, 7, 3, 4, false }, ZlibStream(RawRows({ 13, 7, 3, 4, false }))),
            true },
        { "16-bit grey, interlaced", PngFile(grey16Interlaced, ZlibStream(RawRows(grey16Interlaced))), true },
        { "colour and alpha, interlaced, of one pixel",
            PngFile({ 1, 1, 6, 8, true }, ZlibStream(RawRows({ 1, 1, 6, 8, true }))), true },
        { "image data in chunks of five bytes", PngFile(rgb, stream, 5), true },
        { "more than 64 KB of rows", PngFile({ 300, 300, 2, 8, false }, ZlibStream(RawRows({ 300, 300, 2, 8, false }))),
            true },
        { "bytes after the stream's end", PngFile(rgb, stream + QByteArray(100, '\0')), true },
        { "more than 16 MB of image data", PngFile(noise, NoiseStream(noise), 1 << 22), true },
        { "an image data chunk failing its check sum", badSum, false },
        { "a stream that ends before the rows", PngFile(rgb, ZlibStream(RawRows(rgb).chopped(3))), false },
        { "a file cut short in its image data", plain.left(plain.indexOf("IDAT") + 20), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Write(QStringLiteral("rows.png"), c.bytes);
        const QImage qts = QtReads(path, "png");
        ASSERT_EQ(!qts.isNull(), c.reads);
        QImage ours;
        EXPECT_EQ(Read(path, ours), c.reads ? CBitmap::kLoadOk : CBitmap::kLoadBadFormat);
        if (c.reads)
            ExpectSamePicture(ours, qts);
    }
}

// An 8 x 8 picture whose image data goes on past its rows to inflate to some
// two gigabytes: what the rows need is read, and the rest is never inflated.
TEST_F(PictureWalkTest, APngsImageDataPastItsRowsIsNeverInflated)
{
    const PngShape shape { 8, 8, 0, 8, false };
    const QString plain = Write(QStringLiteral("plain.png"), PngFile(shape, ZlibStream(RawRows(shape))));
    const QByteArray hostile = PngFile(shape, StreamPastTheRows(RawRows(shape), 8LL * 1000 * 1000));
    ASSERT_LT(hostile.size(), kPictureSlackBytes);
    const QString path = Write(QStringLiteral("past.png"), hostile);
    QImage reference;
    ASSERT_EQ(Read(plain, reference), CBitmap::kLoadOk);
    QImage image;
    qint64 processorMs = 0;
    ASSERT_EQ(Read(path, image, &processorMs), CBitmap::kLoadOk);
    ExpectSamePicture(image, reference);
    // Inflating the rest takes libpng seconds.
    EXPECT_LT(processorMs, 500);
}

// A GIF reads as Qt reads it; codes past the frame are never decoded.
TEST_F(PictureWalkTest, AGifReadsAsQtReadsItAndItsCodesEndWithItsFrame)
{
    const QByteArray pixel = Gif(1, 1);
    const QByteArray square = Gif(4, 6);
    const qsizetype trailer = pixel.size() - 1;
    // The code size of the image data, after the screen, its table and the
    // image's descriptor.
    QByteArray wideCodes = pixel;
    wideCodes[6 + 7 + 12 + 10] = char(0xD8);
    const struct {
        const char* what;
        QByteArray bytes;
        bool reads;
    } cases[] = {
        { "one pixel", pixel, true },
        { "a frame of 4 x 4 filled by its codes", square, true },
        { "a frame whose codes end short of it", Gif(4, 2), true },
        { "without its trailer", pixel.left(trailer), true },
        { "data that runs to the end of the file", pixel.left(trailer - 1), true },
        { "a last block cut short after the pixel's code", pixel.left(trailer - 2), true },
        { "codes past the frame without an end code", Gif(1, 3000, false), true },
        { "codes of more bits than a table holds", wideCodes, false },
        // Qt declares the image's size where the screen is more than ten
        // times as large, and makes the screen all the same.
        { "one pixel on a screen of 2400 x 2100", Gif(1, 1, true, QSize(2400, 2100)), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Write(QStringLiteral("frame.gif"), c.bytes);
        const QImage qts = QtReads(path, "gif");
        ASSERT_EQ(!qts.isNull(), c.reads);
        QImage ours;
        EXPECT_EQ(Read(path, ours), c.reads ? CBitmap::kLoadOk : CBitmap::kLoadBadFormat);
        if (c.reads)
            ExpectSamePicture(ours, qts);
    }

    // A megabyte of codes, each of thousands of pixels, past a frame of one
    // pixel: Qt decodes them all, for seconds.
    const QString path = Write(QStringLiteral("codes.gif"), Gif(1, 700000));
    QImage reference;
    ASSERT_EQ(Read(Write(QStringLiteral("pixel.gif"), pixel), reference), CBitmap::kLoadOk);
    QImage image;
    qint64 processorMs = 0;
    ASSERT_EQ(Read(path, image, &processorMs), CBitmap::kLoadOk);
    ExpectSamePicture(image, reference);
    EXPECT_LT(processorMs, 500);
}

// An icon's bitmap entry reads as Qt reads it: a 24- or 32-bit one without
// its mask too; one whose rows are not in the file, or of a size no
// multiplication of its rows holds, is refused.
TEST_F(PictureWalkTest, AnIconReadsAsQtReadsIt)
{
    QByteArray vast = Icon(4, 32, true);
    vast[6] = 0;
    vast[7] = 0;
    qToLittleEndian<quint32>(0x7FFFFFFFu, vast.data() + 22 + 4);
    qToLittleEndian<quint32>(0xFFFFFFFEu, vast.data() + 22 + 8);
    const struct {
        const char* what;
        QByteArray bytes;
        bool reads;
    } cases[] = {
        { "32 bits with its mask", Icon(4, 32, true), true },
        { "32 bits without its mask", Icon(4, 32, false), true },
        { "24 bits without its mask", Icon(4, 24, false), true },
        { "8 bits with its mask", Icon(4, 8, true), true },
        { "8 bits without its mask", Icon(4, 8, false), false },
        { "rows cut short", Icon(4, 32, false).chopped(8), false },
        { "2^31 - 1 pixels a side", vast, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Write(QStringLiteral("entry.ico"), c.bytes);
        QImage ours;
        const int result = Read(path, ours);
        EXPECT_EQ(result == CBitmap::kLoadOk, c.reads) << result;
        if (c.reads)
            ExpectSamePicture(ours, QtReads(path, "ico"));
    }
}

// A JPEG's decoder stopped by the read's bounds within its scans makes no
// picture of what it read: libjpeg, which takes a failed read for the end of
// the file, would make a progressive picture whole of the scans it had, and
// a baseline one's remaining rows of nothing, at much of a whole decoding's
// cost.
TEST_F(PictureWalkTest, AJpegsDecoderStoppedWithinItsScansMakesNoPicture)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * x + y) & 0xFF, (x + y * y / 7) & 0xFF, ((x ^ y) * 13) & 0xFF);
    }
    for (const bool progressive : { true, false }) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(progressive);
        ASSERT_TRUE(writer.write(image));
        QBuffer file(&bytes);
        file.open(QIODevice::ReadOnly);
        PictureLayout layout;
        ASSERT_EQ(WalkPicture("jpeg", file, {}, layout), PictureWalk::kReadable);
        // The bounds end the read at their second look, a few milliseconds
        // into the decoding of the first scan.
        int looks = 0;
        CPicturePartsDevice device(file, layout, [&looks] { return ++looks > 1; });
        QImageReader reader(&device, "jpeg");
        EXPECT_TRUE(reader.read().isNull());
        EXPECT_GT(looks, 1) << "the decoding ended before the bounds' second look";
        EXPECT_LT(device.pos(), device.size()) << "the decoder read the whole file";
    }
}

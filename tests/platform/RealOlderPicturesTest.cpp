// Real pictures of the formats read in the reader program and of 16 bits a
// channel, written at test time by the programs that write them (ImageMagick,
// GraphicsMagick, Pillow, FFmpeg, libtiff's tools) from pixels the test lays
// down, each read as its writer meant it up to the bounds: the pixels come
// back as the program prints them (its grey of each). What Qt's TIFF reader
// would read wrong is refused with its reason, and the hostile shapes of the
// same formats stay refused.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/DbTableReader.h"
#include "platform/GreyPicture.h"
#include "platform/PictureReader.h"
#include "tests/common/PngChunk.h"
#include "tests/common/TestSupport.h"

// The helpers are this file's own: in a unity build its batch mates' file-local
// names (Le16, Source, Run...) would be the same names.
namespace real_older_pictures
{
namespace
{
constexpr qint64 kMiB = 1024 * 1024;

// The writing programs, each by the Debian package that holds it.
struct Tool {
    const char* program;
    const char* package;
};
// ImageMagick by its own name: a "convert" on the path may be another program.
const Tool kMagick { "/usr/bin/convert-im6.q16", "imagemagick-6.q16" };
const Tool kGm { "/usr/bin/gm", "graphicsmagick" };
const Tool kPillow { "/usr/bin/python3", "python3-pil" };
const Tool kFfmpeg { "/usr/bin/ffmpeg", "ffmpeg" };
const Tool kTiffcp { "/usr/bin/tiffcp", "libtiff-tools" };

bool Installed(const Tool& tool)
{
    static std::map<const Tool*, bool> found;
    if (!found.count(&tool))
        found[&tool] = QFileInfo(QString::fromLatin1(tool.program)).isExecutable()
            && (&tool != &kPillow
                || QProcess::execute(QString::fromLatin1(tool.program), { "-c", "import PIL.Image" }) == 0);
    return found[&tool];
}

// The folder of this binary's pictures, each made once and gone at the end.
const QString& Folder()
{
    static QTemporaryDir folder;
    static const QString path = folder.isValid() ? folder.path() : QString();
    return path;
}

QString InFolder(const QString& name)
{
    return Folder() + QLatin1Char('/') + name;
}

// Runs a writing program, its temporary files in the pictures' folder;
// true when it ended well and wrote out.
bool Run(const Tool& tool, const QStringList& arguments, const QString& out)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : { "MAGICK_TEMPORARY_PATH", "TMPDIR" })
        environment.insert(QString::fromLatin1(name), Folder());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromLatin1(tool.program), arguments);
    const bool ended = process.waitForFinished(600000);
    const QByteArray said = process.readAll();
    EXPECT_TRUE(ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << tool.program << " " << arguments.join(' ').toStdString() << ": " << said.toStdString();
    return ended && process.exitCode() == 0 && QFileInfo(out).isFile();
}

// The pixels the pictures are written from: red rising to the right, green
// downwards, blue in squares of two shades, so that red and blue exchanged
// or an inversion show; or, in black and white, squares beside a black third.
QRgb Colour(int x, int y, int width, int height)
{
    return qRgb(
        x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1), ((x >> 5) + (y >> 5)) & 1 ? 200 : 40);
}

QRgb BlackWhite(int x, int y, int width, int)
{
    return x >= width / 3 && ((x >> 4) + (y >> 4)) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
}

using Pixels = QRgb (*)(int x, int y, int width, int height);

QImage SourceRows(Pixels pixels, int width, int height, int top, int rows)
{
    QImage band(width, rows, QImage::Format_RGB888);
    for (int y = 0; y < rows; ++y) {
        uchar* line = band.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const QRgb c = pixels(x, top + y, width, height);
            line[3 * x] = uchar(qRed(c));
            line[3 * x + 1] = uchar(qGreen(c));
            line[3 * x + 2] = uchar(qBlue(c));
        }
    }
    return band;
}

// The source as a binary PPM, which every writer here reads; written once.
QString Source(Pixels pixels, int width, int height)
{
    const QString path = InFolder(
        QStringLiteral("source-%1-%2x%3.ppm").arg(pixels == &BlackWhite ? "bw" : "colour").arg(width).arg(height));
    if (QFileInfo::exists(path))
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(QStringLiteral("P6\n%1 %2\n255\n").arg(width).arg(height).toLatin1());
    for (int top = 0; top < height; top += 256) {
        const QImage band = SourceRows(pixels, width, height, top, std::min(256, height - top));
        for (int y = 0; y < band.height(); ++y)
            file.write(reinterpret_cast<const char*>(band.constScanLine(y)), qint64(width) * 3);
    }
    return file.error() == QFileDevice::NoError ? path : QString();
}

// A real picture: written by the last of its runs ("{in}" the source or the
// run before's file, "{out}" the file the run writes), then, where no program
// writes the shape, touched by the test. Made once for the binary.
struct Recipe {
    QString name;
    Pixels pixels;
    int width, height;
    std::vector<std::pair<const Tool*, QStringList>> runs;
    std::function<QByteArray(QByteArray)> touch = {};
};

QString MissingTool(const Recipe& recipe)
{
    for (const auto& [tool, arguments] : recipe.runs)
        if (!Installed(*tool))
            return QString::fromLatin1(tool->package);
    return QString();
}

QString Made(const Recipe& recipe)
{
    static std::map<QString, QString> made;
    if (made.count(recipe.name))
        return made[recipe.name];
    QString in = Source(recipe.pixels, recipe.width, recipe.height);
    const QString out = InFolder(recipe.name);
    for (size_t i = 0; i < recipe.runs.size() && !in.isEmpty(); ++i) {
        const auto& [tool, arguments] = recipe.runs[i];
        const QString target = i + 1 < recipe.runs.size() ? out + QStringLiteral(".%1.tif").arg(i) : out;
        QStringList filled;
        for (QString argument : arguments)
            filled << argument.replace(QLatin1String("{in}"), in).replace(QLatin1String("{out}"), target);
        in = Run(*tool, filled, target) ? target : QString();
    }
    if (!in.isEmpty() && recipe.touch) {
        const QByteArray touched = recipe.touch(ReadFileBytes(out));
        in = touched.isEmpty() ? QString() : WriteFileBytes(Folder(), recipe.name, touched);
    }
    return made[recipe.name] = in;
}

// Pillow's lines, the source read as im.
QStringList Pillow(const QString& lines)
{
    return { "-c", "import sys\nfrom PIL import Image\nim = Image.open('{in}')\n" + lines };
}

// Whether the picture prints as the pixels it was written from: the same
// size and each pixel's grey, by the program's weighting, within tolerance.
::testing::AssertionResult PrintsAsSource(const QImage& read, const Recipe& recipe, int tolerance)
{
    if (read.size() != QSize(recipe.width, recipe.height))
        return ::testing::AssertionFailure() << "read as " << read.width() << " x " << read.height();
    qint64 differing = 0;
    int firstX = -1, firstY = -1, largest = 0;
    for (int top = 0; top < recipe.height; top += 64) {
        const int rows = std::min(64, recipe.height - top);
        const QImage ours = GreyPicture(read.copy(0, top, recipe.width, rows));
        const QImage theirs = GreyPicture(SourceRows(recipe.pixels, recipe.width, recipe.height, top, rows));
        if (ours.isNull() || theirs.isNull())
            return ::testing::AssertionFailure() << "no memory for the greys";
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < recipe.width; ++x) {
                const int difference = std::abs(int(ours.constScanLine(y)[x]) - int(theirs.constScanLine(y)[x]));
                if (difference <= tolerance)
                    continue;
                if (differing++ == 0) {
                    firstX = x;
                    firstY = top + y;
                }
                largest = std::max(largest, difference);
            }
    }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, by up to " << largest << ", the first at "
                                         << firstX << ", " << firstY;
}

// What the reader program says of a picture it refuses.
QString ReaderRefusal(const QString& path, const QString& coder)
{
    QByteArray output;
    DbError error;
    const ReaderLimits limits { PictureReadProcessorMs(), 120000, CBitmap::kMaxPixels * 3 + kMiB,
        3072 * kMiB + 4 * QFileInfo(path).size() };
    if (!RunReaderProgram(QStringLiteral("picture:") + coder, path, output, QString(), error, limits))
        return QStringLiteral("the reader ended without an answer");
    struct CNone : CDbTableStreamHandler {
        bool Table(const QString&, const QList<DbColumn>&, const QStringList&) override { return true; }
        bool Row(const QList<QVariant>&) override { return true; }
        bool Sheet(const QString&) override { return true; }
        bool Cell(int, int, DbCellKind, const QVariant&) override { return true; }
    } none;
    HandTableStream(output, none, QString(), error);
    return error.description;
}

// An uncompressed bitmap with its rows from the top: the height negative.
QByteArray TopDown(QByteArray bmp)
{
    const int offset = int(qFromLittleEndian<quint32>(bmp.constData() + 10));
    const int width = qFromLittleEndian<qint32>(bmp.constData() + 18);
    const int height = qFromLittleEndian<qint32>(bmp.constData() + 22);
    const int rowBytes = (width * qFromLittleEndian<quint16>(bmp.constData() + 28) + 31) / 32 * 4;
    if (height <= 0 || qFromLittleEndian<quint32>(bmp.constData() + 30) != 0 || bmp.size() < offset + rowBytes * height)
        return {};
    const QByteArray bottomUp = bmp;
    for (int y = 0; y < height; ++y)
        bmp.replace(offset + y * rowBytes, rowBytes, bottomUp.mid(offset + (height - 1 - y) * rowBytes, rowBytes));
    bmp.replace(22, 4, Le32(quint32(-height)));
    return bmp;
}

// A PCX header of 8-bit pixels in three planes, the size given, with a
// single run-length byte behind it: the whole picture declared, none of it there.
QByteArray PcxHeader(int width, int height)
{
    QByteArray header = QByteArray::fromHex("0a050108") + Le16(0) + Le16(0) + Le16(width - 1) + Le16(height - 1);
    header += Le16(72) + Le16(72) + QByteArray(48, '\0') + '\0' + char(3) + Le16(width + (width & 1)) + Le16(1);
    return header + QByteArray(128 - header.size(), '\0') + QByteArray::fromHex("c100");
}

// A TIFF of one strip of deflated zeros, its fields in order (tag, type,
// value); the strip's offset and count are the last two entries' values.
QByteArray TiffOfFields(std::vector<std::tuple<quint16, quint16, quint32>> fields)
{
    const QByteArray strip = QByteArray::fromHex("789c030000000001");
    const quint32 stripAt = 8 + 2 + 12 * quint32(fields.size() + 2) + 4;
    fields.push_back({ 273, 4, stripAt });
    fields.push_back({ 279, 4, quint32(strip.size()) });
    QByteArray file = QByteArray("II*\0", 4) + Le32(8) + Le16(int(fields.size()));
    for (const auto& [tag, type, value] : fields)
        file += Le16(tag) + Le16(type) + Le32(1) + (type == 3 ? Le16(int(value)) + Le16(0) : Le32(value));
    return file + Le32(0) + strip;
}
} // namespace

// Each picture reads as the pixels it was written from, up to the bounds:
// 16 bits a channel in PNG and TIFF (Qt's picture of them takes 8 bytes a
// pixel), a BigTIFF, PCX, DCX and PICT of the sizes of photographs, a PCX
// wider than ImageMagick's own policy lets it read, a PCX of one bit from
// each program that writes one, a Sun raster of each type and a bitmap
// stored from its top row down.
TEST(RealOlderPicturesTest, EachReadsAsItsWriterMeantItUpToTheBounds)
{
    ASSERT_FALSE(Folder().isEmpty());
    // What is tested is what the bounds of size let through. A machine loaded
    // with other work takes longer on the clock for the largest, and more
    // processor time for the kernel's work on their fresh pages, than they
    // cost on their own: neither bound is to end them first.
    struct CLongerAllowance {
        const qint64 clockMs = PictureReadClockMs(), processorMs = PictureReadProcessorMs();
        CLongerAllowance()
        {
            SetPictureReadClockMs(120000);
            SetPictureReadProcessorMs(120000);
        }
        ~CLongerAllowance()
        {
            SetPictureReadClockMs(clockMs);
            SetPictureReadProcessorMs(processorMs);
        }
    } allowance;
    const QStringList magick { "{in}" };
    const Recipe recipes[] = {
        { "rgb16.png", &Colour, 5700, 5700,
            { { &kMagick, magick + QStringList { "-depth", "16", "-quality", "10", "PNG48:{out}" } } } },
        { "rgb16.tif", &Colour, 8000, 8000,
            { { &kMagick,
                magick + QStringList { "-depth", "16", "-compress", "zip", "-quality", "10", "TIFF:{out}" } } } },
        { "big.tif", &Colour, 397, 283,
            { { &kMagick, magick + QStringList { "-compress", "none", "TIFF:{out}" } },
                { &kTiffcp, { "-8", "-c", "zip", "{in}", "{out}" } } } },
        { "photo.pcx", &Colour, 5000, 3500, { { &kMagick, magick + QStringList { "PCX:{out}" } } } },
        { "photo.dcx", &Colour, 5000, 3500, { { &kGm, { "convert", "{in}", "DCX:{out}" } } } },
        { "photo.pct", &Colour, 6000, 4000, { { &kMagick, magick + QStringList { "PICT:{out}" } } } },
        { "wide.pcx", &Colour, 20000, 100, { { &kPillow, Pillow("im.save('{out}')") } } },
        { "pillow1.pcx", &BlackWhite, 397, 283,
            { { &kPillow,
                Pillow("im.convert('L').point(lambda v: 255 if v > 127 else 0).convert('1').save('{out}')") } } },
        { "ffmpeg1.pcx", &BlackWhite, 397, 283,
            { { &kFfmpeg, { "-v", "error", "-nostdin", "-y", "-i", "{in}", "-pix_fmt", "monob", "{out}" } } } },
        { "gm1.pcx", &BlackWhite, 397, 283, { { &kGm, { "convert", "{in}", "-monochrome", "PCX:{out}" } } } },
        { "ffmpeg-rle.ras", &Colour, 397, 283,
            { { &kFfmpeg, { "-v", "error", "-nostdin", "-y", "-i", "{in}", "{out}" } } } },
        { "ffmpeg-raw.ras", &Colour, 397, 283,
            { { &kFfmpeg, { "-v", "error", "-nostdin", "-y", "-i", "{in}", "-rle", "0", "{out}" } } } },
        { "magick.ras", &Colour, 397, 283, { { &kMagick, magick + QStringList { "SUN:{out}" } } } },
        { "topdown.bmp", &Colour, 397, 283, { { &kPillow, Pillow("im.save('{out}')") } }, &TopDown },
    };
    QStringList skipped;
    for (const Recipe& recipe : recipes) {
        SCOPED_TRACE(recipe.name.toStdString());
        if (const QString missing = MissingTool(recipe); !missing.isEmpty()) {
            skipped << recipe.name + QStringLiteral(" (") + missing + QLatin1Char(')');
            continue;
        }
        const QString path = Made(recipe);
        ASSERT_FALSE(path.isEmpty());
        if (recipe.touch) {
            EXPECT_TRUE(CBitmap::ReadsAsPicture(path));
        }
        CBitmap bitmap;
        ASSERT_EQ(bitmap.Load(path), CBitmap::kLoadOk);
        EXPECT_TRUE(PrintsAsSource(bitmap.Image(), recipe, 1));
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << "not installed: " << skipped.join(QStringLiteral(", ")).toStdString();
}

// A TIFF that Qt's reader would read wrong, or refuses only once it has made
// its picture, is refused before a pixel is decoded, and the reader says why.
TEST(RealOlderPicturesTest, TiffsQtWouldReadWrongAreRefusedWithTheirReason)
{
    ASSERT_FALSE(Folder().isEmpty());
    const QStringList magick { "{in}", "-depth", "16", "-compress", "none" };
    const struct {
        Recipe recipe;
        const char* reason;
    } cases[] = {
        { { "planes16.tif", &Colour, 397, 283,
              { { &kMagick, magick + QStringList { "-interlace", "plane", "TIFF:{out}" } } } },
            "separate planes" },
        { { "cmyk16.tif", &Colour, 397, 283,
              { { &kMagick, magick + QStringList { "-colorspace", "CMYK", "TIFF:{out}" } } } },
            "CMYK" },
        { { "tile.tif", &Colour, 300, 200,
              { { &kMagick, QStringList { "{in}", "-compress", "none", "TIFF:{out}" } },
                  { &kTiffcp, { "-t", "-w", "512", "-l", "512", "{in}", "{out}" } } } },
            "tiles" },
    };
    QStringList skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recipe.name.toStdString());
        if (const QString missing = MissingTool(c.recipe); !missing.isEmpty()) {
            skipped << c.recipe.name + QStringLiteral(" (") + missing + QLatin1Char(')');
            continue;
        }
        const QString path = Made(c.recipe);
        ASSERT_FALSE(path.isEmpty());
        CBitmap bitmap;
        EXPECT_EQ(bitmap.Load(path), CBitmap::kLoadBadFormat);
        EXPECT_FALSE(bitmap.IsAllocated());
        const QString refusal = ReaderRefusal(path, QStringLiteral("TIFF"));
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("The picture '%1' cannot be read: ").arg(path))
            && refusal.contains(QLatin1String(c.reason)))
            << refusal.toStdString();
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << "not installed: " << skipped.join(QStringLiteral(", ")).toStdString();
}

// The limits raised for real pictures hold for the hostile ones: a small file
// that declares more than the bound in each format whose limit rose, a TIFF
// whose picture in Qt would take more than the largest picture's bytes, and
// a PICT whose drawing declares a picture far larger than its frame.
TEST(RealOlderPicturesTest, SmallFilesDeclaringMoreThanTheBoundStayRefused)
{
    ASSERT_FALSE(Folder().isEmpty());
    const QByteArray ihdr = Be32(8001) + Be32(8000) + QByteArray::fromHex("1002000000");
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr)
        + PngChunk("IDAT", QByteArray::fromHex("789c030000000001")) + PngChunk("IEND", {});
    const QByteArray dcx = Le32(987654321) + Le32(4 * 1024 + 8) + QByteArray(4 * 1024, '\0') + PcxHeader(9000, 9000);
    const QByteArray sun = Be32(0x59a66a95) + Be32(9000) + Be32(9000) + Be32(24) + Be32(3) + Be32(2) + Be32(0) + Be32(0)
        + QByteArray::fromHex("800000");
    // 16-bit RGB of 8001 x 8000, and 32-bit floating-point grey of 8000 x 8000
    // (16 bytes a pixel in Qt's picture).
    const QByteArray rgb16 = TiffOfFields({ { 256, 4, 8001 }, { 257, 4, 8000 }, { 258, 3, 16 }, { 259, 3, 8 },
        { 262, 3, 2 }, { 277, 3, 3 }, { 278, 4, 8000 } });
    const QByteArray floats = TiffOfFields({ { 256, 4, 8000 }, { 257, 4, 8000 }, { 258, 3, 32 }, { 259, 3, 8 },
        { 262, 3, 1 }, { 277, 3, 1 }, { 278, 4, 8000 }, { 339, 3, 3 } });
    struct Case {
        const char* what;
        QString path;
    };
    std::vector<Case> cases = {
        { "a 16-bit PNG of 8001 x 8000", WriteFileBytes(Folder(), QStringLiteral("huge16.png"), png) },
        { "a PCX of 9000 x 9000", WriteFileBytes(Folder(), QStringLiteral("huge.pcx"), PcxHeader(9000, 9000)) },
        { "a PCX 32001 wide", WriteFileBytes(Folder(), QStringLiteral("side.pcx"), PcxHeader(32001, 1)) },
        { "a DCX whose page is 9000 x 9000", WriteFileBytes(Folder(), QStringLiteral("huge.dcx"), dcx) },
        { "a Sun raster of 9000 x 9000", WriteFileBytes(Folder(), QStringLiteral("huge.ras"), sun) },
        { "a 16-bit RGB TIFF of 8001 x 8000", WriteFileBytes(Folder(), QStringLiteral("huge16.tif"), rgb16) },
        { "a floating-point TIFF of 8000 x 8000", WriteFileBytes(Folder(), QStringLiteral("float.tif"), floats) },
    };
    // ImageMagick's PICT of 100 x 100, its drawing's bounds then made 20000 x 20000.
    const Recipe pict { "small.pct", &Colour, 100, 100, { { &kMagick, { "{in}", "PICT:{out}" } } },
        [](QByteArray bytes) {
            // The drawing's pixel map: its row bytes (high bit set) and bounds.
            const qsizetype op = bytes.indexOf(QByteArray::fromHex("009a"), 512 + 10);
            if (op < 0)
                return QByteArray();
            bytes.replace(op + 2 + 4 + 2, 8, Be16(0) + Be16(0) + Be16(20000) + Be16(20000));
            return bytes;
        } };
    if (MissingTool(pict).isEmpty())
        cases.push_back({ "a PICT of 100 x 100 drawing 20000 x 20000", Made(pict) });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.path.isEmpty());
        CBitmap bitmap;
        EXPECT_EQ(bitmap.Load(c.path), CBitmap::kLoadTooLarge);
        EXPECT_FALSE(bitmap.IsAllocated());
    }
}
} // namespace real_older_pictures

#pragma once

// Pictures that other programs write, made at test time at their real sizes,
// and what the program reads of one beside what the reference reader reads:
// for the table tests of real pictures and for their benchmark.
//
// A picture is made by its recipe: the runs of outside programs that write
// it, each with its arguments, "{out}" standing for the file a run writes and
// "{in}" for the one the run before wrote; a recipe may end in a reshaping of
// the last file by the test itself, for a shape that no outside program here
// writes. Each picture is made once for a test binary, into a folder that goes
// with the binary's end. A missing program is said by its Debian package, so
// that a test can skip its row.
//
// The program's read and the reference's are compared as the program prints
// them: what is transparent laid on white, then each pixel's grey by the
// program's weighting (GreyPicture.h).
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/GreyPicture.h"
#include "tests/common/PngChunk.h"

// The outside programs, each with the Debian package that has it.
enum class PictureTool { kImageMagick, kGraphicsMagick, kPillow, kFfmpeg, kTiffcp, kCwebp };

struct PictureToolProgram {
    const char* program;
    const char* package;
};

inline PictureToolProgram ProgramOf(PictureTool tool)
{
    switch (tool) {
    case PictureTool::kImageMagick:
        // ImageMagick's own name for its program: a plain "convert" on the
        // path may be another program of that name.
        return { "/usr/bin/convert-im6.q16", "imagemagick-6.q16" };
    case PictureTool::kGraphicsMagick:
        return { "/usr/bin/gm", "graphicsmagick" };
    case PictureTool::kPillow:
        // Debian's own Python, whose Pillow is Debian's python3-pil.
        return { "/usr/bin/python3", "python3-pil" };
    case PictureTool::kFfmpeg:
        return { "/usr/bin/ffmpeg", "ffmpeg" };
    case PictureTool::kTiffcp:
        return { "/usr/bin/tiffcp", "libtiff-tools" };
    case PictureTool::kCwebp:
        return { "/usr/bin/cwebp", "webp" };
    }
    return { "", "" };
}

// One run of an outside program. Pillow's arguments are the lines of the
// Python that writes the picture, with Image imported.
struct PictureToolRun {
    PictureTool tool;
    QStringList arguments;
    // The extension of the file a run before the last writes, which tells
    // the program its format.
    QString extension = {};
};

struct RealPictureRecipe {
    // The file's name in the folder, one for each recipe; its extension tells
    // the programs the format.
    QString name;
    std::vector<PictureToolRun> runs;
    // The test's own last touch of the file's bytes, where it has one.
    std::function<QByteArray(const QByteArray&)> reshape = {};
};

// The folder of a test binary's pictures.
inline const QString& RealPicturesFolder()
{
    static QTemporaryDir folder;
    static const QString path = folder.isValid() ? folder.path() : QString();
    return path;
}

// The package of the first program of the recipe that is not here, or
// nothing when all are.
inline QString MissingPictureTool(const RealPictureRecipe& recipe)
{
    static std::map<PictureTool, bool> here;
    for (const PictureToolRun& run : recipe.runs) {
        if (!here.count(run.tool)) {
            const PictureToolProgram program = ProgramOf(run.tool);
            bool found = QFileInfo(QString::fromLatin1(program.program)).isExecutable();
            if (found && run.tool == PictureTool::kPillow)
                found = QProcess::execute(QString::fromLatin1(program.program), { "-c", "import PIL.Image" }) == 0;
            here[run.tool] = found;
        }
        if (!here[run.tool])
            return QString::fromLatin1(ProgramOf(run.tool).package);
    }
    return QString();
}

// The picture's file, made the first time it is asked for; nothing, and why
// in why, where a program failed.
inline QString MakeRealPicture(const RealPictureRecipe& recipe, QString& why)
{
    static std::map<QString, QString> made;
    if (const auto found = made.find(recipe.name); found != made.end())
        return found->second;
    if (RealPicturesFolder().isEmpty()) {
        why = QStringLiteral("no temporary folder");
        return QString();
    }
    const QString out = RealPicturesFolder() + QLatin1Char('/') + recipe.name;
    QString in;
    for (size_t i = 0; i < recipe.runs.size(); ++i) {
        const PictureToolRun& run = recipe.runs[i];
        // Each run but the last writes a file of its own beside the picture.
        const QString target
            = i + 1 == recipe.runs.size() ? out : QStringLiteral("%1.%2.%3").arg(out).arg(i).arg(run.extension);
        QStringList arguments;
        for (QString argument : run.arguments) {
            argument.replace(QLatin1String("{out}"), target).replace(QLatin1String("{in}"), in);
            arguments << argument;
        }
        if (run.tool == PictureTool::kPillow)
            arguments = QStringList { QStringLiteral("-c"),
                QStringLiteral("from PIL import Image\n") + arguments.join(QLatin1Char('\n')) };
        if (run.tool == PictureTool::kFfmpeg)
            arguments = QStringList { "-hide_banner", "-loglevel", "error", "-y" } + arguments;
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QString::fromLatin1(ProgramOf(run.tool).program), arguments);
        if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0
            || !QFileInfo(target).isFile()) {
            why = QStringLiteral("%1 %2: %3")
                      .arg(QString::fromLatin1(ProgramOf(run.tool).program), arguments.join(QLatin1Char(' ')),
                          QString::fromLocal8Bit(process.readAll()));
            process.kill();
            process.waitForFinished();
            return QString();
        }
        in = target;
    }
    if (recipe.reshape) {
        QFile file(out);
        if (!file.open(QIODevice::ReadWrite)) {
            why = file.errorString();
            return QString();
        }
        const QByteArray reshaped = recipe.reshape(file.readAll());
        if (reshaped.isEmpty() || !file.resize(0) || file.write(reshaped) != reshaped.size()) {
            why = QStringLiteral("the file could not be reshaped");
            return QString();
        }
    }
    made[recipe.name] = out;
    return out;
}

// The sizes of the rows: a photograph's, and a small picture of odd sides.
inline constexpr int kRealSmallWidth = 397, kRealSmallHeight = 283;
inline constexpr int kRealLargeWidth = 3000, kRealLargeHeight = 2000;

inline QString PictureSize(int width, int height)
{
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

// ImageMagick's photograph: soft clouds of colour with a grain, as a camera's
// picture compresses.
inline QStringList MagickPhoto(int width = kRealSmallWidth, int height = kRealSmallHeight)
{
    return { "-size", PictureSize(width / 5, height / 5), "-seed", "7", "plasma:fractal", "-resize",
        PictureSize(width, height) + "!", "-attenuate", "0.2", "+noise", "Gaussian", "-depth", "8" };
}

// The same with its opacity falling from top to bottom.
inline QStringList MagickTransparentPhoto(int width = kRealSmallWidth, int height = kRealSmallHeight)
{
    return MagickPhoto(width, height)
        + QStringList { "(", "-size", PictureSize(width, height), "gradient:white-black", ")", "-alpha", "off",
              "-compose", "CopyOpacity", "-composite" };
}

// Pillow's picture: a Mandelbrot set in red over gradients in green and blue.
inline QStringList PillowPicture(int width = kRealSmallWidth, int height = kRealSmallHeight)
{
    return { QStringLiteral("w, h = %1, %2").arg(width).arg(height),
        "im = Image.merge('RGB', (Image.effect_mandelbrot((w, h), (-2.2, -1.2, 1.0, 1.2), 64), "
        "Image.linear_gradient('L').resize((w, h)), Image.radial_gradient('L').resize((w, h))))" };
}

// FFmpeg's test picture of that size, one frame.
inline QStringList FfmpegPicture(int width = kRealSmallWidth, int height = kRealSmallHeight)
{
    return { "-f", "lavfi", "-i", "testsrc2=s=" + PictureSize(width, height), "-frames:v", "1" };
}

inline RealPictureRecipe MagickRecipe(const QString& name, const QStringList& arguments)
{
    return { name, { { PictureTool::kImageMagick, arguments } } };
}

inline RealPictureRecipe GraphicsMagickRecipe(const QString& name, const QStringList& arguments)
{
    return { name, { { PictureTool::kGraphicsMagick, QStringList { "convert" } + arguments } } };
}

inline RealPictureRecipe PillowRecipe(const QString& name, const QStringList& lines)
{
    return { name, { { PictureTool::kPillow, lines } } };
}

inline RealPictureRecipe FfmpegRecipe(const QString& name, const QStringList& arguments)
{
    return { name, { { PictureTool::kFfmpeg, arguments + QStringList { "{out}" } } } };
}

// ImageMagick's uncompressed TIFF of the source, then tiffcp's copy of it
// in the compression given (tiffcp's -c and other options).
inline RealPictureRecipe TiffcpRecipe(const QString& name, const QStringList& source, const QStringList& options)
{
    return { name,
        { { PictureTool::kImageMagick, source + QStringList { "-compress", "None", "TIFF:{out}" }, "tif" },
            { PictureTool::kTiffcp, options + QStringList { "{in}", "{out}" } } } };
}

// ImageMagick's PNG of the source, then cwebp's WebP of it.
inline RealPictureRecipe CwebpRecipe(const QString& name, const QStringList& source, const QStringList& options)
{
    return { name,
        { { PictureTool::kImageMagick, source + QStringList { "{out}" }, "png" },
            { PictureTool::kCwebp, QStringList { "-quiet" } + options + QStringList { "{in}", "-o", "{out}" } } } };
}

inline quint16 BmpLe16(const QByteArray& bytes, int at)
{
    return bytes.size() >= at + 2 ? qFromLittleEndian<quint16>(bytes.constData() + at) : 0;
}

inline quint32 BmpLe32(const QByteArray& bytes, int at)
{
    return bytes.size() >= at + 4 ? qFromLittleEndian<quint32>(bytes.constData() + at) : 0;
}

inline void PutBmpLe32(QByteArray& bytes, int at, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + at);
}

// A bitmap's bits a pixel and compression (1 RLE8, 2 RLE4, 3 bit fields).
inline int BmpBits(const QByteArray& b)
{
    return BmpLe16(b, 28);
}
inline quint32 BmpCompression(const QByteArray& b)
{
    return BmpLe32(b, 30);
}

// The rows of an uncompressed 4-bit bitmap coded as RLE4, as Windows' own
// writers code them: a run of one colour of three pixels or more in the
// coded form, what lies between runs in the absolute form (three pixels or
// more, padded to a word), anything shorter as runs of one colour.
inline QByteArray Rle4Bitmap(const QByteArray& bmp)
{
    const int offset = int(BmpLe32(bmp, 10));
    const int width = int(BmpLe32(bmp, 18)), height = int(BmpLe32(bmp, 22));
    const int rowBytes = (width * 4 + 31) / 32 * 4;
    if (BmpBits(bmp) != 4 || BmpCompression(bmp) != 0 || height <= 0 || bmp.size() < offset + rowBytes * height)
        return {};
    QByteArray coded;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uchar*>(bmp.constData() + offset + y * rowBytes);
        const auto pixel = [row](int x) { return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15; };
        const auto runAt = [&](int x) {
            int run = 1;
            while (x + run < width && run < 255 && pixel(x + run) == pixel(x))
                ++run;
            return run;
        };
        int x = 0;
        while (x < width) {
            int end = x;
            while (end < width && end - x < 255 && runAt(end) < 3)
                ++end;
            if (end - x >= 3) {
                const int count = end - x;
                coded += '\0';
                coded += char(count);
                QByteArray packed((count + 1) / 2, '\0');
                for (int i = 0; i < count; ++i)
                    packed[i / 2] = char(packed[i / 2] | (pixel(x + i) << (i % 2 ? 0 : 4)));
                coded += packed;
                if (packed.size() % 2)
                    coded += '\0';
                x = end;
                continue;
            }
            const int run = end > x ? 1 : runAt(x);
            coded += char(run);
            coded += char(pixel(x) * 17);
            x += run;
        }
        coded += QByteArray("\0\0", 2);
    }
    coded += QByteArray("\0\1", 2);
    QByteArray out = bmp.left(offset) + coded;
    PutBmpLe32(out, 2, quint32(out.size()));
    PutBmpLe32(out, 30, 2);
    PutBmpLe32(out, 34, quint32(coded.size()));
    return out;
}

// An uncompressed bitmap with its rows from the top: the height negative.
inline QByteArray TopDownBitmap(const QByteArray& bmp)
{
    const int offset = int(BmpLe32(bmp, 10));
    const int width = int(BmpLe32(bmp, 18)), height = int(BmpLe32(bmp, 22));
    const int rowBytes = (width * BmpBits(bmp) + 31) / 32 * 4;
    if (BmpCompression(bmp) != 0 || height <= 0 || bmp.size() < offset + rowBytes * height)
        return {};
    QByteArray out = bmp;
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + offset + y * rowBytes, bmp.constData() + offset + (height - 1 - y) * rowBytes,
            size_t(rowBytes));
    PutBmpLe32(out, 22, quint32(-height));
    return out;
}

// A PNG's chunks: type and data, in order.
inline std::vector<std::pair<QByteArray, QByteArray>> PngChunks(const QByteArray& png)
{
    std::vector<std::pair<QByteArray, QByteArray>> chunks;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        if (at + 12 + length > png.size())
            break;
        chunks.emplace_back(png.mid(at + 4, 4), png.mid(at + 8, length));
        at += 12 + length;
    }
    return chunks;
}

// The PNG's image data, a byte to a chunk.
inline QByteArray PngOfByteChunks(const QByteArray& png)
{
    QByteArray out = png.left(8);
    bool dataDone = false;
    for (const auto& [type, data] : PngChunks(png)) {
        if (type != "IDAT") {
            out += PngChunk(type.constData(), data);
            continue;
        }
        if (dataDone)
            continue;
        for (const auto& [otherType, otherData] : PngChunks(png))
            if (otherType == "IDAT")
                for (const char byte : otherData)
                    out += PngChunk("IDAT", QByteArray(1, byte));
        dataDone = true;
    }
    return out;
}

// Qt's own reading of the file, its format told by its content, as an
// application reads it that allows its readers the memory the program
// allows its own (Qt's default allows half of it).
inline QImage QtReadsPicture(const QString& path)
{
    QImageReader::setAllocationLimit(int(CBitmap::kMaxPixels * 4 / (1024 * 1024)) + 1);
    QImageReader reader(path);
    return reader.read();
}

// Pillow's reading of a file of a format that Qt does not read: Pillow writes
// what it read as a PNG of 8-bit colour and alpha, which Qt then reads.
inline QImage PillowReadsPicture(const QString& path)
{
    const QString png = path + QStringLiteral(".pillow.png");
    if (QProcess::execute(QString::fromLatin1(ProgramOf(PictureTool::kPillow).program),
            { QStringLiteral("-c"),
                QStringLiteral(
                    "import sys\nfrom PIL import Image\nImage.open(sys.argv[1]).convert('RGBA').save(sys.argv[2])"),
                path, png })
        != 0)
        return QImage();
    const QImage image(png);
    QFile::remove(png);
    return image;
}

// The grey levels the program prints a picture with: transparency laid on
// white, as a picture element lays it, then the program's weighting.
inline QImage PrintedGreys(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return GreyPicture(image);
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return GreyPicture(flat);
}

// The program's read of a real picture: as a picture element loads it.
struct ProgramPictureRead {
    int code = CBitmap::kLoadBadFormat;
    QImage image;
};
inline ProgramPictureRead ProgramReadsPicture(const QString& path)
{
    CBitmap bitmap;
    ProgramPictureRead read;
    read.code = bitmap.Load(path);
    read.image = bitmap.Image();
    return read;
}

// Whether the program's picture prints as the reference's: the same size and
// every grey within tolerance of the reference's (a picture laid on white by
// the reader program rounds each level on its own, by at most one).
inline ::testing::AssertionResult PrintsAsReference(const QImage& program, const QImage& reference, int tolerance = 0)
{
    if (reference.isNull())
        return ::testing::AssertionFailure() << "the reference reader read no picture";
    if (program.size() != reference.size())
        return ::testing::AssertionFailure()
            << "the program's picture is " << program.width() << " x " << program.height() << ", the reference's "
            << reference.width() << " x " << reference.height();
    const QImage ours = PrintedGreys(program), theirs = PrintedGreys(reference);
    if (ours.isNull() || theirs.isNull())
        return ::testing::AssertionFailure() << "no memory for the greys";
    qint64 differing = 0;
    int largest = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < ours.height(); ++y) {
        const uchar* a = ours.constScanLine(y);
        const uchar* b = theirs.constScanLine(y);
        for (int x = 0; x < ours.width(); ++x) {
            const int difference = std::abs(int(a[x]) - int(b[x]));
            if (difference <= tolerance)
                continue;
            if (differing++ == 0) {
                firstX = x;
                firstY = y;
            }
            largest = std::max(largest, difference);
        }
    }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ by more than " << tolerance << ", by up to "
                                         << largest << ", the first at " << firstX << ", " << firstY;
}

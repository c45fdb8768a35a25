#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <tiffio.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "model/ElementList.h"
#include "model/Image.h"
#include "model/SignData.h"
#include "platform/Bitmap.h"
#include "platform/DbTableReader.h"
#include "platform/MessageBox.h"
#include "platform/PictureWork.h"
#include "platform/ReadBounds.h"
#include "platform/ThumbnailReader.h"
#include "tests/common/BusyLoad.h"
#include "tests/common/EmptyGif.h"
#include "tests/common/OutsidePhotos.h"
#include "tests/common/PictureLabel.h"
#include "tests/common/PngChunk.h"
#include "tests/common/PngPastRows.h"
#include "tests/common/RealPictures.h"
#include "tests/common/WebpFile.h"

namespace
{
// A 3000 x 2000 photograph: soft gradients with grain, saved as a JPEG once.
const QString& Photo()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        QImage image(3000, 2000, QImage::Format_RGB32);
        QRandomGenerator grain(7);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int noise = int(grain.bounded(24)) - 12;
                const int r = std::clamp(x * 255 / 3000 + noise, 0, 255);
                const int g = std::clamp(y * 255 / 2000 + noise, 0, 255);
                const int b = std::clamp((x + y) * 255 / 5000 + noise, 0, 255);
                line[x] = qRgb(r, g, b);
            }
        }
        const QString file = dir.path() + QStringLiteral("/photo.jpg");
        image.save(file, "JPEG", 90);
        return file;
    }();
    return path;
}

// Loading the photograph and reducing it to one bit per pixel, as a picture
// element does on every load, by dithering method (0 the plain threshold).
void LoadAndDitherPhoto(benchmark::State& state)
{
    const QString& path = Photo();
    CImage picture;
    for (auto _ : state) {
        if (!picture.LoadFromFile(nullptr, path, int(state.range(0)), false))
            state.SkipWithError("the photograph did not load");
        benchmark::DoNotOptimize(picture.GetBitmap().Image().constBits());
    }
}
BENCHMARK(LoadAndDitherPhoto)->Arg(0)->Arg(1)->Arg(5)->Arg(7)->Unit(benchmark::kMillisecond);

// Repainting a placed picture with white transparent, as the canvas does on
// every scroll or zoom: a 3000 x 2000 picture stretched into 60 x 40 mm at
// a zoom that shows it 600 pixels wide.
void RepaintTransparentPicture(benchmark::State& state)
{
    CImage picture;
    picture.LoadFromFile(nullptr, Photo(), 1, false);
    picture.m_rect = CRect(0, 0, 600, 400);
    picture.RecalcRects(nullptr);
    picture.UpdateTransparency();
    QImage canvas(640, 440, QImage::Format_RGB32);
    for (auto _ : state) {
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        CDC dc(&painter);
        picture.Draw(dc, CRect(0, 0, 640, 440));
    }
}
BENCHMARK(RepaintTransparentPicture)->Unit(benchmark::kMillisecond);

// A decoded 3000 x 2000 picture kept at a third or two thirds of its sides
// (CBitmap::KeptImage: scaled down, then fixed up), in the format its decoder
// makes of it (first argument): 0 32-bit colour (a JPEG, an RGB PNG), 1 with
// alpha (a PNG with it), 2 24-bit colour (the reader program's pictures, a
// chooser's whole read), 3 grey, 4 a palette of 256 colours, 5 one bit.
// Processor time is the whole process's: Qt spreads a large picture's
// conversion and scaling over its pool.
void KeptSmaller(benchmark::State& state)
{
    static const std::vector<QImage> pictures = [] {
        QImage colour(3000, 2000, QImage::Format_ARGB32);
        QRandomGenerator grain(11);
        for (int y = 0; y < colour.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(colour.scanLine(y));
            for (int x = 0; x < colour.width(); ++x) {
                const int noise = int(grain.bounded(24)) - 12;
                line[x] = qRgba(std::clamp(x * 255 / 3000 + noise, 0, 255), std::clamp(y * 255 / 2000 + noise, 0, 255),
                    std::clamp((x + y) * 255 / 5000 + noise, 0, 255), (x / 7 + y / 5) % 256);
            }
        }
        const QImage opaque = colour.convertToFormat(QImage::Format_RGB32);
        return std::vector<QImage> { opaque, colour, opaque.convertToFormat(QImage::Format_RGB888),
            opaque.convertToFormat(QImage::Format_Grayscale8), opaque.convertToFormat(QImage::Format_Indexed8),
            opaque.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither) };
    }();
    const QImage& decoded = pictures[size_t(state.range(0))];
    const QSize need = decoded.size() * int(state.range(1)) / 3;
    for (auto _ : state) {
        const QImage kept = CBitmap::KeptImage(decoded, need);
        if (kept.size() != need)
            state.SkipWithError("the picture was not kept at the size asked for");
        benchmark::DoNotOptimize(kept.constBits());
    }
}
BENCHMARK(KeptSmaller)
    ->ArgsProduct({ { 0, 1, 2, 3, 4, 5 }, { 1, 2 } })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The worst shapes a picture of the program's own formats can take, and what
// reading them costs, besides the ordinary reads they must not slow down.
QString BenchFile(const QString& name, const QByteArray& bytes)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QByteArray Encoded(const QImage& image, const char* format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A flat grey progressive JPEG whose last scan comes again and again: a few
// bytes a scan, a pass over every block each.
QByteArray RepeatedScanJpeg(int side, int repeats)
{
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(128);
    const QByteArray picture = Encoded(image, "jpeg", true);
    const qsizetype scan = picture.lastIndexOf("\xFF\xDA"), end = picture.size() - 2;
    QByteArray bytes = picture.left(end);
    for (int i = 0; i < repeats; ++i)
        bytes += picture.mid(scan, end - scan);
    return bytes + picture.mid(end);
}

// The process's resident memory, and the most it held since the peak was
// last cleared, in MB.
double StatusMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}
void ClearPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The processor time of the program's children that have ended: the reader
// program's.
qint64 ReapedChildrenMs()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

void LoadFile(benchmark::State& state, const QString& path)
{
    if (path.isEmpty()) {
        state.SkipWithError("the picture could not be written");
        return;
    }
    ClearPeak();
    const double before = StatusMb("VmRSS:");
    int result = 0;
    for (auto _ : state) {
        CBitmap bitmap;
        result = bitmap.Load(path);
        benchmark::DoNotOptimize(bitmap.Image().constBits());
    }
    state.counters["load_code"] = result;
    // What the reads held beyond what the process held before them.
    state.counters["peak_mb"] = StatusMb("VmHWM:") - before;
}

// A flat 1024 x 1024 JPEG whose scan of its AC coefficients comes 20,000
// times (480 KB): refused before a scan is decoded.
void JpegOfTwentyThousandScans(benchmark::State& state)
{
    static const QString path = BenchFile(QStringLiteral("scans.jpg"), RepeatedScanJpeg(1024, 20000));
    LoadFile(state, path);
}
BENCHMARK(JpegOfTwentyThousandScans)->Unit(benchmark::kMillisecond)->Iterations(1);

// The longest read the scan bounds let through: a grey picture of the
// largest size (8000 x 8000, a million blocks) whose 31 scans pass over 31
// million blocks.
void JpegOfTheMostScannedBlocks(benchmark::State& state)
{
    static const QString path = BenchFile(QStringLiteral("blocks.jpg"), RepeatedScanJpeg(8000, 25));
    LoadFile(state, path);
}
BENCHMARK(JpegOfTheMostScannedBlocks)->Unit(benchmark::kMillisecond)->Iterations(3);

// An 8 x 8 PNG with twelve compressed text chunks that inflate to 8 MB each
// (92 KB), as a picture element, a stock background and a thumbnail read it.
QByteArray PngWithInflatingText()
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(8, header.data());
    qToBigEndian<quint32>(8, header.data() + 4);
    header[8] = 8;
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header);
    const QByteArray text = qCompress(QByteArray(7900000, 'a'), 9).mid(4);
    for (int i = 0; i < 12; ++i)
        png += PngChunk("zTXt", QByteArray("Comment\0\0", 9) + text);
    return png + PngChunk("IDAT", qCompress(QByteArray(8 * 9, '\0'), 9).mid(4)) + PngChunk("IEND", QByteArray());
}
void PngOfInflatingText(benchmark::State& state)
{
    static const QString path = BenchFile(QStringLiteral("text.png"), PngWithInflatingText());
    LoadFile(state, path);
}
BENCHMARK(PngOfInflatingText)->Unit(benchmark::kMillisecond);

// A flat grey PNG of 8000 x 8000 pixels, and the same padded to a gigabyte
// by a hole past its end: the padding is never read.
QString FlatPng(const QString& name, bool padded)
{
    constexpr int kSide = 8000;
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(kSide, header.data());
    qToBigEndian<quint32>(kSide, header.data() + 4);
    header[8] = 8;
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header)
        + PngChunk("IDAT", qCompress(QByteArray(qsizetype(kSide) * (kSide + 1), '\0'), 9).mid(4))
        + PngChunk("IEND", QByteArray());
    const QString path = BenchFile(name, png);
    QFile file(path);
    if (padded && (!file.open(QIODevice::ReadWrite) || !file.resize(1LL << 30)))
        return QString();
    return path;
}
void PngOf8000Pixels(benchmark::State& state)
{
    static const QString path = FlatPng(QStringLiteral("flat.png"), false);
    LoadFile(state, path);
}
BENCHMARK(PngOf8000Pixels)->Unit(benchmark::kMillisecond)->Iterations(3);
void PngOf8000PixelsPaddedToAGigabyte(benchmark::State& state)
{
    static const QString path = FlatPng(QStringLiteral("padded.png"), true);
    LoadFile(state, path);
}
BENCHMARK(PngOf8000PixelsPaddedToAGigabyte)->Unit(benchmark::kMillisecond)->Iterations(3);

// An 8 x 8 grey PNG whose image data goes on past its rows: after the rows
// a fixed-code block of copies of 258 bytes, 13 bits each, 13 MB that
// inflate to two gigabytes.
QByteArray PngWithImageDataPastItsRows(qint64 copies)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(8, header.data());
    qToBigEndian<quint32>(8, header.data() + 4);
    header[8] = 8;
    QByteArray rows;
    for (int y = 0; y < 8; ++y)
        rows += QByteArray(1, '\0') + QByteArray(8, char(y * 30));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header)
        + PngChunk("IDAT", StreamPastTheRows(rows, copies)) + PngChunk("IEND", QByteArray());
}
void PngOfImageDataPastItsRows(benchmark::State& state)
{
    static const QString path
        = BenchFile(QStringLiteral("past.png"), PngWithImageDataPastItsRows(state.range(0) ? 8000000 : 0));
    LoadFile(state, path);
}
BENCHMARK(PngOfImageDataPastItsRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 4000 x 4000 colour photograph-like picture as a plain JPEG, and the same
// arithmetic-coded and progressive: refused from its header.
QByteArray PatternJpeg(bool arithmetic)
{
    QImage image(4000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 7 + y * 3) & 0xFF, (x * x % 13) * 19, (y * 5) & 0xFF);
    }
    const QByteArray plain = Encoded(image, "jpeg");
    if (!arithmetic)
        return plain;
    // The frame's marker says arithmetic coding: the walk stops there.
    QByteArray bytes = plain;
    const qsizetype frame = bytes.indexOf("\xFF\xC0");
    if (frame >= 0)
        bytes[frame + 1] = char(0xCA);
    return bytes;
}
void JpegOf4000Pixels(benchmark::State& state)
{
    static const QString plain = BenchFile(QStringLiteral("plain4000.jpg"), PatternJpeg(false));
    static const QString arithmetic = BenchFile(QStringLiteral("arithmetic4000.jpg"), PatternJpeg(true));
    LoadFile(state, state.range(0) ? arithmetic : plain);
}
BENCHMARK(JpegOf4000Pixels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Ordinary reads: a label's thumbnail (333 x 222, as the designer writes it),
// read as the label browser reads one on each of its threads, and a small
// TIFF (600 x 400), which goes to the reader program.
void ThumbnailOfALabel(benchmark::State& state)
{
    QImage image(333, 222, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(20, 20, 200, 100, Qt::black);
    static const QString label = BenchFile(QStringLiteral("label.labz"), "label");
    BenchFile(QStringLiteral("label.cmp"), Encoded(image, "png"));
    for (auto _ : state) {
        CBitmap picture;
        benchmark::DoNotOptimize(ReadLabelThumbnail(label, picture));
    }
}
BENCHMARK(ThumbnailOfALabel)->Unit(benchmark::kMicrosecond);

void SmallTiff(benchmark::State& state)
{
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(50, 50, 300, 200, Qt::black);
    static const QString path = BenchFile(QStringLiteral("small.tif"), Encoded(image, "tiff"));
    LoadFile(state, path);
}
BENCHMARK(SmallTiff)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reader program's TIFF and WebP reads: the costliest the bounds let
// through against a plain picture of the same size, and a real 4096 x 4096
// WebP against Qt's read of it in the program. Each read is the program's
// whole read (the reader program, its namespaces, the pixels handed back);
// reader_cpu_s and reader_peak_mb are those of the reader program run alone
// on the file (its output thrown away).
struct ReaderRun {
    double cpuSeconds = 0;
    double peakMb = 0;
};

// With drained, its output goes through a pipe that this process reads to
// its end, as the program reads it; else to the null device.
ReaderRun RunReaderAlone(const char* coder, const QString& path, bool drained = false)
{
    static QTemporaryDir folder;
    const QByteArray program = QFile::encodeName(TableReaderPath());
    const QByteArray format = QByteArray("picture:") + coder;
    const QByteArray file = QFile::encodeName(path);
    const QByteArray temporary = "TMPDIR=" + QFile::encodeName(folder.path());
    char* const argv[] = { const_cast<char*>(program.constData()), const_cast<char*>(format.constData()),
        const_cast<char*>(file.constData()), nullptr };
    char* const envp[] = { const_cast<char*>(temporary.constData()), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeEnds[2] = { -1, -1 };
    if (drained && pipe2(pipeEnds, O_CLOEXEC) == 0)
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ReaderRun run;
    const bool started = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp) == 0;
    if (pipeEnds[1] >= 0) {
        ::close(pipeEnds[1]);
        std::vector<char> buffer(1 << 20);
        while (started && ::read(pipeEnds[0], buffer.data(), buffer.size()) > 0) {
        }
        ::close(pipeEnds[0]);
    }
    if (started) {
        int status = 0;
        rusage used {};
        if (wait4(pid, &status, 0, &used) == pid) {
            run.cpuSeconds = double(used.ru_utime.tv_sec + used.ru_stime.tv_sec)
                + double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
            run.peakMb = double(used.ru_maxrss) / 1024;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The processor time is the least of three runs: on a loaded machine a run
// takes more of it when others share the processor's caches.
void ReadThroughReader(benchmark::State& state, const char* coder, const QString& path)
{
    LoadFile(state, path);
    ReaderRun least = RunReaderAlone(coder, path);
    for (int i = 0; i < 2; ++i) {
        const ReaderRun run = RunReaderAlone(coder, path);
        least.cpuSeconds = std::min(least.cpuSeconds, run.cpuSeconds);
        least.peakMb = std::max(least.peakMb, run.peakMb);
    }
    state.counters["reader_cpu_s"] = least.cpuSeconds;
    state.counters["reader_peak_mb"] = least.peakMb;
}

// 64 rows of 8000 pixels of grain, three bytes a pixel: the content of every
// large picture below, so that each codes the same pixels.
constexpr int kLargeSide = 8000;
const std::vector<uchar>& GrainRows()
{
    static const std::vector<uchar> rows = [] {
        std::vector<uchar> bytes(size_t(kLargeSide) * 64 * 3);
        QRandomGenerator grain(11);
        for (uchar& b : bytes)
            b = uchar(96 + grain.bounded(64));
        return bytes;
    }();
    return rows;
}

// A TIFF of libtiff's writing, 8000 x 8000 of that grain in the given samples
// (a fourth one repeating the first), their meaning and compression, in strips
// of 64 rows or tiles of 64 x 64.
QString LargeTiff(const QString& name, int samples, int photometric, int compression, bool tiled)
{
    const QString path = BenchFile(name, QByteArray());
    TIFF* tiff = path.isEmpty() ? nullptr : TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return QString();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kLargeSide);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kLargeSide);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (compression == COMPRESSION_JPEG)
        TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 90);
    const int pieceWidth = tiled ? 64 : kLargeSide;
    if (tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 64);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, 64);
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
    }
    std::vector<uchar> piece(size_t(pieceWidth) * 64 * size_t(samples));
    const std::vector<uchar>& grain = GrainRows();
    for (size_t pixel = 0; pixel < piece.size() / size_t(samples); ++pixel)
        for (int sample = 0; sample < samples; ++sample)
            piece[pixel * size_t(samples) + size_t(sample)] = grain[pixel * 3 + size_t(sample % 3)];
    const uint32_t pieces = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    for (uint32_t i = 0; i < pieces; ++i)
        tiled ? TIFFWriteEncodedTile(tiff, i, piece.data(), tmsize_t(piece.size()))
              : TIFFWriteEncodedStrip(tiff, i, piece.data(), tmsize_t(piece.size()));
    TIFFClose(tiff);
    return path;
}

// The costliest TIFF the bounds let through: 8000 x 8000 in CMYK, in 15,625
// JPEG tiles of 64 x 64 (the most JPEG pieces are 16,384), each decoded and
// turned into colour on its own.
void TiffOfTheCostliestShape(benchmark::State& state)
{
    static const QString path
        = LargeTiff(QStringLiteral("costliest.tif"), 4, PHOTOMETRIC_SEPARATED, COMPRESSION_JPEG, true);
    ReadThroughReader(state, "TIFF", path);
}
BENCHMARK(TiffOfTheCostliestShape)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Plain TIFFs of the same size and pixels: colour in JPEG strips of 64 rows,
// and in LZW strips.
void TiffPlainJpeg(benchmark::State& state)
{
    static const QString path
        = LargeTiff(QStringLiteral("plain-jpeg.tif"), 3, PHOTOMETRIC_RGB, COMPRESSION_JPEG, false);
    ReadThroughReader(state, "TIFF", path);
}
BENCHMARK(TiffPlainJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void TiffPlainLzw(benchmark::State& state)
{
    static const QString path = LargeTiff(QStringLiteral("plain.tif"), 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, false);
    ReadThroughReader(state, "TIFF", path);
}
BENCHMARK(TiffPlainLzw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same pixels in a PNG and a JPEG, which the program reads itself.
QImage LargeGrainPicture()
{
    QImage image(kLargeSide, kLargeSide, QImage::Format_RGB888);
    const std::vector<uchar>& grain = GrainRows();
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), grain.data() + size_t(y % 64) * kLargeSide * 3, size_t(kLargeSide) * 3);
    return image;
}
void PngPlainOfTheSameSize(benchmark::State& state)
{
    static const QString path = BenchFile(QStringLiteral("plain.png"), Encoded(LargeGrainPicture(), "png"));
    LoadFile(state, path);
}
BENCHMARK(PngPlainOfTheSameSize)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void JpegPlainOfTheSameSize(benchmark::State& state)
{
    static const QString path = BenchFile(QStringLiteral("plain.jpg"), Encoded(LargeGrainPicture(), "jpeg"));
    LoadFile(state, path);
}
BENCHMARK(JpegPlainOfTheSameSize)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// 8000 x 8000 in 32 bytes of a lossless WebP of one grey (the shape that took
// 725 MB in the reader), and the costliest WebP of that size, lossy with its
// transparency in a lossless plane of its own.
void WebpFlatLossless(benchmark::State& state)
{
    static const QString path = BenchFile(QStringLiteral("flat.webp"), FlatLosslessWebp(8000, 8000, 128));
    ReadThroughReader(state, "WEBP", path);
}
BENCHMARK(WebpFlatLossless)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void WebpLossyWithTransparency(benchmark::State& state)
{
    static const QString path = [] {
        QImage image(8000, 8000, QImage::Format_ARGB32);
        QRandomGenerator grain(13);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x]
                    = qRgba(x * 255 / 8000, y * 255 / 8000, int(grain.bounded(256)), (x / 64 + y / 64) % 2 ? 255 : 96);
        }
        return BenchFile(QStringLiteral("alpha.webp"), Encoded(image, "webp"));
    }();
    ReadThroughReader(state, "WEBP", path);
}
BENCHMARK(WebpLossyWithTransparency)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A real 4096 x 4096 WebP (QUORVANE_BENCH_WEBP, or a wallpaper where the
// desktop's backgrounds are installed), through the reader program and as
// Qt reads it in the program.
QString RealWebp()
{
    const QString named = qEnvironmentVariable("QUORVANE_BENCH_WEBP");
    return !named.isEmpty() ? named : QStringLiteral("/usr/share/backgrounds/gnome/adwaita-l.webp");
}
void WebpReal(benchmark::State& state)
{
    if (!QFile::exists(RealWebp())) {
        state.SkipWithError("no real WebP: name one in QUORVANE_BENCH_WEBP");
        return;
    }
    ReadThroughReader(state, "WEBP", RealWebp());
}
BENCHMARK(WebpReal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void WebpRealReadByQtInTheProgram(benchmark::State& state)
{
    if (!QFile::exists(RealWebp())) {
        state.SkipWithError("no real WebP: name one in QUORVANE_BENCH_WEBP");
        return;
    }
    for (auto _ : state) {
        QImageReader reader(RealWebp(), "webp");
        benchmark::DoNotOptimize(reader.read().constBits());
    }
}
BENCHMARK(WebpRealReadByQtInTheProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A label of a picture element for each file, written once.
QString LabelOf(const QString& name, const QStringList& files)
{
    const QString path = BenchFile(name, QByteArray());
    return WritePictureLabel(path, files) ? path : QString();
}

// Files of those bytes, one for each picture of a label of as many as the
// benchmark's argument.
QStringList BenchFiles(const QString& stem, const QByteArray& bytes, int count)
{
    QStringList files;
    for (int i = 0; i < count; ++i)
        files << BenchFile(stem.arg(i), bytes);
    return files;
}

// Opens the label as the designer does, its one message answered unseen:
// the time, the pictures it read, what the open held beyond what the process
// held before it, and what its pictures cost: the processor time charged to
// the open's allowance against what the threads that decode (all but this
// one) and the reader program used, and the pixels decoded. With loaded, the
// machine is kept busy on every processor meanwhile.
void OpenLabel(benchmark::State& state, const QString& label, bool loaded = false)
{
    if (label.isEmpty()) {
        state.SkipWithError("the label could not be written");
        return;
    }
    const MessageHandler shown = CurrentMessageHandler();
    SetMessageHandler([](const MessageRequest&) { return IDOK; });
    std::optional<CBusyLoad> load;
    if (loaded)
        load.emplace();
    ClearPeak();
    const double before = StatusMb("VmRSS:");
    int read = 0;
    qint64 charged = 0;
    qint64 used = 0;
    qint64 decoded = 0;
    for (auto _ : state) {
        const qint64 processBefore = ProcessProcessorMs() + ReapedChildrenMs();
        const qint64 threadBefore = ThreadProcessorMs();
        CPictureWork work(&CImage::ReportUnreadablePictures);
        CSignData document;
        if (!document.OnOpenDocument(label))
            state.SkipWithError("the label did not open");
        used = ProcessProcessorMs() + ReapedChildrenMs() - processBefore - (ThreadProcessorMs() - threadBefore);
        charged = work.ProcessorMsSpent();
        decoded = work.DecodedPixelsSpent();
        read = 0;
        for (const auto& element : g_ElementList)
            if (const auto* picture = DynamicDowncast<CImage>(element.get()))
                read += picture->GetBitmap().IsAllocated() ? 1 : 0;
        document.OnNewDocument();
    }
    SetMessageHandler(shown);
    state.counters["pictures_read"] = read;
    state.counters["peak_mb"] = StatusMb("VmHWM:") - before;
    state.counters["charged_cpu_s"] = double(charged) / 1000;
    state.counters["decoders_cpu_s"] = double(used) / 1000;
    state.counters["decoded_mpx"] = double(decoded) / 1e6;
    if (load)
        state.counters["load_spinners"] = load->Spinners();
}

// The control: a label of plain 600 x 300 pictures.
void LabelOfPlainPictures(benchmark::State& state)
{
    QImage image(600, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(40, 40, 300, 150, Qt::black);
    const int count = int(state.range(0));
    OpenLabel(state,
        LabelOf(QStringLiteral("plain%1.labz").arg(count),
            BenchFiles(QStringLiteral("plain%1.png"), Encoded(image, "png"), count)));
}
BENCHMARK(LabelOfPlainPictures)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// A label of pictures whose PostScript never ends, each in a file of its
// own: each read alone would take its ten seconds of processor time.
void LabelOfEndlessPictures(benchmark::State& state)
{
    const int count = int(state.range(0));
    OpenLabel(state,
        LabelOf(QStringLiteral("endless%1.labz").arg(count),
            BenchFiles(QStringLiteral("endless%1.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\n{ } loop\n",
                count)));
}
BENCHMARK(LabelOfEndlessPictures)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A label of pictures whose PostScript counts 25 seconds of its interpreter's
// processor time and then draws a little: each within a picture's own
// bounds, together making next to no pixels.
void LabelOfLoopingPictures(benchmark::State& state)
{
    const int count = int(state.range(0));
    OpenLabel(state,
        LabelOf(QStringLiteral("looping%1.labz").arg(count),
            BenchFiles(QStringLiteral("looping%1.eps"),
                "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\n"
                "{ usertime 25000 ge { exit } if } loop 0 setgray 0 0 20 20 rectfill showpage\n",
                count)));
}
BENCHMARK(LabelOfLoopingPictures)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A label of GIFs of 34 bytes that declare 8000 x 8000 pixels and hold none.
void LabelOfEmptyLargestGifs(benchmark::State& state)
{
    const int count = int(state.range(0));
    OpenLabel(state,
        LabelOf(QStringLiteral("empty%1.labz").arg(count),
            BenchFiles(QStringLiteral("empty%1.gif"), EmptyGif(8000, 8000), count)));
}
BENCHMARK(LabelOfEmptyLargestGifs)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Real pictures by format and encoding, as other programs write them
// (tests/common/RealPictures.h), at a photograph's size where nothing else is
// said: the program's read of each (CBitmap::Load, which starts the reader
// program for TIFF and WebP) against Qt's own reader on the plain file in
// this process, both in the same iterations. program_cpu_ms is the
// processor time of this process and of the reader program (reader_cpu_ms,
// its run on the file alone, its output read through a pipe); each figure is
// the least of the iterations, which a loaded machine inflates least.
double ProcessorSeconds()
{
    rusage self {}, children {};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) + seconds(children.ru_stime);
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The least processor and wall time of the reads of one side.
struct LeastTimes {
    double cpu = std::numeric_limits<double>::max();
    double wall = std::numeric_limits<double>::max();
    template <typename Read>
    void Measure(Read read)
    {
        const double cpuBefore = ProcessorSeconds(), wallBefore = WallSeconds();
        read();
        cpu = std::min(cpu, ProcessorSeconds() - cpuBefore);
        wall = std::min(wall, WallSeconds() - wallBefore);
    }
};

QString BenchRealPicture(benchmark::State& state, const RealPictureRecipe& recipe)
{
    if (const QString missing = MissingPictureTool(recipe); !missing.isEmpty()) {
        state.SkipWithError(("needs Debian's " + missing).toStdString().c_str());
        return QString();
    }
    QString why;
    const QString path = MakeRealPicture(recipe, why);
    if (path.isEmpty())
        state.SkipWithError(why.toStdString().c_str());
    return path;
}

void ReportTimes(benchmark::State& state, const LeastTimes& program, const LeastTimes& qt)
{
    state.counters["program_cpu_ms"] = program.cpu * 1000;
    state.counters["program_wall_ms"] = program.wall * 1000;
    state.counters["qt_cpu_ms"] = qt.cpu * 1000;
    state.counters["qt_wall_ms"] = qt.wall * 1000;
    state.counters["cpu_ratio"] = qt.cpu > 0 ? program.cpu / qt.cpu : 0;
}

void ReadRealPicture(benchmark::State& state, const RealPictureRecipe& recipe)
{
    const QString path = BenchRealPicture(state, recipe);
    if (path.isEmpty())
        return;
    // The reader program's processor time is its own run's on the file:
    // confined by bubblewrap it is not counted among this process's children.
    const char* coder = path.endsWith(QLatin1String(".tif")) ? "TIFF"
        : path.endsWith(QLatin1String(".webp"))              ? "WEBP"
                                                             : nullptr;
    LeastTimes program, qt;
    double readerCpu = coder ? std::numeric_limits<double>::max() : 0;
    int result = 0;
    for (auto _ : state) {
        program.Measure([&] {
            CBitmap bitmap;
            result = bitmap.Load(path);
            benchmark::DoNotOptimize(bitmap.Image().constBits());
        });
        qt.Measure([&] { benchmark::DoNotOptimize(QtReadsPicture(path).constBits()); });
        if (coder)
            readerCpu = std::min(readerCpu, RunReaderAlone(coder, path, true).cpuSeconds);
    }
    state.counters["load_code"] = result;
    state.counters["reader_cpu_ms"] = readerCpu * 1000;
    program.cpu += readerCpu;
    ReportTimes(state, program, qt);
}

// A label's thumbnail (333 x 222, as the designer writes it) in a Pillow PNG
// whose image data comes a byte to a chunk, read as the label browser reads
// it, against Qt's read of the file.
void ReadThumbnailInByteChunks(benchmark::State& state)
{
    const RealPictureRecipe recipe { "chunks.cmp",
        { { PictureTool::kPillow,
            PillowPicture(kLargestThumbnailSide, kLargestThumbnailSide * 2 / 3)
                + QStringList { "im.save('{out}', 'PNG')" } } },
        PngOfByteChunks };
    const QString path = BenchRealPicture(state, recipe);
    if (path.isEmpty())
        return;
    // The label beside it is written after it: the thumbnail is not stale.
    const QString label = RealPicturesFolder() + QStringLiteral("/chunks.labz");
    QFile labelFile(label);
    if (!labelFile.open(QIODevice::WriteOnly) || labelFile.write("label") != 5) {
        state.SkipWithError("the label could not be written");
        return;
    }
    LeastTimes program, qt;
    int result = 0;
    for (auto _ : state) {
        program.Measure([&] {
            CBitmap picture;
            result = int(ReadLabelThumbnail(label, picture));
        });
        qt.Measure([&] { benchmark::DoNotOptimize(QtReadsPicture(path).constBits()); });
    }
    state.counters["thumbnail_read"] = result;
    ReportTimes(state, program, qt);
}
BENCHMARK(ReadThumbnailInByteChunks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

struct RealBenchRow {
    const char* id;
    RealPictureRecipe recipe;
};

std::vector<RealBenchRow> RealBenchRows()
{
    constexpr int w = kRealLargeWidth, h = kRealLargeHeight;
    const QString pillowSaves = QStringLiteral("im.save('{out}')");
    return {
        { "BmpRle8ByImageMagick/640x480",
            MagickRecipe("b-rle8-640.bmp", MagickPhoto(640, 480) + QStringList { "-colors", "256", "BMP3:{out}" }) },
        { "BmpRle8ByImageMagick/1920x1080",
            MagickRecipe("b-rle8-1920.bmp", MagickPhoto(1920, 1080) + QStringList { "-colors", "256", "BMP3:{out}" }) },
        { "BmpRle8ByImageMagick/3000x2000",
            MagickRecipe("b-rle8.bmp", MagickPhoto(w, h) + QStringList { "-colors", "256", "BMP3:{out}" }) },
        { "BmpRle4/3000x2000",
            { "b-rle4.bmp",
                { { PictureTool::kGraphicsMagick,
                    { "convert", "-size", PictureSize(w, h), "plasma:fractal", "+dither", "-colors", "16",
                        "BMP3:{out}" } } },
                Rle4Bitmap } },
        { "Bmp8Bit/3000x2000", PillowRecipe("b-8.bmp", PillowPicture(w, h) + QStringList { "im.convert('P').save('{out}')" }) },
        { "Bmp24Bit/3000x2000", MagickRecipe("b-24.bmp", MagickPhoto(w, h) + QStringList { "BMP3:{out}" }) },
        { "Bmp32BitWithAlpha/3000x2000", MagickRecipe("b-32.bmp", MagickTransparentPhoto(w, h) + QStringList { "BMP:{out}" }) },
        { "PngGrey/3000x2000", PillowRecipe("b-grey.png", PillowPicture(w, h) + QStringList { "im.convert('L').save('{out}')" }) },
        { "PngPalette/3000x2000", PillowRecipe("b-palette.png", PillowPicture(w, h) + QStringList { "im.convert('P').save('{out}')" }) },
        { "PngColour/3000x2000", MagickRecipe("b-colour.png", MagickPhoto(w, h) + QStringList { "PNG24:{out}" }) },
        { "PngColourAndAlpha/3000x2000", MagickRecipe("b-alpha.png", MagickTransparentPhoto(w, h) + QStringList { "PNG32:{out}" }) },
        { "Png16Bit/3000x2000", MagickRecipe("b-deep.png", MagickPhoto(w, h) + QStringList { "-depth", "16", "PNG48:{out}" }) },
        { "PngInterlaced/3000x2000",
            MagickRecipe("b-interlaced.png", MagickPhoto(w, h) + QStringList { "-interlace", "PNG", "PNG24:{out}" }) },
        { "PngInByteChunks/2000x2000",
            { "b-chunks.png", { { PictureTool::kPillow, PillowPicture(2000, 2000) + QStringList { pillowSaves } } },
                PngOfByteChunks } },
        { "PngColour/8000x8000", MagickRecipe("b-colour-8000.png", MagickPhoto(8000, 8000) + QStringList { "PNG24:{out}" }) },
        { "JpegBaseline/3000x2000", MagickRecipe("b-baseline.jpg", MagickPhoto(w, h) + QStringList { "-quality", "90", "{out}" }) },
        { "JpegProgressive/3000x2000",
            MagickRecipe("b-progressive.jpg", MagickPhoto(w, h) + QStringList { "-interlace", "Plane", "{out}" }) },
        { "JpegGrey/3000x2000", PillowRecipe("b-grey.jpg", PillowPicture(w, h) + QStringList { "im.convert('L').save('{out}')" }) },
        { "JpegCmyk/3000x2000", MagickRecipe("b-cmyk.jpg", MagickPhoto(w, h) + QStringList { "-colorspace", "CMYK", "{out}" }) },
        { "Gif/3000x2000", MagickRecipe("b-photo.gif", MagickPhoto(w, h) + QStringList { "{out}" }) },
        { "IcoOfAPng/256x256",
            PillowRecipe("b-png.ico", PillowPicture(256, 256) + QStringList { "im.save('{out}', sizes=[(256, 256)])" }) },
        { "IcoOfBitmaps/48x48",
            MagickRecipe("b-bitmaps.ico", MagickPhoto() + QStringList { "-define", "icon:auto-resize=48,32,16", "{out}" }) },
        { "TiffUncompressed/3000x2000", TiffcpRecipe("b-none.tif", MagickPhoto(w, h), { "-c", "none" }) },
        { "TiffLzw/3000x2000", TiffcpRecipe("b-lzw.tif", MagickPhoto(w, h), { "-c", "lzw:2" }) },
        { "TiffDeflate/3000x2000", TiffcpRecipe("b-deflate.tif", MagickPhoto(w, h), { "-c", "zip" }) },
        { "TiffPackBits/3000x2000", TiffcpRecipe("b-packbits.tif", MagickPhoto(w, h), { "-c", "packbits" }) },
        { "TiffJpeg/3000x2000", TiffcpRecipe("b-jpeg.tif", MagickPhoto(w, h), { "-c", "jpeg", "-r", "16" }) },
        { "TiffZstd/3000x2000", TiffcpRecipe("b-zstd.tif", MagickPhoto(w, h), { "-c", "zstd" }) },
        { "TiffFaxGroup4/3000x2000",
            TiffcpRecipe("b-g4.tif", MagickPhoto(w, h) + QStringList { "-type", "bilevel", "-depth", "1" }, { "-c", "g4" }) },
        { "TiffUncompressed/397x283", TiffcpRecipe("b-none-small.tif", MagickPhoto(), { "-c", "none" }) },
        { "WebpLossy/3000x2000", CwebpRecipe("b-lossy.webp", MagickPhoto(w, h), {}) },
        { "WebpLossless/3000x2000", CwebpRecipe("b-lossless.webp", MagickPhoto(w, h), { "-lossless" }) },
        { "WebpLossyWithAlpha/3000x2000", CwebpRecipe("b-lossy-alpha.webp", MagickTransparentPhoto(w, h), {}) },
        { "WebpLossy/8000x8000", CwebpRecipe("b-lossy-8000.webp", MagickPhoto(8000, 8000), {}) },
        { "WebpLossy/397x283", CwebpRecipe("b-lossy-small.webp", MagickPhoto(), {}) },
    };
}

[[maybe_unused]] const bool g_realPicturesRegistered = [] {
    for (RealBenchRow& row : RealBenchRows())
        benchmark::RegisterBenchmark((std::string("RealPicture/") + row.id).c_str(),
            [recipe = std::move(row.recipe)](benchmark::State& state) { ReadRealPicture(state, recipe); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    return true;
}();

// A label of 30 elements of 15 x 11 mm over the photos of 4000 x 3000 pixels
// the outside writers made, ten names for each (hard links: files of their
// own to the program), in JPEG (argument 0) or PNG (1); on an idle machine or
// a loaded one (second argument).
void LabelOfPhotos(benchmark::State& state)
{
    static QTemporaryDir folder;
    const QString format = state.range(0) == 0 ? QStringLiteral("jpg") : QStringLiteral("png");
    QStringList files;
    for (const PhotoWriter writer : { PhotoWriter::kImageMagick, PhotoWriter::kGraphicsMagick, PhotoWriter::kPillow }) {
        const QString photo = WriteOutsidePhoto(folder.path(), writer, format);
        for (int i = 0; i < 10 && !photo.isEmpty(); ++i) {
            const QString name
                = folder.filePath(PhotoWriterName(writer) + QString::number(i) + QLatin1Char('.') + format);
            if (!QFileInfo::exists(name))
                link(QFile::encodeName(photo).constData(), QFile::encodeName(name).constData());
            files << name;
        }
    }
    if (files.size() != 30) {
        state.SkipWithError("the outside writers are missing");
        return;
    }
    const QString label = folder.filePath(QStringLiteral("photos-%1.labz").arg(format));
    OpenLabel(state, WritePictureLabel(label, files, QSize(150, 110)) ? label : QString(), state.range(1) != 0);
}
BENCHMARK(LabelOfPhotos)
    ->Args({ 0, 0 })
    ->Args({ 0, 1 })
    ->Args({ 1, 0 })
    ->Args({ 1, 1 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// A label of copies of a PNG of 8000 x 8000 pixels of one bit (17 KB, written
// by Pillow where it is installed): each decodes to 64 million pixels, which
// its element then scales to what it keeps; as many as the first argument,
// on an idle machine or a loaded one (second argument).
void LabelOfOneBitPngs(benchmark::State& state)
{
    static QTemporaryDir folder;
    const QString bits = folder.filePath(QStringLiteral("bits.png"));
    if (!QFileInfo::exists(bits)) {
        QProcess pillow;
        pillow.start(QStringLiteral("/usr/bin/python3"),
            { "-c",
                "import sys\nfrom PIL import Image\nImage.new('1', (8000, 8000), 1).save(sys.argv[1], optimize=True)\n",
                bits });
        if (!pillow.waitForFinished(60000) || pillow.exitCode() != 0) {
            QImage image(8000, 8000, QImage::Format_Mono);
            image.fill(1);
            image.save(bits, "png");
        }
    }
    QFile file(bits);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const int count = int(state.range(0));
    OpenLabel(state,
        LabelOf(QStringLiteral("bits%1.labz").arg(count), BenchFiles(QStringLiteral("bits%1.png"), bytes, count)),
        state.range(1) != 0);
}
BENCHMARK(LabelOfOneBitPngs)
    ->Args({ 1, 0 })
    ->Args({ 30, 0 })
    ->Args({ 60, 0 })
    ->Args({ 30, 1 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// A flat grey progressive JPEG of 8000 x 8000 pixels: libjpeg takes in all
// its scans before it makes a row, so nearly all of its decoding comes after
// the last read of the file. One element of 340 x 340 mm keeps all of it.
void LabelOfAProgressiveJpeg(benchmark::State& state)
{
    QImage image(8000, 8000, QImage::Format_Grayscale8);
    image.fill(128);
    const QString label = BenchFile(QStringLiteral("progressive.labz"), QByteArray());
    const QStringList files { BenchFile(QStringLiteral("progressive.jpg"), Encoded(image, "jpeg", true)) };
    OpenLabel(state, WritePictureLabel(label, files, QSize(3400, 3400)) ? label : QString());
}
BENCHMARK(LabelOfAProgressiveJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The label of one 4000 x 3000 JPEG photo (ImageMagick's grain over a
// gradient) in an element of 160 x 120 mm, whose 600 dpi keep 3780 x 2835
// of its pixels: decoded whole, then scaled and converted by Qt; on an idle
// machine or beside busy loops on every processor (argument).
void LabelOfOnePhotoNearlyWhole(benchmark::State& state)
{
    static QTemporaryDir folder;
    const QString photo = WriteOutsidePhoto(folder.path(), PhotoWriter::kImageMagick, QStringLiteral("jpg"));
    if (photo.isEmpty()) {
        state.SkipWithError("ImageMagick is missing");
        return;
    }
    const QString label = folder.filePath(QStringLiteral("one-photo.labz"));
    OpenLabel(state, WritePictureLabel(label, { photo }, QSize(1600, 1200)) ? label : QString(), state.range(0) != 0);
}
BENCHMARK(LabelOfOnePhotoNearlyWhole)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Two reads of the 3000 x 2000 photograph one after the other in a process:
// the processor time of each (first_cpu_ms, second_cpu_ms). Run it in
// processes of its own, many times: a read that follows another once cost a
// process several times the first one's.
void PhotoReadAfterAnother(benchmark::State& state)
{
    const QString& path = Photo();
    double first = 0, second = 0;
    for (auto _ : state) {
        for (double* cpu : { &first, &second }) {
            const double before = ProcessorSeconds();
            CBitmap bitmap;
            if (bitmap.Load(path) != CBitmap::kLoadOk)
                state.SkipWithError("the photograph did not load");
            benchmark::DoNotOptimize(bitmap.Image().constBits());
            *cpu = ProcessorSeconds() - before;
        }
    }
    state.counters["first_cpu_ms"] = first * 1000;
    state.counters["second_cpu_ms"] = second * 1000;
}
BENCHMARK(PhotoReadAfterAnother)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

namespace
{
// What the scaled decoding of a JPEG changes in what prints: the dots of a
// 4000 x 3000 photo (ImageMagick's, GraphicsMagick's, Pillow's: the
// argument) kept for 15 x 11 mm at 600 dpi, reduced with a plain threshold
// and with Floyd-Steinberg, against the same photo decoded whole and scaled
// to the same pixels, dot for dot and, where error diffusion moves the dots
// for the least change, as the tone of blocks of 8 x 8 dots; and what each
// costs.
void ScaledJpegDots(benchmark::State& state)
{
    static QTemporaryDir folder;
    const PhotoWriter writer = PhotoWriter(state.range(0));
    const QString photo = WriteOutsidePhoto(folder.path(), writer, QStringLiteral("jpg"));
    if (photo.isEmpty()) {
        state.SkipWithError("the outside writer is missing");
        return;
    }
    const QSize need(355, 260);
    const auto keep = [need](QSize) { return need; };
    double threshold = 0;
    double diffused = 0;
    double tone = 0;
    qint64 scaledMs = 0;
    qint64 wholeMs = 0;
    for (auto _ : state) {
        qint64 before = ProcessProcessorMs();
        CBitmap scaled;
        if (scaled.LoadKept(photo, keep) != CBitmap::kLoadOk) {
            state.SkipWithError("the photo did not read");
            return;
        }
        scaledMs = ProcessProcessorMs() - before;
        before = ProcessProcessorMs();
        QImageReader reader(photo);
        CBitmap whole;
        whole.Image() = CBitmap::KeptImage(reader.read(), CBitmap::CoverSize(reader.size(), need));
        wholeMs = ProcessProcessorMs() - before;
        for (const int method : { int(CBitmap::kThreshold), int(CBitmap::kFloydSteinberg) }) {
            CBitmap a;
            CBitmap b;
            a.Copy(scaled);
            b.Copy(whole);
            a.Reduce(method, 0);
            b.Reduce(method, 0);
            qint64 differ = 0;
            for (int y = 0; y < a.Height(); ++y)
                for (int x = 0; x < a.Width(); ++x)
                    differ += a.Image().pixelIndex(x, y) != b.Image().pixelIndex(x, y) ? 1 : 0;
            (method == CBitmap::kThreshold ? threshold : diffused)
                = 100.0 * double(differ) / (qint64(a.Width()) * a.Height());
            double toneDiffers = 0;
            int blocks = 0;
            for (int by = 0; by + 8 <= a.Height(); by += 8)
                for (int bx = 0; bx + 8 <= a.Width(); bx += 8, ++blocks) {
                    int inkA = 0;
                    int inkB = 0;
                    for (int y = by; y < by + 8; ++y)
                        for (int x = bx; x < bx + 8; ++x) {
                            inkA += a.Image().pixelIndex(x, y) == 0 ? 1 : 0;
                            inkB += b.Image().pixelIndex(x, y) == 0 ? 1 : 0;
                        }
                    toneDiffers += std::abs(inkA - inkB) / 64.0;
                }
            if (method == CBitmap::kFloydSteinberg)
                tone = 100.0 * toneDiffers / std::max(blocks, 1);
        }
        state.counters["kept_pixels"] = scaled.Width() * scaled.Height();
        state.counters["same_size"] = scaled.Image().size() == whole.Image().size() ? 1 : 0;
    }
    state.counters["threshold_dots_differ_pct"] = threshold;
    state.counters["floyd_dots_differ_pct"] = diffused;
    state.counters["floyd_tone_differ_pct"] = tone;
    state.counters["scaled_cpu_ms"] = double(scaledMs);
    state.counters["whole_cpu_ms"] = double(wholeMs);
}
BENCHMARK(ScaledJpegDots)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

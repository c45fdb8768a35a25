#include "platform/PictureReader.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstring>

#include <sys/resource.h>

#include "platform/Bitmap.h"
#include "platform/DbTableReader.h"
#include "platform/PictureWork.h"
#include "platform/ReadBounds.h"

static_assert(CBitmap::kMaxPixels == kMaxStreamPicturePixels, "the reader program bounds pictures as the program does");

namespace
{
constexpr qint64 kPictureMiB = 1 << 20;
// One picture's bounds: far above what the largest real picture costs (a
// photo of 64 million pixels, about 3 s of processor time here), on a busy
// machine too, whose load stretches the clock and, less, the processor time
// (up to three times here, beside work that fills the memory's bandwidth).
constexpr qint64 kPictureClockMs = 60 * 1000;
constexpr qint64 kPictureProcessorMs = 30 * 1000;
// Figures a test set; below 0: the program's own.
std::atomic<qint64> g_pictureClockMs { -1 };
std::atomic<qint64> g_pictureProcessorMs { -1 };

bool StartsWith(const QByteArray& head, const char* mark, int length, int at = 0)
{
    return head.size() >= at + length && std::memcmp(head.constData() + at, mark, size_t(length)) == 0;
}

quint16 Le16(const QByteArray& head, int at)
{
    return qFromLittleEndian<quint16>(head.constData() + at);
}

quint32 Le32(const QByteArray& head, int at)
{
    return qFromLittleEndian<quint32>(head.constData() + at);
}

// The processor time of the program's children that have ended and been
// collected: a reader program's, once its run is over.
qint64 ChildrenProcessorMs()
{
    rusage usage {};
    if (getrusage(RUSAGE_CHILDREN, &usage) != 0)
        return 0;
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// The rows of a picture as the stream holds them, taken without a copy: the
// image holds the stream's bytes for as long as it lives, and a change to
// its pixels copies them first.
QImage StreamImage(
    const QByteArray& stream, const char* rows, int width, int height, qsizetype rowBytes, QImage::Format format)
{
    auto* held = new QByteArray(stream);
    QImage image(
        reinterpret_cast<const uchar*>(rows), width, height, rowBytes, format,
        [](void* bytes) { delete static_cast<QByteArray*>(bytes); }, held);
    if (image.isNull())
        delete held;
    return image;
}

// The picture the reader program hands back, taken into an image.
class CPictureTaker : public CDbTableStreamHandler
{
public:
    explicit CPictureTaker(const QByteArray& stream)
        : m_stream(stream)
    {
    }
    bool Table(const QString&, const QList<DbColumn>&, const QStringList&) override { return false; }
    bool Row(const QList<QVariant>&) override { return false; }
    bool Sheet(const QString&) override { return false; }
    bool Cell(int, int, DbCellKind, const QVariant&) override { return false; }
    bool Picture(int width, int height, const char* rgb) override
    {
        if (!m_image.isNull())
            return false;
        m_image = StreamImage(m_stream, rgb, width, height, qsizetype(width) * 3, QImage::Format_RGB888);
        return !m_image.isNull();
    }
    bool GreyPicture(int width, int height, int bits, const char* pixels) override
    {
        if (!m_image.isNull())
            return false;
        if (bits == 8) {
            m_image = StreamImage(m_stream, pixels, width, height, width, QImage::Format_Grayscale8);
            return !m_image.isNull();
        }
        QImage image(width, height, QImage::Format_Mono);
        if (image.isNull())
            return false;
        image.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
        const qsizetype rowBytes = (qsizetype(width) + 7) / 8;
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), pixels + qsizetype(y) * rowBytes, size_t(rowBytes));
        m_image = image;
        return true;
    }
    QImage m_image;

private:
    const QByteArray& m_stream;
};
} // namespace

QString ReaderPictureCoder(const QByteArray& head, const QString& suffix)
{
    if (StartsWith(head, "8BPS", 4))
        return QStringLiteral("PSD");
    if (StartsWith(head, "%!PS", 4))
        return QStringLiteral("EPS");
    if (StartsWith(head, "\xC5\xD0\xD3\xC6", 4))
        return QStringLiteral("EPT");
    if (StartsWith(head, "PCD_IPI", 7, 2048))
        return QStringLiteral("PCD");
    if (StartsWith(head, "\x59\xA6\x6A\x95", 4))
        return QStringLiteral("SUN");
    if (StartsWith(head, "\xB1\x68\xDE\x3A", 4))
        return QStringLiteral("DCX");
    if (StartsWith(head,
            "\xFF"
            "WPC",
            4))
        return QStringLiteral("WPG");
    if (StartsWith(head, "\xD7\xCD\xC6\x9A", 4))
        return QStringLiteral("WMF");
    // An enhanced metafile's first record is its header (type 1), which holds
    // the format's signature.
    if (head.size() >= 88 && Le32(head, 0) == 1 && StartsWith(head, " EMF", 4, 40))
        return QStringLiteral("EMF");
    if (StartsWith(head, "RIFF", 4) && StartsWith(head, "AVI ", 4, 8))
        return QStringLiteral("AVI");
    // Qt's readers of TIFF and WebP, whose codecs and containers no walk of
    // ours bounds in advance, read here too.
    if (StartsWith(head, "II*\0", 4) || StartsWith(head, "MM\0*", 4) || StartsWith(head, "II+\0", 4)
        || StartsWith(head, "MM\0+", 4))
        return QStringLiteral("TIFF");
    if (StartsWith(head, "RIFF", 4) && StartsWith(head, "WEBP", 4, 8))
        return QStringLiteral("WEBP");
    if (StartsWith(head, "DanM", 4) || StartsWith(head, "LinS", 4))
        return QStringLiteral("MSP");
    // A compound document is a FlashPix picture only by its name: the same
    // container holds office documents.
    if (StartsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)
        && suffix.compare(QLatin1String("fpx"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("FPX");
    // A metafile without the placeable header: its own, on the disk or in memory.
    if (head.size() >= 18 && (Le16(head, 0) == 1 || Le16(head, 0) == 2) && Le16(head, 2) == 9
        && (Le16(head, 4) == 0x0100 || Le16(head, 4) == 0x0300))
        return QStringLiteral("WMF");
    // ZSoft's mark, a known version, run-length coding or none, and a pixel depth.
    if (head.size() >= 128 && head[0] == 0x0A && QByteArray("\0\2\3\4\5", 5).contains(head[1])
        && (head[2] == 0 || head[2] == 1) && QByteArray("\1\2\4\x8", 4).contains(head[3]))
        return QStringLiteral("PCX");
    const QString s = suffix.toLower();
    if (s == QLatin1String("pct") || s == QLatin1String("pict"))
        return QStringLiteral("PICT");
    if (s == QLatin1String("pcd"))
        return QStringLiteral("PCD");
    if (s == QLatin1String("tga"))
        return QStringLiteral("TGA");
    return QString();
}

QByteArray InProcessPictureFormat(const QByteArray& head)
{
    if (StartsWith(head, "\x89PNG\r\n\x1a\n", 8))
        return QByteArrayLiteral("png");
    if (StartsWith(head, "\xFF\xD8\xFF", 3))
        return QByteArrayLiteral("jpeg");
    if (StartsWith(head, "BM", 2))
        return QByteArrayLiteral("bmp");
    if (StartsWith(head, "GIF87a", 6) || StartsWith(head, "GIF89a", 6))
        return QByteArrayLiteral("gif");
    // An icon's or a cursor's mark is weak, and a Targa picture's header can
    // start alike: the first entry of its list must fit too.
    if (head.size() >= 22 && (StartsWith(head, "\0\0\1\0", 4) || StartsWith(head, "\0\0\2\0", 4))) {
        const quint16 count = Le16(head, 4);
        if (count > 0 && head[9] == 0 && Le32(head, 18) >= 6 + 16u * count)
            return head[2] == 1 ? QByteArrayLiteral("ico") : QByteArrayLiteral("cur");
    }
    return QByteArray();
}

int ReadPictureThroughReader(const QString& localPath, const QString& coder, QImage& image)
{
    // A picture may take the library longer than a table its reader: its
    // own bounds of processor time and clock, however large the file (a large
    // one is no reason to wait longer), the pixels of the largest picture as
    // output, and the library's own memory bound. Within a work, no more
    // time than is left of its allowance.
    CPictureWork* work = CPictureWork::Current();
    const ReadTimeBounds time(work, PictureReadClockMs(), PictureReadProcessorMs());
    const qint64 size = QFileInfo(localPath).size();
    const std::shared_ptr<CPictureWork::Shared> shared = work ? work->SharedState() : nullptr;
    const ReaderLimits limits { time.processorMs, time.clockMs, CBitmap::kMaxPixels * 3 + kPictureMiB,
        3072 * kPictureMiB + 4 * size, shared ? &shared->cancelled : nullptr };
    const qint64 childrenBefore = ChildrenProcessorMs();
    QByteArray output;
    DbError error;
    ReaderStop stop = ReaderStop::kNone;
    const QString readError = QStringLiteral("The picture cannot be read.");
    ReaderUse use;
    const bool read = RunReaderProgram(
        QStringLiteral("picture:") + coder, localPath, output, readError, error, limits, &stop, &use);
    if (work) {
        // A reader stopped by its processor time used it all. Any other is
        // charged what the kernel counted of it while it ran, killed or
        // crashed too (ReaderUse), or what the system counted of it once it
        // was collected, where that is more: a reader in its namespaces is
        // counted to no process of ours.
        const qint64 used = stop == ReaderStop::kProcessorTime
            ? std::max(limits.cpuMs, use.processorMs)
            : std::max(ChildrenProcessorMs() - childrenBefore, use.processorMs);
        work->Charge(used, use.clockMs);
    }
    if (!read) {
        switch (stop) {
        case ReaderStop::kCancelled:
            if (work)
                work->Cancel();
            return CBitmap::kLoadCancelled;
        case ReaderStop::kClock:
            return time.ClockCode();
        case ReaderStop::kProcessorTime:
            return time.ProcessorCode();
        case ReaderStop::kNone:
            break;
        }
        return CBitmap::kLoadBadFormat;
    }
    // The picture's rows stay where the stream holds them; what the stream
    // holds beyond its bytes goes.
    output.squeeze();
    CPictureTaker taker(output);
    if (!HandTableStream(output, taker, readError, error) || taker.m_image.isNull())
        return error.description == PictureTooLargeError() ? CBitmap::kLoadTooLarge : CBitmap::kLoadBadFormat;
    image = taker.m_image;
    return CBitmap::kLoadOk;
}

qint64 PictureReadClockMs()
{
    const qint64 set = g_pictureClockMs;
    return set >= 0 ? set : kPictureClockMs;
}

void SetPictureReadClockMs(qint64 ms)
{
    g_pictureClockMs = ms;
}

qint64 PictureReadProcessorMs()
{
    const qint64 set = g_pictureProcessorMs;
    return set >= 0 ? set : kPictureProcessorMs;
}

void SetPictureReadProcessorMs(qint64 ms)
{
    g_pictureProcessorMs = ms;
}

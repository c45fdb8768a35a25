#include "platform/PictureReader.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include <sys/resource.h>

#include "platform/Bitmap.h"
#include "platform/DbTableReader.h"
#include "platform/PictureCoder.h"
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

// The reasons of the reader's last refusals, by the file's key
// (CPictureWork::FileKey), each with whether the file was read at all; the
// oldest go first.
constexpr qsizetype kKeptReasons = 64;
struct KeptReason {
    QString reason;
    bool unread = false;
};
struct RefusalReasons {
    std::mutex mutex;
    QHash<QString, KeptReason> byFile;
    QList<QString> order;
};
RefusalReasons& ReaderRefusals()
{
    static RefusalReasons reasons;
    return reasons;
}

void KeepRefusalReason(const QString& key, const QString& reason, bool unread = false)
{
    if (key.isEmpty())
        return;
    RefusalReasons& reasons = ReaderRefusals();
    const std::lock_guard lock(reasons.mutex);
    reasons.byFile.remove(key);
    reasons.order.removeOne(key);
    if (reason.isEmpty())
        return;
    reasons.byFile.insert(key, { reason, unread });
    reasons.order.append(key);
    while (reasons.order.size() > kKeptReasons)
        reasons.byFile.remove(reasons.order.takeFirst());
}

KeptReason KeptReasonOf(const QString& localPath)
{
    const QString key = CPictureWork::FileKey(localPath);
    RefusalReasons& reasons = ReaderRefusals();
    const std::lock_guard lock(reasons.mutex);
    return key.isEmpty() ? KeptReason() : reasons.byFile.value(key);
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

QString ReaderReasonOf(const QString& error)
{
    static const QString mark = QStringLiteral("' cannot be read: ");
    // The name before it is the file's, which may hold the words too.
    const qsizetype at = error.lastIndexOf(mark);
    if (at < 0)
        return QString();
    QList<uint> plain;
    bool space = false;
    for (const uint c : error.mid(at + mark.size()).toUcs4()) {
        if (QChar::isSpace(c)) {
            space = !plain.isEmpty();
            continue;
        }
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
            continue;
        default:
            break;
        }
        if (std::exchange(space, false))
            plain.append(' ');
        plain.append(c);
    }
    // The sentence's full stop is the message's to give.
    if (!plain.isEmpty() && plain.last() == '.')
        plain.removeLast();
    while (!plain.isEmpty() && plain.last() == ' ')
        plain.removeLast();
    if (plain.size() > kReaderReasonLength) {
        plain.resize(kReaderReasonLength - 1);
        plain.append(0x2026);
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(plain.constData()), plain.size());
}

QString ReaderRefusalReason(const QString& localPath)
{
    return KeptReasonOf(localPath).reason;
}

bool ReaderLeftUnread(const QString& localPath)
{
    const KeptReason kept = KeptReasonOf(localPath);
    return !kept.reason.isEmpty() && kept.unread;
}

void KeepUnopenedReason(const QString& localPath, bool unopened, bool mayNot)
{
    KeepRefusalReason(CPictureWork::FileKey(localPath),
        !unopened ? QString()
            : mayNot ? QStringLiteral("the program may not open it")
                     : QStringLiteral("the program cannot open it"),
        true);
}

QByteArray InProcessPictureFormat(const QByteArray& head)
{
    if (PictureHead::MarkAt(head, "\x89PNG\r\n\x1a\n", 8))
        return QByteArrayLiteral("png");
    if (PictureHead::MarkAt(head, "\xFF\xD8\xFF", 3))
        return QByteArrayLiteral("jpeg");
    if (PictureHead::MarkAt(head, "BM", 2))
        return QByteArrayLiteral("bmp");
    if (PictureHead::MarkAt(head, "GIF87a", 6) || PictureHead::MarkAt(head, "GIF89a", 6))
        return QByteArrayLiteral("gif");
    // An icon's or a cursor's mark is weak, and a Targa picture's header can
    // start alike: the first entry of its list must fit too.
    if (head.size() >= 22 && (PictureHead::MarkAt(head, "\0\0\1\0", 4) || PictureHead::MarkAt(head, "\0\0\2\0", 4))) {
        const quint16 count = PictureHead::Little16(head, 4);
        if (count > 0 && head[9] == 0 && PictureHead::Little32(head, 18) >= 6 + 16u * count)
            return head[2] == 1 ? QByteArrayLiteral("ico") : QByteArrayLiteral("cur");
    }
    return QByteArray();
}

int ReadPictureThroughReader(const QString& localPath, const QString& coder, QImage& image)
{
    CCheckedFile file;
    if (file.Open(localPath) != FileRead::Read)
        return CBitmap::kLoadBadFormat;
    return ReadPictureThroughReader(file, coder, image);
}

int ReadPictureThroughReader(const CCheckedFile& file, const QString& coder, QImage& image)
{
    // A picture may take the library longer than a table its reader: its
    // own bounds of processor time and clock, however large the file (a large
    // one is no reason to wait longer), the pixels of the largest picture as
    // output, and the library's own memory bound. Within a work, no more
    // time than is left of its allowance.
    CPictureWork* work = CPictureWork::Current();
    // A reason given before is no reason for this read's end.
    const QString key = CPictureWork::FileKey(file);
    KeepRefusalReason(key, QString());
    const ReadTimeBounds time(work, PictureReadClockMs(), PictureReadProcessorMs());
    const qint64 size = file.Size();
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
        QStringLiteral("picture:") + coder, file, output, readError, error, limits, &stop, &use);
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
        // A reader that could not be started says why: the file was not read.
        KeepRefusalReason(key, ReaderReasonOf(error.description), true);
        return CBitmap::kLoadBadFormat;
    }
    // The picture's rows stay where the stream holds them; what the stream
    // holds beyond its bytes goes.
    output.squeeze();
    CPictureTaker taker(output);
    if (!HandTableStream(output, taker, readError, error) || taker.m_image.isNull()) {
        // The reader's reason for its refusal, for the operator's message.
        KeepRefusalReason(key, ReaderReasonOf(error.description));
        return error.description == PictureTooLargeError() ? CBitmap::kLoadTooLarge : CBitmap::kLoadBadFormat;
    }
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

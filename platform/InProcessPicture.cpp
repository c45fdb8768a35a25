#include "platform/InProcessPicture.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QImageReader>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/LocalPath.h"
#include "platform/PictureReader.h"
#include "platform/PictureWalk.h"
#include "platform/ProgressDialog.h"
#include "platform/ReadBounds.h"

namespace
{
// When the wait shows its window, as the reader program's does.
constexpr int kDecoderWindowDelayMs = 500;

bool Beyond(QSize size, QSize largest)
{
    return qint64(size.width()) * size.height() > CBitmap::kMaxPixels
        || (largest.isValid() && (size.width() > largest.width() || size.height() > largest.height()));
}

// The readers' allocation limit is one for the whole program: set once, so
// that pictures read on several threads at a time never write it together.
void LimitReaderAllocation()
{
    [[maybe_unused]] static const bool limited = [] {
        QImageReader::setAllocationLimit(int(CBitmap::kMaxPixels * 4 / (1024 * 1024)) + 1);
        return true;
    }();
}

// The walked parts of the bytes as one file, never more than one part in one
// read. Once the read is over its bounds every read fails, which ends the
// decoder.
class CPartsDevice : public QIODevice
{
public:
    CPartsDevice(const QByteArray& bytes, const PictureLayout& layout, CReadBounds& bounds)
        : m_bounds(bounds)
    {
        for (const PicturePart& part : layout.parts)
            Append(bytes.constData() + part.offset, part.length);
        Append(layout.tail.constData(), layout.tail.size());
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_bounds.Over())
            return -1;
        const qint64 at = pos();
        if (at >= m_size)
            return 0;
        const size_t part = size_t(std::upper_bound(m_starts.begin(), m_starts.end(), at) - m_starts.begin()) - 1;
        const qint64 length = std::min(maxSize, m_starts[part] + m_spans[part].length - at);
        std::memcpy(data, m_spans[part].data + (at - m_starts[part]), size_t(length));
        return length;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void Append(const char* data, qsizetype length)
    {
        if (length <= 0)
            return;
        m_spans.push_back({ data, length });
        m_starts.push_back(m_size);
        m_size += length;
    }

    struct Span {
        const char* data;
        qint64 length;
    };
    std::vector<Span> m_spans;
    std::vector<qint64> m_starts;
    qint64 m_size = 0;
    CReadBounds& m_bounds;
};

// Decodes the walked bytes within the bounds; a load code of CBitmap. With
// pixels false, only the header is read, and a size it does not declare is
// a bad format.
int Decode(const QByteArray& bytes, const PictureLayout& layout, QSize largest, CReadBounds& bounds, QImage& image,
    bool pixels = true)
{
    bounds.Start();
    CPartsDevice device(bytes, layout, bounds);
    QImageReader reader(&device, layout.decoder);
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead())
        return CBitmap::kLoadBadFormat;
    // The decoder's own reading of the header is held to the bounds too
    // before anything is decoded.
    const QSize declared = reader.size();
    if (declared.isValid() && Beyond(declared, largest))
        return CBitmap::kLoadTooLarge;
    if (!pixels)
        return declared.isValid() ? CBitmap::kLoadOk : CBitmap::kLoadBadFormat;
    LimitReaderAllocation();
    image = reader.read();
    return image.isNull() ? CBitmap::kLoadBadFormat : CBitmap::kLoadOk;
}

// The decoding on a thread of its own, for the window's thread. Most pictures
// are decoded within half a second, and the window's thread waits for them
// without handling an event: its callers (a label being read, a list being
// laid out) are in no state to paint. A longer decoding gets the reader
// program's wait: the events go on, and a progress window with Cancel takes
// the input. The bounds end the decoder within one part of the file.
int DecodeBesideTheWindow(const QByteArray& bytes, const PictureLayout& layout, QSize largest, CReadBounds& bounds,
    const QString& status, QImage& image)
{
    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    std::mutex mutex;
    std::condition_variable ended;
    std::atomic<bool> done { false };
    int result = CBitmap::kLoadBadFormat;
    std::thread decoder([&] {
        result = Decode(bytes, layout, largest, bounds, image);
        {
            const std::lock_guard lock(mutex);
            done = true;
        }
        ended.notify_all();
        dispatcher->wakeUp();
    });
    {
        std::unique_lock lock(mutex);
        ended.wait_for(lock, std::chrono::milliseconds(kDecoderWindowDelayMs), [&done] { return bool(done); });
    }
    if (!done) {
        CProgressDialog progress;
        progress.SetStatus(status);
        progress.SetCancel([&bounds] { bounds.Cancel(); });
        progress.Create();
        while (!done)
            dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    decoder.join();
    return result;
}

// Up to count more bytes of the file after those read, into their array.
bool ReadOn(QFile& file, qint64 count, QByteArray& bytes)
{
    const qsizetype have = bytes.size();
    bytes.resize(have + count);
    const qint64 got = file.read(bytes.data() + have, count);
    bytes.resize(have + std::max<qint64>(got, 0));
    return got >= 0;
}

// The file's bytes and their layout: the first part of the file, enough for
// the header, then the rest only when the declared size is within the bounds
// and the file within the bytes that size allows.
int ReadWalkedBytes(
    const QString& localPath, const QByteArray& format, QSize largest, QByteArray& bytes, PictureLayout& layout)
{
    QFile file;
    switch (OpenRegularFile(localPath, kPictureSlackBytes + kPictureFileBytesPerPixel * CBitmap::kMaxPixels, file)) {
    case FileRead::Read:
        break;
    case FileRead::TooLarge:
        return CBitmap::kLoadTooLarge;
    default:
        return CBitmap::kLoadBadFormat;
    }
    const qint64 fileSize = file.size();
    if (!ReadOn(file, std::min(fileSize, kPictureSlackBytes), bytes))
        return CBitmap::kLoadBadFormat;
    bool whole = bytes.size() >= fileSize;
    for (;;) {
        switch (WalkPicture(format, bytes, whole, layout)) {
        case PictureWalk::kReadable:
            break;
        case PictureWalk::kDamaged:
            return CBitmap::kLoadBadFormat;
        case PictureWalk::kBeyondBounds:
            return CBitmap::kLoadTooLarge;
        }
        if (!layout.size.isValid())
            return CBitmap::kLoadBadFormat;
        if (Beyond(layout.size, largest))
            return CBitmap::kLoadTooLarge;
        const qint64 allowed
            = kPictureSlackBytes + kPictureFileBytesPerPixel * qint64(layout.size.width()) * layout.size.height();
        if (whole)
            return bytes.size() > allowed ? CBitmap::kLoadTooLarge : CBitmap::kLoadOk;
        if (fileSize > allowed)
            return CBitmap::kLoadTooLarge;
        if (!ReadOn(file, fileSize - bytes.size(), bytes))
            return CBitmap::kLoadBadFormat;
        whole = true;
    }
}
} // namespace

int ReadPictureInProcess(const QString& localPath, const QByteArray& format, QSize largest, QImage& image)
{
    CReadBounds bounds;
    QByteArray bytes;
    PictureLayout layout;
    const int read = ReadWalkedBytes(localPath, format, largest, bytes, layout);
    if (read != CBitmap::kLoadOk)
        return read;
    // Elsewhere than on the window's thread the caller's own thread decodes:
    // nothing waits there for its events. So it does for a read bounded by a
    // largest size (a thumbnail), which is short, and whose callers lay out
    // lists that must not paint meanwhile.
    QCoreApplication* app = QCoreApplication::instance();
    const bool beside
        = app && QThread::currentThread() == app->thread() && ProgressWindowsAvailable() && !largest.isValid();
    QImage decoded;
    const int result = beside
        ? DecodeBesideTheWindow(bytes, layout, largest, bounds, QFileInfo(localPath).fileName(), decoded)
        : Decode(bytes, layout, largest, bounds, decoded);
    if (bounds.End() != ReadEnd::kRunning)
        return bounds.EndCode();
    if (result != CBitmap::kLoadOk)
        return result;
    if (Beyond(decoded.size(), largest))
        return CBitmap::kLoadTooLarge;
    image = decoded;
    return CBitmap::kLoadOk;
}

bool ChecksAsPictureInProcess(const QString& localPath, const QByteArray& format)
{
    QByteArray bytes;
    PictureLayout layout;
    if (ReadWalkedBytes(localPath, format, QSize(), bytes, layout) != CBitmap::kLoadOk)
        return false;
    CReadBounds bounds;
    QImage none;
    return Decode(bytes, layout, QSize(), bounds, none, false) == CBitmap::kLoadOk
        && bounds.End() == ReadEnd::kRunning;
}

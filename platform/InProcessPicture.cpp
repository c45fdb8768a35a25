#include "platform/InProcessPicture.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/Bitmap.h"
#include "platform/LocalPath.h"
#include "platform/PicturePartsDevice.h"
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
// The largest picture in 16 bits for each of red, green, blue and alpha, as
// Qt decodes a 16-bit PNG, takes 8 bytes a pixel.
void LimitReaderAllocation()
{
    [[maybe_unused]] static const bool limited = [] {
        QImageReader::setAllocationLimit(int(CBitmap::kMaxPixels * 8 / (1024 * 1024)) + 1);
        return true;
    }();
}

// Walks the file and decodes the walked parts within the bounds, which start
// before the file is opened; a load code of CBitmap. With pixels false, only
// the header is read, and a size it does not declare is a bad format.
int Decode(const QString& localPath, const QByteArray& format, QSize largest, CReadBounds& bounds, QImage& image,
    bool pixels = true)
{
    bounds.Start();
    QFile file;
    if (OpenRegularFile(localPath, std::numeric_limits<qint64>::max(), file) != FileRead::Read)
        return CBitmap::kLoadBadFormat;
    const auto over = [&bounds] { return bounds.Over(); };
    PictureLayout layout;
    switch (WalkPicture(format, file, over, layout)) {
    case PictureWalk::kReadable:
        break;
    case PictureWalk::kBeyondBounds:
        return CBitmap::kLoadTooLarge;
    case PictureWalk::kDamaged:
    case PictureWalk::kStopped:
        return CBitmap::kLoadBadFormat;
    }
    if (Beyond(layout.size, largest))
        return CBitmap::kLoadTooLarge;
    CPicturePartsDevice device(file, layout, over);
    QImageReader reader(&device, layout.decoder);
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead())
        return CBitmap::kLoadBadFormat;
    // The decoder's own reading of the header is held to the bounds too
    // before anything is decoded. A BMP stored from its top row down
    // declares its height negative: it is as tall as the walk found.
    QSize declared = reader.size();
    if (declared.height() < 0 && declared.width() == layout.size.width()
        && qint64(declared.height()) == -qint64(layout.size.height()))
        declared = layout.size;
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
int DecodeBesideTheWindow(const QString& localPath, const QByteArray& format, QSize largest, CReadBounds& bounds,
    const QString& status, QImage& image)
{
    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    std::mutex mutex;
    std::condition_variable ended;
    std::atomic<bool> done { false };
    int result = CBitmap::kLoadBadFormat;
    std::thread decoder([&] {
        result = Decode(localPath, format, largest, bounds, image);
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
} // namespace

int ReadPictureInProcess(const QString& localPath, const QByteArray& format, QSize largest, QImage& image)
{
    CReadBounds bounds;
    // Elsewhere than on the window's thread the caller's own thread decodes:
    // nothing waits there for its events. So it does for a read bounded by a
    // largest size (a thumbnail), which is short, and whose callers lay out
    // lists that must not paint meanwhile.
    QCoreApplication* app = QCoreApplication::instance();
    const bool beside
        = app && QThread::currentThread() == app->thread() && ProgressWindowsAvailable() && !largest.isValid();
    QImage decoded;
    const int result = beside
        ? DecodeBesideTheWindow(localPath, format, largest, bounds, QFileInfo(localPath).fileName(), decoded)
        : Decode(localPath, format, largest, bounds, decoded);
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
    CReadBounds bounds;
    QImage none;
    return Decode(localPath, format, QSize(), bounds, none, false) == CBitmap::kLoadOk
        && bounds.End() == ReadEnd::kRunning;
}

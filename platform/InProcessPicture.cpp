#include "platform/InProcessPicture.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <pthread.h>

#include "platform/Bitmap.h"
#include "platform/LocalPath.h"
#include "platform/PicturePartsDevice.h"
#include "platform/PictureReader.h"
#include "platform/PictureWalk.h"
#include "platform/PictureWork.h"
#include "platform/PoolThreadsTime.h"
#include "platform/ProgressDialog.h"
#include "platform/ReadBounds.h"

namespace
{
// When the wait shows its window, as the reader program's does.
constexpr int kDecoderWindowDelayMs = 500;
// How often the waiting thread looks at the decoder's bounds.
constexpr int kWatchMs = 50;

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

// The pixels a picture of its own size is kept at, as the caller's keep
// tells them; asked of the caller's thread.
using NeedFor = std::function<QSize(QSize natural)>;

QSize KeptSizeOf(QSize natural, const CBitmap::KeepSize& keep)
{
    return keep ? CBitmap::CoverSize(natural, keep(natural)) : natural;
}

// What a decoder read of a picture's header, each value checked against the
// walk's reading of the same header and against the range it may take:
// the size it declares, the size it makes (a GIF's decoder declares its
// first image's size and makes its logical screen, which the walk bounds),
// and whether its samples take 16 bits.
struct DecoderHeader {
    QSize declared;
    QSize made;
    bool wide = false;
};

// Nothing a decoder says of the file is taken before it has read the
// header, which it has when it declares the size the walk read: a decoder
// whose header failed declares none, and leaves the rest of what it would
// have read of it unset (Qt's JPEG reader, its picture's format).
bool ReadDecoderHeader(QImageReader& reader, const PictureLayout& layout, DecoderHeader& header)
{
    QSize declared = reader.size();
    // A BMP stored from its top row down declares its height negative: it
    // is as tall as the walk found.
    if (layout.decoder == "bmp" && declared.width() == layout.size.width()
        && qint64(declared.height()) == -qint64(layout.size.height()))
        declared = layout.size;
    if (declared.width() <= 0 || declared.height() <= 0)
        return false;
    if (layout.decoder == "gif") {
        if (declared.width() > layout.size.width() || declared.height() > layout.size.height())
            return false;
        header.made = layout.size;
    } else {
        if (declared != layout.size)
            return false;
        header.made = declared;
    }
    header.declared = declared;
    // The format, where the decoder tells one, is one of Qt's; one it tells
    // as none counts as 16 bits a sample.
    const int format = int(reader.imageFormat());
    if (format < QImage::Format_Invalid || format >= QImage::NImageFormats)
        return false;
    if (format == QImage::Format_Invalid)
        header.wide = reader.supportsOption(QImageIOHandler::ImageFormat);
    else
        header.wide = QImage::toPixelFormat(QImage::Format(format)).bitsPerPixel() > 32;
    return true;
}

// Walks the file, decodes the walked parts and makes the picture kept of
// them, within the bounds, which start before the file is opened; a load
// code of CBitmap. With pixels false, only the header is read, and a size it
// does not declare is a bad format.
int Decode(const CCheckedFile& opened, const QByteArray& format, QSize largest, CReadBounds& bounds,
    const NeedFor& needFor, QImage& image, QSize& natural, bool pixels = true)
{
    bounds.Start();
    // The file as it was opened and checked, never its name again.
    QFile file;
    if (!opened.OpenDevice(file))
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
    DecoderHeader header;
    if (!ReadDecoderHeader(reader, layout, header))
        return CBitmap::kLoadBadFormat;
    if (Beyond(header.declared, largest) || Beyond(header.made, largest))
        return CBitmap::kLoadTooLarge;
    if (!pixels)
        return CBitmap::kLoadOk;
    // A JPEG is decoded at the size kept, which is asked before; any other
    // picture is decoded whole, and the size kept of it is asked once it is
    // made, of the size it came in (a GIF's screen).
    const bool jpeg = layout.decoder == "jpeg";
    QSize decoded = header.made;
    QSize need;
    if (jpeg) {
        natural = header.made;
        need = needFor(natural);
        if (bounds.Over())
            return CBitmap::kLoadBadFormat;
        decoded = JpegDecodeSize(natural, need);
        if (decoded != natural)
            reader.setScaledSize(decoded);
    }
    // What the decoder is to make counts before it makes it.
    if (CPictureWork::Shared* shared = bounds.WorkShared()) {
        if (!CPictureWork::TakeDecodedPixels(*shared, DecodedPixelCost(header.made, decoded, jpeg, header.wide)))
            return CBitmap::kLoadWorkOutOfDecodedPixels;
    }
    LimitReaderAllocation();
    // On a thread outside Qt's pool, Qt spreads its conversions and scaling
    // of a picture over the pool's threads: their time is the read's. It
    // keeps a picture of less than 128 KB (16,384 pixels of 8 bytes) on the
    // calling thread.
    std::optional<CPoolThreadsTime> helpers;
    if (qint64(decoded.width()) * decoded.height() * 8 >= 128 * 1024
        && !QThreadPool::globalInstance()->contains(QThread::currentThread()))
        helpers.emplace();
    QImage read = reader.read();
    if (helpers)
        bounds.AddHelperTime(helpers->UsedNs());
    if (read.isNull())
        return CBitmap::kLoadBadFormat;
    // The decoder makes what was counted, or less where a GIF's image lies
    // past its screen; anything else reads two ways.
    const bool within = layout.decoder == "gif" ? read.width() <= decoded.width() && read.height() <= decoded.height()
                                                : read.size() == decoded;
    if (!within)
        return CBitmap::kLoadBadFormat;
    // A read stopped while the decoder ran makes nothing more of the picture.
    if (bounds.Over())
        return CBitmap::kLoadBadFormat;
    if (layout.transparentRgb16) {
        read = WithTransparentRgb16(std::move(read), *layout.transparentRgb16);
        if (read.isNull())
            return CBitmap::kLoadBadFormat;
    }
    if (!jpeg) {
        natural = read.size();
        need = needFor(natural);
        if (bounds.Over())
            return CBitmap::kLoadBadFormat;
    }
    image = CBitmap::KeptImage(std::move(read), need);
    if (helpers)
        bounds.AddHelperTime(helpers->UsedNs());
    return image.isNull() ? CBitmap::kLoadNoMemory : CBitmap::kLoadOk;
}

// The thread that decodes the pictures a thread outside Qt's pool waits for
// (the window's thread). It lives as long as the program: the memory it
// takes is the same from one picture to the next, where a thread of its own
// for each would get a heap of its own, whose first use can cost as much as
// the decoding. It is none of the pool's, so that Qt spreads its conversions
// and scaling over the pool's threads, whose time the read counts as its
// own. It decodes one picture at a time, in the order asked: a decoding that
// no read waits for any more (a Cancel, a bound) ends at its next look at its
// bounds before the next one starts, so that the memory of reads cancelled
// one after another never piles up.
class CDecodingThread
{
public:
    static CDecodingThread& Instance()
    {
        // Never destroyed: the thread waits for work as long as the program
        // lives, and the application's end waits for the decoding under way.
        static CDecodingThread* const thread = new CDecodingThread;
        return *thread;
    }

    void Start(std::function<void()> decoding)
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(decoding));
        ++m_underWay;
        m_changed.notify_all();
    }

    int UnderWay()
    {
        const std::lock_guard lock(m_mutex);
        return m_underWay;
    }

private:
    CDecodingThread()
    {
        std::thread([this] { Run(); }).detach();
        // The program's objects end after the application's: the decoding
        // under way ends first.
        qAddPostRoutine([] { Instance().WaitUntilIdle(); });
    }

    void Run()
    {
        pthread_setname_np(pthread_self(), "picture decoder");
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_queue.empty(); });
            std::function<void()> decoding = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            decoding();
            // What the decoding held goes with it, before it counts as ended.
            decoding = nullptr;
            lock.lock();
            --m_underWay;
            m_changed.notify_all();
        }
    }

    void WaitUntilIdle()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_underWay == 0; });
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
    int m_underWay = 0;
};

// One decoding on the decoding thread, shared by that thread and the one
// that waits for it, which may stop waiting first: a Cancel or a bound ends
// the wait at once, and the decoder ends at its next look at the bounds.
struct Decoding {
    Decoding(std::shared_ptr<const CCheckedFile> opened, const QByteArray& readerFormat)
        : file(std::move(opened))
        , format(readerFormat)
    {
    }
    void Changed()
    {
        changed.notify_all();
        if (dispatcher)
            dispatcher->wakeUp();
    }

    // Held as long as the decoding reads it, which may outlast the wait.
    const std::shared_ptr<const CCheckedFile> file;
    const QByteArray format;
    // Made on the waiting thread, within its work.
    CReadBounds bounds;
    // The waiting thread's, when it handles its events meanwhile.
    QAbstractEventDispatcher* dispatcher = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    // The decoder's question, the picture's own size, and the waiting
    // thread's answer, the pixels kept of it.
    bool asked = false;
    bool answered = false;
    bool abandoned = false;
    QSize natural;
    QSize need;
    bool done = false;
    int result = CBitmap::kLoadBadFormat;
    QImage image;
};

// Whether the calling thread waits for the decoding thread: a read started
// by an event it handles meanwhile would wait behind a decoding that may
// wait for this thread's answer.
thread_local bool t_waitsForDecoding = false;

// Decodes on the decoding thread while the calling thread waits. Most
// pictures are decoded within half a second, and the window's thread waits
// for them without handling an event: its callers (a label being read, a list
// being laid out) are in no state to paint. A longer decoding gets the reader
// program's wait: the events go on, and a progress window with Cancel takes
// the input: the work's, where it shows one, else one of its own.
int DecodeOnTheDecodingThread(const std::shared_ptr<Decoding>& decoding, const CBitmap::KeepSize& keep, bool withWindow,
    QImage& image, QSize& natural)
{
    const struct Waiting {
        Waiting() { t_waitsForDecoding = true; }
        ~Waiting() { t_waitsForDecoding = false; }
    } waiting;
    Decoding& d = *decoding;
    QAbstractEventDispatcher* dispatcher = withWindow ? QThread::currentThread()->eventDispatcher() : nullptr;
    d.dispatcher = dispatcher;
    CDecodingThread::Instance().Start([decoding] {
        Decoding& d = *decoding;
        QImage made;
        QSize own;
        const auto needFor = [&d](QSize size) {
            std::unique_lock lock(d.mutex);
            d.natural = size;
            d.asked = true;
            d.Changed();
            d.changed.wait(lock, [&d] { return d.answered || d.abandoned; });
            return d.answered ? d.need : size;
        };
        const int result = Decode(*d.file, d.format, QSize(), d.bounds, needFor, made, own);
        d.bounds.Finish();
        const std::lock_guard lock(d.mutex);
        d.result = result;
        // A picture no read waits for is let go at once.
        if (!d.abandoned)
            d.image = std::move(made);
        d.natural = own;
        d.done = true;
        d.Changed();
    });

    std::optional<CProgressDialog> ownWindow;
    CProgressDialog* shown = nullptr;
    bool workWindow = false;
    QString shownBefore;
    QTimer tick;
    QElapsedTimer waited;
    waited.start();
    std::unique_lock lock(d.mutex);
    for (;;) {
        if (d.asked && !d.answered) {
            d.need = KeptSizeOf(d.natural, keep);
            d.answered = true;
            d.changed.notify_all();
        }
        if (d.done || d.bounds.Watch())
            break;
        const qint64 beforeWindow = kDecoderWindowDelayMs - waited.elapsed();
        if (!withWindow || beforeWindow > 0) {
            const qint64 ms = withWindow ? std::min<qint64>(kWatchMs, beforeWindow) : kWatchMs;
            d.changed.wait_for(lock, std::chrono::milliseconds(ms));
            continue;
        }
        if (!shown) {
            const QString status = QFileInfo(d.file->Path()).fileName();
            const CPictureWork* work = CPictureWork::Current();
            CProgressDialog* workProgress = work ? work->Progress() : nullptr;
            if (workProgress && workProgress->HasWindow()) {
                shown = workProgress;
                workWindow = true;
                shownBefore = shown->Status();
            } else {
                ownWindow.emplace();
                ownWindow->SetCancel([decoding] { decoding->bounds.Cancel(); });
                ownWindow->Create();
                shown = &*ownWindow;
            }
            shown->SetStatus(status);
            tick.start(kWatchMs);
        }
        lock.unlock();
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        lock.lock();
    }
    // A decoding that ended past its processor time is over its bounds all
    // the same.
    if (d.done)
        d.bounds.Watch();
    int result = d.bounds.EndCode();
    if (d.done && result == CBitmap::kLoadOk) {
        result = d.result;
        image = std::move(d.image);
        natural = d.natural;
    }
    d.abandoned = !d.done;
    d.changed.notify_all();
    lock.unlock();
    if (workWindow)
        shown->SetStatus(shownBefore);
    return result;
}
} // namespace

int ReadPictureInProcess(const QString& localPath, const QByteArray& format, QSize largest, QImage& image,
    const CBitmap::KeepSize& keep, QSize* natural)
{
    auto file = std::make_shared<CCheckedFile>();
    if (file->Open(localPath) != FileRead::Read)
        return CBitmap::kLoadBadFormat;
    return ReadPictureInProcess(std::move(file), format, largest, image, keep, natural);
}

int ReadPictureInProcess(std::shared_ptr<const CCheckedFile> file, const QByteArray& format, QSize largest,
    QImage& image, const CBitmap::KeepSize& keep, QSize* natural)
{
    // A read bounded by a largest size (a thumbnail) is short, and its
    // callers lay out lists that must not paint meanwhile; a reader on a
    // thread of the pool (the label browser's) is where Qt keeps its work on
    // one thread already: both decode on the calling thread. So does a read
    // that an event starts while its thread waits for the decoding thread.
    QImage kept;
    QSize own;
    int result = CBitmap::kLoadBadFormat;
    if (largest.isValid() || t_waitsForDecoding || QThreadPool::globalInstance()->contains(QThread::currentThread())) {
        CReadBounds bounds;
        result = Decode(
            *file, format, largest, bounds, [&keep](QSize size) { return KeptSizeOf(size, keep); }, kept, own);
        bounds.Finish();
        bounds.Watch();
        bounds.ChargeWork();
        if (bounds.End() != ReadEnd::kRunning)
            return bounds.EndCode();
    } else {
        QCoreApplication* app = QCoreApplication::instance();
        const bool withWindow = app && QThread::currentThread() == app->thread() && ProgressWindowsAvailable();
        const auto decoding = std::make_shared<Decoding>(std::move(file), format);
        result = DecodeOnTheDecodingThread(decoding, keep, withWindow, kept, own);
        decoding->bounds.ChargeWork();
    }
    if (result != CBitmap::kLoadOk)
        return result;
    image = kept;
    if (natural)
        *natural = own;
    return CBitmap::kLoadOk;
}

bool ChecksAsPictureInProcess(const CCheckedFile& file, const QByteArray& format)
{
    CReadBounds bounds;
    QImage none;
    QSize natural;
    const bool checks = Decode(
                            file, format, QSize(), bounds, [](QSize size) { return size; }, none, natural, false)
            == CBitmap::kLoadOk
        && bounds.End() == ReadEnd::kRunning;
    bounds.Finish();
    bounds.ChargeWork();
    return checks;
}

qint64 DecodedPixelCost(QSize natural, QSize decoded, bool jpeg, bool wideSamples)
{
    const qint64 own = qint64(natural.width()) * natural.height();
    qint64 made = qint64(decoded.width()) * decoded.height() * (wideSamples ? 2 : 1);
    if (jpeg)
        made = std::max(made, own / 8);
    return made;
}

QSize JpegDecodeSize(QSize natural, QSize need)
{
    // Qt's reader asks libjpeg for the eighths that cover the size asked for;
    // a size no larger than an exact reduction asks for that reduction, and
    // Qt scales libjpeg's picture, a pixel larger where a side does not
    // divide, to it.
    for (int shift = 3; shift > 0; --shift) {
        const QSize reduced(natural.width() >> shift, natural.height() >> shift);
        if (!reduced.isEmpty() && reduced.width() >= need.width() && reduced.height() >= need.height())
            return reduced;
    }
    return natural;
}

int InProcessDecodingsUnderWay()
{
    return CDecodingThread::Instance().UnderWay();
}

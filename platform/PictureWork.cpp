#include "platform/PictureWork.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

#include "platform/Bitmap.h"

namespace
{
// Figures a test set; below 0: the program's own.
std::atomic<qint64> g_decodedPixels { -1 };
std::atomic<qint64> g_processorMs { -1 };
std::atomic<qint64> g_processorMsBeforePixels { -1 };
std::atomic<qint64> g_clockMs { -1 };
std::atomic<qint64> g_keptPixels { -1 };

// The pictures a work holds for its next readers, at most: a quarter of the
// largest picture (48 MB of colour), the least recently used dropped first;
// and the files it knows at most.
constexpr qint64 kCachedPixels = CBitmap::kMaxPixels / 4;
constexpr qsizetype kKnownFiles = 4096;
// The unreadable files a work names, at most: its message names fewer.
constexpr qsizetype kUnreadableFiles = 1000;

thread_local CPictureWork* t_current = nullptr;

// The pixels the decoders of a work may make together: a label of thirty
// photos of twelve million pixels each and more, where a label of pictures
// of the largest size ends after six of them. Their cost depends on the
// pixels alone, not on the machine's load.
constexpr qint64 kDecodedPixels = 400LL * 1000 * 1000;
// The processor time of a work's reads. A real picture costs in proportion
// to its pixels: 35 to 80 ns a pixel made here (thirty PNG photos of twelve
// million pixels took 19 s on a quiet machine, 28 s beside others' builds,
// and work that fills the memory's bandwidth beside them can stretch that
// threefold). So the reads get a fixed part, for pictures that cost more than
// their pixels (a drawing interpreted, the reader program's start, about
// 0.2 s a picture), and 250 ns for each pixel their decoders made, up to
// the most. A label of real photos never comes near it: thirty PNG photos
// get the whole 120 s. A label of pictures that loop and then draw little
// (ten of them, each just within a picture's own 30 s) ends after its fixed
// 30 s, about what the largest real label costs, where the most alone let it
// take 120 s.
constexpr qint64 kProcessorMs = 120 * 1000;
constexpr qint64 kProcessorMsBeforePixels = 30 * 1000;
constexpr qint64 kProcessorNsPerPixel = 250;
// The backstop of the clock, less the reads' waits for a processor: the
// reads' processor time, and their waits for the disk or for nothing.
constexpr qint64 kClockMs = 600 * 1000;

qint64 Pixels(const QImage& image)
{
    return qint64(image.width()) * image.height();
}
} // namespace

qint64 CPictureWork::DecodedPixels()
{
    const qint64 set = g_decodedPixels;
    return set >= 0 ? set : kDecodedPixels;
}

void CPictureWork::SetDecodedPixels(qint64 pixels)
{
    g_decodedPixels = pixels;
}

qint64 CPictureWork::ProcessorMs()
{
    const qint64 set = g_processorMs;
    return set >= 0 ? set : kProcessorMs;
}

void CPictureWork::SetProcessorMs(qint64 ms)
{
    g_processorMs = ms;
}

qint64 CPictureWork::ProcessorMsBeforePixels()
{
    const qint64 set = g_processorMsBeforePixels;
    return set >= 0 ? set : kProcessorMsBeforePixels;
}

void CPictureWork::SetProcessorMsBeforePixels(qint64 ms)
{
    g_processorMsBeforePixels = ms;
}

qint64 CPictureWork::ProcessorMsFor(qint64 decodedPixels)
{
    const qint64 most = ProcessorMs();
    const qint64 forPixels = std::max<qint64>(0, decodedPixels) / 1000 * kProcessorNsPerPixel / 1000;
    return std::min(most, ProcessorMsBeforePixels() + std::min(most, forPixels));
}

qint64 CPictureWork::ClockMs()
{
    const qint64 set = g_clockMs;
    return set >= 0 ? set : kClockMs;
}

void CPictureWork::SetClockMs(qint64 ms)
{
    g_clockMs = ms;
}

qint64 CPictureWork::KeptPixels()
{
    const qint64 set = g_keptPixels;
    return set >= 0 ? set : CBitmap::kMaxPixels;
}

void CPictureWork::SetKeptPixels(qint64 pixels)
{
    g_keptPixels = pixels;
}

CPictureWork::CPictureWork(Report report)
    : m_outer(t_current)
    , m_report(std::move(report))
    , m_shared(m_outer ? nullptr : std::make_shared<Shared>())
{
    if (!m_outer)
        t_current = this;
}

CPictureWork::~CPictureWork()
{
    if (m_outer)
        return;
    t_current = nullptr;
    if (m_report && !m_unreadable.isEmpty())
        m_report(m_unreadable);
}

CPictureWork* CPictureWork::Current()
{
    return t_current;
}

CPictureWork& CPictureWork::Root()
{
    return m_outer ? *m_outer : *this;
}

const CPictureWork& CPictureWork::Root() const
{
    return m_outer ? *m_outer : *this;
}

void CPictureWork::Cancel()
{
    Root().m_shared->cancelled = true;
}

bool CPictureWork::Cancelled() const
{
    return Root().m_shared->cancelled;
}

qint64 CPictureWork::ProcessorMsLeft() const
{
    return std::max<qint64>(0, ProcessorMsFor(DecodedPixelsSpent()) - ProcessorMsSpent());
}

qint64 CPictureWork::ClockMsLeft() const
{
    return std::max<qint64>(0, ClockMs() - Root().m_clockSpent);
}

qint64 CPictureWork::ProcessorMsSpent() const
{
    return Root().m_processorSpent + Root().m_shared->processorMsAfterWait;
}

qint64 CPictureWork::DecodedPixelsSpent() const
{
    return Root().m_shared->decodedPixels;
}

void CPictureWork::Charge(qint64 processorMs, qint64 clockMs)
{
    CPictureWork& root = Root();
    root.m_processorSpent += std::max<qint64>(0, processorMs);
    root.m_clockSpent += std::max<qint64>(0, clockMs);
}

bool CPictureWork::TakeDecodedPixels(Shared& shared, qint64 pixels)
{
    const qint64 allowance = DecodedPixels();
    qint64 spent = shared.decodedPixels;
    while (!shared.pixelsUsedUp) {
        if (spent + pixels > allowance) {
            shared.pixelsUsedUp = true;
            return false;
        }
        if (shared.decodedPixels.compare_exchange_weak(spent, spent + pixels))
            return true;
    }
    return false;
}

std::shared_ptr<CPictureWork::Shared> CPictureWork::SharedState() const
{
    return Root().m_shared;
}

void CPictureWork::ReadPastItsBounds()
{
    Root().m_pastBounds = true;
}

int CPictureWork::Refusal() const
{
    if (Cancelled())
        return CBitmap::kLoadCancelled;
    if (Root().m_pastBounds)
        return CBitmap::kLoadWorkStopped;
    if (Root().m_shared->pixelsUsedUp)
        return CBitmap::kLoadWorkOutOfDecodedPixels;
    if (ClockMsLeft() <= 0)
        return CBitmap::kLoadWorkTimedOut;
    if (ProcessorMsLeft() <= 0)
        return CBitmap::kLoadWorkOutOfProcessorTime;
    return CBitmap::kLoadOk;
}

void CPictureWork::RenewAllowance()
{
    CPictureWork& root = Root();
    root.m_processorSpent = 0;
    root.m_shared->processorMsAfterWait = 0;
    root.m_clockSpent = 0;
    root.m_pastBounds = false;
    root.m_shared->decodedPixels = 0;
    root.m_shared->pixelsUsedUp = false;
}

void CPictureWork::SetProgress(CProgressDialog* progress)
{
    Root().m_progress = progress;
}

CProgressDialog* CPictureWork::Progress() const
{
    return Root().m_progress;
}

bool CPictureWork::Keep(const void* keeper, qint64 pixels)
{
    CPictureWork& root = Root();
    const qint64 others = root.m_keptPixels - root.m_kept.value(keeper, 0);
    if (others + pixels > KeptPixels())
        return false;
    root.m_kept.insert(keeper, pixels);
    root.m_keptPixels = others + pixels;
    return true;
}

namespace
{
// The file's canonical name, then the file itself (its device and number),
// its size and time of change; empty where the name leads nowhere.
QString KeyOf(const QString& localPath, const struct stat& st)
{
    const QString canonical = QFileInfo(localPath).canonicalFilePath();
    if (canonical.isEmpty())
        return QString();
    return canonical + QLatin1Char('\n')
        + QStringLiteral("%1:%2:%3:%4.%5")
              .arg(quint64(st.st_dev))
              .arg(quint64(st.st_ino))
              .arg(qint64(st.st_size))
              .arg(qint64(st.st_mtim.tv_sec))
              .arg(qint64(st.st_mtim.tv_nsec));
}
} // namespace

QString CPictureWork::FileKey(const QString& localPath)
{
    struct stat st {};
    if (localPath.isEmpty() || ::stat(QFile::encodeName(localPath).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QString();
    return KeyOf(localPath, st);
}

QString CPictureWork::FileKey(const CCheckedFile& file)
{
    return file.IsOpen() ? KeyOf(file.Path(), file.Status()) : QString();
}

const CPictureWork::Known* CPictureWork::Find(const QString& key)
{
    CPictureWork& root = Root();
    const auto found = root.m_known.constFind(key);
    if (found == root.m_known.constEnd())
        return nullptr;
    root.m_order.removeOne(key);
    root.m_order.append(key);
    return &found.value();
}

void CPictureWork::Remember(const QString& key, const Known& known)
{
    CPictureWork& root = Root();
    root.Forget(key);
    // A picture larger than the whole store is not held: its next reader
    // decodes it again, as one would without a work.
    if (Pixels(known.image) > kCachedPixels)
        return;
    root.m_known.insert(key, known);
    root.m_order.append(key);
    root.m_cachedPixels += Pixels(known.image);
    for (qsizetype i = 0; i < root.m_order.size() - 1;) {
        if (root.m_cachedPixels <= kCachedPixels && root.m_known.size() <= kKnownFiles)
            break;
        const QString& oldest = root.m_order[i];
        // The failures stay while the store has room for their keys: they
        // cost no memory to speak of and each one saves a whole read.
        if (root.m_known.size() <= kKnownFiles && root.m_known.value(oldest).image.isNull()) {
            ++i;
            continue;
        }
        root.Forget(QString(oldest));
    }
}

void CPictureWork::Forget(const QString& key)
{
    const auto found = m_known.find(key);
    if (found == m_known.end())
        return;
    m_cachedPixels -= Pixels(found->image);
    m_known.erase(found);
    m_order.removeOne(key);
}

void CPictureWork::AddUnreadable(const QString& name, int code)
{
    CPictureWork& root = Root();
    if (root.m_unreadable.size() >= kUnreadableFiles || root.m_unreadableNames.contains(name))
        return;
    root.m_unreadableNames.insert(name);
    root.m_unreadable.append({ name, code });
}

const QList<CPictureWork::Unreadable>& CPictureWork::UnreadableFiles() const
{
    return Root().m_unreadable;
}

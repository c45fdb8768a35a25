#include "platform/ThumbListLoader.h"

#include <QHash>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <mutex>

#include "platform/Bitmap.h"

struct CThumbListLoader::Shared : std::enable_shared_from_this<Shared> {
    // Under the lock: as many readers as there are threads and reads.
    void StartReaders()
    {
        while (readers < maxReaders && readers < queue.Count()) {
            ++readers;
            QThreadPool::globalInstance()->start([shared = shared_from_this()] { ReadWaiting(shared); });
        }
    }

    mutable std::mutex mutex;
    CThumbListQueue queue;
    quint64 generation = 0;
    QSize cellSize;
    int readers = 0;
    int maxReaders = 1;
    Fit fit = nullptr;
    Reader reader = ReadThumbPicture;
    // The loader while it lives; cleared under the lock as it ends, so that
    // no picture is posted to it afterwards.
    CThumbListLoader* owner = nullptr;
    // The labels taken by a reader whose pictures have not reached the
    // receiver, with how many reads of each.
    QHash<QString, int> underWay;
};

namespace
{
// The read's picture scaled to its place in a cell of the read's size; as
// stored for a read of no cell size.
void FitPicture(tagTHUMBPICTURE& read, CThumbListLoader::Fit fit)
{
    if (!fit || read.picture.isNull() || read.cellSize.isEmpty())
        return;
    const CRect fitted = fit(CRect(0, 0, read.cellSize.width(), read.cellSize.height()), read.readSize);
    if (fitted.IsRectEmpty()) {
        read.picture = QImage();
        return;
    }
    const QSize size(fitted.Width(), fitted.Height());
    if (read.picture.size() != size)
        read.picture = read.picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
}

void ReadThumbPicture(tagTHUMBPICTURE& read)
{
    CBitmap bitmap;
    read.result = ReadLabelThumbnail(read.path, bitmap, &read.stamp);
    if (read.result != ThumbnailRead::Loaded)
        return;
    read.readSize = QSize(bitmap.Width(), bitmap.Height());
    read.picture = bitmap.Image();
}

CThumbListLoader::CThumbListLoader(Receiver receiver, Fit fit, QObject* parent)
    : QObject(parent)
    , m_receiver(std::move(receiver))
    , m_shared(std::make_shared<Shared>())
{
    // Decoding is the work: a core is left for the window.
    m_shared->maxReaders = std::clamp(QThread::idealThreadCount() - 1, 1, 4);
    m_shared->fit = fit;
    m_shared->owner = this;
}

CThumbListLoader::~CThumbListLoader()
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->owner = nullptr;
    ++m_shared->generation;
    m_shared->queue.Reset({});
}

void CThumbListLoader::Start(std::vector<tagTHUMBREAD> reads, const std::vector<int>& first)
{
    const std::lock_guard lock(m_shared->mutex);
    ++m_shared->generation;
    m_shared->queue.Reset(std::move(reads));
    m_shared->queue.Prioritise(first);
    m_shared->StartReaders();
}

void CThumbListLoader::Add(tagTHUMBREAD read)
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->queue.Add(std::move(read));
    m_shared->StartReaders();
}

void CThumbListLoader::Prioritise(const std::vector<int>& indices)
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->queue.Prioritise(indices);
}

void CThumbListLoader::Cancel()
{
    const std::lock_guard lock(m_shared->mutex);
    ++m_shared->generation;
    m_shared->queue.Reset({});
}

void CThumbListLoader::SetCellSize(QSize size)
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->cellSize = size;
}

quint64 CThumbListLoader::Generation() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->generation;
}

bool CThumbListLoader::IsReading(const QString& path) const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->underWay.contains(path) || m_shared->queue.Contains(path);
}

void CThumbListLoader::SetReader(Reader reader)
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->reader = std::move(reader);
}

void CThumbListLoader::ReadWaiting(const std::shared_ptr<Shared>& shared)
{
    for (;;) {
        tagTHUMBPICTURE read;
        Reader reader;
        Fit fit = nullptr;
        {
            const std::lock_guard lock(shared->mutex);
            std::optional<tagTHUMBREAD> next = shared->queue.Take();
            if (!next) {
                // Counted down under the same lock that Add takes: a read
                // added now finds this reader gone and starts another.
                --shared->readers;
                return;
            }
            read.generation = shared->generation;
            read.index = next->index;
            read.path = std::move(next->path);
            read.cellSize = shared->cellSize;
            ++shared->underWay[read.path];
            reader = shared->reader;
            fit = shared->fit;
        }
        reader(read);
        FitPicture(read, fit);
        const std::lock_guard lock(shared->mutex);
        // Posted under the lock that the loader's end takes: the loader is
        // there until the event is, and its end drops the event with it.
        if (CThumbListLoader* owner = shared->owner)
            QMetaObject::invokeMethod(
                owner, [owner, read = std::move(read)]() mutable { owner->Deliver(std::move(read)); },
                Qt::QueuedConnection);
    }
}

void CThumbListLoader::Deliver(tagTHUMBPICTURE&& picture)
{
    {
        const std::lock_guard lock(m_shared->mutex);
        const auto found = m_shared->underWay.find(picture.path);
        if (found != m_shared->underWay.end() && --found.value() == 0)
            m_shared->underWay.erase(found);
    }
    m_receiver(std::move(picture));
}

/*
 * Reads label pictures on a small thread pool and delivers each to the receiver on the thread this
 * object lives in. Start, Add and Cancel change the queue, and each reader loops in ReadWaiting
 * until the queue is empty. One mutex guards the queue, the generation, the cell size and the
 * number of readers; decoding runs outside it.
 */
#include "browser/ThumbListLoader.h"

#include <QThread>

#include <algorithm>

#include "platform/Bitmap.h"
#include "platform/ThumbnailReader.h"

namespace halvane
{
namespace
{
int Rounded(double value)
{
    return int(value + 0.5);
}

// A label's picture fitted to a cell of that size; none when the label has no
// current, readable picture.
void ReadPicture(tagTHUMBPICTURE& read)
{
    CBitmap bitmap;
    // On either early return the picture stays null, yet the record is still delivered, so the
    // pane can count the read as done.
    if (ReadLabelThumbnail(read.path, bitmap) != ThumbnailRead::Loaded)
        return;
    read.readSize = QSize(bitmap.Width(), bitmap.Height());
    const CRect fitted = FitThumbPicture(CRect(0, 0, read.cellSize.width(), read.cellSize.height()), read.readSize);
    if (fitted.IsRectEmpty())
        return;
    // The proportions are already in the fitted size. Scaling to exactly that size matters: the
    // pane compares dimensions, and a picture one pixel off would be read again each time it came.
    read.picture
        = bitmap.Image().scaled(fitted.Width(), fitted.Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
}

CRect FitThumbPicture(const CRect& cell, QSize picture)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return CRect();
    const int spaceWidth = std::max(cell.Width() - 10, 1);
    const int spaceHeight = std::max(cell.Height() - 30, 1);
    const double aspect = double(picture.height()) / double(picture.width());
    int width = spaceWidth;
    int height = Rounded(spaceWidth * aspect);
    if (height > spaceHeight) {
        height = spaceHeight;
        width = Rounded(spaceHeight / aspect);
    }
    width = std::clamp(width, 1, spaceWidth);
    height = std::clamp(height, 1, spaceHeight);
    const int left = cell.left + 5 + (spaceWidth - width) / 2;
    const int top = cell.top + 5 + (spaceHeight - height) / 2;
    return CRect(left, top, left + width, top + height);
}

// With 8 cores the pool gets 4 threads, with 2 it gets 1, and a single core still gets 1.
CThumbListLoader::CThumbListLoader(Receiver receiver, QObject* parent)
    : QObject(parent)
    , m_receiver(std::move(receiver))
{
    // Decoding is the work: a core is left for the window.
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
}

CThumbListLoader::~CThumbListLoader()
{
    // Emptying the queue first lets each reader stop after the picture in hand; otherwise the wait
    // would last through every queued read.
    Cancel();
    m_pool.waitForDone();
}

void CThumbListLoader::Start(std::vector<tagTHUMBREAD> reads, const std::vector<int>& first)
{
    const std::lock_guard lock(m_mutex);
    ++m_generation;
    m_queue.Reset(std::move(reads));
    m_queue.Prioritise(first);
    // Called with the lock held, as in Add. StartReaders must not lock again, since std::mutex is
    // not recursive.
    StartReaders();
}

void CThumbListLoader::Add(tagTHUMBREAD read)
{
    const std::lock_guard lock(m_mutex);
    m_queue.Add(std::move(read));
    StartReaders();
}

void CThumbListLoader::Prioritise(const std::vector<int>& indices)
{
    const std::lock_guard lock(m_mutex);
    m_queue.Prioritise(indices);
}

void CThumbListLoader::Cancel()
{
    const std::lock_guard lock(m_mutex);
    ++m_generation;
    m_queue.Reset({});
}

void CThumbListLoader::SetCellSize(QSize size)
{
    const std::lock_guard lock(m_mutex);
    // Reads already taken keep the size they copied; the pane finds the difference when such a
    // picture arrives.
    m_cellSize = size;
}

quint64 CThumbListLoader::Generation() const
{
    const std::lock_guard lock(m_mutex);
    return m_generation;
}

void CThumbListLoader::StartReaders()
{
    // Busy readers count too: with 4 threads and 2 reads waiting, 2 readers start; with 2 busy and
    // 1 read waiting, none does, and a busy one takes it on its next turn.
    while (m_readers < m_pool.maxThreadCount() && m_readers < m_queue.Count()) {
        ++m_readers;
        m_pool.start([this] { ReadWaiting(); });
    }
}

void CThumbListLoader::ReadWaiting()
{
    for (;;) {
        tagTHUMBPICTURE read;
        {
            const std::lock_guard lock(m_mutex);
            std::optional<tagTHUMBREAD> next = m_queue.Take();
            if (!next) {
                // Counted down under the same lock that Add takes: a read
                // added now finds this reader gone and starts another.
                --m_readers;
                return;
            }
            // Generation and cell size are copied in the same locked step as the read is taken, so
            // a later Start or Cancel leaves this picture marked as old.
            read.generation = m_generation;
            read.index = next->index;
            read.path = std::move(next->path);
            read.cellSize = m_cellSize;
        }
        // Runs without the lock, so the window's thread can queue, reorder or cancel while a
        // picture is decoded.
        ReadPicture(read);
        // Queued to this object: the destructor waits for the readers, and
        // events still queued for it go with it.
        QMetaObject::invokeMethod(
            this, [this, read = std::move(read)]() mutable { m_receiver(std::move(read)); }, Qt::QueuedConnection);
    }
}
}

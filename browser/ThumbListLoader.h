#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <mutex>
#include <vector>

#include "browser/ThumbListQueue.h"
#include "platform/Geometry.h"

namespace halvane
{
// A cell's picture as a reader thread made it.
struct tagTHUMBPICTURE {
    quint64 generation = 0; // the Start it was read for
    int index = 0;
    QString path;
    QSize cellSize; // the cell size it was fitted to
    QSize readSize; // the picture as stored; empty when the label shows none
    QImage picture; // fitted to a cell of cellSize
};

// Where a picture of that size is drawn in a cell: the cell less 10 pixels
// across and 30 down (the caption's room), the picture's proportions kept,
// centred; at least one pixel each way. Empty for a picture of no size.
CRect FitThumbPicture(const CRect& cell, QSize picture);

// Reads the pictures of a thumbnail pane on threads of its own, so that a
// folder of many labels never holds the window: each ".cmp" is read once and
// scaled to its cell there, and only the fitted picture reaches the window's
// thread, through its event loop. The reads wait in a queue whose front the
// pane moves to the cells in view.
class CThumbListLoader : public QObject
{
    Q_OBJECT
public:
    using Receiver = std::function<void(tagTHUMBPICTURE&& picture)>;

    // The receiver is called on the loader's thread (the window's), once for
    // every read, also for a label without a picture.
    explicit CThumbListLoader(Receiver receiver, QObject* parent = nullptr);
    // Drops what waits and waits for the reads under way (a picture each at
    // most); nothing is delivered afterwards.
    ~CThumbListLoader() override;

    // These reads in place of every one waiting, those of the first cells
    // ahead, under a new generation: a picture still on its way from before
    // carries an older one.
    void Start(std::vector<tagTHUMBREAD> reads, const std::vector<int>& first);
    // One more read under the present generation.
    void Add(tagTHUMBREAD read);
    // The waiting reads of those cells first.
    void Prioritise(const std::vector<int>& indices);
    // Drops every waiting read and begins a new generation.
    void Cancel();
    // The cell size that reads taken from now on fit their pictures to.
    void SetCellSize(QSize size);
    quint64 Generation() const;

private:
    // Under the lock: as many readers as there are threads and reads.
    void StartReaders();
    // A reader: takes reads until none waits.
    void ReadWaiting();

    Receiver m_receiver;
    mutable std::mutex m_mutex;
    CThumbListQueue m_queue;
    quint64 m_generation = 0;
    QSize m_cellSize;
    int m_readers = 0;
    QThreadPool m_pool;
};
}

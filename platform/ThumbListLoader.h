#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "platform/Geometry.h"
#include "platform/ThumbListQueue.h"
#include "platform/ThumbnailReader.h"

// A cell's picture as a reader thread made it.
struct tagTHUMBPICTURE {
    quint64 generation = 0; // the Start it was read for
    int index = 0;
    QString path;
    QSize cellSize; // the cell size it was fitted to
    ThumbnailRead result = ThumbnailRead::Unreadable;
    ThumbnailStamp stamp; // the label and its picture as they were when read
    QSize readSize; // the picture as stored; empty when the label shows none
    QImage picture; // fitted to a cell of cellSize; as stored without a fit or a cell size
};

// Reads the label's picture into the read: how the read ended, the stamp it
// was read under, and the picture as stored with its size.
void ReadThumbPicture(tagTHUMBPICTURE& read);

// Reads the pictures of a thumbnail pane (the label browser's, the designer's
// label grid, the open dialog's preview) on threads beside the window's, so
// that no picture, however long its read, holds the window: each ".cmp" is
// read and fitted to its cell there, and only the fitted picture reaches the
// window's thread, through its event loop. The reads wait in a queue whose
// front the pane moves to the cells in view.
//
// Nothing waits for a read under way: a pane closes at once. Its loader
// drops what waits, and a read under way goes on to its end within the
// bounds of every picture read, its picture dropped. The readers are threads
// of Qt's global pool, which the application object waits for as it ends.
class CThumbListLoader : public QObject
{
    Q_OBJECT
public:
    using Receiver = std::function<void(tagTHUMBPICTURE&& picture)>;
    // Where a picture of that size is drawn in a cell.
    using Fit = CRect (*)(const CRect& cell, QSize picture);
    using Reader = std::function<void(tagTHUMBPICTURE& read)>;

    // The receiver is called on the loader's thread (the window's), once for
    // every read, also for a label without a picture, and never after the
    // loader has gone. Without a fit the pictures come as stored.
    explicit CThumbListLoader(Receiver receiver, Fit fit = nullptr, QObject* parent = nullptr);
    // Drops what waits and every picture still to come; waits for nothing.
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
    // Whether a read of that label waits or is under way: its picture has not
    // reached the receiver yet.
    bool IsReading(const QString& path) const;
    // Reads taken from now on call this in place of ReadThumbPicture: tests
    // make a read block, or count the reads.
    void SetReader(Reader reader);

private:
    struct Shared;
    // A reader: takes reads until none waits.
    static void ReadWaiting(const std::shared_ptr<Shared>& shared);
    void Deliver(tagTHUMBPICTURE&& picture);

    Receiver m_receiver;
    // What the readers share with the loader; it outlives the loader while a
    // read is under way.
    std::shared_ptr<Shared> m_shared;
};

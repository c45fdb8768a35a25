#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class CCheckedFile;
class CProgressDialog;

// One piece of work that reads a label's pictures: the label's open, the
// print pane's open or close, a print run. A hostile label is bounded as a
// whole, not only picture by picture: while the work lives, the picture reads
// of its thread
//
// - share one allowance: the pixels their decoders make together, each
//   picture's counted from its header before it is decoded, which is what
//   bounds a label whatever the machine's load; their processor time
//   together, which grows with the pixels they made, as a real picture's
//   cost does, so that pictures that cost much and make little (a drawing
//   that loops before it draws) end their label at about what a label of
//   real photos costs; their time on the clock together, less their waits
//   for a processor, a backstop; both counted over the reads alone (not over
//   the questions asked meanwhile, nor the printer's waits); and the pixels
//   of the pictures the label keeps. A read gets the smaller of its own
//   bounds and what is left of the allowance, and once that is used up every
//   further read is refused unread;
// - end at one Cancel: the operator's Cancel of one read, or of the window
//   that shows the work's progress, cancels the work, and every further
//   read is refused unread; the pictures it did not read are named;
// - take what the work knows of a file (its name, size and time of change):
//   a file that failed is not tried again, and a picture read is not decoded
//   again while it holds the pixels the next reader needs;
// - leave the pictures they could not read to one message, which the
//   outermost work hands to its report when it ends.
//
// A work made while one is in progress on its thread joins it: the outer one
// counts and reports. Reads on other threads (the label browser's and the
// grid's thumbnails) are never part of it.
class CPictureWork
{
public:
    // A file the work could not read, by the name its reader gave, and why:
    // a load code of CBitmap.
    struct Unreadable {
        QString name;
        int code = 0;
    };
    using Report = std::function<void(const QList<Unreadable>& unreadable)>;

    // What the work knows of a file: its read failed (code), or the picture as
    // the work kept it (image, after the loader's fix-up), with the picture's
    // own size.
    struct Known {
        int code = 0;
        QImage image;
        QSize natural;
    };

    // What the reads of a work share with the threads that decode for them,
    // which may go on after a read stopped waiting for them: the Cancel, the
    // pixels decoded, and the processor time a decoding used after its read
    // stopped waiting for it (counted as the work's).
    struct Shared {
        std::atomic<bool> cancelled { false };
        std::atomic<qint64> decodedPixels { 0 };
        std::atomic<bool> pixelsUsedUp { false };
        std::atomic<qint64> processorMsAfterWait { 0 };
    };

    // The allowance of a work: the pixels its decoders may make together (a
    // label of thirty photos of twelve million pixels and more, unless a test
    // sets another figure), the processor time and the time on the clock its
    // reads may take together, in milliseconds, and the pixels its label may
    // keep (as many as the largest picture the program reads). Of the
    // processor time, ProcessorMs is the most; the reads get
    // ProcessorMsBeforePixels and more as their decoders make pixels
    // (ProcessorMsFor).
    static qint64 DecodedPixels();
    static void SetDecodedPixels(qint64 pixels);
    static qint64 ProcessorMs();
    static void SetProcessorMs(qint64 ms);
    static qint64 ProcessorMsBeforePixels();
    static void SetProcessorMsBeforePixels(qint64 ms);
    // The processor time the reads of a work may take together once their
    // decoders made that many pixels.
    static qint64 ProcessorMsFor(qint64 decodedPixels);
    static qint64 ClockMs();
    static void SetClockMs(qint64 ms);
    static qint64 KeptPixels();
    static void SetKeptPixels(qint64 pixels);
    // At most this many names of one kind in the message; more are cut short.
    static constexpr int kNamedInMessage = 20;

    explicit CPictureWork(Report report = {});
    ~CPictureWork();
    CPictureWork(const CPictureWork&) = delete;
    CPictureWork& operator=(const CPictureWork&) = delete;

    // The work in progress on the calling thread (the outermost), or none.
    static CPictureWork* Current();

    // Any thread: the operator's Cancel, and whether it came.
    void Cancel();
    bool Cancelled() const;

    // What is left of the allowance's time, never below 0.
    qint64 ProcessorMsLeft() const;
    qint64 ClockMsLeft() const;
    // What the work's reads have cost so far: their processor time in
    // milliseconds, and the pixels their decoders made.
    qint64 ProcessorMsSpent() const;
    qint64 DecodedPixelsSpent() const;
    // A read's cost, counted against the allowance.
    void Charge(qint64 processorMs, qint64 clockMs);
    // On any thread: the pixels a decoder is about to make, counted against
    // the allowance; false, with the allowance used up, when they are more
    // than is left of it.
    static bool TakeDecodedPixels(Shared& shared, qint64 pixels);
    std::shared_ptr<Shared> SharedState() const;
    // A read that ran past its own bounds of time, which no real picture
    // comes near: the work reads nothing more, so that a label of such
    // pictures costs what one of them costs.
    void ReadPastItsBounds();
    // Why no read can start now: kLoadCancelled, kLoadWorkStopped,
    // kLoadWorkOutOfDecodedPixels, kLoadWorkTimedOut or
    // kLoadWorkOutOfProcessorTime; kLoadOk when one can.
    int Refusal() const;
    // A new allowance for what follows (the next record of a run over
    // records, which is one label run of its own); the rest stays.
    void RenewAllowance();

    // The progress window of what the work reads (a label's open), whose
    // Cancel cancels the work: a read that waits for its decoder shows its
    // file there instead of in a window of its own. None: each read that
    // waits shows one.
    void SetProgress(CProgressDialog* progress);
    CProgressDialog* Progress() const;

    // The pixels a keeper (a picture element, a background) holds now, in
    // place of what it held before; false, with nothing counted, when they
    // would take the label's pictures beyond the allowance.
    bool Keep(const void* keeper, qint64 pixels);

    // The key of a file: its canonical name, and the file itself (its device
    // and number), its size and time of change; empty when it is no file.
    // By a name, what the name leads to now; of an open file, what was
    // opened, so that what a work keeps by the key is that file's.
    static QString FileKey(const QString& localPath);
    static QString FileKey(const CCheckedFile& file);
    // What the work knows of the file of that key, or none.
    const Known* Find(const QString& key);
    void Remember(const QString& key, const Known& known);

    // A file that could not be read, or was not for the work's Cancel, named once.
    void AddUnreadable(const QString& name, int code);
    const QList<Unreadable>& UnreadableFiles() const;

private:
    CPictureWork& Root();
    const CPictureWork& Root() const;
    void Forget(const QString& key);

    // The work this one joined, or none: this one is the outermost.
    CPictureWork* m_outer = nullptr;
    Report m_report;
    std::shared_ptr<Shared> m_shared;
    CProgressDialog* m_progress = nullptr;
    qint64 m_processorSpent = 0;
    bool m_pastBounds = false;
    qint64 m_clockSpent = 0;
    QHash<const void*, qint64> m_kept;
    qint64 m_keptPixels = 0;
    QHash<QString, Known> m_known;
    // The keys known, the least recently used first.
    QList<QString> m_order;
    qint64 m_cachedPixels = 0;
    QList<Unreadable> m_unreadable;
    QSet<QString> m_unreadableNames;
};

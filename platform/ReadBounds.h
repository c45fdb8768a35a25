#pragma once

#include <QElapsedTimer>

#include <atomic>

class CPictureWork;

// The processor time of the calling thread, in milliseconds.
qint64 ThreadProcessorMs();

enum class ReadEnd { kRunning, kCancelled, kClock, kProcessorTime };

// The time a picture read may take: its own bounds, or what is left of the
// allowance of its work (PictureWork.h) where that is less, in milliseconds.
struct ReadTimeBounds {
    // work: the work in progress on the reading thread, or none.
    ReadTimeBounds(const CPictureWork* work, qint64 ownClockMs, qint64 ownProcessorMs);
    // The load code of CBitmap of a read stopped by its clock or its
    // processor time: the work's own where its allowance set the bound.
    int ClockCode() const;
    int ProcessorCode() const;

    qint64 clockMs = 0;
    qint64 processorMs = 0;
    bool workClock = false;
    bool workProcessor = false;
};

// The bounds of one read, looked at by the decoding thread before each read of
// the bytes: the operator's Cancel (or the session's end), the picture clock
// from the read's start, and the decoding thread's processor time. Within a
// work of the thread that makes them (PictureWork.h), they are no more than
// what is left of its allowance, a Cancel cancels the work too, and the read
// counts its time against the work when they end.
class CReadBounds
{
public:
    CReadBounds();
    ~CReadBounds();
    CReadBounds(const CReadBounds&) = delete;
    CReadBounds& operator=(const CReadBounds&) = delete;
    // On the decoding thread, before the decoder starts.
    void Start();
    void Cancel();
    bool Over();
    ReadEnd End() const { return m_end; }
    // The load code of CBitmap of a read that ended on its bounds
    // (kLoadCancelled, kLoadTimedOut, kLoadOutOfProcessorTime, or their work's
    // kLoadWorkTimedOut and kLoadWorkOutOfProcessorTime); kLoadOk while none
    // ended it.
    int EndCode() const;

private:
    CPictureWork* m_work;
    QElapsedTimer m_clock;
    const ReadTimeBounds m_time;
    qint64 m_processorAtStart = 0;
    std::atomic<qint64> m_processorUsed { 0 };
    std::atomic<bool> m_cancelled { false };
    std::atomic<ReadEnd> m_end { ReadEnd::kRunning };
};

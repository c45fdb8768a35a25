#pragma once

#include <QElapsedTimer>

#include <atomic>
#include <memory>
#include <mutex>

#include <sys/types.h>
#include <time.h>

#include "platform/PictureWork.h"

// The processor time of the calling thread, and of the whole process, in
// milliseconds.
qint64 ThreadProcessorMs();
qint64 ProcessProcessorMs();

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

// The bounds of one read: the operator's Cancel (or the session's end), the
// picture clock from the read's start, less the time the decoding thread
// waited for a processor (ProcessTimes.h), so that a busy machine, which
// makes the read wait, does not make it too long; and the processor time of
// the thread that decodes, from the decoder's start to the end of all that
// is made of the picture (its conversion and scaling included), with that of
// the threads that helped it (AddHelperTime). The decoding thread looks at
// them before each read of the bytes; a thread that waits for it looks at
// them while it waits, through the decoding thread's own processor clock, so
// that a decoder past its last read is bounded too. Within a work of the
// thread that makes them (PictureWork.h), they are no more than what is left
// of its allowance, a Cancel cancels the work too, and the maker counts the
// read's time against the work when it is over (ChargeWork).
// The bounds may outlive the read's maker, on a decoding thread it stopped
// waiting for: that thread sees only the work's shared state, where it
// counts what it used after the maker charged the work.
class CReadBounds
{
public:
    CReadBounds();
    CReadBounds(const CReadBounds&) = delete;
    CReadBounds& operator=(const CReadBounds&) = delete;
    // On the decoding thread, before the decoder starts.
    void Start();
    // Any thread.
    void Cancel();
    // On the decoding thread: whether the read is over its bounds.
    bool Over();
    // On the decoding thread: processor time that other threads used for the
    // read (Qt's pool, which converts and scales a picture in parts), counted
    // as the decoding thread's own.
    void AddHelperTime(qint64 ns);
    // On the decoding thread, when all is made of the picture, or when it
    // stopped: its processor time from Start. What it used after its maker
    // charged the work (ChargeWork: a read no longer waited for) is charged
    // to the work then.
    void Finish();
    // On a thread that waits for the decoding one: whether the read is over
    // its bounds, its processor time taken from the decoding thread's clock.
    bool Watch();
    ReadEnd End() const { return m_end; }
    // The load code of CBitmap of a read that ended on its bounds
    // (kLoadCancelled, kLoadTimedOut, kLoadOutOfProcessorTime, or their work's
    // kLoadWorkTimedOut and kLoadWorkOutOfProcessorTime); kLoadOk while none
    // ended it.
    int EndCode() const;
    // The processor time of the decoding thread (and of its helpers) the read
    // has used, as far as it is known (all of it after Finish), in
    // milliseconds.
    qint64 ProcessorMsUsed() const { return m_processorUsed; }
    // The read's time on the clock, from its start to the decoder's Finish
    // (or to now), less what the decoding thread waited for a processor
    // meanwhile: what its clock bound counts, in milliseconds.
    qint64 ClockMsUsed() const;
    // The work's shared state, or none outside a work.
    CPictureWork::Shared* WorkShared() const { return m_shared.get(); }
    // On the maker's thread, once, when the read is over or no longer waited
    // for: its processor time and its time on the clock (ClockMsUsed),
    // counted against the work; what the decoding thread uses after it,
    // Finish counts.
    void ChargeWork();

private:
    bool Judge(qint64 processorUsed);
    bool OverClock();
    // What the decoding thread waited for a processor since Start, in ns.
    qint64 DecoderWaitedNs() const;

    CPictureWork* m_work;
    std::shared_ptr<CPictureWork::Shared> m_shared;
    QElapsedTimer m_clock;
    const ReadTimeBounds m_time;
    qint64 m_processorAtStart = 0;
    clockid_t m_decoderClock {};
    // The decoding thread's id and its waits at Start; its waits and the
    // clock at Finish, below 0 until then.
    std::atomic<pid_t> m_decoderTid { 0 };
    std::atomic<qint64> m_waitedAtStartNs { 0 };
    std::atomic<qint64> m_waitedAtFinishNs { -1 };
    std::atomic<qint64> m_clockAtFinishMs { -1 };
    // Before this time on the clock the read cannot be over its clock bound,
    // whatever its waits: they are looked at no sooner.
    std::atomic<qint64> m_nextClockLookMs;
    std::atomic<bool> m_started { false };
    std::atomic<bool> m_finished { false };
    std::atomic<qint64> m_processorUsed { 0 };
    std::atomic<qint64> m_helpersNs { 0 };
    // Between ChargeWork and Finish, which may come on two threads in either
    // order: what the maker charged, once it has.
    std::mutex m_charging;
    qint64 m_chargedMs = 0;
    std::atomic<bool> m_cancelled { false };
    std::atomic<ReadEnd> m_end { ReadEnd::kRunning };
    bool m_charged = false;
};

#include "platform/ReadBounds.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "platform/Bitmap.h"
#include "platform/PictureReader.h"
#include "platform/ProcessTimes.h"
#include "platform/SessionEnd.h"

namespace
{
qint64 Milliseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}
} // namespace

qint64 ThreadProcessorMs()
{
    timespec used {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return Milliseconds(used);
}

qint64 ProcessProcessorMs()
{
    timespec used {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return Milliseconds(used);
}

ReadTimeBounds::ReadTimeBounds(const CPictureWork* work, qint64 ownClockMs, qint64 ownProcessorMs)
    : clockMs(ownClockMs)
    , processorMs(ownProcessorMs)
{
    if (!work)
        return;
    workClock = work->ClockMsLeft() < clockMs;
    workProcessor = work->ProcessorMsLeft() < processorMs;
    clockMs = std::min(clockMs, work->ClockMsLeft());
    processorMs = std::min(processorMs, work->ProcessorMsLeft());
}

int ReadTimeBounds::ClockCode() const
{
    return workClock ? CBitmap::kLoadWorkTimedOut : CBitmap::kLoadTimedOut;
}

int ReadTimeBounds::ProcessorCode() const
{
    return workProcessor ? CBitmap::kLoadWorkOutOfProcessorTime : CBitmap::kLoadOutOfProcessorTime;
}

CReadBounds::CReadBounds()
    : m_work(CPictureWork::Current())
    , m_shared(m_work ? m_work->SharedState() : nullptr)
    , m_time(m_work, PictureReadClockMs(), PictureReadProcessorMs())
    , m_nextClockLookMs(m_time.clockMs)
{
    m_clock.start();
}

void CReadBounds::Start()
{
    m_processorAtStart = ThreadProcessorMs();
    const pid_t tid = ::gettid();
    if (const std::optional<TaskSchedTimes> times = ThreadSchedTimes(tid)) {
        m_waitedAtStartNs = times->waitedNs;
        m_decoderTid = tid;
    }
    if (pthread_getcpuclockid(pthread_self(), &m_decoderClock) == 0)
        m_started = true;
}

void CReadBounds::Cancel()
{
    m_cancelled = true;
    if (m_shared)
        m_shared->cancelled = true;
}

bool CReadBounds::Judge(qint64 processorUsed)
{
    if (m_end != ReadEnd::kRunning)
        return true;
    ReadEnd end = ReadEnd::kRunning;
    if (m_cancelled || SessionEnd::Requested() || (m_shared && m_shared->cancelled))
        end = ReadEnd::kCancelled;
    else if (OverClock())
        end = ReadEnd::kClock;
    else if (processorUsed >= m_time.processorMs)
        end = ReadEnd::kProcessorTime;
    if (end == ReadEnd::kRunning)
        return false;
    ReadEnd running = ReadEnd::kRunning;
    m_end.compare_exchange_strong(running, end);
    return true;
}

bool CReadBounds::Over()
{
    if (m_end != ReadEnd::kRunning)
        return true;
    m_processorUsed = ThreadProcessorMs() - m_processorAtStart + m_helpersNs / 1000000;
    return Judge(m_processorUsed);
}

qint64 CReadBounds::DecoderWaitedNs() const
{
    const qint64 atFinish = m_waitedAtFinishNs;
    if (atFinish >= 0)
        return atFinish;
    const pid_t tid = m_decoderTid;
    if (tid == 0)
        return 0;
    const std::optional<TaskSchedTimes> times = ThreadSchedTimes(tid);
    return times ? std::max<qint64>(0, times->waitedNs - m_waitedAtStartNs) : 0;
}

qint64 CReadBounds::ClockMsUsed() const
{
    const qint64 atFinish = m_clockAtFinishMs;
    return ClockLessWaitsMs(atFinish >= 0 ? atFinish : m_clock.elapsed(), DecoderWaitedNs() / 1000000);
}

bool CReadBounds::OverClock()
{
    // The clock less the waits comes to the bound no sooner than the clock
    // alone would from where it was last seen: the kernel is asked only then.
    const qint64 atFinish = m_clockAtFinishMs;
    const qint64 clock = atFinish >= 0 ? atFinish : m_clock.elapsed();
    if (clock < m_nextClockLookMs)
        return false;
    const qint64 counted = ClockLessWaitsMs(clock, DecoderWaitedNs() / 1000000);
    if (counted >= m_time.clockMs)
        return true;
    m_nextClockLookMs = clock + (m_time.clockMs - counted);
    return false;
}

void CReadBounds::AddHelperTime(qint64 ns)
{
    m_helpersNs += std::max<qint64>(0, ns);
}

void CReadBounds::Finish()
{
    const qint64 used = ThreadProcessorMs() - m_processorAtStart + m_helpersNs / 1000000;
    const std::lock_guard lock(m_charging);
    m_processorUsed = used;
    m_waitedAtFinishNs = DecoderWaitedNs();
    m_clockAtFinishMs = m_clock.elapsed();
    m_finished = true;
    // A read its maker no longer waited for ran on: the rest of its cost
    // goes to the work all the same.
    if (m_charged && m_shared)
        m_shared->processorMsAfterWait += std::max<qint64>(0, used - m_chargedMs);
}

bool CReadBounds::Watch()
{
    if (m_started && !m_finished) {
        timespec used {};
        // The decoding thread lives while it has not finished: no thread that
        // decodes ends in the middle of a decoding.
        if (clock_gettime(m_decoderClock, &used) == 0)
            m_processorUsed
                = std::max<qint64>(m_processorUsed, Milliseconds(used) - m_processorAtStart + m_helpersNs / 1000000);
    }
    return Judge(m_processorUsed);
}

int CReadBounds::EndCode() const
{
    switch (m_end.load()) {
    case ReadEnd::kRunning:
        break;
    case ReadEnd::kCancelled:
        return CBitmap::kLoadCancelled;
    case ReadEnd::kClock:
        return m_time.ClockCode();
    case ReadEnd::kProcessorTime:
        return m_time.ProcessorCode();
    }
    return CBitmap::kLoadOk;
}

void CReadBounds::ChargeWork()
{
    qint64 processorMs = 0;
    {
        const std::lock_guard lock(m_charging);
        if (m_charged)
            return;
        m_charged = true;
        m_chargedMs = processorMs = m_processorUsed;
    }
    if (m_work)
        m_work->Charge(processorMs, ClockMsUsed());
}

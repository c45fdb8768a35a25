#include "platform/ReadBounds.h"

#include <time.h>

#include <algorithm>

#include "platform/Bitmap.h"
#include "platform/PictureReader.h"
#include "platform/PictureWork.h"
#include "platform/SessionEnd.h"

qint64 ThreadProcessorMs()
{
    timespec used {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return qint64(used.tv_sec) * 1000 + used.tv_nsec / 1000000;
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
    , m_time(m_work, PictureReadClockMs(), PictureReadProcessorMs())
{
    m_clock.start();
}

CReadBounds::~CReadBounds()
{
    if (m_work)
        m_work->Charge(m_processorUsed, m_clock.elapsed());
}

void CReadBounds::Start()
{
    m_processorAtStart = ThreadProcessorMs();
}

void CReadBounds::Cancel()
{
    m_cancelled = true;
    if (m_work)
        m_work->Cancel();
}

bool CReadBounds::Over()
{
    if (m_end != ReadEnd::kRunning)
        return true;
    m_processorUsed = ThreadProcessorMs() - m_processorAtStart;
    if (m_cancelled || SessionEnd::Requested() || (m_work && m_work->Cancelled()))
        m_end = ReadEnd::kCancelled;
    else if (m_clock.elapsed() >= m_time.clockMs)
        m_end = ReadEnd::kClock;
    else if (m_processorUsed >= m_time.processorMs)
        m_end = ReadEnd::kProcessorTime;
    return m_end != ReadEnd::kRunning;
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

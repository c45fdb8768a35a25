#include "platform/ReadBounds.h"

#include <time.h>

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

CReadBounds::CReadBounds()
    : m_work(CPictureWork::Current())
    , m_clockMs(PictureReadClockMs())
    , m_processorMs(PictureReadProcessorMs())
{
    if (m_work) {
        m_workClock = m_work->ClockMsLeft() < m_clockMs;
        m_workProcessor = m_work->ProcessorMsLeft() < m_processorMs;
        m_clockMs = std::min(m_clockMs, m_work->ClockMsLeft());
        m_processorMs = std::min(m_processorMs, m_work->ProcessorMsLeft());
    }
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
    else if (m_clock.elapsed() >= m_clockMs)
        m_end = ReadEnd::kClock;
    else if (m_processorUsed >= m_processorMs)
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
        return m_workClock ? CBitmap::kLoadWorkTimedOut : CBitmap::kLoadTimedOut;
    case ReadEnd::kProcessorTime:
        return m_workProcessor ? CBitmap::kLoadWorkOutOfProcessorTime : CBitmap::kLoadOutOfProcessorTime;
    }
    return CBitmap::kLoadOk;
}

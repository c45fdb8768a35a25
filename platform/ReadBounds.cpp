#include "platform/ReadBounds.h"

#include <time.h>

#include "platform/PictureReader.h"
#include "platform/SessionEnd.h"

qint64 ThreadProcessorMs()
{
    timespec used {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return qint64(used.tv_sec) * 1000 + used.tv_nsec / 1000000;
}

CReadBounds::CReadBounds()
{
    m_clock.start();
}

void CReadBounds::Start()
{
    m_processorAtStart = ThreadProcessorMs();
}

bool CReadBounds::Over()
{
    if (m_end != ReadEnd::kRunning)
        return true;
    if (m_cancelled || SessionEnd::Requested())
        m_end = ReadEnd::kCancelled;
    else if (m_clock.elapsed() >= PictureReadClockMs())
        m_end = ReadEnd::kClock;
    else if (ThreadProcessorMs() - m_processorAtStart >= PictureReadProcessorMs())
        m_end = ReadEnd::kProcessorTime;
    return m_end != ReadEnd::kRunning;
}

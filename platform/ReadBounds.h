#pragma once

#include <QElapsedTimer>

#include <atomic>

// The processor time of the calling thread, in milliseconds.
qint64 ThreadProcessorMs();

enum class ReadEnd { kRunning, kCancelled, kClock, kProcessorTime };

// The bounds of one read, looked at by the decoding thread before each read of
// the bytes: the operator's Cancel (or the session's end), the picture clock
// from the read's start, and the decoding thread's processor time.
class CReadBounds
{
public:
    CReadBounds();
    // On the decoding thread, before the decoder starts.
    void Start();
    void Cancel() { m_cancelled = true; }
    bool Over();
    ReadEnd End() const { return m_end; }

private:
    QElapsedTimer m_clock;
    qint64 m_processorAtStart = 0;
    std::atomic<bool> m_cancelled { false };
    std::atomic<ReadEnd> m_end { ReadEnd::kRunning };
};

#pragma once

// A read of thumbnails that tests hold shut, so that a read is under way for
// as long as the test wants it, and that counts the reads of each label. It
// lives as long as the last reader holding it, which may outlast the test.
#include <QHash>
#include <QString>
#include <QTest>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/ThumbListLoader.h"

class ReadGate
{
public:
    // Shut: every read waits at the gate until it opens.
    static std::shared_ptr<ReadGate> Shut() { return std::shared_ptr<ReadGate>(new ReadGate(false)); }
    // Open: reads go through, counted.
    static std::shared_ptr<ReadGate> Open() { return std::shared_ptr<ReadGate>(new ReadGate(true)); }

    // The loader's read through this gate, then the program's own read.
    static CThumbListLoader::Reader Reader(const std::shared_ptr<ReadGate>& gate)
    {
        return [gate](tagTHUMBPICTURE& read) {
            std::unique_lock lock(gate->m_mutex);
            ++gate->m_entered[read.path];
            ++gate->m_enteredAll;
            gate->m_changed.notify_all();
            gate->m_changed.wait(lock, [&gate] { return gate->m_open; });
            lock.unlock();
            ReadThumbPicture(read);
            lock.lock();
            ++gate->m_left;
            gate->m_changed.notify_all();
        };
    }

    void Release()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Reads that reached the gate: of one label, or of all.
    int Entered(const QString& path) const
    {
        const std::lock_guard lock(m_mutex);
        return m_entered.value(path);
    }
    int Entered() const
    {
        const std::lock_guard lock(m_mutex);
        return m_enteredAll;
    }
    // Reads that went through the gate and ended.
    int Left() const
    {
        const std::lock_guard lock(m_mutex);
        return m_left;
    }
    // Blocks the test's thread until that many reads are at the gate or
    // past it; false past a minute. The window's events wait meanwhile.
    bool WaitForEntered(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_enteredAll >= count; });
    }
    // Opens the gate and waits until every read that reached it has ended.
    bool ReleaseAndDrain()
    {
        Release();
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_left >= m_enteredAll; });
    }

private:
    explicit ReadGate(bool open)
        : m_open(open)
    {
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open;
    QHash<QString, int> m_entered;
    int m_enteredAll = 0;
    int m_left = 0;
};

// Serves the window's events until the condition holds; false past a minute
// (far beyond any read's own bounds).
inline bool ServeEventsUntil(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 60000);
}

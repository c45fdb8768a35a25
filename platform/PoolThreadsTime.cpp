#include "platform/PoolThreadsTime.h"

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/ScopedFd.h"

namespace
{
// The name Qt's pools give their threads, as the system holds it.
constexpr char kPooledName[] = "Thread (pooled)\n";

bool Pooled(pid_t thread)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/comm", int(thread));
    const ScopedFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        return false;
    char name[sizeof kPooledName + 1] = {};
    const ssize_t read = ::read(fd.Get(), name, sizeof name - 1);
    return read == ssize_t(sizeof kPooledName - 1) && std::memcmp(name, kPooledName, sizeof kPooledName - 1) == 0;
}

// The processor clock of a thread of this process, as the system numbers
// it (what pthread_getcpuclockid gives for a thread's own id): its
// scheduler's count, to the nanosecond.
bool ThreadNs(pid_t thread, qint64& ns)
{
    const clockid_t clock = clockid_t((~unsigned(thread)) << 3) | 6;
    timespec used {};
    if (clock_gettime(clock, &used) != 0)
        return false;
    ns = qint64(used.tv_sec) * 1000000000 + used.tv_nsec;
    return true;
}
} // namespace

CPoolThreadsTime::CPoolThreadsTime()
    : m_threads(Now())
{
}

std::vector<CPoolThreadsTime::Thread> CPoolThreadsTime::Now()
{
    // Each thread's name is read once: a thread keeps the name it started
    // with, and an id whose clock went back belongs to a thread that
    // started since, whose name is read again.
    struct Known {
        bool pooled;
        qint64 ns;
    };
    static std::mutex mutex;
    static std::unordered_map<pid_t, Known> known;
    std::vector<Thread> threads;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return threads;
    const std::lock_guard lock(mutex);
    std::unordered_map<pid_t, Known> seen;
    while (const dirent* entry = ::readdir(tasks)) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        qint64 ns = 0;
        if (end == entry->d_name || *end != '\0' || id <= 0 || !ThreadNs(pid_t(id), ns))
            continue;
        const auto was = known.find(pid_t(id));
        const bool pooled = was != known.end() && was->second.ns <= ns ? was->second.pooled : Pooled(pid_t(id));
        seen.emplace(pid_t(id), Known { pooled, ns });
        if (pooled)
            threads.push_back({ pid_t(id), ns });
    }
    ::closedir(tasks);
    known = std::move(seen);
    return threads;
}

qint64 CPoolThreadsTime::UsedNs()
{
    std::vector<Thread> now = Now();
    qint64 used = 0;
    for (const Thread& thread : now) {
        const auto before = std::find_if(
            m_threads.begin(), m_threads.end(), [&thread](const Thread& was) { return was.id == thread.id; });
        // A thread of an id seen before whose clock went back is a new one.
        used += before != m_threads.end() && before->ns <= thread.ns ? thread.ns - before->ns : thread.ns;
    }
    m_threads = std::move(now);
    return used;
}

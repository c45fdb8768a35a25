#include "platform/ProcessTimes.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
// How often a tree is looked at, at most; and how much of it one look
// walks, at most, so that a reader of many processes or threads cannot make
// the program's looks long.
constexpr qint64 kLookEveryMs = 20;
constexpr int kMostProcesses = 64;
constexpr int kMostTasks = 512;

// A small file of /proc, whole; empty when it cannot be read.
QByteArray ReadProcFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return QByteArray();
    char buffer[4096];
    QByteArray read;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0 || read.size() + got > 64 * 1024)
            break;
        read.append(buffer, got);
    }
    ::close(fd);
    return read;
}

// The fields of a stat line after the command's name, which may hold any
// character but ends with the line's last ')': the first is the state.
QList<QByteArray> StatFields(const QByteArray& line)
{
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    return line.mid(close + 1).simplified().split(' ');
}

qint64 Field(const QList<QByteArray>& fields, int index, bool& ok)
{
    if (index >= fields.size()) {
        ok = false;
        return 0;
    }
    bool number = false;
    const qint64 value = fields[index].toLongLong(&number);
    ok = ok && number;
    return value;
}

// Indexes among StatFields: the numbers of proc(5) less 3.
constexpr int kState = 0;
constexpr int kParent = 1;
constexpr int kGroup = 2;
constexpr int kUserTime = 11;
constexpr int kSystemTime = 12;
constexpr int kChildrenUserTime = 13;
constexpr int kChildrenSystemTime = 14;
constexpr int kNice = 16;
constexpr int kStartTime = 19;
constexpr int kPolicy = 38;

QByteArray ProcPath(pid_t pid)
{
    return "/proc/" + QByteArray::number(pid);
}
} // namespace

qint64 ClockLessWaitsMs(qint64 clockMs, qint64 waitedMs)
{
    if (clockMs <= 0)
        return 0;
    return std::clamp<qint64>(clockMs - std::max<qint64>(0, waitedMs), 0, clockMs);
}

std::optional<TaskSchedTimes> ParseSchedStat(const QByteArray& line)
{
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() != 3)
        return std::nullopt;
    TaskSchedTimes times;
    bool ran = false;
    bool waited = false;
    bool slices = false;
    times.ranNs = fields[0].toLongLong(&ran);
    times.waitedNs = fields[1].toLongLong(&waited);
    fields[2].toLongLong(&slices);
    if (!ran || !waited || !slices || times.ranNs < 0 || times.waitedNs < 0)
        return std::nullopt;
    return times;
}

std::optional<TaskSchedTimes> ThreadSchedTimes(pid_t tid)
{
    const QByteArray line = ReadProcFile("/proc/self/task/" + QByteArray::number(tid) + "/schedstat");
    return line.isEmpty() ? std::nullopt : ParseSchedStat(line);
}

CThreadClock::CThreadClock()
{
    const pid_t tid = ::gettid();
    if (const std::optional<TaskSchedTimes> times = ThreadSchedTimes(tid)) {
        m_tid = tid;
        m_waitedAtStartNs = times->waitedNs;
    }
    m_clock.start();
}

qint64 CThreadClock::Ms() const
{
    const std::optional<TaskSchedTimes> times = m_tid ? ThreadSchedTimes(m_tid) : std::nullopt;
    const qint64 waited = times ? times->waitedNs - m_waitedAtStartNs : 0;
    return ClockLessWaitsMs(m_clock.elapsed(), waited / 1000000);
}

void CRunQueueWaits::Saw(qint64 task, qint64 waitedNs, bool ownChoice)
{
    waitedNs = std::max<qint64>(0, waitedNs);
    const auto found = m_tasks.find(task);
    if (found == m_tasks.end()) {
        // A task first seen at a lower priority may have taken it at any
        // time: none of its wait counts.
        m_tasks.insert(task, { waitedNs, ownChoice ? 0 : waitedNs, ownChoice });
        return;
    }
    Task& seen = *found;
    if (waitedNs < seen.last) {
        m_gone += seen.counted;
        seen = { waitedNs, ownChoice ? 0 : waitedNs, ownChoice };
        return;
    }
    seen.ownChoice = seen.ownChoice || ownChoice;
    if (!seen.ownChoice)
        seen.counted += waitedNs - seen.last;
    seen.last = waitedNs;
}

qint64 CRunQueueWaits::WaitedNs() const
{
    qint64 waited = m_gone;
    for (const Task& task : m_tasks)
        waited += task.counted;
    return waited;
}

CProcessTreeTimes::CProcessTreeTimes()
{
    m_clock.start();
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, 0);
    m_nice = errno == 0 ? nice : 0;
}

void CProcessTreeTimes::SetRoot(pid_t root)
{
    m_root = root;
    bool ok = true;
    const QList<QByteArray> fields = StatFields(ReadProcFile(ProcPath(root) + "/stat"));
    m_rootStart = Field(fields, kStartTime, ok);
    if (!ok || root <= 0)
        m_gone = true;
}

qint64 CProcessTreeTimes::SinceSeenMs() const
{
    return ElapsedMs() - (m_seen ? m_seenAtMs : 0);
}

bool CProcessTreeTimes::Look(bool force)
{
    if (m_gone || m_root <= 0)
        return false;
    const qint64 now = ElapsedMs();
    if (!force && m_lastLookMs >= 0 && now - m_lastLookMs < kLookEveryMs)
        return true;
    m_lastLookMs = now;
    static const long ticksPerSecond = std::max(1L, ::sysconf(_SC_CLK_TCK));
    qint64 ticks = 0;
    qint64 summed = 0;
    QList<pid_t> waiting { m_root };
    QSet<pid_t> walked;
    QList<Looked> seen;
    int tasks = 0;
    bool held = false;
    for (qsizetype next = 0; next < waiting.size() && walked.size() < kMostProcesses; ++next) {
        const pid_t pid = waiting[next];
        if (walked.contains(pid))
            continue;
        walked.insert(pid);
        const QByteArray folder = ProcPath(pid);
        bool ok = true;
        const QList<QByteArray> fields = StatFields(ReadProcFile(folder + "/stat"));
        const qint64 used = Field(fields, kUserTime, ok) + Field(fields, kSystemTime, ok)
            + Field(fields, kChildrenUserTime, ok) + Field(fields, kChildrenSystemTime, ok);
        // The root is this process's child, started when it was: once it has
        // been collected its number may name another process.
        if (pid == m_root) {
            bool rootOk = ok;
            const qint64 parent = Field(fields, kParent, rootOk);
            const qint64 start = Field(fields, kStartTime, rootOk);
            if (!rootOk || parent != ::getpid() || start != m_rootStart) {
                m_gone = true;
                return false;
            }
        }
        if (!ok)
            continue;
        ticks += used;
        summed += 4;
        bool started = true;
        const qint64 start = Field(fields, kStartTime, started);
        if (started)
            seen.append({ pid, start });
        DIR* threads = ::opendir((folder + "/task").constData());
        if (!threads)
            continue;
        while (const dirent* entry = ::readdir(threads)) {
            bool number = false;
            const pid_t tid = pid_t(QByteArray(entry->d_name).toInt(&number));
            if (!number || tid <= 0)
                continue;
            if (++tasks > kMostTasks)
                break;
            const QByteArray task = folder + "/task/" + QByteArray::number(tid);
            bool taskOk = true;
            const QList<QByteArray> taskFields = StatFields(ReadProcFile(task + "/stat"));
            // Uninterruptible: held in the kernel (a lock of the namespaces
            // it makes, the disk), as the machine's load holds it.
            held = held || taskFields.value(kState) == "D";
            const qint64 nice = Field(taskFields, kNice, taskOk);
            const qint64 policy = Field(taskFields, kPolicy, taskOk);
            const std::optional<TaskSchedTimes> sched = ParseSchedStat(ReadProcFile(task + "/schedstat"));
            if (taskOk && sched)
                m_waits.Saw(tid, sched->waitedNs, nice > m_nice || policy == SCHED_IDLE);
            for (const QByteArray& child : ReadProcFile(task + "/children").simplified().split(' ')) {
                const pid_t childPid = pid_t(child.toInt(&number));
                if (number && childPid > 0)
                    waiting.append(childPid);
            }
        }
        ::closedir(threads);
    }
    m_processorMs = std::max(m_processorMs, ticks * 1000 / ticksPerSecond);
    m_countShortByMs = (summed * 1000 + ticksPerSecond - 1) / ticksPerSecond;
    m_lastSeen = seen;
    // The time since the last look counts as held where that look or this
    // one saw the tree held: a busy machine looks seldom, and a hold may have
    // ended, or begun, a moment before either.
    if (held || m_heldAtLastLook)
        m_heldMs += now - (m_seen ? m_seenAtMs : 0);
    m_heldAtLastLook = held;
    m_seen = true;
    m_seenAtMs = now;
    return true;
}

void CProcessTreeTimes::EndLeftInGroup() const
{
    for (const Looked& process : m_lastSeen) {
        bool ok = true;
        const QList<QByteArray> fields = StatFields(ReadProcFile(ProcPath(process.pid) + "/stat"));
        const qint64 start = Field(fields, kStartTime, ok);
        const qint64 inGroup = Field(fields, kGroup, ok);
        if (ok && start == process.start && inGroup == m_root)
            ::kill(process.pid, SIGKILL);
    }
}

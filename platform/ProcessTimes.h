#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>

#include <optional>

#include <sys/types.h>

// What the kernel counts of the time of a thread, or of a tree of processes:
// the processor time it used, and the time it waited, ready to run, for a
// processor (its wait in the run queue). A busy machine makes a read wait for
// a processor; it does not make the read need more of one. So a bound of time
// on the clock counts the clock less those waits: what the read would take on
// a machine of its own (its processor time, and its waits for the disk or for
// nothing), which no other work on the machine moves. Where the kernel counts
// no waits, the clock counts whole. A tree of processes is held by a busy
// machine in the kernel too (CProcessTreeTimes::HeldMs), where its clock
// does not count either.

// The clock less the waits for a processor, in milliseconds: never below 0
// nor above the clock. Waits of tasks that ran side by side are each
// counted, so that they may come to more than the clock.
qint64 ClockLessWaitsMs(qint64 clockMs, qint64 waitedMs);

// A task's (thread's) processor time and its waits in the run queue since it
// started, in nanoseconds, as /proc's schedstat gives them.
struct TaskSchedTimes {
    qint64 ranNs = 0;
    qint64 waitedNs = 0;
};
// Of a thread of this process (its id, gettid()); none where the kernel does
// not say.
std::optional<TaskSchedTimes> ThreadSchedTimes(pid_t tid);
// The parse of one schedstat line; none for anything but its three numbers.
std::optional<TaskSchedTimes> ParseSchedStat(const QByteArray& line);

// The calling thread's clock from the making of this object, less that
// thread's waits for a processor meanwhile.
class CThreadClock
{
public:
    CThreadClock();
    qint64 Ms() const;

private:
    QElapsedTimer m_clock;
    pid_t m_tid = 0;
    qint64 m_waitedAtStartNs = 0;
};

// The waits of a set of tasks, as samples of their counters see them. A
// task's wait counts from its start; a task no longer seen keeps what it was
// seen to wait; a task whose counter goes back is a new one under the same id.
// A task that took a lower priority than it was given (a higher nice value,
// or the idle policy) waits by its own choice: from the sample that sees it
// so, none of its wait counts any more (a process cannot take a higher
// priority back without the privilege it does not have).
class CRunQueueWaits
{
public:
    void Saw(qint64 task, qint64 waitedNs, bool ownChoice);
    qint64 WaitedNs() const;

private:
    struct Task {
        qint64 last = 0;
        qint64 counted = 0;
        bool ownChoice = false;
    };
    QHash<qint64, Task> m_tasks;
    // What tasks whose ids were taken again counted.
    qint64 m_gone = 0;
};

// A tree of processes started by this one (a reader program, with the
// namespaces' processes around it and the programs it starts), looked at now
// and then while it runs, from its start: its processor time, and its tasks'
// waits for a processor. Only what the kernel counts is believed: nothing the
// processes themselves say. The processor time is the most that a look saw
// the live processes of the tree use, with the ended children they
// collected; what a process used after the last look before it ended is not
// seen. Each look walks at most a bounded number of processes and threads.
class CProcessTreeTimes
{
public:
    // The clock starts now.
    CProcessTreeTimes();
    // The process at the tree's root, a child of this process, once started.
    void SetRoot(pid_t root);
    // Looks at the tree now, at most once every few milliseconds (force: now).
    // False when the root is no longer there to look at.
    bool Look(bool force = false);
    // Whether a look ever saw the tree.
    bool Seen() const { return m_seen; }
    qint64 ProcessorMs() const { return m_processorMs; }
    qint64 WaitedMs() const { return m_waits.WaitedNs() / 1000000; }
    // The time between looks either of which saw a task of the tree held in
    // the kernel (uninterruptible: the disk, or a lock such as those the
    // kernel takes to make namespaces, which a machine making many of them
    // holds for seconds), from the start.
    qint64 HeldMs() const { return m_heldMs; }
    qint64 ElapsedMs() const { return m_clock.elapsed(); }
    // The clock since the start, less the tree's waits for a processor and
    // the time it was held in the kernel: what is left is its processor time
    // and the time it waited by its own doing.
    qint64 ClockMs() const { return ClockLessWaitsMs(ElapsedMs(), WaitedMs() + HeldMs()); }
    // The clock since the last look that saw the tree, or since the start.
    qint64 SinceSeenMs() const;
    // How much more than ProcessorMs() the tree may have used by the last
    // look: the kernel gives each of the times it sums in whole clock ticks,
    // cut short, so each may fall short of the exact time by up to a tick.
    qint64 CountShortByMs() const { return m_countShortByMs; }
    // Ends the processes of the root's process group (the root leads one of
    // its own) that the last look saw and that are still there (the same
    // processes, by their start), once the root has ended: what a reader
    // left running of the programs it started, where no namespace ends them
    // with it. The group's number alone may name another group by then.
    void EndLeftInGroup() const;

private:
    struct Looked {
        pid_t pid = 0;
        qint64 start = 0;
    };
    QElapsedTimer m_clock;
    pid_t m_root = 0;
    qint64 m_rootStart = -1;
    bool m_seen = false;
    bool m_gone = false;
    qint64 m_lastLookMs = -1;
    qint64 m_seenAtMs = 0;
    qint64 m_processorMs = 0;
    qint64 m_countShortByMs = 0;
    qint64 m_heldMs = 0;
    bool m_heldAtLastLook = false;
    int m_nice = 0;
    CRunQueueWaits m_waits;
    QList<Looked> m_lastSeen;
};

// The clock of the bounds of time counts the clock less the waits for a
// processor, as the kernel counts them: a busy machine makes a read wait, not
// take longer by its own doing.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <thread>
#include <vector>

#include "platform/ProcessTimes.h"
#include "platform/ReadBounds.h"
#include "tests/common/BusyLoad.h"
#include "tests/common/TestSupport.h"

TEST(ProcessTimesTest, TheClockLessTheWaitsStaysWithinTheClock)
{
    const struct {
        qint64 clockMs;
        qint64 waitedMs;
        qint64 counted;
    } cases[] = {
        { 1000, 0, 1000 },
        { 1000, 400, 600 },
        { 1000, 1000, 0 },
        // Tasks that waited side by side.
        { 1000, 2500, 0 },
        // A counter that reads nothing sensible takes nothing off.
        { 1000, -5, 1000 },
        { 0, 300, 0 },
        { -10, 0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClockLessWaitsMs(c.clockMs, c.waitedMs), c.counted) << c.clockMs << " less " << c.waitedMs;
}

TEST(ProcessTimesTest, TheWaitsOfTasksAreCountedFromTheirSamples)
{
    struct Seen {
        qint64 task;
        qint64 waitedNs;
        bool ownChoice;
    };
    const struct {
        const char* what;
        std::vector<Seen> samples;
        qint64 waitedNs;
    } cases[] = {
        { "one task, from its start", { { 1, 100, false }, { 1, 300, false }, { 1, 700, false } }, 700 },
        { "two tasks side by side", { { 1, 100, false }, { 2, 50, false }, { 1, 400, false }, { 2, 250, false } },
            650 },
        { "a task no longer seen keeps its wait", { { 1, 500, false }, { 2, 20, false }, { 2, 40, false } }, 540 },
        { "an id taken again by a new task", { { 1, 500, false }, { 1, 30, false }, { 1, 80, false } }, 580 },
        { "a task first seen at a lower priority", { { 1, 500, true }, { 1, 900, false } }, 0 },
        { "a task that lowers its priority", { { 1, 200, false }, { 1, 600, true }, { 1, 5000, false } }, 200 },
    };
    for (const auto& c : cases) {
        CRunQueueWaits waits;
        for (const Seen& seen : c.samples)
            waits.Saw(seen.task, seen.waitedNs, seen.ownChoice);
        EXPECT_EQ(waits.WaitedNs(), c.waitedNs) << c.what;
    }
}

TEST(ProcessTimesTest, OnlyTheKernelsThreeNumbersAreASchedulerLine)
{
    const std::optional<TaskSchedTimes> read = ParseSchedStat("1234567 890123 45\n");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->ranNs, 1234567);
    EXPECT_EQ(read->waitedNs, 890123);
    for (const char* line : { "", "1234567 890123", "1 2 3 4", "-1 2 3", "1 -2 3", "a b c", "1 2 x" })
        EXPECT_FALSE(ParseSchedStat(line)) << '"' << line << '"';
}

namespace
{
// How often the calling thread has left its processor, by its own choice or
// not.
long Switches()
{
    rusage own {};
    ::getrusage(RUSAGE_THREAD, &own);
    return own.ru_nvcsw + own.ru_nivcsw;
}

// The time the kernel counts as taken from whatever ran on the processor: by
// interrupts, and by the host of a virtual machine (stolen), in milliseconds;
// to a clock tick.
qint64 TakenFromProcessorMs(int cpu)
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray name = "cpu" + QByteArray::number(cpu);
    for (const QByteArray& line : stat.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The name, then user, nice, system, idle, iowait, irq, softirq, steal.
        if (fields.size() > 8 && fields[0] == name)
            return (fields[6].toLongLong() + fields[7].toLongLong() + fields[8].toLongLong()) * 1000
                / ::sysconf(_SC_CLK_TCK);
    }
    return 0;
}
} // namespace

// A thread that only computes, on one processor beside a process that spins
// on it too, waits for that processor about half of the time: its clock less
// its waits is about its processor time, whatever else the machine does. Its
// clock is read where the thread has not left its processor meanwhile: a wait
// between the clock and the count of waits would be the one's and not the
// other's. What the kernel took from the processor while the thread ran, it
// counts neither as the thread's time nor as a wait.
TEST(ProcessTimesTest, AThreadThatOnlyComputesBesideASpinnerIsCountedItsProcessorTime)
{
    if (!ThreadSchedTimes(gettid()))
        GTEST_SKIP() << "the kernel counts no waits for a processor";
    qint64 counted = 0;
    qint64 used = 0;
    qint64 waited = 0;
    qint64 taken = 0;
    std::thread worker([&] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
            return;
        int processor = 0;
        while (processor < CPU_SETSIZE && !CPU_ISSET(processor, &allowed))
            ++processor;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processor, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0)
            return;
        const CBusyLoad spinner(1);
        const std::optional<TaskSchedTimes> before = ThreadSchedTimes(gettid());
        const qint64 takenBefore = TakenFromProcessorMs(processor);
        std::optional<CThreadClock> clock;
        qint64 start = 0;
        for (long switches = -1; switches != Switches();) {
            switches = Switches();
            clock.emplace();
            start = ThreadProcessorMs();
        }
        volatile quint64 sum = 0;
        while (ThreadProcessorMs() - start < 300)
            for (int i = 0; i < 10000; ++i)
                sum = sum + quint64(i);
        for (long switches = -1; switches != Switches();) {
            switches = Switches();
            counted = clock->Ms();
            used = ThreadProcessorMs() - start;
        }
        taken = TakenFromProcessorMs(processor) - takenBefore;
        const std::optional<TaskSchedTimes> after = ThreadSchedTimes(gettid());
        waited = before && after ? (after->waitedNs - before->waitedNs) / 1000000 : 0;
    });
    worker.join();
    ASSERT_GE(used, 300);
    EXPECT_GT(waited, 0) << "beside a spinner on its one processor";
    // A tick more of what was taken, for the count's own tick.
    const qint64 tick = 1000 / ::sysconf(_SC_CLK_TCK);
    EXPECT_LE(counted, used + 50 + taken + tick) << "waited " << waited << " ms, " << taken << " ms taken";
    EXPECT_GE(counted, used - 50) << "waited " << waited << " ms, " << taken << " ms taken";
}

namespace
{
// The state of the process as the kernel shows it (R, S, D, Z...); none when
// it is gone.
char StateOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 ? line[close + 2] : 0;
}

// Whether the process runs still (a zombie has ended).
bool Running(pid_t pid)
{
    const char state = StateOf(pid);
    return state != 0 && state != 'Z' && state != 'X';
}
} // namespace

// A tree held in the kernel, as a busy machine holds one that makes its
// namespaces, is held by the machine: none of that time counts on its clock.
// (A process that waits for the child it started with vfork, until that child
// is gone, is held so.) One that waits by its own doing, for a pipe that
// nothing writes, has the time counted on its clock whole: the clock ends a
// reader that waits for nothing.
TEST(ProcessTimesTest, TimeHeldInTheKernelIsNotCountedOnTheClock)
{
    for (const bool held : { true, false }) {
        SCOPED_TRACE(held ? "held in the kernel" : "waiting for a pipe");
        int release[2];
        ASSERT_EQ(::pipe(release), 0);
        CProcessTreeTimes times;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Only what a child of a process of threads may call.
            ::close(release[1]);
            if (held && ::vfork() != 0)
                ::_exit(0);
            char byte = 0;
            [[maybe_unused]] const ssize_t got = ::read(release[0], &byte, 1);
            ::_exit(0);
        }
        ::close(release[0]);
        times.SetRoot(child);
        ASSERT_TRUE(PollUntil([&] { return StateOf(child) == (held ? 'D' : 'S'); })) << StateOf(child);
        EXPECT_TRUE(PollUntil([&] {
            times.Look(true);
            return held ? times.HeldMs() >= 300 : times.ClockMs() >= 300;
        }));
        if (held) {
            // Read in this order, the clock since the last look comes last.
            const qint64 counted = times.ClockMs();
            EXPECT_LE(counted, times.SinceSeenMs()) << "held " << times.HeldMs() << " ms";
        } else {
            EXPECT_EQ(times.HeldMs(), 0);
        }
        ::close(release[1]);
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    }
}

// A process that ended and left programs it started running: those of its
// process group that a look saw are ended, and one that left the group (a
// session of its own) is not.
TEST(ProcessTimesTest, WhatAnEndedProcessLeftRunningInItsGroupIsEnded)
{
    QProcess root;
    root.setChildProcessModifier([] { ::setsid(); });
    root.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), QStringLiteral("sleep 600 & echo $!; setsid sleep 600 & echo $!; read line") });
    ASSERT_TRUE(root.waitForStarted(30000));
    CProcessTreeTimes times;
    const pid_t group = pid_t(root.processId());
    times.SetRoot(group);
    QByteArray said;
    QElapsedTimer waited;
    waited.start();
    while (said.count('\n') < 2 && waited.elapsed() < 60000 && root.waitForReadyRead(1000))
        said += root.readAllStandardOutput();
    const QList<QByteArray> pids = said.trimmed().split('\n');
    ASSERT_EQ(pids.size(), 2) << said.constData();
    const pid_t inGroup = pid_t(pids[0].toInt());
    const pid_t ownSession = pid_t(pids[1].toInt());
    ASSERT_GT(inGroup, 0);
    ASSERT_GT(ownSession, 0);
    // The second one may take its session a moment after it started.
    while (::getsid(ownSession) != ownSession && waited.elapsed() < 60000)
        usleep(1000);
    ASSERT_TRUE(times.Look(true));
    root.write("\n");
    root.closeWriteChannel();
    ASSERT_TRUE(root.waitForFinished(60000));

    ASSERT_EQ(::getpgid(inGroup), group);
    times.EndLeftInGroup();
    while (Running(inGroup) && waited.elapsed() < 60000)
        usleep(1000);
    EXPECT_FALSE(Running(inGroup));
    EXPECT_TRUE(Running(ownSession));
    ::kill(inGroup, SIGKILL);
    ::kill(ownSession, SIGKILL);
}

// The kernel gives a process's times in whole clock ticks, each cut short: a
// count of an ended process falls short of what the process itself measured,
// by no more than the count says it may. A reader's own report of its time is
// believed within that.
TEST(ProcessTimesTest, ACountFallsShortOfTheExactTimeByNoMoreThanItSays)
{
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    for (const int ms : { 7, 57, 123 }) {
        SCOPED_TRACE(ms);
        int exact[2];
        ASSERT_EQ(::pipe(exact), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Computes and asks the kernel between, until it has used the
            // time; says what it used, in microseconds, and ends.
            ::close(exact[0]);
            long long used = 0;
            volatile unsigned sum = 0;
            while (used < ms * 1000LL) {
                for (unsigned i = 0; i < 20000; ++i)
                    sum = sum + i;
                rusage self {};
                ::getrusage(RUSAGE_SELF, &self);
                used = (self.ru_utime.tv_sec + self.ru_stime.tv_sec) * 1000000LL + self.ru_utime.tv_usec
                    + self.ru_stime.tv_usec;
            }
            [[maybe_unused]] const ssize_t written = ::write(exact[1], &used, sizeof used);
            ::_exit(0);
        }
        ::close(exact[1]);
        CProcessTreeTimes times;
        times.SetRoot(child);
        long long usedUs = 0;
        const ssize_t got = ::read(exact[0], &usedUs, sizeof usedUs);
        ::close(exact[0]);
        // Ended, not yet collected: its count is its last.
        siginfo_t info {};
        ASSERT_EQ(::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
        const bool looked = times.Look(true);
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
        ASSERT_EQ(got, ssize_t(sizeof usedUs));
        ASSERT_TRUE(looked);
        const qint64 usedMs = usedUs / 1000;
        EXPECT_LE(times.ProcessorMs(), usedMs + 1000 / ticksPerSecond);
        EXPECT_GE(times.ProcessorMs() + times.CountShortByMs(), usedMs)
            << "counted " << times.ProcessorMs() << " ms, short by at most " << times.CountShortByMs() << " ms";
        EXPECT_LE(times.CountShortByMs(), 4 * ((1000 + ticksPerSecond - 1) / ticksPerSecond));
    }
}

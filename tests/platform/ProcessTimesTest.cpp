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

// A thread that only computes, on one processor beside a process that spins
// on it too, waits for that processor about half of the time: its clock less
// its waits is about its processor time, whatever else the machine does.
TEST(ProcessTimesTest, AThreadThatOnlyComputesBesideASpinnerIsCountedItsProcessorTime)
{
    if (!ThreadSchedTimes(gettid()))
        GTEST_SKIP() << "the kernel counts no waits for a processor";
    qint64 counted = 0;
    qint64 used = 0;
    qint64 waited = 0;
    std::thread worker([&] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &one);
                break;
            }
        if (sched_setaffinity(0, sizeof one, &one) != 0)
            return;
        const CBusyLoad spinner(1);
        const std::optional<TaskSchedTimes> before = ThreadSchedTimes(gettid());
        const CThreadClock clock;
        const qint64 start = ThreadProcessorMs();
        volatile quint64 sum = 0;
        while (ThreadProcessorMs() - start < 300)
            for (int i = 0; i < 10000; ++i)
                sum = sum + quint64(i);
        counted = clock.Ms();
        used = ThreadProcessorMs() - start;
        const std::optional<TaskSchedTimes> after = ThreadSchedTimes(gettid());
        waited = before && after ? (after->waitedNs - before->waitedNs) / 1000000 : 0;
    });
    worker.join();
    ASSERT_GE(used, 300);
    EXPECT_GT(waited, 0) << "beside a spinner on its one processor";
    EXPECT_LE(counted, used + 50) << "waited " << waited << " ms";
    EXPECT_GE(counted, used - 50) << "waited " << waited << " ms";
}

namespace
{
// Whether the process runs still (a zombie has ended).
bool Running(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line[close + 2] != 'Z' && line[close + 2] != 'X';
}
} // namespace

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

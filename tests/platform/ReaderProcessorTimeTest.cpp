// A read that uses up the reader program's processor time ends as one that
// took too long, not as a file that cannot be read: here the PostScript
// interpreter, which the image library starts (more than once) for an
// encapsulated picture, never ends, under an allowance of one second and a
// clock far longer than the interpreters take to use theirs up; a picture
// that ends within its allowance is none of that.
//
// What a read is charged is what the kernel counted of the reader and of the
// interpreter it started, however the reader ended, and what the reader says
// it used is believed only within that. The interpreters here count their own
// processor time (PostScript's usertime), which no other work on the machine
// moves: a bound the charge is held to within one run.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Bitmap.h"
#include "platform/DbTableReader.h"
#include "platform/DbTableStream.h"
#include "platform/PictureWork.h"
#include "tests/common/TestSupport.h"

namespace
{
constexpr qint64 kMiB = 1 << 20;

// An encapsulated picture whose interpreter counts its own processor time
// until it has used that much, then draws.
QByteArray CountingPicture(qint64 processorMs)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\n{ usertime " + QByteArray::number(processorMs)
        + " ge { exit } if } loop 0 setgray 0 0 20 20 rectfill showpage\n";
}

// A process below this one: its parent, its name and its processor time.
struct Below {
    pid_t pid = 0;
    QByteArray name;
    qint64 processorMs = 0;
};

std::vector<Below> ProcessesBelowThis()
{
    struct Seen {
        pid_t parent = 0;
        QByteArray name;
        qint64 processorMs = 0;
    };
    QHash<pid_t, Seen> all;
    static const long ticks = sysconf(_SC_CLK_TCK);
    DIR* proc = opendir("/proc");
    while (const dirent* entry = proc ? readdir(proc) : nullptr) {
        bool number = false;
        const pid_t pid = pid_t(QByteArray(entry->d_name).toInt(&number));
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
        if (fields.size() < 13)
            continue;
        all.insert(pid,
            { pid_t(fields[1].toInt()), line.mid(open + 1, close - open - 1),
                (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / ticks });
    }
    if (proc)
        closedir(proc);
    std::vector<Below> below;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        pid_t up = it.value().parent;
        for (int depth = 0; depth < 16 && up > 1 && up != getpid(); ++depth)
            up = all.value(up).parent;
        if (up == getpid())
            below.push_back({ it.key(), it.value().name, it.value().processorMs });
    }
    return below;
}

std::optional<Below> FindBelow(const QByteArray& name)
{
    for (const Below& process : ProcessesBelowThis())
        if (process.name == name)
            return process;
    return std::nullopt;
}

// Waits for an interpreter below this process that has used at least that
// much processor time; none after a generous deadline.
std::optional<Below> InterpreterThatUsed(qint64 processorMs)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 120000) {
        if (const std::optional<Below> gs = FindBelow("gs"); gs && gs->processorMs >= processorMs)
            return gs;
        usleep(5000);
    }
    return std::nullopt;
}

// A run of the reader on a thread of its own, as a read that waits without
// the window's events does.
struct ReaderRun {
    bool read = false;
    ReaderStop stop = ReaderStop::kNone;
    ReaderUse use;
    qint64 elapsedMs = 0;
};

std::future<ReaderRun> StartReader(const QString& path, qint64 cpuMs)
{
    return std::async(std::launch::async, [path, cpuMs] {
        ReaderRun run;
        const ReaderLimits limits { cpuMs, 240000, CBitmap::kMaxPixels * 3 + kMiB, 3072 * kMiB };
        QByteArray output;
        DbError error;
        QElapsedTimer clock;
        clock.start();
        run.read = RunReaderProgram(QStringLiteral("picture:EPS"), path, output,
            QStringLiteral("The picture cannot be read."), error, limits, &run.stop, &run.use);
        run.elapsedMs = clock.elapsed();
        return run;
    });
}

// Ends every interpreter below this process until the run is over, and those
// it saw after that (a reader that died leaves its interpreter to the system
// where it runs without its namespaces).
ReaderRun EndInterpreters(std::future<ReaderRun>& run, const std::function<void()>& whileWaiting = {})
{
    QSet<pid_t> ended;
    while (run.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        for (const Below& process : ProcessesBelowThis())
            if (process.name == "gs") {
                kill(process.pid, SIGKILL);
                ended.insert(process.pid);
            }
        if (whileWaiting)
            whileWaiting();
    }
    for (const pid_t pid : ended)
        kill(pid, SIGKILL);
    return run.get();
}

// The most processor time a run can have used: its time on the clock on
// every processor.
qint64 MostProcessorMs(qint64 elapsedMs)
{
    return elapsedMs * std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
}

class ReaderProcessorTimeTest : public ::testing::Test
{
protected:
    // The reader on an encapsulated picture of this PostScript program, with
    // this much processor time.
    bool Read(const QByteArray& program, qint64 cpuMs, ReaderStop& stop)
    {
        const QString path = WriteFileBytes(m_dir.path(), QStringLiteral("picture.eps"),
            "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\n" + program + "\n");
        const ReaderLimits limits { cpuMs, 120000, CBitmap::kMaxPixels * 3 + kMiB, 3072 * kMiB };
        QByteArray output;
        DbError error;
        const bool read = RunReaderProgram(QStringLiteral("picture:EPS"), path, output,
            QStringLiteral("The picture cannot be read."), error, limits, &stop);
        EXPECT_TRUE(read || error.description == QStringLiteral("The picture cannot be read."));
        return read;
    }
    QTemporaryDir m_dir;
};
} // namespace

TEST_F(ReaderProcessorTimeTest, AnEndlessInterpreterUsesUpTheProcessorTime)
{
    ReaderStop stop = ReaderStop::kNone;
    EXPECT_FALSE(Read("{ } loop", 1000, stop));
    EXPECT_EQ(stop, ReaderStop::kProcessorTime);
}

// A picture the interpreter refuses at once, and one it draws, with the
// allowance a picture has: the reader ends on its own, with its error or the
// picture.
TEST_F(ReaderProcessorTimeTest, APictureThatFailsOrIsDrawnEndsOnItsOwn)
{
    for (const char* program : { "nosuchoperator", "0 setgray 0 0 20 20 rectfill showpage" }) {
        SCOPED_TRACE(program);
        ReaderStop stop = ReaderStop::kClock;
        EXPECT_TRUE(Read(program, 10000, stop));
        EXPECT_EQ(stop, ReaderStop::kNone);
    }
}

// A picture's read counts against its label's allowance at least what its
// interpreter counted of its own processor time, also where the system
// counts a reader in its namespaces to no process of the program's.
TEST_F(ReaderProcessorTimeTest, AReadIsChargedWhatTheReaderUsed)
{
    constexpr qint64 kCounted = 1500;
    const QString path = WriteFileBytes(m_dir.path(), QStringLiteral("counting.eps"), CountingPicture(kCounted));

    std::future<ReaderRun> started = StartReader(path, 60000);
    const ReaderRun run = started.get();
    ASSERT_TRUE(run.read);
    EXPECT_EQ(run.stop, ReaderStop::kNone);
    EXPECT_GE(run.use.processorMs, kCounted);
    EXPECT_LE(run.use.processorMs, MostProcessorMs(run.elapsedMs));

    const CPictureWork work;
    CBitmap bitmap;
    ASSERT_EQ(bitmap.Load(path), CBitmap::kLoadOk);
    EXPECT_GE(work.ProcessorMsSpent(), kCounted);
}

// A reader that dies in the middle of its read (here of a signal that a
// crash would raise) is charged what it and its interpreter had used, as the
// kernel counted it while they ran: not only what was left of it after.
TEST_F(ReaderProcessorTimeTest, AReaderThatDiesMidReadIsChargedWhatItUsed)
{
    const QString path = WriteFileBytes(m_dir.path(), QStringLiteral("endless.eps"), CountingPicture(600000));
    std::future<ReaderRun> started = StartReader(path, 60000);
    const std::optional<Below> gs = InterpreterThatUsed(1000);
    const std::optional<Below> reader = FindBelow("quorvane-tables");
    if (reader)
        kill(reader->pid, SIGSEGV);
    const ReaderRun run = EndInterpreters(started);
    ASSERT_TRUE(gs) << "no interpreter used a second";
    ASSERT_TRUE(reader) << "no reader below the program";
    EXPECT_GE(run.use.processorMs, gs->processorMs / 2) << "the interpreter had used " << gs->processorMs << " ms";
    EXPECT_LE(run.use.processorMs, MostProcessorMs(run.elapsedMs));
}

// What a reader that runs code of a hostile file's choosing can leave as its
// report of the processor time it used: the program returns at once and is
// charged what the kernel counted, and of a report only what the kernel's
// count allows. Each report is put where the reader leaves it while its
// interpreter runs; the reader leaves its own only where nothing lies.
TEST_F(ReaderProcessorTimeTest, AReportOfTheReaderIsBelievedOnlyWithinWhatTheKernelCounted)
{
    // The reader's identity is its folder's: taken for the run where root
    // starts it, found for each row.
    uid_t readerIdentity = geteuid();
    const QString elsewhere = WriteFileBytes(m_dir.path(), QStringLiteral("elsewhere"), "999999");
    struct Row {
        const char* what;
        std::function<bool(const QByteArray& report)> put;
    };
    const auto file = [](const QByteArray& bytes, const uid_t& owner) {
        return [bytes, &owner](const QByteArray& report) {
            const int fd = ::open(report.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            const bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size()
                && ::fchown(fd, owner, gid_t(-1)) == 0;
            if (fd >= 0)
                ::close(fd);
            return written;
        };
    };
    std::vector<Row> rows {
        { "its own report", [](const QByteArray&) { return true; } },
        { "a FIFO", [](const QByteArray& report) { return ::mkfifo(report.constData(), 0666) == 0; } },
        { "a link to a report",
            [&elsewhere](const QByteArray& report) {
                return ::symlink(QFile::encodeName(elsewhere).constData(), report.constData()) == 0;
            } },
        { "a number of sixteen digits", file("9999999999999999", readerIdentity) },
        { "a number of twelve digits", file("999999999999", readerIdentity) },
        { "a negative number", file("-5000", readerIdentity) },
        { "no number", file("12 ms", readerIdentity) },
        { "megabytes of digits", file(QByteArray(4 * kMiB, '9'), readerIdentity) },
    };
    const uid_t root = 0;
    if (geteuid() == 0)
        rows.push_back({ "a number in root's file", file("999999", root) });
    const QString path = WriteFileBytes(m_dir.path(), QStringLiteral("endless.eps"), CountingPicture(600000));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::future<ReaderRun> started = StartReader(path, 60000);
        const std::optional<Below> gs = InterpreterThatUsed(300);
        const std::optional<Below> reader = FindBelow("quorvane-tables");
        // The reader's folder, as it sees it, reached through its own root,
        // and held open beyond the reader's end.
        int folder = -1;
        if (reader) {
            QFile environment(QStringLiteral("/proc/%1/environ").arg(reader->pid));
            if (environment.open(QIODevice::ReadOnly))
                for (const QByteArray& variable : environment.readAll().split('\0'))
                    if (variable.startsWith("TMPDIR="))
                        folder = ::open(
                            ("/proc/" + QByteArray::number(reader->pid) + "/root" + variable.mid(7)).constData(),
                            O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        struct stat folderInfo {
        };
        if (folder >= 0 && ::fstat(folder, &folderInfo) == 0)
            readerIdentity = folderInfo.st_uid;
        const QByteArray report = "/proc/self/fd/" + QByteArray::number(folder) + '/' + kReaderProcessorUsed;
        const bool put = folder >= 0 && row.put(report);
        // Were the program to wait for a writer of the FIFO, the wait ends
        // here after a deadline, and the row fails.
        QElapsedTimer returned;
        returned.start();
        bool freed = false;
        const ReaderRun run = EndInterpreters(started, [&] {
            if (!freed && returned.elapsed() > 60000 && folder >= 0) {
                freed = true;
                const int fd = ::open(report.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
        });
        if (folder >= 0)
            ::close(folder);
        ASSERT_TRUE(gs) << "no interpreter used 300 ms";
        ASSERT_TRUE(put) << "the report could not be put at " << report.constData();
        EXPECT_FALSE(freed) << "the program waited for the report";
        EXPECT_TRUE(run.read);
        EXPECT_GE(run.use.processorMs, gs->processorMs / 2) << "the interpreter had used " << gs->processorMs << " ms";
        EXPECT_LE(run.use.processorMs, MostProcessorMs(run.elapsedMs)) << "on the clock " << run.elapsedMs << " ms";
    }
}

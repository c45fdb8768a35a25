// What the reader program's confinement costs at each read: the whole read of
// a small picture through the reader program as the program starts it (its
// temporary folder, its namespaces, its own confinement, the pixels handed
// back), the reader program started alone on it (its own confinement and the
// read), its confinement alone, and the namespaces' arguments the program
// works out before each start. The picture is one every user may read, or one
// only its owner may. As root: what taking the reader's identity costs a read,
// and a label of pictures read through the reader program, among the
// processes the machine runs.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "model/SignData.h"
#include "platform/DbTableReader.h"
#include "platform/MessageBox.h"
#include "platform/PictureWork.h"
#include "platform/ReaderIdentity.h"
#include "tests/common/PictureLabel.h"

namespace
{
// A Microsoft Paint picture of 128 x 128 in a folder only its owner may enter,
// as a user's own.
QString SmallPicture(bool everyUserReads)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(everyUserReads ? QStringLiteral("every.msp") : QStringLiteral("owner.msp"));
    if (!QFileInfo::exists(path))
        QFile::copy(QStringLiteral(QUORVANE_TEST_DATA "/pictures/msp/hopper.msp"), path);
    ::chmod(QFile::encodeName(path).constData(), everyUserReads ? 0644 : 0600);
    return path;
}

double Milliseconds(const rusage& used)
{
    return double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1e3
        + double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e3;
}

// reader_cpu_ms: the processor time of the reader program (and bubblewrap
// around it) a read.
void WholeRead(benchmark::State& state, bool everyUserReads)
{
    const QString path = SmallPicture(everyUserReads);
    rusage before {};
    getrusage(RUSAGE_CHILDREN, &before);
    for (auto _ : state) {
        QByteArray output;
        DbError error;
        benchmark::DoNotOptimize(RunReaderProgram(QStringLiteral("picture:MSP"), path, output,
            QStringLiteral("The picture cannot be read."), error, { 10000, 20000, 16 << 20, qint64(1) << 30 }));
    }
    rusage after {};
    getrusage(RUSAGE_CHILDREN, &after);
    state.counters["reader_cpu_ms"] = (Milliseconds(after) - Milliseconds(before)) / double(state.iterations());
}
BENCHMARK_CAPTURE(WholeRead, every_user_reads, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK_CAPTURE(WholeRead, owner_alone_reads, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

// Started as the program starts the reader without the namespaces, in a new
// folder each time (nobody's where root starts it, as the program makes it),
// its output thrown away: the processor time of the program. Its first
// argument is the format given, or else that folder.
double SpawnedMs(const QByteArray& program, const QByteArray& format, const QByteArray& file)
{
    QTemporaryDir run(QDir::tempPath() + QStringLiteral("/quorvane-reader-XXXXXX"));
    const QByteArray folder = QFile::encodeName(run.path());
    if (::geteuid() == 0 && ::chown(folder.constData(), 65534, 65534) != 0)
        return 0;
    const QByteArray temporary = "TMPDIR=" + folder;
    const QByteArray home = "HOME=" + folder;
    const QByteArray first = format.isEmpty() ? folder : format;
    char* const argv[] = { const_cast<char*>(program.constData()), const_cast<char*>(first.constData()),
        const_cast<char*>(file.constData()), nullptr };
    char* const envp[] = { const_cast<char*>(temporary.constData()), const_cast<char*>(home.constData()),
        const_cast<char*>("PATH=/usr/bin:/bin"), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    pid_t pid = 0;
    double ms = 0;
    if (posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp) == 0) {
        int status = 0;
        rusage used {};
        if (wait4(pid, &status, 0, &used) == pid)
            ms = Milliseconds(used);
    }
    posix_spawn_file_actions_destroy(&actions);
    return ms;
}

// The reader program alone: what its own confinement adds to its start and
// read.
void ReaderAlone(benchmark::State& state, bool everyUserReads)
{
    const QByteArray program = QFile::encodeName(TableReaderPath());
    const QByteArray file = QFile::encodeName(SmallPicture(everyUserReads));
    double cpuMs = 0;
    for (auto _ : state)
        cpuMs += SpawnedMs(program, "picture:MSP", file);
    state.counters["reader_cpu_ms"] = cpuMs / double(state.iterations());
}
BENCHMARK_CAPTURE(ReaderAlone, every_user_reads, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK_CAPTURE(ReaderAlone, owner_alone_reads, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

// The reader's confinement alone, without the reader's libraries, whose
// loading takes most of its start: the tests' peer that confines itself as the
// reader does (tests/peers/ConfinedPeer.cpp) and then opens nothing but its
// file.
void ConfinementAlone(benchmark::State& state, bool everyUserReads)
{
    const QByteArray program
        = QFile::encodeName(QFileInfo(TableReaderPath()).path() + QStringLiteral("/confined_peer"));
    const QByteArray file = QFile::encodeName(SmallPicture(everyUserReads));
    double cpuMs = 0;
    for (auto _ : state)
        cpuMs += SpawnedMs(program, QByteArray(), file);
    state.counters["peer_cpu_ms"] = cpuMs / double(state.iterations());
}
BENCHMARK_CAPTURE(ConfinementAlone, every_user_reads, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(100);
BENCHMARK_CAPTURE(ConfinementAlone, owner_alone_reads, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(100);

void NamespaceArguments(benchmark::State& state)
{
    const QString path = SmallPicture(true);
    const QString program = TableReaderPath();
    QTemporaryDir run;
    for (auto _ : state) {
        QString readerPath;
        benchmark::DoNotOptimize(ReaderContainerArguments(program, path, run.path(), readerPath));
    }
}
BENCHMARK(NamespaceArguments)->Unit(benchmark::kMicrosecond);

// As many more processes as asked, each waiting until the benchmark ends:
// the machine's other programs, which a look at every process would read.
class CMoreProcesses
{
public:
    explicit CMoreProcesses(int count)
    {
        int end[2];
        if (::pipe2(end, O_CLOEXEC) != 0)
            return;
        for (int i = 0; i < count; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                // Only what a child of a process of threads may call: it
                // waits for the end of the pipe, which comes when the
                // benchmark closes it or ends.
                ::close(end[1]);
                char byte = 0;
                while (::read(end[0], &byte, 1) < 0) {
                }
                ::_exit(0);
            }
            if (child > 0)
                m_children.push_back(child);
        }
        ::close(end[0]);
        m_end = end[1];
    }
    ~CMoreProcesses()
    {
        if (m_end >= 0)
            ::close(m_end);
        for (const pid_t child : m_children)
            ::waitpid(child, nullptr, 0);
    }
    CMoreProcesses(const CMoreProcesses&) = delete;
    CMoreProcesses& operator=(const CMoreProcesses&) = delete;

private:
    std::vector<pid_t> m_children;
    int m_end = -1;
};

double ThreadMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The reader's identity taken and given back, as each read where root starts
// the reader takes it, with as many more processes on the machine as the
// argument says. Its count of iterations is fixed, as the label's below is:
// a benchmark left to choose its own runs again with more iterations until it
// runs long enough, and would start its 2,000 processes anew for each run.
void TakeReaderIdentity(benchmark::State& state)
{
    if (::geteuid() != 0) {
        state.SkipWithError("only root's reader takes an identity of its own");
        return;
    }
    const CMoreProcesses more(int(state.range(0)));
    for (auto _ : state) {
        if (!TakeReaderId()) {
            state.SkipWithError("no number was free");
            return;
        }
    }
}
BENCHMARK(TakeReaderIdentity)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// A label of ten TIFF pictures of 600 x 400 opened by root as the designer
// opens it, with as many more processes on the machine as the argument says:
// the time, and the processor time of the thread that opens it (the window's
// thread in the designer), window_thread_ms.
void LabelOfTenTiffsAsRoot(benchmark::State& state)
{
    if (::geteuid() != 0) {
        state.SkipWithError("the identity is root's reader's alone");
        return;
    }
    static QTemporaryDir folder;
    QImage picture(600, 400, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter(&picture).fillRect(0, 0, 300, 400, Qt::black);
    QStringList files;
    for (int i = 0; i < 10; ++i) {
        const QString path = folder.filePath(QStringLiteral("picture-%1.tif").arg(i));
        if (!QFileInfo::exists(path) && !picture.save(path, "TIFF")) {
            state.SkipWithError("the TIFF pictures could not be written");
            return;
        }
        files << path;
    }
    const QString label = folder.filePath(QStringLiteral("tiffs.lab"));
    if (!QFileInfo::exists(label) && !WritePictureLabel(label, files)) {
        state.SkipWithError("the label could not be written");
        return;
    }
    const MessageHandler shown = CurrentMessageHandler();
    SetMessageHandler([](const MessageRequest&) { return IDOK; });
    const CMoreProcesses more(int(state.range(0)));
    double threadMs = 0;
    for (auto _ : state) {
        const double before = ThreadMs();
        CSignData document;
        if (!document.OnOpenDocument(label))
            state.SkipWithError("the label did not open");
        threadMs += ThreadMs() - before;
        document.OnNewDocument();
    }
    SetMessageHandler(shown);
    state.counters["window_thread_ms"] = threadMs / double(state.iterations());
}
BENCHMARK(LabelOfTenTiffsAsRoot)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
} // namespace

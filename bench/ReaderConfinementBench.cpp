// What the reader program's confinement costs at each read: the whole read of
// a small picture through the reader program as the program starts it (its
// temporary folder, its namespaces, its own confinement, the pixels handed
// back), the reader program started alone on it (its own confinement and the
// read), its confinement alone, and the namespaces' arguments the program
// works out before each start. The picture is one every user may read, or one
// only its owner may.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/DbTableReader.h"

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
} // namespace

// The reader program: reads one data file through the outside library of its
// format and writes its tables to standard output as a table stream (see
// DbTableStream.h). The program starts it for every such file, so that a
// damaged file that crashes or hangs a library only ends this process. It
// confines itself before it opens the file: its temporary folder (TMPDIR,
// which the program makes for each run) is the one place it may write, and
// of the users' files it may read only that one; started as root, it reads
// as an identity of the run's own (Confinement.h).
//
// usage: quorvane-tables access|dbase|paradox|xls|lotus|picture:CODER FILE [DESCRIPTOR [BESIDE BESIDE-DESCRIPTOR]]
// where DESCRIPTOR, when given, is the number of the descriptor it inherits
// of FILE as the program opened it: it reads that, and FILE names it. BESIDE
// and its descriptor are a second file of the same kind, which the program
// found beside FILE and opened (a dBASE table's memo file): it is read from
// that descriptor alone, and BESIDE names it in messages.
#include <QDir>
#include <QFile>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/tablereader/Confinement.h"
#include "platform/tablereader/ReaderModule.h"
#include "platform/tablereader/TableReaders.h"

namespace
{
// The mark of a read that used up its processor time, in the temporary folder.
char g_outOfTimeMark[4096];

void MarkOutOfProcessorTime()
{
    const int fd = ::open(g_outOfTimeMark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// Leaves the processor time this process and the programs it started used
// where the program looks for it (DbTableStream.h): the file of that name in
// the folder that TMPDIR named as the process started, named before the
// readers change it; a new file of its own, never what lies there already.
void MarkProcessorTimeUsed(const QByteArray& name)
{
    rusage self {};
    rusage children {};
    if (::getrusage(RUSAGE_SELF, &self) != 0 || ::getrusage(RUSAGE_CHILDREN, &children) != 0)
        return;
    const long long ms = (static_cast<long long>(self.ru_utime.tv_sec) + self.ru_stime.tv_sec + children.ru_utime.tv_sec
                             + children.ru_stime.tv_sec)
            * 1000
        + (static_cast<long long>(self.ru_utime.tv_usec) + self.ru_stime.tv_usec + children.ru_utime.tv_usec
              + children.ru_stime.tv_usec)
            / 1000;
    const QByteArray digits = QByteArray::number(ms);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // A report that fails to be written leaves the run counted as the system
    // counts it.
    [[maybe_unused]] const ssize_t written = ::write(fd, digits.constData(), size_t(digits.size()));
    ::close(fd);
}

// The programs started from here (the PostScript interpreter, which reads the
// copy of a picture that the image library wrote for it) end with this one
// when the program that started it ends, killed too: the system would end
// this one alone. Where this one leads a group of its own (the program gave it
// one) the group ends; inside the namespaces their own end takes everything
// in them. Left as it is for a reader started to end otherwise.
void EndWithTheProgram()
{
    const pid_t parent = ::getppid();
    int deathSignal = 0;
    if (::prctl(PR_GET_PDEATHSIG, &deathSignal) != 0 || deathSignal == 0)
        return;
    std::signal(SIGTERM, [](int) {
        if (::getpgrp() == ::getpid())
            ::kill(0, SIGKILL);
        ::_exit(1);
    });
    // A program that ended meanwhile sent nothing.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) == 0 && ::getppid() != parent)
        ::raise(SIGTERM);
}

// Whether the programs started from here (the PostScript interpreter, which
// the image library may start more than once) used up as much processor time
// as this one has: each has that much of its own, and one that uses it up
// ends alone, which the library reports as any failure of it.
bool StartedProgramsUsedTheAllowance()
{
    rlimit cpu {};
    rusage used {};
    if (::getrlimit(RLIMIT_CPU, &cpu) != 0 || cpu.rlim_cur == RLIM_INFINITY || ::getrusage(RUSAGE_CHILDREN, &used) != 0)
        return false;
    const double seconds = double(used.ru_utime.tv_sec + used.ru_stime.tv_sec)
        + double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    return seconds >= double(cpu.rlim_cur);
}

// The descriptor of the file that the program opened, as its argument gives
// it; -1 where it gives none, or none that is open here.
int InheritedFile(int argc, char* argv[], int at = 3)
{
    if (argc <= at)
        return -1;
    bool number = false;
    const int fd = QByteArray(argv[at]).toInt(&number);
    return number && fd > 2 && ::fcntl(fd, F_GETFD) >= 0 ? fd : -1;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3 && argc != 4 && argc != 6)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    const int inherited = InheritedFile(argc, argv);
    const int beside = InheritedFile(argc, argv, 5);
    if ((argc >= 4 && inherited < 0) || (argc == 6 && (beside < 0 || beside == inherited)))
        return 2;
    const QString besideName = argc == 6 ? QString::fromLocal8Bit(argv[4]) : QString();
    const QByteArray mark = QFile::encodeName(QDir::tempPath() + QLatin1Char('/')) + kReaderOutOfProcessorTime;
    const QByteArray processorReport = QFile::encodeName(QDir::tempPath() + QLatin1Char('/')) + kReaderProcessorUsed;
    if (mark.size() < qsizetype(sizeof g_outOfTimeMark))
        std::memcpy(g_outOfTimeMark, mark.constData(), size_t(mark.size()) + 1);
    // A format read through a module of its own opens it first, while the
    // program's own folder can still be read.
    const char* module = ModuleOfFormat(argv[1]);
    if (module)
        OpenReaderModule(module);
    const ReaderConfinement confined = ConfineReader(QDir::tempPath(), path, QString::fromLatin1(argv[1]), inherited, beside);
    EndWithTheProgram();
    // The end of the processor allowance ends the programs started from here
    // (the PostScript interpreter) with this one: the program gave this one a
    // process group of its own. The mark tells the program why.
    std::signal(SIGXCPU, [](int) {
        MarkOutOfProcessorTime();
        ::kill(0, SIGKILL);
    });
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    CDbTableStreamWriter out(stdout);
    QString error;
    bool ok = false;
    // The readers open the file by the name the confinement gives it; their
    // errors name it as the program named it.
    const QString name = confined.file;
    if (!confined.withoutRoot)
        error = QStringLiteral("The reader program cannot give up root, and reads nothing as root.");
    else if (!confined.refused.isEmpty())
        error = confined.refused;
    else if (std::strcmp(argv[1], "access") == 0)
        ok = WriteAccessTables(name, out, error);
    else if (std::strcmp(argv[1], "dbase") == 0)
        ok = WriteDbaseTable(name, beside, besideName, out, error);
    else if (std::strcmp(argv[1], "paradox") == 0)
        ok = WriteParadoxTable(name, out, error);
    else if (std::strcmp(argv[1], "xls") == 0)
        ok = WriteXlsSheets(name, out, error);
    else if (std::strcmp(argv[1], "picture:EMF") == 0)
        ok = WriteEmfPicture(name, out, error);
    else if (module)
        ok = WriteThroughModule(
            module, name, module == kAviModule ? QString() : QString::fromLatin1(argv[1] + 8), out, error);
    else if (std::strcmp(argv[1], "picture:MSP") == 0)
        ok = WriteMspPicture(name, out, error);
    else if (std::strcmp(argv[1], "picture:FPX") == 0)
        ok = WriteFlashPixPicture(name, out, error);
    else if (std::strcmp(argv[1], "picture:TGA") == 0)
        ok = WriteTargaPicture(name, out, error);
    else if (std::strcmp(argv[1], "picture:TIFF") == 0 || std::strcmp(argv[1], "picture:WEBP") == 0)
        ok = WriteQtPicture(name, QByteArray(argv[1] + 8).toLower(), out, error);
    else if (std::strcmp(argv[1], "lotus") == 0)
        ok = WriteLotusSheets(name, out, error);
    else
        error = QStringLiteral("Unknown format %1.").arg(QString::fromLocal8Bit(argv[1]));
    if (ok)
        out.End();
    else
        out.Error(name == path ? error : error.replace(name, path));
    if (!ok && StartedProgramsUsedTheAllowance())
        MarkOutOfProcessorTime();
    std::fflush(stdout);
    MarkProcessorTimeUsed(processorReport);
    return ok && out.IsGood() ? 0 : 1;
}

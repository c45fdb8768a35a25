// A small program that the reader confinement test starts:
//   confined_peer <temporary folder> <format> <file> <path>...
// confines itself as the reader program does, for that temporary folder and
// file read as that format (the reader program's first argument, such as
// "picture:MSP"), then tries to read the file by the name the confinement
// gives it (unless the confinement refused it),
// each path, and to write a file in the temporary folder. It prints
// "confined" when the kernel confined its files, "still root" when it was
// started as root and could not give root up (and then nothing more), "read
// the file" or "refused the file", then a line a path, "read <path>" or
// "refused <path>" (whether it opens for reading, a folder for its listing),
// and "wrote" or "not written". The exit status is 64 for wrong arguments, 0
// otherwise.
#include <QFile>
#include <QString>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "platform/tablereader/Confinement.h"

namespace
{
bool Opens(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4)
        return 64;
    const ReaderConfinement confined
        = ConfineReader(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[3]), QString::fromLatin1(argv[2]));
    if (confined.fileSystem)
        std::puts("confined");
    if (!confined.withoutRoot) {
        std::puts("still root");
        return 0;
    }
    const bool read = confined.refused.isEmpty() && Opens(QFile::encodeName(confined.file).constData());
    std::puts(read ? "read the file" : "refused the file");
    for (int i = 4; i < argc; ++i)
        std::printf("%s %s\n", Opens(argv[i]) ? "read" : "refused", argv[i]);
    QFile written(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/written"));
    std::puts(written.open(QIODevice::WriteOnly) && written.write("x") == 1 ? "wrote" : "not written");
    return 0;
}

#include "platform/FolderLock.h"

#include <QDir>
#include <QDateTime>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Whether the lock of the open file was free, and is now taken: a lock of
// the open file itself, which its holder keeps until it closes it or ends.
bool LockTaken(int fd)
{
    struct flock lock {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}
// Whether a folder without its lock file has been left so long that no
// program is still making it: a program takes its lock within moments of
// making the folder, so a folder unchanged for far longer than any stall of
// a live one was left by a program killed between the two.
bool LeftUnmade(const struct stat& folder)
{
    const qint64 changed = qint64(folder.st_mtim.tv_sec);
    return QDateTime::currentSecsSinceEpoch() - changed > FolderLock::kUnmadeAgeSeconds;
}
} // namespace

namespace FolderLock
{
int Take(const QString& folder, const char* name)
{
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(name));
    QByteArray temporary = path + "-XXXXXX";
    const int lock = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (lock < 0)
        return -1;
    if (!LockTaken(lock) || ::rename(temporary.constData(), path.constData()) != 0) {
        ::unlink(temporary.constData());
        ::close(lock);
        return -1;
    }
    return lock;
}

void RemoveLeft(const QString& base, const QString& prefix, const char* name,
    const std::function<void(const QString&)>& beforeRemoval)
{
    const QDir folder(base);
    for (const QString& entry : folder.entryList(
             { prefix + QLatin1Char('*') }, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QString path = folder.filePath(entry);
        struct stat info {
        };
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != ::geteuid())
            continue;
        const int lock = ::open(QFile::encodeName(path + QLatin1Char('/') + QLatin1String(name)).constData(),
            O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (lock < 0) {
            // Without its lock file the folder is still being made, which
            // takes its maker a moment, or its maker was killed meanwhile:
            // one that has not changed for long is left, and goes.
            if (errno == ENOENT && LeftUnmade(info)) {
                if (beforeRemoval)
                    beforeRemoval(path);
                QDir(path).removeRecursively();
            }
            continue;
        }
        // Held until the folder is gone, so that no other program's sweep
        // takes it meanwhile.
        if (LockTaken(lock)) {
            if (beforeRemoval)
                beforeRemoval(path);
            QDir(path).removeRecursively();
        }
        ::close(lock);
    }
}
} // namespace FolderLock

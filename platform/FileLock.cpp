#include "platform/FileLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CFileLock::~CFileLock()
{
    Release();
}

void CFileLock::Release()
{
    if (m_fd < 0)
        return;
    // The name goes while the lock is still held: a program that opened it
    // before and takes the lock next finds it no longer under that name and
    // opens it anew, as every later one does.
    ::unlink(m_path.constData());
    ::close(m_fd);
    m_fd = -1;
}

CFileLock::Result CFileLock::Take(const QString& path, int waitMs)
{
    Release();
    m_errorCode = 0;
    m_path = QFile::encodeName(path);
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        // Never followed elsewhere, and never waited on if it is no file.
        const int fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (fd < 0) {
            m_errorCode = errno;
            return Result::kFailed;
        }
        struct stat info {
        };
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            m_errorCode = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
            ::close(fd);
            return Result::kFailed;
        }
        struct flock lock {
        };
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) {
            // Held, if the file is still the one of that name: its holder
            // may have let it go and removed it since it was opened.
            struct stat named {
            };
            if (::lstat(m_path.constData(), &named) == 0 && named.st_dev == info.st_dev && named.st_ino == info.st_ino) {
                m_fd = fd;
                return Result::kTaken;
            }
            ::close(fd);
            continue;
        }
        const int error = errno;
        ::close(fd);
        if (error != EAGAIN && error != EACCES && error != EINTR) {
            m_errorCode = error;
            return Result::kFailed;
        }
        if (deadline.hasExpired())
            return Result::kBusy;
        // Another program holds it for the moment of its write.
        QThread::msleep(std::min<qint64>(20, std::max<qint64>(1, deadline.remainingTime())));
    }
}

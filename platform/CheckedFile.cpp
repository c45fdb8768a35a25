#include "platform/CheckedFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/NameWalk.h"
#include "platform/ScopedFd.h"

namespace
{
// The kernel's own file systems: their files call themselves regular, of no
// size, and hold what the kernel knows (another process's environment, the
// system's log), made up as they are read.
bool IsKernelFileSystem(unsigned long type)
{
    switch (type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case EFIVARFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case BINFMTFS_MAGIC:
    case RDTGROUP_SUPER_MAGIC:
    case NSFS_MAGIC:
        return true;
    default:
        return false;
    }
}

// What a descriptor (one that opens nothing will do) leads to, judged:
// errorCode set where it cannot be told.
FileRead Judge(int fd, const struct stat& st, qint64 limit, int& errorCode)
{
    errorCode = 0;
    if (!S_ISREG(st.st_mode))
        return FileRead::NotRegular;
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) {
        errorCode = errno;
        return FileRead::NotOpened;
    }
    if (IsKernelFileSystem(static_cast<unsigned long>(fs.f_type)))
        return FileRead::NotRegular;
    return st.st_size > limit ? FileRead::TooLarge : FileRead::Read;
}

// The name as a descriptor that opens nothing: followed as the kernel follows
// it, or walked (the file the program keeps, or any name below its data
// folder). -1 with errorCode where nothing is there or the way breaks;
// refusedLink where the name is a link that is not followed.
int NameDescriptor(const QString& path, FileLinks links, CNameWalk& walk, int& errorCode, bool& refusedLink)
{
    refusedLink = false;
    errorCode = 0;
    if (links == FileLinks::Any && !IsKeptPath(path)) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
        if (fd < 0)
            errorCode = errno;
        return fd;
    }
    if (!walk.WalkPath(path)) {
        errorCode = walk.Error();
        return -1;
    }
    if (!walk.Exists()) {
        errorCode = ENOENT;
        return -1;
    }
    refusedLink = walk.IsRefusedLink();
    const int fd = ::fcntl(walk.Object(), F_DUPFD_CLOEXEC, 3);
    if (fd < 0)
        errorCode = errno;
    return fd;
}
} // namespace

CCheckedFile::~CCheckedFile()
{
    Close();
}

CCheckedFile::CCheckedFile(CCheckedFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_openError(other.m_openError)
    , m_found(other.m_found)
    , m_path(std::move(other.m_path))
    , m_status(other.m_status)
{
}

CCheckedFile& CCheckedFile::operator=(CCheckedFile&& other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_openError = other.m_openError;
        m_found = other.m_found;
        m_path = std::move(other.m_path);
        m_status = other.m_status;
    }
    return *this;
}

void CCheckedFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

FileRead CCheckedFile::Open(const QString& path, qint64 limit, QString* error, FileLinks links)
{
    Close();
    m_path = path;
    m_openError = 0;
    m_found = false;
    m_status = {};
    const auto failed = [&](int code) {
        m_openError = code;
        if (error)
            *error = qt_error_string(code);
        return FileRead::NotOpened;
    };
    if (path.isEmpty())
        return failed(ENOENT);
    CNameWalk walk;
    int code = 0;
    bool refusedLink = false;
    const ScopedFd named(NameDescriptor(path, links, walk, code, refusedLink));
    if (named.Get() < 0)
        return failed(code);
    m_found = true;
    if (refusedLink)
        return FileRead::NotRegular;
    struct stat checked {};
    if (::fstat(named.Get(), &checked) != 0)
        return failed(errno);
    if (const FileRead kind = Judge(named.Get(), checked, limit, code); kind != FileRead::Read)
        return code ? failed(code) : kind;
    // The one open, of the file that was judged, through its descriptor, by a
    // call that never waits. Where /proc is not there to reach it through,
    // the name is opened again, as it was looked at, and must hold that file.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(("/proc/self/fd/" + QByteArray::number(named.Get())).constData(), flags);
    if (fd < 0 && errno == ENOENT)
        fd = walk.Folder() >= 0 ? ::openat(walk.Folder(), walk.Name().constData(), flags | O_NOFOLLOW)
                                : ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        return failed(errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int code = errno;
        ::close(fd);
        return failed(code);
    }
    // Only the name opened again can lead elsewhere by now.
    if (opened.st_dev != checked.st_dev || opened.st_ino != checked.st_ino) {
        ::close(fd);
        return FileRead::NotRegular;
    }
    // A regular file reads as one from here on, waiting for its disk.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int code = errno;
        ::close(fd);
        return failed(code);
    }
    // Held to the limit as it is now.
    if (opened.st_size > limit) {
        ::close(fd);
        return FileRead::TooLarge;
    }
    m_fd = fd;
    m_status = opened;
    return FileRead::Read;
}

FileRead CCheckedFile::Look(const QString& path, qint64 limit, FileLinks links)
{
    if (path.isEmpty())
        return FileRead::NotOpened;
    CNameWalk walk;
    int code = 0;
    bool refusedLink = false;
    const ScopedFd named(NameDescriptor(path, links, walk, code, refusedLink));
    if (named.Get() < 0)
        return FileRead::NotOpened;
    struct stat checked {};
    if (refusedLink || ::fstat(named.Get(), &checked) != 0)
        return refusedLink ? FileRead::NotRegular : FileRead::NotOpened;
    return Judge(named.Get(), checked, limit, code);
}

QString CCheckedFile::ProcName() const
{
    return m_fd >= 0 ? QStringLiteral("/proc/self/fd/%1").arg(m_fd) : QString();
}

int CCheckedFile::Duplicate() const
{
    if (m_fd < 0)
        return -1;
    const int copy = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 3);
    if (copy >= 0)
        ::lseek(copy, 0, SEEK_SET);
    return copy;
}

bool CCheckedFile::OpenDevice(QFile& file) const
{
    const int copy = Duplicate();
    if (copy < 0)
        return false;
    if (!file.open(copy, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(copy);
        return false;
    }
    return true;
}

QByteArray CCheckedFile::ReadAt(qint64 offset, qint64 length) const
{
    return ReadDescriptorAt(m_fd, offset, length);
}

QByteArray ReadDescriptorAt(int fd, qint64 offset, qint64 length)
{
    QByteArray bytes;
    if (fd < 0 || offset < 0 || length <= 0)
        return bytes;
    bytes.resize(qsizetype(length));
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size_t(length - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    bytes.resize(qsizetype(done));
    return bytes;
}

FileRead CCheckedFile::ReadAll(qint64 limit, QByteArray& bytes) const
{
    bytes.clear();
    if (m_fd < 0)
        return FileRead::NotOpened;
    // The room is taken once, at the size checked; a file that grew since is
    // read on a piece at a time, and held to the limit all the same.
    bytes.reserve(qsizetype(std::min(Size(), limit) + 1));
    char piece[64 * 1024];
    for (;;) {
        // One byte past the limit shows a file that holds more.
        const qint64 left = limit - bytes.size();
        const qint64 want = left >= qint64(sizeof piece) ? qint64(sizeof piece) : left + 1;
        const ssize_t got = ::pread(m_fd, piece, size_t(want), off_t(bytes.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            bytes.clear();
            return FileRead::NotOpened;
        }
        if (got == 0)
            return FileRead::Read;
        bytes.append(piece, qsizetype(got));
        if (bytes.size() > limit) {
            bytes.clear();
            return FileRead::TooLarge;
        }
    }
}

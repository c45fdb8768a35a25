#include "platform/CheckedFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace
{
FileRead Judge(const struct stat& st, qint64 limit)
{
    if (!S_ISREG(st.st_mode))
        return FileRead::NotRegular;
    return st.st_size > limit ? FileRead::TooLarge : FileRead::Read;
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

FileRead CCheckedFile::Open(const QString& path, qint64 limit, QString* error)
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
    const QByteArray name = QFile::encodeName(path);
    // A device named directly is never opened.
    struct stat named {};
    if (::stat(name.constData(), &named) != 0)
        return failed(errno);
    m_found = true;
    if (const FileRead kind = Judge(named, limit); kind != FileRead::Read)
        return kind;
    // The one open: the name may lead to a FIFO or a device by now, which
    // opens at once and is refused below.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int code = errno;
        ::close(fd);
        return failed(code);
    }
    const FileRead kind = Judge(opened, limit);
    // A regular file reads as one from here on, waiting for its disk.
    const int flags = ::fcntl(fd, F_GETFL);
    if (kind == FileRead::Read && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) {
        const int code = errno;
        ::close(fd);
        return failed(code);
    }
    if (kind != FileRead::Read) {
        ::close(fd);
        return kind;
    }
    m_fd = fd;
    m_status = opened;
    return FileRead::Read;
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

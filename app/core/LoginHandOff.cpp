#include "app/core/LoginHandOff.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/LocalPath.h"

namespace
{
const qsizetype kMaxBytes = 4096;

// The password passes through this buffer: it is wiped when the buffer goes.
class Buffer
{
public:
    ~Buffer()
    {
        volatile char* p = m_bytes;
        for (qsizetype i = 0; i < qsizetype(sizeof m_bytes); ++i)
            p[i] = 0;
    }
    char m_bytes[kMaxBytes + 1];
    qsizetype m_size = 0;
};

QString Line(const char* begin, const char* end)
{
    if (end > begin && end[-1] == '\r')
        --end;
    return QString::fromUtf8(begin, end - begin);
}
}

bool ReadLoginHandOff(int fd, int timeoutMs, QString& name, QString& password)
{
    name.clear();
    password.clear();
    if (fd < 0 || isatty(fd))
        return false;
    Buffer buffer;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        pollfd poller = { fd, POLLIN, 0 };
        const int ready = poll(&poller, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t got = read(fd, buffer.m_bytes + buffer.m_size, size_t(kMaxBytes + 1 - buffer.m_size));
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        buffer.m_size += got;
        if (buffer.m_size > kMaxBytes)
            return false;
    }
    const char* begin = buffer.m_bytes;
    const char* end = begin + buffer.m_size;
    const char* newline = static_cast<const char*>(std::memchr(begin, '\n', size_t(end - begin)));
    if (!newline)
        return false;
    const char* second = newline + 1;
    const char* secondEnd = static_cast<const char*>(std::memchr(second, '\n', size_t(end - second)));
    if (secondEnd && secondEnd + 1 != end)
        return false;
    name = Line(begin, newline);
    password = Line(second, secondEnd ? secondEnd : end);
    if (name.isEmpty()) {
        password.clear();
        return false;
    }
    return true;
}

bool LeaveQuickPrintReason(const QString& text)
{
    const QByteArray path = qgetenv(kQuickPrintVariable).isEmpty() ? QByteArray() : qgetenv(kQuickPrintReasonVariable);
    if (path.isEmpty())
        return false;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Cut on a character, never inside one.
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > kQuickPrintReasonBytes)
        bytes = text.left(kQuickPrintReasonBytes / 4).toUtf8();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    const bool closed = ::close(fd) == 0;
    return closed && done == bytes.size();
}

QString TakeQuickPrintReason(const QString& path)
{
    QByteArray bytes;
    if (path.isEmpty() || ReadRegularFile(path, kQuickPrintReasonBytes, bytes) != FileRead::Read)
        return QString();
    return QString::fromUtf8(bytes).trimmed();
}

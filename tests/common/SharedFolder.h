#pragma once

// What another user who may write a shared folder can put there: links and
// FIFOs of their own. Files of another user need root; a plain user's user
// namespace maps its own number only (without newuidmap), so a plain user's
// run skips those cases and says why.
#include <QFile>
#include <QString>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

// Numbers of users and groups that no account here has.
inline constexpr uid_t kOtherUser = 64102;
inline constexpr gid_t kOtherGroup = 64102;

inline bool CanMakeOthersFiles()
{
    return ::geteuid() == 0;
}

inline const char* OthersFilesSkipReason()
{
    return "another user's files need root here: without newuidmap a plain user's user namespace maps only the user's own number";
}

// A link at path to target, owned by the other user (root only).
inline bool MakeOthersLink(const QString& target, const QString& path, uid_t owner = kOtherUser)
{
    const QByteArray name = QFile::encodeName(path);
    return ::symlink(QFile::encodeName(target).constData(), name.constData()) == 0
        && ::lchown(name.constData(), owner, kOtherGroup) == 0;
}

// A writer waiting on a FIFO: it goes on only when something opens the FIFO
// for reading. Whether anything did so before Release shows whether the
// FIFO was ever opened.
class CWaitingFifoWriter
{
public:
    explicit CWaitingFifoWriter(const QString& fifo)
        : m_fifo(QFile::encodeName(fifo))
        , m_inode(::open(m_fifo.constData(), O_PATH | O_CLOEXEC))
    {
        m_thread = std::thread([this] {
            m_task = ::gettid();
            const int fd = ::open(m_fifo.constData(), O_WRONLY | O_CLOEXEC);
            if (!m_releasing)
                m_openedByOthers = true;
            if (fd >= 0)
                ::close(fd);
        });
    }
    // Whether the writer waits in its open by now (the kernel names the call
    // a task is in), so that an open for reading from now on releases it.
    bool Waits() const
    {
        const pid_t task = m_task;
        if (task == 0)
            return false;
        QFile syscall(QStringLiteral("/proc/self/task/%1/syscall").arg(task));
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!syscall.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray number = syscall.readAll().split(' ').value(0).trimmed();
        // Asleep in the open: its state follows the name in brackets.
        const QByteArray status = stat.readAll();
        const qsizetype name = status.lastIndexOf(')');
        const bool asleep = name > 0 && status.mid(name + 2, 1) == "S";
        return asleep && (number == QByteArray::number(SYS_openat) || number == QByteArray::number(SYS_open));
    }
    ~CWaitingFifoWriter()
    {
        Release();
        if (m_inode >= 0)
            ::close(m_inode);
    }
    CWaitingFifoWriter(const CWaitingFifoWriter&) = delete;
    CWaitingFifoWriter& operator=(const CWaitingFifoWriter&) = delete;

    // Opens the FIFO for reading itself (whatever name it has by now), so
    // that the writer ends: whether anything had opened it before.
    bool Release()
    {
        if (m_thread.joinable()) {
            m_releasing = true;
            const QByteArray inode = "/proc/self/fd/" + QByteArray::number(m_inode);
            const int fd = ::open(inode.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            m_thread.join();
            if (fd >= 0)
                ::close(fd);
        }
        return m_openedByOthers;
    }

private:
    QByteArray m_fifo;
    // The FIFO itself, whatever name it comes to have.
    int m_inode = -1;
    std::atomic<bool> m_releasing { false };
    std::atomic<bool> m_openedByOthers { false };
    std::atomic<pid_t> m_task { 0 };
    std::thread m_thread;
};

// A lock shared by programs on a lock file: taken by one at a time, waited
// for while another holds it, and free again the moment its holder ends,
// however it ends, also where a program was killed while it took it (an
// empty lock file) or a lock file of an earlier build is left.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FileLock.h"

namespace
{
// A process that takes the lock the way the program does (an open file's
// lock) and tells the test when it holds it; -1 where it could not start.
pid_t HolderOf(const QByteArray& path)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        struct flock lock {
        };
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const char held = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 'y' : 'n';
        [[maybe_unused]] const ssize_t told = ::write(ready[1], &held, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char held = 'n';
    const bool told = child > 0 && ::read(ready[0], &held, 1) == 1;
    ::close(ready[0]);
    if (!told || held != 'y') {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        return -1;
    }
    return child;
}
} // namespace

TEST(FileLockTest, OneHolderAtATimeAndFreeOnceTheHolderIsKilled)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("counters.lock"));

    const pid_t holder = HolderOf(QFile::encodeName(path));
    ASSERT_GT(holder, 0);
    CFileLock waiting;
    EXPECT_EQ(waiting.Take(path, 50), CFileLock::Result::kBusy);
    EXPECT_FALSE(waiting.IsTaken());
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(waiting.Take(path, 0), CFileLock::Result::kTaken);

    // Within one program as between two: a second taker waits for the first.
    CFileLock second;
    EXPECT_EQ(second.Take(path, 0), CFileLock::Result::kBusy);
    waiting.Release();
    EXPECT_EQ(second.Take(path, 0), CFileLock::Result::kTaken);
    second.Release();
    EXPECT_FALSE(QFile::exists(path)) << "the last holder removes its lock file";
}

TEST(FileLockTest, WhatAKilledProgramLeftNeverBlocksAndNoOtherFileIsTaken)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* what;
        QByteArray contents; // of a plain lock file left behind, or none
        CFileLock::Result result;
    } cases[] = {
        { "an empty file: killed while it took the lock", QByteArray(), CFileLock::Result::kTaken },
        { "a dead program's number and name", QByteArray("2147483646\nquorvane\nhost\n"), CFileLock::Result::kTaken },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("left.lock"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.contents);
        file.close();
        CFileLock lock;
        EXPECT_EQ(lock.Take(path, 0), c.result);
    }

    // A lock name that is a link, a folder or a FIFO is refused at once.
    const QString target = dir.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QFile(target).open(QIODevice::WriteOnly));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(dir.filePath(QStringLiteral("link.lock"))).constData()), 0);
    ASSERT_EQ(::mkdir(QFile::encodeName(dir.filePath(QStringLiteral("folder.lock"))).constData(), 0700), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.lock"))).constData(), 0600), 0);
    for (const char* name : { "link.lock", "folder.lock", "fifo.lock" }) {
        SCOPED_TRACE(name);
        CFileLock lock;
        EXPECT_EQ(lock.Take(dir.filePath(QLatin1String(name)), 0), CFileLock::Result::kFailed);
        EXPECT_NE(lock.ErrorCode(), 0);
    }
}

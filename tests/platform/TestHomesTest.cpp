// The tests' own homes: a killed test program's home goes with the next test
// program's start; a running one's, or one still being made, stays.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/common/PrivateHome.h"

TEST(TestHomesTest, OnlyTheHomesOfKilledTestProgramsAreRemoved)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QDir folder(base.path());
    for (const char* name : { "qvt-killed", "qvt-running", "qvt-being-made", "other-killed" }) {
        ASSERT_TRUE(folder.mkpath(QStringLiteral("%1/home/.config").arg(QLatin1String(name))));
        if (QByteArray(name) != "qvt-being-made") {
            QFile lock(folder.filePath(QStringLiteral("%1/lock").arg(QLatin1String(name))));
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        }
    }
    // A killed program's home whose folders a test had made read-only.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.filePath(QStringLiteral("qvt-killed/home"))).constData(), 0500), 0);
    // The running program holds its lock.
    const int held = ::open(QFile::encodeName(folder.filePath(QStringLiteral("qvt-running/lock"))).constData(),
        O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock lock {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);

    RemoveKilledTestHomes(base.path());
    ::close(held);

    EXPECT_FALSE(folder.exists(QStringLiteral("qvt-killed")));
    EXPECT_TRUE(folder.exists(QStringLiteral("qvt-running/home")));
    EXPECT_TRUE(folder.exists(QStringLiteral("qvt-being-made/home")));
    EXPECT_TRUE(folder.exists(QStringLiteral("other-killed/home")));
}

// The folders a program keeps for itself while it runs, each marked by a lock
// file it holds: a later program's sweep removes what a killed program left,
// also a folder it was killed in before its lock was there, and nothing that
// a live program holds or is making at that moment. (A program killed while
// it removed its folder, after its lock, leaves the same as one killed before
// its lock was there.)
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FolderLock.h"
#include "tests/common/TestSupport.h"

namespace
{
constexpr char kPrefix[] = "quorvane-test-run-";
constexpr char kLock[] = "lock";

// Sets the folder's time of change that far back, as a folder left that long
// ago shows it.
bool AgeBy(const QString& folder, qint64 seconds)
{
    const timespec then { time_t(QDateTime::currentSecsSinceEpoch() - seconds), 0 };
    const timespec times[2] { then, then };
    return ::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0) == 0;
}
} // namespace

TEST(FolderLockTest, TheSweepRemovesWhatKilledProgramsLeftAndNothingElse)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    std::vector<int> held;
    const auto made = [&](const char* name) {
        const QString path = base.filePath(QLatin1String(kPrefix) + QLatin1String(name));
        EXPECT_TRUE(QDir().mkdir(path));
        WriteFileBytes(path, QStringLiteral("left"), "what its reader left");
        return path;
    };
    const qint64 longAgo = FolderLock::kUnmadeAgeSeconds + 60;
    const struct {
        const char* what;
        std::function<QString()> make;
        bool removed;
    } cases[] = {
        { "a live program's, its lock held",
            [&] {
                const QString path = made("live");
                held.push_back(FolderLock::Take(path, kLock));
                EXPECT_GE(held.back(), 0);
                return path;
            },
            false },
        { "a killed program's, its lock free",
            [&] {
                const QString path = made("killed");
                ::close(FolderLock::Take(path, kLock));
                return path;
            },
            true },
        { "one its maker is making now, its lock not yet there", [&] { return made("making"); }, false },
        { "one its maker was killed in before its lock was there, long ago",
            [&] {
                const QString path = made("killed-unmade");
                WriteFileBytes(path, QStringLiteral("lock-AbC123"), QByteArray());
                EXPECT_TRUE(AgeBy(path, longAgo));
                return path;
            },
            true },
        { "another program's of another name, long ago",
            [&] {
                const QString path = base.filePath(QStringLiteral("another-run-folder"));
                EXPECT_TRUE(QDir().mkdir(path));
                EXPECT_TRUE(AgeBy(path, longAgo));
                return path;
            },
            false },
    };
    QList<QPair<QString, bool>> folders;
    for (const auto& c : cases)
        folders.append({ c.make(), c.removed });
    FolderLock::RemoveLeft(base.path(), QLatin1String(kPrefix), kLock);
    for (qsizetype i = 0; i < folders.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(QFileInfo::exists(folders[i].first), !folders[i].second);
    }
    for (const int fd : held)
        ::close(fd);
}

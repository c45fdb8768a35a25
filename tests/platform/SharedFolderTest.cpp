// Files in a folder that others may write: a link is followed only where the
// user may trust it, a special file put under a name is never opened, and a
// temporary file that a killed writer left goes once it is old and unheld.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/CheckedFile.h"
#include "platform/LocalPath.h"
#include "platform/NameWalk.h"
#include "tests/common/SharedFolder.h"
#include "tests/common/TestSupport.h"

namespace
{
mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

bool SetMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

bool SetOwner(const QString& path, uid_t owner)
{
    return ::lchown(QFile::encodeName(path).constData(), owner, kOtherGroup) == 0;
}

// Sets a file's time of change back by that many seconds.
bool MakeOld(const QString& path, qint64 seconds)
{
    struct timespec times[2] {};
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - time_t(seconds);
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}
} // namespace

// A link in a folder is read and written through only where the user may
// trust it: the user's own, or one its maker put in a folder only they may
// write. Any other is no file to read, and a write replaces the link itself,
// never the file it leads to.
TEST(SharedFolder, OnlyLinksTheUserMayTrustAreFollowed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString own = WriteFileBytes(dir.path(), QStringLiteral("own.sns"), "the user's own");
    ASSERT_TRUE(SetMode(own, 0600));
    const QString shared = dir.filePath(QStringLiteral("shared"));
    const QString theirs = dir.filePath(QStringLiteral("theirs"));
    ASSERT_TRUE(QDir().mkpath(shared) && QDir().mkpath(theirs));
    ASSERT_TRUE(SetMode(shared, 0777));
    enum Owner { kUser, kOther };
    const struct {
        const char* what;
        Owner owner;
        QString folder;
        mode_t folderMode;
        Owner folderOwner;
        bool followed;
    } cases[] = {
        { "the user's own link in a shared folder", kUser, shared, 0777, kUser, true },
        { "another user's link in a shared folder", kOther, shared, 0777, kUser, false },
        { "another user's link in a shared sticky folder", kOther, shared, 01777, kUser, false },
        { "another user's link in their own folder", kOther, theirs, 0755, kOther, true },
        { "another user's link in their folder that a group writes", kOther, theirs, 0775, kOther, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.owner == kOther || c.folderOwner == kOther) && !CanMakeOthersFiles()) {
            std::printf("skipped: %s (%s)\n", c.what, OthersFilesSkipReason());
            continue;
        }
        ASSERT_TRUE(WriteFileAtomically(own, "the user's own"));
        ASSERT_TRUE(SetMode(c.folder, c.folderMode));
        if (c.folderOwner == kOther) {
            ASSERT_TRUE(SetOwner(c.folder, kOtherUser));
        }
        const QString link = c.folder + QStringLiteral("/Quorvane.sns");
        QFile::remove(link);
        ASSERT_TRUE(c.owner == kOther ? MakeOthersLink(own, link) : QFile::link(own, link));

        QByteArray bytes;
        EXPECT_EQ(ReadRegularFile(link, 1000, bytes, nullptr, FileLinks::Own),
            c.followed ? FileRead::Read : FileRead::NotRegular);
        EXPECT_EQ(bytes, c.followed ? QByteArray("the user's own") : QByteArray());
        // A file named from outside is followed as the operator named it.
        EXPECT_EQ(ReadRegularFile(link, 1000, bytes), FileRead::Read);

        QString error;
        ASSERT_TRUE(WriteFileAtomically(link, "the store", &error)) << error.toStdString();
        EXPECT_EQ(QFileInfo(link).isSymLink(), c.followed);
        EXPECT_EQ(ReadFileBytes(own), c.followed ? QByteArray("the store") : QByteArray("the user's own"));
        EXPECT_EQ(ReadFileBytes(link), QByteArray("the store"));
        EXPECT_EQ(ModeOf(own) & 07777, mode_t(0600));
        QFile::remove(link);
        if (c.folderOwner == kOther) {
            ASSERT_EQ(::chown(QFile::encodeName(c.folder).constData(), ::geteuid(), ::getegid()), 0);
        }
    }

    // A folder on the way of a name below the folder walked from is a link
    // of the same kind: another user's leads nowhere.
    if (!CanMakeOthersFiles())
        GTEST_SKIP() << OthersFilesSkipReason();
    ASSERT_TRUE(SetMode(shared, 0777));
    ASSERT_TRUE(MakeOthersLink(dir.path(), shared + QStringLiteral("/Samples")));
    CNameWalk walk;
    EXPECT_FALSE(walk.Walk(QFile::encodeName(shared), "Samples/own.sns"));
    EXPECT_EQ(walk.Error(), ELOOP);
    ASSERT_TRUE(QFile::link(dir.path(), shared + QStringLiteral("/Mine")));
    ASSERT_TRUE(walk.Walk(QFile::encodeName(shared), "Mine/own.sns"));
    ASSERT_TRUE(walk.Exists());
    struct stat ownStatus {};
    ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &ownStatus), 0);
    EXPECT_EQ(walk.Status().st_ino, ownStatus.st_ino);
}

// A name swapped between a file and a FIFO, a link to a device and (as
// root) a device, as fast as a loop can, beside opens of it: each open reads
// the file or refuses, none reads a device's bytes, and none ever opens the
// FIFO, on which a writer waits that any open for reading would release.
TEST(SharedFolder, AFifoOrDeviceSwappedInIsNeverOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = WriteFileBytes(dir.path(), QStringLiteral("Quorvane.sns"), "the store");
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString deviceLink = dir.filePath(QStringLiteral("to-zero"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), deviceLink));
    QList<QByteArray> others { QFile::encodeName(fifo), QFile::encodeName(deviceLink) };
    const QByteArray device = QFile::encodeName(dir.filePath(QStringLiteral("zero")));
    if (::mknod(device.constData(), S_IFCHR | 0666, ::makedev(1, 5)) == 0)
        others << device;
    else
        std::printf("a device of its own is left out: %s\n", std::strerror(errno));
    CWaitingFifoWriter writer(fifo);
    ASSERT_TRUE(PollUntil([&] { return writer.Waits(); }));

    std::atomic<bool> stop { false };
    std::atomic<int> swaps { 0 };
    std::thread swapper([&] {
        const QByteArray file = QFile::encodeName(name);
        while (!stop) {
            for (const QByteArray& other : others)
                for (int i = 0; i < 2; ++i)
                    ::renameat2(AT_FDCWD, file.constData(), AT_FDCWD, other.constData(), RENAME_EXCHANGE);
            ++swaps;
        }
    });
    int read = 0;
    for (int i = 0; i < 4000 || swaps < 100; ++i) {
        for (const FileLinks links : { FileLinks::Any, FileLinks::Own }) {
            QByteArray bytes;
            const FileRead result = ReadRegularFile(name, 1000, bytes, nullptr, links);
            ASSERT_TRUE(result == FileRead::NotRegular || (result == FileRead::Read && bytes == "the store"))
                << int(result) << " " << bytes.toHex().constData();
            read += result == FileRead::Read;
        }
    }
    stop = true;
    swapper.join();
    EXPECT_GT(read, 0);
    EXPECT_FALSE(writer.Release()) << "the FIFO was opened";
}

// What a writer killed before its rename left goes, once it is old and no
// writer holds it; a file being written, one another user made, a link and a
// file of another name stay.
TEST(SharedFolder, TemporariesThatKilledWritersLeftAreRemoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray store = "Quorvane.sns";
    const auto temporary = [&](const char* mark) {
        const QString path = dir.filePath(QString::fromLatin1(store + '.' + mark + ".tmp"));
        WriteFileBytes(dir.path(), QFileInfo(path).fileName(), "half");
        return path;
    };
    const qint64 old = kLeftTemporaryAgeSeconds + 60;
    const QString left = temporary("0000abcd");
    ASSERT_TRUE(MakeOld(left, old));
    const QString fresh = temporary("0000beef");
    const QString otherName = dir.filePath(QStringLiteral("Stock.ovk.12345678.txt"));
    WriteFileBytes(dir.path(), QFileInfo(otherName).fileName(), "x");
    ASSERT_TRUE(MakeOld(otherName, old));
    const QString linkLike = dir.filePath(QStringLiteral("Quorvane.sns.0000cafe.tmp"));
    ASSERT_TRUE(QFile::link(left, linkLike));
    ASSERT_TRUE(MakeOld(linkLike, old));
    // A writer that is still at work holds its file, however old it looks.
    CAtomicFile writing;
    ASSERT_TRUE(writing.Open(dir.filePath(QString::fromLatin1(store))));
    ASSERT_TRUE(writing.Write("half", 4));
    QString held;
    for (const QString& entry : QDir(dir.path()).entryList(QDir::Files | QDir::System))
        if (CAtomicFile::IsTemporaryName(QFile::encodeName(entry), store) && !QFileInfo(dir.filePath(entry)).isSymLink()
            && dir.filePath(entry) != left && dir.filePath(entry) != fresh)
            held = dir.filePath(entry);
    ASSERT_FALSE(held.isEmpty());
    ASSERT_TRUE(MakeOld(held, old));
    QString others;
    if (CanMakeOthersFiles()) {
        others = temporary("0000f00d");
        ASSERT_TRUE(SetOwner(others, kOtherUser));
        ASSERT_TRUE(MakeOld(others, old));
    }

    EXPECT_EQ(RemoveLeftTemporaries(dir.path(), QStringLiteral("Stock.ovk")), 0) << "another file's only";
    EXPECT_EQ(RemoveLeftTemporaries(dir.path(), QString::fromLatin1(store)), 1);
    EXPECT_FALSE(QFileInfo::exists(left));
    for (const QString& stays : { fresh, otherName, held })
        EXPECT_TRUE(QFileInfo::exists(stays)) << stays.toStdString();
    EXPECT_TRUE(QFileInfo(linkLike).isSymLink());
    if (!others.isEmpty()) {
        EXPECT_TRUE(QFileInfo::exists(others));
    }
    ASSERT_TRUE(writing.Commit());
    EXPECT_EQ(ReadFileBytes(dir.filePath(QString::fromLatin1(store))), QByteArray("half"));
    EXPECT_FALSE(QFileInfo::exists(held));
}

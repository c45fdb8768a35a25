#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/stat.h>

#include "platform/LocalPath.h"
#include "tests/common/TestSupport.h"

// The failed write names the system's reason, as the failing call gave it,
// also where the disk took part of the bytes first.
TEST(LocalPath, AWriteTheDiskRefusesKeepsTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Stock2.ovk"));
    ASSERT_TRUE(WriteFileAtomically(path, "old contents"));
    for (qint64 room : { 0, 100 }) {
        SCOPED_TRACE(room);
        QString error;
        {
            FullDisk full(room);
            EXPECT_FALSE(WriteFileAtomically(path, QByteArray(4096, 'x'), &error));
        }
        EXPECT_EQ(error, SystemErrorText(EFBIG));
        EXPECT_EQ(ReadFileBytes(path), QByteArray("old contents"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("Stock2.ovk") });
    }

    // A folder that a plain file stands in for holds nothing.
    QString error;
    EXPECT_FALSE(WriteFileAtomically(path + QStringLiteral("/inside"), "x", &error));
    EXPECT_EQ(error, SystemErrorText(ENOTDIR));

    SmallDisk disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "no small disk can be mounted here (" << disk.Reason().toStdString() << ")";
    const QString onDisk = disk.Path() + QStringLiteral("/Stock2.ovk");
    ASSERT_TRUE(WriteFileAtomically(onDisk, "old contents"));
    ASSERT_TRUE(disk.Fill(8192));
    EXPECT_FALSE(WriteFileAtomically(onDisk, QByteArray(64 * 1024, 'x'), &error));
    EXPECT_EQ(error, SystemErrorText(ENOSPC));
    EXPECT_EQ(ReadFileBytes(onDisk), QByteArray("old contents"));
    EXPECT_EQ(QDir(disk.Path()).entryList(QDir::Files), QStringList { QStringLiteral("Stock2.ovk") });
}

TEST(LocalPath, AWriteReplacesTheFileBehindALinkAndKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("styles.cbs"));
    const QString link = dir.filePath(QStringLiteral("link.cbs"));
    ASSERT_TRUE(WriteFileAtomically(file, "old"));
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(QFile::link(file, link));
    ASSERT_TRUE(WriteFileAtomically(link, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadFileBytes(file), QByteArray("new"));
    // Owner, group and others; the "user" flags repeat them for whoever runs the test.
    const QFile::Permissions modeBits(0x7077);
    EXPECT_EQ(QFileInfo(file).permissions() & modeBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

// Files written for a sync batch are each renamed into place once whole, as
// any file is; one still open when the batch syncs completes later all the
// same, and one never completed leaves nothing behind.
TEST(LocalPath, FilesOfASyncBatchAppearWholeUnderTheirNames)
{
    QTemporaryDir dir(MemoryFolderTemplate(QStringLiteral("batch")));
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("run.prn"));
    const QString second = dir.filePath(QStringLiteral("run(1).prn"));
    ASSERT_TRUE(WriteFileAtomically(first, "old"));
    CSyncBatch batch;
    {
        CAtomicFile file;
        ASSERT_TRUE(file.Open(first, 07777, &batch));
        ASSERT_TRUE(file.Write("^XA", 3));
        EXPECT_EQ(ReadFileBytes(first), QByteArray("old")) << "the old file stands until the new one is whole";
        ASSERT_TRUE(file.Write("^XZ", 3));
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(ReadFileBytes(first), QByteArray("^XA^XZ"));
    }
    CAtomicFile late;
    ASSERT_TRUE(late.Open(second, 07777, &batch));
    ASSERT_TRUE(late.Write("^XA^XZ", 6));
    {
        CAtomicFile dropped;
        ASSERT_TRUE(dropped.Open(dir.filePath(QStringLiteral("run(2).prn")), 07777, &batch));
        ASSERT_TRUE(dropped.Write("^XA", 3));
    }
    QString error;
    EXPECT_TRUE(batch.Sync(nullptr, &error)) << error.toStdString();
    ASSERT_TRUE(late.Commit());
    EXPECT_EQ(ReadFileBytes(second), QByteArray("^XA^XZ"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList { QStringLiteral("run(1).prn"), QStringLiteral("run.prn") }));
    EXPECT_TRUE(batch.IsEmpty());
}

TEST(LocalPath, ReadAtMostStopsOneByteBeyondTheLimit)
{
    // Sizes around the limit and across the reading pieces (64 KB).
    const qint64 limit = 100000;
    for (qint64 size : { qint64(0), qint64(1), qint64(65536), limit - 1, limit, limit + 1, 3 * limit }) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, '\0');
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char('a' + i % 26);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f"));
        ASSERT_TRUE(WriteFileAtomically(path, bytes));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(ReadAtMost(file, limit), bytes.left(qMin(size, limit + 1)));
    }
}

// Only what a disk holds counts as a file, whether it is only judged or
// opened to be read: the kernel's own files call themselves regular (a link to
// /proc/kmsg would take the system's log), and a FIFO, a device or a folder is
// none.
TEST(LocalPath, ADiskFileIsARegularFileThatNoKernelFileSystemMakesUp)
{
    QTemporaryDir dir;
    const QString file = WriteFileBytes(dir.path(), QStringLiteral("file.txt"), "text");
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString toFile = dir.filePath(QStringLiteral("to-file"));
    const QString toKernel = dir.filePath(QStringLiteral("to-environment"));
    ASSERT_TRUE(QFile::link(file, toFile));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/environ"), toKernel));
    const QString toLog = dir.filePath(QStringLiteral("to-log"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/kmsg"), toLog));
    const struct {
        QString path;
        bool disk;
    } cases[] = {
        { file, true },
        { toFile, true },
        { QStringLiteral("/proc/self/environ"), false },
        { toKernel, false },
        { toLog, false },
        { QStringLiteral("/proc/self/status"), false },
        { QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"), false },
        { fifo, false },
        { QStringLiteral("/dev/null"), false },
        { dir.path(), false },
        { dir.filePath(QStringLiteral("missing")), false },
        { QString(), false },
    };
    for (const auto& c : cases) {
        // A file of /sys that this kernel does not have proves nothing.
        if (c.path.startsWith(QLatin1String("/sys/")) && !QFileInfo::exists(c.path))
            continue;
        EXPECT_EQ(IsDiskFile(c.path), c.disk) << c.path.toStdString();
        CCheckedFile file;
        EXPECT_EQ(file.Open(c.path) == FileRead::Read, c.disk) << c.path.toStdString();
    }
}

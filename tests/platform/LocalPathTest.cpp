#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/LocalPath.h"
#include "tests/common/TestSupport.h"

TEST(LocalPath, AWriteTheDiskRefusesKeepsTheOldFile)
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
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(ReadFileBytes(path), QByteArray("old contents"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("Stock2.ovk") });
    }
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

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

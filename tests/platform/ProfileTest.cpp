#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/LocalPath.h"
#include "platform/Profile.h"
#include "tests/common/TestSupport.h"

namespace
{
class ProfileTest : public ::testing::Test
{
protected:
    void SetUp() override { QFile::remove(Profile::FilePath(QStringLiteral("Quorvane"))); }
    void TearDown() override { QFile::remove(Profile::FilePath(QStringLiteral("Quorvane"))); }
    static QStringList ConfigFiles()
    {
        QStringList files = QDir(Profile::ConfigFolder()).entryList(QDir::Files | QDir::Hidden);
        files.removeAll(QStringLiteral("Admin.ini"));
        return files;
    }
};
}

TEST_F(ProfileTest, ExitWritesReachTheFileAllAtOnceOrNotAtAll)
{
    ASSERT_TRUE(Profile::BeginBatch());
    for (int i = 0; i < 50; ++i)
        Profile::WriteInt(QStringLiteral("grid"), QStringLiteral("Key%1").arg(i), i);
    Profile::WriteString(QStringLiteral("paper"), QStringLiteral("LastPaper"), QStringLiteral("Crates, 62 x 29"));
    // Reads inside the batch see its writes; the file does not have them yet.
    EXPECT_EQ(Profile::GetInt(QStringLiteral("grid"), QStringLiteral("Key7"), -1), 7);
    EXPECT_FALSE(QFile::exists(Profile::FilePath(QStringLiteral("Quorvane"))));
    ASSERT_TRUE(Profile::CommitBatch());
    EXPECT_EQ(Profile::GetInt(QStringLiteral("grid"), QStringLiteral("Key49"), -1), 49);
    EXPECT_EQ(Profile::GetString(QStringLiteral("paper"), QStringLiteral("LastPaper")), QStringLiteral("Crates, 62 x 29"));
    const QByteArray written = ReadFileBytes(Profile::FilePath(QStringLiteral("Quorvane")));

    // On a full disk nothing of the next exit's writes is there, and the
    // caller is told.
    for (qint64 room : { 0, 200 }) {
        SCOPED_TRACE(room);
        ASSERT_TRUE(Profile::BeginBatch());
        for (int i = 0; i < 50; ++i)
            Profile::WriteInt(QStringLiteral("grid"), QStringLiteral("Key%1").arg(i), 100 + i);
        QString error;
        {
            FullDisk full(room);
            EXPECT_FALSE(Profile::CommitBatch(&error));
        }
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(ReadFileBytes(Profile::FilePath(QStringLiteral("Quorvane"))), written);
        EXPECT_EQ(ConfigFiles(), QStringList { QStringLiteral("Quorvane.ini") });
    }

    // A single write that the disk refuses leaves the file too.
    {
        FullDisk full(0);
        Profile::WriteInt(QStringLiteral("grid"), QStringLiteral("Key1"), 1000);
    }
    EXPECT_EQ(ReadFileBytes(Profile::FilePath(QStringLiteral("Quorvane"))), written);
    EXPECT_EQ(Profile::GetInt(QStringLiteral("grid"), QStringLiteral("Key1"), -1), 1);
}

TEST_F(ProfileTest, CopiesThatAKilledProgramLeftAreRemoved)
{
    Profile::WriteInt(QStringLiteral("grid"), QStringLiteral("Key"), 1);
    // A program that no longer runs, and one that does (process 1).
    const QString folder = Profile::ConfigFolder() + QLatin1Char('/');
    for (const char* name : { ".Quorvane.ini.2147483646.3.tmp", ".Quorvane.ini.2147483646.3.tmp.lock",
             ".Quorvane.ini.2147483646.4.tmp.Xy12Ab", ".Quorvane.ini.1.1.tmp" })
        ASSERT_TRUE(WriteFileAtomically(folder + QLatin1String(name), "left"));
    Profile::WriteInt(QStringLiteral("grid"), QStringLiteral("Key"), 2);
    EXPECT_EQ(ConfigFiles(), (QStringList { QStringLiteral(".Quorvane.ini.1.1.tmp"), QStringLiteral("Quorvane.ini") }));
    QFile::remove(folder + QStringLiteral(".Quorvane.ini.1.1.tmp"));
    EXPECT_EQ(Profile::GetInt(QStringLiteral("grid"), QStringLiteral("Key"), -1), 2);
}

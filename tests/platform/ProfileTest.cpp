#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cerrno>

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
        EXPECT_EQ(error, SystemErrorText(EFBIG));
        EXPECT_EQ(ReadFileBytes(Profile::FilePath(QStringLiteral("Quorvane"))), written);
        EXPECT_EQ(ConfigFiles(), QStringList { QStringLiteral("Quorvane.ini") });
    }

    // A batch that cannot even begin: its writes are dropped, and its commit
    // says why as a failed commit does.
    {
        FullDisk full(0);
        QString error;
        EXPECT_FALSE(Profile::BeginBatch(&error));
        EXPECT_EQ(error, SystemErrorText(EFBIG));
        Profile::WriteInt(QStringLiteral("grid"), QStringLiteral("Key1"), 1000);
        EXPECT_FALSE(Profile::BeginBatch());
        error.clear();
        EXPECT_FALSE(Profile::CommitBatch(&error));
        EXPECT_EQ(error, SystemErrorText(EFBIG));
    }
    EXPECT_EQ(ReadFileBytes(Profile::FilePath(QStringLiteral("Quorvane"))), written);
    EXPECT_EQ(ConfigFiles(), QStringList { QStringLiteral("Quorvane.ini") });
    ASSERT_TRUE(Profile::BeginBatch()) << "the next batch begins afresh";
    ASSERT_TRUE(Profile::CommitBatch());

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

namespace
{
// Writes a settings file as an operator would by hand, and puts back what was
// there before.
class HandEditedFile
{
public:
    explicit HandEditedFile(const QString& program) : m_path(Profile::FilePath(program))
    {
        QFile old(m_path);
        m_existed = old.open(QIODevice::ReadOnly);
        m_old = old.readAll();
    }
    ~HandEditedFile()
    {
        if (m_existed)
            WriteFileAtomically(m_path, m_old);
        else
            QFile::remove(m_path);
    }
    void Write(const QByteArray& text) { ASSERT_TRUE(WriteFileAtomically(m_path, text)); }

private:
    QString m_path;
    QByteArray m_old;
    bool m_existed = false;
};
}

TEST_F(ProfileTest, SubsectionsAndKeysBesideThemAreFoundInAnyOrder)
{
    HandEditedFile admin(QStringLiteral("Admin"));
    admin.Write("[Stations]\nzone=North\n[Stations\\Pack1]\nprinter=Left\n[Stations\\Pack2]\nprinter=Right\n"
                "[Stations\\Pack2\\Spare]\nprinter=Back\n");
    // The subsections asked for first, with nothing read before.
    EXPECT_EQ(Profile::AdminSubSections(QStringLiteral("Stations")),
              QStringList({ QStringLiteral("Pack1"), QStringLiteral("Pack2") }));
    EXPECT_EQ(Profile::AdminSubSections(QStringLiteral("Stations\\Pack2")), QStringList { QStringLiteral("Spare") });
    EXPECT_TRUE(Profile::AdminSubSections(QStringLiteral("Stations\\Pack1")).isEmpty());
    // A key of the section whose subsections sort before it.
    EXPECT_EQ(Profile::GetAdminString(QStringLiteral("Stations"), QStringLiteral("zone")), QStringLiteral("North"));
    EXPECT_EQ(Profile::GetAdminString(QStringLiteral("Stations\\Pack2"), QStringLiteral("printer")),
              QStringLiteral("Right"));

    HandEditedFile own(QStringLiteral("Quorvane"));
    own.Write("[Grid]\nstep=25\n[Grid\\Colors]\nline=grey\n");
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Grid"), QStringLiteral("step"), 0), 25);
    EXPECT_TRUE(Profile::HasKey(QStringLiteral("Grid"), QStringLiteral("step")));
}

TEST_F(ProfileTest, UnquotedValuesWithCommasReadAsWritten)
{
    HandEditedFile own(QStringLiteral("Quorvane"));
    own.Write("[Text]\nspaced=a, b\ntight=a,b ,c\nquoted=\"x, y\"\ncomment=red, green ; the usual\n"
              "mixed=a, \"b, c\"\nplain=single\n");
    const auto read = [](const char* key) { return Profile::GetString(QStringLiteral("Text"), QString::fromLatin1(key)); };
    EXPECT_EQ(read("spaced"), QStringLiteral("a, b"));
    EXPECT_EQ(read("tight"), QStringLiteral("a,b ,c"));
    EXPECT_EQ(read("quoted"), QStringLiteral("x, y"));
    EXPECT_EQ(read("comment"), QStringLiteral("red, green"));
    EXPECT_EQ(read("plain"), QStringLiteral("single"));
    // Quotes only the settings library reads: its items, joined.
    EXPECT_EQ(read("mixed"), QStringLiteral("a, b, c"));
    EXPECT_EQ(Profile::GetString(QStringLiteral("Text"), QStringLiteral("missing"), QStringLiteral("none")),
              QStringLiteral("none"));

    // Within a batch, from the program's copy of the file; what the batch
    // writes keeps its commas too.
    ASSERT_TRUE(Profile::BeginBatch());
    EXPECT_EQ(read("spaced"), QStringLiteral("a, b"));
    Profile::WriteString(QStringLiteral("Text"), QStringLiteral("new"), QStringLiteral("c, d"));
    EXPECT_EQ(read("new"), QStringLiteral("c, d"));
    ASSERT_TRUE(Profile::CommitBatch());
    EXPECT_EQ(read("new"), QStringLiteral("c, d"));

    HandEditedFile admin(QStringLiteral("Admin"));
    admin.Write("[Print log]\nfolder=/srv/logs, daily\n");
    EXPECT_EQ(Profile::GetAdminString(QStringLiteral("Print log"), QStringLiteral("folder")),
              QStringLiteral("/srv/logs, daily"));
}

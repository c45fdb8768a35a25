#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "platform/ZipReader.h"
#include "tests/common/TestSupport.h"
#include "tests/common/ZipFixtures.h"

namespace
{
class ZipReaderTest : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Inflates the entry into a new file; the file's bytes after the call.
    QByteArray Inflate(CZipReader& reader, const ZipEntry& entry, quint64 limit, bool& ok, quint64& written)
    {
        const QString out = Path(QStringLiteral("out"));
        const int fd = ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        ok = reader.InflateTo(entry, fd, limit, &written);
        ::close(fd);
        return ReadFileBytes(out);
    }

    QTemporaryDir m_dir;
};
}

TEST_F(ZipReaderTest, ListsEntriesWithSizesKindsAndDates)
{
    const QByteArray text = QByteArray("label data ").repeated(100);
    const QString zip = Path(QStringLiteral("a.zip"));
    ASSERT_TRUE(MakeZipFixture(zip,
        { { "first.labz", text, ZipFixtureEntry::File, 1600000000 }, { "Photos/", {}, ZipFixtureEntry::Folder },
            { "Photos\\logo.bmp", "BM", ZipFixtureEntry::File }, { "link", "../../etc", ZipFixtureEntry::Link } }));
    CZipReader reader;
    ASSERT_TRUE(reader.Open(zip)) << reader.LastError().text.toStdString();
    const auto& entries = reader.Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, QStringLiteral("first.labz"));
    EXPECT_EQ(entries[0].size, quint64(text.size()));
    EXPECT_LT(entries[0].compressedSize, entries[0].size);
    EXPECT_EQ(entries[0].modified, 1600000000);
    EXPECT_FALSE(entries[0].IsFolder());
    EXPECT_FALSE(entries[0].IsSpecialFile());
    EXPECT_TRUE(entries[1].IsFolder());
    EXPECT_EQ(entries[2].name, QStringLiteral("Photos\\logo.bmp"));
    EXPECT_TRUE(entries[3].IsSpecialFile());

    bool ok = false;
    quint64 written = 0;
    EXPECT_EQ(Inflate(reader, entries[0], quint64(1) << 30, ok, written), text);
    EXPECT_TRUE(ok);
    EXPECT_EQ(written, quint64(text.size()));
}

// What the entry yields is counted, whatever the archive declares.
TEST_F(ZipReaderTest, StopsAnEntryThatYieldsMoreThanDeclaredOrAllowed)
{
    const QByteArray zeros(200000, '\0');
    struct Case {
        const char* what;
        quint32 declared; // 0: as written
        quint64 limit;
    };
    const Case cases[] = {
        { "declared smaller than it inflates", 1000, quint64(1) << 30 },
        { "past the limit", 0, 4096 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString zip = Path(QStringLiteral("bomb.zip"));
        ASSERT_TRUE(MakeZipFixture(zip, { { "zeros.bin", zeros } }));
        if (c.declared) {
            ASSERT_TRUE(ForgeDeclaredSize(zip, "zeros.bin", c.declared));
        }
        CZipReader reader;
        ASSERT_TRUE(reader.Open(zip)) << reader.LastError().text.toStdString();
        bool ok = true;
        quint64 written = 0;
        const QByteArray out = Inflate(reader, reader.Entries()[0], c.limit, ok, written);
        EXPECT_FALSE(ok);
        const quint64 bound = c.declared ? c.declared : c.limit;
        EXPECT_LE(written, bound);
        EXPECT_LE(quint64(out.size()), bound);
        EXPECT_NE(reader.LastError().code, 0);
    }
}

TEST_F(ZipReaderTest, NoArchiveGivesTheLibrarysError)
{
    const QString path = Path(QStringLiteral("not.zip"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is no archive");
    file.close();
    CZipReader reader;
    EXPECT_FALSE(reader.Open(path));
    EXPECT_EQ(reader.LastError().code, ZIP_ER_NOZIP);
    EXPECT_FALSE(reader.LastError().text.isEmpty());
    EXPECT_FALSE(reader.Open(Path(QStringLiteral("missing.zip"))));
}

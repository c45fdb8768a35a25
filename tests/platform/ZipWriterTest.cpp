#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

#include "platform/ZipWriter.h"
#include "tests/common/TestSupport.h"

namespace
{
struct Entry {
    QString name;
    QByteArray data;
};

// The archive as libzip itself reads it: names in their order and contents.
std::vector<Entry> ReadArchive(const QString& path)
{
    std::vector<Entry> entries;
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    EXPECT_NE(archive, nullptr) << "libzip error " << code;
    if (!archive)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        EXPECT_EQ(zip_stat_index(archive, zip_uint64_t(i), 0, &st), 0);
        QByteArray data(qsizetype(st.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        EXPECT_NE(file, nullptr);
        if (file) {
            EXPECT_EQ(zip_fread(file, data.data(), st.size), zip_int64_t(st.size));
            zip_fclose(file);
        }
        entries.push_back({ QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS)), data });
    }
    zip_discard(archive);
    return entries;
}

class ZipWriterTest : public ::testing::Test
{
protected:
    QString Write(const QString& name, const QByteArray& data)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }
    // Every file of the folder but the ones named.
    QStringList Leftovers(const QStringList& expected) const
    {
        QStringList names = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString& e : expected)
            names.removeAll(e);
        return names;
    }
    QTemporaryDir m_dir;
};
}

TEST_F(ZipWriterTest, WritesFilesUnderTheirNamesInOrderWithProgress)
{
    const QByteArray big = QByteArray(200000, 'x') + "end";
    const QString a = Write(QStringLiteral("src/a.lab"), "label one");
    const QString b = Write(QStringLiteral("src/big.bin"), big);
    const QString c = Write(QStringLiteral("src/Müller.txt"), "umlaut");
    const QString archive = m_dir.filePath(QStringLiteral("out.zip"));

    CZipWriter writer;
    QStringList started;
    qint64 bytes = 0;
    std::vector<ZipError> errors;
    writer.SetFileStartedHandler([&](int index, const QString& path) { started << QString::number(index) + path; });
    writer.SetProgressHandler([&](qint64 n) { bytes += n; });
    writer.SetErrorHandler([&](const ZipError& e) { errors.push_back(e); });
    ASSERT_TRUE(writer.Open(archive));
    EXPECT_TRUE(writer.AddFile(a, QStringLiteral("a.lab")));
    EXPECT_TRUE(writer.AddFile(b, QStringLiteral("Photos/big.bin")));
    EXPECT_TRUE(writer.AddFile(c, QStringLiteral("Müller.txt")));
    EXPECT_FALSE(QFile::exists(archive)) << "nothing is written before the commit";
    ASSERT_TRUE(writer.Commit());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(started, (QStringList { "0" + a, "1" + b, "2" + c }));
    EXPECT_EQ(bytes, 9 + big.size() + 6);

    const auto entries = ReadArchive(archive);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, QStringLiteral("a.lab"));
    EXPECT_EQ(entries[0].data, QByteArray("label one"));
    EXPECT_EQ(entries[1].name, QStringLiteral("Photos/big.bin"));
    EXPECT_EQ(entries[1].data, big);
    EXPECT_EQ(entries[2].name, QStringLiteral("Müller.txt"));
    EXPECT_TRUE(Leftovers({ "out.zip" }).isEmpty()) << Leftovers({ "out.zip" }).join(' ').toStdString();
}

TEST_F(ZipWriterTest, OldArchiveIsReplacedOnlyByACompleteOne)
{
    const QString archive = m_dir.filePath(QStringLiteral("out.zip"));
    const QString a = Write(QStringLiteral("a.txt"), "first");
    {
        CZipWriter writer;
        ASSERT_TRUE(writer.Open(archive));
        ASSERT_TRUE(writer.AddFile(a, QStringLiteral("a.txt")));
        ASSERT_TRUE(writer.Commit());
    }
    const QByteArray old = ReadFileBytes(archive);

    // Discarded, and abandoned by the destructor: the old archive stands.
    {
        CZipWriter writer;
        ASSERT_TRUE(writer.Open(archive));
        ASSERT_TRUE(writer.AddFile(a, QStringLiteral("other.txt")));
        writer.Discard();
        CZipWriter dropped;
        ASSERT_TRUE(dropped.Open(archive));
        ASSERT_TRUE(dropped.AddFile(a, QStringLiteral("other.txt")));
    }
    EXPECT_EQ(ReadFileBytes(archive), old);

    // A file gone by the time the archive is written: the library's error, and the old archive stands.
    const QString gone = Write(QStringLiteral("gone.txt"), "soon gone");
    {
        CZipWriter writer;
        std::vector<ZipError> errors;
        writer.SetErrorHandler([&](const ZipError& e) { errors.push_back(e); });
        ASSERT_TRUE(writer.Open(archive));
        ASSERT_TRUE(writer.AddFile(a, QStringLiteral("a.txt")));
        ASSERT_TRUE(writer.AddFile(gone, QStringLiteral("gone.txt")));
        ASSERT_TRUE(QFile::remove(gone));
        EXPECT_FALSE(writer.Commit());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].code, ZIP_ER_OPEN);
        EXPECT_FALSE(errors[0].text.isEmpty());
        EXPECT_EQ(writer.LastError().code, ZIP_ER_OPEN);
    }
    EXPECT_EQ(ReadFileBytes(archive), old);
    EXPECT_TRUE(Leftovers({ "out.zip", "a.txt" }).isEmpty())
        << Leftovers({ "out.zip", "a.txt" }).join(' ').toStdString();

    // A complete one replaces it.
    const QString b = Write(QStringLiteral("b.txt"), "second");
    CZipWriter writer;
    ASSERT_TRUE(writer.Open(archive));
    ASSERT_TRUE(writer.AddFile(b, QStringLiteral("b.txt")));
    ASSERT_TRUE(writer.Commit());
    const auto entries = ReadArchive(archive);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, QStringLiteral("b.txt"));
}

TEST_F(ZipWriterTest, RefusalsAreTheLibrarysErrors)
{
    const QString a = Write(QStringLiteral("a.txt"), "x");
    struct Case {
        const char* what;
        QString archive;
        bool twice;
        int code;
    };
    const Case cases[] = {
        { "a name given twice", m_dir.filePath(QStringLiteral("twice.zip")), true, ZIP_ER_EXISTS },
        { "a folder that does not exist", m_dir.filePath(QStringLiteral("none/out.zip")), false, ZIP_ER_TMPOPEN },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CZipWriter writer;
        std::vector<ZipError> errors;
        writer.SetErrorHandler([&](const ZipError& e) { errors.push_back(e); });
        ASSERT_TRUE(writer.Open(c.archive));
        ASSERT_TRUE(writer.AddFile(a, QStringLiteral("a.txt")));
        if (c.twice)
            EXPECT_FALSE(writer.AddFile(a, QStringLiteral("a.txt")));
        else
            EXPECT_FALSE(writer.Commit());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].code, c.code);
    }
    // An archive without files is not written.
    CZipWriter empty;
    ASSERT_TRUE(empty.Open(m_dir.filePath(QStringLiteral("empty.zip"))));
    EXPECT_FALSE(empty.Commit());
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("empty.zip"))));
}

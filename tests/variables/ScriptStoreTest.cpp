/*
 * Checks how a script store saves named source texts and reads them back, both byte for byte and
 * through its lookup methods. The tests fill g_ScriptStore or write raw bytes at its path, then
 * save or load and compare the file, the entries and the recorded messages. Where a test must
 * prove what is on disk and not what is still in memory, a second CScriptStore reads the file. The
 * global store and the path are shared, so the fixture clears both before and after each test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Archive.h"
#include "tests/common/TestSupport.h"
#include "variables/ScriptStore.h"

namespace {

class ScriptStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clean();
        // WriteBytes opens the file directly, and QFile does not create missing folders.
        QDir().mkpath(QFileInfo(Path()).absolutePath());
    }
    void TearDown() override { Clean(); }
    static void Clean()
    {
        g_ScriptStore.RemoveAll();
        // AFailedSaveIsReported leaves a folder at the store's path, which QFile::remove cannot
        // delete.
        QDir(Path()).removeRecursively();
        for (const char* suffix : {"", ".bak"})
            QFile::remove(Path() + QLatin1String(suffix));
    }
    static QString Path() { return CScriptStore::GetFilePath(); }
    static void WriteBytes(const QByteArray& bytes)
    {
        QFile file(Path());
        // A failed assertion returns from this helper only; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

// Count 2 as a little-endian word, then each text behind a length byte: 3 for ABC, 8 for RETURN 1,
// 3 for abc, 10 for RETURN "x". The whole is 30 bytes and the first script ends after 15.
const QByteArray kTwoScripts = QByteArray::fromHex("0200"
                                                   "03414243" "0852455455524e2031"
                                                   "03616263" "0a52455455524e20227822");

} // namespace

TEST_F(ScriptStoreTest, FileHoldsCountNamesAndSourcesAndCaseMakesTwoScripts)
{
    EXPECT_TRUE(Path().endsWith(QStringLiteral(".mss")));
    // abc is added first but ABC is written first: the file is in name order, capitals before
    // small letters.
    g_ScriptStore.SetAt(QStringLiteral("abc"), QStringLiteral("RETURN \"x\""));
    g_ScriptStore.SetAt(QStringLiteral("ABC"), QStringLiteral("RETURN 1"));
    EXPECT_EQ(g_ScriptStore.GetCount(), 2);
    ASSERT_TRUE(g_ScriptStore.Save());
    EXPECT_EQ(Hex(ReadFileBytes(Path())), Hex(kTwoScripts));

    CScriptStore read;
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(read.GetNames(), (QStringList{"ABC", "abc"}));
    EXPECT_EQ(read.Lookup(QStringLiteral("abc")), QStringLiteral("RETURN \"x\""));
    // A missing name gives an empty text, as a stored empty source would, so Contains has to
    // settle it.
    EXPECT_EQ(read.Lookup(QStringLiteral("Abc")), QString());
    EXPECT_FALSE(read.Contains(QStringLiteral("Abc")));
    // Replacing keeps one entry.
    read.SetAt(QStringLiteral("ABC"), QStringLiteral("RETURN 2"));
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_TRUE(read.RemoveKey(QStringLiteral("ABC")));
    EXPECT_FALSE(read.RemoveKey(QStringLiteral("ABC")));
}

TEST_F(ScriptStoreTest, LongTextsTakeTheLongerLengthAndWideTextsAreRead)
{
    // 254 is the longest length that fits the single byte. At 255 that byte would be ff, which
    // marks the longer form, so the length follows it as the word ff 00.
    const QString name254(254, QLatin1Char('n'));
    const QString name255(255, QLatin1Char('N'));
    const QString source254(254, QLatin1Char('s'));
    const QString source255(255, QLatin1Char('S'));
    g_ScriptStore.SetAt(name254, source255);
    g_ScriptStore.SetAt(name255, source254);
    ASSERT_TRUE(g_ScriptStore.Save());
    const QByteArray bytes = ReadFileBytes(Path());
    QByteArray expected = QByteArray::fromHex("0200" "ffff00") + name255.toLatin1() + QByteArray::fromHex("fe")
                          + source254.toLatin1() + QByteArray::fromHex("fe") + name254.toLatin1()
                          + QByteArray::fromHex("ffff00") + source255.toLatin1();
    EXPECT_EQ(Hex(bytes), Hex(expected));
    CScriptStore read;
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(read.Lookup(name254), source255);
    EXPECT_EQ(read.Lookup(name255), source254);

    // A name in the wide form: the marker, then its length and UTF-16 characters.
    WriteBytes(QByteArray::fromHex("0100" "fffeff" "03" "570069006400" "0852455455524e2031"));
    CScriptStore wide;
    MessageRecorder messages;
    ASSERT_TRUE(wide.Load());
    EXPECT_TRUE(messages.Empty());
    EXPECT_EQ(wide.Lookup(QStringLiteral("Wid")), QStringLiteral("RETURN 1"));
}

TEST_F(ScriptStoreTest, SixtyFiveThousandFiveHundredThirtyFiveScriptsWriteTheEscapedCount)
{
    // Padding to five digits makes name order follow number order, so S00000 leads the file.
    for (int i = 0; i < 0xFFFF; ++i)
        g_ScriptStore.SetAt(QString::asprintf("S%05d", i), QStringLiteral("RETURN 1"));
    ASSERT_TRUE(g_ScriptStore.Save());
    const QByteArray bytes = ReadFileBytes(Path());
    // A count word of ffff is the escape, so even 65535 itself needs the four-byte count after it.
    // The 13 bytes are 2 + 4, then 7 for the first name with its length.
    EXPECT_EQ(Hex(bytes.left(13)), Hex(QByteArray::fromHex("ffff" "ffff0000" "06533030303030")));
    CScriptStore read;
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(read.GetCount(), 0xFFFF);
    EXPECT_EQ(read.Lookup(QStringLiteral("S65534")), QStringLiteral("RETURN 1"));
}

TEST_F(ScriptStoreTest, ATruncatedFileIsReportedKeepsWhatWasReadAndIsKeptBeforeItIsWrittenOver)
{
    // Three bytes short, the file ends inside the source of abc, while ABC before it is complete.
    const QByteArray damaged = kTwoScripts.left(kTwoScripts.size() - 3);
    WriteBytes(damaged);
    MessageRecorder messages;
    EXPECT_FALSE(g_ScriptStore.Load());
    ASSERT_EQ(messages.Ids(), std::vector<int>{64200});
    EXPECT_TRUE(messages.Messages()[0].text.contains(QDir::toNativeSeparators(Path()) + QStringLiteral(".bak")));
    EXPECT_EQ(g_ScriptStore.GetNames(), QStringList{"ABC"});
    EXPECT_FALSE(QFile::exists(Path() + QStringLiteral(".bak"))) << "nothing is written on reading";

    // Only ABC is left in memory, so without the copy this save would destroy what remains of abc.
    ASSERT_TRUE(g_ScriptStore.Save());
    EXPECT_EQ(ReadFileBytes(Path() + QStringLiteral(".bak")), damaged);
    // The expected file is the first script's 15 bytes with the count changed from 2 to 1.
    EXPECT_EQ(Hex(ReadFileBytes(Path())), Hex(kTwoScripts.left(15).replace(0, 2, QByteArray::fromHex("0100"))));
    // Kept once: the next save leaves the copy alone.
    QFile::remove(Path() + QStringLiteral(".bak"));
    ASSERT_TRUE(g_ScriptStore.Save());
    EXPECT_FALSE(QFile::exists(Path() + QStringLiteral(".bak")));
}

TEST_F(ScriptStoreTest, MissingFileIsAnEmptyStoreAndAnEmptyStoreDeletesTheFile)
{
    MessageRecorder messages;
    EXPECT_TRUE(g_ScriptStore.Load());
    EXPECT_TRUE(g_ScriptStore.IsEmpty());
    EXPECT_TRUE(messages.Empty());

    WriteBytes(kTwoScripts);
    ASSERT_TRUE(g_ScriptStore.Load());
    g_ScriptStore.RemoveAll();
    ASSERT_TRUE(g_ScriptStore.Save());
    EXPECT_FALSE(QFile::exists(Path()));
    EXPECT_TRUE(messages.Empty());
}

TEST_F(ScriptStoreTest, AFailedSaveIsReported)
{
    // A folder in the file's place cannot be replaced by a file.
    ASSERT_TRUE(QDir().mkpath(Path()));
    g_ScriptStore.SetAt(QStringLiteral("A"), QStringLiteral("RETURN 1"));
    MessageRecorder messages;
    EXPECT_FALSE(g_ScriptStore.Save());
    ASSERT_EQ(messages.Ids(), std::vector<int>{64201});
    EXPECT_EQ(messages.Messages()[0].type, MB_OK | MB_ICONERROR);
    EXPECT_TRUE(QFileInfo(Path()).isDir());
}

TEST_F(ScriptStoreTest, FirstFreeNameCountsOnlyNamesInTheGeneratedForm)
{
    const struct {
        // A name counts as taken only with the same case and digit form: COMB2, COMB0002 and
        // comb002 all leave COMB002 free. The last row has every number up to its limit of 1
        // taken.
        std::vector<const char*> taken;
        int last;
        const char* free;
    } cases[] = {
        {{}, 99, "COMB000"},
        {{"COMB000"}, 99, "COMB001"},
        {{"COMB000", "COMB001", "COMB2", "COMB0002", "comb002", "COMB002x", "COMB-01"}, 99, "COMB002"},
        {{"COMB000", "COMB001"}, 1, ""},
    };
    for (const auto& c : cases) {
        CScriptStore store;
        for (const char* name : c.taken)
            store.SetAt(QLatin1String(name), QString());
        EXPECT_EQ(store.FirstFreeName(QStringLiteral("COMB"), c.last), QLatin1String(c.free));
    }
    CScriptStore full;
    for (int n = 0; n < 1000; ++n)
        full.SetAt(QString::asprintf("COMB%03d", n), QString());
    // Three digits are a minimum width: with 000 to 999 taken, the number grows to four.
    EXPECT_EQ(full.FirstFreeName(QStringLiteral("COMB"), 99999998), QStringLiteral("COMB1000"));
}

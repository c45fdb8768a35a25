/*
 * Exercises CFilterList against a real file at the path FilterPath gives, checking both directions
 * of its format. Some tests let Save produce the file and compare its bytes; others lay down bytes
 * built with Le32 and Narrow and look at what Load makes of them. The file is shared by every
 * list, so the fixture removes it before and after each test and empties the two global lists as
 * well. MessageRecorder stands beside these steps to show which outcomes are told to the user and
 * which pass silently.
 */
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include "app/core/Quorvane.h"
#include "database/DatabaseLink.h"
#include "database/FilterList.h"
#include "platform/StringTable.h"
#include "tests/common/TestSupport.h"

namespace {
QString FilterPath() { return CQuorvane::GetDataFilePath(QStringLiteral(".flf")); }

// Builds a stored text of single-byte characters: one length byte below 255, otherwise 0xFF and
// the length with its low byte first. A text of 300 bytes gets ff 2c 01. Keep texts shorter than
// 65534 bytes: that length would yield ff fe ff, the start of the wide form.
QByteArray Narrow(const QByteArray& text)
{
    if (text.size() < 255)
        return char(text.size()) + text;
    QByteArray b("\xff");
    b += char(text.size() & 0xff);
    b += char(text.size() >> 8);
    return b + text;
}

void WriteFilterFile(const QByteArray& bytes)
{
    // The file is flushed and closed when f goes out of scope, so a test can call Load right after
    // this helper. A failed ASSERT here leaves only the helper; the calling test still runs on.
    QFile f(FilterPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

tagRECORDFILTER Filter(const QString& condition, const QMap<QString, qint32>& quantities = {})
{
    tagRECORDFILTER f;
    f.condition = condition;
    f.quantities = quantities;
    return f;
}

class FilterListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(CQuorvane::GetDataFolder());
        QFile::remove(FilterPath());
    }
    void TearDown() override
    {
        QFile::remove(FilterPath());
        // The global lists outlive a test, and Load adds to what a list already holds, so
        // leftovers would show up in a later test.
        g_FilterList.RemoveAll();
        g_FilterList2.RemoveAll();
    }
};
}

TEST_F(FilterListTest, TwoFiltersAreWrittenByteForByteAndReadBack)
{
    CFilterList list;
    // Set in the reverse of the order expected below: records are written sorted by name, not in
    // the order they were added.
    list.SetAt(QStringLiteral("Crates:big"), Filter(QStringLiteral("SELECT * FROM [T] WHERE [K] In (\"1\",\"2\")"),
                                                    {{QStringLiteral("1"), 3}, {QStringLiteral("2"), -1}}));
    list.SetAt(QStringLiteral("Crates:all"), Filter(QStringLiteral("[Qty] > 5")));
    MessageRecorder messages;
    list.Save();
    // Two 4-byte numbers come first, the second being the count of filters. Each filter is then
    // its name, its condition, the count of its quantities and that many pairs of key and number.
    const QByteArray expected = Le32(602) + Le32(2)
                                + Narrow("Crates:all") + Narrow("[Qty] > 5") + Le32(0)
                                + Narrow("Crates:big") + Narrow("SELECT * FROM [T] WHERE [K] In (\"1\",\"2\")") + Le32(2)
                                + Narrow("1") + Le32(3) + Narrow("2") + Le32(-1);
    EXPECT_EQ(Hex(ReadFileBytes(FilterPath())), Hex(expected));

    CFilterList read;
    read.Load();
    EXPECT_EQ(read.GetNames(), QStringList({"Crates:all", "Crates:big"}));
    EXPECT_TRUE(read.Lookup(QStringLiteral("Crates:all"))->quantities.isEmpty());
    // A missing key would give 0 here, so -1 shows that the pair was read and kept its sign.
    EXPECT_EQ(read.Lookup(QStringLiteral("Crates:big"))->quantities.value(QStringLiteral("2")), -1);
    EXPECT_TRUE(messages.Empty());
}

TEST_F(FilterListTest, LongTextsTakeTheThreeByteLengthAndWideTextsAreRead)
{
    // 255 is the shortest length that no longer fits the single byte, because 0xFF there announces
    // the longer form.
    const QString name = QString(255, QLatin1Char('n'));
    const QString key = QString(300, QLatin1Char('k'));
    CFilterList list;
    list.SetAt(name, Filter(QStringLiteral("c"), {{key, 2}}));
    list.Save();
    // The first name starts at offset 8, behind the two 4-byte numbers.
    const QByteArray bytes = ReadFileBytes(FilterPath());
    EXPECT_EQ(Hex(bytes.mid(8, 3)), QStringLiteral("ff ff 00")) << "255 characters: 0xFF and a 2-byte length";
    CFilterList read;
    read.Load();
    ASSERT_NE(read.Lookup(name), nullptr);
    EXPECT_EQ(read.Lookup(name)->quantities.value(key), 2);

    // The wide form: 0xFF 0xFFFE, a length, then UTF-16 code units.
    QByteArray wide = Le32(602) + Le32(1);
    // The length counts code units, not bytes: 5 units take 10 bytes. The explicit sizes are
    // needed because the literals contain zero bytes, at which QByteArray would otherwise stop.
    wide += QByteArray("\xff\xfe\xff\x05", 4) + QByteArray("G\0r\0\xf6\0\xdf\0e\0", 10);
    // The form is chosen text by text, so a narrow condition may follow a wide name.
    wide += Narrow("[a] = 1") + Le32(1);
    wide += QByteArray("\xff\xfe\xff\x01\xe9\x00", 6) + Le32(4);
    WriteFilterFile(wide);
    CFilterList fromWide;
    fromWide.Load();
    const tagRECORDFILTER* f = fromWide.Lookup(QStringLiteral("Größe"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->condition, QStringLiteral("[a] = 1"));
    EXPECT_EQ(f->quantities.value(QStringLiteral("é")), 4);
}

TEST_F(FilterListTest, LoadingAddsAndReplacesWhateverTheFormatNumber)
{
    // The name "a" comes twice, and its second record holds the key "k" twice. Both repeats count
    // towards the numbers in front of them, though each ends up as one entry.
    WriteFilterFile(Le32(0x12345678) + Le32(2) + Narrow("a") + Narrow("first") + Le32(0) + Narrow("a") + Narrow("second")
                    + Le32(2) + Narrow("k") + Le32(1) + Narrow("k") + Le32(5));
    CFilterList list;
    // Load does not clear the list first: "kept" is not in the file and must survive.
    list.SetAt(QStringLiteral("kept"), Filter(QStringLiteral("x")));
    list.SetAt(QStringLiteral("A"), Filter(QStringLiteral("upper")));
    list.Load();
    EXPECT_EQ(list.GetNames(), QStringList({"A", "a", "kept"})) << "names differing in case are two filters";
    EXPECT_EQ(list.Lookup(QStringLiteral("a"))->condition, QStringLiteral("second"));
    EXPECT_EQ(list.Lookup(QStringLiteral("a"))->quantities.value(QStringLiteral("k")), 5) << "a key read twice keeps the later";
    EXPECT_EQ(list.Lookup(QStringLiteral("A"))->condition, QStringLiteral("upper"));

    QFile::remove(FilterPath());
    MessageRecorder messages;
    CFilterList missing;
    missing.Load();
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_TRUE(messages.Empty()) << "a missing file is not reported";
}

TEST_F(FilterListTest, EmptyListsDeleteTheFileAndDroppedNamesAreLeftOut)
{
    CFilterList list;
    list.SetAt(QStringLiteral("gone"), Filter(QStringLiteral("c")));
    list.Save();
    ASSERT_TRUE(QFile::exists(FilterPath()));
    list.AddToDropList(QStringLiteral("gone"));
    list.AddToDropList(QStringLiteral("never"));
    EXPECT_EQ(list.GetDropList(), QStringList({"never", "gone"})) << "newest first";
    // The list still had a filter to drop, so this Save writes a file with a count of 0 and leaves
    // the list empty. Only the next Save, starting from an empty list, deletes the file.
    list.Save();
    EXPECT_EQ(Hex(ReadFileBytes(FilterPath())), Hex(Le32(602) + Le32(0)));
    EXPECT_TRUE(list.IsEmpty());
    list.Save();
    EXPECT_FALSE(QFile::exists(FilterPath())) << "an empty list deletes the file";
}

TEST_F(FilterListTest, ADamagedFileKeepsWhatWasReadAndIsNotWrittenBack)
{
    // The count promises three filters, but the third announces 4 quantities and the bytes end
    // after its first key. The two complete filters are kept and the third is left out altogether,
    // not kept in part.
    const QByteArray damaged = Le32(602) + Le32(3) + Narrow("one") + Narrow("c1") + Le32(0) + Narrow("two") + Narrow("c2")
                               + Le32(1) + Narrow("k") + Le32(2) + Narrow("three") + Narrow("c3") + Le32(4) + Narrow("k");
    WriteFilterFile(damaged);
    MessageRecorder messages;
    g_FilterList.Load();
    g_FilterList2.Load();
    EXPECT_EQ(g_FilterList.GetNames(), QStringList({"one", "two"}));
    EXPECT_EQ(g_FilterList2.GetNames(), QStringList({"one", "two"}));
    ASSERT_EQ(messages.Messages().size(), 1u) << "told once for both lists";
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("Quorvane.flf")));
    EXPECT_FALSE(g_FilterList.IsFileComplete());
    // The added filter gives Save something new to write, so unchanged bytes show that it held
    // back on account of the incomplete load.
    g_FilterList.SetAt(QStringLiteral("new"), Filter(QStringLiteral("c")));
    g_FilterList.Save();
    EXPECT_EQ(ReadFileBytes(FilterPath()), damaged) << "the file keeps the filters that were not read";
}

TEST_F(FilterListTest, TheTwoListsHoldTheirOwnRecords)
{
    CFilterList source;
    source.SetAt(QStringLiteral("L:f"), Filter(QStringLiteral("c"), {{QStringLiteral("k"), 1}}));
    source.Save();
    CFilterList saved;
    CFilterList working;
    saved.Load();
    working.Load();
    ASSERT_NE(saved.Lookup(QStringLiteral("L:f")), working.Lookup(QStringLiteral("L:f")));
    // Lookup gives access to the record inside the list, so this changes the working list
    // directly; the saved list must go on showing 1.
    working.Lookup(QStringLiteral("L:f"))->quantities[QStringLiteral("k")] = 9;
    working.SetAt(QStringLiteral("L:print list"), Filter(QStringLiteral("d")));
    EXPECT_EQ(saved.Lookup(QStringLiteral("L:f"))->quantities.value(QStringLiteral("k")), 1);
    EXPECT_TRUE(working.RemoveKey(QStringLiteral("L:f")));
    ASSERT_NE(saved.Lookup(QStringLiteral("L:f")), nullptr);
    EXPECT_EQ(saved.GetCount(), 1);

    tagLISTFILL fill;
    // With true, an extra entry from the string table goes in front: that one and the remaining
    // filter make 2. With false only the filter is left.
    EXPECT_EQ(working.FillCombo(fill, true), 2);
    EXPECT_EQ(fill.entries, QStringList({LoadResString(63321), QStringLiteral("L:print list")}));
    EXPECT_EQ(working.FillCombo(fill, false), 1);
    CFilterList empty;
    // An empty list gets no extra entry even with true, and the entry left in fill by the previous
    // call is cleared.
    EXPECT_EQ(empty.FillCombo(fill, true), 0);
    EXPECT_TRUE(fill.entries.isEmpty());
}

TEST_F(FilterListTest, AFileThatCannotBeWrittenIsReported)
{
    // A folder in the file's place makes opening it for writing fail.
    QDir().mkpath(FilterPath());
    CFilterList list;
    list.SetAt(QStringLiteral("f"), Filter(QStringLiteral("c")));
    MessageRecorder messages;
    list.Save();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("could not be written")));
    // The fixture's QFile::remove does not delete a folder, so it has to go here or later tests
    // could not write their file.
    QDir().rmdir(FilterPath());
}

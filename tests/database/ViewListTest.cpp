/*
 * Checks how CViewList, a set of named SQL statements, is saved to and read from its one file in
 * the data folder. The tests either call Save and compare the raw bytes, or write bytes by hand
 * and call Load on a fresh list. They share a single path, so the fixture deletes that file before
 * and after a test.
 */
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include "app/core/Quorvane.h"
#include "database/DatabaseLink.h"
#include "database/ViewList.h"
#include "tests/common/TestSupport.h"

namespace {
QString ViewPath() { return CQuorvane::GetDataFilePath(QStringLiteral(".vlf")); }

// Puts the length in one byte before the text: "Big" becomes 03 42 69 67. The length must fit that
// byte.
QByteArray NarrowView(const QByteArray& text)
{
    return char(text.size()) + text;
}

void WriteViewFile(const QByteArray& bytes)
{
    QFile f(ViewPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class ViewListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(CQuorvane::GetDataFolder());
        QFile::remove(ViewPath());
    }
    void TearDown() override { QFile::remove(ViewPath()); }
};
}

TEST_F(ViewListTest, ViewFileBytesAndReadBack)
{
    CViewList list;
    list.SetAt(QStringLiteral("small"), QStringLiteral("[Qty] < 5"));
    list.SetAt(QStringLiteral("Big"), QStringLiteral("SELECT * FROM [T] WHERE [Qty] > 5"));
    list.SetAt(QStringLiteral("big"), QStringLiteral("x"));
    MessageRecorder messages;
    list.Save();
    // The file starts with a 16-bit count, low byte first, then name and statement in turn. The
    // order is by name with capitals first, not the order of the SetAt calls.
    EXPECT_EQ(Hex(ReadFileBytes(ViewPath())),
        Hex(QByteArray("\x03\x00", 2) + NarrowView("Big") + NarrowView("SELECT * FROM [T] WHERE [Qty] > 5")
            + NarrowView("big") + NarrowView("x") + NarrowView("small") + NarrowView("[Qty] < 5")));

    CViewList read;
    read.Load();
    EXPECT_EQ(read.GetNames(), QStringList({"Big", "big", "small"})) << "names differing in case are two views";
    tagLISTFILL fill;
    EXPECT_EQ(read.FillListBox(fill), 3);
    EXPECT_EQ(fill.entries, read.GetNames());
    EXPECT_TRUE(messages.Empty());

    // A name read again replaces the earlier one.
    WriteViewFile(QByteArray("\x02\x00", 2) + NarrowView("A") + NarrowView("1") + NarrowView("A") + NarrowView("2"));
    CViewList twice;
    twice.Load();
    QString sql;
    ASSERT_TRUE(twice.Lookup(QStringLiteral("A"), sql));
    EXPECT_EQ(sql, QStringLiteral("2"));
    EXPECT_EQ(twice.GetCount(), 1);

    // Assignment copies every view in place of the old ones.
    twice = read;
    EXPECT_EQ(twice.GetNames(), read.GetNames());
    // Assigning a list to itself must not empty it before the copy.
    twice = twice;
    EXPECT_EQ(twice.GetCount(), 3);
}

TEST_F(ViewListTest, ManyViewsUseTheLongCount)
{
    CViewList list;
    for (int i = 0; i < 65535; ++i)
        list.SetAt(QStringLiteral("v%1").arg(i), QString());
    list.Save();
    const QByteArray bytes = ReadFileBytes(ViewPath());
    ASSERT_GE(bytes.size(), 6);
    // ff ff marks a long count, so 65535 itself no longer fits the short form: the 32-bit value ff
    // ff 00 00 follows the marker.
    EXPECT_EQ(Hex(bytes.left(6)), QStringLiteral("ff ff ff ff 00 00"));
    CViewList read;
    read.Load();
    EXPECT_EQ(read.GetCount(), 65535);
}

TEST_F(ViewListTest, FindNameIgnoresTheCaseOfTheStatement)
{
    CViewList list;
    list.SetAt(QStringLiteral("A"), QStringLiteral("select * from [t]"));
    list.SetAt(QStringLiteral("B"), QStringLiteral("SELECT * FROM [T]"));
    EXPECT_EQ(list.FindName(QStringLiteral("Select * From [T]")), QStringLiteral("A"));
    EXPECT_EQ(list.FindName(QStringLiteral("SELECT * FROM [U]")), QString());
}

TEST_F(ViewListTest, AnEmptyListDeletesTheFileAndADamagedOneIsKept)
{
    WriteViewFile(QByteArray("\x01\x00", 2) + NarrowView("A") + NarrowView("1"));
    CViewList empty;
    empty.Save();
    EXPECT_FALSE(QFile::exists(ViewPath()));

    // Three views announced, one and a half present.
    const QByteArray damaged = QByteArray("\x03\x00", 2) + NarrowView("A") + NarrowView("1") + NarrowView("B")
        + "\x05"
          "ab";
    // The last statement announces five bytes but two follow. Its literal is split because \x05ab
    // would be read as a single escape.
    WriteViewFile(damaged);
    MessageRecorder messages;
    CViewList list;
    list.Load();
    EXPECT_EQ(list.GetNames(), QStringList({"A"}));
    EXPECT_FALSE(list.IsFileComplete());
    ASSERT_EQ(messages.Ids(), std::vector<int>({64500}));
    // After an incomplete load, neither the empty list, which would otherwise delete the file, nor
    // a refilled one may touch it.
    list.RemoveAll();
    list.Save();
    list.SetAt(QStringLiteral("C"), QStringLiteral("3"));
    list.Save();
    EXPECT_EQ(ReadFileBytes(ViewPath()), damaged) << "not written back this session";
}

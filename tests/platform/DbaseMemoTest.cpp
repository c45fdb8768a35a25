#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/StringTable.h"
#include "tests/common/TestSupport.h"

// A dBASE table's memo fields read from the memo file beside it, as a label's
// fields get them, on tables that other programs wrote (tests/data/dbase-memo).
namespace
{
QString MemoLongNote()
{
    QString text;
    for (int i = 1; i <= 30; ++i)
        text += QStringLiteral("Line %1 of a note that spans more than one memo block.\r\n")
                    .arg(i, 3, 10, QLatin1Char('0'));
    return text;
}

QByteArray MemoFixture(const QString& name)
{
    QFile f(TestDataPath(QStringLiteral("dbase-memo/") + name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteMemoTestFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The NOTE of each record by its NAME, as the data layer reads the table;
// error: why it was not read.
QMap<QString, QVariant> MemoNotes(const QString& path, QString& error)
{
    QMap<QString, QVariant> notes;
    CDbConnection c;
    if (!c.OpenTableFile(CDbConnection::kFormatDbase, path)) {
        error = c.LastError().description;
        return notes;
    }
    CDbRecordset rs;
    const QString table = QFileInfo(path).completeBaseName();
    if (!rs.Open(c, QStringLiteral("SELECT [NAME], [NOTE] FROM [%1]").arg(table))) {
        error = QStringLiteral("no records");
        return notes;
    }
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QVariant name;
        QVariant note;
        rs.Value(QStringLiteral("NAME"), name);
        rs.Value(QStringLiteral("NOTE"), note);
        notes.insert(name.toString(), note);
    }
    return notes;
}

struct MemoTable {
    const char* table; // the fixture's base name
    const char* memo; // its memo file's suffix
    const char* copyAs; // the names of the copy read: table and memo file
    const char* copyMemoAs;
    bool hasLong;
};

class DbaseMemoRead : public ::testing::TestWithParam<MemoTable>
{
};

TEST_P(DbaseMemoRead, EachMemoPrintsItsTextAsWritten)
{
    const MemoTable& t = GetParam();
    QTemporaryDir dir;
    const QString table = dir.filePath(QLatin1String(t.copyAs));
    ASSERT_TRUE(WriteMemoTestFile(table, MemoFixture(QLatin1String(t.table) + QStringLiteral(".dbf"))));
    ASSERT_TRUE(WriteMemoTestFile(dir.filePath(QLatin1String(t.copyMemoAs)),
        MemoFixture(QLatin1String(t.table) + QLatin1Char('.') + QLatin1String(t.memo))));
    QString error;
    const QMap<QString, QVariant> notes = MemoNotes(table, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(notes.value(QStringLiteral("SHORT")).toString(),
        QStringLiteral("Fragile \u00fc\u00e9 \u20ac handle with care"));
    // Digits stay the text they are, their zeros too, never a block number.
    EXPECT_EQ(notes.value(QStringLiteral("DIGITS")), QVariant(QStringLiteral("00123")));
    EXPECT_TRUE(notes.contains(QStringLiteral("EMPTY")));
    EXPECT_EQ(notes.value(QStringLiteral("EMPTY")).toString(), QString());
    if (t.hasLong) {
        EXPECT_EQ(notes.value(QStringLiteral("LONG")).toString(), MemoLongNote());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DbaseMemoRead,
    ::testing::Values(MemoTable { "memo3", "dbt", "memo3.dbf", "memo3.dbt", true },
        MemoTable { "memo4", "dbt", "memo4.dbf", "memo4.dbt", true },
        MemoTable { "memofox", "fpt", "memofox.dbf", "memofox.fpt", true },
        MemoTable { "vfp", "fpt", "vfp.dbf", "vfp.fpt", false },
        // Names as a DOS program wrote them, and a memo file's suffix in
        // another case than the table's.
        MemoTable { "memo3", "dbt", "PARTS.DBF", "PARTS.DBT", true },
        MemoTable { "memofox", "fpt", "parts.dbf", "parts.FPT", true }));

// A field's block number set to text of the field's width (10 digits).
QByteArray WithMemoBlockNumber(QByteArray table, int record, const QByteArray& number)
{
    // The header is 97 bytes; each record of 21 bytes starts with its
    // deletion mark, then NAME (10), then NOTE (10).
    const qsizetype at = 97 + record * 21 + 1 + 10;
    table.replace(at, 10, number.rightJustified(10, ' '));
    return table;
}

QByteArray MemoPatched(QByteArray bytes, qsizetype at, const QByteArray& with)
{
    bytes.replace(at, with.size(), with);
    return bytes;
}

struct DamagedMemo {
    const char* name;
    const char* table; // the fixture
    const char* memo;
    QByteArray dbf;
    QByteArray memoBytes;
    bool withMemo;
    const char* why; // what the message says
};

TEST(DbaseMemo, DamagedOrMissingMemoFileRefusesTheTable)
{
    const QByteArray memo3 = MemoFixture(QStringLiteral("memo3.dbf"));
    const QByteArray dbt3 = MemoFixture(QStringLiteral("memo3.dbt"));
    const QByteArray memo4 = MemoFixture(QStringLiteral("memo4.dbf"));
    const QByteArray dbt4 = MemoFixture(QStringLiteral("memo4.dbt"));
    const QByteArray fox = MemoFixture(QStringLiteral("memofox.dbf"));
    const QByteArray fpt = MemoFixture(QStringLiteral("memofox.fpt"));
    ASSERT_FALSE(
        memo3.isEmpty() || dbt3.isEmpty() || memo4.isEmpty() || dbt4.isEmpty() || fox.isEmpty() || fpt.isEmpty());
    // The SHORT memo's block (1) starts at 512: dBASE IV's length is at 516,
    // FoxPro's at 516 too (big-endian).
    QByteArray runaway = dbt3;
    runaway.resize(8 * 512, '\0');
    runaway += QByteArray(70000, 'x') + "\x1a\x1a";
    const QList<DamagedMemo> cases = {
        { "no memo file", "memo3", "dbt", memo3, {}, false, "is not beside it" },
        { "block beyond the end", "memo3", "dbt", WithMemoBlockNumber(memo3, 0, "9999"), dbt3, true,
            "block 9999 lies beyond the memo file's end" },
        { "block number of letters", "memo3", "dbt", WithMemoBlockNumber(memo3, 0, "12x"), dbt3, true,
            "'12x' is no block number" },
        { "dBASE III memo without its end", "memo3", "dbt", memo3, dbt3.left(2 * 512 + 100), true,
            "has no end before the memo file's end" },
        { "dBASE III memo over the limit", "memo3", "dbt", WithMemoBlockNumber(memo3, 0, "8"), runaway, true,
            "longer than 65535 characters" },
        { "dBASE IV length beyond the end", "memo4", "dbt", memo4,
            MemoPatched(dbt4, 516, QByteArray("\x00\x00\x10\x00", 4)), true, "runs past the memo file's end" },
        { "dBASE IV block without its mark", "memo4", "dbt", WithMemoBlockNumber(memo4, 0, "3"), dbt4, true,
            "block 3 does not start a memo" },
        { "FoxPro length beyond the end", "memofox", "fpt", fox,
            MemoPatched(fpt, 516, QByteArray("\x7f\xff\xff\xf0", 4)), true, "runs past the memo file's end" },
        { "FoxPro block beyond the end", "memofox", "fpt", WithMemoBlockNumber(fox, 1, "4000000000"), fpt, true,
            "lies beyond the memo file's end" },
        { "FoxPro block in the header", "memofox", "fpt", fox, MemoPatched(fpt, 6, QByteArray("\x00\x40", 2)), true,
            "lies in the memo file's header" },
    };
    for (const DamagedMemo& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString table = dir.filePath(QLatin1String(c.table) + QStringLiteral(".dbf"));
        const QString memo = dir.filePath(QLatin1String(c.table) + QLatin1Char('.') + QLatin1String(c.memo));
        ASSERT_TRUE(WriteMemoTestFile(table, c.dbf));
        if (c.withMemo) {
            ASSERT_TRUE(WriteMemoTestFile(memo, c.memoBytes));
        }
        QString error;
        const QMap<QString, QVariant> notes = MemoNotes(table, error);
        EXPECT_TRUE(notes.isEmpty()) << "nothing is read in place of the memos";
        EXPECT_TRUE(error.contains(QLatin1String(c.why))) << error.toStdString();
        EXPECT_TRUE(error.contains(memo)) << "the message names the memo file: " << error.toStdString();
    }
}

TEST(DbaseMemo, MissingMemoFileMessageIsTheTables)
{
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("STOCK.DBF"));
    ASSERT_TRUE(WriteMemoTestFile(table, MemoFixture(QStringLiteral("memofox.dbf"))));
    // A memo file of another table is not this one's.
    ASSERT_TRUE(
        WriteMemoTestFile(dir.filePath(QStringLiteral("STOCK2.FPT")), MemoFixture(QStringLiteral("memofox.fpt"))));
    CDbConnection c;
    ASSERT_FALSE(c.OpenTableFile(CDbConnection::kFormatDbase, table));
    EXPECT_EQ(c.LastError().description, LoadResString(65460).arg(table, dir.filePath(QStringLiteral("STOCK.FPT"))));
}
} // namespace

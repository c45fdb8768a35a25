// An outside source that is read whole when the label opens is read again
// when its file changed: the records as they were open stay open on the new
// data; a file that no longer reads is reported and its last reading is
// stale, never the file's, until the file reads again or is put back; and an
// unchanged file costs no more than its stamp.
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "database/DatabaseLink.h"
#include "tests/common/TestSupport.h"
#include "tests/database/PartsFiles.h"
#include "tests/database/LotusFixture.h"
#include "tests/database/XlsFixture.h"

namespace sourcereread
{
using partsfiles::Rows;
using partsfiles::WriteAccess;
using partsfiles::WriteAccessRows;
using partsfiles::WriteBytes;
using partsfiles::WriteDbase;

bool WriteXls(const QString& path, const Rows& rows)
{
    xlsfixture::SheetDef sheet { QStringLiteral("Parts"),
        { { 0, 0, QStringLiteral("Article") }, { 0, 1, QStringLiteral("Name") } } };
    for (int i = 0; i < rows.size(); ++i) {
        sheet.cells.append({ i + 1, 0, rows[i].first });
        sheet.cells.append({ i + 1, 1, rows[i].second });
    }
    return WriteBytes(path, xlsfixture::BuildXlsFile({ sheet }));
}

bool WriteLotus(const QString& path, const Rows& rows)
{
    QList<lotusfixture::CellDef> cells { lotusfixture::Label(0, 0, "Article"), lotusfixture::Label(0, 1, "Name") };
    for (int i = 0; i < rows.size(); ++i) {
        cells.append(lotusfixture::Label(i + 1, 0, rows[i].first.toLatin1()));
        cells.append(lotusfixture::Label(i + 1, 1, rows[i].second.toLatin1()));
    }
    return WriteBytes(path, lotusfixture::Wk1(cells));
}

bool WriteText(const QString& path, const Rows& rows)
{
    QByteArray text = "Article,Name\r\n";
    for (const auto& [article, name] : rows)
        text += article.toLatin1() + ',' + name.toLatin1() + "\r\n";
    return WriteBytes(path, text);
}

struct SourceKind {
    const char* name;
    int code;
    const char* file;
    const char* table;
    bool (*write)(const QString&, const Rows&);
};

const SourceKind kKinds[] = {
    { "dBASE", 2, "stock.dbf", "stock", WriteDbase },
    { "Access", kSourceKindAccess, "stock.mdb", "Parts", WriteAccessRows },
    { "Access through a connection string", kSourceKindOleDb, "stock.mdb", "Parts", WriteAccessRows },
    { "Excel", kSourceKindExcel, "stock.xls", "Parts$", WriteXls },
    { "Lotus", 9, "stock.wk1", "Sheet1", WriteLotus },
    { "text", kSourceKindText, "stock.csv", "stock#csv", WriteText },
};

// Name order differs from article order, so that the order kept is seen.
const Rows kOpened
    = { { QStringLiteral("A-1"), QStringLiteral("Winch") }, { QStringLiteral("C-3"), QStringLiteral("Anchor") } };
const Rows kAdded = kOpened + Rows { { QStringLiteral("B-2"), QStringLiteral("Bolt") } };

// The names of the link's records, in their order; the record shown stays.
QStringList Names(CDatabaseLink& link)
{
    QStringList names;
    const int at = link.GetPosition();
    if (!link.MoveFirst())
        return names;
    do
        names << link.GetFieldText(QStringLiteral("Name"));
    while (link.MoveNext());
    link.MoveTo(at);
    return names;
}

// What this thread has read through read calls so far, in bytes.
qint64 BytesReadByThisThread()
{
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("^rchar: (\\d+)$"), QRegularExpression::MultilineOption)
              .match(QString::fromLatin1(io.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

class SourceRereadTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetLabelState(); }
    void TearDown() override
    {
        CDatabaseLink::SetHashedSourceBytes(CDatabaseLink::kMaxHashedSourceBytes);
        ResetLabelState();
    }
    // The link on the table, as a label's outside source opens it, with its
    // records sorted by name and the given record shown.
    void Open(CDatabaseLink& link, const SourceKind& kind, const QString& path, int position)
    {
        link.SetKind(kind.code);
        link.m_header = true;
        ASSERT_TRUE(link.Connect(kind.code == kSourceKindOleDb
                ? QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;").arg(path)
                : path,
            true));
        link.m_mode = 0;
        ASSERT_TRUE(link.OpenTable(QString::fromLatin1(kind.table)));
        link.m_keyField = QStringLiteral("Article");
        ASSERT_EQ(link.OpenRecordset(), 2);
        ASSERT_TRUE(link.SortByField(QStringLiteral("Name")));
        ASSERT_TRUE(link.MoveTo(position));
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
};

TEST_F(SourceRereadTest, AChangedFileIsReadAgainWithItsRecordsAsTheyWereAndABrokenOneLeavesAStaleReading)
{
    for (const SourceKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const QString path = Path(kind.file);
        ASSERT_TRUE(kind.write(path, kOpened));
        MessageRecorder messages;
        CDatabaseLink link;
        ASSERT_NO_FATAL_FAILURE(Open(link, kind, path, 2));
        ASSERT_EQ(link.GetFieldText(QStringLiteral("Name")), QStringLiteral("Winch"));
        EXPECT_FALSE(link.RereadChangedSource()) << "nothing changed";

        // A record added after the label opened: the records open as they
        // were, in name order, on the record shown before.
        ASSERT_TRUE(kind.write(path, kAdded));
        EXPECT_TRUE(link.RereadChangedSource());
        EXPECT_EQ(link.GetRecordCount(), 3);
        EXPECT_EQ(
            Names(link), (QStringList { QStringLiteral("Anchor"), QStringLiteral("Bolt"), QStringLiteral("Winch") }));
        EXPECT_EQ(link.GetFieldText(QStringLiteral("Article")), QStringLiteral("A-1"));
        EXPECT_EQ(link.GetPosition(), 3);
        EXPECT_EQ(link.GetCurrentTable(), QString::fromLatin1(kind.table));
        EXPECT_FALSE(link.RereadChangedSource()) << "read once";
        EXPECT_FALSE(link.IsSourceStale());
        EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
        QFile read(path);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        const QByteArray asRead = read.readAll();

        // A file that no longer reads (not one of its kind, and more columns
        // than a text file may have) is reported each time it is met, and
        // its last reading is stale: kept, with the label's table and
        // records, only to be opened as it was once the file reads.
        const QByteArray broken = QByteArray(300, ',').append("\n").repeated(4);
        ASSERT_TRUE(WriteBytes(path, broken));
        for (int i = 1; i <= 2; ++i) {
            EXPECT_FALSE(link.RereadChangedSource());
            EXPECT_TRUE(link.IsSourceStale());
            ASSERT_EQ(messages.Messages().size(), size_t(i));
            EXPECT_TRUE(messages.Messages().back().text.contains(QFileInfo(path).fileName()))
                << messages.Messages().back().text.toStdString();
            EXPECT_TRUE(link.IsConnected());
            EXPECT_EQ(Names(link),
                (QStringList { QStringLiteral("Anchor"), QStringLiteral("Bolt"), QStringLiteral("Winch") }));
        }
        // Asked with its reports held, it shows none and hands over why.
        QStringList held;
        EXPECT_FALSE(link.RereadChangedSource(&held));
        EXPECT_TRUE(link.IsSourceStale());
        EXPECT_EQ(messages.Messages().size(), 2u);
        EXPECT_EQ(held.size(), 1) << held.join(QLatin1Char('|')).toStdString();

        // Put back as it was read: the last reading is the file's again, and
        // it is not read anew.
        ASSERT_TRUE(WriteBytes(path, asRead));
        bool kept = false;
        EXPECT_FALSE(link.RereadChangedSource(nullptr, &kept));
        EXPECT_FALSE(link.IsSourceStale());
        EXPECT_TRUE(kept);

        // Broken again, then corrected with other rows: read, no longer
        // stale, on the record shown before when it is still there.
        ASSERT_TRUE(WriteBytes(path, broken));
        EXPECT_FALSE(link.RereadChangedSource(&held));
        EXPECT_TRUE(link.IsSourceStale());
        messages.Clear();
        ASSERT_TRUE(kind.write(path, kOpened));
        EXPECT_TRUE(link.RereadChangedSource(nullptr, &kept));
        EXPECT_FALSE(link.IsSourceStale());
        EXPECT_TRUE(kept);
        EXPECT_EQ(link.GetFieldText(QStringLiteral("Article")), QStringLiteral("A-1"));
        EXPECT_EQ(Names(link), (QStringList { QStringLiteral("Anchor"), QStringLiteral("Winch") }));
        EXPECT_TRUE(messages.Empty());

        // The record shown (Winch, A-1) gone from the file: another one is
        // current, by its number, and the caller hears it.
        ASSERT_TRUE(kind.write(path, Rows { kOpened[1] }));
        EXPECT_TRUE(link.RereadChangedSource(nullptr, &kept));
        EXPECT_FALSE(kept);
        EXPECT_EQ(link.GetFieldText(QStringLiteral("Article")), QStringLiteral("C-3"));
    }
}

// A text file's SCHEMA.INI says how its values read: a changed section is a
// changed source, read again as a changed file is, and one that goes away
// or comes back counts as well.
TEST_F(SourceRereadTest, AChangedSchemaIniIsReadAgainAsAChangedFileIs)
{
    const QString path = Path("prices.csv");
    ASSERT_TRUE(WriteBytes(path, "Article;Price\r\nA-1;1.250\r\nB-2;abc\r\n"));
    const QString schema = Path("SCHEMA.INI");
    ASSERT_TRUE(WriteBytes(schema, "[prices.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\nDecimalSymbol=.\r\n"));
    MessageRecorder messages;
    CDatabaseLink link;
    link.SetKind(kSourceKindText);
    link.m_header = true;
    ASSERT_TRUE(link.Connect(path, true));
    link.m_mode = 0;
    ASSERT_TRUE(link.OpenTable(QStringLiteral("prices#csv")));
    ASSERT_EQ(link.OpenRecordset(), 2);
    EXPECT_EQ(link.GetNumberSource(), NumberForms::NumberSource::Written(QLatin1Char('.')));
    EXPECT_FALSE(link.RereadChangedSource()) << "nothing changed";

    ASSERT_TRUE(WriteBytes(schema, "[prices.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\nDecimalSymbol=,\r\n"));
    EXPECT_TRUE(link.RereadChangedSource());
    EXPECT_EQ(link.GetNumberSource(), NumberForms::NumberSource::Written(QLatin1Char(',')));
    EXPECT_EQ(link.GetRecordCount(), 2);
    EXPECT_FALSE(link.RereadChangedSource()) << "read once";

    // Without its SCHEMA.INI the file reads as its numbers show (none here)
    // and as a comma-separated file: one column, so the table still opens.
    ASSERT_TRUE(QFile::remove(schema));
    EXPECT_TRUE(link.RereadChangedSource());
    EXPECT_EQ(link.GetNumberSource(), NumberForms::NumberSource::SourceInSession());
    ASSERT_TRUE(WriteBytes(schema, "[prices.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\nDecimalSymbol=,\r\n"));
    EXPECT_TRUE(link.RereadChangedSource());
    EXPECT_EQ(link.GetNumberSource(), NumberForms::NumberSource::Written(QLatin1Char(',')));
    EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
}

// The saved queries of an Access file read again are made again, with the
// checks of the first reading: a view reads the new rows, and a query now
// refused is named as it would be when the label opens.
TEST_F(SourceRereadTest, AnAccessFilesSavedQueriesAreMadeAgainWithTheSameChecks)
{
    const jetfixture::SavedQuery plain
        = jetfixture::SelectFromParts(QStringLiteral("Plain"), QStringLiteral("Trim(Name)"));
    const jetfixture::SavedQuery json = jetfixture::SelectFromParts(
        QStringLiteral("Json"), QStringLiteral("(SELECT Count(*) FROM [json_each](\"[1,2]\"))"));
    const QString path = Path("stock.mdb");
    ASSERT_TRUE(WriteAccess(path, kOpened, { plain }));
    MessageRecorder messages;
    CDatabaseLink link;
    link.SetKind(kSourceKindAccess);
    ASSERT_TRUE(link.Connect(path, true));
    link.m_mode = 0;
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Plain")));
    ASSERT_EQ(link.OpenRecordset(), 2);
    ASSERT_TRUE(messages.Empty());

    ASSERT_TRUE(WriteAccess(path, kAdded, { plain, json }));
    EXPECT_TRUE(link.RereadChangedSource());
    EXPECT_EQ(link.GetRecordCount(), 3) << "the view reads the new rows";
    ASSERT_EQ(messages.Ids(), std::vector<int> { 64537 });
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("Json: it reads json_each")))
        << messages.Messages()[0].text.toStdString();
    QStringList tables;
    ASSERT_TRUE(link.GetTableNames(tables));
    EXPECT_EQ(tables, (QStringList { QStringLiteral("Parts"), QStringLiteral("Plain") }));

    // A file without the label's table no longer reads for the label.
    messages.Clear();
    ASSERT_TRUE(WriteAccess(path, kOpened, {}, QStringLiteral("Other")));
    EXPECT_FALSE(link.RereadChangedSource());
    EXPECT_TRUE(link.IsSourceStale());
    EXPECT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(link.GetCurrentTable(), QStringLiteral("Plain"));
    EXPECT_EQ(link.GetRecordCount(), 3);
}

// A file larger than a stamp reads is told by its size and times: an
// unchanged one costs no read at all, a changed one is read again.
TEST_F(SourceRereadTest, AFileBeyondTheStampsBoundIsToldWithoutReadingIt)
{
    Rows rows;
    for (int i = 0; i < 200; ++i)
        rows.append({ QStringLiteral("R-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Name %1").arg(i) });
    const QString path = Path("many.dbf");
    ASSERT_TRUE(WriteDbase(path, rows));
    const qint64 size = QFileInfo(path).size();
    ASSERT_GT(size, 4096);
    ASSERT_GE(BytesReadByThisThread(), 0) << "the thread's read count is not shown here";

    struct {
        const char* name;
        qint64 bound;
        bool readsFile;
    } cases[] = { { "within the bound", CDatabaseLink::kMaxHashedSourceBytes, true }, { "beyond it", 1024, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDatabaseLink::SetHashedSourceBytes(c.bound);
        ASSERT_TRUE(WriteDbase(path, rows));
        MessageRecorder messages;
        CDatabaseLink link;
        link.SetKind(2);
        ASSERT_TRUE(link.Connect(path, true));
        link.m_mode = 0;
        ASSERT_TRUE(link.OpenTable(QStringLiteral("many")));
        ASSERT_EQ(link.OpenRecordset(), 200);
        const qint64 before = BytesReadByThisThread();
        EXPECT_FALSE(link.RereadChangedSource());
        const qint64 read = BytesReadByThisThread() - before;
        if (c.readsFile)
            EXPECT_GE(read, size);
        else
            EXPECT_LT(read, 1024);
        ASSERT_TRUE(WriteDbase(path, rows + Rows { { QStringLiteral("S-1"), QStringLiteral("Added") } }));
        EXPECT_TRUE(link.RereadChangedSource());
        EXPECT_EQ(link.GetRecordCount(), 201);
        EXPECT_TRUE(messages.Empty());
    }
}
} // namespace sourcereread

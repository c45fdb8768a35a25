#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <cstring>
#include <functional>

#include "platform/DbConnection.h"
#include "platform/DbTableStream.h"
#include "tests/common/TestSupport.h"
#include "tests/database/LotusFixture.h"
#include "tests/platform/ParadoxFixture.h"

namespace {

// The parts of a small .xlsx workbook around one sheet.
void WriteWorkbook(const QString& path, const QByteArray& sheet)
{
    const QByteArray workbook =
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"Parts\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const QByteArray relations =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
    const QByteArray xml = "<?xml version=\"1.0\"?><worksheet "
                           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        + sheet + "</sheetData></worksheet>";
    const std::pair<const char*, const QByteArray*> parts[] = {
        { "xl/workbook.xml", &workbook }, { "xl/_rels/workbook.xml.rels", &relations },
        { "xl/worksheets/sheet1.xml", &xml } };
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, bytes] : parts) {
        zip_source_t* src = zip_source_buffer(z, bytes->constData(), zip_uint64_t(bytes->size()), 0);
        ASSERT_GE(zip_file_add(z, name, src, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every size that a zip entry's headers declare, uncompressed, made huge.
QByteArray WithHugeDeclaredSizes(QByteArray zip)
{
    const auto put32 = [&zip](qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char((v >> (8 * i)) & 0xff);
    };
    for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0; at = zip.indexOf("PK\x03\x04", at + 4))
        put32(at + 22, 0x7fffffff);
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0; at = zip.indexOf("PK\x01\x02", at + 4))
        put32(at + 24, 0x7fffffff);
    return zip;
}

struct Source {
    const char* what;
    std::function<bool(CDbConnection&, const QString&)> open;
    QString file;         // a fixture of tests/data, or a file the case writes
    QString errorStart;   // how the reader's error begins
};

} // namespace

// Each damaged source ends in its reader's error and leaves no connection.
TEST(DamagedSources, EachReaderRefusesItsDamagedFiles)
{
    QTemporaryDir dir;
    const auto fileOf = [](CDbConnection::FileFormat format) {
        return [format](CDbConnection& c, const QString& path) { return c.OpenTableFile(format, path); };
    };
    const auto database = [](CDbConnection& c, const QString& path) { return c.OpenFile(path, true); };
    const QString notDatabase = QStringLiteral("The file '%1' is not a database that can be read.");
    const QString notDbase = QStringLiteral("The file '%1' is not a dBASE file that can be read.");
    const QString notWorkbook = QStringLiteral("The file '%1' is not an Excel workbook that can be read.");
    const QString notParadox = QStringLiteral("The file '%1' is not a Paradox table that can be read.");

    // Workbooks whose cells lie beyond any sheet, or far apart.
    WriteWorkbook(dir.filePath("rows.xlsx"), "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                             "<row r=\"2000000000\"><c r=\"A2000000000\"><v>2</v></c></row>");
    WriteWorkbook(dir.filePath("columns.xlsx"), "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"XFDZZZ1\"><v>2</v></c></row>");
    WriteWorkbook(dir.filePath("far.xlsx"), "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                            "<row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row>");
    WriteWorkbook(dir.filePath("declared.xlsx"), "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    WriteBytes(dir.filePath("declared.xlsx"), WithHugeDeclaredSizes(ReadFileBytes(dir.filePath("declared.xlsx"))));

    // Paradox tables with a header that promises what is not there.
    ASSERT_TRUE(paradoxfixture::WriteStockTable(dir.filePath("stock.db")));
    const QByteArray paradox = ReadFileBytes(dir.filePath("stock.db"));
    const auto damagedParadox = [&](const char* name, qsizetype at, const QByteArray& bytes) {
        QByteArray damaged = paradox;
        damaged.replace(at, bytes.size(), bytes);
        WriteBytes(dir.filePath(QLatin1String(name)), damaged);
        return dir.filePath(QLatin1String(name));
    };
    const QString records = damagedParadox("records.db", 6, QByteArray("\xff\xff\xff\x7f", 4));
    const QString recordSize = damagedParadox("recordsize.db", 0, QByteArray("\0\0", 2));
    const QString fields = damagedParadox("fields.db", 33, QByteArray("\xff\x7f", 2));
    ASSERT_TRUE(paradoxfixture::WriteMemoTable(dir.filePath("notes.db"), true));

    // A worksheet of 134 bytes: on each of four sheets a cell at the top left
    // and one at the bottom right, which span 4 x 65535 rows of 256 fields.
    QList<lotusfixture::CellDef> corners;
    for (int sheet = 0; sheet < 4; ++sheet)
        corners << lotusfixture::Label(0, sheet * 256, "Name") << lotusfixture::Label(65535, sheet * 256 + 255, "x");
    WriteBytes(dir.filePath("corners.wk3"), lotusfixture::Wk3(corners, 0x1000, 4));

    const Source cases[] = {
        { "Access, damaged table 1", database, TestDataPath("damaged/access-1.mdb"), notDatabase },
        { "Access, damaged table 2", database, TestDataPath("damaged/access-2.mdb"), notDatabase },
        { "Access, damaged table 3", database, TestDataPath("damaged/access-3.mdb"), notDatabase },
        { "Access, damaged table 4", database, TestDataPath("damaged/access-4.mdb"), notDatabase },
        { "Access, damaged table 5", database, TestDataPath("damaged/access-5.mdb"), notDatabase },
        { "dBASE claiming 100000 records", fileOf(CDbConnection::kFormatDbase),
            TestDataPath("damaged/dbase-count-100000.dbf"), notDbase },
        { "dBASE claiming 2^31-1 records", fileOf(CDbConnection::kFormatDbase),
            TestDataPath("damaged/dbase-count-max.dbf"), notDbase },
        { ".xls overflowing the library's heap", fileOf(CDbConnection::kFormatXls),
            TestDataPath("damaged/xls-heap.xls"), notWorkbook },
        { ".xls breaking the library's text conversion", fileOf(CDbConnection::kFormatXls),
            TestDataPath("damaged/xls-iconv.xls"), notWorkbook },
        { ".xlsx with row 2000000000", fileOf(CDbConnection::kFormatXlsx), dir.filePath("rows.xlsx"), notWorkbook },
        { ".xlsx with column XFDZZZ", fileOf(CDbConnection::kFormatXlsx), dir.filePath("columns.xlsx"), notWorkbook },
        { ".xlsx with two cells a sheet apart", fileOf(CDbConnection::kFormatXlsx), dir.filePath("far.xlsx"),
            QStringLiteral("The worksheet Parts is too sparse") },
        { "Paradox claiming 2^31-1 records", fileOf(CDbConnection::kFormatParadox), records, notParadox },
        { "Paradox of record size 0", fileOf(CDbConnection::kFormatParadox), recordSize, notParadox },
        { "Paradox claiming 32767 fields", fileOf(CDbConnection::kFormatParadox), fields, notParadox },
        { "Paradox memo kept in its memo file", fileOf(CDbConnection::kFormatParadox), dir.filePath("notes.db"),
            QStringLiteral("The Paradox table '%1' keeps the memo of the field Note of record 1 in its memo file") },
        { "Lotus worksheet of four sheets' corners", fileOf(CDbConnection::kFormatLotus), dir.filePath("corners.wk3"),
            QStringLiteral("The worksheet '%1' spans more than") },
    };
    for (const Source& c : cases) {
        SCOPED_TRACE(c.what);
        CDbConnection connection;
        EXPECT_FALSE(c.open(connection, c.file));
        EXPECT_FALSE(connection.IsOpen());
        EXPECT_TRUE(connection.LastError().description.startsWith(
            c.errorStart.contains(QLatin1String("%1")) ? c.errorStart.arg(c.file) : c.errorStart))
            << connection.LastError().description.toStdString();
    }

    // Sizes that the zip entries declare are not taken on trust: the parts are
    // read as they come, and the workbook is what it holds.
    CDbConnection declared;
    ASSERT_TRUE(declared.OpenTableFile(CDbConnection::kFormatXlsx, dir.filePath("declared.xlsx")))
        << declared.LastError().description.toStdString();
    QList<DbColumn> columns;
    ASSERT_TRUE(declared.GetColumns(QStringLiteral("Parts$"), columns));
    EXPECT_EQ(columns.size(), 1);
}

// The stream from the reader program is checked as it is read: one cut short,
// with counts beyond its bytes or values of no kind ends as damaged.
TEST(DamagedSources, TheReadersStreamIsCheckedAsItIsRead)
{
    class Collect : public CDbTableStreamHandler {
    public:
        bool Table(const QString&, const QList<DbColumn>& columns, const QStringList&) override
        {
            m_columns = int(columns.size());
            return true;
        }
        bool Row(const QList<QVariant>& values) override
        {
            m_values += values;
            return true;
        }
        bool Sheet(const QString&) override { return true; }
        bool Cell(int, int, DbCellKind, const QVariant& value) override
        {
            m_values << value;
            return true;
        }
        int m_columns = 0;
        QList<QVariant> m_values;
    };
    const QString path = QDir::temp().filePath(QStringLiteral("stream-%1.bin").arg(QCoreApplication::applicationPid()));
    {
        std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
        ASSERT_NE(f, nullptr);
        CDbTableStreamWriter w(f);
        w.Table(QStringLiteral("Parts"), { { QStringLiteral("Article"), kDbVarWChar, 20 }, { QStringLiteral("Qty"), kDbInteger, 0 } },
            { QStringLiteral("Article") });
        w.Row({ QStringLiteral("Änker"), 12 });
        w.Row({ QVariant(), 1.5 });
        w.Sheet(QStringLiteral("Sheet"));
        w.Cell(3, 4, DbCellKind::Bool, true);
        w.End();
        std::fclose(f);
    }
    const QByteArray good = ReadFileBytes(path);
    QFile::remove(path);
    Collect all;
    QString text;
    ASSERT_EQ(ReadDbTableStream(good, all, text), DbStreamResult::kComplete);
    EXPECT_EQ(all.m_columns, 2);
    EXPECT_EQ(all.m_values, (QList<QVariant> { QStringLiteral("Änker"), 12LL, QVariant(), 1.5, true }));

    QByteArray manyColumns = good;
    manyColumns.replace(manyColumns.indexOf("Parts") + 5, 4, QByteArray("\xff\xff\xff\x7f", 4));
    QByteArray badKind = good;
    badKind[badKind.indexOf('R') + 1] = char(9);
    QByteArray longText = good;
    longText.replace(longText.indexOf("Parts") - 4, 4, QByteArray("\xff\xff\xff\x7f", 4));
    const std::pair<const char*, QByteArray> cases[] = {
        { "cut short", good.left(good.size() - 1) },
        { "no mark", good.mid(4) },
        { "column count beyond the bytes", manyColumns },
        { "value of no kind", badKind },
        { "text longer than the stream", longText },
        { "a row before any table", QByteArray("QVT1R\0", 6) },
        { "bytes after the end", good + "T" },
    };
    for (const auto& [what, bytes] : cases) {
        Collect some;
        EXPECT_EQ(ReadDbTableStream(bytes, some, text), DbStreamResult::kDamaged) << what;
    }
}

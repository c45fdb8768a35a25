#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/DbConnection.h"
#include "platform/DbTableStream.h"
#include "platform/ZipLibrary.h"
#include "platform/ZipReader.h"
#include "platform/ZipWriter.h"
#include "tests/common/LibraryFileName.h"
#include "tests/common/ZipFixtures.h"

namespace
{
// A workbook of one sheet with one cell, as the .xlsx reader wants it.
std::vector<ZipFixtureEntry> Workbook()
{
    return {
        { "xl/workbook.xml",
            "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
            "<sheet name=\"Parts\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>" },
        { "xl/_rels/workbook.xml.rels",
            "<?xml version=\"1.0\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
            "Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>" },
        { "xl/worksheets/sheet1.xml",
            "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Part</t></is></c></row></sheetData>"
            "</worksheet>" },
    };
}
}

TEST(ZipLibrary, FindsEveryFunctionInTheLinkedLibrary)
{
    QString error;
    const ZipFunctions* functions = ZipLibrary().Functions(&error);
    ASSERT_NE(functions, nullptr) << error.toStdString();
    ExpectTableMatchesLinkedLibrary(*functions);

    // Threads that want the functions at once share one opening and one table.
    CLazyLibrary<ZipFunctions> library(ZipLibrary().FileName());
    std::vector<const ZipFunctions*> found(8);
    std::vector<std::thread> threads;
    for (auto& table : found)
        threads.emplace_back([&library, &table] { table = library.Functions(); });
    for (auto& thread : threads)
        thread.join();
    ASSERT_NE(found.front(), nullptr);
    for (const ZipFunctions* table : found)
        EXPECT_EQ(table, found.front());
}

// Without libzip, or with a library of that name that lacks its functions,
// an archive or workbook cannot be read or written, and each says so the
// way it reports any archive it cannot open.
TEST(ZipLibrary, WithoutItArchivesAndWorkbooksFailAsUnreadable)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("labels.zip"));
    const QString workbook = dir.filePath(QStringLiteral("parts.xlsx"));
    const QString written = dir.filePath(QStringLiteral("export.zip"));
    ASSERT_TRUE(MakeZipFixture(archive, { { "label.lbl", "label" } }));
    ASSERT_TRUE(MakeZipFixture(workbook, Workbook()));
    QFile source(dir.filePath(QStringLiteral("label.lbl")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly) && source.write("label") == 5);
    source.close();

    const struct {
        const char* fileName;
        const char* reason;
    } cases[] = {
        { "libnonexistent.so.1", "libnonexistent.so.1" },
        { "libz.so.1", "zip_close" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        CLibraryFileName<ZipFunctions> missing(ZipLibrary(), c.fileName);
        QString error;
        EXPECT_EQ(ZipLibrary().Functions(&error), nullptr);
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();

        CZipReader reader;
        EXPECT_FALSE(reader.Open(archive));
        EXPECT_FALSE(reader.IsOpen());
        EXPECT_EQ(reader.LastError().code, ZIP_ER_OPEN);
        EXPECT_TRUE(reader.LastError().text.contains(QLatin1String(c.reason))) << reader.LastError().text.toStdString();

        CZipWriter writer;
        std::vector<ZipError> reported;
        writer.SetErrorHandler([&reported](const ZipError& e) { reported.push_back(e); });
        EXPECT_FALSE(writer.Open(written));
        EXPECT_FALSE(writer.AddFile(source.fileName(), QStringLiteral("label.lbl")));
        EXPECT_FALSE(writer.Commit());
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported.front().code, ZIP_ER_OPEN);
        EXPECT_TRUE(reported.front().text.contains(QLatin1String(c.reason)));
        EXPECT_FALSE(QFile::exists(written));

        CDbConnection connection;
        EXPECT_FALSE(connection.OpenTableFile(CDbConnection::kFormatXlsx, workbook));
        EXPECT_EQ(connection.LastError().description, WorkbookReadError(workbook));
    }

    // The same files open once the library is found again.
    CZipReader reader;
    ASSERT_TRUE(reader.Open(archive)) << reader.LastError().text.toStdString();
    EXPECT_EQ(reader.Entries().size(), 1u);
    CDbConnection connection;
    EXPECT_TRUE(connection.OpenTableFile(CDbConnection::kFormatXlsx, workbook))
        << connection.LastError().description.toStdString();
}

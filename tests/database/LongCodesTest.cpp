// A long code reaches the label whole from every kind of data file that holds
// it whole: a delimited text file, a dBASE N field wide enough for it, a
// text cell of a workbook, a text column of an Access file. A workbook's
// number cell is a double, which the workbook shows with 15 significant
// digits: there a whole number has those digits, never an exponent and never
// the digits of the double beyond them.
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <shapefil.h>

#include "database/DatabaseLink.h"
#include "tests/common/TestSupport.h"
#include "tests/database/PartsFiles.h"
#include "tests/database/XlsFixture.h"

namespace
{
const QString kSscc = QStringLiteral("376123450000000018");

bool WriteText(const QString& path)
{
    return partsfiles::WriteBytes(path, "SSCC;Weight\r\n376123450000000018;12,50\r\n376123450000000025;7,00\r\n");
}

// An N field of 18 digits without decimals, as dBASE programs write them:
// right-aligned in the field.
bool WriteDbase(const QString& path)
{
    DBFHandle h = DBFCreate(QFile::encodeName(path).constData());
    if (!h)
        return false;
    char first[] = "376123450000000018";
    char second[] = "   123456789012345";
    bool ok = DBFAddNativeFieldType(h, "SSCC", 'N', 18, 0) == 0 && DBFAddNativeFieldType(h, "PRICE", 'N', 8, 2) == 1;
    ok = ok && DBFWriteAttributeDirectly(h, 0, 0, first) && DBFWriteDoubleAttribute(h, 0, 1, 2.5)
        && DBFWriteAttributeDirectly(h, 1, 0, second) && DBFWriteDoubleAttribute(h, 1, 1, 12);
    DBFClose(h);
    return ok;
}

bool WriteXls(const QString& path)
{
    using namespace xlsfixture;
    SheetDef sheet { QStringLiteral("Pallets"),
        { { 0, 0, QStringLiteral("SSCC") }, { 0, 1, QStringLiteral("Code") }, { 1, 0, kSscc },
            { 1, 1, QStringLiteral("A-1") }, { 2, 0, QStringLiteral("376123450000000025") }, { 2, 1, 1234567890123456.0 } } };
    return partsfiles::WriteBytes(path, BuildXlsFile({ sheet }));
}

bool WriteAccess(const QString& path)
{
    return partsfiles::WriteAccess(path,
        { { kSscc, QStringLiteral("pallet") }, { QStringLiteral("376123450000000025"), QStringLiteral("box") } });
}

struct Kind {
    const char* name;
    int code;
    const char* file;
    const char* table;
    bool (*write)(const QString&);
    const char* field;
    const char* other; // a second field and what its records hold
    QStringList codes;
    QStringList others;
};
}

TEST(LongCodes, EveryFileThatHoldsACodeWholeGivesItWhole)
{
    const Kind kinds[] = {
        { "text", kSourceKindText, "pallets.csv", "pallets#csv", WriteText, "SSCC", "Weight",
            { "376123450000000018", "376123450000000025" }, { "12,50", "7,00" } },
        { "dBASE", 2, "pallets.dbf", "pallets", WriteDbase, "SSCC", nullptr,
            { "376123450000000018", "123456789012345" }, {} },
        { "Excel", kSourceKindExcel, "pallets.xls", "Pallets$", WriteXls, "SSCC", "Code",
            { "376123450000000018", "376123450000000025" }, { "A-1", "1234567890123460" } },
        { "Access", kSourceKindAccess, "pallets.mdb", "Parts", WriteAccess, "Article", "Name",
            { "376123450000000018", "376123450000000025" }, { "pallet", "box" } },
    };
    QTemporaryDir dir;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        ResetLabelState();
        const QString path = dir.filePath(QString::fromLatin1(kind.file));
        ASSERT_TRUE(kind.write(path));
        if (kind.code == kSourceKindText)
            partsfiles::WriteBytes(dir.filePath(QStringLiteral("SCHEMA.INI")),
                "[pallets.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\n");
        MessageRecorder messages;
        CDatabaseLink link;
        link.SetKind(kind.code);
        link.m_header = true;
        ASSERT_TRUE(link.Connect(path, true));
        link.m_mode = 0;
        ASSERT_TRUE(link.OpenTable(QString::fromLatin1(kind.table)));
        ASSERT_EQ(link.OpenRecordset(), 2);
        for (const QLocale& locale : { QLocale::c(), QLocale(QLocale::German, QLocale::Germany) }) {
            ScopedLocale shown(locale);
            QStringList codes;
            QStringList others;
            ASSERT_TRUE(link.MoveFirst());
            do {
                codes << link.GetFieldText(QString::fromLatin1(kind.field));
                if (kind.other)
                    others << link.GetFieldText(QString::fromLatin1(kind.other));
            } while (link.MoveNext());
            QStringList sorted = codes;
            sorted.sort();
            QStringList expected = kind.codes;
            expected.sort();
            EXPECT_EQ(sorted, expected) << locale.name().toStdString();
            if (kind.other) {
                // Pairs stay together whatever the order of the records.
                for (int i = 0; i < codes.size(); ++i) {
                    const qsizetype at = kind.codes.indexOf(codes[i]);
                    ASSERT_GE(at, 0);
                    EXPECT_EQ(others[i], kind.others[at]) << locale.name().toStdString();
                }
            }
        }
        EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
    }
    ResetLabelState();
}

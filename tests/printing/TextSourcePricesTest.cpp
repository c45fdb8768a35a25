#include <QDir>
#include <QRegularExpression>

#include "database/DatabaseLink.h"
#include "printing/PrintRun.h"
#include "tests/common/TestSupport.h"
#include "tests/printing/PrintJobFixture.h"
#include "tests/printing/RecordFieldsHost.h"
#include "variables/DataTree.h"
#include "variables/ScriptLocale.h"
#include "variables/VariableList.h"

namespace
{
// The numbers of a delimited text source, as a label's elements get them and
// print them, one label a record: the field's text through a plain text, and
// through a text with the currency format.
class TextSourcePrices : public PrintJobTest
{
protected:
    void SetUp() override
    {
        if (SessionChildLocale().isEmpty())
            GTEST_SKIP() << "started only by the session tests of TextSourcePricesTest";
        PrintJobTest::SetUp();
        if (IsSkipped())
            return;
        CScriptLocale::Reset();
        m_output = m_dir.filePath(QStringLiteral("job.prn"));
        CPrinterBase::SetOutputFileDialog([this](QString& path) {
            path = m_output;
            return true;
        });
    }
    void TearDown() override
    {
        CPrinterBase::SetOutputFileDialog(nullptr);
        g_VariableList.DeleteAll();
        g_DataTree.RemoveAll();
        g_DatabaseLink.Close();
        g_DatabaseLink.m_mode = -1;
        g_DatabaseLink.m_fieldSchema.clear();
        PrintJobTest::TearDown();
    }

    // One line a record: what the field gives the elements, then what the
    // price text printed, or the readings of its refusal.
    QStringList PrintEachRecord(const QString& file, const QByteArray& bytes, const QByteArray& schemaIni = {})
    {
        const QString folder = m_dir.filePath(file + QStringLiteral(".d"));
        QDir().mkpath(folder);
        const QString path = WriteFileBytes(folder, file, bytes);
        if (!schemaIni.isEmpty())
            WriteFileBytes(folder, QStringLiteral("SCHEMA.INI"), schemaIni);
        g_ElementList.DeleteAll();
        AddPrinterText(100, kSourceDatabase, QStringLiteral("Field"), QStringLiteral("Price"));
        CText* price = AddPrinterText(300, kSourceDatabase, QStringLiteral("Amount"), QStringLiteral("Price"));
        price->m_numberFormat = 1;
        price->m_unitSymbol = QStringLiteral("EUR ");
        price->m_decimals = 2;
        g_DataTree.Rebuild();

        CDatabaseLink& link = g_DatabaseLink;
        link.Close();
        link.SetKind(12);
        link.m_fieldSchema.clear();
        QStringList lines;
        MessageRecorder connecting;
        if (!link.Connect(path, true)) {
            lines << QStringLiteral("not connected: ") + (connecting.Empty() ? QString() : connecting.Messages()[0].text);
            return lines;
        }
        QString table;
        link.GetFileTableName(table);
        link.OpenTable(table);
        link.m_mode = 0;
        const int records = link.OpenRecordset();
        RecordFieldsHost host;
        host.m_fileOutput = true;
        CPrintRun run(&m_doc, &host);
        run.EnterPrintMode();
        for (int record = 1; record <= records; ++record) {
            link.MoveTo(record);
            host.ShowRecord(true);
            QFile::remove(m_output);
            MessageRecorder messages;
            EXPECT_TRUE(run.AskOutputFile());
            const bool printed = run.PrintRun();
            const QByteArray job = ReadFileBytes(m_output);
            QString line = link.GetFieldText(QStringLiteral("Price")) + QStringLiteral(" -> ");
            if (printed && messages.Empty()) {
                // The plain text first, the price text under it.
                QStringList fields;
                static const QRegularExpression field(QStringLiteral("\\^FD([^^]*)\\^FS"));
                for (const auto& match : field.globalMatch(QString::fromLatin1(job)))
                    if (!match.captured(1).trimmed().isEmpty())
                        fields << match.captured(1);
                line += fields.join(QLatin1Char(' ') + QChar(0x2223) + QLatin1Char(' '));
            } else {
                EXPECT_TRUE(job.isEmpty()) << "a refused record sends nothing: " << job.constData();
                static const QRegularExpression readings(QStringLiteral("can be read as (\\S+) or as (\\S+)\\.\\n"));
                const QString text = messages.Empty() ? QStringLiteral("no message") : messages.Messages()[0].text;
                const auto match = readings.match(text);
                line += match.hasMatch() ? QStringLiteral("refused: %1 or %2").arg(match.captured(1), match.captured(2))
                        : messages.Empty()   ? QStringLiteral("refused without a message")
                                             : QStringLiteral("refused: %1").arg(messages.Messages()[0].stringId);
            }
            lines << line;
        }
        run.LeavePrintMode();
        return lines;
    }

    QString m_output;
};

const QByteArray kThreeDecimalsWithComma = "Name,Price\n"
                                           "A,\"0,450\"\nB,\"1,250\"\nC,\"2,675\"\nD,\"1,005\"\n";
const QByteArray kThreeDecimalsWithPoint = "Name,Price\nA,0.450\nB,1.250\nC,2.675\nD,1.005\n";
// A price that is no number is refused, as a calculation refuses it; no
// price prints nothing.
const QByteArray kNoNumbers = "Name,Price\nA,abc\nB,\nC,2.5\n";
const QByteArray kTwoDecimalsWithComma = "Name;Price\nA;1,07\nB;2,14\nC;3,21\n";
const QByteArray kCodes = "Name,Price\nA,400638133393\nB,0451\n";
const QByteArray kEans = "Name,Price\nA,400638133393\nB,590123412345\n";
const QByteArray kTwoDecimalsSchema = "[two.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\n";
// A section that declares the decimal symbol: its numbers read one way in
// every session, thousands included.
const QByteArray kDeclared = "Name;Price\nA;0,450\nB;1,250\nC;1.250,5\nD;2\n";
const QByteArray kDeclaredSchema = "[declared.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\n"
                                   "DecimalSymbol=,\r\nCol1=Name Text\r\nCol2=Price Double\r\n";
// A section that declares the type alone, as the label's field list writes it.
const QByteArray kTyped = "Name,Price\nA,0.5\nB,1.250\n";
const QByteArray kTypedSchema = "[typed.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\n"
                                "Col1=\"Name\" Text\r\nCol2=\"Price\" Double\r\n";
}

// In a session whose decimal separator is '.', a number with a comma before
// three digits reads two ways: the column keeps the file's text and the
// record is refused with both readings, as a typed value is.
TEST_F(TextSourcePrices, DISABLED_ReadInACSession)
{
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral("."));
    EXPECT_EQ(PrintEachRecord(QStringLiteral("comma.csv"), kThreeDecimalsWithComma),
        QStringList({ "0,450 -> 0,450 ∣ EUR 0.45", "1,250 -> refused: 1250 or 1.25",
            "2,675 -> refused: 2675 or 2.675", "1,005 -> refused: 1005 or 1.005" }));
    EXPECT_EQ(PrintEachRecord(QStringLiteral("point.csv"), kThreeDecimalsWithPoint),
        QStringList({ "0.45 -> 0.45 ∣ EUR 0.45", "1.25 -> 1.25 ∣ EUR 1.25", "2.675 -> 2.675 ∣ EUR 2.68",
            "1.005 -> 1.005 ∣ EUR 1.01" }));
    EXPECT_EQ(PrintEachRecord(QStringLiteral("two.csv"), kTwoDecimalsWithComma, kTwoDecimalsSchema),
        QStringList({ "1.07 -> 1.07 ∣ EUR 1.07", "2.14 -> 2.14 ∣ EUR 2.14", "3.21 -> 3.21 ∣ EUR 3.21" }));
    EXPECT_EQ(PrintEachRecord(QStringLiteral("none.csv"), kNoNumbers),
        QStringList({ "abc -> refused: 65322", " -> ", "2.5 -> 2.5 ∣ EUR 2.50" }));
    EXPECT_EQ(PrintEachRecord(QStringLiteral("codes.csv"), kCodes),
        QStringList({ "400638133393 -> 400638133393 ∣ EUR 400638133393.00", "0451 -> 0451 ∣ EUR 451.00" }));
    EXPECT_EQ(PrintEachRecord(QStringLiteral("eans.csv"), kEans),
        QStringList({ "400638133393 -> 400638133393 ∣ EUR 400638133393.00",
            "590123412345 -> 590123412345 ∣ EUR 590123412345.00" }));
    EXPECT_EQ(PrintEachRecord(QStringLiteral("declared.csv"), kDeclared, kDeclaredSchema),
        QStringList({ "0.45 -> 0.45 ∣ EUR 0.45", "1.25 -> 1.25 ∣ EUR 1.25", "1250.5 -> 1250.5 ∣ EUR 1250.50",
            "2 -> 2 ∣ EUR 2.00" }));
    EXPECT_EQ(PrintEachRecord(QStringLiteral("typed.csv"), kTyped, kTypedSchema),
        QStringList({ "0.5 -> 0.5 ∣ EUR 0.50", "1.25 -> 1.25 ∣ EUR 1.25" }));
}

// In a German session a number with a point before three digits reads two
// ways, and one with a comma is the session's own decimal.
TEST_F(TextSourcePrices, DISABLED_ReadInAGermanSession)
{
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(PrintEachRecord(QStringLiteral("comma.csv"), kThreeDecimalsWithComma),
        QStringList({ "0,45 -> 0,45 ∣ EUR 0,45", "1,25 -> 1,25 ∣ EUR 1,25", "2,675 -> 2,675 ∣ EUR 2,68",
            "1,005 -> 1,005 ∣ EUR 1,01" }));
    EXPECT_EQ(PrintEachRecord(QStringLiteral("point.csv"), kThreeDecimalsWithPoint),
        QStringList({ "0.450 -> 0.450 ∣ EUR 0,45", "1.250 -> refused: 1250 or 1,25",
            "2.675 -> refused: 2675 or 2,675", "1.005 -> refused: 1005 or 1,005" }));
    EXPECT_EQ(PrintEachRecord(QStringLiteral("two.csv"), kTwoDecimalsWithComma, kTwoDecimalsSchema),
        QStringList({ "1,07 -> 1,07 ∣ EUR 1,07", "2,14 -> 2,14 ∣ EUR 2,14", "3,21 -> 3,21 ∣ EUR 3,21" }));
    EXPECT_EQ(PrintEachRecord(QStringLiteral("none.csv"), kNoNumbers),
        QStringList({ "abc -> refused: 65322", " -> ", "2.5 -> 2.5 ∣ EUR 2,50" }));
    EXPECT_EQ(PrintEachRecord(QStringLiteral("codes.csv"), kCodes),
        QStringList({ "400638133393 -> 400638133393 ∣ EUR 400638133393,00", "0451 -> 0451 ∣ EUR 451,00" }));
    EXPECT_EQ(PrintEachRecord(QStringLiteral("eans.csv"), kEans),
        QStringList({ "400638133393 -> 400638133393 ∣ EUR 400638133393,00",
            "590123412345 -> 590123412345 ∣ EUR 590123412345,00" }));
    EXPECT_EQ(PrintEachRecord(QStringLiteral("declared.csv"), kDeclared, kDeclaredSchema),
        QStringList({ "0,45 -> 0,45 ∣ EUR 0,45", "1,25 -> 1,25 ∣ EUR 1,25", "1250,5 -> 1250,5 ∣ EUR 1250,50",
            "2 -> 2 ∣ EUR 2,00" }));
    EXPECT_EQ(PrintEachRecord(QStringLiteral("typed.csv"), kTyped, kTypedSchema),
        QStringList({ "0.5 -> 0.5 ∣ EUR 0,50", "1.250 -> refused: 1250 or 1,25" }));
}

// The prices of a text source as the program meets them, in sessions whose
// locales come from LANG: the tests above run in a child of their own.
TEST(TextSourcePricesTest, ThreeDecimalsInACSession)
{
    EXPECT_TRUE(PassInSession(QStringLiteral("C.UTF-8"), QStringLiteral("TextSourcePrices.DISABLED_ReadInACSession")));
}

TEST(TextSourcePricesTest, ThreeDecimalsInAGermanSession)
{
    EXPECT_TRUE(
        PassInSession(QStringLiteral("de_DE.UTF-8"), QStringLiteral("TextSourcePrices.DISABLED_ReadInAGermanSession")));
}

#include <QDir>
#include <QRegularExpression>

#include "barcode/Code128Auto.h"
#include "database/DatabaseLink.h"
#include "platform/StringTable.h"
#include "printing/PrintRun.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"
#include "tests/printing/RecordJobFixture.h"
#include "variables/Calculation.h"
#include "variables/DataTree.h"
#include "variables/ScriptLocale.h"
#include "variables/VariableList.h"

namespace
{
// The numbers of a delimited text source, as a label's elements get them and
// print them, one label a record: the field's text through a plain text, and
// through a text with the currency format.
class TextSourcePrices : public RecordJobTest
{
public:
    // One line a record: what the field gives the elements, then what the
    // price text printed, or the readings of its refusal. The price text is
    // set up as the designer sets up a currency: its character filter
    // "Numbers" with the format. With twice, a calculation doubles the
    // price, two decimals, and a text under it prints the result.
    QStringList PrintEachRecord(const QString& file, const QByteArray& bytes, const QByteArray& schemaIni = {},
        bool twice = false)
    {
        g_ElementList.DeleteAll();
        g_VariableList.DeleteAll();
        AddPrinterText(100, kSourceDatabase, QStringLiteral("Field"), QStringLiteral("Price"));
        CText* price = AddPrinterText(300, kSourceDatabase, QStringLiteral("Amount"), QStringLiteral("Price"));
        price->m_numberFormat = 1;
        price->m_unitSymbol = QStringLiteral("EUR ");
        price->m_decimals = 2;
        price->m_charFilter = 5;
        if (twice) {
            auto* calculation = AddTwice(QStringLiteral("Twice"), QStringLiteral("Amount"));
            calculation->m_decimals = 2;
            AddPrinterText(500, kSourceCalculation, QStringLiteral("Doubled"), QStringLiteral("Twice"));
        }
        return PrintRecords(file, bytes, schemaIni, QStringLiteral("Price"));
    }

    // The codes of a shipper's export as a text and a Code 128 print them,
    // one label a record: the field's text, then the two fields printed.
    QStringList PrintEachCode(const QString& file, const QByteArray& bytes, const QByteArray& schemaIni)
    {
        g_ElementList.DeleteAll();
        g_VariableList.DeleteAll();
        AddPrinterText(100, kSourceDatabase, QStringLiteral("Shown"), QStringLiteral("SSCC"));
        auto* code = new CCode128Auto;
        code->m_barHeight = 100;
        code->m_showText = true;
        code->m_barOrigin = QPoint(100, 300);
        code->m_sourceKind = kSourceDatabase;
        code->m_sourceName = QStringLiteral("SSCC");
        code->SetName(QStringLiteral("Pallet"));
        code->Rebuild();
        g_ElementList.AddElement(code);
        return PrintRecords(file, bytes, schemaIni, QStringLiteral("SSCC"));
    }

    // Prints one label a record of the file as the data source, with the
    // elements in place; one line a record, as above.
    QStringList PrintRecords(const QString& file, const QByteArray& bytes, const QByteArray& schemaIni, const QString& field)
    {
        const QString folder = m_dir.filePath(file + QStringLiteral(".d"));
        QDir().mkpath(folder);
        const QString path = WriteFileBytes(folder, file, bytes);
        if (!schemaIni.isEmpty())
            WriteFileBytes(folder, QStringLiteral("SCHEMA.INI"), schemaIni);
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
            MessageRecorder messages;
            QByteArray job;
            const bool printed = PrintRecord(run, host, record, job);
            QString line = link.GetFieldText(field) + QStringLiteral(" -> ");
            if (printed && messages.Empty()) {
                line += JobFields(job).join(QLatin1Char(' ') + QChar(0x2223) + QLatin1Char(' '));
            } else {
                EXPECT_TRUE(job.isEmpty()) << "a refused record sends nothing: " << job.constData();
                static const QRegularExpression readings(QStringLiteral("can be read as (\\S+) or as (\\S+)\\.\\n"));
                const QString text = messages.Empty() ? QStringLiteral("no message") : messages.Messages()[0].text;
                const auto match = readings.match(text);
                // A calculation's refusal names the value it was handed.
                static const QRegularExpression computed(QStringLiteral("cannot compute with \"([^\"]*)\""));
                const auto value = computed.match(text);
                line += match.hasMatch() ? QStringLiteral("refused: %1 or %2").arg(match.captured(1), match.captured(2))
                    : messages.Empty()   ? QStringLiteral("refused without a message")
                                         : QStringLiteral("refused: %1").arg(RecordRefusalId(messages.Messages()[0]));
                if (value.hasMatch())
                    line += QLatin1Char(' ') + value.captured(1);
            }
            lines << line;
        }
        run.LeavePrintMode();
        return lines;
    }
};

// The SCHEMA.INI section of a file whose values ';' sets apart, under its
// header line.
QByteArray SemicolonSection(const char* file)
{
    return QByteArray("[") + file + "]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\n";
}

const QByteArray kThreeDecimalsWithComma = "Name,Price\n"
                                           "A,\"0,450\"\nB,\"1,250\"\nC,\"2,675\"\nD,\"1,005\"\n";
const QByteArray kThreeDecimalsWithPoint = "Name,Price\nA,0.450\nB,1.250\nC,2.675\nD,1.005\n";
// A price that is no number is refused, as a calculation refuses it; no
// price prints nothing.
const QByteArray kNoNumbers = "Name,Price\nA,abc\nB,\nC,2.5\n";
const QByteArray kTwoDecimalsWithComma = "Name;Price\nA;1,07\nB;2,14\nC;3,21\n";
const QByteArray kCodes = "Name,Price\nA,400638133393\nB,0451\n";
const QByteArray kEans = "Name,Price\nA,400638133393\nB,590123412345\n";
const QByteArray kTwoDecimalsSchema = SemicolonSection("two.csv");
// A section that declares the decimal symbol: its numbers read one way in
// every session, thousands included.
const QByteArray kDeclared = "Name;Price\nA;0,450\nB;1,250\nC;1.250,5\nD;2\n";
const QByteArray kDeclaredSchema = "[declared.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\n"
                                   "DecimalSymbol=,\r\nCol1=Name Text\r\nCol2=Price Double\r\n";
// A section that declares the type alone, as the label's field list writes it.
const QByteArray kTyped = "Name,Price\nA,0.5\nB,1.250\n";
const QByteArray kTypedSchema = "[typed.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\n"
                                "Col1=\"Name\" Text\r\nCol2=\"Price\" Double\r\n";
// A German shop's price list as a spreadsheet exports it: ';' between
// values, decimal commas, points and blanks between thousands, a few odd rows.
const QByteArray kGermanList = "Name;Price\r\nAepfel;4,20\r\nSchrauben;1.000\r\nKabel;12,99\r\nRegal;1 250,00\r\n"
                               "Tisch;2\xc2\xa0" "675,50\r\nMuster;abc\r\n";
const QByteArray kGermanListSchema = "[german.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\nCharacterSet=65001\r\n";
// An English one: decimal points, commas and apostrophes between thousands,
// quoted where a value holds the delimiter.
const QByteArray kEnglishList = "Name,Price\r\nApples,4.20\r\nScrews,\"1,000\"\r\nCable,12.99\r\nShelf,1'250.00\r\n"
                                "Table,\"2,675.50\"\r\nSample,n/a\r\n";
// Signed prices of a file written with decimal commas: the price prints
// them with their sign; a calculation, which computes with unsigned numbers
// only, refuses a negative one as the file writes it, never as the number
// the price's filter of numbers would leave; a plus sign or a minus before
// nothing the filter drops leaves the number as it is.
const QByteArray kSigned = "Name;Price\nA;-1,25\nB;-1.250,00\nC;12,50\nD;+5\nE;-0\n";
const QByteArray kSignedSchema = SemicolonSection("signed.csv");
// Prices and weights with their unit after them: a German list, and an
// English one, whose units show their decimal separator as plain numbers
// do; a list whose units show both, where a number that reads two ways is
// refused.
const QByteArray kGermanUnits = "Name;Price\r\nA;1.000 EUR\r\nB;1.250 kg\r\nC;4,20 EUR\r\n";
const QByteArray kGermanUnitsSchema = SemicolonSection("units.csv");
const QByteArray kEnglishUnits = "Name,Price\r\nA,\"1,000 USD\"\r\nB,1.250 lb\r\nC,4.20 USD\r\n";
const QByteArray kMixedUnits = "Name;Price\r\nA;1.000 EUR\r\nB;4,20 EUR\r\nC;4.20 USD\r\n";
const QByteArray kMixedUnitsSchema = SemicolonSection("mixedunits.csv");
// A file whose numbers show both separators before decimals: neither is
// taken, and a number that reads two ways is refused.
const QByteArray kMixed = "Name;Price\nA;4,20\nB;4.20\nC;1.250\n";
const QByteArray kMixedSchema = SemicolonSection("mixed.csv");
// A declared decimal comma over a column that holds a word: the column keeps
// its text, and its numbers still read by the declared symbol.
const QByteArray kDeclaredWithWord = "Name;Price\r\nA;1.250\r\nB;abc\r\nC;2,5\r\n";
const QByteArray kDeclaredWithWordSchema = "[word.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\nDecimalSymbol=,\r\n";
// A shipper's export of pallets: 18-digit SSCCs, none with a leading zero,
// beside codes that a double would round and ones written with an exponent.
const QByteArray kShipperExport = "SSCC;Consignee;Weight\r\n376123450000000018;Berger;12,5\r\n"
                                  "376123450000000025;Hansen;7\r\n9999999999999999;Lund;3\r\n"
                                  "123456789012345678;Moss;1\r\n1E5;Nagel;2\r\n2e3;Olsen;2\r\n";
const QByteArray kShipperSchema = SemicolonSection("sscc.csv");
// The control: one code with a leading zero.
const QByteArray kShipperControl = "SSCC;Consignee\r\n036123450000000019;Berger\r\n376123450000000018;Hansen\r\n";
const QByteArray kShipperControlSchema = SemicolonSection("control.csv");

// What every session prints of the price lists: the field as the file
// writes it, the price read by the file's own decimal separator.
void ExpectPriceListsAsWritten(TextSourcePrices& test)
{
    EXPECT_EQ(test.PrintEachRecord(QStringLiteral("comma.csv"), kThreeDecimalsWithComma),
        AmountsInSession({ "0,450 -> 0,450 ∣ EUR 0.45", "1,250 -> 1,250 ∣ EUR 1.25", "2,675 -> 2,675 ∣ EUR 2.68",
            "1,005 -> 1,005 ∣ EUR 1.01" }));
    EXPECT_EQ(test.PrintEachRecord(QStringLiteral("point.csv"), kThreeDecimalsWithPoint),
        AmountsInSession({ "0.450 -> 0.450 ∣ EUR 0.45", "1.250 -> 1.250 ∣ EUR 1.25", "2.675 -> 2.675 ∣ EUR 2.68",
            "1.005 -> 1.005 ∣ EUR 1.01" }));
    EXPECT_EQ(test.PrintEachRecord(QStringLiteral("two.csv"), kTwoDecimalsWithComma, kTwoDecimalsSchema),
        AmountsInSession({ "1,07 -> 1,07 ∣ EUR 1.07", "2,14 -> 2,14 ∣ EUR 2.14", "3,21 -> 3,21 ∣ EUR 3.21" }));
    EXPECT_EQ(test.PrintEachRecord(QStringLiteral("none.csv"), kNoNumbers),
        AmountsInSession({ "abc -> refused: 65322", " -> ", "2.5 -> 2.5 ∣ EUR 2.50" }));
    EXPECT_EQ(test.PrintEachRecord(QStringLiteral("codes.csv"), kCodes),
        AmountsInSession({ "400638133393 -> 400638133393 ∣ EUR 400638133393.00", "0451 -> 0451 ∣ EUR 451.00" }));
    EXPECT_EQ(test.PrintEachRecord(QStringLiteral("eans.csv"), kEans),
        AmountsInSession({ "400638133393 -> 400638133393 ∣ EUR 400638133393.00",
            "590123412345 -> 590123412345 ∣ EUR 590123412345.00" }));
    EXPECT_EQ(test.PrintEachRecord(QStringLiteral("declared.csv"), kDeclared, kDeclaredSchema),
        AmountsInSession({ "0,450 -> 0,450 ∣ EUR 0.45", "1,250 -> 1,250 ∣ EUR 1.25", "1.250,5 -> 1.250,5 ∣ EUR 1250.50",
            "2 -> 2 ∣ EUR 2.00" }));
    EXPECT_EQ(test.PrintEachRecord(QStringLiteral("typed.csv"), kTyped, kTypedSchema),
        AmountsInSession({ "0.5 -> 0.5 ∣ EUR 0.50", "1.250 -> 1.250 ∣ EUR 1.25" }));
    // The lists of shops, with their odd rows; a calculation reads the price
    // by the file's separator too.
    EXPECT_EQ(test.PrintEachRecord(QStringLiteral("german.csv"), kGermanList, kGermanListSchema, true),
        AmountsInSession({ "4,20 -> 4,20 ∣ EUR 4.20 ∣ 8.40", "1.000 -> 1.000 ∣ EUR 1000.00 ∣ 2000.00",
            "12,99 -> 12,99 ∣ EUR 12.99 ∣ 25.98", "1 250,00 -> 1 250,00 ∣ EUR 1250.00 ∣ 2500.00",
            QStringLiteral("2\u00a0675,50 -> %1 ∣ EUR 2675.50 ∣ 5351.00").arg(PrintedField(QStringLiteral("2\u00a0675,50"))),
            "abc -> refused: 65322" }));
    EXPECT_EQ(test.PrintEachRecord(QStringLiteral("english.csv"), kEnglishList, {}, true),
        AmountsInSession({ "4.20 -> 4.20 ∣ EUR 4.20 ∣ 8.40", "1,000 -> 1,000 ∣ EUR 1000.00 ∣ 2000.00",
            "12.99 -> 12.99 ∣ EUR 12.99 ∣ 25.98", "1'250.00 -> 1'250.00 ∣ EUR 1250.00 ∣ 2500.00",
            "2,675.50 -> 2,675.50 ∣ EUR 2675.50 ∣ 5351.00", "n/a -> refused: 65322" }));
    EXPECT_EQ(test.PrintEachRecord(QStringLiteral("signed.csv"), kSigned, kSignedSchema),
        AmountsInSession({ "-1,25 -> -1,25 ∣ EUR -1.25", "-1.250,00 -> -1.250,00 ∣ EUR -1250.00", "12,50 -> 12,50 ∣ EUR 12.50",
            "+5 -> +5 ∣ EUR 5.00", "-0 -> -0 ∣ EUR 0.00" }));
    EXPECT_EQ(test.PrintEachRecord(QStringLiteral("signed.csv"), kSigned, kSignedSchema, true),
        AmountsInSession({ "-1,25 -> refused: 65320 -1,25", "-1.250,00 -> refused: 65320 -1.250,00",
            "12,50 -> 12,50 ∣ EUR 12.50 ∣ 25.00", "+5 -> +5 ∣ EUR 5.00 ∣ 10.00", "-0 -> -0 ∣ EUR 0.00 ∣ 0.00" }));
    EXPECT_EQ(test.PrintEachRecord(QStringLiteral("units.csv"), kGermanUnits, kGermanUnitsSchema, true),
        AmountsInSession({ "1.000 EUR -> 1.000 EUR ∣ EUR 1000.00 ∣ 2000.00", "1.250 kg -> 1.250 kg ∣ EUR 1250.00 ∣ 2500.00",
            "4,20 EUR -> 4,20 EUR ∣ EUR 4.20 ∣ 8.40" }));
    EXPECT_EQ(test.PrintEachRecord(QStringLiteral("englishunits.csv"), kEnglishUnits, {}, true),
        AmountsInSession({ "1,000 USD -> 1,000 USD ∣ EUR 1000.00 ∣ 2000.00", "1.250 lb -> 1.250 lb ∣ EUR 1.25 ∣ 2.50",
            "4.20 USD -> 4.20 USD ∣ EUR 4.20 ∣ 8.40" }));
    EXPECT_EQ(test.PrintEachRecord(QStringLiteral("word.csv"), kDeclaredWithWord, kDeclaredWithWordSchema, true),
        AmountsInSession({ "1.250 -> 1.250 ∣ EUR 1250.00 ∣ 2500.00", "abc -> refused: 65322", "2,5 -> 2,5 ∣ EUR 2.50 ∣ 5.00" }));
}

// A word among whole numbers after the 25 lines whose values choose the
// column's type: the file opens as it does in every session, the records
// print, and the record that holds the word is refused where its field is
// used.
void ExpectALateWordRefusesItsRecordOnly(TextSourcePrices& test)
{
    QByteArray late = "Name;Price\r\n";
    QStringList expected;
    for (int i = 1; i <= 26; ++i) {
        late += "N" + QByteArray::number(i) + ';' + QByteArray::number(i) + "\r\n";
        expected << QStringLiteral("%1 -> %1 ∣ EUR %1.00").arg(i);
    }
    late += "X;n/a\r\nY;27\r\n";
    expected << QStringLiteral("n/a -> refused: 65340") << QStringLiteral("27 -> 27 ∣ EUR 27.00");
    EXPECT_EQ(test.PrintEachRecord(QStringLiteral("late.csv"), late,
                  SemicolonSection("late.csv")),
        AmountsInSession(expected));
}

// The codes of a shipper's export print as written, from a text and from a
// Code 128, in every session.
void ExpectCodesAsWritten(TextSourcePrices& test)
{
    EXPECT_EQ(test.PrintEachCode(QStringLiteral("sscc.csv"), kShipperExport, kShipperSchema),
        QStringList({ "376123450000000018 -> 376123450000000018 ∣ 376123450000000018",
            "376123450000000025 -> 376123450000000025 ∣ 376123450000000025",
            "9999999999999999 -> 9999999999999999 ∣ 9999999999999999",
            "123456789012345678 -> 123456789012345678 ∣ 123456789012345678", "1E5 -> 1E5 ∣ 1E5", "2e3 -> 2e3 ∣ 2e3" }));
    EXPECT_EQ(test.PrintEachCode(QStringLiteral("control.csv"), kShipperControl, kShipperControlSchema),
        QStringList({ "036123450000000019 -> 036123450000000019 ∣ 036123450000000019",
            "376123450000000018 -> 376123450000000018 ∣ 376123450000000018" }));
}
}

// In a session whose decimal separator is '.', a file written with decimal
// commas reads by its commas: a price keeps its zeros, its thousands and its
// amount; a number that reads two ways only where the file shows both.
TEST_F(TextSourcePrices, DISABLED_ReadInACSession)
{
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral("."));
    ExpectPriceListsAsWritten(*this);
    EXPECT_EQ(PrintEachRecord(QStringLiteral("mixed.csv"), kMixed, kMixedSchema),
        QStringList({ "4,20 -> 4,20 ∣ EUR 4.20", "4.20 -> 4.20 ∣ EUR 4.20", "1.250 -> refused: 1.25 or 1250" }));
    EXPECT_EQ(PrintEachRecord(QStringLiteral("mixedunits.csv"), kMixedUnits, kMixedUnitsSchema),
        QStringList({ "1.000 EUR -> refused: 1 or 1000", "4,20 EUR -> 4,20 EUR ∣ EUR 4.20", "4.20 USD -> 4.20 USD ∣ EUR 4.20" }));
    ExpectCodesAsWritten(*this);
    ExpectALateWordRefusesItsRecordOnly(*this);
}

// In a German session a file written with decimal points reads by its
// points, and one written with commas as before.
TEST_F(TextSourcePrices, DISABLED_ReadInAGermanSession)
{
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
    ExpectPriceListsAsWritten(*this);
    EXPECT_EQ(PrintEachRecord(QStringLiteral("mixed.csv"), kMixed, kMixedSchema),
        QStringList({ "4,20 -> 4,20 ∣ EUR 4,20", "4.20 -> 4.20 ∣ EUR 4,20", "1.250 -> refused: 1250 or 1,25" }));
    EXPECT_EQ(PrintEachRecord(QStringLiteral("mixedunits.csv"), kMixedUnits, kMixedUnitsSchema),
        QStringList({ "1.000 EUR -> refused: 1000 or 1", "4,20 EUR -> 4,20 EUR ∣ EUR 4,20", "4.20 USD -> 4.20 USD ∣ EUR 4,20" }));
    ExpectCodesAsWritten(*this);
    ExpectALateWordRefusesItsRecordOnly(*this);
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

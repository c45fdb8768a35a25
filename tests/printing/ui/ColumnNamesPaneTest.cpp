// A label linked to a day's packing list prints each field from the column
// that the file's first line names for it: an export that gained a column in
// front prints as the one the label was made for, and one saved with tabs,
// whose first line no longer names the label's columns, is refused when the
// label opens, before anything prints.
#include <QDir>
#include <QPushButton>

#include "barcode/Code128Auto.h"
#include "barcode/UccEan128.h"
#include "barcode/UccEanData.h"
#include "database/DatabaseLink.h"
#include "database/ui/DbaseCtrl.h"
#include "printing/ui/DataCtrl.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/ToolExport.h"
#include "tests/printing/ZplGraphicReader.h"
#include "tests/printing/ui/PrintPaneFixture.h"
#include "variables/ArchiveArrays.h"

namespace columnnamespane
{
// Pallets of one day: each record's SSCC and quantity as the file holds them.
struct Pallet {
    const char* sscc;
    const char* quantity;
};
constexpr Pallet kPallets[] = { { "376123450000000016", "12" }, { "376123450000000023", "7" },
    { "376123450000000030", "40" } };

// The packing list as the warehouse system exports it through Debian's
// sqlite3 shell: the columns the SELECT names, written as the options say.
QString ExportPackingList(const QString& path, const QStringList& options, const char* columns)
{
    QStringList rows;
    for (const Pallet& p : kPallets)
        rows << QStringLiteral("('%1', 'A-%2', 'Schrauben M6', 'L-0815', '31.12.2027', %2, '17.12.2026')")
                    .arg(QLatin1String(p.sscc), QLatin1String(p.quantity));
    return ExportWithSqliteShell(path, options,
        QStringLiteral("CREATE TABLE p (SSCC, Artikel, Bezeichnung, Charge, MHD, Menge, Datum);"
                       "INSERT INTO p VALUES %1; SELECT %2 FROM p;")
            .arg(rows.join(QLatin1Char(',')), QLatin1String(columns)));
}

const QStringList kSemicolons = { "-header", "-csv", "-separator", ";" };
constexpr const char* kColumns = "SSCC, Artikel, Bezeichnung, Charge, MHD, Menge";

class ColumnNamesPaneTest : public PrintPaneFixture
{
protected:
    void SetUp() override
    {
        PrintPaneFixture::SetUp();
        if (IsSkipped())
            return;
        InstallDataEntryPanel();
        InstallRecordNavigator();
    }
    void TearDown() override
    {
        ReleasePane();
        CUccEanData::SetDialog(nullptr);
        g_DatabaseLink.Close();
        g_DatabaseLink.m_fieldSchema.clear();
        g_DatabaseLink.m_keyField.clear();
        PrintPaneFixture::TearDown();
    }

    // The label as the data-source wizard leaves it over the file: ';', a
    // header line, and each column with the type chosen for it, written to
    // SCHEMA.INI; the SSCC as a text, a Code 128 and a GS1-128 of AI 00,
    // and the quantity as a text. Saved beside the file.
    void MakeLabel(const QString& csv, const QString& label)
    {
        CDatabaseLink& link = g_DatabaseLink;
        link.SetKind(kSourceKindText);
        link.m_delimiter = ';';
        link.m_header = true;
        link.m_fileName = csv;
        for (const char* column : { "SSCC", "Artikel", "Bezeichnung", "Charge", "MHD" })
            link.m_fieldSchema.append({ QLatin1String(column), QStringLiteral("Text") });
        link.m_fieldSchema.append({ QStringLiteral("Menge"), QStringLiteral("Long") });
        ASSERT_TRUE(link.WriteSchemaIni());
        ASSERT_TRUE(link.Connect(csv, true));
        ASSERT_TRUE(link.OpenTable(QStringLiteral("packing#csv")));
        link.m_mode = 0;

        AddText(100, kSourceDatabase, QStringLiteral("SSCC"), QStringLiteral("SSCC"));
        auto* code = new CCode128Auto;
        code->m_barHeight = 100;
        code->m_barOrigin = QPoint(100, 200);
        code->SetName(QStringLiteral("Pallet"));
        code->SetDataSource(kSourceDatabase, QStringLiteral("SSCC"));
        g_ElementList.AddElement(code);
        CUccEanData::SetDialog([](QWidget*, CUccSubStringArray& list, int) {
            auto* sscc = new tagUCCSUBSTRING;
            sscc->appId = 0;
            sscc->sourceKind = kSourceElement;
            sscc->elementName = QStringLiteral("SSCC");
            sscc->value = sscc->currentValue = QLatin1String(kPallets[0].sscc);
            list.Add(sscc);
            return true;
        });
        auto* data = static_cast<CUccEanData*>(g_VariableList.CreateVariable(kTypeUccEan, QString()));
        ASSERT_TRUE(data->CreateWithDialog(nullptr, -1));
        auto* gs1 = new CUccEan128;
        gs1->m_barHeight = 100;
        gs1->m_barOrigin = QPoint(100, 400);
        gs1->SetName(QStringLiteral("Shipping"));
        g_ElementList.AddElement(gs1);
        gs1->SetDataSource(kSourceGS1Data, data->GetName());
        AddText(600, kSourceDatabase, QStringLiteral("Quantity"), QStringLiteral("Menge"));
        ASSERT_TRUE(g_DataTree.Rebuild());
        MessageRecorder quiet;
        ASSERT_TRUE(m_doc.DoSave(label));
    }

    // Opens the label as the operator does the next day, and prints all its
    // records from the print pane; the jobs received.
    std::vector<QByteArray> OpenAndPrintAll(const QString& label, size_t printedBefore)
    {
        MessageRecorder messages;
        EXPECT_TRUE(m_doc.OnOpenDocument(label));
        EXPECT_NE(OpenPane(420, 800), nullptr);
        messages.Answer(IDYES); // one label for each record
        m_view->GetPrintCtrl()->findChild<QPushButton*>(QStringLiteral("1752"))->click();
        EXPECT_EQ(messages.Ids(), std::vector<int> { 63440 });
        DeletePane();
        std::vector<QByteArray> received = Received(printedBefore + std::size(kPallets));
        EXPECT_EQ(received.size(), printedBefore + std::size(kPallets));
        return std::vector<QByteArray>(received.begin() + qsizetype(std::min(printedBefore, received.size())), received.end());
    }
};

TEST_F(ColumnNamesPaneTest, EachFieldPrintsItsOwnColumnOrTheFileIsRefusedBeforeAnythingPrints)
{
    const QString csv = m_dir.filePath(QStringLiteral("packing.csv"));
    const QString label = m_dir.filePath(QStringLiteral("Pallet.labz"));
    if (const QString why = ExportPackingList(csv, kSemicolons, kColumns); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(MakeLabel(csv, label));

    // The control, the file the label was made for, then the next day's
    // export with the date in front: each job holds its pallet's SSCC in the
    // text, the Code 128 and the GS1-128 behind AI 00, and its quantity.
    size_t printed = 0;
    for (const char* columns : { kColumns, "Datum, SSCC, Artikel, Bezeichnung, Charge, MHD, Menge" }) {
        SCOPED_TRACE(columns);
        ASSERT_EQ(ExportPackingList(csv, kSemicolons, columns), QString());
        const std::vector<QByteArray> jobs = OpenAndPrintAll(label, printed);
        ASSERT_EQ(jobs.size(), std::size(kPallets));
        printed += jobs.size();
        for (size_t i = 0; i < jobs.size(); ++i) {
            const QString sscc = QLatin1String(kPallets[i].sscc);
            // The text, the Code 128 that the printer draws, the quantity.
            EXPECT_EQ(JobFields(jobs[i]), QStringList({ sscc, sscc, QLatin1String(kPallets[i].quantity) }));
            // The GS1-128 comes as a graphic, read back by an outside reader.
            bool gs1 = false;
            EXPECT_EQ(DecodeWithZbar(ZplReader::Compose(ZplReader::ReadGraphics(jobs[i]), QSize(815, 639)), nullptr, &gs1),
                QStringLiteral("00") + sscc);
            EXPECT_TRUE(gs1);
        }
    }

    // Exported with tabs: the label's columns are not in the first line as
    // the label splits it. Opening names the file and both lists once, then
    // asks whether to open without the data; No leaves the label unopened,
    // and says so.
    ASSERT_EQ(ExportPackingList(csv, { "-header", "-tabs" }, kColumns), QString());
    MessageRecorder messages;
    messages.Answer(IDOK);
    messages.Answer(IDNO);
    EXPECT_FALSE(m_doc.OnOpenDocument(label));
    ASSERT_EQ(messages.Ids(), (std::vector<int> { 65390, 63063, 63990 }));
    const QString text = messages.Messages()[0].text;
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(csv))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(
        "\"SSCC\", \"Artikel\", \"Bezeichnung\", \"Charge\", \"MHD\", \"Menge\"\n"
        "The columns of the file's first line: \"SSCC<Tab>Artikel<Tab>Bezeichnung<Tab>Cha...\"\n")))
        << text.toStdString();
    EXPECT_FALSE(g_DatabaseLink.IsConnected());
}
} // namespace columnnamespane

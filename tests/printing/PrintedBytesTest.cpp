// Whole labels printed to a file, byte for byte as pinned in tests/data/printed.
// Barcodes are laid out for the printer when their value changes; these
// labels hold every symbology the printer draws itself, turned every way, with
// their text above or below and aligned every way, so that a field placed by a
// stale or partial layout shows as a changed byte.
#include "tests/printing/PrintJobFixture.h"

#include "barcode/Barcode.h"
#include "barcode/BarcodeFactory.h"
#include "platform/Clock.h"
#include "printing/PrintRun.h"
#include "tests/printing/ProductionLabel.h"
#include "variables/DataTree.h"
#include "variables/IncNumber.h"
#include "variables/VariableList.h"

namespace
{

class PrintedBytesTest : public PrintJobTest
{
protected:
    void SetUp() override
    {
        PrintJobTest::SetUp();
        if (IsSkipped())
            return;
        ResetSerialNumbers();
        SetClockSource([] { return kProductionLabelTime; });
    }
    void TearDown() override
    {
        SetClockSource({});
        PrintJobTest::TearDown();
    }

    // Labels of the current label, each different, to a file.
    QByteArray PrintToFile(int labels)
    {
        const QString path = m_dir.filePath(QStringLiteral("labels.prn"));
        CPrintRun run(&m_doc);
        run.EnterPrintMode();
        const bool printed = run.PrintLabels(labels, 1, path);
        run.LeavePrintMode();
        return printed ? ReadFileBytes(path) : QByteArray("not printed");
    }

    static QByteArray Pinned(const QString& name)
    {
        return ReadFileBytes(TestDataPath(QStringLiteral("printed/") + name));
    }
};

TEST_F(PrintedBytesTest, ProductionLabelPrintsAsPinned)
{
    struct Case {
        int symbology;
        const char* pinned;
    } cases[] = {
        { kSymCode128Auto, "production-code128.prn" }, // the printer's own field
        { 32, "production-qr.prn" }, // the element's print picture
        { kSymTelepen, "production-telepen.prn" }, // the picture of the element as drawn
    };
    for (const Case& c : cases) {
        m_doc.OnNewDocument();
        BuildProductionLabel(c.symbology);
        EXPECT_EQ(PrintToFile(3), Pinned(QLatin1String(c.pinned))) << c.pinned;
    }
}

TEST_F(PrintedBytesTest, BarcodesFedPerLabelPrintWhereTheirLayoutPutsThem)
{
    // A start value that each symbology takes, counted up per label.
    struct Symbol {
        int id;
        const char* start;
        int addOn;
    } symbols[] = {
        { kSymCode39, "123456", 0 },
        { kSymCode93, "123456", 0 },
        { kSymInterleaved2of5, "123456", 0 },
        { kSymCode128A, "123456", 0 },
        { kSymCode128B, "123456", 0 },
        { kSymCode128C, "12", 0 },
        { kSymCode128Auto, "12", 0 },
        { kSymEan8, "1234567", 0 },
        { kSymEan13, "501234567890", 0 },
        { kSymEan13, "50123456789012345", 5 },
        { kSymUpcA, "01234567890", 0 },
        { kSymUpcA, "0123456789012", 2 },
        { kSymUpcE, "012345", 0 },
        { kSymPostnet, "12345", 0 },
        { kSymCodabar, "A12345D", 0 },
        // EAN-128 holds GS1 data: a batch (10) each.
        { kSymEan128A, "10123456", 0 },
        { kSymEan128B, "10123456", 0 },
        { kSymEan128C, "101234", 0 },
        { kSymPlessey, "123456", 0 },
        { kSymMsi, "123456", 0 },
    };
    const int rotations[] = { 0, 90, 180, 270 };
    int n = 0;
    for (const Symbol& s : symbols) {
        for (int rotation : rotations) {
            const QString name = QStringLiteral("V%1").arg(n);
            auto* number = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, name));
            number->m_startValue = QLatin1String(s.start);
            CBarcode* barcode = NewBarcodeOfSymbology(s.id);
            ASSERT_NE(barcode, nullptr) << s.id;
            barcode->SetName(QStringLiteral("B%1").arg(n));
            barcode->m_sourceKind = kSourceIncNumber;
            barcode->m_sourceName = name;
            if (s.addOn)
                barcode->SetAddOn(s.addOn);
            barcode->m_rotation = rotation;
            barcode->m_textPosition = n % 2;
            barcode->m_textAlign = n % 3;
            barcode->m_barOrigin = QPoint(50 + (n % 8) * 110, 50 + (n / 8) % 7 * 100);
            barcode->Rebuild();
            g_ElementList.AddElement(barcode);
            ++n;
        }
    }
    g_DataTree.Rebuild();
    EXPECT_EQ(PrintToFile(2), Pinned(QStringLiteral("fed-barcodes.prn")));
}

} // namespace

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

#include "app/core/Preferences.h"
#include "barcode/Barcode.h"
#include "barcode/DataMatrix.h"
#include "database/DatabaseLink.h"
#include "model/AllergenList.h"
#include "model/Paper.h"
#include "platform/DC.h"
#include "printing/PrintRun.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/printing/PrintJobFixture.h"
#include "tests/printing/RecordFieldsHost.h"
#include "tests/printing/ZplGraphicReader.h"
#include "variables/Calculation.h"
#include "variables/DataTree.h"
#include "variables/LocaleNumber.h"
#include "variables/ScriptLocale.h"
#include "variables/VariableList.h"

namespace
{
// The sample labels as the first start installs them into the data folder,
// printed to a file on the 203 dpi queue of the fixture.
class SampleLabelsTest : public PrintJobTest
{
protected:
    void SetUp() override
    {
        PrintJobTest::SetUp();
        if (IsSkipped())
            return;
        ResetSerialNumbers();
        g_AllergenList.Load();
        // The pinned jobs write numbers with '.', whatever the session's locale.
        CScriptLocale::Set(QLocale::c());
        m_output = m_dir.filePath(QStringLiteral("job.prn"));
        CPrinterBase::SetOutputFileDialog([this](QString& path) {
            path = m_output;
            return true;
        });
    }
    void TearDown() override
    {
        CScriptLocale::Reset();
        CPrinterBase::SetOutputFileDialog(nullptr);
        g_VariableList.DeleteAll();
        g_DataTree.RemoveAll();
        g_DatabaseLink.Close();
        g_DatabaseLink.m_mode = -1;
        ResetSerialNumbers();
        PrintJobTest::TearDown();
    }

    static QString Sample(const QString& name)
    {
        return CQuorvane::GetDataFolder(1) + QStringLiteral("Samples/") + name;
    }

    // One run of a batch of different labels, printed to the file.
    QByteArray Print(int batch)
    {
        QFile::remove(m_output);
        CPrintRun::Host host;
        host.m_fileOutput = true;
        host.m_batchText = QString::number(batch);
        CPrintRun run(&m_doc, &host);
        run.EnterPrintMode();
        EXPECT_TRUE(run.AskOutputFile());
        EXPECT_TRUE(run.PrintRun());
        run.LeavePrintMode();
        return ReadFileBytes(m_output);
    }

    // Every record of the label's source, one file a record, the files' bytes
    // in the records' order.
    QByteArray PrintAllRecords()
    {
        RecordFieldsHost host;
        host.m_fileOutput = true;
        // As the record navigator of the print pane does.
        EXPECT_EQ(g_DatabaseLink.OpenRecordset(), 4);
        CPrintRun run(&m_doc, &host);
        run.EnterPrintMode();
        MessageRecorder messages;
        messages.Answer(IDYES);
        run.PrintAllRecords();
        run.LeavePrintMode();
        EXPECT_EQ(messages.Ids(), std::vector<int> { 63440 });
        QByteArray all;
        for (int record = 0; record < g_DatabaseLink.GetRecordCount(); ++record)
            all += ReadFileBytes(record == 0 ? m_output : RecordFileName(m_output, record));
        return all;
    }

    // One label of the product sample with the weight keyed in as the
    // data-entry panel hands it over (none: the label's own), and what its
    // price text shows meanwhile on the canvas. A run that is refused prints
    // nothing; printed says whether it went.
    QByteArray PrintWeighed(const char* weight, QString* shown = nullptr, bool* printed = nullptr)
    {
        QFile::remove(m_output);
        CPrintRun::Host host;
        host.m_fileOutput = true;
        {
            CPrintRun run(&m_doc, &host);
            run.EnterPrintMode();
            CElement* element = g_ElementList.FindByName(QStringLiteral("Weight"));
            EXPECT_NE(element, nullptr);
            if (element && weight)
                g_DataTree.SetInputValue(element, QLatin1String(weight), kSourceKeyboard, QString(), 1);
            EXPECT_TRUE(run.AskOutputFile());
            const bool went = run.PrintRun();
            if (printed)
                *printed = went;
            else
                EXPECT_TRUE(went);
            if (auto* total = dynamic_cast<CText*>(g_ElementList.FindByName(QStringLiteral("Total"))); total && shown)
                *shown = total->m_text;
        }
        return ReadFileBytes(m_output);
    }

    QString m_output;
};

// What a reader finds in the barcode element as the canvas draws it.
QString ReadDrawn(const QString& name)
{
    auto* barcode = dynamic_cast<CBarcode*>(g_ElementList.FindByName(name));
    if (!barcode)
        return QStringLiteral("no barcode ") + name;
    if (auto* matrix = dynamic_cast<CDataMatrix*>(barcode))
        return ReadWithZxing(matrix->GetSymbolImage(), ZXing::BarcodeFormat::DataMatrix);
    return DecodeWithZbar(DrawAtPrinterDots(*barcode));
}
}

// The whole label in its print appearance, one pixel a dot.
QImage DrawLabelAtPrinterDots()
{
    g_ElementList.SetPrintAppearance(nullptr, true);
    const double scale = CBarcode::GetPrinterDpiOrFallback() / 254.0;
    const CRect label(0, 0, g_Paper.GetOrientedWidth(), g_Paper.GetOrientedHeight());
    QImage page(int(label.Width() * scale), int(label.Height() * scale), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        p.scale(scale, scale);
        CDC dc(&p);
        g_ElementList.DrawElements(dc, label);
    }
    g_ElementList.SetPrintAppearance(nullptr, false);
    return page;
}

bool Dark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// The white on either side of a symbol, in dots, along the row through its
// upper part, up to whatever else the label draws or to its edge; the
// narrowest bar gives the module.
struct QuietZone {
    int left = 0;
    int right = 0;
    int module = 0;
};
QuietZone MeasureQuietZone(const QImage& page, const CRect& bounds)
{
    const double scale = CBarcode::GetPrinterDpiOrFallback() / 254.0;
    const int top = int(bounds.top * scale);
    const int y = std::clamp(top + int(bounds.Height() * scale) / 3, 0, page.height() - 1);
    const int from = std::clamp(int(bounds.left * scale), 0, page.width() - 1);
    const int to = std::clamp(int(bounds.right * scale), 0, page.width() - 1);
    int start = from;
    while (start < to && !Dark(page, start, y))
        ++start;
    int end = to;
    while (end > start && !Dark(page, end, y))
        --end;
    QuietZone zone;
    zone.module = end - start + 1;
    for (int x = start; x <= end;) {
        const int run = x;
        const bool dark = Dark(page, x, y);
        while (x <= end && Dark(page, x, y) == dark)
            ++x;
        if (dark)
            zone.module = std::min(zone.module, x - run);
    }
    while (zone.left < start && !Dark(page, start - 1 - zone.left, y))
        ++zone.left;
    while (end + 1 + zone.right < page.width() && !Dark(page, end + 1 + zone.right, y))
        ++zone.right;
    return zone;
}

// Each sample opens from the data folder without a word, its barcodes drawn
// on the canvas read back as they must (the check digits the program figures
// among them), and its labels print to a file as pinned here: two labels of a
// batch, so that the counters show their second value, or one label a record
// for the address label.
TEST_F(SampleLabelsTest, EachSampleOpensDrawsAndPrintsAsPinned)
{
    const struct {
        const char* label;
        const char* barcode; // the element read back from the canvas, or none
        const char* drawn;
        const char* pinned; // tests/data/samples
    } cases[] = {
        { "Shelf label.labz", "LocationCode", "A01-0001", "shelf.zpl" },
        { "Pallet label SSCC.labz", "SsccCode", "00006141410000000012", "pallet.zpl" },
        { "Product label EAN-13.labz", "ProductCode", "5901234123457", "product.zpl" },
        { "Asset tag.labz", "AssetCode", "AT-10001", "asset.zpl" },
        { "Address label.labz", nullptr, nullptr, "address.zpl" },
        { "Food label allergens.labz", nullptr, nullptr, "food.zpl" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        {
            MessageRecorder messages;
            ASSERT_TRUE(m_doc.OnOpenDocument(Sample(QLatin1String(c.label))));
            EXPECT_TRUE(messages.Empty()) << messages.Messages().front().text.toStdString();
        }
        EXPECT_GT(g_ElementList.GetCount(), 0);
        if (c.barcode) {
            EXPECT_EQ(ReadDrawn(QLatin1String(c.barcode)), QLatin1String(c.drawn));
        }
        const bool records = g_DatabaseLink.m_mode == 0;
        const QByteArray printed = records ? PrintAllRecords() : Print(2);
        EXPECT_EQ(printed, ReadFileBytes(TestDataPath(QStringLiteral("samples/") + QLatin1String(c.pinned))));
    }
}

// The pallet label's SSCC, printed as a picture, reads back with the check
// digit of each label's serial reference.
TEST_F(SampleLabelsTest, PalletLabelsCarryEachSerialWithItsCheckDigit)
{
    ASSERT_TRUE(m_doc.OnOpenDocument(Sample(QStringLiteral("Pallet label SSCC.labz"))));
    QStringList read;
    bool gs1 = false;
    for (const ZplReader::Graphic& graphic : ZplReader::ReadGraphics(Print(3)))
        read << DecodeWithZbar(graphic.image, nullptr, &gs1);
    EXPECT_EQ(read, (QStringList { "00006141410000000012", "00006141410000000029", "00006141410000000036" }));
    EXPECT_TRUE(gs1) << "FNC1 in first position";
}

// What the operator keys in at printing takes the labels' rules: the product
// label's price is the weight times the price per kilogram, a half cent
// rounded up by the calculation as by the text that prints it, and the food
// label's allergens come out in capitals, which its face prints in bold.
TEST_F(SampleLabelsTest, KeyedInWeightsAndIngredientsFollowTheLabelsRules)
{
    ASSERT_TRUE(m_doc.OnOpenDocument(Sample(QStringLiteral("Product label EAN-13.labz"))));
    const struct {
        const char* weight;
        const char* price;
    } weights[] = {
        { "1.200", "EUR 15.48" },
        // 16.125 and 80.625: halves of a cent.
        { "1.250", "EUR 16.13" },
        { "6.250", "EUR 80.63" },
    };
    for (const auto& w : weights) {
        const QByteArray product = PrintWeighed(w.weight);
        EXPECT_TRUE(product.contains("^FD" + QByteArray(w.weight) + "^FS")) << product.constData();
        EXPECT_TRUE(product.contains("^FD" + QByteArray(w.price) + "^FS")) << product.constData();
    }

    ASSERT_TRUE(m_doc.OnOpenDocument(Sample(QStringLiteral("Food label allergens.labz"))));
    auto* ingredients = dynamic_cast<CText*>(g_ElementList.FindByName(QStringLiteral("Ingredients")));
    ASSERT_NE(ingredients, nullptr);
    EXPECT_TRUE(ingredients->IsIngredientText());
    EXPECT_EQ(ingredients->m_text.simplified(),
        QStringLiteral("wholemeal WHEAT flour, water, sunflower seeds, RYE flakes, linseed, SOYA flour, toasted "
                       "SESAME, yeast, salt, BARLEY malt extract, rapeseed oil. may contain MILK."));
}

// The product sample under either decimal separator: it opens with its
// weight and price in the session's form, the weight keyed in the locale's
// form prints its price in that form, on the canvas as in the job; a weight
// in the other form prints where it reads one way only, and is refused before
// any label goes, with a message that shows how to type it, where it reads as
// two.
TEST_F(SampleLabelsTest, ProductPricesUnderEitherDecimalSeparator)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const struct {
        QLocale locale;
        const char* weight; // nullptr: the label's own
        const char* printedWeight;
        const char* price; // nullptr: refused
        const char* readings;
    } cases[] = {
        { QLocale::c(), nullptr, "0.450", "EUR 5.81", nullptr },
        { QLocale::c(), "1.250", "1.250", "EUR 16.13", nullptr },
        { QLocale::c(), "6.250", "6.250", "EUR 80.63", nullptr },
        { QLocale::c(), "0,450", "0,450", "EUR 5.81", nullptr },
        { QLocale::c(), "1,250", nullptr, nullptr, "1250 or as 1.25" },
        { german, nullptr, "0,450", "EUR 5,81", nullptr },
        { german, "1,250", "1,250", "EUR 16,13", nullptr },
        { german, "6,250", "6,250", "EUR 80,63", nullptr },
        { german, "1,200", "1,200", "EUR 15,48", nullptr },
        { german, "0.450", "0.450", "EUR 5,81", nullptr },
        { german, "1.250", nullptr, nullptr, "1250 or as 1,25" },
        { english, nullptr, "0.450", "EUR 5.81", nullptr },
        { english, "1,250", nullptr, nullptr, "1250 or as 1.25" },
    };
    QByteArray others;
    for (const auto& c : cases) {
        CScriptLocale::Set(c.locale);
        const std::string trace = c.locale.name().toStdString() + " " + (c.weight ? c.weight : "as stored");
        ASSERT_TRUE(m_doc.OnOpenDocument(Sample(QStringLiteral("Product label EAN-13.labz"))));
        // One form a session, from the moment the label opens.
        auto* total = dynamic_cast<CText*>(g_ElementList.FindByName(QStringLiteral("Total")));
        auto* weight = dynamic_cast<CText*>(g_ElementList.FindByName(QStringLiteral("Weight")));
        ASSERT_TRUE(total && weight);
        const bool comma = c.locale.decimalPoint() == QStringLiteral(",");
        EXPECT_EQ(total->m_text, comma ? QStringLiteral("EUR 5,81") : QStringLiteral("EUR 5.81")) << trace;
        EXPECT_EQ(weight->m_text, comma ? QStringLiteral("0,450") : QStringLiteral("0.450")) << trace;

        MessageRecorder messages;
        QString shown;
        bool printed = false;
        const QByteArray product = PrintWeighed(c.weight, &shown, &printed);
        if (!c.price) {
            EXPECT_FALSE(printed) << trace;
            EXPECT_TRUE(product.isEmpty()) << trace << "\n" << product.constData();
            ASSERT_EQ(messages.Ids(), std::vector<int> { 64208 }) << trace;
            EXPECT_TRUE(messages.Messages()[0].text.contains(
                QStringLiteral("\"%1\", the value of the element Weight (line \"Weight in kg\"), can be read as %2")
                    .arg(QLatin1String(c.weight), QLatin1String(c.readings))))
                << messages.Messages()[0].text.toStdString();
            continue;
        }
        EXPECT_TRUE(printed) << trace;
        EXPECT_TRUE(messages.Empty()) << trace;
        EXPECT_EQ(shown, QLatin1String(c.price)) << trace;
        EXPECT_TRUE(product.contains("^FD" + QByteArray(c.price) + "^FS")) << trace << "\n" << product.constData();
        EXPECT_TRUE(product.contains("^FD" + QByteArray(c.printedWeight) + "^FS")) << trace;
        // Apart from the two texts the job is the same under both separators.
        QByteArray rest = product;
        rest.replace("^FD" + QByteArray(c.price) + "^FS", "^FD^FS");
        rest.replace("^FD" + QByteArray(c.printedWeight) + "^FS", "^FD^FS");
        if (others.isEmpty())
            others = rest;
        EXPECT_EQ(rest, others) << trace;
    }
}

// A label saved in one locale prints the same prices in another: its fixed
// numbers keep their meaning, three decimals included.
TEST_F(SampleLabelsTest, ALabelSavedInOneLocalePrintsTheSamePricesInAnother)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QString saved = m_dir.filePath(QStringLiteral("Cheese.labz"));
    const struct {
        QLocale savedIn;
        const char* perKg; // typed in the calculation's dialog, as that locale writes it
        QLocale printedIn;
        const char* weight;
        const char* price;
    } cases[] = {
        { QLocale::c(), "1.190", german, "2", "EUR 2,38" },
        { QLocale::c(), "2.125", german, "2", "EUR 4,25" },
        { german, "2,125", QLocale::c(), "2", "EUR 4.25" },
        { german, "1.250,5", QLocale::c(), "2", "EUR 2501.00" },
    };
    for (const auto& c : cases) {
        const std::string trace = c.savedIn.name().toStdString() + " " + c.perKg;
        CScriptLocale::Set(c.savedIn);
        ASSERT_TRUE(m_doc.OnOpenDocument(Sample(QStringLiteral("Product label EAN-13.labz"))));
        auto* price
            = static_cast<CCalculation*>(g_VariableList.FindVariable(kTypeCalculation, QStringLiteral("Price")));
        ASSERT_NE(price, nullptr);
        price->m_value2 = CLocaleNumber::ToStoredForm(QLatin1String(c.perKg));
        ASSERT_TRUE(m_doc.DoSave(saved));

        CScriptLocale::Set(c.printedIn);
        ASSERT_TRUE(m_doc.OnOpenDocument(saved));
        MessageRecorder messages;
        QString shown;
        const QByteArray product = PrintWeighed(c.weight, &shown);
        EXPECT_TRUE(messages.Empty()) << trace;
        EXPECT_EQ(shown, QLatin1String(c.price)) << trace;
        EXPECT_TRUE(product.contains("^FD" + QByteArray(c.price) + "^FS")) << trace << "\n" << product.constData();
    }
}

// A weight typed into the print pane is no part of the design, printed or
// not: after the pane, the calculation dialog's OK computes from the weight
// the label holds, and the saved label carries neither the typed weight nor
// a price made from it, on its canvas as in its bytes.
TEST_F(SampleLabelsTest, AValueTypedAtPrintNeverReachesTheSavedLabel)
{
    const QString saved = m_dir.filePath(QStringLiteral("Weighed.labz"));
    for (const bool print : { false, true }) {
        SCOPED_TRACE(print ? "printed" : "typed only");
        ASSERT_TRUE(m_doc.OnOpenDocument(Sample(QStringLiteral("Product label EAN-13.labz"))));
        auto* total = dynamic_cast<CText*>(g_ElementList.FindByName(QStringLiteral("Total")));
        auto* price
            = static_cast<CCalculation*>(g_VariableList.FindVariable(kTypeCalculation, QStringLiteral("Price")));
        ASSERT_TRUE(total && price);
        if (print) {
            QString shown;
            EXPECT_TRUE(PrintWeighed("1.250", &shown).contains("^FDEUR 16.13^FS"));
            EXPECT_EQ(shown, QStringLiteral("EUR 16.13"));
        } else {
            CPrintRun::Host host;
            CPrintRun run(&m_doc, &host);
            run.EnterPrintMode();
            g_DataTree.SetInputValue(g_ElementList.FindByName(QStringLiteral("Weight")), QStringLiteral("1.250"),
                kSourceKeyboard, QString(), 1);
            EXPECT_EQ(total->m_text, QStringLiteral("EUR 16.13"));
            run.LeavePrintMode();
        }
        ASSERT_TRUE(m_doc.DoSave(saved));
        QByteArray bytes = ReadFileBytes(saved);
        EXPECT_FALSE(bytes.contains("1.250")) << "the typed weight";
        EXPECT_FALSE(bytes.contains("16.13")) << "its price";

        // OK in the calculation's dialog, nothing changed in it.
        CCalculation::SetDialog([](QWidget*, CCalculation&) { return true; });
        EXPECT_TRUE(price->EditProperties(nullptr));
        CCalculation::SetDialog(nullptr);
        EXPECT_EQ(total->m_text, QStringLiteral("EUR 5.81"));
        ASSERT_TRUE(m_doc.DoSave(saved));
        bytes = ReadFileBytes(saved);
        EXPECT_FALSE(bytes.contains("1.250")) << "the typed weight";
        EXPECT_FALSE(bytes.contains("16.13")) << "its price";
        EXPECT_TRUE(bytes.contains("EUR 5.81"));
    }
}

// The same label end to end in a session whose locale comes from LANG, as the
// program meets it: the test runs itself again with LANG=de_DE.UTF-8.
TEST_F(SampleLabelsTest, ProductPriceInAGermanSession)
{
    EXPECT_TRUE(PassInSession(
        QStringLiteral("de_DE.UTF-8"), QStringLiteral("SampleLabelsSessionLocale.DISABLED_PrintsTheProductLabel")));
}

// Every sample's barcode, on its label as it prints with all that is drawn
// around it, reads with two independent readers (Data Matrix, which only one
// of them reads, in its printed picture) and keeps the quiet zone of its
// symbology clear of the rest of the label.
TEST_F(SampleLabelsTest, EverySamplesBarcodeReadsWithItsQuietZone)
{
    const struct {
        const char* label;
        const char* barcode;
        const char* data;
        ZXing::BarcodeFormat format;
        int left, right; // the quiet zone in modules
    } cases[] = {
        { "Shelf label.labz", "LocationCode", "A01-0001", ZXing::BarcodeFormat::Code128, 10, 10 },
        { "Pallet label SSCC.labz", "SsccCode", "00006141410000000012", ZXing::BarcodeFormat::Code128, 10, 10 },
        { "Product label EAN-13.labz", "ProductCode", "5901234123457", ZXing::BarcodeFormat::EAN13, 11, 7 },
        { "Asset tag.labz", "AssetCode", "AT-10001", ZXing::BarcodeFormat::DataMatrix, 1, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(m_doc.OnOpenDocument(Sample(QLatin1String(c.label))));
        auto* barcode = dynamic_cast<CBarcode*>(g_ElementList.FindByName(QLatin1String(c.barcode)));
        ASSERT_NE(barcode, nullptr);
        barcode->RecalcBounds(nullptr);
        const QImage page = DrawLabelAtPrinterDots();
        // Data Matrix is read in the picture that is printed for it.
        const bool matrix = c.format == ZXing::BarcodeFormat::DataMatrix;
        QString read = ReadWithZxing(matrix ? barcode->GetSymbolImage() : page, c.format);
        read.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        EXPECT_EQ(read, QLatin1String(c.data)) << "zxing-cpp";
        if (!matrix) {
            EXPECT_EQ(DecodeWithZbar(page), QLatin1String(c.data)) << "zbar";
        }
        const QuietZone zone = MeasureQuietZone(page, barcode->m_bounds);
        ASSERT_GT(zone.module, 0);
        EXPECT_GE(zone.left, c.left * zone.module) << zone.left << " dots at a module of " << zone.module;
        EXPECT_GE(zone.right, c.right * zone.module) << zone.right << " dots at a module of " << zone.module;
    }
}

namespace
{
// The product label printed by the test above in a child whose locale is the
// session's own.
class SampleLabelsSessionLocale : public SampleLabelsTest
{
protected:
    void SetUp() override
    {
        if (SessionChildLocale().isEmpty())
            GTEST_SKIP() << "started only by ProductPriceInAGermanSession";
        SampleLabelsTest::SetUp();
        CScriptLocale::Reset();
    }
};
}

TEST_F(SampleLabelsSessionLocale, DISABLED_PrintsTheProductLabel)
{
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
    ASSERT_TRUE(m_doc.OnOpenDocument(Sample(QStringLiteral("Product label EAN-13.labz"))));
    auto* total = dynamic_cast<CText*>(g_ElementList.FindByName(QStringLiteral("Total")));
    auto* weight = dynamic_cast<CText*>(g_ElementList.FindByName(QStringLiteral("Weight")));
    ASSERT_TRUE(total && weight);
    EXPECT_EQ(total->m_text, QStringLiteral("EUR 5,81"));
    EXPECT_EQ(weight->m_text, QStringLiteral("0,450"));
    for (const auto& [keyed, price] : { std::pair { "1,250", "EUR 16,13" }, std::pair { "6,250", "EUR 80,63" } }) {
        QString shown;
        const QByteArray product = PrintWeighed(keyed, &shown);
        EXPECT_EQ(shown, QLatin1String(price));
        EXPECT_TRUE(product.contains("^FD" + QByteArray(keyed) + "^FS")) << product.constData();
        EXPECT_TRUE(product.contains("^FD" + QByteArray(price) + "^FS")) << product.constData();
    }
    // A weight that reads two ways prints nothing, and says how to type it.
    MessageRecorder messages;
    bool printed = true;
    EXPECT_TRUE(PrintWeighed("1.250", nullptr, &printed).isEmpty());
    EXPECT_FALSE(printed);
    EXPECT_EQ(messages.Ids(), std::vector<int> { 64208 });
}

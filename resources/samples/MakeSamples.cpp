// Makes the sample labels that the program installs into the data folder's
// "Samples": each is built through the label model as the design forms build
// it, and saved with its thumbnail. Run once after a change of the samples:
//   quorvane_make_samples OUTPUT_FOLDER
// then copy the folder's files into resources/data/Samples.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

#include "app/core/Preferences.h"
#include "app/core/Quorvane.h"
#include "barcode/Barcode.h"
#include "barcode/BarcodeStyle.h"
#include "barcode/UccEanData.h"
#include "database/DatabaseLink.h"
#include "model/AllergenList.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/Line.h"
#include "model/LogFont.h"
#include "model/Paper.h"
#include "model/SerialClasses.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "platform/ProcessLocale.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"
#include "variables/Calculation.h"
#include "variables/DataTree.h"
#include "variables/IncNumber.h"
#include "variables/ScriptStore.h"
#include "variables/VariableList.h"

namespace
{
// The model is looked up by this name in main, once the printer definitions are loaded, so the
// text must match an entry there.
const QString kModel = QStringLiteral("Generic ZPL 203 dpi");
// Each text made by AddText uses this font; only the ingredients of the food label choose a face
// of their own.
const QString kPrinterFont = QStringLiteral("0 : CG Triumvirate");

// A text in the printer's scalable font at (x, y), the height in dots.
CText* AddText(const QString& name, int x, int y, int height, const QString& text, int source = kSourceFixed,
    const QString& sourceName = QString())
{
    // The element stays with g_ElementList and nothing here deletes it. The returned pointer is
    // for further settings while the label is being built.
    auto* t = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
    CLogFont font;
    font.SetPrinterFont(kPrinterFont, height, -1);
    t->SetFont(nullptr, font);
    t->SetName(name);
    t->m_origin = { x, y };
    // A variable or field source is attached before the text is set, so the text given serves as
    // the sample value shown in the design. For a fixed text the source name is ignored.
    if (source != kSourceFixed)
        t->SetDataSource(source, sourceName);
    t->SetText(nullptr, text);
    t->ApplyProperties();
    return t;
}

CBox* AddBox(int left, int top, int right, int bottom, int lineWidth)
{
    // Only the frame is drawn: the line width is set and filling is off before the rectangle is
    // given.
    auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
    box->m_lineWidth = lineWidth;
    box->m_fill = false;
    box->SetRect(nullptr, CRect(left, top, right, bottom));
    return box;
}

CLine* AddLine(int x1, int y1, int x2, int y2, int width)
{
    auto* line = static_cast<CLine*>(g_ElementList.CreateElement(QStringLiteral("CLine")));
    line->m_start = QPoint(x1, y1);
    line->m_end = QPoint(x2, y2);
    line->m_thickness = width;
    // The ends are assigned straight to the fields, so the bounds have to be worked out
    // afterwards. AddBox needs no such step because it goes through SetRect.
    line->RecalcBounds(nullptr);
    return line;
}

// Starts a barcode at (x, y) but leaves it unfinished: the caller sets the data, height and style,
// then calls Rebuild. The className must name a class derived from T, since the result is used at
// once.
template <class T = CBarcode> T* AddBarcode(const QString& className, const QString& name, int x, int y)
{
    auto* b = dynamic_cast<T*>(g_ElementList.CreateElement(className));
    b->SetName(name);
    b->BeginCreate(nullptr, x, y);
    return b;
}

void SetStyle(CBarcode* barcode, const QString& name)
{
    barcode->m_styleName = name;
    // Styles are looked up by name and by the kind the symbology takes, so the barcode must
    // already have its symbology. A name that is not found is reported on stderr but does not
    // change the exit code.
    barcode->m_style = g_BarcodeStyleList.Find(name, barcode->m_symbology->styleKind);
    if (!barcode->m_style)
        std::fprintf(stderr, "no style %s\n", qPrintable(name));
}

// A new label on the named stock of the catalogue.
void NewLabel(CSignData& document, const QString& stock)
{
    // All samples share one document and reuse element names such as Product and Weight, so each
    // must begin here, before its stock is selected and its first variable or element is created.
    document.OnNewDocument();
    if (!g_Paper.Select(stock))
        std::fprintf(stderr, "no stock %s\n", qPrintable(stock));
}

bool Save(CSignData& document, const QString& folder, const QString& name)
{
    // The tree is brought up to date with the variables and elements added since NewLabel before
    // the document is written.
    g_DataTree.Rebuild();
    const bool ok = document.DoSave(QDir(folder).filePath(name));
    if (!ok)
        std::fprintf(stderr, "%s was not saved\n", qPrintable(name));
    return ok;
}
}

int main(int argc, char** argv)
{
    // The platform is read when QGuiApplication is constructed, so it must be set before that.
    // With offscreen, the thumbnails are made without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Configuration and data go into a throwaway folder, so the run neither reads nor changes the
    // operator's own. Declared before the application and the document, it is destroyed after
    // both, when main returns.
    QTemporaryDir home;
    qputenv("QUORVANE_CONFIG", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("QUORVANE_DATA", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    QGuiApplication app(argc, argv);
    SetProgramLocale();
    // Checked after the application object exists, because Qt takes its own options out of argc
    // and argv. What is left at argv[1] is then the output folder.
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorvane_make_samples OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const QString programFolder = QCoreApplication::applicationDirPath();
    // The resources and fonts are looked for beside the executable, not in the current folder.
    // Without the resources the run ends with 1 before any label is made.
    if (!LoadResourceModule(QDir(programFolder).filePath(QStringLiteral("quorvane.rcc")))) {
        std::fprintf(stderr, "Unable to load resources.\n");
        return 1;
    }
    RegisterSerialClasses();
    RegisterProgramFonts(QDir(programFolder).filePath(QStringLiteral("fonts")));
    CQuorvane::InstallDataFiles();
    ResetPreferences();
    // The order matters: the definitions are loaded first, then the model is chosen among them,
    // then the paper. The stock chosen here is only a start, as NewLabel selects one for each
    // sample.
    g_Printer.LoadPrinterDefinitions(QString(), false);
    g_Printer.SelectModel(kModel);
    g_Paper.LoadAndSelect(QStringLiteral("100 x 80"));
    g_AllergenList.Load();
    // The samples name no printer: each prints on the operator's own.
    g_Printer.SetPrinterName(QString());

    CSignData document;
    bool ok = true;

    // Shelf label: a location code that counts up label by label, as text
    // and as Code 128.
    NewLabel(document, QStringLiteral("70 x 50"));
    {
        // The variable is created before the text and the barcode that refer to it by its name,
        // Location.
        auto* number
            = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("Location")));
        number->m_startValue = QStringLiteral("A01-0001");
        // Positions run at ten units to each unit in the stock's name. On 70 x 50 that gives 700
        // by 500, so this frame keeps 20 units clear on all four sides.
        AddBox(20, 20, 680, 480, 8);
        AddText(QStringLiteral("Area"), 50, 45, 140, QStringLiteral("STORE ROOM 2"));
        AddLine(50, 105, 650, 105, 5);
        AddText(QStringLiteral("LocationText"), 50, 125, 320, QStringLiteral("A01-0001"), kSourceIncNumber,
            QStringLiteral("Location"));
        // Centred in the frame, with the ten modules of white a reader needs
        // on either side and more to spare.
        auto* code = AddBarcode(QStringLiteral("CCode128Auto"), QStringLiteral("LocationCode"), 140, 270);
        // The barcode reads the same variable as LocationText, so both show the same code on each
        // label.
        code->SetDataSource(kSourceIncNumber, QStringLiteral("Location"));
        code->m_designValue = code->m_data = number->m_startValue;
        SetStyle(code, QStringLiteral("Standard"));
        code->m_barHeight = 160;
        // The code is already printed large above by LocationText, so the barcode carries no text
        // line of its own.
        code->m_showText = false;
        // Called last, so that the symbol is built from the data, style and height set above.
        code->Rebuild();
    }
    // Save stands before the && so that it runs even when an earlier label failed. One failure
    // still makes the exit code 1.
    ok = Save(document, out, QStringLiteral("Shelf label.labz")) && ok;

    // Pallet label: the SSCC of each pallet in GS1-128, the serial reference
    // counting up and the check digit figured for each label.
    NewLabel(document, QStringLiteral("100 x 150"));
    {
        auto* serial
            = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("Serial")));
        serial->m_startValue = QStringLiteral("000000001");
        AddText(QStringLiteral("FromCaption"), 60, 60, 90, QStringLiteral("FROM"));
        AddText(QStringLiteral("From"), 60, 110, 100, QStringLiteral("Brennicor Sample Goods\nDock 4, Harbour Road"));
        AddText(QStringLiteral("ToCaption"), 580, 60, 90, QStringLiteral("TO"));
        AddText(QStringLiteral("To"), 580, 110, 100, QStringLiteral("Northwind Stores\nDistribution Centre 7"));
        AddLine(40, 250, 960, 250, 5);
        AddText(QStringLiteral("ContentCaption"), 60, 280, 100, QStringLiteral("CONTENT"));
        AddText(QStringLiteral("Content"), 60, 330, 200, QStringLiteral("Mixed cartons"));
        AddText(QStringLiteral("CountCaption"), 620, 280, 100, QStringLiteral("CARTONS"));
        AddText(QStringLiteral("Count"), 620, 330, 200, QStringLiteral("48"));
        AddLine(40, 460, 960, 460, 5);
        AddText(QStringLiteral("SsccCaption"), 60, 500, 140, QStringLiteral("SSCC"));
        // This element links the counter to the SSCC: it takes its value from Serial, and the GS1
        // data below reads it by element name.
        CText* reference = AddText(QStringLiteral("SerialReference"), 60, 560, 100, QStringLiteral("000000001"),
            kSourceIncNumber, QStringLiteral("Serial"));
        // The element only feeds the barcode, so it is kept off the printed label.
        reference->SetNoPrint(true);
        // The AI list as the editor hands it over.
        CUccEanData::SetDialog([&](QWidget*, CUccSubStringArray& list, int) {
            // The entry is allocated here and handed over through the list. The callback holds
            // references to local variables, so it must not outlive this block.
            auto* sscc = new tagUCCSUBSTRING;
            sscc->appId = 0;
            sscc->sourceKind = kSourceElement;
            sscc->elementName = reference->GetName();
            sscc->value = sscc->currentValue = serial->m_startValue;
            // Extension digit 0 and the GS1 company prefix 0614141.
            sscc->prefix = QStringLiteral("00614141");
            // The 8 digits of the prefix and the 9 of the serial reference make 17, and the check
            // digit completes the 18 of an SSCC. For 00614141 and 000000001 the check digit is 2,
            // giving 006141410000000012.
            sscc->checkDigit = 1;
            list.Add(sscc);
            return true;
        });
        auto* data = static_cast<CUccEanData*>(g_VariableList.CreateVariable(kTypeUccEan, QString()));
        // Runs the callback set above, which fills the list without showing a window.
        data->CreateWithDialog(nullptr, -1);
        // The callback is taken away as soon as it has been used, since it refers to variables of
        // this block.
        CUccEanData::SetDialog(nullptr);
        // The data was created with an empty name, so the barcode below asks it for its name
        // instead of using a literal.
        g_DataTree.AddVariable(data, true);
        auto* code = AddBarcode(QStringLiteral("CUccEan128"), QStringLiteral("SsccCode"), 90, 700);
        code->SetDataSource(kSourceGS1Data, data->GetName());
        SetStyle(code, QStringLiteral("EAN-128 80%"));
        code->m_barHeight = 300;
        code->Rebuild();
    }
    ok = Save(document, out, QStringLiteral("Pallet label SSCC.labz")) && ok;

    // Product label: EAN-13 with the check digit figured by the barcode, and
    // the price of the weight keyed in, worked out by a calculation.
    NewLabel(document, QStringLiteral("60 x 40"));
    {
        AddText(QStringLiteral("Product"), 30, 20, 130, QStringLiteral("Mature Cheddar"));
        AddText(QStringLiteral("PerKg"), 30, 75, 80, QStringLiteral("12.90 EUR/kg"));
        // The keyed weight is an element of its own, because the calculation below refers to it by
        // name.
        CText* weight
            = AddText(QStringLiteral("Weight"), 330, 75, 80, QStringLiteral("0.450"), kSourceKeyboard, QString());
        weight->SetPrompt(QStringLiteral("Weight in kg"));
        weight->m_charFilter = 5;
        AddText(QStringLiteral("WeightUnit"), 420, 75, 80, QStringLiteral("kg"));
        auto* price
            = static_cast<CCalculation*>(g_VariableList.CreateVariable(kTypeCalculation, QStringLiteral("Price")));
        // The first operand is read from the Weight element. The second is given only as the value
        // 12.90, so a change of price must be made here and in the PerKg text. The sample gives
        // 0.450 * 12.90 = 5.805, shown as 5.81.
        price->m_kind1 = CCalculation::kOperandElement;
        price->m_source1 = weight->GetName();
        price->m_value1 = QStringLiteral("0.450");
        price->m_value2 = QStringLiteral("12.90");
        price->m_operator = '*';
        price->m_decimals = 2;
        CText* total = AddText(
            QStringLiteral("Total"), 30, 110, 170, QStringLiteral("5.81"), kSourceCalculation, QStringLiteral("Price"));
        total->m_numberFormat = 1;
        total->m_decimals = 2;
        total->m_unitSymbol = QStringLiteral("EUR ");
        // AddText set the text before the number format, decimals and unit were given, so it is
        // set again now that they are in place.
        total->SetText(nullptr, QStringLiteral("5.81"));
        auto* code = AddBarcode(QStringLiteral("CEan13"), QStringLiteral("ProductCode"), 90, 215);
        // Twelve digits only: the thirteenth is the check digit the barcode adds, here 7, for
        // 5901234123457.
        code->m_designValue = code->m_data = QStringLiteral("590123412345");
        code->m_checkDigit = true;
        code->m_showText = true;
        code->m_barHeight = 120;
        code->Rebuild();
    }
    ok = Save(document, out, QStringLiteral("Product label EAN-13.labz")) && ok;

    // Asset tag: a Data Matrix of the asset number, which counts up.
    NewLabel(document, QStringLiteral("50 x 25"));
    {
        auto* asset = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("Asset")));
        asset->m_startValue = QStringLiteral("AT-10001");
        AddText(QStringLiteral("Owner"), 30, 30, 80, QStringLiteral("PROPERTY OF"));
        AddText(QStringLiteral("Company"), 30, 65, 100, QStringLiteral("BRENNICOR"));
        AddText(QStringLiteral("AssetText"), 30, 140, 140, QStringLiteral("AT-10001"), kSourceIncNumber,
            QStringLiteral("Asset"));
        auto* code = AddBarcode(QStringLiteral("CDataMatrix"), QStringLiteral("AssetCode"), 320, 30);
        // Text and Data Matrix read the same variable, so the number a person reads and the one a
        // scanner reads count up together.
        code->SetDataSource(kSourceIncNumber, QStringLiteral("Asset"));
        code->m_designValue = code->m_data = asset->m_startValue;
        code->Rebuild();
    }
    ok = Save(document, out, QStringLiteral("Asset tag.labz")) && ok;

    // Address label: one label a record of the delimited text file beside it.
    NewLabel(document, QStringLiteral("100 x 50"));
    {
        const QString addresses = QDir(out).filePath(QStringLiteral("Addresses.csv"));
        QFile file(addresses);
        // Opened without text mode, so the \r\n in the data is written as it stands, and an
        // existing file is replaced. A failure ends the whole run here, with the earlier labels
        // already saved.
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("Name,Street,City,Postcode,Country\r\n"
                   "Ada Whitlock,14 Mill Lane,Ashford,TN23 1AB,United Kingdom\r\n"
                   "Jonas Berglund,Storgatan 8,Uppsala,753 20,Sweden\r\n"
                   "Marta Kowalczyk,ul. Lipowa 3,Torun,87-100,Poland\r\n"
                   "Pieter de Vries,Kerkstraat 21,Haarlem,2011 AB,Netherlands\r\n");
        // Closing writes the rows out to disk before the link below opens the file by name.
        file.close();
        CDatabaseLink& link = g_DatabaseLink;
        // The kind, header flag, delimiter and file name are set before the schema is written and
        // the connection made, as both depend on them. The first row then names the fields used
        // below.
        link.SetKind(kSourceKindText);
        link.m_header = true;
        link.m_delimiter = ',';
        link.m_fileName = addresses;
        link.WriteSchemaIni();
        link.Connect(addresses, true);
        link.m_mode = 0;
        // The table is the file's name with the dot written as #, as text-file database drivers
        // name it.
        link.OpenTable(QStringLiteral("Addresses#csv"));
        // The record set must be open before the loop, which takes each text's sample value from
        // the current record.
        link.OpenRecordset();
        AddText(QStringLiteral("Sender"), 40, 30, 80, QStringLiteral("Brennicor Sample Goods, Dock 4, Harbour Road"));
        AddLine(40, 75, 960, 75, 3);
        int y = 110;
        // Each field name serves as element name, column to read and data source name, so it must
        // match the header row of the file exactly.
        for (const char* field : { "Name", "Street", "City", "Postcode", "Country" }) {
            // Comparing with a QByteArray compares the characters; two plain char pointers would
            // compare addresses.
            AddText(QString::fromLatin1(field), 60, y, field == QByteArray("Name") ? 160 : 130,
                link.GetFieldText(QString::fromLatin1(field)), kSourceDatabase, QString::fromLatin1(field));
            // The larger name gets a deeper row: the five lines start at 110, 180, 240, 300 and
            // 360.
            y += field == QByteArray("Name") ? 70 : 60;
        }
    }
    // The label finds its file beside itself, wherever the two are.
    g_StoreRelativePaths = 1;
    ok = Save(document, out, QStringLiteral("Address label.labz")) && ok;
    // The setting is global, so it is put back once this label is saved and does not carry over to
    // the food label.
    g_StoreRelativePaths = 0;
    g_DatabaseLink.Close();

    // Food label: the ingredients keyed in at printing (the sample's as the
    // default), allergens marked in bold by the ingredient face.
    NewLabel(document, QStringLiteral("100 x 80"));
    {
        AddText(QStringLiteral("Product"), 40, 30, 180, QStringLiteral("Seeded Wholemeal Loaf"));
        AddText(QStringLiteral("Weight"), 40, 100, 110, QStringLiteral("800 g"));
        AddLine(40, 150, 960, 150, 4);
        AddText(QStringLiteral("IngredientsCaption"), 40, 170, 110, QStringLiteral("Ingredients:"));
        // Built by hand because AddText always uses the printer's font, and this text needs its
        // own face and a fixed box. The closing ApplyProperties matches the one in AddText.
        auto* ingredients = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
        ingredients->SetName(QStringLiteral("Ingredients"));
        LOGFONT lf;
        lf.lfHeight = 30;
        lf.lfWeight = 400;
        lf.lfOutPrecision = 4;
        lf.lfPitchAndFamily = 0x02 | 0x20;
        lf.lfFaceName = QStringLiteral("Quorvane Ingred EV");
        ingredients->SetFont(nullptr, lf);
        ingredients->SetDataSource(kSourceKeyboard, QString());
        ingredients->SetPrompt(QStringLiteral("Ingredients"));
        ingredients->m_textTransform = 5;
        ingredients->m_origin = { 40, 220 };
        ingredients->m_fixedBox = true;
        // The box starts at the origin set above and is 920 wide and 400 high. It ends at 620,
        // leaving 30 units before the line at 650.
        ingredients->m_box = CRect(40, 220, 960, 620);
        ingredients->SetText(nullptr,
            QStringLiteral("Wholemeal wheat flour, water, sunflower seeds, rye flakes, linseed, soya flour, "
                           "toasted sesame, yeast, salt, barley malt extract, rapeseed oil. May contain milk."));
        ingredients->ApplyProperties();
        AddLine(40, 650, 960, 650, 4);
        AddText(QStringLiteral("Storage"), 40, 670, 100,
            QStringLiteral("Store in a cool, dry place.\nFor allergens, see the ingredients in bold."));
    }
    ok = Save(document, out, QStringLiteral("Food label allergens.labz")) && ok;

    return ok ? 0 : 1;
}

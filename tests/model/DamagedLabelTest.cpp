/*
 * Feeds label files with damaged or extreme contents to the document reader and checks that it
 * either refuses them whole or ends up with a label that can be drawn and saved again. Most tests
 * build a label in memory, save it, swap chosen byte patterns in the saved bytes and open the
 * result. The elements, stock, barcode styles and printer are program-wide objects, so the fixture
 * resets them around the tests. ExpectRefused needs good.labz on disk, which is why tests that use
 * it call GoodLabel first.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

#include "app/core/Quorvane.h"
#include "barcode/BarcodeStyle.h"
#include "barcode/Code39.h"
#include "barcode/Ean13.h"
#include "barcode/GS1DataBar.h"
#include "barcode/QRCode.h"
#include "database/DatabaseLink.h"
#include "model/ArcText.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Line.h"
#include "model/Paper.h"
#include "model/Region.h"
#include "model/SignData.h"
#include "model/Symbol.h"
#include "model/Text.h"
#include "platform/Archive.h"
#include "platform/DC.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"

namespace
{
// Labels read the way the program reads them: with the shipped printer models,
// printer fonts and stock list, and a label open before the damaged one.
class DamagedLabel : public ::testing::Test
{
protected:
    // Runs once for the suite, because the printer definitions and fonts are program-wide and no
    // test here changes them. The fonts are loaded only while their list is empty, so an earlier
    // suite that has already loaded them is not followed by a second load.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(CQuorvane::InstallDataFiles());
        ASSERT_GT(g_Printer.LoadPrinterDefinitions(QString(), false), 0);
        if (g_Printer.GetPrinterFonts().empty())
            g_Printer.LoadFonts();
    }
    // The user stock file goes before LoadAndSelect runs, so stocks saved by an earlier test can't
    // enter the list that later counts are compared with. The document is started last, once model
    // and stock are chosen.
    void SetUp() override
    {
        ResetLabelState();
        g_BarcodeStyleList.Reset();
        g_Printer.SelectModel(QString());
        QFile::remove(CPaper::UserStockFilePath());
        g_Paper.LoadAndSelect(QStringLiteral("100 x 80"));
        m_doc.OnNewDocument();
    }
    // Removes the user stock file here as well, so that suites that run later in the same program
    // don't pick up stocks saved by a test.
    void TearDown() override
    {
        QFile::remove(CPaper::UserStockFilePath());
        g_BarcodeStyleList.Reset();
        ResetLabelState();
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A good label with a box, a line and a text, saved and read back.
    QByteArray GoodLabel()
    {
        m_doc.OnNewDocument();
        auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
        box->SetRect(nullptr, CRect(100, 100, 600, 400));
        auto* line = static_cast<CLine*>(g_ElementList.CreateElement(QStringLiteral("CLine")));
        line->m_start = QPoint(50, 500);
        line->m_end = QPoint(700, 500);
        // The end points were assigned straight to the fields, so the bounds have to be worked out
        // from them here; the box above went through SetRect instead.
        line->RecalcBounds(nullptr);
        auto* text = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
        text->SetText(nullptr, QStringLiteral("Crates"));
        EXPECT_TRUE(m_doc.DoSave(Path("good.labz")));
        return ReadFileBytes(Path("good.labz"));
    }
    // Opens the damaged bytes after a good label: the read must end in the
    // label file's own error and leave no part of either label behind.
    void ExpectRefused(const QByteArray& bytes, const std::string& what)
    {
        SCOPED_TRACE(what);
        // Needs good.labz from an earlier GoodLabel call. An ASSERT in this helper leaves only the
        // helper, so a test goes on with its next case.
        ASSERT_TRUE(m_doc.OnOpenDocument(Path("good.labz")));
        // The stock and the two counts are taken after the good label is open and before the
        // damaged one, so they describe exactly what the refused read must leave in place. The
        // elements are different: the good label's are gone too, and the document is left empty
        // and without a path.
        const tagPAPERINFO stock = g_Paper.m_current;
        const int stocks = g_Paper.GetCount();
        const int styles = g_BarcodeStyleList.GetCount();
        Write("bad.labz", bytes);
        // Created after the good label was opened, so the count of one message below belongs to
        // the damaged label alone.
        MessageRecorder messages;
        EXPECT_FALSE(m_doc.OnOpenDocument(Path("bad.labz")));
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].text,
            FormatResString(63960, { QDir::toNativeSeparators(Path("bad.labz")) }));
        EXPECT_TRUE(g_ElementList.IsEmpty());
        EXPECT_TRUE(m_doc.GetPathName().isEmpty());
        EXPECT_EQ(g_Paper.m_current, stock);
        EXPECT_EQ(g_Paper.GetCount(), stocks);
        EXPECT_EQ(g_BarcodeStyleList.GetCount(), styles);
    }

    // A label whose numbers are each a value found once in the file, so that
    // a case can put a damaged value in its place.
    QByteArray SentinelLabel()
    {
        // The numbers are grouped by owner: 11xx to 16xx for the box, 2xxx the line, 3xxx the
        // region, 4xxx the text, 5xxx the barcode, 6xxx the stock. A new value must not match the
        // bytes of another field, or a case aimed at one would damage both. The tests refer to
        // these literals, so a change here has to be made there too.
        m_doc.OnNewDocument();
        tagPAPERINFO stock = CPaper::BuiltInStock();
        stock.name = QStringLiteral("Sentinel stock");
        stock.width = 6061;
        stock.columns = 7;
        stock.horizontalPitch = 6064;
        stock.leftMargin = 6065;
        stock.backgroundOrientation = 0;
        stock.additionalFeed = 6263;
        g_Paper.Add(stock);
        g_Paper.Select(stock.name);
        auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
        // The four corners are made of these edges, so each number stands in the record more than
        // once: 1101 is the x of two corners and 1404 the y of two. Replacing it moves the whole
        // side.
        box->SetRect(nullptr, CRect(1101, 1102, 1603, 1404));
        box->m_lineWidth = 1105;
        auto* line = static_cast<CLine*>(g_ElementList.CreateElement(QStringLiteral("CLine")));
        line->m_start = QPoint(2101, 2102);
        // The end shares its y of 2102 with the start, so replacing 2102 moves both ends and the
        // line stays level.
        line->m_end = QPoint(2703, 2102);
        line->m_thickness = 2105;
        line->RecalcBounds(nullptr);
        auto* region = static_cast<CRegion*>(g_ElementList.CreateElement(QStringLiteral("CRegion")));
        region->SetRect(0, 3101, 3102, 3603, 3704);
        auto* text = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
        LOGFONT lf;
        lf.lfFaceName = QStringLiteral("Liberation Sans");
        lf.lfHeight = 4105;
        lf.lfWeight = 400;
        text->m_font.SetLogFont(&lf);
        text->m_origin = QPoint(4101, 4102);
        text->m_lineSpacingMode = 1;
        text->m_lineSpacing = 4106;
        text->m_sourceKind = 1;
        text->m_length = 4107;
        // The rotation test searches the saved bytes for 90, so this must stay the first 32-bit 90
        // in the file.
        text->SetRotationField(90);
        text->ApplyValue(QStringLiteral("Crates"));
        text->Layout(nullptr, false);
        auto* barcode = static_cast<CBarcode*>(g_ElementList.CreateElement(QStringLiteral("CCode39")));
        barcode->m_barHeight = 5101;
        barcode->m_barOrigin = QPoint(5102, 5103);
        // These are searched for as 16-bit values, unlike the other barcode numbers, so a case for
        // them has to use Int16Bytes.
        barcode->m_quietZones = { 5104, 5105, 5106, 5107 };
        barcode->Rebuild();
        EXPECT_TRUE(m_doc.DoSave(Path("sentinel.labz")));
        return ReadFileBytes(Path("sentinel.labz"));
    }

    // A boxed text, an EAN-13 with its add-on, a symbol and an arc text, all
    // at the given place.
    QByteArray OtherKindsLabel(int at)
    {
        m_doc.OnNewDocument();
        auto* boxed = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
        boxed->m_fixedBox = true;
        boxed->m_box = CRect(at, at, at + 300, at + 100);
        boxed->m_origin = QPoint(at, at);
        boxed->m_horzJustify = 1;
        boxed->m_designText = QStringLiteral("Boxed crates");
        boxed->ApplyValue(boxed->m_designText);
        boxed->Layout(nullptr, false);
        auto* ean = static_cast<CEan13*>(g_ElementList.CreateElement(QStringLiteral("CEan13")));
        EXPECT_TRUE(ean->SetAddOn(5));
        ean->m_barOrigin = QPoint(at, at);
        // 17 digits: the 12 that determine an EAN-13, whose thirteenth is a check digit computed
        // from them, and 5 for the add-on chosen above.
        ean->m_data = ean->m_designValue = QStringLiteral("50123456789012345");
        ean->Rebuild();
        auto* symbol = static_cast<CSymbol*>(g_ElementList.CreateElement(QStringLiteral("CSymbol")));
        symbol->m_run.m_x = at;
        symbol->m_run.m_y = at;
        symbol->SetCharacter(QChar('A'));
        symbol->ApplyProperties();
        auto* arc = static_cast<CArcText*>(g_ElementList.CreateElement(QStringLiteral("CArcText")));
        arc->m_centre = QPoint(at, at);
        arc->m_radius = 250;
        arc->m_designText = QStringLiteral("ROUND");
        arc->ApplyProperties();
        EXPECT_TRUE(m_doc.DoSave(Path("kinds.labz")));
        return ReadFileBytes(Path("kinds.labz"));
    }

    // The label in memory as a file of an older version lays it out: the
    // stock without its length fields before 200, the common element record
    // without its element-store flag before 400, the text without its
    // fixed-size flag before 410 (for versions from 140 on and a label
    // without variables, whose other parts read alike).
    QByteArray AtVersion(unsigned version) const
    {
        // Works on the label now in memory, that is on m_doc and the program-wide lists, so the
        // wanted label must be open when this is called. The order of the writes is the file's
        // layout; one value too many or too few shifts everything after it.
        CArchive ar;
        ar.WriteUInt32(9999);
        ar.WriteUInt32(version);
        ar.WriteInt32(0);
        for (const QString* text : { &m_doc.m_propertyText1, &m_doc.m_propertyText2, &m_doc.m_propertyText3 })
            ar.WriteString(*text);
        ar.WriteInt32(m_doc.m_extraNumber1a);
        ar.WriteInt32(m_doc.m_extraNumber1b);
        ar.WriteString(m_doc.m_extraText1);
        ar.WriteInt32(m_doc.m_extraNumber2a);
        ar.WriteInt32(m_doc.m_extraNumber2b);
        ar.WriteString(m_doc.m_extraText2);
        CArchive stock;
        g_Paper.Serialize(stock);
        // The two length fields are the last 8 bytes of the stock's record, so cutting the end is
        // enough to give the older form.
        ar.WriteRaw(version >= 200 ? stock.Buffer() : stock.Buffer().chopped(8));
        ar.WriteCount(0);
        ar.WriteCount(quint32(g_ElementList.GetCount()));
        // Classes and objects share one numbering from 1.
        std::map<QByteArray, quint16> classes;
        quint16 next = 1;
        for (int i = 0; i < g_ElementList.GetCount(); ++i) {
            CElement* e = g_ElementList.GetAt(i);
            const QByteArray name = e->GetRuntimeClass()->m_className;
            // A class is spelled out at its first use and afterwards named by its number with the
            // top bit set. With two boxes in a row, the class takes 1 and the first box 2; the
            // second box is then written as 0x8001 and takes 3.
            if (const auto it = classes.find(name); it != classes.end()) {
                ar.WriteUInt16(quint16(0x8000 | it->second));
            } else {
                // Introduces a new class: the marker 0xFFFF, a 16-bit 1, the length of the name
                // and the name without a terminator.
                ar.WriteUInt16(0xFFFF);
                ar.WriteUInt16(1);
                ar.WriteUInt16(quint16(name.size()));
                ar.WriteRaw(name);
                classes[name] = next++;
            }
            // The object takes a number as well, whether or not its class was new. Without this
            // step the references to classes met later would point at the wrong entry.
            ++next;
            CArchive whole;
            e->Serialize(whole);
            CArchive common;
            // The qualified call runs the base class's part alone. Its record opens the whole one,
            // so dropping that many bytes from the front leaves what the derived class wrote, and
            // the two parts can be cut separately.
            e->CElement::Serialize(common);
            QByteArray own = whole.Buffer().mid(common.Buffer().size());
            if (const auto* text = dynamic_cast<const CText*>(e); text && version < 410) {
                // The flag follows the origin, the text, two rectangles and three numbers.
                CArchive shown;
                // The text is written to a scratch archive just to measure it, so the offset holds
                // for any length and encoding of the string. In front of the flag lie 8 bytes of
                // origin, the string, 2 x 16 bytes of rectangles and 3 x 4 bytes of numbers.
                shown.WriteString(text->m_text);
                own.remove(8 + shown.Buffer().size() + 32 + 12, 4);
            }
            ar.WriteRaw(version >= 400 ? common.Buffer() : common.Buffer().chopped(4));
            ar.WriteRaw(own);
        }
        g_DatabaseLink.Serialize(ar);
        g_Printer.Serialize(ar);
        return ar.Buffer();
    }
    // Opens the bytes, saves them, opens what was saved and saves again: the
    // two saves must be alike. False when the reader refuses the bytes.
    bool SavesAsItOpens(const QByteArray& bytes, const std::string& what)
    {
        SCOPED_TRACE(what);
        Write("in.labz", bytes);
        MessageRecorder messages;
        // This is the one place that returns false. A failure in the later steps is reported by
        // its own EXPECT and the result is still true, so callers learn from it only whether the
        // bytes were accepted.
        if (!m_doc.OnOpenDocument(Path("in.labz")))
            return false;
        EXPECT_TRUE(m_doc.DoSave(Path("first.labz"), false));
        const QByteArray first = ReadFileBytes(Path("first.labz"));
        EXPECT_TRUE(m_doc.OnOpenDocument(Path("first.labz"))) << "what was saved opens again";
        EXPECT_TRUE(m_doc.DoSave(Path("second.labz"), false));
        const QByteArray second = ReadFileBytes(Path("second.labz"));
        qsizetype differ = 0;
        // Stops at the first byte that differs, or at the end of the shorter save when one is the
        // beginning of the other. It serves the message only; the comparison below decides.
        while (differ < std::min(first.size(), second.size()) && first[differ] == second[differ])
            ++differ;
        EXPECT_TRUE(first == second) << "the saves part at byte " << differ << " of " << first.size();
        return true;
    }

    // googletest makes a new fixture object for each test, so the directory starts empty every
    // time and good.labz from one test is not there for the next.
    QTemporaryDir m_dir;
    CSignData m_doc;
};

// Copies the number in the machine's own byte order, so the search matches where the archive
// stores it the same way. On a little-endian machine 1101, which is 0x044D, becomes 4D 04 00 00.
QByteArray Int32Bytes(qint32 v)
{
    QByteArray b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}

// Takes an unsigned value so that 65535, the largest a 16-bit field holds, can be given as it is.
QByteArray Int16Bytes(quint16 v)
{
    QByteArray b(2, '\0');
    std::memcpy(b.data(), &v, 2);
    return b;
}

// Copies the bit pattern without any arithmetic, so NaN and the infinities reach the file
// unchanged.
QByteArray FloatBytes(float v)
{
    QByteArray b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}

// The bytes with every occurrence of a value replaced: a field such as the
// text's origin is written more than once.
QByteArray Replaced(const QByteArray& bytes, const QByteArray& from, const QByteArray& to)
{
    // A value that isn't found would leave the label undamaged, and the case would then fail for a
    // misleading reason or test nothing. The search is by bytes and knows no field borders, which
    // is why the values looked for have to be unusual.
    EXPECT_GE(bytes.count(from), 1) << from.toHex().constData();
    QByteArray out = bytes;
    return out.replace(from, to);
}
}

TEST_F(DamagedLabel, FoundByFuzzingEndInTheArchiveError)
{
    GoodLabel();
    for (const char* name : { "label-huge-bitmap.labz", "label-slow-bitmap.labz", "label-barcode-height.labz",
             "label-pad-length.labz", "label-font-height.labz", "label-far-origin.labz", "label-qr-module-nan.labz",
             "label-qr-module-1e21.labz" })
        ExpectRefused(ReadFileBytes(TestDataPath(QStringLiteral("damaged/") + QLatin1String(name))), name);
}
TEST_F(DamagedLabel, FoundByFuzzingReadWithTheirNumbersHeld)
{
    const struct {
        const char* name;
        QStringList shown;
    } cases[] = {
        // Texts "1e300" and "-1e300" under number formats: no int holds
        // them, and they show with all their digits; the one below nothing
        // keeps its unit under a format with a minor unit.
        { "label-number-format.labz",
            { QStringLiteral("$1") + QString(300, QLatin1Char('0')),
                QStringLiteral("-1") + QString(300, QLatin1Char('0')) + QStringLiteral(".00") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageRecorder messages;
        ASSERT_TRUE(m_doc.OnOpenDocument(TestDataPath(QStringLiteral("damaged/") + QLatin1String(c.name))));
        // Collects the texts in list order, so the expected strings have to stand in the order of
        // the elements in the label. Elements that are not texts are passed over.
        QStringList shown;
        for (int i = 0; i < g_ElementList.GetCount(); ++i)
            if (const auto* text = dynamic_cast<const CText*>(g_ElementList.GetAt(i)))
                shown << text->m_text;
        EXPECT_EQ(shown, c.shown);
    }
}
TEST_F(DamagedLabel, NumbersBeyondWhatALabelHoldsEndTheRead)
{
    GoodLabel();
    const QByteArray bytes = SentinelLabel();
    constexpr qint32 kBig = std::numeric_limits<qint32>::max();
    constexpr qint32 kSmall = std::numeric_limits<qint32>::min();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        QByteArray from;
        QByteArray to;
    };
    // Each row replaces one sentinel and is opened by itself, so a refusal can be put down to that
    // field. The X dimension of 0.015 is the one value searched for that SentinelLabel doesn't
    // set; it comes with the barcode's style, so a change of that default makes its three rows
    // find nothing.
    const Case cases[] = {
        { "stock width", Int32Bytes(6061), Int32Bytes(1000001) },
        { "stock columns", Int32Bytes(7), Int32Bytes(1001) },
        { "stock additional feed", Int32Bytes(6263), Int32Bytes(kSmall) },
        { "box corner", Int32Bytes(1101), Int32Bytes(kBig) },
        { "box corner below", Int32Bytes(1404), Int32Bytes(-1000001) },
        { "box line width", Int32Bytes(1105), Int32Bytes(-1) },
        { "line end", Int32Bytes(2703), Int32Bytes(kSmall) },
        { "line thickness", Int32Bytes(2105), Int32Bytes(kBig) },
        { "region rectangle", Int32Bytes(3704), Int32Bytes(kBig) },
        { "text origin", Int32Bytes(4101), Int32Bytes(kBig) },
        { "font height", Int32Bytes(4105), Int32Bytes(1919026946) },
        { "line spacing", Int32Bytes(4106), Int32Bytes(kBig) },
        { "pad length", Int32Bytes(4107), Int32Bytes(1291845632) },
        { "bar height", Int32Bytes(5101), Int32Bytes(40001) },
        { "bar origin", Int32Bytes(5103), Int32Bytes(-1000001) },
        { "quiet zone", Int16Bytes(5106), Int16Bytes(65535) },
        { "style X dimension not a number", FloatBytes(0.015f), FloatBytes(nan) },
        { "style X dimension infinite", FloatBytes(0.015f), FloatBytes(inf) },
        { "style X dimension of a yard", FloatBytes(0.015f), FloatBytes(36.0f) },
    };
    for (const Case& c : cases)
        ExpectRefused(Replaced(bytes, c.from, c.to), c.what);

    // A rotation that is no angle: the text's and the barcode's are 90 and 0.
    QByteArray turned = bytes;
    // Changes only the first 90 found, where Replaced would change them all. indexOf gives -1 when
    // there is none, and the check stops the test before that could be used as a position.
    const qsizetype rotation = turned.indexOf(Int32Bytes(90));
    ASSERT_GT(rotation, 0);
    turned.replace(rotation, 4, Int32Bytes(16909056));
    ExpectRefused(turned, "rotation");
}

TEST_F(DamagedLabel, SymbolModuleWidthsThatAreNoWidthEndTheRead)
{
    GoodLabel();
    m_doc.OnNewDocument();
    auto* qr = static_cast<CQRCode*>(g_ElementList.CreateElement(QStringLiteral("CQRCode")));
    // The setter may keep a width other than the one given, so the pattern to search for is later
    // read back with GetModuleWidth and not taken to be 20.
    qr->SetModuleWidth(20.0f);
    auto* bar = static_cast<CGS1DataBar*>(g_ElementList.CreateElement(QStringLiteral("CGS1DataBar")));
    // Deliberately unlike the 0.015 of the barcode style, so that replacing it touches the
    // symbol's own field.
    bar->m_xDimension = 0.0217f;
    ASSERT_TRUE(m_doc.DoSave(Path("symbols.labz")));
    const QByteArray bytes = ReadFileBytes(Path("symbols.labz"));
    const QByteArray moduleWidth = FloatBytes(qr->GetModuleWidth());
    const QByteArray xDimension = FloatBytes(0.0217f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        QByteArray from;
        QByteArray to;
    } cases[] = {
        // Once converted to a count of dots unchecked.
        { "QR module width not a number", moduleWidth, FloatBytes(nan) },
        { "QR module width of 1e21 mils", moduleWidth, FloatBytes(1e21f) },
        { "QR module width infinite", moduleWidth, FloatBytes(-inf) },
        { "QR module width below nothing", moduleWidth, FloatBytes(-1.0f) },
        { "QR module width over an inch", moduleWidth, FloatBytes(1000.5f) },
        { "DataBar X dimension not a number", xDimension, FloatBytes(nan) },
        { "DataBar X dimension of 1e21 inches", xDimension, FloatBytes(1e21f) },
        { "DataBar X dimension below nothing", xDimension, FloatBytes(-0.015f) },
    };
    for (const auto& c : cases)
        ExpectRefused(Replaced(bytes, c.from, c.to), c.what);

    // A width of nothing is one dot, as the narrowest the printer makes.
    Write("zero.labz", Replaced(Replaced(bytes, moduleWidth, FloatBytes(0.0f)), xDimension, FloatBytes(0.0f)));
    MessageRecorder messages;
    ASSERT_TRUE(m_doc.OnOpenDocument(Path("zero.labz")));
    ASSERT_EQ(g_ElementList.GetCount(), 2);
    const CQRCode* read = nullptr;
    // Looks the symbol up by type, so the test doesn't depend on the order of the two elements
    // after reading.
    for (int i = 0; i < g_ElementList.GetCount() && !read; ++i)
        read = dynamic_cast<const CQRCode*>(g_ElementList.GetAt(i));
    ASSERT_NE(read, nullptr);
    // Module widths are in mils, so one dot is 1000 divided by the dots per inch: about 4.93 mils
    // at 203 dots per inch.
    EXPECT_FLOAT_EQ(read->GetModuleWidth(), float(1000.0 / CBarcode::GetPrinterDpiOrFallback()));
}

TEST_F(DamagedLabel, NumbersAtTheLimitsAreReadDrawnAndLaidOut)
{
    // Everything at the far edge of a label: reading, laying out and drawing
    // them must stay within the arithmetic's range.
    const QByteArray bytes = SentinelLabel();
    QByteArray edge = bytes;
    // The first corners go to the positive limit and the opposite ones, in the next loop, to the
    // negative limit. The rectangles thus span twice the extent and run backwards, which is the
    // hardest case for differences and for code that expects left before right.
    for (qint32 v : { 1101, 1102, 2101, 2102, 3101, 3102, 4101, 4102, 5102, 5103 })
        edge = Replaced(edge, Int32Bytes(v), Int32Bytes(kMaxLabelExtent));
    for (qint32 v : { 1603, 1404, 2703, 3603, 3704 })
        edge = Replaced(edge, Int32Bytes(v), Int32Bytes(-kMaxLabelExtent));
    edge = Replaced(edge, Int32Bytes(1105), Int32Bytes(kMaxLabelExtent));
    edge = Replaced(edge, Int32Bytes(2105), Int32Bytes(kMaxLabelExtent));
    edge = Replaced(edge, Int32Bytes(4105), Int32Bytes(kMaxLabelExtent));
    edge = Replaced(edge, Int32Bytes(4106), Int32Bytes(kMaxLineSpacing));
    edge = Replaced(edge, Int32Bytes(5101), Int32Bytes(kMaxBarHeight));
    edge = Replaced(edge, Int32Bytes(6061), Int32Bytes(kMaxLabelExtent));
    edge = Replaced(edge, Int32Bytes(7), Int32Bytes(kMaxStockColumns));
    edge = Replaced(edge, Int32Bytes(6064), Int32Bytes(kMaxLabelExtent));
    edge = Replaced(edge, Int32Bytes(6065), Int32Bytes(kMaxLabelExtent));
    Write("edge.labz", edge);
    MessageRecorder messages;
    ASSERT_TRUE(m_doc.OnOpenDocument(Path("edge.labz")));
    EXPECT_EQ(g_ElementList.GetCount(), 5);
    // Width, pitch and left margin have each become one full extent, so the expected total is one
    // extent per column and two more. It shows that the sum is still exact at the largest
    // permitted values.
    EXPECT_EQ(g_Paper.GetMediaWidth(), kMaxStockColumns * kMaxLabelExtent + 2 * kMaxLabelExtent);
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        CDC dc(&painter);
        // The rectangle handed over covers the whole permitted range, so it gives no ground for
        // leaving out an element that lies far from the small image.
        g_ElementList.DrawElements(dc, CRect(-kMaxLabelExtent, -kMaxLabelExtent, kMaxLabelExtent, kMaxLabelExtent));
    }
    // The results are dropped on purpose: at these coordinates the point is that hit testing, the
    // choice of the smallest element, the printed bounds and the thumbnail run through to their
    // end.
    g_ElementList.HitTest(0, 0);
    g_ElementList.GetSmallest();
    g_ElementList.GetPrintedBounds();
    CSignData::WriteThumbnail(Path("edge.labz"));
}

TEST_F(DamagedLabel, EveryLabelThatOpensSavesSoThatItOpensAgain)
{
    // The fixtures: those the reader accepts.
    int opened = 0;
    QDirIterator fixtures(
        TestDataPath(QString()), { QStringLiteral("*.labz") }, QDir::Files, QDirIterator::Subdirectories);
    while (fixtures.hasNext()) {
        const QString path = fixtures.next();
        // Adds 1 for a fixture that opens and 0 for one the reader refuses, so refused fixtures
        // are allowed here. The check after the loop catches a wrong data path, which would
        // otherwise pass with nothing tested.
        opened += SavesAsItOpens(ReadFileBytes(path), path.toStdString());
    }
    EXPECT_GE(opened, 1);

    // A label of every kind of element, at home and at the far edge of what a
    // label holds, as this version and older ones wrote it.
    const QByteArray home = SentinelLabel();
    QByteArray edge = home;
    for (qint32 v : { 1101, 1102, 2101, 2102, 3101, 3102, 4101, 4102, 5102, 5103 })
        edge = Replaced(edge, Int32Bytes(v), Int32Bytes(kMaxLabelExtent - 1));
    edge = Replaced(edge, Int32Bytes(4105), Int32Bytes(5000));
    // The boxed text is 300 wide and the arc's radius is 250, so starting 400 short of the limit
    // keeps both inside it: the box ends 100 before the limit and the arc's circle 150 before it.
    const std::pair<const char*, QByteArray> labels[]
        = { { "home", home }, { "edge", edge }, { "other kinds at home", OtherKindsLabel(100) },
              { "other kinds at the edge", OtherKindsLabel(kMaxLabelExtent - 400) } };
    for (const auto& [name, bytes] : labels) {
        ASSERT_TRUE(SavesAsItOpens(bytes, name));
        // SavesAsItOpens writes first.labz anew on each call, so the current form of the label is
        // copied under another name for the versions to start from.
        Write("saved.labz", ReadFileBytes(Path("first.labz")));
        // The steps fall on both sides of each change of layout: 140 lacks the stock's lengths and
        // both flags, 200 and 310 lack the two flags, 400 lacks the text's flag alone and 410 has
        // everything.
        for (unsigned version : { 140u, 200u, 310u, 400u, 410u }) {
            // Opened again for each version, because AtVersion writes the label in memory and the
            // previous round has replaced that with its own result.
            ASSERT_TRUE(m_doc.OnOpenDocument(Path("saved.labz")));
            ASSERT_TRUE(SavesAsItOpens(AtVersion(version), name + std::string(" at ") + std::to_string(version)));
        }
    }
}

TEST_F(DamagedLabel, StylesOfALabelThatFailsDoNotReachTheStyleFile)
{
    // Removed before anything else, so that the final check can only see a style file written by
    // this test's own call of SaveUserStyles.
    QFile::remove(CQuorvane::GetDataFilePath(QStringLiteral(".cbs")));
    GoodLabel();
    m_doc.OnNewDocument();
    // The barcodes keep the address of this local, so it has to outlive their use, in particular
    // the save below. It is never added to the style list; the label is the only way for it to get
    // there.
    tagBARCODESTYLE mine { QStringLiteral("Mine"), QStringLiteral("Mine"), 1, 0.02f, 250, 0.0f, 1 };
    for (int i = 0; i < 2; ++i) {
        auto* barcode = static_cast<CBarcode*>(g_ElementList.CreateElement(QStringLiteral("CCode39")));
        barcode->m_style = &mine;
        barcode->m_styleName = mine.name;
        // Only the second barcode carries 5101, so the damage leaves the first one intact. The
        // reader has therefore got past a good barcode with its style before it meets the error.
        barcode->m_barHeight = i == 0 ? 127 : 5101;
        barcode->Rebuild();
    }
    ASSERT_TRUE(m_doc.DoSave(Path("styled.labz")));
    // The first barcode brings the style along; the second is damaged.
    ExpectRefused(Replaced(ReadFileBytes(Path("styled.labz")), Int32Bytes(5101), Int32Bytes(40001)), "second bar height");
    // The lookup answers with the Standard style for a name the list doesn't hold, so the test
    // compares the name and not a null pointer.
    EXPECT_EQ(g_BarcodeStyleList.Find(QStringLiteral("Mine"), 1)->name, QStringLiteral("Standard"));
    g_BarcodeStyleList.SaveUserStyles();
    EXPECT_FALSE(QFile::exists(CQuorvane::GetDataFilePath(QStringLiteral(".cbs"))));
}

TEST_F(DamagedLabel, AStockNameTheStockFileCannotHoldLeavesTheOperatorsListAlone)
{
    // The operator's own stocks, as the program writes them.
    for (const char* name : { "Shop 62 x 29", "Crates" }) {
        tagPAPERINFO mine = CPaper::BuiltInStock();
        mine.category = QStringLiteral("Mine");
        mine.name = QLatin1String(name);
        mine.factory = 0;
        g_Paper.Add(mine);
    }
    ASSERT_TRUE(g_Paper.SaveUserStock());
    const QByteArray operators = ReadFileBytes(CPaper::UserStockFilePath());
    // Empties the list and reads it back from the file before counting, so the count is taken the
    // same way as the one after the final reload.
    g_Paper.RemoveAll();
    g_Paper.LoadAndSelect(QStringLiteral("Crates"));
    const int stocks = g_Paper.GetCount();

    // The label's stock is named "Evil, with comma\r\nInjected,Planted stock,...".
    MessageRecorder messages;
    ASSERT_TRUE(m_doc.OnOpenDocument(TestDataPath(QStringLiteral("damaged/label-stock-name.labz"))));
    // The name itself is read unchanged, with its comma and line break. Written as it stands into
    // a file of comma-separated lines, it would end its own line and begin another one for a stock
    // called "Planted stock".
    EXPECT_TRUE(g_Paper.m_current.name.startsWith(QStringLiteral("Evil, with comma\r\nInjected,Planted stock")));
    EXPECT_EQ(g_Paper.m_current.width, 620);
    EXPECT_EQ(g_Paper.GetCount(), stocks);
    tagPAPERINFO planted;
    EXPECT_FALSE(g_Paper.GetInfo(QStringLiteral("Planted stock"), planted));

    // Saves while the label's stock is still the current one, which is when it could slip in. The
    // comparison is by bytes, so a reordered or rewritten list would fail as well.
    ASSERT_TRUE(g_Paper.SaveUserStock());
    EXPECT_EQ(ReadFileBytes(CPaper::UserStockFilePath()), operators);
    // Checks the same from the reader's side: after a fresh load the planted name is unknown and
    // the number of stocks is what it was.
    g_Paper.RemoveAll();
    g_Paper.LoadAndSelect(QString());
    EXPECT_FALSE(g_Paper.GetInfo(QStringLiteral("Planted stock"), planted));
    EXPECT_EQ(g_Paper.GetCount(), stocks);
}

/*
 * Checks the bytes a label printer receives for barcode elements against the same elements as the
 * canvas draws them. Helpers build an element, draw it at printer resolution and capture what
 * PrintBarcode sends; the tests then compare exact ZPL text for symbologies with a printer field,
 * and decoded text or dots for those sent as graphics. Position, rotation, label orientation,
 * resolution and the data source are varied along the way. The printer, paper and graphic settings
 * are globals, so a test sets them before it builds or prints an element. The last two tests send
 * whole labels through the print job and read the received document.
 */
#include "tests/printing/PrintJobFixture.h"

#include <QPainter>

#include <functional>
#include <limits>
#include <type_traits>

#include "barcode/Barcode.h"
#include "barcode/BarcodeStyle.h"
#include "barcode/Codabar.h"
#include "barcode/Code128A.h"
#include "barcode/Code128Auto.h"
#include "barcode/Code128B.h"
#include "barcode/Code128C.h"
#include "barcode/Code39.h"
#include "barcode/Code93.h"
#include "barcode/DataMatrix.h"
#include "barcode/Ean128.h"
#include "barcode/Ean128A.h"
#include "barcode/Ean128B.h"
#include "barcode/Ean128C.h"
#include "barcode/Ean13.h"
#include "barcode/Ean8.h"
#include "barcode/GS1DMatrix.h"
#include "barcode/GS1DataBar.h"
#include "barcode/ITF14.h"
#include "barcode/Interleaved2of5.h"
#include "barcode/MS7.h"
#include "barcode/Msi.h"
#include "barcode/PDF417.h"
#include "barcode/QRCode.h"
#include "barcode/Plessey.h"
#include "barcode/Postnet.h"
#include "barcode/RoyalMail.h"
#include "barcode/Telepen.h"
#include "barcode/TelepenNumeric.h"
#include "barcode/UpcA.h"
#include "barcode/UpcE.h"
#include "barcode/UpcESys1.h"
#include "barcode/UccEan128.h"
#include "model/Image.h"
#include "platform/DC.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/printing/ZplGraphicReader.h"

namespace
{
using ZplReader::InkBounds;
using ZplReader::InkOnly;


// X dimension 0.010 inch, ratio 2.5: two dots narrow at 203 dpi.
tagBARCODESTYLE& TestStyle()
{
    // Static because elements keep its address in m_style and must not outlive it. 250 stands for
    // the ratio 2.5, and 0.010 inch at 203 dpi is 2.03 dots, hence the "^BY2,2.5" in the expected
    // fields.
    static tagBARCODESTYLE style { QStringLiteral("Test"), QString(), 1, 0.010f, 250, 0.0f, 0 };
    return style;
}

// A barcode at (5 mm, 5 mm), 10 mm high, check digit and text on.
template <class T>
std::unique_ptr<T> Make(const QString& data, int rotation = 0, bool testStyle = true)
{
    // With testStyle false the element keeps the style its constructor chose, which tests use when
    // the real style matters or when a reader has to decode the symbol.
    auto b = std::make_unique<T>();
    if (testStyle)
        b->m_style = &TestStyle();
    b->m_barHeight = 100;
    b->m_checkDigit = true;
    b->m_showText = true;
    b->m_rotation = rotation;
    b->m_barOrigin = QPoint(50, 50);
    b->m_data = data;
    b->m_designValue = data;
    // Comes after the fields are filled in: callers go on to read m_barRect and the drawn symbol,
    // which must match these values.
    b->Rebuild();
    return b;
}

// A two-dimensional symbol at (5 mm, 5 mm) with its own defaults.
template <class T>
std::unique_ptr<T> Make2D(const QString& data, int rotation = 0)
{
    // No height, check digit or style is set here, so module size, error correction and symbol
    // size stay as the constructor left them. The default-value tests rely on that.
    auto b = std::make_unique<T>();
    b->m_rotation = rotation;
    b->m_barOrigin = QPoint(50, 50);
    b->m_data = data;
    b->m_designValue = data;
    b->Rebuild();
    return b;
}

// The element as the canvas draws it, at one pixel per printer dot, on a
// page of the label's size in dots (turned labels: as printed).
QImage DrawnOnPage(CBarcode& barcode, QSize page)
{
    // The page starts out white because a new QImage has undefined pixels, and stray dark ones
    // would spoil decoding and ink bounds.
    QImage canvas(page, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // Elements are measured in tenths of a millimetre, 254 to the inch. At 203 dpi the scale is
    // 0.799, so 100 units become about 80 pixels, one per printer dot.
    const double scale = g_Printer.GetDpiX() / 254.0;
    painter.scale(scale, scale);
    CDC dc(&painter);
    barcode.Draw(dc, CRect(0, 0, 100000, 100000));
    // Ends painting before the canvas is returned, as a painter must not stay active on an image
    // that is handed on.
    painter.end();
    return canvas;
}

// The printed page in dots of what the writer sent.
QImage PrintedPage(const QByteArray& job, QSize page)
{
    return ZplReader::Compose(ZplReader::ReadGraphics(job), page);
}

// Field data with the "^FH" escapes undone.
QByteArray Unescape(const QByteArray& data, char indicator)
{
    QByteArray out;
    for (qsizetype i = 0; i < data.size(); ++i) {
        // An indicator counts as an escape when two more bytes follow it; nearer the end it is
        // copied as it stands. With '#', "a_b#5Ec" gives 5 * 16 + 14 = 94, which is '^', so the
        // result is "a_b^c".
        if (data[i] == indicator && i + 2 < data.size() + 0) {
            out += char(ZplReader::HexValue(data[i + 1]) * 16 + ZplReader::HexValue(data[i + 2]));
            // Steps over the two hex digits; the loop's own increment steps over the indicator.
            i += 2;
        } else {
            out += data[i];
        }
    }
    return out;
}

// The text between "^FD" and "^FS" of the first field and its indicator.
QByteArray FieldData(const QByteArray& line, char* indicator)
{
    // The character right after "^FH" is the indicator. The line must hold "^FH", "^FD" and "^FS",
    // since a missing one is not detected here.
    const qsizetype fh = line.indexOf("^FH");
    *indicator = line[fh + 3];
    const qsizetype fd = line.indexOf("^FD") + 3;
    // The search for "^FS" starts at the data, so an earlier one in the line cannot end the field
    // too soon.
    return line.mid(fd, line.indexOf("^FS", fd) - fd);
}

// The narrowest bar of the symbol as the canvas draws it, in dots, along the
// first row of its bars (every bar reaches that row).
int NarrowestDrawnBar(const CBarcode& barcode)
{
    const QImage dots = ZplReader::Dots(barcode.GetSymbolImage());
    // The third quiet zone entry serves as the number of rows above the bars, so this is the first
    // row that has bars in it.
    const uchar* line = dots.constScanLine(barcode.m_quietZones[2]);
    // A row without any bar returns the largest int, which no printed module equals, so a
    // comparison with it fails.
    int narrowest = std::numeric_limits<int>::max(), run = 0;
    // Runs one step past the last pixel, so that a bar touching the right edge is closed and
    // counted too.
    for (int x = 0; x <= dots.width(); ++x) {
        if (x < dots.width() && line[x] == 0) {
            ++run;
        } else if (run > 0) {
            narrowest = std::min(narrowest, run);
            run = 0;
        }
    }
    return narrowest;
}

// Adds to the print job fixture what barcode tests share: a printer model to return to, capture of
// one element's output, and helpers for stock size, turning and page size.
class BarcodeOutputTest : public PrintJobTest
{
protected:
    void SetUp() override
    {
        PrintJobTest::SetUp();
        // The base class may skip the test during its SetUp. Leaving here keeps m_model203 null,
        // and TearDown tests for that.
        if (IsSkipped())
            return;
        // With no left margin, label positions convert straight to dots: 50 tenths of a millimetre
        // give 40 dots, as the expected "^FO40,40" needs.
        g_Paper.m_current.leftMargin = 0;
        m_model203 = g_Printer.GetModel();
    }
    void TearDown() override
    {
        // Puts the first model back even when a test that switched models stopped early at a
        // failed ASSERT, and does so before the base class takes down its part.
        if (m_model203)
            g_Printer.SetModel(m_model203);
        PrintJobTest::TearDown();
    }
    QByteArray Print(CBarcode& b, int pass = 1)
    {
        // Pass 1 is the fixed part of a label and pass 2 the part sent for each label. An element
        // prints in the one that fits its m_sourceKind and yields no bytes in the other.
        return Capture([&] { return g_Printer.PrintBarcode(b, pass, 0); });
    }
    // A square stock of the side, in tenths of a millimetre.
    static void SquareStock(int side)
    {
        g_Paper.m_current.width = side;
        g_Paper.m_current.height = side;
    }
    // The symbol turned and its bars placed at (at, at), built anew.
    static void TurnAndPlace(CBarcode& b, int rotation, int at)
    {
        b.m_rotation = rotation;
        b.m_barOrigin = QPoint(at, at);
        // The bar rectangle follows from rotation and origin, so both are set before the symbol is
        // built again.
        b.Rebuild();
    }
    // A page that holds the label in dots, turned or not.
    QSize Page() const
    {
        const QPoint size = g_Printer.ToDots(g_Paper.m_current.width, g_Paper.m_current.height);
        // The longer side is used both ways, so the page also holds the label after a quarter
        // turn; the extra 200 dots leave white around symbols near the edge. A stock of 2600 gives
        // 2078 + 200 = 2278 dots a side.
        const int side = std::max(size.x(), size.y()) + 200;
        return QSize(side, side);
    }

    // The model found by SetUp, which the tests count on being 203 dpi. Null when the test was
    // skipped.
    const tagPRINTERDATA* m_model203 = nullptr;
};

} // namespace

TEST(BarcodeEscaping, IndicatorIsNeverACodeCharacter)
{
    // '_' is the first choice whenever the data do not contain it.
    EXPECT_EQ(CPrinter::FindFreeBarcodeEscapeChar(QStringLiteral("AB12")), QLatin1Char('_'));
    // The '_' is taken by the data, so the next candidate is used. The '^' plays no part in the
    // choice; it is escaped later.
    EXPECT_EQ(CPrinter::FindFreeBarcodeEscapeChar(QStringLiteral("a_b^c")), QLatin1Char('#'));
    // '%' (and the digits, ':', ';' and '>') would be read as codes.
    EXPECT_EQ(CPrinter::FindFreeBarcodeEscapeChar(QStringLiteral("_#$")), QLatin1Char('&'));
    // After '/' the character set continues with the digits, ':' and ';', which are passed over,
    // so '<' is the next one free.
    EXPECT_EQ(CPrinter::FindFreeBarcodeEscapeChar(QStringLiteral("_#$&'()*+,-./")), QLatin1Char('<'));
    // With '<' and '=' taken as well, '>' is passed over because Code 128 fields use it to start a
    // code, which leaves '?'.
    EXPECT_EQ(CPrinter::FindFreeBarcodeEscapeChar(QStringLiteral("_#$&'()*+,-./<=")), QLatin1Char('?'));
}

TEST_F(BarcodeOutputTest, DataBecomeFieldData)
{
    // The data stay empty here, since each row of the table puts its own into the element it
    // points to.
    auto auto128 = Make<CCode128Auto>(QString());
    auto set128A = Make<CCode128A>(QString());
    auto set128B = Make<CCode128B>(QString());
    auto set128C = Make<CCode128C>(QString());
    auto code39 = Make<CCode39>(QString());
    auto matrix = std::make_unique<CDataMatrix>();
    // One row: the element whose symbology rules apply, its data, the escape indicator handed in,
    // and the bytes expected after "^FD".
    struct Case {
        CBarcode* barcode;
        const char16_t* data;
        char16_t escape;
        QByteArray expected;
    };
    const QString fourteen = QStringLiteral("%112345678901234");
    // The same code can give different bytes. "%1" becomes ">8" in Code 128 but stays text in Code
    // 39 and Data Matrix, while "%D029" becomes byte 29, written "_1D". "%4" gives ">7" while
    // subset A is active and ">6" once "%B" has switched to B. "%D256" keeps its low byte and
    // gives "_00". Incomplete codes such as "%H1" stay as typed.
    const Case cases[] = {
        { auto128.get(), u"AB>C", u'_', "AB>0C" },
        { auto128.get(), u"%112345678901234", u'_', ">812345678901234" },
        { code39.get(), u"%112345678901234", u'_', "%112345678901234" },
        { matrix.get(), u"A%D029B", u'_', "A_1DB" },
        { matrix.get(), u"%1%A", u'_', "%1%A" },
        { auto128.get(), u"a_b^c", u'#', "a_b#5Ec" },
        // Automatic subsets show the switches as text, and print them so.
        { auto128.get(), u"%A%b%C%s", u'_', "%A%b%C%s" },
        { set128B.get(), u"x%Ay%By%Cz%Sq", u'_', "x>7y>6y>5z>4q" },
        { set128A.get(), u"%2%3%4%B%4", u'_', ">3>2>7>6>6" },
        { set128C.get(), u"12%4", u'_', "12>6" },
        { set128B.get(), u"%%1", u'_', "%1" },
        // Bytes made by codes: the field's specials as codes, '>' as ">0".
        { set128B.get(), u"%H3E%H5E%h7e%H5F%D000%D256", u'_', ">0_5E_7E_5F_00_00" },
        { matrix.get(), u"%H3E%H5E", u'_', ">_5E" },
        { set128B.get(), u"%H1", u'_', "%H1" },
        { set128B.get(), u"%Dx12%Q%", u'_', "%Dx12%Q%" },
        { set128B.get(), u"\u00e9%1", u'_', "_82>8" },
        // With '_', '#' and '$' in the data the indicator is '&', and an
        // escaped control byte's hex digits stay digits.
        { auto128.get(), u"_#$\x1b%%", u'&', "_#$&1B%" },
    };
    for (const Case& c : cases) {
        // Rows share elements, so the data are replaced each time. There is no Rebuild, because
        // the conversion is expected to depend on m_data and the symbology and not on the built
        // symbol.
        c.barcode->m_data = QString::fromUtf16(c.data);
        EXPECT_EQ(CPrinter::EscapeBarcodeData(*c.barcode, QChar(c.escape)), c.expected)
            << c.barcode->GetSymbologyRow() << " " << c.barcode->m_data.toStdString();
    }
}

TEST_F(BarcodeOutputTest, NativeFieldsByForm)
{
    const QPoint at = g_Printer.ToLabelDots(50, 50);
    // 50 * 203 / 254 is 39.96, rounded to 40. The literal "^FO40,40" below rests on this, so the
    // test stops here if it does not hold.
    ASSERT_EQ(at, QPoint(40, 40));
    // Owns its element, so the vector keeps the elements alive until the loop has printed them.
    struct Case {
        std::unique_ptr<CBarcode> barcode;
        QByteArray expected;
    };
    std::vector<Case> cases;
    // Code 39 and Plessey take the check digit flag before the height, while Interleaved 2 of 5
    // and Code 128 take it after the text flags. The height is 100 * 203 / 254, about 80 dots.
    cases.push_back({ Make<CCode39>(QStringLiteral("CODE39")), "^BY2,2.5^FO40,40^B3N,Y,80,Y,N^FH_^FDCODE39^FS\r\n" });
    cases.push_back({ Make<CPlessey>(QStringLiteral("123456")), "^BY2,2.5^FO40,40^BPN,Y,80,Y,N^FH_^FD123456^FS\r\n" });
    cases.push_back({ Make<CCode93>(QStringLiteral("CODE93")), "^BY2,2.5^FO40,40^BAN,80,Y,N^FH_^FDCODE93^FS\r\n" });
    cases.push_back(
        { Make<CInterleaved2of5>(QStringLiteral("12345")), "^BY2,2.5^FO40,40^B2N,80,Y,N,Y^FH_^FD12345^FS\r\n" });
    cases.push_back(
        { Make<CCode128Auto>(QStringLiteral("AB>C")), "^BY2,2.5^FO40,40^BCN,80,Y,N,Y,A^FH_^FDAB>0C^FS\r\n" });
    // The start and stop characters leave the data and become the last two parameters, so "A1234B"
    // prints as A, B and the data "1234".
    cases.push_back({ Make<CCodabar>(QStringLiteral("A1234B")), "^BY2,2.5^FO40,40^BKN,N,80,Y,N,A,B^FH_^FD1234^FS\r\n" });
    cases.push_back({ Make<CMsi>(QStringLiteral("123456")), "^BY2,2.5^FO40,40^BMN,A,80,Y,N^FH_^FD123456^FS\r\n" });
    // Every Code 128 member prints: its start subset, FNC1 for EAN-128.
    cases.push_back(
        { Make<CCode128A>(QStringLiteral("CODE128 A")), "^BY2,2.5^FO40,40^BCN,80,Y,N,Y,N^FH_^FD>9CODE128 A^FS\r\n" });
    cases.push_back(
        { Make<CCode128B>(QStringLiteral("Code 128")), "^BY2,2.5^FO40,40^BCN,80,Y,N,Y,N^FH_^FD>:Code 128^FS\r\n" });
    // The start codes are ">9" for subset A, ">:" for B and ">;" for C. In the EAN-128 rows ">8"
    // follows at once, which is FNC1 as the first character after the start.
    cases.push_back({ Make<CCode128C>(QStringLiteral("012345")), "^BY2,2.5^FO40,40^BCN,80,Y,N,Y,N^FH_^FD>;012345^FS\r\n" });
    cases.push_back(
        { Make<CEan128A>(QStringLiteral("EAN128A")), "^BY2,2.5^FO40,40^BCN,80,Y,N,Y,N^FH_^FD>9>8EAN128A^FS\r\n" });
    cases.push_back(
        { Make<CEan128B>(QStringLiteral("Ean128B")), "^BY2,2.5^FO40,40^BCN,80,Y,N,Y,N^FH_^FD>:>8Ean128B^FS\r\n" });
    cases.push_back({ Make<CEan128C>(QStringLiteral("0128")), "^BY2,2.5^FO40,40^BCN,80,Y,N,Y,N^FH_^FD>;>80128^FS\r\n" });
    for (const Case& c : cases) {
        EXPECT_EQ(Print(*c.barcode), c.expected) << c.barcode->GetSymbologyRow();
        EXPECT_EQ(Print(*c.barcode, 2), "") << "fixed data print with the fixed part";
    }

    // Postnet: the module from 1 mm, and no ratio.
    auto postnet = Make<CPostnet>(QStringLiteral("12345"));
    // The place is taken from the built bar rectangle, so the expectation follows wherever this
    // symbology puts its bars.
    const QPoint p = g_Printer.ToLabelDots(postnet->m_barRect.left, postnet->m_barRect.top);
    EXPECT_EQ(Print(*postnet), "^BY4,0.0^FO" + QByteArray::number(p.x()) + ',' + QByteArray::number(p.y())
            + "^BZN,80,N,N^FH_^FD12345^FS\r\n");

    // '_' and '^' in the data: another indicator, and '^' written with it.
    auto code39 = Make<CCode39>(QStringLiteral("A_B^C"));
    // The '_' passes through unchanged because '#' is now the indicator, while '^' would begin a
    // command and is sent as "#5E".
    EXPECT_EQ(Print(*code39), "^BY2,2.5^FO40,40^B3N,Y,80,Y,N^FH#^FDA_B#5EC^FS\r\n");
    // These changes need no Rebuild to reach the field: the two flags become the N letters, and
    // "%1" stays plain text in Code 39.
    code39->m_checkDigit = false;
    code39->m_showText = false;
    code39->m_data = QStringLiteral("%112345678901234");
    EXPECT_EQ(Print(*code39), "^BY2,2.5^FO40,40^B3N,N,80,N,N^FH_^FD%112345678901234^FS\r\n");
    // Data from a source print with each label's own part.
    code39->m_sourceKind = kSourceKeyboard;
    // A keyboard source moves the element to the other pass, so the fixed part has nothing to send
    // for it.
    EXPECT_EQ(Print(*code39, 1), "");
    EXPECT_NE(Print(*code39, 2), "");
}

// The bytes before a field's data are made once and reused: every change of
// the element that they show still reaches the printer, also with more
// elements than the printer keeps fields for.
TEST_F(BarcodeOutputTest, ReusedFieldBytesFollowTheElement)
{
    auto b = Make<CCode128Auto>(QStringLiteral("AB>C"));
    EXPECT_EQ(Print(*b), "^BY2,2.5^FO40,40^BCN,80,Y,N,Y,A^FH_^FDAB>0C^FS\r\n");
    b->m_data = QStringLiteral("AB_C");
    // The data now hold '_', so the indicator must change to '#'. With the earlier bytes reused,
    // the printer would take the data's own '_' as the start of an escape.
    EXPECT_EQ(Print(*b), "^BY2,2.5^FO40,40^BCN,80,Y,N,Y,A^FH#^FDAB_C^FS\r\n");
    b->m_data = QStringLiteral("100001");
    // The indicator returns to '_' as soon as the data no longer hold one, so the choice follows
    // the present data and not the last print.
    EXPECT_EQ(Print(*b), "^BY2,2.5^FO40,40^BCN,80,Y,N,Y,A^FH_^FD100001^FS\r\n");
    b->m_showText = false;
    b->m_checkDigit = false;
    EXPECT_EQ(Print(*b), "^BY2,2.5^FO40,40^BCN,80,N,N,N,A^FH_^FD100001^FS\r\n");
    // The new height is 200 * 203 / 254, about 160 dots, and the quarter turn shows as the letter
    // R. The place is read again because the turn moves the bar rectangle.
    b->m_barHeight = 200;
    TurnAndPlace(*b, 90, 50);
    const QPoint at = g_Printer.ToLabelDots(b->m_barRect.left, b->m_barRect.top);
    EXPECT_EQ(Print(*b),
        "^BY2,2.5^FO" + QByteArray::number(at.x()) + ',' + QByteArray::number(at.y())
            + "^BCR,160,N,N,N,A^FH_^FD100001^FS\r\n");

    // Ten elements at their own places, printed label after label.
    std::vector<std::unique_ptr<CCode128B>> run;
    // The elements differ in their y position alone, so bytes kept for one and used for another
    // show up as a wrong "^FO".
    for (int i = 0; i < 10; ++i) {
        run.push_back(Make<CCode128B>(QStringLiteral("LOT")));
        run.back()->m_barOrigin = QPoint(50, 50 + 100 * i);
        run.back()->Rebuild();
    }
    // Going through the elements label by label means nine others print between two prints of the
    // same one, which tests kept bytes that have been replaced in the meantime.
    for (int label = 0; label < 3; ++label)
        for (int i = 0; i < 10; ++i) {
            run[size_t(i)]->m_data = "LOT" + QString::number(label);
            // For the second element 150 * 203 / 254 is 119.9, so y is 120 dots.
            const int y = g_Printer.ToLabelDots(50, 50 + 100 * i).y();
            EXPECT_EQ(Print(*run[size_t(i)]),
                "^BY2,2.5^FO40," + QByteArray::number(y) + "^BCN,80,Y,N,Y,N^FH_^FD>:LOT" + QByteArray::number(label)
                    + "^FS\r\n")
                << label << ' ' << i;
        }
}

TEST_F(BarcodeOutputTest, RotationsResolutionsAndTheTurnedLabel)
{
    // A copy of the fixture's model with another resolution, so any other printer property stays
    // the same and differences come from the dots alone.
    tagPRINTERDATA model300 = *m_model203;
    model300.resolution = 300;
    // Each native symbology: what follows the rotation letter, "{h}" for the
    // bar height in dots, and the field data.
    struct Native {
        // Keeps a maker and not an element, because each combination needs one built under the
        // model and orientation then in force.
        std::function<std::unique_ptr<CBarcode>(int rotation)> make;
        QByteArray letter, tail, data;
    };
    // The null pointer carries nothing but its type: T is what it would point to, and it is never
    // dereferenced. This lets one table name many element classes.
    auto maker = [](auto* tag, const char* data) {
        using T = std::remove_pointer_t<decltype(tag)>;
        // The return type is written out so that makers of different classes all yield a pointer
        // to the base class and fit the same std::function.
        return [data](int rotation) -> std::unique_ptr<CBarcode> {
            return Make<T>(QString::fromLatin1(data), rotation);
        };
    };
    // EAN and UPC data are given without their check digit and go out as entered. Codabar's
    // "A12345D" is split into the parameters A and D and the data "12345".
    const Native natives[] = {
        { maker((CCode39*)nullptr, "CODE39"), "3", ",Y,{h},Y,N", "CODE39" },
        { maker((CPlessey*)nullptr, "123456"), "P", ",Y,{h},Y,N", "123456" },
        { maker((CCode93*)nullptr, "CODE93"), "A", ",{h},Y,N", "CODE93" },
        { maker((CInterleaved2of5*)nullptr, "12345"), "2", ",{h},Y,N,Y", "12345" },
        { maker((CCode128Auto*)nullptr, "Code 128"), "C", ",{h},Y,N,Y,A", "Code 128" },
        { maker((CEan8*)nullptr, "1234567"), "8", ",{h},Y,N", "1234567" },
        { maker((CEan13*)nullptr, "501234567890"), "E", ",{h},Y,N", "501234567890" },
        { maker((CUpcA*)nullptr, "01234567890"), "U", ",{h},Y,N", "01234567890" },
        { maker((CUpcE*)nullptr, "012345"), "9", ",{h},Y,N", "012345" },
        { maker((CCodabar*)nullptr, "A12345D"), "K", ",N,{h},Y,N,A,D", "12345" },
        { maker((CCode128A*)nullptr, "CODE128 A"), "C", ",{h},Y,N,Y,N", ">9CODE128 A" },
        { maker((CCode128B*)nullptr, "Code 128"), "C", ",{h},Y,N,Y,N", ">:Code 128" },
        { maker((CCode128C*)nullptr, "012345"), "C", ",{h},Y,N,Y,N", ">;012345" },
        { maker((CEan128A*)nullptr, "EAN128A"), "C", ",{h},Y,N,Y,N", ">9>8EAN128A" },
        { maker((CEan128B*)nullptr, "Ean128B"), "C", ",{h},Y,N,Y,N", ">:>8Ean128B" },
        { maker((CEan128C*)nullptr, "0128"), "C", ",{h},Y,N,Y,N", ">;>80128" },
        { maker((CMsi*)nullptr, "123456"), "M", ",A,{h},Y,N", "123456" },
        { maker((CPostnet*)nullptr, "12345"), "Z", ",{h},N,N", "12345" },
    };
    for (const int dpi : { 203, 300 })
        for (const int orientation : { 1, 2 })
            for (const int rotation : { 0, 90, 180, 270 })
                for (const Native& n : natives) {
                    // Model and orientation are set before the element is made, so that its
                    // geometry and its output rest on the same settings.
                    g_Printer.SetModel(dpi == 203 ? m_model203 : &model300);
                    g_Printer.SetOrientation(orientation);
                    auto b = n.make(rotation);
                    b->m_barOrigin = QPoint(400, 400);
                    b->Rebuild();
                    const CRect& r = b->m_barRect;
                    // On a turned label the element's bottom edge becomes the left edge on paper
                    // and its left edge the top. Bars with their bottom at 500 and left at 400
                    // start at x = 1000 - 500 = 500 and y = 400, still in tenths of a millimetre.
                    QPoint at = orientation == 2 ? g_Printer.ToLabelDots(1000 - r.bottom, r.left)
                                                 : g_Printer.ToLabelDots(r.left, r.top);
                    // The shift some symbologies need comes from the element itself, so this
                    // checks that the printer applies it and not how large it is.
                    b->AdjustPrintOrigin(&at);
                    // The turned label adds a quarter turn to the element's own. An element at 270
                    // degrees comes to 360, wraps to 0 and prints with the letter N.
                    const int turned = orientation == 2 ? (rotation + 90) % 360 : rotation;
                    const bool postal = n.letter == "Z";
                    // 300 dpi: 3 dots narrow, nearest(nearest(7.5) / 2.5) = 3, 118 dots high.
                    const QByteArray by = postal ? "^BY" + QByteArray::number(dpi == 203 ? 4 : 6) + ",0.0"
                                                 : QByteArray(dpi == 203 ? "^BY2,2.5" : "^BY3,2.5");
                    QByteArray tail = n.tail;
                    // The height of 100 becomes 80 dots at 203 dpi and 118 at 300 dpi.
                    tail.replace("{h}", QByteArray::number(g_Printer.ToDots(0, b->m_barHeight).y()));
                    const QByteArray expected = by + "^FO" + QByteArray::number(at.x()) + ',' + QByteArray::number(at.y())
                        + "^B" + n.letter + "NRIB"[turned / 90] + tail + "^FH_^FD" + n.data + "^FS\r\n";
                    EXPECT_EQ(Print(*b), expected) << b->GetSymbologyRow() << ": " << dpi << " dpi, orientation "
                                                   << orientation << ", rotation " << rotation;
                }
    g_Printer.SetOrientation(1);
    // The 300 dpi copy is a local variable, and the ratio check below expects the two-dot module
    // of 203 dpi.
    g_Printer.SetModel(m_model203);

    // The ratio with one decimal as C rounds it: 2.25 is exactly halfway.
    static tagBARCODESTYLE quarter { QStringLiteral("Quarter"), QString(), 1, 0.010f, 225, 0.0f, 0 };
    auto b = Make<CCode39>(QStringLiteral("CODE39"));
    b->m_style = &quarter;
    // A tie goes to the even digit, so 2.25 is written as 2.2 and not 2.3.
    EXPECT_TRUE(Print(*b).startsWith("^BY2,2.2^FO")) << Print(*b).constData();
}

TEST_F(BarcodeOutputTest, PrintedModuleIsTheNarrowBarTheCanvasDraws)
{
    // Every native linear symbology in every style of its kind: the module of
    // "^BY" is the narrowest bar of the symbol the designer shows.
    auto maker = [](auto* tag, const char* data) {
        using T = std::remove_pointer_t<decltype(tag)>;
        // The last argument leaves the element its own style, because the loop below assigns the
        // styles of the global list one after another.
        return std::function<std::unique_ptr<CBarcode>()>(
            [data] { return Make<T>(QString::fromLatin1(data), 0, false); });
    };
    const std::function<std::unique_ptr<CBarcode>()> natives[] = {
        maker((CCode39*)nullptr, "CODE39"),
        maker((CCode93*)nullptr, "CODE93"),
        maker((CInterleaved2of5*)nullptr, "123456"),
        maker((CCode128Auto*)nullptr, "Code 128"),
        maker((CCode128A*)nullptr, "CODE128 A"),
        maker((CCode128B*)nullptr, "Code 128"),
        maker((CCode128C*)nullptr, "012345"),
        maker((CEan128A*)nullptr, "EAN128A"),
        maker((CEan128B*)nullptr, "Ean128B"),
        maker((CEan128C*)nullptr, "0128"),
        maker((CEan8*)nullptr, "1234567"),
        maker((CEan13*)nullptr, "501234567890"),
        maker((CUpcA*)nullptr, "01234567890"),
        maker((CUpcE*)nullptr, "012345"),
        maker((CPostnet*)nullptr, "12345"),
        maker((CCodabar*)nullptr, "A12345D"),
        maker((CPlessey*)nullptr, "123456"),
        maker((CMsi*)nullptr, "123456"),
    };
    tagPRINTERDATA model = *m_model203;
    for (const int dpi : { 203, 300, 600 }) {
        // The same copy is changed and handed to the printer again for each resolution, so that
        // SetModel sees the new value.
        model.resolution = dpi;
        g_Printer.SetModel(&model);
        for (const auto& make : natives) {
            auto b = make();
            for (int i = 0; i < g_BarcodeStyleList.GetCount(); ++i) {
                tagBARCODESTYLE* style = g_BarcodeStyleList.GetAt(i);
                // A style belongs to one kind of symbology, and one of another kind would say
                // nothing about this symbol.
                if (style->kind != b->GetSymbology()->styleKind)
                    continue;
                b->m_style = style;
                // The drawn bars must follow the new style before they are measured; the printed
                // module is then compared with them.
                b->Rebuild();
                ASSERT_FALSE(b->IsInvalid()) << b->GetSymbologyRow();
                const QByteArray field = Print(*b);
                ASSERT_TRUE(field.startsWith("^BY")) << field.constData();
                // Takes the digits between "^BY" and the first comma: in "^BY4,0.0" the comma is
                // at index 4, so one character is read and the module is 4.
                const int module = field.mid(3, field.indexOf(',') - 3).toInt();
                EXPECT_EQ(module, NarrowestDrawnBar(*b))
                    << b->GetSymbologyRow() << " " << style->name.toStdString() << " at " << dpi << " dpi";
            }
        }
    }
    // 15 mil at 300 dpi is 4.5 dots in single precision: five, on paper as on screen.
    model.resolution = 300;
    g_Printer.SetModel(&model);
    auto code39 = Make<CCode39>(QStringLiteral("CODE39"), 0, false);
    // The expected five dots hold just for a 15 mil style, so a change of Code 39's default style
    // stops the test here and does not look like a rounding error.
    ASSERT_EQ(code39->m_style->xDimension, 0.015f);
    EXPECT_TRUE(Print(*code39).startsWith("^BY5,3.0^FO")) << Print(*code39).constData();
    // The printer was given the address of a local model, which ends with this test.
    g_Printer.SetModel(m_model203);
}

TEST_F(BarcodeOutputTest, EanWithAddOnWritesTwoFields)
{
    for (const int orientation : { 1, 2 }) {
        g_Printer.SetOrientation(orientation);
        auto ean = std::make_unique<CEan13>();
        // 228 * 203 / 254 is 182.2, so the main bars are 182 dots high.
        ean->m_barHeight = 228;
        ean->m_showText = true;
        ean->m_barOrigin = QPoint(100, 100);
        // The add-on is chosen before the data are set and built, because the 17 digits make sense
        // only when the last five belong to it.
        ASSERT_TRUE(ean->SetAddOn(5));
        ean->m_data = QStringLiteral("50123456789012345");
        ean->Rebuild();
        ASSERT_FALSE(ean->IsInvalid());
        const CRect& r = ean->m_barRect;
        // Uses the turned-label mapping: the bottom edge counted back from 1000 gives x, and the
        // left edge gives y.
        QPoint at = orientation == 2 ? g_Printer.ToLabelDots(1000 - r.bottom, r.left) : g_Printer.ToLabelDots(r.left, r.top);
        ean->AdjustPrintOrigin(&at);
        const CEanAddOn* addOn = ean->GetAddOn();
        const CRect& ar = addOn->GetRect();
        QPoint add = orientation == 2 ? g_Printer.ToLabelDots(1000 - ar.bottom, ar.left) : g_Printer.ToLabelDots(ar.left, ar.top);
        // The add-on's rectangle does not start at its first bar. Upright, the field moves right
        // by the left gap; on a turned label it moves down by the right margin.
        if (orientation == 1)
            add.rx() += addOn->GetLeftGap();
        else
            add.ry() += addOn->GetRightMargin();
        const int height = g_Printer.ToDots(0, 228).y();
        // Rounds the style's bar width to whole dots and never goes below one, since a module of
        // zero dots could not print.
        const int module = std::max(1, int(ean->m_style->xDimension * 203 + 0.5));
        const QByteArray by = "^BY" + QByteArray::number(module) + ",3.0";
        const char r0 = orientation == 2 ? 'R' : 'N';
        // Each field brings its own "^BY". The first 12 digits go to the main symbol and the last
        // five to the add-on, which starts 5 dots higher, is 27 dots shorter (182 - 27 = 155) and
        // has its text above the bars.
        const QByteArray expected = by + "^FO" + QByteArray::number(at.x()) + ',' + QByteArray::number(at.y()) + "^BE" + r0
            + ',' + QByteArray::number(height) + ",Y,N^FH_^FD501234567890^FS\r\n" + by + "^FO"
            + QByteArray::number(add.x()) + ',' + QByteArray::number(add.y() - 5) + "^BS" + r0 + ','
            + QByteArray::number(height - 27) + ",Y,Y^FH_^FD12345^FS\r\n";
        EXPECT_EQ(Print(*ean), expected) << "orientation " << orientation;
    }
}

TEST_F(BarcodeOutputTest, DesignerAndPrinterAgreeOnNativeSymbols)
{
    // What the reader makes of the field: escapes undone, the start and
    // FNC1 invocations dropped, ">0" read as '>'.
    auto fieldText = [](const QByteArray& line) {
        char e = 0;
        // Undoes the hex escapes first, so that the steps below see the bytes as the printer
        // would.
        QByteArray d = Unescape(FieldData(line, &e), e);
        // The longer prefixes come first. If ">9" were tried before ">9>8", the FNC1 code ">8"
        // would be left in the text.
        for (const char* start : { ">9>8", ">:>8", ">;>8", ">9", ">:", ">;" })
            if (d.startsWith(start)) {
                d.remove(0, qsizetype(strlen(start)));
                break;
            }
        // Runs after the start codes are gone, so that a '>' restored from ">0" cannot be taken
        // for the beginning of one.
        d.replace(">0", ">");
        if (line.contains("^BK")) {
            // Codabar: the start and stop characters are parameters.
            const qsizetype k = line.indexOf("^BK");
            // Skips "^BK", the rotation letter and its comma. "N,80,Y,N,A,D" then splits into six
            // parts, with the start character at index 4 and the stop character at index 5.
            const QList<QByteArray> params = line.mid(k + 5, line.indexOf("^FH") - k - 5).split(',');
            d = params[4] + d + params[5];
        }
        return QString::fromLatin1(d);
    };
    std::vector<std::unique_ptr<CBarcode>> barcodes;
    barcodes.push_back(Make<CCode39>(QStringLiteral("CODE 39-A"), 0, false));
    barcodes.push_back(Make<CCode93>(QStringLiteral("CODE93"), 0, false));
    barcodes.push_back(Make<CInterleaved2of5>(QStringLiteral("123456"), 0, false));
    barcodes.push_back(Make<CCode128Auto>(QStringLiteral("AB>C 1234"), 0, false));
    barcodes.push_back(Make<CCode128A>(QStringLiteral("CODE128 A"), 0, false));
    barcodes.push_back(Make<CCode128B>(QStringLiteral("Code 128b"), 0, false));
    barcodes.push_back(Make<CCode128C>(QStringLiteral("012345"), 0, false));
    // A "%" of the data, written "%%" or made by a code, is text on both.
    barcodes.push_back(Make<CCode128Auto>(QStringLiteral("%%1AB"), 0, false));
    // The doubled signs each become one '%', and "%D037" is the byte for '%', so both sides should
    // read "a%1b%%2c%3".
    barcodes.push_back(Make<CCode128B>(QStringLiteral("a%%1b%%%%2c%D0373"), 0, false));
    barcodes.push_back(Make<CCodabar>(QStringLiteral("A12345D"), 0, false));
    barcodes.push_back(Make<CEan13>(QStringLiteral("501234567890"), 0, false));
    barcodes.push_back(Make<CEan8>(QStringLiteral("1234567"), 0, false));
    barcodes.push_back(Make<CUpcA>(QStringLiteral("01234567890"), 0, false));
    for (auto& b : barcodes) {
        // A check character in the drawn bars could be read back as data, while the field leaves
        // it to the printer. Switching it off keeps the two texts comparable.
        b->m_checkDigit = false;
        b->Rebuild();
        ASSERT_FALSE(b->IsInvalid()) << b->GetSymbologyRow();
        const QString shown = DecodeWithZbar(DrawnOnPage(*b, Page()));
        ASSERT_FALSE(shown.isEmpty()) << b->GetSymbologyRow();
        // For EAN and UPC the reader returns the check digit as well, so 13 digits are read for
        // the 12 in the field and the field text is just the beginning.
        const QString printed = fieldText(Print(*b));
        // EAN and UPC fields leave the check digit to the printer.
        if (b->GetSymbology()->styleKind == kStyleEanUpc)
            EXPECT_TRUE(shown.startsWith(printed)) << shown.toStdString() << " " << printed.toStdString();
        else
            EXPECT_EQ(printed, shown) << b->GetSymbologyRow();
    }
}

TEST_F(BarcodeOutputTest, SymbologiesWithoutAFieldPrintAsTheCanvasShowsThem)
{
    g_UseGraphicFields = 1;
    // A stock that holds the symbols at every turn.
    SquareStock(2600);
    std::vector<std::unique_ptr<CBarcode>> barcodes;
    barcodes.push_back(Make<CITF14>(QStringLiteral("1234567890123"), 0, false));
    barcodes.push_back(Make<CEan128>(QStringLiteral("EAN128"), 0, false));
    barcodes.push_back(Make<CMS7>(QStringLiteral("012345"), 0, false));
    barcodes.push_back(Make<CUpcESys1>(QStringLiteral("012345"), 0, false));
    // GS1-128 sends its own print picture.
    barcodes.push_back(Make<CUccEan128>(QStringLiteral("%10112345678901231"), 0, false));
    // Counts the symbols that were really decoded and compared, so that skipping unreadable ones
    // cannot let the test pass without checking anything.
    int compared = 0;
    for (const int orientation : { 1, 2 })
        for (const int rotation : { 0, 90 })
            for (auto& b : barcodes) {
                g_Printer.SetOrientation(orientation);
                TurnAndPlace(*b, rotation, 500);
                ASSERT_FALSE(b->IsInvalid()) << b->GetSymbologyRow();
                const QByteArray out = Print(*b);
                // These have no printer field, so the output starts with the place of a graphic
                // and not with "^BY".
                ASSERT_TRUE(out.startsWith("^FO")) << b->GetSymbologyRow() << ": " << out.left(40).constData();
                QString shownType, printedType;
                // The canvas of a turned label shows it unturned: turn it as it prints.
                QImage shown = DrawnOnPage(*b, Page());
                if (orientation == 2)
                    shown = shown.transformed(QTransform().rotate(90));
                const QImage printed = PrintedPage(out, Page());
                QString fromCanvas = DecodeWithZbar(shown, &shownType);
                QString fromPrinter = DecodeWithZbar(printed, &printedType);
                // The second reader is tried just when the first reads neither picture. If one of
                // the two was read, they differ, and the comparison below must report it.
                if (fromCanvas.isEmpty() && fromPrinter.isEmpty()) {
                    // UPC-E of number system 1: the second reader knows it.
                    fromCanvas = DecodeWithZxing(InkOnly(shown), &shownType);
                    fromPrinter = DecodeWithZxing(InkOnly(printed), &printedType);
                }
                if (fromCanvas.isEmpty() && fromPrinter.isEmpty())
                    continue; // a symbology no reader here knows (MS 7): dot for dot below
                EXPECT_EQ(fromPrinter, fromCanvas) << b->GetSymbologyRow() << " orientation " << orientation << " rotation "
                                                   << rotation;
                // The same digits can be valid in more than one symbology, so equal text alone
                // would not prove equal bars.
                EXPECT_EQ(printedType, shownType);
                ++compared;
            }
    // ITF-14, EAN-128, UPC-E of number system 1 and GS1-128 at every turn.
    EXPECT_GE(compared, 16);
    g_Printer.SetOrientation(1);
    // ITF-14 is read, whatever else the reader knows.
    auto itf = Make<CITF14>(QStringLiteral("1234567890123"), 0, false);
    // The thirteen digits entered gain a check digit: the weighted sum is 109, so 1 is added to
    // reach 110.
    EXPECT_EQ(DecodeWithZbar(PrintedPage(Print(*itf), Page())), QStringLiteral("12345678901231"));
    auto gs1 = Make<CUccEan128>(QStringLiteral("%10112345678901231"), 90, false);
    QString type;
    // The leading "%1" is FNC1, which is in the bars but not in the text read, so the text starts
    // at "01".
    EXPECT_EQ(DecodeWithZbar(PrintedPage(Print(*gs1), Page()), &type), QStringLiteral("0112345678901231"));
    EXPECT_EQ(type, QStringLiteral("CODE-128"));
}

TEST_F(BarcodeOutputTest, UnreadableSymbologiesPrintTheirOwnBarsDotForDot)
{
    g_UseGraphicFields = 0;
    SquareStock(2000);
    std::vector<std::unique_ptr<CBarcode>> barcodes;
    barcodes.push_back(Make<CTelepen>(QStringLiteral("Telepen"), 0, false));
    barcodes.push_back(Make<CTelepenNumeric>(QStringLiteral("123456"), 0, false));
    barcodes.push_back(Make<CRoyalMail>(QStringLiteral("QQ123XY"), 0, false));
    barcodes.push_back(Make<CMS7>(QStringLiteral("012345"), 0, false));
    for (const int rotation : { 0, 90, 180, 270 })
        for (auto& b : barcodes) {
            // The middle of the 2000 stock leaves room for the symbol to extend from its origin at
            // each of the four rotations.
            TurnAndPlace(*b, rotation, 1000);
            ASSERT_FALSE(b->IsInvalid());
            const auto graphics = ZplReader::ReadGraphics(Print(*b));
            // Exactly one graphic must come back, because the checks below look at the first one.
            ASSERT_EQ(graphics.size(), 1u) << b->GetSymbologyRow();
            // The picture covers the whole element, text included, so it is placed at the corner
            // of the bounds and not of the bars.
            const CRect& bounds = b->GetBounds();
            EXPECT_EQ(graphics[0].at, g_Printer.ToLabelDots(bounds.left, bounds.top));
            const QImage bars = ZplReader::Dots(b->GetSymbolImage());
            const double scale = 203 / 254.0;
            // Finds the bars inside the picture: their distance from the corner in tenths of a
            // millimetre becomes dots, rounded to the nearest. A distance of 10 gives 7.99 and so
            // 8 dots.
            const int dx = int((b->m_barRect.left - bounds.left) * scale + 0.5);
            const int dy = int((b->m_barRect.top - bounds.top) * scale + 0.5);
            // Compares every dot of the bars, which needs no decoder. A picture too small would be
            // padded by copy and fail as well.
            EXPECT_EQ(graphics[0].image.copy(dx, dy, bars.width(), bars.height()), bars)
                << b->GetSymbologyRow() << " rotation " << rotation;
        }
}

TEST_F(BarcodeOutputTest, TwoDimensionalFieldsFromTheSymbolsSettings)
{
    // The printer's defaults at 203 dpi: PDF417 modules of 3 dots in rows of
    // 9 dots, security 3, one column; Data Matrix modules of 4 dots, ECC 200.
    auto pdf = Make2D<CPDF417>(QStringLiteral("Brennicor"));
    auto matrix = Make2D<CDataMatrix>(QStringLiteral("Brennicor"));
    ASSERT_EQ(pdf->m_barRect.TopLeft(), QPoint(50, 50));
    ASSERT_EQ(matrix->m_barRect.TopLeft(), QPoint(50, 50));
    EXPECT_EQ(Print(*pdf), "^BY3,0.0^FO40,40^B7N,9,3,1,N^FH_^FDBrennicor^FS\r\n");
    EXPECT_EQ(Print(*matrix), "^BY4,0.0^FO40,40^BXN,4,200,0,0,5^FH_^FDBrennicor^FS\r\n");
    // Both kinds must follow the same rule for fixed and sourced data as the linear symbologies.
    for (CBarcode* b : { static_cast<CBarcode*>(pdf.get()), static_cast<CBarcode*>(matrix.get()) }) {
        EXPECT_EQ(Print(*b, 2), "") << "fixed data print with the fixed part";
        b->m_sourceKind = kSourceKeyboard;
        EXPECT_EQ(Print(*b, 1), "");
        EXPECT_NE(Print(*b, 2), "");
        // The case tables below print these elements in the first pass again, which gives no bytes
        // while the source is the keyboard.
        b->m_sourceKind = kSourceFixed;
    }

    struct PdfCase {
        int module, rowHeight, security, columns, rows, mode;
        const char* line;
    };
    // The widths 493, 985, 1478 and 1970 come out as 1, 2, 3 and 4 dots at 203 dpi. The row height
    // is a multiple of the module: 4 dots times 5 gives 20, and 3 times 3 gives 9. Mode 2 sets the
    // last letter to Y, and with no row count its place stays empty.
    const PdfCase pdfCases[] = {
        { 1970, 5, 5, 4, 0, 1, "^BY4,0.0^FO40,40^B7N,20,5,4,N" },
        { 985, 1, 0, 30, 0, 1, "^BY2,0.0^FO40,40^B7N,2,0,30,N" },
        { 493, 20, 8, 1, 0, 1, "^BY1,0.0^FO40,40^B7N,20,8,1,N" },
        // Rows asked for and the compact form go in their own places.
        { 1478, 3, 3, 2, 12, 1, "^BY3,0.0^FO40,40^B7N,9,3,2,12,N" },
        { 1478, 3, 3, 2, 0, 2, "^BY3,0.0^FO40,40^B7N,9,3,2,,Y" },
        { 1478, 3, 2, 3, 90, 2, "^BY3,0.0^FO40,40^B7N,9,2,3,90,Y" },
        // Fewer than three rows: the smallest symbol, as the designer draws it.
        { 1478, 3, 3, 2, 2, 1, "^BY3,0.0^FO40,40^B7N,9,3,2,N" },
    };
    pdf->m_data = QStringLiteral("A%D029B");
    for (const PdfCase& c : pdfCases) {
        pdf->SetModuleWidth(c.module);
        pdf->SetRowHeight(c.rowHeight);
        pdf->SetSecurityLevel(c.security);
        pdf->SetColumns(c.columns);
        pdf->SetRows(c.rows);
        pdf->SetMode(c.mode);
        // Builds once after the setters, so the symbol never sees a mix of the previous row's
        // settings and this one's.
        pdf->Build();
        EXPECT_EQ(Print(*pdf), QByteArray(c.line) + "^FH_^FDA_1DB^FS\r\n");
    }

    struct MatrixCase {
        int ecc, format, rows, columns, module;
        const char* line;
    };
    // The error correction kinds 0, 3, 6, 8, 12 and 26 become the qualities 0, 50, 80, 100, 140
    // and 200. The format goes last, and a size of 0 by 0 is passed on as zeros.
    const MatrixCase matrixCases[] = {
        { 0, 1, 9, 9, 1970, "^BY4,0.0^FO40,40^BXN,4,0,9,9,1" },
        { 3, 2, 11, 11, 1970, "^BY4,0.0^FO40,40^BXN,4,50,11,11,2" },
        { 6, 3, 13, 13, 1970, "^BY4,0.0^FO40,40^BXN,4,80,13,13,3" },
        { 8, 4, 15, 15, 1970, "^BY4,0.0^FO40,40^BXN,4,100,15,15,4" },
        { 12, 6, 49, 49, 1970, "^BY4,0.0^FO40,40^BXN,4,140,49,49,6" },
        // Columns before rows: 16 rows by 48 columns.
        { 26, 5, 16, 48, 985, "^BY2,0.0^FO40,40^BXN,2,200,48,16,5" },
        { 26, 6, 0, 0, 3448, "^BY7,0.0^FO40,40^BXN,7,200,0,0,6" },
    };
    matrix->m_data = QStringLiteral("A%D029B");
    for (const MatrixCase& c : matrixCases) {
        matrix->SetEccKind(c.ecc);
        matrix->SetFormat(c.format);
        // Takes rows first, while the field lists columns first, so the 16 by 48 row is the one
        // that shows a mix-up; the others are square.
        matrix->SetSize(c.rows, c.columns);
        matrix->SetModuleSize(c.module);
        matrix->Build();
        EXPECT_EQ(Print(*matrix), QByteArray(c.line) + "^FH_^FDA_1DB^FS\r\n");
    }

    // Each resolution's defaults (PDF417 3 and 4 dots, Data Matrix 4 and 6),
    // every rotation, and the turned label.
    tagPRINTERDATA model300 = *m_model203;
    model300.resolution = 300;
    for (const int dpi : { 203, 300 })
        for (const int orientation : { 1, 2 })
            for (const int rotation : { 0, 90, 180, 270 }) {
                // The elements are made after the model and orientation are set, so their default
                // module has the dots of this resolution.
                g_Printer.SetModel(dpi == 203 ? m_model203 : &model300);
                g_Printer.SetOrientation(orientation);
                auto p = Make2D<CPDF417>(QStringLiteral("Brennicor"), rotation);
                auto d = Make2D<CDataMatrix>(QStringLiteral("Brennicor"), rotation);
                const int pdfDots = dpi == 203 ? 3 : 4, matrixDots = dpi == 203 ? 4 : 6;
                // The turned label adds 90 degrees, so an element at 270 wraps round to the letter
                // N.
                const char r = "NRIB"[(orientation == 2 ? (rotation + 90) % 360 : rotation) / 90];
                // The same mapping as for linear symbols, but without AdjustPrintOrigin: these
                // fields start at the corner of the symbol's rectangle.
                auto origin = [&](const CBarcode& b) {
                    const CRect& rect = b.m_barRect;
                    const QPoint at = orientation == 2 ? g_Printer.ToLabelDots(1000 - rect.bottom, rect.left)
                                                       : g_Printer.ToLabelDots(rect.left, rect.top);
                    return "^FO" + QByteArray::number(at.x()) + ',' + QByteArray::number(at.y());
                };
                const QByteArray n = QByteArray::number(pdfDots), m = QByteArray::number(matrixDots);
                // A row is three modules high: 9 dots at 203 dpi and 12 at 300 dpi.
                EXPECT_EQ(Print(*p), "^BY" + n + ",0.0" + origin(*p) + "^B7" + r + ',' + QByteArray::number(3 * pdfDots)
                        + ",3,1,N^FH_^FDBrennicor^FS\r\n")
                    << dpi << " dpi, orientation " << orientation << ", rotation " << rotation;
                EXPECT_EQ(Print(*d), "^BY" + m + ",0.0" + origin(*d) + "^BX" + r + ',' + m
                        + ",200,0,0,5^FH_^FDBrennicor^FS\r\n")
                    << dpi << " dpi, orientation " << orientation << ", rotation " << rotation;
            }
}

TEST_F(BarcodeOutputTest, DesignerAndPrinterAgreeOnTwoDimensionalFields)
{
    // Percent codes, a byte from 128 up and a '>' (no invocation code here).
    const QString data = QStringLiteral("Brennicor 100%% caf%D233 >AB< end");
    // "%%" stands for one '%' and "%D233" for the byte E9, so the reader should return "100%" and
    // "café".
    auto pdf = Make2D<CPDF417>(data);
    pdf->SetColumns(3);
    pdf->Rebuild();
    auto matrix = Make2D<CDataMatrix>(data);
    auto rectangle = Make2D<CDataMatrix>(data);
    // The rectangular form is tested beside the square one, since it takes an explicit size with
    // unequal sides.
    rectangle->SetSize(16, 48);
    rectangle->Rebuild();
    const std::pair<CBarcode*, ZXing::BarcodeFormat> symbols[] = {
        { pdf.get(), ZXing::BarcodeFormat::PDF417 },
        { matrix.get(), ZXing::BarcodeFormat::DataMatrix },
        { rectangle.get(), ZXing::BarcodeFormat::DataMatrix },
    };
    for (const auto& [b, format] : symbols) {
        ASSERT_FALSE(b->IsInvalid());
        const QString shown = ReadWithZxing(InkOnly(DrawnOnPage(*b, Page())), format);
        EXPECT_EQ(shown, QStringLiteral("Brennicor 100% caf\u00e9 >AB< end")) << b->GetSymbologyRow();
        char e = 0;
        const QByteArray field = FieldData(Print(*b), &e);
        // Latin-1 turns byte E9 into the same character the reader reports. Unlike for Code 128, a
        // '>' needs no further replacement here.
        EXPECT_EQ(QString::fromLatin1(Unescape(field, e)), shown) << field.constData();
    }
}

TEST_F(BarcodeOutputTest, GraphicTwoDimensionalSymbolsPrintWhereTheCanvasShowsThem)
{
    SquareStock(1400);
    // 1400 * 203 / 254 is 1118.9, so the label is 1119 dots wide; the turned positions below are
    // counted back from this.
    const int labelWidthDots = g_Printer.ToDots(1400, 0).x();
    auto gs1 = std::make_unique<CGS1DMatrix>();
    auto rectangle = std::make_unique<CGS1DMatrix>();
    // "%1" puts FNC1 between the fixed-length first part and the part starting with 10. It does
    // not appear in the text that is compared.
    rectangle->m_data = QStringLiteral("0109501101020917%110ABC");
    rectangle->SetSize(16, 48);
    auto qr = std::make_unique<CQRCode>();
    auto dataBar = std::make_unique<CGS1DataBar>();
    // Pairs an element with the text a reader should return. Three of the four keep the data their
    // constructor gave them.
    struct Symbol {
        CBarcode* barcode;
        const char* read;
    };
    const Symbol symbols[] = {
        { gs1.get(), "00123456789012345678" },
        { rectangle.get(), "0109501101020917" "10ABC" },
        { qr.get(), "Quorvane QR-Code" },
        { dataBar.get(), "0100000123456784" },
    };
    for (const int graphicFields : { 0, 1 })
        for (const int orientation : { 1, 2 })
            for (const int rotation : { 0, 90, 180, 270 })
                for (const Symbol& s : symbols) {
                    g_UseGraphicFields = graphicFields;
                    g_Printer.SetOrientation(orientation);
                    CBarcode& b = *s.barcode;
                    TurnAndPlace(b, rotation, 600);
                    ASSERT_FALSE(b.IsInvalid()) << b.GetSymbologyRow();
                    const QByteArray out = Print(b);
                    // One graphic is expected with graphic fields switched on and also with them
                    // off.
                    ASSERT_EQ(ZplReader::ReadGraphics(out).size(), 1u) << b.GetSymbologyRow();
                    const QImage printed = PrintedPage(out, Page());
                    QString read, identifier;
                    if (b.GetSymbologyRow() == 30) {
                        read = ReadWithZxing(InkOnly(printed), ZXing::BarcodeFormat::DataMatrix, &identifier);
                        // "]d2" marks a Data Matrix with FNC1 in first position. The text alone
                        // would be the same for a plain Data Matrix holding these digits.
                        EXPECT_EQ(identifier, QStringLiteral("]d2"));
                    } else {
                        read = DecodeWithZbar(printed);
                    }
                    const std::string where = std::to_string(b.GetSymbologyRow()) + " orientation "
                        + std::to_string(orientation) + " rotation " + std::to_string(rotation);
                    EXPECT_EQ(read, QString::fromLatin1(s.read)) << where;
                    // The dots lie where the canvas draws the element (turned
                    // labels: a label dot (x, y) prints at (W - 1 - y, x)).
                    const QRect shown = InkBounds(ZplReader::Dots(DrawnOnPage(b, Page())));
                    QRect expected = shown;
                    // The turn swaps corners: the old bottom gives the new left and the old top
                    // the new right. With a width of 1119, rows 480 to 559 land in columns 559 to
                    // 638.
                    if (orientation == 2)
                        expected = QRect(QPoint(labelWidthDots - 1 - shown.bottom(), shown.left()),
                                         QPoint(labelWidthDots - 1 - shown.top(), shown.right()));
                    // The canvas draws in label units: a dot either way. The
                    // DataBar's picture sets its human-readable line its own
                    // way, left-aligned: it may differ by the line's overhang.
                    const int tolerance = b.GetSymbologyRow() == 31 ? 10 : 1;
                    const QRect got = InkBounds(printed);
                    EXPECT_LE(std::abs(got.left() - expected.left()), tolerance) << where;
                    EXPECT_LE(std::abs(got.top() - expected.top()), tolerance) << where;
                    EXPECT_LE(std::abs(got.right() - expected.right()), tolerance) << where;
                    EXPECT_LE(std::abs(got.bottom() - expected.bottom()), tolerance) << where;
                    // A symbol drawn from its grid prints dot for dot as
                    // the element holds it, turned on a turned label.
                    if (b.GetSymbologyRow() != 31) {
                        QImage symbol = ZplReader::Dots(b.GetSymbolImage());
                        if (orientation == 2)
                            symbol = symbol.transformed(QTransform().rotate(90));
                        // Cuts out just the inked box, so a shift by one dot, allowed above, does
                        // not spoil this exact comparison.
                        EXPECT_EQ(printed.copy(got), symbol) << where;
                    }
                }
    g_Printer.SetOrientation(1);
}

// Where the bars of a print picture land: the offset from the place given
// at which the element's own turned symbol lies dot for dot, searched within
// reach dots; (reach + 1, reach + 1) when it lies nowhere there.
QPoint SymbolOffset(const QImage& printed, const QImage& symbol, QPoint at, int reach)
{
    // Tries each place in a square around the expected one and returns the first that matches
    // completely. A reach of 12 means 25 * 25 = 625 places, and a miss gives (13, 13), which fails
    // the callers' limit of one dot.
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (printed.copy(QRect(at + QPoint(dx, dy), symbol.size())) == symbol)
                return QPoint(dx, dy);
    return QPoint(reach + 1, reach + 1);
}

// A DataBar whose human-readable line is wider than its bars: the picture
// holds the line beside the bars, and its bars print where the canvas draws
// them at every turn.
TEST_F(BarcodeOutputTest, TurnedDataBarWithAWideLinePrintsItsBarsWhereTheCanvasDrawsThem)
{
    SquareStock(1400);
    const int labelWidthDots = g_Printer.ToDots(1400, 0).x();
    CGS1DataBar bar;
    for (const int orientation : { 1, 2 })
        for (const int rotation : { 0, 90, 180, 270 }) {
            g_Printer.SetOrientation(orientation);
            TurnAndPlace(bar, rotation, 600);
            ASSERT_FALSE(bar.IsInvalid());
            const std::string where = "orientation " + std::to_string(orientation) + " rotation "
                + std::to_string(rotation);
            const QImage printed = PrintedPage(Print(bar), Page());
            QImage symbol = ZplReader::Dots(bar.GetSymbolImage());
            // The line overhangs the bars: the case the picture must place.
            const int along = rotation % 180 == 0 ? symbol.width() : symbol.height();
            const CRect& text = bar.m_textRect;
            const int textDots = g_Printer.ToDots(rotation % 180 == 0 ? text.Width() : text.Height(), 0).x();
            // Makes sure that the line really overhangs by more than 4 dots. Without that the test
            // would pass and prove nothing about placing.
            ASSERT_GT(textDots, along + 4) << where;
            QPoint at = g_Printer.ToLabelDots(bar.m_barRect.left, bar.m_barRect.top);
            if (orientation == 2) {
                symbol = symbol.transformed(QTransform().rotate(90));
                // The symbol is turned before its width is used, so that width is the former
                // height. With 1119 dots, y = 480 and a height of 80, the left edge is 1119 - 80 -
                // 480 = 559.
                at = QPoint(labelWidthDots - symbol.width() - at.y(), at.x());
            }
            // A reach of 12 dots lets a misplaced symbol report how far it is off, while one dot
            // of rounding is accepted.
            const QPoint off = SymbolOffset(printed, symbol, at, 12);
            EXPECT_LE(std::abs(off.x()), 1) << where;
            EXPECT_LE(std::abs(off.y()), 1) << where;
            EXPECT_EQ(DecodeWithZbar(printed), QStringLiteral("0100000123456784")) << where;
        }
    g_Printer.SetOrientation(1);
}

TEST_F(BarcodeOutputTest, ALabelWithGraphicsAndBarcodesThroughTheScheduler)
{
    g_UseGraphicFields = 0;
    g_ZPLCompression = 1;
    CBitmap pattern;
    ASSERT_TRUE(pattern.Create(80, 40, 1));
    // Checks of 8 by 8 pixels, so a mirrored, shifted or scaled picture does not match the
    // original.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            pattern.Image().setPixel(x, y, (x / 8 + y / 8) % 2 ? 1u : 0u);
    auto* picture = new CImage;
    picture->m_path = QStringLiteral("checks.png");
    picture->m_bitmap.Copy(pattern);
    // 100 by 50 tenths of a millimetre are 80 by 40 dots at 203 dpi, one for each pixel of the
    // pattern, so no scaling blurs the later comparison.
    picture->SetBounds(CRect(400, 400, 400 + 100, 400 + 50));
    g_ElementList.AddElement(picture);
    auto code39 = Make<CCode39>(QStringLiteral("CODE39"));
    // Gives up the smart pointer's hold on the element; from here the list holds it.
    g_ElementList.AddElement(code39.release());
    // A symbology without a field of its own, from a data source.
    auto ean = Make<CEan128>(QStringLiteral("EAN128"), 0, false);
    ean->m_barOrigin = QPoint(50, 300);
    ean->Rebuild();
    ean->m_sourceKind = kSourceKeyboard;
    g_ElementList.AddElement(ean.release());
    ASSERT_TRUE(g_Printer.PrintLabel(&m_doc, 1, QString()));
    // The job is ended before the document is fetched, so that what arrives is complete.
    ASSERT_TRUE(g_Printer.EndJob());
    const auto documents = Received(1);
    ASSERT_EQ(documents.size(), 1u);
    const QByteArray& job = documents[0];
    EXPECT_TRUE(job.contains("^BY2,2.5^FO40,40^B3N,Y,80,Y,N^FH_^FDCODE39^FS\r\n")) << job.constData();
    const auto graphics = ZplReader::ReadGraphics(job);
    // The picture comes first with the fixed part, and the sourced EAN-128 follows with the
    // label's own part. The Code 39 is a field and does not count.
    ASSERT_EQ(graphics.size(), 2u);
    EXPECT_EQ(graphics[0].at, g_Printer.ToDots(400, 400));
    EXPECT_EQ(graphics[0].image.copy(0, 0, 80, 40), ZplReader::Dots(pattern.Image()));
    // With graphic fields off, both graphics go through a stored image of the same name, and each
    // is deleted from the printer again.
    EXPECT_EQ(job.count("^IDR:IMAGE.GRF\r\n"), 2);
    // Places just the second graphic on an empty page, so the checks of the picture cannot disturb
    // the reader.
    EXPECT_EQ(DecodeWithZbar(ZplReader::Compose({ graphics[1] }, Page())), QStringLiteral("EAN128"));
}

TEST_F(BarcodeOutputTest, TwoDimensionalSymbolsOfALabelThroughTheScheduler)
{
    g_UseGraphicFields = 1;
    g_ZPLCompression = 1;
    // Moves and builds an element, then hands it to the global list. The source is set last and
    // decides in which part of the label it prints.
    auto place = [](std::unique_ptr<CBarcode> b, int x, int y, int source = kSourceFixed) {
        b->m_barOrigin = QPoint(x, y);
        b->Rebuild();
        b->m_sourceKind = source;
        g_ElementList.AddElement(b.release());
    };
    place(Make2D<CPDF417>(QStringLiteral("PDF 417")), 50, 50);
    // Data from a source print with each label's own part.
    place(Make2D<CDataMatrix>(QStringLiteral("Data Matrix")), 50, 400, kSourceKeyboard);
    place(Make2D<CQRCode>(QStringLiteral("Quorvane QR-Code")), 500, 50);
    place(Make2D<CGS1DMatrix>(QStringLiteral("0109501101020917%110ABC")), 500, 400);
    ASSERT_TRUE(g_Printer.PrintLabel(&m_doc, 1, QString()));
    ASSERT_TRUE(g_Printer.EndJob());
    const auto documents = Received(1);
    ASSERT_EQ(documents.size(), 1u);
    const QByteArray& job = documents[0];
    // The Data Matrix comes from a source but still uses its own field, so its place is worked out
    // like that of a fixed element: y = 400 gives 320 dots.
    const QPoint matrixAt = g_Printer.ToLabelDots(50, 400);
    EXPECT_TRUE(job.contains("^BY3,0.0^FO40,40^B7N,9,3,1,N^FH_^FDPDF 417^FS\r\n")) << job.constData();
    EXPECT_TRUE(job.contains("^BY4,0.0^FO" + QByteArray::number(matrixAt.x()) + ',' + QByteArray::number(matrixAt.y())
        + "^BXN,4,200,0,0,5^FH_^FDData Matrix^FS\r\n"))
        << job.constData();
    QStringList read;
    // Each graphic is read on a page of its own, so one symbol cannot hide another from the
    // reader.
    for (const ZplReader::Graphic& g : ZplReader::ReadGraphics(job)) {
        const QImage page = ZplReader::Compose({ g }, Page());
        // The first reader returns nothing for a Data Matrix, so the second is asked for that
        // format.
        QString text = DecodeWithZbar(page);
        if (text.isEmpty())
            text = ReadWithZxing(InkOnly(page), ZXing::BarcodeFormat::DataMatrix);
        read << text;
    }
    // Sorting makes the check independent of the order in the job. The two entries also show that
    // the PDF417 and the plain Data Matrix were sent as fields and not as graphics.
    read.sort();
    EXPECT_EQ(read, QStringList({ QStringLiteral("0109501101020917" "10ABC"), QStringLiteral("Quorvane QR-Code") }));
}

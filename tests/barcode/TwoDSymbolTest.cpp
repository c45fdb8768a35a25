/*
 * Checks the two-dimensional and DataBar symbols from their settings down to the finished dots. An
 * element's constructor already builds a symbol of default data. The tests change fields, call
 * Build or ApplyProperties, and then measure the bitmap, compare its modules with zint's own, or
 * hand the picture to zbar or zxing to be read. Records go through Store, ReadBack and OwnRecord,
 * which use one Serialize method in both directions. Printer, paper, element list and load state
 * are globals, so a test sets them before it constructs the element that depends on them.
 */
#include <QPainter>
#include <QTemporaryDir>

#include <zint.h>

#include <limits>
#include <memory>

#include "barcode/DataMatrix.h"
#include "barcode/GS1DMatrix.h"
#include "barcode/GS1DataBar.h"
#include "barcode/PDF417.h"
#include "barcode/QRCode.h"
#include "model/ElementList.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/StringTable.h"
#include "platform/SymbolEncoders.h"
#include "platform/ZintLibrary.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/LibraryFileName.h"
#include "tests/common/TestSupport.h"

namespace {

class TwoDSymbolTest : public BarcodeTest {};

// Serialize writes into an archive made empty and reads from one made of bytes, so one method
// changes the element or leaves it alone depending on the archive. It therefore cannot be const,
// and the cast lets tests store a const element.
QByteArray Store(const CObject& element)
{
    CArchive out;
    const_cast<CObject&>(element).Serialize(out);
    return out.Buffer();
}

// Starts from a default-constructed T, so anything Serialize fails to restore keeps its
// constructor value and shows up in the caller's comparison. No bytes may be left over: reader and
// writer must agree on the record's length as well as on its order.
template <class T>
std::unique_ptr<T> ReadBack(const QByteArray& bytes)
{
    auto read = std::make_unique<T>();
    CArchive in(bytes);
    read->Serialize(in);
    // EXPECT and not ASSERT, because gtest's fatal checks return without a value and cannot stand
    // in a function that returns one.
    EXPECT_EQ(in.BytesLeft(), 0);
    return read;
}

// The record that follows the element part.
QByteArray OwnRecord(const CElement& element)
{
    // The qualified call bypasses virtual dispatch and writes the element part alone. Its length
    // is then the offset at which the derived class's fields begin in the full record, which holds
    // only as long as every Serialize writes the element part first.
    CArchive base;
    const_cast<CElement&>(element).CElement::Serialize(base);
    return Store(element).mid(base.Buffer().size());
}

} // namespace

// --- Module sizes at the printer's resolution ---

TEST_F(TwoDSymbolTest, Pdf417DefaultsGiveThreeDotModulesAndNineDotRows)
{
    // No Build call is needed, as the constructor has made the symbol. The module width is in
    // hundredths of a mil: 3 dots at 203 dpi are 3 / 203 = 0.014778 inch, hence 1478.
    CPDF417 p;
    EXPECT_EQ(p.GetModuleWidth(), 1478);
    EXPECT_EQ(p.GetModuleDots(), 3);
    EXPECT_EQ(p.GetRowHeightDots(), 9);
    EXPECT_EQ(p.GetSecurityLevel(), 3);
    EXPECT_EQ(p.GetColumns(), 1);
    EXPECT_FALSE(p.IsInvalid());
    // Exact products, so the bitmap holds the symbol alone, without a margin around it.
    EXPECT_EQ(p.m_bitmap.Width(), 3 * p.GetSymbolWidth());
    EXPECT_EQ(p.m_bitmap.Height(), 9 * p.GetSymbolRows());
    // The words the program never sets start at zero.
    EXPECT_EQ(p.m_params[1], 0);
    EXPECT_EQ(p.m_params[6], 0);
    EXPECT_EQ(p.m_spare1, 0);
    EXPECT_EQ(p.m_spare2, 0);
}

TEST_F(TwoDSymbolTest, Pdf417WithAbsurdSizesFromADamagedFileShowsThePlaceholder)
{
    // Each row has at least one size whose product with the symbol's modules or rows does not fit
    // an int. The fields are assigned directly, past the setters, so that Build itself has to
    // notice and refuse.
    struct Case {
        int moduleWidth;
        int rowHeight;
    } cases[] = {{1478, std::numeric_limits<int>::max()}, {std::numeric_limits<int>::max(), 1 << 20}};
    for (const Case& c : cases) {
        MessageRecorder messages;
        CPDF417 p;
        p.m_params[7] = c.moduleWidth;
        p.m_rowHeight = c.rowHeight;
        p.Build();
        EXPECT_TRUE(p.IsInvalid()) << c.moduleWidth << " " << c.rowHeight;
        // Comparing the whole vector also demands that the notice comes once. The recorder is
        // there before the element, so a notice from the constructor's own build would be counted
        // too.
        EXPECT_EQ(messages.Ids(), std::vector<int>{63000});
        // The bound shows that the bitmap was replaced by one of ordinary size and does not follow
        // the absurd module width.
        EXPECT_LT(p.m_bitmap.Width(), 10000);
    }
}

TEST_F(TwoDSymbolTest, DataMatrixAndQrModuleSizes)
{
    // Data Matrix uses 4 dots where PDF417 and QR use 3: 4 / 203 = 0.019704 inch, which gives 1970
    // in hundredths of a mil.
    CDataMatrix d;
    EXPECT_EQ(d.GetModuleSize(), 1970);
    EXPECT_EQ(d.GetModuleDots(), 4);
    EXPECT_EQ(d.GetEccKind(), CDataMatrixEncoder::kEcc200);
    // The smallest square for the sample: 14 x 14 modules.
    EXPECT_EQ(d.m_bitmap.Width(), d.m_bitmap.Height());
    // A width divisible by 4 means whole modules of 4 dots; 14 modules would make 56 dots.
    EXPECT_EQ(d.m_bitmap.Width() % 4, 0);

    CQRCode q;
    // Here the width is a floating-point number of mils, not hundredths in an int: 3 / 203 x 1000
    // = 14.778.
    EXPECT_NEAR(q.GetModuleWidth(), 14.778, 0.001);
    EXPECT_EQ(q.GetEncoder().GetModWidthN(), 375);
    EXPECT_EQ(q.GetEncoder().ModuleDots(), 3);
    EXPECT_EQ(q.m_bitmap.Width(), 3 * q.GetEncoder().Grid().width);
}

TEST_F(TwoDSymbolTest, WithoutAModelTheFallbackResolutionGivesTheDefaults)
{
    // The model is taken away before the elements are constructed, because their constructors work
    // out the module sizes. The values expected are the same as at 203 dpi, so that is what the
    // fallback has to amount to.
    g_Printer.SetModel(nullptr);
    CPDF417 p;
    CDataMatrix d;
    EXPECT_EQ(p.GetModuleWidth(), 1478);
    EXPECT_EQ(d.GetModuleSize(), 1970);
    EXPECT_FALSE(p.IsInvalid());
}

TEST_F(TwoDSymbolTest, DataBarModuleDotsFollowTheResolution)
{
    // The dots agree with a module of 0.015 inch, the float that the DataBar record holds: 152 dpi
    // gives 2.28 and so 2, 203 gives 3.045 and so 3, 600 gives 9. At 300 dpi the product is 4.5
    // and the answer must be 4, which makes this the row that a change of rounding would break.
    for (auto [dpi, dots] : {std::pair{152, 2}, {203, 3}, {300, 4}, {600, 9}}) {
        SetResolution(dpi);
        CGS1DataBar b;
        b.MakeCurrent();
        EXPECT_EQ(b.GetModuleDots(), dots) << dpi;
        EXPECT_EQ(b.m_params[1], dots) << dpi;
        EXPECT_EQ(b.m_params[4], dots) << dpi;
        // The factor enlarges the module in m_params[4] when the symbol is built, so Build has to
        // follow the assignment. At 300 dpi the result is 2 x 4 = 8.
        b.m_factor = 2;
        b.Build();
        EXPECT_EQ(b.m_params[4], 2 * dots) << dpi;
    }
}

TEST_F(TwoDSymbolTest, PlaceholderIsOneAndAHalfByThreeQuartersInch)
{
    CPDF417 p;
    // PDF417 holds at most 1850 text characters, so 4000 cannot fit whatever the columns and rows
    // are. That makes this a dependable way to get the placeholder.
    p.m_data = QString(2000, QLatin1Char('A')) + QString(2000, QLatin1Char('b'));
    p.Build();
    EXPECT_TRUE(p.IsInvalid());
    // Fractions of a dot are dropped: 1.5 x 203 = 304.5 becomes 304, and 0.75 x 203 = 152.25
    // becomes 152. A quarter turn then swaps the two numbers.
    EXPECT_EQ(p.m_bitmap.Width(), 304);
    EXPECT_EQ(p.m_bitmap.Height(), 152);
    p.SetRotationField(90);
    p.Build();
    EXPECT_EQ(p.m_bitmap.Width(), 152);
    EXPECT_EQ(p.m_bitmap.Height(), 304);
    // While the placeholder stands, not one of the handles 0 to 7 is offered.
    for (int h = 0; h < 8; ++h)
        EXPECT_FALSE(p.HasHandle(h));
}

// On a label smaller than the notice, the notice shrinks to the label as it
// stands, the element's turn and the label's orientation counted.
TEST_F(TwoDSymbolTest, PlaceholderFitsASmallLabel)
{
    // The notice keeps its two-to-one shape when it shrinks. Stock 25 mm across is 250 x 203 / 254
    // = 199.8, so 199 dots, and half of that is 99. A turned notice is limited by the label's
    // height instead: at 25 mm high it becomes 99 wide and 199 high.
    const struct {
        int width, height; // the stock, 0.1 mm
        int orientation, rotation;
        int bitmapWidth, bitmapHeight;
    } cases[] = {
        { 1000, 800, 1, 0, 304, 152 }, // room enough: 1.5 by 0.75 inch
        { 250, 500, 1, 0, 199, 99 }, // 25 mm across: 199 dots
        { 250, 500, 1, 90, 152, 304 }, // turned, it fits across and down
        { 500, 250, 1, 90, 99, 199 }, // 25 mm high: turned, 1.5 inch down is too long
        { 500, 250, 2, 0, 199, 99 }, // the label turned: 25 mm across
        { 500, 250, 2, 90, 152, 304 }, // and 50 mm high
    };
    for (const auto& c : cases) {
        // Paper and orientation come before the element, since the constructor already builds
        // against the label as it stands.
        g_Paper.m_current.width = c.width;
        g_Paper.m_current.height = c.height;
        g_Printer.SetOrientation(c.orientation);
        CPDF417 p;
        p.SetRotationField(c.rotation);
        p.m_data = QString(2000, QLatin1Char('A')) + QString(2000, QLatin1Char('b'));
        p.Build();
        EXPECT_TRUE(p.IsInvalid());
        EXPECT_EQ(p.m_bitmap.Width(), c.bitmapWidth) << c.width << " " << c.rotation;
        EXPECT_EQ(p.m_bitmap.Height(), c.bitmapHeight) << c.width << " " << c.rotation;
        // Tenths of a millimetre to dots, with 254 tenths to the inch. The multiplication comes
        // first, because 203 / 254 on its own would be 0 in integers. The two limits below hold
        // for every row independently of the sizes written in the table.
        const int labelWidth = g_Paper.GetOrientedWidth() * 203 / 254;
        const int labelHeight = g_Paper.GetOrientedHeight() * 203 / 254;
        EXPECT_LE(p.m_bitmap.Width(), labelWidth);
        EXPECT_LE(p.m_bitmap.Height(), labelHeight);
    }
}

// --- Real readers ---

TEST_F(TwoDSymbolTest, Pdf417AndDataMatrixReadByZxing)
{
    // Three rules in one string: "%%" stands for one percent sign, "%D233" for the character with
    // decimal code 233, and a backslash is plain data. Both symbologies must resolve them alike.
    const QString data = QStringLiteral("Brennicor 100%% caf%D233 \\ end");
    const QString expected = QStringLiteral("Brennicor 100% caf\u00e9 \\ end");
    CPDF417 p;
    p.m_data = data;
    p.Build();
    EXPECT_EQ(ReadWithZxing(p.GetSymbolImage(), ZXing::BarcodeFormat::PDF417), expected);
    // Mode 2 is the compact form. Mode, columns and error correction change the shape of the
    // symbol but must not change the text that is read from it.
    p.SetMode(2);
    p.SetColumns(4);
    p.SetSecurityLevel(5);
    p.Build();
    EXPECT_EQ(ReadWithZxing(p.GetSymbolImage(), ZXing::BarcodeFormat::PDF417), expected);

    CDataMatrix d;
    d.m_data = data;
    d.Build();
    EXPECT_EQ(ReadWithZxing(d.GetSymbolImage(), ZXing::BarcodeFormat::DataMatrix), expected);
    // Rows come first, then columns: 16 by 48 modules at 4 dots make a bitmap 192 wide and 64
    // high.
    d.SetSize(16, 48);
    d.Build();
    EXPECT_EQ(d.m_bitmap.Width(), 48 * 4);
    EXPECT_EQ(d.m_bitmap.Height(), 16 * 4);
    EXPECT_EQ(ReadWithZxing(d.GetSymbolImage(), ZXing::BarcodeFormat::DataMatrix), expected);
}

TEST_F(TwoDSymbolTest, Pdf417ModulesAreTheEncodersModuleForModuleAndReadBack)
{
    const QString order = QStringLiteral("ORDER-104233 Packing station 4, carton 12 of 40. ");
    // A full PDF417 row is 17 x columns + 69 modules wide, a compact one 17 x columns + 35. So 3
    // full columns and 5 compact ones both give 120 modules, exactly 15 bytes with no padding. The
    // other rows end inside a byte, for example 86 modules in 11 bytes, and so test the padding
    // bits.
    const struct {
        int mode, columns, rows, level;
        QString data;
    } cases[] = {
        { 1, 1, 0, 3, QStringLiteral("Brennicor") }, // the element's defaults
        { 1, 4, 0, 5, order + order }, // four columns, level 5
        { 2, 4, 0, 5, order + order }, // compact: no right row indicator
        { 1, 3, 20, 4, order }, // 120 modules wide: whole bytes, rows asked for
        { 2, 5, 0, 2, order }, // compact, 120 modules wide
        { 1, 30, 0, 2, order.repeated(12) }, // the widest
        { 1, 2, 0, 0, QStringLiteral("caf\u00e9 cr\u00e8me \u00c5 \u00ff 0123456789") }, // bytes above 127
    };
    for (const auto& c : cases) {
        const QByteArray data = c.data.toLatin1();
        // Mind the order: the encoder takes rows before columns, while the table above lists
        // columns before rows. The module width goes last and has no effect on the grid compared
        // here.
        const qint32 params[8] = { c.mode, 0, c.rows, c.columns, 1, c.level, 0, 1478 };
        CPdf417Encoder encoder;
        SymbolGrid grid;
        ASSERT_TRUE(encoder.Encode(params, data, &grid)) << c.columns;
        // The reference comes straight from zint, with one character '0' or '1' for each module,
        // so it does not depend on how the encoder packs its bits.
        const QStringList rows
            = ZintRows(c.mode == 2 ? BARCODE_PDF417COMP : BARCODE_PDF417, data, c.level, c.columns, c.rows);
        // Fatal, because the loop below indexes rows by the grid's row count.
        ASSERT_EQ(grid.rows, rows.size()) << c.columns;
        ASSERT_EQ(grid.width, rows[0].size()) << c.columns;
        ASSERT_EQ(grid.bits.size(), grid.rows * grid.BytesPerRow());
        for (int r = 0; r < grid.rows; ++r) {
            QString modules;
            // Past the width up to the row's last byte: light.
            for (int x = 0; x < grid.BytesPerRow() * 8; ++x)
                modules += grid.Module(r, x) ? QLatin1Char('1') : QLatin1Char('0');
            // The reference is filled with light modules up to the byte boundary, so stray bits
            // behind the symbol's right edge count as a failure: 86 modules get two more zeros.
            EXPECT_EQ(modules, rows[r].leftJustified(grid.BytesPerRow() * 8, QLatin1Char('0')))
                << c.columns << " " << r;
        }
        // The build's two calls answer the same symbol.
        int width = 0, height = 0;
        // The build first asks for the size and then has the bits written into a buffer of its
        // own, so the two calls must agree with each other and with Encode.
        ASSERT_TRUE(encoder.GetSymbolSize(params, data, &width, &height));
        EXPECT_EQ(QSize(width, height), QSize(grid.width, grid.rows));
        // The buffer starts as a pattern that is neither all light nor all dark, so that a byte
        // MakeSymbolBits leaves unwritten differs from the grid even where the symbol is blank.
        QByteArray bits(grid.bits.size(), '\x55');
        ASSERT_TRUE(encoder.MakeSymbolBits(params, data, reinterpret_cast<unsigned char*>(bits.data())));
        EXPECT_EQ(bits, grid.bits);

        // The same case once more through the element's setters, which have to put each value into
        // the parameter the encoder expects. Reading the picture then covers the way from modules
        // to dots.
        CPDF417 element;
        element.SetMode(c.mode);
        element.SetColumns(c.columns);
        element.SetRows(c.rows);
        element.SetSecurityLevel(c.level);
        element.m_data = c.data;
        element.Build();
        ASSERT_FALSE(element.IsInvalid()) << c.columns;
        EXPECT_EQ(QSize(element.GetSymbolWidth(), element.GetSymbolRows()), QSize(grid.width, grid.rows));
        EXPECT_EQ(ReadWithZxing(element.GetSymbolImage(), ZXing::BarcodeFormat::PDF417), c.data) << c.columns;
    }
}

TEST_F(TwoDSymbolTest, Gs1DataMatrixReadAsGs1)
{
    // FNC1 may be spelled with parentheses around the AIs, as "%1" or as "~1". The separator after
    // the fixed-length (01) is absent from the text read, while the one after the variable-length
    // (10) arrives as the control character 0x1d. The literals are split there because a hex
    // escape would swallow the digits that follow.
    struct Case {
        const char* data;
        const char* read;
    };
    for (const Case& c : {Case{"(00)123456789012345678", "00123456789012345678"},
                          Case{"0109501101020917%110ABC%121XYZ", "0109501101020917" "10ABC\x1d" "21XYZ"},
                          Case{"~11712312410LOT7", "171231" "2410LOT7"}}) {
        CGS1DMatrix g;
        g.m_data = QString::fromLatin1(c.data);
        g.Build();
        ASSERT_FALSE(g.IsInvalid()) << c.data;
        QString identifier;
        EXPECT_EQ(ReadWithZxing(g.GetSymbolImage(), ZXing::BarcodeFormat::DataMatrix, &identifier),
                  QString::fromLatin1(c.read))
            << c.data;
        // "]d2" is the symbology identifier of a Data Matrix with FNC1 in first position. It
        // proves that the symbol is marked as GS1 and does not merely carry the same digits.
        EXPECT_EQ(identifier, "]d2") << c.data;
    }
}

TEST_F(TwoDSymbolTest, QrReadByZbarWithEscapesResolved)
{
    CQRCode q;
    // "%D066" is decimal and gives B, "%H43" is hexadecimal and gives C. The backslash needs care
    // because the encoder has an escape syntax of its own that uses it.
    q.m_data = QStringLiteral("A%D066%H43 back\\slash 50%%");
    q.Build();
    QString type;
    EXPECT_EQ(DecodeWithZbar(q.GetSymbolImage(), &type), "ABC back\\slash 50%");
    EXPECT_EQ(type, "QR-Code");
    for (int level = 0; level < 4; ++level) {
        q.SetLevel(level);
        q.SetMask(level * 2);
        // Level and mask take effect here. The text expected afterwards is the element's default
        // and not the one assigned to m_data above, so ApplyProperties does not build from that
        // assignment.
        q.ApplyProperties();
        EXPECT_EQ(DecodeWithZbar(q.GetSymbolImage()), "Quorvane QR-Code") << level;
    }
}

TEST_F(TwoDSymbolTest, DataBarVariantsReadByZbar)
{
    // For the first, third and fourth row the number 12345678 is filled with zeros to 13 digits
    // and given a check digit. The weighted sum, with 3 for the last digit, is 76, so the digit is
    // 4 and the reader answers 01 00000123456784.
    struct Case {
        int variant;
        int segments;
        const char* data;
        const char* read;
    };
    for (const Case& c : {Case{1, 22, "0112345678", "0100000123456784"},
                          Case{2, 22, "0100012345678905", "0100012345678905"},
                          Case{3, 22, "0112345678", "0100000123456784"},
                          Case{4, 22, "0112345678", "0100000123456784"},
                          Case{6, 22, "0100012345678905%110ABC123", "0100012345678905" "10ABC123"},
                          Case{6, 8, "0100012345678905%110ABC123%121SERIAL", "0100012345678905" "10ABC123\x1d" "21SERIAL"}}) {
        CGS1DataBar b;
        b.m_params[0] = c.variant;
        b.m_params[5] = c.segments;
        b.m_data = QString::fromLatin1(c.data);
        b.Build();
        ASSERT_FALSE(b.IsInvalid()) << c.data;
        QString type;
        EXPECT_EQ(DecodeWithZbar(b.GetSymbolImage(), &type), QString::fromLatin1(c.read)) << c.variant;
        // Only the beginning is compared, as zbar names the expanded kind differently from the
        // others.
        EXPECT_TRUE(type.startsWith("DataBar")) << type.toStdString();
    }
}

TEST_F(TwoDSymbolTest, DataBarLimitedMatchesTheEncodersGrid)
{
    CGS1DataBar b;
    // SetDataBarType counts from 0 while the variant counts from 1, so this is variant 5. Its
    // modules are compared with zint's, since the test above does not read this variant.
    b.SetDataBarType(4);
    b.m_data = QStringLiteral("0112345678");
    b.Build();
    ASSERT_FALSE(b.IsInvalid());
    const QStringList rows = ZintRows(BARCODE_DBAR_LTD, "0000012345678");
    ASSERT_EQ(rows.size(), 1);
    const int m = b.GetModuleDots();
    const QImage& image = b.GetSymbolImage();
    ASSERT_EQ(image.width(), rows[0].size() * m);
    QString modules;
    // One sample for each module, at the module's left edge and half way down, where nothing but
    // bars can be.
    for (int x = 0; x < image.width(); x += m)
        modules += qGray(image.pixel(x, image.height() / 2)) < 128 ? QLatin1Char('1') : QLatin1Char('0');
    EXPECT_EQ(modules, rows[0]);
}

// --- Validation and escapes ---

TEST_F(TwoDSymbolTest, DataBarValidation)
{
    // Outside the expanded kind the encoder gets exactly 13 digits, without the leading 01 and
    // without a check digit: 0100012345678905 loses its 01 and the final 5. The expanded kind
    // passes letters, turns "%%" into "%" and writes FNC1 as "#".
    struct Case {
        int variant;
        const char* data;
        bool valid;
        const char* encoded;
    };
    for (const Case& c : {Case{1, "0112345678", true, "0000012345678"},
                          Case{1, "0100012345678905", true, "0001234567890"},
                          Case{1, "01A1", false, ""},
                          Case{1, "12", false, ""},
                          Case{6, "01A1", true, "01A1"},
                          Case{6, "01123%%%1X", true, "01123%#X"}}) {
        CGS1DataBar b;
        b.m_params[0] = c.variant;
        b.m_data = QString::fromLatin1(c.data);
        EXPECT_EQ(b.ValidateAndFormat(), c.valid) << c.data;
        if (c.valid) {
            EXPECT_EQ(b.m_encoded, QString::fromLatin1(c.encoded)) << c.data;
        }
        // The result goes to m_encoded alone; the data stay as entered, whether they were accepted
        // or not.
        EXPECT_EQ(b.m_data, QString::fromLatin1(c.data));
    }
}

TEST_F(TwoDSymbolTest, DataBarTextShowsTheCheckDigitTheSymbolCarries)
{
    CGS1DataBar b;
    EXPECT_EQ(b.GetTextRun(0).m_text, "(01)00000123456784");
    // 17 digits follow the 01, and only the first 13 count. 1234567890123 has the weighted sum
    // 109, so the check digit shown is 1.
    b.m_data = QStringLiteral("0112345678901234567");
    b.Build();
    EXPECT_EQ(b.GetTextRun(0).m_text, "(01)12345678901231");
    b.m_data = QStringLiteral("01A1");
    b.Build();
    EXPECT_TRUE(b.GetTextRun(0).m_text.isEmpty());
    EXPECT_TRUE(b.IsInvalid());
    b.m_params[0] = CGS1DataBar::kExpanded;
    b.m_data = QStringLiteral("0100012345678905%110ABC");
    b.Build();
    EXPECT_EQ(b.GetTextRun(0).m_text, "(01)00012345678905(10)ABC");
    // The stacked kinds show no text.
    for (int index = 0; index < 6; ++index) {
        // The kinds are set in ascending order on one element, so the text switched off at 2 and 3
        // has to be switched on again at 4.
        b.SetDataBarType(index);
        EXPECT_EQ(b.m_showText, index != 2 && index != 3) << index;
        EXPECT_EQ(b.GetVariant(), index + 1);
    }
}

TEST_F(TwoDSymbolTest, DataBarDataTooLongIsRefusedNotCut)
{
    CGS1DataBar b;
    b.m_params[0] = CGS1DataBar::kExpanded;
    b.m_data = QStringLiteral("10") + QString(CGS1DataBar::kMaxData, QLatin1Char('1'));
    b.Build();
    EXPECT_TRUE(b.IsInvalid());
    // The length still includes the two characters of the AI: a refusal must leave the data whole.
    EXPECT_EQ(b.m_data.size(), CGS1DataBar::kMaxData + 2);
}

TEST(ZintLibrary, FindsEveryFunctionInTheLinkedLibrary)
{
    QString error;
    const ZintFunctions* functions = ZintLibrary().Functions(&error);
    ASSERT_NE(functions, nullptr) << error.toStdString();
    ExpectTableMatchesLinkedLibrary(*functions);
}

// Without libzint, or with a library of that name that lacks its functions,
// every symbol it would encode is refused as one whose data it refuses: the
// encoders answer no grid and the elements show their placeholder with the
// same notice.
TEST_F(TwoDSymbolTest, WithoutTheSymbolLibraryEverySymbolIsRefused)
{
    // Runs at once, while the library can still be found, and keeps the notice ids that refused
    // data produce. The loop below compares them with those of a missing library.
    const auto refusedDataBar = [] {
        MessageRecorder messages;
        CGS1DataBar b;
        b.m_params[0] = CGS1DataBar::kExpanded;
        b.m_data = QStringLiteral("10") + QString(CGS1DataBar::kMaxData, QLatin1Char('1'));
        b.Build();
        EXPECT_TRUE(b.IsInvalid());
        return messages.Ids();
    }();
    // The first name cannot be loaded at all. The second is zlib, which loads but lacks the
    // functions looked for, so both ways to fail are covered.
    for (const char* fileName : { "libnonexistent.so.1", "libz.so.1" }) {
        SCOPED_TRACE(fileName);
        // The other file name holds only for the life of this object. It must end with the loop
        // body, or the symbols after the loop would be refused as well.
        CLibraryFileName<ZintFunctions> missing(ZintLibrary(), fileName);
        const qint32 pdf417[8] = { 1, 0, 0, 1, 0, 3, 0, 1478 };
        const qint32 dataMatrix[4] = { 26, 0, 0, 0 };
        SymbolGrid grid;
        CPdf417Encoder pdf;
        EXPECT_FALSE(pdf.Encode(pdf417, "12345", &grid));
        CDataMatrixEncoder matrix;
        EXPECT_FALSE(matrix.Encode(dataMatrix, "12345", false, &grid));
        for (int variant : { 1, 4, 6 })
            EXPECT_FALSE(CDataBarEncoder::Encode(variant, 22, "(01)0061414100002(10)12", &grid)) << variant;
        // A refusal leaves the grid as it was constructed, even after several encoders have been
        // handed the same one.
        EXPECT_EQ(grid.width, 0);
        CQrEncoder qr;
        qr.SetText("12345");
        EXPECT_FALSE(qr.Create());

        // These constructors report their own refusals, so they run before the recorder below,
        // which is to hear the DataBar alone.
        CPDF417 p;
        CDataMatrix d;
        CQRCode q;
        EXPECT_TRUE(p.IsInvalid());
        EXPECT_TRUE(d.IsInvalid());
        EXPECT_TRUE(q.IsInvalid());
        MessageRecorder messages;
        CGS1DataBar b;
        b.m_params[0] = CGS1DataBar::kExpanded;
        // Well-formed data, AI 10 with the value 12, so that only the missing library can cause
        // the refusal.
        b.m_data = QStringLiteral("1012");
        b.Build();
        EXPECT_TRUE(b.IsInvalid());
        EXPECT_EQ(messages.Ids(), refusedDataBar);
    }

    // The same symbols are encoded once the library is found again.
    CPDF417 p;
    CDataMatrix d;
    CQRCode q;
    CGS1DataBar b;
    b.m_params[0] = CGS1DataBar::kExpanded;
    b.m_data = QStringLiteral("1012");
    b.Build();
    EXPECT_FALSE(p.IsInvalid());
    EXPECT_FALSE(d.IsInvalid());
    EXPECT_FALSE(q.IsInvalid());
    EXPECT_FALSE(b.IsInvalid());
}

TEST_F(TwoDSymbolTest, Gs1DataMatrixFnc1Form)
{
    // The rewritten form starts with one "~1", and each "%1" turns into "~1". A leading FNC1 in
    // either spelling is not doubled, and empty data stay empty and count as valid.
    struct Case {
        const char* data;
        const char* formatted;
    };
    for (const Case& c : {Case{"0109501101020917%110ABC", "~10109501101020917~110ABC"},
                          Case{"~10109501101020917", "~10109501101020917"},
                          Case{"%10109501101020917", "~10109501101020917"},
                          Case{"", ""}}) {
        CGS1DMatrix g;
        g.m_data = QString::fromLatin1(c.data);
        EXPECT_TRUE(g.ValidateAndFormat());
        EXPECT_EQ(g.m_data, QString::fromLatin1(c.formatted)) << c.data;
        // The result replaces m_data itself, so each further build sees its own output. A second
        // pass must therefore change nothing, or every rebuild would put another "~1" in front.
        EXPECT_TRUE(g.ValidateAndFormat());
        EXPECT_EQ(g.m_data, QString::fromLatin1(c.formatted)) << "twice: " << c.data;
    }
}

TEST_F(TwoDSymbolTest, QrEscapeTranslation)
{
    // The encoder's syntax is a backslash with three decimal digits, or with x and two hex digits,
    // so a plain backslash is doubled. A "%D" or "%H" followed by wrong characters keeps its
    // percent sign, written as code 37 or hex 25, whereas one too short, such as "%D12", is left
    // as it stands.
    struct Case {
        const char* data;
        const char* translated;
    };
    for (const Case& c : {Case{"%D065", "\\065"}, Case{"%H41", "\\x41"}, Case{"a\\b", "a\\\\b"},
                          Case{"%Dx12", "\\037Dx12"}, Case{"%Hzz", "\\x25Hzz"}, Case{"ab%", "ab%"},
                          Case{"%%", "%"}, Case{"%Q", "%Q"}, Case{"%D12", "%D12"}, Case{"plain", "plain"}}) {
        const QString t = CQRCode::TranslateEscapes(QString::fromLatin1(c.data));
        EXPECT_EQ(t, QString::fromLatin1(c.translated)) << c.data;
    }
    // The encoder reads its syntax back to the characters meant.
    EXPECT_EQ(CQrEncoder::ResolveEscapes("\\065\\x42\\\\\\037D"), QByteArray("AB\\%D"));
}

TEST(Gs1ElementString, BracketedAIs)
{
    // An AI begins at the start, after a separator in one of its spellings, or directly behind a
    // field whose fixed length is used up: after 01 and 14 digits, 17 opens a new field.
    // Parentheses inside the data of an unbracketed string are data. Where no AI is found the
    // answer is empty.
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {Case{"(01)09501101020917(10)ABC", "[01]09501101020917[10]ABC"},
                          Case{"~10109501101020917~110ABC~121X", "[01]09501101020917[10]ABC[21]X"},
                          Case{"0109501101020917#10AB#17123456", "[01]09501101020917[10]AB[17]123456"},
                          Case{"%1011234567890123117123456", "[01]12345678901231[17]123456"},
                          Case{"3103000123", "[3103]000123"},
                          Case{"0109501101020917#10A(B)", "[01]09501101020917[10]A(B)"},
                          Case{"A1", ""}}) {
        EXPECT_EQ(Gs1BracketedAIs(c.in), QByteArray(c.out)) << c.in;
    }
}

// --- Records ---

TEST_F(TwoDSymbolTest, OwnRecordsAreByteExact)
{
    CPDF417 p;
    // Every word gets a value of its own, also those the program never sets, so that a swapped or
    // dropped field changes the bytes.
    p.m_params = {2, 7, 10, 4, 1, 5, 9, 1478};
    p.m_rowHeight = 4;
    p.m_spare1 = 11;
    p.m_spare2 = 12;
    p.m_data = "x";
    p.m_designValue = "y";
    p.m_barOrigin = QPoint(30, 40);
    p.SetRotationField(90);
    CArchive expected;
    for (qint32 w : {2, 7, 10, 4, 1, 5, 9, 1478, 4, 11, 12})
        expected.WriteInt32(w);
    expected.WriteString("x");
    expected.WriteString("y");
    for (qint32 w : {30, 40, 90})
        expected.WriteInt32(w);
    EXPECT_EQ(OwnRecord(p), expected.Buffer());

    // The same plan as PDF417: parameters, module size, the two strings, then origin and rotation.
    CDataMatrix d;
    d.m_params = {12, 3, 20, 20};
    d.m_moduleSize = 1970;
    d.m_data = d.m_designValue = "z";
    CArchive dm;
    for (qint32 w : {12, 3, 20, 20, 1970})
        dm.WriteInt32(w);
    dm.WriteString("z");
    dm.WriteString("z");
    dm.WriteInt32(0);
    dm.WriteInt32(0);
    dm.WriteInt32(0);
    EXPECT_EQ(OwnRecord(d), dm.Buffer());

    // DataBar differs: the strings, origin and rotation come first and the symbol's settings after
    // them, ending with the module width as a float, the factor 3 and the 8 of m_params[5].
    CGS1DataBar b;
    b.m_factor = 3;
    b.m_params[5] = 8;
    CArchive db;
    db.WriteString(b.m_data);
    db.WriteString(b.m_designValue);
    db.WriteInt32(0);
    db.WriteInt32(0);
    db.WriteInt32(0);
    db.WriteInt32(1);
    db.WriteFloat(0.015f);
    db.WriteInt32(3);
    db.WriteInt32(8);
    EXPECT_EQ(OwnRecord(b), db.Buffer());

    CQRCode q;
    q.SetLevel(2);
    q.SetMask(5);
    CArchive qr;
    qr.WriteInt32(2);
    qr.WriteInt32(5);
    qr.WriteFloat(q.GetModuleWidth());
    qr.WriteString(q.m_data);
    qr.WriteString(q.m_designValue);
    qr.WriteInt32(0);
    qr.WriteInt32(0);
    qr.WriteInt32(0);
    EXPECT_EQ(OwnRecord(q), qr.Buffer());
}

TEST_F(TwoDSymbolTest, RecordsReadBackGiveTheSameSymbol)
{
    // The own records hold settings and strings but no picture, so equal images mean that reading
    // built the symbol again from its fields.
    CPDF417 p;
    p.SetRotationField(270);
    p.SetColumns(3);
    p.Build();
    EXPECT_EQ(ReadBack<CPDF417>(Store(p))->GetSymbolImage(), p.GetSymbolImage());

    CDataMatrix d;
    d.SetSize(12, 36);
    d.Build();
    EXPECT_EQ(ReadBack<CDataMatrix>(Store(d))->GetSymbolImage(), d.GetSymbolImage());

    CGS1DMatrix g;
    g.Build();
    // The data were stored with FNC1 already in front, and the build after reading must not add
    // another.
    auto g2 = ReadBack<CGS1DMatrix>(Store(g));
    EXPECT_EQ(g2->m_data, g.m_data);
    EXPECT_EQ(g2->GetSymbolImage(), g.GetSymbolImage());

    CQRCode q;
    q.SetLevel(3);
    q.SetRotationField(180);
    q.ApplyProperties();
    EXPECT_EQ(ReadBack<CQRCode>(Store(q))->GetSymbolImage(), q.GetSymbolImage());

    CGS1DataBar b;
    b.SetRotationField(90);
    b.Build();
    auto b2 = ReadBack<CGS1DataBar>(Store(b));
    EXPECT_EQ(b2->GetSymbolImage(), b.GetSymbolImage());
    // m_encoded has no place in the own record; it has to be derived anew from the data.
    EXPECT_EQ(b2->m_encoded, b.m_encoded);
    EXPECT_EQ(b2->m_data, "0112345678");

    // Written by hand in the field order of a QR record, with a rotation of 45, which is no
    // quarter turn. The read must end in an exception and not in an element that cannot be drawn.
    CArchive bad;
    CElement* e = &q;
    e->CElement::Serialize(bad);
    bad.WriteInt32(0);
    bad.WriteInt32(-1);
    bad.WriteFloat(15);
    bad.WriteString("d");
    bad.WriteString("d");
    bad.WriteInt32(0);
    bad.WriteInt32(0);
    bad.WriteInt32(45);
    CQRCode r;
    CArchive in(bad.Buffer());
    EXPECT_THROW(r.Serialize(in), CArchiveException);
}

TEST_F(TwoDSymbolTest, DataBarNoticeNeverReplacesAPendingQuestion)
{
    CGS1DataBar b;
    const QByteArray bytes = Store(b);
    g_LoadState.Reset();
    // Read twice: the state is set to 7 and not counted up. When a question is pending, as with
    // the 6 below, the number stays and only the separate notice flag tells that a DataBar was
    // read.
    ReadBack<CGS1DataBar>(bytes);
    ReadBack<CGS1DataBar>(bytes);
    EXPECT_EQ(int(g_LoadState), 7);
    EXPECT_TRUE(g_LoadState.HasDataBarNotice());

    g_LoadState.Reset();
    g_LoadState = 6;
    ReadBack<CGS1DataBar>(bytes);
    EXPECT_EQ(int(g_LoadState), 6);
    EXPECT_TRUE(g_LoadState.HasDataBarNotice());
    g_LoadState.Reset();
    EXPECT_FALSE(g_LoadState.HasDataBarNotice());
}

// --- Copies, printing ---

TEST_F(TwoDSymbolTest, QrCopyHasItsOwnEncoder)
{
    auto original = std::make_unique<CQRCode>();
    original->SetLevel(2);
    original->ApplyProperties();
    std::unique_ptr<CElement> copy(original->Clone());
    auto* q = static_cast<CQRCode*>(copy.get());
    EXPECT_NE(&q->GetEncoder(), &original->GetEncoder());
    EXPECT_EQ(q->GetEncoder().GetECLevel(), 2);
    EXPECT_EQ(q->GetSymbolImage(), original->GetSymbolImage());
    // The source goes before the copy builds again, so an encoder shared between the two would by
    // now be destroyed.
    original.reset();
    q->m_data = "after the original";
    q->Build();
    EXPECT_EQ(DecodeWithZbar(q->GetSymbolImage()), "after the original");

    CQRCode assigned;
    // Assignment meets an element that already has an encoder. The settings must be carried over
    // while each element keeps an encoder object of its own.
    assigned = *q;
    EXPECT_EQ(assigned.GetEncoder().GetECLevel(), 2);
    EXPECT_NE(&assigned.GetEncoder(), &q->GetEncoder());
}

TEST_F(TwoDSymbolTest, PlaceholderIsRefusedAndEmptyDataPrintsNothing)
{
    MessageRecorder messages;
    CQRCode q;
    CBitmap print;
    q.RenderPrintBitmap(print);
    ASSERT_TRUE(print.IsAllocated());
    EXPECT_EQ(print.BitsPerPixel(), 1);
    EXPECT_EQ(print.Width(), q.m_bitmap.Width());

    CGS1DMatrix g;
    g.m_name = "GS1";
    // GS1 data need ECC 200, so a GS1 element with an older level is invalid and stops the label.
    // The bitmap still holds the QR code from above, and rendering has to release it, or the wrong
    // symbol would be printed.
    g.SetEccKind(8);
    g.Build();
    EXPECT_TRUE(g.IsInvalid());
    EXPECT_FALSE(g.PrepareLabel());
    g.RenderPrintBitmap(print);
    EXPECT_FALSE(print.IsAllocated());

    // The older levels are drawn as the printer encodes them, and print.
    CDataMatrix d;
    d.SetEccKind(8);
    d.Build();
    EXPECT_FALSE(d.IsInvalid());
    EXPECT_TRUE(d.PrepareLabel());
    // Symbols of the older levels have an odd number of modules along each side, 19 here, where
    // those of ECC 200 are even.
    EXPECT_EQ(d.m_bitmap.Width(), 19 * d.GetModuleDots());

    CGS1DataBar b;
    b.MakeCurrent();
    // An empty value keeps a picture on the canvas, so that the element can still be seen there,
    // while the print bitmap stays unallocated.
    b.SetInputValue(QString(), kSourceKeyboard, QString(), 1);
    EXPECT_TRUE(b.m_bitmap.IsAllocated());
    b.RenderPrintBitmap(print);
    EXPECT_FALSE(print.IsAllocated());
}

TEST_F(TwoDSymbolTest, DataBarPrintBitmapHoldsSymbolAndText)
{
    CGS1DataBar b;
    CBitmap print;
    b.RenderPrintBitmap(print);
    ASSERT_TRUE(print.IsAllocated());
    EXPECT_EQ(print.BitsPerPixel(), 1);
    // The text stands below the symbol, so the image is higher than the bars alone. The reader is
    // then given the whole image, text included.
    EXPECT_GE(print.Height(), b.m_bitmap.Height() + 1);
    EXPECT_EQ(DecodeWithZbar(print.Image()), "0100000123456784");
}

// Through the label file: however many DataBars a label holds, the warning
// comes once per read, and the symbols come back as they were.
TEST_F(TwoDSymbolTest, LabelWithTwoDataBarsWarnsOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("databar.labz");
    QImage first;
    {
        CSignData doc;
        for (const char* name : {"Bar1", "Bar2"}) {
            auto* b = new CGS1DataBar;
            b->SetName(name);
            g_ElementList.AddElement(b);
        }
        // The picture is taken before DeleteContents removes the elements. A QImage keeps its own
        // hold on the pixels and stays valid after that.
        first = static_cast<CGS1DataBar*>(g_ElementList.FindByName("Bar1"))->GetSymbolImage();
        MessageRecorder quiet;
        ASSERT_TRUE(doc.DoSave(path));
        // The element list is global, so it has to be emptied before the file is opened, or the
        // old elements would be found in place of those read.
        doc.DeleteContents();
    }
    // The second round shows that "once" means once for each read: the state that holds back a
    // repeated warning must start afresh.
    for (int read = 0; read < 2; ++read) {
        CSignData doc;
        MessageRecorder messages;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        int warnings = 0;
        // The warning is recognised by its id or by its text, whichever way the message was
        // requested.
        for (const MessageRequest& m : messages.Messages())
            warnings += m.stringId == 63457 || m.text == LoadResString(63457);
        EXPECT_EQ(warnings, 1) << read;
        auto* b = dynamic_cast<CGS1DataBar*>(g_ElementList.FindByName("Bar1"));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetSymbolImage(), first);
        doc.DeleteContents();
    }
}

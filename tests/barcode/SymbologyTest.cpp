/*
 * Checks the linear symbologies at three depths: the settings a new object takes, the text and
 * check characters it derives from its data, and the bars it finally draws. The usual path is to
 * construct an object, assign its fields, call Rebuild and then read the derived members or the
 * bitmap. The drawn bars are held against two outside references, zbar reading the image back and
 * zint supplying module strings. The global preferences and the resolution are shared state that
 * feeds the result, so a test sets them before it builds the symbol they should affect.
 */
#include <gtest/gtest.h>

#include <zint.h>

#include <functional>
#include <memory>

#include "app/core/Preferences.h"
#include "barcode/Codabar.h"
#include "barcode/Code39.h"
#include "barcode/Code93.h"
#include "barcode/ITF14.h"
#include "barcode/Interleaved2of5.h"
#include "barcode/Msi.h"
#include "barcode/Plessey.h"
#include "barcode/Telepen.h"
#include "barcode/TelepenNumeric.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/TestSupport.h"

namespace {

using SymbologyTest = BarcodeTest;

// Lists the UTF-16 code units as numbers. Several symbologies keep raw code values in their
// strings, such as 12 for the C of Code 93, and these are often control characters that would be
// unreadable in a failed text comparison.
std::vector<int> Values(const QString& text)
{
    std::vector<int> out;
    for (const QChar c : text)
        out.push_back(c.unicode());
    return out;
}

// The check digit argument has three states: -1 leaves what the constructor chose, 0 turns it off
// and 1 turns it on. The constructor has already set up its sample data, so the assigned fields
// only show in the derived members after the Rebuild at the end. The caller owns the result.
template <class T> std::unique_ptr<T> MakeSymbology(const QString& data, int checkDigit = -1)
{
    auto b = std::make_unique<T>();
    if (checkDigit >= 0)
        b->m_checkDigit = checkDigit != 0;
    b->m_data = data;
    b->m_designValue = data;
    b->Rebuild();
    return b;
}

TEST_F(SymbologyTest, ConstructorsTakeTheirRowsDefaults)
{
    struct Row {
        // A factory rather than an object, so that construction happens inside the loop. It
        // returns a raw owning pointer, which the loop puts into a unique_ptr at once.
        std::function<CBarcode*()> make;
        int id;
        QString sample;
        bool checkDigit;
        QString style;
        int height;
    } rows[] = {
        {[] { return new CCode39; }, 0, "CODE39", true, "Standard", 127},
        {[] { return new CCode93; }, 2, "CODE93", true, "Standard", 127},
        {[] { return new CCodabar; }, 14, "A12345D", false, "Standard", 127},
        {[] { return new CInterleaved2of5; }, 3, "12345", true, "Standard", 127},
        {[] { return new CITF14; }, 29, "1234567890123", true, "ITF-14 100%", 320},
        {[] { return new CMsi; }, 20, "123456", false, "Standard", 127},
        {[] { return new CPlessey; }, 19, "123456", true, "Standard", 127},
        {[] { return new CTelepen; }, 21, "Telepen", true, "Standard", 127},
        {[] { return new CTelepenNumeric; }, 22, "123456", true, "Standard", 127},
    };
    for (const Row& r : rows) {
        std::unique_ptr<CBarcode> b(r.make());
        SCOPED_TRACE(r.sample.toStdString());
        EXPECT_EQ(b->GetSymbologyRow(), r.id);
        EXPECT_EQ(b->m_data, r.sample);
        EXPECT_EQ(b->m_designValue, r.sample);
        EXPECT_EQ(b->m_checkDigit, r.checkDigit);
        EXPECT_TRUE(b->m_showText);
        EXPECT_EQ(b->m_styleName, r.style);
        // Has to be an ASSERT, because the next line dereferences the pointer.
        ASSERT_NE(b->m_style, nullptr);
        EXPECT_EQ(b->m_style->name, r.style);
        EXPECT_EQ(b->m_barHeight, r.height);
        EXPECT_EQ(b->m_textAlign, 1);
        EXPECT_FALSE(b->IsInvalid());
        EXPECT_TRUE(b->GetBars().IsAllocated());
    }
}

TEST_F(SymbologyTest, PreferencesApplyOnlyToTheirSymbology)
{
    // Selects Code 39 by its table row, 0. The other settings belong to that row alone, which is
    // why Code 93, row 2, still comes out with its standard style and height further down. The
    // constructor reads the preferences, so they must be set before the object exists.
    g_BarcodeType = 0;
    g_BarcodeStyle = QStringLiteral("Low density");
    g_BarcodeHeight = 200;
    g_BarcodeCalcChecksum = 0;
    g_BarcodeShowHuman = 0;
    CCode39 code39;
    EXPECT_EQ(code39.m_styleName, "Low density");
    EXPECT_EQ(code39.m_style->xDimension, 0.02f);
    EXPECT_EQ(code39.m_barHeight, 200);
    EXPECT_FALSE(code39.m_checkDigit);
    EXPECT_FALSE(code39.m_showText);
    CCode93 code93;
    EXPECT_EQ(code93.m_styleName, "Standard");
    EXPECT_EQ(code93.m_barHeight, 127);

    // MSI never takes a check digit from the designer.
    g_BarcodeType = 20;
    g_BarcodeCalcChecksum = 1;
    CMsi msi;
    EXPECT_FALSE(msi.m_checkDigit);
}

TEST_F(SymbologyTest, UnsetPreferencesKeepTheSymbologysDefaults)
{
    // No row has the number -1, so this first object shows Codabar's own defaults, against which
    // the chosen one is compared.
    g_BarcodeType = -1;
    const CCodabar plain;
    // Codabar chosen in the preferences with its other settings left unset.
    g_BarcodeType = 14;
    g_BarcodeStyle.clear();
    g_BarcodeHeight = -1;
    // Here -1 means unset, not true: a plain conversion to bool would switch the check digit on,
    // and the expectation on m_checkDigit would catch it.
    g_BarcodeCalcChecksum = -1;
    g_BarcodeShowHuman = -1;
    const CCodabar chosen;
    EXPECT_EQ(chosen.m_barHeight, 127);
    EXPECT_EQ(chosen.m_styleName, plain.m_styleName);
    EXPECT_FALSE(chosen.m_checkDigit) << "Codabar has no check digit";
    EXPECT_TRUE(chosen.m_showText);
    EXPECT_FALSE(chosen.IsInvalid());
    EXPECT_FALSE(plain.IsInvalid());
    EXPECT_EQ(chosen.m_encoded, plain.m_encoded);
}

// The check character is the sum of the character values modulo 43. CODE39 gives 12+24+13+14+3+9 =
// 75, and 75 mod 43 = 32, which is W. AB gives 10+11 = 21, which is L. Empty data sums to 0 and so
// gets the character 0.
TEST_F(SymbologyTest, Code39CheckCharacterAndText)
{
    auto b = MakeSymbology<CCode39>("CODE39", 1);
    EXPECT_EQ(b->m_checkChars, "W");
    EXPECT_EQ(b->m_encoded, "*CODE39W*");
    EXPECT_EQ(b->m_humanReadable, "*CODE39W*");

    // A leading asterisk is dropped and the next one ends the data, so CD is neither encoded nor
    // counted in the check character.
    b = MakeSymbology<CCode39>("*AB*CD", 1);
    EXPECT_EQ(b->m_dataPart, "AB");
    EXPECT_EQ(b->m_checkChars, "L");
    EXPECT_EQ(b->m_encoded, "*ABL*");

    // With the flag off the check character is still computed and kept in m_checkChars; it is only
    // left out of the encoded text.
    b = MakeSymbology<CCode39>("CODE39", 0);
    EXPECT_EQ(b->m_encoded, "*CODE39*");
    EXPECT_EQ(b->m_checkChars, "W");

    b = MakeSymbology<CCode39>("", 1);
    EXPECT_FALSE(b->IsInvalid());
    EXPECT_EQ(b->m_encoded, "*0*");

    b = MakeSymbology<CCode39>("code39", 1);
    EXPECT_TRUE(b->IsInvalid());
}

// Two check values, both modulo 47, with weights rising from the right. For CODE93 the first is
// 3*1+9*2+14*3+13*4+24*5+12*6 = 307, giving 25. The second also covers the first,
// 25*1+3*2+9*3+14*4+13*5+24*6+12*7 = 407, giving 31.
TEST_F(SymbologyTest, Code93CheckValues)
{
    auto b = MakeSymbology<CCode93>("CODE93");
    EXPECT_EQ(Values(b->m_encoded), (std::vector<int>{12, 24, 13, 14, 9, 3, 25, 31}));
    EXPECT_EQ(Values(b->m_checkChars), (std::vector<int>{25, 31}));
    EXPECT_EQ(b->m_humanReadable, "*CODE93*");

    // Twenty letters are long enough to make the second check value's weights start again at 1
    // after 15. Without that wrap it would come out as 12 instead of 15; the first value, whose
    // weights run up to 20, does not wrap here.
    b = MakeSymbology<CCode93>("ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(Values(b->m_checkChars), (std::vector<int>{46, 15}));

    b = MakeSymbology<CCode93>("code93");
    EXPECT_FALSE(b->IsInvalid());
    EXPECT_EQ(b->m_humanReadable, "*CODE93*");

    EXPECT_TRUE(MakeSymbology<CCode93>("50%")->IsInvalid());
}

// The check digit weights the digits 3, 1, 3 and so on from the right: 12345 gives 15+4+9+2+3 =
// 33, so 7 fills it up to 40. Digits are encoded in pairs, so an odd count, taken after the check
// digit is added, gets a leading zero. 1234 becomes 12348 and then 012348, while the readable text
// leaves the zero out.
TEST_F(SymbologyTest, Interleaved2of5PaddingAndCheckDigit)
{
    struct Case {
        QString data;
        bool check;
        QString encoded;
        QString shown;
    } cases[] = {
        {"12345", true, "123457", "123457"},
        {"12345", false, "012345", "12345"},
        {"1234", true, "012348", "12348"},
        {"1234", false, "1234", "1234"},
        {"12 3\t4\r5", true, "123457", "123457"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        auto b = MakeSymbology<CInterleaved2of5>(c.data, c.check);
        EXPECT_EQ(b->m_encoded, c.encoded);
        EXPECT_EQ(b->m_humanReadable, c.shown);
    }
    EXPECT_TRUE(MakeSymbology<CInterleaved2of5>("12A4")->IsInvalid());
}

// Thirteen digits get a check digit: the weighted sum of 1234567890123 is 109, so 1 fills it up to
// 110.
TEST_F(SymbologyTest, Itf14LengthAndCheckDigit)
{
    auto b = MakeSymbology<CITF14>("1234567890123");
    EXPECT_EQ(b->m_checkChars, "1");
    EXPECT_EQ(b->m_humanReadable, "12345678901231");

    // A fourteenth digit is taken as a check digit and dropped from m_data, then computed afresh.
    // The wrong 9 given here therefore comes out as 1.
    b = MakeSymbology<CITF14>("12345678901239");
    EXPECT_EQ(b->m_data, "1234567890123");
    EXPECT_EQ(b->m_humanReadable, "12345678901231");

    EXPECT_TRUE(MakeSymbology<CITF14>("123456789012")->IsInvalid());
    EXPECT_TRUE(MakeSymbology<CITF14>("123456789012345")->IsInvalid());
}

TEST_F(SymbologyTest, Itf14DrawsABearerFrame)
{
    auto b = MakeSymbology<CITF14>("1234567890123");
    const int narrow = b->m_moduleWidths[kNarrowBar];
    EXPECT_EQ(narrow, 8);
    // In dots, with a narrow width of 8: 96 is twelve narrow widths and 16 is two. The side zone
    // includes the frame, so the pixels checked below are 16 black and then 80 white before the
    // first bar at 96.
    EXPECT_EQ(b->m_quietZones, (std::vector<quint16>{96, 96, 16, 16}));
    const QImage& img = b->GetSymbolImage();
    const int mid = img.height() / 2;
    // Frame, then twelve narrow widths of white, then the first bar.
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(qGray(img.pixel(x, mid)), 0) << x;
    for (int x = 16; x < 96; ++x)
        EXPECT_EQ(qGray(img.pixel(x, mid)), 255) << x;
    EXPECT_EQ(qGray(img.pixel(96, mid)), 0);
    // Steps of 7 dots are smaller than the narrow width of 8, so a gap of even one narrow width in
    // the top or bottom edge would be hit.
    for (int x = 0; x < img.width(); x += 7) {
        EXPECT_EQ(qGray(img.pixel(x, 0)), 0);
        EXPECT_EQ(qGray(img.pixel(x, img.height() - 1)), 0);
    }
}

// The check is shown as two hexadecimal digits, and a leading zero is kept, as in 0D. Letters A to
// F are data here; lower case is accepted and shown as capitals.
TEST_F(SymbologyTest, PlesseyCrc)
{
    auto b = MakeSymbology<CPlessey>("123456");
    EXPECT_EQ(b->m_checkChars, "E0");
    EXPECT_EQ(b->m_humanReadable, "123456E0");
    EXPECT_EQ(MakeSymbology<CPlessey>("01234")->m_checkChars, "0D");
    EXPECT_EQ(MakeSymbology<CPlessey>("ab")->m_humanReadable.left(2), "AB");
    EXPECT_TRUE(MakeSymbology<CPlessey>("12G")->IsInvalid());
}

// The check value is 127 minus the sum of the character codes modulo 127. Telepen sums to 717,
// which leaves 82, and 127-82 = 45.
TEST_F(SymbologyTest, TelepenCheckValues)
{
    auto b = MakeSymbology<CTelepen>("Telepen");
    EXPECT_EQ(Values(b->m_checkChars), std::vector<int>{45});
    // A remainder of 0 must give 0, not 127. The check string then holds one NUL character, so it
    // is tested by its code and not as text.
    EXPECT_EQ(MakeSymbology<CTelepen>("")->m_checkChars.at(0).unicode(), 0);
    // Control characters and escapes are encoded, and shown as spaces.
    b = MakeSymbology<CTelepen>("A%H01B");
    EXPECT_EQ(Values(b->m_dataPart), (std::vector<int>{65, 1, 66}));
    EXPECT_EQ(b->m_humanReadable, "A B");
    EXPECT_EQ(b->m_data, "A%H01B");
}

// A pair of digits becomes its number plus 27, so 12, 34 and 56 give 39, 61 and 83. Their sum 183
// leaves 56 modulo 127, and the check value is 127-56 = 71. The start and stop characters stay out
// of the sum. A digit followed by X becomes the digit plus 17, so 1X gives 18 and the check value
// 109.
TEST_F(SymbologyTest, TelepenNumericPairs)
{
    auto b = MakeSymbology<CTelepenNumeric>("123456");
    EXPECT_EQ(Values(b->m_encoded), (std::vector<int>{'_', 39, 61, 83, 71, 'z'}));
    EXPECT_EQ(b->m_humanReadable, "123456");
    EXPECT_EQ(Values(MakeSymbology<CTelepenNumeric>("1X")->m_encoded), (std::vector<int> { '_', 18, 109, 'z' }));
    EXPECT_TRUE(MakeSymbology<CTelepenNumeric>("123")->IsInvalid());
    EXPECT_TRUE(MakeSymbology<CTelepenNumeric>("12X4")->IsInvalid());
    // A digit with a partner that is neither a digit nor 'X' cannot be encoded:
    // it is refused, not shown and silently left out of the symbol.
    EXPECT_TRUE(MakeSymbology<CTelepenNumeric>("1A")->IsInvalid());
    EXPECT_TRUE(MakeSymbology<CTelepenNumeric>("12A3")->IsInvalid());
    // After DLE every character is taken as it is.
    b = MakeSymbology<CTelepenNumeric>("12%H10ab");
    EXPECT_FALSE(b->IsInvalid());
    // Start, the pair 12, DLE, a, b, the check value and stop make seven. The two letters count
    // singly because pairing ends at DLE.
    EXPECT_EQ(Values(b->m_encoded).size(), 7u);
    EXPECT_EQ(b->m_humanReadable.right(2), "ab");
}

TEST_F(SymbologyTest, CodabarUpperCasesAndUsesWideGaps)
{
    auto b = MakeSymbology<CCodabar>("a12345d");
    EXPECT_FALSE(b->IsInvalid());
    EXPECT_EQ(b->m_humanReadable, "A12345D");
    // Seven characters of eight elements each: four bars, the three spaces between them and the
    // gap that follows. The last character has its gap too, so index 7 of each group of eight can
    // be tested without a special case.
    ASSERT_EQ(b->m_pattern.size(), 7u * 8);
    for (size_t i = 7; i < b->m_pattern.size(); i += 8)
        EXPECT_EQ(b->m_pattern[i], kWideSpace);
    EXPECT_TRUE(MakeSymbology<CCodabar>("A12E5D")->IsInvalid());
}

TEST_F(SymbologyTest, MsiNeverEncodesACheckDigit)
{
    CMsi msi;
    msi.MakeCurrent();
    EXPECT_FALSE(msi.m_checkDigit);
    EXPECT_EQ(msi.m_humanReadable, "123456");
    EXPECT_EQ(Values(msi.m_encoded), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // The check characters are computed although none is encoded, so a filled m_checkChars does
    // not mean that the symbol contains them.
    EXPECT_EQ(msi.m_checkChars.size(), 2);
    EXPECT_TRUE(MakeSymbology<CMsi>("12A")->IsInvalid());
}

// The bars, read back by a decoder that this project did not write.
TEST_F(SymbologyTest, ZbarReadsTheSymbols)
{
    struct Case {
        std::function<CBarcode*()> make;
        QString data;
        int check;
        // What zbar reports need not equal the data. A Code 39 or Interleaved 2 of 5 check
        // character comes back as ordinary data, whereas the two of Code 93 are not returned.
        // ITF-14 is read as plain Interleaved 2 of 5, check digit included.
        QString decoded;
        QString type;
    } cases[] = {
        {[] { return new CCode39; }, "CODE39", 0, "CODE39", "CODE-39"},
        {[] { return new CCode39; }, "CODE39", 1, "CODE39W", "CODE-39"},
        {[] { return new CCode39; }, "A-1. $/+%", 0, "A-1. $/+%", "CODE-39"},
        {[] { return new CCode93; }, "CODE93", -1, "CODE93", "CODE-93"},
        {[] { return new CCode93; }, "ABCDEFGHIJKLMNOPQRST", -1, "ABCDEFGHIJKLMNOPQRST", "CODE-93"},
        {[] { return new CCode93; }, "-. $/+09XYZ", -1, "-. $/+09XYZ", "CODE-93"},
        {[] { return new CCodabar; }, "A12345D", -1, "A12345D", "Codabar"},
        {[] { return new CCodabar; }, "B-$:/.+C", -1, "B-$:/.+C", "Codabar"},
        {[] { return new CInterleaved2of5; }, "123456", 0, "123456", "I2/5"},
        {[] { return new CInterleaved2of5; }, "12345", 1, "123457", "I2/5"},
        {[] { return new CInterleaved2of5; }, "9876543210", 0, "9876543210", "I2/5"},
        {[] { return new CITF14; }, "1234567890123", -1, "12345678901231", "I2/5"},
    };
    // Element widths are whole dots, so each resolution rounds them differently and the symbols
    // have to stay readable at both.
    for (int dpi : {203, 300}) {
        SetResolution(dpi);
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 at %2 dpi").arg(c.data).arg(dpi).toStdString());
            std::unique_ptr<CBarcode> b(c.make());
            if (c.check >= 0)
                b->m_checkDigit = c.check != 0;
            b->m_data = c.data;
            b->Rebuild();
            ASSERT_FALSE(b->IsInvalid());
            QString type;
            EXPECT_EQ(DecodeWithZbar(b->GetSymbolImage(), &type), c.decoded);
            EXPECT_EQ(type, c.type);
        }
    }
}

TEST_F(SymbologyTest, RotatedSymbolsStillRead)
{
    for (int rotation : {90, 180, 270}) {
        CCode39 b;
        b.m_rotation = rotation;
        b.m_checkDigit = false;
        b.Rebuild();
        QImage img = b.GetSymbolImage();
        // A quarter turn stands the wide symbol upright, while a half turn leaves it wider than
        // high.
        EXPECT_EQ(img.width() < img.height(), rotation != 180);
        // Turning the image back by the same angle must restore a readable symbol, so a wrong
        // angle or a clipped edge in the drawing shows up in the decoded text.
        img = img.transformed(QTransform().rotate(-rotation));
        EXPECT_EQ(DecodeWithZbar(img), "CODE39") << rotation;
    }
}

// Symbologies that the reader does not know are compared, module for module,
// with an encoder that this project did not write (and the others too, at the
// encoder's own ratio).
TEST_F(SymbologyTest, ModulesMatchAnIndependentEncoder)
{
    struct Case {
        std::function<CBarcode*()> make;
        QString data;
        // Wide to narrow width in percent: at 300 a wide element is three modules, at 200 two. It
        // has to be the ratio zint draws with, or the strings differ even when the wide and narrow
        // pattern is right.
        int ratio;
        int kind;
        int zintSymbology;
    } cases[] = {
        {[] { return new CTelepen; }, "Telepen", 300, kStyleTwoWidth, BARCODE_TELEPEN},
        {[] { return new CTelepen; }, "AZaz09 !~", 300, kStyleTwoWidth, BARCODE_TELEPEN},
        {[] { return new CTelepen; }, "&.>_`{|}", 300, kStyleTwoWidth, BARCODE_TELEPEN},
        {[] { return new CTelepenNumeric; }, "123456", 300, kStyleTwoWidth, BARCODE_TELEPEN_NUM},
        {[] { return new CTelepenNumeric; }, "0099", 300, kStyleTwoWidth, BARCODE_TELEPEN_NUM},
        {[] { return new CTelepenNumeric; }, "1X", 300, kStyleTwoWidth, BARCODE_TELEPEN_NUM},
        {[] { return new CMsi; }, "123456", 200, kStyleTwoWidth, BARCODE_MSI_PLESSEY},
        {[] { return new CMsi; }, "9081726354", 200, kStyleTwoWidth, BARCODE_MSI_PLESSEY},
        {[] { return new CCode39; }, "CODE39", 200, kStyleTwoWidth, BARCODE_CODE39},
        {[] { return new CInterleaved2of5; }, "123456", 300, kStyleTwoWidth, BARCODE_C25INTER},
        {[] { return new CCode93; }, "CODE93", 300, kStyleModule, BARCODE_CODE93},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        std::unique_ptr<CBarcode> b(c.make());
        // These two add a check character by default, and the encoder's symbol for the bare data
        // has none. Both sides must encode the same characters.
        if (c.zintSymbology == BARCODE_CODE39 || c.zintSymbology == BARCODE_C25INTER)
            b->m_checkDigit = false;
        b->m_data = c.data;
        // The new data has not been through Rebuild at this point, so validity can only be judged
        // after this call.
        QString ours = ModulesAtOneDot(*b, c.ratio, c.kind);
        ASSERT_FALSE(b->IsInvalid());
        QString theirs = ZintModules(c.zintSymbology, c.data.toLatin1());
        // An empty string means that the encoder delivered nothing, which must fail here and not
        // go on to the comparison.
        ASSERT_FALSE(theirs.isEmpty());
        // Trailing light modules are quiet zone, not symbol.
        for (QString* modules : {&ours, &theirs})
            while (modules->endsWith(QLatin1Char('0')))
                modules->chop(1);
        EXPECT_EQ(ours, theirs);
    }
}

// Plessey ends with a termination bar twice the wide width; everything before
// it is the encoder's symbol.
TEST_F(SymbologyTest, PlesseyMatchesAnIndependentEncoderUpToItsTerminationBar)
{
    for (const QString& data : {QStringLiteral("123456"), QStringLiteral("01234ABCDEF")}) {
        SCOPED_TRACE(data.toStdString());
        CPlessey b;
        b.m_data = data;
        const QString ours = ModulesAtOneDot(b, 300);
        const QString theirs = ZintModules(BARCODE_PLESSEY, data.toLatin1());
        // The encoder's ending opens with a bar of three modules where ours has six, and the
        // remaining sixteen modules are the same. The expected string is therefore the encoder's
        // symbol with this ending cut off and the longer one put on. Checking the ending first
        // makes sure that the cut falls in the right place.
        const QString stop = QStringLiteral("1110001000101110111");
        ASSERT_TRUE(theirs.endsWith(stop));
        EXPECT_EQ(ours, theirs.left(theirs.size() - stop.size()) + QStringLiteral("1111110001000101110111"));
    }
}

// Invalid data still yields a bitmap, 1.5 by 0.5 inches: at 203 dpi that is 304 by 101 dots after
// integer division. The bar rectangle is in tenths of a millimetre, 254 to the inch, so 304 dots
// become 380 and 101 become 126.
TEST_F(SymbologyTest, UnencodableDataShowsThePlaceholder)
{
    auto b = MakeSymbology<CCode39>("abc");
    EXPECT_TRUE(b->IsInvalid());
    const QImage& img = b->GetSymbolImage();
    EXPECT_EQ(img.width(), 3 * 203 / 2);
    EXPECT_EQ(img.height(), 101);
    EXPECT_EQ(img.format(), QImage::Format_Mono);
    // The frame is inset by one dot: (1, 1) is black while the outermost corner (0, 0) stays
    // white.
    EXPECT_EQ(qGray(img.pixel(1, 1)), 0);
    EXPECT_EQ(qGray(img.pixel(img.width() / 2, 1)), 0);
    EXPECT_EQ(qGray(img.pixel(0, 0)), 255);
    // The message sits centred below the middle line, inside the frame.
    int ink = 0;
    // The margin of three dots keeps the frame out of the count. The threshold only proves that
    // something was drawn there, not what it says.
    for (int y = img.height() / 2; y < img.height() - 3; ++y)
        for (int x = 3; x < img.width() - 3; ++x)
            ink += qGray(img.pixel(x, y)) == 0;
    EXPECT_GT(ink, 30);
    EXPECT_TRUE(b->GetTextRun(0).m_text.isEmpty());
    EXPECT_TRUE(b->m_textRect.IsRectEmpty());
    EXPECT_EQ(b->m_data, "abc");
    EXPECT_EQ(b->m_barRect, CRect(0, 0, 380, 126));
}

} // namespace

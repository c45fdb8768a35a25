#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/core/Quorvane.h"
#include "printing/Printer.h"
#include "printing/PrinterFont.h"
#include "tests/common/TestSupport.h"

namespace
{

QString WriteFontList(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = dir.filePath(QStringLiteral("Fonts.def"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

} // namespace

TEST(PrinterFont, BuiltinTableHasTheNineFontsInOrder)
{
    const auto& fonts = BuiltinPrinterFonts();
    ASSERT_EQ(fonts.size(), 9u);
    const char* names[] = { "A :   5 x 9", "B :  7 x 11", "C : 10 x 18", "D : 10 x 18", "E : OCR-B", "F : 13 x 26",
        "G : 40 x 60", "H : OCR-A", "0 : CG Triumvirate" };
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(fonts[i].name, QString::fromLatin1(names[i]));
        EXPECT_FALSE(fonts[i].fontFile);
        EXPECT_TRUE(fonts[i].listed);
        EXPECT_EQ(fonts[i].screenFont.lfOutPrecision, 3);
        EXPECT_EQ(fonts[i].screenFont.lfClipPrecision, 2);
        EXPECT_EQ(fonts[i].screenFont.lfQuality, 1);
    }
    const tagPRINTERFONT& a = fonts[0];
    EXPECT_FALSE(a.scalable);
    EXPECT_EQ(a.SizeText(0, 1), QStringLiteral("6.5"));
    EXPECT_EQ(a.SizeText(2, 9), QStringLiteral("11"));
    EXPECT_TRUE(a.SizeText(0, 10).isEmpty());
    EXPECT_EQ(a.sizeNumbers[9], 10);
    EXPECT_EQ(a.sizeNumbers[10], 0);
    EXPECT_EQ(a.zplNames[9], QStringLiteral("A"));
    EXPECT_EQ(a.screenFont.lfFaceName, QStringLiteral("brnzbra"));
    EXPECT_EQ(a.screenFont.lfPitchAndFamily, 2);

    const tagPRINTERFONT& e = fonts[4];
    EXPECT_DOUBLE_EQ(e.widthFactors[0], 1.18);
    EXPECT_EQ(e.cellWidth[2], 40);
    EXPECT_EQ(e.cellHeight[2], 84);
    EXPECT_EQ(e.SizeText(2, 3), QStringLiteral("39.5"));
    EXPECT_DOUBLE_EQ(fonts[7].widthFactors[0], 1.08);
    EXPECT_EQ(fonts[3].screenFont.lfFaceName, fonts[2].screenFont.lfFaceName);

    const tagPRINTERFONT& zero = fonts[8];
    EXPECT_TRUE(zero.scalable);
    EXPECT_DOUBLE_EQ(zero.scaleFactor, 1.2);
    EXPECT_EQ(zero.SizeText(1, 24), QStringLiteral("432"));
    EXPECT_EQ(zero.zplNames[0], QStringLiteral("0"));
    EXPECT_TRUE(zero.zplNames[1].isEmpty());
    EXPECT_EQ(zero.minSizes, (std::array<int, 3> { 5, 3, 2 }));
    EXPECT_EQ(zero.maxSizes, (std::array<int, 3> { 450, 300, 150 }));
    EXPECT_EQ(zero.screenFont.lfWeight, 700);
    EXPECT_EQ(zero.screenFont.lfPitchAndFamily, 34);
}

TEST(PrinterFont, EveryBuiltinScreenFaceIsInstalled)
{
    EXPECT_EQ(CountInstalledBuiltinFaces(), 9);
}

TEST(PrinterFont, FontListLines)
{
    QTemporaryDir dir;
    const QString path = WriteFontList(dir,
        "MyFont,0,8,E:MYFONT,Q\r\n" // not installed: extra font only
        "Liberation Sans,0,8,E:LIBS.FNT,Q\r\n" // bitmap list font
        "Liberation Serif,1,,E:SERIF.TTF,T,,,Serif Print,700,16777217\r\n"
        "too,few,commas,here\r\n"
        "Liberation Mono,1,,E:MONO.TTF,M,.TTF,0.8\r\n");
    std::vector<tagPRINTERFONT> fonts;
    std::vector<tagEXTRAFONT> extra;
    ReadFontList(path, 203, fonts, extra);

    ASSERT_EQ(extra.size(), 4u);
    EXPECT_EQ(extra[0].name, QStringLiteral("MyFont"));
    EXPECT_EQ(extra[0].displayName, QStringLiteral("MyFont"));
    EXPECT_EQ(extra[2].displayName, QStringLiteral("Serif Print"));
    EXPECT_DOUBLE_EQ(extra[2].scaleFactor, 1.0); // an empty column keeps the default
    EXPECT_EQ(extra[2].weight, 700);
    EXPECT_EQ(extra[3].extension, QStringLiteral(".TTF"));
    EXPECT_DOUBLE_EQ(extra[3].scaleFactor, 0.8);

    ASSERT_EQ(fonts.size(), 3u);
    const tagPRINTERFONT& bitmap = fonts[0];
    EXPECT_TRUE(bitmap.fontFile);
    EXPECT_FALSE(bitmap.scalable);
    EXPECT_EQ(bitmap.SizeText(0, 0), QStringLiteral("8.00"));
    EXPECT_EQ(bitmap.SizeText(2, 9), QStringLiteral("80.00"));
    EXPECT_TRUE(bitmap.SizeText(0, 10).isEmpty());
    EXPECT_EQ(bitmap.sizeNumbers[0], 1);
    EXPECT_EQ(bitmap.sizeNumbers[9], 10);
    EXPECT_EQ(bitmap.zplNames[4], QStringLiteral("Q"));
    EXPECT_EQ(bitmap.cellHeight[0], 23);
    EXPECT_EQ(bitmap.cellWidth[0], 0);

    const tagPRINTERFONT& serif = fonts[1];
    EXPECT_EQ(serif.name, QStringLiteral("Serif Print"));
    EXPECT_TRUE(serif.scalable);
    EXPECT_EQ(serif.SizeText(0, 0), QStringLiteral("4"));
    EXPECT_EQ(serif.zplNames[0], QStringLiteral("T"));
    EXPECT_EQ(serif.minSizes[1], 6);
    EXPECT_EQ(serif.maxSizes[2], 240);
    EXPECT_EQ(serif.screenFont.lfFaceName, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(serif.screenFont.lfWeight, 700);
    EXPECT_EQ(serif.screenFont.lfItalic, 1);
    EXPECT_EQ(serif.screenFont.lfCharSet, 1);
    EXPECT_DOUBLE_EQ(fonts[2].scaleFactor, 0.8);
}

TEST(PrinterFont, LinesWithSizesNoTextCanBeMeasuredWithAreLeftOut)
{
    // Found by fuzzing: a point size beyond the range of an int.
    std::vector<tagPRINTERFONT> fonts;
    std::vector<tagEXTRAFONT> extra;
    ReadFontList(TestDataPath(QStringLiteral("damaged/fonts-def-size.def")), 203, fonts, extra);
    EXPECT_TRUE(fonts.empty());

    QTemporaryDir dir;
    const QString path = WriteFontList(dir,
        "Liberation Sans,0,nan,E:LIBS.FNT,Q\r\n"
        "Liberation Sans,0,1e300,E:LIBS.FNT,Q\r\n"
        "Liberation Sans,0,-8,E:LIBS.FNT,Q\r\n"
        "Liberation Sans,1,,E:LIBS.TTF,S,,inf\r\n"
        "Liberation Sans,1,,E:LIBS.TTF,S,,0\r\n"
        "Liberation Sans,1,,E:LIBS.TTF,S,,1e9\r\n"
        "Liberation Serif,0,8,E:SERIF.FNT,T,,2.5\r\n");
    fonts.clear();
    extra.clear();
    ReadFontList(path, 203, fonts, extra);
    ASSERT_EQ(extra.size(), 1u);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].name, QStringLiteral("Liberation Serif"));
    EXPECT_DOUBLE_EQ(fonts[0].scaleFactor, 2.5);
}

TEST(PrinterFont, MissingFontListAddsNothing)
{
    std::vector<tagPRINTERFONT> fonts;
    std::vector<tagEXTRAFONT> extra;
    ReadFontList(QStringLiteral("/nonexistent/Fonts.def"), 203, fonts, extra);
    EXPECT_TRUE(fonts.empty());
    EXPECT_TRUE(extra.empty());
}

TEST(PrinterFont, PrinterLoadsBuiltinAndShippedListFonts)
{
    ASSERT_TRUE(CQuorvane::InstallDataFiles());
    CPrinter printer;
    EXPECT_EQ(printer.LoadFonts(), 9);
    ASSERT_GE(printer.GetPrinterFonts().size(), 9u);
    EXPECT_EQ(printer.GetPrinterFonts()[8].name, QStringLiteral("0 : CG Triumvirate"));
    EXPECT_FALSE(printer.GetExtraFonts().empty());
    // Loading again starts over instead of appending twice.
    const size_t count = printer.GetPrinterFonts().size();
    printer.LoadFonts();
    EXPECT_EQ(printer.GetPrinterFonts().size(), count);
}

TEST(PrinterFont, SizeIndexAndSizeCombos)
{
    const tagPRINTERFONT& a = BuiltinPrinterFonts()[0];
    struct Case {
        int value;
        int index;
    } cases[] = { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 5, 4 }, { 10, 9 }, { 99, 9 } };
    for (const Case& c : cases)
        EXPECT_EQ(GetFontSizeIndex(a, c.value), c.index) << c.value;

    bool enabled = false;
    const QStringList items = FontSizeComboItems(&a, 0, &enabled);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(items, QStringList({ "1", "2", "3", "4", "5", "6", "7", "8", "9", "10" }));
    EXPECT_EQ(FontSizeComboItems(&BuiltinPrinterFonts()[8], 0, &enabled), QStringList { "1" });
    EXPECT_FALSE(enabled);
    EXPECT_EQ(FontSizeComboItems(nullptr, 0, &enabled), QStringList { "1" });
    EXPECT_FALSE(enabled);
}

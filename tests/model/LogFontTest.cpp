/*
 * Checks how CLogFont turns a printer font or a Windows face into a height, a table of widths and
 * a record that reads back the same. The fixture lends its own model to g_Printer, so a test
 * changes a font flag or the font set and sees the effect on the next call. Heights are in tenths
 * of a millimetre, widths in hundredths. Measures pass through the global g_FontMetricsCache,
 * which several tests clear before they count its entries.
 */
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "model/LogFont.h"
#include "platform/Archive.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"

namespace
{

// A printer model with every built-in font, at the 203 dpi font set.
class LogFontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_model.resolution = 203;
        m_model.fontSet = 0;
        for (int& flag : m_model.fontFlags)
            flag = 1;
        // The printer keeps this pointer and reads the model through it, so later changes to
        // m_model count without another SetModel.
        g_Printer.SetModel(&m_model);
        ResetFontPreferences();
    }
    void TearDown() override
    {
        // The model dies with the fixture, so the global printer must let go of it here.
        g_Printer.SetModel(nullptr);
        ResetFontPreferences();
    }

    // A positive height is the height of the cell, a negative one that of the em. The fixed
    // precision and pitch values turn up again as 04 and 22 (hex) in the Windows record test.
    static LOGFONT Windows(const QString& face, int height, int weight = 400)
    {
        LOGFONT lf;
        lf.lfFaceName = face;
        lf.lfHeight = height;
        lf.lfWeight = weight;
        lf.lfOutPrecision = 4;
        lf.lfPitchAndFamily = 34;
        return lf;
    }

    tagPRINTERDATA m_model;
};

} // namespace

TEST_F(LogFontTest, DefaultFontIsTheScalablePrinterFontAtTwelvePoints)
{
    CLogFont font;
    ASSERT_TRUE(font.IsPrinterFont());
    EXPECT_EQ(font.m_printerFont->name, QStringLiteral("0 : CG Triumvirate"));
    // A scalable font holds size and width in tenths of a point, so 120 is 12 points. A bitmap
    // font holds indexes into its size list in the same two fields, and the list is empty here.
    EXPECT_EQ(font.m_size, 120);
    EXPECT_EQ(font.m_widthIndex, 120);
    EXPECT_EQ(font.m_logFont.lfHeight, 51);
    EXPECT_EQ(font.m_logFont.lfFaceName, QStringLiteral("brnzbr0"));
    EXPECT_TRUE(font.m_sizeList.empty());
    EXPECT_EQ(font.FormatPointSize(), QStringLiteral("12"));
    EXPECT_GT(font.m_textMetric.tmHeight, 0);
    EXPECT_GT(font.m_widths['W'], font.m_widths['i']);
}

TEST_F(LogFontTest, BitmapSizeListSnapsToNearestTieToLarger)
{
    CLogFont font;
    // A width index of -1 takes the size index, so both are 1 afterwards.
    font.SetPrinterFont(QStringLiteral("A :   5 x 9"), 1, -1);
    // 3, 6.5, 9.5 ... 32 points at height factor 1.0.
    ASSERT_EQ(font.m_sizeList.size(), 10u);
    // A point is 254 / 72 tenths of a millimetre: 3 points are 10.58, rounded to 11, and 6.5
    // points are 22.93, rounded to 23.
    EXPECT_EQ(font.m_sizeList[0], 11);
    EXPECT_EQ(font.m_sizeList[1], 23);
    EXPECT_EQ(font.m_sizeList[9], 113);
    EXPECT_EQ(font.m_logFont.lfHeight, 23);
    EXPECT_EQ(font.m_widthIndex, 1);

    // Between 11 and 23 the middle is 17: 16 is nearer to 11, while 17 is 6 away from both and
    // goes to the larger. Heights outside the list take its first or last entry.
    struct Case {
        int height;
        int index;
        int snapped;
    } cases[] = { { 5, 0, 11 }, { 11, 0, 11 }, { 16, 0, 11 }, { 17, 1, 23 }, { 18, 1, 23 }, { 112, 9, 113 },
        { 500, 9, 113 } };
    for (const Case& c : cases) {
        int out = 0;
        EXPECT_EQ(font.SnapHeight(c.height, &out), c.index) << c.height;
        EXPECT_EQ(out, c.snapped) << c.height;
    }
    EXPECT_EQ(font.SetHeight(17, true), 23);
    EXPECT_EQ(font.m_size, 1);
    EXPECT_EQ(font.m_widthIndex, 1);
}

TEST_F(LogFontTest, ScalableSnapsToHalfPointsWithinItsLimits)
{
    CLogFont font; // "0 : CG Triumvirate", 5 to 450 points at font set 0
    int out = 0;
    // For a scalable font SnapHeight returns tenths of a point, not an index, and still gives the
    // snapped height through the pointer.
    EXPECT_EQ(font.SnapHeight(51, &out), 120);
    EXPECT_EQ(out, 51);
    EXPECT_EQ(font.SnapHeight(1, &out), 50); // below 5 points
    EXPECT_EQ(font.SnapHeight(100000, &out), 4500);
    // The limits are looked up at each call: the same font now stops at 150 points instead of 450.
    m_model.fontSet = 2;
    EXPECT_EQ(font.SnapHeight(100000, &out), 1500);
}

TEST_F(LogFontTest, FormatPointSizeRoundsToHalfPoints)
{
    CLogFont font;
    font.SetPrinterFont(QStringLiteral("A :   5 x 9"), 0, -1);
    // Heights 43, 44 and 45 at factor 1.0 are 12.19, 12.47 and 12.76 points;
    // the half shows in the operator's form.
    for (const auto& [locale, half] :
        { std::pair { QLocale::c(), "12.5" }, std::pair { QLocale(QLocale::German, QLocale::Germany), "12,5" } }) {
        const ScopedNumberLocale shown(locale);
        // 12.19 is nearer to 12 than to 12.5. In the last case 12.76 is 0.26 from 12.5 and 0.24
        // from 13, so it goes up.
        EXPECT_EQ(font.FormatPointSize(43), QStringLiteral("12"));
        EXPECT_EQ(font.FormatPointSize(44), QLatin1String(half));
        EXPECT_EQ(font.FormatPointSize(45), QStringLiteral("13"));
    }
}

TEST_F(LogFontTest, RotationValues)
{
    CLogFont font;
    // The font stores the opposite turn in tenths of a degree, brought into 0 to 3599: 90 becomes
    // (360 - 90) * 10 = 2700, and -90 is the same as 270, so 900. Whole turns store 0. GetRotation
    // undoes this.
    struct Case {
        int degrees;
        int stored;
    } cases[] = { { 90, 2700 }, { 180, 1800 }, { 270, 900 }, { 0, 0 }, { 360, 0 }, { 720, 0 }, { -90, 900 } };
    for (const Case& c : cases) {
        font.SetRotation(c.degrees);
        EXPECT_EQ(font.m_logFont.lfEscapement, c.stored) << c.degrees;
        EXPECT_EQ(font.m_logFont.lfOrientation, c.stored) << c.degrees;
    }
    font.SetRotation(90);
    EXPECT_EQ(font.GetRotation(), 90);
}

TEST_F(LogFontTest, PrinterFontRecordRoundTrip)
{
    CLogFont font;
    font.SetPrinterFont(QStringLiteral("E : OCR-B"), 2, 4);
    font.SetRotation(270);
    CArchive out;
    font.Serialize(out);
    // The record is a zero for a printer font, the name behind its length byte (9), then size
    // index 2, width index 4 and the rotation as 270 degrees (0e 01), not as the stored 900.
    EXPECT_EQ(Hex(out.Buffer()),
        QStringLiteral("00 00 00 00 09 45 20 3a 20 4f 43 52 2d 42 02 00 00 00 04 00 00 00 0e 01 00 00"));

    CArchive in(out.Buffer());
    CLogFont back;
    back.Serialize(in);
    // The record holds only the name, so reading must find the same font entry again through the
    // printer.
    EXPECT_EQ(back.m_printerFont, font.m_printerFont);
    EXPECT_EQ(back.m_size, 2);
    EXPECT_EQ(back.m_widthIndex, 4);
    EXPECT_EQ(back.m_logFont.lfOrientation, 900);
    EXPECT_EQ(back.m_logFont.lfHeight, font.m_logFont.lfHeight);
}

TEST_F(LogFontTest, WindowsFontRecordRoundTrip)
{
    CLogFont font;
    LOGFONT lf = Windows(QStringLiteral("Arial"), -51, 700);
    lf.lfItalic = 1;
    font.SetLogFont(&lf);
    EXPECT_FALSE(font.IsPrinterFont());
    CArchive out;
    font.Serialize(out);
    // After the leading 1 come height -51 (cd ff ff ff), three zero numbers, weight 700 (bc 02)
    // and single bytes beginning with the italic flag; the face name follows its length byte.
    EXPECT_EQ(Hex(out.Buffer()),
        QStringLiteral("01 00 00 00 cd ff ff ff 00 00 00 00 00 00 00 00 00 00 00 00 bc 02 00 00 "
                       "01 00 00 00 04 00 00 22 05 41 72 69 61 6c"));
    CArchive in(out.Buffer());
    CLogFont back;
    back.Serialize(in);
    EXPECT_FALSE(back.IsPrinterFont());
    EXPECT_EQ(back.m_logFont, lf);
    // The record carries no widths, so they are equal only if reading measures the font again.
    EXPECT_EQ(back.m_widths, font.m_widths);
}

TEST_F(LogFontTest, MissingPrinterFontFallsBackToTwelvePointDefault)
{
    // The flags follow the order of the font array, and a zero takes the font out. The indexes 5
    // and 5 meant for the missing font are dropped with it, since the default counts in tenths of
    // a point.
    m_model.fontFlags[2] = 0; // the model lacks "C : 10 x 18"
    CLogFont font;
    font.SetPrinterFont(QStringLiteral("C : 10 x 18"), 5, 5);
    EXPECT_EQ(font.m_printerFont->name, QStringLiteral("0 : CG Triumvirate"));
    EXPECT_EQ(font.m_size, 120);
    EXPECT_EQ(font.m_logFont.lfHeight, 51);

    // Neither the font nor the default: the first font of the array at its first size.
    m_model.fontFlags[8] = 0;
    font.SetPrinterFont(QStringLiteral("Nowhere"), 7, 7);
    EXPECT_EQ(font.m_printerFont->name, QStringLiteral("A :   5 x 9"));
    EXPECT_EQ(font.m_size, 0);
    EXPECT_EQ(font.m_widthIndex, 0);
}

TEST_F(LogFontTest, CacheKeySeparatesEverythingThatChangesAnAdvance)
{
    // The sign stays in the key because -51 and 51 are different sizes, em against cell. A weight
    // of 700 must change the key too.
    EXPECT_EQ(MetricsCacheKey(Windows(QStringLiteral("Arial"), -51)), QStringLiteral("Arial_-51"));
    EXPECT_EQ(MetricsCacheKey(Windows(QStringLiteral("Arial"), 51)), QStringLiteral("Arial_51"));
    EXPECT_NE(MetricsCacheKey(Windows(QStringLiteral("Arial"), 51, 700)), QStringLiteral("Arial_51"));

    // Measuring the regular cut first must not give the bold cut its widths.
    g_FontMetricsCache.Clear();
    CLogFont regular;
    LOGFONT lf = Windows(QStringLiteral("Arial"), 500);
    regular.SetLogFont(&lf);
    const int entries = g_FontMetricsCache.Count();
    CLogFont bold;
    lf.lfWeight = 700;
    bold.SetLogFont(&lf);
    // If both cuts shared a key, the bold font would take the regular widths from the cache and
    // the count would not grow.
    EXPECT_GT(bold.m_widths['r'], regular.m_widths['r']);
    EXPECT_EQ(g_FontMetricsCache.Count(), entries + 1);
}

TEST_F(LogFontTest, MeasuresFromTheCacheAreThoseOfMeasuringAfresh)
{
    // A face and height measured once: the second font takes its figures,
    // text metrics included, from the cache, equal to a measure made anew.
    const LOGFONT faces[] = { Windows(QStringLiteral("Liberation Sans"), 51),
        Windows(QStringLiteral("Liberation Sans"), 51, 700), Windows(QStringLiteral("Liberation Serif"), -40),
        Windows(QStringLiteral("DejaVu Serif"), 120, 0) };
    for (const LOGFONT& lf : faces) {
        SCOPED_TRACE(lf.lfFaceName.toStdString() + " " + std::to_string(lf.lfHeight));
        g_FontMetricsCache.Clear();
        CLogFont fresh;
        fresh.SetLogFont(&lf);
        const int entries = g_FontMetricsCache.Count();
        CLogFont cached;
        cached.SetLogFont(&lf);
        // An unchanged count shows that the second font was served from the cache. The weight is
        // compared with the description below, so the last face must report the 0 it was given.
        EXPECT_EQ(g_FontMetricsCache.Count(), entries);
        EXPECT_EQ(cached.m_widths, fresh.m_widths);
        EXPECT_EQ(cached.m_textMetric.tmHeight, fresh.m_textMetric.tmHeight);
        EXPECT_EQ(cached.m_textMetric.tmAscent, fresh.m_textMetric.tmAscent);
        EXPECT_EQ(cached.m_textMetric.tmInternalLeading, fresh.m_textMetric.tmInternalLeading);
        EXPECT_EQ(cached.m_textMetric.tmExternalLeading, fresh.m_textMetric.tmExternalLeading);
        EXPECT_EQ(cached.m_textMetric.tmWeight, lf.lfWeight);
        EXPECT_EQ(cached.GetCellRatio(), fresh.GetCellRatio());
        EXPECT_EQ(cached.GetAscentRatio(), fresh.GetAscentRatio());
        EXPECT_GT(cached.m_textMetric.tmHeight, 0);
    }
}

TEST_F(LogFontTest, AFontMeasuresAgainWhenWhatItsWidthsDependOnChanges)
{
    // The same description measured again gives what changed around it: the
    // printer's font set (the OCR-B width factor), the overhang switches, and
    // fonts registered anew.
    CLogFont ocr;
    ocr.SetPrinterFont(QStringLiteral("E : OCR-B"), 0, -1);
    const int set0 = ocr.m_widths['0'];
    m_model.fontSet = 1;
    // ComputeMetrics runs again on an unchanged description, so a cache key of face and height
    // alone would bring back the old widths.
    ocr.ComputeMetrics();
    EXPECT_EQ(set0, int(ocr.m_widths['0'] * 1.18 + 0.5));

    CLogFont italic;
    LOGFONT lf = Windows(QStringLiteral("Liberation Serif"), 300);
    lf.lfItalic = 1;
    g_HandleOverhang = 0;
    italic.SetLogFont(&lf);
    const ABC before = italic.m_abc['f'];
    g_HandleOverhang = 1;
    italic.ComputeMetrics();
    EXPECT_NE(italic.m_abc['f'].abcC, before.abcC);

    g_FontMetricsCache.Clear();
    italic.ComputeMetrics();
    // With the cache emptied, measuring again must store a fresh entry; figures kept in the font
    // itself would leave the count at 0.
    EXPECT_EQ(g_FontMetricsCache.Count(), 1);
}

TEST_F(LogFontTest, TheCacheStaysBounded)
{
    // The loop includes kMaxEntries and so stores one entry more than the cache may hold. Room has
    // to come from older entries, because the newest must still be found.
    FontMetricsEntry entry;
    for (int i = 0; i <= CFontMetricsCache::kMaxEntries; ++i)
        g_FontMetricsCache.Store(QStringLiteral("Face_%1").arg(i), entry);
    EXPECT_LE(g_FontMetricsCache.Count(), CFontMetricsCache::kMaxEntries);
    EXPECT_NE(g_FontMetricsCache.Lookup(QStringLiteral("Face_%1").arg(CFontMetricsCache::kMaxEntries)), nullptr);
    // The cache is global, so the made-up faces are removed before other tests use it.
    g_FontMetricsCache.Clear();
}

TEST_F(LogFontTest, WindowsFacesMeasureWithTheirMetricCompatibleFaces)
{
    CLogFont arial;
    LOGFONT lf = Windows(QStringLiteral("Arial"), -1000);
    arial.SetLogFont(&lf);
    // Advances of the metric-compatible face (hundredths of a millimetre) at an em of 100 mm.
    EXPECT_EQ(arial.m_widths['W'], 9440);
    EXPECT_EQ(arial.m_widths['i'], 2220);
    CLogFont liberation;
    lf.lfFaceName = QStringLiteral("Liberation Sans");
    liberation.SetLogFont(&lf);
    EXPECT_EQ(arial.m_widths, liberation.m_widths);
}

TEST_F(LogFontTest, TextWidth)
{
    CLogFont font;
    EXPECT_EQ(font.GetTextWidth(QString()), 0);
    EXPECT_EQ(font.GetLeadingUnderhang(QString()), 0);
    // With both switches off the width is the plain sum of the advances. The factor 1.025 is
    // applied once to the sum, which is then rounded, not to each letter.
    g_HandleOverhang = false;
    g_HandleUnderhang = false;
    const QString text = QStringLiteral("Jelly");
    long long sum = 0;
    for (QChar c : text)
        sum += font.m_widths[size_t(FontCharCode(c))];
    EXPECT_EQ(font.GetTextWidth(text), int(sum * 1.025 + 0.5));
    std::vector<int> widths;
    EXPECT_EQ(font.GetCharWidths(text, widths), 5);
    // Single widths come back in tenths of a millimetre, rounded half up: 125 hundredths give 13,
    // 124 give 12.
    EXPECT_EQ(widths[0], (font.m_widths['J'] + 5) / 10);
}

TEST_F(LogFontTest, PointsAndHeightsOfWindowsFonts)
{
    CLogFont font;
    LOGFONT lf = Windows(QStringLiteral("Quorvane Ingred EV"), 47);
    font.SetLogFont(&lf);
    // The cell height of a 12 point character height.
    EXPECT_EQ(font.PointsToHeight(12), 47);
    EXPECT_EQ(font.FormatPointSize(), QStringLiteral("12"));
    // The points decide the size: the height of 47 in lf gives way to the one worked out for 9.5
    // points.
    font.SetWindowsFont(lf, 9.5);
    EXPECT_EQ(font.m_size, 95);
    EXPECT_EQ(font.m_logFont.lfHeight, font.PointsToHeight(9.5));
}

TEST_F(LogFontTest, WidthMagnificationAndRatio)
{
    CLogFont font;
    font.SetPrinterFont(QStringLiteral("B :  7 x 11"), 2, -1);
    EXPECT_DOUBLE_EQ(font.GetWidthRatio(), 1.0);
    // Magnifications count from 1 and indexes from 0, so 5 is index 4. The size index 2 stands for
    // a magnification of 3, which makes the ratio 5 / 3.
    EXPECT_EQ(font.SetWidthMagnification(5), 5);
    EXPECT_EQ(font.m_widthIndex, 4);
    EXPECT_DOUBLE_EQ(font.GetWidthRatio(), 5.0 / 3.0);
    EXPECT_EQ(font.GetPrinterFontCellSize(0), 7);
    EXPECT_EQ(font.GetPrinterFontCellSize(1), 11);
    EXPECT_DOUBLE_EQ(font.GetAscentRatio(), 1.0);
}

TEST_F(LogFontTest, OcrWidthFactorAppliesAtTheFirstFontSet)
{
    CLogFont font;
    font.SetPrinterFont(QStringLiteral("E : OCR-B"), 0, -1);
    const int set0 = font.m_widths['0'];
    m_model.fontSet = 1;
    font.SetPrinterFont(QStringLiteral("E : OCR-B"), 0, -1);
    // Same 10 point height in both sets; only the factor 1.18 differs.
    EXPECT_EQ(set0, int(font.m_widths['0'] * 1.18 + 0.5));
}

TEST_F(LogFontTest, IngredientFaceHasBoldCapitalsAndRegularSmallLetters)
{
    // Dark pixels of a text drawn in a face: bold strokes darken more of them.
    auto ink = [](const char* face, int weight, const QString& text) {
        LOGFONT lf = Windows(QString::fromLatin1(face), -100, weight);
        CLogFont font;
        font.SetLogFont(&lf);
        QImage image(800, 200, QImage::Format_Grayscale8);
        image.fill(255);
        QPainter painter(&image);
        painter.setFont(font.MakeQFont());
        painter.drawText(10, 150, text);
        painter.end();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    const QString capitals = QStringLiteral("MILK EGG");
    const QString small = QStringLiteral("milk egg");
    // An exact match of the dark pixels shows that the capitals are drawn with the bold strokes of
    // the other face. The next check asks for over a tenth more than regular, so slight drawing
    // differences cannot pass for bold.
    EXPECT_EQ(ink("Quorvane Ingred EV", 400, capitals), ink("Liberation Sans", 700, capitals));
    EXPECT_GT(ink("Quorvane Ingred EV", 400, capitals), ink("Liberation Sans", 400, capitals) * 11 / 10);
    EXPECT_EQ(ink("Quorvane Ingred EV", 400, small), ink("Liberation Sans", 400, small));

    LOGFONT lf = Windows(QStringLiteral("Quorvane Ingred EV"), -1000);
    CLogFont ingred;
    ingred.SetLogFont(&lf);
    lf.lfFaceName = QStringLiteral("Liberation Sans");
    CLogFont regular;
    regular.SetLogFont(&lf);
    // The small letters must also advance like the regular face, not only look like it.
    EXPECT_EQ(ingred.m_widths['m'], regular.m_widths['m']);
}

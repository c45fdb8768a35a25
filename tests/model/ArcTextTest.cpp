/*
 * Tests text set along a circle: dragging out its square, where the ink falls, moving and
 * resizing, the saved record, copies, print values and drawing. Most tests set fields directly and
 * then call a method that brings square, font and one-bit bitmap into line with them, such as
 * ApplyProperties or ApplyTrackRect. The result is read back from the fields and from the bitmap's
 * pixels. Bitmap sizes follow the resolution of the fixture's printer model, and text preferences
 * are shared state, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "model/ArcText.h"
#include "platform/Archive.h"
#include "tests/model/PictureFixture.h"

namespace
{
constexpr double kPi = 3.14159265358979;

class ArcTextTest : public PictureFixture
{
protected:
    void SetUp() override
    {
        PictureFixture::SetUp();
        ResetTextPreferences();
        // A fixed face keeps letter widths and snapped font heights the same for the ink and size
        // checks.
        g_TextLogFont.lfFaceName = QStringLiteral("Liberation Sans");
    }
    void TearDown() override
    {
        ResetTextPreferences();
        PictureFixture::TearDown();
    }

    // A circle of the given radius about (1000, 1000) with the text and its font height.
    static void Place(CArcText& arc, int radius, int height, const QString& text)
    {
        arc.m_centre = QPoint(1000, 1000);
        arc.m_radius = radius;
        arc.m_font.SetHeight(height, true);
        arc.m_designText = text;
        // Setting the fields does not draw anything yet; this call works out the square and
        // renders. Radius 150 about (1000, 1000) gives the square 850 to 1150 both ways.
        arc.ApplyProperties();
    }

    // Every ink pixel in label units from the centre: its distance and its
    // angle in degrees (clockwise from the positive x axis, 0 to 360).
    struct Ink {
        double distance, degrees;
    };
    static std::vector<Ink> InkOf(const CArcText& arc)
    {
        std::vector<Ink> out;
        const QImage& image = arc.GetBitmap().Image();
        // The bitmap is made in printer dots, so a pixel has to be scaled back to label units: 300
        // units over 240 pixels make 1.25 units each. Half a pixel is added below to measure from
        // pixel centres.
        const double unitsPerPixel = double(arc.m_square.Width()) / image.width();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelIndex(x, y) == 0) {
                    const double dx = (x + 0.5 - image.width() / 2.0) * unitsPerPixel;
                    const double dy = (y + 0.5 - image.height() / 2.0) * unitsPerPixel;
                    // Image rows run downwards, so the angle grows clockwise. A point straight
                    // above the centre has a negative dy and gives -90, which becomes 270; the
                    // bottom is 90.
                    double a = std::atan2(dy, dx) / kPi * 180;
                    if (a < 0)
                        a += 360;
                    out.push_back({ std::hypot(dx, dy), a });
                }
        return out;
    }
};
}

TEST_F(ArcTextTest, DraggedOutAsASquareWithARadiusAndAFontHeight)
{
    CArcText arc;
    EXPECT_EQ(arc.GetKindName(), QStringLiteral("Text"));
    EXPECT_EQ(arc.m_startAngle, 270);
    EXPECT_EQ(arc.m_alignment, 1);
    EXPECT_FALSE(arc.m_designText.isEmpty());
    arc.BeginCreate(nullptr, 100, 100);
    arc.TrackCreate(nullptr, 400, 300, false);
    // The drag is 300 wide and 200 high; the longer side wins, so the square reaches down to 400
    // although the pointer stopped at 300.
    EXPECT_EQ(arc.m_square, CRect(100, 100, 400, 400));
    arc.EndCreate(nullptr);
    EXPECT_EQ(arc.m_centre, QPoint(250, 250));
    EXPECT_EQ(arc.m_radius, 150);
    EXPECT_EQ(arc.m_font.m_logFont.lfHeight, 30);
    EXPECT_EQ(arc.GetBounds(), CRect(100, 100, 400, 400));
    // One pixel per dot: the 300 square at 203 and at 300 dpi.
    EXPECT_EQ(arc.GetBitmap().Width(), 240);
    EXPECT_EQ(arc.GetBitmap().Height(), 240);
    EXPECT_EQ(arc.GetBitmap().BitsPerPixel(), 1);
    // The sizes fit 254 label units to the inch: 300 * 203 / 254 is 239.8, hence 240 pixels, and
    // 300 * 300 / 254 is 354.3, hence 354.
    m_model.resolution = 300;
    arc.RenderForPrinter(nullptr);
    EXPECT_EQ(arc.GetBitmap().Width(), 354);
    // Without a printer model it renders at 203 dpi.
    g_Printer.SetModel(nullptr);
    arc.RenderForPrinter(nullptr);
    EXPECT_EQ(arc.GetBitmap().Width(), 240);
    // The printer is shared, so the model goes back in once the case without one is done.
    g_Printer.SetModel(&m_model);
    // The rotate commands leave an arc text as it is; only corners are offered.
    arc.Rotate(nullptr);
    EXPECT_EQ(arc.GetRotation(), 0);
    EXPECT_TRUE(arc.HasHandle(4));
    EXPECT_FALSE(arc.HasHandle(5));
}

TEST_F(ArcTextTest, InkLiesBetweenTheTwoCirclesWhereTheAlignmentPutsIt)
{
    struct Case {
        int alignment, direction, start;
        int side; // 0 symmetric about the start angle, 1 clockwise after it, -1 before it
    } cases[] = {
        { 1, 0, 270, 0 }, // centred on the top
        { 0, 0, 270, 1 }, // begins at the top, clockwise to the right
        { 2, 0, 270, -1 }, // ends at the top
        { 0, 1, 90, -1 }, // begins at the bottom and runs along the inner circle to the right
        { 1, 1, 90, 0 },
    };
    for (const Case& c : cases) {
        CArcText arc;
        arc.m_alignment = c.alignment;
        arc.m_direction = c.direction;
        arc.m_startAngle = c.start;
        Place(arc, 400, 80, QStringLiteral("HHHHHH"));
        // The letters stand in the ring between the outer circle and one a font height further in:
        // about 400 - 80 = 320. The slack of 2 units below allows for pixels about 1.25 units
        // wide.
        const int ri = arc.m_radius - arc.m_font.m_logFont.lfHeight;
        const std::vector<Ink> ink = InkOf(arc);
        ASSERT_GT(ink.size(), 500u);
        // Both start outside the range of -180 to 180, so the first ink pixel replaces them.
        double low = 360, high = -360;
        for (const Ink& i : ink) {
            EXPECT_GE(i.distance, ri - 2.0);
            EXPECT_LE(i.distance, arc.m_radius + 2.0);
            // Angles measured from the start angle, -180 to 180.
            const double off = std::remainder(i.degrees - c.start, 360.0);
            // Folding the difference keeps text that crosses 0 degrees in one piece: ink at 10
            // with a start of 270 differs by -260, which folds to 100.
            low = std::min(low, off);
            high = std::max(high, off);
        }
        const std::string where = std::to_string(c.alignment) + "/" + std::to_string(c.direction);
        // Letters heaped on one spot would pass the distance checks, so the ink must also spread
        // over more than 30 degrees.
        EXPECT_GT(high - low, 30) << where;
        // Centred text reaches equally far both ways, say -40 and 40, so the ends add up to 0.
        // Otherwise one end sits at the start angle: the low end when the text lies clockwise
        // after it, the high end when it lies before it.
        if (c.side == 0) {
            EXPECT_NEAR(low + high, 0, 2.0) << where;
        } else if (c.side > 0) {
            EXPECT_NEAR(low, 0, 2.0) << where;
        } else {
            EXPECT_NEAR(high, 0, 2.0) << where;
        }
    }
}

TEST_F(ArcTextTest, AMoveKeepsTheBitmapAndAResizeScalesTheFont)
{
    CArcText arc;
    Place(arc, 150, 30, QStringLiteral("ABC"));
    // The key of a QImage changes when its pixels are altered or another image takes its place, so
    // an equal key after the move means that nothing was rendered again.
    const qint64 rendered = arc.GetBitmap().Image().cacheKey();
    // ApplyTrackRect works from the change between m_trackStart and m_track, so both must be set
    // before each call.
    arc.m_trackStart = arc.m_square;
    arc.m_track = arc.m_square;
    arc.m_track.OffsetRect(50, 70);
    arc.ApplyTrackRect(nullptr);
    EXPECT_EQ(arc.m_square, CRect(900, 920, 1200, 1220));
    EXPECT_EQ(arc.m_centre, QPoint(1050, 1070));
    EXPECT_EQ(arc.GetBitmap().Image().cacheKey(), rendered);

    arc.m_trackStart = arc.m_square;
    // The side grows from 300 to 600, a factor of 2, which takes the radius from 150 to 300 and
    // the font height from 30 to about 60.
    arc.m_track = CRect(900, 920, 1500, 1520);
    arc.ApplyTrackRect(nullptr);
    EXPECT_EQ(arc.m_radius, 300);
    // Twice the height, as the font snaps it.
    CLogFont doubled(arc.m_font);
    doubled.SetHeight(60, true);
    EXPECT_EQ(arc.m_font.m_logFont.lfHeight, doubled.m_logFont.lfHeight);
    EXPECT_NEAR(arc.m_font.m_logFont.lfHeight, 60, 1);
    // 600 * 203 / 254 is 479.5, which rounds to 480: unlike a move, a resize renders the bitmap
    // anew.
    EXPECT_EQ(arc.GetBitmap().Width(), 480);

    // A circle without a radius gives no scale: the font stays.
    CArcText flat;
    flat.m_font.SetHeight(40, true);
    const int height = flat.m_font.m_logFont.lfHeight;
    flat.m_trackStart = CRect(0, 0, 0, 0);
    flat.m_track = CRect(0, 0, 200, 200);
    flat.ApplyTrackRect(nullptr);
    // The radius still comes from the new square, half of 200. Only the scaling of the font is
    // left out, since the old size of 0 cannot be divided by.
    EXPECT_EQ(flat.m_radius, 100);
    EXPECT_EQ(flat.m_font.m_logFont.lfHeight, height);
}

TEST_F(ArcTextTest, RecordBytesAndReadBackAtTheModelsResolution)
{
    CArcText arc;
    arc.m_name = QStringLiteral("Text1");
    arc.m_alignment = 2;
    arc.m_direction = 1;
    arc.m_startAngle = 90;
    Place(arc, 150, 30, QStringLiteral("Fresh"));
    // Copying into a plain CElement keeps just the base part, whose bytes must open the record.
    // The font is written on its own in the same way.
    CElement base(arc);
    CArchive elementPart;
    base.Serialize(elementPart);
    CArchive fontPart;
    arc.m_font.Serialize(fontPart);
    CArchive out;
    arc.Serialize(out);
    // The order is fixed: base part, centre, radius, start angle, square, text, font, alignment,
    // direction and the text again. On reading, both m_text and m_designText must be filled.
    const QByteArray expected = elementPart.Buffer()
        + RecordBytes().Ints({ 1000, 1000, 150, 90, 850, 850, 1150, 1150 }).Str("Fresh").Bytes() + fontPart.Buffer()
        + RecordBytes().Ints({ 2, 1 }).Str("Fresh").Bytes();
    EXPECT_EQ(Hex(out.Buffer()), Hex(expected));

    // The resolution changes between writing and reading. The record holds no bitmap, so the one
    // made on reading has the new size, 354 instead of 240 pixels.
    m_model.resolution = 300;
    CArchive in(out.Buffer());
    CArcText back;
    back.Serialize(in);
    EXPECT_EQ(back.m_centre, QPoint(1000, 1000));
    EXPECT_EQ(back.m_radius, 150);
    EXPECT_EQ(back.m_startAngle, 90);
    EXPECT_EQ(back.m_square, CRect(850, 850, 1150, 1150));
    EXPECT_EQ(back.m_text, QStringLiteral("Fresh"));
    EXPECT_EQ(back.m_designText, QStringLiteral("Fresh"));
    EXPECT_EQ(back.m_font.m_logFont, arc.m_font.m_logFont);
    EXPECT_EQ(back.m_alignment, 2);
    EXPECT_EQ(back.m_direction, 1);
    EXPECT_EQ(back.GetBounds(), back.m_square);
    EXPECT_EQ(back.GetBitmap().Width(), 354);

    for (int cut : { 4, 40 }) {
        // The cut is counted from the end of the base part, so that part reads whole and the
        // failure comes from the arc's own data.
        CArchive shortIn(out.Buffer().left(elementPart.Buffer().size() + cut));
        CArcText broken;
        EXPECT_THROW(broken.Serialize(shortIn), CArchiveException) << cut;
    }
}

TEST_F(ArcTextTest, CopiesAndPrintModeValues)
{
    CArcText arc;
    Place(arc, 150, 30, QStringLiteral("Design"));
    arc.SetDataSource(kSourceKeyboard, QString());
    arc.SetInputValue(QStringLiteral("Value"), kSourceKeyboard, QString(), 1);
    EXPECT_EQ(arc.GetValue(), QStringLiteral("Value"));
    std::unique_ptr<CElement> copy(arc.Clone());
    auto* c = static_cast<CArcText*>(copy.get());
    // The copy is taken while a print value is set, yet it carries the design text, so a value
    // from printing does not pass into copies.
    EXPECT_EQ(c->m_text, QStringLiteral("Design"));
    EXPECT_EQ(c->m_square, arc.m_square);
    EXPECT_TRUE(c->GetBitmap().IsAllocated());
    // An empty value renders an empty bitmap.
    arc.SetInputValue(QString(), kSourceKeyboard, QString(), 1);
    EXPECT_TRUE(InkOf(arc).empty());
    // Leaving print mode has to bring back the design text and render it as well, since the bitmap
    // was emptied by the empty value.
    arc.LeavePrintMode();
    EXPECT_EQ(arc.GetValue(), QStringLiteral("Design"));
    EXPECT_FALSE(InkOf(arc).empty());
}

TEST_F(ArcTextTest, WhiteIsTransparentOnScreenAndASquareTooLargeIsRefused)
{
    CArcText arc;
    Place(arc, 150, 30, QStringLiteral("OOO"));
    QImage canvas(2000, 2000, QImage::Format_RGB32);
    canvas.fill(QColor(255, 0, 0));
    {
        // The painter must end with this block before the canvas pixels are read.
        QPainter painter(&canvas);
        CDC dc(&painter);
        arc.Draw(dc, CRect(0, 0, 2000, 2000));
    }
    // The centre lies inside the arc's square but has no ink, so the red ground must show through
    // there. The count below makes sure that the letters were drawn at all.
    EXPECT_EQ(canvas.pixel(1000, 1000) & 0xFFFFFF, 0xFF0000u);
    int black = 0;
    for (int y = 850; y < 1150; ++y)
        for (int x = 850; x < 1150; ++x)
            black += (canvas.pixel(x, y) & 0xFFFFFF) == 0;
    EXPECT_GT(black, 100);

    // The recorder has to stand before Place, because the message comes from the rendering that
    // Place sets off. A radius of 400000 would need a bitmap of about 639370 pixels a side at 203
    // dpi.
    MessageRecorder messages;
    CArcText huge;
    Place(huge, 400000, 30, QStringLiteral("A"));
    EXPECT_EQ(messages.Ids(), std::vector<int>({ 63000 }));
    EXPECT_FALSE(huge.GetBitmap().IsAllocated());
    QImage small(10, 10, QImage::Format_RGB32);
    QPainter painter(&small);
    CDC dc(&painter);
    huge.Draw(dc, CRect(0, 0, 10, 10)); // the circle only, no crash
}

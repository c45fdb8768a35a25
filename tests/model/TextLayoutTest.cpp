// Layout of the text element: line heights, wrapping, fitting, justification,
// rotation, creation and resizing, and what its drawing puts on the page.
#include "tests/model/TextFixture.h"

#include <cmath>

#include "model/Helpers.h"
#include "platform/StringTable.h"

namespace
{

class TextLayoutTest : public TextFixture
{
protected:
    // Width of a text in label units on the element's font.
    static int Width(const CText& t, const QString& text)
    {
        CTextBase run(&t.m_font, text);
        return (run.GetWidth() + 5) / 10;
    }

    // The smallest snapped height above the given one.
    static int NextSnapped(const CText& t, int height)
    {
        for (int h = height + 1; h < height + 200; ++h) {
            int out = 0;
            t.m_font.SnapHeight(h, &out);
            if (out > height)
                return out;
        }
        return height;
    }
};

} // namespace

TEST_F(TextLayoutTest, LineHeightInItsThreeModes)
{
    CText t;
    const int cell = Cell(t);
    ASSERT_GT(cell, 0);
    struct Case {
        int mode;
        int value;
        int height;
    } cases[] = {
        { 0, 100, cell },
        { 0, 0, cell },
        { 1, 150, int(std::trunc(cell * 1.5 + 0.5)) },
        { 1, 0, int(std::trunc(cell / 100.0 + 0.5)) }, // 0 % is taken as 1 %
        { 2, 6, 42 }, // 254 / 6 = 42.33
        { 2, 8, 32 }, // 31.75 rounds up
        { 2, 0, 254 }, // 0 lines per inch is taken as 1
        { 2, -3, 254 },
    };
    for (const Case& c : cases) {
        t.m_lineSpacingMode = c.mode;
        t.m_lineSpacing = c.value;
        EXPECT_EQ(t.GetLineHeight(), c.height) << c.mode << " " << c.value;
    }

    // The text rectangle grows by the line height per line.
    t.m_lineSpacingMode = 2;
    t.m_lineSpacing = 6;
    t.m_origin = QPoint(10, 20);
    t.SetText(nullptr, QStringLiteral("a\nb\nc"));
    EXPECT_EQ(t.m_lines[1]->m_y - t.m_lines[0]->m_y, 42);
    EXPECT_EQ(t.m_textRect.bottom, int(std::trunc(42.0 * 2 + 20 + cell * 1.1)));
}

TEST_F(TextLayoutTest, DescentRule)
{
    CText t;
    t.m_origin = QPoint(33, 47);
    const int cell = Cell(t);
    t.SetText(nullptr, QStringLiteral("Hg"));
    EXPECT_EQ(t.m_textRect.Height(), int(std::trunc(cell * 1.1)));
    EXPECT_EQ(t.m_textRect.Width(), Width(t, QStringLiteral("Hg")));
    EXPECT_EQ(t.GetBounds(), t.m_textRect);
    g_AddDescent = 0;
    t.Refresh();
    EXPECT_EQ(t.m_textRect.Height(), cell);
}

TEST_F(TextLayoutTest, WrapBreaksAtTheLaterOfABlankOrAComma)
{
    struct Case {
        const char* text;
        QStringList lines;
    } cases[] = {
        { "alpha beta,gamma", { "alpha beta,", "gamma" } }, // the comma stays
        { "alpha,beta gamma", { "alpha,beta", "gamma" } }, // the blank goes
        { "alpha beta   gamma", { "alpha beta  ", "gamma" } }, // cut at the last blank only
    };
    for (const Case& c : cases) {
        CText t;
        t.m_text = QString::fromLatin1(c.text);
        const int width = Width(t, t.m_text.trimmed()) - 1;
        ASSERT_GE(width, Width(t, c.lines[0]));
        EXPECT_TRUE(t.WrapToBox(CRect(0, 0, width, 1000))) << c.text;
        EXPECT_EQ(Lines(t), c.lines) << c.text;
    }

    CText t;
    t.m_text = QStringLiteral("one two three");
    // Too low for a second line.
    EXPECT_FALSE(t.WrapToBox(CRect(0, 0, Width(t, QStringLiteral("one two")), Cell(t))));
    // A word wider than the box does not wrap.
    t.m_text = QStringLiteral("WWWWWW");
    EXPECT_FALSE(t.WrapToBox(CRect(0, 0, Width(t, QStringLiteral("WWWWW")), 1000)));
    // A line limit refuses an overflow and drops what follows a break.
    t.m_maxLines = 1;
    t.m_text = QStringLiteral("one two");
    EXPECT_FALSE(t.WrapToBox(CRect(0, 0, Width(t, QStringLiteral("one")), 1000)));
    t.m_text = QStringLiteral("one\ntwo");
    EXPECT_TRUE(t.WrapToBox(CRect(0, 0, 1000, 1000)));
    EXPECT_EQ(Lines(t), QStringList({ "one" }));
}

TEST_F(TextLayoutTest, BoxKeepsOrJoinsLineBreaks)
{
    for (bool preserve : { true, false }) {
        CText t;
        t.m_preserveLineBreaks = preserve;
        MakeBoxed(t, CRect(0, 0, 900, 400), QStringLiteral("one\r\ntwo"));
        EXPECT_EQ(Lines(t), preserve ? QStringList({ "one", "two" }) : QStringList({ "one two" }));
    }
}

TEST_F(TextLayoutTest, FittingPicksTheLargestSnappedHeightThatFits)
{
    const QString texts[]
        = { QStringLiteral("Hello world"), QStringLiteral("Fresh farm eggs, free range, size L"), QStringLiteral("x") };
    const CRect boxes[] = { CRect(0, 0, 400, 100), CRect(0, 0, 300, 250), CRect(50, 50, 170, 140) };
    for (const QString& text : texts)
        for (const CRect& box : boxes) {
            CText t;
            MakeBoxed(t, box, text);
            const int best = t.m_font.m_logFont.lfHeight;
            ASSERT_GE(best, t.m_minHeight);
            EXPECT_TRUE(t.WrapToBox(box)) << text.toStdString() << " " << best;
            const int larger = NextSnapped(t, best);
            if (larger > best && larger <= t.m_maxHeight) {
                CText probe;
                probe.m_text = t.m_text;
                probe.m_font.SetHeight(larger, true);
                EXPECT_FALSE(probe.WrapToBox(box)) << text.toStdString() << " " << best << " < " << larger;
            }
        }

    // A box higher than the largest height starts there, and stops there.
    CText t;
    int cap = 0;
    t.m_font.SnapHeight(60, &cap);
    t.m_maxHeight = cap;
    MakeBoxed(t, CRect(0, 0, 900, 900), QStringLiteral("Hi"));
    EXPECT_EQ(t.m_font.m_logFont.lfHeight, cap);
}

TEST_F(TextLayoutTest, TextTooLongAtTheSmallestHeightIsTrimmed)
{
    CText t;
    t.m_fixedSize = true;
    t.m_minHeight = t.m_maxHeight = t.m_font.m_logFont.lfHeight;
    const int width = Width(t, QStringLiteral("WWWWW"));
    MakeBoxed(t, CRect(0, 0, width, 1000), QStringLiteral("WWWWWW"));
    EXPECT_EQ(Lines(t), QStringList({ "WWWWW" }));
}

TEST_F(TextLayoutTest, Justification)
{
    const CRect box(100, 50, 700, 450);
    const QString value = QStringLiteral("a\nmuch longer line");
    struct Case {
        int horz;
        int vert;
    } cases[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 0 } };
    for (const Case& c : cases) {
        CText t;
        t.m_horzJustify = c.horz;
        t.m_vertJustify = c.vert;
        t.m_maxHeight = t.m_minHeight = t.m_font.m_logFont.lfHeight;
        MakeBoxed(t, box, value);
        ASSERT_EQ(t.m_lines.size(), 2u);
        const CRect& r = t.m_textRect;
        const int shortX = t.m_lines[0]->m_x;
        const int longX = t.m_lines[1]->m_x;
        const int gapW = box.Width() - r.Width();
        const int gapH = box.Height() - r.Height();
        switch (c.horz) {
        case 0:
            EXPECT_EQ(r.left, box.left);
            EXPECT_GE(shortX, r.left);
            EXPECT_LE(shortX - r.left, 2);
            break;
        case 1:
            EXPECT_EQ(r.left - box.left, int(std::trunc(gapW * 0.5 + 0.5)));
            EXPECT_GT(shortX, longX + 50);
            break;
        case 2:
            EXPECT_EQ(r.right, box.right);
            EXPECT_GT(shortX, longX + 100);
            break;
        case 3:
            // The block is centred; its lines start at its left edge.
            EXPECT_EQ(r.left - box.left, int(std::trunc(gapW * 0.5 + 0.5)));
            EXPECT_LE(std::abs(shortX - longX), 2);
            break;
        }
        if (c.vert == 1) {
            EXPECT_EQ(r.top - box.top, int(std::trunc(gapH * 0.5 + 0.5)));
        } else if (c.vert == 2) {
            EXPECT_EQ(r.bottom, box.bottom);
        }
    }
}

TEST_F(TextLayoutTest, RotationTurnsTheLinesAndTheBounds)
{
    CText t;
    t.m_origin = QPoint(400, 300);
    t.SetText(nullptr, QStringLiteral("Turn\nme"));
    const CRect upright = t.m_textRect;
    t.Rotate(nullptr);
    EXPECT_EQ(t.GetRotation(), 90);
    EXPECT_EQ(t.m_textRect, upright);
    // Turned clockwise about the top-left corner: the lines go down the page and
    // stack to the left of the origin.
    EXPECT_EQ(t.GetBounds(), CRect(400 - upright.Height(), 300, 400, 300 + upright.Width()));
    EXPECT_EQ(t.m_lines[0]->m_x, 400 - (t.m_lines[0]->m_y - 300));
    EXPECT_LT(t.m_lines[1]->m_x, t.m_lines[0]->m_x);
    t.Rotate(nullptr);
    t.Rotate(nullptr);
    t.Rotate(nullptr);
    EXPECT_EQ(t.GetRotation(), 0);
    EXPECT_EQ(t.GetBounds(), upright);

    // Turning about another point moves the origin too.
    t.RotateAbout(nullptr, 300, 300);
    EXPECT_EQ(t.m_origin, QPoint(300, 400));
    EXPECT_EQ(t.GetRotation(), 90);
}

TEST_F(TextLayoutTest, CreatingWithTheMouse)
{
    CText clicked;
    clicked.BeginCreate(nullptr, 120, 80);
    EXPECT_EQ(clicked.m_origin, QPoint(120, 80));
    EXPECT_EQ(clicked.m_maxLines, 1);
    EXPECT_FALSE(clicked.IsEmpty());
    EXPECT_FALSE(clicked.HasHandle(1));
    EXPECT_TRUE(clicked.HasHandle(2));

    CText boxed;
    boxed.BeginBox(nullptr, 500, 400);
    boxed.TrackCreate(nullptr, 700, 500, false);
    boxed.TrackCreate(nullptr, 200, 300, false);
    EXPECT_EQ(boxed.m_box, CRect(200, 300, 500, 400));
    boxed.EndCreate(nullptr);
    EXPECT_TRUE(boxed.m_fixedBox);
    EXPECT_TRUE(boxed.HasHandle(1));
    EXPECT_EQ(boxed.m_origin, QPoint(200, 300));
    EXPECT_EQ(boxed.GetBounds(), boxed.m_box);
    EXPECT_EQ(Lines(boxed), QStringList({ LoadResString(63322) }));
    EXPECT_GE(boxed.m_textRect.left, boxed.m_box.left);
    EXPECT_LE(boxed.m_textRect.right, boxed.m_box.right);
    EXPECT_LE(boxed.m_textRect.bottom, boxed.m_box.bottom);

    // A box released where it started still becomes a text of the smallest size.
    CText dot;
    dot.BeginBox(nullptr, 10, 10);
    dot.EndCreate(nullptr);
    EXPECT_FALSE(dot.IsEmpty());
    EXPECT_GT(dot.m_box.Width(), 0);
    EXPECT_GT(dot.m_box.Height(), 0);
}

TEST_F(TextLayoutTest, ResizingAFreeTextScalesItsFont)
{
    CText t;
    t.m_origin = QPoint(100, 100);
    t.SetText(nullptr, QStringLiteral("Scale"));
    const int height = t.m_font.m_logFont.lfHeight;
    const CRect r = t.m_textRect;
    t.m_trackStart = r;
    t.m_track = CRect(r.left + 10, r.top + 20, r.left + 10 + 2 * r.Width(), r.top + 20 + 2 * r.Height());
    t.ApplyTrackRect(nullptr);
    EXPECT_EQ(t.m_origin, QPoint(110, 120));
    EXPECT_NEAR(t.m_font.m_logFont.lfHeight, 2 * height, 3);
    EXPECT_NEAR(t.m_textRect.Width(), 2 * r.Width(), 8);

    // A boxed text takes the new box and fits into it.
    CText b;
    MakeBoxed(b, CRect(0, 0, 300, 100), QStringLiteral("Boxed text"));
    b.m_trackStart = b.m_box;
    b.m_track = CRect(0, 0, 600, 200);
    b.ApplyTrackRect(nullptr);
    EXPECT_EQ(b.m_box, CRect(0, 0, 600, 200));
    EXPECT_LE(b.m_textRect.right, 600);
}

TEST_F(TextLayoutTest, DrawingMatchesTheLaidOutLines)
{
    CText t;
    t.m_origin = QPoint(100, 100);
    t.SetText(nullptr, QStringLiteral("HHHH\nHH"));
    const int cell = Cell(t);
    QImage image;
    const QRect ink = Ink(t, &image);
    ASSERT_FALSE(ink.isEmpty());
    // The ink lies within the laid-out advances, short only of the side
    // bearings of the first and last letters.
    EXPECT_GE(ink.left(), t.m_lines[0]->m_x);
    EXPECT_LE(ink.left(), t.m_lines[0]->m_x + 8);
    EXPECT_LE(ink.right() + 1, t.m_textRect.right);
    EXPECT_GE(ink.right() + 1, t.m_textRect.right - 12);
    EXPECT_GE(ink.top(), t.m_lines[0]->m_y);
    EXPECT_LE(ink.bottom(), t.m_lines[1]->m_y + cell);
    // Each line has ink in its own band, the second only as wide as its text.
    auto inkInRows = [&image](int top, int bottom) {
        QRect box;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    const QRect second = inkInRows(t.m_lines[1]->m_y, t.m_lines[1]->m_y + cell);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_LE(second.width(), Width(t, QStringLiteral("HH")));
    EXPECT_GE(second.width(), Width(t, QStringLiteral("HH")) - 12);
    EXPECT_LT(second.width(), ink.width() * 2 / 3);
}

TEST_F(TextLayoutTest, DrawingABoxedCentredText)
{
    CText t;
    t.m_horzJustify = 1;
    t.m_vertJustify = 1;
    t.m_maxHeight = t.m_minHeight = t.m_font.m_logFont.lfHeight;
    const CRect box(200, 200, 800, 600);
    MakeBoxed(t, box, QStringLiteral("HIH"));
    const QRect ink = Ink(t);
    ASSERT_FALSE(ink.isEmpty());
    // Centred: as much room left and right of the ink, and above and below
    // within the height of the capitals.
    EXPECT_NEAR(ink.left() - box.left, box.right - (ink.right() + 1), 4);
    EXPECT_NEAR((ink.top() + ink.bottom()) / 2, (box.top + box.bottom) / 2, Cell(t) / 3);

    // On screen the box outline is drawn, dotted; for the printer it is not.
    QImage screen;
    Ink(t, &screen, false);
    int dark = 0;
    for (int x = box.left; x < box.right; ++x)
        if (qGray(screen.pixel(x, box.top)) < 128)
            ++dark;
    EXPECT_GT(dark, box.Width() / 4);
    EXPECT_LT(dark, box.Width());
    QImage printed;
    Ink(t, &printed, true);
    EXPECT_GT(qGray(printed.pixel(box.left + 1, box.top)), 128);

    // An element that does not print is drawn grey on screen.
    t.SetNoPrint(true);
    QImage grey;
    Ink(t, &grey, false);
    bool sawGrey = false;
    for (int y = ink.top(); y <= ink.bottom() && !sawGrey; ++y)
        for (int x = ink.left(); x <= ink.right() && !sawGrey; ++x)
            sawGrey = grey.pixel(x, y) == qRgb(192, 192, 192);
    EXPECT_TRUE(sawGrey);
}

TEST_F(TextLayoutTest, DrawingARotatedBoxedJustifiedText)
{
    CText t;
    t.m_horzJustify = 1;
    t.m_maxHeight = t.m_minHeight = t.m_font.m_logFont.lfHeight;
    const CRect box(500, 100, 900, 200);
    t.m_font.SetRotation(90);
    MakeBoxed(t, box, QStringLiteral("HHHHHH"));
    ASSERT_EQ(t.GetRotation(), 90);
    // The bounds: the box turned a quarter clockwise about its top-left corner.
    EXPECT_EQ(t.GetBounds(), CRect(500 - box.Height(), 100, 500, 100 + box.Width()));
    const QRect ink = Ink(t);
    ASSERT_FALSE(ink.isEmpty());
    const CRect b = t.GetBounds();
    EXPECT_GE(ink.left(), b.left - 2);
    EXPECT_LE(ink.right(), b.right + 2);
    EXPECT_GE(ink.top(), b.top - 2);
    EXPECT_LE(ink.bottom(), b.bottom + 2);
    // The line runs down the page, centred along the box's width.
    const int textWidth = Width(t, QStringLiteral("HHHHHH"));
    EXPECT_GT(ink.height(), ink.width());
    EXPECT_LE(ink.height(), textWidth);
    EXPECT_GE(ink.height(), textWidth - 16);
    EXPECT_NEAR(ink.top() - b.top, b.bottom - (ink.bottom() + 1), 6);
    // Turned clockwise, the tops of the letters face the origin's side.
    EXPECT_LE(ink.right() + 1, 500);
    EXPECT_GT(ink.right(), 500 - Cell(t) / 2);
}

TEST_F(TextLayoutTest, BitmapPrinterFontStretchesSideways)
{
    CText t;
    CLogFont font;
    font.SetPrinterFont(QStringLiteral("A :   5 x 9"), 1, -1); // magnified twice both ways
    t.SetFont(nullptr, font);
    t.m_origin = QPoint(100, 100);
    t.SetText(nullptr, QStringLiteral("ABC"));
    EXPECT_FALSE(t.KeepsAspectRatio());
    EXPECT_TRUE(t.HasHandle(3));
    const CRect r = t.m_textRect;
    const int height = t.m_font.m_logFont.lfHeight;

    // A side handle dragged to twice the width doubles the width magnification
    // only, and the text is laid out twice as wide.
    t.m_trackStart = r;
    t.m_track = CRect(r.left, r.top, r.left + 2 * r.Width(), r.bottom);
    t.ApplyTrackRect(nullptr);
    EXPECT_EQ(t.m_font.m_sizeList.size(), 10u);
    EXPECT_EQ(t.m_font.m_widthIndex, 3);
    EXPECT_EQ(t.m_font.m_logFont.lfHeight, height);
    EXPECT_NEAR(t.m_textRect.Width(), 2 * r.Width(), 1);
}

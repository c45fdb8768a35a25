/*
 * Checks the symbol element, a single character drawn in a font of its own, from layout through to
 * print mode. Apart from the blank new symbol, the cases start from Make, then turn, resize, draw,
 * save or fill the symbol and compare its upright text box, its turned bounds and its font. What
 * reaches the page is judged by painting into an image in memory and looking at the pixels.
 * Several expected sizes rest on the default font height of 94.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "model/Helpers.h"
#include "model/LogFont.h"
#include "model/Symbol.h"
#include "platform/Archive.h"
#include "tests/model/PictureFixture.h"

namespace
{
class SymbolTest : public PictureFixture
{
protected:
    static CSymbol Make(QChar c, QPoint origin = QPoint(100, 200))
    {
        CSymbol symbol;
        // The position goes in before the character, because SetCharacter lays the text box out
        // from it: the tests compare m_textBox right after Make, with no Layout call between.
        symbol.m_run.m_x = origin.x();
        symbol.m_run.m_y = origin.y();
        symbol.SetCharacter(c);
        return symbol;
    }

    // The darkest and the number of non-white pixels of a symbol drawn on white.
    static std::pair<int, int> Drawn(CSymbol& symbol)
    {
        QImage canvas(600, 600, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            // The painter has a block of its own so that it has ended before the pixels are read.
            QPainter painter(&canvas);
            CDC dc(&painter);
            symbol.Draw(dc, CRect(0, 0, 600, 600));
        }
        int darkest = 255, inked = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                const int g = qGray(canvas.pixel(x, y));
                darkest = std::min(darkest, g);
                // A pixel just short of white adds one too, so soft glyph edges count as ink.
                inked += g < 255;
            }
        return { darkest, inked };
    }
};
}

TEST_F(SymbolTest, ANewSymbolTakesTheShippedFaceAndHasNothingToShow)
{
    CSymbol symbol;
    EXPECT_EQ(symbol.GetKind(), kKindSymbol);
    EXPECT_EQ(symbol.m_run.GetFont()->m_logFont.lfFaceName, QStringLiteral("BRN Symbol 2"));
    EXPECT_EQ(symbol.m_run.GetFont()->m_logFont.lfHeight, 94);
    EXPECT_TRUE(symbol.m_textBox.IsRectEmpty());
    EXPECT_TRUE(symbol.GetBounds().IsRectEmpty());
    EXPECT_EQ(Drawn(symbol).second, 0);
    EXPECT_TRUE(symbol.KeepsAspectRatio());
    // Handles 0, 2, 4 and 6 exist. The odd ones would stretch one direction alone, which the fixed
    // aspect ratio rules out.
    for (int handle = 0; handle < 8; ++handle)
        EXPECT_EQ(symbol.HasHandle(handle), handle % 2 == 0);
}

TEST_F(SymbolTest, TheTextBoxIsTheRoundedWidthByTheFontHeight)
{
    CSymbol symbol = Make(QChar('A'));
    const int w = symbol.m_run.GetWidth(-1);
    ASSERT_GT(w, 0);
    // GetWidth answers tenths of a unit, so 634 would give 63 and 635 would give 64. The bottom is
    // 200 plus the font height of 94.
    EXPECT_EQ(symbol.m_textBox, CRect(100, 200, 100 + (w + 5) / 10, 294));
    EXPECT_EQ(symbol.GetBounds(), symbol.m_textBox);
    EXPECT_EQ(symbol.GetValue(), QStringLiteral("A"));
    EXPECT_EQ(symbol.GetDesignValue(), QStringLiteral("A"));
}

TEST_F(SymbolTest, FourTurnsReturnToZeroAndTheBoundsFollow)
{
    CSymbol symbol = Make(QChar('A'));
    const CRect box = symbol.m_textBox;
    for (int turn = 1; turn <= 4; ++turn) {
        symbol.Rotate(nullptr);
        EXPECT_EQ(symbol.GetRunRotation(), turn * 90 % 360);
        // The text box stays upright through each turn; only the bounds follow the angle.
        EXPECT_EQ(symbol.m_textBox, box);
        CRect turned = box;
        RotateRect(turned, turn * 90 % 360);
        EXPECT_EQ(symbol.GetBounds(), turn == 4 ? box : turned) << turn;
    }
}

TEST_F(SymbolTest, ATurnedSymbolResizedToTwiceTheWidth)
{
    CSymbol symbol = Make(QChar('A'), QPoint(300, 200));
    symbol.Rotate(nullptr);
    const CRect s = symbol.GetBounds();
    symbol.m_trackStart = s;
    // At 90 degrees the cell height of 94 lies along x, so doubling the width of the bounds asks
    // for a height of about 188.
    symbol.m_track = CRect(s.left, s.top, s.left + 2 * s.Width(), s.top + 2 * s.Height());
    symbol.ApplyTrackRect(nullptr);
    // The turned character hangs to the left of its origin, so the origin lands on the right edge
    // of the track rectangle.
    EXPECT_EQ(symbol.m_run.m_x, symbol.m_track.right);
    EXPECT_EQ(symbol.m_run.m_y, s.top);
    EXPECT_EQ(symbol.GetRunRotation(), 90);
    // Twice the cell height, as near as the font's half points allow.
    const int height = symbol.m_run.GetFont()->m_logFont.lfHeight;
    EXPECT_NEAR(height, 188, 2);
    EXPECT_EQ(symbol.m_textBox.Height(), height);

    // A symbol without a height gives no ratio: it moves and keeps its font.
    CSymbol flat = Make(QChar('A'));
    flat.m_run.m_font->m_logFont.lfHeight = 0;
    // Layout runs after the height is cleared, so that the bounds taken as the start of the track
    // are flat as well.
    flat.Layout(nullptr);
    flat.m_trackStart = flat.GetBounds();
    flat.m_track = CRect(0, 0, 50, 50);
    flat.ApplyTrackRect(nullptr);
    EXPECT_EQ(flat.m_run.m_font->m_logFont.lfHeight, 0);
    EXPECT_EQ(flat.m_run.m_x, 0);
}

TEST_F(SymbolTest, GreyOnTheCanvasWhenItDoesNotPrint)
{
    CSymbol symbol = Make(QChar('A'));
    EXPECT_EQ(Drawn(symbol).first, 0);
    symbol.m_noPrint = true;
    const auto [darkest, inked] = Drawn(symbol);
    EXPECT_EQ(darkest, 192);
    // A darkest value of 192 could come from one pixel; the count shows that a whole glyph was
    // drawn.
    EXPECT_GT(inked, 50);
}

TEST_F(SymbolTest, RecordBytesAndReadBack)
{
    CSymbol symbol = Make(QChar('A'));
    symbol.m_name = QStringLiteral("Symbol1");
    symbol.Rotate(nullptr);
    // Copying into the base type keeps only the element's part, so this archive gets just the
    // bytes that open a symbol's record. The layout of that part need not be spelled out here.
    CElement base(symbol);
    CArchive elementPart;
    base.Serialize(elementPart);
    CTextBase run(symbol.m_run);
    CArchive runPart;
    run.Serialize(runPart);
    const CRect t = symbol.m_textBox, b = symbol.m_boundsBox;
    CArchive out;
    symbol.Serialize(out);
    const QByteArray expected = elementPart.Buffer() + runPart.Buffer()
        + RecordBytes().Ints({ t.left, t.top, t.right, t.bottom, b.left, b.top, b.right, b.bottom }).Str("A").Bytes();
    EXPECT_EQ(Hex(out.Buffer()), Hex(expected));

    CArchive in(out.Buffer());
    CSymbol back;
    back.Serialize(in);
    EXPECT_EQ(back.GetValue(), QStringLiteral("A"));
    EXPECT_EQ(back.GetDesignValue(), QStringLiteral("A"));
    EXPECT_EQ(back.m_run.GetFont()->m_logFont, symbol.m_run.GetFont()->m_logFont);
    EXPECT_EQ(back.GetRunRotation(), 90);
    EXPECT_EQ(QPoint(back.m_run.m_x, back.m_run.m_y), QPoint(100, 200));
    EXPECT_EQ(back.m_textBox, t);
    EXPECT_EQ(back.GetBounds(), b);

    // A short box, or a run without its own font, ends the read.
    CArchive shortIn(out.Buffer().left(elementPart.Buffer().size() + runPart.Buffer().size() + 20));
    // The 20 extra bytes hold the text box (16) and one number of the bounds box, so the data ends
    // inside the second rectangle.
    CSymbol cut;
    EXPECT_THROW(cut.Serialize(shortIn), CArchiveException);
    QByteArray borrowed = out.Buffer();
    // The run's record opens with its font ownership flag, 01 00 00 00 for an owner. Clearing the
    // first byte turns it into a borrowing run.
    borrowed[elementPart.Buffer().size()] = 0;
    CArchive borrowedIn(borrowed);
    CSymbol noFont;
    EXPECT_THROW(noFont.Serialize(borrowedIn), CArchiveException);
}

TEST_F(SymbolTest, PrintModeShowsTheValueAndReturnsToTheDesign)
{
    CSymbol symbol = Make(QChar('A'));
    symbol.SetDataSource(kSourceKeyboard, QString());
    // The input changes the value shown but not the design value, which is what LeavePrintMode
    // brings back.
    symbol.SetInputValue(QStringLiteral("B"), kSourceKeyboard, QString(), 1);
    EXPECT_EQ(symbol.GetValue(), QStringLiteral("B"));
    symbol.LeavePrintMode();
    EXPECT_EQ(symbol.GetValue(), QStringLiteral("A"));
    // A copy owns a font of its own.
    CSymbol copy(symbol);
    EXPECT_NE(copy.m_run.GetFont(), symbol.m_run.GetFont());
    EXPECT_EQ(copy.m_run.GetFont()->m_logFont, symbol.m_run.GetFont()->m_logFont);
}

/*
 * Checks a run of text: its editing and character advances, the ownership of its font, its archive
 * record and its drawing. A run built without arguments owns its font and may change it, while one
 * given a font pointer borrows that font, and this decides what copying, resizing and saving do.
 * The fixture installs a printer model with its font flags set before each test. Drawing is judged
 * by the box of dark pixels, mostly by comparing stretched and plain output of the same run.
 */
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "model/LogFont.h"
#include "model/TextBase.h"
#include "platform/Archive.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"

namespace
{

class TextBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_model.resolution = 203;
        for (int& flag : m_model.fontFlags)
            flag = 1;
        g_Printer.SetModel(&m_model);
        ResetFontPreferences();
    }
    // The printer was handed the address of m_model, which dies with the fixture, so the pointer
    // is taken back after each test.
    void TearDown() override { g_Printer.SetModel(nullptr); }

    // Draws the run on white, one pixel per label unit, and answers the box of
    // the dark pixels (empty when nothing was drawn).
    static QRect Ink(const CTextBase& run, bool plain = false)
    {
        QImage image(800, 800, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            CDC dc(&painter);
            run.Draw(dc, CRect(), plain);
        }
        // A null QRect united with a pixel becomes that pixel, so the box needs no starting value
        // and stays empty on a blank image.
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    box |= QRect(x, y, 1, 1);
        return box;
    }

    tagPRINTERDATA m_model;
};

} // namespace

TEST_F(TextBaseTest, EmptyRunDrawsNothingAndMeasuresZero)
{
    CTextBase run;
    EXPECT_TRUE(run.OwnsFont());
    EXPECT_TRUE(run.m_advances.empty());
    EXPECT_EQ(run.GetWidth(), 0);
    EXPECT_TRUE(Ink(run).isEmpty());
}

TEST_F(TextBaseTest, EditingTheText)
{
    CLogFont font;
    CTextBase run(&font, QStringLiteral("AB"));
    EXPECT_EQ(run.m_advances.size(), 2u);
    // Setting the text the run already holds still answers 2, not 0.
    EXPECT_EQ(run.SetText(QStringLiteral("AB")), 2);
    // An index of -1 means the end of the text: here it deletes the last character, and in
    // InsertChar it appends.
    run.DeleteChar(-1);
    EXPECT_EQ(run.m_text, QStringLiteral("A"));
    run.InsertChar(QLatin1Char('B'), -1);
    run.InsertChar(QLatin1Char('C'), -1);
    EXPECT_EQ(run.m_text, QStringLiteral("ABC"));
    run.InsertChar(QLatin1Char('X'), 0);
    EXPECT_EQ(run.m_text, QStringLiteral("XABC"));
    ASSERT_EQ(run.m_advances.size(), 4u);
    // Font widths are in tenths of a unit and advances in whole units, rounded to nearest: 347
    // would give 35. The first advance must now belong to the X, not to the A that stood there
    // before.
    EXPECT_EQ(run.m_advances[0], (font.m_widths['X'] + 5) / 10);
    CTextBase empty(&font, QString());
    empty.DeleteChar(-1);
    EXPECT_TRUE(empty.m_text.isEmpty());
}

TEST_F(TextBaseTest, CopiesOwnOrBorrowAsTheirSource)
{
    CLogFont shared;
    CTextBase borrowing(&shared, QStringLiteral("Hi"));
    CTextBase borrowedCopy(borrowing);
    EXPECT_FALSE(borrowedCopy.OwnsFont());
    EXPECT_EQ(borrowedCopy.GetFont(), &shared);

    CTextBase owning;
    owning.SetText(QStringLiteral("Hi"));
    CTextBase ownCopy(owning);
    EXPECT_TRUE(ownCopy.OwnsFont());
    EXPECT_NE(ownCopy.GetFont(), owning.GetFont());
    const int before = owning.m_font->m_logFont.lfHeight;
    // Enlarging the copy's font must leave the source at its old height, which shows that the two
    // share no font data.
    ownCopy.SetPointSize(24);
    EXPECT_GT(ownCopy.m_font->m_logFont.lfHeight, before);
    EXPECT_EQ(owning.m_font->m_logFont.lfHeight, before);

    // Assignment turns an owning run into a borrowing one and back.
    ownCopy = borrowing;
    EXPECT_EQ(ownCopy.GetFont(), &shared);
    ownCopy = owning;
    EXPECT_TRUE(ownCopy.OwnsFont());
    EXPECT_EQ(ownCopy.m_font->m_logFont.lfHeight, before);
    // Source and target are the same run here, so an assignment that gave up the old font before
    // copying it would lose the font.
    ownCopy = ownCopy;
    EXPECT_TRUE(ownCopy.OwnsFont());

    // A borrowing run ignores the changes only an owner may make.
    EXPECT_EQ(borrowing.SetHeight(99), 99);
    // SetHeight answers the height asked for and SetPointSize answers 0, yet neither touches the
    // shared font, which stays 51 high.
    EXPECT_EQ(borrowing.SetPointSize(30), 0);
    EXPECT_EQ(shared.m_logFont.lfHeight, 51);
}

TEST_F(TextBaseTest, BorrowingRecordHoldsNoFontAndNoColour)
{
    CLogFont shared;
    CTextBase run(&shared, QStringLiteral("AB"));
    run.m_x = 10;
    run.m_y = -2;
    run.m_color = 0x0000FF;
    CArchive out;
    run.Serialize(out);
    // In order: the ownership flag 0, the length 2 with "AB", then x = 10 and y = -2 as four-byte
    // numbers, low byte first. The colour set above leaves no trace.
    EXPECT_EQ(Hex(out.Buffer()), QStringLiteral("00 00 00 00 02 41 42 0a 00 00 00 fe ff ff ff"));

    // The record names no font, so the reading run must be given one beforehand.
    CTextBase back(&shared, QString());
    CArchive in(out.Buffer());
    back.Serialize(in);
    EXPECT_FALSE(back.OwnsFont());
    EXPECT_EQ(back.GetFont(), &shared);
    EXPECT_EQ(back.m_text, QStringLiteral("AB"));
    EXPECT_EQ(back.m_y, -2);
    EXPECT_EQ(back.m_color, 0u);
    // Advances are not in the record; they are worked out again from the text and the font on
    // reading.
    EXPECT_EQ(back.m_advances.size(), 2u);
}

TEST_F(TextBaseTest, OwningRecordRoundTrip)
{
    CTextBase run;
    run.SetText(QStringLiteral("12"));
    run.m_font->SetPrinterFont(QStringLiteral("E : OCR-B"), 1, -1);
    run.m_color = 0x123456;
    CArchive out;
    run.Serialize(out);
    // After the flag, the text and the position comes the font with its nine-character name. The
    // magnifications follow as 1 and 1, although the second was passed as -1. The colour 0x123456
    // closes the record as 56 34 12 00.
    EXPECT_EQ(Hex(out.Buffer()),
        QStringLiteral("01 00 00 00 02 31 32 00 00 00 00 00 00 00 00 "
                       "00 00 00 00 09 45 20 3a 20 4f 43 52 2d 42 01 00 00 00 01 00 00 00 00 00 00 00 "
                       "56 34 12 00"));
    CTextBase back;
    CArchive in(out.Buffer());
    back.Serialize(in);
    EXPECT_TRUE(back.OwnsFont());
    EXPECT_EQ(back.m_font->m_printerFont->name, QStringLiteral("E : OCR-B"));
    EXPECT_EQ(back.m_color, 0x123456u);
}

TEST_F(TextBaseTest, PlainFontsNeverStretch)
{
    CTextBase run;
    run.SetText(QStringLiteral("HH"));
    EXPECT_FALSE(run.DrawsStretched()); // "0 : CG Triumvirate"
    LOGFONT lf;
    lf.lfFaceName = QStringLiteral("Arial");
    lf.lfHeight = 40;
    run.SetLogFont(&lf);
    EXPECT_FALSE(run.DrawsStretched());
    // A bitmap font alone does not cause stretching; with equal magnifications the glyphs keep
    // their proportions.
    run.m_font->SetPrinterFont(QStringLiteral("B :  7 x 11"), 2, 2);
    EXPECT_FALSE(run.DrawsStretched());
}

TEST_F(TextBaseTest, BitmapFontWithUnequalMagnificationsDrawsStretched)
{
    CTextBase run;
    run.m_font->SetPrinterFont(QStringLiteral("B :  7 x 11"), 2, 4);
    run.SetText(QStringLiteral("HHHH"));
    run.m_x = 100;
    run.m_y = 100;
    ASSERT_TRUE(run.DrawsStretched());
    // Magnifications count from zero, so 2 and 4 mean three times the height and five times the
    // width, a ratio of 5/3. The pixel checks below depend on it.
    ASSERT_DOUBLE_EQ(run.m_font->GetWidthRatio(), 5.0 / 3.0);
    const QRect plain = Ink(run, true);
    const QRect stretched = Ink(run);
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_EQ(stretched.left(), plain.left());
    EXPECT_EQ(stretched.top(), plain.top());
    EXPECT_EQ(stretched.height(), plain.height());
    // Ink boxes are whole pixels, so the measured ratio can only come close to 5/3.
    EXPECT_NEAR(double(stretched.width()) / plain.width(), 5.0 / 3.0, 0.05);

    // Turned by 90 degrees the outline grows along y from its smallest y.
    run.m_font->SetRotation(90);
    const QRect turned = Ink(run);
    const QRect turnedPlain = Ink(run, true);
    EXPECT_EQ(turned.top(), turnedPlain.top());
    EXPECT_NEAR(double(turned.height()) / turnedPlain.height(), 5.0 / 3.0, 0.05);
    EXPECT_EQ(turned.width(), turnedPlain.width());
    // Turned by 180 degrees it grows towards smaller x from its largest x.
    run.m_font->SetRotation(180);
    // Text turned by 180 degrees runs towards smaller x and y, so the origin moves away from 100,
    // 100 to leave room inside the image.
    run.m_x = 600;
    run.m_y = 600;
    const QRect back = Ink(run);
    const QRect backPlain = Ink(run, true);
    EXPECT_EQ(back.right(), backPlain.right());
    EXPECT_NEAR(double(back.width()) / backPlain.width(), 5.0 / 3.0, 0.05);
}

/*
 * Checks how barcode elements turn data, a style and the printer's resolution into bar widths, a
 * bitmap, readable text and a stored record. Most tests set an element's fields directly, call
 * Rebuild or MakeCurrent, and then compare rectangles, pixels or archive bytes; CCode39 is the
 * usual sample, and tables of factories cover other symbologies. Bitmap sizes and module widths
 * are in printer dots, while rectangles, origins and bar heights are in tenths of a millimetre.
 * The tests work on the shared g_Printer, g_BarcodeStyleList and g_ElementList, so an element has
 * to be built after the model or style it should reflect has been set.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include <functional>
#include <memory>

#include "app/core/Preferences.h"
#include "barcode/Codabar.h"
#include "barcode/Code128Auto.h"
#include "barcode/Ean13.h"
#include "barcode/Ean8.h"
#include "barcode/MS7.h"
#include "barcode/UpcA.h"
#include "barcode/UpcE.h"
#include "barcode/UpcESys1.h"
#include "barcode/Code39.h"
#include "barcode/Code93.h"
#include "barcode/Interleaved2of5.h"
#include "barcode/Msi.h"
#include "barcode/Plessey.h"
#include "barcode/Telepen.h"
#include "barcode/TelepenNumeric.h"
#include "barcode/ITF14.h"
#include "barcode/Postnet.h"
#include "model/ElementList.h"
#include "model/LogFont.h"
#include "platform/Archive.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/TestSupport.h"

namespace {

using BarcodeElementTest = BarcodeTest;

// Computes the eight module widths for one style at one resolution. CalcModuleWidths takes the
// resolution from the global printer's model, so a temporary model is installed just for that
// call.
std::vector<quint16> WidthsFor(const QString& style, int kind, int dpi)
{
    tagPRINTERDATA model;
    model.resolution = dpi;
    const tagPRINTERDATA* saved = g_Printer.GetModel();
    g_Printer.SetModel(&model);
    CCode39 b;
    b.m_style = g_BarcodeStyleList.Find(style, kind);
    b.CalcModuleWidths();
    // The temporary model lives on this function's stack, so the saved one must go back before
    // returning; otherwise g_Printer would keep a dangling pointer.
    g_Printer.SetModel(saved);
    return b.m_moduleWidths;
}

TEST_F(BarcodeElementTest, ModuleWidthsAtThePrinterResolution)
{
    using W = std::vector<quint16>;
    // Slots 0 to 3 are bar widths and 4 to 7 the matching space widths. The two-width Standard
    // style is 0.015 inch at 3:1: at 203 dpi that is 3.045, so 3 dots narrow and 9 wide, while at
    // 300 dpi 4.5 rounds up to 5, giving 15. Slot 1 stays 0 in the rows of kind 1. The name
    // Standard exists for kinds 1 and 2, so a lookup needs both name and kind.
    struct Case {
        QString style;
        int kind;
        int dpi;
        W widths;
    } cases[] = {
        {"Standard", 1, 203, W{3, 0, 9, 18, 3, 0, 9, 0}},
        {"Standard", 1, 300, W{5, 0, 15, 30, 5, 0, 15, 0}},
        {"Standard", 1, 600, W{9, 0, 27, 54, 9, 0, 27, 0}},
        {"EAN 100%", 3, 203, W{3, 6, 9, 12, 3, 6, 9, 12}},
        {"EAN 100%", 3, 300, W{4, 8, 12, 16, 4, 8, 12, 16}},
        {"ITF-14 100%", 1, 203, W{8, 0, 20, 40, 8, 0, 20, 0}},
        {"2:1 Low density", 1, 203, W{3, 0, 6, 12, 3, 0, 6, 0}},
        {"Standard", 2, 300, W{4, 8, 12, 16, 4, 8, 12, 16}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WidthsFor(c.style, c.kind, c.dpi), c.widths) << c.style.toStdString() << " at " << c.dpi;

    // With no style set the calculation must not dereference the pointer; it falls back on fixed
    // widths in which each space is one dot wider than the bar of the same rank.
    CCode39 none;
    none.m_style = nullptr;
    none.CalcModuleWidths();
    EXPECT_EQ(none.m_moduleWidths, (W{4, 8, 12, 16, 5, 9, 13, 17}));
}

TEST_F(BarcodeElementTest, SpaceAdjustmentWidensEverySpace)
{
    // A style held on the stack works because the element only points to it here. The adjustment
    // is added to the used space slots alone: 3 becomes 4 and 9 becomes 10, while bars and the
    // zero slots stay as they were.
    tagBARCODESTYLE style{"Adjusted", "", kStyleTwoWidth, 0.015f, 300, 0.005f, 0};
    CCode39 b;
    b.m_style = &style;
    b.CalcModuleWidths();
    // 0.005 inch at 203 dpi is one dot.
    EXPECT_EQ(b.m_moduleWidths, (std::vector<quint16>{3, 0, 9, 18, 4, 0, 10, 0}));
}

TEST_F(BarcodeElementTest, BarHeightIsTruncatedToDots)
{
    CCode39 b;
    // The default height is 127 tenths of a millimetre, which at 203 dpi is 127 * 203 / 254 =
    // 101.5 dots, cut to 101.
    EXPECT_EQ(b.GetTotalHeightDots(), 101);
    EXPECT_EQ(b.GetSymbolImage().height(), 101);
    EXPECT_EQ(b.m_barRect.top, 0);
    // The rectangle is derived back from the whole dots, not from the requested height: 101 * 254
    // / 203 = 126.4, so 126 rather than 127.
    EXPECT_EQ(b.m_barRect.Height(), 126);
    // The bitmap holds exactly the pattern's dots.
    int width = 0;
    // Each pattern entry is an index into the eight module widths, so the sum of the looked-up
    // widths is the symbol's length in dots.
    for (quint8 e : b.m_pattern)
        width += b.m_moduleWidths[e];
    EXPECT_EQ(b.GetSymbolImage().width(), width);
    EXPECT_EQ(b.GetTotalWidthDots(), width);
}

TEST_F(BarcodeElementTest, DataEscapes)
{
    // %D takes exactly three decimal digits and %H two hex digits, in either letter case, and %%
    // stands for one percent sign. Codes wrap at 256, so 300 becomes 44, a comma. An escape that
    // is too short, has a wrong digit or an unknown letter stays in the data unchanged.
    struct Case {
        QString in, out;
    } cases[] = {
        {"%D065", "A"},
        {"%H41", "A"},
        {"%h4a%d066", "JB"},
        {"100%%", "100%"},
        {"%D300", QString(QChar(44))},
        {"ab%D6", "ab%D6"},
        {"%Z1", "%Z1"},
        {"%H4G", "%H4G"},
        {"%D06x", "%D06x"},
        {"end%", "end%"},
        {"no escapes", "no escapes"},
    };
    for (const Case& c : cases) {
        QString s = c.in;
        // Decoding rewrites the string in place and returns its new length, so each case works on
        // a copy of its input.
        EXPECT_EQ(CBarcode::DecodeEscapes(s), c.out.size()) << c.in.toStdString();
        EXPECT_EQ(s, c.out) << c.in.toStdString();
    }
}

TEST_F(BarcodeElementTest, TextBelowAndAboveKeepsTheOriginTheOuterCorner)
{
    CCode39 b;
    b.MakeCurrent();
    const CRect bars = b.m_barRect;
    const CRect below = b.m_textRect;
    ASSERT_FALSE(below.IsRectEmpty());
    const int h = below.Height();
    // The gap between bars and text is a tenth of the text height, rounded to the nearest unit: a
    // height of 34 would give 3.4 + 0.5, cut to 3.
    const int g = int(h * 0.1 + 0.5);
    EXPECT_EQ(below.top, bars.bottom + g);
    // The text shows start and stop asterisks and the modulo 43 check character: C, O, D, E, 3, 9
    // count 12 + 24 + 13 + 14 + 3 + 9 = 75, and 75 mod 43 = 32, which is W.
    EXPECT_EQ(b.GetTextRun(0).m_text, "*CODE39W*");
    EXPECT_EQ(below.left, bars.left + (bars.Width() - below.Width()) / 2);

    b.m_textPosition = 1;
    b.Rebuild();
    // With the text above, the text takes the origin and the bars move down by text height plus
    // gap, so the top left corner of the whole element does not shift.
    EXPECT_EQ(b.m_textRect.top, 0);
    EXPECT_EQ(b.m_barRect.top, g + h);
    EXPECT_EQ(b.m_bounds.TopLeft(), QPoint(0, 0));
}

TEST_F(BarcodeElementTest, TextWiderThanTheSymbolPushesTheBarsRight)
{
    // The symbology's own default style made very small, so that the text keeps its size.
    tagBARCODESTYLE* standard = g_BarcodeStyleList.Find("Standard", kStyleTwoWidth);
    // One dot per module at 203 dpi. The entry changed is the one in the shared list, and it is
    // changed before the element is constructed.
    standard->xDimension = 1.0f / 203;
    standard->ratio = 200;
    CCode39 b;
    b.m_data = "";
    b.Rebuild();
    const int w = b.m_textRect.Width();
    ASSERT_GT(w, b.m_barRect.Width());
    EXPECT_EQ(b.m_textRect.left, 0);
    // The wider of the two parts starts at the origin and the narrower is centred on it, here the
    // bars under the text.
    EXPECT_EQ(b.m_barRect.left, (w - b.m_barRect.Width()) / 2);
}

TEST_F(BarcodeElementTest, TextAtRotation180InPositionOneStartsBelowTheBars)
{
    CCode39 b;
    // An origin well away from zero keeps the turned symbol at positive coordinates, since at 180
    // degrees it extends left and up from that point.
    b.m_barOrigin = QPoint(1000, 1000);
    b.m_rotation = 180;
    b.m_textPosition = 1;
    b.Rebuild();
    const int g = int(b.m_textRect.Height() * 0.1 + 0.5);
    // The text lies below the bars on the label, so it holds the origin's corner.
    EXPECT_EQ(b.m_textRect.bottom, 1000);
    EXPECT_EQ(b.m_barRect.right, 1000);
    EXPECT_EQ(b.m_textRect.top, b.m_barRect.bottom + g);
}

TEST_F(BarcodeElementTest, TextFontIsTheFirstPrinterFontsFaceAtNineAndAHalfPoints)
{
    const LOGFONT& face = g_Printer.GetPrinterFonts().front().screenFont;
    CLogFont standard;
    standard.SetWindowsFont(face, 9.5);
    CCode39 b;
    // All four runs get the font, although only the first one carries text here.
    for (int i = 0; i < 4; ++i) {
        const CTextBase& run = b.GetTextRun(i);
        ASSERT_TRUE(run.OwnsFont()) << i;
        EXPECT_FALSE(run.GetFont()->IsPrinterFont()) << i;
        EXPECT_EQ(run.GetFont()->m_logFont.lfFaceName, face.lfFaceName) << i;
        EXPECT_EQ(run.GetFont()->m_logFont.lfHeight, standard.m_logFont.lfHeight) << i;
        EXPECT_EQ(run.m_color, 0u) << i;
    }
    EXPECT_NEAR(b.GetTextRun(0).GetFont()->HeightToPoints(), 9.5, 0.25);
    // The text rectangle is the run's own measure: its font height and its width.
    EXPECT_EQ(b.m_textRect.Height(), standard.m_logFont.lfHeight);
    // A run measures its width in tenths of a rectangle unit, so the rectangle takes it divided by
    // ten and rounded: 1234 gives 123 and 1235 gives 124.
    EXPECT_EQ(b.m_textRect.Width(), (b.GetTextRun(0).GetWidth() + 5) / 10);
    EXPECT_EQ(b.GetTextRun(0).GetWidth(), standard.GetTextWidth("*CODE39W*"));

    // The runs own their fonts: a copy's font is its own.
    CCode39 copy(b);
    // Sharing one font between copy and source would leave two owners for it, so the pointers have
    // to differ while the height stays equal.
    EXPECT_NE(copy.GetTextRun(0).GetFont(), b.GetTextRun(0).GetFont());
    EXPECT_EQ(copy.GetTextRun(0).GetFont()->m_logFont.lfHeight, standard.m_logFont.lfHeight);
}

TEST_F(BarcodeElementTest, SmallerStyleScalesTheText)
{
    CLogFont standard;
    standard.SetWindowsFont(g_Printer.GetPrinterFonts().front().screenFont, 9.5);
    CLogFont scaled(standard);
    // Builds the expected font by the same route as the element, through a point size converted
    // back to a height, so that rounding agrees. The size is 9.5 * 0.5 * 0.75 = 3.5625 points.
    scaled.SetHeight(scaled.PointsToHeight(standard.HeightToPoints() * 0.5 * 0.75), true);
    ASSERT_LT(scaled.m_logFont.lfHeight, standard.m_logFont.lfHeight);

    CCode39 b;
    b.m_style = g_BarcodeStyleList.Find("High density", kStyleTwoWidth);
    b.Rebuild();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(b.GetTextRun(i).GetFont()->m_logFont.lfHeight, scaled.m_logFont.lfHeight) << i;
    EXPECT_NEAR(b.GetTextRun(0).GetFont()->HeightToPoints(), 9.5 * 0.5 * 0.75, 0.25);
    EXPECT_EQ(b.m_textRect.Height(), scaled.m_logFont.lfHeight);
    // Going back to the full size shows that scaling starts from the standard font on every
    // rebuild; scaling the already reduced font would leave the text small.
    b.m_style = g_BarcodeStyleList.Find("Low density", kStyleTwoWidth);
    b.Rebuild();
    EXPECT_EQ(b.GetTextRun(0).GetFont()->m_logFont.lfHeight, standard.m_logFont.lfHeight);
}

TEST_F(BarcodeElementTest, RotationTurnsTheBitmapAboutTheOrigin)
{
    // A corner is written as right (1) or left (0), then bottom (1) or top (0). At 90 degrees, for
    // example, the top right corner of the bars stays on the origin.
    struct Case {
        int rotation;
        QPoint corner; // the bar rectangle's corner that stays on the origin
    } cases[] = {{90, {1, 0}}, {180, {1, 1}}, {270, {0, 1}}};
    for (const Case& c : cases) {
        CCode39 b;
        // With text shown, the text could hold the origin instead of the bars, so it is switched
        // off to test the bar rectangle alone.
        b.m_showText = false;
        b.m_barOrigin = QPoint(500, 500);
        const QSize flat(b.GetSymbolImage().width(), b.GetSymbolImage().height());
        b.m_rotation = c.rotation;
        b.Rebuild();
        const QSize turned(b.GetSymbolImage().width(), b.GetSymbolImage().height());
        EXPECT_EQ(turned, c.rotation == 180 ? flat : flat.transposed());
        const CRect& r = b.m_barRect;
        EXPECT_EQ(QPoint(c.corner.x() ? r.right : r.left, c.corner.y() ? r.bottom : r.top), QPoint(500, 500))
            << c.rotation;
    }
}

TEST_F(BarcodeElementTest, HeightHandlesOnly)
{
    CCode39 b;
    // Only the two handles at the ends of the bars are offered, as bar height is the one size that
    // can be dragged. A quarter turn moves them from 1 and 5 to 3 and 7.
    for (int handle = 0; handle < 8; ++handle)
        EXPECT_EQ(b.HasHandle(handle), handle == 1 || handle == 5) << handle;
    b.m_rotation = 90;
    for (int handle = 0; handle < 8; ++handle)
        EXPECT_EQ(b.HasHandle(handle), handle == 3 || handle == 7) << handle;
}

TEST_F(BarcodeElementTest, ResizingChangesTheBarHeightAndNeverBelowOneMillimetre)
{
    CCode39 b;
    b.RecalcBounds(nullptr);
    // ApplyTrackRect works from the difference between the tracked rectangle and the one at the
    // start of the drag, so both must be set from current bounds first.
    b.m_trackStart = b.m_bounds;
    b.m_track = b.m_bounds;
    const CRect before = b.m_barRect;
    b.ApplyTrackRect(nullptr);
    EXPECT_EQ(b.m_barRect, before);
    // An unchanged track must leave the stored 127 alone. Taking the height from the 126-unit
    // rectangle instead would shrink the bars a little with every click.
    EXPECT_EQ(b.m_barHeight, 127);

    b.m_track.bottom += 50;
    b.ApplyTrackRect(nullptr);
    EXPECT_EQ(b.m_barHeight, 177);

    b.m_trackStart = b.m_track;
    // Moving the top down by 400 asks for 177 - 400, a negative height; the result is held at 10
    // units, which is one millimetre.
    b.m_track.top += 400;
    b.ApplyTrackRect(nullptr);
    EXPECT_EQ(b.m_barHeight, 10);

    // A move without growth moves everything.
    b.RecalcBounds(nullptr);
    b.m_trackStart = b.m_bounds;
    b.m_track = b.m_bounds;
    b.m_track.OffsetRect(30, -20);
    const CRect bars = b.m_barRect, text = b.m_textRect;
    b.ApplyTrackRect(nullptr);
    EXPECT_EQ(b.m_barRect, CRect(bars.left + 30, bars.top - 20, bars.right + 30, bars.bottom - 20));
    EXPECT_EQ(b.m_textRect, CRect(text.left + 30, text.top - 20, text.right + 30, text.bottom - 20));
}

TEST_F(BarcodeElementTest, EmptyInputDrawsNothingButIsNotAFault)
{
    CCode39 b;
    b.SetInputValue("", kSourceKeyboard, "", 1);
    EXPECT_TRUE(b.m_data.isEmpty());
    // Input replaces the current data only. The design value has to survive, because
    // LeavePrintMode restores the data from it.
    EXPECT_EQ(b.m_designValue, "CODE39");
    b.RecalcBounds(nullptr);
    QImage img(800, 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        CDC dc(&p);
        b.Draw(dc, CRect(0, 0, 800, 400));
    }
    EXPECT_EQ(img.pixelColor(20, 20), QColor(Qt::white));
    // An empty value does not count as unencodable, so preparing the label still succeeds.
    EXPECT_TRUE(b.PrepareLabel());

    b.SetInputValue("HELLO", kSourceKeyboard, "", 1);
    EXPECT_EQ(b.m_dataPart, "HELLO");
    EXPECT_EQ(b.m_designValue, "CODE39");
}

TEST_F(BarcodeElementTest, LeavingPrintModeRestoresTheDesignValue)
{
    CCode39 b;
    // The source kind decides whether leaving print mode restores the design value, so it has to
    // be set before the call; the fixed barcode below keeps its default kind.
    b.m_sourceKind = kSourceKeyboard;
    b.SetInputValue("OTHER", kSourceKeyboard, "", 1);
    // The check character follows the new data: O, T, H, E, R count 24 + 29 + 17 + 14 + 27 = 111,
    // and 111 mod 43 = 25, which is P.
    EXPECT_EQ(b.m_encoded, "*OTHERP*");
    b.LeavePrintMode();
    EXPECT_EQ(b.m_data, "CODE39");
    EXPECT_EQ(b.m_encoded, "*CODE39W*");
    EXPECT_EQ(b.GetTextRun(0).m_text, "*CODE39W*");

    // A fixed barcode keeps what it holds.
    CCode39 fixed;
    fixed.m_data = "FIXED";
    fixed.LeavePrintMode();
    EXPECT_EQ(fixed.m_data, "FIXED");
}

TEST_F(BarcodeElementTest, AValueIsLaidOutAtOnceAndPaintedWhenDrawn)
{
    // A new value places bars, text and add-on where a build that paints
    // puts them, paints nothing yet, and draws as an element made for it.
    struct Case {
        // The add-on digits follow the main ones in the same value: 17 digits less a five-digit
        // add-on leave 12 for EAN-13, and 13 less two leave 11 for UPC-A.
        std::function<CBarcode*()> make;
        QString value;
        int rotation;
        int addOn;
    } cases[] = {
        {[] { return new CCode128Auto; }, "LOT 100001", 0, 0},
        {[] { return new CCode39; }, "12", 90, 0}, // text wider than the bars
        {[] { return new CEan13; }, "40063813339312345", 270, 5},
        {[] { return new CUpcA; }, "0123456789012", 90, 2},
        {[] { return new CUpcE; }, "012345", 180, 0},
        {[] { return new CITF14; }, "1234567890123", 180, 0},
        {[] { return new CPostnet; }, "98765", 90, 0},
        {[] { return new CMS7; }, "012345", 270, 0},
    };
    for (const Case& c : cases) {
        // One element receives the value as input after being built for its design value; the
        // other has the value written into its data and is built whole, as the reference.
        std::unique_ptr<CBarcode> b(c.make()), made(c.make());
        SCOPED_TRACE(b->GetRuntimeClass()->m_className);
        for (CBarcode* e : {b.get(), made.get()}) {
            e->m_barOrigin = QPoint(500, 500);
            e->m_rotation = c.rotation;
            e->m_sourceKind = kSourceKeyboard;
            e->m_textPosition = 1;
            e->SetAddOn(c.addOn);
            e->Rebuild();
        }
        // The design value's bars must really be painted first, or the missing bitmap checked
        // below would prove nothing about the new value discarding it.
        b->MakeCurrent(true);
        b->SetInputValue(c.value, kSourceKeyboard, QString(), 1);
        EXPECT_FALSE(b->m_bitmap.IsAllocated()) << "the design value's bars are gone, the new ones not painted";
        made->m_data = c.value;
        made->Rebuild();
        made->MakeCurrent(true);
        EXPECT_EQ(b->m_bounds, made->m_bounds);
        EXPECT_EQ(b->m_barRect, made->m_barRect);
        EXPECT_EQ(b->m_textRect, made->m_textRect);
        if (c.addOn) {
            EXPECT_EQ(b->GetAddOn()->GetRect(), made->GetAddOn()->GetRect());
            EXPECT_EQ(b->GetAddOn()->GetTextRect(), made->GetAddOn()->GetTextRect());
        }
        // Drawing is what paints the pending bars, so the bitmap exists afterwards and the bounds
        // must still be those of the first layout.
        EXPECT_EQ(DrawAtPrinterDots(*b), DrawAtPrinterDots(*made));
        EXPECT_TRUE(b->m_bitmap.IsAllocated());
        EXPECT_EQ(b->m_bounds, made->m_bounds);
    }
    CCode128Auto lot;
    lot.SetInputValue("LOT 100001", kSourceKeyboard, QString(), 1);
    // Two builds could agree and both be wrong, so an independent reader decodes the drawn symbol
    // as well.
    EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(lot)), "LOT 100001");
}

// Bars painted after the layout match one build that lays out and paints
// together, and a print run's layout (whose printer draws the text) places
// the line where a full layout does and gives the run its text when read.
TEST_F(BarcodeElementTest, LaidOutBarsAndPrintRunTextMatchAFullBuild)
{
    // The symbology's own default style made very small: the text is wider
    // than the bars and pushes them.
    tagBARCODESTYLE* standard = g_BarcodeStyleList.Find("Standard", kStyleTwoWidth);
    standard->xDimension = 1.0f / 203;
    struct Case {
        std::function<CBarcode*()> make;
        QStringList values;
        int rotation;
        int position;
        int align;
    } cases[] = {
        { [] { return new CCode128Auto; }, { "LOT 100001", "LOT 100002", "X" }, 0, 0, 1 },
        { [] { return new CCode128Auto; }, { "100001", "100002" }, 90, 1, 2 },
        { [] { return new CCode39; }, { "12", "3", "12345" }, 0, 0, 1 }, // text wider than the bars
        { [] { return new CCode39; }, { "12", "4" }, 180, 1, 0 },
        { [] { return new CCode39; }, { "12", "4" }, 270, 0, 1 },
        { [] { return new CMsi; }, { "1234", "98" }, 0, 1, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.join(QLatin1Char(',')).toStdString());
        // Both elements get identical settings through this one function, so any difference found
        // comes from the way they were built.
        auto setUp = [&c](CBarcode& e) {
            e.m_barOrigin = QPoint(500, 500);
            e.m_rotation = c.rotation;
            e.m_textPosition = c.position;
            e.m_textAlign = c.align;
            e.m_sourceKind = kSourceIncNumber;
        };
        std::unique_ptr<CBarcode> printed(c.make());
        setUp(*printed);
        printed->Rebuild();
        printed->EnterPrintMode();
        // The values run through one element without a reset, with shorter ones after longer ones
        // and the reverse, so a width or text left over from the previous label would show up.
        for (const QString& value : c.values) {
            SCOPED_TRACE(value.toStdString());
            printed->SetInputValue(value, kSourceIncNumber, QString(), 1);
            // One build that paints as it lays out: a new element read first for its bars.
            std::unique_ptr<CBarcode> whole(c.make());
            setUp(*whole);
            whole->m_data = value;
            // Asking for the painted state before anything else makes this element lay out and
            // paint in a single pass.
            whole->MakeCurrent(true);
            whole->RecalcBounds(nullptr);
            EXPECT_EQ(printed->m_barRect, whole->m_barRect);
            EXPECT_EQ(printed->m_textRect, whole->m_textRect);
            // Fetching the run is what fills in the text that the print layout left out, so text,
            // position and width are compared only after this call.
            const CTextBase& run = printed->GetTextRun(0);
            EXPECT_EQ(run.m_text, whole->GetTextRun(0).m_text);
            EXPECT_EQ(QPoint(run.m_x, run.m_y), QPoint(whole->GetTextRun(0).m_x, whole->GetTextRun(0).m_y));
            EXPECT_EQ(run.GetWidth(), whole->GetTextRun(0).GetWidth());
            EXPECT_EQ(printed->GetSymbolImage(), whole->GetSymbolImage());
            EXPECT_EQ(DrawAtPrinterDots(*printed), DrawAtPrinterDots(*whole));
        }
        printed->LeavePrintMode();
    }
}

TEST_F(BarcodeElementTest, DrawPaintsTheSymbolAndItsText)
{
    CCode39 b;
    b.RecalcBounds(nullptr);
    QImage img(b.m_bounds.Width() + 10, b.m_bounds.Height() + 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The inner block ends the painter before the image's pixels are examined.
        QPainter p(&img);
        CDC dc(&p);
        b.Draw(dc, b.m_bounds);
    }
    // The first bar of the start character, and some ink in the text area.
    EXPECT_EQ(qGray(img.pixel(1, 10)), 0);
    int ink = 0;
    for (int y = b.m_textRect.top; y < b.m_textRect.bottom; ++y)
        for (int x = b.m_textRect.left; x < b.m_textRect.right; ++x)
            ink += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(ink, 50);

    QImage preview(200, 200, QImage::Format_RGB32);
    preview.fill(Qt::white);
    {
        QPainter p(&preview);
        CDC dc(&p);
        b.DrawPreview(dc, CRect(0, 0, 200, 200));
    }
    // Fitted to the width, centred vertically: nothing at the top, bars in the middle.
    EXPECT_EQ(qGray(preview.pixel(100, 2)), 255);
    int dark = 0;
    for (int x = 0; x < 200; ++x)
        dark += qGray(preview.pixel(x, 90)) < 128;
    EXPECT_GT(dark, 20);
}

TEST_F(BarcodeElementTest, UnencodableDataStopsPrintingAtThatLabel)
{
    MessageRecorder messages;
    auto b = std::make_unique<CCode39>();
    b->m_name = "Barcode1";
    // Code 39 has no lower-case letters, so this value cannot be encoded. PrepareLabel then
    // returns false and reports one message naming both the element and the value.
    b->SetInputValue("lower case", kSourceKeyboard, "", 1);
    EXPECT_TRUE(b->IsInvalid());
    EXPECT_FALSE(b->PrepareLabel());
    ASSERT_EQ(messages.Ids(), std::vector<int>{0});
    EXPECT_TRUE(messages.Messages()[0].text.contains("Barcode1"));
    EXPECT_TRUE(messages.Messages()[0].text.contains("lower case"));

    // The list takes the raw pointer, so the test gives up its ownership here. Messages are
    // cleared next so that the count covers the list's own call alone.
    g_ElementList.AddElement(b.release());
    messages.Clear();
    EXPECT_FALSE(g_ElementList.PrepareLabel());
    EXPECT_EQ(messages.Messages().size(), 1u);

    // A no-print element is never printed, so it holds nothing up.
    auto hidden = std::make_unique<CCode39>();
    hidden->SetNoPrint(true);
    hidden->SetInputValue("lower case", kSourceKeyboard, "", 1);
    EXPECT_TRUE(hidden->PrepareLabel());

    auto valid = std::make_unique<CCode39>();
    EXPECT_TRUE(valid->PrepareLabel());
}

TEST_F(BarcodeElementTest, CopiesTheBuiltState)
{
    CCode39 b;
    b.m_barOrigin = QPoint(10, 20);
    // A setting and an origin other than the defaults make sure that a freshly constructed element
    // could not pass for a copy.
    b.m_checkDigit = false;
    b.Rebuild();
    std::unique_ptr<CElement> copy(b.Clone());
    auto* c = dynamic_cast<CCode39*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_encoded, b.m_encoded);
    EXPECT_EQ(c->m_pattern, b.m_pattern);
    EXPECT_EQ(c->GetSymbolImage(), b.GetSymbolImage());
    EXPECT_EQ(c->m_style, b.m_style);
    EXPECT_EQ(c->m_barRect, b.m_barRect);
    EXPECT_EQ(c->m_textRect, b.m_textRect);
    EXPECT_EQ(c->GetTextRun(0).m_text, b.GetTextRun(0).m_text);
    EXPECT_EQ(c->GetSymbologyRow(), 0);
    EXPECT_NE(c->GetObjectId(), b.GetObjectId());
}

TEST_F(BarcodeElementTest, LabelFileRecord)
{
    CCode39 b;
    b.m_name = "Barcode1";
    b.m_data = "AB";
    b.m_designValue = "AB";
    b.m_barHeight = 150;
    b.m_barOrigin = QPoint(40, 60);
    b.m_checkDigit = false;
    b.m_textAlign = 2;
    b.m_textPosition = 1;
    b.Rebuild();

    CArchive out;
    b.Serialize(out);
    CArchive base;
    // The qualified call bypasses virtual dispatch and writes the base class part alone. Its
    // length tells how many leading bytes to skip, leaving just what the barcode adds to the
    // record.
    static_cast<CElement&>(b).CElement::Serialize(base);
    const QByteArray record = out.Buffer().mid(base.Buffer().size());

    CArchive expected;
    expected.WriteString("AB");
    expected.WriteString("AB");
    expected.WriteInt32(150);
    expected.WriteInt32(40);
    expected.WriteInt32(60);
    expected.WriteInt32(0);
    expected.WriteInt32(1);
    expected.WriteString("Standard");
    expected.WriteCount(4);
    for (int i = 0; i < 4; ++i)
        expected.WriteUInt16(0);
    // Four text runs, each owning its font: the human-readable text where the
    // layout put it (right-aligned above the bars), then three empty runs.
    const LOGFONT& lf = b.GetTextRun(0).GetFont()->m_logFont;
    ASSERT_EQ(lf.lfFaceName, g_Printer.GetPrinterFonts().front().screenFont.lfFaceName);
    for (int i = 0; i < 4; ++i) {
        expected.WriteInt32(1);
        expected.WriteString(i == 0 ? "*AB*" : "");
        expected.WriteInt32(i == 0 ? b.m_textRect.left : 0);
        expected.WriteInt32(i == 0 ? b.m_textRect.top : 0);
        // From the height on, the font is stored in LOGFONT's field order. The three zeros after
        // the height are width, escapement and orientation; the weight, eight single bytes and the
        // face name follow.
        expected.WriteInt32(1);
        expected.WriteInt32(lf.lfHeight);
        expected.WriteInt32(0);
        expected.WriteInt32(0);
        expected.WriteInt32(0);
        expected.WriteInt32(lf.lfWeight);
        for (unsigned char byte : {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision,
                                   lf.lfClipPrecision, lf.lfQuality, lf.lfPitchAndFamily})
            expected.WriteByte(byte);
        expected.WriteString(lf.lfFaceName);
        expected.WriteUInt32(0);
    }
    expected.WriteInt32(2);
    expected.WriteInt32(1);
    expected.WriteInt32(0);
    // The style is stored in full, not just by name: name, description, kind, X dimension, ratio
    // and space adjustment, then a last integer, in the order of the structure's members.
    expected.WriteString("Standard");
    expected.WriteString("15 mil X Dimension, Nominal 3:1 ratio");
    expected.WriteInt32(1);
    expected.WriteFloat(0.015f);
    expected.WriteInt32(300);
    expected.WriteFloat(0.0f);
    expected.WriteInt32(0);
    // Comparing hex text makes a mismatch readable in the test's output.
    EXPECT_EQ(Hex(record), Hex(expected.Buffer()));

    CArchive in(out.Buffer());
    CCode39 read;
    read.Serialize(in);
    // Reading must use up exactly what was written, or whatever follows in a label file would be
    // read from the wrong place.
    EXPECT_EQ(in.BytesLeft(), 0);
    read.MakeCurrent();
    EXPECT_EQ(read.m_name, "Barcode1");
    EXPECT_EQ(read.m_data, "AB");
    EXPECT_EQ(read.m_barHeight, 150);
    EXPECT_EQ(read.m_barOrigin, QPoint(40, 60));
    EXPECT_FALSE(read.m_checkDigit);
    EXPECT_EQ(read.m_textPosition, 1);
    // This compares pointers: the stored style has to resolve to the same list entry that the
    // written element uses, not to a separate copy.
    EXPECT_EQ(read.m_style, b.m_style);
    EXPECT_EQ(read.m_encoded, "*AB*");
    EXPECT_EQ(read.m_barRect, b.m_barRect);
    EXPECT_EQ(read.GetSymbolImage(), b.GetSymbolImage());
    for (int i = 0; i < 4; ++i) {
        const CTextBase& r = read.GetTextRun(i);
        const CTextBase& w = b.GetTextRun(i);
        EXPECT_TRUE(r.OwnsFont()) << i;
        EXPECT_EQ(r.m_text, w.m_text) << i;
        EXPECT_EQ(QPoint(r.m_x, r.m_y), QPoint(w.m_x, w.m_y)) << i;
        EXPECT_EQ(r.GetFont()->m_logFont.lfFaceName, w.GetFont()->m_logFont.lfFaceName) << i;
        EXPECT_EQ(r.GetFont()->m_logFont.lfHeight, w.GetFont()->m_logFont.lfHeight) << i;
        EXPECT_EQ(r.m_advances, w.m_advances) << i;
    }
    EXPECT_EQ(read.m_textRect, b.m_textRect);

    // A record that ends early aborts the read.
    CArchive shortRecord(out.Buffer().left(out.Buffer().size() - 3));
    CCode39 partial;
    EXPECT_THROW(partial.Serialize(shortRecord), CArchiveException);
}

TEST_F(BarcodeElementTest, EverySymbologyIsStoredUnderItsClassName)
{
    const CRuntimeClass* classes[] = {CCode39::Class(),  CCode93::Class(), CCodabar::Class(),
                                      CInterleaved2of5::Class(), CITF14::Class(), CMsi::Class(),
                                      CPlessey::Class(), CTelepen::Class(), CTelepenNumeric::Class(),
                                      CEan13::Class(), CEan8::Class(), CUpcA::Class(), CUpcE::Class(),
                                      CUpcESys1::Class(), CMS7::Class()};
    for (const CRuntimeClass* cls : classes) {
        const char* name = cls->m_className;
        SCOPED_TRACE(name);
        // Creates the element through its runtime class, the way an archive does when it has
        // nothing but the stored class name.
        std::unique_ptr<CObject> made(cls->CreateObject());
        auto* b = dynamic_cast<CBarcode*>(made.get());
        ASSERT_NE(b, nullptr);
        b->m_barOrigin = QPoint(7, 9);
        b->Rebuild();
        CArchive out;
        out.WriteObject(b);
        EXPECT_TRUE(out.Buffer().contains(name));
        CArchive in(out.Buffer());
        // ReadObject picks the type from the class name in the stream, so an element that comes
        // back as the right class shows that the name is registered and was written correctly.
        std::unique_ptr<CObject> read = in.ReadObject();
        auto* r = dynamic_cast<CBarcode*>(read.get());
        ASSERT_NE(r, nullptr);
        r->MakeCurrent();
        EXPECT_STREQ(r->GetRuntimeClass()->m_className, name);
        EXPECT_EQ(r->GetSymbologyRow(), b->GetSymbologyRow());
        EXPECT_EQ(r->m_encoded, b->m_encoded);
        EXPECT_EQ(r->m_barRect, b->m_barRect);
        EXPECT_FALSE(r->IsInvalid());
    }
}

TEST_F(BarcodeElementTest, NewPrinterModelRendersAgain)
{
    CCode39 b;
    const QSize at203 = b.GetSymbolImage().size();
    SetResolution(600);
    b.RenderForPrinter(nullptr);
    EXPECT_EQ(b.m_moduleWidths[0], 9);
    // The narrow module grows from 3 to 9 dots and the wide one from 9 to 27, so the whole width
    // is exactly three times as large.
    EXPECT_EQ(b.GetSymbolImage().width(), at203.width() * 3);
    // The height is worked out afresh from the stored 127 units, giving 300 dots; scaling the
    // earlier 101 would give 303.
    EXPECT_EQ(b.GetSymbolImage().height(), int((127 * 600 + 0.5) / 254));
}

} // namespace

namespace {

// The element drawn on a white page at one pixel per 0.1 mm.
QImage DrawOnPage(CBarcode& b, QSize size)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    b.RecalcBounds(nullptr);
    QPainter p(&page);
    CDC dc(&p);
    b.Draw(dc, CRect(0, 0, size.width(), size.height()));
    return page;
}

// The bounding box of the dark pixels outside the bars.
QRect InkOutside(const QImage& page, const CRect& bars)
{
    // Uniting a null rectangle with a pixel yields that pixel, so the first dark one starts the
    // box. A page without ink outside the bars returns an empty rectangle.
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128 && !bars.ToQRect().contains(x, y))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

} // namespace

TEST_F(BarcodeElementTest, HumanReadableTextIsDrawnInItsRectangleAtEveryRotation)
{
    struct Case {
        int rotation;
        int position;
        int align;
    } cases[] = {{0, 0, 1}, {0, 1, 0}, {90, 0, 1}, {90, 1, 2}, {180, 0, 1}, {180, 1, 0}, {270, 0, 2}, {270, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotation << " position " << c.position << " align " << c.align);
        CCode39 b;
        // The origin is the middle of the 1400 by 1400 page, because the element extends from it
        // in a different direction for each rotation.
        b.m_barOrigin = QPoint(700, 700);
        b.m_rotation = c.rotation;
        b.m_textPosition = c.position;
        b.m_textAlign = c.align;
        b.Rebuild();
        const QImage page = DrawOnPage(b, QSize(1400, 1400));
        const CRect& t = b.m_textRect;
        const CRect& bars = b.m_barRect;
        ASSERT_FALSE(t.IsRectEmpty());
        const QRect ink = InkOutside(page, bars);
        ASSERT_FALSE(ink.isEmpty());
        // Every glyph lies inside the text rectangle, one pixel of antialiasing spared.
        EXPECT_TRUE(t.ToQRect().adjusted(-1, -1, 1, 1).contains(ink))
            << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        // The text runs along the bars and fills most of its length.
        const bool across = c.rotation == 90 || c.rotation == 270;
        const int length = across ? ink.height() : ink.width();
        const int extent = across ? t.Height() : t.Width();
        EXPECT_GT(length, extent * 8 / 10);
        EXPECT_LT(across ? ink.width() : ink.height(), t.Height() + t.Width());
        // The gap between bars and text is left white on the bars' side.
        const int g = int((across ? t.Width() : t.Height()) * 0.1 + 0.5);
        ASSERT_GT(g, 0);
        // Position 0 is below the bars at 0 degrees and position 1 is below them at 180, as the
        // sides turn with the symbol. At 90 degrees position 0 is left of the bars, at 270 right
        // of them.
        const bool textBeyondBottom = c.rotation == 0 ? c.position == 0 : c.rotation == 180 ? c.position == 1 : false;
        if (textBeyondBottom) {
            EXPECT_EQ(t.top, bars.bottom + g);
        }
        if (c.rotation == 90) {
            EXPECT_EQ(c.position == 0 ? t.right : t.left, c.position == 0 ? bars.left - g : bars.right + g);
        }
        if (c.rotation == 270) {
            EXPECT_EQ(c.position == 0 ? t.left : t.right, c.position == 0 ? bars.right + g : bars.left - g);
        }
    }
}

TEST_F(BarcodeElementTest, TextOfANonPrintingBarcodeIsGrey)
{
    CCode39 b;
    b.SetNoPrint(true);
    b.Rebuild();
    // The page reaches past the element's right and bottom edges, so every pixel of the text
    // rectangle exists when it is read.
    const QImage page = DrawOnPage(b, QSize(b.m_bounds.right + 10, b.m_bounds.bottom + 10));
    int grey = 0, black = 0;
    for (int y = b.m_textRect.top; y < b.m_textRect.bottom; ++y)
        for (int x = b.m_textRect.left; x < b.m_textRect.right; ++x) {
            const QColor c = page.pixelColor(x, y);
            // Only pixels fully covered by a glyph have the exact grey. Antialiased edges blend it
            // with white and get lighter, so nothing in the text may fall below mid-grey.
            grey += c == QColor(0xC0, 0xC0, 0xC0);
            black += qGray(c.rgb()) < 0x80;
        }
    EXPECT_GT(grey, 30);
    EXPECT_EQ(black, 0);
}

TEST_F(BarcodeElementTest, MovingTakesTheFrameBoxAlong)
{
    CCode39 b;
    b.m_frameBox = std::make_unique<CBox>();
    b.m_frameBox->SetRect(nullptr, CRect(-4, -4, 300, 200));
    // The bounds include the frame box, so they have to be refreshed after adding it and before
    // the drag rectangles are taken from them.
    b.RecalcBounds(nullptr);
    b.m_trackStart = b.m_bounds;
    b.m_track = b.m_bounds;
    b.m_track.OffsetRect(25, 10);
    b.ApplyTrackRect(nullptr);
    // The move by 25 and 10 carries the box's corners along: -4, -4 becomes 21, 6 and 300, 200
    // becomes 325, 210. Corner 0 is the top left and corner 2 the bottom right.
    EXPECT_EQ(b.m_frameBox->Corner(0), QPoint(21, 6));
    EXPECT_EQ(b.m_frameBox->Corner(2), QPoint(325, 210));
    EXPECT_EQ(b.m_frameBox->m_bounds, CRect(21, 6, 325, 210));
    b.RecalcBounds(nullptr);
    EXPECT_EQ(b.m_bounds, CRect::Union(CRect::Union(b.m_barRect, b.m_textRect), CRect(21, 6, 325, 210)));

    std::unique_ptr<CElement> copy(b.Clone());
    auto* c = static_cast<CCode39*>(copy.get());
    // The element owns its frame box, so a clone needs a box of its own at the same place.
    ASSERT_NE(c->m_frameBox.get(), b.m_frameBox.get());
    EXPECT_EQ(c->m_frameBox->Corner(2), QPoint(325, 210));
}

TEST_F(BarcodeElementTest, ALabelsOwnTextFaceIsKeptOnReading)
{
    CCode39 b;
    // Starting from a copy of the current font changes only face and weight and leaves the height
    // that the style called for.
    LOGFONT lf = b.GetTextRun(0).GetFont()->m_logFont;
    lf.lfFaceName = QStringLiteral("DejaVu Serif");
    lf.lfWeight = 700;
    for (CTextBase& run : b.m_textRuns)
        run.SetLogFont(&lf);
    // The rebuild lays out the text with the new face and must not put the default font back, or
    // the rectangle saved next would not belong to this face.
    b.Rebuild();
    const CRect text = b.m_textRect;

    CArchive out;
    b.Serialize(out);
    CArchive in(out.Buffer());
    CCode39 read;
    read.Serialize(in);
    EXPECT_EQ(in.BytesLeft(), 0);
    for (int i = 0; i < 4; ++i) {
        // Reading has to keep the stored face and weight in all four runs instead of replacing
        // them with the printer font the constructor chose.
        EXPECT_EQ(read.GetTextRun(i).GetFont()->m_logFont.lfFaceName, "DejaVu Serif") << i;
        EXPECT_EQ(read.GetTextRun(i).GetFont()->m_logFont.lfWeight, 700) << i;
    }
    EXPECT_EQ(read.GetTextRun(0).m_text, "*CODE39W*");
    EXPECT_EQ(read.m_textRect, text);
}

/*
 * Checks how the design canvas maps a label, measured in tenths of a millimetre, onto pixels:
 * fitted and stepped zoom, scrolling, rulers, drawing and the help lookup. Before each test the
 * fixture resets the shared label state, selects the test stock, turns the shadow on and shows an
 * 800 by 600 canvas. The zoom tests compare the view with FitZoom, which works the expected figure
 * out afresh from the client size, the rulers and the pixels per millimetre. The drawing tests
 * grab the viewport and look up single pixels through the view's own LogicalToDevice. Elements,
 * paper, shadow and rulers are globals, so whatever a test changes there has to be put back.
 */
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

#include "app/core/Quorvane.h"
#include "design/DesignView.h"
#include "design/core/DesignWnd.h"
#include "design/core/GuideCtrl.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/Line.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "tests/common/LabelStock.h"
#include "tests/common/TestSupport.h"
#include "tests/design/DesignTestSupport.h"

namespace
{
class DesignViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The elements and the paper are globals that an earlier test may have filled, so the
        // reset comes before the stock is selected and before the canvas takes its first fit.
        ResetLabelState();
        SelectTestStock();
        g_Shadow = 1;
        ShowCanvas(m_view, 800, 600);
    }
    void TearDown() override
    {
        // Runs even after a failed ASSERT, so the shadow setting does not leak into the next test.
        // The view still exists at this point, as the fixture's members are destroyed only after
        // TearDown.
        g_Shadow = 0;
        ResetLabelState();
    }
    // The room at 100 % of a client area, in label units, as the fit counts it.
    static int RoomX(int pixels) { return int(std::trunc(pixels / g_PixelsPerMmX)) * 10; }
    // Truncates before multiplying, so the room grows in whole millimetres: at 4 pixels per mm,
    // 603 pixels are 150.75 mm, counted as 150 mm or 1500 units.
    static int RoomY(int pixels) { return int(std::trunc(pixels / g_PixelsPerMmY)) * 10; }
    // The client size that gives exactly that room beside the rulers.
    static QSize ClientForRoom(int mmX, int mmY)
    {
        // The extra pixel keeps the division in RoomX and RoomY from landing just under the wanted
        // millimetre. At 3.78 pixels per mm, 24 mm is 90.72, rounded up to 91 and then 92 pixels,
        // which reads back as 24.3 and truncates to 24. Rounding up and the extra pixel together
        // add less than two pixels, so the result is exact as long as a millimetre has at least
        // two.
        return { int(std::ceil(mmX * g_PixelsPerMmX)) + 1 + g_GuideCtrl.LeftRulerThickness(),
            int(std::ceil(mmY * g_PixelsPerMmY)) + 1 + g_GuideCtrl.TopRulerThickness() };
    }
    // The fitted zoom of a client area, less the rulers' room.
    static int FitZoom(QSize client, int needX, int needY)
    {
        // The client is passed by value, so taking the rulers off here leaves the caller's size
        // alone.
        client -= QSize(g_GuideCtrl.LeftRulerThickness(), g_GuideCtrl.TopRulerThickness());
        // Each direction is cut to a whole percent and the tighter one wins. A room of 230 by 190
        // units for a need of 1054 by 854 gives 21 and 22, so the zoom is 21.
        const double z = std::min(std::trunc(double(RoomX(client.width())) / needX * 100),
            std::trunc(double(RoomY(client.height())) / needY * 100));
        return int(std::clamp(z, 10.0, 1000.0));
    }
    QImage Grab() { return m_view.viewport()->grab().toImage(); }
    // The mask drops the alpha byte, so results compare with plain 0xRRGGBB values. The point must
    // be in view at the current zoom, since a pixel outside the image has no defined colour.
    QRgb PixelAt(const QImage& image, int x, int y)
    {
        const QPoint d = m_view.LogicalToDevice({ x, y });
        return image.pixel(d) & 0xFFFFFF;
    }
    void BuildLabel()
    {
        auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
        box->SetRect(nullptr, CRect(100, 100, 600, 400));
        box->SetFill(true);
        auto* line = static_cast<CLine*>(g_ElementList.CreateElement(QStringLiteral("CLine")));
        line->m_start = QPoint(50, 650);
        line->m_end = QPoint(950, 650);
        line->m_thickness = 10;
        // The ends and the thickness were written straight into the fields, so the bounds have to
        // be recalculated by hand.
        line->RecalcBounds(nullptr);
    }

    CDesignView m_view;
};
}

TEST_F(DesignViewTest, FirstUpdatePublishesTheCanvasAndFits)
{
    EXPECT_EQ(g_DesignWnd, &m_view);
    EXPECT_GT(g_PixelsPerMmX, 0);
    EXPECT_EQ(m_view.GetZoomMode(), CDesignView::kZoomFit);
    EXPECT_EQ(m_view.WindowExt(), QSize(1000, 1000));
}

TEST_F(DesignViewTest, FitOfAnEmptyLabelCountsShadowAndMargin)
{
    EXPECT_EQ(g_CanvasMargin, QSize(36, 36));
    EXPECT_EQ(g_CanvasShadow, QSize(18, 18));
    // The rulers' room is not the label's.
    const QSize rulers(g_GuideCtrl.LeftRulerThickness(), g_GuideCtrl.TopRulerThickness());
    EXPECT_EQ(m_view.GetZoom(), FitZoom(m_view.ClientSize(), 1000 + 18 + 36, 800 + 18 + 36));
    const int zoom = m_view.GetZoom();
    // The window extent of 1000 units is 100 mm, so at a zoom of z percent it covers z mm on
    // screen. That is why the zoom times the pixels per millimetre, rounded, is the viewport
    // extent.
    EXPECT_EQ(m_view.ViewportExt(),
        QSize(int(std::trunc(zoom * g_PixelsPerMmX + 0.5)), int(std::trunc(zoom * g_PixelsPerMmY + 0.5))));
    // Logical (0, 0) sits one canvas margin inside the rulers.
    EXPECT_EQ(m_view.ViewportOrg(),
        QPoint(rulers.width() + m_view.LogicalToDeviceSize(g_CanvasMargin).width(),
            rulers.height() + m_view.LogicalToDeviceSize(g_CanvasMargin).height()));
}

TEST_F(DesignViewTest, ElementBeyondTheLabelMakesTheFitSmaller)
{
    const int before = m_view.GetZoom();
    auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
    box->SetRect(nullptr, CRect(1500, 1200, 1800, 1400));
    box->RecalcBounds(nullptr);
    m_view.ZoomToFit();
    EXPECT_LT(m_view.GetZoom(), before);
    // The need is the larger of the label with shadow and margin and the element's far edge with
    // margin. The box reaches at least 1800 across, so about 1836 replaces 1054.
    EXPECT_EQ(m_view.GetZoom(),
        FitZoom(m_view.ClientSize(), std::max(1054, box->GetBounds().right + 36),
            std::max(854, box->GetBounds().bottom + 36)));
}

TEST_F(DesignViewTest, ZoomInAndOutSteps)
{
    m_view.ZoomActualSize();
    EXPECT_EQ(m_view.GetZoom(), 100);
    EXPECT_EQ(m_view.GetZoomMode(), CDesignView::kZoomActual);
    // Each step doubles up to the limit: 800 would become 1600 and stops at 1000, where a further
    // step changes nothing.
    for (int expected : { 200, 400, 800, 1000, 1000 }) {
        m_view.ZoomInAt(500, 400);
        EXPECT_EQ(m_view.GetZoom(), expected);
    }
    EXPECT_EQ(m_view.GetZoomMode(), CDesignView::kZoomTool);
    // Each step halves and drops the fraction, 125 to 62 and 31 to 15. Half of 15 is below the
    // lower limit, so it becomes 10 and stays there.
    for (int expected : { 500, 250, 125, 62, 31, 15, 10, 10 }) {
        m_view.ZoomOutAt(500, 400);
        EXPECT_EQ(m_view.GetZoom(), expected);
    }
}

TEST_F(DesignViewTest, ZoomOutBelowTwentyTwoGoesToTen)
{
    // A client area with room for 24 by 19 mm fits the 105.4 by 85.4 mm canvas at 22 %.
    struct Case {
        int roomX, roomY, fit, out;
    } cases[] = { { 24, 19, 22, 11 }, { 23, 19, 21, 10 } };
    for (const Case& c : cases) {
        // Fitted first, so that no scroll bar of the last zoom takes room.
        m_view.ZoomToFit();
        m_view.resize(ClientForRoom(c.roomX, c.roomY));
        m_view.ZoomToFit();
        // The expected step below only holds from this starting zoom, so a wrong fit ends the test
        // here.
        ASSERT_EQ(m_view.GetZoom(), c.fit);
        m_view.ZoomOutAt(0, 0);
        EXPECT_EQ(m_view.GetZoom(), c.out);
    }
}

TEST_F(DesignViewTest, ZoomInKeepsTheClickedPointAtTheCentre)
{
    m_view.ZoomActualSize();
    // The middle of the canvas beside the rulers as it was when the zoom was
    // asked for, figured as the zoom figures it.
    const QSize client = m_view.ClientSize();
    const int v = g_GuideCtrl.LeftRulerThickness(), h = g_GuideCtrl.TopRulerThickness();
    m_view.ZoomInAt(300, 200);
    const QPoint centre((client.width() - v) / 2 - v, (client.height() - h) / 2 - h);
    const QPoint p = m_view.LogicalToDevice({ 300, 200 });
    // One pixel of slack allows for rounding between label units and pixels.
    EXPECT_LE(std::abs(p.x() - centre.x()), 1);
    EXPECT_LE(std::abs(p.y() - centre.y()), 1);
}

TEST_F(DesignViewTest, ResizeRefitsOnlyInFitMode)
{
    m_view.resize(400, 300);
    const int small = m_view.GetZoom();
    EXPECT_EQ(small, FitZoom(m_view.ClientSize(), 1054, 854));
    m_view.resize(900, 700);
    EXPECT_GT(m_view.GetZoom(), small);

    m_view.ZoomActualSize();
    m_view.resize(300, 200);
    EXPECT_EQ(m_view.GetZoom(), 100);
    EXPECT_GT(m_view.GetHorzRange(), 0);
    // The zoom tool leaves a third mode behind, neither fit nor actual size, and a resize must
    // keep its 200 % as well.
    m_view.ZoomInAt(0, 0);
    m_view.resize(500, 400);
    EXPECT_EQ(m_view.GetZoom(), 200);
}

TEST_F(DesignViewTest, ScrollRangesAndSteps)
{
    m_view.ZoomActualSize();
    m_view.resize(200, 150);
    const QSize client = m_view.ClientSize();
    const QSize margin = m_view.LogicalToDeviceSize(g_CanvasMargin);
    const QSize shadow = m_view.LogicalToDeviceSize(g_CanvasShadow);
    // Taken while the bars still stand at 0, because scrolling shifts what LogicalToDevice
    // returns.
    const QPoint corner = m_view.LogicalToDevice({ 1000, 800 });
    const int left = g_GuideCtrl.LeftRulerThickness();
    // At 100 % the origin sits one margin in, so the extent starts at 0.
    EXPECT_EQ(m_view.GetHorzRange(), corner.x() + shadow.width() - client.width());
    EXPECT_EQ(m_view.GetVertRange(), corner.y() + shadow.height() - client.height());
    EXPECT_EQ(m_view.horizontalScrollBar()->maximum(), m_view.GetHorzRange());
    EXPECT_EQ(m_view.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(m_view.ViewportOrg().x(), left + margin.width());

    const int range = m_view.GetHorzRange();
    // A line is a twentieth and a page a fifth of the range, at least one pixel each: a range of
    // 300 gives 15 and 60.
    const int line = std::max(range / 20, 1), page = std::max(range / 5, 1);
    m_view.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(m_view.ViewportOrg().x(), left + margin.width() - line);
    m_view.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(m_view.ViewportOrg().x(), left + margin.width() - line - page);
    m_view.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(m_view.ViewportOrg().x(), left + margin.width() - range);
    m_view.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // At the maximum another step must not push the origin any further.
    EXPECT_EQ(m_view.ViewportOrg().x(), left + margin.width() - range);

    // A label that fits wholly has no bars.
    m_view.ZoomToFit();
    EXPECT_LE(m_view.GetHorzRange(), 0);
    EXPECT_EQ(m_view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(DesignViewTest, SavedLabelIsDrawnAtActualSizeAndAtFit)
{
    QTemporaryDir dir;
    CSignData doc;
    BuildLabel();
    const QString path = dir.filePath(QStringLiteral("crate.labz"));
    ASSERT_TRUE(doc.DoSave(path));
    doc.DeleteContents();
    // Proves the list is empty, so the two elements counted after opening can only come from the
    // file.
    ASSERT_EQ(g_ElementList.GetCount(), 0);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_EQ(g_ElementList.GetCount(), 2);
    m_view.OnInitialUpdate();

    for (bool actual : { true, false }) {
        SCOPED_TRACE(actual ? "100 %" : "fit");
        if (actual)
            m_view.ZoomActualSize();
        else
            m_view.ZoomToFit();
        const QImage image = Grab();
        EXPECT_EQ(PixelAt(image, 350, 250), 0x000000u); // inside the filled box
        EXPECT_EQ(PixelAt(image, 500, 650), 0x000000u); // on the line
        EXPECT_EQ(PixelAt(image, 800, 250), 0xFFFFFFu); // the label's face
        EXPECT_EQ(PixelAt(image, 50, 500), 0xFFFFFFu);
        // Nine units is the middle of the 18 unit shadow, clear of rounding at its edges.
        EXPECT_EQ(PixelAt(image, 1000 + 9, 400), 0x000000u); // shadow right of the label
        EXPECT_EQ(PixelAt(image, 500, 800 + 9), 0x000000u); // shadow below
        EXPECT_EQ(PixelAt(image, 500, -20), 0xFFFFFFu); // canvas margin above
        // The outline: the label's left edge is black, a pixel to its left is not.
        const QPoint edge = m_view.LogicalToDevice({ 0, 500 });
        EXPECT_EQ(image.pixel(edge) & 0xFFFFFF, 0x000000u);
        EXPECT_EQ(image.pixel(edge - QPoint(2, 0)) & 0xFFFFFF, 0xFFFFFFu);
    }
}

TEST_F(DesignViewTest, ShadowFollowsTheSetting)
{
    g_Shadow = 0;
    m_view.ZoomActualSize();
    const QImage image = Grab();
    EXPECT_EQ(PixelAt(image, 1000 + 9, 400), 0xFFFFFFu);
}

TEST_F(DesignViewTest, BackgroundPictureIsFittedToTheLabel)
{
    // A red picture twice as wide as high on a 100 x 80 label: full width,
    // 50 mm high, centred from 15 to 65 mm down.
    QTemporaryDir dir;
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 0));
    const QString path = dir.filePath(QStringLiteral("back.png"));
    ASSERT_TRUE(picture.save(path));
    tagPAPERINFO stock = g_Paper.m_current;
    // The copy gets a name of its own, so that Select picks the stock with the picture and not the
    // one it was copied from.
    stock.name = QStringLiteral("with picture");
    stock.backgroundImage = path;
    g_Paper.Add(stock);
    g_Paper.Select(stock.name);
    m_view.OnInitialUpdate();
    m_view.ZoomActualSize();
    const QImage image = Grab();
    EXPECT_EQ(PixelAt(image, 500, 400), 0xFF0000u);
    // In label units the picture covers 150 to 650 down: 180 and 400 fall inside it, while 100 and
    // 700 are bare label.
    EXPECT_EQ(PixelAt(image, 500, 180), 0xFF0000u);
    EXPECT_EQ(PixelAt(image, 200, 100), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(image, 500, 700), 0xFFFFFFu);
}

TEST_F(DesignViewTest, HelpContextOfTheElementUnderThePoint)
{
    BuildLabel();
    m_view.ZoomActualSize();
    // HelpHitTest takes device points, hence the conversion. The box, the line and the empty face
    // each answer with their own number.
    EXPECT_EQ(m_view.HelpHitTest(m_view.LogicalToDevice({ 350, 250 })), 131182);
    EXPECT_EQ(m_view.HelpHitTest(m_view.LogicalToDevice({ 500, 650 })), 131181);
    EXPECT_EQ(m_view.HelpHitTest(m_view.LogicalToDevice({ 800, 250 })), 98425);
    // A view that has had no initial update answers 0 instead of looking for an element.
    CDesignView fresh;
    EXPECT_EQ(fresh.HelpHitTest({ 10, 10 }), 0);
}

TEST_F(DesignViewTest, RulersGiveTheirRoomOnlyAtTheNextZoom)
{
    // Kept from before the rulers are hidden, since the getters return 0 afterwards and the shift
    // expected below needs the old figures.
    const int left = g_GuideCtrl.LeftRulerThickness(), top = g_GuideCtrl.TopRulerThickness();
    ASSERT_GT(left, 0);
    ASSERT_GT(top, 0);
    m_view.ZoomActualSize();
    const QPoint shown = m_view.ViewportOrg();
    const QSize margin = m_view.LogicalToDeviceSize(g_CanvasMargin);
    EXPECT_EQ(shown, QPoint(left + margin.width(), top + margin.height()));

    // Hidden rulers count 0; the label stays where it is until the next zoom.
    g_GuideCtrl.ShowRulers(true);
    EXPECT_EQ(g_GuideCtrl.LeftRulerThickness(), 0);
    EXPECT_EQ(m_view.ViewportOrg(), shown);
    m_view.ZoomActualSize();
    EXPECT_EQ(m_view.ViewportOrg(), shown - QPoint(left, top));
    // Passing false brings the rulers back, as passing true took their thickness to 0. The fit
    // below needs them, and so do later tests, because the guide control is shared.
    g_GuideCtrl.ShowRulers(false);
    // The fit leaves the rulers' room out of the client area.
    m_view.ZoomToFit();
    const QSize client = m_view.ClientSize();
    EXPECT_EQ(m_view.GetZoom(), FitZoom(client, 1054, 854));
}

/*
 * Checks the settings, snapping and guides of the one global g_GuideCtrl and what it draws on a
 * design canvas. The first fixture works without a view: it moves settings through the profile and
 * snaps bare points. The second shows a canvas at 100 %, places guides as finished drags and reads
 * back rectangles, positions and pixels. As the control object is global, both fixtures reset the
 * label state before and after a test. Positions and intervals are in tenths of a millimetre, so
 * 10 is 1 mm.
 */
#include <QImage>

#include <gtest/gtest.h>

#include "app/core/Quorvane.h"
#include "design/DesignView.h"
#include "design/core/GuideCtrl.h"
#include "model/Paper.h"
#include "platform/Profile.h"
#include "tests/common/LabelStock.h"
#include "tests/common/TestSupport.h"
#include "tests/design/DesignTestSupport.h"

namespace
{
// The profile outlives the control object, so a section left behind would feed its values into the
// next LoadSettings.
void RemoveGuideSections()
{
    for (const char* section : { "grid", "margins", "ruler" })
        Profile::RemoveSection(QLatin1String(section));
}

class GuideSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        RemoveGuideSections();
    }
    void TearDown() override
    {
        RemoveGuideSections();
        ResetLabelState();
    }
};

// A canvas on a 100 x 80 mm label, without rulers so that device points are
// easy to figure.
class GuideCanvasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        SelectTestStock();
        g_GuideCtrl.m_showRuler = false;
        g_GuideCtrl.m_showMargins = false;
        ShowCanvas(m_view, 800, 600);
        m_view.ZoomActualSize();
    }
    void TearDown() override { ResetLabelState(); }

    QImage Grab() { return m_view.viewport()->grab().toImage(); }
    // The point is in label units and must lie within the grabbed picture. The mask drops the
    // alpha byte, so only pure black counts.
    bool Black(const QImage& image, int x, int y)
    {
        return (image.pixel(m_view.LogicalToDevice({ x, y })) & 0xFFFFFF) == 0;
    }
    // A guide of that orientation placed at the position, as a drag leaves it.
    void PlaceGuide(int orientation, int position)
    {
        // AddGuide begins a drag; left open, it would make the next AddGuide fail. The position
        // goes in as both x and y, so it suits either orientation: 0 is horizontal and takes y, 1
        // is vertical and takes x. A failed ASSERT leaves only this helper, not the test.
        ASSERT_TRUE(g_GuideCtrl.AddGuide(&m_view, orientation));
        g_GuideCtrl.MoveGuide(&m_view, position, position);
        g_GuideCtrl.EndGuideDrag(&m_view);
    }

    CDesignView m_view;
};
}

TEST_F(GuideSettingsTest, DefaultsWithoutAProfileAndRoundTrip)
{
    g_GuideCtrl.m_gridX = 77;
    g_GuideCtrl.LoadSettings();
    EXPECT_FALSE(g_GuideCtrl.m_showGrid);
    EXPECT_FALSE(g_GuideCtrl.m_snapToGrid);
    EXPECT_EQ(g_GuideCtrl.m_gridX, 10);
    EXPECT_EQ(g_GuideCtrl.m_gridY, 10);
    EXPECT_TRUE(g_GuideCtrl.m_showMargins);
    EXPECT_TRUE(g_GuideCtrl.m_showRuler);
    EXPECT_EQ(g_GuideCtrl.m_displayUnit, 0);

    g_GuideCtrl.m_showGrid = true;
    g_GuideCtrl.m_snapToGrid = true;
    g_GuideCtrl.m_gridX = 25;
    g_GuideCtrl.m_gridY = 50;
    g_GuideCtrl.m_showMargins = false;
    g_GuideCtrl.m_showRuler = false;
    g_GuideCtrl.m_displayUnit = 1;
    g_GuideCtrl.SaveSettings();
    EXPECT_EQ(Profile::GetInt(QStringLiteral("grid"), QStringLiteral("GridIntervalX"), 0), 25);
    EXPECT_EQ(Profile::GetInt(QStringLiteral("ruler"), QStringLiteral("DisplayUnits"), 0), 1);
    // A fresh object drops the values just set, so what LoadSettings gives has to come from the
    // profile.
    g_GuideCtrl = CGuideCtrl();
    g_GuideCtrl.LoadSettings();
    EXPECT_TRUE(g_GuideCtrl.m_showGrid);
    EXPECT_TRUE(g_GuideCtrl.m_snapToGrid);
    EXPECT_EQ(g_GuideCtrl.m_gridX, 25);
    EXPECT_EQ(g_GuideCtrl.m_gridY, 50);
    EXPECT_FALSE(g_GuideCtrl.m_showMargins);
    EXPECT_FALSE(g_GuideCtrl.m_showRuler);
    EXPECT_EQ(g_GuideCtrl.m_displayUnit, 1);
}

TEST_F(GuideSettingsTest, ValuesOutOfRangeAreBroughtInOnLoading)
{
    struct Case {
        int stored, interval;
    } cases[] = { { 0, 10 }, { -40, 10 }, { 9, 10 }, { 10, 10 }, { 10000, 10000 }, { 250000, 10000 } };
    for (const Case& c : cases) {
        Profile::WriteInt(QStringLiteral("grid"), QStringLiteral("GridIntervalX"), c.stored);
        Profile::WriteInt(QStringLiteral("grid"), QStringLiteral("GridIntervalY"), c.stored);
        g_GuideCtrl.LoadSettings();
        EXPECT_EQ(g_GuideCtrl.m_gridX, c.interval) << c.stored;
        EXPECT_EQ(g_GuideCtrl.m_gridY, c.interval) << c.stored;
    }
    for (const auto& [stored, unit] : { std::pair { 7, 1 }, { -2, 0 }, { 1, 1 } }) {
        Profile::WriteInt(QStringLiteral("ruler"), QStringLiteral("DisplayUnits"), stored);
        g_GuideCtrl.LoadSettings();
        EXPECT_EQ(g_GuideCtrl.m_displayUnit, unit) << stored;
    }
    // A zero interval that got in some other way still snaps nothing and never divides by it.
    g_GuideCtrl.m_snapToGrid = true;
    g_GuideCtrl.m_gridX = 0;
    // m_gridY is still 10000 from the last stored 250000, so 26 would snap to 0 if its axis were
    // handled alone. A zero on one axis turns snapping off for both.
    EXPECT_EQ(g_GuideCtrl.SnapToGrid(14, 26), QPoint(14, 26));
}

TEST_F(GuideSettingsTest, SnapToTheGrid)
{
    EXPECT_EQ(g_GuideCtrl.SnapToGrid(14, 26), QPoint(14, 26)) << "snapping is off";
    g_GuideCtrl.m_snapToGrid = true;
    // The results fit adding half an interval and cutting off the rest: 14 gives 19 and so 10, 26
    // gives 31 and so 30, while 15 and 25 lie halfway and go up.
    EXPECT_EQ(g_GuideCtrl.SnapToGrid(14, 26), QPoint(10, 30));
    EXPECT_EQ(g_GuideCtrl.SnapToGrid(15, 25), QPoint(20, 30));
    g_GuideCtrl.m_gridX = 50;
    // The axes keep separate intervals: 74 plus 25 is 99, one whole 50, and 75 plus 5 is 80. Below
    // zero, -74 plus 25 is -49, which divides to 0.
    EXPECT_EQ(g_GuideCtrl.SnapToGrid(74, 75), QPoint(50, 80));
    // Truncated toward zero: halves left of the label do not round away.
    EXPECT_EQ(g_GuideCtrl.SnapToGrid(-74, -14), QPoint(0, -0));
}

TEST_F(GuideCanvasTest, GridDotsThinOutAtSmallZooms)
{
    g_GuideCtrl.m_showGrid = true;
    // At 100 % a 1 mm grid is drawn every 2 mm.
    g_GuideCtrl.UpdateGridSpacing(&m_view);
    // The drawn spacing doubles until it is at least as wide on screen as 20 units at 100 %. At 50
    // % that takes two doublings, 10 to 20 to 40; at 400 % the 10 is wide enough.
    EXPECT_EQ(g_GuideCtrl.m_drawX, 20);
    EXPECT_EQ(g_GuideCtrl.m_drawY, 20);
    QImage image = Grab();
    EXPECT_TRUE(Black(image, 300, 300));
    EXPECT_TRUE(Black(image, 320, 300));
    EXPECT_TRUE(Black(image, 300, 320));
    EXPECT_FALSE(Black(image, 310, 300));
    EXPECT_FALSE(Black(image, 300, 310));
    // At 400 % every millimetre; snapping keeps its own interval.
    m_view.ZoomInAt(300, 300);
    m_view.ZoomInAt(300, 300);
    ASSERT_EQ(m_view.GetZoom(), 400);
    EXPECT_EQ(g_GuideCtrl.m_drawX, 10);
    image = Grab();
    EXPECT_TRUE(Black(image, 300, 300));
    EXPECT_TRUE(Black(image, 310, 300));
    EXPECT_TRUE(Black(image, 300, 310));
    EXPECT_FALSE(Black(image, 305, 300));
    // At 50 % every 4 mm.
    m_view.ZoomActualSize();
    m_view.ZoomOutAt(300, 300);
    EXPECT_EQ(g_GuideCtrl.m_drawX, 40);
    EXPECT_EQ(g_GuideCtrl.m_gridX, 10);
    // Hidden, no dots.
    g_GuideCtrl.m_showGrid = false;
    m_view.ZoomActualSize();
    EXPECT_FALSE(Black(Grab(), 300, 300));
}

TEST_F(GuideCanvasTest, RectangleSnapsToTheFirstGuideThatCatchesIt)
{
    // Device pixels at 100 % in label units.
    const int px3 = m_view.DeviceToLogicalSize({ 3, 3 }).height();
    const int px12 = m_view.DeviceToLogicalSize({ 12, 12 }).width();
    // The 12 pixel offset has to stay above 10 pixels after rounding to label units, or the
    // vertical guide might catch the rectangle too.
    ASSERT_GT(px12, m_view.DeviceToLogicalSize({ 10, 10 }).width());
    PlaceGuide(0, 200);
    PlaceGuide(1, 400);
    CRect r(400 + px12, 200 - px3, 400 + px12 + 100, 200 - px3 + 50);
    g_GuideCtrl.SnapRectToGuides(&m_view, r);
    EXPECT_EQ(r, CRect(400 + px12, 200, 400 + px12 + 100, 250)) << "onto the horizontal guide only";

    // Guide by guide: the first guide catches the bottom edge before the
    // second guide gets the chance to catch the top edge.
    g_GuideCtrl.RemoveAllGuides();
    PlaceGuide(0, 500);
    PlaceGuide(0, 303);
    CRect s(0, 300, 100, 498);
    g_GuideCtrl.SnapRectToGuides(&m_view, s);
    // The bottom at 498 goes to 500, which shifts the top from 300 to 302. The second guide at 303
    // is then only 1 away, but the rectangle is not moved again.
    EXPECT_EQ(s, CRect(0, 302, 100, 500));
    // Left before right on one guide; the size is kept.
    g_GuideCtrl.RemoveAllGuides();
    PlaceGuide(1, 100);
    CRect t(98, 0, 198, 40);
    g_GuideCtrl.SnapRectToGuides(&m_view, t);
    EXPECT_EQ(t, CRect(100, 0, 200, 40));
}

TEST_F(GuideCanvasTest, GuidesAreHitMovedAndRemoved)
{
    const int tol = m_view.DeviceToLogicalSize({ 5, 5 }).width();
    PlaceGuide(1, 300);
    PlaceGuide(0, 200);
    EXPECT_EQ(g_GuideCtrl.GetDraggedGuide(), nullptr);
    // The result is the guide's orientation, not its place in the list: the vertical guide is
    // entry 0 and gives 1. -1 means that no guide is near.
    EXPECT_EQ(g_GuideCtrl.GuideAt(&m_view, 300 + tol, 0), 1);
    EXPECT_EQ(g_GuideCtrl.GuideAt(&m_view, 300 + tol + 1, 0), -1);
    EXPECT_EQ(g_GuideCtrl.GetDraggedGuide(), nullptr) << "GuideAt has no effect";
    // The vertical guide came first, so it wins where both are near.
    EXPECT_EQ(g_GuideCtrl.HitTestGuide(&m_view, 302, 199), 1);
    // The hit above went by order, not distance: the point was 2 from the vertical guide and 1
    // from the horizontal one. Unlike GuideAt, HitTestGuide also takes the guide up for dragging.
    ASSERT_NE(g_GuideCtrl.GetDraggedGuide(), nullptr);
    EXPECT_FALSE(g_GuideCtrl.AddGuide(&m_view, 0)) << "one guide is dragged at a time";

    g_GuideCtrl.m_snapToGrid = true;
    g_GuideCtrl.m_gridX = g_GuideCtrl.m_gridY = 50;
    // 437 plus 25 is 462, which holds nine intervals of 50, so the guide lands on 450. It is
    // vertical, so the 12 plays no part.
    g_GuideCtrl.MoveGuide(&m_view, 437, 12);
    EXPECT_EQ(g_GuideCtrl.GetDraggedGuide()->position, 450);
    EXPECT_FALSE(g_GuideCtrl.RemoveDraggedGuide(&m_view, 0)) << "not over its own ruler";
    EXPECT_TRUE(g_GuideCtrl.RemoveDraggedGuide(&m_view, 1));
    ASSERT_EQ(g_GuideCtrl.Guides().size(), 1u);
    EXPECT_EQ(g_GuideCtrl.Guides()[0]->orientation, 0);
    EXPECT_FALSE(g_GuideCtrl.RemoveDraggedGuide(&m_view, 0)) << "nothing is dragged";

    // A guide dropped over the canvas stays where it is.
    EXPECT_EQ(g_GuideCtrl.HitTestGuide(&m_view, 0, 200), 0);
    g_GuideCtrl.MoveGuide(&m_view, 0, 610);
    g_GuideCtrl.EndGuideDrag(&m_view);
    EXPECT_EQ(g_GuideCtrl.GetDraggedGuide(), nullptr);
    EXPECT_EQ(g_GuideCtrl.Guides()[0]->position, 600);
}

TEST_F(GuideCanvasTest, GuidesAreDrawnDottedAcrossTheCanvas)
{
    PlaceGuide(1, 250);
    const QImage image = Grab();
    const int x = m_view.LogicalToDevice({ 250, 0 }).x();
    int black = 0, white = 0;
    // 290 pixels are counted, so a third is about 97 black against 193 white; the bounds below
    // leave room for where the pattern starts.
    for (int y = 10; y < 300; ++y)
        ((image.pixel(x, y) & 0xFFFFFF) == 0 ? black : white)++;
    // Dotted: a third of the pixels, also outside the label.
    EXPECT_GT(black, 60);
    EXPECT_GT(white, 120);
    int top = 0;
    for (int y = 0; y < 6; ++y)
        top += (image.pixel(x, y) & 0xFFFFFF) == 0;
    EXPECT_GT(top, 0) << "from the top of the canvas";
}

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/core/Preferences.h"
#include "model/Region.h"
#include "platform/Archive.h"
#include "tests/common/TestSupport.h"

namespace
{
class RegionTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetLabelState(); }
    void TearDown() override { ResetLabelState(); }
};
}

TEST_F(RegionTest, DraggingKeepsTheLeastSizeOfItsLayer)
{
    struct Case {
        int layer, x, y;
        CRect rect;
    } cases[] = {
        { 0, 300, 260, CRect(100, 100, 300, 260) },
        { 0, 101, 50, CRect(100, 50, 101, 100) },
        { 0, 100, 100, CRect(100, 100, 101, 101) }, // on the start point: 1 by 1
        { 1, 120, 90, CRect(100, 90, 150, 140) }, // an automatic region keeps 50
        { 1, 40, 300, CRect(40, 100, 100, 300) },
    };
    for (const Case& c : cases) {
        CRegion region;
        region.SetLayer(c.layer);
        region.BeginCreate(nullptr, 100, 100);
        region.TrackCreate(nullptr, c.x, c.y, false);
        EXPECT_EQ(region.GetRect(), c.rect) << c.layer << " " << c.x << "," << c.y;
        EXPECT_EQ(region.GetBounds(), c.rect);
    }
}

TEST_F(RegionTest, RotationTurnsAboutTheOrigin)
{
    CRegion region;
    region.SetRect(0, 100, 100, 300, 150);
    region.Rotate(nullptr);
    EXPECT_EQ(region.GetRotation(), 90);
    EXPECT_EQ(region.GetRect(), CRect(50, 100, 100, 300));
    region.Rotate(nullptr);
    EXPECT_EQ(region.GetRotation(), 180);
    EXPECT_EQ(region.GetRect(), CRect(-100, 50, 100, 100));
    region.m_track = CRect(0, 0, 40, 30);
    region.ApplyTrackRect(nullptr);
    EXPECT_EQ(region.m_origin, QPoint(40, 30));
}

TEST_F(RegionTest, LayerZeroReversesAndLayerOneHidesInPrintAppearance)
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(3, 3, qRgb(0, 0, 0));
    CRegion reverse;
    reverse.SetRect(0, 0, 0, 10, 10);
    CRegion automatic;
    automatic.SetRect(1, 10, 0, 20, 10);
    automatic.SetPrintAppearance(nullptr, true);
    {
        QPainter p(&image);
        CDC dc(&p);
        reverse.Draw(dc, CRect(0, 0, 20, 10));
        automatic.Draw(dc, CRect(0, 0, 20, 10));
    }
    EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(3, 3), qRgb(255, 255, 255));
    for (int x = 10; x < 20; ++x)
        EXPECT_EQ(image.pixel(x, 5), qRgb(255, 255, 255));
}

TEST_F(RegionTest, RecordRoundTripsAndAnUnknownLayerIsRefused)
{
    CRegion region;
    region.SetRect(0, 10, 20, 30, 40);
    CArchive out;
    region.Serialize(out);
    EXPECT_EQ(Hex(out.Buffer().right(28)),
        "00 00 00 00 0a 00 00 00 14 00 00 00 0a 00 00 00 14 00 00 00 1e 00 00 00 28 00 00 00");
    CArchive in(out.Buffer());
    CRegion back;
    back.Serialize(in);
    EXPECT_EQ(back.GetRect(), CRect(10, 20, 30, 40));

    QByteArray bad = out.Buffer();
    bad[bad.size() - 28] = 9;
    CArchive badIn(bad);
    CRegion refused;
    EXPECT_THROW(refused.Serialize(badIn), CArchiveException);
}

/*
 * Checks how a line element takes its shape from two end points, and how it is drawn and stored.
 * Dragging, rotating or applying a track rectangle moves the points; bounds and rotation follow
 * from them. Points set by hand need RecalcBounds before the bounds are read.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/core/Preferences.h"
#include "model/Line.h"
#include "platform/Archive.h"
#include "tests/common/TestSupport.h"

namespace
{
class LineTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetLabelState(); }
    void TearDown() override { ResetLabelState(); }
};
}

TEST_F(LineTest, DraggingGivesHorizontalOrVerticalLines)
{
    // The longer distance from the start (100, 100) picks the axis and the other coordinate stays
    // at 100: (200, 120) is 100 across and 20 down, so the line ends at (200, 100).
    struct Case {
        int x, y;
        QPoint end;
        int rotation;
        CRect bounds;
    } cases[] = {
        { 200, 120, { 200, 100 }, 0, CRect(100, 100, 200, 104) },
        { 150, 150, { 100, 150 }, 90, CRect(100, 100, 104, 150) }, // a tie is vertical
        { 40, 90, { 40, 100 }, 180, CRect(40, 100, 100, 104) },
        { 110, 20, { 100, 20 }, 270, CRect(100, 20, 104, 100) },
    };
    for (const Case& c : cases) {
        CLine line;
        line.BeginCreate(nullptr, 100, 100);
        line.TrackCreate(nullptr, c.x, c.y, true);
        EXPECT_EQ(line.m_end, c.end);
        EXPECT_EQ(line.GetRotation(), c.rotation);
        EXPECT_EQ(line.GetBounds(), c.bounds);
        const bool horizontal = c.rotation == 0 || c.rotation == 180;
        for (int h = 0; h < 8; ++h) {
            const bool expected = horizontal ? (h == 3 || h == 7) : (h == 1 || h == 5);
            EXPECT_EQ(line.HasHandle(h), expected) << h;
        }
    }
}

TEST_F(LineTest, RotationAndTrackRect)
{
    CLine line;
    line.m_start = QPoint(100, 100);
    line.m_end = QPoint(250, 100);
    line.RecalcBounds(nullptr);
    line.Rotate(nullptr);
    EXPECT_EQ(line.m_end, QPoint(100, 250));
    EXPECT_EQ(line.GetRotation(), 90);
    // The angle is a global that Rotate reads on each call. The turn is about the start point and
    // keeps the length of 150: the end goes from 100 + 150 to 100 - 150.
    g_RotationAngle = 180;
    line.Rotate(nullptr);
    EXPECT_EQ(line.m_end, QPoint(100, -50));
    EXPECT_EQ(line.GetRotation(), 270);
    EXPECT_DOUBLE_EQ(line.GetLength(), 150.0);

    CLine h;
    h.m_start = QPoint(0, 0);
    h.m_end = QPoint(100, 0);
    h.RecalcBounds(nullptr);
    h.m_trackStart = h.GetBounds();
    // Both ends take the top of the rectangle, 5, so the line stays level; left and right give the
    // new x values.
    h.m_track = CRect(10, 5, 150, 9);
    h.ApplyTrackRect(nullptr);
    EXPECT_EQ(h.m_start, QPoint(10, 5));
    EXPECT_EQ(h.m_end, QPoint(150, 5));
}

TEST_F(LineTest, DrawsItsOutlineAndRoundTrips)
{
    CLine line;
    line.m_start = QPoint(2, 3);
    line.m_end = QPoint(2, 20);
    line.m_thickness = 3;
    line.RecalcBounds(nullptr);
    QImage image(30, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        CDC dc(&p);
        line.Draw(dc, CRect(0, 0, 30, 30));
    }
    // A thickness of 3 grows to the right of x = 2 and covers columns 2, 3 and 4.
    EXPECT_EQ(image.pixel(2, 10), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(4, 10), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(5, 10), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(1, 10), qRgb(255, 255, 255));

    CArchive out;
    line.Serialize(out);
    // Five little-endian 32-bit numbers end the record: start (2, 3), end (2, 20), thickness 3.
    EXPECT_EQ(Hex(out.Buffer().right(20)), "02 00 00 00 03 00 00 00 02 00 00 00 14 00 00 00 03 00 00 00");
    CArchive in(out.Buffer());
    CLine back;
    back.Serialize(in);
    EXPECT_EQ(back.m_end, QPoint(2, 20));
    EXPECT_EQ(back.GetBounds(), CRect(2, 3, 5, 20));
}

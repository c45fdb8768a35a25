#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/core/Preferences.h"
#include "model/Box.h"
#include "platform/Archive.h"
#include "tests/common/TestSupport.h"

namespace
{
class BoxTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetLabelState(); }
    void TearDown() override { ResetLabelState(); }
};

CBox MakeBox(int x, int y, int w, int h)
{
    CBox box;
    box.SetRect(nullptr, CRect(x, y, x + w, y + h));
    return box;
}

std::array<QPoint, 4> Corners(QPoint a, QPoint b, QPoint c, QPoint d)
{
    return { a, b, c, d };
}
}

TEST_F(BoxTest, DraggedUpAndLeftIsRenumberedToRotationZero)
{
    CBox box;
    box.BeginCreate(nullptr, 500, 400);
    box.TrackCreate(nullptr, 300, 250, false);
    EXPECT_EQ(box.GetRotation(), 180);
    box.EndCreate(nullptr);
    EXPECT_EQ(box.GetRotation(), 0);
    EXPECT_EQ(box.m_corners, Corners({ 300, 250 }, { 500, 250 }, { 500, 400 }, { 300, 400 }));
    EXPECT_EQ(box.GetBounds(), CRect(300, 250, 500, 400));
}

TEST_F(BoxTest, DraggingIsClampedAndShiftMakesASquare)
{
    struct Case {
        int x, y;
        bool constrain;
        QPoint corner2;
    } cases[] = {
        { 101, 99, false, { 103, 97 } }, // within 2 units: 3 units away on its own side
        { 100, 100, false, { 103, 103 } }, // on the first corner counts as right and below
        { 50000, -50000, false, { 32866, -32666 } }, { 160, 130, true, { 160, 160 } }, // the larger offset wins
        { 40, 70, true, { 70, 70 } }, // signed: the offset nearer zero wins up-left
    };
    for (const Case& c : cases) {
        CBox box;
        box.BeginCreate(nullptr, 100, 100);
        box.TrackCreate(nullptr, c.x, c.y, c.constrain);
        EXPECT_EQ(box.m_corners[2], c.corner2) << c.x << "," << c.y;
    }
}

TEST_F(BoxTest, RotatingKeepsCornerZeroAndTurnsTheSides)
{
    CBox box = MakeBox(200, 300, 100, 40);
    box.Rotate(nullptr);
    EXPECT_EQ(box.GetRotation(), 90);
    EXPECT_EQ(box.m_corners, Corners({ 200, 300 }, { 200, 400 }, { 160, 400 }, { 160, 300 }));
    EXPECT_EQ(box.GetBounds(), CRect(160, 300, 200, 400));
    // Placing it again keeps the rotation: the width runs along its first side.
    box.SetRect(nullptr, CRect(200, 300, 260, 320));
    EXPECT_EQ(box.m_corners, Corners({ 200, 300 }, { 200, 360 }, { 180, 360 }, { 180, 300 }));
    for (int i = 0; i < 3; ++i)
        box.Rotate(nullptr);
    EXPECT_EQ(box.GetRotation(), 0);
    EXPECT_EQ(box.m_corners, Corners({ 200, 300 }, { 260, 300 }, { 260, 320 }, { 200, 320 }));
}

TEST_F(BoxTest, TrackRectIsAppliedByRotation)
{
    CBox box = MakeBox(0, 0, 10, 10);
    box.Rotate(nullptr);
    box.m_track = CRect(10, 20, 110, 60);
    box.ApplyTrackRect(nullptr);
    EXPECT_EQ(box.m_corners, Corners({ 110, 20 }, { 110, 60 }, { 10, 60 }, { 10, 20 }));
}

TEST_F(BoxTest, PenIsNarrowedToHalfTheSideAndFillCoversAll)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        CDC dc(&p);
        CBox box = MakeBox(0, 0, 9, 20); // 10 units across with its extra unit
        box.m_lineWidth = 8;
        box.Draw(dc, CRect(0, 0, 40, 40));
        CBox filled = MakeBox(20, 0, 9, 9);
        filled.m_fill = true;
        filled.Draw(dc, CRect(0, 0, 40, 40));
    }
    // Pen 5 wide: columns 0-4 and 5-9 are ink, nothing is left inside.
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(image.pixel(x, 10), qRgb(0, 0, 0)) << x;
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(25, 5), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(30, 5), qRgb(255, 255, 255));
}

TEST_F(BoxTest, RecordRoundTripsAndAShortRecordIsAnArchiveError)
{
    CBox box = MakeBox(10, 20, 300, 200);
    box.m_lineWidth = 7;
    box.m_fill = true;
    CArchive out;
    box.Serialize(out);
    const QByteArray bytes = out.Buffer();
    // The common part, then four corners, width and fill.
    EXPECT_EQ(Hex(bytes.right(40)),
        Hex(QByteArray::fromHex("0a000000140000003601000014000000360100"
                                "00dc0000000a000000dc0000000700000001000000")));
    CArchive in(bytes);
    CBox back;
    back.Serialize(in);
    EXPECT_EQ(back.m_corners, box.m_corners);
    EXPECT_EQ(back.m_lineWidth, 7);
    EXPECT_TRUE(back.m_fill);
    EXPECT_EQ(back.GetBounds(), CRect(10, 20, 310, 220));

    CArchive shortIn(bytes.left(bytes.size() - 12));
    CBox cut;
    EXPECT_THROW(cut.Serialize(shortIn), CArchiveException);
}

// A new box has all four corners at one point; neither that nor the order in
// which code sets its outline and its rectangle may turn it.
TEST_F(BoxTest, NewBoxIsPlacedAlikeWhateverIsSetFirst)
{
    CBox fresh;
    fresh.RecalcBounds(nullptr);
    EXPECT_EQ(fresh.GetRotation(), 0);

    CBox widthFirst;
    widthFirst.SetLineWidth(nullptr, 10);
    widthFirst.SetRect(nullptr, CRect(100, 200, 400, 260));
    CBox rectFirst;
    rectFirst.SetRect(nullptr, CRect(100, 200, 400, 260));
    rectFirst.SetLineWidth(nullptr, 10);
    for (const CBox* box : { &widthFirst, &rectFirst }) {
        EXPECT_EQ(box->GetRotation(), 0);
        EXPECT_EQ(box->m_corners, Corners({ 100, 200 }, { 400, 200 }, { 400, 260 }, { 100, 260 }));
        EXPECT_EQ(box->GetBounds(), CRect(100, 200, 400, 260));
    }

    // A click on the canvas before any drag: the box is not turned yet.
    CBox drawn;
    drawn.BeginCreate(nullptr, 500, 400);
    EXPECT_EQ(drawn.GetRotation(), 0);
    drawn.TrackCreate(nullptr, 700, 450, false);
    drawn.EndCreate(nullptr);
    EXPECT_EQ(drawn.GetRotation(), 0);
    EXPECT_EQ(drawn.GetBounds(), CRect(500, 400, 700, 450));
}

// A box without width or height (made by code or typed in its form) keeps its
// rotation, also through a label file: the record reads back to the same bytes.
TEST_F(BoxTest, BoxWithoutWidthOrHeightKeepsItsRotation)
{
    struct Case {
        int rotation;
        CRect rect;
    };
    const Case cases[] = {
        { 0, CRect(100, 200, 400, 200) },
        { 0, CRect(100, 200, 100, 260) },
        { 90, CRect(100, 200, 400, 200) },
        { 180, CRect(100, 200, 100, 260) },
        { 270, CRect(100, 200, 400, 200) },
        { 90, CRect(100, 200, 100, 200) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        CBox box;
        box.SetRotationField(c.rotation);
        box.SetRect(nullptr, c.rect);
        box.SetLineWidth(nullptr, 6);
        EXPECT_EQ(box.GetRotation(), c.rotation);
        EXPECT_EQ(box.Corner(0), QPoint(100, 200));

        CArchive out;
        box.Serialize(out);
        CArchive in(out.Buffer());
        CBox back;
        back.Serialize(in);
        EXPECT_EQ(back.GetRotation(), c.rotation);
        EXPECT_EQ(back.m_corners, box.m_corners);
        CArchive again;
        back.Serialize(again);
        EXPECT_EQ(Hex(again.Buffer()), Hex(out.Buffer()));
    }
}

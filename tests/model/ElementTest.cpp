#include "model/Element.h"

#include <gtest/gtest.h>

#include "app/core/Preferences.h"
#include "design/core/GuideCtrl.h"
#include "model/ElementList.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "tests/common/TestSupport.h"
#include "tests/model/TestElements.h"

namespace {

class ElementTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLabelState(); }
    void TearDown() override { ResetLabelState(); }
};

TEST_F(ElementTest, NewElementsTakeTheFirstFreeNameOfTheirKindWord)
{
    CElement* box = g_ElementList.CreateElement(QStringLiteral("CBox"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetName(), QStringLiteral("Box1"));
    EXPECT_EQ(box->GetPrompt(), QStringLiteral("Box1"));
    box->SetName(QStringLiteral("box1"));
    EXPECT_EQ(g_ElementList.CreateElement(QStringLiteral("CBox"))->GetName(), QStringLiteral("Box2"));
    // Arc text and text share one sequence of names.
    EXPECT_EQ(g_ElementList.CreateElement(QStringLiteral("CText"))->GetName(), QStringLiteral("Text1"));
    EXPECT_EQ(g_ElementList.CreateElement(QStringLiteral("CArcText"))->GetName(), QStringLiteral("Text2"));
}

TEST_F(ElementTest, ResizeNeverGoesPastTheOppositeSide)
{
    RectElement e(CRect(100, 100, 200, 200));
    e.SetSelectState(nullptr, 1);
    e.BeginResize(nullptr, 0);
    e.TrackResize(nullptr, 500, 500, false);
    EXPECT_EQ(e.GetTrackRect(), CRect(199, 199, 200, 200));
    e.EndResize(nullptr);
    EXPECT_EQ(e.m_rect, CRect(199, 199, 200, 200));
}

struct RatioCase {
    int handle, dx, dy;
    CRect expected;
};

TEST_F(ElementTest, AspectRatioKeepsTheStartShapeOnCornerHandlesOnly)
{
    const RatioCase cases[] = {
        {4, 100, 0, CRect(0, 0, 200, 200)},    // too wide: the bottom follows
        {4, 0, 100, CRect(0, 0, 200, 200)},    // too high: the right side follows
        {0, -100, 0, CRect(-100, -100, 100, 100)},
        {6, 0, 100, CRect(-100, 0, 100, 200)},
        {3, 100, 0, CRect(0, 0, 200, 100)},    // a side handle leaves the other axis alone
        {5, 0, 50, CRect(0, 0, 100, 150)},
    };
    for (const auto& c : cases) {
        RectElement e(CRect(0, 0, 100, 100));
        e.SetSelectState(nullptr, 1);
        e.BeginResize(nullptr, c.handle);
        e.TrackResize(nullptr, c.dx, c.dy, true);
        EXPECT_EQ(e.GetTrackRect(), c.expected) << "handle " << c.handle;
    }
}

TEST_F(ElementTest, MovesSnapToGridAndGuides)
{
    g_GuideCtrl.m_snapToGrid = true;
    g_GuideCtrl.m_gridX = g_GuideCtrl.m_gridY = 50;
    RectElement e(CRect(0, 0, 40, 40));
    e.SetSelectState(nullptr, 1);
    e.BeginMove(nullptr);
    e.TrackMove(nullptr, 74, 26);
    EXPECT_EQ(e.GetTrackRect(), CRect(50, 50, 90, 90));
    e.EndMove(nullptr);
    EXPECT_EQ(e.m_rect, CRect(50, 50, 90, 90));
    EXPECT_EQ(e.GetStateFlags() & (kStateTracking | kStateApplied), 0);

    g_GuideCtrl.m_snapToGrid = false;
    // A horizontal guide at 200, vertical guides at 300 and 95.
    for (const auto& [orientation, position] : { std::pair { 0, 200 }, { 1, 300 }, { 1, 95 } }) {
        ASSERT_TRUE(g_GuideCtrl.AddGuide(nullptr, orientation));
        g_GuideCtrl.MoveGuide(nullptr, position, position);
        g_GuideCtrl.EndGuideDrag(nullptr);
    }
    e.BeginMove(nullptr);
    // The top at 195 snaps to the guide at 200; no guide is near the left side at 50,
    // so the right side at 90 snaps to the guide at 95.
    e.TrackMove(nullptr, 0, 145);
    EXPECT_EQ(e.GetTrackRect(), CRect(55, 200, 95, 240));
}

TEST_F(ElementTest, SelectedBoundsCoverTheHandlesAndDataOutlineFramesSourcedElements)
{
    RectElement e(CRect(100, 100, 200, 150));
    e.SetSelectState(nullptr, 2);
    EXPECT_EQ(e.GetFrame(), CRect(99, 99, 202, 152));
    EXPECT_EQ(e.GetHandle(0), CRect(91, 91, 100, 100));
    EXPECT_EQ(e.GetHandle(4), CRect(202, 152, 211, 161));
    EXPECT_EQ(e.GetHandle(1), CRect(146, 91, 155, 100));
    EXPECT_EQ(e.GetBounds(), CRect(91, 91, 211, 161));
    EXPECT_EQ(e.HitTestHandle(93, 93), 0);
    EXPECT_EQ(e.HitTestHandle(150, 120), -1);
    e.SetSelectState(nullptr, 0);
    EXPECT_EQ(e.GetBounds(), CRect(100, 100, 200, 150));
    EXPECT_EQ(e.HitTestHandle(93, 93), -1) << "an element that is not selected has no handles";

    e.SetDataSource(kSourceKeyboard, QString());
    e.RecalcRects(nullptr);
    EXPECT_EQ(e.GetBounds(), CRect(99, 99, 202, 152));
}

TEST_F(ElementTest, HandleSizeFollowsTheZoom)
{
    CView view; // 2 label units per device pixel
    view.SetMapping({0, 0}, {2, 2}, {0, 0}, {1, 1});
    RectElement e(CRect(0, 0, 100, 100));
    e.SetSelectState(&view, 1);
    EXPECT_EQ(e.GetHandle(0).Width(), 17);
}

TEST_F(ElementTest, PrintModeKeepsOnlyThePrintAppearance)
{
    RectElement e(CRect(0, 0, 10, 10));
    e.SetSelectState(nullptr, 2);
    e.EnterPrintMode();
    EXPECT_EQ(e.GetStateFlags(), int(kStatePrintAppearance));
    e.SetHighlight(true);
    e.LeavePrintMode();
    EXPECT_EQ(e.GetStateFlags(), 0);
}

// The common record as a version-602 file holds it.
TEST_F(ElementTest, CommonRecordBytes)
{
    CElement e;
    e.m_name = QStringLiteral("A");
    e.m_sourceKind = kSourceDatabase;
    e.m_sourceName = QStringLiteral("F");
    e.m_prompt = QStringLiteral("P");
    e.m_padChar = QLatin1Char('0');
    e.m_length = 5;
    CArchive ar;
    e.Serialize(ar);
    // name, kind, entry order, prompt, source name, hide line 1, no-print, rotation, first only,
    // required, design value 1, filter, allowed "", transform, prefix, suffix, rule, length 5,
    // cut, pad, pad character, store column 1
    EXPECT_EQ(Hex(ar.Buffer()), QStringLiteral("01 41 02 00 00 00 00 00 00 00 01 50 01 46 01 00 00 00 "
                                               "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                               "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                               "00 00 00 00 05 00 00 00 00 00 00 00 00 00 00 00 "
                                               "30 01 00 00 00"));
    CElement back;
    CArchive in(ar.Buffer());
    back.Serialize(in);
    EXPECT_EQ(back.m_name, e.m_name);
    EXPECT_EQ(back.m_padChar, QLatin1Char('0'));
    EXPECT_EQ(back.m_length, 5);
    EXPECT_EQ(in.BytesLeft(), 0);
}

struct RemapCase {
    unsigned version;
    int stored, read;
};

TEST_F(ElementTest, OldFilesRemapSourceKindsAndKeepTheStoreColumnDefault)
{
    const RemapCase cases[] = {{100, 8, 11}, {100, 7, 7}, {115, 10, 11}, {115, 9, 9}, {120, 10, 10}, {602, 11, 11}};
    for (const auto& c : cases) {
        CElement e;
        e.m_sourceKind = c.stored;
        e.m_elementStoreColumn = false;
        CArchive out;
        g_FileVersion = kCurrentFileVersion;
        e.Serialize(out);
        QByteArray bytes = out.Buffer();
        if (c.version < 400)
            bytes.chop(4); // older files end the record before the store-column flag
        g_FileVersion = c.version;
        CElement back;
        CArchive in(bytes);
        back.Serialize(in);
        EXPECT_EQ(back.m_sourceKind, c.read) << c.version << "/" << c.stored;
        EXPECT_EQ(back.m_elementStoreColumn, c.version < 400) << c.version;
        EXPECT_EQ(in.BytesLeft(), 0);
    }
}

} // namespace

#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "app/core/Quorvane.h"
#include "design/DesignView.h"
#include "design/ElementView.h"
#include "design/Ruler.h"
#include "design/core/GuideCtrl.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "tests/common/LabelStock.h"
#include "tests/common/TestSupport.h"
#include "tests/design/DesignTestSupport.h"

namespace
{
class RulerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        SelectTestStock();
        ShowCanvas(m_view, 800, 600);
        m_view.ZoomActualSize();
    }
    void TearDown() override { ResetLabelState(); }

    CRuler* Ruler(int kind) const { return dynamic_cast<CRuler*>(g_GuideCtrl.GetRuler(kind)); }
    static QRgb Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }
    // The pixel column of the top ruler where the label's left edge is.
    int ZeroOnTopRuler() const { return m_view.LogicalToDevice({ 0, 0 }).x() - Ruler(0)->GetVertThickness(); }
    // True when the ruler's label tick at that column is red and a red
    // number stands above it.
    bool RedZeroAt(int x) const
    {
        const QImage image = Ruler(0)->grab().toImage();
        const int th = Ruler(0)->GetHorzThickness(), lt = Ruler(0)->GetLabelTickLength();
        if (Rgb(image, x, th - 4) != 0xFF0000u)
            return false;
        for (int y = 1; y < th - lt - 3; ++y)
            for (int dx = -4; dx <= 4; ++dx)
                if (qRed(image.pixel(x + dx, y)) > 200 && qGreen(image.pixel(x + dx, y)) < 80)
                    return true;
        return false;
    }

    CDesignView m_view;
};
}

TEST_F(RulerTest, ThreeRulersAlongTheCanvas)
{
    CRuler* top = Ruler(0);
    CRuler* left = Ruler(1);
    CRuler* corner = Ruler(2);
    ASSERT_TRUE(top && left && corner);
    // Square pixels: both thicknesses are the larger of the two measures.
    EXPECT_EQ(top->GetHorzThickness(), top->GetVertThickness());
    EXPECT_GT(top->GetHorzThickness(), 0);
    EXPECT_EQ(top->GetThickness(), top->GetHorzThickness());
    EXPECT_EQ(left->GetThickness(), left->GetVertThickness());
    EXPECT_EQ(corner->GetThickness(), 0);
    const QSize client = m_view.ClientSize();
    const int t = top->GetHorzThickness();
    EXPECT_EQ(top->geometry(), QRect(t, 0, client.width() - t, t));
    EXPECT_EQ(left->geometry(), QRect(0, t, t, client.height() - t));
    EXPECT_EQ(corner->geometry(), QRect(0, 0, t, t));
    EXPECT_EQ(top->GetShortTickLength(), int(top->GetLabelTickLength() / 3.0 + 0.5));

    // Laid out again when the canvas changes size.
    m_view.resize(600, 500);
    EXPECT_EQ(top->width(), m_view.ClientSize().width() - t);
    EXPECT_EQ(left->height(), m_view.ClientSize().height() - t);
}

TEST_F(RulerTest, TickSchemeByTextSize)
{
    struct Case {
        int q, ticks, medium;
    } cases[] = { { 0, 10, 5 }, { 1, 8, 4 }, { 2, 6, 2 }, { 3, 8, 2 }, { 4, 5, 5 }, { 5, 6, 3 }, { 6, 7, 7 },
        { 7, 8, 2 }, { 8, 9, 9 }, { 12, 13, 13 } };
    for (const Case& c : cases) {
        int ticks = 0, medium = 0;
        CRuler::TickScheme(c.q, ticks, medium);
        EXPECT_EQ(ticks, c.ticks) << c.q;
        EXPECT_EQ(medium, c.medium) << c.q;
    }
    // At 100 % the number "-000" is narrower than a centimetre: ticks every
    // millimetre, numbered every centimetre; in inches every tenth of an inch.
    ASSERT_EQ(Ruler(0)->GetTicksPerLabel(), 10);
    EXPECT_DOUBLE_EQ(Ruler(0)->GetTickStep(), 10.0);
    Ruler(0)->SetUnits(1);
    EXPECT_DOUBLE_EQ(Ruler(0)->GetTickStep(), 25.4);
    // At 10 % the numbers stand further apart.
    Ruler(0)->SetUnits(0);
    m_view.ZoomOutAt(0, 0);
    m_view.ZoomOutAt(0, 0);
    m_view.ZoomOutAt(0, 0);
    m_view.ZoomOutAt(0, 0);
    ASSERT_EQ(m_view.GetZoom(), 10);
    const int q
        = m_view.DeviceToLogicalSize({ Ruler(0)->fontMetrics().horizontalAdvance(QStringLiteral("-000")), 0 }).width()
        / 100;
    EXPECT_GT(q, 0);
    int ticks = 0, medium = 0;
    CRuler::TickScheme(q, ticks, medium);
    EXPECT_EQ(Ruler(0)->GetTicksPerLabel(), ticks);
    EXPECT_DOUBLE_EQ(Ruler(0)->GetTickStep(), double(q + 1) * 100 / ticks);
}

TEST_F(RulerTest, RedZeroAtTheLabelsEdgeAtTwoZoomsAndAfterAScroll)
{
    int x = ZeroOnTopRuler();
    EXPECT_TRUE(RedZeroAt(x)) << "100 %";
    // The tick of the first centimetre is black.
    const int cm = m_view.LogicalToDevice({ 100, 0 }).x() - Ruler(0)->GetVertThickness();
    EXPECT_EQ(Rgb(Ruler(0)->grab().toImage(), cm, Ruler(0)->GetHorzThickness() - 4), 0u);

    m_view.ZoomInAt(100, 100);
    x = ZeroOnTopRuler();
    ASSERT_GT(x, 5);
    EXPECT_TRUE(RedZeroAt(x)) << "200 %";

    m_view.ZoomActualSize();
    m_view.resize(300, 250);
    ASSERT_GT(m_view.GetHorzRange(), 0);
    m_view.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    x = ZeroOnTopRuler();
    ASSERT_GT(x, 5);
    EXPECT_TRUE(RedZeroAt(x)) << "after a scroll";
    // The left ruler follows the vertical scroll the same way.
    ASSERT_GT(m_view.GetVertRange(), 0);
    m_view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    const int y = m_view.LogicalToDevice({ 0, 0 }).y() - Ruler(1)->GetHorzThickness();
    const QImage left = Ruler(1)->grab().toImage();
    EXPECT_EQ(Rgb(left, Ruler(1)->GetVertThickness() - 4, y), 0xFF0000u);
}

TEST_F(RulerTest, FaceFrameAndInvertedMouseMark)
{
    CRuler* top = Ruler(0);
    const int x = m_view.LogicalToDevice({ 55, 0 }).x() - top->GetVertThickness();
    QImage image = top->grab().toImage();
    EXPECT_EQ(Rgb(image, x, 2), 0xC0C0C0u) << "grey face";
    EXPECT_EQ(Rgb(image, 5, 0), 0xFFFFFFu) << "light top edge";
    EXPECT_EQ(Rgb(image, 5, top->height() - 1), 0u) << "dark bottom edge";
    EXPECT_EQ(Rgb(image, 5, top->height() - 2), 0x808080u) << "shaded line above it";
    top->TrackCursor(55, 300);
    image = top->grab().toImage();
    EXPECT_EQ(Rgb(image, x, 2), 0x3F3F3Fu) << "the mark inverts the face";
    top->TrackCursor(60, 300);
    EXPECT_EQ(top->GetMarkPosition(), 60);
    Ruler(1)->TrackCursor(55, 300);
    EXPECT_EQ(Ruler(1)->GetMarkPosition(), 300);
}

TEST_F(RulerTest, HiddenRulersGiveTheirRoomAtTheNextZoom)
{
    const QPoint before = m_view.ViewportOrg();
    const int t = Ruler(0)->GetHorzThickness();
    g_GuideCtrl.ShowRulers(true);
    EXPECT_TRUE(Ruler(0)->isHidden());
    EXPECT_EQ(Ruler(0)->GetThickness(), 0);
    EXPECT_EQ(m_view.ViewportOrg(), before);
    m_view.ZoomActualSize();
    EXPECT_EQ(m_view.ViewportOrg(), before - QPoint(t, t));
    g_GuideCtrl.ShowRulers(false);
    m_view.ZoomActualSize();
    EXPECT_EQ(m_view.ViewportOrg(), before);
}

TEST_F(RulerTest, GuidesArePulledOutOfTheRulersAndDroppedBack)
{
    CRuler* top = Ruler(0);
    CRuler* left = Ruler(1);
    QTest::mousePress(top, Qt::LeftButton, {}, QPoint(50, 5));
    EXPECT_EQ(m_view.GetMouseMode(), CDesignView::kModeGuide);
    ASSERT_NE(g_GuideCtrl.GetDraggedGuide(), nullptr);
    EXPECT_EQ(g_GuideCtrl.GetDraggedGuide()->orientation, 0);
    EXPECT_NE(top->cursor().shape(), Qt::ArrowCursor) << "the guide cursor";
    // Released over the ruler it came from: gone.
    QTest::mouseRelease(top, Qt::LeftButton, {}, QPoint(60, 5));
    EXPECT_TRUE(g_GuideCtrl.Guides().empty());
    EXPECT_EQ(m_view.GetMouseMode(), CDesignView::kModeSelect);
    EXPECT_EQ(top->cursor().shape(), Qt::ArrowCursor);

    // Released over the other ruler it stays dragged.
    QTest::mousePress(top, Qt::LeftButton, {}, QPoint(50, 5));
    const QPoint overLeft = top->mapFromGlobal(left->mapToGlobal(QPoint(5, 50)));
    QTest::mouseRelease(top, Qt::LeftButton, {}, overLeft);
    EXPECT_EQ(g_GuideCtrl.Guides().size(), 1u);
    EXPECT_NE(g_GuideCtrl.GetDraggedGuide(), nullptr);
    EXPECT_EQ(m_view.GetMouseMode(), CDesignView::kModeGuide);
    // Not a second guide while one is dragged.
    EXPECT_FALSE(m_view.BeginGuideFromRuler(1));
    EXPECT_TRUE(m_view.DropGuideOnRuler(0));

    // The left ruler gives vertical guides.
    QTest::mousePress(left, Qt::LeftButton, {}, QPoint(5, 50));
    ASSERT_NE(g_GuideCtrl.GetDraggedGuide(), nullptr);
    EXPECT_EQ(g_GuideCtrl.GetDraggedGuide()->orientation, 1);
    QTest::mouseRelease(left, Qt::LeftButton, {}, QPoint(5, 60));
    EXPECT_TRUE(g_GuideCtrl.Guides().empty());
}

TEST_F(RulerTest, CornerBoxSwitchesTheUnitAndThePaneFollows)
{
    CSignData document;
    InstallDesignForms();
    auto frame = std::make_unique<CMainFrame>(&document);
    frame->resize(1000, 700);
    frame->show();
    SetMainWindowCommandSender([&frame](int command) { return frame->SendCommand(command); });
    CDesignView* view = frame->GetDesignView();
    view->OnInitialUpdate();
    auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
    box->SetRect(nullptr, CRect(100, 100, 300, 200));
    box->RecalcBounds(view);
    const auto unitCaption = [&frame] {
        const auto* label = frame->GetRightPane()->findChild<QLabel*>(QStringLiteral("1019"));
        return label ? label->text() : QString();
    };
    ASSERT_EQ(unitCaption(), "mm");

    auto* corner = dynamic_cast<CRuler*>(g_GuideCtrl.GetRuler(2));
    ASSERT_NE(corner, nullptr);
    const QImage cm = corner->grab().toImage();
    QTest::mouseClick(corner, Qt::LeftButton);
    EXPECT_EQ(g_GuideCtrl.m_displayUnit, 1);
    for (int kind : { 0, 1, 2 })
        EXPECT_EQ(dynamic_cast<CRuler*>(g_GuideCtrl.GetRuler(kind))->GetUnits(), 1);
    EXPECT_DOUBLE_EQ(dynamic_cast<CRuler*>(g_GuideCtrl.GetRuler(0))->GetTickStep(), 25.4);
    EXPECT_NE(corner->grab().toImage(), cm) << "\"in\" in place of \"cm\"";
    EXPECT_EQ(unitCaption(), "inches") << "the settings pane";

    // With an element selected its form is built again in the new unit.
    view->GetSelection().Select(view, box);
    ASSERT_EQ(frame->GetRightTemplate(), 329);
    EXPECT_EQ(unitCaption(), "inches");
    QTest::mouseClick(corner, Qt::LeftButton);
    EXPECT_EQ(g_GuideCtrl.m_displayUnit, 0);
    EXPECT_EQ(frame->GetRightTemplate(), 329);
    EXPECT_EQ(unitCaption(), "mm");
    EXPECT_EQ(corner->grab().toImage(), cm);

    SetMainWindowCommandSender(nullptr);
    frame.reset();
    SetRightPaneFactory(nullptr);
}

/*
 * Exercises the settings pane against a label built in global state: g_Paper holds the stock,
 * g_Printer the model and settings, g_ElementList the elements. A test changes those globals
 * first, then either calls Show(), which builds a pane from them, or calls UpdateLabelSettings()
 * on the pane already there. Results are read back from the pane's numbered child widgets, its
 * preview image and the rectangles of its media diagram. The later tests build a CMainFrame
 * instead and reach the pane through GetRightPane(), so that button clicks and canvas commands
 * take their usual route. The fixture saves the printer's state and puts it back, because these
 * globals outlive a test.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "app/MainFrame.h"
#include "design/DesignView.h"
#include "design/SettingsView.h"
#include "design/core/GuideCtrl.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"

namespace
{
// Stock lengths are in tenths of a millimetre: the 1000 x 800 stock shows as 100.0 x 80.0. The
// printer is given the address of m_model, so a test can alter a field of m_model without calling
// SetModel again.
class SettingsViewTest : public ::testing::Test
{
protected:
    // Settings, name and model are saved before the test printer replaces them; in the other order
    // TearDown would restore the test's own values.
    void SetUp() override
    {
        ResetLabelState();
        m_settings = g_Printer.GetSettings();
        m_printerName = g_Printer.GetPrinterName();
        m_oldModel = g_Printer.GetModel();
        m_model.name = QStringLiteral("Test 203");
        m_model.resolution = 203;
        m_model.maxPrintWidth = 832;
        m_model.speedNames = { QStringLiteral("2 ips"), QStringLiteral("3 ips"), QStringLiteral("4 ips") };
        g_Printer.SetModel(&m_model);
        g_Printer.SetPrinterName(QStringLiteral("Packing line 2"));
        m_stock.name = QStringLiteral("100 x 80");
        m_stock.width = 1000;
        m_stock.height = 800;
        m_stock.leftMargin = 20;
        m_stock.gapSize = 30;
        SelectStock();
    }
    // The view goes first, while the printer still points at m_model. The old model must be back
    // before the fixture is destroyed, or g_Printer would keep the address of a dead member.
    void TearDown() override
    {
        m_view.reset();
        g_Printer.SetModel(m_oldModel);
        g_Printer.GetSettings() = m_settings;
        g_Printer.SetPrinterName(m_printerName);
        ResetLabelState();
    }
    // m_stock is the fixture's own copy, so a test that edits it has to call this again before the
    // edit reaches g_Paper. Tests do so under the same name and expect the later figures to win.
    void SelectStock()
    {
        g_Paper.Add(m_stock);
        g_Paper.Select(m_stock.name);
    }
    // Each call replaces the previous pane, so a pointer kept from an earlier call dangles. Stock,
    // printer and elements must be set up beforehand, since OnInitialUpdate() runs here.
    CSettingsView* Show()
    {
        m_view = std::make_unique<CSettingsView>();
        m_view->OnInitialUpdate();
        m_view->show();
        return m_view.get();
    }
    // Child widgets carry their control number as object name. The id must belong to a QLabel of
    // the pane, because the result of findChild is used without a null test.
    QString Field(int id) const { return m_view->findChild<QLabel*>(QString::number(id))->text(); }
    // A filled box in the top left corner of the label as displayed.
    static void CornerBox(bool noPrint = false)
    {
        auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
        // 200 units are 20 mm, a fifth of the 1000 wide stock. That is about 100 of the preview's
        // 500 pixels, well beyond the 10 pixels at which DarkCorner() samples.
        box->SetRect(nullptr, CRect(0, 0, 200, 200));
        box->SetFill(true);
        box->SetNoPrint(noPrint);
    }
    // Whether the preview is dark near its corner: 0 top left, 1 top right,
    // 2 bottom right, 3 bottom left.
    bool DarkCorner(int corner) const
    {
        const QImage& image = m_view->GetPreview().Image();
        // The sample lies 10 pixels in from both edges, which keeps it inside the image and off
        // the outermost rows, where a scaled edge might be blurred.
        const int x = corner == 1 || corner == 2 ? image.width() - 10 : 10;
        const int y = corner >= 2 ? image.height() - 10 : 10;
        return qGray(image.pixel(x, y)) < 128;
    }

    tagPRINTERSETTINGS m_settings;
    QString m_printerName;
    const tagPRINTERDATA* m_oldModel = nullptr;
    tagPRINTERDATA m_model;
    tagPAPERINFO m_stock;
    std::unique_ptr<CSettingsView> m_view;
};
}

TEST_F(SettingsViewTest, ShowsTheStockAndPrinterFigures)
{
    m_stock.gapType = 1;
    SelectStock();
    g_Printer.GetSettings().printMethod = 0;
    // The speed setting counts from zero into speedNames, so 2 picks the third name, "4 ips".
    g_Printer.GetSettings().printSpeed = 2;
    g_Printer.GetSettings().printDensity = 22;
    g_Printer.GetSettings().issueMode = 4;
    Show();
    EXPECT_EQ(Field(1611), "100 x 80");
    EXPECT_EQ(Field(1144), "100.0");
    EXPECT_EQ(Field(1145), "80.0");
    EXPECT_EQ(Field(1507), "Black mark");
    EXPECT_EQ(Field(1612), "Packing line 2");
    EXPECT_EQ(Field(1760), "Packing line 2");
    EXPECT_EQ(m_view->findChild<QLabel*>(QStringLiteral("1612"))->toolTip(), "Packing line 2");
    EXPECT_EQ(Field(1604), "Direct thermal");
    EXPECT_EQ(Field(1504), "4 ips");
    EXPECT_EQ(Field(1505), "22");
    EXPECT_EQ(Field(1503), "Applicator");
    EXPECT_EQ(Field(1019), "mm");
    // The picture widget stays hidden even with a diagram to show; its geometry only marks where
    // the pane paints, as the column test below relies on.
    EXPECT_TRUE(m_view->findChild<QWidget*>(QStringLiteral("1638"))->isHidden());

    // A refresh after the unit, the stock and the printer changed.
    g_GuideCtrl.m_displayUnit = 1;
    m_stock.gapType = 2;
    SelectStock();
    g_Printer.GetSettings().issueMode = 1;
    g_Printer.SetModel(nullptr);
    // The same pane must pick up the new values. In inches the stock's 100 mm become 100 / 25.4 =
    // 3.94 and its 80 mm become 3.15.
    m_view->UpdateLabelSettings();
    EXPECT_EQ(Field(1144), "3.94");
    EXPECT_EQ(Field(1145), "3.15");
    EXPECT_EQ(Field(1507), "Continuous");
    EXPECT_EQ(Field(1503), "Rewind");
    EXPECT_EQ(Field(1504), ""); // no model, no speed names
    // Without a model there is no scale for the diagram; the preview stays.
    EXPECT_FALSE(m_view->HasDiagram());
    EXPECT_TRUE(m_view->GetPreview().IsAllocated());
}

TEST_F(SettingsViewTest, MediaStripIsScaledToThePrintHead)
{
    struct Case {
        int maxPrintWidth;
        int mediaPixels;
        int offset;
    };
    // The strip is the label plus a 20 unit margin on both sides, 1040 in all, drawn at 187 pixels
    // to 1.2 print widths. For 832 that gives 1040 x 187 / 998.4 = 194.8, so 195 pixels, and for
    // 1248 it gives 129.9, so 130. Centring in 187 pixels yields the offsets: (187 - 195) / 2 = -4
    // and (187 - 130) / 2 = 28. A strip wider than the head therefore starts left of the picture.
    for (const Case& c : { Case { 832, 195, -4 }, Case { 1248, 130, 28 } }) {
        m_model.maxPrintWidth = c.maxPrintWidth;
        Show();
        ASSERT_TRUE(m_view->HasDiagram());
        const CRect& media = m_view->GetMediaRect();
        EXPECT_EQ(media.Width(), c.mediaPixels) << c.maxPrintWidth;
        EXPECT_EQ(media.left, 65 + c.offset) << c.maxPrintWidth;
        EXPECT_EQ(media.top, 14);
        const double sx = 187 / (c.maxPrintWidth * 1.2);
        // Margin and label width are rounded separately. At 832 the margin is 3.7 pixels and
        // becomes 4, and the label is 187.3 and becomes 187.
        EXPECT_EQ(m_view->GetLabelRect().left, media.left + int(20 * sx + 0.5));
        EXPECT_EQ(m_view->GetLabelRect().Width(), int(1000 * sx + 0.5));
    }
}

TEST_F(SettingsViewTest, PreviewIsTurnedAndMirroredAsThePrinterPrints)
{
    struct Case {
        int orientation;
        int direction;
        int mirror;
        int darkCorner;
    };
    // The turn is applied first, then the print direction or the mirror. Orientation 2 moves the
    // box from top left to top right; direction 1 is a half turn, taking corner 0 to 2 and 1 to 3;
    // the mirror swaps left and right, so the turned and mirrored label has its box at top left
    // again.
    const Case cases[] = {
        { 1, 0, 0, 0 },
        { 2, 0, 0, 1 },
        { 1, 1, 0, 2 },
        { 1, 0, 1, 1 },
        { 2, 0, 1, 0 },
        { 2, 1, 0, 3 },
    };
    CornerBox();
    for (const Case& c : cases) {
        g_Printer.SetOrientation(c.orientation);
        g_Printer.GetSettings().printDirection = c.direction;
        g_Printer.GetSettings().mirrorImage = c.mirror;
        Show();
        const QImage& preview = m_view->GetPreview().Image();
        // 500 pixels across the label as displayed, before it is turned.
        EXPECT_EQ(c.orientation == 1 ? preview.width() : preview.height(), 500);
        // Upright, 1000 x 800 at 500 pixels across is 400 high. With orientation 2 the displayed
        // label is 800 x 1000, so 500 across gives 625 along, and the turn makes that 625 the
        // image's width.
        EXPECT_EQ(c.orientation == 1 ? preview.height() : preview.width(), c.orientation == 1 ? 400 : 625);
        // All four corners are sampled, so a box that appears twice or in the wrong place fails as
        // well as one that is missing.
        for (int corner = 0; corner < 4; ++corner)
            EXPECT_EQ(DarkCorner(corner), corner == c.darkCorner)
                << c.orientation << c.direction << c.mirror << " corner " << corner;
    }
}

TEST_F(SettingsViewTest, ElementsThatDoNotPrintAreLeftOut)
{
    CornerBox(true);
    Show();
    EXPECT_FALSE(DarkCorner(0));
    // The canvas's own state is given back.
    EXPECT_FALSE(g_ElementList.GetPrintAppearance());
    EXPECT_FALSE(g_ElementList.GetAt(0)->GetStateFlags() & kStatePrintAppearance);
}

TEST_F(SettingsViewTest, VariableLengthFollowsThePrintedElements)
{
    m_stock.variableLength = 1;
    m_stock.additionalFeed = 50;
    SelectStock();
    auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
    // The box ends at 400 down and 600 across. The first figure sets the length of the upright
    // label, the second that of the turned one.
    box->SetRect(nullptr, CRect(100, 100, 600, 400));
    Show();
    // 400 printed plus 50 of feed on a label 1000 wide.
    EXPECT_EQ(m_view->GetPreview().Width(), 500);
    // The length is 400 + 50 = 450, and at half a pixel per unit that is 225 pixels.
    EXPECT_EQ(m_view->GetPreview().Height(), 225);
    const double sx = 187 / (832 * 1.2);
    // The diagram's height is corrected by the ratio of the screen's pixel densities; where the
    // horizontal density is not known the ratio is taken as 1.
    EXPECT_EQ(m_view->GetLabelRect().Height(),
        int(450 * sx * (g_PixelsPerMmX > 0 ? g_PixelsPerMmX / g_PixelsPerMmY : 1) + 0.5));

    // Turned, the length runs across.
    g_Printer.SetOrientation(2);
    m_view->UpdateLabelSettings();
    // Now the length is 600 + 50 = 650 and lies across the displayed label. 500 pixels for 650
    // units make the 1000 units 769 pixels, which the turn makes the image's width.
    EXPECT_EQ(m_view->GetPreview().Width(), int(1000.0 / 650 * 500 + 0.5));
    EXPECT_EQ(m_view->GetPreview().Height(), 500);
}

TEST_F(SettingsViewTest, PreviewIsPaintedIntoEveryColumn)
{
    m_stock.width = 480;
    m_stock.columns = 2;
    // The pitch exceeds the width of 480 by 20 units, so a strip of backing separates the columns.
    m_stock.horizontalPitch = 500;
    SelectStock();
    CornerBox();
    Show()->resize(400, 700);
    const QImage form = m_view->grab().toImage();
    // The diagram's rectangles are relative to the picture widget, while the grabbed image covers
    // the whole pane, so the widget's position is added to every sample.
    const QPoint place = m_view->findChild<QWidget*>(QStringLiteral("1638"))->geometry().topLeft();
    const CRect& label = m_view->GetLabelRect();
    const CRect& media = m_view->GetMediaRect();
    ASSERT_GT(m_view->GetPitch(), label.Width());
    for (int column = 0; column < 2; ++column) {
        // Two pixels inside the label's top left corner lies the black box; three pixels inside
        // the opposite corner the label is still blank. Both are shifted by one pitch for the
        // second column.
        const QPoint inBox = place + QPoint(label.left + column * m_view->GetPitch() + 2, label.top + 2);
        EXPECT_LT(qGray(form.pixel(inBox)), 128) << column;
        const QPoint blank = place + QPoint(label.right - 3 + column * m_view->GetPitch(), label.bottom - 3);
        EXPECT_EQ(form.pixel(blank) & 0xFFFFFF, 0xFFFFFFu) << column;
    }
    // The strip shows in the gap above the labels.
    EXPECT_EQ(form.pixel(place + QPoint(label.left + 5, media.top + 1)) & 0xFFFFFF, 0xFFFF78u);
}

TEST_F(SettingsViewTest, ButtonsSendTheirCommandsToTheFrame)
{
    CSignData document;
    InstallDesignForms();
    // The frame keeps working on document, which is declared first and so outlives it.
    auto frame = std::make_unique<CMainFrame>(&document);
    frame->resize(1000, 800);
    frame->show();
    std::map<int, int> sent;
    for (int command : { 32842, 32846, 32925, 32948 })
        frame->SetCommandHandler(command, [&sent, command] { ++sent[command]; });
    auto* pane = qobject_cast<CSettingsView*>(frame->GetRightPane());
    ASSERT_NE(pane, nullptr);
    const auto button = [pane](int id) { return pane->findChild<QPushButton*>(QString::number(id)); };

    QTest::mouseClick(button(1613), Qt::LeftButton);
    QTest::mouseClick(button(1616), Qt::LeftButton);
    QTest::mouseClick(button(1614), Qt::LeftButton);
    // Comparing the whole map also proves that nothing else was sent. It has to precede the
    // lookups of 32948 below, since operator[] would add an entry with a count of 0.
    EXPECT_EQ(sent, (std::map<int, int> { { 32842, 1 }, { 32846, 1 }, { 32925, 1 } }));
    // The wizard is posted: it starts once the click has been handled.
    QTest::mouseClick(button(1615), Qt::LeftButton);
    EXPECT_EQ(sent[32948], 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(sent[32948], 1);

    // A double click is two clicks: its second press counts as a press.
    QTest::mousePress(button(1613), Qt::LeftButton);
    QTest::mouseRelease(button(1613), Qt::LeftButton);
    QTest::mouseDClick(button(1613), Qt::LeftButton);
    QTest::mouseRelease(button(1613), Qt::LeftButton);
    EXPECT_EQ(sent[32842], 3);

    // A label read refreshes the pane that shows, without making another.
    m_stock.name = QStringLiteral("Shelf");
    SelectStock();
    frame->GetDesignView()->OnInitialUpdate();
    // The pane is fetched again after OnInitialUpdate(), so the later comparison is against the
    // one now showing. "Shelf" was selected only so that "Crate" is a visible change.
    pane = qobject_cast<CSettingsView*>(frame->GetRightPane());
    ASSERT_NE(pane, nullptr);
    m_stock.name = QStringLiteral("Crate");
    SelectStock();
    frame->GetDesignView()->OnLabelLoaded();
    EXPECT_EQ(frame->GetRightPane(), pane);
    EXPECT_EQ(pane->findChild<QLabel*>(QStringLiteral("1611"))->text(), "Crate");

    // The frame is destroyed before the factory is removed and while sent, which its handlers
    // refer to, is still alive.
    frame.reset();
    SetRightPaneFactory(nullptr);
}

// In a window of 800 x 600 the pane keeps every row at its height and
// scrolls, rather than laying the captions over the printer's picture.
TEST_F(SettingsViewTest, ALowWindowScrollsThePaneRatherThanOverlapping)
{
    CSignData document;
    InstallDesignForms();
    auto frame = std::make_unique<CMainFrame>(&document);
    frame->resize(800, 600);
    frame->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->height(), 600);
    QWidget* pane = frame->GetRightPane();
    ASSERT_NE(pane, nullptr);
    // Measured against the pane's own minimum, not the window: a pane squeezed to the window's 600
    // pixels would fall short of its hint.
    EXPECT_GE(pane->height(), pane->minimumSizeHint().height());
    const QRect picture = pane->findChild<QWidget*>(QStringLiteral("1638"))->geometry();
    for (QLabel* caption : pane->findChildren<QLabel*>()) {
        // Geometry is relative to the parent, so captions nested in other widgets cannot be
        // compared with the picture's rectangle, and hidden ones cover nothing.
        if (caption->isVisible() && caption->parentWidget() == pane) {
            EXPECT_FALSE(caption->geometry().intersects(picture)) << caption->text().toStdString();
        }
    }
    frame.reset();
    SetRightPaneFactory(nullptr);
}

// The settings pane comes back while the deleted or cut elements are still on
// the label: its preview is drawn again once they have gone.
TEST_F(SettingsViewTest, PreviewLosesWhatIsDeletedOrCutAtOnce)
{
    CSignData document;
    InstallDesignForms();
    auto frame = std::make_unique<CMainFrame>(&document);
    frame->resize(1000, 800);
    frame->show();
    CDesignView* canvas = frame->GetDesignView();
    canvas->OnInitialUpdate();
    // The pane is looked up at each call, because selecting an element may put another pane there.
    // If the settings pane is not back, the answer is false and the test fails.
    const auto blank = [&frame] {
        auto* pane = qobject_cast<CSettingsView*>(frame->GetRightPane());
        if (!pane)
            return false;
        const QImage& image = pane->GetPreview().Image();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    return false;
        return true;
    };
    for (int command : { 32784, 57635 }) {
        // The previous round emptied the list, so the new box is element 0 again.
        CornerBox();
        canvas->GetSelection().Select(canvas, g_ElementList.GetAt(0));
        ASSERT_TRUE(frame->SendCommand(command)) << command;
        EXPECT_EQ(g_ElementList.GetCount(), 0);
        // No event loop runs between the command and this look, so the preview has to be redrawn
        // within the command itself.
        EXPECT_TRUE(blank()) << command;
    }
    frame.reset();
    SetRightPaneFactory(nullptr);
}

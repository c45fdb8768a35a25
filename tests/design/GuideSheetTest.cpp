/*
 * Drives the settings dialog for grid, margins and rulers by setting its controls directly and
 * checks what reaches the global g_GuideCtrl. A sheet takes the settings into its pages when it is
 * made, accept checks the entries and closes it, and Apply then writes them back. The fixture also
 * catches commands sent to the main window, so that a test can see whether a change of unit asks
 * for a refresh.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "app/core/Quorvane.h"
#include "design/DesignView.h"
#include "design/ElementView.h"
#include "design/GuideSheet.h"
#include "design/Ruler.h"
#include "design/core/GuideCtrl.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "platform/StringTable.h"
#include "tests/common/LabelStock.h"
#include "tests/common/TestSupport.h"
#include "tests/design/DesignTestSupport.h"

namespace
{
class GuideSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        // The sender captures this fixture, so TearDown takes it away before the fixture is
        // destroyed.
        SetMainWindowCommandSender([this](int command) {
            m_sent.push_back(command);
            return true;
        });
    }
    void TearDown() override
    {
        SetMainWindowCommandSender(nullptr);
        ResetLabelState();
    }
    // Controls carry their numeric id as object name. The id must exist on the given page, as the
    // callers use the result unchecked.
    template <class T> static T* Control(QWidget* page, int id) { return page->findChild<T*>(QString::number(id)); }
    // Types both intervals on the grid page and presses OK; true when the sheet closed.
    static bool TypeIntervalsAndOk(CGuideSheet& sheet, const QString& x, const QString& y)
    {
        Control<QLineEdit>(sheet.m_grid, 1062)->setText(x);
        Control<QLineEdit>(sheet.m_grid, 1063)->setText(y);
        // A refused interval keeps the sheet open, and its result then stays at Rejected, the
        // value a new dialog starts with.
        sheet.accept();
        return sheet.result() == QDialog::Accepted;
    }

    std::vector<int> m_sent;
};
}

TEST_F(GuideSheetTest, OpensAtThePageOfTheCommandFilledFromTheSettings)
{
    EXPECT_EQ(CGuideSheet::StartPage(32802), 0);
    EXPECT_EQ(CGuideSheet::StartPage(32817), 0);
    EXPECT_EQ(CGuideSheet::StartPage(32812), 1);
    EXPECT_EQ(CGuideSheet::StartPage(32803), 2);
    g_GuideCtrl.m_showGrid = true;
    g_GuideCtrl.m_gridX = 25;
    g_GuideCtrl.m_gridY = 100;
    CGuideSheet sheet(nullptr, 32817);
    EXPECT_EQ(sheet.windowTitle(), LoadResString(63114));
    EXPECT_EQ(sheet.Tabs()->count(), 3);
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 0);
    EXPECT_TRUE(Control<QCheckBox>(sheet.m_grid, 1060)->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(sheet.m_grid, 1061)->isChecked());
    // Tenths of a millimetre shown in millimetres: 25 reads 2.5, and 100 reads 10 without a
    // decimal.
    EXPECT_EQ(Control<QLineEdit>(sheet.m_grid, 1062)->text(), "2.5");
    EXPECT_EQ(Control<QLineEdit>(sheet.m_grid, 1063)->text(), "10");
    EXPECT_EQ(Control<QLabel>(sheet.m_grid, 1019)->text(), "mm");

    CGuideSheet rulers(nullptr, 32803);
    EXPECT_EQ(rulers.Tabs()->currentIndex(), 2);
    EXPECT_EQ(Control<QComboBox>(rulers.m_ruler, 1082)->currentIndex(), 0);
    EXPECT_TRUE(Control<QCheckBox>(rulers.m_ruler, 1083)->isChecked());
}

TEST_F(GuideSheetTest, IntervalsAreCheckedAndStoredInTenths)
{
    // Each unit has its own limits, 1 to 1000 in millimetres and 0.04 to 39 in inches: 39.01
    // inches is under 991 mm and still refused. Inches are converted before the cut to tenths, so
    // 0.04 is 1.016 mm and stores 10, and 39 is 990.6 mm and stores 9906.
    struct Case {
        int unit;
        const char* typed;
        bool accepted;
        int stored;
    } cases[] = {
        { 0, "2.56", true, 25 }, // truncated
        { 0, "1", true, 10 },
        { 0, "1000", true, 10000 },
        { 0, "0.9", false, 0 },
        { 0, "1000.1", false, 0 },
        { 0, "wide", false, 0 },
        { 1, "0.04", true, 10 },
        { 1, "0.039", false, 0 },
        { 1, "39", true, 9906 },
        { 1, "39.01", false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        g_GuideCtrl = CGuideCtrl();
        g_GuideCtrl.m_displayUnit = c.unit;
        MessageRecorder messages;
        CGuideSheet sheet(nullptr, 32802);
        EXPECT_EQ(Control<QLabel>(sheet.m_grid, 1020)->text(), c.unit ? "inches" : "mm");
        // 2 is within the limits of both units, so the first interval alone decides.
        ASSERT_EQ(TypeIntervalsAndOk(sheet, QString::fromLatin1(c.typed), QStringLiteral("2")), c.accepted);
        EXPECT_EQ(messages.Empty(), c.accepted);
        if (!c.accepted)
            continue;
        sheet.Apply(nullptr);
        EXPECT_EQ(g_GuideCtrl.m_gridX, c.stored);
    }
}

TEST_F(GuideSheetTest, ARefusedIntervalKeepsThePage)
{
    MessageRecorder messages;
    CGuideSheet sheet(nullptr, 32802);
    Control<QLineEdit>(sheet.m_grid, 1062)->setText(QStringLiteral("0"));
    // Leaving the grid page checks it, so the 0 holds the sheet at page 0 with one message.
    sheet.SetCurrentPage(2);
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 0);
    EXPECT_EQ(messages.Messages().size(), 1u);
    Control<QLineEdit>(sheet.m_grid, 1062)->setText(QStringLiteral("5"));
    sheet.SetCurrentPage(2);
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 2);
}

TEST_F(GuideSheetTest, OkTakesEveryPageAndCancelNothing)
{
    SelectTestStock();
    CDesignView view;
    ShowCanvas(view, 800, 600);
    view.ZoomActualSize();

    // Cancel through the canvas's command: nothing changes.
    QTimer::singleShot(0, [] {
        // Runs inside the dialog's own event loop. OnCommand below returns only once the sheet has
        // closed, so the timer has to be set before it.
        if (auto* sheet = qobject_cast<CGuideSheet*>(QApplication::activeModalWidget()))
            sheet->reject();
    });
    EXPECT_TRUE(view.OnCommand(32812));
    EXPECT_TRUE(g_GuideCtrl.m_showMargins);

    CGuideSheet sheet(&view, 32803);
    Control<QComboBox>(sheet.m_ruler, 1082)->setCurrentIndex(1);
    Control<QCheckBox>(sheet.m_ruler, 1083)->setChecked(false);
    sheet.SetCurrentPage(1);
    Control<QCheckBox>(sheet.m_margins, 1081)->setChecked(false);
    sheet.SetCurrentPage(0);
    Control<QCheckBox>(sheet.m_grid, 1060)->setChecked(true);
    Control<QCheckBox>(sheet.m_grid, 1061)->setChecked(true);
    // The ruler page already has inches chosen, but the intervals are still read in millimetres,
    // the unit the sheet was opened with: 1.5 stores 15, where inches would give 381.
    ASSERT_TRUE(TypeIntervalsAndOk(sheet, QStringLiteral("1.5"), QStringLiteral("4")));
    sheet.Apply(&view);
    EXPECT_TRUE(g_GuideCtrl.m_showGrid);
    EXPECT_TRUE(g_GuideCtrl.m_snapToGrid);
    EXPECT_EQ(g_GuideCtrl.m_gridX, 15);
    EXPECT_EQ(g_GuideCtrl.m_gridY, 40);
    EXPECT_EQ(g_GuideCtrl.m_drawX, 30) << "doubled once to reach 2 mm at 100 %";
    EXPECT_EQ(g_GuideCtrl.m_drawY, 40);
    EXPECT_FALSE(g_GuideCtrl.m_showMargins);
    EXPECT_FALSE(g_GuideCtrl.m_showRuler);
    EXPECT_EQ(g_GuideCtrl.LeftRulerThickness(), 0);
    // The other unit renumbers the rulers and refreshes the right pane.
    EXPECT_EQ(g_GuideCtrl.m_displayUnit, 1);
    for (int kind : { 0, 1, 2 })
        EXPECT_EQ(dynamic_cast<CRuler*>(g_GuideCtrl.GetRuler(kind))->GetUnits(), 1);
    EXPECT_EQ(m_sent, std::vector<int> { 32932 });

    // The same unit again sends nothing.
    CGuideSheet again(&view, 32803);
    // This sheet opens with the unit already at 1, so Apply finds no change and the count stays at
    // the one command from before.
    again.accept();
    again.Apply(&view);
    EXPECT_EQ(m_sent.size(), 1u);
}

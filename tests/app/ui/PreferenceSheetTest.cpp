/*
 * Drives the real preference sheet while it runs modally and then checks the global preference
 * variables it writes. A test sets the globals, calls Run with a menu command and a function that
 * works the controls, and reads the globals once the sheet has closed. Controls are reached by
 * page number and control id, and a page has to be shown before its controls hold values. The
 * globals are shared by the whole test program, so the fixture resets them around each test, and
 * two sheets opened in one test see what the first one stored.
 */
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "app/core/Preferences.h"
#include "app/core/Quorvane.h"
#include "app/ui/PreferencePages.h"
#include "app/ui/PreferenceSheet.h"
#include "design/core/GuideCtrl.h"
#include "printing/Printer.h"
#include "tests/app/PreferenceProfile.h"
#include "tests/common/TestSupport.h"

namespace
{
// Gives each test reset label state, a printer model of its own and a list of the commands sent to
// the main window. The model and the command sender are reached through globals, so they are valid
// just as long as the fixture lives.
class PreferenceSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes first, so that the printer model set below is not undone by it and each
        // test starts from the default preferences.
        ResetLabelState();
        m_model.resolution = 203;
        for (int& flag : m_model.fontFlags)
            flag = 1;
        for (int& flag : m_model.symbologyFlags)
            flag = 1;
        g_Printer.SetModel(&m_model);
        // Takes the place of the main window: commands are recorded in order and answered with
        // true, so a test can tell which were sent, or that none was.
        SetMainWindowCommandSender([this](int command) {
            m_commands.push_back(command);
            return true;
        });
    }
    void TearDown() override
    {
        // The sender holds this fixture's address and the printer was given the address of
        // m_model, so both are taken away before the fixture is destroyed.
        SetMainWindowCommandSender(nullptr);
        g_Printer.SetModel(nullptr);
        ResetLabelState();
    }

    // Opens the sheet for the command, lets drive work on it, then presses OK
    // (or Cancel). Answers what ShowPreferences answers; m_refused tells that
    // OK did not close the sheet (it was then cancelled).
    bool Run(int command, const std::function<void(CPreferenceSheet&)>& drive, bool ok = true)
    {
        m_refused = false;
        // ShowPreferences blocks until the sheet closes, so the work is queued beforehand and runs
        // inside the sheet's event loop. Capturing by reference is sound because this function is
        // still waiting in that call when the timer fires.
        QTimer::singleShot(0, [&] {
            auto* sheet = qobject_cast<CPreferenceSheet*>(QApplication::activeModalWidget());
            if (!sheet) {
                // Whatever other modal window is open gets closed, or ShowPreferences might not
                // return and the test would hang instead of failing.
                ADD_FAILURE() << "no sheet";
                if (QApplication::activeModalWidget())
                    QApplication::activeModalWidget()->close();
                return;
            }
            drive(*sheet);
            if (ok) {
                sheet->accept();
                // A sheet still visible after accept() has refused a value. It has to be cancelled
                // here, since otherwise its event loop would go on and ShowPreferences would not
                // return.
                if (sheet->isVisible()) {
                    m_refused = true;
                    sheet->reject();
                }
            } else {
                sheet->reject();
            }
        });
        return ShowPreferences(nullptr, command);
    }

    // An id is unique just within its page: 1023 is a combo box on page 0 and a label on page 4,
    // and 1013 is a field on both page 1 and page 2. The page number must therefore be the right
    // one, and T must fit the control.
    template <class T> static T* Control(CPreferenceSheet& sheet, int page, int id)
    {
        T* control = PageControl<T>(sheet.Page(page), id);
        EXPECT_NE(control, nullptr) << "control " << id;
        return control;
    }
    static void Type(QLineEdit* edit, const QString& text) { edit->setText(text); }

    tagPRINTERDATA m_model;
    std::vector<int> m_commands;
    bool m_refused = false;
};
}

TEST_F(PreferenceSheetTest, NinePagesInOrderOpenedAtTheCommandsPage)
{
    // Page order does not follow command order (32849 opens page 4, 32841 page 5), and two
    // commands, 32834 and 32864, lead to page 0.
    const struct {
        int command, page;
    } commands[] = { { 32834, 0 }, { 32835, 1 }, { 32836, 2 }, { 32838, 3 }, { 32849, 4 }, { 32841, 5 },
        { 32943, 6 }, { 40012, 7 }, { 40011, 8 }, { 32864, 0 } };
    for (const auto& c : commands) {
        CPreferenceSheet sheet(nullptr, c.command);
        EXPECT_EQ(sheet.Tabs()->currentIndex(), c.page) << c.command;
        EXPECT_TRUE(sheet.Page(c.page)->IsInitialised());
    }
    CPreferenceSheet sheet(nullptr, 32834);
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Preferences"));
    const int templates[] = { 160, 161, 162, 170, 172, 173, 200, 571, 565 };
    ASSERT_EQ(sheet.Tabs()->count(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(sheet.Page(i)->TemplateId(), templates[i]);
    EXPECT_EQ(sheet.Tabs()->tabText(2), QStringLiteral("Box"));
    EXPECT_FALSE(sheet.Page(4)->IsInitialised()) << "a page is filled when it is first shown";
    const auto* buttons = sheet.findChild<QDialogButtonBox*>();
    EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

TEST_F(PreferenceSheetTest, DuplicateOffsetsInTheirUnitsRange)
{
    // Offsets are stored in tenths of a millimetre whatever the unit typed in: 12.34 mm becomes
    // 123 and 1 inch becomes 254. The limits are 1500 mm and 60 inches either way, so 1500.5 and
    // 60.01 are refused and the default 50 stays. At the lower limit in inches the stored value is
    // -15239, one short of the exact -15240.
    const struct {
        int unit;
        const char* typed;
        bool accepted;
        int stored;
    } cases[] = {
        { 0, "1500.5", false, 50 },
        { 0, "1500", true, 15000 },
        { 0, "-1500", true, -15000 },
        { 0, "12.34", true, 123 },
        { 0, "2.3", true, 23 },
        { 0, "abc", false, 50 },
        { 1, "-60", true, -15239 },
        { 1, "60.01", false, 50 },
        { 1, "1", true, 254 },
    };
    for (const auto& c : cases) {
        // Without a reset for each case, a refused value would leave the offset stored by the case
        // before it, not the 50 the table expects. The message recorder is new each time for the
        // same reason.
        ResetPreferences();
        g_GuideCtrl.m_displayUnit = c.unit;
        MessageRecorder messages;
        const bool ok = Run(32834, [&](CPreferenceSheet& sheet) {
            Type(Control<QLineEdit>(sheet, 0, 1118), QString::fromLatin1(c.typed));
        });
        EXPECT_EQ(ok, c.accepted) << c.typed;
        EXPECT_EQ(m_refused, !c.accepted) << c.typed;
        EXPECT_EQ(messages.Empty(), c.accepted) << c.typed;
        EXPECT_EQ(g_DuplicateX, c.stored) << c.typed;
        // Untouched, 5 mm shows as 0.20 inches, which is 5.1 mm again.
        EXPECT_EQ(g_DuplicateY, c.unit == 1 && c.accepted ? 51 : 50) << c.typed;
    }
}

TEST_F(PreferenceSheetTest, GeneralPageShowsAndTakesItsValues)
{
    g_GuideCtrl.m_displayUnit = 1;
    g_RotationAngle = 180;
    // 254 tenths of a millimetre are exactly 1 inch, so the field shows "1" and converting back
    // loses nothing, even though the unit is switched to millimetres while the sheet is open.
    g_DuplicateX = 254;
    g_ThumbX = 300;
    // The colour is stored with red in the lowest byte, so 0x0000FF opens the colour dialog at
    // pure red. Likewise the chosen red 0x40, green 0x80 and blue 0xFF are stored as 0xFF8040.
    g_VariableOutline = 0x0000FF;
    const bool ok = Run(32834, [&](CPreferenceSheet& sheet) {
        // The angle list goes in quarter turns: index 2 is 180 degrees, and index 3, chosen below,
        // is stored as 270.
        EXPECT_EQ(Control<QComboBox>(sheet, 0, 1029)->currentIndex(), 2);
        EXPECT_EQ(Control<QLineEdit>(sheet, 0, 1118)->text(), QStringLiteral("1"));
        EXPECT_EQ(Control<QLabel>(sheet, 0, 1019)->text(), QStringLiteral("inches"));
        EXPECT_EQ(Control<QSpinBox>(sheet, 0, 1002)->value(), 300);
        EXPECT_FALSE(Control<QCheckBox>(sheet, 0, 1738)->isEnabled());
        EXPECT_FALSE(Control<QWidget>(sheet, 0, 1739)->isEnabled());
        Control<QComboBox>(sheet, 0, 1029)->setCurrentIndex(3);
        Control<QSpinBox>(sheet, 0, 1171)->setValue(1000);
        Control<QComboBox>(sheet, 0, 1023)->setCurrentIndex(0);
        Type(Control<QLineEdit>(sheet, 0, 1743), QStringLiteral("2500"));
        // The colour dialog starts at the colour; OK takes the new one.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->currentColor(), QColor(255, 0, 0));
            dialog->setCurrentColor(QColor(0x40, 0x80, 0xFF));
            dialog->accept();
        });
        // This call blocks in the colour dialog, so the timer that answers the dialog has to be
        // set before it.
        EXPECT_TRUE(sheet.m_general->OnChooseColour());
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(g_RotationAngle, 270);
    EXPECT_EQ(g_UndoLevels, 1000);
    EXPECT_EQ(g_WriteTimeout, 2500);
    EXPECT_EQ(g_DuplicateX, 254) << "converted back from the inches it was shown in";
    EXPECT_EQ(g_VariableOutline, 0xFF8040u);
    EXPECT_EQ(g_GuideCtrl.m_displayUnit, 0);
    EXPECT_EQ(m_commands, std::vector<int>({ 32932 })) << "the right pane shows the new unit";
}

TEST_F(PreferenceSheetTest, OptimiseOnSaveGovernsVariableRegions)
{
    g_OptimiseOnSave = 0;
    g_ShowVarRegions = 1;
    Run(32834, [&](CPreferenceSheet& sheet) {
        auto* optimise = Control<QCheckBox>(sheet, 0, 1630);
        auto* regions = Control<QCheckBox>(sheet, 0, 1631);
        EXPECT_TRUE(regions->isEnabled()) << "the page opens without the rule";
        EXPECT_TRUE(regions->isChecked());
        // The rule works on clicks, not on opening. The first click turns optimising on and leaves
        // the regions box alone; the second turns it off, which clears and disables the box; the
        // third enables it again but does not bring the tick back. The sheet therefore stores 1
        // and 0.
        optimise->click();
        EXPECT_TRUE(regions->isEnabled());
        optimise->click();
        EXPECT_FALSE(regions->isEnabled());
        EXPECT_FALSE(regions->isChecked());
        optimise->click();
        EXPECT_TRUE(regions->isEnabled());
        EXPECT_FALSE(regions->isChecked());
    });
    EXPECT_EQ(g_OptimiseOnSave, 1);
    EXPECT_EQ(g_ShowVarRegions, 0);
}

TEST_F(PreferenceSheetTest, CancelChangesNoVariableAndNotTheUnit)
{
    // Type 0 is Code39 in the symbology list, so choosing entry 0, "(None)", on page 4 is a real
    // change that Cancel has to discard.
    g_BarcodeType = 0;
    g_BarcodeStyle = QStringLiteral("Standard");
    const std::map<QString, QString> before = PreferenceSnapshot();
    g_LastTextFont.kind = 1;
    const bool ok = Run(
        32834,
        [&](CPreferenceSheet& sheet) {
            // The values typed before changing pages must be acceptable ones, because a page with
            // a refused value cannot be left and the later pages would not be reached.
            Type(Control<QLineEdit>(sheet, 0, 1118), QStringLiteral("7"));
            Control<QComboBox>(sheet, 0, 1023)->setCurrentIndex(1);
            Control<QSpinBox>(sheet, 0, 1002)->setValue(999);
            sheet.SetCurrentPage(1);
            Type(Control<QLineEdit>(sheet, 1, 1013), QStringLiteral("3"));
            sheet.SetCurrentPage(4);
            Control<QComboBox>(sheet, 4, 1179)->setCurrentIndex(0);
            sheet.SetCurrentPage(8);
            Control<QCheckBox>(sheet, 8, 1182)->click();
        },
        false);
    EXPECT_FALSE(ok);
    EXPECT_EQ(PreferenceSnapshot(), before);
    EXPECT_EQ(g_GuideCtrl.m_displayUnit, 0);
    EXPECT_TRUE(m_commands.empty());
}

TEST_F(PreferenceSheetTest, ARefusedValueKeepsItsPage)
{
    MessageRecorder messages;
    Run(
        32835,
        [&](CPreferenceSheet& sheet) {
            // 1501 is over the limit, so the sheet stays on page 1, and both the tab bar and
            // CurrentPage() have to say so. After the correction to 1.25 the same switch succeeds.
            Type(Control<QLineEdit>(sheet, 1, 1013), QStringLiteral("1501"));
            sheet.SetCurrentPage(2);
            EXPECT_EQ(sheet.Tabs()->currentIndex(), 1);
            EXPECT_EQ(sheet.CurrentPage(), 1);
            Type(Control<QLineEdit>(sheet, 1, 1013), QStringLiteral("1.25"));
            sheet.SetCurrentPage(2);
            EXPECT_EQ(sheet.CurrentPage(), 2);
            Type(Control<QLineEdit>(sheet, 2, 1013), QStringLiteral("0.5"));
            Control<QCheckBox>(sheet, 2, 1203)->setChecked(true);
        });
    // The one message comes from the refused switch; the later switch and OK raise none.
    EXPECT_EQ(messages.Messages().size(), 1u);
    // 1.25 mm is 12.5 tenths and is stored as 12, not 13.
    EXPECT_EQ(g_LineThickness, 12);
    EXPECT_EQ(g_BoxOutlineThickness, 5);
    EXPECT_EQ(g_BoxFillInterior, 1);
}

TEST_F(PreferenceSheetTest, BarcodePageChoosesAndClearsTheDefaults)
{
    g_BarcodeType = 0;
    g_BarcodeStyle = QStringLiteral("Standard");
    g_BarcodeHeight = 200;
    g_BarcodeCalcChecksum = 1;
    g_BarcodeShowHuman = 1;
    Run(32849, [&](CPreferenceSheet& sheet) {
        auto* symbology = Control<QComboBox>(sheet, 4, 1179);
        EXPECT_EQ(symbology->itemText(0), QStringLiteral("(None)"));
        EXPECT_EQ(symbology->itemData(0).toInt(), -1);
        EXPECT_EQ(symbology->currentText(), QStringLiteral("Code39"));
        EXPECT_EQ(symbology->findText(QStringLiteral("Code39 ASCII")), -1) << "not offered in pickers";
        EXPECT_EQ(Control<QLineEdit>(sheet, 4, 1007)->text(), QStringLiteral("20.0"));
        EXPECT_EQ(Control<QComboBox>(sheet, 4, 1162)->currentText(), QStringLiteral("Standard"));
        EXPECT_TRUE(Control<QCheckBox>(sheet, 4, 1201)->isChecked());
        // Choosing "(None)" empties and disables the fields that depend on a symbology. On OK each
        // numeric default becomes -1 and the style becomes empty, so the earlier height of 200 is
        // not kept.
        symbology->setCurrentIndex(0);
        EXPECT_FALSE(Control<QComboBox>(sheet, 4, 1162)->isEnabled());
        EXPECT_FALSE(Control<QLineEdit>(sheet, 4, 1007)->isEnabled());
        EXPECT_TRUE(Control<QLineEdit>(sheet, 4, 1007)->text().isEmpty());
        EXPECT_FALSE(Control<QCheckBox>(sheet, 4, 1201)->isEnabled());
        EXPECT_FALSE(Control<QCheckBox>(sheet, 4, 1198)->isEnabled());
    });
    EXPECT_EQ(g_BarcodeType, -1);
    EXPECT_TRUE(g_BarcodeStyle.isEmpty());
    EXPECT_EQ(g_BarcodeHeight, -1);
    EXPECT_EQ(g_BarcodeCalcChecksum, -1);
    EXPECT_EQ(g_BarcodeShowHuman, -1);

    Run(32849, [&](CPreferenceSheet& sheet) {
        auto* symbology = Control<QComboBox>(sheet, 4, 1179);
        // The row is looked up by the type number in its item data, because a position in the list
        // is not a type number: "(None)" takes row 0 and some symbologies are not offered.
        // Choosing the type alone fills in the style and the height of 22.8.
        symbology->setCurrentIndex(symbology->findData(9)); // EAN-13
        auto* height = Control<QLineEdit>(sheet, 4, 1007);
        EXPECT_EQ(height->text(), QStringLiteral("22.8"));
        EXPECT_EQ(Control<QComboBox>(sheet, 4, 1162)->currentText(), QStringLiteral("EAN 100%"));
        EXPECT_TRUE(height->isEnabled());
        EXPECT_FALSE(Control<QCheckBox>(sheet, 4, 1201)->isEnabled()) << "the check digit is not optional";
        EXPECT_TRUE(Control<QCheckBox>(sheet, 4, 1201)->isChecked());
        EXPECT_TRUE(Control<QCheckBox>(sheet, 4, 1198)->isEnabled());
        Control<QCheckBox>(sheet, 4, 1198)->click();
        // Replaces the height that came with the style; 12.34 mm is stored as 123.
        height->setText(QStringLiteral("12.34"));
    });
    EXPECT_EQ(g_BarcodeType, 9);
    EXPECT_EQ(g_BarcodeStyle, QStringLiteral("EAN 100%"));
    EXPECT_EQ(g_BarcodeHeight, 123);
    EXPECT_EQ(g_BarcodeCalcChecksum, 1);
    EXPECT_EQ(g_BarcodeShowHuman, 0);

    // In inches the height has two decimals; a 2D code has none.
    g_GuideCtrl.m_displayUnit = 1;
    // Opens on the values stored by the sheet before: 123 tenths are 12.3 mm, or 0.484 inches,
    // shown as 0.48. Moving to QR-Code empties the height and the style list, so the height is
    // stored as -1.
    Run(32849, [&](CPreferenceSheet& sheet) {
        EXPECT_EQ(Control<QLineEdit>(sheet, 4, 1007)->text(), QStringLiteral("0.48"));
        EXPECT_EQ(Control<QLabel>(sheet, 4, 1023)->text(), QStringLiteral("inches"));
        auto* symbology = Control<QComboBox>(sheet, 4, 1179);
        symbology->setCurrentIndex(symbology->findData(32)); // QR-Code
        EXPECT_TRUE(Control<QLineEdit>(sheet, 4, 1007)->text().isEmpty());
        EXPECT_EQ(Control<QComboBox>(sheet, 4, 1162)->count(), 0);
    });
    EXPECT_EQ(g_BarcodeType, 32);
    EXPECT_EQ(g_BarcodeHeight, -1);
}

TEST_F(PreferenceSheetTest, BarcodeTypeThatIsNoSymbologyOpensAsNone)
{
    // No control is touched in this test. Opening the page with an unknown type and pressing OK is
    // enough to replace both the type and the height of 100 with -1.
    g_BarcodeType = 40;
    g_BarcodeHeight = 100;
    Run(32849, [&](CPreferenceSheet& sheet) {
        EXPECT_EQ(Control<QComboBox>(sheet, 4, 1179)->currentIndex(), 0);
        EXPECT_FALSE(Control<QComboBox>(sheet, 4, 1162)->isEnabled());
    });
    EXPECT_EQ(g_BarcodeType, -1);
    EXPECT_EQ(g_BarcodeHeight, -1);
}

TEST_F(PreferenceSheetTest, TextPageSizesTheirOrderAndTheLastTextFont)
{
    g_LastTextFont.kind = 1;
    // The height for 10 points is worked out by the page's own font object, which is there just
    // while the sheet is open, so it is carried out of the function for the checks after Run.
    int ten = 0;
    Run(32838, [&](CPreferenceSheet& sheet) {
        auto* text = sheet.m_text;
        EXPECT_TRUE(Control<QRadioButton>(sheet, 3, 1556)->isChecked());
        EXPECT_EQ(Control<QListWidget>(sheet, 3, 1164)->currentItem()->text(), QStringLiteral("Arial"))
            << "a mapped Windows face stays the face";
        EXPECT_TRUE(Control<QComboBox>(sheet, 3, 1039)->isVisibleTo(text));
        EXPECT_EQ(Control<QComboBox>(sheet, 3, 1206)->count(), Control<QComboBox>(sheet, 3, 1040)->count());
        EXPECT_EQ(Control<QComboBox>(sheet, 3, 1207)->currentText(), text->m_font.FormatPointSize(568));
        EXPECT_EQ(Control<QCheckBox>(sheet, 3, 1210)->toolTip(),
            QStringLiteral("Handles overhang or padding on the right of a character for the selected font."));
        EXPECT_EQ(Control<QCheckBox>(sheet, 3, 1209)->toolTip(),
            QStringLiteral("Handles underhang or ngative padding on the left of a character for the selected font."));
        EXPECT_EQ(Control<QCheckBox>(sheet, 3, 1211)->toolTip(),
            QStringLiteral("Handles addtional descent (downwards) of a character for the selected font."));
        // 1206 holds the smallest size and 1207 the largest. With 72 above 10 the pair is out of
        // order, and both variables take the height of 10 points.
        Control<QComboBox>(sheet, 3, 1206)->setEditText(QStringLiteral("72"));
        Control<QComboBox>(sheet, 3, 1207)->setEditText(QStringLiteral("10"));
        Control<QCheckBox>(sheet, 3, 1211)->setChecked(false);
        ten = text->m_font.PointsToHeight(10);
    });
    EXPECT_EQ(g_MaxPointSize, ten);
    EXPECT_EQ(g_MinPointSize, ten) << "a smallest size above the largest stores the largest twice";
    EXPECT_EQ(g_AddDescent, 0);
    // Storing the text page's font sets the remembered last text font back to -1; the test starts
    // it at 1 so that the change shows.
    EXPECT_EQ(g_LastTextFont.kind, -1);
    EXPECT_EQ(g_TextFontType, 1);
    EXPECT_EQ(g_TextLogFont.lfFaceName, QStringLiteral("Arial"));
    EXPECT_EQ(g_TextLogFont.lfHeight, 47);
}

TEST_F(PreferenceSheetTest, TextPageTakesAPrinterFont)
{
    Run(32838, [&](CPreferenceSheet& sheet) {
        // The two radio buttons choose the kind of font: 1555 is stored as type 0, a printer font,
        // and 1556 as type 1. The click also refills the face list, so the list is searched after
        // it.
        Control<QRadioButton>(sheet, 3, 1555)->click();
        EXPECT_FALSE(Control<QComboBox>(sheet, 3, 1039)->isVisibleTo(sheet.m_text));
        EXPECT_FALSE(Control<QLabel>(sheet, 3, 1557)->isVisibleTo(sheet.m_text));
        auto* faces = Control<QListWidget>(sheet, 3, 1164);
        const QList<QListWidgetItem*> found = faces->findItems(QStringLiteral("A :   5 x 9"), Qt::MatchExactly);
        // A failed ASSERT leaves just this function; Run still presses OK and closes the sheet.
        ASSERT_EQ(found.size(), 1);
        faces->setCurrentItem(found.first());
        // A bitmap font's sizes run from its smallest to its largest.
        const CLogFont& font = sheet.m_text->m_font;
        EXPECT_EQ(Control<QComboBox>(sheet, 3, 1206)->currentText(), font.FormatPointSize(font.m_sizeList.front()));
        EXPECT_EQ(Control<QComboBox>(sheet, 3, 1207)->currentText(), font.FormatPointSize(font.m_sizeList.back()));
        // For a printer font the position in the size list is stored, not a point size, so
        // g_DefaultFontSize is 2 afterwards.
        Control<QComboBox>(sheet, 3, 1040)->setCurrentIndex(2);
    });
    EXPECT_EQ(g_TextFontType, 0);
    EXPECT_EQ(g_DefaultFontName, QStringLiteral("A :   5 x 9"));
    EXPECT_EQ(g_DefaultFontSize, 2);
    EXPECT_LT(g_MinPointSize, g_MaxPointSize);
}

TEST_F(PreferenceSheetTest, SymbolPictureAndSwitchPages)
{
    g_LastTextFont.kind = 0;
    Run(32943, [&](CPreferenceSheet& sheet) {
        auto* faces = Control<QListWidget>(sheet, 6, 1164);
        EXPECT_EQ(faces->currentItem()->text(), QStringLiteral("BRN Symbol 2"));
        faces->setCurrentItem(faces->findItems(QStringLiteral("Liberation Mono"), Qt::MatchExactly).first());
        // Clearing the selection leaves the current item as it was, and the face stored on OK is
        // still Liberation Mono.
        faces->clearSelection();
        EXPECT_EQ(faces->currentItem()->text(), QStringLiteral("Liberation Mono")) << "a face stays chosen";
        // Each page is shown before its boxes are clicked, because it is filled on first showing
        // and a click has to flip the stored value. The checks below therefore expect the opposite
        // of each default.
        sheet.SetCurrentPage(5);
        Control<QCheckBox>(sheet, 5, 1163)->click();
        sheet.SetCurrentPage(7);
        for (int id : { 1757, 1194, 1195 })
            Control<QCheckBox>(sheet, 7, id)->click();
        sheet.SetCurrentPage(8);
        for (int id : { 1182, 1183, 1184, 1185, 1186 })
            Control<QCheckBox>(sheet, 8, id)->click();
    });
    // The face was chosen on page 6 and OK pressed on page 8, so values from pages left earlier
    // are stored as well as those of the current one.
    EXPECT_EQ(g_SymbolLogFont.lfFaceName, QStringLiteral("Liberation Mono"));
    EXPECT_EQ(g_SymbolLogFont.lfHeight, 94);
    EXPECT_EQ(g_LastTextFont.kind, -1);
    EXPECT_EQ(g_ConstrainStretching, 0);
    EXPECT_EQ(g_ZPLMemoryMode, 0);
    EXPECT_EQ(g_ZPLCompression, 0);
    EXPECT_EQ(g_UseGraphicFields, 1);
    EXPECT_EQ(g_WelcomeDialog, 0);
    EXPECT_EQ(g_FilterNotSaved, 0);
    EXPECT_EQ(g_PrinterSelectionWarning, 0);
    EXPECT_EQ(g_OutsideDialog, 1);
    EXPECT_EQ(g_LabelModifiedFromPrint, 0);
}

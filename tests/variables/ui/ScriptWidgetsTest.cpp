/*
 * Exercises the widgets through which scripts are listed and combinations are assembled, working
 * on the real element, variable and script lists. A combination dialog edits the CCombination it
 * is given directly: adding, moving and removing change its kind and text arrays along with the
 * visible list, and OK turns those parts into a stored script. Modal dialogs are driven by
 * zero-delay timers queued before the blocking call, so the steps run inside the dialog's event
 * loop. The tests share global lists and static dialog hooks, which the fixture puts back.
 */
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/core/Quorvane.h"
#include "barcode/UccEanData.h"
#include "platform/StringTable.h"
#include "tests/common/TestSupport.h"
#include "tests/variables/Probes.h"
#include "variables/Combination.h"
#include "variables/MacroScript.h"
#include "variables/ScriptStore.h"
#include "variables/ui/CombDialog.h"
#include "variables/ui/VariableSheet.h"

namespace {
class ScriptWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLabelState(); }
    void TearDown() override
    {
        // These hooks are static and outlive a test. Two of them are given lambdas that capture a
        // test's local variables by reference, so they must be cleared before another test could
        // call them.
        CQuorvane::SetHelpViewer(nullptr);
        SetVariablePages(kTypeMacroScript, nullptr);
        CMacroScript::SetPropertySheet(nullptr);
        CCombination::SetDialog(nullptr);
        ResetLabelState();
    }
};

QStringList WidgetLines(const QListWidget* list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// Which of remove, the four moves, add and OK are enabled.
QString Enabled(const CCombDialog& d)
{
    QString out;
    // The order gives each digit its place: "1111101" means that everything but add is enabled,
    // "0000001" that only OK is.
    for (const QWidget* w : std::initializer_list<const QWidget*>{d.m_remove, d.m_top, d.m_up, d.m_down, d.m_bottom,
                                                                  d.m_add, d.m_ok})
        out += w->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}
} // namespace

TEST_F(ScriptWidgetsTest, CombosAndListsOfScriptsAndDataElements)
{
    AddProbeElement(QStringLiteral("Lot"));
    // An element with a fixed source takes no data, so it is left out and the counts below are 2,
    // not 3.
    AddProbeElement(QStringLiteral("Fixed"), kSourceFixed);
    AddProbeElement(QStringLiteral("Batch"), kSourceDatabase, QStringLiteral("B"));
    QComboBox combo;
    // The name is matched ignoring case, so "batch" selects "Batch".
    EXPECT_EQ(g_ElementList.FillCombo(&combo, QStringLiteral("batch")), 2);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Batch"));
    EXPECT_EQ(g_ElementList.FillCombo(&combo, QStringLiteral("none")), 2);
    // With no match the element combo falls back to its first entry; the script combo at the end
    // of this test selects nothing instead.
    EXPECT_EQ(combo.currentIndex(), 0);
    QListWidget list;
    // Filling must replace the old contents, so this line may not survive.
    list.addItem(QStringLiteral("left over"));
    EXPECT_EQ(g_ElementList.FillList(&list), 2);
    EXPECT_EQ(WidgetLines(&list), (QStringList { "Lot", "Batch" }));

    EXPECT_EQ(g_ScriptStore.FillCombo(&combo, QString()), 0);
    EXPECT_EQ(combo.count(), 0);
    for (const char* name : {"Price", "abc", "ABC"})
        g_ScriptStore.SetAt(QLatin1String(name), QStringLiteral("RETURN 1"));
    // The beginning of a name is enough: "pr" finds "Price". For "a" both "ABC" and "abc" would
    // do, and "ABC" wins.
    EXPECT_EQ(g_ScriptStore.FillCombo(&combo, QStringLiteral("pr")), 3);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Price"));
    g_ScriptStore.FillCombo(&combo, QStringLiteral("a"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("ABC"));
    g_ScriptStore.FillCombo(&combo, QStringLiteral("zz"));
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST_F(ScriptWidgetsTest, CombinationDialogAddsMovesAndRemovesParts)
{
    AddProbeElement(QStringLiteral("Lot"));
    AddProbeElement(QStringLiteral("Qty"));
    // The dialog works on this object itself, so its arrays can be checked after each click
    // without closing the dialog.
    CCombination comb;
    CCombDialog dialog(comb);
    EXPECT_EQ(WidgetLines(dialog.m_elements), (QStringList { "Lot", "Qty" }));
    for (QToolButton* b : {dialog.m_add, dialog.m_remove, dialog.m_top, dialog.m_up, dialog.m_down, dialog.m_bottom})
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
    // The parts list can also be found by its object name, a control number.
    EXPECT_EQ(dialog.findChild<QListWidget*>(QStringLiteral("1677")), dialog.m_parts);
    EXPECT_EQ(Enabled(dialog), "0000000");

    // Letters are no character code.
    QTest::keyClicks(dialog.m_code, QStringLiteral("6a5"));
    EXPECT_EQ(dialog.m_code->text(), QStringLiteral("65"));
    // A code, a text or a chosen element is each enough on its own to enable add, as this and the
    // next two checks show.
    EXPECT_EQ(Enabled(dialog), "0000010");
    dialog.m_code->clear();
    QTest::keyClicks(dialog.m_text, QStringLiteral("x"));
    EXPECT_EQ(Enabled(dialog), "0000010");
    dialog.m_text->clear();
    dialog.m_elements->setCurrentRow(1);
    EXPECT_EQ(Enabled(dialog), "0000010");

    // One click: the element, then the text, then the code.
    QTest::keyClicks(dialog.m_text, QStringLiteral("a\"b\\c"));
    QTest::keyClicks(dialog.m_code, QStringLiteral("7"));
    dialog.m_add->click();
    // Quotes and backslashes are escaped when the part is added, because it ends up inside a
    // string literal of the script. The code is stored as "7" but shown padded to three digits;
    // longer codes such as 1234 are not cut.
    EXPECT_EQ(WidgetLines(dialog.m_parts), (QStringList { "Qty", "a\\\"b\\\\c", "%d007" }));
    EXPECT_EQ(comb.m_partKinds, (std::vector<quint16>{0, 1, 2}));
    EXPECT_EQ(comb.m_partTexts, (QStringList{"Qty", "a\\\"b\\\\c", "7"}));
    EXPECT_TRUE(dialog.m_elements->selectedItems().isEmpty());
    EXPECT_TRUE(dialog.m_text->text().isEmpty());
    EXPECT_TRUE(dialog.m_code->text().isEmpty());
    // Adding empties the inputs, which disables add. Parts exist, so OK is enabled, but removing
    // and moving need a chosen line.
    EXPECT_EQ(Enabled(dialog), "0000001");

    // Moves keep the list and both arrays in step and the moved line selected.
    dialog.m_parts->setCurrentRow(0);
    EXPECT_EQ(Enabled(dialog), "1111101");
    const struct {
        QToolButton* button;
        const char* kinds;
        int selected;
    } moves[] = {
        {dialog.m_down, "102", 1}, {dialog.m_bottom, "120", 2}, {dialog.m_down, "120", 2},
        {dialog.m_top, "012", 0},  {dialog.m_up, "012", 0},     {dialog.m_bottom, "120", 2},
        {dialog.m_up, "102", 1},
    };
    for (const auto& m : moves) {
        m.button->click();
        QString kinds;
        for (quint16 k : comb.m_partKinds)
            kinds += QString::number(k);
        EXPECT_EQ(kinds, QLatin1String(m.kinds));
        EXPECT_EQ(dialog.m_parts->currentRow(), m.selected);
        EXPECT_EQ(dialog.m_parts->selectedItems().size(), 1);
        for (int i = 0; i < comb.GetPartCount(); ++i)
            EXPECT_EQ(dialog.m_parts->item(i)->text(), CCombination::PartLine(comb.m_partKinds[size_t(i)], comb.m_partTexts[i]));
    }
    // The last move left "Qty" chosen in row 1, between the text and the code, so those two
    // remain.
    dialog.m_remove->click();
    EXPECT_EQ(comb.m_partTexts, (QStringList{"a\\\"b\\\\c", "7"}));
    EXPECT_EQ(WidgetLines(dialog.m_parts), (QStringList { "a\\\"b\\\\c", "%d007" }));
    EXPECT_EQ(Enabled(dialog), "0000001");
    // Removing a line leaves none chosen, so a row has to be set again before each further
    // removal.
    dialog.m_parts->setCurrentRow(0);
    dialog.m_remove->click();
    dialog.m_parts->setCurrentRow(0);
    dialog.m_remove->click();
    EXPECT_EQ(Enabled(dialog), "0000000");
}

TEST_F(ScriptWidgetsTest, CombinationDialogOkBuildsTheScriptOrStaysOpen)
{
    AddProbeElement(QStringLiteral("Lot"));
    // The blank in this name is what makes OK fail once the element has been added as a part.
    AddProbeElement(QStringLiteral("Two words"));
    CCombination comb;
    comb.AddPart(CCombination::kPartElement, QStringLiteral("Lot"));
    comb.AddPart(CCombination::kPartCode, QStringLiteral("1234"));
    CCombDialog dialog(comb);
    EXPECT_EQ(WidgetLines(dialog.m_parts), (QStringList { "Lot", "%d1234" }));
    EXPECT_TRUE(dialog.m_ok->isEnabled());

    int help = 0;
    // Captures a local variable by reference; TearDown() drops the viewer again.
    CQuorvane::SetHelpViewer([&](int id) { help = id; });
    dialog.show();
    // The key goes to a child field, yet the help of the whole dialog must open.
    QTest::keyClick(dialog.m_text, Qt::Key_F1);
    EXPECT_EQ(help, 98378);

    dialog.m_elements->setCurrentRow(1);
    dialog.m_add->click();
    // One recorder covers both clicks on OK, so the unchanged list after the second shows that it
    // raised no message.
    MessageRecorder messages;
    dialog.m_ok->click();
    ASSERT_EQ(messages.Ids(), std::vector<int>{64204});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(g_ScriptStore.IsEmpty());
    EXPECT_TRUE(comb.GetScriptName().isEmpty());

    // Row 2 is the part just added; the two the dialog started with are rows 0 and 1.
    dialog.m_parts->setCurrentRow(2);
    dialog.m_remove->click();
    dialog.m_ok->click();
    EXPECT_EQ(messages.Ids(), std::vector<int>{64204});
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The generated name starts at 000 because the store was empty.
    EXPECT_EQ(comb.GetScriptName(), QStringLiteral("COMB000"));
    EXPECT_EQ(g_ScriptStore.Lookup(QStringLiteral("COMB000")), QStringLiteral("RETURN Lot$ + \"%d1234\""));
}

TEST_F(ScriptWidgetsTest, InstalledDialogsOpenTheCombinationDialogAndTheScriptPages)
{
    InstallVariableDialogs();
    AddProbeElement(QStringLiteral("Lot"));
    auto* comb = static_cast<CCombination*>(g_VariableList.CreateVariable(kTypeCombination, QStringLiteral("C")));
    // Must be queued before RunWizard(), which blocks until the dialog closes.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CCombDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->m_elements->setCurrentRow(0);
        dialog->m_add->click();
        dialog->m_ok->click();
    });
    ASSERT_TRUE(comb->RunWizard(nullptr));
    EXPECT_EQ(comb->GetScriptName(), QStringLiteral("COMB000"));
    EXPECT_EQ(comb->m_partTexts, QStringList{"Lot"});

    // The macro-script kinds share the script page of type 12.
    QStringList opened;
    // Stands in for the real script page and notes which type asked for it. It is registered once,
    // for kTypeMacroScript, and must serve both variables below.
    SetVariablePages(kTypeMacroScript, [&](CVariable& variable) {
        opened << QString::number(variable.GetType());
        return std::vector<CVariablePage*>{new CVariablePage(QStringLiteral("Script"))};
    });
    CMacroScript macro;
    CUccEanData gs1;
    // The second object is a CUccEanData used through its base class; the log must show type 12
    // for it as well.
    for (CMacroScript* v : {&macro, static_cast<CMacroScript*>(&gs1)}) {
        QTimer::singleShot(0, [] {
            auto* sheet = qobject_cast<CVariableSheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->windowTitle(), LoadResString(63152));
            const auto* box = sheet->findChild<QDialogButtonBox*>();
            EXPECT_EQ(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
            // Closing with reject() is what makes EditProperties() return false.
            sheet->reject();
        });
        EXPECT_FALSE(v->EditProperties(nullptr));
    }
    EXPECT_EQ(opened, (QStringList{"12", "12"}));
}

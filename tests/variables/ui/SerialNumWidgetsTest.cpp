/*
 * Checks the counter combo, the dialog for new counters, and how a CVariableSheet moves between
 * its pages, both as tabs and as a wizard. The sheet test supplies its own pages, which write each
 * activation and each request to leave into a shared log; comparing that log shows the order of
 * the calls. Sheets are modal, so a zero-delay timer queued beforehand operates them. The counter
 * store and the page and sheet hooks are global and are cleared after each test.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/StringTable.h"
#include "tests/common/TestSupport.h"
#include "variables/DateTime.h"
#include "variables/IncNumber.h"
#include "variables/SerialNumStore.h"
#include "variables/ui/SerialNumDialog.h"
#include "variables/ui/VariableSheet.h"

namespace {
class SerialNumWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override { g_SerialNumStore.RemoveAll(); }
    void TearDown() override
    {
        g_SerialNumStore.RemoveAll();
        // The pages registered by the sheet test come from a lambda holding references to that
        // test's locals, so it must not stay registered once the test is over.
        SetVariablePages(kTypeIncNumber, {});
        CIncNumber::SetPropertySheet({});
        CDateTime::SetPropertySheet({});
    }
};

// A page that refuses to be left while its flag is down.
class GatePage : public CVariablePage {
public:
    GatePage(const QString& caption, int buttons, std::vector<QString>& log)
        : CVariablePage(caption), m_buttons(buttons), m_log(log)
    {
    }
    // Tells the sheet which wizard buttons fit this page, which is why Next and Finish swap when
    // the page changes.
    void OnSetActive() override
    {
        m_log.push_back(Caption() + QStringLiteral(" on"));
        if (Sheet())
            Sheet()->SetWizardButtons(m_buttons);
    }
    // Logs the request even when refusing it, so the log tells "left" from "kept".
    bool OnKillActive() override
    {
        m_log.push_back(Caption() + (m_open ? QStringLiteral(" left") : QStringLiteral(" kept")));
        return m_open;
    }
    int m_buttons;
    bool m_open = true;
    // Shared by the pages of a sheet, so their entries interleave in call order; the vector must
    // outlive the pages.
    std::vector<QString>& m_log;
};
}

TEST_F(SerialNumWidgetsTest, ComboListsTheCountersAndSelectsByPrefixIgnoringCase)
{
    QComboBox combo;
    combo.addItem(QStringLiteral("left over"));
    EXPECT_EQ(g_SerialNumStore.FillCombo(&combo, QStringLiteral("x")), 0);
    EXPECT_EQ(combo.count(), 0);
    for (const char* name : {"Pallet", "box", "Batch"})
        g_SerialNumStore.SetValue(QLatin1String(name), QStringLiteral("1"));
    const struct {
        const char* name;
        // The list runs Batch, Pallet, box, with capitals ahead of small letters, so "bo" selects
        // row 2. A name without a match selects row 0.
        int selected;
    } cases[] = {{"bo", 2}, {"BAT", 0}, {"pal", 1}, {"none", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(g_SerialNumStore.FillCombo(&combo, QLatin1String(c.name)), 3);
        EXPECT_EQ(combo.itemText(0), QStringLiteral("Batch"));
        EXPECT_EQ(combo.currentIndex(), c.selected) << c.name;
    }
}

TEST_F(SerialNumWidgetsTest, NewCounterDialogNeedsBothTextsAndANewName)
{
    g_SerialNumStore.SetValue(QStringLiteral("Lot"), QStringLiteral("7"));
    CSerialNumDialog dialog;
    dialog.show();
    MessageRecorder messages;
    const struct {
        const char* name;
        const char* value;
        // Missing texts and a taken name have different messages. "lot" passes although "Lot"
        // exists, because counter names are compared with case. It comes last because it closes
        // the dialog.
        int message; // 0: accepted
    } cases[] = {{"", "1", 63107}, {"Pallet", "", 63107}, {"Lot", "1", 63369}, {"lot", "100", 0}};
    for (const auto& c : cases) {
        // One recorder serves all rounds, so the previous round's message has to go first.
        messages.Clear();
        dialog.findChild<QLineEdit*>(QStringLiteral("1050"))->setText(QLatin1String(c.name));
        dialog.findChild<QLineEdit*>(QStringLiteral("1127"))->setText(QLatin1String(c.value));
        dialog.accept();
        if (c.message) {
            EXPECT_EQ(messages.Ids(), std::vector<int>{c.message}) << c.name;
            EXPECT_TRUE(dialog.isVisible());
        } else {
            EXPECT_TRUE(messages.Empty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
    }
    EXPECT_EQ(dialog.GetName(), QStringLiteral("lot"));
    EXPECT_EQ(g_SerialNumStore.Lookup(QStringLiteral("lot"))->value, QStringLiteral("100"));
    EXPECT_EQ(g_SerialNumStore.Lookup(QStringLiteral("Lot"))->value, QStringLiteral("7"));
}

TEST_F(SerialNumWidgetsTest, SheetsKeepAPageThatRefusesToBeLeft)
{
    std::vector<QString> log;
    GatePage* first = nullptr;
    // The lambda runs again for each sheet that opens, so first points to the current sheet's page
    // and is usable only while that sheet is open.
    SetVariablePages(kTypeIncNumber, [&](CVariable&) {
        first = new GatePage(QStringLiteral("one"), CVariableSheet::kNext, log);
        return std::vector<CVariablePage*>{first, new GatePage(QStringLiteral("two"), CVariableSheet::kBack | CVariableSheet::kFinish, log)};
    });
    InstallVariableDialogs();
    CIncNumber n;
    n.SetName(QStringLiteral("N"));

    // Properties: tabs; a refused tab change stays; OK asks the shown page.
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<CVariableSheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowTitle(), LoadResString(63098));
        first->m_open = false;
        // Page one refuses, so the sheet goes back to tab 0 and activates that page again: "one
        // kept" is followed by a second "one on".
        sheet->findChild<QTabWidget*>()->setCurrentIndex(1);
        EXPECT_EQ(sheet->CurrentPage(), 0);
        first->m_open = true;
        sheet->findChild<QTabWidget*>()->setCurrentIndex(1);
        EXPECT_EQ(sheet->CurrentPage(), 1);
        sheet->accept();
    });
    EXPECT_TRUE(n.EditProperties(nullptr));
    // OK asks only the page being shown, which is why the log ends with "two left" and has no
    // further entry for page one.
    EXPECT_EQ(log, (std::vector<QString>{"one on", "one kept", "one on", "one left", "two on", "two left"}));

    // Wizard: Next asks the page, Back does not; Finish on the last page.
    log.clear();
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<CVariableSheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->IsWizard());
        EXPECT_FALSE(sheet->m_finishButton->isVisible());
        sheet->m_nextButton->click();
        EXPECT_TRUE(sheet->m_finishButton->isVisible());
        EXPECT_FALSE(sheet->m_nextButton->isVisible());
        // Back skips the request to leave, so "one on" follows "two on" directly. Rejecting the
        // sheet adds nothing to the log either.
        sheet->m_backButton->click();
        EXPECT_EQ(sheet->CurrentPage(), 0);
        sheet->reject();
    });
    EXPECT_FALSE(n.RunWizard(nullptr));
    EXPECT_EQ(log, (std::vector<QString>{"one on", "one left", "two on", "one on"}));

    // A kind without pages opens nothing.
    SetVariablePages(kTypeDateTime, {});
    CDateTime d;
    EXPECT_FALSE(d.EditProperties(nullptr));
}

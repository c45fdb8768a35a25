/*
 * Drives the property pages and wizards of incrementing numbers, dates and option lists through
 * their own widgets, then checks what reached the variable, the counter store and the recorded
 * messages. A page is either built directly over a variable and left through OnKillActive, or
 * reached inside a modal sheet; then OnSheet must queue its call before EditProperties or
 * RunWizard blocks. Database cases put a small SQLite file behind the data-source wizard hook.
 * Counter store, date style, shared link and hook outlive a single test, so the fixture or the
 * test itself has to put them back.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/core/Preferences.h"
#include "app/ui/ListCtrlEx.h"
#include "database/DatabaseLink.h"
#include "model/ElementList.h"
#include "platform/Clock.h"
#include "platform/StringTable.h"
#include "tests/common/TestSupport.h"
#include "tests/variables/Probes.h"
#include "variables/DataTree.h"
#include "variables/DateTime.h"
#include "variables/IncNumber.h"
#include "variables/OptionList.h"
#include "variables/SerialNumStore.h"
#include "variables/VariableList.h"
#include "variables/ui/DateTimePages.h"
#include "variables/ui/IncPages.h"
#include "variables/ui/OptionPages.h"
#include "variables/ui/VariableSheet.h"

namespace {
class VariablePagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLabelState();
        g_SerialNumStore.RemoveAll();
        // Saved before it is zeroed, because some tests change the style through the page and
        // TearDown must give back the earlier value. Style 0 also makes g_DateTimePresets[0] the
        // table that applies at the start.
        m_style = g_DateFormatStyle;
        g_DateFormatStyle = 0;
        InstallVariableDialogs();
    }
    void TearDown() override
    {
        // The lambda from InstallSizesWizard can hold a pointer to a test's local run counter, so
        // it must not stay installed once the test has returned. An empty hook also gives the next
        // test a wizard that counts as cancelled.
        SetDataSourceWizard({});
        g_SerialNumStore.RemoveAll();
        g_DateFormatStyle = m_style;
        ResetLabelState();
    }
    int m_style = 0;
};

// Runs the call on the sheet once it is shown, then ends it as told.
void OnSheet(std::function<void(CVariableSheet*)> call)
{
    // A zero timer fires only when an event loop runs, here the modal loop that the test starts
    // next. The call is copied into the lambda because OnSheet has returned by then; locals
    // captured by reference inside it still live, since the test is blocked in the modal call.
    QTimer::singleShot(0, [call] {
        auto* sheet = qobject_cast<CVariableSheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        call(sheet);
        // A call that accepted or rejected has already hidden the sheet. One that left it open,
        // for instance after a failed ASSERT, which returns from the call alone, is ended here, or
        // the modal loop would block the test run.
        if (sheet->isVisible())
            sheet->reject();
    });
}

template <class T> T* VariablePageControl(QWidget* page, const char* id)
{
    return page->findChild<T*>(QLatin1String(id));
}

// Writes a one-row table to a new database file and returns the path, so the call can sit inside
// InstallSizesWizard. The path must not hold a Sizes table yet, which is why callers pass one in a
// fresh temporary directory.
QString MakePageSizes(const QString& path)
{
    {
        // The inner scope destroys the database handle and the query before removeDatabase runs;
        // Qt complains about a connection that is still in use. The connection has its own name so
        // that the default one is not replaced.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pagefixture"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE TABLE Sizes (Code VARCHAR(4) PRIMARY KEY, Label VARCHAR(20), Grams VARCHAR(8))")));
        EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO Sizes VALUES ('S', 'Small', '250')")));
        db.close();
    }
    // Frees the connection name, so that a later call can register it again.
    QSqlDatabase::removeDatabase(QStringLiteral("pagefixture"));
    return path;
}

// The data-source wizard as the data-source dialogs will give it: connects
// the link to the sizes and answers the field.
void InstallSizesWizard(const QString& path, int* runs = nullptr)
{
    // The path is captured by value because the wizard runs long after this function has returned.
    // The run counter is optional and stays owned by the test.
    SetDataSourceWizard([path, runs](QWidget*, CDatabaseLink& link, bool askField, QString& field) {
        if (runs)
            ++*runs;
        link.SetKind(kSourceKindAccess);
        link.m_mode = 0;
        // A failed connection or a missing table is reported in the same way as a cancelled
        // wizard.
        if (!link.Connect(path, true) || !link.OpenTable(QStringLiteral("Sizes")))
            return false;
        // The field is written only when it was asked for; otherwise the caller's string stays as
        // it was.
        if (askField)
            field = QStringLiteral("Label");
        return true;
    });
}
}

// ---------------------------------------------------------------- incrementing number

TEST_F(VariablePagesTest, IncNumberCounterReachesTheStoreOnlyOnOk)
{
    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("Lot"), QStringLiteral("10")));
    CIncNumber number;
    number.SetName(QStringLiteral("Serial"));

    // A new name typed with a value, then Cancel: the store is unchanged.
    for (const bool ok : {false, true}) {
        // Cancel comes first in the loop on purpose: after the OK round Box exists in the store,
        // and the check that a cancelled sheet leaves no counter behind could no longer succeed.
        OnSheet([ok](CVariableSheet* sheet) {
            auto* page = static_cast<CIncPage1*>(sheet->Page(0));
            page->m_counter->click();
            EXPECT_TRUE(page->m_counters->isEnabled());
            page->m_counters->setEditText(QStringLiteral("Box"));
            page->m_counterValue->setText(QStringLiteral("500"));
            if (ok)
                sheet->accept();
            else
                sheet->reject();
        });
        // EditProperties reports how the sheet ended, so its result and the presence of Box must
        // both equal ok.
        EXPECT_EQ(number.EditProperties(nullptr), ok);
        EXPECT_EQ(g_SerialNumStore.Lookup(QStringLiteral("Box")) != nullptr, ok);
    }
    EXPECT_EQ(g_SerialNumStore.Lookup(QStringLiteral("Box"))->value, QStringLiteral("500"));
    // A counter is kept as source kind 12 plus its name. The number refers to the counter by name,
    // while the value 500 lives in the store.
    EXPECT_EQ(number.m_startSourceKind, 12);
    EXPECT_EQ(number.m_startSourceName, QStringLiteral("Box"));

    // Leaving with an empty value is refused.
    MessageRecorder messages;
    CIncNumber other;
    // Without a sheet the page is asked directly whether it may be left; false from OnKillActive
    // is the refusal that would keep a sheet on this page.
    CIncPage1 page(other);
    page.m_counter->click();
    page.m_counterValue->clear();
    EXPECT_FALSE(page.OnKillActive());
    EXPECT_EQ(messages.Ids(), std::vector<int>{63107});
}

TEST_F(VariablePagesTest, IncNumberDeletingTheLastCounterFallsBackToFixed)
{
    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("A"), QStringLiteral("1")));
    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("B"), QStringLiteral("7")));
    CIncNumber number;
    // The same pair of kind and name that the page writes for a counter, so it must open with the
    // counter radio checked and show the value 7 read from the store.
    number.m_startSourceKind = 12;
    number.m_startSourceName = QStringLiteral("B");
    CIncPage1 page(number);
    EXPECT_TRUE(page.m_counter->isChecked());
    EXPECT_EQ(page.m_counterValue->text(), QStringLiteral("7"));

    MessageRecorder messages;
    // Only the first question gets this answer, so B survives the first call. The second call
    // takes the default Yes and removes B, and the third removes A, which the page must have moved
    // on to by itself.
    messages.Answer(IDNO);
    page.OnDeleteCounter();
    EXPECT_NE(g_SerialNumStore.Lookup(QStringLiteral("B")), nullptr);
    page.OnDeleteCounter(); // default answer of a Yes/No box is Yes
    page.OnDeleteCounter();
    // The questions carry id 0, so the text has to show which counter is meant. The size is
    // asserted first because the next line indexes the list.
    ASSERT_EQ(messages.Ids(), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(messages.Messages()[0].text.contains(QLatin1String("B")));
    EXPECT_TRUE(g_SerialNumStore.IsEmpty());
    // With no counter left the page may not stay on a source that has nothing to offer: the fixed
    // value takes over, its field opens and Delete is disabled.
    EXPECT_TRUE(page.m_fixed->isChecked());
    EXPECT_FALSE(page.m_counter->isChecked());
    EXPECT_TRUE(page.m_counterValue->text().isEmpty());
    EXPECT_TRUE(page.m_value->isEnabled());
    EXPECT_FALSE(page.m_deleteCounter->isEnabled());
}

TEST_F(VariablePagesTest, IncNumberNewCounterIsRefusedAt999)
{
    // Fills the store to its limit with C0, C1 and so on. The names must differ, since setting an
    // existing name again would not add a counter.
    for (int i = 0; i < CSerialNumStore::kMaxCounters; ++i)
        ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("C%1").arg(i), QStringLiteral("1")));
    CIncNumber number;
    CIncPage1 page(number);
    MessageRecorder messages;
    page.OnNewCounter();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_TRUE(messages.Messages()[0].text.contains(QLatin1String("999")));
}

TEST_F(VariablePagesTest, IncNumberStepDirectionAndRanges)
{
    CIncNumber number;
    {
        // The first page lives in its own scope and hands its input to the number through
        // OnKillActive. The second page is then built from the number alone, which tests the way
        // back.
        CIncPage2 page(number);
        page.m_step->setText(QStringLiteral("3"));
        page.m_down->setChecked(true);
        ASSERT_TRUE(page.OnKillActive());
    }
    // Direction is stored as the sign of the step: 3 with "down" gives -3, and a new page splits
    // it again into 3 and the checked radio.
    EXPECT_EQ(number.m_step, -3);
    CIncPage2 page(number);
    EXPECT_EQ(page.m_step->text(), QStringLiteral("3"));
    EXPECT_TRUE(page.m_down->isChecked());

    MessageRecorder messages;
    // The accepted range is 1 to 2147483647, the largest 32-bit int. The list tries one below it,
    // one above it, a non-number and an empty field, and each must give exactly one message, four
    // in all.
    for (const char* bad : {"0", "2147483648", "x", ""}) {
        page.m_every->setText(QLatin1String(bad));
        EXPECT_FALSE(page.OnKillActive()) << bad;
    }
    EXPECT_EQ(messages.Messages().size(), 4u);
    page.m_every->setText(QStringLiteral("2147483647"));
    // The combo index is used directly as the character set value, so the order of the entries
    // must match the enum in CIncNumber.
    page.m_charSet->setCurrentIndex(CIncNumber::kCustom);
    EXPECT_TRUE(page.m_custom->isEnabled());
    messages.Clear();
    // A custom set without a sequence would leave nothing to count with, so the page stays open
    // until XYZ is typed.
    EXPECT_FALSE(page.OnKillActive());
    EXPECT_EQ(messages.Ids(), std::vector<int>{63100});
    page.m_custom->setText(QStringLiteral("XYZ"));
    EXPECT_TRUE(page.OnKillActive());
    EXPECT_EQ(number.m_every, 2147483647);
    EXPECT_EQ(number.m_customSequence, QStringLiteral("XYZ"));
}

TEST_F(VariablePagesTest, IncNumberNoLimitResetsTheLimit)
{
    CIncNumber number;
    number.m_limitMode = CIncNumber::kStopAtLimit;
    number.m_limitSourceKind = 1;
    number.m_limitPrompt = QStringLiteral("How far?");
    CIncPage3 page(number);
    // Source kind 1 opens as the keyboard radio with its prompt editable.
    EXPECT_TRUE(page.m_keyboard->isChecked());
    EXPECT_TRUE(page.m_prompt->isEnabled());
    page.m_mode->setCurrentIndex(CIncNumber::kNoLimit);
    EXPECT_FALSE(page.m_prompt->isEnabled());
    ASSERT_TRUE(page.OnKillActive());
    // Leaving with no limit drops the source and the prompt that were set above and puts 999 back
    // as the value, so stale settings can't return when a limit is chosen later.
    EXPECT_EQ(number.m_limitSourceKind, 0);
    EXPECT_TRUE(number.m_limitPrompt.isEmpty());
    EXPECT_EQ(number.m_limitValue, QStringLiteral("999"));

    MessageRecorder messages;
    page.m_mode->setCurrentIndex(CIncNumber::kStopAtLimit);
    // The fixed source is clicked so that the value field is the one in use; empty, it is refused
    // under its own message id.
    page.m_fixed->click();
    page.m_value->clear();
    EXPECT_FALSE(page.OnKillActive());
    EXPECT_EQ(messages.Ids(), std::vector<int>{63101});
}

TEST_F(VariablePagesTest, IncNumberDatabaseChoiceRunsTheWizardAndFallsBackOnCancel)
{
    CIncNumber number;
    {
        CIncPage1 page(number);
        page.m_database->click(); // no wizard installed: cancelled
        EXPECT_TRUE(page.m_fixed->isChecked());
        EXPECT_TRUE(page.m_value->isEnabled());
    }
    QTemporaryDir dir;
    int runs = 0;
    InstallSizesWizard(MakePageSizes(dir.filePath(QStringLiteral("sizes.db"))), &runs);
    CIncPage1 page(number);
    page.m_database->click();
    // Exactly one run: clicking the radio must not start the wizard a second time while the page
    // updates its controls.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(page.m_database->isChecked());
    EXPECT_TRUE(page.m_fields->isEnabled());
    EXPECT_EQ(page.m_fields->currentText(), QStringLiteral("Label"));
    ASSERT_TRUE(page.OnKillActive());
    // The database choice is stored as kind 2 with the field name in the same member that holds
    // the counter name for kind 12.
    EXPECT_EQ(number.m_startSourceKind, 2);
    EXPECT_EQ(number.m_startSourceName, QStringLiteral("Label"));
    // The page works on the shared link, which would otherwise keep the file open while the
    // temporary directory is removed at the end of the scope.
    g_DatabaseLink.Close();
}

TEST_F(VariablePagesTest, IncNumberElementThatTakesThisNumberIsRefused)
{
    auto* number = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("Serial")));
    ASSERT_NE(number, nullptr);
    // Text1 takes its content from Serial, so letting Serial start from Text1 would close a
    // circle. Typed is fed from the keyboard and does not depend on the number.
    AddProbeElement(QStringLiteral("Text1"), kSourceIncNumber, QStringLiteral("Serial"));
    AddProbeElement(QStringLiteral("Typed"), kSourceKeyboard);
    // The dependencies of the new elements have to be in the tree before the page looks for
    // circles.
    ASSERT_TRUE(g_DataTree.Rebuild());
    // The page gets a copy, as during an edit, and the circle must still be found although the
    // copy is a different object from the one in the list.
    CIncNumber copy(*number);
    CIncPage1 page(copy);
    MessageRecorder messages;
    page.m_element->click();
    page.m_elements->setCurrentText(QStringLiteral("Text1"));
    EXPECT_FALSE(page.OnKillActive());
    EXPECT_EQ(messages.Ids(), std::vector<int>{63087});
    page.m_elements->setCurrentText(QStringLiteral("Typed"));
    messages.Clear();
    EXPECT_TRUE(page.OnKillActive());
    EXPECT_TRUE(messages.Empty());
}

TEST_F(VariablePagesTest, IncNumberWizardWalksThreePagesAndCancelChangesNothing)
{
    CIncNumber number;
    number.SetName(QStringLiteral("N"));
    number.m_startValue = QStringLiteral("5");
    OnSheet([](CVariableSheet* sheet) {
        EXPECT_TRUE(sheet->IsWizard());
        // Back, Next, Cancel from left to right; each page opens with the
        // focus on the step forward, which Enter takes.
        QPushButton* cancel = nullptr;
        // Cancel is looked up by its caption, unlike Back, Next and Finish, which are reached as
        // members of the sheet.
        for (QPushButton* button : sheet->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Cancel"))
                cancel = button;
        ASSERT_NE(cancel, nullptr);
        EXPECT_LT(sheet->m_backButton->x(), sheet->m_nextButton->x());
        EXPECT_LT(sheet->m_nextButton->x(), cancel->x());
        EXPECT_EQ(sheet->focusWidget(), sheet->m_nextButton);
        EXPECT_TRUE(sheet->m_nextButton->isDefault());
        static_cast<CIncPage1*>(sheet->Page(0))->m_value->setText(QStringLiteral("100"));
        sheet->m_nextButton->click();
        static_cast<CIncPage2*>(sheet->Page(1))->m_step->setText(QStringLiteral("2"));
        sheet->m_nextButton->click();
        // Pages are counted from 0, so 2 is the third and last page. There Finish takes over the
        // focus and the default role from Next.
        EXPECT_EQ(sheet->CurrentPage(), 2);
        EXPECT_TRUE(sheet->m_finishButton->isVisible());
        EXPECT_EQ(sheet->focusWidget(), sheet->m_finishButton);
        EXPECT_TRUE(sheet->m_finishButton->isDefault());
        EXPECT_LT(sheet->m_finishButton->x(), cancel->x());
        sheet->m_finishButton->click();
    });
    ASSERT_TRUE(number.RunWizard(nullptr));
    // The name was set before the run and must survive it together with the new values.
    EXPECT_EQ(number.GetName(), QStringLiteral("N"));
    EXPECT_EQ(number.m_startValue, QStringLiteral("100"));
    EXPECT_EQ(number.m_step, 2);

    OnSheet([](CVariableSheet* sheet) {
        static_cast<CIncPage1*>(sheet->Page(0))->m_value->setText(QStringLiteral("7"));
        // Changing the tab leaves the first page with 7 in it, so the rejected edit covers more
        // than text still waiting in an open page. The number must stay at 100.
        sheet->findChild<QTabWidget*>()->setCurrentIndex(1);
        sheet->reject();
    });
    EXPECT_FALSE(number.EditProperties(nullptr));
    EXPECT_EQ(number.m_startValue, QStringLiteral("100"));
}

// ---------------------------------------------------------------- date and time

TEST_F(VariablePagesTest, DateFormatDropsASingleTrailingPercent)
{
    // Only a lone percent sign at the end is cut, because it starts a code that never follows. In
    // "%d%%" and "%%%" another percent sign stands before the last one, so both stay whole, while
    // "%" alone becomes an empty format.
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"%d.%m.%Y%", "%d.%m.%Y"}, {"%d%%", "%d%%"}, {"%", ""}, {"%%%", "%%%"}, {"%H:%M", "%H:%M"}};
    for (const auto& c : cases) {
        CDateTime stamp;
        CDateTimePage1 page(stamp);
        page.m_custom->click();
        page.m_format->setText(QLatin1String(c.typed));
        ASSERT_TRUE(page.OnKillActive());
        EXPECT_EQ(stamp.m_format, QLatin1String(c.stored)) << c.typed;
    }
}

TEST_F(VariablePagesTest, DateFormatPresetsCustomAndOrder)
{
    // A fixed time makes the preview comparable with a direct FormatDateTime call. The source is
    // reset at the end, or later tests in the process would run on this time as well.
    SetClockSource([] { return qint64(1700000000); });
    CDateTime preset;
    // A format equal to an entry of the current style's table is recognised as that preset: row 3
    // is selected and the custom field stays closed. "Week %W, %Y" below has no such match and
    // opens as custom.
    preset.m_format = QLatin1String(g_DateTimePresets[0][3]);
    {
        CDateTimePage1 page(preset);
        EXPECT_EQ(page.m_presets->count(), kDateTimePresetCount);
        EXPECT_FALSE(page.m_custom->isChecked());
        EXPECT_FALSE(page.m_format->isEnabled());
        EXPECT_EQ(page.m_presets->currentRow(), 3);
    }
    CDateTime custom;
    custom.m_format = QStringLiteral("Week %W, %Y");
    CDateTimePage1 page(custom);
    EXPECT_TRUE(page.m_custom->isChecked());
    EXPECT_TRUE(page.m_format->isEnabled());
    EXPECT_EQ(page.m_preview->text(), CDateTime::FormatDateTime(custom.m_format, 1700000000));

    // The order changes the preference at once, and a custom format gives way
    // to the other table's first preset.
    page.OnOrder(1);
    EXPECT_EQ(g_DateFormatStyle, 1);
    EXPECT_EQ(page.m_format->text(), QLatin1String(g_DateTimePresets[1][0]));
    EXPECT_FALSE(page.m_custom->isChecked());
    EXPECT_FALSE(page.m_format->isEnabled());
    EXPECT_EQ(page.m_presets->currentRow(), 0);
    // The rows show formatted dates and not the format strings, so the list has to be refilled
    // when the order switches to the other table.
    EXPECT_EQ(page.m_presets->item(0)->text(), CDateTime::FormatDateTime(QLatin1String(g_DateTimePresets[1][0]), 1700000000));
    SetClockSource({});
}

TEST_F(VariablePagesTest, DateOffsetInWeeksAndTheNoOffsetRadio)
{
    CDateTime stamp;
    {
        CDateTimePage2 page(stamp);
        EXPECT_TRUE(page.m_noOffset->isChecked());
        EXPECT_FALSE(page.m_amount->isEnabled());
        page.m_offset->click();
        page.m_unit->setCurrentIndex(CDateTime::kWeeks);
        page.m_amount->setText(QStringLiteral("3"));
        page.m_input->click();
        EXPECT_EQ(page.m_prompt->text(), LoadResString(63386));
        EXPECT_TRUE(page.m_prompt->isEnabled());
        ASSERT_TRUE(page.OnKillActive());
    }
    // The offset is stored in days, 3 weeks as 3 * 7 = 21, and the unit is kept beside it. A new
    // page needs that unit to show 3 weeks again instead of 21 days.
    EXPECT_EQ(stamp.m_fixedOffset, 21);
    EXPECT_EQ(stamp.m_offsetUnit, CDateTime::kWeeks);
    EXPECT_EQ(stamp.m_offsetInput, 1);
    EXPECT_EQ(stamp.m_inputKind, 1);
    EXPECT_EQ(stamp.GetPrompt(), LoadResString(63386));

    CDateTimePage2 page(stamp);
    EXPECT_TRUE(page.m_offset->isChecked());
    EXPECT_EQ(page.m_amount->text(), QStringLiteral("3"));
    EXPECT_EQ(page.m_unit->currentIndex(), CDateTime::kWeeks);
    EXPECT_TRUE(page.m_input->isChecked());
    // Choosing no offset also clears the input, its prompt and the amount. Clicking the offset
    // radio again starts from 0 without input; the earlier 3 weeks do not come back.
    page.m_noOffset->click();
    EXPECT_FALSE(page.m_input->isChecked());
    EXPECT_TRUE(page.m_prompt->text().isEmpty());
    EXPECT_EQ(page.m_amount->text(), QStringLiteral("0"));
    page.m_offset->click();
    EXPECT_FALSE(page.m_input->isChecked());
    ASSERT_TRUE(page.OnKillActive());
    EXPECT_EQ(stamp.m_fixedOffset, 0);
    EXPECT_EQ(stamp.m_offsetInput, 0);
}

TEST_F(VariablePagesTest, DateDatabaseInputRefusedInElementStoreMode)
{
    CDateTime stamp;
    // An offset with input switched on, so that the choice of the input's kind applies when the
    // page opens.
    stamp.m_fixedOffset = 1;
    stamp.m_offsetInput = 1;
    CDateTimePage2 page(stamp);
    // Mode 1 of the shared link makes the database kind unavailable: the page gives one
    // information message and puts the combo back to its first entry.
    g_DatabaseLink.m_mode = 1;
    MessageRecorder messages;
    page.m_kind->setCurrentIndex(1);
    page.OnKind();
    EXPECT_EQ(messages.Ids(), std::vector<int>{63081});
    EXPECT_EQ(messages.Messages()[0].type & MB_ICONINFORMATION, unsigned(MB_ICONINFORMATION));
    EXPECT_EQ(page.m_kind->currentIndex(), 0);
    // The mode is shared, so the refusing value must be gone before the second half, in which the
    // wizard sets mode 0 itself.
    g_DatabaseLink.m_mode = -1;

    // With a source the field list fills and its field is the input.
    QTemporaryDir dir;
    InstallSizesWizard(MakePageSizes(dir.filePath(QStringLiteral("sizes.db"))));
    page.m_kind->setCurrentIndex(1);
    page.OnKind();
    EXPECT_TRUE(page.m_fields->isEnabled());
    EXPECT_EQ(page.m_fields->currentText(), QStringLiteral("Label"));
    ASSERT_TRUE(page.OnKillActive());
    // The combo counts from 0 but the stored kind does not: entry 1 becomes kind 2.
    EXPECT_EQ(stamp.m_inputKind, 2);
    EXPECT_EQ(stamp.m_inputName, QStringLiteral("Label"));
    // Closed before the temporary directory goes, since the link has the file in it open.
    g_DatabaseLink.Close();
}

TEST_F(VariablePagesTest, DateCancelKeepsTheVariableButTheOrderStays)
{
    CDateTime stamp;
    const QString format = stamp.m_format;
    OnSheet([](CVariableSheet* sheet) {
        EXPECT_EQ(sheet->windowTitle(), LoadResString(63106));
        // This click writes the preference at once, outside the edited variable. That is why
        // rejecting the sheet brings back format and offset but leaves the style at 1.
        static_cast<CDateTimePage1*>(sheet->Page(0))->m_monthFirst->click();
        sheet->findChild<QTabWidget*>()->setCurrentIndex(1);
        static_cast<CDateTimePage2*>(sheet->Page(1))->m_offset->click();
        static_cast<CDateTimePage2*>(sheet->Page(1))->m_amount->setText(QStringLiteral("5"));
        sheet->reject();
    });
    EXPECT_FALSE(stamp.EditProperties(nullptr));
    EXPECT_EQ(stamp.m_format, format);
    EXPECT_EQ(stamp.m_fixedOffset, 0);
    EXPECT_EQ(g_DateFormatStyle, 1);
}

// ---------------------------------------------------------------- option list

TEST_F(VariablePagesTest, OptionPage2EnterAddsAndRefusesDuplicatesInAnyCase)
{
    COptionList list;
    COptionPage2 page(list);
    // Fills the widgets from the list, a step that a sheet would take when it shows the page.
    page.OnSetActive();
    page.m_entry->setText(QStringLiteral("Small"));
    QTest::keyClick(page.m_entry, Qt::Key_Return);
    ASSERT_EQ(page.m_list->GetItemCount(), 1);
    // The added text stays selected, so that typing the next option overwrites it.
    EXPECT_EQ(page.m_entry->selectedText(), QStringLiteral("Small"));
    page.m_entry->setText(QStringLiteral("SMALL"));
    EXPECT_FALSE(page.m_add->isEnabled());
    // Enter has to obey the same duplicate check as the disabled Add button and must not be a way
    // round it.
    QTest::keyClick(page.m_entry, Qt::Key_Return);
    EXPECT_EQ(page.m_list->GetItemCount(), 1);
    page.m_list->SelectItem(0);
    // Even the selected row counts as a duplicate of itself: "small" may not replace "Small", the
    // only entry, while "Large" may.
    page.m_entry->setText(QStringLiteral("small"));
    EXPECT_FALSE(page.m_replace->isEnabled());
    page.m_entry->setText(QStringLiteral("Large"));
    EXPECT_TRUE(page.m_replace->isEnabled());
    page.m_replace->click();
    EXPECT_EQ(page.m_list->GetItemText(0, 0), QStringLiteral("Large"));

    // Sorting by exact comparison, neighbours exchanged.
    list.m_keys = list.m_values = QStringList{"B", "a", "A"};
    // The new keys were put into the list directly, past the duplicate check, so "a" and "A" can
    // stand side by side here.
    page.OnSetActive();
    EXPECT_TRUE(page.m_sort->isEnabled());
    page.m_sort->click();
    ASSERT_TRUE(page.OnKillActive());
    // Capitals come before small letters by character code: A is 65, B is 66 and a is 97. A sort
    // that ignores case would have put "a" ahead of "B".
    EXPECT_EQ(list.m_keys, (QStringList{"A", "B", "a"}));
    EXPECT_EQ(list.m_values, list.m_keys);

    // Moves keep the moved option selected.
    page.m_list->SelectItem(2);
    page.m_top->click();
    EXPECT_EQ(page.m_list->GetItemText(0, 0), QStringLiteral("a"));
    EXPECT_EQ(page.m_list->GetSelectedItem(), 0);
    // The option is already in the first row, so moving it up must change nothing.
    page.m_up->click();
    EXPECT_EQ(page.m_list->GetItemText(0, 0), QStringLiteral("a"));
    page.m_bottom->click();
    EXPECT_EQ(page.m_list->GetItemText(2, 0), QStringLiteral("a"));
    EXPECT_FALSE(page.m_top->icon().isNull());

    MessageRecorder messages;
    page.m_list->clear();
    // An option list without options can't be used, so the page refuses to be left empty.
    EXPECT_FALSE(page.OnKillActive());
    EXPECT_EQ(messages.Ids(), std::vector<int>{63094});
}

TEST_F(VariablePagesTest, OptionPage4KeysAreUniqueButValuesCanBeReplaced)
{
    COptionList list;
    list.m_keys = QStringList{"Small", "Large"};
    list.m_values = QStringList{"250", "1000"};
    list.m_separateValues = 1;
    COptionPage4 page(list);
    page.OnSetActive();
    ASSERT_EQ(page.m_list->GetItemCount(), 2);
    // "large" differs from the existing key only in case and is refused as a new key.
    page.m_entry->setText(QStringLiteral("large"));
    EXPECT_FALSE(page.m_add->isEnabled());
    page.m_list->SelectItem(1);
    EXPECT_EQ(page.m_value->text(), QStringLiteral("1000"));
    // Here the key keeps its text and just the value changes, so Replace must be enabled, unlike
    // on the page without separate values.
    page.m_value->setText(QStringLiteral("999"));
    EXPECT_TRUE(page.m_replace->isEnabled());
    page.m_replace->click();
    page.m_entry->setText(QStringLiteral("Medium"));
    page.m_value->setText(QStringLiteral("500"));
    page.m_add->click();
    // Sorting goes by key and has to carry each value along: Large keeps 999, Medium 500 and Small
    // 250. Moving the keys alone would pair them with the wrong values.
    page.m_sort->click();
    ASSERT_TRUE(page.OnKillActive());
    EXPECT_EQ(list.m_keys, (QStringList{"Large", "Medium", "Small"}));
    EXPECT_EQ(list.m_values, (QStringList{"999", "500", "250"}));
}

TEST_F(VariablePagesTest, OptionPage5WithoutValuesTakesTheKeyField)
{
    QTemporaryDir dir;
    const QString path = MakePageSizes(dir.filePath(QStringLiteral("sizes.db")));
    COptionList list;
    list.m_link.SetKind(kSourceKindAccess);
    list.m_link.m_mode = 0;
    ASSERT_TRUE(list.m_link.Connect(path, true));
    ASSERT_TRUE(list.m_link.OpenTable(QStringLiteral("Sizes")));
    list.m_keyField = QStringLiteral("Label");
    list.m_valueField = QStringLiteral("Grams");
    list.m_separateValues = 1;
    COptionPage5 page(list);
    EXPECT_EQ(page.m_table->text(), QStringLiteral("Sizes"));
    // No order was set on the list; the page shows Code, the first column and primary key of the
    // fixture table.
    EXPECT_EQ(page.m_order->currentText(), QStringLiteral("Code"));
    EXPECT_EQ(page.m_keyField->currentText(), QStringLiteral("Label"));
    EXPECT_TRUE(page.m_valueField->isEnabled());
    EXPECT_EQ(page.m_valueField->currentText(), QStringLiteral("Grams"));
    page.m_separate->click();
    EXPECT_FALSE(page.m_valueField->isEnabled());
    ASSERT_TRUE(page.OnKillActive());
    EXPECT_EQ(list.m_separateValues, 0);
    // Without separate values the key field serves as the value field too, so Label replaces the
    // stored Grams.
    EXPECT_EQ(list.m_valueField, QStringLiteral("Label"));

    // Another source chosen and cancelled: the page cannot be left.
    page.m_choose->click();
    // No wizard is installed in this test, so the choice counts as cancelled. The former link is
    // not brought back, and with no source there are no fields to pick from.
    EXPECT_FALSE(list.m_link.IsConnected());
    EXPECT_FALSE(page.m_keyField->isEnabled());
    EXPECT_FALSE(page.OnKillActive());
}

TEST_F(VariablePagesTest, OptionPropertiesShowOnePageAndCancelChangesNothing)
{
    QTemporaryDir dir;
    const QString path = MakePageSizes(dir.filePath(QStringLiteral("sizes.db")));
    COptionList typed;
    typed.m_keys = typed.m_values = QStringList{"One"};
    COptionList valued;
    valued.m_keys = QStringList{"One"};
    valued.m_values = QStringList{"1"};
    valued.m_separateValues = 1;
    COptionList linked;
    linked.m_link.SetKind(kSourceKindAccess);
    linked.m_link.m_mode = 0;
    ASSERT_TRUE(linked.m_link.Connect(path, true));
    ASSERT_TRUE(linked.m_link.OpenTable(QStringLiteral("Sizes")));
    linked.m_keyField = linked.m_valueField = QStringLiteral("Label");
    // The content of the list decides the page: plain options, options with separate values, or a
    // connected link.
    const struct {
        COptionList* list;
        int templateId;
    } cases[] = {{&typed, COptionPage2::IDD}, {&valued, COptionPage4::IDD}, {&linked, COptionPage5::IDD}};
    for (const auto& c : cases) {
        const QStringList keys = c.list->m_keys;
        int shown = 0;
        OnSheet([&](CVariableSheet* sheet) {
            ASSERT_EQ(sheet->PageCount(), 1);
            EXPECT_EQ(sheet->windowTitle(), LoadResString(63097));
            CVariablePage* page = sheet->Page(0);
            // Records which page class was shown; 0 stands for none of the three and would fail
            // the comparison with the expected template id.
            shown = dynamic_cast<COptionPage2*>(page)   ? COptionPage2::IDD
                    : dynamic_cast<COptionPage4*>(page) ? COptionPage4::IDD
                    : dynamic_cast<COptionPage5*>(page) ? COptionPage5::IDD
                                                        : 0;
            // The page is spoiled before the sheet is rejected, by emptying the options or
            // changing the prompt, so the checks below prove that the edit never touched the
            // original list.
            if (auto* list = dynamic_cast<COptionListPage*>(page))
                list->m_list->clear();
            if (auto* five = dynamic_cast<COptionPage5*>(page))
                five->m_prompt->setText(QStringLiteral("changed"));
            sheet->reject();
        });
        EXPECT_FALSE(c.list->EditProperties(nullptr));
        EXPECT_EQ(shown, c.templateId);
        EXPECT_EQ(c.list->m_keys, keys);
        EXPECT_NE(c.list->GetPrompt(), QStringLiteral("changed"));
    }
}

TEST_F(VariablePagesTest, OptionWizardRoutes)
{
    // 1 -> 2 -> 3 -> Finish; then 1 -> 2 -> 3 -> 4 -> Finish.
    for (const bool separate : {false, true}) {
        COptionList list;
        list.SetName(QStringLiteral("Size"));
        std::vector<int> route;
        OnSheet([&](CVariableSheet* sheet) {
            // The route holds page indexes from 0, so {0, 1, 2} means pages 1, 2 and 3.
            route.push_back(sheet->CurrentPage());
            sheet->m_nextButton->click();
            route.push_back(sheet->CurrentPage());
            EXPECT_FALSE(sheet->m_backButton->isEnabled());
            auto* two = static_cast<COptionPage2*>(sheet->Page(1));
            two->m_entry->setText(QStringLiteral("Small"));
            two->m_add->click();
            sheet->m_nextButton->click();
            route.push_back(sheet->CurrentPage());
            EXPECT_TRUE(sheet->m_finishButton->isVisible());
            if (separate) {
                // Asking for separate values turns page 3 from the last page into one before page
                // 4, so Finish must disappear at once and Next lead on.
                static_cast<COptionPage3*>(sheet->Page(2))->m_separate->click();
                EXPECT_FALSE(sheet->m_finishButton->isVisible());
                sheet->m_nextButton->click();
                route.push_back(sheet->CurrentPage());
                auto* four = static_cast<COptionPage4*>(sheet->Page(3));
                // Page 4 already lists the option typed on page 2; selecting it and replacing its
                // value by 250 leaves the key alone.
                four->m_list->SelectItem(0);
                four->m_value->setText(QStringLiteral("250"));
                four->m_replace->click();
            }
            sheet->m_finishButton->click();
        });
        ASSERT_TRUE(list.RunWizard(nullptr));
        EXPECT_EQ(route, separate ? (std::vector<int>{0, 1, 2, 3}) : (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(list.GetName(), QStringLiteral("Size"));
        EXPECT_EQ(list.m_keys, QStringList{"Small"});
        // Without separate values the option text is its own value, hence "Small" instead of
        // "250".
        EXPECT_EQ(list.m_values, QStringList{separate ? "250" : "Small"});
        EXPECT_EQ(list.m_separateValues, separate ? 1 : 0);
    }

    // 1 -> 5 through the data-source wizard; cancelled, it stays on page 1.
    COptionList list;
    std::vector<int> route;
    OnSheet([&](CVariableSheet* sheet) {
        static_cast<COptionPage1*>(sheet->Page(0))->m_database->click();
        sheet->m_nextButton->click();
        // The cancelled data-source wizard must hold the sheet on index 0; the same click leads to
        // index 4, the database page, once the sizes wizard is installed. Both runs add to one
        // route, which gives {0, 4}.
        route.push_back(sheet->CurrentPage());
        sheet->reject();
    });
    EXPECT_FALSE(list.RunWizard(nullptr));
    QTemporaryDir dir;
    InstallSizesWizard(MakePageSizes(dir.filePath(QStringLiteral("sizes.db"))));
    OnSheet([&](CVariableSheet* sheet) {
        static_cast<COptionPage1*>(sheet->Page(0))->m_database->click();
        sheet->m_nextButton->click();
        route.push_back(sheet->CurrentPage());
        EXPECT_TRUE(sheet->m_finishButton->isVisible());
        EXPECT_EQ(static_cast<COptionPage5*>(sheet->Page(4))->m_keyField->currentText(), QStringLiteral("Label"));
        sheet->m_finishButton->click();
    });
    ASSERT_TRUE(list.RunWizard(nullptr));
    EXPECT_EQ(route, (std::vector<int>{0, 4}));
    EXPECT_TRUE(list.HasDatabaseSource());
    EXPECT_EQ(list.m_keyField, QStringLiteral("Label"));
    // Separate values were not asked for, so key and value come from the same field.
    EXPECT_EQ(list.m_valueField, QStringLiteral("Label"));
}

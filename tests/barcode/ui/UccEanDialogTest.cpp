#include "barcode/ui/UccEanDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/ui/ListCtrlEx.h"
#include "barcode/UccEan128.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Text.h"
#include "platform/StringTable.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/TestSupport.h"
#include "variables/ScriptStore.h"
#include "variables/VariableList.h"

namespace {

class UccEanDialogTest : public BarcodeTest {
protected:
    void TearDown() override
    {
        CUccEanData::SetDialog(nullptr);
        ResetLabelState();
        BarcodeTest::TearDown();
    }
};

tagUCCSUBSTRING* FixedSubString(int appId, const QString& value)
{
    auto* s = new tagUCCSUBSTRING;
    s->appId = appId;
    s->value = value;
    s->currentValue = value;
    return s;
}

CText* AddDialogText(const QString& name, int sourceKind, const QString& design)
{
    auto* t = new CText;
    t->SetName(name);
    t->SetDataSource(sourceKind, QString());
    t->m_designText = design;
    t->SetPrompt(name + "?");
    g_ElementList.AddElement(t);
    return t;
}

// Runs the editor modally; the check sees it open, then it closes.
void RunEditor(CUccEanDialog& dialog, const std::function<void(CUccEanDialog&)>& check)
{
    QTimer::singleShot(0, [&] {
        check(dialog);
        if (dialog.isVisible())
            dialog.reject();
    });
    dialog.exec();
}

QPoint RowCentre(CListCtrlEx* list, int row) { return list->visualItemRect(list->topLevelItem(row)).center(); }

// A widget receives a double click as a press, a release and the double click.
void DoubleClick(QWidget* widget, QPoint pos)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
}

void Choose(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

} // namespace

TEST_F(UccEanDialogTest, PickerNeedsARowAndADoubleClickCloses)
{
    CUccAppIDDlg picker;
    picker.show();
    // Every AI of the table but the three coupon codes GS1 has withdrawn.
    ASSERT_EQ(picker.m_list->GetItemCount(), kUccAppIdCount - 3);
    EXPECT_EQ(picker.m_list->FindItem("8100"), -1);
    EXPECT_NE(picker.m_list->FindItem("8020"), -1);
    EXPECT_EQ(picker.m_list->GetItemText(0, 0), "00");
    EXPECT_EQ(picker.m_list->GetItemText(0, 1), "Serial Shipping Container Code (SSCC)");
    EXPECT_EQ(picker.m_list->columnWidth(0), 35);
    EXPECT_EQ(picker.m_list->columnWidth(1), 390);
    EXPECT_FALSE(picker.m_ok->isEnabled());

    QTest::mouseClick(picker.m_list->viewport(), Qt::LeftButton, {}, RowCentre(picker.m_list, 3));
    EXPECT_TRUE(picker.m_ok->isEnabled());
    EXPECT_EQ(picker.GetAppId(), 10);
    // Beside the columns: no row, no OK.
    const QPoint beside(picker.m_list->viewport()->width() - 3, RowCentre(picker.m_list, 3).y());
    ASSERT_GT(beside.x(), 35 + 390);
    QTest::mouseClick(picker.m_list->viewport(), Qt::LeftButton, {}, beside);
    EXPECT_FALSE(picker.m_ok->isEnabled());

    DoubleClick(picker.m_list->viewport(), RowCentre(picker.m_list, 1));
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.GetAppId(), 1);
}

TEST_F(UccEanDialogTest, AppIdModeStartsWithThatAiAndLocksTheList)
{
    CUccEanDialog dialog(nullptr, 1);
    RunEditor(dialog, [](CUccEanDialog& d) {
        ASSERT_EQ(d.m_list->GetItemCount(), 1);
        EXPECT_EQ(d.m_list->GetItemText(0, 0), "01");
        EXPECT_EQ(d.m_list->GetItemText(0, 1), "GTIN");
        EXPECT_EQ(d.m_list->GetSelectedItem(), 0);
        EXPECT_FALSE(d.m_add->isEnabled());
        EXPECT_FALSE(d.m_remove->isEnabled());
        EXPECT_TRUE(d.m_ok->isEnabled());
        EXPECT_EQ(d.m_value->text(), "01234567812342");
        EXPECT_EQ(d.m_format->text(), "14 numeric digits");
        EXPECT_TRUE(d.m_check->isEnabled());
        EXPECT_FALSE(d.m_check->isChecked());
        EXPECT_FALSE(d.m_decimal->isEnabled());
        EXPECT_EQ(d.m_source->count(), 2);
        EXPECT_EQ(d.m_source->itemText(0), LoadResString(63084));
        EXPECT_EQ(d.m_source->itemText(1), LoadResString(63126));
        EXPECT_EQ(d.m_source->itemData(1).toInt(), 11);
        d.accept();
    });
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetList().GetSize(), 1);
}

TEST_F(UccEanDialogTest, ElementEntryWithoutDataSourcesShowsTheMessage)
{
    AddDialogText("Fixed", kSourceFixed, "F");
    CUccEanDialog dialog;
    CUccSubStringArray list;
    list.Add(FixedSubString(10, "A"));
    dialog.SetList(list);
    MessageRecorder messages;
    RunEditor(dialog, [](CUccEanDialog& d) {
        Choose(d.m_source, 1);
        EXPECT_EQ(d.m_source->currentIndex(), 0);
        EXPECT_FALSE(d.m_element->isEnabled());
        EXPECT_EQ(d.GetCurrent()->sourceKind, 0);
    });
    ASSERT_EQ(messages.Ids(), std::vector<int>{63082});
    EXPECT_EQ(messages.Messages()[0].type, unsigned(MB_OK | MB_ICONINFORMATION));
}

TEST_F(UccEanDialogTest, ControlsFollowTheSelectionAndTheSource)
{
    AddDialogText("Lot", kSourceKeyboard, "L42");
    AddDialogText("Item", kSourceKeyboard, "0123");
    CUccSubStringArray list;
    list.Add(FixedSubString(1, "01234567812342"));
    tagUCCSUBSTRING* weight = FixedSubString(310, "000500");
    weight->decimalDigit = 3;
    list.Add(weight);
    list.Add(FixedSubString(10, "X"));
    CUccEanDialog dialog;
    dialog.SetList(list);
    MessageRecorder messages;
    RunEditor(dialog, [](CUccEanDialog& d) {
        // The first row is selected: a check digit, no decimals; only down.
        EXPECT_EQ(d.m_list->GetSelectedItem(), 0);
        EXPECT_TRUE(d.m_check->isEnabled());
        EXPECT_FALSE(d.m_decimal->isEnabled());
        EXPECT_FALSE(d.m_up->isEnabled());
        EXPECT_TRUE(d.m_down->isEnabled());
        EXPECT_TRUE(d.m_remove->isEnabled());
        EXPECT_FALSE(d.m_element->isEnabled());
        EXPECT_FALSE(d.m_prefix->isEnabled());

        d.m_list->SelectItem(1);
        EXPECT_EQ(d.GetCurrent()->appId, 310);
        EXPECT_TRUE(d.m_decimal->isEnabled());
        EXPECT_EQ(d.m_decimal->text(), "3");
        EXPECT_FALSE(d.m_check->isEnabled());
        EXPECT_TRUE(d.m_up->isEnabled());
        EXPECT_TRUE(d.m_down->isEnabled());
        // Out of range: the range check's message, the digit stays.
        d.m_decimal->setText("9");
        emit d.m_decimal->textEdited("9");
        EXPECT_EQ(d.GetCurrent()->decimalDigit, 3);
        d.m_decimal->setText("5");
        emit d.m_decimal->textEdited("5");
        EXPECT_EQ(d.GetCurrent()->decimalDigit, 5);

        // The element source takes the element's design value and prompt.
        d.m_list->SelectItem(2);
        EXPECT_FALSE(d.m_down->isEnabled());
        Choose(d.m_source, 1);
        EXPECT_EQ(d.GetCurrent()->sourceKind, 11);
        EXPECT_EQ(d.m_element->count(), 2);
        EXPECT_EQ(d.GetCurrent()->elementName, d.m_element->itemText(0));
        Choose(d.m_element, d.m_element->findText("Lot"));
        EXPECT_EQ(d.GetCurrent()->elementName, "Lot");
        EXPECT_EQ(d.GetCurrent()->value, "L42");
        EXPECT_EQ(d.m_value->text(), "L42");
        EXPECT_EQ(d.m_prompt->text(), "Lot?");
        EXPECT_TRUE(d.m_element->isEnabled());
        EXPECT_TRUE(d.m_prefix->isEnabled());
        EXPECT_TRUE(d.m_prompt->isReadOnly());
        d.m_prefix->setText("P");
        emit d.m_prefix->textEdited("P");
        EXPECT_EQ(d.GetCurrent()->prefix, "P");

        // Back to fixed text: prefix and prompt go, the elements stay offered.
        Choose(d.m_source, 0);
        EXPECT_EQ(d.GetCurrent()->sourceKind, 0);
        EXPECT_EQ(d.GetCurrent()->prefix, QString());
        EXPECT_EQ(d.GetCurrent()->elementName, "Lot");
        EXPECT_EQ(d.m_element->currentIndex(), -1);
        EXPECT_EQ(d.m_element->count(), 2);
        EXPECT_FALSE(d.m_element->isEnabled());
        Choose(d.m_source, 1);
        EXPECT_EQ(d.m_element->count(), 2);
        EXPECT_EQ(d.m_element->currentText(), "Lot");

        // Move up keeps the AI selected.
        d.m_up->click();
        EXPECT_EQ(d.m_list->GetSelectedItem(), 1);
        EXPECT_EQ(d.m_list->GetItemText(1, 0), "10");
        EXPECT_EQ(d.m_list->GetItemText(2, 0), "310");
        EXPECT_EQ(d.GetCurrent()->appId, 10);
        d.m_down->click();
        EXPECT_EQ(d.m_list->GetSelectedItem(), 2);
        EXPECT_EQ(d.GetList().GetAt(2)->appId, 10);

        // Remove: the row at the same place, or the new last.
        d.m_list->SelectItem(0);
        d.m_remove->click();
        EXPECT_EQ(d.m_list->GetItemCount(), 2);
        EXPECT_EQ(d.m_list->GetSelectedItem(), 0);
        EXPECT_EQ(d.GetCurrent()->appId, 310);
        d.m_list->SelectItem(1);
        d.m_remove->click();
        EXPECT_EQ(d.m_list->GetSelectedItem(), 0);
        EXPECT_EQ(d.GetCurrent()->appId, 310);
        d.m_remove->click();
        EXPECT_EQ(d.GetCurrent(), nullptr);
        EXPECT_FALSE(d.m_ok->isEnabled());
        EXPECT_FALSE(d.m_source->isEnabled());
        EXPECT_FALSE(d.m_value->isEnabled());
        EXPECT_TRUE(d.m_value->text().isEmpty());
        EXPECT_FALSE(d.m_up->isEnabled());
        EXPECT_FALSE(d.m_remove->isEnabled());
    });
    // Only the range check's message, for the digit 9.
    EXPECT_EQ(messages.Messages().size(), 1u);
}

TEST_F(UccEanDialogTest, AddTakesTheRowsExample)
{
    CUccEanDialog dialog;
    RunEditor(dialog, [](CUccEanDialog& d) {
        EXPECT_EQ(d.GetCurrent(), nullptr);
        EXPECT_FALSE(d.m_ok->isEnabled());
        QTimer::singleShot(0, [] {
            auto* picker = qobject_cast<CUccAppIDDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            const int row = picker->m_list->FindItem("310");
            picker->m_list->scrollToItem(picker->m_list->topLevelItem(row));
            DoubleClick(picker->m_list->viewport(), RowCentre(picker->m_list, row));
        });
        d.m_add->click();
        ASSERT_NE(d.GetCurrent(), nullptr);
        EXPECT_EQ(d.GetCurrent()->appId, 310);
        EXPECT_EQ(d.GetCurrent()->value, "123456");
        EXPECT_EQ(d.GetCurrent()->currentValue, "123456");
        EXPECT_EQ(d.GetCurrent()->decimalDigit, 3);
        EXPECT_EQ(d.GetCurrent()->checkDigit, 0);
        EXPECT_EQ(d.m_list->GetItemText(0, 1), "Net Weight (Kg)");
        EXPECT_EQ(d.m_list->GetSelectedItem(), 0);
        EXPECT_TRUE(d.m_ok->isEnabled());
    });
}

TEST_F(UccEanDialogTest, OkStaysOpenWhenTheScriptDoesNotCompile)
{
    CUccSubStringArray list;
    tagUCCSUBSTRING* bad = FixedSubString(10, "A");
    bad->sourceKind = kSourceElement;
    bad->elementName = "Two words";
    list.Add(bad);
    CUccEanDialog dialog;
    dialog.SetList(list);
    MessageRecorder messages;
    RunEditor(dialog, [](CUccEanDialog& d) {
        d.m_ok->click();
        EXPECT_TRUE(d.isVisible());
    });
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_EQ(messages.Ids(), std::vector<int>{64225});
    EXPECT_TRUE(messages.Messages()[0].text.contains('\n'));
}

TEST_F(UccEanDialogTest, CancelChangesNothing)
{
    InstallBarcodeDialogs();
    auto* v = static_cast<CUccEanData*>(g_VariableList.CreateVariable(kTypeUccEan, QString()));
    v->GetSubStrings().Add(FixedSubString(10, "KEEP"));
    v->SetScriptName("UCCEAN1");
    ASSERT_TRUE(v->StoreScript());
    const QString stored = g_ScriptStore.Lookup("UCCEAN1");
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<CUccEanDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->m_value->setText("LOST");
        emit d->m_value->textEdited("LOST");
        EXPECT_EQ(d->GetCurrent()->value, "LOST");
        d->reject();
        EXPECT_TRUE(d->GetList().IsEmpty());
    });
    EXPECT_FALSE(v->EditWithDialog(nullptr, -1));
    EXPECT_EQ(v->GetSubStrings().GetAt(0)->value, "KEEP");
    EXPECT_EQ(g_ScriptStore.Lookup("UCCEAN1"), stored);

    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<CUccEanDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->m_value->setText("NEW");
        emit d->m_value->textEdited("NEW");
        d->m_ok->click();
    });
    EXPECT_TRUE(v->EditWithDialog(nullptr, -1));
    EXPECT_EQ(v->BuildPreviewData(), "10NEW");
    EXPECT_EQ(g_ScriptStore.Lookup("UCCEAN1"), R"(return "10" + "NEW")");
}

// What is typed in the editor is held to the check every print holds the list
// to, in the same words: OK stays open on a value GS1 refuses and selects its
// row. An element's value is known only when a label prints.
TEST_F(UccEanDialogTest, OkHoldsTypedValuesToTheCheckOfThePrint)
{
    AddDialogText("Lot", kSourceKeyboard, "lot with blanks");
    for (const char* typed : {"261332", "260231", "17.12.26", "2612310"}) {
        SCOPED_TRACE(typed);
        CUccSubStringArray list;
        list.Add(FixedSubString(1, "01234567812342"));
        list.Add(FixedSubString(17, typed));
        tagUCCSUBSTRING* lot = FixedSubString(10, "lot with blanks");
        lot->sourceKind = kSourceElement;
        lot->elementName = "Lot";
        list.Add(lot);
        const QString why = Gs1FaultText(CheckGs1Field("17", typed));
        ASSERT_FALSE(why.isEmpty());

        CUccEanDialog dialog;
        dialog.SetList(list);
        MessageRecorder messages;
        RunEditor(dialog, [](CUccEanDialog& d) {
            d.m_list->SelectItem(0);
            d.m_ok->click();
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.m_list->GetSelectedItem(), 1);
            d.m_value->setText("261231");
            emit d.m_value->textEdited("261231");
            d.m_ok->click();
        });
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(messages.Ids(), std::vector<int>{65427});
        EXPECT_EQ(messages.Messages()[0].text, FormatResString(65427, {why}));

        // The same list at print: refused for the same reason.
        CUccEanData::SetDialog([&list](QWidget*, CUccSubStringArray& edited, int) {
            edited.Assign(list);
            return true;
        });
        auto* data = static_cast<CUccEanData*>(g_VariableList.CreateVariable(kTypeUccEan, QString()));
        ASSERT_TRUE(data->CreateWithDialog(nullptr, -1));
        CUccEan128 code;
        code.SetName("Code");
        code.SetDataSource(kSourceGS1Data, data->GetName());
        MessageRecorder printed;
        EXPECT_FALSE(code.PrepareLabel());
        ASSERT_EQ(printed.Ids(), std::vector<int>{65420});
        EXPECT_TRUE(printed.Messages()[0].text.contains(why)) << printed.Messages()[0].text.toStdString();
        g_VariableList.DeleteAll();
    }
}

// The GS1 DataBar form (465), the GS1-128 form (451) and the DataBar variant
// picker, driven offscreen; symbols are read back with zbar.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "barcode/GS1DataBar.h"
#include "barcode/UccEan128.h"
#include "barcode/UccEanData.h"
#include "design/BarcodeStyleBox.h"
#include "design/GS1DataBarSelect.h"
#include "design/GS1DataBarView.h"
#include "design/UccEanView.h"
#include "model/ElementList.h"
#include "platform/Help.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/design/DesignTestSupport.h"
#include "variables/DataTree.h"
#include "variables/VariableList.h"

namespace
{
// A fourteen-digit GTIN with a valid check digit: the first thirteen digits, weighted 3 and 1 in
// turn, sum to 47, which the final 3 brings to 50. Change another digit and the last one has to
// follow.
constexpr const char* kGtin = "09501101530003";

// Counts the builds of its symbol.
class CCountingDataBar : public CGS1DataBar
{
public:
    void Build() override
    {
        ++builds;
        CGS1DataBar::Build();
    }
    int builds = 0;
};

// Answer scripts what the GS1 data editor returns, and m_modes collects the mode of each opening;
// the tests expect it to hold only the openings since the latest Answer. Open keeps a form alive
// until TearDown, so several forms can stand over one element at once.
class GS1FormsTest : public BarcodeTest
{
protected:
    void SetUp() override
    {
        BarcodeTest::SetUp();
        Answer(true, { { 1, QString::fromLatin1(kGtin) } });
    }
    void TearDown() override
    {
        // The forms were given raw element pointers, so they go before the label state is reset.
        // The help handlers set by the tests capture a local variable by reference and must not
        // outlive the test.
        m_forms.clear();
        CUccEanData::SetDialog(nullptr);
        SetHelpHandler(nullptr);
        ResetLabelState();
        BarcodeTest::TearDown();
    }

    // The GS1 data editor's next answers: OK with these fields, or Cancel.
    void Answer(bool ok, std::vector<std::pair<int, QString>> fields)
    {
        AnswerGS1Editor(m_modes, ok, std::move(fields));
    }

    template <class Form> Form* Open(CElement* element)
    {
        auto form = std::make_unique<Form>();
        // The element has to be set before the initial update, which fills the controls from it.
        form->SetElement(element);
        form->OnInitialUpdate();
        Form* raw = form.get();
        m_forms.push_back(std::move(form));
        return raw;
    }

    // A DataBar of the variant (index from 0) whose GS1 data came from the form.
    CGS1DataBar* NewDataBar(int index, CGS1DataBar* bar = nullptr)
    {
        // CreateElement works from a class name, so an object made by a test, such as a
        // CCountingDataBar, is passed in and put in the list here.
        if (!bar)
            bar = static_cast<CGS1DataBar*>(g_ElementList.CreateElement(QStringLiteral("CGS1DataBar")));
        else
            g_ElementList.AddElement(bar);
        bar->SetDataBarType(index);
        // Positions are in tenths of a millimetre, so this is 10 mm from the left and from the
        // top.
        bar->m_barOrigin = QPoint(100, 100);
        bar->ApplyProperties();
        // NewGS1Data goes through the scripted editor, so Answer must have set the wanted fields
        // before this call. The form stays at the back of m_forms, where a test can pick it up.
        Open<CGS1DataBarView>(bar)->NewGS1Data();
        return bar;
    }

    CUccEan128* NewGS1128()
    {
        auto* barcode = static_cast<CUccEan128*>(g_ElementList.CreateElement(QStringLiteral("CUccEan128")));
        barcode->m_barOrigin = QPoint(100, 100);
        Open<CUccEanView>(barcode)->NewGS1Data();
        return barcode;
    }

    // The operator types over the field and presses Enter.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        // With the old text selected, the first key replaces it. An empty text would send no keys
        // and leave the field as it was, hence the Delete key.
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    static void Choose(QComboBox* combo, int index)
    {
        ChooseEntry(combo, index);
    }

    std::vector<int> m_modes;
    std::vector<std::unique_ptr<QWidget>> m_forms;
};
}

TEST_F(GS1FormsTest, PickerOffersSixVariantsAndGivesTheCheckedIndex)
{
    // -1 stands for accepting without a click, which must give index 0, the variant checked at the
    // start.
    for (int index : { -1, 0, 3, 5 }) {
        SCOPED_TRACE(index);
        CGS1DataBarSelect picker;
        EXPECT_EQ(picker.objectName(), QStringLiteral("466"));
        EXPECT_TRUE(picker.Button(0)->isChecked()) << "the first variant is offered";
        EXPECT_EQ(picker.Button(5)->objectName(), QStringLiteral("1638"));
        if (index >= 0)
            picker.Button(index)->click();
        picker.accept();
        EXPECT_EQ(picker.GetIndex(), std::max(index, 0));
    }
    int asked = 0;
    SetHelpHandler([&asked](int context) { asked = context; });
    CGS1DataBarSelect picker;
    QTest::keyClick(&picker, Qt::Key_F1);
    EXPECT_EQ(asked, 98378);
}

TEST_F(GS1FormsTest, NewGS1DataGivesTheElementAVariableAndItsSymbolReads)
{
    struct Case {
        int index;
        int mode;
        std::vector<std::pair<int, QString>> fields;
        QString read;
    };
    // The expected text is each application identifier followed by its data, without brackets: 01
    // with the GTIN, then 10 with LOT7, which ends the text in 10LOT7.
    const Case cases[] = {
        { 0, 1, { { 1, QString::fromLatin1(kGtin) } }, QStringLiteral("0109501101530003") },
        { 3, 1, { { 1, QStringLiteral("04012345678901") } }, QStringLiteral("0104012345678901") },
        { 5, -1, { { 1, QString::fromLatin1(kGtin) }, { 10, QStringLiteral("LOT7") } },
            QStringLiteral("010950110153000310LOT7") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Answer(true, c.fields);
        CGS1DataBar* bar = NewDataBar(c.index);
        EXPECT_EQ(m_modes, std::vector<int> { c.mode });
        // Variables of earlier cases are still in the list, so the newest one is taken from the
        // end.
        const auto* data = dynamic_cast<CUccEanData*>(g_VariableList.GetAt(g_VariableList.GetCount() - 1));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(bar->GetSourceKind(), kSourceGS1Data);
        EXPECT_EQ(bar->GetSourceName(), data->GetName());
        EXPECT_EQ(bar->m_designValue, data->BuildPreviewData());
        EXPECT_TRUE(g_DataTree.FindVariableNode(data)->HasDescendant(g_DataTree.FindElementNode(bar)));
        auto* form = static_cast<CGS1DataBarView*>(m_forms.back().get());
        EXPECT_EQ(form->m_variableCaption->text(), data->GetName());
        EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(*bar)), c.read);
    }
}

TEST_F(GS1FormsTest, CancelledNewDataKeepsTheSourceAndEditFollowsTheDialog)
{
    CGS1DataBar* bar = NewDataBar(0);
    const QString source = bar->GetSourceName();
    auto* form = Open<CGS1DataBarView>(bar);

    // The New button makes a variable before it asks, so a cancel has to take it out again; the
    // count is back at the one from NewDataBar.
    Answer(false, {});
    form->m_newDataButton->click();
    EXPECT_EQ(m_modes, std::vector<int> { 1 });
    EXPECT_EQ(g_VariableList.GetCount(), 1) << "the new variable went again";
    EXPECT_EQ(bar->GetSourceName(), source);

    // Edit changes the variable the bar already has, so the count stays at 1 while the design
    // value and the symbol follow.
    Answer(true, { { 1, QStringLiteral("04012345678901") } });
    form->m_editDataButton->click();
    EXPECT_EQ(m_modes, std::vector<int> { 1 });
    EXPECT_EQ(g_VariableList.GetCount(), 1);
    EXPECT_EQ(bar->m_designValue, QStringLiteral("0104012345678901"));
    EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(*bar)), QStringLiteral("0104012345678901"));

    // No variable of that name: the dialog does not open.
    bar->m_sourceName = QStringLiteral("UCCEAN99");
    // Cleared by hand, because no Answer call comes between this click and the previous one.
    m_modes.clear();
    form->m_editDataButton->click();
    EXPECT_TRUE(m_modes.empty());
}

TEST_F(GS1FormsTest, SegmentsOnlyForExpandedAndListIndexesAsStored)
{
    CGS1DataBar* bar = NewDataBar(5);
    auto* form = Open<CGS1DataBarView>(bar);
    // The bar starts at index 5, so the step to 0 and each one after it is a real change of the
    // list. The stored variant counts from 1.
    for (int index = 0; index < 6; ++index) {
        SCOPED_TRACE(index);
        form->m_variantList->setCurrentIndex(index);
        EXPECT_EQ(bar->GetVariant(), index + 1);
        EXPECT_EQ(form->m_segmentList->isEnabled(), index == 5);
        // The stacked kinds carry no text.
        EXPECT_EQ(bar->m_showText, index != 2 && index != 3);
        EXPECT_EQ(form->m_showTextCheck->isChecked(), bar->m_showText);
    }
    // The loop ended on index 5, so the segment list is enabled here. Its entry 3 stands for 8
    // segments, and entry 2 of the factor list for 3; the indexes are not the stored values.
    form->m_segmentList->setCurrentIndex(3);
    EXPECT_EQ(bar->m_params[5], 8);
    form->m_factorList->setCurrentIndex(2);
    EXPECT_EQ(bar->m_factor, 3);
    // Expanded stacked in rows of 8 segments still reads.
    EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(*bar)), QStringLiteral("0109501101530003"));

    // A form opened on it shows what is stored.
    auto* again = Open<CGS1DataBarView>(bar);
    EXPECT_EQ(again->m_variantList->currentIndex(), 5);
    EXPECT_EQ(again->m_segmentList->currentIndex(), 3);
    EXPECT_EQ(again->m_factorList->currentIndex(), 2);
    EXPECT_TRUE(again->m_segmentList->isEnabled());
}

TEST_F(GS1FormsTest, XDimensionInThousandthsAndOnlyANumberAboveZeroApplies)
{
    CGS1DataBar* bar = NewDataBar(0);
    // The field shows the stored value times a thousand with two decimals: 0.015 becomes 15.00.
    bar->m_xDimension = 0.015f;
    auto* form = Open<CGS1DataBarView>(bar);
    EXPECT_EQ(form->m_xDimensionEdit->text(), QStringLiteral("15.00"));

    struct Case {
        QString typed;
        float stored;
    };
    // The cases run in order on one bar. A refused entry keeps the value before it, so 0, abc, -5
    // and the empty text leave the 0.010 from 10, and .0 leaves 0.012. Letters behind a number are
    // passed over, as in 12mil.
    const Case cases[] = {
        { QStringLiteral("10"), 0.010f },
        { QStringLiteral("0"), 0.010f },
        { QStringLiteral("abc"), 0.010f },
        { QStringLiteral("-5"), 0.010f },
        { QString(), 0.010f },
        { QStringLiteral("20"), 0.020f },
        { QStringLiteral("12mil"), 0.012f },
        { QStringLiteral(".0"), 0.012f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Type(form->m_xDimensionEdit, c.typed);
        EXPECT_FLOAT_EQ(bar->m_xDimension, c.stored);
        EXPECT_GE(bar->GetModuleDots(), 1);
        EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(*bar)), QStringLiteral("0109501101530003"));
    }
}

TEST_F(GS1FormsTest, OpeningTheDataBarFormDoesNotRebuildTheSymbol)
{
    auto* bar = new CCountingDataBar;
    NewDataBar(5, bar);
    // Written straight to the element. If filling the new form's lists set off their change
    // handlers, the bar would be rebuilt or these two values overwritten.
    bar->m_params[5] = 6;
    bar->m_factor = 4;
    bar->builds = 0;
    auto* form = Open<CGS1DataBarView>(bar);
    EXPECT_EQ(bar->builds, 0);
    EXPECT_EQ(bar->m_params[5], 6);
    EXPECT_EQ(bar->m_factor, 4);
    // A count of zero proves little by itself, so a real change must raise it.
    form->m_factorList->setCurrentIndex(1);
    EXPECT_GT(bar->builds, 0);
}

TEST_F(GS1FormsTest, RenameRekeysAndPositionMovesTheBars)
{
    CGS1DataBar* bar = NewDataBar(0);
    auto* form = Open<CGS1DataBarView>(bar);
    Type(form->findChild<QLineEdit*>(QStringLiteral("1050")), QStringLiteral("Pallet"));
    EXPECT_EQ(bar->GetName(), QStringLiteral("Pallet"));
    const CDataNode* node = g_DataTree.FindElementNode(bar);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetElement(), bar);

    auto* y = form->findChild<QLineEdit*>(QStringLiteral("1005"));
    {
        MessageRecorder messages;
        Type(y, QStringLiteral(".5"));
        EXPECT_TRUE(messages.Empty());
    }
    EXPECT_EQ(y->text(), QStringLiteral(".5")) << "a leading point is taken as it is";
    EXPECT_EQ(bar->m_barOrigin, QPoint(100, 5));
    Type(y, QStringLiteral("10"));
    Type(form->findChild<QLineEdit*>(QStringLiteral("1002")), QStringLiteral("25.5"));
    EXPECT_EQ(bar->m_barOrigin, QPoint(255, 100));
    // Entry 1 turns the symbol by 90 degrees. The origin stays as typed, so UpdatePosition has to
    // show 25.5 again.
    Choose(form->findChild<QComboBox*>(QStringLiteral("1012")), 1);
    EXPECT_EQ(bar->GetRotation(), 90);
    EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(*bar)), QStringLiteral("0109501101530003"));
    form->UpdatePosition();
    EXPECT_EQ(form->findChild<QLineEdit*>(QStringLiteral("1002"))->text(), QStringLiteral("25.5"));

    int asked = 0;
    SetHelpHandler([&asked](int context) { asked = context; });
    QTest::keyClick(form, Qt::Key_F1);
    EXPECT_EQ(asked, 98378) << "the form's help, not its template's";
}

TEST_F(GS1FormsTest, GS1128FormClearsTheEntryFlagsAndKeepsFirstLabelOnly)
{
    CUccEan128* barcode = NewGS1128();
    EXPECT_EQ(m_modes, std::vector<int> { -1 });
    // Set directly on the element so that opening a form has something to clear; of the three
    // flags only m_firstLabelOnly may survive.
    barcode->m_required = true;
    barcode->m_designValueAsDefault = true;
    barcode->m_firstLabelOnly = true;
    auto* form = Open<CUccEanView>(barcode);
    EXPECT_FALSE(barcode->m_required);
    EXPECT_FALSE(barcode->m_designValueAsDefault);
    for (QCheckBox* check : { form->m_requiredCheck, form->m_designValueCheck }) {
        EXPECT_FALSE(check->isChecked());
        EXPECT_FALSE(check->isEnabled());
    }
    EXPECT_TRUE(form->m_firstLabelCheck->isChecked());
    form->m_firstLabelCheck->click();
    EXPECT_FALSE(barcode->m_firstLabelOnly);
    form->m_firstLabelCheck->click();
    EXPECT_TRUE(barcode->m_firstLabelOnly);

    // GS1-128 always carries its check character; its height can be set.
    EXPECT_FALSE(form->m_checkDigitCheck->isEnabled());
    EXPECT_TRUE(form->m_checkDigitCheck->isChecked());
    EXPECT_TRUE(form->m_showTextCheck->isEnabled());
    EXPECT_TRUE(form->m_heightEdit->isEnabled());
    EXPECT_EQ(form->m_variableCaption->text(), barcode->GetSourceName());
    // The styles of its kind, its own selected.
    EXPECT_EQ(form->m_styleBox->m_styleList->currentText(), barcode->m_styleName);
    EXPECT_EQ(form->m_styleBox->m_styleList->count(), g_BarcodeStyleList.GetNames(barcode->m_style->kind).size());
    EXPECT_FALSE(form->m_styleBox->m_editButton->isEnabled()) << "a built-in style stays as shipped";
}

TEST_F(GS1FormsTest, GS1128HeightTextAndDataReadBack)
{
    // The GTIN has a fixed length, so 10 can follow it with no separator, and the lot number comes
    // last and needs none either.
    Answer(true, { { 1, QString::fromLatin1(kGtin) }, { 10, QStringLiteral("AB12") } });
    CUccEan128* barcode = NewGS1128();
    auto* form = Open<CUccEanView>(barcode);
    Type(form->m_heightEdit, QStringLiteral("20"));
    EXPECT_EQ(barcode->m_barHeight, 200);
    {
        MessageRecorder messages;
        // A refused height shows a message and leaves the 200 from the entry before; the 15 typed
        // next shows that the field still takes values.
        Type(form->m_heightEdit, QStringLiteral("0"));
        EXPECT_EQ(barcode->m_barHeight, 200) << "below the least height";
        EXPECT_FALSE(messages.Empty());
    }
    Type(form->m_heightEdit, QStringLiteral("15"));
    EXPECT_EQ(barcode->m_barHeight, 150);
    form->m_showTextCheck->click();
    EXPECT_FALSE(barcode->m_showText);
    // Tells whether zbar recognised the symbol as GS1 data. The text alone would not show it, as a
    // plain Code 128 can carry the same characters.
    bool gs1 = false;
    EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(*barcode), nullptr, &gs1), QStringLiteral("010950110153000310AB12"));
    EXPECT_TRUE(gs1);
}

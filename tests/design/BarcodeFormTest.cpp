/*
 * Drives the barcode property form through its own controls and checks, step by step, the
 * element's fields, the state of the controls and what a reader decodes from the drawn symbol. A
 * test makes a barcode in the global element list, opens a form on it and reaches each control by
 * number, since the decimal id serves as the object name. Two tests put the form into a main frame
 * instead, because commands and undo run through the frame. Display unit, clock and property sheet
 * are global and are put back after each test.
 */
#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/MainFrame.h"
#include "barcode/BarcodeFactory.h"
#include "database/DatabaseLink.h"
#include "design/BarcodeRules.h"
#include "design/BarcodeStyleBox.h"
#include "design/BarcodeView.h"
#include "design/DataSourcePanel.h"
#include "design/DesignView.h"
#include "design/Tab.h"
#include "design/core/GuideCtrl.h"
#include "model/ElementList.h"
#include "model/SignData.h"
#include "model/UndoCtrl.h"
#include "platform/Clock.h"
#include "platform/DbConnection.h"
#include "platform/StringTable.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/design/DesignTestSupport.h"
#include "variables/DataTree.h"
#include "variables/DateTime.h"
#include "variables/VariableList.h"

namespace
{
// Holds one open form at a time. The barcodes are plain pointers handed to the global element
// list, and the fixture does not delete them itself.
class BarcodeFormTest : public BarcodeTest
{
protected:
    void TearDown() override
    {
        // The form works on an element of the global list, so it has to go before the base class
        // tears its state down.
        m_form.reset();
        // The unit and the two hooks outlive the test that set them. Without this, inches or a
        // fixed clock would carry over into the next test.
        g_GuideCtrl.m_displayUnit = 0;
        CDateTime::SetPropertySheet({});
        SetClockSource({});
        BarcodeTest::TearDown();
    }

    // The name is taken from the list's count before the element joins it: the first barcode is
    // Bar1, the second Bar2. Names stay distinct as long as nothing is removed in between.
    static CBarcode* NewBarcode(int symbology, const QString& data, int kind = kSourceFixed)
    {
        CBarcode* barcode = NewBarcodeOfSymbology(symbology);
        EXPECT_NE(barcode, nullptr);
        barcode->m_name = QStringLiteral("Bar%1").arg(g_ElementList.GetCount() + 1);
        barcode->m_sourceKind = kind;
        barcode->m_designValue = data;
        barcode->m_barOrigin = QPoint(100, 100);
        g_ElementList.AddElement(barcode);
        // Comes last, so that the symbol is built from the data, source and origin assigned above.
        // A test that changes a field directly afterwards has to call it again to see the change
        // in the symbol.
        barcode->ApplyProperties();
        return barcode;
    }
    // Puts a new form in place of the one before. Control pointers fetched earlier belong to the
    // old form, so they are looked up again after each call.
    CBarcodeView* Show(CBarcode* barcode) { return ReopenForm<CBarcodeView>(m_form, barcode); }
    CDataSourcePanel* Panel() const { return m_form->Page1()->Panel(); }
    // Yields null when no child has that number or when the child is not a W, and the callers use
    // the result unchecked. Plain QWidget suffices where only the enabled state matters.
    template <class W = QWidget> W* Control(int id) const { return m_form->findChild<W*>(QString::number(id)); }
    void ChooseKind(int kind) { ChooseSourceKind(Panel(), kind); }
    // The operator types into the field and presses Enter.
    void Type(int id, const QString& text)
    {
        auto* edit = Control<QLineEdit>(id);
        EnterText(edit, text);
    }
    void Choose(int id, int index)
    {
        auto* combo = Control<QComboBox>(id);
        ChooseEntry(combo, index);
    }
    // Page 0 holds the position and the data source, page 1 the formatting with height, check
    // digit, style and rules.
    void ShowPage(int index) { m_form->Tab()->setCurrentIndex(index); }
    // Every symbol the reader finds in the element, trimmed.
    static QStringList Read(CBarcode* barcode)
    {
        // An EAN with an add-on yields a separate entry for the add-on, such as "EAN-2 12". The
        // tests therefore look for one entry in the list and do not compare the list as a whole.
        QStringList found = DecodeAllWithZbar(DrawAtPrinterDots(*barcode));
        for (QString& s : found)
            s = s.trimmed();
        return found;
    }

    // Stays null in the tests that open their form inside a main frame, so Control, Type and
    // Choose cannot be used there.
    std::unique_ptr<CBarcodeView> m_form;
};
}

// The radios edit the data itself: the add-on is the tail behind the 13 digits of the EAN, and the
// digit count the element reports has to follow that tail.
TEST_F(BarcodeFormTest, AddOnRadiosAppendAndRemoveTheirDigits)
{
    CBarcode* ean = NewBarcode(kSymEan13, QStringLiteral("5901234123457"));
    Show(ean);
    auto* none = Control<QRadioButton>(1220);
    auto* two = Control<QRadioButton>(1391);
    auto* five = Control<QRadioButton>(1392);
    EXPECT_TRUE(none->isChecked());
    EXPECT_TRUE(two->isEnabled());

    // Two digits, 12, go behind the 13 of the number, which makes 15. The data field on the form
    // must show the longer value too.
    two->click();
    EXPECT_EQ(ean->m_designValue, "590123412345712");
    EXPECT_EQ(ean->GetAddOnDigits(), 2);
    EXPECT_EQ(Control<QLineEdit>(1049)->text(), "590123412345712");
    EXPECT_TRUE(Read(ean).contains(QStringLiteral("EAN-2 12"))) << Read(ean).join('|').toStdString();

    // Five digits replace the two and are not added to them: 13 + 5 gives 18 digits, ending in
    // 12345.
    five->click();
    EXPECT_EQ(ean->m_designValue, "590123412345712345");
    EXPECT_EQ(ean->GetAddOnDigits(), 5);
    EXPECT_TRUE(Read(ean).contains(QStringLiteral("EAN-5 12345"))) << Read(ean).join('|').toStdString();

    // Cuts the tail off again, so the original 13 digits must come back unchanged and read as a
    // plain EAN-13.
    none->click();
    EXPECT_EQ(ean->m_designValue, "5901234123457");
    EXPECT_EQ(ean->GetAddOnDigits(), 0);
    EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(*ean)), "5901234123457");

    // A symbology without add-ons: all three off, "none" checked.
    CBarcode* code39 = NewBarcode(kSymCode39, QStringLiteral("ABC"));
    Show(code39);
    for (int id : { 1220, 1391, 1392 })
        EXPECT_FALSE(Control<QRadioButton>(id)->isEnabled()) << id;
    EXPECT_TRUE(Control<QRadioButton>(1220)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(1391)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(1392)->isChecked());
}

TEST_F(BarcodeFormTest, FormattingControlsFollowTheSymbology)
{
    struct Case {
        int symbology;
        QString data;
        // checkOn tells whether the operator may change the check digit box, checkShown whether it
        // is ticked. They differ where the box is ticked but locked, as for EAN-13.
        bool checkOn, checkShown, textOn, heightOn, newStyleOn;
    };
    // The check digit box has three patterns: free to change (Code 39, Interleaved 2 of 5), locked
    // and clear (Codabar, MSI), locked and ticked (EAN-13, Code 128, Postnet). Postnet is also the
    // one row without text, height or new style.
    const Case cases[] = {
        { kSymCode39, QStringLiteral("AB"), true, true, true, true, true },
        { kSymInterleaved2of5, QStringLiteral("1234"), true, true, true, true, true },
        { kSymCodabar, QStringLiteral("A123A"), false, false, true, true, true },
        { kSymMsi, QStringLiteral("1234"), false, false, true, true, true },
        { kSymEan13, QStringLiteral("590123412345"), false, true, true, true, true },
        { kSymCode128Auto, QStringLiteral("AB12"), false, true, true, true, true },
        { kSymPostnet, QStringLiteral("12345"), false, true, false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(g_SymbologyTable[c.symbology].name);
        CBarcode* barcode = NewBarcode(c.symbology, c.data);
        // Where the choice is offered the element's flag shows: set it.
        barcode->m_checkDigit = true;
        // Set for each row, Postnet included, where the box must still be clear. The box therefore
        // shows the flag only where the choice is offered, which is why textOn serves for both
        // checks of 1198.
        barcode->m_showText = true;
        Show(barcode);
        ShowPage(1);
        EXPECT_EQ(Control<QLabel>(1181)->text(), g_SymbologyTable[c.symbology].name);
        auto* check = Control<QCheckBox>(1201);
        EXPECT_EQ(check->isEnabled(), c.checkOn);
        EXPECT_EQ(check->isChecked(), c.checkShown);
        EXPECT_EQ(Control<QCheckBox>(1198)->isEnabled(), c.textOn);
        EXPECT_EQ(Control<QCheckBox>(1198)->isChecked(), c.textOn);
        EXPECT_EQ(Control(1007)->isEnabled(), c.heightOn);
        EXPECT_EQ(Control(1138)->isEnabled(), c.newStyleOn);
        EXPECT_FALSE(Control(1006)->isEnabled());
        EXPECT_EQ(Control<QComboBox>(1039)->currentText(), barcode->m_styleName);
    }

    // Code 39's choice goes into the element and the symbol.
    CBarcode* barcode = NewBarcode(kSymCode39, QStringLiteral("AB"));
    barcode->m_checkDigit = false;
    // NewBarcode has built the symbol already, so clearing the flag reaches the bars only through
    // a second pass.
    barcode->ApplyProperties();
    Show(barcode);
    ShowPage(1);
    EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(*barcode)), "AB");
    Control<QCheckBox>(1201)->click();
    EXPECT_TRUE(barcode->m_checkDigit);
    // The reader hands the check character on as data, so the expected text is AB followed by
    // whatever the element computed.
    EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(*barcode)), "AB" + barcode->m_checkChars);
    // Without this line the comparison above would also hold for a symbol that carries no check
    // character at all.
    EXPECT_FALSE(barcode->m_checkChars.isEmpty());
    Control<QCheckBox>(1198)->click();
    EXPECT_FALSE(barcode->m_showText);
}

// Each key must reach the element at once, without Enter. After every character the data, the
// validity and the decoded symbol are compared with the text so far: Q, QV, QV-, QV-4, QV-42.
TEST_F(BarcodeFormTest, EveryKeystrokeRebuildsTheSymbol)
{
    CBarcode* barcode = NewBarcode(kSymCode39, QString(), kSourceKeyboard);
    // A check character would be read back as part of the text, and the decoded value would no
    // longer equal what was typed.
    barcode->m_checkDigit = false;
    Show(barcode);
    auto* edit = Control<QLineEdit>(1049);
    edit->setFocus();
    QString typed;
    for (QChar c : QStringLiteral("QV-42")) {
        QTest::keyClick(edit, c.toLatin1());
        typed += c;
        EXPECT_EQ(barcode->m_designValue, typed);
        EXPECT_FALSE(barcode->IsInvalid()) << typed.toStdString();
        EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(*barcode)), typed);
    }
    // A character Code 39 cannot take shows the invalid-data picture.
    QTest::keyClick(edit, '~');
    // The character is kept in the data and not turned away at the keyboard. Only the symbol
    // becomes invalid, so one Backspace is enough to bring it back.
    EXPECT_EQ(barcode->m_designValue, "QV-42~");
    EXPECT_TRUE(barcode->IsInvalid());
    EXPECT_TRUE(DecodeWithZbar(DrawAtPrinterDots(*barcode)).isEmpty());
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_FALSE(barcode->IsInvalid());

    // The form's own writes apply nothing.
    edit->clearFocus();
    // Stands for a refresh of the field by the program, with the focus gone. If it counted as an
    // edit, ZZ would replace QV-42 in the element.
    edit->setText(QStringLiteral("ZZ"));
    EXPECT_EQ(barcode->m_designValue, "QV-42");
}

// The fields show millimetres with one decimal while the element stores tenths of a millimetre, so
// each number typed here appears ten times larger in the element.
TEST_F(BarcodeFormTest, PositionAndHeightFields)
{
    MessageRecorder messages;
    CBarcode* barcode = NewBarcode(kSymCode39, QStringLiteral("AB"));
    Show(barcode);
    // Enter rewrites .5 as 0.5 and stores 5 tenths. The y value stays at the 100 that NewBarcode
    // gave it.
    Type(1002, QStringLiteral(".5"));
    EXPECT_EQ(Control<QLineEdit>(1002)->text(), "0.5");
    EXPECT_EQ(barcode->m_barOrigin, QPoint(5, 100));
    // Entry 1 of the direction list stands for 90 degrees.
    Choose(1012, 1);
    EXPECT_EQ(barcode->m_rotation, 90);

    // The canvas moved it: the fields follow.
    barcode->m_barOrigin = QPoint(123, 456);
    barcode->m_barHeight = 150;
    // The values were assigned straight to the element, so this call is what brings them into the
    // fields: 123 becomes 12.3, 456 becomes 45.6 and a height of 150 becomes 15.0.
    m_form->UpdatePosition();
    EXPECT_EQ(Control<QLineEdit>(1002)->text(), "12.3");
    EXPECT_EQ(Control<QLineEdit>(1005)->text(), "45.6");
    EXPECT_EQ(Control<QLineEdit>(1007)->text(), "15.0");

    ShowPage(1);
    const int height = barcode->m_barHeight;
    // No height, or none a bar can have: one message each, the height as it was.
    for (const QString& text :
        { QStringLiteral("0"), QStringLiteral("0.0"), QStringLiteral("x"), QStringLiteral("1501") }) {
        Type(1007, text);
        // A refused entry stays in the field as typed; only the element keeps its old height.
        EXPECT_EQ(Control<QLineEdit>(1007)->text(), text);
        EXPECT_EQ(barcode->m_barHeight, height) << text.toStdString();
        // Exactly one message. An entry checked on Enter and once more on leaving the field would
        // count two.
        EXPECT_EQ(messages.Messages().size(), 1u) << text.toStdString();
        messages.Clear();
    }
    messages.Clear();
    // 20.57 mm is 205.7 tenths, and the fraction is cut off, not rounded: 205.
    Type(1007, QStringLiteral("20.57"));
    EXPECT_TRUE(messages.Empty());
    EXPECT_EQ(barcode->m_barHeight, 205);
    EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(*barcode)), barcode->m_data + barcode->m_checkChars);
}

TEST_F(BarcodeFormTest, InchesShowAndTakeInches)
{
    MessageRecorder messages;
    g_GuideCtrl.m_displayUnit = 1;
    CBarcode* barcode = NewBarcode(kSymCode39, QStringLiteral("AB"));
    barcode->m_barHeight = 254;
    Show(barcode);
    for (int id : { 1019, 1020, 1021 })
        EXPECT_EQ(Control<QLabel>(id)->text(), "inches") << id;
    // The origin of 100 tenths is 10 mm, or 0.3937 inch, shown as 0.39. The height of 254 tenths
    // is exactly 1.00 inch.
    EXPECT_EQ(Control<QLineEdit>(1002)->text(), "0.39");
    EXPECT_EQ(Control<QLineEdit>(1007)->text(), "1.00");
    // One inch is 254 tenths of a millimetre, so 1.5 inches gives 381 here, and the 0.5 typed
    // below gives 127.
    Type(1005, QStringLiteral("1.5"));
    EXPECT_EQ(barcode->m_barOrigin.y(), 381);
    ShowPage(1);
    Type(1007, QStringLiteral("0.5"));
    EXPECT_EQ(barcode->m_barHeight, 127);
    EXPECT_TRUE(messages.Empty());
    // 61 inches are 1549.4 mm, beyond the 1501 mm that is already refused in millimetres. The
    // limit holds in either unit, and the height stays at 127.
    Type(1007, QStringLiteral("61"));
    EXPECT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(barcode->m_barHeight, 127);
}

TEST_F(BarcodeFormTest, FormattingPageRulesFollowTheSource)
{
    CBarcode* fixed = NewBarcode(kSymCode39, QStringLiteral("ABC"));
    // The element holds a filter from the start, but fixed text takes no rules: the list shows
    // entry 0 now and entry 2 once the source is the keyboard.
    fixed->m_charFilter = 2;
    Show(fixed);
    ShowPage(1);
    for (int id : { 1076, 1078, 1214, 1215, 1277, 1279, 1280 })
        EXPECT_FALSE(Control(id)->isEnabled()) << id;
    EXPECT_EQ(Control<QComboBox>(1076)->currentIndex(), 0);

    // A source chosen on the first page: the rules on the second.
    ShowPage(0);
    ChooseKind(kSourceKeyboard);
    ShowPage(1);
    EXPECT_TRUE(Control(1076)->isEnabled());
    EXPECT_EQ(Control<QComboBox>(1076)->currentIndex(), 2);
    // Length rule 2 switches 1279 on and leaves 1280 off. The length field takes the focus with
    // its whole text selected, so the next keys replace the old number.
    Choose(1277, 2);
    EXPECT_TRUE(Control(1279)->isEnabled());
    EXPECT_FALSE(Control(1280)->isEnabled());
    auto* length = Control<QLineEdit>(1278);
    EXPECT_TRUE(length->hasFocus());
    EXPECT_EQ(length->selectedText(), length->text());
    EXPECT_EQ(Control<QLabel>(1281)->text(), LoadResString(63092));
}

TEST_F(BarcodeFormTest, SourcePanelParticulars)
{
    MessageRecorder messages;
    // A source that would close a circle is refused: element and list stay.
    CBarcode* first = NewBarcode(kSymCode39, QStringLiteral("A"), kSourceKeyboard);
    CBarcode* second = NewBarcode(kSymCode39, QStringLiteral("B"), kSourceElement);
    // The second barcode now takes its data from the first. If the first took its data from the
    // second, each would wait for the other.
    second->m_sourceName = first->m_name;
    // The link was made by assigning fields, so the graph has to be rebuilt before it can
    // recognise the circle.
    ASSERT_TRUE(g_DataTree.Rebuild());
    Show(first);
    ChooseKind(kSourceElement);
    // The refusal has to hold in three places: the element's kind, its source name and the entry
    // selected in the panel.
    EXPECT_EQ(messages.Ids(), std::vector<int>{ 63087 });
    EXPECT_EQ(first->m_sourceKind, kSourceKeyboard);
    EXPECT_TRUE(first->m_sourceName.isEmpty());
    EXPECT_EQ(Panel()->SelectedKind(), kSourceKeyboard);

    // The kinds a barcode offers, in their order.
    std::vector<int> kinds;
    for (int i = 0; i < Panel()->m_kindList->count(); ++i)
        kinds.push_back(Panel()->m_kindList->itemData(i).toInt());
    // The order is that of the list, not of the numbers: kind 10 comes before kind 7.
    EXPECT_EQ(kinds, (std::vector<int>{ 0, 1, 2, 3, 4, 5, 10, 7, 11 }));

    // The prompt takes 20 characters at most.
    EXPECT_EQ(Control<QLineEdit>(1072)->maxLength(), 20);

    // A combination takes no prompt.
    messages.Clear();
    g_VariableList.CreateVariable(kTypeCombination, QStringLiteral("Joined"));
    // Given on purpose, since an empty prompt could not show that choosing the combination clears
    // it.
    first->m_prompt = QStringLiteral("Type it");
    Show(first);
    ChooseKind(kSourceCombination);
    EXPECT_TRUE(messages.Empty());
    EXPECT_EQ(first->m_sourceKind, kSourceCombination);
    EXPECT_EQ(first->m_sourceName, "Joined");
    EXPECT_TRUE(first->m_prompt.isEmpty());
    EXPECT_TRUE(Control<QLineEdit>(1072)->text().isEmpty());

    // A date and time writes its current value into the data.
    SetClockSource([] { return qint64(1700000000); }); // 14 November 2023
    // Takes the place of the property dialog: it sets the format and returns true, as if the
    // operator had confirmed. The format turns the clock's value into 20231114, digits that Code
    // 39 can carry.
    CDateTime::SetPropertySheet([](QWidget*, CDateTime& v, const QString&) {
        v.m_format = QStringLiteral("%Y%m%d");
        return true;
    });
    CBarcode* dated = NewBarcode(kSymCode39, QStringLiteral("OLD"));
    dated->m_checkDigit = false;
    Show(dated);
    ChooseKind(kSourceDateTime);
    EXPECT_EQ(dated->m_sourceKind, kSourceDateTime);
    EXPECT_EQ(dated->m_designValue, "20231114");
    EXPECT_EQ(Control<QLineEdit>(1049)->text(), "20231114");
    EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(*dated)), "20231114");
}

TEST_F(BarcodeFormTest, ChangeButtonSendsTheCommandAndNameRekeys)
{
    CSignData document;
    InstallDesignForms();
    auto frame = std::make_unique<CMainFrame>(&document);
    frame->show();
    frame->GetDesignView()->OnInitialUpdate();
    int sent = 0;
    // The counting handler takes the command, so no symbology chooser opens and blocks the test.
    frame->SetCommandHandler(32909, [&] { ++sent; });
    CBarcode* barcode = NewBarcode(kSymCode39, QStringLiteral("AB"), kSourceKeyboard);
    // A barcode with a keyboard source has a node in the graph once it is rebuilt. The lookup
    // after the renaming needs that node.
    ASSERT_TRUE(g_DataTree.Rebuild());
    ASSERT_TRUE(frame->ShowElementView(barcode));
    auto* form = qobject_cast<CBarcodeView*>(frame->GetRightPane());
    ASSERT_NE(form, nullptr);
    form->findChild<QPushButton*>(QStringLiteral("1241"))->click();
    // The click only posts the command, so the event loop has to run before the count is looked
    // at.
    QCoreApplication::processEvents();
    EXPECT_EQ(sent, 1);

    auto* name = form->findChild<QLineEdit*>(QStringLiteral("1050"));
    name->setFocus();
    name->selectAll();
    // The name is applied while typing, with no Enter: the element list must find the barcode
    // under the new name and the graph must still know it.
    QTest::keyClicks(name, QStringLiteral("Serial"));
    EXPECT_EQ(barcode->m_name, "Serial");
    ASSERT_NE(g_DataTree.FindElementNode(barcode), nullptr);
    EXPECT_EQ(g_ElementList.FindByName(QStringLiteral("Serial")), barcode);
    // Enter and Esc leave the form in place.
    QTest::keyClick(name, Qt::Key_Return);
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(frame->GetRightPane(), form);
    EXPECT_TRUE(form->isVisible());

    frame.reset();
    // The factory for the right pane is global, so it is dropped once the frame that used it is
    // gone.
    SetRightPaneFactory(nullptr);
}

TEST_F(BarcodeFormTest, OneUndoTakesBackBothPages)
{
    CSignData document;
    InstallDesignForms();
    auto frame = std::make_unique<CMainFrame>(&document);
    frame->resize(1000, 700);
    frame->show();
    frame->activateWindow();
    // The fields take their edits through the keyboard focus, which needs an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    frame->GetDesignView()->OnInitialUpdate();
    CBarcode* barcode = NewBarcode(kSymCode39, QStringLiteral("BEFORE"));
    barcode->m_checkDigit = false;
    barcode->m_barHeight = 100;
    // The starting state has to be complete before the form opens, because it is the state that
    // Undo must bring back.
    barcode->ApplyProperties();

    ASSERT_TRUE(frame->ShowElementView(barcode));
    auto* form = qobject_cast<CBarcodeView*>(frame->GetRightPane());
    ASSERT_NE(form, nullptr);
    // The fixture's Type looks in m_form, which is empty here; this one searches the form that the
    // frame holds.
    auto type = [&](int id, const QString& text) {
        auto* edit = form->findChild<QLineEdit*>(QString::number(id));
        EnterText(edit, text);
    };
    type(1002, QStringLiteral("25"));
    type(1049, QStringLiteral("AFTER"));
    form->Tab()->setCurrentIndex(1);
    type(1007, QStringLiteral("30"));
    form->findChild<QCheckBox*>(QStringLiteral("1201"))->click();
    EXPECT_EQ(barcode->m_designValue, "AFTER");
    EXPECT_EQ(barcode->m_barOrigin.x(), 250);
    EXPECT_EQ(barcode->m_barHeight, 300);
    EXPECT_TRUE(barcode->m_checkDigit);

    ASSERT_TRUE(g_UndoCtrl.Undo(frame->GetDesignView()));
    // The element is fetched from the list again, since Undo may have put another object in place
    // of the one that was edited.
    auto* undone = dynamic_cast<CBarcode*>(g_ElementList.GetAt(0));
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(undone->m_designValue, "BEFORE");
    EXPECT_EQ(undone->m_barOrigin, QPoint(100, 100));
    EXPECT_EQ(undone->m_barHeight, 100);
    EXPECT_FALSE(undone->m_checkDigit);
    EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(*undone)), "BEFORE");
    // Nothing is left to undo: the four edits on the two pages made a single step.
    EXPECT_FALSE(g_UndoCtrl.Undo(frame->GetDesignView()));

    frame.reset();
    SetRightPaneFactory(nullptr);
}

TEST_F(BarcodeFormTest, DatabaseFieldBecomesThePrompt)
{
    if (!DbBackendsAvailable())
        GTEST_SKIP() << "no SQLite back end";
    QTemporaryDir dir;
    // One table with the columns Art and Qty. Choosing the database source takes the first column,
    // Art, as the field.
    ASSERT_TRUE(OpenTextTable(dir, "Art,Qty\nA-1,3\n"));

    CBarcode* barcode = NewBarcode(kSymCode39, QStringLiteral("A1"), kSourceKeyboard);
    barcode->m_prompt = QStringLiteral("Article number");
    Show(barcode);
    ChooseKind(kSourceDatabase);
    EXPECT_EQ(barcode->m_sourceKind, kSourceDatabase);
    EXPECT_EQ(barcode->m_sourceName, "Art");
    EXPECT_EQ(barcode->m_prompt, "Art");
    EXPECT_EQ(Control<QLineEdit>(1072)->text(), "Art");
    // The link is global and the table lies in the temporary directory, so it is closed before the
    // directory is removed at the end of the test.
    g_DatabaseLink.Close();
}

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/MainFrame.h"
#include "database/DatabaseLink.h"
#include "design/ArcTextView.h"
#include "design/DataSourcePanel.h"
#include "design/DesignView.h"
#include "design/Tab.h"
#include "design/TextView.h"
#include "design/core/GuideCtrl.h"
#include "model/ArcText.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "model/UndoCtrl.h"
#include "platform/Clock.h"
#include "platform/DbConnection.h"
#include "platform/StringTable.h"
#include "tests/common/TestSupport.h"
#include "tests/design/DesignTestSupport.h"
#include "variables/DataTree.h"
#include "variables/DateTime.h"
#include "variables/IncNumber.h"
#include "variables/MacroScript.h"
#include "variables/OptionList.h"
#include "variables/ScriptStore.h"
#include "variables/VariableList.h"
#include "variables/ui/VariableSheet.h"

namespace
{
class TextFormTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetLabelState(); }
    void TearDown() override
    {
        m_form.reset();
        CIncNumber::SetPropertySheet({});
        CDateTime::SetPropertySheet({});
        CMacroScript::SetPropertySheet({});
        SetClockSource({});
        ResetLabelState();
    }

    static CText* NewText(const QString& name, int kind = kSourceFixed, const QString& source = QString())
    {
        auto* text = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
        text->m_name = name;
        text->m_sourceKind = kind;
        text->m_sourceName = source;
        text->m_origin = QPoint(100, 100);
        text->ApplyProperties();
        return text;
    }
    CTextView* Show(CText* text) { return ReopenForm<CTextView>(m_form, text); }
    CDataSourcePanel* Panel() const { return m_form->Page1()->Panel(); }
    template <class W = QWidget> W* Control(int id) const { return m_form->findChild<W*>(QString::number(id)); }
    // The operator picks the kind in the list.
    void ChooseKind(int kind) { ChooseSourceKind(Panel(), kind); }
    void Click(int id) { Control<QAbstractButton>(id)->click(); }
    // The operator types over the field and presses Enter.
    void Type(int id, const QString& text)
    {
        auto* edit = Control<QLineEdit>(id);
        EnterText(edit, text);
    }
    void ShowPage(int index) { m_form->Tab()->setCurrentIndex(index); }
    void Activate(int id, int index)
    {
        auto* combo = Control<QComboBox>(id);
        ChooseEntry(combo, index);
    }

    std::unique_ptr<CTextView> m_form;
};

// A finished or cancelled new-variable wizard that counts its runs.
struct FakeWizard {
    int runs = 0;
    bool finish = true;
    QString prompt;
};
}

TEST_F(TextFormTest, PanelStateFollowsTheKind)
{
    g_VariableList.CreateVariable(kTypeOptionList, QStringLiteral("Other"));
    struct Case {
        int kind;
        bool source, database, edit, make, prompt, promptEditable, first, required, designValue;
    };
    const Case cases[] = {
        { kSourceFixed, false, false, false, false, false, true, false, false, false },
        { kSourceKeyboard, false, false, false, false, true, true, true, true, true },
        { kSourceDatabase, true, true, false, false, true, true, true, false, false },
        { kSourceOptionList, true, false, true, true, true, false, true, false, false },
        { kSourceIncNumber, true, false, true, true, true, false, true, false, false },
        { kSourceCalculation, true, false, true, true, true, false, true, false, false },
        { kSourceMacroScript, true, false, true, true, true, false, true, false, false },
        { kSourceElement, true, false, false, false, true, false, true, false, false },
    };
    for (const Case& c : cases) {
        CText* text = NewText(QStringLiteral("T%1").arg(c.kind), c.kind);
        text->m_required = false;
        Show(text);
        CDataSourcePanel* p = Panel();
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(p->SelectedKind(), c.kind);
        EXPECT_EQ(p->m_sourceList->isEnabled(), c.source);
        EXPECT_EQ(p->m_sourceCaption->isEnabled(), c.source);
        EXPECT_EQ(p->m_sourceCaption->text(), LoadResString(c.kind == kSourceDatabase ? 63079 : 63078));
        EXPECT_EQ(!p->m_databaseCheck->isHidden(), c.database);
        EXPECT_EQ(!p->m_editButton->isHidden(), c.edit);
        EXPECT_EQ(!p->m_newButton->isHidden(), c.make);
        EXPECT_EQ(p->m_promptEdit->isEnabled(), c.prompt);
        EXPECT_EQ(!p->m_promptEdit->isReadOnly(), c.promptEditable);
        EXPECT_EQ(p->m_firstLabelCheck->isEnabled(), c.first);
        EXPECT_EQ(p->m_requiredCheck->isEnabled(), c.required);
        EXPECT_EQ(p->m_designValueCheck->isEnabled(), c.designValue);
    }

    // A variable named like the element is its own: nothing to make.
    g_VariableList.CreateVariable(kTypeOptionList, QStringLiteral("mine"));
    Show(NewText(QStringLiteral("Mine"), kSourceOptionList, QStringLiteral("mine")));
    EXPECT_TRUE(Panel()->m_newButton->isHidden());
    EXPECT_EQ(Panel()->m_sourceList->count(), 2);
}

TEST_F(TextFormTest, CancelledWizardReturnsToThePreviousKind)
{
    FakeWizard wizard;
    wizard.finish = false;
    CIncNumber::SetPropertySheet([&](QWidget*, CIncNumber&, const QString& title) {
        EXPECT_TRUE(title.isEmpty());
        ++wizard.runs;
        return wizard.finish;
    });
    CText* text = NewText(QStringLiteral("Lot"), kSourceKeyboard);
    text->m_prompt = QStringLiteral("Lot number");
    text->m_required = true;
    Show(text);

    ChooseKind(kSourceIncNumber);
    EXPECT_EQ(wizard.runs, 1);
    EXPECT_EQ(Panel()->SelectedKind(), kSourceKeyboard);
    EXPECT_EQ(text->m_sourceKind, kSourceKeyboard);
    EXPECT_EQ(text->m_prompt, "Lot number");
    EXPECT_TRUE(text->m_required);
    EXPECT_FALSE(text->m_firstLabelOnly);
    EXPECT_EQ(g_VariableList.GetCount(), 0);
    EXPECT_EQ(Panel()->m_promptEdit->text(), "Lot number");
}

TEST_F(TextFormTest, IncrementingNumberTicksFirstLabelOnlyAndAddsBatchQuantity)
{
    FakeWizard wizard;
    CIncNumber::SetPropertySheet([&](QWidget*, CIncNumber& v, const QString&) {
        ++wizard.runs;
        v.SetPrompt(QStringLiteral("Start"));
        return true;
    });
    CText* text = NewText(QStringLiteral("Serial"));
    Show(text);

    ChooseKind(kSourceIncNumber);
    EXPECT_EQ(wizard.runs, 1);
    CVariable* counter = g_VariableList.FindVariable(kTypeIncNumber, QStringLiteral("Serial"));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(text->m_sourceKind, kSourceIncNumber);
    EXPECT_EQ(text->m_sourceName, "Serial");
    EXPECT_EQ(text->m_prompt, "Start");
    EXPECT_TRUE(text->m_firstLabelOnly);
    EXPECT_TRUE(Panel()->m_firstLabelCheck->isChecked());
    EXPECT_TRUE(Panel()->m_newButton->isHidden());
    EXPECT_NE(g_VariableList.FindVariable(kTypeInternal, QStringLiteral("BATCHQTY")), nullptr);
    EXPECT_NE(g_DataTree.FindElementNode(text), nullptr);

    ChooseKind(kSourceFixed);
    EXPECT_FALSE(text->m_firstLabelOnly);
    EXPECT_FALSE(Panel()->m_firstLabelCheck->isChecked());
    EXPECT_EQ(g_DataTree.FindElementNode(text), nullptr);

    // Back to the label's counter: no second wizard, no second BATCHQTY.
    ChooseKind(kSourceIncNumber);
    EXPECT_EQ(wizard.runs, 1);
    EXPECT_TRUE(text->m_firstLabelOnly);
    EXPECT_EQ(g_VariableList.CountByType(kTypeInternal), 1);
    EXPECT_EQ(g_VariableList.CountByType(kTypeIncNumber), 1);
}

TEST_F(TextFormTest, DateAndTimeAlwaysMakesANewVariableAndWritesItsValue)
{
    SetClockSource([] { return qint64(1700000000); }); // 14 November 2023
    FakeWizard wizard;
    CDateTime::SetPropertySheet([&](QWidget*, CDateTime& v, const QString&) {
        ++wizard.runs;
        v.m_format = QStringLiteral("%Y");
        return true;
    });
    g_VariableList.CreateVariable(kTypeDateTime, QStringLiteral("Packed"));
    CText* text = NewText(QStringLiteral("Date"));
    Show(text);

    ChooseKind(kSourceDateTime);
    EXPECT_EQ(wizard.runs, 1);
    EXPECT_EQ(g_VariableList.CountByType(kTypeDateTime), 2);
    EXPECT_EQ(text->m_sourceName, "Date");
    EXPECT_EQ(Panel()->m_sourceList->count(), 2);
    EXPECT_EQ(text->m_designText, "2023");
    EXPECT_EQ(m_form->Page1()->m_textEdit->toPlainText(), "2023");

    // Again from another kind: a second new one, under a name of its own.
    ChooseKind(kSourceKeyboard);
    ChooseKind(kSourceDateTime);
    EXPECT_EQ(wizard.runs, 2);
    EXPECT_EQ(g_VariableList.CountByType(kTypeDateTime), 3);
    EXPECT_EQ(text->m_sourceName, "Date2");
    EXPECT_NE(g_DataTree.FindVariableNode(g_VariableList.FindVariable(kTypeDateTime, QStringLiteral("Date2"))), nullptr);
}

TEST_F(TextFormTest, RequiredUnticksAndDisablesDesignValue)
{
    CText* text = NewText(QStringLiteral("Entry"), kSourceKeyboard);
    text->m_designValueAsDefault = true;
    Show(text);
    EXPECT_TRUE(Control<QCheckBox>(1265)->isChecked());

    Click(1263);
    EXPECT_TRUE(text->m_required);
    EXPECT_FALSE(text->m_designValueAsDefault);
    EXPECT_FALSE(Control<QCheckBox>(1265)->isChecked());
    EXPECT_FALSE(Control(1265)->isEnabled());

    Click(1263);
    EXPECT_FALSE(text->m_required);
    EXPECT_TRUE(Control(1265)->isEnabled());
    Click(1265);
    EXPECT_TRUE(text->m_designValueAsDefault);
    Click(1259);
    EXPECT_TRUE(text->m_firstLabelOnly);
}

TEST_F(TextFormTest, LeavingAScriptDeletesItsVariableOnlyWithItsLastUser)
{
    g_ScriptStore.SetAt(QStringLiteral("Stamp"), QStringLiteral("RETURN \"x\""));
    CText* first = NewText(QStringLiteral("First"), kSourceMacroScript, QStringLiteral("Stamp"));
    CText* second = NewText(QStringLiteral("Second"), kSourceMacroScript, QStringLiteral("Stamp"));
    ASSERT_TRUE(g_VariableList.AddVariable(new CMacroScript(QStringLiteral("Stamp"))));
    ASSERT_TRUE(g_DataTree.Rebuild());

    Show(first);
    EXPECT_EQ(Panel()->m_sourceList->currentText(), "Stamp");
    ChooseKind(kSourceKeyboard);
    EXPECT_EQ(first->m_sourceKind, kSourceKeyboard);
    EXPECT_NE(g_VariableList.FindVariable(kTypeMacroScript, QStringLiteral("Stamp")), nullptr);

    Show(second);
    ChooseKind(kSourceFixed);
    EXPECT_EQ(g_VariableList.FindVariable(kTypeMacroScript, QStringLiteral("Stamp")), nullptr);
    EXPECT_EQ(g_DataTree.GetCount(), 1); // the first text's node

    // Choosing the script again makes its variable anew, linked.
    ChooseKind(kSourceMacroScript);
    CVariable* script = g_VariableList.FindVariable(kTypeMacroScript, QStringLiteral("Stamp"));
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(g_DataTree.IsOnlyUsedBy(script, second));
    EXPECT_TRUE(second->m_prompt.isEmpty());
}

TEST_F(TextFormTest, RefusedChoicesKeepTheElementAsItWas)
{
    CText* source = NewText(QStringLiteral("A"), kSourceKeyboard);
    CText* user = NewText(QStringLiteral("B"), kSourceElement, QStringLiteral("A"));
    ASSERT_TRUE(g_DataTree.Rebuild());
    MessageRecorder messages;
    Show(source);

    // A from B, which takes its value from A: a circle.
    ChooseKind(kSourceElement);
    EXPECT_EQ(messages.Ids(), std::vector<int>{ 63087 });
    EXPECT_EQ(source->m_sourceKind, kSourceKeyboard);
    EXPECT_TRUE(source->m_sourceName.isEmpty());
    EXPECT_EQ(Panel()->SelectedKind(), kSourceKeyboard);

    // Fixed text for the source of B.
    messages.Clear();
    ChooseKind(kSourceFixed);
    EXPECT_EQ(messages.Ids(), std::vector<int>{ 63083 });
    EXPECT_EQ(source->m_sourceKind, kSourceKeyboard);
    EXPECT_EQ(Panel()->SelectedKind(), kSourceKeyboard);
    ASSERT_NE(g_DataTree.FindElementNode(source), nullptr);
    EXPECT_TRUE(g_DataTree.FindElementNode(source)->HasDescendant(g_DataTree.FindElementNode(user)));

    // B is offered no source but the others.
    messages.Clear();
    Show(user);
    auto* list = Panel()->m_sourceList;
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentText(), "A");

    // Database fields without the engine, or beside an element store.
    struct Case {
        bool engine;
        int mode;
        int message;
    };
    for (const Case c : { Case { false, -1, 63080 }, Case { true, 1, 63081 } }) {
        messages.Clear();
        g_DatabaseLink.m_jet = c.engine;
        g_DatabaseLink.m_mode = c.mode;
        ChooseKind(kSourceDatabase);
        EXPECT_EQ(messages.Ids(), std::vector<int>{ c.message });
        EXPECT_EQ(Panel()->SelectedKind(), kSourceElement);
        EXPECT_EQ(user->m_sourceKind, kSourceElement);
    }
    g_DatabaseLink.m_jet = DbBackendsAvailable();
    g_DatabaseLink.m_mode = -1;

    // Without an open source the wizard asks for one and a field; cancelled,
    // nothing changes.
    int wizardRuns = 0;
    SetDataSourceWizard([&](QWidget*, CDatabaseLink& link, bool askField, QString& field) {
        ++wizardRuns;
        EXPECT_EQ(&link, &g_DatabaseLink);
        EXPECT_TRUE(askField);
        EXPECT_EQ(field, "A");
        return false;
    });
    messages.Clear();
    ChooseKind(kSourceDatabase);
    SetDataSourceWizard({});
    EXPECT_EQ(wizardRuns, g_DatabaseLink.m_jet ? 1 : 0);
    EXPECT_EQ(Panel()->SelectedKind(), kSourceElement);
    EXPECT_EQ(user->m_sourceKind, kSourceElement);
    EXPECT_EQ(user->m_sourceName, "A");

    // Editing without a chosen source.
    messages.Clear();
    list->setCurrentIndex(-1);
    Panel()->EditSource();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Please select a source name.");
}

TEST_F(TextFormTest, AnotherElementNeedsOneWithADataSource)
{
    MessageRecorder messages;
    CText* text = NewText(QStringLiteral("Only"));
    Show(text);
    ChooseKind(kSourceElement);
    EXPECT_EQ(messages.Ids(), std::vector<int>{ 63082 });
    EXPECT_EQ(text->m_sourceKind, kSourceFixed);
    EXPECT_EQ(Panel()->SelectedKind(), kSourceFixed);

    // Its own data source does not count.
    text->m_sourceKind = kSourceKeyboard;
    Show(text);
    ChooseKind(kSourceElement);
    EXPECT_EQ(messages.Ids(), (std::vector<int>{ 63082, 63082 }));
    EXPECT_EQ(text->m_sourceKind, kSourceKeyboard);
    text->m_sourceKind = kSourceFixed;
    Show(text);

    // With one, its prompt comes along.
    CText* other = NewText(QStringLiteral("Weight"), kSourceKeyboard);
    other->m_prompt = QStringLiteral("Weigh the box");
    messages.Clear();
    ChooseKind(kSourceElement);
    EXPECT_TRUE(messages.Empty());
    EXPECT_EQ(text->m_sourceKind, kSourceElement);
    EXPECT_EQ(text->m_sourceName, "Weight");
    EXPECT_EQ(text->m_prompt, "Weigh the box");
}

TEST_F(TextFormTest, RenamingAKeyboardTextRenamesItsElementStoreColumn)
{
    if (!DbBackendsAvailable())
        GTEST_SKIP() << "no SQLite back end";
    QTemporaryDir dir;
    tagPAPERINFO stock = CPaper::BuiltInStock();
    g_Paper.Add(stock);
    g_Paper.Select(stock.name);
    CSignData document;
    document.OnNewDocument();
    CText* text = NewText(QStringLiteral("Name"), kSourceKeyboard);
    ASSERT_TRUE(g_DataTree.Rebuild());
    ASSERT_TRUE(document.DoSave(dir.filePath(QStringLiteral("A.labz"))));
    ASSERT_TRUE(g_DatabaseLink.OpenElementStore(document, QString()));
    ASSERT_TRUE(g_DatabaseLink.TableHasColumn(QStringLiteral("Name")));

    Show(text);
    Type(1050, QStringLiteral("Title"));
    EXPECT_EQ(text->m_name, "Title");
    EXPECT_TRUE(g_DatabaseLink.TableHasColumn(QStringLiteral("Title")));
    EXPECT_FALSE(g_DatabaseLink.TableHasColumn(QStringLiteral("Name")));
    EXPECT_NE(g_DataTree.FindElementNode(text), nullptr);
    g_DatabaseLink.Close();
}

// A keyboard text's prompt that is still its name, as a new text's is,
// follows a rename keystroke by keystroke, so that the print pane asks for
// the value by the new name; a prompt of the designer's own stays.
TEST_F(TextFormTest, APromptThatIsTheNameFollowsARename)
{
    const struct {
        const char* prompt;
        const char* after;
    } cases[] = { { "Text1", "Weight" }, { "Weight in kg", "Weight in kg" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompt);
        g_ElementList.DeleteAll();
        CText* text = NewText(QStringLiteral("Text1"), kSourceKeyboard);
        text->m_prompt = QLatin1String(c.prompt);
        Show(text);
        ASSERT_EQ(Panel()->m_promptEdit->text(), QLatin1String(c.prompt));
        Type(1050, QStringLiteral("Weight"));
        EXPECT_EQ(text->m_name, "Weight");
        EXPECT_EQ(text->GetPrompt(), QLatin1String(c.after));
        EXPECT_EQ(Panel()->m_promptEdit->text(), QLatin1String(c.after));
    }
}

TEST_F(TextFormTest, TextPageAppliesPositionAndText)
{
    CText* text = NewText(QStringLiteral("Label"));
    text->m_designText = QStringLiteral("one\ntwo");
    text->ApplyProperties();
    Show(text);
    auto* edit = m_form->Page1()->m_textEdit;
    EXPECT_EQ(NormalizeLineBreaks(edit->toPlainText()), "one\ntwo");
    EXPECT_EQ(edit->blockCount(), 2);
    EXPECT_EQ(Control<QLineEdit>(1002)->text(), "10.0");

    Type(1002, QStringLiteral(".5"));
    EXPECT_EQ(Control<QLineEdit>(1002)->text(), "0.5");
    EXPECT_EQ(Control<QLineEdit>(1002)->cursorPosition(), 3);
    EXPECT_EQ(text->m_origin, QPoint(5, 100));

    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, QStringLiteral("three"));
    EXPECT_EQ(text->m_designText, "one\ntwo\nthree");
    EXPECT_EQ(text->m_length, 15);
    EXPECT_FALSE(Control(32942)->isEnabled());

    // Printer fonts: the font becomes one, the style controls go, the font
    // tool shows but never works.
    Click(1555);
    EXPECT_TRUE(text->m_font.IsPrinterFont());
    EXPECT_TRUE(Control(1039)->isHidden());
    EXPECT_FALSE(Control(32942)->isHidden());
    EXPECT_FALSE(Control(32942)->isEnabled());
    auto* faces = Control<QListWidget>(1164);
    ASSERT_GT(faces->count(), 1);
    faces->setCurrentRow(faces->currentRow() == 0 ? 1 : 0);
    EXPECT_EQ(text->m_font.m_printerFont->name, faces->currentItem()->text());
    Click(1556);
    EXPECT_FALSE(text->m_font.IsPrinterFont());
    EXPECT_FALSE(Control(1039)->isHidden());
}

// Tab leaves the text box for the next field, as in every other form; Ctrl+Tab
// puts nothing into the text either. Enter still makes a new line.
TEST_F(TextFormTest, TabLeavesTheTextBoxAndPutsNoTabIntoTheText)
{
    CText* text = NewText(QStringLiteral("Label"));
    Show(text);
    auto* arc = static_cast<CArcText*>(g_ElementList.CreateElement(QStringLiteral("CArcText")));
    std::unique_ptr<CArcTextView> arcForm;
    ReopenForm<CArcTextView>(arcForm, arc);
    for (QPlainTextEdit* edit : { m_form->Page1()->m_textEdit, arcForm->m_textEdit }) {
        SCOPED_TRACE(edit->window()->metaObject()->className());
        edit->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(edit->window()));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("ab"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, QStringLiteral("cd"));
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(NormalizeLineBreaks(edit->toPlainText()), "ab\ncd");
        EXPECT_FALSE(edit->hasFocus()) << "Tab went on to the next field";
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(NormalizeLineBreaks(edit->toPlainText()), "ab\ncd");
    }
    EXPECT_EQ(text->m_designText, "ab\ncd");
}

// The canvas shows a text in the face it prints with as soon as the font
// changes, also when the font turns into a printer font.
TEST_F(TextFormTest, EveryFontChangeRedrawsTheTextOnTheCanvas)
{
    CSignData document;
    InstallDesignForms();
    auto frame = ShowFrame(document, 1000, 700);
    CText* text = NewText(QStringLiteral("Face"));
    text->m_designText = QStringLiteral("Hamburg 1234 WMW");
    text->m_font.SetHeight(text->m_font.PointsToHeight(28), true);
    text->ApplyProperties();
    ASSERT_TRUE(frame->ShowElementView(text));
    auto* form = qobject_cast<CTextView*>(frame->GetRightPane());
    ASSERT_NE(form, nullptr);
    QWidget* canvas = frame->GetDesignView()->viewport();
    const auto picture = [canvas] {
        QCoreApplication::processEvents();
        return canvas->grab().toImage();
    };
    QImage shown = picture();
    const auto expectRedrawn = [&](const char* what) {
        const QImage now = picture();
        EXPECT_NE(now, shown) << what;
        EXPECT_EQ(text->m_font.m_logFont.lfFaceName,
            text->m_font.IsPrinterFont() ? text->m_font.m_printerFont->screenFont.lfFaceName
                                         : text->m_font.m_logFont.lfFaceName)
            << what;
        shown = now;
    };
    form->findChild<QAbstractButton*>(QStringLiteral("1555"))->click();
    ASSERT_TRUE(text->m_font.IsPrinterFont());
    expectRedrawn("printer fonts");
    auto* faces = form->findChild<QListWidget*>(QStringLiteral("1164"));
    ASSERT_GT(faces->count(), 1);
    faces->setCurrentRow(faces->currentRow() == 0 ? 1 : 0);
    expectRedrawn("another printer font");
    form->findChild<QAbstractButton*>(QStringLiteral("1556"))->click();
    ASSERT_FALSE(text->m_font.IsPrinterFont());
    expectRedrawn("system fonts");
    frame.reset();
    SetRightPaneFactory(nullptr);
}

TEST_F(TextFormTest, AutomaticBoxDisablesTheSizeCombo)
{
    CText* text = NewText(QStringLiteral("Boxed"));
    text->m_fixedBox = true;
    text->m_box = CRect(100, 100, 600, 300);
    text->m_fixedSize = false;
    text->ApplyProperties();
    Show(text);
    EXPECT_FALSE(Control(1040)->isEnabled());

    // Keeping the font size gives the size back to the first page.
    text->m_fixedSize = true;
    ShowPage(1);
    ShowPage(0);
    EXPECT_TRUE(Control(1040)->isEnabled());
}

TEST_F(TextFormTest, SpacingConvertsBetweenPercentAndLinesPerInch)
{
    CText* text = NewText(QStringLiteral("Lines"));
    text->m_designText = QStringLiteral("a\nb");
    text->m_lineSpacingMode = 1;
    text->m_lineSpacing = 120;
    text->ApplyProperties();
    text->m_font.m_textMetric.tmHeight = 50;
    text->m_font.m_textMetric.tmExternalLeading = 0;
    Show(text);
    ShowPage(1);
    auto* spacing = Control<QSpinBox>(1104);
    EXPECT_EQ(spacing->value(), 120);
    EXPECT_TRUE(Control(1387)->isEnabled());

    text->m_font.m_textMetric.tmHeight = 50;
    Activate(1387, 2);
    EXPECT_EQ(spacing->value(), 4);
    EXPECT_EQ(text->m_lineSpacingMode, 2);
    EXPECT_EQ(text->m_lineSpacing, 4);
    EXPECT_EQ(Control<QLabel>(1388)->text(), "lpi");

    text->m_font.m_textMetric.tmHeight = 50;
    text->m_font.m_textMetric.tmExternalLeading = 0;
    Activate(1387, 1);
    EXPECT_EQ(text->m_lineSpacing, 127);
    Activate(1387, 0);
    EXPECT_EQ(text->m_lineSpacing, 100);
    EXPECT_FALSE(spacing->isEnabled());
}

TEST_F(TextFormTest, NumberFormatsSetTheirPresets)
{
    CText* text = NewText(QStringLiteral("Price"), kSourceKeyboard);
    text->m_prefix = QStringLiteral("EUR ");
    Show(text);
    ShowPage(1);

    Activate(1162, 1);
    EXPECT_EQ(text->m_numberFormat, 1);
    EXPECT_EQ(text->m_decimals, 2);
    EXPECT_EQ(text->m_unitSymbol, QLocale::system().currencySymbol(QLocale::CurrencySymbol));
    EXPECT_TRUE(text->m_prefix.isEmpty());
    EXPECT_EQ(text->m_charFilter, 5);
    EXPECT_EQ(text->m_maxLines, 1);
    EXPECT_TRUE(Control<QCheckBox>(1209)->isChecked());
    EXPECT_FALSE(Control(1214)->isEnabled());
    EXPECT_TRUE(Control(1053)->isEnabled());

    // Currency with a smaller unit, then 0 decimals: the smaller unit goes.
    Type(1053, QStringLiteral("c"));
    Click(1648);
    EXPECT_EQ(text->m_minorUnitSymbol, "c");
    EXPECT_TRUE(text->m_useMinorUnit);
    Control<QSpinBox>(1646)->setValue(0);
    EXPECT_EQ(text->m_decimals, 0);
    EXPECT_TRUE(text->m_minorUnitSymbol.isEmpty());
    EXPECT_FALSE(text->m_useMinorUnit);
    EXPECT_TRUE(Control<QLineEdit>(1053)->text().isEmpty());
    EXPECT_FALSE(Control<QCheckBox>(1648)->isChecked());
    EXPECT_FALSE(Control(1053)->isEnabled());
    EXPECT_FALSE(Control(1648)->isEnabled());

    Activate(1162, 2);
    EXPECT_EQ(text->m_unitSymbol, "Kg");
    EXPECT_EQ(text->m_minorUnitSymbol, "g");
    EXPECT_EQ(text->m_decimals, 3);
    EXPECT_TRUE(Control(1053)->isEnabled());

    Activate(1162, 3);
    EXPECT_EQ(text->m_unitSymbol, "lb");
    EXPECT_EQ(text->m_decimals, 3);
    EXPECT_FALSE(Control(1053)->isEnabled());

    // Fixed text takes no number format.
    text->m_sourceKind = kSourceFixed;
    ShowPage(0);
    ShowPage(1);
    EXPECT_EQ(text->m_numberFormat, 0);
    EXPECT_FALSE(Control(1162)->isEnabled());
}

TEST_F(TextFormTest, IngredientTransformOffersTheIngredientFont)
{
    CText* text = NewText(QStringLiteral("Ingredients"), kSourceKeyboard);
    Show(text);
    ShowPage(1);
    EXPECT_TRUE(Control(1212)->isHidden());
    const LOGFONT before = text->m_font.m_logFont;
    {
        MessageRecorder messages;
        messages.Answer(IDNO);
        Activate(1078, 5);
        EXPECT_EQ(messages.Ids(), std::vector<int>{ 63446 });
        EXPECT_TRUE(messages.Messages()[0].text.contains(LoadResString(63447)));
        EXPECT_EQ(text->m_font.m_logFont, before);
        EXPECT_EQ(text->m_textTransform, 5);
        EXPECT_FALSE(Control(1212)->isHidden());
    }
    Activate(1078, 0);
    {
        MessageRecorder messages;
        messages.Answer(IDYES);
        Activate(1078, 5);
        EXPECT_EQ(text->m_font.m_logFont.lfFaceName, "Quorvane Ingred EV");
        EXPECT_EQ(text->m_font.m_logFont.lfHeight, 47);
    }
    // Leaving ingredient text gives the preferences' text font back.
    Activate(1078, 1);
    EXPECT_NE(text->m_font.m_logFont.lfFaceName, "Quorvane Ingred EV");
    {
        text->SetFont(nullptr, [] {
            LOGFONT lf;
            lf.lfHeight = 47;
            lf.lfFaceName = QStringLiteral("Quorvane Ingred EV");
            return lf;
        }());
        MessageRecorder messages;
        Activate(1078, 5);
        EXPECT_EQ(messages.Ids(), std::vector<int>{ 63447 });
        EXPECT_EQ(text->m_font.m_logFont.lfFaceName, "Quorvane Ingred EV");
    }
}

TEST_F(TextFormTest, SizeRangeAndJustificationRules)
{
    CText* text = NewText(QStringLiteral("Range"));
    Show(text);
    ShowPage(1);

    // A horizontal justification turns the box on.
    EXPECT_FALSE(text->m_fixedBox);
    Activate(1079, 1);
    EXPECT_TRUE(text->m_fixedBox);
    EXPECT_TRUE(Control<QCheckBox>(1173)->isChecked());
    EXPECT_EQ(text->m_horzJustify, 1);
    EXPECT_TRUE(Control(1206)->isEnabled());

    // A smallest size typed above the largest is lowered to it.
    const int largest = text->m_maxHeight;
    auto* smallest = Control<QComboBox>(1206);
    EnterText(smallest->lineEdit(), QStringLiteral("400"));
    EXPECT_EQ(text->m_maxHeight, largest);
    EXPECT_EQ(text->m_minHeight, largest);
}

TEST_F(TextFormTest, OneUndoTakesBackBothPages)
{
    CSignData document;
    InstallDesignForms();
    auto frame = ShowFrame(document, 1000, 700);
    CText* text = NewText(QStringLiteral("Undone"));
    text->m_designText = QStringLiteral("before");
    text->m_horzJustify = 0;
    text->ApplyProperties();

    ASSERT_TRUE(frame->ShowElementView(text));
    auto* form = qobject_cast<CTextView*>(frame->GetRightPane());
    ASSERT_NE(form, nullptr);
    auto* x = form->findChild<QLineEdit*>(QStringLiteral("1002"));
    x->setFocus();
    x->selectAll();
    QTest::keyClicks(x, QStringLiteral("25"));
    QTest::keyClick(x, Qt::Key_Return);
    auto* edit = form->Page1()->m_textEdit;
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("after"));
    form->Tab()->setCurrentIndex(1);
    auto* justify = form->findChild<QComboBox*>(QStringLiteral("1079"));
    justify->setCurrentIndex(2);
    emit justify->activated(2);
    EXPECT_EQ(text->m_designText, "after");
    EXPECT_EQ(text->m_origin.x(), 250);
    EXPECT_TRUE(text->m_fixedBox);

    ASSERT_TRUE(g_UndoCtrl.Undo(frame->GetDesignView()));
    const auto* undone = dynamic_cast<CText*>(g_ElementList.GetAt(0));
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(undone->m_designText, "before");
    EXPECT_EQ(undone->m_origin, QPoint(100, 100));
    EXPECT_FALSE(undone->m_fixedBox);
    EXPECT_EQ(undone->m_horzJustify, 0);
    EXPECT_FALSE(g_UndoCtrl.Undo(frame->GetDesignView()));

    frame.reset();
    SetRightPaneFactory(nullptr);
}

TEST_F(TextFormTest, DatabaseFieldBecomesThePromptWhereTheFormSaysSo)
{
    if (!DbBackendsAvailable())
        GTEST_SKIP() << "no SQLite back end";
    QTemporaryDir dir;
    ASSERT_TRUE(OpenTextTable(dir, "Art,Qty\nA-1,3\nB-2,4\n"));

    CText* text = NewText(QStringLiteral("Article"), kSourceKeyboard);
    text->m_prompt = QStringLiteral("Article number");
    text->m_hideDatabaseLine = false;
    Show(text);
    ChooseKind(kSourceDatabase);
    EXPECT_EQ(text->m_sourceKind, kSourceDatabase);
    EXPECT_EQ(Panel()->m_sourceList->count(), 2);
    EXPECT_EQ(text->m_sourceName, "Art");
    EXPECT_EQ(text->m_prompt, "Art");
    EXPECT_TRUE(text->m_hideDatabaseLine);
    EXPECT_TRUE(Panel()->m_databaseCheck->isChecked());
    EXPECT_EQ(Panel()->m_sourceCaption->text(), LoadResString(63079));

    // Another field from the list; unticking 1091 lets the operator change the value.
    auto* list = Panel()->m_sourceList;
    list->setCurrentIndex(1);
    emit list->activated(1);
    EXPECT_EQ(text->m_sourceName, "Qty");
    EXPECT_EQ(text->m_prompt, "Qty");
    Click(1091);
    EXPECT_FALSE(text->m_hideDatabaseLine);

    // The symbol form's panel only shows the field's name.
    CText* other = NewText(QStringLiteral("Other"), kSourceKeyboard);
    other->m_prompt = QStringLiteral("Kept");
    CDataSourcePanel panel(DataSourcePanelOptions::SymbolForm());
    panel.SetElement(other);
    const int index = panel.m_kindList->findData(kSourceDatabase);
    panel.m_kindList->setCurrentIndex(index);
    panel.ChooseKind(index);
    EXPECT_EQ(other->m_sourceName, "Art");
    EXPECT_EQ(other->m_prompt, "Kept");
    EXPECT_EQ(panel.m_promptEdit->text(), "Art");
    g_DatabaseLink.Close();
}

TEST(DataSourcePanelOptionsTest, EachFormHasItsKindsAndParticulars)
{
    using Kinds = std::vector<std::pair<int, int>>;
    const Kinds symbol = { { 63084, 0 }, { 63085, 1 }, { 63086, 2 }, { 63121, 3 }, { 63122, 4 }, { 63123, 5 },
        { 63125, 7 }, { 63126, 11 } };
    const Kinds arc = { { 63084, 0 }, { 63085, 1 }, { 63086, 2 }, { 63121, 3 }, { 63122, 4 }, { 63123, 5 },
        { 63301, 8 }, { 63332, 10 }, { 63125, 7 }, { 63126, 11 } };
    const Kinds picture = { { 63084, 0 }, { 63175, 1 }, { 63086, 2 }, { 63121, 3 }, { 63122, 4 }, { 63123, 5 },
        { 63125, 7 }, { 63126, 11 } };
    const Kinds barcode = { { 63084, 0 }, { 63085, 1 }, { 63086, 2 }, { 63121, 3 }, { 63122, 4 }, { 63123, 5 },
        { 63332, 10 }, { 63125, 7 }, { 63126, 11 } };
    struct Case {
        const char* form;
        DataSourcePanelOptions options;
        Kinds kinds;
        int promptLength;
        bool promptFromField;
        bool renameStore;
    };
    const Case cases[] = {
        { "symbol", DataSourcePanelOptions::SymbolForm(), symbol, 0, false, true },
        { "arc text", DataSourcePanelOptions::ArcTextForm(), arc, 0, true, true },
        { "text", DataSourcePanelOptions::TextForm(), arc, 0, true, true },
        { "picture", DataSourcePanelOptions::PictureForm(), picture, 0, false, true },
        { "barcode", DataSourcePanelOptions::BarcodeForm(), barcode, 20, true, true },
        { "two-dimensional", DataSourcePanelOptions::TwoDimensionalForm(), barcode, 20, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(c.options.kinds, c.kinds);
        EXPECT_EQ(c.options.promptLength, c.promptLength);
        EXPECT_EQ(c.options.promptFromField, c.promptFromField);
        EXPECT_EQ(c.options.renameStoreOnKindChange, c.renameStore);
        for (const auto& [stringId, kind] : c.kinds)
            EXPECT_FALSE(LoadResString(stringId).isEmpty()) << stringId;
        CDataSourcePanel panel(c.options);
        EXPECT_EQ(panel.m_kindList->count(), int(c.kinds.size()));
        EXPECT_EQ(panel.m_promptEdit->maxLength(), c.promptLength ? c.promptLength : 32767);
        EXPECT_EQ(panel.IsVariableKind(kSourceCalculation), c.kinds == arc);
    }
}

// The script page driven offscreen on the real script store, script objects
// and dependency graph.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

#include "model/Text.h"
#include "platform/StringTable.h"
#include "tests/common/TestSupport.h"
#include "tests/variables/Probes.h"
#include "variables/MacroScript.h"
#include "variables/ScriptObject.h"
#include "variables/ScriptStore.h"
#include "variables/ui/ScriptPage.h"
#include "variables/ui/VariableSheet.h"

namespace {
// The tests share process-wide objects such as g_ScriptStore, g_VariableList, g_ElementList and
// g_DataTree, so the state is reset before and after each test. A script or element left behind
// would change the names, categories and counts that another test checks.
class ScriptPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLabelState();
        // The tests that call EditProperties() or RunWizard() need the real dialogs hooked up
        // first, since they look for an open CVariableSheet.
        InstallVariableDialogs();
    }
    void TearDown() override { ResetLabelState(); }
};

QStringList Lines(const QListWidget* list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// Sends real key events to the combo's line edit, because setText() would not emit textEdited as a
// user's typing does. The old name is cleared first, so the new one is not appended to it.
void TypeName(CScriptPage1& page, const QString& name)
{
    page.m_name->lineEdit()->clear();
    QTest::keyClicks(page.m_name->lineEdit(), name);
}

// Selecting everything first makes the first key replace the old source. The caret ends behind the
// typed text, which tests that insert afterwards rely on.
void TypeSource(CScriptPage1& page, const QString& source)
{
    page.m_source->selectAll();
    QTest::keyClicks(page.m_source, source);
}

// Chooses category, group and entry by their texts.
void Choose(CScriptPage1& page, const QString& category, const QString& group, const QString& entry)
{
    // ASSERT_FALSE returns from the lambda only. A text that is not found fails the test but
    // leaves that list's selection as it was, and Choose() goes on with the next list.
    const auto pick = [](QListWidget* list, const QString& text) {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        list->setCurrentItem(found.first());
    };
    // The order matters: choosing a category refills the groups, and choosing a group refills the
    // entries, so a later list holds the wanted text only after the earlier choice.
    pick(page.m_categories, category);
    pick(page.m_groups, group);
    // An empty entry leaves the entry list without a choice, for callers that go on to pick a row
    // by number.
    if (!entry.isEmpty())
        pick(page.m_entries, entry);
}

QString Selected(const CScriptPage1& page) { return page.m_source->textCursor().selectedText(); }
} // namespace

TEST_F(ScriptPageTest, StoreWaitsForNameAndSourceAndChecksTheName)
{
    // The stored "Price" serves twice: it is the one name offered in the combo, and later the name
    // that is already taken.
    g_ScriptStore.SetAt(QStringLiteral("Price"), QStringLiteral("RETURN \"1\""));
    CMacroScript variable;
    CScriptPage1 page(variable);
    EXPECT_TRUE(page.IsNewScript());
    EXPECT_FALSE(page.IsSaved());
    EXPECT_TRUE(page.m_name->isEnabled());
    EXPECT_EQ(page.m_name->count(), 1);
    // The combo offers the stored name but does not preselect it, so a new script starts without a
    // name.
    EXPECT_TRUE(page.m_name->currentText().isEmpty());
    for (QPushButton* b : {page.m_store, page.m_undo, page.m_check, page.m_insert})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    TypeName(page, QStringLiteral("Twice"));
    EXPECT_FALSE(page.m_store->isEnabled()) << "no source yet";
    TypeSource(page, QStringLiteral("RETURN Lot$ + Lot$"));
    EXPECT_TRUE(page.m_store->isEnabled());
    EXPECT_TRUE(page.m_undo->isEnabled());
    EXPECT_TRUE(page.m_check->isEnabled());
    // clear() emits no textEdited. Typing a blank and deleting it again brings the field to empty
    // through key events, the way a user would get there.
    page.m_name->lineEdit()->clear();
    QTest::keyClick(page.m_name->lineEdit(), Qt::Key_Space);
    QTest::keyClick(page.m_name->lineEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(page.m_store->isEnabled()) << "no name";

    struct Case {
        const char* name;
        // String id of the one message the refused name must raise.
        int message;
    };
    // Refused as malformed: a blank inside, a leading digit, a leading underscore and a hyphen.
    // "Price" is well formed but belongs to a stored script, hence its different message.
    // "Lot_Twice2" below shows that underscores and digits are accepted after the first letter.
    for (const Case& c : {Case{"Two words", 63150}, Case{"9Lives", 63150}, Case{"_x", 63150}, Case{"Price", 63148},
                          Case{"A-b", 63150}}) {
        TypeName(page, QLatin1String(c.name));
        // A new recorder for each case, so that Ids() holds the messages of this name alone.
        MessageRecorder messages;
        EXPECT_FALSE(page.Store()) << c.name;
        EXPECT_EQ(messages.Ids(), std::vector<int>{c.message}) << c.name;
        EXPECT_FALSE(page.IsSaved());
    }
    // None of the refused names has reached the store; the script put there at the start is still
    // alone.
    EXPECT_EQ(g_ScriptStore.GetNames(), QStringList{"Price"});

    // Blanks around the name go; the store, the variable and its inputs follow.
    TypeName(page, QStringLiteral("  Lot_Twice2 "));
    MessageRecorder messages;
    page.m_store->click();
    EXPECT_TRUE(messages.Empty());
    EXPECT_TRUE(page.IsSaved());
    EXPECT_FALSE(page.m_store->isEnabled());
    EXPECT_EQ(g_ScriptStore.Lookup(QStringLiteral("Lot_Twice2")), QStringLiteral("RETURN Lot$ + Lot$"));
    EXPECT_EQ(variable.GetScriptName(), QStringLiteral("Lot_Twice2"));
    // The source names Lot$ twice, yet there is one parameter: the type mark is dropped, the name
    // is put in upper case and the repeat is merged.
    EXPECT_EQ(variable.GetParameterNames(), QStringList{"LOT"});
}

TEST_F(ScriptPageTest, AnExistingScriptIsReplacedUnderItsOwnName)
{
    // Its name box would choose "PRICE" (first to begin with "price",
    // ignoring case); the page keeps the script's own name.
    g_ScriptStore.SetAt(QStringLiteral("PRICE"), QStringLiteral("RETURN \"upper\""));
    // Stored sources separate lines with \r\n, while the edit field's toPlainText() uses \n.
    // SourceText() has to convert back, or an untouched script would differ from its stored form.
    g_ScriptStore.SetAt(QStringLiteral("Price"), QStringLiteral("RETURN \"1\"\r\n' two lines"));
    CMacroScript variable(QStringLiteral("Price"));
    CScriptPage1 page(variable);
    EXPECT_FALSE(page.IsNewScript());
    EXPECT_TRUE(page.IsSaved());
    EXPECT_FALSE(page.m_name->isEnabled());
    EXPECT_EQ(page.m_name->currentText(), QStringLiteral("Price"));
    EXPECT_EQ(page.m_source->toPlainText(), QStringLiteral("RETURN \"1\"\n' two lines"));
    EXPECT_EQ(page.SourceText(), g_ScriptStore.Lookup(QStringLiteral("Price"))) << "lines end as stored";
    EXPECT_FALSE(page.m_store->isEnabled());
    EXPECT_FALSE(page.m_check->isEnabled());

    // The caret must be at the end, so that Return starts a third line instead of splitting the
    // existing text.
    page.m_source->moveCursor(QTextCursor::End);
    QTest::keyClick(page.m_source, Qt::Key_Return);
    QTest::keyClicks(page.m_source, QStringLiteral("RETURN \"2\""));
    EXPECT_FALSE(page.IsSaved());
    MessageRecorder messages;
    ASSERT_TRUE(page.Store());
    EXPECT_TRUE(messages.Empty()) << "no question for the script's own name";
    EXPECT_EQ(g_ScriptStore.Lookup(QStringLiteral("Price")), QStringLiteral("RETURN \"1\"\r\n' two lines\r\nRETURN \"2\""));
    // The two names differ only in case and are separate entries in the store, so replacing
    // "Price" must leave "PRICE" alone.
    EXPECT_EQ(g_ScriptStore.Lookup(QStringLiteral("PRICE")), QStringLiteral("RETURN \"upper\""));
    EXPECT_EQ(variable.GetScriptName(), QStringLiteral("Price"));
}

TEST_F(ScriptPageTest, ChoosingAStoredNameLoadsItsSourceUnsaved)
{
    g_ScriptStore.SetAt(QStringLiteral("Alpha"), QStringLiteral("RETURN \"a\""));
    g_ScriptStore.SetAt(QStringLiteral("Beta"), QStringLiteral("RETURN \"b\""));
    CMacroScript variable;
    CScriptPage1 page(variable);
    TypeSource(page, QStringLiteral("RETURN 1"));
    ASSERT_TRUE(page.m_check->isEnabled());
    // setCurrentIndex() does not emit activated(), which Qt reserves for a user's choice, so the
    // test emits it by hand. Index 1 is "Beta", listed after "Alpha".
    page.m_name->setCurrentIndex(1);
    emit page.m_name->activated(1);
    EXPECT_EQ(page.m_source->toPlainText(), QStringLiteral("RETURN \"b\""));
    // Loading fills the editor only. The page still counts as unsaved because its variable has not
    // been given this script.
    EXPECT_FALSE(page.IsSaved());
    // Typing had enabled the check button; loading a stored source turns it off again, as when a
    // page opens on an existing script.
    EXPECT_FALSE(page.m_check->isEnabled());
    // Storing it as a new script is refused: the name is taken.
    MessageRecorder messages;
    EXPECT_FALSE(page.Store());
    EXPECT_EQ(messages.Ids(), std::vector<int>{63148});
}

TEST_F(ScriptPageTest, CheckReportsTheCompilersMessagesAndLines)
{
    CMacroScript variable;
    CScriptPage1 page(variable);
    // The placeholder marks are left in on purpose: «string» is not a valid argument, so compiling
    // has to fail at the second line.
    page.m_source->setPlainText(QStringLiteral("A = 1\nRETURN LEN(«string»)"));
    // Compiling the same source directly supplies the expected text, so the test does not repeat
    // the compiler's full wording. The source has \r\n here because the page compiles its text
    // with stored line ends.
    CScriptObject reference;
    ASSERT_FALSE(reference.Compile(QStringLiteral("A = 1\r\nRETURN LEN(«string»)")));
    {
        MessageRecorder messages;
        page.m_check->click();
        // Fatal on purpose: the next line reads Messages()[0], which exists only if a message was
        // recorded.
        ASSERT_EQ(messages.Messages().size(), 1u);
        const QString text = messages.Messages()[0].text;
        EXPECT_EQ(text, reference.GetErrorText());
        EXPECT_TRUE(text.contains(QStringLiteral("Invalid input"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\nRETURN LEN("))) << "the error's line follows the messages";
    }
    // Storing compiles the same way and stores nothing.
    TypeName(page, QStringLiteral("Broken"));
    {
        MessageRecorder messages;
        EXPECT_FALSE(page.Store());
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].text, reference.GetErrorText());
        EXPECT_FALSE(g_ScriptStore.Contains(QStringLiteral("Broken")));
    }
    TypeSource(page, QStringLiteral("RETURN \"fine\""));
    MessageRecorder messages;
    page.m_check->click();
    EXPECT_EQ(messages.Ids(), std::vector<int>{63191});
    // The type also carries button flags; the mask leaves the icon bits, which must say
    // information and not error.
    EXPECT_EQ(messages.Messages()[0].type & MB_ICONMASK, unsigned(MB_ICONINFORMATION));
    EXPECT_FALSE(page.IsSaved()) << "checking is not storing";
}

TEST_F(ScriptPageTest, HelpListsShowTheTableAndInsertAtTheSelection)
{
    CMacroScript variable;
    CScriptPage1 page(variable);
    // A new page opens with the first category chosen, so the groups of "Operators" are already
    // listed.
    EXPECT_EQ(Lines(page.m_categories), (QStringList{"Operators", "Functions", "Expressions"}));
    EXPECT_EQ(Lines(page.m_groups), (QStringList{"arithmetic", "string", "logical", "conditional"}));
    page.m_categories->setCurrentRow(1);
    EXPECT_EQ(Lines(page.m_groups),
              (QStringList{"integer", "floating point", "string", "date & time", "checksum"}));
    // A new category brings its groups but chooses none of them, so there are no entries yet.
    EXPECT_EQ(page.m_entries->count(), 0);
    // Every entry of the table, 41 in all.
    int entries = 0;
    // Walks each category and group and adds up the entries shown. The total holds because this
    // label has no data-sourced element; one would add a fourth category with entries of its own.
    for (int c = 0; c < page.m_categories->count(); ++c) {
        page.m_categories->setCurrentRow(c);
        for (int g = 0; g < page.m_groups->count(); ++g) {
            page.m_groups->setCurrentRow(g);
            entries += page.m_entries->count();
        }
    }
    EXPECT_EQ(entries, 41);

    Choose(page, QStringLiteral("Functions"), QStringLiteral("integer"), QString());
    // Row 5 is the sixth entry, INSTR. The syntax line joins the syntax and its description with "
    // :  ".
    page.m_entries->setCurrentRow(5);
    EXPECT_EQ(page.m_syntax->text(),
              QStringLiteral("INSTR(\u00ABstring1\u00BB,\u00ABstring2\u00BB,\u00ABinteger\u00BB)  :  search for "
                             "\u00ABstring2\u00BB in \u00ABstring1\u00BB starting at position \u00ABinteger\u00BB- "
                             "returns 0 if cannot find \u00ABstring2\u00BB in \u00ABstring1\u00BB, otherwise returns "
                             "the character position of \u00ABstring2\u00BB in \u00ABstring1\u00BB"));
    EXPECT_EQ(QString(QChar(0xAB)).toLatin1(), QByteArray("\xAB")) << "the marks are single bytes of the code page";
    EXPECT_TRUE(page.m_insert->isEnabled());
    Choose(page, QStringLiteral("Functions"), QStringLiteral("string"), QStringLiteral("LEFT$"));
    EXPECT_EQ(page.m_syntax->text(), QStringLiteral("LEFT$(«string»,«integer»)  :  returns «integer» characters from left end of «string»"));

    // The entry replaces the selection, as one step that Undo takes back.
    TypeSource(page, QStringLiteral("RETURN XX"));
    QTextCursor cursor = page.m_source->textCursor();
    // "RETURN " takes positions 0 to 6, so 7 to 9 selects exactly the XX.
    cursor.setPosition(7);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    page.m_source->setTextCursor(cursor);
    TypeName(page, QStringLiteral("Left"));
    // Storing first makes the page saved, which proves that the insertion itself is what marks it
    // unsaved and enables the store button again.
    page.m_store->click();
    ASSERT_TRUE(page.IsSaved());
    page.m_insert->click();
    EXPECT_EQ(page.m_source->toPlainText(), QStringLiteral("RETURN LEFT$(«string»,«integer»)"));
    EXPECT_FALSE(page.IsSaved());
    EXPECT_TRUE(page.m_store->isEnabled());
    EXPECT_TRUE(page.m_check->isEnabled());
    EXPECT_TRUE(page.m_undo->isEnabled());
    page.m_undo->click();
    EXPECT_EQ(page.m_source->toPlainText(), QStringLiteral("RETURN XX"));

    // A double click inserts too; changing the group empties the entries.
    Choose(page, QStringLiteral("Operators"), QStringLiteral("logical"), QStringLiteral("OR"));
    page.m_source->moveCursor(QTextCursor::End);
    // The signal is emitted directly because the page is never shown here, so there is no laid-out
    // item to double-click.
    emit page.m_entries->itemDoubleClicked(page.m_entries->currentItem());
    EXPECT_EQ(page.m_source->toPlainText(), QStringLiteral("RETURN XXOR"));
    // Row 0 is "arithmetic" with its five entries. None of them is chosen after the change, so the
    // syntax line is empty and there is nothing to insert.
    page.m_groups->setCurrentRow(0);
    EXPECT_EQ(page.m_entries->count(), 5);
    EXPECT_TRUE(page.m_syntax->text().isEmpty());
    EXPECT_FALSE(page.m_insert->isEnabled());
}

TEST_F(ScriptPageTest, VariablesCategoryFollowsTheLabelsData)
{
    // An internal variable alone does not bring up the variables category. It only adds the group
    // "internal" once a data-sourced element exists.
    g_VariableList.AddInternalVariable(QStringLiteral("BATCHQTY"));
    AddProbeElement(QStringLiteral("Heading"), kSourceFixed);
    {
        // This page lives in its own block; the elements added afterwards are checked on a page
        // built anew.
        CMacroScript variable;
        CScriptPage1 page(variable);
        EXPECT_EQ(page.m_categories->count(), 3) << "no data-sourced element, internal variable or not";
    }
    AddProbeElement(QStringLiteral("Lot"));
    AddProbeElement(QStringLiteral("Weight"), kSourceDatabase, QStringLiteral("W"));
    CMacroScript variable;
    CScriptPage1 page(variable);
    ASSERT_EQ(page.m_categories->count(), 4);
    page.m_categories->setCurrentRow(3);
    EXPECT_EQ(Lines(page.m_groups), (QStringList{"integer", "floating point", "string", "internal"}));
    // One list for each group: integer entries are bare names, floating-point ones end in # and
    // string ones in $. The fixed "Heading" is missing because it takes no data. Internal
    // variables are offered as strings.
    const QStringList expected[] = {{"Lot", "Weight"}, {"Lot#", "Weight#"}, {"Lot$", "Weight$"}, {"BATCHQTY$"}};
    for (int g = 0; g < 4; ++g) {
        page.m_groups->setCurrentRow(g);
        EXPECT_EQ(Lines(page.m_entries), expected[g]) << g;
    }
    page.m_groups->setCurrentRow(2);
    page.m_entries->setCurrentRow(1);
    // Variable entries have neither syntax nor description, so only the separator between the two
    // remains.
    EXPECT_EQ(page.m_syntax->text(), QStringLiteral("  :  "));
    TypeSource(page, QStringLiteral("RETURN "));
    page.m_insert->click();
    EXPECT_EQ(page.m_source->toPlainText(), QStringLiteral("RETURN Weight$"));

    // Without the internal variable the category stays, since Lot still takes data, but its group
    // "internal" goes.
    ResetLabelState();
    AddProbeElement(QStringLiteral("Lot"));
    CScriptPage1 without(variable);
    without.m_categories->setCurrentRow(3);
    EXPECT_EQ(Lines(without.m_groups), (QStringList{"integer", "floating point", "string"}));
}

TEST_F(ScriptPageTest, ACaretInAPlaceholderSelectsAllOfIt)
{
    CMacroScript variable;
    CScriptPage1 page(variable);
    // The click below needs real coordinates, so the page must have a size and be exposed before
    // cursorRect() is asked.
    page.resize(640, 480);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QString text = QStringLiteral("X = MID$(«string»,«integer»)\nRETURN X");
    page.m_source->setPlainText(text);

    // A real click between the marks of «integer».
    QTextCursor at = page.m_source->textCursor();
    // "teg" occurs only inside «integer», at position 21, which puts the click well between the
    // marks at 18 and 26.
    at.setPosition(int(text.indexOf(QStringLiteral("teg"))));
    const QPoint point = page.m_source->cursorRect(at).center();
    // cursorRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // edit field itself.
    QTest::mouseClick(page.m_source->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    EXPECT_EQ(Selected(page), QStringLiteral("«integer»"));

    struct Case {
        int start;
        int end;
        const char* selected; // then the caret stays where it was put
    };
    // In this text open is 9, close is 16 and after is 27.
    const int open = int(text.indexOf(QChar(0xAB)));
    const int close = int(text.indexOf(QChar(0xBB)));
    const int after = int(text.indexOf(QLatin1Char(')')));
    // A caret from just before « (9) to just before » (16) selects the whole placeholder, and a
    // partial selection from 10 to 13 grows to it. At 27 the caret is already behind the last »,
    // so nothing is selected.
    for (const Case& c : {Case{open + 3, open + 3, "«string»"},
                          Case{open + 1, open + 4, "«string»"},
                          Case{open, open, "«string»"},
                          Case{close, close, "«string»"},
                          Case{after + 1, after + 1, ""}, // after the last », outside any placeholder
                          Case{after, after, ""},
                          Case{2, 2, ""}}) {
        QTextCursor cursor = page.m_source->textCursor();
        cursor.setPosition(c.start);
        cursor.setPosition(c.end, QTextCursor::KeepAnchor);
        page.m_source->setTextCursor(cursor);
        EXPECT_EQ(Selected(page), QString::fromUtf8(c.selected)) << c.start << "-" << c.end;
        if (!*c.selected) {
            // With no placeholder to select, the page must not have moved the caret.
            EXPECT_EQ(page.m_source->textCursor().position(), c.end) << c.start;
        }
    }
    // Typing replaces the placeholder.
    QTextCursor cursor = page.m_source->textCursor();
    // Position 11 is inside «string», so the whole placeholder gets selected and T replaces it.
    // The caret is then outside any placeholder, so $ is simply added.
    cursor.setPosition(open + 2);
    page.m_source->setTextCursor(cursor);
    QTest::keyClicks(page.m_source, QStringLiteral("T$"));
    EXPECT_TRUE(page.m_source->toPlainText().startsWith(QStringLiteral("X = MID$(T$,«integer»)")));
}

TEST_F(ScriptPageTest, LeavingWithUnstoredChangesAsks)
{
    g_ScriptStore.SetAt(QStringLiteral("Price"), QStringLiteral("RETURN \"1\""));
    auto* v = new CMacroScript(QStringLiteral("Price"));
    g_VariableList.AddVariable(v);
    // Yes comes last because it alone stores the source and closes the sheet; the rounds before it
    // must find the script unchanged.
    for (int answer : {IDNO, IDCANCEL, IDYES}) {
        bool stillOpen = false;
        MessageRecorder messages;
        messages.Answer(answer);
        // Queued before EditProperties(), which blocks in the modal sheet; the timer then fires
        // inside the sheet's own event loop.
        QTimer::singleShot(0, [&] {
            auto* sheet = qobject_cast<CVariableSheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            auto* page = qobject_cast<CScriptPage1*>(sheet->Page(0));
            ASSERT_NE(page, nullptr);
            // Each round types its own answer's number. IDYES is 6, so the "6" found in the store
            // at the end shows which round stored.
            TypeSource(*page, QStringLiteral("RETURN \"%1\"").arg(answer));
            sheet->accept();
            stillOpen = sheet->isVisible();
            // No and Cancel both leave the sheet open. Unless it is rejected here,
            // EditProperties() would not return.
            if (stillOpen)
                sheet->reject();
        });
        const bool ok = v->EditProperties(nullptr);
        EXPECT_EQ(messages.Ids(), std::vector<int>{63149}) << answer;
        EXPECT_EQ(stillOpen, answer != IDYES) << answer;
        EXPECT_EQ(ok, answer == IDYES) << answer;
    }
    EXPECT_EQ(g_ScriptStore.Lookup(QStringLiteral("Price")), QStringLiteral("RETURN \"6\""));
    EXPECT_EQ(v->GetScriptName(), QStringLiteral("Price"));

    // Nothing changed: OK leaves without a question.
    MessageRecorder messages;
    QTimer::singleShot(0, [] { qobject_cast<CVariableSheet*>(QApplication::activeModalWidget())->accept(); });
    EXPECT_TRUE(v->EditProperties(nullptr));
    EXPECT_TRUE(messages.Empty());
}

TEST_F(ScriptPageTest, AScriptMadeInTheWizardFeedsATextElement)
{
    ProbeElement* lot = AddProbeElement(QStringLiteral("Lot"));
    bool finishShown = false;
    // Runs inside the wizard's modal loop, so it has to be queued before RunWizard().
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<CVariableSheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->windowTitle().isEmpty());
        // With a single page, Finish takes the place of Next from the start. Sampled here because
        // isVisible() is true only while the sheet is on screen.
        finishShown = sheet->m_finishButton->isVisible() && !sheet->m_nextButton->isVisible();
        auto* page = qobject_cast<CScriptPage1*>(sheet->Page(0));
        ASSERT_NE(page, nullptr);
        TypeName(*page, QStringLiteral("Twice"));
        TypeSource(*page, QStringLiteral("RETURN Lot$ + \"-\" + Lot$"));
        // The script is stored before Finish, so leaving the page raises no question and the
        // recorder stays empty.
        page->m_store->click();
        sheet->m_finishButton->click();
    });
    auto* v = new CMacroScript;
    MessageRecorder messages;
    ASSERT_TRUE(v->RunWizard(nullptr));
    EXPECT_TRUE(messages.Empty());
    EXPECT_TRUE(finishShown);
    EXPECT_EQ(v->GetScriptName(), QStringLiteral("Twice"));
    EXPECT_EQ(g_ScriptStore.Lookup(QStringLiteral("Twice")), QStringLiteral("RETURN Lot$ + \"-\" + Lot$"));
    g_VariableList.AddVariable(v);

    auto* text = new CText;
    text->SetName(QStringLiteral("Out"));
    // The element refers to the script by its stored name, "Twice".
    text->SetDataSource(kSourceMacroScript, QStringLiteral("Twice"));
    g_ElementList.AddElement(text);
    // The variable and both elements must be in their lists before the rebuild, which links Lot
    // through the script to Out. Entering L7 for Lot then gives "L7" + "-" + "L7".
    ASSERT_TRUE(g_DataTree.Rebuild());
    g_DataTree.SetInputValue(lot, QStringLiteral("L7"), kSourceKeyboard, QString(), 1);
    EXPECT_EQ(text->GetValue(), QStringLiteral("L7-L7"));
}

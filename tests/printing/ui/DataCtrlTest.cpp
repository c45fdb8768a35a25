/*
 * Tests the panel of the print pane in which an operator keys in a label's data. A test first puts
 * elements and variables into the shared lists and then opens the pane, because the panel makes
 * its lines from what the label holds at that moment. Keys pass from a line into its element or
 * variable, through the data tree to the dependants, and at printing into a job that the test
 * reads back. The store tests move the same values to a database record and back. The lists, the
 * tree, the database link and the locale outlive a test, so changed settings have to be put back.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "app/core/Quorvane.h"
#include "barcode/Barcode.h"
#include "database/DatabaseLink.h"
#include "model/Symbol.h"
#include "printing/ui/DataCtrl.h"
#include "printing/ui/PrintCtrl.h"
#include "printing/ui/PrintView.h"
#include "tests/common/TextSource.h"
#include "tests/printing/ui/PrintPaneFixture.h"
#include "variables/DataTree.h"
#include "variables/IncNumber.h"
#include "variables/Internal.h"
#include "variables/OptionList.h"
#include "variables/ScriptLocale.h"
#include "variables/SerialNumStore.h"
#include "variables/VariableList.h"

namespace
{

// Widgets are found by object name, a base number plus the index of the line: 1000 for captions,
// 2000 for edits, 3000 for the picture button, 5000 for lists and 6000 for the long-text button.
// The index counts lines of all kinds together, so a list on the second line is 5001 and an edit
// on the third is 2002.
class DataCtrlTest : public PrintPaneFixture
{
protected:
    void SetUp() override
    {
        PrintPaneFixture::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so it has to be asked
        // for here before more is set up.
        if (IsSkipped())
            return;
        // Done before and after a test, so that counters do not go on from numbers that another
        // test has left.
        ResetSerialNumbers();
        InstallDataEntryPanel();
    }
    void TearDown() override
    {
        // The locale is set for the whole process by the price test that runs through German
        // formats; without this the following tests would read and show numbers in that format.
        CScriptLocale::Reset();
        PrintPaneFixture::TearDown();
        // Tests that read records set the mode to 0. The value -1 is the one the link also has
        // after a label was opened without its data.
        g_DatabaseLink.m_mode = -1;
        ResetSerialNumbers();
    }
    // Gives null when the pane's data panel is of another class, so the tests assert on the result
    // before they use it. Elements have to be added before this call; one added later gets its
    // line when the pane is opened anew.
    CDataCtrl* Open() { return dynamic_cast<CDataCtrl*>(OpenPane(400, 700)->GetDataPanel()); }
    // Asks for the text by its name and a question mark.
    static CText* AddText(int y, int sourceKind, const QString& name, const QString& source = QString())
    {
        // The qualified name is needed: this function hides the one of the base, and a plain
        // AddText here would call itself without end.
        CText* text = PrintPaneFixture::AddText(y, sourceKind, name, source);
        // An element named "Name" is thus asked for as "Name?", which lets a test tell the prompt
        // on a caption from the element's name.
        text->SetPrompt(name + QStringLiteral("?"));
        return text;
    }
};

// The text is added first but has entry order 2, and the counter has order 1, so the counter's
// line must come out on top. That shows that the order of lines follows the entry order and not
// the order of creation.
TEST_F(DataCtrlTest, LinesOfUsedInputsInEntryOrderWithTheirControlIds)
{
    CText* text = AddText(100, kSourceKeyboard, QStringLiteral("Name"));
    text->m_entryOrder = 2;
    auto* number = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("N")));
    // This makes the start of the counter something to key in. The unused counter below has the
    // same setting, so its missing line can come only from the fact that no element takes its
    // value.
    number->m_startSourceKind = 1;
    number->m_startPrompt = QStringLiteral("Start at");
    number->SetEntryOrder(1);
    AddText(200, kSourceIncNumber, QStringLiteral("Counter"), QStringLiteral("N"));
    // Nothing uses this counter: no line.
    auto* unused = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("U")));
    unused->m_startSourceKind = 1;
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetLineCount(), 2);
    EXPECT_EQ(panel->GetLine(0)->m_variable, number);
    // A variable's line names the part of it that is keyed; here it is the start and not the
    // counter's current value.
    EXPECT_EQ(panel->GetLine(0)->m_part, QStringLiteral("start"));
    EXPECT_EQ(panel->GetLine(1)->m_element, text);
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("1000"))->text(), QStringLiteral("Start at"));
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("1001"))->text(), QStringLiteral("Name?"));
    ASSERT_NE(panel->findChild<QLineEdit*>(QStringLiteral("2001")), nullptr);
    // Geometry in units of the input font.
    const int s = panel->UnitS(), t = panel->UnitT();
    const int g = int(t / 2.0 + 0.5), e = int(1.5 * t + 0.5);
    EXPECT_EQ(panel->GetLine(0)->m_rect.top(), g);
    EXPECT_EQ(panel->GetLine(0)->m_rect.left(), 2 * s);
    // QRect::right() is the last column inside the rectangle, so one is added to get the edge; the
    // same goes for bottom() below.
    EXPECT_EQ(panel->GetLine(0)->m_rect.right() + 1, 108 * s);
    // The second line starts below the first gap, the taller of edit and caption, and another gap.
    // With t = 16 that is 8 + max(24, 4 + 16) + 8 = 40.
    EXPECT_EQ(panel->GetLine(1)->m_rect.top(), g + std::max(e, int(t / 4.0 + 0.5) + t) + g);
    EXPECT_EQ(panel->ContentExtent(), QSize(108 * s, panel->GetLine(1)->m_rect.bottom() + 1 + 2 * g));
}

// A key sets the element's value at once, while the costlier refresh waits for a timer of one
// second. Printing may not wait for that timer, so it has to do the refresh itself and stop it.
TEST_F(DataCtrlTest, TypedTextReachesTheGraphAtOnceAndThePrintedLabel)
{
    CText* text = AddText(100, kSourceKeyboard, QStringLiteral("Name"));
    // Being required is what makes the panel empty the line after the label, as checked at the
    // end; the operator then has to key in the next value.
    text->m_required = true;
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view));
    auto* edit = panel->findChild<QLineEdit*>(QStringLiteral("2000"));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    // With the old text selected, the first key replaces it; otherwise "Abc" would be added to
    // what the line already showed.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Abc"));
    // Read while the timer is still running, which proves that the value does not wait for the
    // refresh.
    EXPECT_EQ(text->GetBareValue(), QStringLiteral("Abc"));
    auto* timer = panel->findChild<QTimer*>(QStringLiteral("refresh2000"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    // The print started from the keyboard does the pending refresh first.
    MessageRecorder messages;
    Print("1");
    EXPECT_FALSE(timer->isActive());
    const std::vector<QByteArray> received = Received(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].contains("Abc")) << received[0].toStdString();
    // A required line is empty after the label.
    EXPECT_TRUE(edit->text().isEmpty());
}

// A hidden line stays in the panel's list and keeps its index, so the widget ids of the lines
// after it count it too. It only gives up its place on the screen.
TEST_F(DataCtrlTest, LockedDatabaseLineIsHiddenAndTakesNoHeight)
{
    CText* field = AddText(100, kSourceDatabase, QStringLiteral("Field"), QStringLiteral("Col"));
    // Guards the premise of the test: hiding is the default for a database text and is not set
    // here.
    ASSERT_TRUE(field->m_hideDatabaseLine);
    AddText(200, kSourceKeyboard, QStringLiteral("Typed"));
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetLineCount(), 2);
    EXPECT_TRUE(panel->GetLine(0)->m_hidden);
    // Equal tops mean that the hidden line adds neither a height nor a gap.
    EXPECT_EQ(panel->GetLine(1)->m_rect.top(), panel->GetLine(0)->m_rect.top());
}

// A label opened without its data source, whose text and Code 128 show one
// field: the field is asked for on one line under its prompt, and what is
// typed there prints in both.
TEST_F(DataCtrlTest, ElementsOfOneFieldShareOneLine)
{
    const QString csv = m_dir.filePath(QStringLiteral("parcels.csv"));
    {
        // The block ends the life of the QFile, which writes out and closes the file before it is
        // linked.
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("SSCC,Packer\r\nP-1,Mia\r\n") > 0);
    }
    // An assertion that fails inside a helper leaves only the helper. The wrapper makes this test
    // stop as well instead of going on without a source.
    ASSERT_NO_FATAL_FAILURE(LinkTextSource(csv, true));
    CText* text = AddText(100, kSourceDatabase, QStringLiteral("Human"), QStringLiteral("SSCC"));
    auto* code = static_cast<CBarcode*>(g_ElementList.CreateElement(QStringLiteral("CCode128Auto")));
    ASSERT_NE(code, nullptr);
    code->SetName(QStringLiteral("Code"));
    code->m_sourceKind = kSourceDatabase;
    code->m_sourceName = QStringLiteral("sscc"); // names compare ignoring case
    code->m_barOrigin = QPoint(100, 300);
    code->Rebuild();
    // Both pointers are cast to the base class because a braced list in a for loop needs elements
    // of one type. The lines are unhidden here, since a database line would otherwise take no
    // input.
    for (CElement* element : { static_cast<CElement*>(text), static_cast<CElement*>(code) }) {
        element->SetPrompt(QStringLiteral("SSCC"));
        element->m_hideDatabaseLine = false;
    }
    AddText(500, kSourceDatabase, QStringLiteral("Packer"), QStringLiteral("Packer"))->m_hideDatabaseLine = false;
    g_DataTree.Rebuild();
    const QString label = m_dir.filePath(QStringLiteral("parcel.labz"));
    ASSERT_TRUE(m_doc.DoSave(label));
    // The export is overwritten with what is no text: the label opens without it.
    {
        QFile file(csv);
        // The length is given because a zero byte stands in the data and would end a plain C
        // string. The first line has 12 bytes and the second 5, "P", zero, ",", "1" and the line
        // end, which makes 17.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(QByteArray("SSCC,Packer\nP\0,1\n", 17)) == 17);
    }
    {
        MessageRecorder messages;
        // Yes to the question whether to open the label without its data. The answer is queued
        // beforehand, as the question comes up inside OnOpenDocument.
        messages.Answer(IDYES);
        ASSERT_TRUE(m_doc.OnOpenDocument(label));
        ASSERT_FALSE(messages.Empty());
        EXPECT_EQ(messages.Ids().back(), 63063);
    }
    // Confirms that the link has no records to show; with them the lines would be filled from the
    // file and not from the keys.
    ASSERT_EQ(g_DatabaseLink.m_mode, -1);
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    QStringList prompts;
    // findChildren also returns captions that are hidden, and in the order of the object tree.
    // Hidden ones are therefore left out and the rest sorted before they are compared.
    for (QLabel* caption : panel->findChildren<QLabel*>())
        if (!caption->isHidden())
            prompts << caption->text();
    prompts.sort();
    EXPECT_EQ(prompts, (QStringList { QStringLiteral("Packer?"), QStringLiteral("SSCC") }));
    // Three elements but two lines: "SSCC" and "sscc" name one field and are asked for once.
    ASSERT_EQ(panel->GetLineCount(), 2);
    QLineEdit* sscc = panel->GetLine(0)->m_edit;
    ASSERT_NE(sscc, nullptr);
    sscc->setFocus();
    sscc->selectAll();
    QTest::keyClicks(sscc, QStringLiteral("PAL42"));
    // Tab takes the focus out of the edit, which does the waiting refresh, so the value is
    // complete before the print starts.
    QTest::keyClick(sscc, Qt::Key_Tab);
    MessageRecorder messages;
    Print("1");
    EXPECT_TRUE(messages.Empty());
    const std::vector<QByteArray> received = Received(1);
    ASSERT_EQ(received.size(), 1u);
    // Counted and not just searched for: one hit is the readable text and the other the data of
    // the Code 128, so a line that fed one of the two elements would give 1.
    EXPECT_EQ(received[0].count("PAL42"), 2) << received[0].toStdString();
}

// A price typed that its number format cannot read (no number, or one that
// reads two ways in this session) shows on the canvas as it was typed, not
// as an error nor as an amount, and its line is marked, the reason in its
// tip; the print refuses it. Typed as a price, the mark goes and it prints.
TEST_F(DataCtrlTest, AValueThePrintWillRefuseShowsAsTypedAndMarksItsLine)
{
    CText* price = AddText(100, kSourceKeyboard, QStringLiteral("Price"));
    price->m_numberFormat = 1;
    price->m_unitSymbol = QStringLiteral("EUR ");
    price->SetText(nullptr, QStringLiteral("1"));
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view));
    QLineEdit* edit = panel->findChild<QLineEdit*>(QStringLiteral("2000"));
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->property("refused").toBool()) << "the design price prints";
    // Taken while the line holds a price that prints, so that it can serve both to prove the mark
    // and to prove that the mark is gone.
    const QColor plain = edit->palette().color(QPalette::Base);
    // The separators the program reads numbers by in this session.
    const QLocale session = CScriptLocale::Current();
    // The cases are built from the session's separators so that they mean the same everywhere. In
    // a German session the second is "1.250", which reads as 1250 with a grouping point or as 1.25
    // with a decimal one and is refused as ambiguous, while "12,90" has one reading and prints.
    // The good price comes last so that it has to clear the mark left by the refused ones.
    const struct {
        QString typed;
        int refusal; // 0: it prints
    } cases[] = {
        { QStringLiteral("Honig"), 64209 },
        { QStringLiteral("1") + session.groupSeparator() + QStringLiteral("250"), 64208 },
        { QStringLiteral("12") + session.decimalPoint() + QStringLiteral("90"), 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        // The value is judged after the edit is left, so the Tab has to come before the mark and
        // the text are looked at.
        QTest::keyClick(edit, Qt::Key_Tab);
        MessageRecorder messages;
        if (c.refusal != 0) {
            // The canvas text is the bare input, without the "EUR " that a price gets, so nobody
            // takes it for an amount.
            EXPECT_EQ(price->m_text, c.typed);
            EXPECT_TRUE(edit->property("refused").toBool());
            EXPECT_NE(edit->palette().color(QPalette::Base), plain);
            Print("1");
            ASSERT_EQ(messages.Ids(), std::vector<int> { c.refusal });
            // The tip and the message of the refused print have to be one text, so the operator
            // can learn the reason before printing.
            EXPECT_EQ(edit->toolTip(), messages.Messages()[0].text);
            EXPECT_TRUE(Received(1, 300).empty()) << "nothing printed";
            continue;
        }
        EXPECT_FALSE(edit->property("refused").toBool());
        EXPECT_EQ(edit->palette().color(QPalette::Base), plain);
        EXPECT_TRUE(edit->toolTip().isEmpty());
        // The formatted text takes its separator from the program's locale: "12,90" typed in a
        // German session shows as "EUR 12,90".
        EXPECT_EQ(price->m_text, QStringLiteral("EUR 12") + CScriptLocale::DecimalPoint() + QStringLiteral("90"));
        Print("1");
        EXPECT_TRUE(messages.Empty());
        const std::vector<QByteArray> received = Received(1);
        // One job in total, which also proves that the two refused values before it sent nothing
        // late.
        ASSERT_EQ(received.size(), 1u);
        EXPECT_TRUE(received[0].contains(price->m_text.toLatin1())) << received[0].toStdString();
    }
}

// By the geometry checked in the first test, a line and its gap take about 2 t, so thirty lines
// need about 60 t in height. That is meant to be more than the panel has.
TEST_F(DataCtrlTest, ScrollBarWhenLinesOutgrowThePanel)
{
    for (int i = 0; i < 30; ++i)
        AddText(100 + i, kSourceKeyboard, QStringLiteral("T%1").arg(i));
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    m_view->show();
    // The panel gets its final height when the window is laid out for showing, so the heights are
    // compared after that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view));
    EXPECT_GT(panel->ContentExtent().height(), panel->height());
    EXPECT_GT(panel->ScrollArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(panel->ScrollArea()->verticalScrollBar()->singleStep(), 1);
    EXPECT_EQ(panel->ScrollArea()->verticalScrollBar()->pageStep(), 10);
}

} // namespace

namespace
{

// Covers two kinds of line that differ after the first label: the symbol's list stays open for a
// new choice, while the text asked for on the first label alone is locked for the rest.
TEST_F(DataCtrlTest, SymbolEntryOfItsCharacterAndFirstLabelOnlyLockedAfterTheFirstLabel)
{
    auto* symbol = new CSymbol;
    symbol->m_sourceKind = kSourceKeyboard;
    symbol->m_designValue = QStringLiteral("A");
    // A copy of the font record is changed and then handed back as a whole, so the fields not
    // named here keep the values the symbol came with.
    LOGFONT face = symbol->m_run.GetFont()->m_logFont;
    face.lfFaceName = QStringLiteral("DejaVu Serif");
    face.lfHeight = 80;
    symbol->m_run.SetLogFont(&face);
    symbol->SetName(QStringLiteral("Sym"));
    g_ElementList.AddElement(symbol);
    CText* once = AddText(300, kSourceKeyboard, QStringLiteral("Once"));
    once->m_firstLabelOnly = true;
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetLineCount(), 2);
    auto* list = panel->findChild<QComboBox*>(QStringLiteral("5000"));
    ASSERT_NE(list, nullptr);
    // The list offers the character codes 33 to 254, both ends included, which makes 222 entries.
    EXPECT_EQ(list->count(), 254 - 33 + 1);
    // The index is the code less 33: the design value "A" has code 65, so entry 32 is selected.
    EXPECT_EQ(list->currentIndex(), 32);
    // Drawn in the symbol's own face, at the size of the panel's inputs.
    EXPECT_EQ(list->font().family(), QStringLiteral("DejaVu Serif"));
    // The symbol's own height of 80 is not taken over, as it would make the list far taller than
    // the other lines.
    EXPECT_EQ(list->font().pixelSize(), 12);
    auto* edit = panel->findChild<QLineEdit*>(QStringLiteral("2001"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isEnabled());
    MessageRecorder messages;
    Print("1");
    ASSERT_EQ(Received(1).size(), 1u);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_TRUE(list->isEnabled());
}

} // namespace

namespace
{

// The order of the preparation matters: the label is saved, then its store is opened, then the
// quantity column is added, and a new record is begun last. The panel writes its values into that
// record.
TEST_F(DataCtrlTest, SavesBareValuesAndTheQuantityIntoTheElementStore)
{
    CText* text = AddText(100, kSourceKeyboard, QStringLiteral("Name"));
    ASSERT_TRUE(g_DataTree.Rebuild());
    ASSERT_TRUE(m_doc.DoSave(m_dir.filePath(QStringLiteral("Store.labz"))));
    // Without this flag the panel leaves the quantity out of the record; the flag belongs to the
    // shared link and is cleared at the end of the test.
    g_DatabaseLink.m_storeCopyQty = true;
    ASSERT_TRUE(g_DatabaseLink.OpenElementStore(m_doc, QString()));
    ASSERT_TRUE(g_DatabaseLink.AddStoreColumn(QStringLiteral("CopyQty")));
    // OpenRecordset returns the number of records, so 0 is a good answer for a store that is still
    // empty, and the test asks for no more than a result that is not negative.
    ASSERT_TRUE(g_DatabaseLink.HasRecordset() || g_DatabaseLink.OpenRecordset() >= 0);
    ASSERT_TRUE(g_DatabaseLink.AddNew());
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    // The value goes through the data tree as keyed input, without the edit, and still has to be
    // what the panel saves.
    g_DataTree.SetInputValue(text, QStringLiteral("Kiwi"), 1, QString(), 1);
    m_view->GetPrintCtrl()->SetQuantityText(QStringLiteral("3"));
    MessageRecorder messages;
    QString key = QStringLiteral("unchanged");
    // No line is bound to the key field: the lookup succeeds without a value.
    EXPECT_TRUE(panel->GetLookupValue(key));
    EXPECT_EQ(key, QStringLiteral("unchanged"));
    ASSERT_TRUE(panel->SaveToElementStore());
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Name")), QStringLiteral("Kiwi"));
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("CopyQty")), QStringLiteral("3"));
    {
        MessageRecorder quiet;
        // The pane goes before the store is closed, so the panel does not outlive the record it
        // works on. The pointer is cleared after it, as the fixture's member would otherwise still
        // point to the deleted pane.
        delete m_view;
        m_view = nullptr;
    }
    g_DatabaseLink.Close();
    g_DatabaseLink.m_storeCopyQty = false;
}

// A price keyed into a text with a number format goes into the store with
// its cents, under either decimal separator: what the store holds is read
// back as the same price.
TEST_F(DataCtrlTest, SavesAKeyedPriceWithItsDecimalSeparator)
{
    CText* price = AddText(100, kSourceKeyboard, QStringLiteral("Price"));
    price->m_numberFormat = 1;
    price->m_unitSymbol = QStringLiteral("EUR ");
    ASSERT_TRUE(g_DataTree.Rebuild());
    ASSERT_TRUE(m_doc.DoSave(m_dir.filePath(QStringLiteral("Store.labz"))));
    ASSERT_TRUE(g_DatabaseLink.OpenElementStore(m_doc, QString()));
    ASSERT_TRUE(g_DatabaseLink.HasRecordset() || g_DatabaseLink.OpenRecordset() >= 0);
    ASSERT_TRUE(g_DatabaseLink.AddNew());
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    const QLocale german(QLocale::German, QLocale::Germany);
    // The three texts of a case are what is typed, what the canvas shows and what the store holds.
    // Under German rules "1.250,50" is stored as "1250,50" without its grouping point, and "12.90"
    // is stored with its point but shown as "EUR 12,90".
    const struct {
        QLocale locale;
        const char* typed;
        const char* shown;
        const char* stored;
    } cases[] = {
        { QLocale::c(), "16.13", "EUR 16.13", "16.13" },
        { german, "16,13", "EUR 16,13", "16,13" },
        { german, "1.250,50", "EUR 1250,50", "1250,50" },
        { german, "12.90", "EUR 12,90", "12.90" },
    };
    for (const auto& c : cases) {
        // Set before the value, because the price is read by the rules of the locale that holds at
        // that moment.
        CScriptLocale::Set(c.locale);
        g_DataTree.SetInputValue(price, QLatin1String(c.typed), 1, QString(), 1);
        EXPECT_EQ(price->m_text, QLatin1String(c.shown)) << c.typed;
        ASSERT_TRUE(panel->SaveToElementStore());
        const QString stored = g_DatabaseLink.GetFieldText(QStringLiteral("Price"));
        EXPECT_EQ(stored, QLatin1String(c.stored)) << c.typed;
        // The stored text is fed in again as if keyed. Had the store lost or changed the
        // separator, "16,13" could come back as 1613, and the shown price would differ.
        g_DataTree.SetInputValue(price, stored, 1, QString(), 1);
        EXPECT_EQ(price->m_text, QLatin1String(c.shown)) << "read back from the store: " << c.typed;
    }
    {
        MessageRecorder quiet;
        delete m_view;
        m_view = nullptr;
    }
    g_DatabaseLink.Close();
}

} // namespace

#include <QFocusEvent>
#include <QMetaObject>

#include "model/Helpers.h"
#include "platform/ZipWriter.h"
#include "variables/DateTime.h"

namespace
{

// A keyboard text that counts what the panel does to it.
class CCountingText : public CText
{
public:
    // Counts the call and then lets the base do the work, so the element behaves as a normal text.
    // A flag of 0 marks a value set without asking for a refresh, which is how the panel passes on
    // single keys.
    void SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int flag) override
    {
        ++m_sets;
        if (flag == 0)
            ++m_setsWithoutRefresh;
        CText::SetInputValue(value, sourceKind, sourceName, flag);
    }
    // Being virtual, this also counts a refresh that the base class starts itself, not just those
    // that the panel asks for.
    void Refresh() override
    {
        ++m_refreshes;
        CText::Refresh();
    }
    // Opening the pane may already set and refresh the element, so a test puts the counters back
    // to 0 after opening and before the keys it wants to count.
    int m_sets = 0;
    int m_setsWithoutRefresh = 0;
    int m_refreshes = 0;
};

// Makes a list whose keys and values differ, so a test can tell which of the two arrives. The key
// "Large" is what the operator picks and what the element store keeps; the value "L-900" is what
// the label prints.
COptionList* AddOptionList(const QString& name, int order)
{
    auto* list = static_cast<COptionList*>(g_VariableList.CreateVariable(kTypeOptionList, name));
    list->m_keys = QStringList { QStringLiteral("Small"), QStringLiteral("Large") };
    list->m_values = QStringList { QStringLiteral("S-100"), QStringLiteral("L-900") };
    list->m_separateValues = 1;
    list->SetPrompt(QStringLiteral("Size"));
    list->SetEntryOrder(order);
    return list;
}

// The list and the counter share entry order 1 and come in the order in which they were created;
// the text with order 2 follows them although it was added first.
TEST_F(DataCtrlTest, OptionListAndStartBeforeTheTextAndTheListFeedsTheLabel)
{
    CText* text = AddText(100, kSourceKeyboard, QStringLiteral("Name"));
    text->m_entryOrder = 2;
    COptionList* list = AddOptionList(QStringLiteral("Size"), 1);
    auto* number = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("N")));
    number->m_startSourceKind = 1;
    number->m_startPrompt = QStringLiteral("Start at");
    number->SetEntryOrder(1);
    CText* sized = AddText(200, kSourceOptionList, QStringLiteral("Sized"), QStringLiteral("Size"));
    AddText(300, kSourceIncNumber, QStringLiteral("Counter"), QStringLiteral("N"));
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetLineCount(), 3);
    EXPECT_EQ(panel->GetLine(0)->m_variable, list);
    EXPECT_EQ(panel->GetLine(1)->m_variable, number);
    EXPECT_EQ(panel->GetLine(2)->m_element, text);
    auto* combo = panel->findChild<QComboBox*>(QStringLiteral("5000"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 0) << "without a store the first option is selected";
    EXPECT_EQ(combo->maxVisibleItems(), 4);
    // The height is the same 1.5 t that the edits have, so lines with lists and with edits keep
    // one pitch.
    EXPECT_EQ(combo->height(), int(1.5 * panel->UnitT() + 0.5));
    // The start line keys in an empty edit.
    auto* start = panel->findChild<QLineEdit*>(QStringLiteral("2001"));
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->text().isEmpty());
    // Changing the index sends the combo box's change signal, so the choice takes the panel's
    // normal path into the variable and on to the text that depends on it.
    combo->setCurrentIndex(1);
    EXPECT_EQ(list->GetValue(), QStringLiteral("L-900"));
    EXPECT_EQ(sized->GetValue(), QStringLiteral("L-900"));
    EXPECT_EQ(list->GetSelectedKey(), QStringLiteral("Large"));
    MessageRecorder messages;
    Print("1");
    const std::vector<QByteArray> received = Received(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].contains("L-900")) << received[0].toStdString();
}

// A start keyed in with a separator, which a decimal count would count over
// backwards, is refused when the label is printed: nothing goes out, the
// message says to type digits only, and the focus is on the start with its
// text selected, ahead of the lines before it; digits alone then print.
TEST_F(DataCtrlTest, AKeyedStartWithASeparatorIsRefusedAtItsField)
{
    CText* name = AddText(100, kSourceKeyboard, QStringLiteral("Name"));
    name->m_entryOrder = 1;
    auto* number = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("N")));
    number->m_startSourceKind = 1;
    number->m_startSourceName = QStringLiteral("start");
    number->m_startPrompt = QStringLiteral("Start at");
    number->SetEntryOrder(2);
    AddText(300, kSourceIncNumber, QStringLiteral("Counter"), QStringLiteral("N"));
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view));
    m_view->activateWindow();
    // A widget has the keyboard focus only in the active window, so the checks of hasFocus below
    // would fail in a window that is merely shown.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view));
    ASSERT_EQ(panel->GetLineCount(), 2);
    ASSERT_EQ(panel->GetLine(1)->m_variable, number);
    auto* start = panel->findChild<QLineEdit*>(QStringLiteral("2001"));
    ASSERT_NE(start, nullptr);
    // The point and the comma are both tried without setting a locale, as the refusal is about the
    // separator and not about how the number would be read.
    for (const char* typed : { "1.999", "1,000" }) {
        SCOPED_TRACE(typed);
        start->setFocus();
        start->selectAll();
        QTest::keyClicks(start, QLatin1String(typed));
        MessageRecorder messages;
        Print("1");
        ASSERT_EQ(messages.Ids(), std::vector<int> { 64230 });
        EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("\"%1\"").arg(QLatin1String(typed))));
        EXPECT_TRUE(messages.Messages()[0].text.endsWith(
            QStringLiteral("Type it in the line \"Start at\" with digits only, and print again.")))
            << messages.Messages()[0].text.toStdString();
        EXPECT_TRUE(start->hasFocus()) << "focus on " << (QApplication::focusWidget()
                ? QApplication::focusWidget()->objectName().toStdString() : std::string("nothing"));
        // The refused text is left selected, so that typing the start again replaces it without a
        // further key.
        EXPECT_EQ(start->selectedText(), QLatin1String(typed));
    }
    // Typed over, the start prints: the first job is this one, so the refused
    // ones sent nothing.
    MessageRecorder messages;
    // No selectAll is needed here: the last refusal left "1,000" selected, and the first digit
    // overwrites it. The test would otherwise print something other than 1999.
    QTest::keyClicks(start, QStringLiteral("1999"));
    Print("1");
    EXPECT_TRUE(messages.Empty());
    const std::vector<QByteArray> received = Received(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].contains("^FD1999^FS")) << received[0].constData();
}

// Holds the panel to its bargain: the value travels with every key, the refresh is done once for a
// burst of keys. A change that refreshes per key would give 3 in place of 0 before the timer
// fires.
TEST_F(DataCtrlTest, ThreeKeystrokesSetTheGraphThriceAndRefreshOnce)
{
    auto* text = new CCountingText;
    CLogFont font;
    font.SetPrinterFont(QStringLiteral("0 : CG Triumvirate"), 120, -1);
    text->SetFont(nullptr, font);
    text->m_sourceKind = kSourceKeyboard;
    text->m_origin = { 100, 100 };
    text->SetName(QStringLiteral("Name"));
    g_ElementList.AddElement(text);
    // This text takes its value from the first one and serves to show that the data tree is
    // updated without waiting for the refresh.
    CText* copy = AddText(300, kSourceElement, QStringLiteral("Copy"), QStringLiteral("Name"));
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    auto* edit = panel->findChild<QLineEdit*>(QStringLiteral("2000"));
    auto* timer = panel->findChild<QTimer*>(QStringLiteral("refresh2000"));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(timer, nullptr);
    text->m_sets = text->m_setsWithoutRefresh = text->m_refreshes = 0;
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Abc"));
    EXPECT_EQ(text->m_sets, 3);
    EXPECT_EQ(text->m_setsWithoutRefresh, 3);
    EXPECT_EQ(text->m_refreshes, 0);
    EXPECT_EQ(copy->GetValue(), QStringLiteral("Abc")) << "the value reaches the dependants at once";
    EXPECT_TRUE(timer->isActive());
    // Sends the timer's signal by hand, which runs the refresh now and spares the test the wait of
    // a second.
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
    EXPECT_EQ(text->m_refreshes, 1);
    EXPECT_FALSE(timer->isActive());
    // Leaving the input does a pending refresh at once, and only once.
    QTest::keyClicks(edit, QStringLiteral("d"));
    EXPECT_TRUE(timer->isActive());
    // The focus event is sent directly because the window is not shown in this test and could not
    // lose a real focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
    EXPECT_EQ(text->m_refreshes, 2);
    EXPECT_FALSE(timer->isActive());
    QApplication::sendEvent(edit, &out);
    EXPECT_EQ(text->m_refreshes, 2) << "nothing pending, nothing refreshed";
    EXPECT_EQ(text->GetBareValue(), QStringLiteral("Abcd"));
}

// An Excel workbook of one sheet "Items": Name, Note (a text column whose
// values reach the 255 characters of a text field) and Long (a text longer
// than a text field, which the reader keeps whole in a long-text column).
QString WriteItemsWorkbook(const QTemporaryDir& dir, const QString& noteA, const QString& noteB, const QString& longText)
{
    // The ampersand is replaced first. In the other order "<" would become "&lt;" and then
    // "&amp;lt;", and the reader would get the text "&lt;" in place of the sign.
    auto xml = [](QString text) {
        return text.replace(QLatin1Char('&'), QLatin1String("&amp;")).replace(QLatin1Char('<'), QLatin1String("&lt;"));
    };
    // The text is written into the cell itself as an inline string, so the workbook needs no
    // separate table of shared strings.
    auto cell = [&](const char* ref, const QString& text) {
        return QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(QLatin1String(ref), xml(text));
    };
    // The arguments go into one call of arg, which fills in the places in a single pass; a percent
    // sign and digit in a note are therefore not taken for a place. The third row has no cell for
    // Long, so that column is empty for "Nut".
    const QString sheet
        = QStringLiteral("<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                         "<sheetData><row r=\"1\">%1%2%3</row><row r=\"2\">%4%5%6</row><row r=\"3\">%7%8</row></sheetData></worksheet>")
              .arg(cell("A1", QStringLiteral("Name")), cell("B1", QStringLiteral("Note")), cell("C1", QStringLiteral("Long")),
                  cell("A2", QStringLiteral("Bolt")), cell("B2", noteA), cell("C2", longText), cell("A3", QStringLiteral("Nut")),
                  cell("B3", noteB));
    return WriteItemsSheet(dir, sheet);
}

// A text field holds at most 255 characters, so a value that fills it may have been cut off, and
// the operator is warned. Both notes are exactly 255 long, while the text of 300 stands in a
// long-text column and must stay out of the warning.
TEST_F(DataCtrlTest, FullTextFieldsOfAnExcelRecordWarnBeforeEachRecordOfTheRun)
{
    const QString full = QString(255, QLatin1Char('x'));
    const QString path = WriteItemsWorkbook(m_dir, full, QString(255, QLatin1Char('y')), QString(300, QLatin1Char('z')));
    ASSERT_FALSE(path.isEmpty());
    MessageRecorder messages;
    g_DatabaseLink.SetKind(kSourceKindExcel);
    ASSERT_TRUE(g_DatabaseLink.Connect(path, true));
    ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("Items$")));
    g_DatabaseLink.m_mode = 0;
    ASSERT_EQ(g_DatabaseLink.OpenRecordset(), 2);
    ASSERT_TRUE(g_DatabaseLink.IsTextField(QStringLiteral("Note")));
    ASSERT_FALSE(g_DatabaseLink.IsTextField(QStringLiteral("Long")));
    CText* item = AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    AddText(200, kSourceDatabase, QStringLiteral("Remark"), QStringLiteral("Note"));
    AddText(300, kSourceDatabase, QStringLiteral("Story"), QStringLiteral("Long"));
    AddText(400, kSourceDatabase, QStringLiteral("Again"), QStringLiteral("Note"));
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    // Remark and Again show one field: one line.
    ASSERT_EQ(panel->GetLineCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(panel->GetLine(i)->m_hidden);
    panel->ShowRecord(true);
    EXPECT_TRUE(g_DatabaseLink.m_textDriverWarning);
    // The warning lists element and field for both elements that show Note, although they share
    // one line. Story is missing, because its column is not a text field.
    EXPECT_EQ(g_DatabaseLink.m_textDriverWarningText, QStringLiteral("Remark / Note, Again / Note"));
    EXPECT_EQ(item->GetBareValue(), QStringLiteral("Bolt"));
    EXPECT_EQ(panel->GetLine(0)->GetText(), QStringLiteral("Bolt")) << "a hidden line still takes the record";
    EXPECT_EQ(panel->GetLine(2)->GetText().size(), 300);

    // The all-records run warns before each record; the locked values print.
    std::vector<QString> warnings;
    // The handler takes the place of the dialog for the whole process and refers to variables of
    // this test, so it has to be removed again before the test returns.
    SetTextDriverWarningDialog([&](const QString& file, const QString& text, int flag) {
        EXPECT_EQ(file, path);
        EXPECT_EQ(flag, 4);
        warnings.push_back(text);
        return IDOK;
    });
    messages.Clear();
    // Yes to one label for each record, which the run over all records asks first.
    messages.Answer(IDYES);
    m_view->GetPrintCtrl()->findChild<QPushButton*>(QStringLiteral("1752"))->click();
    SetTextDriverWarningDialog(nullptr);
    // One entry for each of the two records: the warning is worked out anew per record and not
    // shown once for the run.
    EXPECT_EQ(warnings, (std::vector<QString> { QStringLiteral("Remark / Note, Again / Note"),
                            QStringLiteral("Remark / Note, Again / Note") }));
    const std::vector<QByteArray> received = Received(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(received[0].contains("Bolt")) << received[0].toStdString();
    EXPECT_TRUE(received[1].contains("Nut")) << received[1].toStdString();
    g_DatabaseLink.Close();
    g_DatabaseLink.m_textDriverWarning = false;
    g_DatabaseLink.m_textDriverWarningText.clear();
}

// The other side of the warning: a record whose notes are short has to take back what an earlier
// record has set.
TEST_F(DataCtrlTest, ShortTextsOfARecordClearTheLongFieldWarning)
{
    const QString path = WriteItemsWorkbook(m_dir, QStringLiteral("short"), QStringLiteral("also short"), QStringLiteral("z"));
    ASSERT_FALSE(path.isEmpty());
    MessageRecorder messages;
    g_DatabaseLink.SetKind(kSourceKindExcel);
    ASSERT_TRUE(g_DatabaseLink.Connect(path, true));
    ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("Items$")));
    g_DatabaseLink.m_mode = 0;
    ASSERT_EQ(g_DatabaseLink.OpenRecordset(), 2);
    AddText(200, kSourceDatabase, QStringLiteral("Remark"), QStringLiteral("Note"));
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    // A stale warning is planted by hand, so that clearing it can be told from its never having
    // been set.
    g_DatabaseLink.m_textDriverWarning = true;
    g_DatabaseLink.m_textDriverWarningText = QStringLiteral("old / list");
    panel->ShowRecord(false);
    EXPECT_FALSE(g_DatabaseLink.m_textDriverWarning);
    EXPECT_TRUE(g_DatabaseLink.m_textDriverWarningText.isEmpty());
    // Without records the process-wide warning keeps its values.
    g_DatabaseLink.CloseRecordset();
    g_DatabaseLink.m_textDriverWarning = true;
    // With no recordset there is no value to judge, so the call must leave the flag as it is and
    // raise no message.
    panel->ShowRecord(false);
    EXPECT_TRUE(g_DatabaseLink.m_textDriverWarning);
    EXPECT_TRUE(messages.Empty()) << "no recordset is no error";
    g_DatabaseLink.Close();
    // The flag and its text belong to the shared link and would be taken for a warning by a later
    // test.
    g_DatabaseLink.m_textDriverWarning = false;
    g_DatabaseLink.m_textDriverWarningText.clear();
}

// A label with a keyboard text "Name", an option list "Size" and a date whose
// offset is keyed, its element store opened on a new record.
class DataCtrlStoreTest : public DataCtrlTest
{
protected:
    // The three inputs get their lines in the order in which they are made here. The label is
    // saved at the end because the store is opened for a saved label.
    void SetUp() override
    {
        DataCtrlTest::SetUp();
        if (IsSkipped())
            return;
        m_name = AddText(100, kSourceKeyboard, QStringLiteral("Name"));
        m_size = AddOptionList(QStringLiteral("Size"), 0);
        AddText(200, kSourceOptionList, QStringLiteral("Sized"), QStringLiteral("Size"));
        m_date = static_cast<CDateTime*>(g_VariableList.CreateVariable(kTypeDateTime, QStringLiteral("Best")));
        // These two settings make the date ask for its offset, which gives it an edit line of its
        // own; the offset and not the date is what goes into the store.
        m_date->m_offsetInput = 1;
        m_date->m_inputKind = 1;
        AddText(300, kSourceDateTime, QStringLiteral("When"), QStringLiteral("Best"));
        ASSERT_TRUE(g_DataTree.Rebuild());
        ASSERT_TRUE(m_doc.DoSave(m_dir.filePath(QStringLiteral("Store.labz"))));
    }
    // Leaves the link on a new record, ready for SaveToElementStore. With copyQty the column for
    // the quantity is added before the recordset is asked for; without it the store has no such
    // column, which one of the tests checks.
    void OpenStore(bool copyQty)
    {
        g_DatabaseLink.m_storeCopyQty = copyQty;
        ASSERT_TRUE(g_DatabaseLink.OpenElementStore(m_doc, QString()));
        if (copyQty) {
            ASSERT_TRUE(g_DatabaseLink.AddStoreColumn(QStringLiteral("CopyQty")));
        }
        ASSERT_TRUE(g_DatabaseLink.HasRecordset() || g_DatabaseLink.OpenRecordset() >= 0);
        ASSERT_TRUE(g_DatabaseLink.AddNew());
    }
    // Takes things down in the reverse order: the pane with its panel first, then the store, and
    // the fixture's own state last. The key field is cleared because it belongs to the shared
    // link.
    void TearDown() override
    {
        DeletePane();
        g_DatabaseLink.Close();
        g_DatabaseLink.m_storeCopyQty = false;
        g_DatabaseLink.m_keyField.clear();
        DataCtrlTest::TearDown();
    }

    // First line of the panel, with the edit 2000.
    CText* m_name = nullptr;
    // Second line of the panel, with the list 5001.
    COptionList* m_size = nullptr;
    // Third line of the panel, with the edit 2002 for the offset in place of the date.
    CDateTime* m_date = nullptr;
};

TEST_F(DataCtrlStoreTest, SavesTheOptionKeyTheOffsetAndTheQuantity)
{
    OpenStore(true);
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetLineCount(), 3);
    g_DataTree.SetInputValue(m_name, QStringLiteral("Kiwi"), 1, QString(), 1);
    panel->findChild<QComboBox*>(QStringLiteral("5001"))->setCurrentIndex(1);
    auto* offset = panel->findChild<QLineEdit*>(QStringLiteral("2002"));
    ASSERT_NE(offset, nullptr);
    // Emptied first, so that "14" is not joined to an offset the line already shows.
    offset->clear();
    QTest::keyClicks(offset, QStringLiteral("14"));
    EXPECT_EQ(m_date->m_inputOffset, 14);
    m_view->GetPrintCtrl()->SetQuantityText(QStringLiteral("12"));
    MessageRecorder messages;
    ASSERT_TRUE(panel->SaveToElementStore());
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Name")), QStringLiteral("Kiwi"));
    // The key is stored and not the value "L-900", as it is the key by which the list can select
    // the entry again when the record is shown.
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Size")), QStringLiteral("Large"));
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Best")), QStringLiteral("14"));
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("CopyQty")), QStringLiteral("12"));
    EXPECT_TRUE(messages.Empty());

    // The record's values come back into the lines.
    g_DataTree.SetInputValue(m_name, QStringLiteral("other"), 1, QString(), 1);
    panel->ShowRecord(true);
    EXPECT_EQ(m_name->GetBareValue(), QStringLiteral("Kiwi"));
    EXPECT_EQ(panel->GetLine(0)->GetText(), QStringLiteral("Kiwi"));
    EXPECT_EQ(panel->findChild<QComboBox*>(QStringLiteral("5001"))->currentText(), QStringLiteral("Large"));
    EXPECT_EQ(offset->text(), QStringLiteral("14"));
}

// The pane and panel are put together by hand, without Open(), so that there is no print control
// to ask for the quantity. The save must then fall back to 1 and not fail or leave the column
// empty.
TEST_F(DataCtrlStoreTest, WithoutAPrintControlTheQuantityIsOne)
{
    OpenStore(true);
    g_DataTree.Rebuild();
    CPrintView pane(nullptr, &m_doc);
    auto* panel = new CDataCtrl(&pane);
    ASSERT_TRUE(panel->Create(&pane));
    ASSERT_EQ(pane.GetPrintCtrl(), nullptr);
    g_DataTree.SetInputValue(m_size, QStringLiteral("Large"), 1, QString(), 1);
    MessageRecorder messages;
    ASSERT_TRUE(panel->SaveToElementStore());
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("CopyQty")), QStringLiteral("1"));
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Size")), QStringLiteral("Large"));
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Best")), QStringLiteral("0"));
    // Takes the panel down before the pane on the stack goes out of scope.
    panel->DestroyWindow();
}

// Saving must be all or nothing. The name and the size would be accepted, and the line that the
// store refuses comes after them, so a panel that wrote line by line without taking it back would
// leave "After" and "Large" in the record.
TEST_F(DataCtrlStoreTest, ARefusedValueLeavesTheRecordAsItWas)
{
    OpenStore(false);
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    MessageRecorder messages;
    g_DataTree.SetInputValue(m_name, QStringLiteral("Before"), 1, QString(), 1);
    ASSERT_TRUE(panel->SaveToElementStore());
    EXPECT_FALSE(g_DatabaseLink.TableHasColumn(QStringLiteral("CopyQty")));
    EXPECT_TRUE(messages.Empty());
    // Added after the store was opened: the store has no column for it.
    delete m_view;
    m_view = nullptr;
    CText* late = AddText(400, kSourceKeyboard, QStringLiteral("Late"));
    // An order above that of the other lines puts this one last, so the refusal comes after the
    // good values; the assertion on the last line guards this.
    late->m_entryOrder = 5;
    panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetLine(panel->GetLineCount() - 1)->m_element, late);
    g_DataTree.SetInputValue(m_name, QStringLiteral("After"), 1, QString(), 1);
    g_DataTree.SetInputValue(m_size, QStringLiteral("Large"), 1, QString(), 1);
    messages.Clear();
    EXPECT_FALSE(panel->SaveToElementStore());
    EXPECT_EQ(messages.Messages().size(), 1u) << "the store says why";
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Name")), QStringLiteral("Before"));
    // The first save stored "Small", the key of the option that is selected from the start.
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Size")), QStringLiteral("Small"));
}

TEST_F(DataCtrlStoreTest, LookupGivesTheKeyLinesTrimmedValueAndWarnsWhenEmpty)
{
    OpenStore(false);
    g_DatabaseLink.m_keyField = QStringLiteral("Name");
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view));
    m_view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view));
    auto* edit = panel->findChild<QLineEdit*>(QStringLiteral("2000"));
    ASSERT_NE(edit, nullptr);
    // The focus is put elsewhere on purpose, so that finding it in the edit later shows that the
    // failed lookup moved it there.
    panel->findChild<QComboBox*>(QStringLiteral("5001"))->setFocus();
    MessageRecorder messages;
    // Spaces alone count as an empty key: the lookup trims before it tests, warns, and leaves the
    // caller's string as it was.
    g_DataTree.SetInputValue(m_name, QStringLiteral("   "), 1, QString(), 1);
    QString key = QStringLiteral("unchanged");
    EXPECT_FALSE(panel->GetLookupValue(key));
    EXPECT_EQ(key, QStringLiteral("unchanged"));
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63059 });
    EXPECT_TRUE(edit->hasFocus());
    messages.Clear();
    g_DataTree.SetInputValue(m_name, QStringLiteral("  Kiwi "), 1, QString(), 1);
    EXPECT_TRUE(panel->GetLookupValue(key));
    EXPECT_EQ(key, QStringLiteral("Kiwi"));
    // The option list and the keyed offset are key lines by their names too.
    g_DatabaseLink.m_keyField = QStringLiteral("Size");
    EXPECT_TRUE(panel->GetLookupValue(key));
    // The lookup takes the option's value, "S-100", whereas saving to the store takes its key,
    // "Small". The two must not be swapped.
    EXPECT_EQ(key, QStringLiteral("S-100"));
    g_DatabaseLink.m_keyField = QStringLiteral("Best");
    EXPECT_TRUE(panel->GetLookupValue(key));
    EXPECT_EQ(key, QStringLiteral("0"));
    // Names compare exactly.
    g_DatabaseLink.m_keyField = QStringLiteral("name");
    // Set back to a known text, because the name "name" matches no line and the lookup then
    // succeeds without writing to it.
    key = QStringLiteral("unchanged");
    EXPECT_TRUE(panel->GetLookupValue(key));
    EXPECT_EQ(key, QStringLiteral("unchanged"));
    EXPECT_TRUE(messages.Empty());
}

} // namespace

#include <QPlainTextEdit>

#include "barcode/Barcode.h"
#include "barcode/BarcodeFactory.h"

namespace
{

// Checks which inputs get an edit of several lines with its button and which a plain one. For a
// text the fixed box decides; for a barcode it is the symbology.
TEST_F(DataCtrlTest, TextBoxesAndTwoDimensionalCodesKeyInOnSeveralLines)
{
    struct Case {
        const char* name;
        int symbology; // -1: a text
        bool box;
        bool multiLine;
    } cases[] = {
        { "Free", -1, false, false },
        { "Boxed", -1, true, true },
        { "Pdf", 24, false, true },
        { "Matrix", 27, false, true },
        { "Qr", 32, false, true },
        { "Code128", 17, false, false },
    };
    int y = 100;
    for (const Case& c : cases) {
        if (c.symbology < 0) {
            CText* text = AddText(y, kSourceKeyboard, QLatin1String(c.name));
            text->m_fixedBox = c.box;
            if (c.box)
                text->m_box = CRect(100, y, 400, y + 80);
        } else {
            CBarcode* barcode = NewBarcodeOfSymbology(c.symbology);
            ASSERT_NE(barcode, nullptr) << c.name;
            ASSERT_EQ(barcode->GetSymbologyRow(), c.symbology);
            barcode->m_sourceKind = kSourceKeyboard;
            barcode->SetName(QLatin1String(c.name));
            g_ElementList.AddElement(barcode);
        }
        y += 100;
    }
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetLineCount(), int(std::size(cases)));
    const int s = panel->UnitS(), t = panel->UnitT();
    // The several-line edit is 3.5 t high against 1.5 t for a plain one: with t = 16 that is 56
    // pixels against 24.
    const int m = int(3.5 * t + 0.5);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const CCtrlLine& line = *panel->GetLine(i);
        SCOPED_TRACE(cases[i].name);
        ASSERT_EQ(line.m_element->GetName(), QLatin1String(cases[i].name));
        // Both kinds of edit use the same number for a line, so the class asked for in findChild
        // is what tells them apart. One of the two lookups has to give null.
        auto* multi = panel->findChild<QPlainTextEdit*>(QString::number(2000 + i));
        auto* single = panel->findChild<QLineEdit*>(QString::number(2000 + i));
        auto* button = panel->findChild<QPushButton*>(QString::number(6000 + i));
        EXPECT_EQ(multi != nullptr, cases[i].multiLine);
        EXPECT_EQ(single != nullptr, !cases[i].multiLine);
        EXPECT_EQ(button != nullptr, cases[i].multiLine);
        if (multi && button) {
            EXPECT_EQ(multi->height(), m);
            EXPECT_EQ(button->size(), QSize(16, 16));
            // The button lies inside the edit's lower right corner, two pixels from its edges.
            EXPECT_EQ(button->geometry().right() + 1, 43 * s - 2);
            EXPECT_EQ(button->geometry().bottom() + 1, multi->geometry().bottom() + 1 - 2);
            // Without focus of its own the button can be clicked while the line keeps the keys,
            // and Tab does not stop at it.
            EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        }
    }

    // The long-text editor: on OK its text goes to the element and the edit.
    auto* multi = panel->findChild<QPlainTextEdit*>(QStringLiteral("2001"));
    // Has to be set before the click: the click opens a modal dialog and returns after it is
    // closed, so the timer does its work from within the dialog's own event loop.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<QPlainTextEdit*>(QStringLiteral("1049"));
        ASSERT_NE(edit, nullptr);
        edit->setPlainText(QStringLiteral("First\r\nSecond"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    panel->findChild<QPushButton*>(QStringLiteral("6001"))->click();
    // The line ends arrive as a single line feed, although the text was given with carriage
    // returns, both in the edit and in the element.
    EXPECT_EQ(multi->toPlainText(), QStringLiteral("First\nSecond"));
    EXPECT_EQ(panel->GetLine(1)->m_element->GetBareValue(), QStringLiteral("First\nSecond"));
    // Cancelled, the line stays as it was.
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            QMetaObject::invokeMethod(dialog, "reject");
    });
    panel->findChild<QPushButton*>(QStringLiteral("6001"))->click();
    EXPECT_EQ(multi->toPlainText(), QStringLiteral("First\nSecond"));
}

} // namespace

namespace
{

// Without records the keys belong in the first line: a number typed over the
// quantity and its Return take the number, give the keys to that line, its
// text selected, and print nothing; the line's own Return prints.
TEST_F(DataCtrlTest, AReturnInTheQuantityGivesTheKeysToTheFirstLineAndPrintsNothing)
{
    AddText(100, kSourceKeyboard, QStringLiteral("Name"));
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    m_view->show();
    m_view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view));
    auto* edit = panel->findChild<QLineEdit*>(QStringLiteral("2000"));
    ASSERT_NE(edit, nullptr);
    // The pane's first focus, which selects the line's text for the typing.
    QMetaObject::invokeMethod(m_view->FocusTimer(), "timeout");
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClicks(edit, QStringLiteral("Abc"));
    auto* quantity = m_view->GetPrintCtrl()->findChild<QComboBox*>(QStringLiteral("1751"));
    // The point lies near the left edge, in the part where the number is typed and away from the
    // arrow that would open the list.
    ClickThroughWindow(quantity, QPoint(8, quantity->height() / 2));
    ASSERT_TRUE(quantity->hasFocus());
    // Selects the quantity, so that the 2 replaces it; added to an old 1 it would ask for 12 or 21
    // labels.
    QTest::keyClick(quantity, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(quantity, Qt::Key_2);
    QTest::keyClick(quantity, Qt::Key_Return);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Abc"));
    EXPECT_TRUE(m_server.JobTitles(QStringLiteral("LabelQueue")).isEmpty()) << "nothing printed";

    MessageRecorder messages;
    QTest::keyClick(edit, Qt::Key_Return);
    const std::vector<QByteArray> received = Received(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].contains("Abc")) << received[0].toStdString();
    // The number of labels stands in the job's ^PQ command, which proves that the Return took the
    // typed quantity before it passed the focus on.
    EXPECT_TRUE(received[0].contains("^PQ2,")) << received[0].toStdString();
    EXPECT_TRUE(messages.Empty());
}

TEST_F(DataCtrlTest, ResetPutsBackTheDesignValuesAndEscapeClosesThePane)
{
    CText* text = AddText(100, kSourceKeyboard, QStringLiteral("Name"));
    text->m_designText = QStringLiteral("Default");
    CText* blank = AddText(200, kSourceKeyboard, QStringLiteral("Blank"));
    // This text does not offer its design value as a default, so a reset has to leave it empty
    // where the other one goes back to "Default".
    blank->m_designValueAsDefault = false;
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    auto* edit = panel->findChild<QLineEdit*>(QStringLiteral("2000"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("Default"));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Typed"));
    QTest::keyClicks(panel->findChild<QLineEdit*>(QStringLiteral("2001")), QStringLiteral("More"));
    EXPECT_EQ(text->GetBareValue(), QStringLiteral("Typed"));
    // Has to reach both the edits and the elements behind them; a reset of the edits alone would
    // show one text and print another.
    panel->ResetElementLines();
    EXPECT_EQ(edit->text(), QStringLiteral("Default"));
    EXPECT_EQ(text->GetBareValue(), QStringLiteral("Default"));
    EXPECT_TRUE(panel->findChild<QLineEdit*>(QStringLiteral("2001"))->text().isEmpty());
    EXPECT_TRUE(blank->GetBareValue().isEmpty());

    QTest::keyClick(edit, Qt::Key_Escape);
    // Lets events that are still waiting be delivered, as the command may arrive after the key has
    // been handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_commands, std::vector<int> { 32809 });
}

} // namespace

#include <QTemporaryDir>

#include "model/Image.h"
#include "model/ui/PictureFileDialog.h"
#include "platform/ProgressDialog.h"

namespace
{

// The picture button's chooser reads the file for its preview; the label's
// picture takes that read. A slow picture (one that keeps the reader program
// busy for a second) shows one progress window a read, which the test counts.
TEST_F(DataCtrlTest, AChosenPictureIsReadOnceForThePreviewAndTheLabel)
{
    QTemporaryDir dir;
    const QString slow = dir.filePath(QStringLiteral("slow.eps"));
    // The program takes the current time in milliseconds plus 1000 and loops until the clock gets
    // there, which keeps the reader busy for a second. It then fills a black square of 20 by 20 in
    // a box of 40 by 20.
    WriteFileBytes(dir.path(), QStringLiteral("slow.eps"),
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\n"
        "realtime 1000 add { dup realtime le { exit } if } loop pop\n"
        "0 setgray 0 0 20 20 rectfill\nshowpage\n");
    int windows = 0;
    // The factory counts the windows in a local variable that it holds by reference, so it is
    // removed right after the click, before that variable can go out of scope.
    SetProgressWindowFactory([&windows](QWidget*, const QString&) -> std::unique_ptr<CProgressWindow> {
        ++windows;
        return std::make_unique<CTestProgressWindow>();
    });
    auto* image = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
    image->m_sourceKind = kSourceKeyboard;
    image->SetName(QStringLiteral("Logo"));
    image->SetPrompt(QStringLiteral("Logo?"));
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    auto* choose = panel->findChild<QPushButton*>(QStringLiteral("3000"));
    ASSERT_NE(choose, nullptr);
    // Runs inside the chooser's own event loop, which the click below starts; a call placed after
    // the click would come too late.
    QTimer::singleShot(0, [&slow] {
        auto* chooser = qobject_cast<CPictureFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        chooser->selectFile(slow);
        chooser->accept();
    });
    choose->click();
    SetProgressWindowFactory(nullptr);
    EXPECT_EQ(image->m_path, slow);
    // The bitmap is as wide as the picture's bounding box, 40, and not the 20 of the filled
    // square, so the whole picture was taken.
    EXPECT_EQ(image->GetBitmap().Width(), 40);
    EXPECT_EQ(image->GetBitmap().BitsPerPixel(), 1);
    // A second read for the label would keep the reader busy for another second and open another
    // window, giving 2.
    EXPECT_EQ(windows, 1);
}

} // namespace

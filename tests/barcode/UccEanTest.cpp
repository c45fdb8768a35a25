/*
 * Covers GS1 data variables and the symbols they feed. A CUccEanData holds a list of AI fields,
 * from which it derives preview data, human-readable text and the source of a script kept in
 * g_ScriptStore under the variable's name. Element values reach the fields through g_DataTree, the
 * script gives the variable's value, and bound symbols such as CUccEan128 encode it. Further tests
 * cover records, label files, print images and the check of each field against its AI in
 * PrepareLabel. Variables, elements, scripts and the dialog hook are global, so every test ends by
 * clearing them.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>

#include <memory>

#include "barcode/Code128Auto.h"
#include "barcode/Ean128.h"
#include "barcode/Ean128A.h"
#include "barcode/Ean128B.h"
#include "barcode/Ean128C.h"
#include "barcode/GS1DMatrix.h"
#include "barcode/GS1DataBar.h"
#include "barcode/UccEan128.h"
#include "barcode/UccEanData.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "platform/Archive.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/TestSupport.h"
#include "variables/ArchiveArrays.h"
#include "variables/DataTree.h"
#include "variables/ScriptStore.h"
#include "variables/VariableList.h"

namespace {

class UccEanTest : public BarcodeTest {
protected:
    // The dialog hook is static, and the lambdas installed by tests may refer to their locals, so
    // it is removed first. The label state is emptied while the base fixture's set-up is still
    // there; the base class therefore comes last.
    void TearDown() override
    {
        CUccEanData::SetDialog(nullptr);
        ResetLabelState();
        BarcodeTest::TearDown();
    }
};

// Returns a field on the heap. The caller hands it to a list, which takes it over, or deletes it,
// as AddGs1 does. The value and the current value start out equal, as they are whenever nothing is
// being printed.
tagUCCSUBSTRING* Fixed(int appId, const QString& value, int decimals = 0, int check = 0)
{
    auto* s = new tagUCCSUBSTRING;
    s->appId = appId;
    s->value = value;
    s->currentValue = value;
    s->decimalDigit = decimals;
    s->checkDigit = check;
    return s;
}

// Builds on Fixed and then changes the source, so the value given here is the design value, used
// until the element named delivers another one. Prefix and suffix belong to the field and enclose
// whatever value arrives.
tagUCCSUBSTRING* FromElement(int appId, const QString& element, const QString& value, const QString& prefix = {},
                             const QString& suffix = {})
{
    auto* s = Fixed(appId, value);
    s->sourceKind = kSourceElement;
    s->elementName = element;
    s->prefix = prefix;
    s->suffix = suffix;
    return s;
}

// A GS1 data variable of the list, named and stored as the editor's OK leaves it.
CUccEanData* AddGs1(std::initializer_list<tagUCCSUBSTRING*> items)
{
    // Stands in for the editor: it fills the list and answers OK. Copies are added because the
    // list keeps what it gets, while the passed items are deleted further down.
    CUccEanData::SetDialog([items](QWidget*, CUccSubStringArray& list, int) {
        for (tagUCCSUBSTRING* s : items)
            list.Add(new tagUCCSUBSTRING(*s));
        return true;
    });
    // Created without a name; the name is chosen only when the dialog is confirmed.
    auto* v = static_cast<CUccEanData*>(g_VariableList.CreateVariable(kTypeUccEan, QString()));
    EXPECT_TRUE(v->CreateWithDialog(nullptr, -1));
    for (tagUCCSUBSTRING* s : items)
        delete s;
    // The hook's initializer_list only points to an array that belongs to the caller's expression,
    // so it must not be left installed after this call.
    CUccEanData::SetDialog(nullptr);
    return v;
}

CText* AddText(const QString& name, const QString& text)
{
    // The current and the design text are both set, so a test can later change m_text alone and
    // have the design text as the value to return to.
    auto* t = new CText;
    t->SetName(name);
    t->SetDataSource(kSourceKeyboard, QString());
    t->SetText(nullptr, text);
    t->m_designText = text;
    g_ElementList.AddElement(t);
    return t;
}

} // namespace

TEST_F(UccEanTest, TableHoldsEveryIdentifierInPickerOrder)
{
    // The order matters as well as the contents: 0 comes first and the internal AI 99 last.
    EXPECT_EQ(g_UccAppIdTable[0].appId, 0);
    EXPECT_EQ(g_UccAppIdTable[kUccAppIdCount - 1].appId, 99);
    EXPECT_STREQ(g_UccAppIdTable[kUccAppIdCount - 1].shortTitle, "Internal");
    // A sample of rows with differing flags. The strings are compared character for character, so
    // a changed title, bracket or format text counts as a difference, even where it reads
    // unusually.
    const struct {
        int appId;
        const char* title;
        const char* shortTitle;
        int fixed, fnc1, decimal, decimals, check;
        const char* example;
        const char* format;
    } rows[] = {
        {0, "Serial Shipping Container Code (SSCC)", "SSCC", 1, 0, 0, 0, 1, "012345678123456788", "18 numeric digits"},
        {10, "Batch or Lot Number", "Batch or Lot Number", 0, 0, 0, 0, 0, "ABC123", "1..20 alphanumeric characters"},
        {310, "Net Weight (Kg)", "Net Weight (Kg)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
        {342, "Length or 1st Dimension (Logistics(Feet)", "Length (Log)(Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
        {390, "Amount Payable (Single Monetary Area)", "Amount Payable", 0, 0, 1, 2, 0, "123456", "1.15 numeric digits"},
        {402, "Shipment Identification Number", "Shipment ID Number", 1, 1, 0, 0, 1, "12345678901234560", "17 numeric digits"},
        {7039, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0,
         "123ABC123", "4..30 alphanumeric characters"},
        {8102, "GS1-128 Coupon Extended Code", "Coupon Extended Code", 1, 1, 0, 0, 0, "12", "2 numeric digits"},
    };
    for (const auto& r : rows) {
        const tagUCCAPPID* row = FindUccAppId(r.appId);
        ASSERT_NE(row, nullptr) << r.appId;
        EXPECT_STREQ(row->title, r.title);
        EXPECT_STREQ(row->shortTitle, r.shortTitle);
        EXPECT_EQ(row->fixedLength, r.fixed) << r.appId;
        EXPECT_EQ(row->fnc1, r.fnc1) << r.appId;
        EXPECT_EQ(row->decimalPoint, r.decimal) << r.appId;
        EXPECT_EQ(row->defaultDecimals, r.decimals) << r.appId;
        EXPECT_EQ(row->checkDigit, r.check) << r.appId;
        EXPECT_STREQ(row->example, r.example);
        EXPECT_STREQ(row->format, r.format);
    }
    // Numbers beside existing AIs, a negative one and larger ones: the lookup answers null and
    // never the nearest row.
    for (int missing : {3, 14, 317, 5000, 8103, -1})
        EXPECT_EQ(FindUccAppId(missing), nullptr) << missing;
    // Every example that already ends in its check digit keeps it.
    for (const tagUCCAPPID& row : g_UccAppIdTable)
        if (row.checkDigit && row.appId != 8003 && row.appId != 253) {
            // The last digit is cut off and computed again: for 402, 1234567890123456 has the
            // weighted sum 130, so the digit is 0, as in the example. The two AIs left out carry a
            // serial number behind the check digit, so theirs is not the last character. The
            // two-digit format turns AI 0 into "00".
            const QString example = QString::fromLatin1(row.example);
            tagUCCSUBSTRING s;
            s.appId = row.appId;
            s.value = example.chopped(1);
            s.checkDigit = 1;
            CUccSubStringArray list;
            list.Add(new tagUCCSUBSTRING(s));
            EXPECT_EQ(CUccEanData::BuildPreviewData(list), QString::asprintf("%02d", row.appId) + example) << row.appId;
        }
}

TEST_F(UccEanTest, ThreeTextsOfTheList)
{
    // One list gives three texts: data with "%1" for FNC1, text with the AIs in parentheses, and a
    // script that joins the same pieces. The script refers to an element by name where the other
    // two contain its value.
    struct Case {
        std::vector<tagUCCSUBSTRING*> items;
        QString preview;
        QString human;
        QString script;
    };
    // FNC1 follows a field of variable length, or one whose row asks for it, unless the field is
    // the last. Check digits weigh the digits 3, 1, 3 from the right: 1234567 sums to 60 and gets
    // 0. Blanks are skipped without using up a weight, so 12 34 sums to 12 + 3 + 6 + 1 = 22 and
    // gets 8. The script contains CSUM$ even for 12A, where the result is empty.
    Case cases[] = {
        // Fixed-length fields take no FNC1; none after the last.
        {{Fixed(1, "01234567812342"), Fixed(17, "051024"), Fixed(10, "ABC123")},
         "010123456781234217051024" "10ABC123",
         "(01)01234567812342(17)051024(10)ABC123",
         R"(return "01" + "01234567812342" + "17" + "051024" + "10" + "ABC123")"},
        {{Fixed(10, "ABC"), Fixed(21, "X1")}, "10ABC%121X1", "(10)ABC(21)X1",
         R"(return "10" + "ABC" + "%1" + "21" + "X1")"},
        // Fixed length, but the row asks for FNC1.
        {{Fixed(402, "12345678901234560"), Fixed(10, "L")}, "40212345678901234560%110L",
         "(402)12345678901234560(10)L", R"(return "402" + "12345678901234560" + "%1" + "10" + "L")"},
        {{Fixed(310, "123456", 3)}, "3103123456", "(3103)123456", R"(return "3103" + "123456")"},
        {{Fixed(1, "1234567", 0, 1)}, "0112345670", "(01)12345670",
         R"(return "01" + "1234567" + CSUM$(1,"1234567"))"},
        // A check digit only of digits and blanks.
        {{Fixed(1, "12 34", 0, 1), Fixed(0, "12A", 0, 1)}, "0112 34800" "12A", "(01)12 348(00)12A",
         R"(return "01" + "12 34" + CSUM$(1,"12 34") + "00" + "12A" + CSUM$(1,"12A"))"},
        // The script's example: element pieces are references.
        {{Fixed(1, "01234567812342"), FromElement(10, "Batch1", "L42"), Fixed(21, "S9")},
         "0101234567812342" "10L42%121S9", "(01)01234567812342(10)L42(21)S9",
         R"(return "01" + "01234567812342" + "10" + Batch1$ + "%1" + "21" + "S9")"},
        {{FromElement(10, "Lot", "7", "P", "S"), FromElement(1, "Item", "1234567")}, "10P7S%1011234567",
         "(10)P7S(01)1234567", R"(return "10" + "P" + Lot$ + "S" + "%1" + "01" + Item$)"},
        {{FromElement(1, "Item", "123456", "0", "")}, "010123456", "(01)0123456",
         R"(return "01" + "0" + Item$)"},
        // Quotes and backslashes are the script's escapes.
        {{Fixed(10, R"(A"B\C)"), Fixed(21, "\\")}, "10A\"B\\C%121\\", "(10)A\"B\\C(21)\\",
         R"(return "10" + "A\"B\\C" + "%1" + "21" + "\\")"},
        // An AI missing from the table: variable length, no decimals, no check.
        {{Fixed(5000, "X", 4, 1), Fixed(10, "Y")}, "5000X%110Y", "(5000)X(10)Y",
         R"(return "5000" + "X" + "%1" + "10" + "Y")"},
    };
    // The items pass to the list, which owns them from then on, so each case can be used only
    // once.
    for (Case& c : cases) {
        CUccSubStringArray list;
        for (tagUCCSUBSTRING* s : c.items)
            list.Add(s);
        SCOPED_TRACE(c.preview.toStdString());
        EXPECT_EQ(CUccEanData::BuildPreviewData(list), c.preview);
        EXPECT_EQ(CUccEanData::BuildHumanReadable(list), c.human);
        EXPECT_EQ(CUccEanData::BuildScriptSource(list), c.script);
        // The source must also be accepted by the real compiler, which tests the escaping of
        // quotes and backslashes more strictly than the comparison does. Elements such as Lot need
        // not exist for that.
        CScriptObject script;
        EXPECT_TRUE(script.Compile(c.script)) << script.GetErrorText().toStdString();
    }
}

TEST_F(UccEanTest, NamesAreTheFirstFreeInTheStore)
{
    // The variables are named in order of creation, and each script is stored and compiled under
    // that name. The lookup further down ignores case.
    CUccEanData* first = AddGs1({Fixed(1, "01234567812342")});
    CUccEanData* second = AddGs1({Fixed(10, "A")});
    EXPECT_EQ(first->GetName(), "UCCEAN1");
    EXPECT_EQ(second->GetName(), "UCCEAN2");
    EXPECT_EQ(first->GetTypeName(), "UCC/EAN");
    EXPECT_EQ(g_ScriptStore.Lookup("UCCEAN1"), R"(return "01" + "01234567812342")");
    EXPECT_TRUE(first->GetScript().IsCompiled());
    EXPECT_EQ(g_VariableList.FindVariable(kTypeUccEan, "uccean2"), second);

    // Deleting the variable takes its script out of the store and frees the name. The third
    // variable fills that gap and does not become UCCEAN3.
    g_VariableList.DeleteVariable(first);
    EXPECT_FALSE(g_ScriptStore.Contains("UCCEAN1"));
    CUccEanData* third = AddGs1({Fixed(21, "B")});
    EXPECT_EQ(third->GetName(), "UCCEAN1");
    EXPECT_EQ(g_ScriptStore.GetNames(), (QStringList{"UCCEAN1", "UCCEAN2"}));

    // Cancel leaves a new variable nameless and the store alone.
    CUccEanData::SetDialog([](QWidget*, CUccSubStringArray&, int) { return false; });
    // This variable was never in the list. After Cancel it has no name, and the store still holds
    // just the two scripts from before.
    CUccEanData fresh;
    EXPECT_FALSE(fresh.CreateWithDialog(nullptr, -1));
    EXPECT_EQ(fresh.GetName(), QString());
    EXPECT_EQ(g_ScriptStore.GetCount(), 2);
}

TEST_F(UccEanTest, EditingWritesTheScriptAgainAndCancelChangesNothing)
{
    CUccEanData* v = AddGs1({Fixed(10, "A")});
    int seenMode = 0;
    // The dialog changes the list it is given and then answers Cancel. The variable can only stay
    // unchanged if the dialog works on a copy that is taken over on OK. The mode, here 10, has to
    // arrive as it was passed.
    CUccEanData::SetDialog([&](QWidget*, CUccSubStringArray& list, int mode) {
        seenMode = mode;
        list.GetAt(0)->value = "CHANGED";
        return false;
    });
    EXPECT_FALSE(v->EditWithDialog(nullptr, 10));
    EXPECT_EQ(seenMode, 10);
    EXPECT_EQ(v->GetSubStrings().GetAt(0)->value, "A");
    EXPECT_EQ(g_ScriptStore.Lookup("UCCEAN1"), R"(return "10" + "A")");

    // The accepted edit changes one field and adds another, so field 10 is no longer the last and
    // gets an FNC1 behind it. The variable keeps its name, and its script is replaced under it.
    CUccEanData::SetDialog([](QWidget*, CUccSubStringArray& list, int) {
        list.GetAt(0)->value = "B";
        list.Add(Fixed(21, "C"));
        return true;
    });
    EXPECT_TRUE(v->EditWithDialog(nullptr, -1));
    EXPECT_EQ(v->GetName(), "UCCEAN1");
    EXPECT_EQ(v->BuildPreviewData(), "10B%121C");
    EXPECT_EQ(g_ScriptStore.Lookup("UCCEAN1"), R"(return "10" + "B" + "%1" + "21" + "C")");
    // BeginPrint prepares the variable's value by script. The result has to match what the preview
    // derived directly from the list.
    v->BeginPrint();
    EXPECT_EQ(v->GetValue(), "10B%121C");
}

// The real compiler and interpreter behind the variable, fed through the graph.
TEST_F(UccEanTest, ScriptValueFollowsTheSourcesAndEndPrintRestores)
{
    CText* batch = AddText("Batch1", "L42");
    CText* count = AddText("Count", "7");
    // The check digit of 0123456781234 is 2, from the weighted sum 98. The third field names the
    // element "count" in lower case and must still find "Count"; its prefix 0 and the value 7 make
    // 07.
    CUccEanData* v = AddGs1({Fixed(1, "0123456781234", 0, 1), FromElement(10, "Batch1", "L42"),
                             FromElement(30, "count", "7", "0", ""), Fixed(21, "S9")});
    auto* gs1 = new CUccEan128;
    g_ElementList.AddElement(gs1);
    // The element looks up the variable by name, so the variable must exist first. Rebuild then
    // links the texts, the variable and the symbol, without which propagation would have nowhere
    // to go.
    gs1->SetDataSource(kSourceGS1Data, v->GetName());
    ASSERT_TRUE(g_DataTree.Rebuild());
    const QString design = v->BuildPreviewData();
    EXPECT_EQ(design, "0101234567812342" "10L42%1" "3007%1" "21S9");
    EXPECT_EQ(gs1->m_designValue, design);
    // The symbol's data begin with one more "%1" than the variable's: the FNC1 in first position
    // that marks a GS1-128.
    EXPECT_EQ(gs1->m_data, "%1" + design);

    // At the design values the script gives the preview.
    g_DataTree.PropagateElement(batch);
    g_DataTree.PropagateElement(count);
    EXPECT_EQ(v->GetValue(), design);

    // Only the current text changes here; the design text stays L42. Propagation must carry the
    // new value to the variable, to the symbol's data and to the text under the bars.
    batch->m_text = "L43";
    g_DataTree.PropagateElement(batch);
    EXPECT_EQ(v->GetValue(), "0101234567812342" "10L43%1" "3007%1" "21S9");
    EXPECT_EQ(gs1->m_data, "%1" "0101234567812342" "10L43%1" "3007%1" "21S9");
    EXPECT_EQ(gs1->m_humanReadable, "(01)01234567812342(10)L43(30)07(21)S9");
    EXPECT_EQ(gs1->GetTextRun(0).m_text, gs1->m_humanReadable);

    // Leaving print mode at the symbol also puts the variable's fields back to their design
    // values, so L43 must not appear in either of them afterwards.
    gs1->LeavePrintMode();
    EXPECT_EQ(v->BuildHumanReadable(), "(01)01234567812342(10)L42(30)07(21)S9");
    EXPECT_EQ(gs1->m_data, "%1" + design);
    EXPECT_EQ(gs1->GetTextRun(0).m_text, "(01)01234567812342(10)L42(30)07(21)S9");
}

// A sub-string switched to fixed text keeps the element's name but not its value.
TEST_F(UccEanTest, OnlyElementSourcedFieldsTakeValues)
{
    auto* v = new CUccEanData;
    v->GetSubStrings().Add(FromElement(10, "Lot", "A"));
    tagUCCSUBSTRING* fixed = FromElement(21, "Lot", "FIXED");
    // The element's name is left in place on purpose: the source kind alone has to decide whether
    // a field takes an incoming value.
    fixed->sourceKind = kSourceFixed;
    v->GetSubStrings().Add(fixed);
    g_VariableList.AddVariable(v);
    // The name is given in capitals and still reaches the field sourced from "Lot". The value
    // stays current only until EndPrint, which returns to A.
    v->SetInputValue("NEW", kSourceElement, "LOT", 0);
    EXPECT_EQ(v->BuildHumanReadable(), "(10)NEW(21)FIXED");
    EXPECT_EQ(v->GetSubStrings().GetAt(1)->elementName, "Lot");
    v->EndPrint();
    EXPECT_EQ(v->BuildHumanReadable(), "(10)A(21)FIXED");
}

TEST_F(UccEanTest, RecordReadsBackAndWritesUnchanged)
{
    // Source text in just the form the variable would generate for the two fields below. Otherwise
    // the store would hold a different script after the read and the bytes written back would
    // differ.
    const QString source = R"(return "01" + "0123456781234" + CSUM$(1,"0123456781234") + "10" + "P" + Batch1$ + "S")";
    // The order is name, prompt, two integers, the script's name and source, two pairs of string
    // and integer arrays, and then the count of fields with nine values for each.
    CArchive w;
    w.WriteString("UCCEAN3");
    w.WriteString("Prompt");
    w.WriteInt32(2);
    w.WriteInt32(1);
    w.WriteString("UCCEAN3");
    w.WriteString(source);
    WriteStringArray(w, {"Batch1"});
    WriteIntArray(w, {39});
    WriteStringArray(w, {"Batch1"});
    WriteIntArray(w, {11});
    w.WriteInt32(2);
    // The current value has no place in a field's record; reading sets it from the stored value,
    // which is why L42 is expected in currentValue below.
    for (auto [appId, kind, name, prompt, value, prefix, suffix, decimals, check] :
         {std::tuple{1, 0, "", "", "0123456781234", "", "", 0, 1},
          std::tuple{10, 11, "Batch1", "Batch?", "L42", "P", "S", 0, 0}}) {
        w.WriteInt32(appId);
        w.WriteInt32(kind);
        w.WriteString(name);
        w.WriteString(prompt);
        w.WriteString(value);
        w.WriteString(prefix);
        w.WriteString(suffix);
        w.WriteInt32(decimals);
        w.WriteInt32(check);
    }
    const QByteArray bytes = w.Buffer();

    CUccEanData v;
    {
        CArchive r(bytes);
        v.Serialize(r);
        // Nothing may be left over, for in a label file the next record starts directly behind
        // this one.
        EXPECT_EQ(r.BytesLeft(), 0);
    }
    EXPECT_EQ(v.GetName(), "UCCEAN3");
    EXPECT_EQ(v.GetPrompt(), "Prompt");
    ASSERT_EQ(v.GetSubStrings().GetSize(), 2);
    const tagUCCSUBSTRING& lot = *v.GetSubStrings().GetAt(1);
    EXPECT_EQ(lot.elementName, "Batch1");
    EXPECT_EQ(lot.elementPrompt, "Batch?");
    EXPECT_EQ(lot.currentValue, "L42");
    EXPECT_EQ(v.BuildHumanReadable(), "(01)01234567812342(10)PL42S");
    EXPECT_EQ(g_ScriptStore.Lookup("UCCEAN3"), source);
    EXPECT_TRUE(v.GetScript().IsCompiled());

    // Writing what was read must give the same bytes, including the arrays in the middle, which
    // the field list alone does not show. Hex text makes a difference readable when the check
    // fails.
    CArchive again;
    v.Serialize(again);
    EXPECT_EQ(Hex(again.Buffer()), Hex(bytes));
}

// The AI list is the truth: another label's script under the name is replaced
// without a question.
TEST_F(UccEanTest, LoadingRebuildsTheStoredScriptWithoutAsking)
{
    CUccEanData* v = AddGs1({Fixed(10, "MINE")});
    CArchive w;
    v->Serialize(w);
    // The store now contradicts the list in the record just written, as happens when two labels
    // use the same variable name.
    g_ScriptStore.SetAt("UCCEAN1", R"(return "10" + "OTHER")");
    MessageRecorder messages;
    CUccEanData read;
    CArchive r(w.Buffer());
    read.Serialize(r);
    EXPECT_TRUE(messages.Empty());
    // Replaced from the fields that were read, and silently: the recorder has to stay empty. The
    // value below shows that the new script was also compiled and not just stored as text.
    EXPECT_EQ(g_ScriptStore.Lookup("UCCEAN1"), R"(return "10" + "MINE")");
    read.BeginPrint();
    EXPECT_EQ(read.GetValue(), "10MINE");
}

// Through the label file: the element, its variable and the store agree again
// after the read, whatever the store held under the name.
TEST_F(UccEanTest, LabelFileRoundTripRestoresTheStoreFromTheList)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("gs1.labz");
    {
        CSignData doc;
        AddText("Lot", "L42");
        // The last field contains a quote, which has to survive escaping in the script as well as
        // the way through the file.
        CUccEanData* v = AddGs1({Fixed(1, "01234567812342"), FromElement(10, "Lot", "L42"), Fixed(21, "A\"B")});
        auto* gs1 = new CUccEan128;
        gs1->SetName("GS1");
        g_ElementList.AddElement(gs1);
        gs1->SetDataSource(kSourceGS1Data, v->GetName());
        ASSERT_TRUE(g_DataTree.Rebuild());
        MessageRecorder quiet;
        ASSERT_TRUE(doc.DoSave(path));
        // Elements, variables and scripts are global. Without emptying them, the read below could
        // find the old objects and prove nothing.
        doc.DeleteContents();
    }
    // The label's end took its script out of the store.
    EXPECT_FALSE(g_ScriptStore.Contains("UCCEAN1"));
    // A foreign script takes the free name before the file is opened, so that the read has to
    // overwrite it.
    g_ScriptStore.SetAt("UCCEAN1", R"(return "another label")");

    CSignData doc;
    MessageRecorder messages;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_TRUE(messages.Empty());
    auto* v = static_cast<CUccEanData*>(g_VariableList.FindVariable(kTypeUccEan, "UCCEAN1"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(g_ScriptStore.Lookup("UCCEAN1"), R"(return "01" + "01234567812342" + "10" + Lot$ + "%1" + "21" + "A\"B")");
    auto* gs1 = dynamic_cast<CUccEan128*>(g_ElementList.FindByName("GS1"));
    ASSERT_NE(gs1, nullptr);
    // Equal pointers: the element read is tied to the variable read and does not just carry the
    // same name.
    EXPECT_EQ(gs1->GetUccEanData(), v);
    EXPECT_EQ(gs1->m_data, "%1" "0101234567812342" "10L42%1" "21A\"B");
    EXPECT_EQ(gs1->GetTextRun(0).m_text, "(01)01234567812342(10)L42(21)A\"B");
    // Sends the restored text through the graph once more, which shows that opening the file also
    // rebuilt the links and the script.
    g_DataTree.PropagateElement(g_ElementList.FindByName("Lot"));
    EXPECT_EQ(v->GetValue(), "0101234567812342" "10L42%1" "21A\"B");
    doc.DeleteContents();
    EXPECT_FALSE(g_ScriptStore.Contains("UCCEAN1"));
}

TEST_F(UccEanTest, DamagedRecordsAreRefused)
{
    // Writes a record with exactly one field, whatever count is stated, so a larger count makes
    // the reader run past the end. Source kind and decimals can be damaged one at a time while the
    // rest stays valid.
    const auto record = [](qint32 count, int kind, int decimals) {
        CArchive w;
        for (const char* s : {"UCCEAN1", ""})
            w.WriteString(s);
        w.WriteInt32(0);
        w.WriteInt32(1);
        w.WriteString("UCCEAN1");
        w.WriteString("");
        for (int i = 0; i < 2; ++i) {
            WriteStringArray(w, {});
            WriteIntArray(w, {});
        }
        w.WriteInt32(count);
        w.WriteInt32(10);
        w.WriteInt32(kind);
        for (int i = 0; i < 5; ++i)
            w.WriteString("");
        w.WriteInt32(decimals);
        w.WriteInt32(0);
        return w.Buffer();
    };
    {
        // The counter-check: the same frame with an allowed kind and 6 decimals is read without an
        // exception. The refusals below are therefore due to the changed value and not to the
        // frame.
        CUccEanData good;
        CArchive r(record(1, 11, 6));
        good.Serialize(r);
        EXPECT_EQ(good.GetSubStrings().GetSize(), 1);
    }
    // Counts too high and negative, kinds a field cannot have, and decimals just outside 0 to 6.
    // The largest int as a count must end in the same exception and not in an attempt to make room
    // for that many fields.
    for (auto [count, kind, decimals] : {std::tuple{2, 0, 0}, std::tuple{-1, 0, 0}, std::tuple{1, 5, 0},
                                         std::tuple{1, 1, 0}, std::tuple{1, 0, 7}, std::tuple{1, 0, -1},
                                         std::tuple{0x7fffffff, 0, 0}}) {
        CUccEanData v;
        CArchive r(record(count, kind, decimals));
        EXPECT_THROW(v.Serialize(r), CArchiveException) << count << " " << kind << " " << decimals;
    }
}

TEST_F(UccEanTest, NewElementEncodesFnc1ThenBThenC)
{
    CUccEan128 b;
    b.MakeCurrent();
    EXPECT_EQ(b.m_designValue, "(00)123456789012345678");
    EXPECT_EQ(b.m_data, "%1(00)123456789012345678");
    // Start B is 104 and FNC1 is 102. Code set B numbers a character by its ASCII code less 32, so
    // "(" is 8, "0" is 16 and ")" is 9. 99 switches to code set C, where the 18 digits take nine
    // codewords of two digits each. The parentheses of the default value are thus encoded as data.
    const std::vector<int> expected = {104, 102, 8, 16, 16, 9, 99, 12, 34, 56, 78, 90, 12, 34, 56, 78};
    // Then the check character.
    ASSERT_EQ(b.m_codewords.size(), qsizetype(expected.size() + 1));
    // The cast is there because values above 127 would be negative in a signed byte.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(quint8(b.m_codewords[qsizetype(i)]), expected[i]) << i;
    EXPECT_EQ(b.m_textAlign, 0);
    ASSERT_NE(b.GetTextRun(0).GetFont(), nullptr);
    EXPECT_EQ(b.GetTextRun(0).GetFont()->m_logFont.lfFaceName,
              g_Printer.GetPrinterFonts()[4].screenFont.lfFaceName);
    EXPECT_EQ(b.GetTextRun(0).m_text, "(00)123456789012345678");

    // A source without such a variable changes only the source.
    b.SetDataSource(kSourceGS1Data, "UCCEAN9");
    // The name is kept although no such variable exists, and the data stay those of the new
    // element.
    EXPECT_EQ(b.GetSourceName(), "UCCEAN9");
    EXPECT_EQ(b.m_data, "%1(00)123456789012345678");
}

TEST_F(UccEanTest, DataAndTextComeFromTheVariable)
{
    CUccEanData* v = AddGs1({Fixed(1, "01234567812342"), Fixed(10, "ABC123")});
    CUccEan128 b;
    b.SetDataSource(kSourceGS1Data, v->GetName());
    EXPECT_EQ(b.m_designValue, "0101234567812342" "10ABC123");
    // Read this as "%1" followed by "01", the FNC1 in front and the first AI, and not as an escape
    // of more digits.
    EXPECT_EQ(b.m_data, "%10101234567812342" "10ABC123");
    EXPECT_EQ(b.GetTextRun(0).m_text, "(01)01234567812342(10)ABC123");
    // The element needs no further Build call: setting the source already leaves a valid symbol
    // with its text.
    EXPECT_FALSE(b.IsInvalid());
}

// The print image as the independent reader sees it, for every turn.
TEST_F(UccEanTest, PrintImageDecodesInEveryTurn)
{
    CUccEanData* v = AddGs1({Fixed(1, "01234567812342"), Fixed(10, "ABC123"), Fixed(21, "XYZ")});
    // The turns add up, with orientation 2 counting as 90 degrees more: a rotation of 270 with
    // orientation 2 makes 360 and so the unturned image.
    const struct {
        int rotation;
        int orientation;
        int turn; // degrees the image is turned from the unturned one
    } rows[] = {{0, 2, 90},  {90, 2, 180}, {180, 2, 270}, {270, 2, 0},
                {0, 1, 0},   {90, 1, 90},  {180, 1, 180}, {270, 1, 270}};
    // The reference is rendered once, before any orientation is changed, and every turned image is
    // derived from it.
    CBitmap plain;
    {
        CUccEan128 b;
        b.SetDataSource(kSourceGS1Data, v->GetName());
        b.RenderPrintBitmap(plain);
        ASSERT_TRUE(plain.IsAllocated());
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rotation * 10 + row.orientation);
        // Set before the element is constructed, so that everything it works out already follows
        // the orientation.
        g_Printer.SetOrientation(row.orientation);
        CUccEan128 b;
        b.m_rotation = row.rotation;
        b.SetDataSource(kSourceGS1Data, v->GetName());
        CBitmap image;
        b.RenderPrintBitmap(image);
        ASSERT_TRUE(image.IsAllocated());
        EXPECT_EQ(image.Image().depth(), 1);
        const QImage expected = plain.Image().transformed(QTransform().rotate(row.turn));
        // Both are brought to the same grey format first, because images with the same pixels but
        // different formats do not count as equal. Quarter turns move pixels without resampling,
        // so an exact comparison is possible.
        EXPECT_EQ(image.Image().convertToFormat(QImage::Format_Grayscale8),
                  expected.convertToFormat(QImage::Format_Grayscale8));
        bool gs1 = false;
        QString type;
        // No separator after the fixed-length (01), but one between (10) and (21). The flag below
        // confirms that the reader saw the FNC1 in first position.
        EXPECT_EQ(DecodeWithZbar(image.Image(), &type, &gs1), "0101234567812342" "10ABC123\x1D" "21XYZ");
        EXPECT_EQ(type, "CODE-128");
        EXPECT_TRUE(gs1);
    }
}

TEST_F(UccEanTest, PrintImageGapAndTextArea)
{
    CUccEanData* v = AddGs1({Fixed(10, "ABC")});
    CUccEan128 b;
    b.SetDataSource(kSourceGS1Data, v->GetName());
    const int symbolWidth = b.GetTotalWidthDots();
    const int symbolHeight = b.GetTotalHeightDots();
    // The gap between bars and text is one dot, except when the text is less than 5 dots high and
    // gets none.
    const struct {
        double points;
        int gap;
    } cases[] = {{1.0, 0}, {10.0, 1}, {30.0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        // Build comes before the size is changed, so that it cannot undo it. The text run is only
        // handed out as const, hence the cast that follows.
        b.Build();
        auto& run = const_cast<CTextBase&>(b.GetTextRun(0));
        run.SetPointSize(c.points);
        const int fontHeight = std::abs(run.GetFont()->m_logFont.lfHeight);
        // The font height is in tenths of a millimetre and is rounded to dots: 35 / 254 x 203 =
        // 27.97, which makes 28.
        const int textHeight = int(fontHeight / 254.0 * 203 + 0.5);
        ASSERT_EQ(textHeight < 5, c.gap == 0) << textHeight;
        CBitmap image;
        b.RenderPrintBitmap(image);
        ASSERT_TRUE(image.IsAllocated());
        EXPECT_EQ(image.Height(), symbolHeight + c.gap + textHeight);
        EXPECT_GE(image.Width(), symbolWidth);
        const QImage grey = image.Image().convertToFormat(QImage::Format_Grayscale8);
        // Ink below the bars: the text, starting at the left edge.
        int firstInk = -1;
        // Rows are scanned downwards from the end of the bars, so the first dark pixel lies in the
        // topmost row with ink. It may not lie inside the gap.
        for (int y = symbolHeight; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x)
                if (grey.pixelColor(x, y).value() < 128 && (firstInk < 0 || y < firstInk))
                    firstInk = y;
        EXPECT_GE(firstInk, symbolHeight + c.gap);
    }

    // A print head narrower than the label, centred on it: the text keeps
    // the image's own frame and is not cut off by the label's margins.
    {
        m_model.maxPrintWidth = 400;
        m_model.maxPrintLength = 5000;
        g_Paper.m_current.width = 1200;
        CRect printable;
        g_Paper.GetPrintableRect(printable);
        // Makes sure the set-up has the effect wanted: a head of 400 centred on a width of 1200
        // leaves 400 on the left. Text placed in label coordinates would lose its start to that
        // margin.
        ASSERT_GT(printable.left, 300);
        b.Build();
        CBitmap image;
        b.RenderPrintBitmap(image);
        const QImage grey = image.Image().convertToFormat(QImage::Format_Grayscale8);
        int ink = 0;
        for (int y = symbolHeight; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x)
                ink += grey.pixelColor(x, y).value() < 128;
        // A low threshold that only asks whether the text is there at all, since its pixel count
        // depends on the font.
        EXPECT_GT(ink, 20);
    }

    // Without text the image is the bar area alone.
    b.m_showText = false;
    b.Build();
    EXPECT_TRUE(b.GetTextRun(0).m_text.isEmpty());
    CBitmap bars;
    b.RenderPrintBitmap(bars);
    EXPECT_EQ(bars.Width(), symbolWidth);
    EXPECT_EQ(bars.Height(), symbolHeight);
    // The expected image is drawn here independently, from the pattern the element has built, and
    // must match pixel for pixel.
    QImage alone(symbolWidth, symbolHeight, QImage::Format_Grayscale8);
    alone.fill(255);
    {
        QPainter p(&alone);
        // The conversion has to drop the same fraction as the element does: a bar height of 100
        // gives 20300.5 / 254 = 79.9 and so 79 dots.
        const int barHeight = int((203.0 * b.m_barHeight + 0.5) / 254);
        int x = b.m_quietZones[0];
        for (size_t i = 0; i < b.m_pattern.size(); ++i) {
            // The low three bits of a pattern entry select the width. Bars and spaces alternate,
            // beginning with a bar, so only even entries are painted, yet x advances for both.
            const int width = b.m_moduleWidths[b.m_pattern[i] & 7];
            if (i % 2 == 0)
                p.fillRect(x, b.m_quietZones[2], width, barHeight, Qt::black);
            x += width;
        }
    }
    EXPECT_EQ(bars.Image().convertToFormat(QImage::Format_Grayscale8), alone);

    // An empty value prints nothing rather than the last label's symbol.
    b.SetInputValue(QString(), kSourceGS1Data, v->GetName(), 1);
    CBitmap none;
    b.RenderPrintBitmap(none);
    EXPECT_FALSE(none.IsAllocated());
}

// A "%" of a field is data: the symbols carry the element string itself,
// with FNC1 only where the list puts it, on the canvas and in print.
TEST_F(UccEanTest, PercentInAFieldIsCarriedAsData)
{
    CText* ref = AddText("Ref", "R%2");
    // Percent signs in each place where they could be taken for an escape: within a fixed value,
    // doubled, in an element's text, and in a prefix and a suffix that would read as FNC1.
    CUccEanData* v = AddGs1({Fixed(10, "A%1B"), Fixed(21, "50%%X"), FromElement(240, "Ref", "R%2", "%", "%1")});
    // Each percent sign of a field is doubled, so a single "%1" can only be the list's own
    // separator. The suffix "%1" becomes "%%1". The human-readable text shows the characters
    // undoubled.
    EXPECT_EQ(v->BuildPreviewData(), "10A%%1B%1" "2150%%%%X%1" "240%%R%%2%%1");
    EXPECT_EQ(v->BuildHumanReadable(), "(10)A%1B(21)50%%X(240)%R%2%1");
    auto* gs1 = new CUccEan128;
    g_ElementList.AddElement(gs1);
    gs1->SetDataSource(kSourceGS1Data, v->GetName());
    ASSERT_TRUE(g_DataTree.Rebuild());
    ASSERT_FALSE(gs1->IsInvalid());
    const QString designString = "10A%1B\x1D" "2150%%X\x1D" "240%R%2%1";
    bool isGs1 = false;
    EXPECT_EQ(DecodeWithZbar(gs1->GetSymbolImage(), nullptr, &isGs1), designString);
    EXPECT_TRUE(isGs1);

    // While printing, the element's value goes in as data too.
    ref->m_text = "Q%1%%";
    // The incoming value has to be doubled as well: "Q%1%%" goes in as "Q%%1%%%%", and the suffix
    // adds "%%1" behind it. Without that, the printed value would gain an FNC1 that the design
    // never had.
    g_DataTree.PropagateElement(ref);
    EXPECT_EQ(v->GetValue(), "10A%%1B%1" "2150%%%%X%1" "240%%Q%%1%%%%%%1");
    EXPECT_EQ(gs1->m_humanReadable, "(10)A%1B(21)50%%X(240)%Q%1%%%1");
    const QString printString = "10A%1B\x1D" "2150%%X\x1D" "240%Q%1%%%1";
    EXPECT_EQ(DecodeWithZbar(gs1->GetSymbolImage(), nullptr, &isGs1), printString);
    // The upright and the turned image are both rendered, and the reader must find the same string
    // in each.
    for (const int rotation : {0, 90}) {
        gs1->m_rotation = rotation;
        CBitmap picture;
        gs1->RenderPrintBitmap(picture);
        ASSERT_TRUE(picture.IsAllocated());
        // Cleared for each picture, or a flag left over from the previous reading could hide a
        // symbol that is not GS1.
        isGs1 = false;
        EXPECT_EQ(DecodeWithZbar(picture.Image(), nullptr, &isGs1), printString) << rotation;
        EXPECT_TRUE(isGs1);
    }
    gs1->m_rotation = 0;
    gs1->LeavePrintMode();
    EXPECT_EQ(DecodeWithZbar(gs1->GetSymbolImage()), designString);
}

// The other GS1 symbols read the element string the same way.
TEST_F(UccEanTest, PercentInAFieldIsDataInGs1DataMatrixAndDataBar)
{
    CUccEanData* v = AddGs1({Fixed(10, "A%1B"), Fixed(21, "50%%X")});
    const QString expected = "10A%1B\x1D" "2150%%X";
    CGS1DMatrix matrix;
    matrix.SetDataSource(kSourceGS1Data, v->GetName());
    ASSERT_FALSE(matrix.IsInvalid());
    QString identifier;
    EXPECT_EQ(ReadWithZxing(matrix.GetSymbolImage(), ZXing::BarcodeFormat::DataMatrix, &identifier), expected);
    EXPECT_EQ(identifier, "]d2");
    // The data change once: another validation leaves them as they are.
    const QString once = matrix.m_data;
    // Validation writes its result back into m_data. A second build starts from that result and
    // must not resolve the percent signs again, or "50%%X" would lose one of them.
    matrix.Build();
    EXPECT_EQ(matrix.m_data, once);
    EXPECT_EQ(ReadWithZxing(matrix.GetSymbolImage(), ZXing::BarcodeFormat::DataMatrix), expected);

    CGS1DataBar bar;
    bar.m_params[0] = CGS1DataBar::kExpanded;
    bar.SetDataSource(kSourceGS1Data, v->GetName());
    ASSERT_FALSE(bar.IsInvalid());
    // Here the percent signs are already single again, and FNC1 is the "#" that the encoder takes.
    EXPECT_EQ(bar.m_encoded, "10A%1B#2150%%X");
    // This reader gives the AIs in parentheses.
    EXPECT_EQ(ReadWithZxing(bar.GetSymbolImage(), ZXing::BarcodeFormat::DataBarExpanded), "(10)A%1B(21)50%%X");
}

// Printing holds every field to GS1's format of its AI, as the field is
// printed: its prefix, current value, suffix and check digit.
TEST_F(UccEanTest, AFieldIsHeldToTheFormOfItsAI)
{
    // The design value is a good serial number throughout and only the current value varies, so
    // the check must go by what is printed. The prefix has 8 digits and the serial 9; with the
    // check digit that makes the 18 an SSCC needs. Without it there are 17, and the serial "1"
    // gives only 10.
    const auto serial = [](const char* current, int check) {
        tagUCCSUBSTRING* s = FromElement(0, "Serial", "000000001", "00614141");
        s->checkDigit = check;
        s->currentValue = QLatin1String(current);
        return s;
    };
    const struct {
        const char* what;
        tagUCCSUBSTRING* item;
        Gs1Fault::Kind fault;
    } cases[] = {
        {"an SSCC", Fixed(0, "012345678123456788"), Gs1Fault::kNone},
        {"a date for (00)", Fixed(0, "17.12.2026"), Gs1Fault::kForm},
        {"14 digits for (00)", Fixed(0, "01234567812342"), Gs1Fault::kForm},
        {"16 digits for (00)", Fixed(0, "0123456781234567"), Gs1Fault::kForm},
        {"letters for (00)", Fixed(0, "ABCDEFGHIJKLMNOPQR"), Gs1Fault::kForm},
        {"an SSCC whose check digit is wrong", Fixed(0, "012345678123456787"), Gs1Fault::kCheckDigit},
        {"17 digits and the check digit", Fixed(0, "01234567812345678", 0, 1), Gs1Fault::kNone},
        {"prefix, serial and check digit", serial("000000001", 1), Gs1Fault::kNone},
        {"the same without its check digit", serial("000000001", 0), Gs1Fault::kForm},
        {"a short serial", serial("1", 1), Gs1Fault::kForm},
        {"a date of (17)", Fixed(17, "261217"), Gs1Fault::kNone},
        {"a date with points for (17)", Fixed(17, "17.12.26"), Gs1Fault::kForm},
        {"a 13th month for (17)", Fixed(17, "261332"), Gs1Fault::kDate},
        {"a weight of (3103)", Fixed(310, "001250", 3), Gs1Fault::kNone},
        {"a weight with a comma", Fixed(310, "12,5", 3), Gs1Fault::kForm},
        {"a weight of six decimals, which GS1 does not define", Fixed(310, "001250", 6), Gs1Fault::kNoAi},
        {"a count of (30)", Fixed(30, "12345678"), Gs1Fault::kNone},
        {"a count too long", Fixed(30, "123456789"), Gs1Fault::kForm},
        {"no count", Fixed(30, ""), Gs1Fault::kForm},
        {"an amount of 15 digits", Fixed(390, "123456789012345", 2), Gs1Fault::kNone},
        {"an amount of 16", Fixed(390, "1234567890123456", 2), Gs1Fault::kForm},
        {"a batch of any characters of GS1's set", Fixed(10, "17.12.2026"), Gs1Fault::kNone},
        {"a batch with a blank", Fixed(10, "17 12"), Gs1Fault::kForm},
        {"an order number with letters, as its example has", Fixed(400, "PO-4711"), Gs1Fault::kNone},
        {"an AI the table lacks", Fixed(9999, "x"), Gs1Fault::kNoAi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The field under test stands second, behind a batch without fault. The search has to pass
        // the first one and return the very field that fails, not just report that there is a
        // fault.
        CUccEanData v;
        v.GetSubStrings().Add(Fixed(10, "L42"));
        v.GetSubStrings().Add(c.item);
        Gs1Fault fault;
        // kNone counts as false, so a null pointer is expected for the rows without a fault.
        EXPECT_EQ(CUccEanData::FirstFault(v.GetSubStrings(), false, &fault), c.fault ? c.item : nullptr);
        EXPECT_EQ(fault.kind, c.fault);
    }
}

// A GS1 symbol that is not fed by GS1 data holds its data to the same check,
// read at its AIs as a reader of the symbol reads them, before it prints.
TEST_F(UccEanTest, ASymbolsOwnDataAreHeldToTheFormsOfTheirAIs)
{
    // The result is returned as the base class so that every row of the table below can hold its
    // symbol in the same type of pointer.
    const auto dataBar = [](int variant) {
        auto* bar = new CGS1DataBar;
        bar->m_params[0] = variant;
        return static_cast<CBarcode*>(bar);
    };
    // The last column is a part of the message, mostly the AI it names. "8010AB#CD" appears twice
    // with different results: for Data Matrix the "#" is an FNC1, so CD would have to be an AI,
    // while in EAN-128 it is an ordinary character of the field.
    const struct {
        const char* what;
        CBarcode* symbol;
        const char* data;
        const char* refused; // the AI and the field named, or none
    } cases[] = {
        {"EAN-128 of an SSCC and a batch", new CEan128, "00012345678123456788%110ABC", nullptr},
        {"EAN-128 of 16 digits before a batch", new CEan128, "000123456781234567%110ABC", "in the barcode Code, the application identifier (00) takes 18 digits, the last the check digit, and its field reads \"0123456781234567\""},
        {"EAN-128 of data that begin with no AI", new CEan128, "ABC", "no application identifier (AB)"},
        {"EAN-128 of an SSCC whose check digit is wrong", new CEan128, "00012345678123456787", "GS1 figures 8"},
        {"EAN-128-C of 16 digits", new CEan128C, "000123456781234567", "(00)"},
        {"GS1-128 of its own with a date for (17)", new CUccEan128, "0101234567812342%11717.12.26", "(17)"},
        {"GS1 Data Matrix of a date for (00)", new CGS1DMatrix, "0017.12.2026", "(00)"},
        {"GS1 Data Matrix in parentheses", new CGS1DMatrix, "(00)123456789012345675", nullptr},
        {"GS1 Data Matrix of an AI GS1 does not define", new CGS1DMatrix, "(01)01234567812342(56)7890", "(56)"},
        {"GS1 Data Matrix of a \"#\", which its encoder takes for FNC1", new CGS1DMatrix, "8010AB#CD", "(CD)"},
        {"EAN-128 of a \"#\" in a set-39 field", new CEan128, "8010AB#CD", nullptr},
        {"GS1 DataBar of a short GTIN, padded", dataBar(1), "0112345678", nullptr},
        {"GS1 DataBar of 16 digits, which it would cut", dataBar(1), "010123456781234567", "(01)"},
        {"GS1 DataBar of a GTIN whose check digit is wrong", dataBar(1), "0101234567812343", "(01)"},
        {"GS1 DataBar Expanded of 13 digits for (01)", dataBar(CGS1DataBar::kExpanded), "010123456781234", "(01)"},
        {"Code 128 carries no AIs", new CCode128Auto, "000123456781234567", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The table creates the symbols with new, and each round takes one over and deletes it at
        // its end.
        std::unique_ptr<CBarcode> symbol(c.symbol);
        symbol->SetName("Code");
        // Data and design value are both set before Rebuild, so the symbol holds the test data
        // whichever of the two it is built from.
        symbol->m_data = symbol->m_designValue = QLatin1String(c.data);
        symbol->Rebuild();
        MessageRecorder messages;
        EXPECT_EQ(symbol->PrepareLabel(), c.refused == nullptr);
        if (c.refused) {
            // Exactly one message, and fatal, because the next line reads the first entry. In the
            // other branch that entry is read only when the check fails, as gtest evaluates the
            // streamed text only then.
            ASSERT_EQ(messages.Ids(), std::vector<int>{65420});
            EXPECT_TRUE(messages.Messages()[0].text.contains(QLatin1String(c.refused)))
                << messages.Messages()[0].text.toStdString();
        } else {
            EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
        }
    }
}

// A value keyed in or read from a source behind a prefix that names an AI is
// that AI's field: one too long for a field of fixed length is refused, not
// read on as an AI of its own, unless further AIs follow the whole field.
TEST_F(UccEanTest, AValueBehindAPrefixOfAnAIIsThatAIsField)
{
    // For (00) the field takes 18 digits, so the last two of 89490200001234567890 would pass for
    // an AI 90. Likewise 12345678901231567890 would leave 567890 behind the 14 digits of (01). The
    // value 1234567890123110ABC is accepted because 1 is the right check digit and a complete (10)
    // follows it. When the prefix holds several AIs, the value belongs to the last.
    const struct {
        const char* what;
        CBarcode* symbol;
        const char* prefix;
        const char* value;
        bool fits;
    } cases[] = {
        {"an SSCC", new CEan128, "00", "012345678123456788", true},
        {"20 digits for (00), read on as (90) without data", new CEan128, "00", "89490200001234567890", false},
        {"20 digits for (00) in EAN-128-A", new CEan128A, "00", "89490200001234567890", false},
        {"a GTIN whose check digit is wrong in EAN-128-B", new CEan128B, "01", "01234567812343", false},
        {"an SSCC in EAN-128-C behind FNC1", new CEan128C, "%100", "012345678123456788", true},
        {"20 digits for (00) in GS1-128", new CUccEan128, "00", "89490200001234567890", false},
        {"20 digits for (00) in GS1 Data Matrix", new CGS1DMatrix, "00", "89490200001234567890", false},
        {"a GTIN and then a batch", new CEan128, "01", "1234567890123110ABC", true},
        {"13 digits for (01)", new CEan128, "01", "1234567890123", false},
        {"a GTIN and 6 digits more, which would read as an AI 56", new CUccEan128, "01", "12345678901231567890", false},
        {"an SSCC whose check digit is wrong", new CGS1DMatrix, "00", "012345678123456787", false},
        {"a date of no day for (17) after a GTIN", new CEan128, "0101234567812342" "17", "260231", false},
        {"a batch of any length", new CEan128, "10", "ABC12345", true},
        {"Code 128 carries no AIs", new CCode128Auto, "00", "89490200001234567890", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CBarcode> symbol(c.symbol);
        symbol->SetName("Code");
        symbol->SetPrompt("Pallet SSCC");
        // Source kind and prefix are set before the value arrives, since the value is joined to
        // the prefix when it is taken in.
        symbol->m_sourceKind = kSourceKeyboard;
        symbol->m_prefix = QLatin1String(c.prefix);
        symbol->SetInputValue(QLatin1String(c.value), kSourceKeyboard, QString(), 1);
        symbol->Rebuild();
        MessageRecorder messages;
        EXPECT_EQ(symbol->PrepareLabel(), c.fits);
        if (c.fits) {
            EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
        } else {
            // The value as keyed in, the barcode with the line that shows
            // it, and that line to type it again in.
            ASSERT_EQ(messages.Ids(), std::vector<int>{65420});
            const QString text = messages.Messages()[0].text;
            EXPECT_TRUE(text.contains("reads \"" + QLatin1String(c.value) + "\"")) << text.toStdString();
            // The message begins with the fixed part of its text up to the first "%s", so the
            // check follows the string table and holds for a changed wording. After it come the
            // element's name and its prompt.
            EXPECT_TRUE(text.startsWith(LoadResString(65420).section("%s", 0, 0) + "Code (line \"Pallet SSCC\")"))
                << text.toStdString();
            EXPECT_TRUE(text.endsWith(FormatResString(65421, {"Pallet SSCC"}))) << text.toStdString();
        }
    }
}

// An empty value encodes nothing and prints no symbol: it is never held to,
// nor refused with, what the value before it built.
TEST_F(UccEanTest, AnEmptyValueIsNotHeldToTheValueBeforeIt)
{
    // The list's type is spelled out because the three pointers have different classes, from which
    // no common type would be deduced.
    for (CBarcode* made : std::initializer_list<CBarcode*>{new CEan128, new CUccEan128, new CGS1DMatrix}) {
        std::unique_ptr<CBarcode> symbol(made);
        SCOPED_TRACE(symbol->GetSymbologyRow());
        symbol->SetName("Code");
        symbol->m_sourceKind = kSourceKeyboard;
        // An SSCC with a wrong check digit: 37612345000000001 has the weighted sum 64, so the
        // digit would have to be 6 and not 7. This puts a refused value into the symbol first.
        symbol->SetInputValue("00376123450000000017", kSourceKeyboard, QString(), 1);
        {
            MessageRecorder messages;
            EXPECT_FALSE(symbol->PrepareLabel());
            ASSERT_EQ(messages.Ids(), std::vector<int>{65420});
            EXPECT_TRUE(messages.Messages()[0].text.contains("\"376123450000000017\""));
        }
        // The refused value is followed by an empty one without a Rebuild in between. PrepareLabel
        // must now succeed without a message, so neither the old data nor the old refusal may
        // remain.
        symbol->SetInputValue(QString(), kSourceKeyboard, QString(), 1);
        MessageRecorder messages;
        EXPECT_TRUE(symbol->PrepareLabel());
        EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
    }
}

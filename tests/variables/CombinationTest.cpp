/*
 * Checks how a combination turns its ordered list of kind and text parts into a RETURN script,
 * stores that script under a generated COMB name, and feeds the result to the elements that use
 * it. A test adds parts, calls BuildScript to compile and store the text, rebuilds the data tree
 * and then pushes a value from an element. The variable list, the script store and the tree are
 * globals shared by the tests, so generated names and store counts depend on starting empty.
 */
#include <gtest/gtest.h>

#include "model/SignData.h"
#include "platform/Archive.h"
#include "tests/common/TestSupport.h"
#include "tests/variables/Probes.h"
#include "variables/Combination.h"
#include "variables/ScriptStore.h"

namespace {

class CombinationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLabelState();
        Deliveries().clear();
    }
    void TearDown() override
    {
        // The dialog callback belongs to the class and outlives a test, while the one set below
        // captures locals by reference; it has to go before those locals could be used again.
        CCombination::SetDialog(nullptr);
        ResetLabelState();
    }
};

// A combination of the label, with its parts.
CCombination* AddCombination(const QString& name, const std::vector<std::pair<int, QString>>& parts)
{
    // The cast relies on kTypeCombination making the list create a CCombination.
    auto* c = static_cast<CCombination*>(g_VariableList.CreateVariable(kTypeCombination, name));
    for (const auto& [kind, text] : parts)
        c->AddPart(kind, text);
    return c;
}

QByteArray Store(CObject& object)
{
    CArchive ar;
    ar.WriteObject(&object);
    return ar.Buffer();
}

} // namespace

// Kind 0 becomes a name with $ behind it, kind 1 a quoted text, and kind 2 a number behind %d
// padded to at least three digits: 9 gives %d009, 1234 stays %d1234. Only the parts are needed, so
// nothing is built or stored here.
TEST_F(CombinationTest, ScriptTextsAndListLinesOfTheParts)
{
    const struct {
        std::vector<std::pair<int, QString>> parts;
        const char* script;
        QStringList lines;
    } cases[] = {
        {{{0, "Lot"}, {1, CCombination::EscapeText("A\"B")}, {2, "9"}},
         "RETURN Lot$ + \"A\\\"B\" + \"%d009\"",
         {"Lot", "A\\\"B", "%d009"}},
        {{{0, "Lot"}, {1, "-"}, {2, "13"}}, "RETURN Lot$ + \"-\" + \"%d013\"", {"Lot", "-", "%d013"}},
        {{{2, "1234"}}, "RETURN \"%d1234\"", {"%d1234"}},
        {{{2, "7"}}, "RETURN \"%d007\"", {"%d007"}},
        {{{1, CCombination::EscapeText("C:\\new")}}, "RETURN \"C:\\\\new\"", {"C:\\\\new"}},
    };
    for (const auto& c : cases) {
        CCombination comb;
        QStringList lines;
        // The list line is the script piece without its dressing: no $ after a name and no quotes
        // around a text, but the escapes stay.
        for (const auto& [kind, text] : c.parts) {
            comb.AddPart(kind, text);
            lines << CCombination::PartLine(kind, text);
        }
        EXPECT_EQ(comb.MakeScriptText(), QLatin1String(c.script));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(CombinationTest, ValueJoinsTheElementsDataWithTextsAsTyped)
{
    ProbeElement* lot = AddProbeElement(QStringLiteral("Lot"));
    // The typed text is /"q"\n with a real backslash and the letter n. EscapeText guards both the
    // quotes and the backslash, so the script gives back the same characters.
    CCombination* comb = AddCombination(QStringLiteral("Label"),
                                        {{0, "Lot"}, {1, CCombination::EscapeText("/\"q\"\\n")}, {2, "9"}});
    ASSERT_TRUE(comb->BuildScript());
    // The source is spelled label and still finds Label, because names match ignoring case.
    ProbeElement* out = AddProbeElement(QStringLiteral("Out"), kSourceCombination, QStringLiteral("label"));
    ASSERT_TRUE(g_DataTree.Rebuild());
    // Writing the field pushes nothing by itself; PropagateElement carries L1 through the
    // combination to Out.
    lot->m_value = QStringLiteral("L1");
    g_DataTree.PropagateElement(lot);
    EXPECT_EQ(out->m_value, QStringLiteral("L1/\"q\"\\n%d009"));

    // A part of an older label holds its text as it was stored: a lone
    // backslash there escapes the next character.
    comb->m_partTexts[1] = QStringLiteral("/\\n");
    // Changing a stored part leaves the compiled script alone until it is built again.
    ASSERT_TRUE(comb->BuildScript());
    g_DataTree.PropagateElement(lot);
    // The stored characters slash, backslash, n come out as /N, with the backslash used up.
    EXPECT_EQ(out->m_value, QStringLiteral("L1/N%d009"));
}

TEST_F(CombinationTest, GeneratedNamesStartAtComb000AndAreKeptOnEdit)
{
    AddProbeElement(QStringLiteral("Lot"));
    CCombination* first = AddCombination(QStringLiteral("First"), {{0, "Lot"}});
    ASSERT_TRUE(first->BuildScript());
    EXPECT_EQ(first->GetScriptName(), QStringLiteral("COMB000"));
    EXPECT_EQ(first->GetName(), QStringLiteral("First"));
    // The combination already has a script name, so the next build overwrites that entry and the
    // store still counts one.
    first->AddPart(1, QStringLiteral("x"));
    ASSERT_TRUE(first->BuildScript());
    EXPECT_EQ(first->GetScriptName(), QStringLiteral("COMB000"));
    EXPECT_EQ(g_ScriptStore.Lookup(QStringLiteral("COMB000")), QStringLiteral("RETURN Lot$ + \"x\""));
    EXPECT_EQ(g_ScriptStore.GetCount(), 1);

    // The number is chosen by what the store holds, whoever put it there: COMB000 and COMB001 are
    // taken, so the next is COMB002.
    g_ScriptStore.SetAt(QStringLiteral("COMB001"), QStringLiteral("RETURN 1"));
    CCombination* second = AddCombination(QStringLiteral("Second"), {{1, "y"}});
    ASSERT_TRUE(second->BuildScript());
    EXPECT_EQ(second->GetScriptName(), QStringLiteral("COMB002"));

    // A text that does not compile leaves the store, the name and the running
    // script as they were.
    second->AddPart(0, QStringLiteral("Text 1"));
    // The parts now read RETURN "y" + Text 1$, which is refused; id and message carry the reason
    // out.
    int id = 0;
    QString message;
    EXPECT_FALSE(second->BuildScript(&id, &message));
    EXPECT_EQ(id, 64204);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(g_ScriptStore.Lookup(QStringLiteral("COMB002")), QStringLiteral("RETURN \"y\""));
    EXPECT_EQ(second->GetScriptName(), QStringLiteral("COMB002"));
    // The part list already holds the refused part, yet the value still comes from the last script
    // that compiled.
    second->BeginPrint();
    EXPECT_EQ(second->GetValue(), QStringLiteral("y"));

    // A combination that never compiled gets no name and adds no entry, which leaves the three
    // scripts from above.
    CCombination fresh;
    fresh.AddPart(0, QStringLiteral("Text 1"));
    EXPECT_FALSE(fresh.BuildScript());
    EXPECT_EQ(fresh.GetScriptName(), QString());
    EXPECT_EQ(g_ScriptStore.GetCount(), 3);
}

TEST_F(CombinationTest, RecordRoundTripsAndBadPartListsEndTheRead)
{
    AddProbeElement(QStringLiteral("Lot"));
    CCombination* comb = AddCombination(QStringLiteral("Label"), {{0, "Lot"}, {1, "-"}, {2, "13"}});
    ASSERT_TRUE(comb->BuildScript());
    const QByteArray bytes = Store(*comb);
    // Little-endian 16-bit values: three kinds 0, 1 and 2, then three texts, each behind a length
    // byte, so 034c6f74 is Lot. The number is kept as 13; %d013 exists only in the script.
    const QByteArray parts = QByteArray::fromHex("0300" "0000" "0100" "0200" "0300" "034c6f74" "012d" "023133");
    ASSERT_TRUE(bytes.endsWith(parts)) << Hex(bytes).toStdString();

    // With the store emptied, the script found after the read can only come from the record.
    g_ScriptStore.RemoveAll();
    {
        CArchive ar(bytes);
        std::unique_ptr<CCombination> read = ar.ReadObjectOf<CCombination>();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetName(), QStringLiteral("Label"));
        EXPECT_EQ(read->GetScriptName(), QStringLiteral("COMB000"));
        EXPECT_EQ(read->m_partTexts, (QStringList{"Lot", "-", "13"}));
        // The loaded script goes back into the store as it was.
        EXPECT_EQ(g_ScriptStore.Lookup(QStringLiteral("COMB000")), QStringLiteral("RETURN Lot$ + \"-\" + \"%d013\""));
        EXPECT_EQ(Store(*read), bytes);
    }

    // The part list is the tail of the record, so cutting it off leaves a valid head to put a bad
    // list behind.
    const QByteArray head = bytes.left(bytes.size() - parts.size());
    // The first list has two kinds but one text; the second has a part of kind 3, outside 0 to 2.
    for (const QByteArray& bad : {head + QByteArray::fromHex("0200" "0000" "0100" "0100" "034c6f74"),
                                  head + QByteArray::fromHex("0100" "0300" "0100" "034c6f74")}) {
        CArchive ar(bad);
        EXPECT_THROW(ar.ReadObjectOf<CCombination>(), CArchiveException);
    }
}

TEST_F(CombinationTest, ANewLabelTakesItsCombinationScriptsOutOfTheStore)
{
    g_ScriptStore.SetAt(QStringLiteral("Keep"), QStringLiteral("RETURN 1"));
    AddProbeElement(QStringLiteral("Lot"));
    ASSERT_TRUE(AddCombination(QStringLiteral("A"), {{0, "Lot"}})->BuildScript());
    ASSERT_TRUE(AddCombination(QStringLiteral("B"), {{1, "b"}})->BuildScript());
    // This one has no script name, and the clean-up has to cope with that.
    AddCombination(QStringLiteral("Unbuilt"), {});
    EXPECT_EQ(g_ScriptStore.GetNames(), (QStringList{"COMB000", "COMB001", "Keep"}));
    CSignData doc;
    // Only scripts named by a combination go; Keep belongs to none and stays.
    doc.OnNewDocument();
    EXPECT_EQ(g_ScriptStore.GetNames(), QStringList{"Keep"});
}

TEST_F(CombinationTest, DialogsEditACopyAndBuildTheScriptOnOk)
{
    AddProbeElement(QStringLiteral("Lot"));
    AddProbeElement(QStringLiteral("Qty"));
    CCombination* comb = AddCombination(QStringLiteral("Label"), {});
    ProbeElement* out = AddProbeElement(QStringLiteral("Out"), kSourceCombination, QStringLiteral("Label"));
    EXPECT_FALSE(comb->RunWizard(nullptr));

    // The callback reads both by reference, so changing them between calls plays a different user
    // each time.
    std::vector<std::pair<int, QString>> add;
    bool answer = false;
    CCombination::SetDialog([&](QWidget*, CCombination& edited) {
        EXPECT_EQ(edited.GetName(), QStringLiteral("Label"));
        for (const auto& [kind, text] : add)
            edited.AddPart(kind, text);
        return answer;
    });
    // The answer is still false, as on Cancel: the part lands in the edited copy and is dropped
    // with it.
    add = {{0, "Lot"}};
    EXPECT_FALSE(comb->RunWizard(nullptr));
    EXPECT_EQ(comb->GetPartCount(), 0);
    answer = true;
    ASSERT_TRUE(comb->RunWizard(nullptr));
    EXPECT_EQ(comb->GetScriptName(), QStringLiteral("COMB000"));
    // Links the label once; the edit below has to link its new input without another rebuild.
    ASSERT_TRUE(g_DataTree.Rebuild());

    add = {{1, "-"}, {0, "Qty"}};
    ASSERT_TRUE(comb->EditProperties(nullptr));
    EXPECT_EQ(comb->GetScriptName(), QStringLiteral("COMB000"));
    EXPECT_EQ(g_ScriptStore.Lookup(QStringLiteral("COMB000")), QStringLiteral("RETURN Lot$ + \"-\" + Qty$"));
    // The new input is linked.
    auto* qty = static_cast<ProbeElement*>(g_ElementList.FindByName(QStringLiteral("Qty")));
    // Lot has no value, so the result is an empty text, the dash and 5.
    qty->m_value = QStringLiteral("5");
    g_DataTree.PropagateElement(qty);
    EXPECT_EQ(out->m_value, QStringLiteral("-5"));

    // OK answers TRUE even when the parts make no script; the old one stays.
    add = {{0, "Not valid"}};
    EXPECT_TRUE(comb->EditProperties(nullptr));
    EXPECT_EQ(g_ScriptStore.Lookup(QStringLiteral("COMB000")), QStringLiteral("RETURN Lot$ + \"-\" + Qty$"));
}

/*
 * Checks the graph that links elements and variables to their sources and pushes values along
 * those links. A test fills the global lists with probe objects, calls Rebuild to make nodes and
 * links from the source kinds and names, and then pushes a value or asks the graph a question.
 * Probes log what they receive in Deliveries, in order and with the kind and name of the source,
 * which is how the push order is checked. The rest covers the checks made before an edit, circles,
 * renaming and removal.
 */
#include <gtest/gtest.h>

#include "model/SignData.h"
#include "model/Text.h"
#include "platform/Archive.h"
#include "tests/common/TestSupport.h"
#include "tests/variables/Probes.h"
#include "variables/Internal.h"

namespace {
class DataTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLabelState();
        Deliveries().clear();
    }
    void TearDown() override { ResetLabelState(); }
};

// Looks a node up by the object itself and gives null when the graph has none for it, so a test
// can tell an object from another of the same name.
CDataNode* NodeOf(const CObject* object) { return g_DataTree.FindNode(object); }
}

TEST_F(DataTreeTest, KeysAndSourcesMatchIgnoringCase)
{
    CVariable* serial = g_VariableList.CreateVariable(9, QStringLiteral("serial"));
    ProbeElement* text = AddProbeElement(QStringLiteral("Text1"), kSourceIncNumber, QStringLiteral("SERIAL"));
    ProbeElement* fixed = AddProbeElement(QStringLiteral("Fixed"), kSourceFixed);
    ASSERT_TRUE(g_DataTree.Rebuild());

    // A variable key is its type in two digits and the name in capitals, so type 9 and Serial give
    // 09SERIAL. An element key is the name in capitals alone.
    EXPECT_EQ(CDataTree::MakeVariableKey(serial, QStringLiteral("Serial")), QStringLiteral("09SERIAL"));
    EXPECT_EQ(CDataTree::MakeElementKey(text), QStringLiteral("TEXT1"));
    // Three objects make two nodes, because an element with fixed data gets none.
    EXPECT_EQ(g_DataTree.GetCount(), 2);
    ASSERT_NE(NodeOf(serial), nullptr);
    // A link is held at both ends and the two must agree: the source lists the dependant, and the
    // dependant lists the source.
    EXPECT_EQ(NodeOf(serial)->GetDependants(), std::vector<CDataNode*>{NodeOf(text)});
    EXPECT_EQ(NodeOf(text)->GetSources(), std::vector<CDataNode*>{NodeOf(serial)});
    EXPECT_EQ(NodeOf(serial)->GetKind(), 9);
    EXPECT_EQ(NodeOf(text)->GetKind(), kKindText);

    // Kinds without a node of their own find nothing.
    for (int kind : {0, 1, 2, 6, 12, 14})
        EXPECT_EQ(g_DataTree.FindSource(kind, QStringLiteral("serial")), nullptr) << kind;
    // Source kinds are numbered apart from variable types: source kind 4 leads to the variable of
    // type 9, and 11 leads to an element.
    EXPECT_EQ(g_DataTree.FindSource(4, QStringLiteral("SeRiAl")), NodeOf(serial));
    EXPECT_EQ(g_DataTree.FindSource(11, QStringLiteral("text1")), NodeOf(text));

    EXPECT_EQ(NodeOf(fixed), nullptr);
    EXPECT_FALSE(g_DataTree.IsInputEnabled(fixed));
    // It has the name of an element in the graph but was never added, so matching by key alone
    // would wrongly find a node.
    ProbeElement outside(QStringLiteral("Text1"), kSourceKeyboard, QString());
    EXPECT_EQ(NodeOf(&outside), nullptr);
}

// A branch is followed to its end before the next one starts, and an element serves the variables
// it feeds before the elements.
TEST_F(DataTreeTest, PushIsDepthFirstAndElementsFeedVariablesFirst)
{
    // Entry feeds the calculation and the element Copy; the calculation feeds
    // Left and Right; Right feeds Deep.
    ProbeElement* entry = AddProbeElement(QStringLiteral("Entry"));
    ProbeElement* copy = AddProbeElement(QStringLiteral("Copy"), kSourceElement, QStringLiteral("entry"));
    ProbeElement* left = AddProbeElement(QStringLiteral("Left"), kSourceCalculation, QStringLiteral("Calc"));
    ProbeElement* right = AddProbeElement(QStringLiteral("Right"), kSourceCalculation, QStringLiteral("Calc"));
    ProbeElement* deep = AddProbeElement(QStringLiteral("Deep"), kSourceElement, QStringLiteral("Right"));
    ProbeVariable* calc = AddProbeVariable(13, QStringLiteral("Calc"), {{kSourceElement, QStringLiteral("Entry")}});
    ASSERT_TRUE(g_DataTree.Rebuild());

    // Entry receives the value first. Calc comes next although Copy was created earlier, and Copy
    // waits until Left, Right and Deep, all below Calc, are done.
    g_DataTree.SetInputValue(entry, QStringLiteral("42"), kSourceKeyboard, QString(), 1);
    EXPECT_EQ(DeliveredTo(), (QStringList{QStringLiteral("Entry"), QStringLiteral("Calc"), QStringLiteral("Left"),
                                          QStringLiteral("Right"), QStringLiteral("Deep"), QStringLiteral("Copy")}));
    EXPECT_EQ(entry->m_value, QStringLiteral("42"));
    EXPECT_EQ(calc->GetValue(), QStringLiteral("42"));
    for (ProbeElement* e : {left, right, deep, copy})
        EXPECT_EQ(e->m_value, QStringLiteral("42")) << e->GetName().toStdString();
    // Each object receives the identity of the source it came from.
    EXPECT_EQ(Deliveries()[1].kind, kSourceElement);
    EXPECT_EQ(Deliveries()[1].name, QStringLiteral("Entry"));
    EXPECT_EQ(Deliveries()[2].kind, kSourceCalculation);
    EXPECT_EQ(Deliveries()[2].name, QStringLiteral("Calc"));
    EXPECT_EQ(Deliveries()[4].kind, kSourceElement);
    EXPECT_EQ(Deliveries()[4].name, QStringLiteral("Right"));

    // Propagating pushes the current value without giving it to the source itself.
    Deliveries().clear();
    g_DataTree.PropagateElement(entry);
    EXPECT_EQ(DeliveredTo().first(), QStringLiteral("Calc"));
    // These are the six deliveries from before less the one to Entry.
    EXPECT_EQ(Deliveries().size(), 5u);
}

// The push does not merge paths that meet again. A reaches Both through Left and then through
// Right, and each arrival recomputes Both and passes the result on to Out.
TEST_F(DataTreeTest, VariableFedByTwoSourcesRecomputesOncePerSource)
{
    ProbeElement* a = AddProbeElement(QStringLiteral("A"));
    AddProbeVariable(13, QStringLiteral("Left"), {{kSourceElement, QStringLiteral("A")}});
    AddProbeVariable(13, QStringLiteral("Right"), {{kSourceElement, QStringLiteral("A")}});
    ProbeVariable* both = AddProbeVariable(
        15, QStringLiteral("Both"), {{kSourceCalculation, QStringLiteral("Left")}, {kSourceCalculation, QStringLiteral("Right")}});
    ProbeElement* out = AddProbeElement(QStringLiteral("Out"), kSourceCombination, QStringLiteral("Both"));
    ASSERT_TRUE(g_DataTree.Rebuild());

    g_DataTree.SetInputValue(a, QStringLiteral("x"), kSourceKeyboard, QString(), 1);
    EXPECT_EQ(DeliveredTo().count(QStringLiteral("Both")), 2);
    EXPECT_EQ(DeliveredTo().count(QStringLiteral("Out")), 2);
    // The first arrival comes before Right has been given x, so only the second result is
    // complete. Out ends up right because it is fed again after it.
    EXPECT_EQ(both->GetValue(), QStringLiteral("x+x"));
    EXPECT_EQ(out->m_value, QStringLiteral("x+x"));
}

// Type and source kind use different numbers here: the internal variable has type 16 but feeds as
// source kind 13, while a calculation has type 13 and feeds as kSourceCalculation.
TEST_F(DataTreeTest, InternalVariableFeedsAsKindThirteenByItsType)
{
    ASSERT_TRUE(g_VariableList.AddInternalVariable(QStringLiteral("BATCHQTY")));
    // A calculation that happens to carry the same name is still a calculation.
    ProbeVariable* calc = AddProbeVariable(13, QStringLiteral("BatchQty"), {{13, QStringLiteral("BATCHQTY")}});
    ProbeElement* text = AddProbeElement(QStringLiteral("Text1"), kSourceCalculation, QStringLiteral("BATCHQTY"));
    ASSERT_TRUE(g_DataTree.Rebuild());

    // This only stores the value in the variable. The push is the next call, and it delivers to
    // BatchQty and then to Text1.
    g_VariableList.FindVariable(16, QStringLiteral("BATCHQTY"))->SetInputValue(QStringLiteral("3"), 0, QString(), 0);
    g_DataTree.PropagateVariable(g_VariableList.FindVariable(16, QStringLiteral("BATCHQTY")));
    ASSERT_EQ(Deliveries().size(), 2u);
    EXPECT_EQ(Deliveries()[0].to, QStringLiteral("BatchQty"));
    EXPECT_EQ(Deliveries()[0].kind, kSourceInternal);
    EXPECT_EQ(Deliveries()[1].to, QStringLiteral("Text1"));
    EXPECT_EQ(Deliveries()[1].kind, kSourceCalculation);
    EXPECT_EQ(text->m_value, QStringLiteral("3"));

    Deliveries().clear();
    // Pushed from the calculation, the same name arrives as a calculation and not as an internal
    // value.
    g_DataTree.PropagateVariable(calc);
    ASSERT_EQ(Deliveries().size(), 1u);
    EXPECT_EQ(Deliveries()[0].kind, kSourceCalculation);
}

// The checks compare a proposed source with the links already in the graph, where First feeds
// Second, Second feeds Third and Third feeds Calc. A refusal shows exactly one message; an
// accepted change shows none.
TEST_F(DataTreeTest, EditingChecksRefuseCirclesFixedSourcesAndDeletions)
{
    ProbeElement* first = AddProbeElement(QStringLiteral("First"));
    ProbeElement* second = AddProbeElement(QStringLiteral("Second"), kSourceElement, QStringLiteral("First"));
    ProbeElement* third = AddProbeElement(QStringLiteral("Third"), kSourceElement, QStringLiteral("Second"));
    ProbeVariable* calc = AddProbeVariable(13, QStringLiteral("Calc"), {{kSourceElement, QStringLiteral("Third")}});
    ProbeElement* lone = AddProbeElement(QStringLiteral("Lone"), kSourceFixed);
    ASSERT_TRUE(g_DataTree.Rebuild());
    MessageRecorder messages;

    // A source is refused when it is the element itself or lies anywhere below it, and fixed data
    // is refused while the element feeds something. Third may take First, because First does not
    // depend on Third. A message of 0 means none is expected.
    const struct {
        ProbeElement* element;
        int kind;
        const char* name;
        bool accepted;
        int message;
    } cases[] = {
        {first, kSourceElement, "Second", false, 63087},      // closes First -> Second -> First
        {first, kSourceElement, "third", false, 63087},       // two levels away, any letter case
        {first, kSourceCalculation, "Calc", false, 63087},    // through a variable
        {first, kSourceElement, "First", false, 63087},       // its own source
        {first, kSourceFixed, "", false, 63083},              // it feeds others
        {first, kSourceDatabase, "Field", true, 0},
        {third, kSourceFixed, "", false, 63083},              // feeds the calculation
        {third, kSourceElement, "First", true, 0},
        {lone, kSourceElement, "Lone", false, 63087},         // no node yet, names itself
        {lone, kSourceElement, "Third", true, 0},
    };
    for (const auto& c : cases) {
        messages.Clear();
        // The new source is written into the element for the check alone; the graph is not told
        // and keeps its old links.
        const int oldKind = c.element->m_sourceKind;
        const QString oldName = c.element->m_sourceName;
        c.element->m_sourceKind = c.kind;
        c.element->m_sourceName = QLatin1String(c.name);
        EXPECT_EQ(g_DataTree.CheckElementSource(c.element), c.accepted) << c.element->GetName().toStdString() << " " << c.name;
        if (c.message) {
            ASSERT_EQ(messages.Ids(), std::vector<int>{c.message}) << c.name;
            EXPECT_EQ(messages.Messages()[0].type, MB_OK | MB_ICONWARNING);
        } else {
            EXPECT_TRUE(messages.Empty()) << c.name;
        }
        // Putting the old source back lets every case start from the same chain.
        c.element->m_sourceKind = oldKind;
        c.element->m_sourceName = oldName;
    }

    // A variable whose new input would come back to it.
    messages.Clear();
    // One bad input among several is enough: Third is fine, but calc names the variable itself in
    // another letter case.
    calc->m_inputs = {{kSourceElement, QStringLiteral("Third")}, {kSourceCalculation, QStringLiteral("calc")}};
    EXPECT_FALSE(g_DataTree.CheckVariableSources(calc));
    EXPECT_EQ(messages.Ids(), std::vector<int>{63087});
    calc->m_inputs = {{kSourceElement, QStringLiteral("First")}};
    EXPECT_TRUE(g_DataTree.CheckVariableSources(calc));

    messages.Clear();
    // Second still feeds Third, so deleting it is refused and the message names it. Lone has no
    // node and nothing hangs on it.
    EXPECT_FALSE(g_DataTree.CanDeleteElement(second));
    ASSERT_EQ(messages.Ids(), std::vector<int>{63093});
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("Second")));
    EXPECT_TRUE(g_DataTree.CanDeleteElement(lone));
    // Taking Third out cuts its links on both sides: Second no longer feeds anything and may go,
    // and Calc is left without a source.
    g_DataTree.RemoveElement(third);
    EXPECT_TRUE(g_DataTree.CanDeleteElement(third));
    EXPECT_TRUE(g_DataTree.CanDeleteElement(second));
    EXPECT_TRUE(NodeOf(calc)->GetSources().empty());
}

TEST_F(DataTreeTest, CircleReadFromAFileIsBrokenAtAnElement)
{
    // Three elements whose sources go round, as a damaged file can hold them.
    const char* names[][2] = {{"A", "C"}, {"B", "A"}, {"C", "B"}};
    // A takes from C, B from A and C from B. Plain CText objects are used because the list is
    // written to an archive and read back.
    for (const auto& n : names) {
        auto* t = new CText;
        t->SetName(QLatin1String(n[0]));
        t->SetDataSource(kSourceElement, QLatin1String(n[1]));
        g_ElementList.AddElement(t);
    }
    CArchive out;
    g_ElementList.Serialize(out);
    // Empties the list, so that what follows comes from the archive alone.
    ResetLabelState();

    MessageRecorder messages;
    CArchive in(out.Buffer());
    g_ElementList.Serialize(in);
    // Reading does not look for circles; the state is still 0 here and changes only when Rebuild
    // finds one.
    ASSERT_EQ(g_LoadState, 0);
    ASSERT_TRUE(g_DataTree.Rebuild());

    // C is the last of the three and the one that gives way; the links of A and B stand.
    ASSERT_EQ(messages.Ids(), std::vector<int>{63088});
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("element C ")));
    EXPECT_EQ(g_LoadState, 3);
    CElement* c = g_ElementList.FindByName(QStringLiteral("C"));
    // The element turns into a keyboard input with no source name, so the circle is gone from its
    // own settings and not just from the graph.
    EXPECT_EQ(c->GetSourceKind(), kSourceKeyboard);
    EXPECT_EQ(c->GetSourceName(), QString());
    // C still feeds A, which feeds B.
    EXPECT_EQ(NodeOf(c)->HasDescendant(NodeOf(g_ElementList.FindByName(QStringLiteral("B")))), 1);
    EXPECT_TRUE(NodeOf(c)->GetSources().empty());

    // A second rebuild finds nothing left to mend.
    messages.Clear();
    ASSERT_TRUE(g_DataTree.Rebuild());
    EXPECT_TRUE(messages.Empty());
}

// A circle made of variables alone has no element to turn into a keyboard input. The link that
// would close it is left out instead, with a message of its own.
TEST_F(DataTreeTest, CircleOfVariablesIsRefusedAndPushesEnd)
{
    ProbeElement* entry = AddProbeElement(QStringLiteral("Entry"));
    AddProbeVariable(13, QStringLiteral("One"), {{kSourceElement, QStringLiteral("Entry")}, {kSourceCalculation, QStringLiteral("Two")}});
    AddProbeVariable(13, QStringLiteral("Two"), {{kSourceCalculation, QStringLiteral("One")}});
    ProbeElement* out = AddProbeElement(QStringLiteral("Out"), kSourceCalculation, QStringLiteral("Two"));
    // Starts from a state other than 0, so that a change by Rebuild would show; unlike the circle
    // of elements, this one leaves it alone.
    g_LoadState = 1;
    MessageRecorder messages;
    ASSERT_TRUE(g_DataTree.Rebuild());
    ASSERT_EQ(messages.Ids(), std::vector<int>{63089});
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("Two")));
    EXPECT_EQ(g_LoadState, 1);

    // One no longer feeds Two, so the push ends after One instead of going round, and Out behind
    // Two stays empty.
    g_DataTree.SetInputValue(entry, QStringLiteral("7"), kSourceKeyboard, QString(), 1);
    EXPECT_EQ(DeliveredTo(), (QStringList{QStringLiteral("Entry"), QStringLiteral("One")}));
    EXPECT_EQ(out->m_value, QString());
}

TEST_F(DataTreeTest, ElementThatComesBackFeedsItsDependantsAgain)
{
    ProbeElement* first = AddProbeElement(QStringLiteral("First"));
    ProbeElement* second = AddProbeElement(QStringLiteral("Second"), kSourceElement, QStringLiteral("First"));
    ASSERT_TRUE(g_DataTree.Rebuild());
    // An undone change swaps the element for its copy.
    auto* copy = new ProbeElement(QStringLiteral("First"), kSourceKeyboard, QString());
    // The node has to go while the old element is still the one in the list; otherwise the graph
    // would keep pointing at an object that was swapped out.
    g_DataTree.RemoveElement(first);
    // Replace hands the old element back to the caller, and holding it keeps first alive to the
    // end of the test.
    std::unique_ptr<CElement> old = g_ElementList.Replace(first, copy);
    // Second was not touched and still names First, so adding the copy under that name has to pick
    // Second up again.
    g_DataTree.AddElement(copy, true);
    g_DataTree.SetInputValue(copy, QStringLiteral("back"), kSourceKeyboard, QString(), 1);
    EXPECT_EQ(second->m_value, QStringLiteral("back"));
}

TEST_F(DataTreeTest, ElementThatComesBackWithACircleBreaksIt)
{
    ProbeElement* first = AddProbeElement(QStringLiteral("First"));
    ProbeElement* second = AddProbeElement(QStringLiteral("Second"), kSourceElement, QStringLiteral("First"));
    ASSERT_TRUE(g_DataTree.Rebuild());
    MessageRecorder messages;
    // First comes back with a source that depends on it: the one coming back
    // loses that source.
    g_DataTree.RemoveElement(first);
    // Second still names First, so this source would close the circle when First is added again.
    first->SetDataSource(kSourceElement, QStringLiteral("Second"));
    g_DataTree.AddElement(first, true);
    ASSERT_EQ(messages.Ids(), std::vector<int>{63088});
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("element First ")));
    EXPECT_EQ(first->GetSourceKind(), kSourceKeyboard);
    EXPECT_EQ(second->GetSourceKind(), kSourceElement);
    // Mending a single element on its way back does not mark the label, whereas the rebuild after
    // a read set the state to 3.
    EXPECT_EQ(g_LoadState, 0);
    g_DataTree.SetInputValue(first, QStringLiteral("f"), kSourceKeyboard, QString(), 1);
    EXPECT_EQ(second->m_value, QStringLiteral("f"));
}

// Dependants refer to their source by name, so a rename has to reach their settings as well as the
// key in the graph.
TEST_F(DataTreeTest, RenamingAnElementRenamesItInEveryDependant)
{
    ProbeElement* source = AddProbeElement(QStringLiteral("Source"));
    ProbeElement* one = AddProbeElement(QStringLiteral("One"), kSourceElement, QStringLiteral("Source"));
    ProbeElement* two = AddProbeElement(QStringLiteral("Two"), kSourceElement, QStringLiteral("SOURCE"));
    ProbeVariable* calc = AddProbeVariable(13, QStringLiteral("Calc"), {{kSourceElement, QStringLiteral("Source")}});
    ASSERT_TRUE(g_DataTree.Rebuild());

    // The new name is set first and the old one handed over, because the node is still filed under
    // the key made from the old name.
    source->SetName(QStringLiteral("Origin"));
    g_DataTree.UpdateElement(source, QStringLiteral("Source"));
    EXPECT_EQ(one->GetSourceName(), QStringLiteral("Origin"));
    // Two spelled its source SOURCE; it counts as the same name and takes the new spelling.
    EXPECT_EQ(two->GetSourceName(), QStringLiteral("Origin"));
    // The variable keeps the old name in its own settings.
    EXPECT_EQ(calc->m_inputs[0].second, QStringLiteral("Source"));
    EXPECT_EQ(g_DataTree.FindSource(kSourceElement, QStringLiteral("origin")), NodeOf(source));
    EXPECT_EQ(g_DataTree.FindSource(kSourceElement, QStringLiteral("source")), nullptr);
    // With null the call counts everything below the node, here One, Two and Calc. The link to
    // Calc survives although its settings keep the old name.
    EXPECT_EQ(NodeOf(source)->HasDescendant(nullptr), 3);

    g_DataTree.SetInputValue(source, QStringLiteral("v"), kSourceKeyboard, QString(), 1);
    EXPECT_EQ(one->m_value, QStringLiteral("v"));

    // A change of letter case only keeps the key and still renames.
    source->SetName(QStringLiteral("ORIGIN"));
    g_DataTree.UpdateElement(source, QStringLiteral("Origin"));
    EXPECT_EQ(one->GetSourceName(), QStringLiteral("ORIGIN"));
    // Source, One, Two and Calc: the rename moved a node and did not add a second one.
    EXPECT_EQ(g_DataTree.GetCount(), 4);

    // Fixed data takes the node out.
    one->m_sourceKind = kSourceFixed;
    // The name is unchanged, but the call also makes the graph look at the source again, and fixed
    // data has no place in it.
    g_DataTree.UpdateElement(one, QStringLiteral("One"));
    EXPECT_EQ(NodeOf(one), nullptr);
    EXPECT_EQ(NodeOf(source)->HasDescendant(nullptr), 2);
}

// An element owns the variable it takes its data from when both carry the same name. Renaming it
// renames the variable, and that in turn reaches the other elements that use the variable.
TEST_F(DataTreeTest, RenamingAnElementRenamesTheVariableItOwns)
{
    CVariable* num = g_VariableList.CreateVariable(9, QStringLiteral("Num"));
    ProbeElement* owner = AddProbeElement(QStringLiteral("Num"), kSourceIncNumber, QStringLiteral("Num"));
    ProbeElement* other = AddProbeElement(QStringLiteral("Other"), kSourceIncNumber, QStringLiteral("Num"));
    ASSERT_TRUE(g_DataTree.Rebuild());

    owner->SetName(QStringLiteral("Count"));
    // One call moves two keys: the element's own and that of the variable Num, which is now Count.
    // Other follows although it was not renamed itself.
    g_DataTree.UpdateElement(owner, QStringLiteral("Num"));
    EXPECT_EQ(num->GetName(), QStringLiteral("Count"));
    EXPECT_EQ(owner->GetSourceName(), QStringLiteral("Count"));
    EXPECT_EQ(other->GetSourceName(), QStringLiteral("Count"));
    EXPECT_EQ(g_DataTree.FindSource(kSourceIncNumber, QStringLiteral("count")), NodeOf(num));
    EXPECT_EQ(NodeOf(num)->HasDescendant(nullptr), 2);

    // Renaming a variable on its own carries through too.
    num->SetName(QStringLiteral("Serial"));
    // As with elements, the variable already has its new name and the old one is passed to find
    // its node.
    g_DataTree.UpdateVariable(num, QStringLiteral("Count"));
    EXPECT_EQ(owner->GetSourceName(), QStringLiteral("Serial"));
    EXPECT_EQ(other->GetSourceName(), QStringLiteral("Serial"));
    EXPECT_EQ(g_DataTree.FindVariableNode(num, QStringLiteral("Count")), nullptr);
}

TEST_F(DataTreeTest, InputEnabledAndUseQuestions)
{
    CVariable* num = g_VariableList.CreateVariable(9, QStringLiteral("Num"));
    ProbeVariable* calc = AddProbeVariable(13, QStringLiteral("Calc"));
    ProbeVariable* spare = AddProbeVariable(13, QStringLiteral("Spare"));
    ProbeElement* typed = AddProbeElement(QStringLiteral("Typed"), kSourceCalculation, QStringLiteral("Calc"));
    ProbeElement* counted = AddProbeElement(QStringLiteral("Counted"), kSourceIncNumber, QStringLiteral("Num"));
    ProbeElement* linked = AddProbeElement(QStringLiteral("Linked"), kSourceElement, QStringLiteral("Typed"));
    ProbeElement* once = AddProbeElement(QStringLiteral("Once"));
    // This flag alone is enough to close an element to input.
    once->m_firstLabelOnly = true;
    ASSERT_TRUE(g_DataTree.Rebuild());

    // Calc has no inputs of its own, so a value can be entered for it and for Typed, which it
    // feeds. Linked copies another element and cannot be typed into.
    EXPECT_TRUE(g_DataTree.IsInputEnabled(typed));
    EXPECT_TRUE(g_DataTree.IsInputEnabled(calc));
    EXPECT_FALSE(g_DataTree.IsInputEnabled(linked));
    EXPECT_FALSE(g_DataTree.IsInputEnabled(once));
    // The counter itself takes no input, but the element it feeds does.
    EXPECT_FALSE(g_DataTree.IsInputEnabled(num));
    EXPECT_TRUE(g_DataTree.IsInputEnabled(counted));
    // Spare differs from Calc only in feeding nothing, and that is what closes it.
    EXPECT_FALSE(g_DataTree.IsInputEnabled(spare));

    EXPECT_EQ(g_DataTree.IsVariableUsed(calc), 1);
    EXPECT_EQ(g_DataTree.IsVariableUsed(spare), 0);
    EXPECT_TRUE(g_DataTree.IsOnlyUsedBy(calc, typed));
    // Indirect use counts: Linked hangs on Typed, which hangs on Calc. Counted is on another
    // branch, so the answer for it is no.
    EXPECT_TRUE(g_DataTree.IsOnlyUsedBy(calc, linked));
    EXPECT_FALSE(g_DataTree.IsOnlyUsedBy(calc, counted));

    // The flag travels down the whole branch, from Typed on to Linked, and the second call clears
    // it the same way.
    g_DataTree.HighlightDependants(calc, true);
    EXPECT_TRUE(typed->GetStateFlags() & kStateHighlight);
    EXPECT_TRUE(linked->GetStateFlags() & kStateHighlight);
    EXPECT_FALSE(counted->GetStateFlags() & kStateHighlight);
    g_DataTree.HighlightDependants(calc, false);
    EXPECT_FALSE(linked->GetStateFlags() & kStateHighlight);
    // The element asked about is refreshed too, once, together with what hangs on it.
    g_DataTree.RefreshDependants(typed);
    EXPECT_EQ(typed->m_refreshed, 1);
    EXPECT_EQ(linked->m_refreshed, 1);

    // A root is a node without a source, whether or not it feeds anything, so Spare counts. Typed,
    // Counted and Linked each have one.
    const std::vector<CDataNode*> roots = g_DataTree.GetRoots();
    EXPECT_EQ(roots.size(), 4u); // Num, Calc, Spare, Once
}

// Twin and TWIN give the same key, and the graph keeps one node per key.
TEST_F(DataTreeTest, SameKeyTwiceSharesOneNodeAndRemovalLeavesNoStaleNode)
{
    ProbeElement* a = AddProbeElement(QStringLiteral("Twin"));
    ProbeElement* b = AddProbeElement(QStringLiteral("TWIN"));
    ASSERT_TRUE(g_DataTree.Rebuild());
    EXPECT_EQ(g_DataTree.GetCount(), 1);
    // Adding the second twin makes no new node but returns the one already filed under the key.
    EXPECT_EQ(g_DataTree.AddElement(b, true), NodeOf(a));

    // A renamed element whose graph was not told still leaves cleanly.
    a->SetName(QStringLiteral("Moved"));
    // A key made from the current name would be MOVED and match nothing, so the node has to be
    // found by the object.
    g_DataTree.RemoveElement(a);
    EXPECT_EQ(g_DataTree.GetCount(), 0);
    // Clearing a graph that is already empty must work as well.
    g_DataTree.RemoveAll();
    EXPECT_EQ(g_DataTree.GetCount(), 0);
}

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "model/SignData.h"
#include "model/Text.h"
#include "platform/Archive.h"
#include "model/Helpers.h"
#include "platform/StringTable.h"
#include "tests/common/TestSupport.h"
#include "tests/variables/Probes.h"
#include "variables/Internal.h"
#include "variables/MacroScript.h"
#include "variables/ScriptStore.h"

namespace {

class MacroScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLabelState();
        Deliveries().clear();
    }
    void TearDown() override
    {
        CMacroScript::SetPropertySheet(nullptr);
        ResetLabelState();
    }
};

// A macro-script variable of the store's script, in the list and the graph.
CMacroScript* AddScript(const QString& name, const QString& source)
{
    g_ScriptStore.SetAt(name, source);
    auto* v = new CMacroScript(name);
    g_VariableList.AddVariable(v);
    return v;
}

QStringList Bindings(const CMacroScript& v)
{
    std::vector<int> kinds;
    QStringList names;
    v.GetInputSources(kinds, names);
    QStringList out;
    for (qsizetype i = 0; i < v.GetParameterNames().size(); ++i)
        out << QStringLiteral("%1/%2:%3 %4")
                   .arg(v.GetParameterNames()[i])
                   .arg(v.GetParameterTypes()[size_t(i)])
                   .arg(v.GetSourceKinds()[size_t(i)])
                   .arg(v.GetSourceNames()[i]);
    return out;
}

QByteArray StoreMacroScript(CObject& object)
{
    CArchive ar;
    ar.WriteObject(&object);
    return ar.Buffer();
}

std::unique_ptr<CMacroScript> Read(const QByteArray& bytes)
{
    CArchive ar(bytes);
    return ar.ReadObjectOf<CMacroScript>();
}

} // namespace

TEST_F(MacroScriptTest, ParametersBindToVariablesFirstThenInternalThenElements)
{
    g_VariableList.CreateVariable(kTypeOptionList, QStringLiteral("Size"));
    AddProbeElement(QStringLiteral("size"));
    g_VariableList.CreateVariable(kTypeDateTime, QStringLiteral("Count"));
    g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("COUNT"));
    g_VariableList.AddInternalVariable(QStringLiteral("BatchQty"));
    AddProbeElement(QStringLiteral("BATCHQTY"));
    AddProbeElement(QStringLiteral("Lot"));
    CMacroScript* v = AddScript(QStringLiteral("Mix"),
                                QStringLiteral("RETURN SIZE$ + STR$(COUNT) + STR$(BATCHQTY) + Lot$ + STR$(Weight#)"));
    EXPECT_EQ(Bindings(*v), (QStringList{"SIZE/39:3 SIZE", "COUNT/37:4 COUNT", "BATCHQTY/37:13 BATCHQTY",
                                         "LOT/39:11 LOT", "WEIGHT/40:-1 WEIGHT"}));
    EXPECT_TRUE(v->UsesInternalVariable());

    // Two parameters of one name and different types share their source.
    AddProbeElement(QStringLiteral("A"));
    CMacroScript* twice = AddScript(QStringLiteral("Twice"), QStringLiteral("RETURN A$ + STR$(A)"));
    EXPECT_EQ(Bindings(*twice), (QStringList{"A/39:11 A", "A/37:11 A"}));
    std::vector<int> kinds;
    QStringList names;
    EXPECT_EQ(twice->GetInputSources(kinds, names), 1);
    EXPECT_EQ(names, QStringList{"A"});
    twice->SetInputValue(QStringLiteral("7"), kSourceElement, QStringLiteral("a"), 0);
    EXPECT_EQ(twice->GetValue(), QStringLiteral("77"));
    EXPECT_FALSE(twice->UsesInternalVariable());
}

TEST_F(MacroScriptTest, BindingsSurviveARecompileWhileTheParameterKeepsItsName)
{
    AddProbeElement(QStringLiteral("Lot"));
    AddProbeElement(QStringLiteral("Qty"));
    CMacroScript* v = AddScript(QStringLiteral("P"), QStringLiteral("RETURN LOT$ + STR$(QTY)"));
    EXPECT_EQ(Bindings(*v), (QStringList{"LOT/39:11 LOT", "QTY/37:11 QTY"}));

    // The label changes: the names now belong to an option list and an
    // internal variable. The kept source of LOT stays; QTY becomes internal.
    g_ElementList.DeleteAll();
    g_VariableList.CreateVariable(kTypeOptionList, QStringLiteral("Lot"));
    g_VariableList.AddInternalVariable(QStringLiteral("QTY"));
    ASSERT_TRUE(v->GetScript().Compile(QStringLiteral("RETURN STR$(QTY) + LOT$ + NEW$")));
    EXPECT_EQ(Bindings(*v), (QStringList{"QTY/37:13 QTY", "LOT/39:11 LOT", "NEW/39:-1 NEW"}));

    // A parameter whose name changes binds anew.
    ASSERT_TRUE(v->GetScript().Compile(QStringLiteral("RETURN LOT2$ + Lot$")));
    EXPECT_EQ(Bindings(*v), (QStringList{"LOT2/39:-1 LOT2", "LOT/39:11 LOT"}));
}

TEST_F(MacroScriptTest, ValuesInAnyCaseRunTheScriptOncePerChange)
{
    ProbeElement* qty = AddProbeElement(QStringLiteral("Qty"));
    CMacroScript* v = AddScript(QStringLiteral("PRICE"), QStringLiteral("RETURN STR$(qty * 2)"));
    ProbeElement* out = AddProbeElement(QStringLiteral("Out"), kSourceMacroScript, QStringLiteral("price"));
    ASSERT_TRUE(g_DataTree.Rebuild());

    for (const char* value : {"21", "4"}) {
        Deliveries().clear();
        qty->m_value = QLatin1String(value);
        g_DataTree.PropagateElement(qty);
        EXPECT_FALSE(v->IsRunNeeded());
        ASSERT_EQ(DeliveredTo(), QStringList{"Out"});
        EXPECT_EQ(out->m_value, QString::number(QString::fromLatin1(value).toInt() * 2));
    }
    // Another kind, or another name, is not this input.
    v->SetInputValue(QStringLiteral("9"), kSourceKeyboard, QStringLiteral("QTY"), 0);
    v->SetInputValue(QStringLiteral("9"), kSourceElement, QStringLiteral("QT"), 0);
    EXPECT_FALSE(v->IsRunNeeded());
    v->SetInputValue(QStringLiteral("9"), kSourceElement, QStringLiteral("qTY"), 0);
    EXPECT_TRUE(v->IsRunNeeded());
    EXPECT_EQ(v->GetValue(), QStringLiteral("18"));
    EXPECT_FALSE(v->IsRunNeeded());
}

TEST_F(MacroScriptTest, PrintStartPushesAScriptWithoutParametersAndWarnsOfAnUnboundOne)
{
    AddScript(QStringLiteral("Fixed"), QStringLiteral("RETURN \"LOT-\" + STR$(6 * 7)"));
    ProbeElement* out = AddProbeElement(QStringLiteral("Out"), kSourceMacroScript, QStringLiteral("Fixed"));
    AddProbeElement(QStringLiteral("Qty"));
    AddScript(QStringLiteral("Bound"), QStringLiteral("RETURN STR$(QTY)"));
    AddProbeElement(QStringLiteral("Out2"), kSourceMacroScript, QStringLiteral("Bound"));
    AddScript(QStringLiteral("Open"), QStringLiteral("RETURN STR$(QTY) + NOBODY$ + ALSO$"));
    ASSERT_TRUE(g_DataTree.Rebuild());

    MessageRecorder messages;
    g_VariableList.BeginPrint();
    EXPECT_EQ(out->m_value, QStringLiteral("LOT-42"));
    ASSERT_EQ(messages.Ids(), std::vector<int>{63151});
    EXPECT_EQ(messages.Messages()[0].type, MB_OK | MB_ICONWARNING);
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("Open NOBODY:")));
}

TEST_F(MacroScriptTest, ALabelIsRefusedWhenItsScriptDoesNotCompileOrIsStopped)
{
    CMacroScript* missing = AddScript(QStringLiteral("Gone"), QString());
    AddProbeElement(QStringLiteral("Out"), kSourceMacroScript, QStringLiteral("Gone"));
    ASSERT_TRUE(g_DataTree.Rebuild());
    MessageRecorder messages;
    g_VariableList.BeginPrint();
    EXPECT_FALSE(g_VariableList.PrepareLabel());
    ASSERT_EQ(messages.Ids(), std::vector<int>{64202});
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("script of Gone does not compile")));
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("No source code found")));

    messages.Clear();
    g_ScriptStore.SetAt(QStringLiteral("Gone"), QStringLiteral("A = 1\nL: A = A + 1\nGOTO L\nRETURN A"));
    ASSERT_TRUE(missing->GetScript().Compile(g_ScriptStore.Lookup(QStringLiteral("Gone"))));
    missing->GetScript().SetRunLimits(1000, 1000, 100);
    g_VariableList.BeginPrint();
    EXPECT_FALSE(g_VariableList.PrepareLabel());
    ASSERT_EQ(messages.Ids(), std::vector<int>{64203});
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("script of Gone was stopped")));

    messages.Clear();
    ASSERT_TRUE(missing->GetScript().Compile(QStringLiteral("RETURN \"fine\"")));
    g_VariableList.BeginPrint();
    EXPECT_TRUE(g_VariableList.PrepareLabel());
    EXPECT_TRUE(messages.Empty());
}

TEST_F(MacroScriptTest, CopiesCompileTheStoresCurrentText)
{
    AddProbeElement(QStringLiteral("Lot"));
    CMacroScript* v = AddScript(QStringLiteral("S"), QStringLiteral("RETURN \"old \" + LOT$"));
    v->m_prompt = QStringLiteral("prompt");
    std::vector<int> kinds;
    QStringList names;
    v->GetInputSources(kinds, names);
    g_ScriptStore.SetAt(QStringLiteral("S"), QStringLiteral("RETURN \"new \" + LOT$"));
    CMacroScript copy(*v);
    EXPECT_EQ(copy.GetName(), QStringLiteral("S"));
    EXPECT_EQ(copy.m_prompt, QStringLiteral("prompt"));
    EXPECT_EQ(copy.GetSourceKinds(), std::vector<int>{kSourceElement});
    copy.SetInputValue(QStringLiteral("L1"), kSourceElement, QStringLiteral("LOT"), 0);
    EXPECT_EQ(copy.GetValue(), QStringLiteral("new L1"));
    CMacroScript assigned;
    assigned = *v;
    const CMacroScript& same = assigned;
    assigned = same;
    assigned.SetInputValue(QStringLiteral("L2"), kSourceElement, QStringLiteral("LOT"), 0);
    EXPECT_EQ(assigned.GetValue(), QStringLiteral("new L2"));
}

TEST_F(MacroScriptTest, RecordRoundTripsByteForByteAndMergesIntoTheStore)
{
    AddProbeElement(QStringLiteral("Lot"));
    CMacroScript* v = AddScript(QStringLiteral("Tag"), QStringLiteral("RETURN LOT$ + STR$(N)"));
    v->m_prompt = QStringLiteral("Tag?");
    std::vector<int> kinds;
    QStringList names;
    v->GetInputSources(kinds, names);
    const QByteArray bytes = StoreMacroScript(*v);

    // The record: common part, name, source, then the four arrays.
    CArchive expected;
    expected.WriteString(QString());
    expected.WriteString(QStringLiteral("Tag?"));
    expected.WriteInt32(0);
    expected.WriteInt32(1);
    expected.WriteString(QStringLiteral("Tag"));
    expected.WriteString(QStringLiteral("RETURN LOT$ + STR$(N)"));
    for (const QByteArray& hex : {QByteArray("0200" "034c4f54" "014e"), QByteArray("0200" "27000000" "25000000"),
                                  QByteArray("0200" "034c4f54" "014e"), QByteArray("0200" "0b000000" "ffffffff")})
        expected.WriteRaw(QByteArray::fromHex(hex));
    EXPECT_TRUE(bytes.endsWith(expected.Buffer())) << Hex(bytes).toStdString();

    const struct {
        const char* stored; // null: absent
        int answer;
        const char* runs;
        const char* storeAfter;
        bool asked;
        bool abandoned;
    } cases[] = {
        {nullptr, 0, "RETURN LOT$ + STR$(N)", "RETURN LOT$ + STR$(N)", false, false},
        {"RETURN LOT$ + STR$(N)", 0, "RETURN LOT$ + STR$(N)", "RETURN LOT$ + STR$(N)", false, false},
        // Only the letter case differs: another text, so the operator is asked.
        {"return lot$ + str$(n)", IDYES, "RETURN LOT$ + STR$(N)", "RETURN LOT$ + STR$(N)", true, false},
        {"RETURN \"stored\"", IDNO, "RETURN \"stored\"", "RETURN \"stored\"", true, false},
        {"RETURN \"stored\"", IDCANCEL, "RETURN LOT$ + STR$(N)", "RETURN \"stored\"", true, true},
    };
    for (const auto& c : cases) {
        g_ScriptStore.RemoveAll();
        if (c.stored)
            g_ScriptStore.SetAt(QStringLiteral("Tag"), QLatin1String(c.stored));
        g_LoadState.Reset();
        MessageRecorder messages;
        if (c.answer)
            messages.Answer(c.answer);
        std::unique_ptr<CMacroScript> read = Read(bytes);
        ASSERT_TRUE(read);
        EXPECT_EQ(messages.Ids(), c.asked ? std::vector<int>{63153} : std::vector<int>{}) << c.stored;
        if (c.asked) {
            EXPECT_EQ(messages.Messages()[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
            EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("macro script Tag,")));
        }
        EXPECT_EQ(g_ScriptStore.Lookup(QStringLiteral("Tag")), QLatin1String(c.storeAfter)) << c.stored;
        EXPECT_EQ(int(g_LoadState), c.abandoned ? 4 : 0) << c.stored;
        EXPECT_EQ(read->m_prompt, QStringLiteral("Tag?"));
        EXPECT_FALSE(read->IsRunNeeded());
        // What runs is the text the merge chose.
        CScriptObject expectedScript;
        ASSERT_TRUE(expectedScript.Compile(QLatin1String(c.runs)));
        QStringList expectedNames, readNames;
        std::vector<int> types;
        expectedScript.GetParameters(expectedNames, types);
        read->GetScript().GetParameters(readNames, types);
        EXPECT_EQ(readNames, expectedNames) << c.stored;
        if (!c.abandoned && QLatin1String(c.storeAfter) == QLatin1String("RETURN LOT$ + STR$(N)")) {
            EXPECT_EQ(StoreMacroScript(*read), bytes) << c.stored;
        }
    }

    // Once the read is abandoned, later records ask nothing and leave the store.
    g_ScriptStore.RemoveAll();
    MessageRecorder messages;
    g_LoadState = CLoadState::kAbandoned;
    ASSERT_TRUE(Read(bytes));
    EXPECT_TRUE(messages.Empty());
    EXPECT_TRUE(g_ScriptStore.IsEmpty());
}

TEST_F(MacroScriptTest, ParameterListsOfUnequalLengthEndTheRead)
{
    CMacroScript v;
    v.SetScriptName(QStringLiteral("X"));
    const QByteArray good = StoreMacroScript(v);
    // The last array (source kinds) claims one entry that the others lack.
    QByteArray bad = good.left(good.size() - 2) + QByteArray::fromHex("0100" "ffffffff");
    g_ScriptStore.RemoveAll();
    EXPECT_THROW(Read(bad), CArchiveException);
    EXPECT_TRUE(g_ScriptStore.IsEmpty()) << "a broken record leaves the store alone";
    EXPECT_TRUE(Read(good));
}

TEST_F(MacroScriptTest, SheetsGoThroughTheHookAndThePropertiesRelinkTheGraph)
{
    AddProbeElement(QStringLiteral("Lot"));
    g_ScriptStore.SetAt(QStringLiteral("Second"), QStringLiteral("RETURN \"2\" + LOT$"));
    CMacroScript* v = AddScript(QStringLiteral("First"), QStringLiteral("RETURN \"1\""));
    v->m_name = QStringLiteral("base");
    ProbeElement* out = AddProbeElement(QStringLiteral("Out"), kSourceMacroScript, QStringLiteral("First"));
    ASSERT_TRUE(g_DataTree.Rebuild());
    EXPECT_FALSE(v->RunWizard(nullptr));
    EXPECT_FALSE(v->EditProperties(nullptr));

    QStringList titles;
    bool answer = false;
    CMacroScript::SetPropertySheet([&](QWidget*, CMacroScript& edited, const QString& title) {
        titles << title;
        // What the script page does on storing: compile, bind, take the name.
        edited.GetScript().Compile(g_ScriptStore.Lookup(QStringLiteral("Second")));
        edited.UsesInternalVariable();
        edited.SetScriptName(QStringLiteral("Second"));
        return answer;
    });
    EXPECT_FALSE(v->EditProperties(nullptr));
    EXPECT_EQ(v->GetName(), QStringLiteral("First"));
    answer = true;
    ASSERT_TRUE(v->EditProperties(nullptr));
    EXPECT_EQ(titles.last(), LoadResString(63152));
    EXPECT_EQ(v->GetName(), QStringLiteral("Second"));
    // The node moved to the new name and links the new input.
    EXPECT_EQ(g_DataTree.FindVariableNode(v, QStringLiteral("First")), nullptr);
    ASSERT_NE(g_DataTree.FindVariableNode(v), nullptr);
    g_DataTree.SetInputValue(g_ElementList.FindByName(QStringLiteral("Lot")), QStringLiteral("L"), kSourceKeyboard,
                             QString(), 1);
    EXPECT_EQ(out->m_value, QStringLiteral("2L"));
    EXPECT_EQ(out->GetSourceName(), QStringLiteral("Second"));

    CMacroScript fresh;
    fresh.m_name = QStringLiteral("new");
    ASSERT_TRUE(fresh.RunWizard(nullptr));
    EXPECT_EQ(titles.last(), QString());
    EXPECT_EQ(fresh.GetName(), QStringLiteral("Second"));
    EXPECT_EQ(fresh.m_name, QStringLiteral("new"));
    EXPECT_EQ(fresh.GetSourceNames(), QStringList{"LOT"});
}

// The whole label: a script that differs from the store's asks on opening,
// and Cancel abandons the label.
TEST_F(MacroScriptTest, OpeningALabelMergesItsScriptThroughTheMessageSeam)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tag.labz"));
    {
        CSignData doc;
        AddScript(QStringLiteral("Tag"), QStringLiteral("RETURN \"label\""));
        auto* text = new CText;
        text->SetName(QStringLiteral("T"));
        text->SetDataSource(kSourceMacroScript, QStringLiteral("Tag"));
        g_ElementList.AddElement(text);
        ASSERT_TRUE(g_DataTree.Rebuild());
        MessageRecorder quiet;
        ASSERT_TRUE(doc.DoSave(path));
    }
    for (int answer : {IDCANCEL, IDNO, IDYES}) {
        g_ScriptStore.SetAt(QStringLiteral("Tag"), QStringLiteral("RETURN \"store\""));
        CSignData doc;
        MessageRecorder messages;
        messages.Answer(answer);
        const bool opened = doc.OnOpenDocument(path);
        // Cancel gives the open up, which then says why.
        const std::vector<int> said = answer == IDCANCEL ? std::vector<int>{63153, 63990} : std::vector<int>{63153};
        EXPECT_EQ(messages.Ids(), said);
        if (answer == IDCANCEL) {
            EXPECT_TRUE(messages.Messages().back().text.contains(FormatResString(63997, {QStringLiteral("Tag")})));
        }
        EXPECT_EQ(opened, answer != IDCANCEL);
        if (answer == IDCANCEL) {
            EXPECT_EQ(int(g_LoadState), 4);
            EXPECT_TRUE(g_VariableList.IsEmpty());
            continue;
        }
        auto* v = static_cast<CMacroScript*>(g_VariableList.FindVariable(kTypeMacroScript, QStringLiteral("Tag")));
        ASSERT_NE(v, nullptr);
        v->BeginPrint();
        EXPECT_EQ(v->GetValue(), answer == IDYES ? QStringLiteral("label") : QStringLiteral("store"));
        EXPECT_EQ(g_ScriptStore.Lookup(QStringLiteral("Tag")),
                  answer == IDYES ? QStringLiteral("RETURN \"label\"") : QStringLiteral("RETURN \"store\""));
        doc.DeleteContents();
    }
}

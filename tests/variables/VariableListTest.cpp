#include <gtest/gtest.h>

#include "model/SignData.h"
#include "model/Text.h"
#include "platform/Archive.h"
#include "tests/common/TestSupport.h"
#include "tests/variables/Probes.h"
#include "variables/Internal.h"

namespace {
class VariableListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLabelState();
        Deliveries().clear();
    }
    void TearDown() override { ResetLabelState(); }
};

CText* AddText(const QString& name, int sourceKind, const QString& sourceName)
{
    auto* t = new CText;
    t->SetName(name);
    t->SetDataSource(sourceKind, sourceName);
    g_ElementList.AddElement(t);
    return t;
}

QStringList VariableNames()
{
    QStringList names;
    for (const auto& v : g_VariableList)
        names << QStringLiteral("%1:%2").arg(v->GetType()).arg(v->GetName());
    return names;
}

// The variable and element parts of a label, as the document stores them.
QByteArray StoreLabel()
{
    g_VariableList.DeleteUnusedVariables();
    g_VariableList.DeleteInternalVariables();
    CArchive ar;
    g_VariableList.Serialize(ar);
    g_ElementList.Serialize(ar);
    return ar.Buffer();
}

// ... and as it reads them back.
void ReadLabel(const QByteArray& bytes)
{
    ResetLabelState();
    CArchive ar(bytes);
    g_VariableList.Serialize(ar);
    g_ElementList.Serialize(ar);
    if (g_ElementList.HasIncNumberInput())
        g_VariableList.AddInternalVariable(QStringLiteral("BATCHQTY"));
    g_DataTree.Rebuild();
}
}

TEST_F(VariableListTest, FactoryAnswersNothingForCodesOutsideTheTable)
{
    MessageRecorder messages;
    for (int type : {-1, 0, 7, 11, 17, 100})
        EXPECT_EQ(g_VariableList.CreateVariable(type, QStringLiteral("X")), nullptr) << type;
    EXPECT_TRUE(g_VariableList.IsEmpty());
    EXPECT_TRUE(messages.Empty());
}

TEST_F(VariableListTest, LookupIgnoresCaseButNotType)
{
    CVariable* first = g_VariableList.CreateVariable(9, QStringLiteral("Serial"));
    CVariable* second = g_VariableList.CreateVariable(9, QStringLiteral("SERIAL"));
    g_VariableList.CreateVariable(10, QStringLiteral("Stamp"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(g_VariableList.FindVariable(9, QStringLiteral("serial")), first);
    EXPECT_EQ(g_VariableList.FindVariable(10, QStringLiteral("serial")), nullptr);
    EXPECT_EQ(g_VariableList.FindVariable(10, QStringLiteral("STAMP"))->GetType(), 10);
    EXPECT_EQ(g_VariableList.CountByType(9), 2);
    EXPECT_TRUE(g_VariableList.HasIncNumber());
    EXPECT_FALSE(g_VariableList.HasOptionList());
    EXPECT_FALSE(g_VariableList.HasInternal());

    EXPECT_TRUE(g_VariableList.DeleteVariable(first));
    EXPECT_EQ(g_VariableList.FindVariable(9, QStringLiteral("serial")), second);
    CInternal stranger;
    EXPECT_FALSE(g_VariableList.DeleteVariable(&stranger));
    EXPECT_EQ(g_VariableList.GetCount(), 2);
}

TEST_F(VariableListTest, StoredLabelKeepsOnlyUsedVariablesAndReadingAddsBatchQuantity)
{
    AddText(QStringLiteral("Text1"), kSourceIncNumber, QStringLiteral("SERIAL"));
    g_VariableList.CreateVariable(9, QStringLiteral("Serial"));
    g_VariableList.CreateVariable(10, QStringLiteral("Unused"));
    ASSERT_TRUE(g_VariableList.AddInternalVariable(QStringLiteral("BATCHQTY")));
    ASSERT_TRUE(g_DataTree.Rebuild());
    EXPECT_EQ(g_VariableList.GetSerializeCount(), 3);

    const QByteArray bytes = StoreLabel();
    // The deletions stay in effect after the save, graph included.
    EXPECT_EQ(VariableNames(), QStringList{QStringLiteral("9:Serial")});
    EXPECT_EQ(g_DataTree.GetCount(), 2);
    EXPECT_TRUE(bytes.contains("CIncNumber"));
    EXPECT_FALSE(bytes.contains("CDateTime"));
    EXPECT_FALSE(bytes.contains("CInternal"));
    EXPECT_FALSE(bytes.contains("BATCHQTY"));

    ReadLabel(bytes);
    EXPECT_EQ(VariableNames(), (QStringList{QStringLiteral("9:Serial"), QStringLiteral("16:BATCHQTY")}));
    EXPECT_NE(g_DataTree.FindVariableNode(g_VariableList.FindVariable(16, QStringLiteral("BATCHQTY"))), nullptr);
    EXPECT_EQ(g_DataTree.IsVariableUsed(g_VariableList.FindVariable(9, QStringLiteral("serial"))), 1);
}

TEST_F(VariableListTest, NoBatchQuantityWithoutADirectIncrementingNumberSource)
{
    AddText(QStringLiteral("Text1"), kSourceCalculation, QStringLiteral("Calc"));
    g_VariableList.CreateVariable(13, QStringLiteral("Calc"));
    g_VariableList.CreateVariable(9, QStringLiteral("Serial"));
    ASSERT_TRUE(g_DataTree.Rebuild());
    ReadLabel(StoreLabel());
    EXPECT_EQ(VariableNames(), QStringList{QStringLiteral("13:Calc")});
    EXPECT_FALSE(g_VariableList.HasInternal());
}

TEST_F(VariableListTest, PrepareLabelSkipsVariablesThatFeedNothingAndStopsAtFirstRefusal)
{
    ProbeVariable* unused = AddProbeVariable(13, QStringLiteral("Unused"));
    ProbeVariable* a = AddProbeVariable(13, QStringLiteral("A"));
    ProbeVariable* b = AddProbeVariable(13, QStringLiteral("B"));
    ProbeVariable* c = AddProbeVariable(13, QStringLiteral("C"));
    AddProbeElement(QStringLiteral("T1"), kSourceCalculation, QStringLiteral("a"));
    AddProbeElement(QStringLiteral("T2"), kSourceCalculation, QStringLiteral("b"));
    AddProbeElement(QStringLiteral("T3"), kSourceCalculation, QStringLiteral("c"));
    ASSERT_TRUE(g_DataTree.Rebuild());

    EXPECT_TRUE(g_VariableList.PrepareLabel());
    EXPECT_EQ(unused->m_prepared, 0);
    EXPECT_EQ(a->m_prepared, 1);

    b->m_prepareAnswer = false;
    EXPECT_FALSE(g_VariableList.PrepareLabel());
    EXPECT_EQ(a->m_prepared, 2);
    EXPECT_EQ(b->m_prepared, 2);
    EXPECT_EQ(c->m_prepared, 1);
}

TEST_F(VariableListTest, DeletingInternalVariablesTakesTheirNodesOut)
{
    ASSERT_TRUE(g_VariableList.AddInternalVariable(QStringLiteral("BATCHQTY")));
    AddProbeVariable(13, QStringLiteral("Calc"), {{13, QStringLiteral("BATCHQTY")}});
    AddProbeElement(QStringLiteral("T1"), kSourceCalculation, QStringLiteral("Calc"));
    ASSERT_TRUE(g_DataTree.Rebuild());
    ASSERT_EQ(g_DataTree.GetCount(), 3);
    g_VariableList.DeleteUnusedVariables();
    EXPECT_EQ(g_VariableList.GetCount(), 2);
    g_VariableList.DeleteInternalVariables();
    EXPECT_EQ(g_VariableList.GetCount(), 1);
    EXPECT_EQ(g_DataTree.GetCount(), 2);
    EXPECT_TRUE(g_DataTree.FindVariableNode(g_VariableList.GetAt(0))->GetSources().empty());
}

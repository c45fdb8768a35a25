#include <gtest/gtest.h>

#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/ProgressDialog.h"
#include "tests/common/TestSupport.h"
#include "tests/variables/Probes.h"
#include "variables/Internal.h"

namespace {
class VariableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLabelState();
        Deliveries().clear();
        g_BatchQuantity = 1;
    }
    void TearDown() override
    {
        ResetLabelState();
        g_BatchQuantity = 1;
    }
};

const QByteArray kRecord = QByteArray::fromHex("024162" "0150" "03000000" "07000000");
}

TEST_F(VariableTest, CommonRecordIsNamePromptEntryOrderAndFlag)
{
    CInternal v;
    v.SetName(QStringLiteral("Ab"));
    v.SetPrompt(QStringLiteral("P"));
    v.SetEntryOrder(3);
    EXPECT_EQ(v.GetFlag(), 1);
    v.SetFlag(7);
    v.m_value = QStringLiteral("never stored");
    CProgressDialog progress;
    progress.SetStep(1);
    g_ProgressDlg = &progress;
    CArchive ar;
    v.Serialize(ar);
    g_ProgressDlg = nullptr;
    EXPECT_EQ(Hex(ar.Buffer()), Hex(kRecord));
    EXPECT_EQ(progress.StepsTaken(), 1);
}

TEST_F(VariableTest, FlagIsReadFromVersion400On)
{
    const struct {
        unsigned version;
        int flag;
        qsizetype left;
    } cases[] = {{110, 1, 4}, {399, 1, 4}, {400, 7, 0}, {602, 7, 0}};
    for (const auto& c : cases) {
        g_FileVersion = c.version;
        CArchive ar(kRecord);
        CInternal v;
        v.Serialize(ar);
        EXPECT_EQ(v.GetName(), QStringLiteral("Ab")) << c.version;
        EXPECT_EQ(v.GetPrompt(), QStringLiteral("P")) << c.version;
        EXPECT_EQ(v.GetEntryOrder(), 3) << c.version;
        EXPECT_EQ(v.GetFlag(), c.flag) << c.version;
        EXPECT_EQ(ar.BytesLeft(), c.left) << c.version;
    }
}

TEST_F(VariableTest, TruncatedRecordEndsTheRead)
{
    CArchive ar(kRecord.left(5));
    CInternal v;
    EXPECT_THROW(v.Serialize(ar), CArchiveException);
}

TEST_F(VariableTest, BaseAnswersAndKindIdentities)
{
    CVariable base;
    std::vector<int> kinds{1};
    QStringList names{QStringLiteral("x")};
    EXPECT_EQ(base.GetType(), -1);
    EXPECT_EQ(base.GetTypeName(), QString());
    EXPECT_EQ(base.GetInputSources(kinds, names), 0);
    EXPECT_TRUE(kinds.empty());
    EXPECT_TRUE(names.isEmpty());
    EXPECT_FALSE(base.RunWizard(nullptr));
    EXPECT_FALSE(base.EditProperties(nullptr));
    EXPECT_TRUE(base.PrepareLabel());

    const struct {
        int type;
        const char* typeName;
        const char* className;
        int sourceKind;
    } kinds2[] = {
        {8, "Option List", "COptionList", 3},        {9, "Incrementing Number", "CIncNumber", 4},
        {10, "Date/Time Stamp", "CDateTime", 5},     {12, "Macro Script", "CMacroScript", 7},
        {13, "Calculation", "CCalculation", 8},      {14, nullptr, "CUccEanData", 9},
        {15, "Combination", "CCombination", 10},     {16, "Internal Variable", "CInternal", 13},
    };
    for (const auto& k : kinds2) {
        CVariable* v = g_VariableList.CreateVariable(k.type, QStringLiteral("V%1").arg(k.type));
        ASSERT_NE(v, nullptr) << k.type;
        EXPECT_EQ(v->GetType(), k.type);
        EXPECT_STREQ(v->GetRuntimeClass()->m_className, k.className);
        if (k.typeName) {
            EXPECT_EQ(v->GetTypeName(), QLatin1String(k.typeName));
        }
        EXPECT_EQ(v->m_name, QStringLiteral("V%1").arg(k.type));
        // A macro script and a GS1 data variable are named by their script, which a new one lacks.
        EXPECT_EQ(v->GetName(), k.type == 12 || k.type == 14 ? QString() : QStringLiteral("V%1").arg(k.type));
        EXPECT_EQ(TypeToSourceKind(k.type), k.sourceKind);
        EXPECT_EQ(SourceKindToType(k.sourceKind), k.type);
    }
    for (int kind : {0, 1, 2, 6, 11, 12, 14, -1})
        EXPECT_EQ(SourceKindToType(kind), -1) << kind;
}

TEST_F(VariableTest, InternalTakesAnyDeliveredValue)
{
    CInternal v;
    v.SetInputValue(QStringLiteral("5"), 1, QStringLiteral("whatever"), 0);
    EXPECT_EQ(v.GetValue(), QStringLiteral("5"));
    v.SetInputValue(QStringLiteral("abc"), 11, QString(), 1);
    EXPECT_EQ(v.GetValue(), QStringLiteral("abc"));
    v.SetInputValue(QString(), -1, QStringLiteral("BATCHQTY"), 1);
    EXPECT_EQ(v.GetValue(), QString());
    std::vector<int> kinds;
    QStringList names;
    EXPECT_EQ(v.GetInputSources(kinds, names), 0);
    EXPECT_FALSE(v.RunWizard(nullptr));
    EXPECT_FALSE(v.EditProperties(nullptr));
}

TEST_F(VariableTest, BatchQuantityReachesDependantsBeforeFirstLabelAndAfterEach)
{
    ASSERT_TRUE(g_VariableList.AddInternalVariable(QStringLiteral("BATCHQTY")));
    ProbeVariable* calc = AddProbeVariable(13, QStringLiteral("Total"), {{13, QStringLiteral("batchqty")}});
    ProbeElement* text = AddProbeElement(QStringLiteral("Text1"), kSourceCalculation, QStringLiteral("Total"));
    ASSERT_TRUE(g_DataTree.Rebuild());

    g_BatchQuantity = 12;
    g_VariableList.BeginPrint();
    CVariable* internal = g_VariableList.FindVariable(16, QStringLiteral("batchqty"));
    ASSERT_NE(internal, nullptr);
    EXPECT_EQ(internal->GetValue(), QStringLiteral("12"));
    EXPECT_EQ(calc->GetValue(), QStringLiteral("12"));
    EXPECT_EQ(text->m_value, QStringLiteral("12"));
    ASSERT_FALSE(Deliveries().empty());
    EXPECT_EQ(Deliveries().front().kind, 13);

    for (int label = 0; label < 3; ++label) {
        Deliveries().clear();
        g_VariableList.AdvanceLabel();
        EXPECT_EQ(DeliveredTo(), (QStringList{QStringLiteral("Total"), QStringLiteral("Text1")})) << label;
        EXPECT_EQ(Deliveries().front().value, QStringLiteral("12"));
    }

    // An empty value is not pushed again.
    internal->SetInputValue(QString(), 0, QString(), 0);
    Deliveries().clear();
    g_VariableList.AdvanceLabel();
    EXPECT_TRUE(Deliveries().empty());
}

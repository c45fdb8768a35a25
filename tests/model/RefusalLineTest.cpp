// A value the print refuses is named as the operator knows it: by the caption
// of the print pane's line where it is typed or shown, beside the element's
// name, which the operator never sees there.
#include <QLocale>

#include <functional>

#include <gtest/gtest.h>

#include "model/ElementList.h"
#include "model/Text.h"
#include "tests/common/TestSupport.h"
#include "variables/Calculation.h"
#include "variables/DataTree.h"
#include "variables/ScriptLocale.h"
#include "variables/VariableList.h"

namespace
{
class RefusalLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        CScriptLocale::Set(QLocale::c());
    }
    void TearDown() override
    {
        CScriptLocale::Reset();
        ResetLabelState();
    }

    // A text keyed in at a line of that caption.
    static CText* AddKeyed(const char* name, const char* prompt)
    {
        auto* text = new CText;
        text->SetName(QLatin1String(name));
        text->SetDataSource(kSourceKeyboard, QString());
        text->SetPrompt(QLatin1String(prompt));
        g_ElementList.AddElement(text);
        return text;
    }
    // A calculation that doubles the element's value, shown by a text.
    static void AddTwice(const char* element)
    {
        auto* twice = static_cast<CCalculation*>(g_VariableList.CreateVariable(kTypeCalculation, QStringLiteral("Twice")));
        twice->m_kind1 = CCalculation::kOperandElement;
        twice->m_source1 = QLatin1String(element);
        twice->m_value2 = QStringLiteral("2");
        auto* total = new CText;
        total->SetName(QStringLiteral("Total"));
        total->SetDataSource(kSourceCalculation, QStringLiteral("Twice"));
        g_ElementList.AddElement(total);
    }
};
} // namespace

TEST_F(RefusalLineTest, ARefusedValueNamesTheLineItIsTypedIn)
{
    const struct {
        const char* what;
        std::function<void(CText&)> setUp;
        const char* keyed;
        int message; // 0: shown without its number
        const char* says;
    } cases[] = {
        { "a number format", [](CText& t) { t.m_numberFormat = 4; }, "abc", 64209,
            "\"abc\", the value of the element Text1 (line \"SSCC\"), is not a number that its format can show." },
        { "a value that is required", [](CText& t) { t.m_required = true; }, "", 0,
            "The element Text1 (line \"SSCC\") must have a value before the label is printed." },
        { "a length rule", [](CText& t) { t.m_lengthRule = 2; t.m_length = 3; }, "12345", 0,
            "The value of the element Text1 (line \"SSCC\") is longer than 3 characters." },
        { "a calculation", [](CText&) { AddTwice("Text1"); }, "abc", 64206,
            "the calculation Twice cannot compute with \"abc\", the value of the element Text1 (line \"SSCC\")." },
        { "a calculation through a filter", [](CText& t) { t.m_charFilter = 2; AddTwice("Text1"); }, "12.50", 65481,
            "the calculation Twice cannot compute with the value of the element Text1 (line \"SSCC\"): its character "
            "filter makes \"1250\" of \"12.50\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetLabelState();
        CText* text = AddKeyed("Text1", "SSCC");
        c.setUp(*text);
        ASSERT_TRUE(g_DataTree.Rebuild());
        g_DataTree.SetInputValue(text, QLatin1String(c.keyed), kSourceKeyboard, QString(), 1);
        MessageRecorder messages;
        EXPECT_FALSE(g_ElementList.PrepareLabel() && g_VariableList.PrepareLabel());
        ASSERT_EQ(messages.Ids(), std::vector<int> { c.message });
        EXPECT_TRUE(messages.Messages()[0].text.contains(QLatin1String(c.says))) << messages.Messages()[0].text.toStdString();
    }
}

// The line is the one that holds the value: the element's own where the
// operator types it or sees its field, the line of the element it takes its
// value from; none where the caption is only the element's name again or no
// line shows the value.
TEST_F(RefusalLineTest, TheLineIsTheOneThatHoldsTheValue)
{
    CText* sscc = AddKeyed("Text1", "SSCC");
    CText* again = AddKeyed("Text2", "Text2");
    CText* none = AddKeyed("Text3", "");
    CText* twoLines = AddKeyed("Text4", "Net\nweight");
    // Fields of the data source, whose line the designer shows or hides.
    const auto field = [](const char* name, bool hidden) {
        auto* text = new CText;
        text->SetName(QLatin1String(name));
        text->m_sourceKind = kSourceDatabase;
        text->m_sourceName = QStringLiteral("WEIGHT");
        text->SetPrompt(QStringLiteral("Weight in kg"));
        text->m_hideDatabaseLine = hidden;
        g_ElementList.AddElement(text);
        return text;
    };
    CText* shownField = field("Weight", false);
    CText* hiddenField = field("Hidden", true);
    auto* fed = new CText;
    fed->SetName(QStringLiteral("Copy"));
    fed->SetDataSource(kSourceElement, QStringLiteral("Text1"));
    g_ElementList.AddElement(fed);

    EXPECT_EQ(sscc->NameForMessages(), QStringLiteral("Text1 (line \"SSCC\")"));
    EXPECT_EQ(again->NameForMessages(), QStringLiteral("Text2"));
    EXPECT_EQ(none->NameForMessages(), QStringLiteral("Text3"));
    EXPECT_EQ(twoLines->NameForMessages(), QStringLiteral("Text4 (line \"Net weight\")"));
    EXPECT_EQ(shownField->NameForMessages(), QStringLiteral("Weight (line \"Weight in kg\")"));
    EXPECT_EQ(hiddenField->NameForMessages(), QStringLiteral("Hidden"));
    EXPECT_EQ(fed->NameForMessages(), QStringLiteral("Copy (line \"SSCC\")"));
}

#include <gtest/gtest.h>

#include "model/Element.h"
#include "model/ElementList.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"
#include "variables/VariableList.h"

namespace
{

// An element whose value is whatever the test puts there.
class ValueElement : public CElement
{
public:
    QString GetValue() const override { return m_value; }
    QString GetDesignValue() const override { return m_design; }
    QString m_value;
    QString m_design;
};

class ElementDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        m_element.m_name = QStringLiteral("Weight");
        m_element.m_sourceKind = kSourceKeyboard;
    }
    void TearDown() override { ResetLabelState(); }

    QString Filter(const QString& value) const
    {
        QString out = value;
        m_element.FilterData(out);
        return out;
    }

    ValueElement m_element;
};

} // namespace

TEST_F(ElementDataTest, CharacterFilters)
{
    struct Case {
        int filter;
        const char* allowed;
        QString in;
        QString out;
    } cases[] = {
        { 2, "", QStringLiteral("12a\n34"), QStringLiteral("12\n34") },
        { 4, "ABC", QStringLiteral("CAB-1"), QStringLiteral("CAB") },
        { 5, "", QStringLiteral("1.234,5 EUR"), QStringLiteral("1.234,5") },
        { 1, "", QStringLiteral("Ab 1-c"), QStringLiteral("Ab c") },
        { 3, "", QStringLiteral("Ab 1-c\r"), QStringLiteral("Ab 1c\r") },
        { 9, "", QStringLiteral("x\vy\fz"), QStringLiteral("\v\f") },
        { 0, "", QStringLiteral("any-thing"), QStringLiteral("any-thing") },
    };
    for (const Case& c : cases) {
        m_element.m_charFilter = c.filter;
        m_element.m_allowedChars = QString::fromLatin1(c.allowed);
        EXPECT_EQ(Filter(c.in), c.out) << c.filter;
    }
}

TEST_F(ElementDataTest, CutPadPrefixAndTheChecksThatFollow)
{
    MessageRecorder messages;
    m_element.m_lengthRule = 2;
    m_element.m_length = 3;
    struct Case {
        int cut;
        QString out;
    } cuts[] = { { 1, QStringLiteral("CDE") }, { 2, QStringLiteral("ABC") }, { 0, QStringLiteral("ABCDE") } };
    for (const Case& c : cuts) {
        m_element.m_cutSide = c.cut;
        EXPECT_EQ(Filter(QStringLiteral("ABCDE")), c.out);
    }
    m_element.m_value = QStringLiteral("ABCDE");
    EXPECT_FALSE(m_element.PrepareLabel());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(
        messages.Messages()[0].text, QStringLiteral("The value of the element Weight is longer than 3 characters."));

    messages.Clear();
    m_element.m_lengthRule = 1;
    m_element.m_length = 5;
    m_element.m_padSide = 1;
    m_element.m_padChar = QLatin1Char('0');
    EXPECT_EQ(Filter(QStringLiteral("42")), QStringLiteral("00042"));
    m_element.m_padSide = 2;
    EXPECT_EQ(Filter(QStringLiteral("42")), QStringLiteral("42000"));
    m_element.m_padSide = 0;
    EXPECT_EQ(Filter(QStringLiteral("42")), QStringLiteral("42"));
    m_element.m_value = QStringLiteral("42");
    EXPECT_FALSE(m_element.PrepareLabel());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(
        messages.Messages()[0].text, QStringLiteral("The value of the element Weight is shorter than 5 characters."));

    m_element.m_lengthRule = 0;
    m_element.m_prefix = QStringLiteral("No. ");
    m_element.m_suffix = QStringLiteral(" kg");
    EXPECT_EQ(Filter(QString()), QString());
    EXPECT_EQ(Filter(QStringLiteral("7")), QStringLiteral("No. 7 kg"));
}

TEST_F(ElementDataTest, RequiredValue)
{
    MessageRecorder messages;
    m_element.m_required = true;
    EXPECT_FALSE(m_element.PrepareLabel());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text,
        QStringLiteral("The element Weight must have a value before the label is printed."));
    m_element.m_value = QStringLiteral("1");
    EXPECT_TRUE(m_element.PrepareLabel());
}

TEST_F(ElementDataTest, FixedDataIsNeverFilteredOrChecked)
{
    MessageRecorder messages;
    m_element.m_sourceKind = kSourceFixed;
    m_element.m_charFilter = 2;
    m_element.m_textTransform = 1;
    m_element.m_required = true;
    m_element.m_lengthRule = 1;
    m_element.m_length = 10;
    EXPECT_EQ(Filter(QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_TRUE(m_element.PrepareLabel());
    EXPECT_TRUE(messages.Empty());
}

TEST_F(ElementDataTest, TextTransforms)
{
    struct Case {
        int transform;
        QString in;
        QString out;
    } cases[] = {
        { 1, QStringLiteral("Mixed case"), QStringLiteral("MIXED CASE") },
        { 2, QStringLiteral("Mixed CASE"), QStringLiteral("mixed case") },
        { 3, QStringLiteral("fresh UHT milk, semi-skimmed"), QStringLiteral("Fresh UHT Milk, Semi-skimmed") },
        { 4, QStringLiteral("HELLO. WORLD\nAGAIN"), QStringLiteral("Hello. World\nAgain") },
        { 4, QStringLiteral("1. item"), QStringLiteral("1. Item") },
    };
    for (const Case& c : cases) {
        m_element.m_textTransform = c.transform;
        EXPECT_EQ(Filter(c.in), c.out) << c.transform;
    }
}

TEST_F(ElementDataTest, BareValueStripsOnlyWhatIsThere)
{
    m_element.m_prefix = QStringLiteral("pics/");
    m_element.m_suffix = QStringLiteral(".png");
    struct Case {
        QString value;
        QString bare;
    } cases[] = {
        { QStringLiteral("pics/logo.png"), QStringLiteral("logo") },
        { QStringLiteral("logo"), QStringLiteral("logo") }, // a keyboard picture never got them
        { QStringLiteral("x"), QStringLiteral("x") }, // shorter than the prefix
        { QString(), QString() },
        { QStringLiteral("pics/a"), QStringLiteral("a") },
    };
    for (const Case& c : cases) {
        m_element.m_value = c.value;
        EXPECT_EQ(m_element.GetBareValue(), c.bare) << c.value.toStdString();
    }
}

TEST_F(ElementDataTest, SourceValueOfKeyboardAndOtherKinds)
{
    m_element.m_design = QStringLiteral("design");
    EXPECT_EQ(m_element.GetSourceValue(0), QStringLiteral("design"));
    m_element.m_designValueAsDefault = false;
    EXPECT_EQ(m_element.GetSourceValue(0), QString());
    m_element.m_sourceKind = kSourceOptionList;
    m_element.m_designValueAsDefault = true;
    EXPECT_EQ(m_element.GetSourceValue(0), QString());
}

TEST_F(ElementDataTest, FirstLabelOnlyGate)
{
    EXPECT_TRUE(m_element.AcceptsInputNow());
    m_element.m_firstLabelOnly = true;
    EXPECT_TRUE(m_element.AcceptsInputNow()); // no label placed yet
}

TEST_F(ElementDataTest, EntryOrderFollowsTheSource)
{
    m_element.m_entryOrder = 4;
    EXPECT_EQ(m_element.GetEntryOrder(), 4);
    m_element.m_sourceKind = kSourceFixed;
    EXPECT_EQ(m_element.GetEntryOrder(), 0);

    CVariable* list = g_VariableList.CreateVariable(8, QStringLiteral("Sizes"));
    ASSERT_NE(list, nullptr);
    list->m_entryOrder = 7;
    m_element.m_sourceKind = kSourceOptionList;
    m_element.m_sourceName = QStringLiteral("SIZES");
    EXPECT_EQ(m_element.GetEntryOrder(), 7);

    CElement* a = g_ElementList.CreateElement(QStringLiteral("CBox"));
    CElement* b = g_ElementList.CreateElement(QStringLiteral("CBox"));
    ASSERT_TRUE(a && b);
    a->m_name = QStringLiteral("A");
    b->m_name = QStringLiteral("B");
    b->m_sourceKind = kSourceKeyboard;
    b->m_entryOrder = 3;
    a->m_sourceKind = kSourceElement;
    a->m_sourceName = QStringLiteral("b");
    EXPECT_EQ(a->GetEntryOrder(), 3);
    a->m_sourceName = QStringLiteral("gone");
    EXPECT_EQ(a->GetEntryOrder(), 0);
    // A file that links two elements to each other still answers.
    a->m_sourceName = QStringLiteral("B");
    b->m_sourceKind = kSourceElement;
    b->m_sourceName = QStringLiteral("A");
    EXPECT_EQ(a->GetEntryOrder(), 0);
}

#include <QLocale>

#include <utility>

#include <gtest/gtest.h>

#include "model/ElementList.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "platform/Archive.h"
#include "tests/common/TestSupport.h"
#include "variables/Calculation.h"
#include "variables/DataTree.h"
#include "variables/ScriptLocale.h"
#include "variables/VariableList.h"

namespace {
class CalculationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLabelState();
        CScriptLocale::Set(QLocale::c());
    }
    void TearDown() override
    {
        CCalculation::SetDialog(nullptr);
        CScriptLocale::Reset();
        ResetLabelState();
    }
};

// A text keyed in under the name element, and the calculation of that
// name that multiplies it by the fixed number, two decimals.
std::pair<CText*, CCalculation*> KeyedTimes(const char* element, const char* calculation, const char* fixed)
{
    auto* entry = new CText;
    entry->SetName(QLatin1String(element));
    entry->SetDataSource(kSourceKeyboard, QString());
    g_ElementList.AddElement(entry);
    auto* calc = static_cast<CCalculation*>(g_VariableList.CreateVariable(13, QLatin1String(calculation)));
    calc->m_kind1 = CCalculation::kOperandElement;
    calc->m_source1 = QLatin1String(element);
    calc->m_value2 = QLatin1String(fixed);
    calc->m_decimals = 2;
    return { entry, calc };
}

CCalculation Calc(char op, int decimals, const char* first = "Entry", const char* second = nullptr)
{
    CCalculation c;
    c.SetName(QStringLiteral("Calc"));
    c.m_operator = op;
    c.m_decimals = decimals;
    c.m_kind1 = CCalculation::kOperandElement;
    c.m_source1 = QLatin1String(first);
    if (second) {
        c.m_kind2 = CCalculation::kOperandElement;
        c.m_source2 = QLatin1String(second);
    }
    return c;
}
}

TEST_F(CalculationTest, DefaultsAndANewCalculationHasNoValue)
{
    CCalculation c;
    EXPECT_EQ(c.GetType(), 13);
    EXPECT_EQ(c.GetTypeName(), QStringLiteral("Calculation"));
    EXPECT_EQ(c.m_operator, '*');
    EXPECT_EQ(c.m_value1, QStringLiteral("1.0"));
    EXPECT_EQ(c.m_value2, QStringLiteral("1.0"));
    EXPECT_EQ(c.m_decimals, 0);
    EXPECT_EQ(c.GetValue(), QString());
    EXPECT_FALSE(c.IsKeyboardInput());
    EXPECT_EQ(c.GetSerializeCount(), 1);

    // Both operands are inputs, fixed ones included; the graph links only elements.
    std::vector<int> kinds;
    QStringList names;
    EXPECT_EQ(c.GetInputSources(kinds, names), 2);
    EXPECT_EQ(kinds, (std::vector<int>{0, 0}));
    EXPECT_EQ(names, (QStringList{QString(), QString()}));

    // Switched to an element that delivers 5: 5 x 1.0.
    c.m_kind1 = CCalculation::kOperandElement;
    c.m_source1 = QStringLiteral("Qty");
    c.SetInputValue(QStringLiteral("5"), kSourceElement, QStringLiteral("Qty"), 1);
    EXPECT_EQ(c.GetValue(), QStringLiteral("5"));
}

TEST_F(CalculationTest, ResultsOfOperatorsDecimalsAndBadData)
{
    // Each case: the fixed second operand, the operator, the decimals, then
    // the values the element delivers in turn and the result after each.
    struct Case {
        const char* second;
        char op;
        int decimals;
        std::vector<std::pair<const char*, const char*>> steps;
    } cases[] = {
        { "3", '/', 2, { { "2", "0.67" } } },
        // A half goes away from zero; empty data counts 0.
        { "3", '+', 0, { { "2", "5" }, { "1.5", "5" }, { "", "3" } } },
        // Under '.' a ',' that cannot stand between thousands is a decimal separator.
        { "3", '-', 1, { { "2", "-1.0" }, { "12,5", "9.5" } } },
        // Rounded at the 15 digits a double holds, as the text showing it
        // rounds: the binary values lie a hair below or at the halves.
        { "1.0", '*', 3, { { "1.0005", "1.001" }, { "1.00049", "1.000" }, { "7", "7.000" } } },
        { "12.90", '*', 2, { { "1.250", "16.13" }, { "6.250", "80.63" }, { "0.450", "5.81" } } },
        { "0.1", '+', 1, { { "0.15", "0.3" }, { "0.04", "0.1" } } },
        { "0", '/', 2, { { "10", "inf" } } },
        { "2", 'x', 0, { { "21", "42" } } }, // any other operator multiplies
        // A sign, a letter, or a blank that sets no thousands apart shows
        // Err! and keeps the operand; the next valid value computes again.
        { "3", '+', 0, { { "4", "7" }, { "-5", "Err!" }, { "12 50", "Err!" }, { " 4", "Err!" }, { "5a", "Err!" }, { "1", "4" } } },
        // A blank or an apostrophe between groups of three is a thousands
        // separator: the number written, never its first group.
        { "3", '+', 2, { { "1 000", "1003.00" }, { "1 250,50", "1253.50" }, { "1'250.5", "1253.50" }, { "12\u00A0500", "12503.00" } } },
    };
    for (const Case& c : cases) {
        CCalculation calc = Calc(c.op, c.decimals);
        calc.m_value2 = QLatin1String(c.second);
        for (const auto& [in, out] : c.steps) {
            calc.SetInputValue(QString::fromUtf8(in), kSourceElement, QStringLiteral("Entry"), 1);
            EXPECT_EQ(calc.GetValue(), QLatin1String(out)) << c.second << c.op << " with " << in;
        }
    }

    // 0 / 0 is not a number, in the runtime's text for it.
    CCalculation nan = Calc('/', 2);
    nan.m_value2 = QStringLiteral("0");
    nan.SetInputValue(QStringLiteral("0"), kSourceElement, QStringLiteral("Entry"), 1);
    EXPECT_TRUE(nan.GetValue() == QStringLiteral("nan") || nan.GetValue() == QStringLiteral("-nan")) << nan.GetValue().toStdString();

    // Err! leaves the operand as it was.
    CCalculation kept = Calc('+', 0);
    kept.SetInputValue(QStringLiteral("4"), kSourceElement, QStringLiteral("Entry"), 1);
    kept.SetInputValue(QStringLiteral("-4"), kSourceElement, QStringLiteral("Entry"), 1);
    EXPECT_EQ(kept.m_value1, QStringLiteral("4"));
}

TEST_F(CalculationTest, OperandsMatchByKindAndExactName)
{
    CCalculation c = Calc('+', 0, "Entry", "Entry");
    c.SetInputValue(QStringLiteral("3"), kSourceElement, QStringLiteral("Entry"), 1);
    EXPECT_EQ(c.GetValue(), QStringLiteral("6")) << "two operands on one element both take it";

    c.SetInputValue(QStringLiteral("10"), kSourceElement, QStringLiteral("ENTRY"), 1);
    EXPECT_EQ(c.GetValue(), QStringLiteral("6")) << "names match exactly";
    c.SetInputValue(QStringLiteral("10"), kSourceKeyboard, QStringLiteral("Entry"), 1);
    EXPECT_EQ(c.GetValue(), QStringLiteral("6")) << "kinds must match";
    EXPECT_EQ(c.m_value1, QStringLiteral("3"));
}

TEST_F(CalculationTest, TheLocaleGivesTheSeparatorBothWays)
{
    CScriptLocale::Set(QLocale(QLocale::German, QLocale::Germany));
    CCalculation c = Calc('/', 2);
    c.m_value2 = QStringLiteral("3");
    c.SetInputValue(QStringLiteral("2"), kSourceElement, QStringLiteral("Entry"), 1);
    EXPECT_EQ(c.GetValue(), QStringLiteral("0,67"));
    c.SetInputValue(QStringLiteral("12,5"), kSourceElement, QStringLiteral("Entry"), 1);
    EXPECT_EQ(c.GetValue(), QStringLiteral("4,17"));
    c.SetInputValue(QStringLiteral("12.5"), kSourceElement, QStringLiteral("Entry"), 1);
    EXPECT_EQ(c.GetValue(), QStringLiteral("4,17")) << "'.' before fewer than three digits is a decimal point";
}

// 12.90 a kilogram times the weight keyed in, under both separators, with
// operands written under the same one or the other: a number is read where it
// reads only one way and is an error where it reads as two, never another number.
TEST_F(CalculationTest, OperandsUnderEitherDecimalSeparator)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        QLocale locale;
        const char* fixed; // as the label stores it
        const char* keyed;
        const char* result;
    } cases[] = {
        // Each locale with its own numbers.
        { QLocale::c(), "12.90", "1.250", "16.13" },
        { QLocale::c(), "12.90", "6.250", "80.63" },
        { german, "12,90", "1,250", "16,13" },
        { german, "12,90", "6,250", "80,63" },
        { german, "12,90", "0,450", "5,81" },
        // A label written under the other separator: one reading only.
        { german, "12.90", "1,250", "16,13" },
        { german, "12,90", "0.450", "5,81" }, // no thousands group begins with 0
        { QLocale::c(), "12,90", "1.250", "16.13" },
        { QLocale::c(), "12,90", "0,450", "5.81" },
        { german, "2", "1,250.5", "2501,00" },
        // Thousands with decimals read one way only.
        { german, "2", "1.250,5", "2501,00" },
        { QLocale::c(), "2", "1,250.5", "2501.00" },
        { german, "2", "1.250.000", "2500000,00" },
        // A separator before three digits that the locale writes between
        // thousands: a thousand and more, or a number with decimals?
        { QLocale::c(), "12.90", "1,250", "Err!" },
        { german, "12,90", "1.250", "Err!" },
        // A stored fixed number has its lone separator before the decimals,
        // whichever locale wrote it: the labels of either keep their prices.
        { QLocale::c(), "1,250", "2", "2.50" },
        { german, "1.250", "2", "2,50" },
        { german, "1.190", "2", "2,38" },
        { german, "2.125", "2", "4,25" },
        // Separators that fit no number.
        { QLocale::c(), "2", "1,2,3", "Err!" },
        { german, "2", "1.25.3", "Err!" },
        { german, "2", "1,25.3", "Err!" },
    };
    for (const auto& c : cases) {
        CScriptLocale::Set(c.locale);
        CCalculation calc = Calc('*', 2);
        calc.m_value2 = QLatin1String(c.fixed);
        calc.SetInputValue(QLatin1String(c.keyed), kSourceElement, QStringLiteral("Entry"), 1);
        EXPECT_EQ(calc.GetValue(), QLatin1String(c.result))
            << c.locale.name().toStdString() << " " << c.fixed << " x " << c.keyed;
    }
    // A label's stored operands stay as they are.
    CScriptLocale::Set(german);
    CCalculation calc = Calc('*', 2);
    calc.m_value2 = QStringLiteral("12.90");
    calc.SetInputValue(QStringLiteral("1,250"), kSourceElement, QStringLiteral("Entry"), 1);
    EXPECT_EQ(calc.m_value2, QStringLiteral("12.90"));
}

TEST_F(CalculationTest, ATypedValueReachesATextThroughTheCalculation)
{
    const auto [entry, calc] = KeyedTimes("Qty", "Price", "2.5");
    auto* total = new CText;
    total->SetName(QStringLiteral("Total"));
    total->SetDataSource(kSourceCalculation, QStringLiteral("Price"));
    g_ElementList.AddElement(total);
    ASSERT_TRUE(g_DataTree.Rebuild());

    g_DataTree.SetInputValue(entry, QStringLiteral("4"), kSourceKeyboard, QString(), 1);
    EXPECT_EQ(entry->GetValue(), QStringLiteral("4"));
    EXPECT_EQ(calc->GetValue(), QStringLiteral("10.00"));
    EXPECT_EQ(total->GetValue(), QStringLiteral("10.00"));

    g_DataTree.SetInputValue(entry, QStringLiteral("-4"), kSourceKeyboard, QString(), 1);
    EXPECT_EQ(total->GetValue(), QStringLiteral("Err!"));
}

TEST_F(CalculationTest, RecordRoundTripsByteForByteWithoutTheResult)
{
    CCalculation c = Calc('/', 4, "Net", "Tare");
    c.SetName(QStringLiteral("C"));
    c.m_value1 = QStringLiteral("7");
    c.m_value2 = QStringLiteral("2,5");
    c.m_result = QStringLiteral("never stored");
    CArchive out;
    c.Serialize(out);
    const QByteArray expected = QByteArray::fromHex("0143" "00" "00000000" "01000000" // the common part
                                                    "0b000000" "0b000000" "034e6574" "0454617265" "0137" "03322c35"
                                                    "2f" "04000000");
    EXPECT_EQ(Hex(out.Buffer()), Hex(expected));

    CArchive in(out.Buffer());
    CCalculation read;
    read.Serialize(in);
    EXPECT_EQ(in.BytesLeft(), 0);
    EXPECT_EQ(read.m_result, QString());
    CArchive again;
    read.Serialize(again);
    EXPECT_EQ(again.Buffer(), out.Buffer());

    // Decimals from a damaged file are held to what the dialog allows.
    for (const auto& [stored, held] : {std::pair{-3, 0}, std::pair{100, 99}, std::pair{0x7fffffff, 99}}) {
        QByteArray bytes = expected;
        const qint32 v = stored;
        bytes.replace(bytes.size() - 4, 4, QByteArray(reinterpret_cast<const char*>(&v), 4));
        CArchive damaged(bytes);
        CCalculation d;
        d.Serialize(damaged);
        EXPECT_EQ(d.m_decimals, held) << stored;
    }
}

TEST_F(CalculationTest, WizardAndPropertiesEditACopyAndRelinkOnOK)
{
    auto* qty = new CText;
    qty->SetName(QStringLiteral("Qty"));
    qty->SetDataSource(kSourceKeyboard, QString());
    g_ElementList.AddElement(qty);
    auto* calc = static_cast<CCalculation*>(g_VariableList.CreateVariable(13, QStringLiteral("Price")));
    calc->m_result = QStringLiteral("12");
    ASSERT_TRUE(g_DataTree.Rebuild());

    EXPECT_FALSE(calc->RunWizard(nullptr)) << "without the dialog nothing opens";

    bool ok = false;
    CCalculation seen;
    CCalculation::SetDialog([&](QWidget*, CCalculation& edited) {
        seen = edited;
        edited.m_kind1 = CCalculation::kOperandElement;
        edited.m_source1 = QStringLiteral("Qty");
        edited.m_operator = '+';
        return ok;
    });
    calc->m_operator = '-';
    EXPECT_FALSE(calc->RunWizard(nullptr));
    EXPECT_EQ(calc->m_operator, '-') << "Cancel changes nothing";
    EXPECT_EQ(seen.GetName(), QStringLiteral("Price"));
    EXPECT_EQ(seen.m_operator, '*') << "the wizard starts from the defaults";

    ok = true;
    qty->SetText(nullptr, QStringLiteral("1"));
    calc->m_value1 = QStringLiteral("5"); // the last value a print gave the operand
    EXPECT_TRUE(calc->EditProperties(nullptr));
    EXPECT_EQ(seen.m_operator, '-') << "the properties start from the variable";
    EXPECT_EQ(calc->m_operator, '+');
    EXPECT_EQ(calc->GetValue(), QStringLiteral("2"))
        << "the new settings compute from what the element shows and the fixed number: 1 + 1";
    EXPECT_EQ(calc->m_value1, QStringLiteral("1")) << "no value of a print is kept";
    CDataNode* node = g_DataTree.FindVariableNode(calc);
    ASSERT_EQ(node->GetSources().size(), 1u);
    EXPECT_EQ(node->GetSources()[0], g_DataTree.FindElementNode(qty));
}

// A calculation that could not compute stops the label before anything is
// printed, with a message that names what it could not read: the element and
// its value, both readings of a value that reads two ways, or its own fixed
// number.
TEST_F(CalculationTest, AnErrorStopsTheLabelWithAMessageNamingTheValue)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        QLocale locale;
        const char* fixed;
        const char* keyed;
        int message;
        const char* text;
    } cases[] = {
        { QLocale::c(), "12.90", "1,250", 64208,
            "The label was not printed: \"1,250\", the value of the element Weight, can be read as 1250 or as 1.25.\n"
            "Type 1250 or 1.25, whichever is meant, and print again." },
        { german, "12.90", "1.250", 64208,
            "The label was not printed: \"1.250\", the value of the element Weight, can be read as 1250 or as 1,25.\n"
            "Type 1250 or 1,25, whichever is meant, and print again." },
        { german, "12.90", "-1", 64206,
            "The label was not printed: the calculation Price cannot compute with \"-1\", the value of the element "
            "Weight.\nCorrect the value and print again." },
        { QLocale::c(), "1.2.3", "2", 64207,
            "The label was not printed: the calculation Price cannot read its fixed number \"1.2.3\".\nCorrect the "
            "number in the properties of the calculation." },
    };
    for (const auto& c : cases) {
        CScriptLocale::Set(c.locale);
        CCalculation calc = Calc('*', 2, "Weight");
        calc.SetName(QStringLiteral("Price"));
        calc.m_value2 = QLatin1String(c.fixed);
        calc.SetInputValue(QLatin1String(c.keyed), kSourceElement, QStringLiteral("Weight"), 1);
        ASSERT_EQ(calc.GetValue(), QStringLiteral("Err!")) << c.keyed;
        MessageRecorder messages;
        EXPECT_FALSE(calc.PrepareLabel()) << c.keyed;
        ASSERT_EQ(messages.Ids(), std::vector<int> { c.message }) << c.keyed;
        EXPECT_EQ(messages.Messages()[0].text, QString::fromUtf8(c.text));
    }

    // The next value that computes lets the label go.
    CScriptLocale::Set(german);
    CCalculation calc = Calc('*', 2, "Weight");
    calc.SetInputValue(QStringLiteral("1.250"), kSourceElement, QStringLiteral("Weight"), 1);
    calc.SetInputValue(QStringLiteral("1,250"), kSourceElement, QStringLiteral("Weight"), 1);
    MessageRecorder messages;
    EXPECT_TRUE(calc.PrepareLabel());
    EXPECT_TRUE(messages.Empty());
}

// An element whose character filter hands on another number than the one
// keyed in: the calculation refuses the value as it was keyed, never
// computing with what the filter left. A filter that leaves the number as
// it is (a unit dropped, a plus sign) lets it compute.
TEST_F(CalculationTest, AFilteredOperandComputesOnlyAsTheNumberKeyedIn)
{
    const struct {
        int filter;
        const char* keyed;
        const char* result; // or the value the refusal names
        bool refused;
    } cases[] = {
        { 5, "-1,25", "-1,25", true },
        { 5, "-1.250,00", "-1.250,00", true },
        { 2, "12,50", "12,50", true },
        { 3, "-3,5", "-3,5", true },
        { 2, "abc", "abc", true },
        { 5, "12,50 EUR", "25.00", false },
        { 5, "+5", "10.00", false },
        { 2, "1250", "2500.00", false },
    };
    for (const QLocale& session : { QLocale::c(), QLocale(QLocale::German, QLocale::Germany) }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(session.name().toStdString() + " " + c.keyed);
            ResetLabelState();
            CScriptLocale::Set(session);
            const auto [entry, calc] = KeyedTimes("Amount", "Twice", "2");
            entry->m_charFilter = c.filter;
            entry->m_numberFormat = 4;
            ASSERT_TRUE(g_DataTree.Rebuild());
            g_DataTree.SetInputValue(entry, QLatin1String(c.keyed), kSourceKeyboard, QString(), 1);
            MessageRecorder messages;
            EXPECT_EQ(calc->PrepareLabel(), !c.refused);
            if (!c.refused) {
                EXPECT_EQ(calc->GetValue(), QString(QLatin1String(c.result)).replace(QLatin1Char('.'), session.decimalPoint()));
                continue;
            }
            ASSERT_EQ(messages.Ids(), std::vector<int> { 64206 });
            EXPECT_TRUE(messages.Messages()[0].text.contains(QLatin1Char('"') + QLatin1String(c.result) + QLatin1Char('"')))
                << messages.Messages()[0].text.toStdString();
        }
    }
}

// The values of every source through a text set up as the designer sets up a
// number (its format, which sets the filter "Numbers") and through the
// calculation that doubles it, keyed in, in a session that writes decimals
// with '.' and in one that writes them with ',': each prints the number it
// means in the session's form, or is refused with the value as it came;
// none prints another number. The calculation computes with unsigned numbers
// only.
TEST_F(CalculationTest, EveryValueThroughANumberAndItsCalculation)
{
    const struct {
        const char* keyed;
        const char* inC; // the number shown, "refused" (Err!), or "" for nothing
        const char* inGerman;
        const char* twiceInC; // the calculation's result, "refused", or nullptr where not asked
        const char* twiceInGerman;
    } cases[] = {
        { "00123", "123.00", "123,00", "246.00", "246,00" },
        { "-1,25", "-1.25", "-1,25", "refused", "refused" },
        { "-1.250,00", "-1250.00", "-1250,00", "refused", "refused" },
        { "1.000 EUR", "1.00", "refused", "2.00", "refused" },
        { "1,000 USD", "refused", "1,00", "refused", "2,00" },
        { "12,50", "12.50", "12,50", "25.00", "25,00" },
        { "4E+01", "40.00", "40,00", "refused", "refused" },
        { "1e3", "1000.00", "1000,00", "refused", "refused" },
        { "+5", "5.00", "5,00", "10.00", "10,00" },
        { "-0", "0.00", "0,00", "0.00", "0,00" },
        { "89490200001234567890", "89490200001234567890.00", "89490200001234567890,00", nullptr, nullptr },
        { "abc", "refused", "refused", "refused", "refused" },
    };
    for (const bool german : { false, true }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(german ? "de_DE " : "C ") + c.keyed);
            ResetLabelState();
            CScriptLocale::Set(german ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
            const auto [entry, calc] = KeyedTimes("Amount", "Twice", "2");
            entry->m_numberFormat = 4;
            entry->m_charFilter = 5;
            ASSERT_TRUE(g_DataTree.Rebuild());
            g_DataTree.SetInputValue(entry, QLatin1String(c.keyed), kSourceKeyboard, QString(), 1);
            const QString shown = QLatin1String(german ? c.inGerman : c.inC);
            MessageRecorder messages;
            if (shown == QLatin1String("refused")) {
                EXPECT_EQ(entry->m_text, QStringLiteral("Err!"));
                EXPECT_FALSE(entry->PrepareLabel());
                ASSERT_EQ(messages.Messages().size(), 1u);
                EXPECT_TRUE(messages.Messages()[0].text.contains(QLatin1Char('"') + QLatin1String(c.keyed) + QLatin1Char('"')));
            } else {
                EXPECT_EQ(entry->m_text, shown);
                EXPECT_TRUE(entry->PrepareLabel());
            }
            messages.Clear();
            const char* twice = german ? c.twiceInGerman : c.twiceInC;
            if (!twice)
                continue;
            if (QLatin1String(twice) == QLatin1String("refused")) {
                EXPECT_FALSE(calc->PrepareLabel());
                ASSERT_EQ(messages.Messages().size(), 1u);
                EXPECT_TRUE(messages.Messages()[0].text.contains(QLatin1Char('"') + QLatin1String(c.keyed) + QLatin1Char('"')))
                    << messages.Messages()[0].text.toStdString();
            } else {
                EXPECT_TRUE(calc->PrepareLabel());
                EXPECT_EQ(calc->GetValue(), QLatin1String(twice));
            }
        }
    }
}

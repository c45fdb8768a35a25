#include <QFile>
#include <QLocale>
#include <QProcess>

#include <random>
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
        // Computed on the decimal digits written: a half is a half.
        { "1.0", '*', 3, { { "1.0005", "1.001" }, { "1.00049", "1.000" }, { "7", "7.000" } } },
        // Every digit of an SSCC, of a long number and of a price of many
        // digits counts; no result has a digit the arithmetic did not give.
        { "1", '+', 0, { { "376123450000000016", "376123450000000017" }, { "12345678901234567890", "12345678901234567891" } } },
        { "2", '*', 9, { { "1234567890.123456789", "2469135780.246913578" } } },
        { "0.2", '+', 20, { { "0.1", "0.30000000000000000000" } } },
        // A quotient to 28 significant digits, and to as many more as the
        // decimals asked for need.
        { "3", '/', 30, { { "2", "0.666666666666666666666666666667" } } },
        { "3", '/', 0, { { "100000000000000000000000000000000000000000", "33333333333333333333333333333333333333333" } } },
        { "7", '/', 2, { { "22", "3.14" } } },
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

    // A value of more digits than an operand has is refused with it named,
    // never cut to the digits that fit.
    CCalculation longest = Calc('+', 0);
    longest.m_value2 = QStringLiteral("1");
    longest.SetInputValue(QString(CCalculation::kMaxOperandDigits, QLatin1Char('9')), kSourceElement, QStringLiteral("Entry"), 1);
    EXPECT_EQ(longest.GetValue(), QLatin1Char('1') + QString(CCalculation::kMaxOperandDigits, QLatin1Char('0')));
    longest.SetInputValue(QString(CCalculation::kMaxOperandDigits + 1, QLatin1Char('9')), kSourceElement, QStringLiteral("Entry"), 1);
    EXPECT_EQ(longest.GetValue(), QStringLiteral("Err!"));
    {
        MessageRecorder messages;
        EXPECT_FALSE(longest.PrepareLabel());
        ASSERT_EQ(messages.Ids(), std::vector<int> { 65482 });
        EXPECT_TRUE(messages.Messages()[0].text.contains(
            QStringLiteral("cannot compute with \"") + QString(60, QLatin1Char('9')) + QStringLiteral("...\", the value of the element Entry: "
                "it computes with numbers of up to 1000 digits, and this one has 1001.")))
            << messages.Messages()[0].text.toStdString();
    }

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
// computing with what the filter left. Where the value keyed in is one it
// computes with, the message names the filter as the cause, and what it made
// of the number; a value it would refuse anyway (a sign, no number) is named
// as the cause. A filter that leaves the number as it is (a unit dropped, a
// plus sign) lets it compute.
TEST_F(CalculationTest, AFilteredOperandComputesOnlyAsTheNumberKeyedIn)
{
    const struct {
        int filter;
        const char* keyed;
        const char* result; // or the value the refusal names
        int message; // 0: computed
        const char* cause = nullptr;
    } cases[] = {
        { 5, "-1,25", "-1,25", 64206 },
        { 5, "-1.250,00", "-1.250,00", 64206 },
        { 2, "12,50", "12,50", 65481, "its character filter makes \"1250\" of \"12,50\", which is another number." },
        { 3, "-3,5", "-3,5", 64206 },
        { 2, "abc", "abc", 64206 },
        { 5, "12,50 EUR", "25.00", 0 },
        { 5, "+5", "10.00", 0 },
        { 2, "1250", "2500.00", 0 },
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
            EXPECT_EQ(calc->PrepareLabel(), c.message == 0);
            if (c.message == 0) {
                EXPECT_EQ(calc->GetValue(), QString(QLatin1String(c.result)).replace(QLatin1Char('.'), session.decimalPoint()));
                continue;
            }
            ASSERT_EQ(messages.Ids(), std::vector<int> { c.message });
            const QString text = messages.Messages()[0].text;
            EXPECT_TRUE(text.contains(QLatin1Char('"') + QLatin1String(c.result) + QLatin1Char('"'))) << text.toStdString();
            if (c.cause) {
                EXPECT_TRUE(text.contains(QLatin1String(c.cause))) << text.toStdString();
            }
        }
    }
}

// The values of every source through a text set up as the designer sets up a
// number (its format, which sets the filter "Numbers") and through the
// calculation that doubles it, keyed in, in a session that writes decimals
// with '.' and in one that writes them with ',': each prints the number it
// means in the session's form, or is shown and refused as it came;
// none prints another number. The calculation computes with unsigned numbers
// only.
TEST_F(CalculationTest, EveryValueThroughANumberAndItsCalculation)
{
    const struct {
        const char* keyed;
        const char* inC; // the number shown, "refused" (shown as keyed), or "" for nothing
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
                // Shown as keyed, for the operator to see what is refused.
                EXPECT_EQ(entry->m_text, QLatin1String(c.keyed));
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

namespace
{
// One calculation over a keyed operand a (no sign, as a calculation takes
// an element's value) and a fixed operand b, and the keyed operand shown
// through a number format: both with '.' before their decimals.
struct GeneratedCase {
    QByteArray a;
    char op;
    QByteArray b;
    int decimals; // the calculation's
    int shown;    // the number format's
};

// Digits as people key them: prices, weights, long codes, many decimals,
// zeros, leading zeros.
QByteArray GeneratedNumber(std::mt19937& random)
{
    const auto below = [&random](int n) { return int(random() % unsigned(n)); };
    const auto digits = [&](int count, bool first) {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += char('0' + (i == 0 && first ? 1 + below(9) : below(10)));
        return out;
    };
    switch (below(8)) {
    case 0:
        return "0";
    case 1: // an amount in cents
        return digits(1 + below(4), true) + '.' + digits(2, false);
    case 2: // an SSCC, a GTIN, a serial number
        return digits(15 + below(11), true);
    case 3: // a small number of many decimals
        return "0." + digits(1 + below(14), false);
    case 4: // more digits than a double holds, before and after the point
        return digits(10 + below(20), true) + '.' + digits(1 + below(15), false);
    case 5: // keyed with leading zeros
        return "00" + digits(1 + below(5), false);
    case 6: // a half, to round
        return digits(1 + below(3), true) + '.' + digits(below(3), false) + '5';
    default:
        return digits(1 + below(6), true) + (below(2) ? '.' + digits(1 + below(4), false) : QByteArray());
    }
}

std::vector<GeneratedCase> GeneratedCases()
{
    std::mt19937 random(20261217);
    const auto below = [&random](int n) { return int(random() % unsigned(n)); };
    std::vector<GeneratedCase> cases;
    for (int i = 0; i < 3000; ++i) {
        GeneratedCase c;
        c.a = GeneratedNumber(random);
        c.b = GeneratedNumber(random);
        if (below(3) == 0 && c.b.toDouble() != 0)
            c.b.prepend('-');
        c.op = "+-*/"[below(4)];
        c.decimals = below(5) == 0 ? below(41) : below(5);
        c.shown = below(7);
        cases.push_back(c);
    }
    return cases;
}

// Python's decimal module, a second source: each sum, difference and product
// exactly, each quotient to 28 significant digits or to as many more as the
// decimals asked for need, rounded a half away from zero (ROUND_HALF_UP) at
// that precision and then at the decimals asked for (quantize); a zero
// without a sign; a zero divisor as infinity, or not a number for 0 / 0.
constexpr const char* kPythonDecimal = R"(
import sys
from decimal import Decimal, localcontext, ROUND_HALF_UP
def fixed(value, places, exact):
    with localcontext() as ctx:
        ctx.prec = 10000
        ctx.rounding = ROUND_HALF_UP
        text = format(value.quantize(Decimal(1).scaleb(-places)), 'f')
    return text.lstrip('-') if exact == 0 else text
for line in sys.stdin:
    a, op, b, places, shown = line.split()
    a, b, places, shown = Decimal(a), Decimal(b), int(places), int(shown)
    with localcontext() as ctx:
        ctx.prec = 10000
        ctx.rounding = ROUND_HALF_UP
        if op == '/' and b == 0:
            result = 'nan' if a == 0 else '-inf' if a.is_signed() != b.is_signed() else 'inf'
        elif op == '/':
            ctx.prec = max(28, (a / b).adjusted() + 1 + places)
            q = a / b
            result = fixed(q, places, q)
        else:
            r = a + b if op == '+' else a - b if op == '-' else a * b
            result = fixed(r, places, r)
    print(result, fixed(a, shown, a), sep='\t')
)";

constexpr const char* kPython = "/usr/bin/python3";

class CalculationSessionTest : public CalculationTest
{
protected:
    void SetUp() override
    {
        if (SessionChildLocale().isEmpty())
            GTEST_SKIP() << "started only by CalculationTest.ResultsAgreeWithPythonsDecimal*";
        CalculationTest::SetUp();
        CScriptLocale::Reset();
    }
};
}

TEST_F(CalculationTest, ResultsAgreeWithPythonsDecimalInACSession)
{
    if (!QFile::exists(QLatin1String(kPython)))
        GTEST_SKIP() << "needs python3";
    EXPECT_TRUE(PassInSession(QStringLiteral("C"), QStringLiteral("CalculationSessionTest.DISABLED_*")));
}

TEST_F(CalculationTest, ResultsAgreeWithPythonsDecimalInAGermanSession)
{
    if (!QFile::exists(QLatin1String(kPython)))
        GTEST_SKIP() << "needs python3";
    EXPECT_TRUE(PassInSession(QStringLiteral("de_DE.UTF-8"), QStringLiteral("CalculationSessionTest.DISABLED_*")));
}

// Generated operands through a calculation keyed as the operator keys them,
// in the session's form, and through a number format, against what Python's
// decimal module prints for the same numbers: every digit computed, none made
// up, each rounded where the decimals end.
TEST_F(CalculationSessionTest, DISABLED_ResultsAgreeWithPythonsDecimal)
{
    const std::vector<GeneratedCase> cases = GeneratedCases();
    QByteArray input;
    for (const GeneratedCase& c : cases)
        input += c.a + ' ' + c.op + ' ' + c.b + ' ' + QByteArray::number(c.decimals) + ' ' + QByteArray::number(c.shown) + '\n';
    QProcess python;
    python.start(QLatin1String(kPython), { QStringLiteral("-c"), QLatin1String(kPythonDecimal) });
    ASSERT_TRUE(python.waitForStarted(-1));
    python.write(input);
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(-1));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    const QList<QByteArray> lines = python.readAllStandardOutput().split('\n');
    ASSERT_GE(lines.size(), qsizetype(cases.size()));

    const QChar session = QLocale::system().decimalPoint().front();
    const auto [entry, calc] = KeyedTimes("Amount", "Result", "1");
    entry->m_numberFormat = 4;
    entry->m_charFilter = 5; // as the number format sets it
    ASSERT_TRUE(g_DataTree.Rebuild());
    int failures = 0;
    for (size_t i = 0; i < cases.size() && failures < 20; ++i) {
        const GeneratedCase& c = cases[i];
        const QList<QByteArray> expected = lines[qsizetype(i)].split('\t');
        ASSERT_EQ(expected.size(), 2) << lines[qsizetype(i)].constData();
        calc->m_operator = c.op;
        calc->m_decimals = c.decimals;
        calc->m_value2 = QString::fromLatin1(c.b);
        entry->m_decimals = c.shown;
        g_DataTree.SetInputValue(entry, QString::fromLatin1(c.a).replace(QLatin1Char('.'), session), kSourceKeyboard, QString(), 1);
        const QString result = QString::fromLatin1(expected[0]).replace(QLatin1Char('.'), session);
        const QString shown = QString::fromLatin1(expected[1]).replace(QLatin1Char('.'), session);
        if (calc->GetValue() == result && entry->m_text == shown)
            continue;
        ++failures;
        ADD_FAILURE() << c.a.constData() << ' ' << c.op << ' ' << c.b.constData() << " to " << c.decimals
                      << " decimals: " << calc->GetValue().toStdString() << ", Python " << result.toStdString() << "; "
                      << c.a.constData() << " to " << c.shown << ": " << entry->m_text.toStdString() << ", Python "
                      << shown.toStdString();
    }
}

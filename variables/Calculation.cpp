#include "variables/Calculation.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "model/ArcText.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Text.h"
#include "model/UndoCtrl.h"
#include "platform/Archive.h"
#include "platform/Decimal.h"
#include "platform/MessageBox.h"
#include "variables/DataTree.h"
#include "variables/LocaleNumber.h"
#include "variables/VariableList.h"

QV_IMPLEMENT_SERIAL(CCalculation, CVariable)

namespace {
CCalculation::Dialog& TheDialog()
{
    static CCalculation::Dialog dialog;
    return dialog;
}

// The element of that name takes its value from the data source, where the
// operator puts it right: typing it at print would not last.
bool IsDataSourceValue(const QString& elementName)
{
    const CElement* element = g_ElementList.FindByName(elementName);
    return element && element->m_sourceKind == kSourceDatabase;
}

bool IsNumberCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || u == u'.' || u == u',';
}

// The calculations whose results are being shown: one that a result comes
// back to has gone round a circle of sources, which ends there.
std::vector<const CCalculation*>& ShowingNow()
{
    static std::vector<const CCalculation*> showing;
    return showing;
}

bool ReadsElement(const CCalculation& calculation, const QString& name)
{
    const auto reads = [&name](int kind, const QString& source) {
        return kind == CCalculation::kOperandElement && source.compare(name, Qt::CaseInsensitive) == 0;
    };
    return reads(calculation.m_kind1, calculation.m_source1) || reads(calculation.m_kind2, calculation.m_source2);
}

// Computes the calculation from the elements' values and shows the result,
// unless it is being shown already.
void RecomputeAndShow(CCalculation& calculation)
{
    std::vector<const CCalculation*>& showing = ShowingNow();
    if (std::find(showing.begin(), showing.end(), &calculation) != showing.end())
        return;
    showing.push_back(&calculation);
    calculation.TakeElementValues();
    calculation.ShowResult();
    showing.pop_back();
}

std::vector<CCalculation*> Calculations()
{
    std::vector<CCalculation*> found;
    for (const auto& variable : g_VariableList)
        if (auto* calculation = dynamic_cast<CCalculation*>(variable.get()))
            found.push_back(calculation);
    return found;
}

// Only plain digits with a decimal point or comma compute, and a blank or an
// apostrophe between two digits, which sets groups apart ("1 250,00"): a
// sign or any other character is an error rather than a wrong number.
bool IsOperandText(const QString& value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (IsNumberCharacter(value[i]))
            continue;
        if (NumberForms::IsGroupMark(value[i]) && i > 0 && i + 1 < value.size() && NumberForms::IsDigit(value[i - 1])
            && NumberForms::IsDigit(value[i + 1]))
            continue;
        return false;
    }
    return true;
}
}

void CCalculation::SetDialog(Dialog dialog) { TheDialog() = std::move(dialog); }

CCalculation::CCalculation(const CCalculation& other) : CVariable(other) { CopySettings(other); }

CCalculation& CCalculation::operator=(const CCalculation& other)
{
    if (this != &other) {
        CVariable::operator=(other);
        CopySettings(other);
    }
    return *this;
}

void CCalculation::CopySettings(const CCalculation& other)
{
    m_kind1 = other.m_kind1;
    m_kind2 = other.m_kind2;
    m_source1 = other.m_source1;
    m_source2 = other.m_source2;
    m_value1 = other.m_value1;
    m_value2 = other.m_value2;
    m_operator = other.m_operator;
    m_decimals = other.m_decimals;
}

void CCalculation::Serialize(CArchive& ar)
{
    CVariable::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteInt32(m_kind1);
        ar.WriteInt32(m_kind2);
        ar.WriteString(m_source1);
        ar.WriteString(m_source2);
        ar.WriteString(m_value1);
        ar.WriteString(m_value2);
        ar.WriteByte(quint8(m_operator));
        ar.WriteInt32(m_decimals);
        return;
    }
    m_kind1 = ar.ReadInt32();
    m_kind2 = ar.ReadInt32();
    m_source1 = ar.ReadString();
    m_source2 = ar.ReadString();
    m_value1 = ar.ReadString();
    m_value2 = ar.ReadString();
    m_operator = char(ar.ReadByte());
    // The decimals become the precision of the number text: a damaged file
    // must not ask for more than the dialog allows.
    m_decimals = std::clamp(ar.ReadInt32(), 0, kMaxDecimals);
}

bool CCalculation::RunWizard(QWidget* parent)
{
    if (!TheDialog())
        return false;
    CCalculation fresh;
    fresh.SetName(GetName());
    if (!TheDialog()(parent, fresh))
        return false;
    *this = fresh;
    // A new calculation has a result at once, as an edited one has.
    TakeElementValues();
    return true;
}

bool CCalculation::EditProperties(QWidget* parent)
{
    if (!TheDialog())
        return false;
    CCalculation copy(*this);
    if (!TheDialog()(parent, copy))
        return false;
    *this = copy;
    g_DataTree.UpdateVariable(this, GetName());
    TakeElementValues();
    return true;
}

int CCalculation::GetInputSources(std::vector<int>& kinds, QStringList& names) const
{
    kinds.push_back(m_kind1);
    names << m_source1;
    kinds.push_back(m_kind2);
    names << m_source2;
    return 2;
}

void CCalculation::Fail(const Failure& failure)
{
    m_result = CLocaleNumber::ErrorText();
    m_failure = failure;
}

void CCalculation::SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int)
{
    // A value that its element's character filter made another number of
    // ("-1,25" is no 1,25), or a number of what was none ("abc" under a
    // filter of digits is nothing), is refused as it came.
    const CElement* element = sourceKind == kOperandElement ? g_ElementList.FindByName(sourceName) : nullptr;
    QStringList readings;
    if (element && element->FilterChangedNumber(value, &readings)) {
        const QString& came = element->GetValueBeforeRules();
        Failure failure { came, sourceName, false, readings };
        // A number the calculation would compute with as it came: the
        // filter, not the value, is what the operator has to correct.
        if (IsOperandText(came) && NumberForms::Read(came, element->GetValueNumbers()).IsNumber()) {
            failure.byFilter = true;
            failure.filtered = value;
        }
        Fail(failure);
        return;
    }
    if (!IsOperandText(value)) {
        Fail({ value, sourceName, false, {} });
        return;
    }
    const NumberForms::NumberSource numbers = CElement::NumbersOf(sourceKind, sourceName);
    if (m_kind1 == sourceKind && m_source1 == sourceName) {
        m_value1 = value;
        m_numbers1 = numbers;
    }
    if (m_kind2 == sourceKind && m_source2 == sourceName) {
        m_value2 = value;
        m_numbers2 = numbers;
    }
    Recalculate();
}

void CCalculation::TakeElementValues()
{
    // The elements' values as they are now: out of print mode, what the
    // design shows. A value typed or read at print is no part of the label,
    // which stores an element operand's last value.
    const int kinds[2] = { m_kind1, m_kind2 };
    const QString* sources[2] = { &m_source1, &m_source2 };
    QString* values[2] = { &m_value1, &m_value2 };
    NumberForms::NumberSource* numbers[2] = { &m_numbers1, &m_numbers2 };
    std::optional<Failure> failure;
    for (int k = 0; k < 2; ++k) {
        if (kinds[k] != kOperandElement)
            continue;
        CElement* element = g_ElementList.FindByName(*sources[k]);
        if (!element)
            continue;
        *values[k] = element->GetValue();
        *numbers[k] = element->GetValueNumbers();
        if (!failure && !IsOperandText(*values[k]))
            failure = Failure { *values[k], *sources[k], false, {} };
    }
    if (failure)
        Fail(*failure);
    else
        Recalculate();
}

void CCalculation::EndPrint() { TakeElementValues(); }

void CCalculation::ShowResult(const CElement* except)
{
    if (m_result.isEmpty() || m_result == CLocaleNumber::ErrorText())
        return;
    // A text or an arc text shows the result as its design text.
    const auto show = [this](auto* shown) {
        if (shown->m_designText == m_result)
            return;
        shown->m_designText = m_result;
        shown->ApplyProperties();
    };
    // The list is walked by index: showing a result may show another.
    for (int i = 0; i < g_ElementList.GetCount(); ++i) {
        CElement* element = g_ElementList.GetAt(i);
        if (element == except || element->GetSourceKind() != kSourceCalculation
            || element->GetSourceName().compare(GetName(), Qt::CaseInsensitive) != 0)
            continue;
        if (auto* text = dynamic_cast<CText*>(element))
            show(text);
        else if (auto* arc = dynamic_cast<CArcText*>(element))
            show(arc);
    }
}

void CCalculation::ElementChanged(const CElement* element)
{
    if (!element || g_UndoCtrl.IsInPrintMode())
        return;
    const QString name = element->GetName();
    for (CCalculation* calculation : Calculations())
        if (ReadsElement(*calculation, name))
            RecomputeAndShow(*calculation);
}

void CCalculation::ShowAllResults()
{
    if (g_UndoCtrl.IsInPrintMode())
        return;
    for (CCalculation* calculation : Calculations())
        RecomputeAndShow(*calculation);
}

void CCalculation::Recalculate()
{
    // A fixed number is read as the program stores it; an element's value
    // written under the other decimal separator counts where it reads only
    // one way, and one that reads as two numbers is an error.
    const int kinds[2] = { m_kind1, m_kind2 };
    const QString* values[2] = { &m_value1, &m_value2 };
    const QString* sources[2] = { &m_source1, &m_source2 };
    const NumberForms::NumberSource* numbers[2] = { &m_numbers1, &m_numbers2 };
    const int decimals = std::clamp(m_decimals, 0, kMaxDecimals);
    CDecimal operands[2];
    bool negative[2] = { false, false };
    for (int k = 0; k < 2; ++k) {
        const bool fixed = kinds[k] != kOperandElement;
        const NumberForms::Number number
            = NumberForms::Read(*values[k], fixed ? NumberForms::NumberSource::Stored() : *numbers[k]);
        if (number.kind == NumberForms::Number::kUnclear) {
            Fail({ *values[k], fixed ? QString() : *sources[k], fixed, number.readings });
            return;
        }
        // Every digit is computed with; beyond what that allows the value is
        // refused rather than cut.
        const qsizetype digits = number.digits.size() - (number.digits.contains('.') ? 1 : 0);
        if (number.IsNumber() && digits > kMaxOperandDigits) {
            Failure failure { *values[k], fixed ? QString() : *sources[k], fixed, {} };
            failure.digits = int(std::min<qsizetype>(digits, INT_MAX));
            Fail(failure);
            return;
        }
        // No number (an empty value) counts as 0.
        number.ToDecimal(operands[k]);
        negative[k] = number.negative;
    }
    const CDecimal& a = operands[0];
    const CDecimal& b = operands[1];
    CDecimal r;
    switch (m_operator) {
    case '+': r = a + b; break;
    case '-': r = a - b; break;
    case '/':
        if (!CDecimal::Divide(a, b, decimals, r)) {
            // A zero divisor gives infinity, or not a number for 0 / 0, as
            // the floating-point division wrote them, with the sign of the
            // operands' signs ("-0" counts as written).
            m_result = a.IsZero() ? QStringLiteral("nan")
                                  : negative[0] != negative[1] ? QStringLiteral("-inf") : QStringLiteral("inf");
            m_failure = Failure();
            return;
        }
        break;
    default: r = a * b; break;
    }
    // Rounded as the text that shows the result rounds, with the locale's separator.
    m_result = QString::fromLatin1(r.Fixed(decimals));
    if (CLocaleNumber::DecimalSeparator() != QLatin1Char('.'))
        m_result.replace(QLatin1Char('.'), CLocaleNumber::DecimalSeparator());
    m_failure = Failure();
}

bool CCalculation::PrepareLabel()
{
    if (m_result != CLocaleNumber::ErrorText())
        return true;
    // The element as the operator knows it: by the line of the print pane
    // where its value is typed or shown, where it has one.
    const CElement* element = m_failure.fixed ? nullptr : g_ElementList.FindByName(m_failure.source);
    const QString source = element ? element->NameForMessages() : m_failure.source;
    const QString value
        = m_failure.value.size() > 60 && m_failure.digits > 0 ? m_failure.value.left(60) + QStringLiteral("...") : m_failure.value;
    int id = 64206;
    QStringList args { GetName(), value, source };
    if (m_failure.digits > 0) {
        id = m_failure.fixed ? 65483 : 65482;
        args = m_failure.fixed ? QStringList { GetName(), value } : args;
        args << QString::number(kMaxOperandDigits) << QString::number(m_failure.digits);
    } else if (m_failure.byFilter) {
        id = 65481;
        args = QStringList { GetName(), source, m_failure.filtered, m_failure.value };
    } else if (m_failure.fixed) {
        id = 64207;
        args = QStringList { GetName(), value };
    } else if (m_failure.readings.size() == 2) {
        id = 64208;
        const QStringList& r = m_failure.readings;
        args = QStringList { value, source, r[0], r[1], r[0], r[1] };
    }
    if ((id == 64206 || id == 64208) && IsDataSourceValue(m_failure.source))
        id = id == 64208 ? 65321 : 65320;
    ShowMessage({ id, FormatResString(id, args), MB_OK | MB_ICONERROR, id });
    return false;
}

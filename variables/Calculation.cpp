#include "variables/Calculation.h"

#include <algorithm>

#include "platform/Archive.h"
#include "variables/DataTree.h"
#include "variables/LocaleNumber.h"

QV_IMPLEMENT_SERIAL(CCalculation, CVariable)

namespace {
CCalculation::Dialog& TheDialog()
{
    static CCalculation::Dialog dialog;
    return dialog;
}

bool IsNumberCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || u == u'.' || u == u',';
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

void CCalculation::SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int)
{
    // Only plain digits with a decimal point or comma compute: a sign or a
    // blank shows on the label as an error rather than as a wrong number.
    if (!std::all_of(value.begin(), value.end(), IsNumberCharacter)) {
        m_result = CLocaleNumber::ErrorText();
        return;
    }
    if (m_kind1 == sourceKind && m_source1 == sourceName)
        m_value1 = value;
    if (m_kind2 == sourceKind && m_source2 == sourceName)
        m_value2 = value;
    // An operand written under the other decimal separator counts where it
    // reads only one way; one that reads as two numbers is an error too.
    const CLocaleNumber::Leading first = CLocaleNumber::ReadLeading(m_value1);
    const CLocaleNumber::Leading second = CLocaleNumber::ReadLeading(m_value2);
    if (first.reading == CLocaleNumber::kUnclear || second.reading == CLocaleNumber::kUnclear) {
        m_result = CLocaleNumber::ErrorText();
        return;
    }
    const double a = first.value;
    const double b = second.value;
    double r;
    switch (m_operator) {
    case '+': r = a + b; break;
    case '-': r = a - b; break;
    case '/': r = a / b; break; // a zero divisor gives infinity or not-a-number
    default: r = a * b; break;
    }
    // Rounded as the text that shows the result rounds, with the locale's separator.
    m_result = CLocaleNumber::Format(r, m_decimals);
}

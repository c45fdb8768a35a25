#include "variables/DateTime.h"

#include <QtNumeric>

#include <algorithm>
#include <climits>

#include "app/core/Preferences.h"
#include "database/DatabaseLink.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/NumberForms.h"
#include "platform/StringTable.h"
#include "variables/DataTree.h"
#include "variables/WeekNumber.h"

QV_IMPLEMENT_SERIAL(CDateTime, CVariable)

const char* const g_DateTimePresets[2][kDateTimePresetCount] = {
    {"%d.%m.%y", "%d %B %Y", "%d-%m-%y", "%d/%m/%y", "%d %b %y", "%b %y", "%H:%M", "%I:%M %p", "%d.%m.%y %H:%M",
     "%d %B %Y %H:%M", "%d-%m-%y %H:%M", "%d/%m/%y %H:%M", "%d %b %y %H:%M", "%d.%m.%y %I:%M %p",
     "%d %B %Y %I:%M %p", "%d-%m-%y %I:%M %p", "%d/%m/%y %I:%M %p", "%d %b %y %I:%M %p"},
    {"%m.%d.%y", "%B %d %Y", "%m-%d-%y", "%m/%d/%y", "%b %d %y", "%b %y", "%H:%M", "%I:%M %p", "%m.%d.%y %H:%M",
     "%B %d %Y %H:%M", "%m-%d-%y %H:%M", "%m/%d/%y %H:%M", "%b %d %y %H:%M", "%m.%d.%y %I:%M %p",
     "%B %d %Y %I:%M %p", "%m-%d-%y %I:%M %p", "%m/%d/%y %I:%M %p", "%b %d %y %I:%M %p"},
};

namespace {

CDateTime::PropertySheet& Sheet()
{
    static CDateTime::PropertySheet sheet;
    return sheet;
}

// The offset a text moves the date by: the whole number at its start, with
// or without words after it ("14 days"), read in the form of whoever wrote
// it; 0 without one.
NumberForms::Number OffsetOf(const QString& text, const NumberForms::NumberSource& numbers)
{
    return NumberForms::ReadCount(text, numbers);
}

// Whether an offset's text moves the date by what it says: empty (no offset),
// or a whole number, with or without words after it ("14 days"). A text with
// no number ("abc"), with a fraction ("1,5"), a date ("2026-07-05"), or too
// large a number for a date, would move it by another amount than written;
// so would a separator typed or from a source that shows none of its own
// ("1.000", which reads two ways). A field whose numbers show their decimal
// separator gives its separators one meaning ("3,00" is 3 where the comma is
// the decimal one).
bool OffsetAsWritten(const QString& text, const NumberForms::NumberSource& numbers)
{
    if (text.trimmed().isEmpty())
        return true;
    const NumberForms::Number offset = OffsetOf(text, numbers);
    const qint64 days = offset.Count();
    return offset.IsNumber() && (offset.separators.isEmpty() || numbers.kind == NumberForms::NumberSource::kWritten)
        && days > INT_MIN && days < INT_MAX;
}
} // namespace

CDateTime::CDateTime()
    : m_format(QLatin1String(g_DateFormatStyle == 1 ? g_DateTimePresets[1][0] : g_DateTimePresets[0][0]))
{
}

void CDateTime::SetPropertySheet(PropertySheet sheet) { Sheet() = std::move(sheet); }

void CDateTime::Serialize(CArchive& ar)
{
    CVariable::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteString(m_format);
        ar.WriteInt32(m_offsetUnit);
        ar.WriteInt32(m_fixedOffset);
        ar.WriteInt32(m_offsetInput);
        ar.WriteInt32(m_inputKind);
        ar.WriteString(m_inputName);
        return;
    }
    m_format = ar.ReadString();
    if (g_FileVersion >= 310) {
        // Files before version 400 counted the units from hours.
        qint64 unit = ar.ReadInt32();
        if (g_FileVersion < 400)
            ++unit;
        if (unit < kMinutes || unit > kWeeks)
            CArchive::Fail(CArchiveException::BadValue, QStringLiteral("date and time: offset unit %1").arg(unit));
        m_offsetUnit = int(unit);
    } else {
        m_offsetUnit = kDays;
    }
    m_fixedOffset = ar.ReadInt32();
    m_offsetInput = ar.ReadInt32();
    if (g_FileVersion >= 110) {
        m_inputKind = ar.ReadInt32();
        if (m_inputKind != 1 && m_inputKind != 2)
            CArchive::Fail(CArchiveException::BadValue, QStringLiteral("date and time: input kind %1").arg(m_inputKind));
        m_inputName = ar.ReadString();
    }
}

bool CDateTime::RunWizard(QWidget* parent)
{
    if (!Sheet())
        return false;
    CDateTime fresh;
    fresh.SetName(GetName());
    if (!Sheet()(parent, fresh, QString()))
        return false;
    *this = fresh;
    return true;
}

bool CDateTime::EditProperties(QWidget* parent)
{
    if (!Sheet())
        return false;
    CDateTime copy(*this);
    if (!Sheet()(parent, copy, LoadResString(63106)))
        return false;
    *this = copy;
    return true;
}

int CDateTime::GetInputSources(std::vector<int>& kinds, QStringList& names) const
{
    kinds.clear();
    names.clear();
    if (m_offsetInput) {
        kinds.push_back(m_inputKind);
        names << m_inputName;
    }
    return int(kinds.size());
}

// Whichever input delivers, the text is the offset: the variable has one input.
void CDateTime::SetInputValue(const QString& value, int, const QString&, int)
{
    if (!m_offsetInput)
        return;
    m_inputNumbers = IsDatabaseInput() ? g_DatabaseLink.GetNumberSource(m_inputName) : NumberForms::NumberSource::Session();
    m_inputOffset = int(std::clamp<qint64>(OffsetOf(value, m_inputNumbers).Count(), INT_MIN, INT_MAX));
    m_inputText = value;
    UpdateValue();
}

QString CDateTime::GetSourceValue(int flag) const
{
    if (IsKeyboardInput()) {
        // The element store keeps the typed offset in a field named like the variable.
        if (g_DatabaseLink.m_mode == 1 && g_DatabaseLink.HasRecordset() && g_DatabaseLink.GetRecordCount() >= 1 && flag == 0)
            return g_DatabaseLink.GetFieldText(GetName());
        return QStringLiteral("0");
    }
    if (IsDatabaseInput())
        return g_DatabaseLink.GetFieldText(m_inputName);
    return QString();
}

void CDateTime::DropDatabaseInput()
{
    if (IsDatabaseInput())
        m_inputKind = 1;
}

void CDateTime::BeginPrint()
{
    if (!m_offsetInput) {
        UpdateValue();
        return;
    }
    SetInputValue(GetSourceValue(0), m_inputKind, m_inputName, 1);
    g_DataTree.PropagateVariable(this);
}

bool CDateTime::PrepareLabel()
{
    if (m_offsetInput && !OffsetAsWritten(m_inputText, m_inputNumbers)) {
        // Read as the number it starts with, "abc" would print today's date
        // as the date it was meant to move to.
        const QString correction
            = m_inputKind == 2 ? FormatResString(64234, { m_inputName }) : TypeAgainCorrection(GetPrompt());
        const QString text = FormatResString(65354, { GetName(), m_inputText.trimmed(), correction });
        ShowMessage({ 65354, text, MB_OK | MB_ICONERROR, 65354 });
        return false;
    }
    UpdateValue();
    return true;
}

void CDateTime::UpdateValue()
{
    qint64 time = CurrentTime();
    // The input's amount is in the unit: weeks become days like the fixed offset.
    const qint64 amount = qint64(m_inputOffset) * (m_offsetUnit == kWeeks ? 7 : 1) + m_fixedOffset;
    bool outside = false;
    if (amount != 0) {
        const qint64 seconds = m_offsetUnit == kMinutes ? 60 : m_offsetUnit == kHours ? 3600 : 24 * 3600;
        qint64 move = 0;
        outside = qMulOverflow(amount, seconds, &move) || qAddOverflow(time, move, &time);
    }
    // A time beyond what the clock can count has no date to show.
    m_currentValue = outside ? QString() : FormatDateTime(m_format, time);
    g_DataTree.PropagateVariable(this);
}

QString CDateTime::FormatDateTime(const QString& format, qint64 time)
{
    return FormatLocalTime(ReplaceWeekNumbers(format, time), time);
}

#include "variables/IncNumber.h"

#include <QDir>

#include <algorithm>

#include "database/DatabaseLink.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/NumberForms.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"
#include "variables/DataTree.h"
#include "variables/SerialNumStore.h"

QV_IMPLEMENT_SERIAL(CIncNumber, CVariable)

namespace {

CIncNumber::PropertySheet& IncNumberSheet()
{
    static CIncNumber::PropertySheet sheet;
    return sheet;
}

int ReadEnum(CArchive& ar, std::initializer_list<int> allowed, int shiftFrom, int shift, const char* what)
{
    int value = ar.ReadInt32();
    if (g_FileVersion < 110 && shiftFrom > 0 && value >= shiftFrom)
        value += shift;
    if (std::find(allowed.begin(), allowed.end(), value) == allowed.end())
        CArchive::Fail(CArchiveException::BadValue, QStringLiteral("incrementing number: %1 %2").arg(QLatin1String(what)).arg(value));
    return value;
}

} // namespace

void CIncNumber::SetPropertySheet(PropertySheet sheet)
{
    IncNumberSheet() = std::move(sheet);
}

void CIncNumber::Serialize(CArchive& ar)
{
    CVariable::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteInt32(m_startSourceKind);
        ar.WriteString(m_startSourceName);
        ar.WriteString(m_startPrompt);
        ar.WriteString(m_startValue);
        ar.WriteInt32(m_step);
        ar.WriteInt32(m_every);
        ar.WriteInt32(m_charSet);
        ar.WriteString(m_customSequence);
        ar.WriteInt32(m_limitMode);
        ar.WriteInt32(m_limitSourceKind);
        ar.WriteString(m_limitSourceName);
        ar.WriteString(m_limitPrompt);
        ar.WriteString(m_limitValue);
        return;
    }
    // Files before version 110 numbered the source kinds from 8 on one or two lower.
    m_startSourceKind = ReadEnum(ar, {0, 1, 2, 11, 12}, 8, 1, "start source");
    m_startSourceName = ar.ReadString();
    m_startPrompt = ar.ReadString();
    m_startValue = ar.ReadString();
    m_step = ar.ReadInt32();
    m_every = ar.ReadInt32();
    m_charSet = ReadEnum(ar, {0, 1, 2, 3, 4}, 0, 0, "character set");
    m_customSequence = ar.ReadString();
    m_limitMode = ReadEnum(ar, {0, 1, 2}, 0, 0, "limit mode");
    m_limitSourceKind = ReadEnum(ar, {0, 1, 2, 11}, 8, 2, "limit source");
    m_limitSourceName = ar.ReadString();
    m_limitPrompt = ar.ReadString();
    m_limitValue = ar.ReadString();
}

bool CIncNumber::RunWizard(QWidget* parent)
{
    if (!IncNumberSheet())
        return false;
    CIncNumber fresh;
    fresh.SetName(GetName());
    if (!IncNumberSheet()(parent, fresh, QString()))
        return false;
    *this = fresh;
    return true;
}

bool CIncNumber::EditProperties(QWidget* parent)
{
    if (!IncNumberSheet())
        return false;
    CIncNumber copy(*this);
    if (!IncNumberSheet()(parent, copy, LoadResString(63098)))
        return false;
    const QString previous = GetName();
    *this = copy;
    g_DataTree.UpdateVariable(this, previous);
    return true;
}

int CIncNumber::GetInputSources(std::vector<int>& kinds, QStringList& names) const
{
    kinds = {m_startSourceKind};
    names = QStringList{m_startSourceName};
    if (m_limitMode != kNoLimit) {
        kinds.push_back(m_limitSourceKind);
        names << m_limitSourceName;
    }
    return int(kinds.size());
}

void CIncNumber::SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int)
{
    if (sourceKind == m_startSourceKind && sourceName == m_startSourceName) {
        m_valuesChecked = false;
        m_startValue = value;
        m_currentValue = value;
        if (sourceKind == 2)
            m_startRecord = g_DatabaseLink.GetRecordName();
    }
    if (sourceKind == m_limitSourceKind && sourceName == m_limitSourceName) {
        m_valuesChecked = false;
        m_limitValue = value;
        if (sourceKind == 2)
            m_limitRecord = g_DatabaseLink.GetRecordName();
    }
}

void CIncNumber::BeginPrint()
{
    m_valuesChecked = false;
    m_reserved.clear();
    m_reservationSize = 1;
    switch (m_startSourceKind) {
    case 0:
        m_currentValue = m_startValue;
        g_DataTree.PropagateVariable(this);
        break;
    case 2:
        m_startValue = m_currentValue = g_DatabaseLink.GetFieldText(m_startSourceName);
        m_startRecord = g_DatabaseLink.GetRecordName();
        g_DataTree.PropagateVariable(this);
        break;
    case 12: {
        const tagSERIALNUM* counter = g_SerialNumStore.Lookup(m_startSourceName);
        m_startValue = m_currentValue = counter ? counter->value : QString();
        g_DataTree.PropagateVariable(this);
        break;
    }
    default:
        break;
    }
    if (m_limitMode != kNoLimit && m_limitSourceKind == 2) {
        m_limitValue = g_DatabaseLink.GetFieldText(m_limitSourceName);
        m_limitRecord = g_DatabaseLink.GetRecordName();
    }
}

namespace {
// What the operator does about a value from a source of this kind; a typed
// one is typed again in the line of that caption.
QString StartOrLimitCorrection(int sourceKind, const QString& sourceName, const QString& record, const QString& caption)
{
    switch (sourceKind) {
    case 1: return CVariable::TypeAgainCorrection(caption);
    case 2:
        return record.isEmpty() ? FormatResString(64234, { sourceName })
                                : FormatResString(65350, { sourceName, record });
    case 11: {
        const CElement* element = g_ElementList.FindByName(sourceName);
        return FormatResString(64235, { element ? element->NameForMessages() : sourceName });
    }
    case 12: return FormatResString(64236, { sourceName });
    default: return LoadResString(64232);
    }
}

bool HoldsNumberSeparator(const QString& value)
{
    return value.contains(QLatin1Char('.')) || value.contains(QLatin1Char(','));
}
}

bool CIncNumber::DigitsCount(const QString& value) const
{
    if (m_charSet != kDecimal)
        return true;
    if (HoldsNumberSeparator(value))
        return false;
    const NumberForms::Number number = NumberForms::Read(value);
    return !(number.IsNumber() && number.unit.isEmpty() && (number.negative || number.exponent));
}

bool CIncNumber::ValuesCountable() const
{
    // The properties refuse such a value in a decimal count; a label written
    // before, a typed start, a field or a counter may still bring one, and
    // the digits after a separator, a sign or an exponent would count while
    // it stands still.
    const struct {
        const QString& value;
        int separator;
        int other;
        int sourceKind;
        const QString& sourceName;
        const QString& record;
        const QString& caption;
    } values[] = {
        { m_currentValue, 64230, 65402, m_startSourceKind, m_startSourceName, m_startRecord, m_startPrompt },
        { m_limitValue, 64231, 65403, m_limitSourceKind, m_limitSourceName, m_limitRecord, m_limitPrompt },
    };
    for (const auto& v : values) {
        if (&v.value == &m_limitValue && m_limitMode == kNoLimit)
            break;
        if (DigitsCount(v.value))
            continue;
        const int id = HoldsNumberSeparator(v.value) ? v.separator : v.other;
        const QString text
            = FormatResString(id, { GetName(), v.value, StartOrLimitCorrection(v.sourceKind, v.sourceName, v.record, v.caption) });
        ShowMessage({ id, text, MB_OK | MB_ICONERROR, id });
        return false;
    }
    return true;
}

bool CIncNumber::ValuesChecked()
{
    if (!m_valuesChecked)
        m_valuesChecked = ValuesCountable();
    return m_valuesChecked;
}

bool CIncNumber::PrepareLabel()
{
    if (!ValuesChecked())
        return false;
    if (m_startSourceKind != 12)
        return true;
    if (m_currentValue.isEmpty()) {
        // Without a value the labels would go out without their number.
        AppMessageBoxText(FormatResString(63983, {GetName(), m_startSourceName}), MB_OK | MB_ICONERROR);
        return false;
    }
    if (m_reserved.contains(m_currentValue))
        return true;
    // The value another program left in the counter's file, which this
    // label goes on from, is checked as the run's start was.
    return ReserveCounterValues() && ValuesChecked();
}

bool CIncNumber::ReserveCounterValues()
{
    QString from = m_currentValue;
    const bool reserved = g_SerialNumStore.UpdateCounter(m_startSourceName, [&](const QString& inFile,
                                                                                const QString& lastSynced) {
        // Another program has printed from the counter since this one last
        // wrote it: go on from its value unless this one is further.
        if (inFile != lastSynced && !inFile.isEmpty() && CompareValues(from, inFile) != (m_step > 0 ? 1 : -1))
            from = inFile;
        m_reserved.clear();
        QString value = from;
        for (int i = 0; i < m_reservationSize; ++i) {
            m_reserved.insert(value);
            value = NextValue(value);
        }
        return value;
    });
    if (!reserved) {
        m_reserved.clear();
        const QString path = QDir::toNativeSeparators(CSerialNumStore::GetFilePath());
        AppMessageBoxText(FormatResString(63982, {GetName(), path, g_SerialNumStore.ErrorText()}), MB_OK | MB_ICONERROR);
        return false;
    }
    // Short runs skip few numbers when the program stops; long ones write the
    // file once every thousand labels.
    m_reservationSize = std::min(m_reservationSize * 2, kMaxReservation);
    if (from != m_currentValue) {
        m_valuesChecked = false;
        m_currentValue = from;
        g_DataTree.PropagateVariable(this);
    }
    return true;
}

void CIncNumber::AdvanceLabel()
{
    const int every = m_every > 0 ? m_every : 1;
    if (g_Printer.GetLabelCount() % every != 0 || m_currentValue.isEmpty())
        return;
    if (m_limitMode == kStopAtLimit && m_currentValue == m_limitValue)
        return;
    // A restart takes the start value again, which is checked anew.
    if (m_limitMode == kRestartAfterLimit && m_currentValue == m_limitValue)
        m_valuesChecked = false;
    m_currentValue = NextValue(m_currentValue);
    g_DataTree.PropagateVariable(this);
}

void CIncNumber::EndPrint()
{
    if (m_startSourceKind != 12)
        return;
    // The value not printed yet goes back, unless another program has
    // reserved numbers since: then the file's value is the one to go on from.
    const QString current = m_currentValue;
    const bool written = g_SerialNumStore.UpdateCounter(
        m_startSourceName, [&](const QString& inFile, const QString& lastSynced) {
            return inFile == lastSynced || inFile.isEmpty() ? current : inFile;
        });
    m_reserved.clear();
    if (!written) {
        const QString path = QDir::toNativeSeparators(CSerialNumStore::GetFilePath());
        // The store keeps the end of the last reservation: numbers may be
        // skipped, none printed twice.
        AppMessageBoxText(FormatResString(63981, {path, g_SerialNumStore.ErrorText()}), MB_OK | MB_ICONERROR);
        return;
    }
    g_SerialNumStore.Save();
}

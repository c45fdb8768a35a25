#include "barcode/UccEanData.h"

#include "model/Element.h"
#include "model/Helpers.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "variables/DataTree.h"
#include "variables/ScriptCheckChars.h"
#include "variables/ScriptStore.h"

QV_IMPLEMENT_SERIAL(CUccEanData, CMacroScript)

namespace {
CUccEanData::Dialog& DialogHook()
{
    static CUccEanData::Dialog dialog;
    return dialog;
}

const QString kFnc1 = QStringLiteral("%1");

// The smallest record a sub-string takes in the file: two numbers, five empty
// strings and two more numbers.
constexpr int kMinSubStringBytes = 4 + 4 + 5 + 4 + 4;

QString FieldText(const tagUCCSUBSTRING& item, const QString& value)
{
    return item.prefix + value + item.suffix;
}

// The field as the element string holds it: a "%" of the field is "%%", so
// that the symbol carries a "%" and no escape ("%1" is FNC1 there).
QString EscapedField(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return escaped;
}

// The field's text with its check digit, when it has one.
QString FieldWithCheck(const tagUCCSUBSTRING& item, const QString& value)
{
    const QString field = FieldText(item, value);
    return CUccEanData::HasCheckDigit(item) ? field + CalcMod10CheckDigit(field) : field;
}
} // namespace

// --- The list ---

void CUccSubStringArray::Assign(const CUccSubStringArray& other)
{
    if (this == &other)
        return;
    std::vector<std::unique_ptr<tagUCCSUBSTRING>> copy;
    copy.reserve(other.m_items.size());
    for (const auto& item : other.m_items)
        copy.push_back(std::make_unique<tagUCCSUBSTRING>(*item));
    m_items = std::move(copy);
}

int CUccSubStringArray::Add(tagUCCSUBSTRING* item)
{
    m_items.emplace_back(item);
    return int(m_items.size()) - 1;
}

void CUccSubStringArray::RemoveAt(int index)
{
    if (index >= 0 && index < GetSize())
        m_items.erase(m_items.begin() + index);
}

void CUccSubStringArray::Swap(int a, int b)
{
    if (a >= 0 && b >= 0 && a < GetSize() && b < GetSize())
        std::swap(m_items[size_t(a)], m_items[size_t(b)]);
}

int CUccSubStringArray::IndexOf(const tagUCCSUBSTRING* item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return int(i);
    return -1;
}

// --- The variable ---

void CUccEanData::SetDialog(Dialog dialog) { DialogHook() = std::move(dialog); }

CUccEanData::~CUccEanData()
{
    // Only the text this variable wrote: the store may already hold another
    // label's script under the same name.
    if (!m_scriptName.isEmpty() && g_ScriptStore.Contains(m_scriptName)
        && g_ScriptStore.Lookup(m_scriptName) == BuildScriptSource())
        g_ScriptStore.RemoveKey(m_scriptName);
}

QString CUccEanData::AppIdText(const tagUCCSUBSTRING& item)
{
    QString text = QString::asprintf("%02d", item.appId);
    const tagUCCAPPID* row = FindUccAppId(item.appId);
    if (row && row->decimalPoint)
        text += QString::number(item.decimalDigit);
    return text;
}

bool CUccEanData::NeedsFnc1After(const tagUCCSUBSTRING& item)
{
    const tagUCCAPPID* row = FindUccAppId(item.appId);
    return !row || !row->fixedLength || row->fnc1;
}

bool CUccEanData::HasCheckDigit(const tagUCCSUBSTRING& item)
{
    const tagUCCAPPID* row = FindUccAppId(item.appId);
    return item.checkDigit && row && row->checkDigit;
}

QString CUccEanData::PrintedField(const tagUCCSUBSTRING& item)
{
    // As the script writes it: a fixed field is its value alone, whatever
    // prefix or suffix the record kept from an element source it had.
    if (item.sourceKind == kSourceElement)
        return FieldWithCheck(item, item.currentValue);
    return HasCheckDigit(item) ? item.value + CalcMod10CheckDigit(item.value) : item.value;
}

const tagUCCSUBSTRING* CUccEanData::FirstFault(const CUccSubStringArray& list, bool typedOnly, Gs1Fault* fault)
{
    // Field by field is the whole string: the list puts FNC1 after every
    // field that GS1 does not end by its length, so each field is read as
    // its own AI's, and one of another length is refused as that AI's.
    for (int i = 0; i < list.GetSize(); ++i) {
        const tagUCCSUBSTRING* item = list.GetAt(i);
        if (typedOnly && item->sourceKind != kSourceFixed)
            continue;
        if (Gs1Fault found = CheckGs1Field(AppIdText(*item), PrintedField(*item))) {
            *fault = found;
            return item;
        }
    }
    return nullptr;
}

QString CUccEanData::ScriptLiteral(const QString& text)
{
    // The script's own escapes: a GS1 field may hold a double quote, and a
    // backslash would otherwise swallow the character after it.
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString CUccEanData::BuildScriptSource(const CUccSubStringArray& list)
{
    QStringList pieces;
    for (int i = 0; i < list.GetSize(); ++i) {
        const tagUCCSUBSTRING& item = *list.GetAt(i);
        if (i > 0 && NeedsFnc1After(*list.GetAt(i - 1)))
            pieces << ScriptLiteral(kFnc1);
        pieces << ScriptLiteral(AppIdText(item));
        QStringList field;
        if (item.sourceKind == kSourceElement) {
            if (!item.prefix.isEmpty())
                field << ScriptLiteral(EscapedField(item.prefix));
            // The element's value comes in escaped (SetInputValue).
            field << item.elementName + QLatin1Char('$');
            if (!item.suffix.isEmpty())
                field << ScriptLiteral(EscapedField(item.suffix));
        } else {
            field << ScriptLiteral(EscapedField(item.value));
        }
        const QString joined = field.join(QStringLiteral(" + "));
        pieces << field;
        // A "%" leaves the field without a check digit, escaped or not.
        if (HasCheckDigit(item))
            pieces << QStringLiteral("CSUM$(1,") + joined + QLatin1Char(')');
    }
    return QStringLiteral("return ") + pieces.join(QStringLiteral(" + "));
}

QString CUccEanData::BuildPreviewData(const CUccSubStringArray& list)
{
    QString data;
    for (int i = 0; i < list.GetSize(); ++i) {
        const tagUCCSUBSTRING& item = *list.GetAt(i);
        if (i > 0 && NeedsFnc1After(*list.GetAt(i - 1)))
            data += kFnc1;
        data += AppIdText(item) + EscapedField(FieldWithCheck(item, item.value));
    }
    return data;
}

QString CUccEanData::BuildHumanReadable(const CUccSubStringArray& list)
{
    QString text;
    for (int i = 0; i < list.GetSize(); ++i) {
        const tagUCCSUBSTRING& item = *list.GetAt(i);
        text += QLatin1Char('(') + AppIdText(item) + QLatin1Char(')') + FieldWithCheck(item, item.currentValue);
    }
    return text;
}

QString CUccEanData::FirstFreeName()
{
    for (int n = 1;; ++n) {
        const QString name = QString::fromLatin1(kNamePrefix) + QString::number(n);
        if (!g_ScriptStore.Contains(name))
            return name;
    }
}

bool CUccEanData::StoreScript()
{
    const QString source = BuildScriptSource();
    if (!m_scriptName.isEmpty())
        g_ScriptStore.SetAt(m_scriptName, source);
    const bool compiled = m_script.Compile(source);
    m_runNeeded = 1;
    return compiled;
}

void CUccEanData::Serialize(CArchive& ar)
{
    CMacroScript::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteInt32(m_subStrings.GetSize());
        for (int i = 0; i < m_subStrings.GetSize(); ++i) {
            const tagUCCSUBSTRING& s = *m_subStrings.GetAt(i);
            ar.WriteInt32(s.appId);
            ar.WriteInt32(s.sourceKind);
            ar.WriteString(s.elementName);
            ar.WriteString(s.elementPrompt);
            ar.WriteString(s.value);
            ar.WriteString(s.prefix);
            ar.WriteString(s.suffix);
            ar.WriteInt32(s.decimalDigit);
            ar.WriteInt32(s.checkDigit);
        }
        return;
    }
    const qint32 count = ar.ReadInt32();
    if (count < 0 || count > ar.BytesLeft() / kMinSubStringBytes)
        CArchive::Fail(CArchiveException::BadValue, QStringLiteral("GS1 data %1: %2 AIs").arg(m_scriptName).arg(count));
    CUccSubStringArray read;
    for (qint32 i = 0; i < count; ++i) {
        auto s = std::make_unique<tagUCCSUBSTRING>();
        s->appId = ar.ReadInt32();
        s->sourceKind = ar.ReadInt32();
        s->elementName = ar.ReadString();
        s->elementPrompt = ar.ReadString();
        s->value = ar.ReadString();
        s->prefix = ar.ReadString();
        s->suffix = ar.ReadString();
        s->decimalDigit = ar.ReadInt32();
        s->checkDigit = ar.ReadInt32();
        if (s->sourceKind != kSourceFixed && s->sourceKind != kSourceElement)
            CArchive::Fail(CArchiveException::BadValue,
                           QStringLiteral("GS1 data %1: source kind %2").arg(m_scriptName).arg(s->sourceKind));
        if (s->decimalDigit < 0 || s->decimalDigit > 6)
            CArchive::Fail(CArchiveException::BadValue,
                           QStringLiteral("GS1 data %1: decimal digit %2").arg(m_scriptName).arg(s->decimalDigit));
        s->currentValue = s->value;
        read.Add(s.release());
    }
    m_subStrings.Assign(read);
    // The AI list is the truth: the script another label stored under this
    // name must not print in place of this label's identifiers.
    if (g_LoadState == CLoadState::kAbandoned || m_scriptName.isEmpty())
        m_script.Compile(BuildScriptSource());
    else
        StoreScript();
    m_runNeeded = 0;
}

void CUccEanData::SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int flag)
{
    // A sub-string switched to fixed text keeps the element's name, but its
    // text is its own.
    for (int i = 0; i < m_subStrings.GetSize(); ++i) {
        tagUCCSUBSTRING& s = *m_subStrings.GetAt(i);
        if (s.sourceKind == kSourceElement && s.elementName.compare(sourceName, Qt::CaseInsensitive) == 0)
            s.currentValue = value;
    }
    // The script puts the value into the element string as it is.
    CMacroScript::SetInputValue(EscapedField(value), sourceKind, sourceName, flag);
}

void CUccEanData::EndPrint()
{
    for (int i = 0; i < m_subStrings.GetSize(); ++i) {
        tagUCCSUBSTRING& s = *m_subStrings.GetAt(i);
        s.currentValue = s.value;
    }
}

bool CUccEanData::CreateWithDialog(QWidget* parent, int mode)
{
    if (!DialogHook())
        return false;
    CUccSubStringArray list;
    if (!DialogHook()(parent, list, mode))
        return false;
    m_subStrings.Assign(list);
    m_scriptName = FirstFreeName();
    m_name = m_scriptName;
    StoreScript();
    return true;
}

bool CUccEanData::EditWithDialog(QWidget* parent, int mode)
{
    if (!DialogHook())
        return false;
    CUccSubStringArray list;
    list.Assign(m_subStrings);
    if (!DialogHook()(parent, list, mode))
        return false;
    m_subStrings.Assign(list);
    StoreScript();
    g_DataTree.UpdateVariable(this, GetName());
    return true;
}

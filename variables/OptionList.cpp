#include "variables/OptionList.h"

#include "model/Element.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/StringTable.h"
#include "variables/DataTree.h"

QV_IMPLEMENT_SERIAL(COptionList, CVariable)

namespace {
COptionList::PropertySheet& OptionListSheet()
{
    static COptionList::PropertySheet sheet;
    return sheet;
}

void WriteTexts(CArchive& ar, const QStringList& texts)
{
    ar.WriteCount(quint32(texts.size()));
    for (const QString& t : texts)
        ar.WriteString(t);
}

QStringList ReadTexts(CArchive& ar)
{
    const quint32 count = ar.ReadCount(1);
    QStringList texts;
    texts.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i)
        texts << ar.ReadString();
    return texts;
}
}

void COptionList::SetPropertySheet(PropertySheet sheet)
{
    OptionListSheet() = std::move(sheet);
}

COptionList::COptionList() { m_prompt = LoadResString(63270); }

COptionList::COptionList(const COptionList& other) : CVariable(other) { *this = other; }

COptionList& COptionList::operator=(const COptionList& other)
{
    if (this == &other)
        return *this;
    CVariable::operator=(other);
    m_keys = other.m_keys;
    m_values = other.m_values;
    m_separateValues = other.m_separateValues;
    m_value = other.m_value;
    m_keyField = other.m_keyField;
    m_valueField = other.m_valueField;

    // Each option list keeps a connection of its own, read-only: the source
    // and table are taken over, its query, filter and text settings are not.
    m_link.Close();
    const CDatabaseLink& source = other.m_link;
    if (!source.IsConnected())
        return *this;
    m_link.m_mode = source.m_mode;
    m_link.m_sourceKind = source.m_sourceKind;
    if (!m_link.Connect(source.m_fileName, true)) {
        // The link has reported it; the copy has no database source.
        m_link.Close();
        return *this;
    }
    if (!source.GetCurrentTable().isEmpty())
        m_link.OpenTable(source.GetCurrentTable());
    m_link.m_keyField = source.m_keyField;
    return *this;
}

void COptionList::Serialize(CArchive& ar)
{
    CVariable::Serialize(ar);
    if (ar.IsStoring()) {
        WriteTexts(ar, m_keys);
        ar.WriteInt32(m_separateValues);
        WriteTexts(ar, m_values);
        m_link.Serialize(ar);
        ar.WriteString(m_keyField);
        ar.WriteString(m_valueField);
        return;
    }
    QStringList keys = ReadTexts(ar);
    const int separate = ar.ReadInt32();
    QStringList values = ReadTexts(ar);
    // Keys and values are read by one index: a file that pairs them unequally is damaged.
    if (keys.size() != values.size())
        CArchive::Fail(CArchiveException::BadValue,
                       QStringLiteral("option list: %1 keys and %2 values").arg(keys.size()).arg(values.size()));
    m_keys = std::move(keys);
    m_separateValues = separate;
    m_values = std::move(values);

    const int before = g_LoadState;
    m_link.Serialize(ar);
    // An option list that has to do without its own source leaves the label's
    // link and the elements' database fields alone. Like the label's own
    // source, the one given up does not by itself make the label one to
    // save: the link has named it among the sources a save would drop.
    if (g_LoadState == 1 && before != 1)
        g_LoadState = before;
    m_keyField = ar.ReadString();
    m_valueField = ar.ReadString();
}

bool COptionList::RunWizard(QWidget* parent)
{
    if (!OptionListSheet())
        return false;
    COptionList fresh;
    fresh.SetName(GetName());
    if (!OptionListSheet()(parent, fresh, QString(), 0))
        return false;
    *this = fresh;
    return true;
}

int COptionList::GetPropertiesPage() const
{
    if (HasDatabaseSource())
        return 5;
    return m_separateValues != 0 ? 4 : 2;
}

bool COptionList::EditProperties(QWidget* parent)
{
    if (!OptionListSheet())
        return false;
    COptionList copy(*this);
    if (!OptionListSheet()(parent, copy, LoadResString(63097), copy.GetPropertiesPage()))
        return false;
    *this = copy;
    return true;
}

int COptionList::GetInputSources(std::vector<int>& kinds, QStringList& names) const
{
    if (HasDatabaseSource()) {
        kinds.push_back(kSourceDatabase);
        names << m_valueField;
    } else {
        kinds.push_back(kSourceKeyboard);
        names << QString();
    }
    return 1;
}

bool COptionList::EnsureRecords()
{
    if (!m_link.HasRecordset())
        m_link.OpenRecordset();
    return m_link.HasRecordset();
}

void COptionList::SetInputValue(const QString& value, int, const QString&, int)
{
    if (HasDatabaseSource()) {
        if (EnsureRecords() && m_link.FindRecord(m_keyField, value))
            m_value = m_link.GetFieldText(m_valueField);
        return;
    }
    // Keys compare exactly here; the last option with the key gives the value.
    for (qsizetype i = 0; i < m_keys.size() && i < m_values.size(); ++i)
        if (m_keys[i] == value)
            m_value = m_values[i];
}

void COptionList::BeginPrint()
{
    if (HasDatabaseSource()) {
        if (EnsureRecords() && m_link.GetRecordCount() > 0 && m_link.MoveFirst())
            m_value = m_link.GetFieldText(m_valueField);
    } else {
        m_value = m_values.isEmpty() ? QString() : m_values.first();
    }
    g_DataTree.PropagateVariable(this);
}

void COptionList::EndPrint()
{
    if (HasDatabaseSource())
        m_link.CloseRecordset();
}

QString COptionList::GetSelectedKey()
{
    if (HasDatabaseSource()) {
        if (EnsureRecords() && m_link.FindRecord(m_valueField, m_value))
            return m_link.GetFieldText(m_keyField);
        return QString();
    }
    for (qsizetype i = 0; i < m_values.size() && i < m_keys.size(); ++i)
        if (m_values[i] == m_value)
            return m_keys[i];
    return QString();
}

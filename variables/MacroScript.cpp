#include "variables/MacroScript.h"

#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "variables/ArchiveArrays.h"
#include "variables/DataTree.h"
#include "variables/ScriptStore.h"
#include "variables/VariableList.h"

QV_IMPLEMENT_SERIAL(CMacroScript, CVariable)

namespace {
CMacroScript::PropertySheet& MacroScriptSheet()
{
    static CMacroScript::PropertySheet sheet;
    return sheet;
}
}

void CMacroScript::SetPropertySheet(PropertySheet sheet)
{
    MacroScriptSheet() = std::move(sheet);
}

CMacroScript::CMacroScript(const QString& scriptName) : m_scriptName(scriptName)
{
    m_script.Compile(g_ScriptStore.Lookup(m_scriptName));
    BindParameters();
}

CMacroScript::CMacroScript(const CMacroScript& other)
    : CVariable(other),
      m_scriptName(other.m_scriptName),
      m_paramTypes(other.m_paramTypes),
      m_paramNames(other.m_paramNames),
      m_sourceKinds(other.m_sourceKinds),
      m_sourceNames(other.m_sourceNames)
{
    m_script.Compile(g_ScriptStore.Lookup(m_scriptName));
}

CMacroScript& CMacroScript::operator=(const CMacroScript& other)
{
    if (this == &other)
        return *this;
    CVariable::operator=(other);
    m_scriptName = other.m_scriptName;
    m_paramTypes = other.m_paramTypes;
    m_paramNames = other.m_paramNames;
    m_sourceKinds = other.m_sourceKinds;
    m_sourceNames = other.m_sourceNames;
    m_script.Compile(g_ScriptStore.Lookup(m_scriptName));
    m_runNeeded = 0;
    return *this;
}

CMacroScript::~CMacroScript() = default;

QString CMacroScript::MergeIntoStore(const QString& name, const QString& loaded)
{
    // A label whose read is abandoned already leaves the store alone and asks
    // nothing more; an empty name names no script.
    if (g_LoadState == CLoadState::kAbandoned || name.isEmpty())
        return loaded;
    if (!g_ScriptStore.Contains(name)) {
        g_ScriptStore.SetAt(name, loaded);
        return loaded;
    }
    // Exactly: a text that differs only in letter case is another script.
    const QString stored = g_ScriptStore.Lookup(name);
    if (stored == loaded)
        return loaded;
    switch (ShowMessage({63153, FormatResString(63153, {name}), MB_YESNOCANCEL | MB_ICONQUESTION, 63153})) {
    case IDYES:
        g_ScriptStore.SetAt(name, loaded);
        return loaded;
    case IDNO:
        return stored;
    default:
        g_LoadState.Abandon(FormatResString(63997, { name }));
        return loaded;
    }
}

void CMacroScript::Serialize(CArchive& ar)
{
    CVariable::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteString(m_scriptName);
        ar.WriteString(g_ScriptStore.Lookup(m_scriptName));
        WriteStringArray(ar, m_paramNames);
        WriteIntArray(ar, m_paramTypes);
        WriteStringArray(ar, m_sourceNames);
        WriteIntArray(ar, m_sourceKinds);
        return;
    }
    const QString name = ar.ReadString();
    const QString loaded = ar.ReadString();
    QStringList paramNames = ReadStringArray(ar);
    std::vector<int> paramTypes = ReadIntArray(ar);
    QStringList sourceNames = ReadStringArray(ar);
    std::vector<int> sourceKinds = ReadIntArray(ar);
    const size_t n = size_t(paramNames.size());
    if (paramTypes.size() != n || size_t(sourceNames.size()) != n || sourceKinds.size() != n)
        CArchive::Fail(CArchiveException::BadValue,
                       QStringLiteral("macro script %1: parameter lists of unequal length").arg(name));
    // The record is whole before the store hears of it.
    m_scriptName = name;
    m_paramNames = std::move(paramNames);
    m_paramTypes = std::move(paramTypes);
    m_sourceNames = std::move(sourceNames);
    m_sourceKinds = std::move(sourceKinds);
    if (MergesLoadedScript())
        m_script.Compile(MergeIntoStore(name, loaded));
    else
        m_script.Clear();
    m_runNeeded = 0;
}

void CMacroScript::BindParameters() const
{
    QStringList names;
    std::vector<int> types;
    m_script.GetParameters(names, types);
    std::vector<int> kinds(types.size(), -1);
    QStringList sources = names;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const qsizetype before = m_paramNames.indexOf(names[i]);
        if (before < 0 || before >= m_sourceNames.size() || size_t(before) >= m_sourceKinds.size())
            continue;
        sources[i] = m_sourceNames[before];
        kinds[size_t(i)] = g_VariableList.FindVariable(kTypeInternal, sources[i]) ? int(kSourceInternal)
                                                                                  : m_sourceKinds[size_t(before)];
    }
    m_paramNames = names;
    m_paramTypes = types;
    m_sourceNames = sources;
    m_sourceKinds = kinds;

    static constexpr int kVariableTypes[] = {kTypeOptionList, kTypeIncNumber,   kTypeDateTime,   kTypeMacroScript,
                                             kTypeCalculation, kTypeUccEan, kTypeCombination};
    for (qsizetype i = 0; i < m_paramNames.size(); ++i) {
        int& kind = m_sourceKinds[size_t(i)];
        if (kind != -1)
            continue;
        const QString& name = m_paramNames[i];
        for (int type : kVariableTypes)
            if (g_VariableList.FindVariable(type, name)) {
                kind = TypeToSourceKind(type);
                break;
            }
        if (kind != -1)
            continue;
        if (g_VariableList.FindVariable(kTypeInternal, name))
            kind = kSourceInternal;
        else if (g_ElementList.FindByName(name))
            kind = kSourceElement;
    }
}

int CMacroScript::GetInputSources(std::vector<int>& kinds, QStringList& names) const
{
    BindParameters();
    kinds.clear();
    names.clear();
    for (size_t i = 0; i < m_sourceKinds.size(); ++i) {
        const QString& name = m_sourceNames[qsizetype(i)];
        bool held = false;
        for (size_t j = 0; j < kinds.size() && !held; ++j)
            held = kinds[j] == m_sourceKinds[i] && names[qsizetype(j)] == name;
        if (!held) {
            kinds.push_back(m_sourceKinds[i]);
            names << name;
        }
    }
    return int(kinds.size());
}

void CMacroScript::SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int)
{
    for (size_t i = 0; i < m_sourceKinds.size(); ++i) {
        if (m_sourceKinds[i] != sourceKind
            || m_sourceNames[qsizetype(i)].compare(sourceName, Qt::CaseInsensitive) != 0)
            continue;
        m_script.SetSymbolValue(m_paramNames[qsizetype(i)], m_paramTypes[i], value);
        m_runNeeded = 1;
    }
}

QString CMacroScript::GetValue()
{
    if (m_runNeeded == 1) {
        m_script.Run();
        m_runNeeded = 0;
    }
    return m_script.GetResult();
}

void CMacroScript::BeginPrint()
{
    if (m_paramNames.isEmpty()) {
        m_runNeeded = 1;
        g_DataTree.PropagateVariable(this);
        return;
    }
    for (size_t i = 0; i < m_sourceKinds.size(); ++i)
        if (m_sourceKinds[i] == -1) {
            const QString what = m_scriptName + QLatin1Char(' ') + m_paramNames[qsizetype(i)];
            ShowMessage({63151, FormatResString(63151, {what}), MB_OK | MB_ICONWARNING, 63151});
            return;
        }
}

bool CMacroScript::PrepareLabel()
{
    // An empty value would print as if it were right.
    if (!m_script.IsCompiled()) {
        ShowMessage({64202, FormatResString(64202, {GetName(), m_script.GetErrorText().trimmed()}),
                     MB_OK | MB_ICONERROR, 64202});
        return false;
    }
    if (m_script.WasStopped()) {
        ShowMessage({64203, FormatResString(64203, {GetName()}), MB_OK | MB_ICONERROR, 64203});
        return false;
    }
    return true;
}

bool CMacroScript::UsesInternalVariable()
{
    BindParameters();
    for (const QString& name : std::as_const(m_paramNames))
        if (g_VariableList.FindVariable(kTypeInternal, name))
            return true;
    return false;
}

bool CMacroScript::RunWizard(QWidget* parent)
{
    if (!MacroScriptSheet())
        return false;
    CMacroScript fresh;
    fresh.m_name = m_name;
    if (!MacroScriptSheet()(parent, fresh, QString()))
        return false;
    *this = fresh;
    return true;
}

bool CMacroScript::EditProperties(QWidget* parent)
{
    if (!MacroScriptSheet())
        return false;
    CMacroScript copy(*this);
    if (!MacroScriptSheet()(parent, copy, LoadResString(63152)))
        return false;
    const QString previous = m_scriptName;
    *this = copy;
    g_DataTree.UpdateVariable(this, previous);
    return true;
}

/*
 * Owns the variables of a label and applies each operation to them in list order: creation,
 * lookup, saving and the print passes. The dependency graph, g_DataTree, is a separate structure
 * that refers to the same variables. The two selective bulk deletions therefore take a variable
 * out of the graph before destroying it, while DeleteVariable and DeleteAll make no graph call
 * themselves. In the print passes the graph also decides which variables PrepareLabel asks.
 */
#include "variables/VariableList.h"

#include <new>

#include "barcode/UccEanData.h"
#include "model/Helpers.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "variables/Calculation.h"
#include "variables/Combination.h"
#include "variables/DataTree.h"
#include "variables/DateTime.h"
#include "variables/IncNumber.h"
#include "variables/Internal.h"
#include "variables/MacroScript.h"
#include "variables/OptionList.h"
#include "variables/ScriptStore.h"

QV_IMPLEMENT_SERIAL(CVariableList, CObject)

CVariableList g_VariableList;

void CVariableList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteList(m_items);
        return;
    }
    // The new items are read completely before the old ones go, so an exception from the archive
    // leaves the present list intact.
    Items read = ar.ReadList<CVariable>();
    DeleteAll();
    m_items = std::move(read);
}

namespace {
// A code without a class, such as 11 or kTypeNone, gives nullptr.
std::unique_ptr<CVariable> MakeVariable(int type)
{
    switch (type) {
    case kTypeOptionList: return std::make_unique<COptionList>();
    case kTypeIncNumber: return std::make_unique<CIncNumber>();
    case kTypeDateTime: return std::make_unique<CDateTime>();
    case kTypeMacroScript: return std::make_unique<CMacroScript>();
    case kTypeCalculation: return std::make_unique<CCalculation>();
    case kTypeUccEan: return std::make_unique<CUccEanData>();
    case kTypeCombination: return std::make_unique<CCombination>();
    case kTypeInternal: return std::make_unique<CInternal>();
    default: return nullptr;
    }
}
}

CVariable* CVariableList::CreateVariable(int type, const QString& name)
{
    // An unknown type returns nullptr silently; only lack of memory shows a message. The list
    // keeps ownership of the variable returned, and the pointer survives growth of the list
    // because the items hold variables by pointer.
    try {
        std::unique_ptr<CVariable> v = MakeVariable(type);
        if (!v)
            return nullptr;
        v->SetName(name);
        m_items.push_back(std::move(v));
    } catch (const std::bad_alloc&) {
        AppMessageBox(63000, MB_OK);
        return nullptr;
    }
    return m_items.back().get();
}

bool CVariableList::AddVariable(CVariable* variable)
{
    // Ownership passes to the list only when the result is true. If push_back throws while
    // growing, owned has not yet been moved from, so release() can still give the variable back
    // undeleted.
    std::unique_ptr<CVariable> owned(variable);
    if (!owned)
        return false;
    try {
        m_items.push_back(std::move(owned));
    } catch (const std::bad_alloc&) {
        // The list could not take it: the caller keeps the variable.
        (void)owned.release();
        AppMessageBox(63000, MB_OK);
        return false;
    }
    return true;
}

bool CVariableList::AddInternalVariable(const QString& name)
{
    CVariable* v = CreateVariable(kTypeInternal, name);
    if (!v)
        return false;
    // CreateVariable fills only the list; the graph entry is made here, once the variable exists.
    g_DataTree.AddVariable(v, true);
    return true;
}

bool CVariableList::DeleteVariable(CVariable* variable)
{
    // Matches by address, not by name. After true the variable is destroyed and the caller's
    // pointer must not be used again.
    const auto it = std::find_if(m_items.begin(), m_items.end(), [variable](const auto& v) { return v.get() == variable; });
    if (it == m_items.end())
        return false;
    m_items.erase(it);
    return true;
}

void CVariableList::DeleteAll() { m_items.clear(); }

void CVariableList::DeleteInternalVariables()
{
    // The predicate runs while the variable is still alive, so the graph can drop it before
    // erase_if destroys it.
    std::erase_if(m_items, [](const auto& v) {
        if (v->GetType() != kTypeInternal)
            return false;
        g_DataTree.RemoveVariable(v.get());
        return true;
    });
}

void CVariableList::DeleteUnusedVariables()
{
    // After an erase the next variable slides into slot i, so i advances only when one is kept:
    // erasing index 1 of 3 puts the former index 2 at 1.
    for (size_t i = 0; i < m_items.size();) {
        CVariable* v = m_items[i].get();
        if (g_DataTree.IsVariableUsed(v) == 0) {
            g_DataTree.RemoveVariable(v);
            m_items.erase(m_items.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
}

// The generated scripts live in the store only while their label is open.
void CVariableList::RemoveCombinationScripts()
{
    // Only the scripts go; the combinations stay in the list. One without a script name has
    // nothing in the store to remove.
    for (const auto& v : m_items)
        if (v->GetType() == kTypeCombination)
            if (const auto* combination = DynamicDowncast<CCombination>(v.get()); combination && !combination->GetScriptName().isEmpty())
                g_ScriptStore.RemoveKey(combination->GetScriptName());
}

void CVariableList::DropDatabaseInputs()
{
    for (const auto& v : m_items)
        if (v->IsDatabaseInput())
            v->DropDatabaseInput();
}

// The type must match exactly, the name regardless of case; among duplicates the first in the list
// wins.
CVariable* CVariableList::FindVariable(int type, const QString& name) const
{
    for (const auto& v : m_items)
        if (v->GetType() == type && v->GetName().compare(name, Qt::CaseInsensitive) == 0)
            return v.get();
    return nullptr;
}

bool CVariableList::Contains(const CVariable* variable) const
{
    // Compares addresses without dereferencing the argument, so a pointer to a variable already
    // deleted may be passed.
    return std::any_of(m_items.begin(), m_items.end(), [variable](const auto& v) { return v.get() == variable; });
}

int CVariableList::CountByType(int type) const
{
    return int(std::count_if(m_items.begin(), m_items.end(), [type](const auto& v) { return v->GetType() == type; }));
}

bool CVariableList::HasKeyboardDateTime() const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [](const auto& v) { return v->GetType() == kTypeDateTime && v->IsKeyboardInput(); });
}

bool CVariableList::HasKeyboardInput() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const auto& v) { return v->IsKeyboardInput(); });
}

bool CVariableList::UsesDatabaseField(const QString* fieldName) const
{
    for (const auto& v : m_items) {
        if (!v->IsDatabaseInput())
            continue;
        // With a null fieldName one database input of whatever field is enough.
        if (!fieldName || v->GetDatabaseField().compare(*fieldName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

int CVariableList::GetSerializeCount() const
{
    int n = 0;
    for (const auto& v : m_items)
        n += v->GetSerializeCount();
    return n;
}

void CVariableList::BeginPrint()
{
    for (const auto& v : m_items)
        v->BeginPrint();
}

bool CVariableList::PrepareLabel(QString* refusedBy)
{
    // Variables the graph reports as unused are skipped and cannot refuse the label. The first
    // refusal ends the pass, with the variables before it already prepared; refusedBy is written
    // only then.
    for (const auto& v : m_items)
        if (g_DataTree.IsVariableUsed(v.get()) > 0 && !v->PrepareLabel()) {
            if (refusedBy)
                *refusedBy = v->GetName();
            return false;
        }
    return true;
}

void CVariableList::AdvanceLabel()
{
    // Unlike PrepareLabel, this also reaches variables that the graph reports as unused.
    for (const auto& v : m_items)
        v->AdvanceLabel();
}

void CVariableList::EndPrint()
{
    for (const auto& v : m_items)
        v->EndPrint();
}

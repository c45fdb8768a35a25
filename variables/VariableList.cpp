#include "variables/VariableList.h"

#include "platform/Archive.h"
#include "variables/Calculation.h"
#include "variables/Combination.h"
#include "variables/DateTime.h"
#include "variables/IncNumber.h"
#include "variables/Internal.h"
#include "variables/MacroScript.h"
#include "variables/OptionList.h"

QV_IMPLEMENT_SERIAL(CVariableList, CObject)

CVariableList g_VariableList;

void CVariableList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteList(m_items);
        return;
    }
    Items read = ar.ReadList<CVariable>();
    DeleteAll();
    m_items = std::move(read);
}

CVariable* CVariableList::FindVariable(int type, const QString& name) const
{
    for (const auto& v : m_items)
        if (v->GetType() == type && v->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return v.get();
    return nullptr;
}

CVariable* CVariableList::CreateVariable(int type, const QString& name)
{
    std::unique_ptr<CVariable> v;
    switch (type) {
    case 8: v = std::make_unique<COptionList>(); break;
    case 9: v = std::make_unique<CIncNumber>(); break;
    case 10: v = std::make_unique<CDateTime>(); break;
    case 12: v = std::make_unique<CMacroScript>(); break;
    case 13: v = std::make_unique<CCalculation>(); break;
    case 15: v = std::make_unique<CCombination>(); break;
    case 16: v = std::make_unique<CInternal>(); break;
    default: return nullptr;
    }
    v->m_name = name;
    m_items.push_back(std::move(v));
    return m_items.back().get();
}

bool CVariableList::AddInternalVariable(const QString& name) { return CreateVariable(16, name) != nullptr; }

void CVariableList::DeleteAll() { m_items.clear(); }

void CVariableList::DeleteUnusedVariables() {}

void CVariableList::DeleteInternalVariables()
{
    std::erase_if(m_items, [](const auto& v) { return v->GetType() == 16; });
}

int CVariableList::GetSerializeCount() const
{
    int n = 0;
    for (const auto& v : m_items)
        n += v->GetSerializeCount();
    return n;
}

void CVariableList::RemoveCombinationScripts() {}

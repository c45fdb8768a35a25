#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "platform/Object.h"
#include "variables/Variable.h"

// The label's variables, owned by the list.
class CVariableList : public CObject {
    QV_DECLARE_SERIAL(CVariableList)
public:
    using Items = std::vector<std::unique_ptr<CVariable>>;

    void Serialize(CArchive& ar) override;

    CVariable* FindVariable(int type, const QString& name) const;
    CVariable* CreateVariable(int type, const QString& name);
    bool AddInternalVariable(const QString& name);
    void DeleteAll();
    void DeleteUnusedVariables();
    void DeleteInternalVariables();
    int GetSerializeCount() const;
    void RemoveCombinationScripts();

    int GetCount() const { return int(m_items.size()); }
    Items::const_iterator begin() const { return m_items.begin(); }
    Items::const_iterator end() const { return m_items.end(); }

private:
    Items m_items;
};

extern CVariableList g_VariableList;

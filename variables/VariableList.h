#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "platform/Object.h"
#include "variables/Variable.h"

class QComboBox;

// The label's variables in insertion order, owned by the list: removing a
// variable from the list deletes it. Variables are known by (type code, name),
// names compared ignoring case; lookups answer the first match.
class CVariableList : public CObject {
    QV_DECLARE_SERIAL(CVariableList)
public:
    using Items = std::vector<std::unique_ptr<CVariable>>;

    CVariableList() = default;
    CVariableList(const CVariableList&) = delete;
    CVariableList& operator=(const CVariableList&) = delete;

    void Serialize(CArchive& ar) override;

    // Creation and removal.
    CVariable* CreateVariable(int type, const QString& name);
    bool AddVariable(CVariable* variable);
    bool AddInternalVariable(const QString& name);
    bool DeleteVariable(CVariable* variable);
    void DeleteAll();
    void DeleteInternalVariables();
    void DeleteUnusedVariables();
    void RemoveCombinationScripts();
    void DropDatabaseInputs();

    // Queries.
    CVariable* FindVariable(int type, const QString& name) const;
    bool Contains(const CVariable* variable) const;
    int CountByType(int type) const;
    bool HasInternal() const { return CountByType(kTypeInternal) > 0; }
    bool HasIncNumber() const { return CountByType(kTypeIncNumber) > 0; }
    bool HasOptionList() const { return CountByType(kTypeOptionList) > 0; }
    bool HasKeyboardDateTime() const;
    bool HasKeyboardInput() const;
    // With a field name: whether a variable with a database input uses that
    // field; without one: whether any variable has a database input.
    bool UsesDatabaseField(const QString* fieldName = nullptr) const;
    int GetSerializeCount() const;
    // Fills the box with the names of the variables of that type, in list
    // order, and selects the first that begins with the name, else the first;
    // answers the count. (Built with the widgets.)
    int FillCombo(QComboBox* combo, int type, const QString& name) const;

    // The print passes, in list order.
    void BeginPrint();
    // False at the first variable in use that refuses the label, named in
    // *refusedBy.
    bool PrepareLabel(QString* refusedBy = nullptr);
    void AdvanceLabel();
    void EndPrint();

    int GetCount() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    CVariable* GetAt(int index) const { return m_items[size_t(index)].get(); }
    Items::const_iterator begin() const { return m_items.begin(); }
    Items::const_iterator end() const { return m_items.end(); }

private:
    Items m_items;
};

extern CVariableList g_VariableList;

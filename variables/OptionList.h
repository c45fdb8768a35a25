#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "database/DatabaseLink.h"
#include "variables/Variable.h"

class QComboBox;

// A value the operator picks at the data-entry panel from a set of options:
// each option has a key, which the operator sees, and a value, which the
// variable gives its dependants. The options are a typed list, or two fields
// of a table that the option list reaches through a data-source link of its
// own; it has that database source exactly while its own link is connected.
class COptionList : public CVariable {
    QV_DECLARE_SERIAL(COptionList)
public:
    // A new option list asks with the common prompt of option lists.
    COptionList();
    // The copy and the assignment take the settings and the current value;
    // the link is not copied but connected anew, read-only, to the other's
    // source and table.
    COptionList(const COptionList& other);
    COptionList& operator=(const COptionList& other);
    ~COptionList() override = default;

    int GetType() const override { return kTypeOptionList; }
    QString GetTypeName() const override { return QStringLiteral("Option List"); }
    void Serialize(CArchive& ar) override;
    int GetSerializeCount() const override { return m_link.m_mode == -1 ? 1 : 2; }
    bool RunWizard(QWidget* parent) override;
    int GetInputSources(std::vector<int>& kinds, QStringList& names) const override;
    bool EditProperties(QWidget* parent) override;
    // The text is the key the operator chose; a key of no option changes nothing.
    void SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int flag) override;
    QString GetValue() override { return m_value; }
    // The first option becomes the value and is pushed to the dependants.
    void BeginPrint() override;
    void EndPrint() override;
    bool IsKeyboardInput() const override { return true; }

    bool HasDatabaseSource() const { return m_link.IsConnected(); }
    // The keys into the data-entry panel's box, the first selected. (Built
    // with the widgets.)
    void FillCombo(QComboBox* combo);
    // The key of the current value, "" when no option has it.
    QString GetSelectedKey();
    // The one page that the properties show: 5 for a database source, 4 for
    // a typed list with values of their own, else 2.
    int GetPropertiesPage() const;

    // The option-list pages, which the widget library installs: title empty
    // and page 0 for the new-variable wizard of all five pages, else the one
    // page to show; true on OK or Finish. Without it both answer Cancel.
    using PropertySheet = std::function<bool(QWidget* parent, COptionList& variable, const QString& title, int page)>;
    static void SetPropertySheet(PropertySheet sheet);

    QStringList m_keys;
    QStringList m_values;  // same index and length as the keys
    int m_separateValues = 0; // BOOL: options have values (a value field) of their own
    QString m_value;
    CDatabaseLink m_link;  // the option list's own source, not the label's
    QString m_keyField;    // database source: the field the operator picks from
    QString m_valueField;  // database source: the field of the values

private:
    // The records of the own link, opened when none are.
    bool EnsureRecords();
};

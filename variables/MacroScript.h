#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "variables/ScriptObject.h"
#include "variables/Variable.h"

// The value returned by a macro script of the script store. The variable
// names the script (its name is the script's name), compiles the store's
// source, binds each parameter of the script by name to a variable or an
// element of the label, takes their values through the dependency graph, runs
// the script when an input changed and gives the RETURN text to its
// dependants. The combination and the GS1 data variable are macro scripts
// that write their source themselves.
class CMacroScript : public CVariable {
    QV_DECLARE_SERIAL(CMacroScript)
public:
    CMacroScript() = default;
    // The script of that name in the store, compiled and bound.
    explicit CMacroScript(const QString& scriptName);
    // The script object cannot be copied: a copy compiles the store's current
    // source of the script name.
    CMacroScript(const CMacroScript& other);
    CMacroScript& operator=(const CMacroScript& other);
    ~CMacroScript() override;

    void Serialize(CArchive& ar) override;
    int GetType() const override { return kTypeMacroScript; }
    QString GetName() const override { return m_scriptName; }
    QString GetTypeName() const override { return QStringLiteral("Macro Script"); }
    bool RunWizard(QWidget* parent) override;
    // Binds the parameters, then answers each distinct (kind, name) of their
    // sources, unbound ones (kind -1) included.
    int GetInputSources(std::vector<int>& kinds, QStringList& names) const override;
    bool EditProperties(QWidget* parent) override;
    void SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int flag) override;
    // Runs the script when an input changed since the last run.
    QString GetValue() override;
    void BeginPrint() override;
    // Refuses the label when the script does not compile or its run was stopped.
    bool PrepareLabel() override;

    // Binds the parameters again; whether one is named like an internal variable.
    bool UsesInternalVariable();

    const QString& GetScriptName() const { return m_scriptName; }
    void SetScriptName(const QString& name) { m_scriptName = name; }
    CScriptObject& GetScript() { return m_script; }
    const CScriptObject& GetScript() const { return m_script; }
    bool IsRunNeeded() const { return m_runNeeded != 0; }

    // The parameters and their sources, one entry each, as last bound.
    const QStringList& GetParameterNames() const { return m_paramNames; }
    const std::vector<int>& GetParameterTypes() const { return m_paramTypes; }
    const std::vector<int>& GetSourceKinds() const { return m_sourceKinds; }
    const QStringList& GetSourceNames() const { return m_sourceNames; }

    // The sheet with the script page that the wizard and the properties open
    // (an empty title makes a wizard); without one both answer Cancel.
    using PropertySheet = std::function<bool(QWidget* parent, CMacroScript& variable, const QString& title)>;
    static void SetPropertySheet(PropertySheet sheet);

protected:
    // Parameters keep the source they had under the same name; the others
    // bind to a variable of the label named like them (the lowest type code
    // from 8 to 15), an internal variable, or an element, in that order.
    void BindParameters() const;
    // The record's merge of a loaded source into the store; answers the source
    // to compile.
    static QString MergeIntoStore(const QString& name, const QString& loaded);
    // False for a kind that writes its script from its own fields: the record's
    // source then neither asks nor compiles, and the kind stores and compiles
    // what it builds once its fields are read.
    virtual bool MergesLoadedScript() const { return true; }

    QString m_scriptName;
    CScriptObject m_script;
    // The binding is redone whenever the inputs are asked for, so it changes
    // under const questions.
    mutable std::vector<int> m_paramTypes;
    mutable QStringList m_paramNames;
    mutable std::vector<int> m_sourceKinds;
    mutable QStringList m_sourceNames;
    int m_runNeeded = 0;
};

#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "platform/Object.h"

class QWidget;

// Type codes of the variable kinds. For the data-source kinds 3 to 10 the type
// code is the kind plus 5; the internal variable (16) belongs to kind 13.
enum VariableType : int {
    kTypeNone = -1,
    kTypeOptionList = 8,
    kTypeIncNumber = 9,
    kTypeDateTime = 10,
    kTypeMacroScript = 12,
    kTypeCalculation = 13,
    kTypeUccEan = 14,
    kTypeCombination = 15,
    kTypeInternal = 16,
};

// The type code of the variable behind a data-source kind, or kTypeNone when
// the kind names no variable.
int SourceKindToType(int sourceKind);
// The data-source kind under which a variable of that type feeds others, or -1.
int TypeToSourceKind(int type);

// The base of every variable of a label: its name, prompt, data-entry order and
// flag, and the operations through which the list, the dependency graph, the
// print run and the data-entry panel drive a variable without knowing its kind.
class CVariable : public CObject {
    QV_DECLARE_SERIAL(CVariable)
public:
    CVariable() = default;
    CVariable(const CVariable&) = default;
    CVariable& operator=(const CVariable&) = default;
    ~CVariable() override = default;

    // The common part of the record; every kind writes its own fields after it.
    void Serialize(CArchive& ar) override;

    // Identity: (GetType, GetName) names a variable in the list and the graph.
    virtual int GetType() const { return kTypeNone; }
    virtual QString GetName() const { return m_name; }
    virtual QString GetTypeName() const { return QString(); }
    // Progress steps the variable takes when the label is saved.
    virtual int GetSerializeCount() const { return 1; }
    // Settings made in a wizard on a fresh variable of the kind; TRUE on Finish.
    virtual bool RunWizard(QWidget* parent);
    // Fills both arrays with the (kind, name) of each current input; answers their number.
    virtual int GetInputSources(std::vector<int>& kinds, QStringList& names) const;
    // Edits a copy and assigns it back on OK; TRUE then.
    virtual bool EditProperties(QWidget* parent);
    virtual void Refresh() {}
    // The value of one input; each kind decides by kind and name which input it is for.
    virtual void SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int flag);
    // The value the variable currently gives its dependants.
    virtual QString GetValue() { return QString(); }

    // The four print passes.
    virtual void BeginPrint() {}
    virtual bool PrepareLabel() { return true; }
    virtual void AdvanceLabel() {}
    virtual void EndPrint() {}

    // What the data-entry panel, the element store and the database link need
    // to know of the variable's inputs.
    virtual bool IsKeyboardInput() const { return false; }
    virtual bool IsDatabaseInput() const { return false; }
    virtual QString GetDatabaseField() const { return QString(); }
    virtual QString GetSourceValue(int flag) const;
    virtual void DropDatabaseInput() {}

    // What the operator does about a typed input the label refuses: type it
    // again, with digits only, in the print pane's line of that caption.
    static QString TypeAgainCorrection(const QString& caption);

    void SetName(const QString& name) { m_name = name; }
    const QString& GetPrompt() const { return m_prompt; }
    void SetPrompt(const QString& prompt) { m_prompt = prompt; }
    int GetEntryOrder() const { return m_entryOrder; }
    void SetEntryOrder(int order) { m_entryOrder = order; }
    int GetFlag() const { return m_flag; }
    void SetFlag(int flag) { m_flag = flag; }

    QString m_name;
    QString m_prompt;
    int m_entryOrder = 0;
    // The store-selection flag of the element store's dialog.
    int m_flag = 1;
};

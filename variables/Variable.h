#pragma once

#include <QString>

#include "platform/Object.h"

// The base of every variable of a label: its name, prompt, data-entry order and
// flag. Each kind answers its type code.
class CVariable : public CObject {
    QV_DECLARE_SERIAL(CVariable)
public:
    CVariable() = default;
    void Serialize(CArchive& ar) override;

    virtual int GetType() const { return 0; }
    virtual QString GetValue() { return QString(); }
    virtual void SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int flag);
    virtual void EndPrint() {}
    virtual int GetSerializeCount() const { return 1; }

    const QString& GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }

    QString m_name;
    QString m_prompt;
    int m_entryOrder = 0;
    int m_flag = 0;
};

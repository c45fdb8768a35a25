#pragma once

#include "variables/Variable.h"

// The print pane's batch quantity (1 to 9999), set by the print control and
// given to "BATCHQTY" when printing begins.
extern int g_BatchQuantity;

// A value the program supplies itself; the only one in use is "BATCHQTY", the
// batch quantity. Its value is never stored: the record is the common part only.
class CInternal : public CVariable {
    QV_DECLARE_SERIAL(CInternal)
public:
    int GetType() const override { return kTypeInternal; }
    QString GetTypeName() const override { return QStringLiteral("Internal Variable"); }
    QString GetValue() override { return m_value; }
    void SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int flag) override;
    void BeginPrint() override;
    void AdvanceLabel() override;

    QString m_value;
};

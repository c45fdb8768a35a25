#pragma once

#include "variables/Variable.h"

// A calculation over other values.
class CCalculation : public CVariable {
    QV_DECLARE_SERIAL(CCalculation)
public:
    int GetType() const override { return 13; }
    QString GetTypeName() const override { return QStringLiteral("Calculation"); }
    void Serialize(CArchive& ar) override;
};

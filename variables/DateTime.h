#pragma once

#include "variables/Variable.h"

// A date and time.
class CDateTime : public CVariable {
    QV_DECLARE_SERIAL(CDateTime)
public:
    int GetType() const override { return 10; }
    QString GetTypeName() const override { return QStringLiteral("Date/Time Stamp"); }
    void Serialize(CArchive& ar) override;
};

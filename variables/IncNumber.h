#pragma once

#include "variables/Variable.h"

// An incrementing number.
class CIncNumber : public CVariable {
    QV_DECLARE_SERIAL(CIncNumber)
public:
    int GetType() const override { return 9; }
    QString GetTypeName() const override { return QStringLiteral("Incrementing Number"); }
    void Serialize(CArchive& ar) override;
};

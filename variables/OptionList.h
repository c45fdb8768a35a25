#pragma once

#include "variables/Variable.h"

// A value chosen from a list of options.
class COptionList : public CVariable {
    QV_DECLARE_SERIAL(COptionList)
public:
    int GetType() const override { return 8; }
    QString GetTypeName() const override { return QStringLiteral("Option List"); }
    void Serialize(CArchive& ar) override;
};

#pragma once

#include "variables/Variable.h"

// The value returned by a macro script.
class CMacroScript : public CVariable {
    QV_DECLARE_SERIAL(CMacroScript)
public:
    int GetType() const override { return 12; }
    QString GetTypeName() const override { return QStringLiteral("Macro Script"); }
    void Serialize(CArchive& ar) override;
};

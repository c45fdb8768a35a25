#pragma once

#include "variables/Variable.h"

// The value returned by a macro script.
class CMacroScript : public CVariable {
    QV_DECLARE_SERIAL(CMacroScript)
public:
    int GetType() const override { return 12; }
    void Serialize(CArchive& ar) override;
};

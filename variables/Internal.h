#pragma once

#include "variables/Variable.h"

// A value the program supplies itself, such as the batch quantity.
class CInternal : public CVariable {
    QV_DECLARE_SERIAL(CInternal)
public:
    int GetType() const override { return 16; }
    void Serialize(CArchive& ar) override;
};

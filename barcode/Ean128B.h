#pragma once

#include "barcode/Ean128.h"

class CEan128B : public CEan128 {
    QV_DECLARE_SERIAL(CEan128B)
public:
    CEan128B();
    CEan128B(const CEan128B&) = default;

    CElement* Clone() const override { return new CEan128B(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 17; }
};

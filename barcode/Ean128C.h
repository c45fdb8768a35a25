#pragma once

#include "barcode/Ean128.h"

class CEan128C : public CEan128 {
    QV_DECLARE_SERIAL(CEan128C)
public:
    CEan128C();
    CEan128C(const CEan128C&) = default;

    CElement* Clone() const override { return new CEan128C(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 18; }
};

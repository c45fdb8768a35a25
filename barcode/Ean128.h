#pragma once

#include "barcode/Code128.h"

class CEan128 : public CCode128 {
    QV_DECLARE_SERIAL(CEan128)
public:
    CEan128() = default;
    CEan128(const CEan128&) = default;

    CElement* Clone() const override { return new CEan128(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 15; }
};

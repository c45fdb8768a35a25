#pragma once

#include "barcode/Barcode.h"

class CEan8 : public CBarcode {
    QV_DECLARE_SERIAL(CEan8)
public:
    CEan8() = default;
    CEan8(const CEan8&) = default;

    CElement* Clone() const override { return new CEan8(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 8; }
};

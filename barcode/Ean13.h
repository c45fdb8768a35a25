#pragma once

#include "barcode/Barcode.h"

class CEan13 : public CBarcode {
    QV_DECLARE_SERIAL(CEan13)
public:
    CEan13() = default;
    CEan13(const CEan13&) = default;

    CElement* Clone() const override { return new CEan13(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 9; }
};

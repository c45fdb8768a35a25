#pragma once

#include "barcode/Barcode.h"

class CInterleaved2of5 : public CBarcode {
    QV_DECLARE_SERIAL(CInterleaved2of5)
public:
    CInterleaved2of5() = default;
    CInterleaved2of5(const CInterleaved2of5&) = default;

    CElement* Clone() const override { return new CInterleaved2of5(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 3; }
};

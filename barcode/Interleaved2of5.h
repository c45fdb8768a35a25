#pragma once

#include "barcode/Barcode.h"

class CInterleaved2of5 : public CBarcode {
    QV_DECLARE_SERIAL(CInterleaved2of5)
public:
    CInterleaved2of5();
    CInterleaved2of5(const CInterleaved2of5&) = default;

    CElement* Clone() const override { return new CInterleaved2of5(*this); }
    void Serialize(CArchive& ar) override;
    bool ValidateAndFormat() override;
    void EncodePattern() override;
};

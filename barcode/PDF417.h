#pragma once

#include "barcode/Barcode.h"

class CPDF417 : public CBarcode {
    QV_DECLARE_SERIAL(CPDF417)
public:
    CPDF417() = default;
    CPDF417(const CPDF417&) = default;

    CElement* Clone() const override { return new CPDF417(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 24; }
};

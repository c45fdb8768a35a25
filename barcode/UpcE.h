#pragma once

#include "barcode/Barcode.h"

class CUpcE : public CBarcode {
    QV_DECLARE_SERIAL(CUpcE)
public:
    CUpcE() = default;
    CUpcE(const CUpcE&) = default;

    CElement* Clone() const override { return new CUpcE(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 11; }
};

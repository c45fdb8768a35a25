#pragma once

#include "barcode/Barcode.h"

class CUpcA : public CBarcode {
    QV_DECLARE_SERIAL(CUpcA)
public:
    CUpcA() = default;
    CUpcA(const CUpcA&) = default;

    CElement* Clone() const override { return new CUpcA(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 10; }
};

#pragma once

#include "barcode/Barcode.h"

class CUpcESys1 : public CBarcode {
    QV_DECLARE_SERIAL(CUpcESys1)
public:
    CUpcESys1() = default;
    CUpcESys1(const CUpcESys1&) = default;

    CElement* Clone() const override { return new CUpcESys1(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 26; }
};

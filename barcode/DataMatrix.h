#pragma once

#include "barcode/Barcode.h"

class CDataMatrix : public CBarcode {
    QV_DECLARE_SERIAL(CDataMatrix)
public:
    CDataMatrix() = default;
    CDataMatrix(const CDataMatrix&) = default;

    CElement* Clone() const override { return new CDataMatrix(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 27; }
};

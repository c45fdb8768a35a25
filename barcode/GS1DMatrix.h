#pragma once

#include "barcode/DataMatrix.h"

class CGS1DMatrix : public CDataMatrix {
    QV_DECLARE_SERIAL(CGS1DMatrix)
public:
    CGS1DMatrix() = default;
    CGS1DMatrix(const CGS1DMatrix&) = default;

    CElement* Clone() const override { return new CGS1DMatrix(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 30; }
};

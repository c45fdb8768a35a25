#pragma once

#include "barcode/Barcode.h"

class CGS1DataBar : public CBarcode {
    QV_DECLARE_SERIAL(CGS1DataBar)
public:
    CGS1DataBar() = default;
    CGS1DataBar(const CGS1DataBar&) = default;

    CElement* Clone() const override { return new CGS1DataBar(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 31; }
};

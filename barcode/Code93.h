#pragma once

#include "barcode/Barcode.h"

class CCode93 : public CBarcode {
    QV_DECLARE_SERIAL(CCode93)
public:
    CCode93() = default;
    CCode93(const CCode93&) = default;

    CElement* Clone() const override { return new CCode93(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 2; }
};

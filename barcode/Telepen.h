#pragma once

#include "barcode/Barcode.h"

class CTelepen : public CBarcode {
    QV_DECLARE_SERIAL(CTelepen)
public:
    CTelepen() = default;
    CTelepen(const CTelepen&) = default;

    CElement* Clone() const override { return new CTelepen(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 21; }
};

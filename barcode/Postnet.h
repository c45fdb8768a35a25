#pragma once

#include "barcode/Barcode.h"

class CPostnet : public CBarcode {
    QV_DECLARE_SERIAL(CPostnet)
public:
    CPostnet() = default;
    CPostnet(const CPostnet&) = default;

    CElement* Clone() const override { return new CPostnet(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 12; }
};

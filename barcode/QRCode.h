#pragma once

#include "barcode/Barcode.h"

class CQRCode : public CBarcode {
    QV_DECLARE_SERIAL(CQRCode)
public:
    CQRCode() = default;
    CQRCode(const CQRCode&) = default;

    CElement* Clone() const override { return new CQRCode(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 32; }
};

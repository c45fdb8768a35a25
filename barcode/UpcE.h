#pragma once

#include "barcode/Barcode.h"

// UPC-E: six digits of a zero-suppressed UPC-A number of number system 0;
// the check digit is carried by the parities.
class CUpcE : public CBarcode {
    QV_DECLARE_SERIAL(CUpcE)
public:
    CUpcE();
    CUpcE(const CUpcE&) = default;

    CElement* Clone() const override { return new CUpcE(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 11; }

    bool ValidateAndFormat() override;
    void EncodePattern() override;
    void RenderBars() override;
    void LayoutHumanReadable() override;
    void AdjustPrintOrigin(QPoint* origin) override;

    // Middle of the six data digits.
    int m_dataCentre = 0;
};

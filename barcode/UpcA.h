#pragma once

#include "barcode/Barcode.h"

// UPC-A: eleven digits and a check digit; the first and the check digit
// are shown outside the bars.
class CUpcA : public CBarcode {
    QV_DECLARE_SERIAL(CUpcA)
public:
    CUpcA();
    CUpcA(const CUpcA&) = default;

    CElement* Clone() const override { return new CUpcA(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 10; }

    bool ValidateAndFormat() override;
    void EncodePattern() override;
    void RenderBars() override;
    void LayoutHumanReadable() override;
    void AdjustPrintOrigin(QPoint* origin) override;

    int m_leftCentre = 0;
    int m_rightCentre = 0;
    // Where the check digit's text ends.
    int m_checkDigitEdge = 0;
};

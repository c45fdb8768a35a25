#pragma once

#include "barcode/Barcode.h"

// EAN-13: twelve digits and a check digit; the first digit is carried by
// the parities of the left half and shown left of the bars.
class CEan13 : public CBarcode {
    QV_DECLARE_SERIAL(CEan13)
public:
    CEan13();
    CEan13(const CEan13&) = default;

    CElement* Clone() const override { return new CEan13(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 9; }

    bool ValidateAndFormat() override;
    void EncodePattern() override;
    void RenderBars() override;
    void LayoutHumanReadable() override;
    void AdjustPrintOrigin(QPoint* origin) override;

    // Middles of the left and right data digits, tenths of a millimetre
    // from the left edge of the unturned symbol bitmap.
    int m_leftCentre = 0;
    int m_rightCentre = 0;
};

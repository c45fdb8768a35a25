#pragma once

#include "barcode/Barcode.h"

// EAN-8: seven digits and a check digit, four on each side of the centre.
class CEan8 : public CBarcode {
    QV_DECLARE_SERIAL(CEan8)
public:
    CEan8();
    CEan8(const CEan8&) = default;

    CElement* Clone() const override { return new CEan8(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 8; }

    bool ValidateAndFormat() override;
    void EncodePattern() override;
    void RenderBars() override;
    void LayoutHumanReadable() override;
    void AdjustPrintOrigin(QPoint* origin) override;

    int m_leftCentre = 0;
    int m_rightCentre = 0;
};

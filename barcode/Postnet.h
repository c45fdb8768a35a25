#pragma once

#include "barcode/Barcode.h"

// POSTNET: digits as tall and short bars of one fixed geometry; the pattern
// holds bar kinds (0 short, 1 tall), not module widths.
class CPostnet : public CBarcode {
    QV_DECLARE_SERIAL(CPostnet)
public:
    CPostnet();
    CPostnet(const CPostnet&) = default;

    CElement* Clone() const override { return new CPostnet(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 12; }
    bool ValidateAndFormat() override;
    void EncodePattern() override;
    void RenderBars() override;
};

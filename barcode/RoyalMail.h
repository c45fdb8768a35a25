#pragma once

#include "barcode/Barcode.h"

// Royal Mail 4-State Customer Code; the pattern holds bar kinds (0 tracker,
// 1 ascender, 2 descender, 3 full bar), not module widths.
class CRoyalMail : public CBarcode {
    QV_DECLARE_SERIAL(CRoyalMail)
public:
    CRoyalMail();
    CRoyalMail(const CRoyalMail&) = default;

    CElement* Clone() const override { return new CRoyalMail(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 23; }
    bool ValidateAndFormat() override;
    void EncodePattern() override;
    void RenderBars() override;
};

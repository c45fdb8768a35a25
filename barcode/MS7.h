#pragma once

#include "barcode/Barcode.h"

// MS 7: an EAN-8 symbol whose first digit is always 0, shown between "M"
// and "S" and framed by a box. Only read from label files.
class CMS7 : public CBarcode {
    QV_DECLARE_SERIAL(CMS7)
public:
    CMS7();
    CMS7(const CMS7&) = default;

    CElement* Clone() const override { return new CMS7(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 25; }

    bool ValidateAndFormat() override;
    void EncodePattern() override;
    void RenderBars() override;
    void LayoutHumanReadable() override;
    void BuildFrame() override;
};

#pragma once

#include "barcode/Barcode.h"

// UPC-E of number system 1: the opposite parities, the number system and
// check digit shown small beside the six digits. Only read from label files.
class CUpcESys1 : public CBarcode {
    QV_DECLARE_SERIAL(CUpcESys1)
public:
    CUpcESys1();
    CUpcESys1(const CUpcESys1&) = default;

    CElement* Clone() const override { return new CUpcESys1(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 26; }

    bool ValidateAndFormat() override;
    void EncodePattern() override;
    void RenderBars() override;
    void LayoutHumanReadable() override;

    int m_dataCentre = 0;
};

#pragma once

#include "barcode/Barcode.h"

class CMS7 : public CBarcode {
    QV_DECLARE_SERIAL(CMS7)
public:
    CMS7() = default;
    CMS7(const CMS7&) = default;

    CElement* Clone() const override { return new CMS7(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 25; }
};

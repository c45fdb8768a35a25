#pragma once

#include "barcode/Barcode.h"

class CCodabar : public CBarcode {
    QV_DECLARE_SERIAL(CCodabar)
public:
    CCodabar();
    CCodabar(const CCodabar&) = default;

    CElement* Clone() const override { return new CCodabar(*this); }
    void Serialize(CArchive& ar) override;
    bool ValidateAndFormat() override;
    void EncodePattern() override;
};

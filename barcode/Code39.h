#pragma once

#include "barcode/Barcode.h"

class CCode39 : public CBarcode {
    QV_DECLARE_SERIAL(CCode39)
public:
    CCode39();
    CCode39(const CCode39&) = default;

    CElement* Clone() const override { return new CCode39(*this); }
    void Serialize(CArchive& ar) override;
    bool ValidateAndFormat() override;
    void EncodePattern() override;
};

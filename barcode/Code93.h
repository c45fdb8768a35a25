#pragma once

#include "barcode/Barcode.h"

class CCode93 : public CBarcode {
    QV_DECLARE_SERIAL(CCode93)
public:
    CCode93();
    CCode93(const CCode93&) = default;

    CElement* Clone() const override { return new CCode93(*this); }
    void Serialize(CArchive& ar) override;
    bool ValidateAndFormat() override;
    void EncodePattern() override;
};

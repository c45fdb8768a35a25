#pragma once

#include "barcode/Barcode.h"

class CPlessey : public CBarcode {
    QV_DECLARE_SERIAL(CPlessey)
public:
    CPlessey();
    CPlessey(const CPlessey&) = default;

    CElement* Clone() const override { return new CPlessey(*this); }
    void Serialize(CArchive& ar) override;
    bool ValidateAndFormat() override;
    void EncodePattern() override;
};

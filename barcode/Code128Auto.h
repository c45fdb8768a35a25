#pragma once

#include "barcode/Code128.h"

class CCode128Auto : public CCode128 {
    QV_DECLARE_SERIAL(CCode128Auto)
public:
    CCode128Auto();
    CCode128Auto(const CCode128Auto&) = default;

    CElement* Clone() const override { return new CCode128Auto(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 7; }
};

#pragma once

#include "barcode/Barcode.h"

class CCode39 : public CBarcode {
    QV_DECLARE_SERIAL(CCode39)
public:
    CCode39() = default;
    CCode39(const CCode39&) = default;

    CElement* Clone() const override { return new CCode39(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 0; }
};

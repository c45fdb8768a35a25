#pragma once

#include "barcode/Code128.h"

class CCode128C : public CCode128 {
    QV_DECLARE_SERIAL(CCode128C)
public:
    CCode128C();
    CCode128C(const CCode128C&) = default;

    CElement* Clone() const override { return new CCode128C(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 6; }
};

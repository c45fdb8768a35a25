#pragma once

#include "barcode/Code128.h"

class CCode128B : public CCode128 {
    QV_DECLARE_SERIAL(CCode128B)
public:
    CCode128B();
    CCode128B(const CCode128B&) = default;

    CElement* Clone() const override { return new CCode128B(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 5; }
};

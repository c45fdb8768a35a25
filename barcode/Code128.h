#pragma once

#include "barcode/Barcode.h"

class CCode128 : public CBarcode {
    QV_DECLARE_SERIAL(CCode128)
public:
    CCode128() = default;
    CCode128(const CCode128&) = default;

    CElement* Clone() const override { return new CCode128(*this); }
    void Serialize(CArchive& ar) override;
};

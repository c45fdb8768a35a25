#pragma once

#include "barcode/Barcode.h"

class CMsi : public CBarcode {
    QV_DECLARE_SERIAL(CMsi)
public:
    CMsi();
    CMsi(const CMsi&) = default;

    CElement* Clone() const override { return new CMsi(*this); }
    void Serialize(CArchive& ar) override;
    bool ValidateAndFormat() override;
    void EncodePattern() override;
};

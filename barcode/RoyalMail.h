#pragma once

#include "barcode/Barcode.h"

class CRoyalMail : public CBarcode {
    QV_DECLARE_SERIAL(CRoyalMail)
public:
    CRoyalMail() = default;
    CRoyalMail(const CRoyalMail&) = default;

    CElement* Clone() const override { return new CRoyalMail(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 23; }
};

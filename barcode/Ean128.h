#pragma once

#include "barcode/Code128.h"

// Code 128 with FNC1 in front of the data: the symbol carries it, the data
// as typed does not.
class CEan128 : public CCode128 {
    QV_DECLARE_SERIAL(CEan128)
public:
    CEan128();
    CEan128(const CEan128&) = default;

    CElement* Clone() const override { return new CEan128(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 15; }
    bool ValidateAndFormat() override;
};

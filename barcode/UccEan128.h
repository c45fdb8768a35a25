#pragma once

#include "barcode/Code128Auto.h"

class CUccEan128 : public CCode128Auto {
    QV_DECLARE_SERIAL(CUccEan128)
public:
    CUccEan128();
    CUccEan128(const CUccEan128&) = default;

    CElement* Clone() const override { return new CUccEan128(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 28; }
    // FNC1 in front of the data, kept there (and so in the label file).
    bool ValidateAndFormat() override;
};

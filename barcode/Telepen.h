#pragma once

#include "barcode/Barcode.h"

class CTelepen : public CBarcode {
    QV_DECLARE_SERIAL(CTelepen)
public:
    CTelepen();
    CTelepen(const CTelepen&) = default;

    CElement* Clone() const override { return new CTelepen(*this); }
    void Serialize(CArchive& ar) override;
    bool ValidateAndFormat() override;
    void EncodePattern() override;

protected:
    // The check value over 7-bit codes: what completes their sum to a multiple of 127.
    static int CheckValue(const QString& values);
};

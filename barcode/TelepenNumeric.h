#pragma once

#include "barcode/Telepen.h"

class CTelepenNumeric : public CTelepen {
    QV_DECLARE_SERIAL(CTelepenNumeric)
public:
    CTelepenNumeric();
    CTelepenNumeric(const CTelepenNumeric&) = default;

    CElement* Clone() const override { return new CTelepenNumeric(*this); }
    void Serialize(CArchive& ar) override;
    bool ValidateAndFormat() override;
};

#pragma once

#include "barcode/Ean128.h"

class CEan128A : public CEan128 {
    QV_DECLARE_SERIAL(CEan128A)
public:
    CEan128A();
    CEan128A(const CEan128A&) = default;

    CElement* Clone() const override { return new CEan128A(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 16; }
};

#pragma once

#include "barcode/Code128.h"

class CCode128A : public CCode128 {
    QV_DECLARE_SERIAL(CCode128A)
public:
    CCode128A();
    CCode128A(const CCode128A&) = default;

    CElement* Clone() const override { return new CCode128A(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 4; }
};

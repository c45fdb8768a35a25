#pragma once

#include "barcode/Interleaved2of5.h"

class CITF14 : public CInterleaved2of5 {
    QV_DECLARE_SERIAL(CITF14)
public:
    CITF14();
    CITF14(const CITF14&) = default;

    CElement* Clone() const override { return new CITF14(*this); }
    void Serialize(CArchive& ar) override;
    bool ValidateAndFormat() override;
    void RenderBars() override;
};

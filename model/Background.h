#pragma once

#include "model/Image.h"

// The stock's background picture: drawn like a picture, never stored in a label.
class CBackground : public CImage {
    QV_DECLARE_SERIAL(CBackground)
public:
    CBackground() = default;
    CBackground(const CBackground&) = default;

    CElement* Clone() const override { return new CBackground(*this); }
    void Serialize(CArchive& ar) override;
};

#pragma once

#include "model/Image.h"

// The stock's background picture: drawn like a picture, never stored in a label.
class CBackground : public CImage {
    QV_DECLARE_SERIAL(CBackground)
public:
    CBackground() = default;
    CBackground(const CBackground&) = default;
    // A copy of the background is made as a plain picture, as every picture is copied.

    void Serialize(CArchive& ar) override;
};

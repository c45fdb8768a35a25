#pragma once

#include "platform/Object.h"

// One run of text with its position, colour and font.
class CTextBase : public CObject {
    QV_DECLARE_SERIAL(CTextBase)
public:
    void Serialize(CArchive& ar) override;
};

#pragma once

#include "platform/Object.h"

// A font: a system font description or a font resident in the printer.
class CLogFont : public CObject {
    QV_DECLARE_SERIAL(CLogFont)
public:
    void Serialize(CArchive& ar) override;
};

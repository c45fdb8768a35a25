#pragma once

#include "variables/MacroScript.h"

// The GS1 data variable: the application identifiers and values of one GS1
// element, kept as a generated macro script.
class CUccEanData : public CMacroScript {
    QV_DECLARE_SERIAL(CUccEanData)
public:
    int GetType() const override { return 14; }
    void Serialize(CArchive& ar) override;
};

#pragma once

#include "barcode/Code128Auto.h"

class CUccEanData;

// GS1-128: Code 128 with automatic subsets whose element string comes from a
// GS1 data variable (source kind 9). The printer has no command of its own for
// it, so the element makes its whole print image, bars and text.
class CUccEan128 : public CCode128Auto {
    QV_DECLARE_SERIAL(CUccEan128)
public:
    CUccEan128();
    CUccEan128(const CUccEan128&) = default;

    CElement* Clone() const override { return new CUccEan128(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 28; }
    // With a GS1 data variable of that name the data become its preview.
    void SetDataSource(int sourceKind, const QString& sourceName) override;
    // The variable's values go back to the design values first.
    void LeavePrintMode() override;
    // The text with the AIs in parentheses, from the variable's current values.
    void LayoutHumanReadable() override;
    // FNC1 in front of the data, kept there (and so in the label file).
    bool ValidateAndFormat() override;
    // Bars, and the text below them from the left edge, at printer dots, turned
    // as the element and the label are. Empty when the element has no data.
    void RenderPrintBitmap(CBitmap& bitmap) override;

    // The GS1 data variable named by the source, or none.
};

#pragma once

#include "barcode/DataMatrix.h"

class CUccEanData;

// GS1 Data Matrix: a Data Matrix whose data begin with FNC1, often from a GS1
// data variable. The printer's field cannot take GS1 data, so the element
// prints as a picture of its own symbol.
class CGS1DMatrix : public CDataMatrix {
    QV_DECLARE_SERIAL(CGS1DMatrix)
public:
    CGS1DMatrix();
    CGS1DMatrix(const CGS1DMatrix&) = default;
    CGS1DMatrix& operator=(const CGS1DMatrix&) = default;

    CElement* Clone() const override { return new CGS1DMatrix(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 30; }
    void SetDataSource(int sourceKind, const QString& sourceName) override;
    void LeavePrintMode() override;
    // FNC1 as "~1" in the data itself, once in front.
    bool ValidateAndFormat() override;
    // The symbol at 1 bit a dot, turned as the element; empty without data
    // or with the placeholder.
    void RenderPrintBitmap(CBitmap& bitmap) override;
    // The AIs of the data as the encoder reads them.
    bool OwnGs1ElementString(QString* elementString, bool* parentheses) const override;

protected:
    bool IsGs1() const override { return true; }
};

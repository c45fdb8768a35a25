#pragma once

#include <array>

#include "barcode/Barcode.h"

class CUccEanData;

// GS1 DataBar in six variants. The printer has no field for it, so the
// element prints as a picture of its symbol with the text below.
class CGS1DataBar : public CBarcode {
    QV_DECLARE_SERIAL(CGS1DataBar)
public:
    enum Variant { kOmni = 1, kStacked, kStackedOmni, kTruncated, kLimited, kExpanded };
    // The longest encoded text handed to the encoder; longer data are refused.
    static constexpr int kMaxData = 2436;

    CGS1DataBar();
    CGS1DataBar(const CGS1DataBar& other);
    CGS1DataBar& operator=(const CGS1DataBar& other);

    CElement* Clone() const override { return new CGS1DataBar(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 31; }
    bool HasHandle(int) const override { return false; }
    void SetDataSource(int sourceKind, const QString& sourceName) override;
    void LeavePrintMode() override;
    void Build() override;
    void RenderInvalidData() override;
    void LayoutHumanReadable() override;
    bool ValidateAndFormat() override;
    // The symbol with its text below, at 1 bit a dot, turned as the element
    // (and a quarter more on turned labels); empty without data or with the
    // placeholder.
    void RenderPrintBitmap(CBitmap& bitmap) override;
    // Expanded: the AIs of the data as the encoder reads them. The other
    // variants: the GTIN of AI 01 that the symbol encodes from the digits
    // after the data's "01".
    bool OwnGs1ElementString(QString* elementString, bool* parentheses) const override;

    // The variant dialog's index from 0: the variant is index + 1; the
    // stacked kinds (indexes 2 and 3) show no text.
    void SetDataBarType(int index);
    int GetVariant() const { return m_params[0]; }
    // The module width in printer dots of the X dimension (at least one).
    int GetModuleDots() const;
    bool IsValid() const { return m_valid; }

    // Encoder words: variant, module dots, -, -, factor x module dots,
    // segments per row, 1, 0.
    std::array<qint32, 8> m_params{1, 0, 0, 0, 0, 22, 1, 0};
    float m_xDimension = 0.015f;
    qint32 m_factor = 1;

private:
    // The data as the encoder takes it: "%%" a "%", "%1" the FNC1 "#".
    static QString EncoderText(const QString& data);

    bool m_valid = false;
};

#pragma once

#include <array>

#include "barcode/Barcode.h"
#include "platform/SymbolEncoders.h"

// PDF417. The printer has a field of its own for it, written from the
// encoder words below; the designer draws the same symbol from the encoder.
class CPDF417 : public CBarcode {
    QV_DECLARE_SERIAL(CPDF417)
public:
    CPDF417();
    CPDF417(const CPDF417&) = default;
    CPDF417& operator=(const CPDF417&) = default;

    CElement* Clone() const override { return new CPDF417(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 24; }
    bool HasHandle(int) const override { return false; }
    void RenderForPrinter(CView* view) override;
    void Build() override;
    void RenderInvalidData() override;
    bool GetPrintFieldParams(PrintFieldParams& params) const override;

    // What the printer's field needs.
    int GetMode() const { return m_params[0]; }
    int GetRows() const { return m_params[2]; }
    int GetColumns() const { return m_params[3]; }
    int GetSecurityLevel() const { return m_params[5]; }
    // Module width in 1e-5 inch.
    int GetModuleWidth() const { return m_params[7]; }
    // Rows of one module height each.
    int GetRowHeight() const { return m_rowHeight; }
    // The module width in printer dots (at least one) and a row's height in dots.
    int GetModuleDots() const;
    int GetRowHeightDots() const { return GetModuleDots() * m_rowHeight; }
    // The symbol's size in modules from the last good build.
    int GetSymbolWidth() const { return m_symbolWidth; }
    int GetSymbolRows() const { return m_symbolRows; }

    void SetMode(int mode) { m_params[0] = mode == 2 ? 2 : 1; }
    void SetRows(int rows) { m_params[2] = rows; }
    void SetColumns(int columns) { m_params[3] = columns; }
    void SetSecurityLevel(int level) { m_params[5] = level; }
    void SetModuleWidth(int hundredThousandths) { m_params[7] = hundredThousandths; }
    void SetRowHeight(int modules) { m_rowHeight = modules; }

    // Encoder words 1 to 8 (the two the program never sets start at 0).
    std::array<qint32, 8> m_params{1, 0, 0, 1, 1, 3, 0, 0};
    qint32 m_rowHeight = 3;
    qint32 m_spare1 = 0;
    qint32 m_spare2 = 0;

private:
    CPdf417Encoder m_encoder;
    int m_symbolWidth = 0;
    int m_symbolRows = 0;
};

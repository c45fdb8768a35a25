#pragma once

#include <memory>

#include "barcode/Barcode.h"
#include "platform/SymbolEncoders.h"

// QR Code. Each element owns its encoder object, set up as the element's
// settings are; the printer gets the symbol as a picture.
class CQRCode : public CBarcode {
    QV_DECLARE_SERIAL(CQRCode)
public:
    CQRCode();
    CQRCode(const CQRCode& other);
    CQRCode& operator=(const CQRCode& other);
    ~CQRCode() override;

    CElement* Clone() const override { return new CQRCode(*this); }
    void Serialize(CArchive& ar) override;
    int GetSymbologyRow() const override { return 32; }
    bool HasHandle(int) const override { return false; }
    void RenderForPrinter(CView* view) override;
    void ApplyProperties() override;
    void Build() override;
    void RenderInvalidData() override;
    // The symbol at 1 bit a dot, turned as the element; empty without data
    // or with the placeholder.
    void RenderPrintBitmap(CBitmap& bitmap) override;

    // The data's escapes ("%%", "%D" and three decimal digits, "%H" and two
    // hexadecimal ones) in the encoder's escape syntax, backslashes doubled.
    static QString TranslateEscapes(const QString& data);

    // Module width in mils, mask (-1 automatic) and error-correction level
    // (0 to 3: L, M, Q, H).
    float GetModuleWidth() const { return m_moduleWidth; }
    int GetMask() const { return m_mask; }
    int GetLevel() const { return m_level; }
    void SetModuleWidth(float mils) { m_moduleWidth = float(SnapToDots(mils)); }
    void SetMask(int mask) { m_mask = mask; }
    void SetLevel(int level) { m_level = level; }
    const CQrEncoder& GetEncoder() const { return *m_encoder; }

    float m_moduleWidth = 15.0f;
    qint32 m_mask = -1;
    qint32 m_level = 0;

private:
    void ConfigureEncoder();
    void HandSettings();

    std::unique_ptr<CQrEncoder> m_encoder;
};

#pragma once

#include <QByteArray>

#include "barcode/Barcode.h"

// Characters of the encoded text that stand for the Code 128 characters
// without a character of their own ("%D129" to "%D136" give them too).
enum Code128Special : char16_t {
    kCode128CodeA = 0x81,
    kCode128CodeB = 0x82,
    kCode128CodeC = 0x83,
    kCode128Shift = 0x84,
    kCode128Fnc1 = 0x85,
    kCode128Fnc2 = 0x86,
    kCode128Fnc3 = 0x87,
    kCode128Fnc4 = 0x88,
};

// The one Code 128 encoder of the family: escapes, subsets A, B and C, the
// modulo-103 check character and the module pattern. The members differ only
// in their row, sample data and start subset.
class CCode128 : public CBarcode {
    QV_DECLARE_SERIAL(CCode128)
public:
    CCode128() = default;
    CCode128(const CCode128&) = default;

    CElement* Clone() const override { return new CCode128(*this); }
    void Serialize(CArchive& ar) override;
    bool ValidateAndFormat() override;
    void EncodePattern() override;
    // EAN-128 and GS1-128: the element string of the data as translated for
    // the symbol.
    bool OwnGs1ElementString(QString* elementString, bool* parentheses) const override;

    // One byte per symbol value (0-105) in symbol order: start, data with
    // every switch, shift and function character, check. Empty when the data
    // cannot be encoded.
    QByteArray m_codewords;

protected:
    enum Subset { kSubsetA = 1, kSubsetB = 2, kSubsetC = 3 };

    // Inserts switches and shifts into the encoded text; returns the start subset.
    int SelectSubsets();
    // Consecutive digits of the encoded text from pos.
    int CountDigits(int pos) const;
    // 1 when a control character comes before any of 96-127 from pos, 2 when
    // one of 96-127 comes first, 0 when neither occurs.
    int LookAheadSet(int pos) const;
};

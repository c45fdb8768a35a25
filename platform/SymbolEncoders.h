#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// The two-dimensional symbols (PDF417, Data Matrix, GS1 DataBar, QR Code),
// encoded by libzint in memory. Each adapter takes its data as the
// single-byte (Windows-1252) bytes that the label file and the printer carry
// and answers module grids: rows of (width + 7) / 8 bytes, the leftmost module
// in the most significant bit, a set bit for a dark module. An allocation
// that fails inside the encoder is thrown as std::bad_alloc.

struct zint_symbol;

// One encoded symbol as modules, with each row's height in modules.
struct SymbolGrid {
    int width = 0;
    int rows = 0;
    QByteArray bits;
    std::vector<int> rowHeights;

    int BytesPerRow() const { return (width + 7) / 8; }
    bool Module(int row, int column) const
    {
        return (quint8(bits[row * BytesPerRow() + column / 8]) >> (7 - column % 8)) & 1;
    }
};

// A GS1 element string as libzint's GS1 mode takes it: every AI in square
// brackets. The reader takes AIs in parentheses (a string that begins with
// one), or AIs in a row with FNC1 written "%1", "~1" or "#" after each field
// of variable length (the fields whose length GS1 predefines by their first
// two digits need none), where a "(" is data. Empty when the string holds no
// AI it can read. Without percentFnc1 a "%1" is data: the symbols whose
// escapes are decoded already mark FNC1 otherwise.
QByteArray Gs1BracketedAIs(const QByteArray& elementString, bool percentFnc1 = true);
// The AIs of a GS1 element string, read as Gs1BracketedAIs reads it, with
// their fields, in order, as far as the string reads as AIs: a field of
// predefined length is taken whole whatever it holds. complete tells whether
// all of it did.
struct Gs1AiField {
    QByteArray ai;
    QByteArray value;
};
// openAi: the AI the string ends with when nothing follows its digits (the
// prefix "00" opens an SSCC whose field comes after it); empty otherwise.
std::vector<Gs1AiField> SplitGs1AIs(
    const QByteArray& elementString, bool percentFnc1, bool* complete = nullptr, QByteArray* openAi = nullptr);

// PDF417 and compact PDF417 from the eight encoder words: mode (1 or 2 =
// compact), -, rows (0 = automatic), data columns, -, security level 0 to 8,
// -, module width.
class CPdf417Encoder {
public:
    // Non-zero on success: the symbol's width in modules and its rows.
    int GetSymbolSize(const qint32* params, const QByteArray& data, int* width, int* rows);
    // Non-zero on success: rows x ((width + 7) / 8) bytes into the buffer.
    int MakeSymbolBits(const qint32* params, const QByteArray& data, unsigned char* buffer);
    bool Encode(const qint32* params, const QByteArray& data, SymbolGrid* grid);

private:
    QByteArray m_key;
    SymbolGrid m_grid;
    bool m_ok = false;
};

// Data Matrix from the four encoder words: error-correction kind (26 = ECC 200
// through libzint; 0, 3, 6, 8 and 12 = ECC 000 to 140 through
// CDataMatrixEccEncoder), format (for ECC 000 to 140 only), rows, columns.
// Rows and columns 0 ask for the smallest square that holds the data; data
// that the size asked for cannot hold are refused. gs1 encodes a GS1 element
// string (FNC1 first), at ECC 200 only.
class CDataMatrixEncoder {
public:
    static constexpr int kEcc200 = 26;
    static bool IsSupportedKind(int kind);
    int DM_GetSymbolSize(const qint32* params, const QByteArray& data, int* columns, int* rows, bool gs1 = false);
    int DM_MakeSymbolBits(const qint32* params, const QByteArray& data, unsigned char* buffer, bool gs1 = false);
    bool Encode(const qint32* params, const QByteArray& data, bool gs1, SymbolGrid* grid);

private:
    QByteArray m_key;
    SymbolGrid m_grid;
    bool m_ok = false;
};

// GS1 DataBar. Variants: 1 omnidirectional, 2 stacked, 3 stacked
// omnidirectional, 4 truncated, 5 limited, 6 expanded (stacked when fewer than
// 22 segments a row). Variants 1 to 5 take the 13 digits of a GTIN (the check
// digit is added); variant 6 a GS1 element string with "#" as FNC1.
class CDataBarEncoder {
public:
    static bool Encode(int variant, int segmentsPerRow, const QByteArray& data, SymbolGrid* grid);
    // The text read from the symbol (for variants 1 to 5: "01", the 13 digits
    // and their check digit).
    static QString CheckDigitGtin(const QString& thirteenDigits);
};

// QR Code: an encoder object set up the way the element sets it, then asked
// for its size in dots and drawn. The text may carry escapes: "\\" for a
// backslash, a backslash and three decimal digits for that code, "\x" and two
// hexadecimal digits for that code.
class CQrEncoder {
public:
    void SetDpi(double x, double y)
    {
        m_dpiX = x;
        m_dpiY = y;
    }
    void SetTranslateEsc(bool on) { m_translateEsc = on; }
    void SetModWidthN(int micrometres) { m_moduleMicrometres = micrometres; }
    void SetMask(int mask) { m_mask = mask; }
    void SetECLevel(int level) { m_level = level; }
    void SetText(const QByteArray& text) { m_text = text; }
    int GetDpi() const { return int(m_dpiX); }
    int GetModWidthN() const { return m_moduleMicrometres; }
    int GetMask() const { return m_mask; }
    int GetECLevel() const { return m_level; }
    const QByteArray& GetText() const { return m_text; }

    // Encodes the text; false when the encoder refuses it.
    bool Create();
    // 0 on success: the symbol's size in dots at the set resolution.
    int GetBarcodeSize(double* width, double* height) const;
    // Dots per module at the set resolution, at least 1.
    int ModuleDots() const;
    const SymbolGrid& Grid() const { return m_grid; }

    // The library's escapes read back into bytes.
    static QByteArray ResolveEscapes(const QByteArray& text);

private:
    double m_dpiX = 0, m_dpiY = 0;
    bool m_translateEsc = false;
    int m_moduleMicrometres = 0;
    int m_mask = -1;
    int m_level = 0;
    QByteArray m_text;
    SymbolGrid m_grid;
    bool m_created = false;
};

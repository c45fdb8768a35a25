#include "platform/SymbolEncoders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/DataMatrixEcc.h"
#include "platform/ZintLibrary.h"

namespace {

// A symbol frees itself through the table that made it.
struct ZintDeleter {
    const ZintFunctions* zint = nullptr;
    void operator()(zint_symbol* s) const { zint->ZBarcode_Delete(s); }
};
using ZintPtr = std::unique_ptr<zint_symbol, ZintDeleter>;

// A new symbol of that kind; null without the library, which then encodes
// nothing, as for data the encoder refuses.
ZintPtr NewSymbol(int symbology)
{
    const ZintFunctions* zint = ZintLibrary().Functions();
    if (!zint)
        return ZintPtr();
    ZintPtr s(zint->ZBarcode_Create(), ZintDeleter { zint });
    if (!s)
        throw std::bad_alloc();
    s->symbology = symbology;
    s->show_hrt = 0;
    return s;
}

// Each byte with its bits in the opposite order.
constexpr std::array<quint8, 256> kReversedBits = [] {
    std::array<quint8, 256> table {};
    for (int i = 0; i < 256; ++i)
        for (int bit = 0; bit < 8; ++bit)
            if (i & (1 << bit))
                table[size_t(i)] |= quint8(0x80 >> bit);
    return table;
}();

// Encodes and copies the modules out; false when the encoder refuses or there
// is no symbol.
bool EncodeInto(const ZintPtr& symbol, const QByteArray& data, SymbolGrid* grid)
{
    *grid = SymbolGrid();
    if (!symbol || data.isEmpty())
        return false;
    zint_symbol* s = symbol.get();
    const int rc = symbol.get_deleter().zint->ZBarcode_Encode(
        s, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    if (rc == ZINT_ERROR_MEMORY)
        throw std::bad_alloc();
    if (rc >= ZINT_ERROR || s->width <= 0 || s->rows <= 0)
        return false;
    grid->width = s->width;
    grid->rows = s->rows;
    grid->bits = QByteArray(grid->rows * grid->BytesPerRow(), Qt::Uninitialized);
    grid->rowHeights.resize(size_t(s->rows));
    // Rows of no height of their own share what the symbol's height leaves.
    float fixed = 0;
    int open = 0;
    for (int r = 0; r < s->rows; ++r) {
        fixed += s->row_height[r];
        open += s->row_height[r] <= 0;
    }
    const float share = open > 0 ? std::max(1.0f, (s->height - fixed) / open) : 1.0f;
    const int bytesPerRow = grid->BytesPerRow();
    // Modules past the width stay light, whatever the encoder left beyond it.
    const quint8 lastByteMask = quint8(0xFF << ((8 - grid->width % 8) % 8));
    char* to = grid->bits.data();
    for (int r = 0; r < s->rows; ++r) {
        const float h = s->row_height[r] > 0 ? s->row_height[r] : share;
        grid->rowHeights[size_t(r)] = std::max(1, int(std::lround(h)));
        // Whole bytes at a time: libzint keeps the leftmost module in a
        // byte's lowest bit, our rows in its highest.
        const unsigned char* from = s->encoded_data[r];
        for (int b = 0; b < bytesPerRow; ++b)
            to[b] = char(kReversedBits[from[b]]);
        to[bytesPerRow - 1] = char(quint8(to[bytesPerRow - 1]) & lastByteMask);
        to += bytesPerRow;
    }
    return true;
}

QByteArray Key(const qint32* params, int count, const QByteArray& data, bool flag)
{
    QByteArray key(reinterpret_cast<const char*>(params), count * int(sizeof(qint32)));
    key += flag ? '1' : '0';
    key += data;
    return key;
}

// Whether the key is the one of these words, flag and data: compared in
// place, so that asking again for the symbol just made costs no key.
bool IsKey(const QByteArray& key, const qint32* params, int count, const QByteArray& data, bool flag)
{
    const qsizetype words = count * qsizetype(sizeof(qint32));
    return key.size() == words + 1 + data.size() && std::memcmp(key.constData(), params, size_t(words)) == 0
        && key[words] == (flag ? '1' : '0')
        && std::memcmp(key.constData() + words + 1, data.constData(), size_t(data.size())) == 0;
}

// The data length, AI included, of the AIs whose length GS1 predefines,
// by the AI's first two digits; 0 for variable length.
int PredefinedLength(int prefix)
{
    switch (prefix) {
    case 0:
        return 20;
    case 1:
    case 2:
    case 3:
        return 16;
    case 4:
        return 18;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
        return 8;
    case 20:
        return 4;
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
        return 10;
    case 41:
        return 16;
    default:
        return 0;
    }
}

// How many digits the AI has, by its first two.
int AiDigits(int prefix)
{
    if (prefix >= 23 && prefix <= 29)
        return 3;
    if ((prefix >= 31 && prefix <= 36) || prefix == 39 || prefix == 43 || prefix == 70 || prefix == 72 ||
        (prefix >= 80 && prefix <= 82))
        return 4;
    if (prefix == 40 || prefix == 41 || prefix == 42 || prefix == 71 || prefix == 25)
        return 3;
    return 2;
}

bool IsFnc1At(const QByteArray& s, int i, int* skip, bool percentFnc1)
{
    if (s[i] == '#') {
        *skip = 1;
        return true;
    }
    if ((s[i] == '~' || (percentFnc1 && s[i] == '%')) && i + 1 < s.size() && s[i + 1] == '1') {
        *skip = 2;
        return true;
    }
    if (s[i] == '\x1d') {
        *skip = 1;
        return true;
    }
    return false;
}

// The fields of AIs written in parentheses, as far as they read.
std::vector<Gs1AiField> FromParentheses(const QByteArray& s, bool percentFnc1, bool& complete)
{
    std::vector<Gs1AiField> fields;
    complete = false;
    int i = 0;
    while (i < s.size()) {
        int skip = 0;
        if (IsFnc1At(s, i, &skip, percentFnc1)) {
            i += skip;
            continue;
        }
        if (s[i] != '(')
            return fields;
        const int close = s.indexOf(')', i);
        if (close < 0)
            return fields;
        const QByteArray ai = s.mid(i + 1, close - i - 1);
        if (ai.size() < 2 || ai.size() > 4)
            return fields;
        for (char c : ai)
            if (c < '0' || c > '9')
                return fields;
        int end = close + 1;
        while (end < s.size() && s[end] != '(') {
            int k = 0;
            if (IsFnc1At(s, end, &k, percentFnc1))
                break;
            ++end;
        }
        const QByteArray value = s.mid(close + 1, end - close - 1);
        if (value.isEmpty())
            return fields;
        fields.push_back({ ai, value });
        i = end;
    }
    complete = true;
    return fields;
}

} // namespace

std::vector<Gs1AiField> SplitGs1AIs(
    const QByteArray& elementString, bool percentFnc1, bool* complete, QByteArray* openAi)
{
    bool whole = false;
    if (!complete)
        complete = &whole;
    *complete = false;
    if (openAi)
        openAi->clear();
    QByteArray s = elementString;
    int skip = 0;
    while (!s.isEmpty() && IsFnc1At(s, 0, &skip, percentFnc1))
        s.remove(0, skip);
    // AIs in parentheses mark themselves from the first on; a "(" further
    // on is data of a field (GS1's character set holds it).
    if (s.startsWith('('))
        return FromParentheses(s, percentFnc1, *complete);
    std::vector<Gs1AiField> fields;
    int i = 0;
    while (i < s.size()) {
        if (IsFnc1At(s, i, &skip, percentFnc1)) {
            i += skip;
            continue;
        }
        if (i + 2 > s.size() || s[i] < '0' || s[i] > '9' || s[i + 1] < '0' || s[i + 1] > '9')
            return fields;
        const int prefix = (s[i] - '0') * 10 + (s[i + 1] - '0');
        const int aiLength = AiDigits(prefix);
        if (i + aiLength > s.size())
            return fields;
        const QByteArray ai = s.mid(i, aiLength);
        for (char c : ai)
            if (c < '0' || c > '9')
                return fields;
        int end = 0;
        if (const int fixed = PredefinedLength(prefix)) {
            end = std::min(int(s.size()), i + fixed);
        } else {
            end = i + aiLength;
            int k = 0;
            while (end < s.size() && !IsFnc1At(s, end, &k, percentFnc1))
                ++end;
        }
        const QByteArray value = s.mid(i + aiLength, end - i - aiLength);
        if (value.isEmpty()) {
            if (openAi && i + aiLength == s.size())
                *openAi = ai;
            return fields;
        }
        fields.push_back({ ai, value });
        i = end;
    }
    *complete = true;
    return fields;
}

QByteArray Gs1BracketedAIs(const QByteArray& elementString, bool percentFnc1)
{
    bool complete = false;
    QByteArray out;
    for (const Gs1AiField& field : SplitGs1AIs(elementString, percentFnc1, &complete))
        out += '[' + field.ai + ']' + field.value;
    return complete ? out : QByteArray();
}

// --- PDF417 ---

bool CPdf417Encoder::Encode(const qint32* p, const QByteArray& data, SymbolGrid* grid)
{
    if (!m_ok || !IsKey(m_key, p, 8, data, false)) {
        ZintPtr s = NewSymbol(p[0] == 2 ? BARCODE_PDF417COMP : BARCODE_PDF417);
        if (s) {
            s->option_1 = (p[5] >= 0 && p[5] <= 8) ? p[5] : -1;
            s->option_2 = (p[3] >= 1 && p[3] <= 30) ? p[3] : 0;
            // The encoder needs at least three rows; fewer asked for is automatic.
            s->option_3 = (p[2] >= 3 && p[2] <= 90) ? p[2] : 0;
        }
        m_key.clear();
        m_ok = EncodeInto(s, data, &m_grid);
        m_key = Key(p, 8, data, false);
    }
    if (m_ok && grid)
        *grid = m_grid;
    return m_ok;
}

int CPdf417Encoder::GetSymbolSize(const qint32* params, const QByteArray& data, int* width, int* rows)
{
    if (!Encode(params, data, nullptr))
        return 0;
    *width = m_grid.width;
    *rows = m_grid.rows;
    return 1;
}

int CPdf417Encoder::MakeSymbolBits(const qint32* params, const QByteArray& data, unsigned char* buffer)
{
    if (!Encode(params, data, nullptr))
        return 0;
    std::memcpy(buffer, m_grid.bits.constData(), size_t(m_grid.bits.size()));
    return 1;
}

// --- Data Matrix ---

namespace {

// The encoder's size numbers for ECC 200 rows x columns; 0 when the size is
// not one of the standard's.
int DataMatrixSizeIndex(int rows, int columns)
{
    static const int kSquare[] = {10, 12, 14, 16, 18, 20, 22, 24, 26, 32, 36, 40,
                                  44, 48, 52, 64, 72, 80, 88, 96, 104, 120, 132, 144};
    for (int i = 0; i < 24; ++i)
        if (rows == kSquare[i] && columns == kSquare[i])
            return i + 1;
    static const int kRect[][2] = {{8, 18}, {8, 32}, {12, 26}, {12, 36}, {16, 36}, {16, 48}};
    for (int i = 0; i < 6; ++i)
        if (rows == kRect[i][0] && columns == kRect[i][1])
            return 25 + i;
    return 0;
}

} // namespace

bool CDataMatrixEncoder::IsSupportedKind(int kind)
{
    return kind == kEcc200 || CDataMatrixEccEncoder::IsKind(kind);
}

bool CDataMatrixEncoder::Encode(const qint32* p, const QByteArray& data, bool gs1, SymbolGrid* grid)
{
    if (!m_ok || !IsKey(m_key, p, 4, data, gs1)) {
        m_key.clear();
        m_ok = false;
        if (CDataMatrixEccEncoder::IsKind(p[0])) {
            // The older levels know no FNC1, so GS1 data need ECC 200.
            m_ok = !gs1 && CDataMatrixEccEncoder::Encode(p[0], p[1], p[2], p[3], data, &m_grid);
        } else if (p[0] == kEcc200) {
            QByteArray input = data;
            if (ZintPtr s = NewSymbol(BARCODE_DATAMATRIX)) {
                const int size = DataMatrixSizeIndex(p[2], p[3]);
                s->option_2 = size;
                // Automatic size: the smallest square, as the printer chooses.
                s->option_3 = size == 0 ? DM_SQUARE : 0;
                if (gs1) {
                    s->input_mode = GS1_MODE | GS1NOCHECK_MODE;
                    // The escapes are decoded: a "%1" left is data ("~1" is FNC1).
                    input = Gs1BracketedAIs(data, false);
                }
                m_ok = EncodeInto(s, input, &m_grid);
            }
        }
        m_key = Key(p, 4, data, gs1);
    }
    if (m_ok && grid)
        *grid = m_grid;
    return m_ok;
}

int CDataMatrixEncoder::DM_GetSymbolSize(const qint32* params, const QByteArray& data, int* columns, int* rows,
                                         bool gs1)
{
    if (!Encode(params, data, gs1, nullptr))
        return 0;
    *columns = m_grid.width;
    *rows = m_grid.rows;
    return 1;
}

int CDataMatrixEncoder::DM_MakeSymbolBits(const qint32* params, const QByteArray& data, unsigned char* buffer,
                                          bool gs1)
{
    if (!Encode(params, data, gs1, nullptr))
        return 0;
    std::memcpy(buffer, m_grid.bits.constData(), size_t(m_grid.bits.size()));
    return 1;
}

// --- GS1 DataBar ---

bool CDataBarEncoder::Encode(int variant, int segmentsPerRow, const QByteArray& data, SymbolGrid* grid)
{
    int symbology = 0;
    float height = 0;
    int columns = 0;
    switch (variant) {
    case 1:
        symbology = BARCODE_DBAR_OMN;
        break;
    case 2:
        symbology = BARCODE_DBAR_STK;
        break;
    case 3:
        symbology = BARCODE_DBAR_OMNSTK;
        break;
    case 4:
        // Truncated: the omnidirectional symbol at its reduced height.
        symbology = BARCODE_DBAR_OMN;
        height = 13;
        break;
    case 5:
        symbology = BARCODE_DBAR_LTD;
        break;
    case 6:
        columns = std::clamp(segmentsPerRow / 2, 1, 11);
        symbology = columns >= 11 ? BARCODE_DBAR_EXP : BARCODE_DBAR_EXPSTK;
        break;
    default:
        return false;
    }
    ZintPtr s = NewSymbol(symbology);
    QByteArray input = data;
    if (s && height > 0)
        s->height = height;
    if (s && variant == 6) {
        if (columns < 11)
            s->option_2 = columns;
        s->input_mode = GS1_MODE | GS1NOCHECK_MODE;
        // The escapes are decoded: a "%1" left is data ("#" is FNC1).
        input = Gs1BracketedAIs(data, false);
    }
    return EncodeInto(s, input, grid);
}

QString CDataBarEncoder::CheckDigitGtin(const QString& digits)
{
    int sum = 0;
    for (int i = 0; i < digits.size(); ++i) {
        const int d = digits[i].digitValue();
        // Weights 3 and 1 from the right, the check digit's place excluded.
        sum += d * (((digits.size() - i) % 2) ? 3 : 1);
    }
    return digits + QString::number((10 - sum % 10) % 10);
}

// --- QR Code ---

bool CQrEncoder::Create()
{
    m_created = false;
    ZintPtr s = NewSymbol(BARCODE_QRCODE);
    if (s) {
        s->option_1 = std::clamp(m_level, 0, 3) + 1;
        if (m_mask >= 0 && m_mask <= 7)
            s->option_3 = (m_mask + 1) << 8;
    }
    const QByteArray data = m_translateEsc ? ResolveEscapes(m_text) : m_text;
    m_created = EncodeInto(s, data, &m_grid);
    return m_created;
}

int CQrEncoder::ModuleDots() const
{
    return std::max(1, int(m_moduleMicrometres * m_dpiX / 25400.0 + 0.5));
}

int CQrEncoder::GetBarcodeSize(double* width, double* height) const
{
    if (!m_created)
        return 1;
    *width = double(m_grid.width) * ModuleDots();
    *height = double(m_grid.rows) * ModuleDots();
    return 0;
}

QByteArray CQrEncoder::ResolveEscapes(const QByteArray& text)
{
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto isHex = [&](char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    QByteArray out;
    out.reserve(text.size());
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '\\' || i + 1 >= n) {
            out += c;
            continue;
        }
        const char k = text[i + 1];
        if (k == '\\') {
            out += '\\';
            ++i;
        } else if (i + 3 < n && isDigit(k) && isDigit(text[i + 2]) && isDigit(text[i + 3])) {
            out += char(text.mid(i + 1, 3).toInt() % 256);
            i += 3;
        } else if (k == 'x' && i + 3 < n && isHex(text[i + 2]) && isHex(text[i + 3])) {
            out += char(text.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
        } else {
            out += c;
        }
    }
    return out;
}

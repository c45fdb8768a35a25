#include "barcode/Code128.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CCode128, CBarcode)

namespace {

// Bar and space widths in modules of symbol values 0-105 (ISO/IEC 15417),
// bar first; the stop character last.
constexpr char kCode128Widths[107][8] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", // 0
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", // 10
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", // 20
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313", // 30
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331", // 40
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111", // 50
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214", // 60
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", // 70
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141", // 80
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141", // 90
    "114131", "311141", "411131", "211412", "211214", "211232",                                         // 100
    "2331112",                                                                                           // stop
};
constexpr int kStop = 106;

constexpr int kValueShift = 98;
constexpr int kValueCodeC = 99;
constexpr int kValueCodeB = 100; // FNC4 in subset B
constexpr int kValueCodeA = 101; // FNC4 in subset A
constexpr int kValueFnc1 = 102;
constexpr int kValueFnc2 = 97;
constexpr int kValueFnc3 = 96;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsControl(char16_t c) { return c < 32; }
bool IsLowerRange(char16_t c) { return c >= 96 && c <= 127; }

// The value of a data or function character in subset A or B; -1 when that
// subset cannot encode it (switches and shifts included).
int ValueInAOrB(bool a, char16_t c)
{
    if (a && c < 32)
        return c + 64;
    if (c >= 32 && c <= (a ? 95 : 127))
        return c - 32;
    switch (c) {
    case kCode128Fnc1:
        return kValueFnc1;
    case kCode128Fnc2:
        return kValueFnc2;
    case kCode128Fnc3:
        return kValueFnc3;
    case kCode128Fnc4:
        return a ? kValueCodeA : kValueCodeB;
    default:
        return -1;
    }
}

} // namespace

void CCode128::Serialize(CArchive& ar) { CBarcode::Serialize(ar); }

int CCode128::CountDigits(int pos) const
{
    int n = 0;
    while (pos + n < m_encoded.size() && IsDigit(m_encoded[pos + n].unicode()))
        ++n;
    return n;
}

int CCode128::LookAheadSet(int pos) const
{
    for (int i = pos; i < m_encoded.size(); ++i) {
        const char16_t c = m_encoded[i].unicode();
        if (IsControl(c))
            return kSubsetA;
        if (IsLowerRange(c))
            return kSubsetB;
    }
    return 0;
}

int CCode128::SelectSubsets()
{
    const QString& t = m_encoded;
    const int n = int(t.size());
    int set = kSubsetB;
    if (CountDigits(0) >= 4 || (n > 0 && t[0].unicode() == kCode128Fnc1 && CountDigits(1) >= 4))
        set = kSubsetC;
    else if (LookAheadSet(0) == kSubsetA)
        set = kSubsetA;
    const int start = set;

    QString out;
    // Every switch or shift stands before a character of the text.
    out.reserve(2 * n);
    int pos = 0;
    while (pos < n) {
        const char16_t c = t[pos].unicode();
        if (set == kSubsetC) {
            if (IsDigit(c) && pos + 1 < n && IsDigit(t[pos + 1].unicode())) {
                out.append(t.constData() + pos, 2);
                pos += 2;
            } else if (c == kCode128Fnc1) {
                out += t[pos++];
            } else {
                set = LookAheadSet(pos) == kSubsetA ? kSubsetA : kSubsetB;
                out += QChar(set == kSubsetA ? kCode128CodeA : kCode128CodeB);
            }
            continue;
        }
        const int digits = CountDigits(pos);
        if (digits >= 4) {
            // An odd run leaves its first digit in A or B, so the pairs stay whole.
            if (digits % 2 != 0)
                out += t[pos++];
            out += QChar(kCode128CodeC);
            set = kSubsetC;
            continue;
        }
        const bool hasNext = pos + 1 < n;
        const char16_t next = hasNext ? t[pos + 1].unicode() : 0;
        if (set == kSubsetB && IsControl(c)) {
            if (hasNext && IsLowerRange(next)) {
                out += QChar(kCode128Shift);
                out += t[pos++];
            } else {
                out += QChar(kCode128CodeA);
                set = kSubsetA;
            }
        } else if (set == kSubsetA && IsLowerRange(c)) {
            if (hasNext && IsControl(next)) {
                out += QChar(kCode128Shift);
                out += t[pos++];
            } else {
                out += QChar(kCode128CodeB);
                set = kSubsetB;
            }
        } else {
            out += t[pos++];
        }
    }
    m_encoded.swap(out);
    return start;
}

bool CCode128::ValidateAndFormat()
{
    m_codewords.clear();
    m_encoded.clear();
    m_dataPart.clear();
    m_checkChars.clear();
    m_humanReadable.clear();
    if (m_data.isEmpty())
        return false;

    // One pass from left to right, as the printer reads the data: "%%" is a
    // "%" of the data and a byte made by "%D" or "%H" is data too; neither is
    // read again as the start of another escape. "%1" to "%4" are the
    // function characters; "%A", "%B", "%C" and "%S" the switches and shift,
    // except where the row reads them as text.
    const int row = GetSymbologyRow();
    const bool literalSwitches = row == kSymCode128Auto || row == kSymEan128;
    const QString& data = m_data;
    const int n = int(data.size());
    auto isHex = [](QChar c) {
        const QChar l = c.toLower();
        return c.isDigit() || (l >= QLatin1Char('a') && l <= QLatin1Char('f'));
    };
    // Escapes only shorten the text: one buffer holds it, written in place.
    QString encoded(n, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(encoded.data());
    char16_t* out = begin;
    auto put = [&out](QChar ch) { *out++ = ch.unicode(); };
    for (int i = 0; i < n; ++i) {
        const QChar c = data[i];
        if (c != QLatin1Char('%') || i + 1 == n) {
            put(c);
            continue;
        }
        const QChar k = data[i + 1];
        if ((k == QLatin1Char('D') || k == QLatin1Char('d')) && i + 4 < n && data[i + 2].isDigit()
            && data[i + 3].isDigit() && data[i + 4].isDigit()) {
            put(QChar(data.mid(i + 2, 3).toInt() % 256));
            i += 4;
            continue;
        }
        if ((k == QLatin1Char('H') || k == QLatin1Char('h')) && i + 3 < n && isHex(data[i + 2])
            && isHex(data[i + 3])) {
            put(QChar(data.mid(i + 2, 2).toInt(nullptr, 16)));
            i += 3;
            continue;
        }
        char16_t special = 0;
        switch (k.unicode()) {
        case u'%':
            special = u'%';
            break;
        case u'1':
        case u'2':
        case u'3':
        case u'4':
            special = char16_t(kCode128Fnc1 + (k.unicode() - u'1'));
            break;
        case u'A':
        case u'a':
            special = literalSwitches ? 0 : kCode128CodeA;
            break;
        case u'B':
        case u'b':
            special = literalSwitches ? 0 : kCode128CodeB;
            break;
        case u'C':
        case u'c':
            special = literalSwitches ? 0 : kCode128CodeC;
            break;
        case u'S':
        case u's':
            special = literalSwitches ? 0 : kCode128Shift;
            break;
        default:
            break;
        }
        if (special) {
            put(QChar(special));
            ++i;
        } else {
            // The "%" stands for itself; the next character is read as usual.
            put(c);
        }
    }
    encoded.truncate(out - begin);
    m_encoded.swap(encoded);
    m_dataPart = m_encoded;

    int set = 0;
    switch (row) {
    case kSymCode128A:
    case kSymEan128A:
        set = kSubsetA;
        break;
    case kSymCode128B:
    case kSymEan128B:
        set = kSubsetB;
        break;
    case kSymCode128C:
    case kSymEan128C:
        set = kSubsetC;
        break;
    case kSymCode128Auto:
    case kSymEan128:
    case kSymGS1_128:
        set = SelectSubsets();
        break;
    default:
        return false;
    }

    const int startValue = 102 + set;
    const QString& t = m_encoded;
    const int length = int(t.size());
    // Start, at most two values a character, check.
    QByteArray& values = m_codewords;
    auto refuse = [this] {
        m_codewords.clear();
        return false;
    };
    values.resize(2 * length + 2);
    char* const firstValue = values.data();
    char* v = firstValue;
    *v++ = char(startValue);
    for (int i = 0; i < length; ++i) {
        const char16_t c = t[i].unicode();
        if (set == kSubsetC) {
            if (IsDigit(c)) {
                if (i + 1 >= length || !IsDigit(t[i + 1].unicode()))
                    return refuse();
                *v++ = char(10 * (c - u'0') + (t[i + 1].unicode() - u'0'));
                ++i;
            } else if (c == kCode128CodeA) {
                *v++ = char(kValueCodeA);
                set = kSubsetA;
            } else if (c == kCode128CodeB) {
                *v++ = char(kValueCodeB);
                set = kSubsetB;
            } else if (c == kCode128Fnc1) {
                *v++ = char(kValueFnc1);
            } else {
                return refuse();
            }
            continue;
        }
        const bool inA = set == kSubsetA;
        if (c == kCode128Shift) {
            // A shift with nothing after it would reach past the data.
            if (i + 1 >= length)
                return refuse();
            const int shifted = ValueInAOrB(!inA, t[i + 1].unicode());
            if (shifted < 0)
                return refuse();
            *v++ = char(kValueShift);
            *v++ = char(shifted);
            ++i;
        } else if (c == kCode128CodeC) {
            *v++ = char(kValueCodeC);
            set = kSubsetC;
        } else if (c == (inA ? kCode128CodeB : kCode128CodeA)) {
            *v++ = char(inA ? kValueCodeB : kValueCodeA);
            set = inA ? kSubsetB : kSubsetA;
        } else {
            const int value = ValueInAOrB(inA, c);
            if (value < 0)
                return refuse();
            *v++ = char(value);
        }
    }

    values.truncate(v - firstValue);
    int sum = startValue;
    for (qsizetype i = 1; i < values.size(); ++i)
        sum = (sum + int(i) * quint8(values[i])) % 103;
    values.append(char(sum));
    m_checkChars = QChar(sum);

    QString readable(length, Qt::Uninitialized);
    char16_t* const first = reinterpret_cast<char16_t*>(readable.data());
    char16_t* last = first;
    for (const QChar c : t)
        if (c.unicode() >= 32 && c.unicode() <= 126)
            *last++ = c.unicode();
    readable.truncate(last - first);
    m_humanReadable.swap(readable);
    return true;
}

void CCode128::EncodePattern()
{
    // Six elements a symbol value, seven for the stop.
    m_pattern.resize(size_t(m_codewords.size()) * 6 + 7);
    quint8* out = m_pattern.data();
    auto append = [&out](const char* widths) {
        for (int i = 0; widths[i]; ++i) {
            const int modules = widths[i] - '0';
            *out++ = quint8(i % 2 == 0 ? modules - 1 : modules + 3);
        }
    };
    for (const char v : m_codewords)
        append(kCode128Widths[quint8(v)]);
    append(kCode128Widths[kStop]);
}

bool CCode128::OwnGs1ElementString(QString* elementString, bool* parentheses) const
{
    const int row = GetSymbologyRow();
    if (row != kSymEan128 && row != kSymEan128A && row != kSymEan128B && row != kSymEan128C && row != kSymGS1_128)
        return false;
    // The translated data as the symbol carries it: FNC1 where the symbol
    // has it, the switches left out. A "(" is data here: Code 128 carries it.
    elementString->clear();
    elementString->reserve(m_dataPart.size());
    for (const QChar c : m_dataPart) {
        const char16_t u = c.unicode();
        if (u == kCode128Fnc1)
            *elementString += QChar(0x1D);
        else if (u < kCode128CodeA || u > kCode128Shift)
            *elementString += c;
    }
    *parentheses = false;
    return true;
}

#include "barcode/Plessey.h"

#include <vector>

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CPlessey, CBarcode)

namespace {

// x^8 + x^7 + x^6 + x^5 + x^3 + 1, highest power first.
constexpr int kPlesseyGenerator[9] = {1, 1, 1, 1, 0, 1, 0, 0, 1};

QChar HexDigit(int v) { return QChar(v < 10 ? '0' + v : 'A' + v - 10); }

} // namespace

CPlessey::CPlessey()
{
    InitSymbology(kSymPlessey, QStringLiteral("123456"));
    CalcAndDeferBuild();
}

void CPlessey::Serialize(CArchive& ar) { CBarcode::Serialize(ar); }

bool CPlessey::ValidateAndFormat()
{
    const QString d = m_data.toUpper();
    std::vector<int> bits;
    m_encoded.clear();
    for (const QChar c : d) {
        int value;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            value = c.unicode() - '0';
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            value = c.unicode() - 'A' + 10;
        else if (c == QLatin1Char('X'))
            value = 10;
        else
            return false;
        m_encoded += QChar(value);
        for (int b = 0; b < 4; ++b)
            bits.push_back((value >> b) & 1);
    }
    // The cyclic redundancy check over the bits in the order they are encoded.
    const size_t dataBits = bits.size();
    bits.resize(dataBits + 8, 0);
    for (size_t i = 0; i < dataBits; ++i)
        if (bits[i])
            for (size_t j = 0; j < 9; ++j)
                bits[i + j] ^= kPlesseyGenerator[j];
    int check[2] = {0, 0};
    for (int b = 0; b < 8; ++b)
        check[b / 4] |= bits[dataBits + size_t(b)] << (b % 4);
    m_encoded += QString(QChar(check[0])) + QChar(check[1]);
    m_checkChars = QString(HexDigit(check[0])) + HexDigit(check[1]);
    m_dataPart = d;
    m_humanReadable = d + m_checkChars;
    return true;
}

void CPlessey::EncodePattern()
{
    m_pattern.clear();
    auto appendBit = [this](bool one) {
        AppendPattern({one ? kWideBar : kNarrowBar, one ? kNarrowSpace : kWideSpace});
    };
    for (bool one : {true, true, false, true})
        appendBit(one);
    for (const QChar v : m_encoded)
        for (int bit = 0; bit < 4; ++bit)
            appendBit((v.unicode() >> bit) & 1);
    AppendPattern({kDoubleWideBar, kWideSpace, kNarrowBar, kWideSpace, kNarrowBar, kNarrowSpace, kWideBar,
                   kNarrowSpace, kWideBar});
}

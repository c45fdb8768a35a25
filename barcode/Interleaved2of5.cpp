#include "barcode/Interleaved2of5.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CInterleaved2of5, CBarcode)

namespace {

// Five elements per digit, a set bit wide.
constexpr unsigned k2of5Patterns[10] = {0x06, 0x11, 0x09, 0x18, 0x05, 0x14, 0x0C, 0x03, 0x12, 0x0A};

} // namespace

CInterleaved2of5::CInterleaved2of5()
{
    InitSymbology(kSymInterleaved2of5, QStringLiteral("12345"));
    CalcAndDeferBuild();
}

void CInterleaved2of5::Serialize(CArchive& ar) { CBarcode::Serialize(ar); }

bool CInterleaved2of5::ValidateAndFormat()
{
    QString digits;
    for (const QChar c : m_data) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char(' '))
            continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        digits += c;
    }
    // The symbol holds digit pairs: a leading zero evens the count.
    const bool even = digits.size() % 2 == 0;
    const QString padded = even == m_checkDigit ? QLatin1Char('0') + digits : digits;
    m_encoded = padded;
    m_dataPart = padded;
    m_humanReadable = digits;
    m_checkChars.clear();
    if (m_checkDigit) {
        int sum = 0;
        for (int i = 0; i < padded.size(); ++i)
            sum += (padded[i].unicode() - '0') * (i % 2 == 0 ? 3 : 1);
        const QChar check = QChar('0' + (10 - sum % 10) % 10);
        m_encoded += check;
        m_humanReadable += check;
        m_checkChars = check;
    }
    return true;
}

void CInterleaved2of5::EncodePattern()
{
    m_pattern.clear();
    AppendPattern({kNarrowBar, kNarrowSpace, kNarrowBar, kNarrowSpace});
    for (int i = 0; i + 1 < m_encoded.size(); i += 2) {
        const unsigned bars = k2of5Patterns[m_encoded[i].unicode() - '0'];
        const unsigned spaces = k2of5Patterns[m_encoded[i + 1].unicode() - '0'];
        for (int k = 4; k >= 0; --k) {
            AppendTwoWidth((bars >> k) & 1);
            AppendTwoWidth((spaces >> k) & 1);
        }
    }
    AppendPattern({kWideBar, kNarrowSpace, kNarrowBar, kNarrowSpace});
}

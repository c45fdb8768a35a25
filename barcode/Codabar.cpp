#include "barcode/Codabar.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CCodabar, CBarcode)

namespace {

const QString kCodabarSet = QStringLiteral("0123456789-$:/.+ABCD");

// Four bars and three spaces per character, bar first, a set bit wide.
constexpr unsigned kCodabarPatterns[20] = {
    0x003, 0x006, 0x009, 0x060, 0x012, 0x042, 0x021, 0x024, 0x030, 0x048, // 0-9
    0x00C, 0x018, 0x045, 0x051, 0x054, 0x015, 0x01A, 0x029, 0x00B, 0x00E, // - $ : / . + A B C D
};

} // namespace

CCodabar::CCodabar()
{
    InitSymbology(kSymCodabar, QStringLiteral("A12345D"));
    CalcAndDeferBuild();
}

void CCodabar::Serialize(CArchive& ar) { CBarcode::Serialize(ar); }

bool CCodabar::ValidateAndFormat()
{
    const QString d = m_data.toUpper();
    for (const QChar c : d)
        if (!kCodabarSet.contains(c))
            return false;
    m_encoded = d;
    m_dataPart = d;
    m_checkChars.clear();
    m_humanReadable = d;
    return true;
}

void CCodabar::EncodePattern()
{
    m_pattern.clear();
    for (const QChar c : m_encoded) {
        AppendTwoWidthBits(kCodabarPatterns[kCodabarSet.indexOf(c)], 7);
        AppendPattern(kWideSpace);
    }
}

#include "barcode/Code39.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CCode39, CBarcode)

namespace {

const QString kCode39Set = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*");

// Five bars and four spaces per character, bar first, a set bit wide.
constexpr unsigned kCode39Patterns[44] = {
    0x034, 0x121, 0x061, 0x160, 0x031, 0x130, 0x070, 0x025, 0x124, 0x064, // 0-9
    0x109, 0x049, 0x148, 0x019, 0x118, 0x058, 0x00D, 0x10C, 0x04C, 0x01C, // A-J
    0x103, 0x043, 0x142, 0x013, 0x112, 0x052, 0x007, 0x106, 0x046, 0x016, // K-T
    0x181, 0x0C1, 0x1C0, 0x091, 0x190, 0x0D0,                             // U-Z
    0x085, 0x184, 0x0C4, 0x0A8, 0x0A2, 0x08A, 0x02A, 0x094,               // - . space $ / + % *
};

} // namespace

CCode39::CCode39()
{
    InitSymbology(kSymCode39, QStringLiteral("CODE39"));
    CalcAndDeferBuild();
}

void CCode39::Serialize(CArchive& ar) { CBarcode::Serialize(ar); }

bool CCode39::ValidateAndFormat()
{
    const QString& d = m_data;
    int i = d.startsWith(QLatin1Char('*')) ? 1 : 0;
    m_encoded = QStringLiteral("*");
    m_humanReadable = QStringLiteral("*");
    m_dataPart.clear();
    m_checkChars.clear();
    int sum = 0;
    for (; i < d.size(); ++i) {
        const QChar c = d[i];
        const int value = int(kCode39Set.indexOf(c));
        if (value < 0)
            return false;
        if (c == QLatin1Char('*'))
            break;
        m_encoded += c;
        m_humanReadable += c;
        m_dataPart += c;
        sum = (sum + value) % 43;
    }
    m_checkChars = kCode39Set.at(sum);
    if (m_checkDigit) {
        m_encoded += m_checkChars;
        m_humanReadable += m_checkChars;
    }
    m_encoded += QLatin1Char('*');
    m_humanReadable += QLatin1Char('*');
    return true;
}

void CCode39::EncodePattern()
{
    m_pattern.clear();
    for (const QChar c : m_encoded) {
        AppendTwoWidthBits(kCode39Patterns[kCode39Set.indexOf(c)], 9);
        AppendPattern(kNarrowSpace);
    }
}

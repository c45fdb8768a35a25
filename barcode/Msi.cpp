#include "barcode/Msi.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CMsi, CBarcode)

CMsi::CMsi()
{
    InitSymbology(kSymMsi, QStringLiteral("123456"));
    // The symbology's check digit is never encoded from the designer.
    m_checkDigit = false;
    CalcAndDeferBuild();
}

void CMsi::Serialize(CArchive& ar) { CBarcode::Serialize(ar); }

bool CMsi::ValidateAndFormat()
{
    m_encoded.clear();
    int sum = 0;
    for (const QChar c : m_data) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        const int value = c.unicode() - '0';
        m_encoded += QChar(value);
        sum += value;
    }
    const int c1 = (10 - sum % 10) % 10;
    const int c2 = (11 - sum % 11) % 11;
    m_checkChars = QString(QChar('0' + c1)) + QChar('0' + c2);
    if (m_checkDigit)
        m_encoded += QString(QChar(c1)) + QChar(c2);
    m_dataPart = m_data;
    m_humanReadable = m_data;
    return true;
}

void CMsi::EncodePattern()
{
    m_pattern.clear();
    AppendPattern({kWideBar, kNarrowSpace});
    for (const QChar v : m_encoded)
        for (int bit = 3; bit >= 0; --bit) {
            const bool one = (v.unicode() >> bit) & 1;
            AppendPattern({one ? kWideBar : kNarrowBar, one ? kNarrowSpace : kWideSpace});
        }
    AppendPattern({kNarrowBar, kWideSpace, kNarrowBar});
}

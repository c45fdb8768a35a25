#include "barcode/Telepen.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CTelepen, CBarcode)

CTelepen::CTelepen()
{
    InitSymbology(kSymTelepen, QStringLiteral("Telepen"));
    CalcAndDeferBuild();
}

void CTelepen::Serialize(CArchive& ar) { CBarcode::Serialize(ar); }

int CTelepen::CheckValue(const QString& values)
{
    int sum = 0;
    for (const QChar v : values)
        sum += v.unicode() & 0x7F;
    return (127 - sum % 127) % 127;
}

bool CTelepen::ValidateAndFormat()
{
    QString d = m_data;
    DecodeEscapes(d);
    m_dataPart.clear();
    m_humanReadable.clear();
    for (const QChar c : d) {
        const int code = c.unicode() & 0x7F;
        m_dataPart += QChar(code);
        m_humanReadable += code < 20 || code > 126 ? QLatin1Char(' ') : QChar(code);
    }
    const int check = CheckValue(m_dataPart);
    m_checkChars = QChar(check);
    m_encoded = QLatin1Char('_') + m_dataPart + QChar(check) + QLatin1Char('z');
    return true;
}

void CTelepen::EncodePattern()
{
    m_pattern.clear();
    for (const QChar c : m_encoded) {
        // Seven data bits with even parity, least significant first: a one is
        // a narrow bar and a narrow space, a pair of zeros a wide bar and a
        // narrow space; zeros around ones take the forms of the published table.
        int code = c.unicode() & 0x7F;
        int ones = 0;
        for (int b = 0; b < 7; ++b)
            ones += (code >> b) & 1;
        code |= (ones % 2) << 7;
        int bit = 0;
        while (bit < 8) {
            if ((code >> bit) & 1) {
                AppendPattern({kNarrowBar, kNarrowSpace});
                ++bit;
                continue;
            }
            if (bit + 1 < 8 && !((code >> (bit + 1)) & 1)) {
                AppendPattern({kWideBar, kNarrowSpace});
                bit += 2;
                continue;
            }
            int next = bit + 1;
            while (next < 8 && ((code >> next) & 1))
                ++next;
            const int between = next - bit - 1;
            if (between == 1) {
                AppendPattern({kWideBar, kWideSpace});
            } else {
                AppendPattern({kNarrowBar, kWideSpace});
                for (int k = 2; k < between; ++k)
                    AppendPattern({kNarrowBar, kNarrowSpace});
                AppendPattern({kNarrowBar, kWideSpace});
            }
            bit = next + 1;
        }
    }
}

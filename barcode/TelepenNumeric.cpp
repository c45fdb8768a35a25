#include "barcode/TelepenNumeric.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CTelepenNumeric, CTelepen)

CTelepenNumeric::CTelepenNumeric()
{
    InitSymbology(kSymTelepenNumeric, QStringLiteral("123456"));
    CalcAndDeferBuild();
}

void CTelepenNumeric::Serialize(CArchive& ar) { CTelepen::Serialize(ar); }

bool CTelepenNumeric::ValidateAndFormat()
{
    QString d = m_data;
    DecodeEscapes(d);
    QString values;
    m_dataPart.clear();
    m_humanReadable.clear();
    bool numeric = true;
    const int n = int(d.size());
    for (int i = 0; i < n;) {
        const QChar c = d[i];
        const int code = c.unicode();
        if (!numeric || code == 16) {
            numeric = false;
            values += QChar(code & 0x7F);
            m_humanReadable += c;
            m_dataPart += c;
            ++i;
        } else if (c.isDigit() && code < 128) {
            // A digit always comes in a pair, with a second digit or an 'X';
            // anything else cannot be encoded and is refused, not skipped.
            if (i + 1 >= n)
                return false;
            const QChar next = d[i + 1];
            const int digit = code - '0';
            if (next >= QLatin1Char('0') && next <= QLatin1Char('9'))
                values += QChar(27 + digit * 10 + (next.unicode() - '0'));
            else if (next == QLatin1Char('X'))
                values += QChar(17 + digit);
            else
                return false;
            m_humanReadable += c;
            m_humanReadable += next;
            m_dataPart += c;
            m_dataPart += next;
            i += 2;
        } else if (code <= 15 || code == 127) {
            values += QChar(code);
            m_humanReadable += QLatin1Char(' ');
            m_dataPart += c;
            ++i;
        } else {
            return false;
        }
    }
    const int check = CheckValue(values);
    m_checkChars = QChar(check);
    m_encoded = QLatin1Char('_') + values + QChar(check) + QLatin1Char('z');
    return true;
}

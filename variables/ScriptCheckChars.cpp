#include "variables/ScriptCheckChars.h"

#include <QByteArray>

#include <vector>

#include "platform/Ansi.h"

namespace {
QString Digit(int d) { return QString(QChar(char16_t('0' + d))); }

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Two-minus product: 2d, less one when it passes 9, last digit.
int U2(int d) { return (2 * d <= 9 ? 2 * d : 2 * d - 1) % 10; }
int T3(int d) { return 3 * d % 10; }
// Sum of the two digits of 5d.
int S5(int d) { return 5 * d / 10 + 5 * d % 10; }

// The last n digits of the text's digits, with zeros in front.
QByteArray PriceDigits(const QString& text, int n)
{
    QByteArray digits(n, '0');
    for (QChar c : text)
        if (c.unicode() >= '0' && c.unicode() <= '9')
            digits.append(char(c.unicode()));
    return digits.right(n);
}
}

QString CalcMod43CheckChar(const QString& text)
{
    static const char kSet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
    const QByteArray s = ToAnsi(text);
    if (s.isEmpty())
        return QString();
    int v = 0;
    for (qsizetype i = s.startsWith('*') ? 1 : 0; i < s.size(); ++i) {
        const char c = Upper(s.at(i));
        if (c == '*')
            break;
        int value = -1;
        for (int k = 0; k < 43; ++k)
            if (kSet[k] == c)
                value = k;
        if (value < 0)
            return QString();
        v = (v + value) % 43;
    }
    return QString(QChar(char16_t(kSet[v])));
}

QString CalcMod10CheckDigit(const QString& text)
{
    QByteArray digits;
    for (QChar c : text) {
        if (c == QLatin1Char(' '))
            continue;
        if (c.unicode() < '0' || c.unicode() > '9')
            return QString();
        digits.append(char(c.unicode()));
    }
    if (digits.isEmpty())
        return QString();
    if (digits.size() % 2 == 0)
        digits.prepend('0');
    digits.append('0');
    int sum = 0;
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2)
        sum = (sum + 3 * (digits.at(i) - '0') + (digits.at(i + 1) - '0')) % 10;
    return Digit((10 - sum) % 10);
}

QString CalcMod10Unfiltered(const QString& text)
{
    QByteArray s = ToAnsi(text);
    if (s.isEmpty())
        return QString();
    if (s.size() % 2 == 1)
        s.prepend('0');
    int sum = 0;
    for (qsizetype i = 0; i + 1 < s.size(); i += 2) {
        const int first = int(static_cast<unsigned char>(s.at(i))) - 48;
        const int second = int(static_cast<unsigned char>(s.at(i + 1))) - 48;
        sum = (sum + first + 3 * second) % 10; // C remainder: may be negative
    }
    return Digit((10 - sum) % 10);
}

QString CalcDigitSumCheckDigit(const QString& text)
{
    if (text.isEmpty())
        return QString();
    int sum = 0;
    for (QChar c : text) {
        if (c == QLatin1Char(' '))
            continue;
        if (c.unicode() < '0' || c.unicode() > '9')
            return QString();
        sum = (sum + (c.unicode() - '0')) % 10;
    }
    return Digit((10 - sum) % 10);
}

QString CalcPrice4CheckDigit(const QString& text)
{
    const QByteArray d = PriceDigits(text, 4);
    const int t = 10 + U2(d[0] - '0') + U2(d[1] - '0') + T3(d[2] - '0') - S5(d[3] - '0');
    return Digit(3 * t % 10);
}

QString CalcPrice5CheckDigit(const QString& text)
{
    static const int kDigits[10] = {0, 2, 4, 6, 8, 1, 3, 5, 7, 9};
    const QByteArray d = PriceDigits(text, 5);
    const int t = 10 + S5(d[0] - '0') + U2(d[1] - '0') - S5(d[2] - '0') + S5(d[3] - '0') + U2(d[4] - '0');
    return Digit(kDigits[t % 10]);
}

QString CalcHexCrcCheckChars(const QString& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::vector<int> v;
    v.reserve(size_t(text.size()) + 2);
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c >= '0' && c <= '9')
            v.push_back(c - '0');
        else if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
            v.push_back((c | 0x20) - 'a' + 10);
        else if (c == 'X' || c == 'x')
            v.push_back(10);
        else
            return QString();
    }
    const size_t n = v.size();
    v.push_back(0);
    v.push_back(0);
    for (size_t i = 0; i < n; ++i) {
        if (v[i] & 1) {
            v[i] ^= 14;
            v[i + 1] ^= 2;
            v[i + 2] ^= 1;
        }
        if (v[i] & 2) {
            v[i] ^= 12;
            v[i + 1] ^= 5;
            v[i + 2] ^= 2;
        }
        if (v[i] & 4) {
            v[i] ^= 8;
            v[i + 1] ^= 11;
            v[i + 2] ^= 4;
        }
        if (v[i] & 8) {
            v[i + 1] ^= 7;
            v[i + 2] ^= 9;
        }
    }
    return QString(QChar(char16_t(kHex[v[n]]))) + QChar(char16_t(kHex[v[n + 1]]));
}

QString CalcCheckChars(int k, const QString& text)
{
    switch (k) {
    case 0:
        return CalcMod43CheckChar(text);
    case 1:
    case 3:
        return CalcMod10CheckDigit(text);
    case 2:
        return CalcMod10Unfiltered(text);
    case 4:
        return CalcDigitSumCheckDigit(text);
    case 5:
        return CalcPrice4CheckDigit(text);
    case 6:
        return CalcPrice5CheckDigit(text);
    case 7:
        return CalcHexCrcCheckChars(text);
    default:
        return QString();
    }
}

#include "platform/Ansi.h"

#include <array>

namespace {
// Bytes 0x80-0x9F of Windows-1252; 0 marks the five bytes it leaves undefined,
// which read back as the C1 control of the same number.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}

char AnsiByte(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u)
            return char(0x80 + i);
    if (u >= 0x80 && u < 0xA0 && kHigh[u - 0x80] == 0)
        return char(u);
    return '?';
}

QByteArray ToAnsi(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is one character that the code page cannot hold.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        out.append(AnsiByte(c));
    }
    return out;
}

QString FromAnsi(const char* data, qsizetype size)
{
    QString out;
    out.reserve(size);
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80])
            out.append(QChar(kHigh[b - 0x80]));
        else
            out.append(QChar(b));
    }
    return out;
}

QString FromAnsi(const QByteArray& bytes) { return FromAnsi(bytes.constData(), bytes.size()); }

namespace {
bool InCodePage(QChar c) { return AnsiByte(c) != '?' || c == QLatin1Char('?'); }
}

QChar AnsiUpper(QChar c)
{
    const QChar u = c.toUpper();
    return InCodePage(c) && !InCodePage(u) ? c : u;
}

QChar AnsiLower(QChar c)
{
    const QChar l = c.toLower();
    return InCodePage(c) && !InCodePage(l) ? c : l;
}

QString AnsiUpper(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        c = AnsiUpper(c);
    return out;
}

QString AnsiLower(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        c = AnsiLower(c);
    return out;
}

#pragma once

#include <QString>

// The number a size or length field's text starts with, read as the C
// library reads one ("12 pt" is 12, ".5" is 0.5); 0 when the text does not
// start with a number.
inline double LeadingNumber(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    qsizetype end = 0;
    if (end < bytes.size() && (bytes[end] == '+' || bytes[end] == '-'))
        ++end;
    bool digits = false;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') {
        ++end;
        digits = true;
    }
    if (end < bytes.size() && bytes[end] == '.') {
        ++end;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') {
            ++end;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    return QString::fromLatin1(bytes.left(end)).toDouble();
}

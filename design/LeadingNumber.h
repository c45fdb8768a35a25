#pragma once

#include <QString>

#include "variables/LocaleNumber.h"

// The number a size or length field's text starts with, in the operator's
// locale ("12 pt" is 12, ",5" under a decimal comma is 0.5); 0 when the text
// does not start with a number or starts with one that reads two ways.
inline double LeadingNumber(const QString& text)
{
    const CLocaleNumber::Leading number = CLocaleNumber::ReadLeading(text);
    return number.reading == CLocaleNumber::kNumber ? number.value : 0;
}

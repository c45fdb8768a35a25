#pragma once

#include <QString>

// Check characters of a data text, as the macro function CSUM$(k, s) gives them.
// Each answers one or two characters, or an empty text when the data does not
// suit the algorithm. Characters count by their Windows-1252 code.

// Code 39 modulo 43; a leading "*" is skipped and a later one ends the data.
QString CalcMod43CheckChar(const QString& text);
// GS1 modulo 10 on the digits; blanks are skipped, anything else refuses.
QString CalcMod10CheckDigit(const QString& text);
// Modulo 10, weights 3 and 1, on every character's code minus 48.
QString CalcMod10Unfiltered(const QString& text);
// Modulo 10 of the digit sum; blanks are skipped.
QString CalcDigitSumCheckDigit(const QString& text);
// The check digit of a 4- or 5-digit price field of a variable-measure code.
QString CalcPrice4CheckDigit(const QString& text);
QString CalcPrice5CheckDigit(const QString& text);
// Two hexadecimal characters of a degree-8 polynomial division of hex digits.
QString CalcHexCrcCheckChars(const QString& text);

// The algorithm numbered k (0 to 7); any other k gives an empty text.
QString CalcCheckChars(int k, const QString& text);

#pragma once

#include <QChar>
#include <QString>

// Decimal numbers as the operator types and reads them on a label: digits
// with the decimal separator of the user's locale, ',' or '.', and the other
// one between groups of three digits. A number may also come from a label
// written under the other separator: it is read as that where only one
// reading fits ("12.90" under ',' is twelve ninety, not twelve), and refused
// where both do ("1,250" under '.' is a thousand two hundred and fifty or one
// and a quarter), so that no number turns silently into another.
class CLocaleNumber {
public:
    enum Reading {
        kNoNumber, // no digit where a number would begin
        kNumber,
        kUnclear, // digits and separators that read as two different numbers, or as none
    };
    struct Leading {
        Reading reading = kNoNumber;
        double value = 0.0; // the number when there is one, 0 otherwise
        QChar decimal; // the separator read as the decimal one; none for a whole number
    };

    // What a calculation and a text's number format show for a value they
    // cannot read.
    static QString ErrorText();
    // ',' where the user's locale writes decimals with a comma, '.' otherwise;
    // the group separator is the other one.
    static QChar DecimalSeparator();
    static QChar GroupSeparator();

    // The number at the start of a text, as the C library finds it: blanks,
    // a sign, digits with separators (each followed by a digit), an exponent.
    static Leading ReadLeading(const QString& text);
    // "%.*f" with the locale's decimal separator, rounded as a shop rounds.
    static QString Format(double value, int decimals);
    // A text that is only a number (a sign, digits, separators), written with
    // the locale's separators; any other text as it is.
    static QString ToLocaleForm(const QString& text);
};

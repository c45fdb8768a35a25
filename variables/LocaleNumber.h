#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include "platform/NumberForms.h"

// Decimal numbers as the operator types and reads them: digits with the
// decimal separator of the user's locale, ',' or '.', and the other one
// between groups of three digits. A number may also come from a label
// written under the other separator: it is read as that where only one
// reading fits ("12.90" under ',' is twelve ninety, not twelve), and refused
// where both do ("1,250" under '.' is a thousand two hundred and fifty or one
// and a quarter), so that no number turns silently into another.
//
// The numbers the program stores itself (a calculation's fixed operand, the
// default of a number keyed in) are written in one fixed form, '.' before the
// decimals and no thousands separator, and shown in the locale's form; read
// back, a lone separator is the decimal one, whichever it is, since older
// labels stored them in the form of the locale they were written under.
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
        // A number that reads two ways: both, in the locale's plain form (no
        // thousands separator), the locale's own reading first; empty otherwise.
        QStringList readings;
    };

    // What a calculation and a text's number format show for a value they
    // cannot read.
    static QString ErrorText();
    // ',' where the user's locale writes decimals with a comma, '.' otherwise;
    // the group separator is the other one.
    static QChar DecimalSeparator();
    static QChar GroupSeparator();

    // The number at the start of a text, as the C library finds it: blanks,
    // a sign, digits with separators (each followed by a digit), an exponent,
    // whatever follows (a field's "10 (0.25 mm)" is 10). A value that a source brought is read by that source's decimal
    // separator (a text file's own), one typed by the operator by the
    // session's.
    static Leading ReadLeading(
        const QString& text, const NumberForms::NumberSource& source = NumberForms::NumberSource::Session());
    // A text the operator typed that is to be a number and nothing else:
    // blanks around it and a separator after its last digit are let pass;
    // anything else makes it no number.
    static Leading Read(
        const QString& text, const NumberForms::NumberSource& source = NumberForms::NumberSource::Session());
    // The number at the start of a text the program stored.
    static Leading ReadStored(const QString& text);

    // "%.*f" with the locale's decimal separator, rounded as the C library
    // rounds: how dialogs and the status bar show a length or a size.
    static QString FormatFixed(double value, int decimals);
    // Up to 15 significant digits with the locale's decimal separator, as
    // edits show a value that has no fixed number of decimals.
    static QString FormatShortest(double value);

    // A text that is only a number (a sign, digits, separators), written with
    // the locale's separators; any other text as it is.
    static QString ToLocaleForm(const QString& text);
    // A stored text that is only a number, in the locale's form; any other
    // text as it is.
    static QString StoredToLocaleForm(const QString& text);
    // A text that is only a number and reads one way, in the stored form;
    // any other text (one that reads two ways too) as it is.
    static QString ToStoredForm(const QString& text);
};

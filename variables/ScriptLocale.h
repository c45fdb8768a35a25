#pragma once

#include <QLocale>
#include <QString>

// The user's regional settings as the macro language meets them: the decimal
// separator of float texts and letter case; and the C library's number
// conversions the language is defined by. The numbers of calculations and of
// texts' number formats take their separator from here too. Tests set a
// locale of their own in place of the user's. (Dates are formatted under the user's LC_TIME, as the
// date variable formats them.)
class CScriptLocale {
public:
    static QString DecimalPoint();
    static QString ToUpper(const QString& text);
    static QString ToLower(const QString& text);

    // Leading white space, an optional sign and decimal digits; 0 when there are
    // none, held at the 32-bit limits when they pass them.
    static int ToInt(const QString& text);
    // As ToInt with a fraction after the locale's decimal separator and an
    // exponent; 0.0 when there is no number.
    static double ToDouble(const QString& text);
    // A float literal of a script: digits with '.' as the separator.
    static double LiteralToDouble(const QString& text);
    // "%f": six decimals after the locale's decimal separator.
    static QString FormatFloat(double value);
    // "%.*f": the number in fixed-point notation with that many decimals
    // (0 to 99) after the locale's decimal separator, none with 0; infinity
    // and not-a-number as the C library writes them ("inf", "nan").
    static QString FormatFixed(double value, int decimals);

    // The locale in force: the caller's choice, or the user's.
    static QLocale Current();
    // A locale of the caller's choice until Reset restores the user's.
    static void Set(const QLocale& locale);
    static void Reset();
};

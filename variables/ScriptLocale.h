#pragma once

#include <QLocale>
#include <QString>

#include <ctime>

// The user's regional settings as the macro language meets them: the decimal
// separator of float texts, letter case and the names in date formats; and the
// C library's number conversions the language is defined by. Tests set a
// locale of their own in place of the user's.
class CScriptLocale {
public:
    static QString DecimalPoint();
    static QString ToUpper(const QString& text);
    static QString ToLower(const QString& text);
    // strftime of a local time with the locale's names; empty when it fails, is
    // empty or is longer than 127 characters.
    static QString FormatTime(const QString& format, const std::tm& time);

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

    // A locale of the caller's choice until Reset restores the user's.
    static void Set(const QLocale& locale);
    static void Reset();
};

/*
 * Reads and writes numbers and changes letter case under one locale: the one given to Set, or the
 * system's while none is set. Float texts are first cut to the number at their start and rewritten
 * with ".", then converted under the C locale, so the process's own locale does not affect the
 * result. Text without a number gives 0 and no error.
 */
#include "variables/ScriptLocale.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <locale.h>
#include <optional>

#include "platform/NumberForms.h"
#include "variables/DecimalRounding.h"

namespace {
std::optional<QLocale> g_locale;

locale_t CLocale()
{
    // Created on first use and kept for the life of the process.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

bool IsLocaleBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r';
}

bool IsLocaleDigit(QChar c)
{
    // Unlike QChar::isDigit this refuses the digits of other scripts, so the narrowing to char in
    // DecimalPrefix loses nothing.
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// The longest prefix the C library's strtod reads in decimal form, rewritten
// with '.' as the separator; empty when there is no number.
QByteArray DecimalPrefix(const QString& text, const QString& separator)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsLocaleBlank(text.at(i)))
        ++i;
    QByteArray out;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        out.append(char(text.at(i++).unicode()));
    bool digits = false;
    while (i < n && IsLocaleDigit(text.at(i))) {
        out.append(char(text.at(i++).unicode()));
        digits = true;
    }
    // With "," as the separator, " -12,5e3x" gives "-12.5e3", while "1.5" gives just "1".
    if (!separator.isEmpty() && QStringView(text).mid(i, separator.size()) == separator) {
        qsizetype j = i + separator.size();
        QByteArray fraction(".");
        while (j < n && IsLocaleDigit(text.at(j))) {
            fraction.append(char(text.at(j++).unicode()));
            digits = true;
        }
        // One digit on either side is enough: "5," and ",5" pass, a separator alone does not.
        if (digits) {
            out.append(fraction);
            i = j;
        }
    }
    if (!digits)
        return QByteArray();
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        QByteArray exponent("e");
        if (j < n && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
            exponent.append(char(text.at(j++).unicode()));
        bool expDigits = false;
        while (j < n && IsLocaleDigit(text.at(j))) {
            exponent.append(char(text.at(j++).unicode()));
            expDigits = true;
        }
        // Without digits the exponent is treated as text after the number: "2e" and "2e+" both
        // give "2".
        if (expDigits)
            out.append(exponent);
    }
    return out;
}

double ReadDecimal(const QString& text, const QString& separator)
{
    const QByteArray ascii = DecimalPrefix(text, separator);
    if (ascii.isEmpty())
        return 0.0;
    return strtod_l(ascii.constData(), nullptr, CLocale());
}
}

QLocale CScriptLocale::Current()
{
    return g_locale ? *g_locale : QLocale::system();
}

QString CScriptLocale::DecimalPoint() { return Current().decimalPoint(); }

QString CScriptLocale::ToUpper(const QString& text) { return Current().toUpper(text); }

QString CScriptLocale::ToLower(const QString& text) { return Current().toLower(text); }

int CScriptLocale::ToInt(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsLocaleBlank(text.at(i)))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    long long value = 0;
    for (; i < n && IsLocaleDigit(text.at(i)); ++i) {
        // Growth stops once the value passes 2^32, so it cannot overflow however many digits
        // follow. 99999999999 stays at 9999999999 and is then held at INT_MAX.
        if (value <= 1LL << 32)
            value = value * 10 + (text.at(i).unicode() - '0');
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

double CScriptLocale::ToDouble(const QString& text) { return ReadDecimal(text, DecimalPoint()); }

// Script literals are written with "." whatever the user's locale, so 2.5 reads the same
// everywhere.
double CScriptLocale::LiteralToDouble(const QString& text) { return ReadDecimal(text, QStringLiteral(".")); }

QString CScriptLocale::FormatFloat(double value) { return FormatFixed(value, 6); }

QString CScriptLocale::FormatFixed(double value, int decimals)
{
    QString text = ExactFixed(value, decimals);
    const QString point = DecimalPoint();
    // Under a locale with a decimal comma, "2.50" becomes "2,50".
    if (point != QLatin1String("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}

// Changes state shared by the whole process, so a caller that sets a locale has to call Reset when
// done. A separator other than a comma is passed to NumberForms as ".".
void CScriptLocale::Set(const QLocale& locale)
{
    g_locale = locale;
    // Every reader of numbers takes the session's decimal separator from there.
    NumberForms::SetSessionDecimal(locale.decimalPoint() == QLatin1String(",") ? QLatin1Char(',') : QLatin1Char('.'));
}

void CScriptLocale::Reset()
{
    g_locale.reset();
    NumberForms::SetSessionDecimal(QChar());
}

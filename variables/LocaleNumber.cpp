#include "variables/LocaleNumber.h"

#include <cstdlib>
#include <locale.h>
#include <vector>

#include "variables/DecimalRounding.h"
#include "variables/ScriptLocale.h"

namespace {
bool IsNumberBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r';
}

bool IsNumberDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

bool IsNumberSeparator(QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(','); }

// Digits split by separators, each separator followed by a digit: groups[k]
// lies between separators[k - 1] and separators[k]; the first group is
// empty for a number that begins with a separator (".5").
struct NumberRun {
    std::vector<QString> groups;
    QString separators;
    qsizetype end = 0;
    bool HasDigits() const { return groups.size() > 1 || !groups.front().isEmpty(); }
};

NumberRun ReadNumberRun(const QString& text, qsizetype i)
{
    NumberRun run;
    QString group;
    const qsizetype n = text.size();
    while (i < n) {
        if (IsNumberDigit(text.at(i))) {
            group += text.at(i++);
        } else if (IsNumberSeparator(text.at(i)) && i + 1 < n && IsNumberDigit(text.at(i + 1))) {
            run.groups.push_back(group);
            run.separators += text.at(i++);
            group.clear();
        } else {
            break;
        }
    }
    run.groups.push_back(group);
    run.end = i;
    return run;
}

// The run's digits with '.' before the fraction when it reads with that
// decimal separator and the other one between groups of three digits after
// a first group of one to three (no leading zero); empty when it does not.
QByteArray NumberAsDecimal(const NumberRun& run, QChar decimal)
{
    const qsizetype at = run.separators.indexOf(decimal);
    if (at >= 0 && (at != run.separators.size() - 1 || run.separators.count(decimal) > 1))
        return QByteArray();
    const size_t whole = at >= 0 ? size_t(at) + 1 : run.groups.size();
    if (whole > 1) {
        const QString& first = run.groups.front();
        if (first.isEmpty() || first.size() > 3 || first.front() == QLatin1Char('0'))
            return QByteArray();
        for (size_t k = 1; k < whole; ++k)
            if (run.groups[k].size() != 3)
                return QByteArray();
    }
    QByteArray digits;
    for (size_t k = 0; k < whole; ++k)
        digits += run.groups[k].toLatin1();
    if (at >= 0)
        digits += '.' + run.groups.back().toLatin1();
    return digits;
}

struct NumberInterpretation {
    CLocaleNumber::Reading reading = CLocaleNumber::kUnclear;
    QByteArray digits; // with '.' before the fraction
    QChar decimal;
};

NumberInterpretation InterpretNumber(const NumberRun& run)
{
    const QChar own = CLocaleNumber::DecimalSeparator();
    const QChar other = CLocaleNumber::GroupSeparator();
    const QByteArray asOwn = NumberAsDecimal(run, own);
    const QByteArray asOther = NumberAsDecimal(run, other);
    NumberInterpretation result;
    // Both readings fit only a single separator before three digits: the
    // locale's own decimal separator is one ("1,250" under ','); the other
    // one may be a decimal separator or a thousands separator.
    if (asOwn.isEmpty() && asOther.isEmpty())
        return result;
    if (!asOwn.isEmpty() && !asOther.isEmpty() && asOwn != asOther && run.separators != QString(own))
        return result;
    result.reading = CLocaleNumber::kNumber;
    const bool ownReading = !asOwn.isEmpty();
    result.digits = ownReading ? asOwn : asOther;
    const QChar decimal = ownReading ? own : other;
    if (run.separators.contains(decimal))
        result.decimal = decimal;
    return result;
}

double AsciiToDouble(const QByteArray& ascii)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(ascii.constData(), nullptr, c);
}
}

QString CLocaleNumber::ErrorText() { return QStringLiteral("Err!"); }

QChar CLocaleNumber::DecimalSeparator()
{
    return CScriptLocale::DecimalPoint() == QLatin1String(",") ? QLatin1Char(',') : QLatin1Char('.');
}

QChar CLocaleNumber::GroupSeparator()
{
    return DecimalSeparator() == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
}

CLocaleNumber::Leading CLocaleNumber::ReadLeading(const QString& text)
{
    Leading leading;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsNumberBlank(text.at(i)))
        ++i;
    QByteArray ascii;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ascii += char(text.at(i++).unicode());
    const NumberRun run = ReadNumberRun(text, i);
    if (!run.HasDigits())
        return leading;
    const NumberInterpretation number = InterpretNumber(run);
    if (number.reading != kNumber) {
        leading.reading = number.reading;
        return leading;
    }
    ascii += number.digits;
    i = run.end;
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        QByteArray exponent("e");
        if (j < n && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
            exponent += char(text.at(j++).unicode());
        const qsizetype digits = j;
        while (j < n && IsNumberDigit(text.at(j)))
            exponent += char(text.at(j++).unicode());
        if (j > digits)
            ascii += exponent;
    }
    leading.reading = kNumber;
    leading.value = AsciiToDouble(ascii);
    leading.decimal = number.decimal;
    return leading;
}

QString CLocaleNumber::Format(double value, int decimals)
{
    QString text = RoundedFixed(value, decimals);
    if (DecimalSeparator() != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), DecimalSeparator());
    return text;
}

QString CLocaleNumber::ToLocaleForm(const QString& text)
{
    qsizetype i = 0;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-')))
        ++i;
    const NumberRun run = ReadNumberRun(text, i);
    if (run.end != text.size() || !run.HasDigits())
        return text;
    const NumberInterpretation number = InterpretNumber(run);
    if (number.reading != kNumber)
        return text;
    QString form = text.left(i) + run.groups.front();
    for (qsizetype k = 0; k < run.separators.size(); ++k)
        form += (run.separators.at(k) == number.decimal ? DecimalSeparator() : GroupSeparator())
            + run.groups[size_t(k) + 1];
    return form;
}

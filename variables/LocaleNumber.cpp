#include "variables/LocaleNumber.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <locale.h>
#include <vector>

#include "platform/NumberForms.h"
#include "variables/DecimalRounding.h"
#include "variables/ScriptLocale.h"

namespace {
bool IsNumberBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r';
}

struct NumberInterpretation {
    CLocaleNumber::Reading reading = CLocaleNumber::kUnclear;
    QByteArray digits; // with '.' before the fraction
    QChar decimal;
    QStringList readings; // both, when the run reads two ways
};

// Whose number a run is: one the operator typed (or a data source brought),
// or one the program stored, whose lone separator is the decimal one.
enum class Rules { kTyped, kStored };

NumberInterpretation InterpretNumber(
    const NumberForms::Run& run, Rules rules, const NumberForms::NumberSource& source = {})
{
    NumberInterpretation result;
    if (rules == Rules::kStored && run.separators.size() == 1 && NumberForms::IsSeparator(run.separators.front())) {
        result.reading = CLocaleNumber::kNumber;
        result.digits = run.groups.front().toLatin1() + '.' + run.groups.back().toLatin1();
        result.decimal = run.separators.front();
        return result;
    }
    const NumberForms::Reading read = NumberForms::ReadAs(run, source, CLocaleNumber::DecimalSeparator());
    result.readings = read.readings;
    if (!read.number)
        return result;
    result.reading = CLocaleNumber::kNumber;
    result.digits = read.digits;
    result.decimal = read.decimal;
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

namespace
{
// The number at the start of the text and where it ends.
struct Scanned {
    CLocaleNumber::Leading leading;
    qsizetype end = 0;
};

Scanned Scan(const QString& text, Rules rules, const NumberForms::NumberSource& source = {})
{
    Scanned scanned;
    CLocaleNumber::Leading& leading = scanned.leading;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsNumberBlank(text.at(i)))
        ++i;
    QByteArray ascii;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ascii += char(text.at(i++).unicode());
    const NumberForms::Run run = NumberForms::ReadRun(text, i);
    if (!run.HasDigits())
        return scanned;
    const NumberInterpretation number = InterpretNumber(run, rules, source);
    scanned.end = run.end;
    if (number.reading != CLocaleNumber::kNumber) {
        leading.reading = number.reading;
        const QString sign = ascii == "-" ? QStringLiteral("-") : QString();
        for (const QString& reading : number.readings)
            leading.readings << sign + reading;
        return scanned;
    }
    ascii += number.digits;
    i = run.end;
    const NumberForms::Exponent exponent = NumberForms::ReadExponent(text, i);
    ascii += exponent.ascii;
    scanned.end = exponent.end;
    leading.reading = CLocaleNumber::kNumber;
    leading.value = AsciiToDouble(ascii);
    leading.decimal = number.decimal;
    return scanned;
}

// A text that is only a number, written again with the given separators (a
// null group separator leaves the thousands ungrouped); any other text, and
// one that reads two ways, as it is.
QString Reform(const QString& text, Rules rules, QChar decimal, QChar group)
{
    qsizetype i = 0;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-')))
        ++i;
    const NumberForms::Run run = NumberForms::ReadRun(text, i);
    if (run.end != text.size() || !run.HasDigits())
        return text;
    const NumberInterpretation number = InterpretNumber(run, rules);
    if (number.reading != CLocaleNumber::kNumber)
        return text;
    QString form = text.left(i);
    form += run.groups.front();
    for (qsizetype k = 0; k < run.separators.size(); ++k) {
        if (run.separators.at(k) == number.decimal)
            form += decimal;
        else if (NumberForms::IsGroupMark(run.separators.at(k)) && !group.isNull())
            form += run.separators.at(k); // a blank or an apostrophe is the same in every locale
        else if (!group.isNull())
            form += group;
        form += run.groups[size_t(k) + 1];
    }
    return form;
}

QString WithLocaleSeparator(QString text)
{
    if (CLocaleNumber::DecimalSeparator() != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), CLocaleNumber::DecimalSeparator());
    return text;
}
}

CLocaleNumber::Leading CLocaleNumber::ReadLeading(const QString& text, const NumberForms::NumberSource& source)
{
    return Scan(text, Rules::kTyped, source).leading;
}

CLocaleNumber::Leading CLocaleNumber::Read(const QString& text, const NumberForms::NumberSource& source)
{
    const Scanned scanned = Scan(text, Rules::kTyped, source);
    qsizetype i = scanned.end;
    const qsizetype n = text.size();
    // "5," is a five whose decimals are still to come.
    if (scanned.leading.reading == kNumber && i < n && NumberForms::IsSeparator(text.at(i)))
        ++i;
    while (i < n && IsNumberBlank(text.at(i)))
        ++i;
    if (scanned.leading.reading == kNoNumber || i != n)
        return Leading();
    return scanned.leading;
}

CLocaleNumber::Leading CLocaleNumber::ReadStored(const QString& text)
{
    return Scan(text, Rules::kStored).leading;
}

QString CLocaleNumber::Format(double value, int decimals)
{
    return WithLocaleSeparator(RoundedFixed(value, decimals));
}

QString CLocaleNumber::FormatFixed(double value, int decimals)
{
    return WithLocaleSeparator(ExactFixed(value, decimals));
}

QString CLocaleNumber::FormatShortest(double value)
{
    return WithLocaleSeparator(QString::number(value, 'g', 15));
}

QString CLocaleNumber::ToLocaleForm(const QString& text)
{
    return Reform(text, Rules::kTyped, DecimalSeparator(), GroupSeparator());
}

QString CLocaleNumber::StoredToLocaleForm(const QString& text)
{
    return Reform(text, Rules::kStored, DecimalSeparator(), GroupSeparator());
}

QString CLocaleNumber::ToStoredForm(const QString& text)
{
    return Reform(text, Rules::kTyped, QLatin1Char('.'), QChar());
}

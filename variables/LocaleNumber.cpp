#include "variables/LocaleNumber.h"

#include <algorithm>
#include <charconv>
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
    QStringList readings; // both, when the run reads two ways
};

// Whose number a run is: one the operator typed (or a data source brought),
// or one the program stored, whose lone separator is the decimal one.
enum class Rules { kTyped, kStored };

// Digits with '.' before the fraction as the operator would type them: no
// trailing zeros after the separator, the locale's separator.
QString PlainForm(const QByteArray& digits)
{
    QString text = QString::fromLatin1(digits);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text.replace(QLatin1Char('.'), CLocaleNumber::DecimalSeparator());
}

NumberInterpretation InterpretNumber(const NumberRun& run, Rules rules)
{
    NumberInterpretation result;
    if (rules == Rules::kStored && run.separators.size() == 1) {
        result.reading = CLocaleNumber::kNumber;
        result.digits = run.groups.front().toLatin1() + '.' + run.groups.back().toLatin1();
        result.decimal = run.separators.front();
        return result;
    }
    const QChar own = CLocaleNumber::DecimalSeparator();
    const QChar other = CLocaleNumber::GroupSeparator();
    const QByteArray asOwn = NumberAsDecimal(run, own);
    const QByteArray asOther = NumberAsDecimal(run, other);
    // Both readings fit only a single separator before three digits: the
    // locale's own decimal separator is one ("1,250" under ','); the other
    // one may be a decimal separator or a thousands separator.
    if (asOwn.isEmpty() && asOther.isEmpty())
        return result;
    if (!asOwn.isEmpty() && !asOther.isEmpty() && asOwn != asOther && run.separators != QString(own)) {
        result.readings = QStringList { PlainForm(asOwn), PlainForm(asOther) };
        return result;
    }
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

namespace
{
// The number at the start of the text and where it ends.
struct Scanned {
    CLocaleNumber::Leading leading;
    qsizetype end = 0;
};

Scanned Scan(const QString& text, Rules rules)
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
    const NumberRun run = ReadNumberRun(text, i);
    if (!run.HasDigits())
        return scanned;
    const NumberInterpretation number = InterpretNumber(run, rules);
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
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        QByteArray exponent("e");
        if (j < n && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
            exponent += char(text.at(j++).unicode());
        const qsizetype digits = j;
        while (j < n && IsNumberDigit(text.at(j)))
            exponent += char(text.at(j++).unicode());
        if (j > digits) {
            ascii += exponent;
            scanned.end = j;
        }
    }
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
    const NumberRun run = ReadNumberRun(text, i);
    if (run.end != text.size() || !run.HasDigits())
        return text;
    const NumberInterpretation number = InterpretNumber(run, rules);
    if (number.reading != CLocaleNumber::kNumber)
        return text;
    QString form = text.left(i) + run.groups.front();
    for (qsizetype k = 0; k < run.separators.size(); ++k) {
        if (run.separators.at(k) == number.decimal)
            form += decimal;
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

CLocaleNumber::Leading CLocaleNumber::ReadLeading(const QString& text)
{
    return Scan(text, Rules::kTyped).leading;
}

CLocaleNumber::Leading CLocaleNumber::Read(const QString& text)
{
    const Scanned scanned = Scan(text, Rules::kTyped);
    qsizetype i = scanned.end;
    const qsizetype n = text.size();
    // "5," is a five whose decimals are still to come.
    if (scanned.leading.reading == kNumber && i < n && IsNumberSeparator(text.at(i)))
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

#include "variables/LocaleNumber.h"

#include "platform/NumberForms.h"
#include "variables/DecimalRounding.h"

namespace {
CLocaleNumber::Leading LeadingOf(const NumberForms::Number& number)
{
    CLocaleNumber::Leading leading;
    switch (number.kind) {
    case NumberForms::Number::kNumber:
        leading.reading = CLocaleNumber::kNumber;
        leading.value = number.Value();
        leading.decimal = number.decimal;
        break;
    case NumberForms::Number::kUnclear:
        leading.reading = CLocaleNumber::kUnclear;
        leading.readings = number.readings;
        break;
    default:
        break;
    }
    return leading;
}
}

QString CLocaleNumber::ErrorText() { return QStringLiteral("Err!"); }

QChar CLocaleNumber::DecimalSeparator() { return NumberForms::SessionDecimal(); }

QChar CLocaleNumber::GroupSeparator()
{
    return DecimalSeparator() == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
}

namespace
{
// A text that is only a number, written again with the given separators (a
// null group separator leaves the thousands ungrouped); any other text, and
// one that reads two ways, as it is.
QString Reform(const QString& text, const NumberForms::NumberSource& source, QChar decimal, QChar group)
{
    qsizetype i = 0;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-')))
        ++i;
    const NumberForms::Run run = NumberForms::ReadRun(text, i);
    if (run.end != text.size() || !run.HasDigits())
        return text;
    const NumberForms::Number number = NumberForms::Read(text, source);
    if (!number.IsNumber())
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
    // Only the number at the start counts, whatever follows it: a size
    // list's "10 (0.25 mm)" is 10, where a value with a digit after its
    // number is none.
    const NumberForms::Number number = NumberForms::Read(text, source);
    return LeadingOf(number.IsNumber() ? number : NumberForms::Read(text.left(number.end), source));
}

CLocaleNumber::Leading CLocaleNumber::Read(const QString& text, const NumberForms::NumberSource& source)
{
    const NumberForms::Number number = NumberForms::Read(text, source);
    // "5," is a five whose decimals are still to come.
    const bool pending = number.IsNumber() && number.unit.size() == 1 && NumberForms::IsSeparator(number.unit.front())
        && text.mid(number.end).startsWith(number.unit);
    if (number.kind == NumberForms::Number::kNone || (!number.unit.isEmpty() && !pending))
        return Leading();
    return LeadingOf(number);
}

CLocaleNumber::Leading CLocaleNumber::ReadStored(const QString& text)
{
    return LeadingOf(NumberForms::Read(text, NumberForms::NumberSource::Stored()));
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
    return Reform(text, NumberForms::NumberSource::Session(), DecimalSeparator(), GroupSeparator());
}

QString CLocaleNumber::StoredToLocaleForm(const QString& text)
{
    return Reform(text, NumberForms::NumberSource::Stored(), DecimalSeparator(), GroupSeparator());
}

QString CLocaleNumber::ToStoredForm(const QString& text)
{
    return Reform(text, NumberForms::NumberSource::Session(), QLatin1Char('.'), QChar());
}

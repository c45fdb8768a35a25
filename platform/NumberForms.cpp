#include "platform/NumberForms.h"

#include <algorithm>

namespace NumberForms
{
bool IsDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

bool IsSeparator(QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(','); }

bool IsGroupMark(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\u00A0' || u == u'\u202F' || u == u'\'' || u == u'\u2019';
}

Run ReadRun(const QString& text, qsizetype from)
{
    Run run;
    qsizetype start = from;
    qsizetype i = from;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (IsDigit(c)) {
            ++i;
        } else if (i + 1 < n && IsDigit(text.at(i + 1)) && (IsSeparator(c) || (IsGroupMark(c) && i > start))) {
            run.groups.push_back(QStringView(text).mid(start, i - start));
            run.separators += c;
            start = ++i;
        } else {
            break;
        }
    }
    run.groups.push_back(QStringView(text).mid(start, i - start));
    run.end = i;
    return run;
}

Exponent ReadExponent(const QString& text, qsizetype from)
{
    Exponent exponent;
    exponent.end = from;
    const qsizetype n = text.size();
    if (from >= n || (text.at(from) != QLatin1Char('e') && text.at(from) != QLatin1Char('E')))
        return exponent;
    qsizetype j = from + 1;
    QByteArray ascii("e");
    if (j < n && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
        ascii += char(text.at(j++).unicode());
    const qsizetype digits = j;
    while (j < n && IsDigit(text.at(j)))
        ascii += char(text.at(j++).unicode());
    if (j > digits) {
        exponent.ascii = ascii;
        exponent.end = j;
    }
    return exponent;
}

QByteArray AsDecimal(const Run& run, QChar decimal)
{
    const qsizetype at = run.separators.indexOf(decimal);
    if (at >= 0 && (at != run.separators.size() - 1 || run.separators.count(decimal) > 1))
        return QByteArray();
    const size_t whole = at >= 0 ? size_t(at) + 1 : run.groups.size();
    if (whole > 1) {
        const QStringView first = run.groups.front();
        if (first.isEmpty() || first.size() > 3 || first.front() == QLatin1Char('0'))
            return QByteArray();
        // One way of setting groups apart within one number: "1.250 000"
        // is no number.
        const QChar group = run.separators.front();
        for (size_t k = 1; k < whole; ++k)
            if (run.groups[k].size() != 3 || run.separators.at(qsizetype(k) - 1) != group)
                return QByteArray();
    }
    QByteArray digits;
    for (size_t k = 0; k < whole; ++k)
        digits += run.groups[k].toLatin1();
    if (at >= 0)
        digits += '.' + run.groups.back().toLatin1();
    return digits;
}

QString PlainForm(const QByteArray& digits, QChar decimal)
{
    QString text = QString::fromLatin1(digits);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text.replace(QLatin1Char('.'), decimal);
}

namespace
{
QChar OtherSeparator(QChar decimal) { return decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(','); }

// Read under one decimal separator or the other: one reading, or both.
Reading EitherWay(const Run& run, QChar first, bool ownAlone)
{
    Reading result;
    const QChar second = OtherSeparator(first);
    const QByteArray asFirst = AsDecimal(run, first);
    const QByteArray asSecond = AsDecimal(run, second);
    if (asFirst.isEmpty() && asSecond.isEmpty())
        return result;
    if (!asFirst.isEmpty() && !asSecond.isEmpty() && asFirst != asSecond && !(ownAlone && run.separators == QString(first))) {
        result.readings = QStringList { PlainForm(asFirst, first), PlainForm(asSecond, first) };
        return result;
    }
    result.number = true;
    const bool firstReading = !asFirst.isEmpty();
    result.digits = firstReading ? asFirst : asSecond;
    const QChar separator = firstReading ? first : second;
    if (run.separators.contains(separator))
        result.decimal = separator;
    return result;
}
}

Reading Interpret(const Run& run, QChar decimal)
{
    // Both readings fit only a single separator before three digits: the
    // reader's own decimal separator is one ("1,250" under ','); the other
    // one may be a decimal separator or a thousands separator.
    return EitherWay(run, decimal, true);
}

Reading ReadAs(const Run& run, const NumberSource& source, QChar session)
{
    switch (source.kind) {
    case NumberSource::kWritten: {
        Reading result;
        result.digits = AsDecimal(run, source.decimal);
        result.number = !result.digits.isEmpty();
        if (result.number && run.separators.contains(source.decimal))
            result.decimal = source.decimal;
        return result;
    }
    case NumberSource::kUndecided:
        // Neither separator is the source's own: a lone separator before
        // three digits reads two ways, whichever it is.
        return EitherWay(run, session, false);
    case NumberSource::kSession:
    default:
        return Interpret(run, session);
    }
}

qint64 ReadCount(const QString& text, const NumberSource& source, bool* whole)
{
    *whole = true;
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    const Run run = ReadRun(text, i);
    if (!run.HasDigits())
        return 0;
    QByteArray digits;
    if (source.kind == NumberSource::kWritten && run.separators.contains(source.decimal)) {
        digits = AsDecimal(run, source.decimal);
        const qsizetype point = digits.indexOf('.');
        if (point >= 0) {
            for (qsizetype k = point + 1; k < digits.size(); ++k)
                if (digits.at(k) != '0')
                    digits.clear();
            digits.truncate(point);
        }
    } else {
        // No decimal separator: every separator stands between groups.
        digits = AsDecimal(run, QChar());
    }
    if (digits.isEmpty()) {
        *whole = false;
        return 0;
    }
    constexpr qint64 kLimit = qint64(1) << 31;
    qint64 value = 0;
    for (const char c : digits)
        value = std::min(value * 10 + (c - '0'), kLimit);
    return negative ? -value : std::min(value, kLimit - 1);
}

QChar ShownDecimal(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        ++i;
    const Run run = ReadRun(t, i);
    if (!run.HasDigits() || run.separators.isEmpty())
        return QChar();
    if (ReadExponent(t, run.end).end != t.size())
        return QChar();
    // A leading zero makes a code ("0711.123456"), not a number.
    const QStringView first = run.groups.front();
    if (first.size() > 1 && first.front() == QLatin1Char('0'))
        return QChar();
    const bool point = !AsDecimal(run, QLatin1Char('.')).isEmpty();
    const bool comma = !AsDecimal(run, QLatin1Char(',')).isEmpty();
    if (point == comma)
        return QChar();
    return point ? QLatin1Char('.') : QLatin1Char(',');
}
}

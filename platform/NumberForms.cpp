#include "platform/NumberForms.h"

namespace NumberForms
{
bool IsDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

bool IsSeparator(QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(','); }

Run ReadRun(const QString& text, qsizetype from)
{
    Run run;
    QString group;
    qsizetype i = from;
    const qsizetype n = text.size();
    while (i < n) {
        if (IsDigit(text.at(i))) {
            group += text.at(i++);
        } else if (IsSeparator(text.at(i)) && i + 1 < n && IsDigit(text.at(i + 1))) {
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

Reading Interpret(const Run& run, QChar decimal)
{
    Reading result;
    const QChar own = decimal;
    const QChar other = own == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    const QByteArray asOwn = AsDecimal(run, own);
    const QByteArray asOther = AsDecimal(run, other);
    // Both readings fit only a single separator before three digits: the
    // reader's own decimal separator is one ("1,250" under ','); the other
    // one may be a decimal separator or a thousands separator.
    if (asOwn.isEmpty() && asOther.isEmpty())
        return result;
    if (!asOwn.isEmpty() && !asOther.isEmpty() && asOwn != asOther && run.separators != QString(own)) {
        result.readings = QStringList { PlainForm(asOwn, own), PlainForm(asOther, own) };
        return result;
    }
    result.number = true;
    const bool ownReading = !asOwn.isEmpty();
    result.digits = ownReading ? asOwn : asOther;
    const QChar separator = ownReading ? own : other;
    if (run.separators.contains(separator))
        result.decimal = separator;
    return result;
}
}

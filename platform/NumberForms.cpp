#include "platform/NumberForms.h"

#include <QLocale>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>

#include "platform/Decimal.h"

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

namespace
{
std::atomic<char16_t> g_sessionDecimal { 0 };

// The blanks the C library skips before a number.
bool IsNumberBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r';
}

// An exponent beyond this many places makes no number the program writes.
constexpr int kMaxExponent = 400;

// Digits with '.' before the decimals, leading zeros of the whole part
// dropped (one kept before the point).
QByteArray WithoutLeadingZeros(const QByteArray& digits)
{
    const qsizetype point = digits.indexOf('.');
    const qsizetype whole = point < 0 ? digits.size() : point;
    qsizetype zeros = 0;
    while (zeros < whole - 1 && digits.at(zeros) == '0')
        ++zeros;
    QByteArray kept = digits.mid(zeros);
    if (kept.startsWith('.'))
        kept.prepend('0');
    return kept;
}

// The digits moved by a power of ten; empty beyond kMaxExponent.
QByteArray Shifted(const QByteArray& digits, const QByteArray& exponent)
{
    // "e", then an optional sign and at least one digit.
    qsizetype i = 1;
    const bool down = exponent.at(i) == '-';
    if (exponent.at(i) == '-' || exponent.at(i) == '+')
        ++i;
    int places = 0;
    for (; i < exponent.size(); ++i) {
        places = places * 10 + (exponent.at(i) - '0');
        if (places > kMaxExponent)
            return QByteArray();
    }
    const qsizetype point = digits.indexOf('.');
    QByteArray all = digits;
    if (point >= 0)
        all.remove(point, 1);
    const qsizetype at = (point < 0 ? digits.size() : point) + (down ? -places : places);
    QByteArray moved;
    if (at <= 0)
        moved = "0." + QByteArray(-at, '0') + all;
    else if (at >= all.size())
        moved = all + QByteArray(at - all.size(), '0');
    else
        moved = all.left(at) + '.' + all.mid(at);
    return WithoutLeadingZeros(moved);
}

// The digits without decimal zeros at their end, nor a point left alone.
QByteArray Trimmed(QByteArray digits)
{
    if (digits.contains('.')) {
        while (digits.endsWith('0'))
            digits.chop(1);
        if (digits.endsWith('.'))
            digits.chop(1);
    }
    return digits;
}

// A count by the count's own rule: typed by the operator, every separator
// between groups; from a source, the number its source writes, before zeros
// only. Empty when it is none.
QByteArray CountDigits(const Run& run, const NumberSource& source, QChar session)
{
    if (source.kind == NumberSource::kSession)
        return AsDecimal(run, QChar());
    const Reading reading = ReadAs(run, source, session);
    QByteArray digits = reading.number ? reading.digits : QByteArray();
    const qsizetype point = digits.indexOf('.');
    if (point >= 0) {
        for (qsizetype k = point + 1; k < digits.size(); ++k)
            if (digits.at(k) != '0')
                return QByteArray();
        digits.truncate(point);
    }
    return digits;
}
}

QChar SessionDecimal()
{
    const char16_t set = g_sessionDecimal.load();
    if (set != 0)
        return QChar(set);
    static const QChar system
        = QLocale::system().decimalPoint() == QLatin1String(",") ? QLatin1Char(',') : QLatin1Char('.');
    return system;
}

void SetSessionDecimal(QChar decimal)
{
    g_sessionDecimal.store(decimal.isNull() ? 0 : (decimal == QLatin1Char(',') ? u',' : u'.'));
}

bool Number::IsZero() const
{
    return kind == kNumber && std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0' || c == '.'; });
}

bool Number::IsWhole() const
{
    if (kind != kNumber)
        return false;
    const qsizetype point = digits.indexOf('.');
    return point < 0 || std::all_of(digits.begin() + point + 1, digits.end(), [](char c) { return c == '0'; });
}

QByteArray Number::Ascii() const
{
    if (kind != kNumber)
        return QByteArray("0");
    return (negative ? QByteArray("-") : QByteArray()) + digits;
}

double Number::Value() const
{
    if (kind != kNumber)
        return 0.0;
    const QByteArray ascii = Ascii();
    double value = 0.0;
    const auto result = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large a number for a double is infinite; too small a one is 0.
        const qsizetype point = digits.indexOf('.');
        const bool large = (point < 0 ? digits.size() : point) > 1 || digits.at(0) != '0';
        value = large ? HUGE_VAL : 0.0;
        if (negative)
            value = -value;
    }
    return value;
}

qint64 Number::Count() const
{
    if (kind != kNumber)
        return 0;
    constexpr qint64 kLimit = qint64(1) << 31;
    qint64 value = 0;
    for (const char c : digits) {
        if (c == '.')
            break;
        value = std::min(value * 10 + (c - '0'), kLimit);
    }
    // Both ends stay inside an int: a count below its range is its lowest
    // but one, never the lowest, which callers may keep for "none".
    value = std::min(value, kLimit - 1);
    return negative ? -value : value;
}

bool Number::ToWhole(qint64& value) const
{
    if (!IsWhole())
        return false;
    const qsizetype point = digits.indexOf('.');
    const QByteArray whole = point < 0 ? digits : digits.left(point);
    if (whole.size() > 18)
        return false;
    value = whole.toLongLong();
    if (negative)
        value = -value;
    return true;
}

bool Number::ToDecimal(CDecimal& out) const
{
    return kind == kNumber && CDecimal::Parse(digits, negative, out);
}

QByteArray Number::Fixed(int decimals) const
{
    decimals = std::clamp(decimals, 0, 99);
    CDecimal exact;
    ToDecimal(exact);
    return exact.Fixed(decimals);
}

bool Number::SameAs(const Number& other) const
{
    if (kind != kNumber || other.kind != kNumber)
        return false;
    if (IsZero() || other.IsZero())
        return IsZero() && other.IsZero();
    return negative == other.negative && Trimmed(digits) == Trimmed(other.digits);
}

Number Read(const QString& text, const NumberSource& source, Wanted wanted)
{
    Number number;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && IsNumberBlank(text.at(i)))
        ++i;
    number.begin = number.end = i;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        number.signWritten = true;
        number.negative = text.at(i++) == QLatin1Char('-');
    }
    const Run run = ReadRun(text, i);
    if (!run.HasDigits()) {
        number = Number();
        number.begin = number.end = i;
        number.unit = text.trimmed();
        return number;
    }
    number.separators = run.separators;
    const Exponent exponent = ReadExponent(text, run.end);
    number.end = run.end;
    const QChar session = SessionDecimal();
    QByteArray digits;
    if (wanted == Wanted::kCount && exponent.ascii.isEmpty()) {
        digits = CountDigits(run, source, session);
    } else if (source.kind == NumberSource::kStored && run.separators.size() == 1
        && IsSeparator(run.separators.front())) {
        digits = run.groups.front().toLatin1() + '.' + run.groups.back().toLatin1();
        number.decimal = run.separators.front();
    } else {
        const Reading reading = ReadAs(run, source, session);
        if (reading.number) {
            digits = reading.digits;
            number.decimal = reading.decimal;
        } else {
            for (const QString& plain : reading.readings)
                number.readings << (number.negative ? QStringLiteral("-") : QString()) + plain;
        }
    }
    if (!exponent.ascii.isEmpty()) {
        if (!digits.isEmpty())
            digits = Shifted(digits, exponent.ascii);
        for (QString& reading : number.readings)
            reading += QString::fromLatin1(exponent.ascii);
        number.exponent = true;
        number.end = exponent.end;
    }
    if (!digits.isEmpty()) {
        number.kind = Number::kNumber;
        number.digits = WithoutLeadingZeros(digits);
        if (wanted == Wanted::kCount) {
            // A count has no decimals: "1e-1" is none, "1.5e1" fifteen.
            if (!number.IsWhole()) {
                number.kind = Number::kUnclear;
                number.digits.clear();
            } else if (const qsizetype point = number.digits.indexOf('.'); point >= 0) {
                number.digits.truncate(point);
                number.decimal = QChar();
            }
        }
    } else {
        number.kind = Number::kUnclear;
        number.decimal = QChar();
    }
    number.unit = text.mid(number.end).trimmed();
    // What follows a number is its unit only where it holds no digit: a date
    // ("2026-07-05"), a list ("3 x 4") or a number cut by a character read
    // in the wrong code page ("1\u00c2 250,00") is no number, never its first
    // group with the rest taken for its unit.
    if (std::any_of(number.unit.begin(), number.unit.end(), [](QChar c) { return c.isDigit(); })) {
        number.kind = Number::kUnclear;
        number.digits.clear();
        number.decimal = QChar();
        number.readings.clear();
    }
    return number;
}

Number ReadCount(const QString& text, const NumberSource& source)
{
    Number count = Read(text, source, Wanted::kCount);
    if (count.IsNumber() && std::any_of(count.unit.begin(), count.unit.end(), [](QChar c) { return c.isDigit(); })) {
        count.kind = Number::kUnclear;
        count.digits.clear();
    }
    return count;
}

QString CountText(const Number& count)
{
    if (!count.IsNumber())
        return QString();
    return (count.negative && !count.IsZero() ? QStringLiteral("-") : QString()) + QString::fromLatin1(count.digits);
}

QChar ShownDecimal(const QString& text)
{
    const Number number = Read(text, NumberSource::Undecided());
    if (number.kind == Number::kNone || number.separators.isEmpty())
        return QChar();
    // What follows a number may be its unit ("4,20 EUR"); a number followed
    // by a digit (a date, a phone number, a list of numbers) reads as none,
    // and so does one followed by a separator.
    if ((number.kind == Number::kUnclear && number.readings.isEmpty())
        || (!number.unit.isEmpty() && IsSeparator(number.unit.front())))
        return QChar();
    // Leading zeros leave a number the number it is ("+000.555", as "00123"
    // is 123): a separator after them can only be the decimal one, and a
    // column whose values show it reads by it.
    const Run run = ReadRun(text, number.begin + (number.signWritten ? 1 : 0));
    const bool point = !AsDecimal(run, QLatin1Char('.')).isEmpty();
    const bool comma = !AsDecimal(run, QLatin1Char(',')).isEmpty();
    if (point == comma)
        return QChar();
    return point ? QLatin1Char('.') : QLatin1Char(',');
}
}

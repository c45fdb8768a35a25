#include <gtest/gtest.h>

#include "platform/NumberForms.h"

using NumberForms::NumberSource;

namespace
{
// How a text reads as a number of a source: its digits with '.' before the
// decimals, "a|b" for one that reads two ways, "-" for none.
QString ReadText(const QString& text, const NumberSource& source, QChar session)
{
    const NumberForms::Run run = NumberForms::ReadRun(text, 0);
    const NumberForms::Reading reading = NumberForms::ReadAs(run, source, session);
    if (reading.number)
        return QString::fromLatin1(reading.digits) + (run.end < text.size() ? QStringLiteral(" +") + text.mid(run.end) : QString());
    return reading.readings.isEmpty() ? QStringLiteral("-") : reading.readings.join(QLatin1Char('|'));
}
}

// Blanks, no-break blanks and apostrophes set thousands apart and never stand
// before decimals; one number sets its groups apart one way; a run that
// does not group in threes is no number, never its first group.
TEST(NumberForms, GroupsSetApartByBlanksAndApostrophes)
{
    const QChar point = QLatin1Char('.');
    const QChar comma = QLatin1Char(',');
    const struct {
        const char16_t* text;
        QChar session;
        const char* read;
    } cases[] = {
        { u"1 250,00", point, "1250.00" },
        { u"1 250,00", comma, "1250.00" },
        { u"1\u00A0250,00", point, "1250.00" },
        { u"1\u202F250,00", comma, "1250.00" },
        { u"1'250.00", comma, "1250.00" },
        { u"1\u2019250.00", point, "1250.00" },
        { u"12 500", point, "12500" },
        { u"2 675,50", point, "2675.50" },
        { u"1 250 000", comma, "1250000" },
        // The blank tells the other separator to be the decimal one.
        { u"1 250.000", comma, "1250.000" },
        // Not in threes, or two kinds of group at once: no number.
        { u"12 50", point, "-" },
        { u"1 2500", point, "-" },
        { u"1.250 000", point, "-" },
        { u"1 250'000", point, "-" },
        // A blank that is not between two digits ends the number.
        { u"12 pt", point, "12 + pt" },
        { u"12  500", point, "12 +  500" },
        // Without a group mark, as ever.
        { u"1,250", point, "1250|1.25" },
        { u"1.250", point, "1.250" },
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(ReadText(text, NumberSource::Session(), c.session), QString::fromLatin1(c.read))
            << text.toStdString() << " under " << c.session.toLatin1();
    }
}

// A source that writes its decimals with its own separator reads every one
// of its numbers by it, whatever the session's is; one whose numbers show
// both separators takes neither, so a number that reads two ways is refused
// with both readings.
TEST(NumberForms, ANumberReadsAsItsSourceWritesIt)
{
    const QChar point = QLatin1Char('.');
    const QChar comma = QLatin1Char(',');
    const struct {
        const char* text;
        NumberSource source;
        QChar session;
        const char* read;
    } cases[] = {
        { "1.000", NumberSource::Written(comma), point, "1000" },
        { "1.000", NumberSource::Written(point), comma, "1.000" },
        { "4,20", NumberSource::Written(comma), point, "4.20" },
        { "1,250.5", NumberSource::Written(point), comma, "1250.5" },
        { "1,250.5", NumberSource::Written(comma), point, "-" },
        { "1,250", NumberSource::Session(), point, "1250|1.25" },
        { "1,250", NumberSource::Session(), comma, "1.250" },
        { "1,250", NumberSource::Undecided(), comma, "1,25|1250" },
        { "1.250", NumberSource::Undecided(), point, "1.25|1250" },
        { "4,20", NumberSource::Undecided(), point, "4.20" },
        { "1.250,5", NumberSource::Undecided(), point, "1250.5" },
        { "12", NumberSource::Undecided(), point, "12" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadText(QLatin1String(c.text), c.source, c.session), QLatin1String(c.read))
            << c.text << " under " << c.session.toLatin1();
}

// What a file's values show of its decimal separator: only a text that is a
// number, alone or with its unit, and only where one separator fits it.
TEST(NumberForms, TheDecimalSeparatorAValueShows)
{
    const struct {
        const char16_t* text;
        char shown; // 0: none
    } cases[] = {
        { u"4,20", ',' },
        { u"4.2", '.' },
        { u"12.9900", '.' },
        { u"0,450", ',' },
        { u"0.450", '.' },
        { u"1.000.000", ',' },
        { u"1,000,000", '.' },
        { u"1.250,5", ',' },
        { u"-3,5", ',' },
        { u" 2.50 ", '.' },
        { u"1 250,00", ',' },
        { u"1'250.00", '.' },
        { u"1.5E3", '.' },
        // Leading zeros, signed or not, leave the separator the decimal one.
        { u"+000.555", '.' },
        { u"+0953,5", ',' },
        { u"0711.123456", '.' },
        // A unit after the number shows as much as the number alone.
        { u"2,50 EUR", ',' },
        { u"1.250,5 kg", ',' },
        { u"4.20 USD", '.' },
        { u"12,5%", ',' },
        { u"1.000 EUR", 0 },
        { u"1,000 USD", 0 },
        // Either separator fits: it shows none.
        { u"1.250", 0 },
        { u"1,250", 0 },
        { u"12", 0 },
        { u"1 250", 0 },
        // No number at all.
        { u"17.12.2026", 0 },
        { u"1.2.3", 0 },
        { u"+49 30 1234567", 0 },
        // What follows holds digits or starts with a separator: no unit.
        { u"2,50 x 3", 0 },
        { u"17.12. 2026", 0 },
        { u"abc", 0 },
        { u"", 0 },
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QChar shown = NumberForms::ShownDecimal(text);
        EXPECT_EQ(shown.isNull() ? 0 : shown.toLatin1(), c.shown) << text.toStdString();
    }
}

// A count has no decimals: a separator before three digits sets thousands
// apart, whichever it is, unless it is its source's own decimal separator;
// a number that is no whole count is refused, and so is one that more
// digits follow, as a date's do.
TEST(NumberForms, CountsReadTheirThousands)
{
    const struct {
        const char16_t* text;
        NumberSource source;
        qint64 count;
        bool whole;
    } cases[] = {
        { u"1000", NumberSource::Session(), 1000, true },
        { u"1.000", NumberSource::Session(), 1000, true },
        { u"1,000", NumberSource::Session(), 1000, true },
        { u"1 000", NumberSource::Session(), 1000, true },
        { u"1\u202F000", NumberSource::Session(), 1000, true },
        { u"1'000", NumberSource::Session(), 1000, true },
        { u" 12000x", NumberSource::Session(), 12000, true },
        { u"+7", NumberSource::Session(), 7, true },
        { u"-3", NumberSource::Session(), -3, true },
        { u"007", NumberSource::Session(), 7, true },
        { u"5.", NumberSource::Session(), 5, true },
        { u"abc", NumberSource::Session(), 0, true },
        { u"", NumberSource::Session(), 0, true },
        { u"99999999999", NumberSource::Session(), 2147483647, true },
        { u"1,5", NumberSource::Session(), 0, false },
        { u"1.000,5", NumberSource::Session(), 0, false },
        { u"12 50", NumberSource::Session(), 0, false },
        { u"0.5", NumberSource::Session(), 0, false },
        // A source with a decimal separator of its own: its decimals must be zeros.
        { u"1.000", NumberSource::Written(QLatin1Char(',')), 1000, true },
        { u"3,00", NumberSource::Written(QLatin1Char(',')), 3, true },
        { u"2,5", NumberSource::Written(QLatin1Char(',')), 0, false },
        { u"1,000", NumberSource::Written(QLatin1Char('.')), 1000, true },
        { u"77,777", NumberSource::Written(QLatin1Char(',')), 0, false },
        { u"77.777", NumberSource::Written(QLatin1Char('.')), 0, false },
        { u"3.00", NumberSource::Written(QLatin1Char('.')), 3, true },
        { u"12 boxes", NumberSource::Session(), 12, true },
        { u"14 days", NumberSource::Written(QLatin1Char(',')), 14, true },
        { u"2026-07-05", NumberSource::Session(), 0, false },
        { u"5 Jul 2026", NumberSource::Session(), 0, false },
        { u"05.07.26", NumberSource::Written(QLatin1Char(',')), 0, false },
        { u"3 x 4", NumberSource::Session(), 0, false },
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const NumberForms::Number count = NumberForms::ReadCount(text, c.source);
        EXPECT_EQ(count.Count(), c.count) << text.toStdString();
        EXPECT_EQ(count.kind != NumberForms::Number::kUnclear, c.whole) << text.toStdString();
    }
}

namespace
{
// How a text reads: its number's sign and digits, "+unit" for what follows
// it, "?a|b" for one that reads two ways (or "?" for none), "-" for none.
QString Described(const NumberForms::Number& number)
{
    switch (number.kind) {
    case NumberForms::Number::kNumber:
        return (number.negative ? QStringLiteral("-") : QString()) + QString::fromLatin1(number.digits)
            + (number.unit.isEmpty() ? QString() : QStringLiteral(" +") + number.unit);
    case NumberForms::Number::kUnclear:
        return QLatin1Char('?') + number.readings.join(QLatin1Char('|'));
    default:
        return QStringLiteral("-");
    }
}

class SessionDecimal
{
public:
    explicit SessionDecimal(QChar decimal) { NumberForms::SetSessionDecimal(decimal); }
    ~SessionDecimal() { NumberForms::SetSessionDecimal(QChar()); }
};
}

// A count a data source's text brings where the source shows no separator
// of its own reads as the session's operator types a number, and must be
// whole: the same text the operator types as a quantity is read as a count
// that has no decimals.
TEST(NumberForms, CountsOfASourceReadInTheSessionAreItsNumbersWhole)
{
    const struct {
        const char* text;
        const char* point; // the count where the session writes '.'; "-": none
        const char* comma; // where it writes ','
    } cases[] = {
        { "12", "12", "12" },
        { "3.00", "3", "3" },
        { "3,00", "3", "3" },
        { "20.471", "-", "-" },
        { "1,000", "-", "1" },
        { "1.000", "1", "-" },
        { "1.000,00", "1000", "1000" },
        { "1 000", "1000", "1000" },
        { "4E+01", "40", "40" },
    };
    for (const auto& c : cases) {
        for (const QChar decimal : { QLatin1Char('.'), QLatin1Char(',') }) {
            const SessionDecimal session(decimal);
            const QString expected = QLatin1String(decimal == QLatin1Char('.') ? c.point : c.comma);
            const NumberForms::Number count = NumberForms::ReadCount(QLatin1String(c.text), NumberSource::SourceInSession());
            EXPECT_EQ(count.IsNumber() ? QString::number(count.Count()) : QStringLiteral("-"), expected) << c.text << " under " << decimal.toLatin1();
            // The operator's typing has no decimals in a count.
            EXPECT_TRUE(NumberForms::ReadCount(QStringLiteral("1.000"), NumberSource::Session()).IsNumber());
        }
    }
}

// The one reading of a value that every reader of numbers takes, in a
// session that writes decimals with '.' and in one that writes them with
// ',': as a number and as a count. The number keeps its sign, all its digits
// and its unit; an exponent is applied; what reads two ways is never made
// one of them.
TEST(NumberForms, EveryValueReadsOneWayInEachSession)
{
    const struct {
        const char* text;
        const char* point; // the number under '.'
        const char* comma; // under ','
        const char* count; // as a count, in both
    } cases[] = {
        { "00123", "123", "123", "123" },
        { "-1,25", "-1.25", "-1.25", "?" },
        { "-1.250,00", "-1250.00", "-1250.00", "?" },
        { "1.000 EUR", "1.000 +EUR", "?1000|1", "1000 +EUR" },
        { "1,000 USD", "?1000|1", "1.000 +USD", "1000 +USD" },
        { "12,50", "12.50", "12.50", "?" },
        { "4E+01", "40", "40", "40" },
        { "1e3", "1000", "1000", "1000" },
        { "1.5e1", "15", "15", "15" },
        { "1e-1", "0.1", "0.1", "?" },
        { "+5", "5", "5", "5" },
        { "-0", "-0", "-0", "-0" },
        { "89490200001234567890", "89490200001234567890", "89490200001234567890", "89490200001234567890" },
        { "1e999", "?", "?", "?" },
        // A unit holds no digit: a digit after the number makes it none.
        { "12 kg", "12 +kg", "12 +kg", "12 +kg" },
        { "1\xc2 250,00", "?", "?", "?" },
        { "2026-07-05", "?", "?", "?" },
        { "3 x 4", "?", "?", "?" },
        { "abc", "-", "-", "-" },
        { "", "-", "-", "-" },
    };
    for (const auto& c : cases) {
        const QString text = QLatin1String(c.text);
        for (const QChar session : { QLatin1Char('.'), QLatin1Char(',') }) {
            const SessionDecimal scoped(session);
            const char* number = session == QLatin1Char('.') ? c.point : c.comma;
            EXPECT_EQ(Described(NumberForms::Read(text)), QLatin1String(number)) << c.text << " under " << session.toLatin1();
            EXPECT_EQ(Described(NumberForms::Read(text, NumberSource::Session(), NumberForms::Wanted::kCount)),
                QLatin1String(c.count))
                << c.text << " as a count under " << session.toLatin1();
        }
    }
}

// A number written with the digits the source gives it: rounded as a shop
// rounds, a half away from zero, on its exact digits. The expected texts are
// those of Python's decimal module (quantize, ROUND_HALF_UP); a zero written
// with a minus sign is no amount below nothing and has none.
TEST(NumberForms, FixedDecimalsAsADecimalLibraryRoundsThem)
{
    const struct {
        const char* text;
        int decimals;
        const char* fixed;
    } cases[] = {
        { "1.005", 2, "1.01" },
        { "2.675", 2, "2.68" },
        { "-16.125", 2, "-16.13" },
        { "9.995", 2, "10.00" },
        { "0.0049", 2, "0.00" },
        { "-0.004", 2, "-0.00" },
        { "2.5", 0, "3" },
        { "-2.5", 0, "-3" },
        { "0.1", 20, "0.10000000000000000000" },
        { "89490200001234567890", 2, "89490200001234567890.00" },
        { "2.67499999999999999", 2, "2.67" },
        { "1e22", 1, "10000000000000000000000.0" },
        { "99999999999999999999.995", 2, "100000000000000000000.00" },
        { "-0", 2, "0.00" },
        { "123.456", 0, "123" },
        { "0.5", 0, "1" },
        { "4E+01", 0, "40" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberForms::Read(QLatin1String(c.text), NumberSource::Stored()).Fixed(c.decimals), QByteArray(c.fixed))
            << c.text << " " << c.decimals;
}

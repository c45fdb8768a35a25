/*
 * Writes test values into a text file, workbook, dBASE file, SQLite file or PostgreSQL table,
 * derives from a table of meanings what each may print, and compares that with what the program
 * printed. WriteSource writes a Source and reports in a Held what the file or database then holds
 * for each record; LinkSource opens the result through the global database link. PrintAllRecords,
 * PrintEachRecord and ElementOutcomes then yield one Outcome each, which Check holds against
 * MeaningOf. Link, element list, variable list, data tree and message handler are globals, so one
 * source is linked and one print run at a time. A PostgreSQL source needs SetPostgres first.
 */
#include "tests/common/ValueDoors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include <iconv.h>
#include <sqlite3.h>
#include <zip.h>

#include "barcode/Ean128.h"
#include "database/DatabaseLink.h"
#include "model/ElementList.h"
#include "model/LogFont.h"
#include "model/Text.h"
#include "platform/MessageBox.h"
#include "printing/PrintRun.h"
#include "printing/Printer.h"
#include "tests/common/PrinterText.h"
#include "variables/Calculation.h"
#include "variables/DataTree.h"
#include "variables/VariableList.h"

namespace valuedoors
{
namespace
{
// A negative count gives an empty string, so a caller may pass the difference of two lengths as it
// is.
QByteArray Zeros(qsizetype n) { return QByteArray(std::max<qsizetype>(n, 0), '0'); }

// Limited to the ten ASCII digits, because callers subtract '0' from the character or cast it to
// char. QChar::isDigit would also accept the digits of other scripts, for which that arithmetic
// gives nonsense.
bool IsAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

bool HasDigit(const QString& text) { return std::any_of(text.begin(), text.end(), IsAsciiDigit); }

// The marks that may part groups besides '.' and ','. Those two are left out because ReadRun also
// lets them stand before the first digit, as in ".5", while a mark from this list needs a digit on
// both sides.
bool IsGroupMarkChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == kNoBreakSpace || u == kNarrowNoBreakSpace || u == u'\'' || u == u'\u2019';
}

// ---- Digit strings ---------------------------------------------------------------

QByteArray WithoutLeadingZeros(const QByteArray& digits)
{
    // The loop stops one short of the end, so "000" becomes "0" and not an empty string; an empty
    // string stays empty.
    qsizetype lead = 0;
    while (lead + 1 < digits.size() && digits[lead] == '0')
        ++lead;
    return digits.mid(lead);
}

// Compares two digit strings by value. Without leading zeros the longer one is the larger, and at
// equal length the order of the characters is the order of the numbers: "0100" against "99"
// becomes "100" against "99" and gives 1. An empty string ranks below "0".
int CompareDigits(const QByteArray& a, const QByteArray& b)
{
    const QByteArray x = WithoutLeadingZeros(a);
    const QByteArray y = WithoutLeadingZeros(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    // strcmp promises no more than the sign of its result, so it is brought down to -1, 0 or 1.
    return std::clamp(std::strcmp(x.constData(), y.constData()), -1, 1);
}

// Adds column by column from the right. Strings may differ in length, a missing digit counting as
// 0. Quantized rounds up by adding "1" to the digits it keeps.
QByteArray AddDigits(const QByteArray& a, const QByteArray& b)
{
    QByteArray out;
    int carry = 0;
    // The carry alone keeps the loop going once both strings are used up: "99" and "1" give 0, 0
    // and then a last 1, so "100".
    for (qsizetype i = a.size() - 1, j = b.size() - 1; i >= 0 || j >= 0 || carry; --i, --j) {
        const int sum = (i >= 0 ? a[i] - '0' : 0) + (j >= 0 ? b[j] - '0' : 0) + carry;
        out.prepend(char('0' + sum % 10));
        carry = sum / 10;
    }
    return out.isEmpty() ? QByteArray("0") : out;
}

// a - b where a is not below b.
QByteArray SubtractDigits(const QByteArray& a, const QByteArray& b)
{
    // The loop runs over the digits of a alone, so a borrow left at its end would be lost; hence a
    // may not be the smaller, and Plus compares the two before it chooses the order. "100" less
    // "1" gives "099", which is returned as "99".
    QByteArray out;
    int borrow = 0;
    for (qsizetype i = a.size() - 1, j = b.size() - 1; i >= 0; --i, --j) {
        int d = (a[i] - '0') - (j >= 0 ? b[j] - '0' : 0) - borrow;
        borrow = d < 0;
        if (d < 0)
            d += 10;
        out.prepend(char('0' + d));
    }
    return WithoutLeadingZeros(out);
}

// Long multiplication without carries first: the product of digits i and j belongs to column i + j
// + 1. For "12" times "12" the columns are 0, 1, 4, 4, which gives "144". A column gathers at most
// 81 for each digit of the shorter factor, so an int holds it for any length used here.
QByteArray MultiplyDigits(const QByteArray& a, const QByteArray& b)
{
    std::vector<int> sum(size_t(a.size() + b.size()), 0);
    for (qsizetype i = a.size() - 1; i >= 0; --i)
        for (qsizetype j = b.size() - 1; j >= 0; --j)
            sum[size_t(i + j + 1)] += (a[i] - '0') * (b[j] - '0');
    // Carries move from the last column to the first. Column 0 needs no carry of its own, as a
    // product has at most as many digits as both factors together.
    for (size_t k = sum.size() - 1; k > 0; --k) {
        sum[k - 1] += sum[k] / 10;
        sum[k] %= 10;
    }
    QByteArray out;
    for (int d : sum)
        out += char('0' + d);
    return WithoutLeadingZeros(out);
}

// ---- Reading a number as people write it -------------------------------------------

// The number at the start of a text as people write numbers: blanks, a
// sign, digits with separators ('.' and ',' anywhere before a digit, a group
// mark between two digits), an exponent. This is the harness's own reading,
// after the rule people write numbers by, so that what a label shows is
// judged without the program's reader.
struct Run {
    bool negative = false;
    // There is one group more than there are separators: separators[k] stands between groups[k]
    // and groups[k + 1]. A group is empty where a separator precedes the first digit, so ".5"
    // gives the groups "" and "5" and the separators ".".
    QList<QByteArray> groups;
    QString separators;
    // The power of ten after 'e' or 'E' with its sign, 0 where none was written. ReadRun takes at
    // most four digits of it.
    int exponent = 0;
    qsizetype end = 0; // where the number ends in the text
    bool HasDigits() const
    {
        // The list is never empty after ReadRun, which adds the last group even when it holds
        // nothing, so the groups themselves have to be looked at.
        return std::any_of(groups.begin(), groups.end(), [](const QByteArray& g) { return !g.isEmpty(); });
    }
};

// Splits the start of a text into digit groups without deciding yet what the separators mean;
// ReadUnder does that for one decimal separator at a time. "1.234,50 EUR" gives the groups "1",
// "234" and "50", the separators ".," and the end 8, which leaves " EUR" to be judged as a unit.
Run ReadRun(const QString& text)
{
    Run run;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    // The index moves past either sign, and a plus leaves the number positive.
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        run.negative = text[i++] == u'-';
    QByteArray group;
    while (i < n) {
        // A separator counts where a digit follows it directly. In "12." the dot therefore stays
        // outside and the number ends at 2, and of two separators in a row the first already ends
        // the number.
        const QChar c = text[i];
        if (IsAsciiDigit(c)) {
            group += char(c.unicode());
            ++i;
        } else if (i + 1 < n && IsAsciiDigit(text[i + 1])
            && (c == u'.' || c == u',' || (IsGroupMarkChar(c) && !group.isEmpty()))) {
            // The group is added even when it is empty, which keeps the groups one ahead of the
            // separators and lets ReadHeld see that a separator came first.
            run.groups << group;
            run.separators += c;
            group.clear();
            ++i;
        } else {
            break;
        }
    }
    run.groups << group;
    // An exponent is looked for only after digits, and the position moves on only when the letter
    // is followed by at least one digit. In "5EUR" the 'E' is followed by a letter, so the number
    // ends at 1 and "EUR" remains as the unit.
    if (run.HasDigits() && i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        bool negativeExponent = false;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            negativeExponent = text[j++] == u'-';
        int value = 0;
        const qsizetype digits = j;
        // Four digits at most keep the value at 9999 or below, far from overflow. A fifth digit is
        // left to the rest of the text, where AfterWord finds it as a digit after the number.
        while (j < n && IsAsciiDigit(text[j]) && j - digits < 4)
            value = value * 10 + (text[j++].unicode() - '0');
        if (j > digits) {
            run.exponent = negativeExponent ? -value : value;
            i = j;
        }
    }
    run.end = i;
    return run;
}

// The run read with that decimal separator: at most one of it, after every
// other separator, which all are one and the same and set apart groups of
// three after a first group of one to three digits without a leading zero.
std::optional<Decimal> ReadUnder(const Run& run, QChar decimal)
{
    if (!run.HasDigits())
        return std::nullopt;
    // The decimal separator has to be the last separator and occur once. In "1.234.567" read with
    // '.', the first dot is not the last separator, so that reading fails and the one with ','
    // remains.
    const qsizetype at = run.separators.indexOf(decimal);
    if (at >= 0 && (at != run.separators.size() - 1 || run.separators.count(decimal) > 1))
        return std::nullopt;
    // The number of groups that belong to the whole part. "1.234,50" read with ',' has two of them
    // and "50" as its fraction; without a decimal separator every group belongs to the whole.
    const qsizetype whole = at >= 0 ? at + 1 : run.groups.size();
    // The rules of grouping apply only where there is something grouped, so a single run of digits
    // such as "007" keeps its leading zeros. "0.450" read with ',' fails because its first group
    // begins with 0, which is why that text shows '.' as its decimal separator.
    if (whole > 1) {
        const QByteArray& first = run.groups.front();
        if (first.isEmpty() || first.size() > 3 || first.front() == '0')
            return std::nullopt;
        for (qsizetype k = 1; k < whole; ++k)
            if (run.groups[k].size() != 3 || run.separators[k - 1] != run.separators[0])
                return std::nullopt;
    }
    QByteArray digits;
    for (qsizetype k = 0; k < whole; ++k)
        digits += run.groups[k];
    // As the decimal separator is the last one, the fraction is the last group. The exponent
    // lowers the scale: "1,5e3" gives the digits "15" with scale 1 - 3 = -2, which Decimal::Of
    // turns into 1500.
    const QByteArray fraction = at >= 0 ? run.groups.back() : QByteArray();
    return Decimal::Of(run.negative, digits + fraction, int(fraction.size()) - run.exponent);
}

QChar Other(QChar decimal) { return decimal == u',' ? QChar(u'.') : QChar(u','); }

// What follows the number, in the words of the table's units.
QString AfterWord(const QString& rest)
{
    // Blanks alone count as nothing, and a digit anywhere outweighs other characters: " EUR" is
    // "no-digit" while " m2" is "digit". These words are the keys of the "after" column in the
    // table's [units].
    const QString trimmed = rest.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("nothing") : HasDigit(trimmed) ? QStringLiteral("digit") : QStringLiteral("no-digit");
}

// Whether what follows a number leaves it a number, as the table's units say.
bool LeavesNumber(const QString& rest)
{
    // Where [units] has no row for the word, the text is taken as no number.
    const auto row = Meanings::Get().Find(QStringLiteral("units"), QStringLiteral("after"), AfterWord(rest));
    return row && row->at(QStringLiteral("means")) == QLatin1String("number");
}

// The decimal separator a text shows by itself: it is a number (with no
// more than a unit after it) that reads with one separator as the decimal
// one but not with the other ("4,20", "0.450", "1.000.000").
QChar Shows(const QString& text)
{
    // A null QChar means that the text decides nothing: it has no digits, no separator or a rest
    // that spoils the number.
    const Run run = ReadRun(text);
    if (!run.HasDigits() || run.separators.isEmpty() || !LeavesNumber(text.mid(run.end)))
        return QChar();
    const bool point = ReadUnder(run, u'.').has_value();
    const bool comma = ReadUnder(run, u',').has_value();
    // This covers both undecided cases. "1.234" reads either way, as 1.234 or as 1234, and "1,2,3"
    // reads in neither.
    if (point == comma)
        return QChar();
    return point ? QChar(u'.') : QChar(u',');
}

// Two decimals make the evidence readable in one way: "20" is no group of three, so the other
// separator as the decimal one fails and Shows gives back the separator asked for.
QString EvidenceOf(QChar decimal) { return decimal == u',' ? QStringLiteral("4,20") : QStringLiteral("4.20"); }

// Prepares a value for a message: cut to 120 characters, and with the two no-break spaces spelled
// out, since they would look like ordinary blanks in the output.
QString Shown(const QString& text)
{
    QString out = text.left(120);
    out.replace(QChar(kNoBreakSpace), QStringLiteral("<NBSP>"));
    out.replace(QChar(kNarrowNoBreakSpace), QStringLiteral("<NNBSP>"));
    return u'"' + out + (text.size() > 120 ? QStringLiteral("...\"") : QStringLiteral("\""));
}
} // namespace

// ---- Rounding and Decimal ------------------------------------------------------------

std::optional<Rounding> RoundingNamed(const QString& name)
{
    // The names as the table's [rounding] writes them. Another name gives nothing, and RoundingFor
    // then falls back to half up.
    if (name == QLatin1String("ROUND_HALF_UP"))
        return Rounding::kHalfUp;
    if (name == QLatin1String("ROUND_HALF_EVEN"))
        return Rounding::kHalfEven;
    return std::nullopt;
}

const char* RoundingName(Rounding rounding) { return rounding == Rounding::kHalfUp ? "ROUND_HALF_UP" : "ROUND_HALF_EVEN"; }

// Builds the normal form the other methods rely on: the value is digits times ten to the power of
// -scale, without leading zeros, without trailing zeros in the fraction and with a scale of 0 or
// more. "00150" with scale 2 becomes "15" with scale 1, which is 1.5.
Decimal Decimal::Of(bool negative, const QByteArray& digits, int scale)
{
    Decimal d;
    QByteArray all = digits;
    // A negative scale means zeros to the left of the point. They are written out, so "15" with
    // scale -2 is stored as "1500" with scale 0.
    if (scale < 0) {
        all += Zeros(-scale);
        scale = 0;
    }
    // Unlike WithoutLeadingZeros this may remove every digit, and so an empty string marks a zero
    // further down.
    qsizetype lead = 0;
    while (lead < all.size() && all[lead] == '0')
        ++lead;
    all.remove(0, lead);
    // Zeros are dropped from the fraction alone: once the scale reaches 0 the loop ends, and 1500
    // keeps its zeros.
    while (scale > 0 && all.endsWith('0')) {
        all.chop(1);
        --scale;
    }
    // A zero keeps its sign, as a decimal library keeps it ("-0.00").
    d.m_negative = negative;
    // A zero keeps the digits and scale a new Decimal starts with, so "0" and "0.00" end up alike
    // except for their sign.
    if (all.isEmpty())
        return d;
    d.m_digits = all;
    d.m_scale = scale;
    return d;
}

// Reads the strict form that files and databases write, with '.' as the point and neither blanks
// nor group marks. Texts as people write them go through ReadRun and ReadUnder instead.
std::optional<Decimal> Decimal::Parse(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d{1,4}))?$"));
    const auto match = plain.match(text);
    // Both digit parts are optional in the pattern, so it also matches an empty text, "-" and ".";
    // at least one digit is demanded here. ".5" and "5." pass.
    if (!match.hasMatch() || match.captured(2).size() + match.captured(3).size() == 0)
        return std::nullopt;
    const QByteArray decimals = match.captured(3).toLatin1();
    const int exponent = match.captured(4).isEmpty() ? 0 : match.captured(4).toInt();
    return Of(match.captured(1) == QLatin1String("-"), match.captured(2).toLatin1() + decimals,
        int(decimals.size()) - exponent);
}

// Called without a precision, to_chars writes the shortest digits that read back as the same
// double: 0.1 becomes "1e-01" and then the exact decimal 0.1, without the binary tail. An infinity
// or a NaN does not parse and gives a default Decimal.
Decimal Decimal::OfDouble(double value)
{
    char shortest[64];
    const auto end = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific).ptr;
    return Parse(QString::fromLatin1(shortest, end - shortest)).value_or(Decimal());
}

// Zeros at the end of a whole number are not counted, since they may be mere places: 1500 has two
// significant digits. A zero has none.
int Decimal::Significant() const
{
    if (IsZero())
        return 0;
    QByteArray digits = m_digits;
    while (digits.endsWith('0'))
        digits.chop(1);
    return int(digits.size());
}

// Both numbers are first brought to the larger scale, so their digits stand in the same columns:
// 1.5 + 0.25 is "150" + "25" with scale 2, which gives 1.75. With different signs the smaller
// amount is taken from the larger and the larger one's sign is kept.
Decimal Decimal::Plus(const Decimal& other) const
{
    const int scale = std::max(m_scale, other.m_scale);
    const QByteArray a = m_digits + Zeros(scale - m_scale);
    const QByteArray b = other.m_digits + Zeros(scale - other.m_scale);
    if (m_negative == other.m_negative)
        return Of(m_negative, AddDigits(a, b), scale);
    const int order = CompareDigits(a, b);
    // Amounts that cancel exactly give a zero without a sign.
    if (order == 0)
        return Decimal();
    return order > 0 ? Of(m_negative, SubtractDigits(a, b), scale) : Of(other.m_negative, SubtractDigits(b, a), scale);
}

// The scales add up and Of removes the zeros that arise: 1.5 times 0.2 is "30" with scale 2,
// stored as 0.3. The sign follows from both factors even where the product is zero.
Decimal Decimal::Times(const Decimal& other) const
{
    return Of(m_negative != other.m_negative, MultiplyDigits(m_digits, other.m_digits), m_scale + other.m_scale);
}

// Rounds to at most that many decimals; a number that has no more comes back unchanged, so padding
// is left to Fixed. The count may be negative and then rounds places before the point: 123456 with
// -2 keeps "1234", drops "56" and becomes 123500.
Decimal Decimal::Quantized(int decimals, Rounding rounding) const
{
    if (m_scale <= decimals)
        return *this;
    const qsizetype drop = m_scale - decimals;
    QByteArray digits = m_digits;
    // At least one digit must remain in front of the dropped ones. 0.004 to one decimal has the
    // single digit "4" with two to drop; padded to "004" it keeps "0" and drops "04".
    if (digits.size() <= drop)
        digits.prepend(Zeros(drop - digits.size() + 1));
    const QByteArray dropped = digits.right(drop);
    QByteArray kept = digits.left(digits.size() - drop);
    bool up = false;
    if (rounding == Rounding::kHalfUp) {
        // The first dropped digit settles half up. It works on the amount, so -2.5 goes to -3.
        up = dropped[0] >= '5';
    } else {
        // The dropped digits are compared with exactly one half, a 5 followed by zeros. On a tie
        // the last kept digit decides: 2.5 stays at 2, while 3.5 goes to 4.
        const int order = CompareDigits(dropped, QByteArray("5") + Zeros(drop - 1));
        up = order > 0 || (order == 0 && (kept.back() - '0') % 2 == 1);
    }
    // The carry may add a digit, which Of copes with: 9.99 to one decimal keeps "99", becomes
    // "100" with scale 1 and is stored as 10.
    if (up)
        kept = AddDigits(kept, "1");
    return Of(m_negative, kept, decimals);
}

Decimal Decimal::RoundedSignificant(int digits, Rounding rounding) const
{
    if (IsZero())
        return *this;
    // The place of the first digit, as a power of ten.
    const int first = int(m_digits.size()) - 1 - m_scale;
    // Turns a count of significant digits into a count of decimals. 0.0012345 has its first digit
    // at 10 to the -3, so three significant digits need 3 - 1 + 3 = 5 decimals and give 0.00123.
    // For 123456 and four digits the count is -2, which gives 123500.
    return Quantized(digits - 1 - first, rounding);
}

// Writes exactly the given number of decimals, rounding or padding as needed. The sign comes from
// the number before rounding, so -0.001 with two decimals is "-0.00".
QString Decimal::Fixed(int decimals, QChar point, Rounding rounding) const
{
    const Decimal rounded = Quantized(decimals, rounding);
    QByteArray digits = rounded.m_digits + Zeros(decimals - rounded.m_scale);
    // There has to be a digit in front of the point: 0.05 with two decimals has the digits "5", is
    // padded to "005" and is cut into "0" and "05".
    if (digits.size() <= decimals)
        digits.prepend(Zeros(decimals - digits.size() + 1));
    QString text = QString::fromLatin1(digits.left(digits.size() - decimals));
    if (decimals > 0)
        text += point + QString::fromLatin1(digits.right(decimals));
    return m_negative ? u'-' + text : text;
}

// Uses the number's own scale, so nothing is rounded.
QString Decimal::Plain(QChar point) const { return Fixed(m_scale, point); }

// ---- Values -----------------------------------------------------------------

Value Value::Text(const QString& text)
{
    // An empty text becomes the empty kind, which the writers store as a missing value where the
    // format has one.
    Value v;
    v.kind = text.isEmpty() ? kEmpty : kText;
    v.written = text;
    return v;
}

Value Value::Date(const QDate& date, bool german)
{
    // The value stays a text; its date is kept beside it for PostgreSQL's date columns and for
    // StampOf, which could not take the German form from the text.
    Value v = Text(date.toString(german ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("yyyy-MM-dd")));
    v.date = date;
    return v;
}

// The offset enters the written text alone, while date and time keep the wall time as given. The
// sign is written separately and the amount split: -300 gives "-05:00" and 330 gives "+05:30".
Value Value::Stamp(const QDate& date, const QTime& time, bool t, std::optional<int> offsetMinutes)
{
    QString text = date.toString(QStringLiteral("yyyy-MM-dd")) + (t ? u'T' : u' ') + time.toString(QStringLiteral("HH:mm:ss"));
    if (offsetMinutes) {
        const int minutes = std::abs(*offsetMinutes);
        text += QStringLiteral("%1%2:%3")
                    .arg(QChar(*offsetMinutes < 0 ? u'-' : u'+'))
                    .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                    .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }
    Value v = Text(text);
    v.date = date;
    v.time = time;
    return v;
}

// Builds the written form and the exact number from the same parts, so the two cannot disagree.
Value Value::Number(const NumberParts& parts)
{
    Value v;
    v.kind = kNumber;
    v.parts = parts;
    QString whole = QString::fromLatin1(parts.whole);
    // Grouping needs at least four digits and no leading zero, the same limits ReadUnder sets for
    // grouped digits.
    const bool grouped = !parts.group.isNull() && whole.size() >= 4 && whole[0] != u'0';
    // Marks go in from the right, which leaves the positions still to come unchanged: "1234567"
    // gets one at 4 and then one at 1, giving "1.234.567".
    if (grouped)
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, parts.group);
    // The parts then say what was really written, so nobody reads a group mark from a number that
    // has none.
    if (!grouped)
        v.parts.group = QChar();
    QString written = parts.sign ? QString(QLatin1Char(parts.sign)) : QString();
    written += whole;
    // The separator appears only with decimals after it. An empty whole part leaves the separator
    // in front, as in ",5".
    if (!parts.decimals.isEmpty())
        written += parts.decimal + QString::fromLatin1(parts.decimals);
    int exponent = 0;
    if (parts.exponent) {
        written += QLatin1Char(parts.exponentLetter);
        if (parts.exponentSign)
            written += QLatin1Char(parts.exponentSign);
        // An exponent has at least two digits, as programs write it: 7 becomes "07".
        written += QString::number(parts.exponentValue).rightJustified(2, u'0');
        exponent = parts.exponentSign == '-' ? -parts.exponentValue : parts.exponentValue;
    }
    written += parts.unit;
    v.written = written;
    // "1.5e-07" has the digits "15", one decimal and the exponent -7, so its scale is 1 + 7 = 8
    // and its value 0.00000015.
    v.number = Decimal::Of(parts.sign == '-', parts.whole + parts.decimals, int(parts.decimals.size()) - exponent);
    return v;
}

Value Written(const char* whole, const char* decimals, QChar decimal, QChar group, char sign, const QString& unit)
{
    NumberParts parts;
    parts.sign = sign;
    parts.whole = whole;
    parts.decimals = decimals;
    parts.decimal = decimal;
    parts.group = group;
    parts.unit = unit;
    return Value::Number(parts);
}

namespace
{
// How a message names a kind of source, the word the table keys it by, the
// file a source of it is written to (none for a server's database) and the
// table its values are read from.
struct KindNames {
    const char* name;
    const char* word;
    const char* file;
    const char* table;
};

// A text file's table is its file name with '#' in place of the dot, and a workbook's is its sheet
// name followed by '$', so renaming a file or the sheet means changing both entries.
KindNames NamesOf(Kind kind)
{
    switch (kind) {
    case Kind::kText:
        return { "text file", "text", "values.csv", "values#csv" };
    case Kind::kWorkbook:
        return { "workbook", "workbook", "values.xlsx", "Sheet1$" };
    case Kind::kDbase:
        return { "dBASE file", "dbase", "values.dbf", "values" };
    case Kind::kSqlite:
        return { "SQLite file", "sqlite", "values.db", "items" };
    case Kind::kPostgres:
        return { "PostgreSQL database", "postgres", "", "items" };
    }
    return { "", "", "", "" };
}
} // namespace

const char* KindName(Kind kind)
{
    return NamesOf(kind).name;
}

const char* KindWord(Kind kind)
{
    return NamesOf(kind).word;
}

// These words are the keys of the "held" columns in the table of meanings; ReadHeld and MeaningOf
// look rows up by them, so a word changed here has to change there too.
const char* HeldWord(Held::Class held)
{
    switch (held) {
    case Held::kNull:
        return "null";
    case Held::kText:
        return "text";
    case Held::kDigits:
        return "digits";
    case Held::kInteger:
        return "integer";
    case Held::kReal:
        return "real";
    case Held::kCell:
        return "cell";
    case Held::kDate:
        return "date";
    case Held::kDateTime:
        return "datetime";
    case Held::kTruth:
        return "truth";
    }
    return "";
}

QString Source::FileName() const
{
    return QString::fromLatin1(NamesOf(kind).file);
}

QString Source::Table() const
{
    return QString::fromLatin1(NamesOf(kind).table);
}

namespace
{
// Whether the fields have names of their own instead of F1, F2 and so on: from a header line, from
// the schema entries that WriteText adds for a typed column, or because the format names its
// columns itself.
bool NamedColumns(const Source& source)
{
    return source.header || (source.kind == Kind::kText && !source.columnType.isEmpty()) || source.kind == Kind::kDbase
        || source.kind == Kind::kSqlite || source.kind == Kind::kPostgres;
}
} // namespace

// The name follows the spelling each writer uses: upper case in dBASE, lower case in PostgreSQL.
// Without names the place counts, so the value is F1 where it comes first, F2 after the row, and
// F3 where a text file has its extra column in between.
QString Source::ValueField() const
{
    if (NamedColumns(*this))
        return kind == Kind::kDbase ? QStringLiteral("VALUE") : kind == Kind::kPostgres ? QStringLiteral("value") : QStringLiteral("Value");
    if (copiesFirst)
        return QStringLiteral("F1");
    return kind == Kind::kText && gainedColumn ? QStringLiteral("F3") : QStringLiteral("F2");
}

QString Source::RowField() const
{
    if (NamedColumns(*this))
        return kind == Kind::kDbase ? QStringLiteral("ROW") : kind == Kind::kPostgres ? QStringLiteral("row") : QStringLiteral("Row");
    return copiesFirst ? QStringLiteral("F2") : QStringLiteral("F1");
}

// The code LinkSource passes to SetKind. SQLite files go in under kSourceKindAccess and PostgreSQL
// under kSourceKindOleDb.
int Source::SourceKindCode() const
{
    switch (kind) {
    case Kind::kText:
        return kSourceKindText;
    case Kind::kWorkbook:
        return kSourceKindExcel;
    case Kind::kDbase:
        return 2;
    case Kind::kSqlite:
        return kSourceKindAccess;
    case Kind::kPostgres:
        return kSourceKindOleDb;
    }
    return kSourceKindText;
}

// The word for the column's type in the "column" key of [reads]. A missing type gets a word of its
// own, which a row of the table can name.
QString Source::ColumnWord() const
{
    switch (kind) {
    case Kind::kText:
        return columnType.isEmpty() ? QStringLiteral("untyped") : columnType;
    case Kind::kWorkbook:
        return QStringLiteral("sheet");
    case Kind::kDbase:
        return QString(QLatin1Char(dbaseType));
    case Kind::kSqlite:
        return sqlType.isEmpty() ? QStringLiteral("none") : sqlType;
    case Kind::kPostgres:
        return pgType;
    }
    return QString();
}

// Records count from 0 and names from 1, so record 0 is "R01". ReadJobs looks for an R with
// exactly two digits, which limits a source to 99 records.
QString RowName(int record) { return QStringLiteral("R%1").arg(record + 1, 2, 10, QLatin1Char('0')); }

// Takes the digits without their check digit. "123" weighs 3 x 3 + 2 x 1 + 1 x 3 = 14, so the
// check digit is 6.
int Gs1CheckDigit(const QString& digits)
{
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // From the right: the digit before the check digit weighs 3.
        const qsizetype fromRight = digits.size() - i;
        sum += (digits[i].unicode() - '0') * (fromRight % 2 == 1 ? 3 : 1);
    }
    // The outer remainder turns 10 into 0 where the sum already ends in 0.
    return (10 - sum % 10) % 10;
}

// ---- The table of meanings -------------------------------------------------------------

Meanings Meanings::Read(const QString& path)
{
    // The file has sections headed "[name]", each followed by a line of column names and then by
    // rows, all parted by tabs; blank lines and lines that begin with '#' are skipped. On an error
    // the object comes back with its message set and perhaps some sections read, so MeaningOf asks
    // for the error first.
    Meanings meanings;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        meanings.m_error = QStringLiteral("the table of meanings %1 does not open").arg(path);
        return meanings;
    }
    QString section;
    QStringList columns;
    int line = 0;
    for (const QByteArray& bytes : file.readAll().split('\n')) {
        ++line;
        // Carriage returns go, but the line is not trimmed for splitting, as an empty last field
        // would vanish together with its tab.
        const QString text = QString::fromUtf8(bytes).remove(u'\r');
        if (text.trimmed().isEmpty() || text.startsWith(u'#'))
            continue;
        if (text.startsWith(u'[') && text.endsWith(u']')) {
            section = text.mid(1, text.size() - 2);
            // Empty columns mean that the next line names them.
            columns.clear();
            if (meanings.m_sections.count(section)) {
                meanings.m_error = QStringLiteral("%1:%2: the section %3 again").arg(path).arg(line).arg(section);
                return meanings;
            }
            // Naming the section creates it, so one without rows still counts as present in the
            // check at the end.
            meanings.m_sections[section];
            continue;
        }
        const QStringList fields = text.split(u'\t');
        if (section.isEmpty()) {
            meanings.m_error = QStringLiteral("%1:%2: a row before any section").arg(path).arg(line);
            return meanings;
        }
        if (columns.isEmpty()) {
            columns = fields;
            continue;
        }
        // A strict count keeps a lost tab from moving values under the wrong column.
        if (fields.size() != columns.size()) {
            meanings.m_error = QStringLiteral("%1:%2: %3 fields where [%4] has %5 columns")
                                   .arg(path)
                                   .arg(line)
                                   .arg(fields.size())
                                   .arg(section)
                                   .arg(columns.size());
            return meanings;
        }
        Row row;
        for (qsizetype i = 0; i < columns.size(); ++i)
            row[columns[i]] = fields[i];
        meanings.m_sections[section].push_back(row);
    }
    // These sections have to exist. Where several are missing, the message names the last of them
    // in this list.
    for (const char* needed : { "sessions", "reads", "units", "shown", "dates", "counts", "operands", "empty", "types", "truths",
             "gs1", "gs1-tails", "rounding" })
        if (!meanings.m_sections.count(QLatin1String(needed)))
            meanings.m_error = QStringLiteral("%1: no section [%2]").arg(path, QLatin1String(needed));
    return meanings;
}

// The table is read once, at first use, and lives to the end of the program, so the rows that
// Section refers to stay valid.
const Meanings& Meanings::Get()
{
    static const Meanings meanings = Read(QStringLiteral(QUORVANE_VALUE_MEANINGS));
    return meanings;
}

const std::vector<Meanings::Row>& Meanings::Section(const QString& name) const
{
    // An unknown section gives a shared empty list, so the returned reference is valid in that
    // case too.
    static const std::vector<Row> none;
    const auto found = m_sections.find(name);
    return found == m_sections.end() ? none : found->second;
}

// Exactly one row may fit the whole key. A "*" in the table fits any value but ranks no lower than
// an exact word, so two overlapping rows count as no answer, and the reason gives their number.
std::optional<Meanings::Row> Meanings::Match(const QString& section, const Row& key, QString* why) const
{
    std::vector<const Row*> matches;
    for (const Row& row : Section(section)) {
        bool all = true;
        for (const auto& [column, value] : key) {
            const auto field = row.find(column);
            all = all && field != row.end() && (field->second == QLatin1String("*") || field->second == value);
        }
        if (all)
            matches.push_back(&row);
    }
    if (matches.size() == 1)
        return *matches.front();
    QStringList words;
    for (const auto& [column, value] : key)
        words << column + u'=' + value;
    if (why)
        *why = QStringLiteral("the table's [%1] has %2 rows for %3").arg(section).arg(matches.size()).arg(words.join(u' '));
    return std::nullopt;
}

// Takes the first row with that value and compares it literally: "*" is no wildcard here, unlike
// in Match.
std::optional<Meanings::Row> Meanings::Find(const QString& section, const QString& column, const QString& value) const
{
    for (const Row& row : Section(section)) {
        const auto field = row.find(column);
        if (field != row.end() && field->second == value)
            return row;
    }
    return std::nullopt;
}

// ---- Writing the sources ---------------------------------------------------------------

namespace
{
// Holds the one door to a server. Its functions are unset until SetPostgres assigns it, and
// WritePostgres tests them before use.
PostgresDoor& Postgres()
{
    static PostgresDoor door;
    return door;
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Writing fewer bytes than given counts as a failure too.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The bytes in another code through glibc's iconv; nothing when a character
// has no place there.
std::optional<QByteArray> Recode(const QByteArray& bytes, const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return std::nullopt;
    // Four bytes of output for each byte of input are enough between these codes: a Windows-1252
    // byte needs at most three in UTF-8, and the other way the text does not grow.
    QByteArray out(bytes.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* o = out.data();
    size_t outLeft = size_t(out.size());
    const size_t done = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    // iconv returns size_t(-1) for a byte or character it cannot convert. Input left over means
    // that not everything was read, and a part is no result.
    if (done == size_t(-1) || inLeft != 0)
        return std::nullopt;
    out.truncate(qsizetype(size_t(out.size()) - outLeft));
    return out;
}

// The text in Windows-1252, as dBASE files of Western programs hold it.
std::optional<QByteArray> ToWindows1252(const QString& text) { return Recode(text.toUtf8(), "WINDOWS-1252", "UTF-8"); }

// UTF-8 bytes read as Windows-1252, as a reader told "ANSI" reads them.
std::optional<QString> Utf8ReadAsAnsi(const QString& text)
{
    // The bytes are taken as Windows-1252 and written as UTF-8 again, so the two bytes of one
    // umlaut turn into two characters. A byte to which Windows-1252 gives no character makes the
    // whole reading fail.
    const std::optional<QByteArray> utf8 = Recode(text.toUtf8(), "UTF-8", "WINDOWS-1252");
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(*utf8);
}

QString Quoted(const QString& text, char delimiter)
{
    // Quotes are needed where the text would otherwise end its field or line early, or holds a
    // quote itself. Quotes inside are doubled: a"b is written as "a""b".
    if (!text.contains(QLatin1Char(delimiter)) && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// How a text file's column holds a value of that text.
Held TextFileHeld(const Source& source, const QString& text)
{
    Held h;
    if (text.isEmpty())
        return h;
    h.text = text;
    // Only date, date-and-time and truth columns change how the value is held. A number column
    // holds its text, and ReadHeld later reads that text with the column's type as part of the
    // key.
    const QString type = source.columnType.toLower();
    if (type == QLatin1String("date"))
        h.held = Held::kDate;
    else if (type == QLatin1String("datetime"))
        h.held = Held::kDateTime;
    else if (type == QLatin1String("bit"))
        h.held = Held::kTruth;
    else
        h.held = Held::kText;
    return h;
}

QString WriteText(const Source& source, const QString& folder, std::vector<Held>* held)
{
    const QString name = source.FileName();
    const QString d(QLatin1Char(source.delimiter));
    // A section that says ANSI over UTF-8 bytes: what the reader then holds.
    bool ansi = source.ansiSchema;
    // Collects what a reader would hold. The character set applies to the whole file, so a single
    // value that cannot be read as ANSI takes the declaration back for all.
    std::vector<QString> texts;
    for (const Value& value : source.values) {
        std::optional<QString> read = ansi ? Utf8ReadAsAnsi(value.written) : value.written;
        if (!read) {
            ansi = false;
            break;
        }
        texts.push_back(*read);
    }
    // A loop broken off leaves the list part filled, so it is built anew from the written texts.
    if (!ansi) {
        texts.clear();
        for (const Value& value : source.values)
            texts.push_back(value.written);
    }
    // The order of the columns has to agree with the field numbers in ValueField and RowField, and
    // with the order in which the fields of each record are added below.
    QStringList names;
    if (!source.copiesFirst)
        names << QStringLiteral("Row");
    if (source.gainedColumn)
        names << QStringLiteral("Extra");
    names << QStringLiteral("Value");
    if (source.copiesFirst)
        names << QStringLiteral("Row");
    if (!source.evidence.isNull())
        names << QStringLiteral("Ref");
    QString text;
    if (source.header)
        text += names.join(d) + QStringLiteral("\r\n");
    for (int r = 0; r < int(source.values.size()); ++r) {
        const Value& value = source.values[size_t(r)];
        QStringList fields;
        if (!source.copiesFirst)
            fields << RowName(r);
        if (source.gainedColumn)
            fields << QStringLiteral("x");
        fields << Quoted(value.written, source.delimiter);
        if (source.copiesFirst)
            fields << RowName(r);
        // The reference stands in the first record, and the others get an empty field so that each
        // line has as many fields as the header.
        if (!source.evidence.isNull())
            fields << (r == 0 ? Quoted(EvidenceOf(source.evidence), source.delimiter) : QString());
        text += fields.join(d) + QStringLiteral("\r\n");
        // The file receives the written text in either case; what is recorded is the text as the
        // reader sees it under the declared character set.
        held->push_back(TextFileHeld(source, texts[size_t(r)]));
    }
    // The section bears the name of the data file, which is how the text driver finds its entry in
    // the SCHEMA.INI beside it.
    QString schema = QStringLiteral("[%1]\r\nColNameHeader=%2\r\n").arg(name, source.header ? u"True" : u"False");
    switch (source.delimiter) {
    case ',':
        schema += QStringLiteral("Format=CSVDelimited\r\n");
        break;
    case '\t':
        schema += QStringLiteral("Format=TabDelimited\r\n");
        break;
    default:
        schema += QStringLiteral("Format=Delimited(%1)\r\n").arg(QLatin1Char(source.delimiter));
        break;
    }
    schema += ansi ? QStringLiteral("CharacterSet=ANSI\r\n") : QStringLiteral("CharacterSet=65001\r\n");
    // Without this line the separator is left open, and ShowsOf then looks for evidence in the
    // columns. With it, the declaration outweighs them.
    if (source.declareDecimal)
        schema += QStringLiteral("DecimalSymbol=%1\r\n").arg(source.decimal);
    if (!source.columnType.isEmpty()) {
        // The entries name the columns the file had before it gained one.
        schema += source.copiesFirst ? QStringLiteral("Col1=Value %1\r\nCol2=Row Text\r\n").arg(source.columnType)
                                     : QStringLiteral("Col1=Row Text\r\nCol2=Value %1\r\n").arg(source.columnType);
        if (!source.evidence.isNull())
            schema += QStringLiteral("Col3=Ref Text\r\n");
    }
    if (!WriteBytes(QDir(folder).filePath(QStringLiteral("SCHEMA.INI")), schema.toUtf8()))
        return QStringLiteral("SCHEMA.INI not written");
    if (!WriteBytes(QDir(folder).filePath(name), text.toUtf8()))
        return QStringLiteral("the text file not written");
    return QString();
}

// Whether a number is given to a source that holds numbers as one.
bool StoresAsNumber(const Source& source, const Value& value)
{
    // A unit or a wish to be stored as text rules a number out. A wish for an integer or a real is
    // followed whatever the source prefers; without a wish, numberCells decides.
    if (value.kind != Value::kNumber || !value.parts.unit.isEmpty() || value.store == Value::kStoreText)
        return false;
    return value.store != Value::kStoreAuto || source.numberCells;
}

// A number cell's value as a sheet writes it: the digits, or for a whole
// number that ends in zeros beyond what a double holds, its mantissa and
// exponent ("1.23456789012345E+17"); nothing for more digits than a sheet
// keeps.
std::optional<QString> CellNumber(const Value& value)
{
    const Decimal& number = value.number;
    if (value.cellDouble) {
        // The nearest double in the 17 digits a sheet writes of it; one whose
        // digits after the 15th are a half exactly is left out, as rounding
        // it would depend on the double's binary tail.
        char text[64];
        const double x = number.Plain(u'.').toDouble();
        // With 17 digits a decimal reads back as the same double. 0.1 is written as
        // 0.10000000000000001, whose digits after the fifteenth are "01" and no exact half, so
        // this form is used.
        const auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::general, 17).ptr;
        const QString written = QString::fromLatin1(text, end - text).toUpper();
        const std::optional<Decimal> d = Decimal::Parse(written);
        if (d && std::isfinite(x)) {
            QByteArray tail = d->Digits().mid(15);
            while (tail.endsWith('0'))
                tail.chop(1);
            if (tail != "5")
                return written;
        }
    }
    // More than 15 significant digits give nothing, and WriteWorkbook then writes the value as a
    // text cell with every digit kept.
    if (number.Significant() > 15)
        return std::nullopt;
    const QByteArray& digits = number.Digits();
    if (number.IsWhole() && digits.size() > 15) {
        QByteArray mantissa = digits;
        while (mantissa.endsWith('0'))
            mantissa.chop(1);
        // A mantissa of one digit gets no point: 1000000000000000 has 16 digits and becomes
        // "1E+15".
        QString text = number.IsNegative() ? QStringLiteral("-") : QString();
        text += QLatin1Char(mantissa[0]);
        if (mantissa.size() > 1)
            text += u'.' + QString::fromLatin1(mantissa.mid(1));
        return text + QStringLiteral("E+%1").arg(digits.size() - 1);
    }
    return number.Plain(u'.');
}

// One letter per column, so the columns run from 0 for A to 25 for Z.
QString ColumnLetter(int column) { return QString(QChar(u'A' + column)); }

QString WriteWorkbook(const Source& source, const QString& folder, std::vector<Held>* held)
{
    // Texts are kept once in a shared list, and cells refer to them by their place in it. The list
    // fills while the rows are built, so the shared strings part can be put together only
    // afterwards.
    QStringList strings;
    QHash<QString, int> index;
    auto shared = [&](const QString& text) {
        auto found = index.constFind(text);
        if (found != index.constEnd())
            return *found;
        index.insert(text, int(strings.size()));
        strings << text;
        return int(strings.size() - 1);
    };
    QString rows;
    int line = 1;
    auto stringCell = [&](int column, const QString& text) {
        // With t="s" the number in the cell is a place in the shared strings, not a value.
        return QStringLiteral("<c r=\"%1%2\" t=\"s\"><v>%3</v></c>").arg(ColumnLetter(column)).arg(line).arg(shared(text));
    };
    const int rowColumn = source.copiesFirst ? 1 : 0;
    const int valueColumn = 1 - rowColumn;
    const bool ref = !source.evidence.isNull();
    if (source.header) {
        const QString rowCell = stringCell(rowColumn, QStringLiteral("Row"));
        const QString valueCell = stringCell(valueColumn, QStringLiteral("Value"));
        rows += QStringLiteral("<row r=\"%1\">%2%3</row>")
                    .arg(line)
                    .arg(rowColumn == 0 ? rowCell + valueCell : valueCell + rowCell)
                    .arg(ref ? stringCell(2, QStringLiteral("Ref")) : QString());
        ++line;
    }
    for (int r = 0; r < int(source.values.size()); ++r, ++line) {
        const Value& value = source.values[size_t(r)];
        const QString rowCell = stringCell(rowColumn, RowName(r));
        QString valueCell;
        Held h;
        // Nothing here has two causes, a value not stored as a number or one with too many digits;
        // both end as a text cell.
        const std::optional<QString> cell = StoresAsNumber(source, value) ? CellNumber(value) : std::nullopt;
        // An empty value gets no cell at all, rather than one with an empty text, and its Held
        // stays as constructed.
        if (value.kind == Value::kEmpty) {
        } else if (cell) {
            valueCell = QStringLiteral("<c r=\"%1%2\"><v>%3</v></c>").arg(ColumnLetter(valueColumn)).arg(line).arg(*cell);
            // The number is parsed from the text of the cell rather than copied from the value,
            // since a cell written from a double can have other digits.
            h = { Held::kCell, *cell, Decimal::Parse(*cell) };
        } else {
            valueCell = stringCell(valueColumn, value.written);
            h = { Held::kText, value.written, std::nullopt };
        }
        held->push_back(h);
        const QString refCell = ref && r == 0 ? stringCell(2, EvidenceOf(source.evidence)) : QString();
        // Cells stand in the order of their columns.
        rows += QStringLiteral("<row r=\"%1\">%2%3</row>")
                    .arg(line)
                    .arg(rowColumn == 0 ? rowCell + valueCell : valueCell + rowCell, refCell);
    }
    QString sst = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                 "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                 "count=\"%1\" uniqueCount=\"%1\">")
                      .arg(strings.size());
    for (const QString& s : strings) {
        // Without xml:space="preserve" a reader may drop the blanks at either end of the text.
        const bool blanks = s.startsWith(u' ') || s.endsWith(u' ');
        sst += blanks ? QStringLiteral("<si><t xml:space=\"preserve\">%1</t></si>").arg(s.toHtmlEscaped())
                      : QStringLiteral("<si><t>%1</t></si>").arg(s.toHtmlEscaped());
    }
    sst += QStringLiteral("</sst>");
    const QString main = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    const QString relations = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    const QString header = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
    // The parts refer to one another: "rId1" in xl/workbook.xml leads through its .rels part to
    // worksheets/sheet1.xml, and [Content_Types].xml lists each part by its path. A part renamed
    // in one place has to be renamed in all.
    const std::vector<std::pair<QByteArray, QString>> parts {
        { "[Content_Types].xml",
            header
                + QStringLiteral(
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/xl/workbook.xml\" "
                    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                    "<Override PartName=\"/xl/styles.xml\" "
                    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                    "<Override PartName=\"/xl/sharedStrings.xml\" "
                    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
                    "</Types>") },
        { "_rels/.rels",
            header
                + QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                 "<Relationship Id=\"rId1\" "
                                 "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                                 "Target=\"xl/workbook.xml\"/></Relationships>") },
        { "xl/workbook.xml",
            header
                + QStringLiteral("<workbook xmlns=\"%1\" xmlns:r=\"%2\"><sheets>"
                                 "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
                      .arg(main, relations) },
        { "xl/_rels/workbook.xml.rels",
            header
                + QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                 "<Relationship Id=\"rId1\" Type=\"%1/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                                 "<Relationship Id=\"rId2\" Type=\"%1/styles\" Target=\"styles.xml\"/>"
                                 "<Relationship Id=\"rId3\" Type=\"%1/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                                 "</Relationships>")
                      .arg(relations) },
        { "xl/styles.xml",
            header
                + QStringLiteral("<styleSheet xmlns=\"%1\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/>"
                                 "</font></fonts><fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
                                 "<borders count=\"1\"><border/></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\"/>"
                                 "</cellStyleXfs><cellXfs count=\"1\"><xf numFmtId=\"0\" xfId=\"0\"/></cellXfs></styleSheet>")
                      .arg(main) },
        { "xl/worksheets/sheet1.xml",
            header + QStringLiteral("<worksheet xmlns=\"%1\" xmlns:r=\"%2\"><sheetData>%3</sheetData></worksheet>")
                         .arg(main, relations, rows) },
        { "xl/sharedStrings.xml", sst },
    };
    const QString path = QDir(folder).filePath(source.FileName());
    QFile::remove(path);
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return QStringLiteral("libzip could not make the workbook");
    // libzip reads the buffers when the archive is closed.
    std::vector<QByteArray> bytes;
    bytes.reserve(parts.size());
    for (const auto& [name, text] : parts) {
        bytes.push_back(text.toUtf8());
        // The last argument, 0, leaves the buffer with the caller, so libzip does not free it and
        // the byte arrays have to live until the archive is closed.
        zip_source_t* part = zip_source_buffer(zip, bytes.back().constData(), zip_uint64_t(bytes.back().size()), 0);
        if (!part || zip_file_add(zip, name.constData(), part, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            // A source becomes the archive's only when adding it succeeds; after a failure it is
            // still to be freed here. Freeing a null source does nothing, which covers the case
            // where none could be made.
            zip_source_free(part);
            zip_discard(zip);
            return QStringLiteral("libzip could not add %1").arg(QLatin1String(name));
        }
    }
    if (zip_close(zip) != 0) {
        // A failed zip_close leaves the archive open, so it has to be discarded to release it.
        zip_discard(zip);
        return QStringLiteral("libzip could not write the workbook");
    }
    return QString();
}

// Writes the lowest bytes of the value, the least significant one first: 0x0141 in two bytes is 41
// 01. The places must exist already, as the array is not made longer.
void PutLe(QByteArray& bytes, qsizetype at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// A dBASE table with a ROW and a VALUE field (and a REF field), and a dBASE
// III memo file beside it for an M field, laid out as dBASE writes them.
QString WriteDbase(const Source& source, const QString& folder, std::vector<Held>* held)
{
    const char type = source.dbaseType;
    const bool numeric = type == 'N' || type == 'F';
    const int count = int(source.values.size());
    const bool ref = !source.evidence.isNull();
    // The field's texts, and for numbers the width and decimals they need.
    std::vector<QByteArray> fields(source.values.size());
    // A number field has one count of decimals for all its records, so the largest one needed is
    // used, with a limit of 15: 1.5 next to 2.125 is written as 1.500.
    int decimals = 0;
    for (const Value& value : source.values)
        if (value.kind == Value::kNumber && value.parts.unit.isEmpty())
            decimals = std::max(decimals, value.number.Scale());
    decimals = std::min(decimals, 15);
    // A number field starts at one character and grows with the longest text. The memo field holds
    // a block number in ten characters, and a text field has the full 254.
    int width = numeric ? 1 : type == 'M' ? 10 : 254;
    // The first block of 512 bytes is the memo file's header, which is why the texts begin at
    // block 1.
    QByteArray memo(512, '\0');
    quint32 nextBlock = 1;
    for (int r = 0; r < count; ++r) {
        const Value& value = source.values[size_t(r)];
        Held h;
        if (numeric) {
            if (value.kind == Value::kNumber && value.parts.unit.isEmpty()) {
                // Held takes the number back from the text just made, so it includes any rounding
                // to the field's decimals. A text above 20 characters is left out, and the record
                // then has an empty field and an empty Held.
                const QByteArray text = value.number.Fixed(decimals, u'.').toLatin1();
                if (text.size() <= 20) {
                    fields[size_t(r)] = text;
                    width = std::max(width, int(text.size()));
                    h = { Held::kDigits, QString::fromLatin1(text), Decimal::Parse(QString::fromLatin1(text)) };
                }
            }
        } else if (value.kind != Value::kEmpty) {
            // A character that Windows-1252 lacks, or a text too long for a text field, leaves the
            // field empty and its Held as well.
            const std::optional<QByteArray> bytes = ToWindows1252(value.written);
            const bool fits = bytes && (type == 'M' || bytes->size() <= 254);
            if (fits && type == 'M') {
                // The record stores the number of the block where its text begins. The text ends
                // with two 1A bytes and is filled up to whole blocks: 510 bytes make exactly one
                // block, 511 make two.
                fields[size_t(r)] = QByteArray::number(nextBlock);
                QByteArray block = *bytes + "\x1a\x1a";
                block += QByteArray((512 - block.size() % 512) % 512, '\0');
                memo += block;
                nextBlock += quint32(block.size() / 512);
                h = { Held::kText, value.written, std::nullopt };
            } else if (fits) {
                fields[size_t(r)] = *bytes;
                h = { Held::kText, value.written, std::nullopt };
            }
        }
        // Each record gets its entry, even one with nothing written, because the list is indexed
        // by record.
        held->push_back(h);
    }
    const int fieldCount = ref ? 3 : 2;
    // A header of 32 bytes, 32 for each field and one closing byte make 97 bytes for two fields. A
    // record is one byte for the deletion mark, ten for the row, the value's width and, where
    // there is a reference, ten more.
    const int headerLength = 32 + 32 * fieldCount + 1;
    const int recordLength = 1 + 10 + width + (ref ? 10 : 0);
    QByteArray dbf(headerLength, '\0');
    dbf[0] = char(type == 'M' ? 0x83 : 0x03);
    // Bytes 1 to 3 hold the day of the last update. As constants they leave the file the same for
    // the same values.
    dbf[1] = char(124);
    dbf[2] = 1;
    dbf[3] = 1;
    PutLe(dbf, 4, quint32(count), 4);
    PutLe(dbf, 8, quint32(headerLength), 2);
    PutLe(dbf, 10, quint32(recordLength), 2);
    dbf[29] = char(0x03); // Windows ANSI
    // Fills one field descriptor of 32 bytes. The name may have ten characters at most, and the
    // zeros already in the header end it; type, width and decimals follow at offsets 11, 16 and
    // 17.
    auto descriptor = [&](int at, const char* name, char fieldType, int size, int places) {
        std::memcpy(dbf.data() + at, name, std::strlen(name));
        dbf[at + 11] = fieldType;
        dbf[at + 16] = char(size);
        dbf[at + 17] = char(places);
    };
    // Offsets in the record, where byte 0 is the deletion mark. REF begins at 11 + width in both
    // orders, since the ten bytes of ROW and the value stand before it either way.
    const int rowAt = source.copiesFirst ? 1 + width : 1;
    const int valueAt = source.copiesFirst ? 1 : 11;
    const int refAt = 11 + width;
    if (source.copiesFirst) {
        // Readers work out a field's place by adding up the widths of the descriptors before it,
        // so these have to stand in the same order as the offsets above.
        descriptor(32, "VALUE", type, width, numeric ? decimals : 0);
        descriptor(64, "ROW", 'C', 10, 0);
    } else {
        descriptor(32, "ROW", 'C', 10, 0);
        descriptor(64, "VALUE", type, width, numeric ? decimals : 0);
    }
    if (ref)
        descriptor(96, "REF", 'C', 10, 0);
    dbf[headerLength - 1] = 0x0D;
    for (int r = 0; r < count; ++r) {
        // A blank in the first byte marks a record that is not deleted, and a field left blank is
        // an empty one.
        QByteArray record(recordLength, ' ');
        const QByteArray row = RowName(r).toLatin1();
        std::memcpy(record.data() + rowAt, row.constData(), size_t(row.size()));
        const QByteArray& field = fields[size_t(r)];
        // Numbers and memo blocks stand right-aligned, texts left-aligned.
        const qsizetype at = numeric || type == 'M' ? valueAt + width - field.size() : valueAt;
        std::memcpy(record.data() + at, field.constData(), size_t(field.size()));
        if (ref && r == 0) {
            const QByteArray evidence = EvidenceOf(source.evidence).toLatin1();
            std::memcpy(record.data() + refAt, evidence.constData(), size_t(evidence.size()));
        }
        dbf += record;
    }
    dbf += '\x1a';
    if (!WriteBytes(QDir(folder).filePath(source.FileName()), dbf))
        return QStringLiteral("the dBASE file not written");
    if (type == 'M') {
        // The memo header begins with the number of the next free block, which is known only after
        // all texts have been placed.
        PutLe(memo, 0, nextBlock, 4);
        if (!WriteBytes(QDir(folder).filePath(QFileInfo(source.FileName()).completeBaseName() + QStringLiteral(".dbt")), memo))
            return QStringLiteral("the memo file not written");
    }
    return QString();
}

// How SQLite holds a text of a column declared with that type: a date or
// a time where the table's date columns name the type and the text is in
// one of SQLite's own forms of a time value, else a text.
Held::Class SqliteTextHeld(const QString& declared, const QString& text)
{
    static const QRegularExpression iso(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}(?:([T ])\\d{2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?(?:Z|[+-]\\d{2}:\\d{2})?)?$"));
    // The declared type is compared without regard to case, as SQLite keeps it the way CREATE
    // TABLE wrote it.
    const bool dates = std::any_of(Meanings::Get().Section(QStringLiteral("date-columns")).begin(),
        Meanings::Get().Section(QStringLiteral("date-columns")).end(), [&](const Meanings::Row& row) {
            return row.at(QStringLiteral("source")) == QLatin1String("sqlite")
                && row.at(QStringLiteral("column")).compare(declared, Qt::CaseInsensitive) == 0;
        });
    const auto match = iso.match(text);
    if (!dates || !match.hasMatch())
        return Held::kText;
    // The pattern checks the form alone, so "2026-02-31" passes it; QDate rejects the day, and the
    // text stays a text.
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return Held::kText;
    // The captured 'T' or blank exists only where a time follows the date.
    return match.captured(1).isEmpty() ? Held::kDate : Held::kDateTime;
}

QString WriteSqlite(const Source& source, const QString& folder, std::vector<Held>* held)
{
    const QString path = QDir(folder).filePath(source.FileName());
    // An earlier file would be opened as it is, and CREATE TABLE would then fail on the table it
    // already has.
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        // A failed open can still hand out a handle that has to be closed, and closing a null one
        // does nothing.
        sqlite3_close(db);
        return QStringLiteral("SQLite could not make the file");
    }
    // Closes the database on every return below. sqlite3_close refuses while a statement is still
    // open, so each statement is finalized before its function path ends.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(db, sqlite3_close);
    const QString ref = source.evidence.isNull() ? QString() : QStringLiteral(", Ref TEXT");
    const QByteArray create = (source.copiesFirst ? QStringLiteral("CREATE TABLE items (Value %1, Row TEXT PRIMARY KEY%2)")
                                                  : QStringLiteral("CREATE TABLE items (Row TEXT PRIMARY KEY, Value %1%2)"))
                                  .arg(source.sqlType, ref)
                                  .toUtf8();
    if (sqlite3_exec(db, create.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_stmt* insert = nullptr;
    // The columns are named, so the same statement serves both column orders.
    if (sqlite3_prepare_v2(db, "INSERT INTO items (Row, Value) VALUES (?, ?)", -1, &insert, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    for (int r = 0; r < int(source.values.size()); ++r) {
        const Value& value = source.values[size_t(r)];
        const QByteArray row = RowName(r).toUtf8();
        sqlite3_bind_text(insert, 1, row.constData(), int(row.size()), SQLITE_TRANSIENT);
        const QByteArray written = value.written.toUtf8();
        const QByteArray digits = value.number.Plain(u'.').toLatin1();
        // The conversion fails for a fraction and for a number beyond 64 bits, and such numbers
        // cannot be bound as an integer.
        bool fitsInteger = false;
        const qlonglong whole = digits.toLongLong(&fitsInteger);
        fitsInteger = fitsInteger && value.number.IsWhole();
        const bool number = StoresAsNumber(source, value);
        // A number goes in as an integer where it fits and no real is wished for, otherwise as a
        // double where no integer is wished for and the double is finite. What remains is bound as
        // written: 1.5 with the wish for an integer goes in as its text.
        if (value.kind == Value::kEmpty)
            sqlite3_bind_null(insert, 2);
        else if (number && fitsInteger && value.store != Value::kStoreReal)
            sqlite3_bind_int64(insert, 2, whole);
        else if (number && value.store != Value::kStoreInteger && std::isfinite(digits.toDouble()))
            sqlite3_bind_double(insert, 2, digits.toDouble());
        else
            sqlite3_bind_text(insert, 2, written.constData(), int(written.size()), SQLITE_TRANSIENT);
        const int stepped = sqlite3_step(insert);
        // The statement has to be reset before the next record can be bound to it.
        sqlite3_reset(insert);
        if (stepped != SQLITE_DONE) {
            sqlite3_finalize(insert);
            return QString::fromUtf8(sqlite3_errmsg(db));
        }
    }
    sqlite3_finalize(insert);
    if (!source.evidence.isNull() && !source.values.empty()) {
        const QByteArray update = QStringLiteral("UPDATE items SET Ref = '%1' WHERE Row = 'R01'").arg(EvidenceOf(source.evidence)).toUtf8();
        if (sqlite3_exec(db, update.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return QString::fromUtf8(sqlite3_errmsg(db));
    }
    // What the file holds is what SQLite made of each value under its
    // column's affinity: read back by SQLite itself.
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT Row, typeof(Value), Value FROM items", -1, &select, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    // Collected by row name, as the SELECT asks for no order. The last loop brings the entries
    // into the order of the records.
    std::map<QString, Held> stored;
    while (sqlite3_step(select) == SQLITE_ROW) {
        const QString row = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
        const QByteArray type(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)));
        Held h;
        if (type == "integer") {
            h.held = Held::kInteger;
            h.text = QString::number(sqlite3_column_int64(select, 2));
            h.number = Decimal::Parse(h.text);
        } else if (type == "real") {
            // A double holds the shortest decimal that reads back as it, all
            // its digits; SQLite's own text of it keeps only 15.
            h.held = Held::kReal;
            h.number = Decimal::OfDouble(sqlite3_column_double(select, 2));
            h.text = h.number->Plain(u'.');
        } else if (type == "text") {
            h.held = Held::kText;
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
            h.text = QString::fromUtf8(text, sqlite3_column_bytes(select, 2));
            // An empty text counts as no value, just as for PostgreSQL below.
            if (h.text.isEmpty())
                h.held = Held::kNull;
            else
                h.held = SqliteTextHeld(source.sqlType, h.text);
        }
        stored[row] = h;
    }
    sqlite3_finalize(select);
    for (int r = 0; r < int(source.values.size()); ++r)
        held->push_back(stored[RowName(r)]);
    return QString();
}

// The database of a case: named after its folder.
QString PostgresName(const QString& folder)
{
    // Just the last part of the folder's path counts, so two folders of the same name share a
    // database. Characters outside a to z, digits and underscore are replaced, and 60 characters
    // stay below PostgreSQL's limit of 63 bytes for a name.
    QString name = QStringLiteral("vd_") + QFileInfo(folder).fileName().toLower();
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    return name.left(60);
}

// A PostgreSQL literal of the text: dollar-quoted, which no value here holds.
QString PgText(const QString& text) { return QStringLiteral("$qv$") + text + QStringLiteral("$qv$"); }

QString WritePostgres(const Source& source, const QString& folder, std::vector<Held>* held, QString* connection)
{
    const PostgresDoor& pg = Postgres();
    // All three functions are needed: one to make the database, one to read it back and one to
    // give the link its connection.
    if (!pg.create || !pg.query || !pg.connection)
        return QStringLiteral("no PostgreSQL server");
    const QString database = PostgresName(folder);
    const QString type = source.pgType;
    QString sql = (source.copiesFirst ? QStringLiteral("CREATE TABLE items (value %1, row text PRIMARY KEY, ref text);\n")
                                      : QStringLiteral("CREATE TABLE items (row text PRIMARY KEY, value %1, ref text);\n"))
                      .arg(type);
    for (int r = 0; r < int(source.values.size()); ++r) {
        const Value& value = source.values[size_t(r)];
        // NULL stays for whatever the column cannot take, so one unsuitable value does not make
        // the script fail. The value is then recorded as empty from what is read back.
        QString literal = QStringLiteral("NULL");
        const bool numberColumn = type == QLatin1String("numeric") || type == QLatin1String("bigint") || type == QLatin1String("float8");
        // A value that holds the quoting mark itself would end its literal early, so it is stored
        // as NULL.
        if (value.kind == Value::kEmpty || value.written.contains(QLatin1String("$qv$"))) {
        } else if (type == QLatin1String("text")) {
            literal = PgText(value.written);
        } else if (numberColumn) {
            // A bigint holds every number of up to 18 digits; some of 19 digits exceed it, so
            // those are not tried.
            const bool whole = value.number.IsWhole() && value.number.Digits().size() <= 18;
            if (value.kind == Value::kNumber && value.parts.unit.isEmpty() && (type != QLatin1String("bigint") || whole))
                literal = QStringLiteral("'%1'").arg(value.number.Plain(u'.'));
        } else if (value.date.isValid()) {
            // The day alone is written for a date column or a value without a time. An offset in
            // the written text is left out here.
            literal = QStringLiteral("'%1'").arg(type == QLatin1String("date") || !value.time.isValid()
                    ? value.date.toString(QStringLiteral("yyyy-MM-dd"))
                    : value.date.toString(QStringLiteral("yyyy-MM-dd ")) + value.time.toString(QStringLiteral("HH:mm:ss")));
        }
        sql += QStringLiteral("INSERT INTO items (row, value, ref) VALUES (%1, %2, %3);\n")
                   .arg(PgText(RowName(r)), literal,
                       r == 0 && !source.evidence.isNull() ? PgText(EvidenceOf(source.evidence)) : QStringLiteral("NULL"));
    }
    QString error;
    if (!pg.create(database, sql, &error))
        return QStringLiteral("PostgreSQL: ") + error;
    // What the database holds, as PostgreSQL writes it.
    bool ok = false;
    // A tab parts the row's name, whether the value is NULL, and its text. The middle field tells
    // a NULL from an empty text, which coalesce would otherwise make alike.
    const QString out = pg.query(database, QStringLiteral("SELECT row || chr(9) || (value IS NULL)::text || chr(9) || coalesce(value::text, '') FROM items ORDER BY row"), &ok);
    if (!ok)
        return QStringLiteral("PostgreSQL: ") + out;
    std::map<QString, Held> stored;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() < 3)
            continue;
        Held h;
        if (fields[1] != QLatin1String("true")) {
            // Fields from the third on are joined again, because a value may hold tabs itself.
            h.text = fields.mid(2).join(u'\t');
            if (type == QLatin1String("text")) {
                h.held = Held::kText;
            } else if (type == QLatin1String("float8")) {
                h.held = Held::kReal;
                h.number = Decimal::Parse(h.text);
            } else if (type == QLatin1String("numeric") || type == QLatin1String("bigint")) {
                h.held = Held::kDigits;
                h.number = Decimal::Parse(h.text);
            } else {
                h.held = type == QLatin1String("date") ? Held::kDate : Held::kDateTime;
            }
            if (h.held == Held::kText && h.text.isEmpty())
                h.held = Held::kNull;
        }
        stored[fields[0]] = h;
    }
    for (int r = 0; r < int(source.values.size()); ++r)
        held->push_back(stored[RowName(r)]);
    *connection = pg.connection(database);
    return QString();
}
} // namespace

// Has to be called before WriteSource meets a PostgreSQL source; otherwise that call reports that
// there is no server.
void SetPostgres(const PostgresDoor& door) { Postgres() = door; }

// Returns what LinkSource takes as its path: the file, or for PostgreSQL the connection. An empty
// result means failure, with the reason in why where the caller asked for it, and the list may
// then be incomplete. On success the list has one entry per record.
QString WriteSource(const Source& source, const QString& folder, QString* why, std::vector<Held>* held)
{
    held->clear();
    QString error;
    QString connection;
    switch (source.kind) {
    case Kind::kText:
        error = WriteText(source, folder, held);
        break;
    case Kind::kWorkbook:
        error = WriteWorkbook(source, folder, held);
        break;
    case Kind::kDbase:
        error = WriteDbase(source, folder, held);
        break;
    case Kind::kSqlite:
        error = WriteSqlite(source, folder, held);
        break;
    case Kind::kPostgres:
        error = WritePostgres(source, folder, held, &connection);
        break;
    }
    if (why)
        *why = error;
    if (!error.isEmpty())
        return QString();
    return source.kind == Kind::kPostgres ? connection : QDir(folder).filePath(source.FileName());
}

// ---- Set-ups ----------------------------------------------------------------

QString Setup::Name() const
{
    if (copies)
        return QStringLiteral("the copies of the first field");
    if (!gs1.isEmpty())
        return QStringLiteral("the (%1) of a GS1-128 barcode").arg(gs1);
    if (calculation)
        return QStringLiteral("a calculation \"%1 %2\" with %3 decimals").arg(QLatin1Char(calculation)).arg(operand).arg(decimals);
    if (format == 0)
        return filter == 4 ? QStringLiteral("filter 4 (%1)").arg(allowed) : QStringLiteral("filter %1").arg(filter);
    return QStringLiteral("format %1, %2 decimals, unit \"%3\"").arg(format).arg(decimals).arg(unit);
}

// These words are the keys of the "door" column in the table's [empty], and MeaningOf chooses its
// branch by them.
QString Setup::Door() const
{
    if (copies)
        return QStringLiteral("copies");
    if (!gs1.isEmpty())
        return QStringLiteral("gs1");
    if (calculation)
        return QStringLiteral("calculation");
    return format == 0 ? QStringLiteral("filter") : QStringLiteral("format");
}

// Six filters followed by five formats, eleven set-ups in all. Their order is the numbering
// SetupAt uses, so a new entry shifts the numbers of those after it and of all print set-ups.
std::vector<Setup> DesignerSetups()
{
    std::vector<Setup> setups;
    for (int filter = 0; filter <= 5; ++filter) {
        Setup setup;
        setup.filter = filter;
        if (filter == 4)
            setup.allowed = QStringLiteral("0123456789-ABC");
        setups.push_back(setup);
    }
    const std::vector<std::tuple<int, int, QString>> formats { { 1, 2, QStringLiteral("EUR ") }, { 1, 0, QStringLiteral("EUR ") },
        { 2, 3, QStringLiteral("Kg") }, { 3, 3, QStringLiteral("lb") }, { 4, 2, QString() } };
    for (const auto& [format, decimals, unit] : formats) {
        Setup setup;
        setup.filter = 5;
        setup.format = format;
        setup.decimals = decimals;
        setup.unit = unit;
        setups.push_back(setup);
    }
    return setups;
}

Setup CopiesSetup()
{
    Setup setup;
    setup.copies = true;
    return setup;
}

Setup Gs1Setup(const QString& ai)
{
    Setup setup;
    setup.gs1 = ai;
    return setup;
}

// An addition adds 1 and shows no decimals; another operator works with 2 and shows two decimals.
Setup CalculationSetup(char op)
{
    Setup setup;
    setup.calculation = op;
    setup.operand = op == '+' ? QStringLiteral("1") : QStringLiteral("2");
    setup.decimals = op == '+' ? 0 : 2;
    return setup;
}

std::vector<Setup> PrintSetups()
{
    return { CopiesSetup(), Gs1Setup(QStringLiteral("00")), Gs1Setup(QStringLiteral("01")), Gs1Setup(QStringLiteral("17")),
        CalculationSetup('+'), CalculationSetup('*') };
}

// Numbers run through the designer set-ups and then the print set-ups, so 11 is the copies. A
// number outside the range gives the first or the last one.
Setup SetupAt(int index)
{
    const std::vector<Setup> designer = DesignerSetups();
    if (index < int(designer.size()))
        return designer[size_t(std::max(index, 0))];
    const std::vector<Setup> print = PrintSetups();
    return print[size_t(std::min(index - int(designer.size()), int(print.size()) - 1))];
}

// Puts a filter or a format on a text element; copies, barcode and calculation are not looked at.
// The properties are applied last, after all the fields they are taken from have been set.
void ApplySetup(CText& text, const Setup& setup)
{
    text.m_numberFormat = setup.format;
    text.m_charFilter = setup.format != 0 ? 5 : setup.filter;
    text.m_allowedChars = setup.allowed;
    text.m_decimals = setup.decimals;
    text.m_unitSymbol = setup.unit;
    text.m_minorUnitSymbol.clear();
    text.m_useMinorUnit = false;
    // A format is compared with the bare number and its unit, so whatever else would add to the
    // text or change it is taken away.
    if (setup.format != 0) {
        text.m_prefix.clear();
        text.m_suffix.clear();
        text.m_textTransform = 0;
        text.m_maxLines = 1;
    }
    text.ApplyProperties();
}

// ---- What a value means ------------------------------------------------------------

namespace
{
QString Filtered(const QString& text, const Setup& setup)
{
    // Filter 0 lets everything through. With a format the text is the formatted number already,
    // and filtering it could take out its sign or unit.
    if (setup.filter == 0 || setup.format != 0)
        return text;
    QString out;
    for (const QChar c : text) {
        // Letters are those of any script, digits the ASCII ones alone. Filter 5 keeps digits, '.'
        // and ',', so "-4,20 EUR" leaves "4,20".
        const bool letter = c.isLetter();
        const bool digit = IsAsciiDigit(c);
        // Line breaks pass every filter.
        bool keep = c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
        switch (setup.filter) {
        case 1:
            keep = keep || letter || c == u' ';
            break;
        case 2:
            keep = keep || digit;
            break;
        case 3:
            keep = keep || letter || digit || c == u' ';
            break;
        case 4:
            keep = keep || setup.allowed.contains(c);
            break;
        case 5:
            keep = keep || digit || c == u'.' || c == u',';
            break;
        default:
            break;
        }
        if (keep)
            out += c;
    }
    return out;
}

Rounding RoundingFor(const QString& use)
{
    const auto row = Meanings::Get().Find(QStringLiteral("rounding"), QStringLiteral("use"), use);
    // A missing row and an unknown name both end in half up.
    return row ? RoundingNamed(row->at(QStringLiteral("mode"))).value_or(Rounding::kHalfUp) : Rounding::kHalfUp;
}

QString Formatted(const Decimal& number, const Setup& setup, QChar session)
{
    // The rounding comes from the table and the separator from the session; the count of decimals
    // is held between 0 and 99.
    const QString body = number.Fixed(std::clamp(setup.decimals, 0, 99), session, RoundingFor(QStringLiteral("format")));
    switch (setup.format) {
    case 1:
        return setup.unit + body;
    case 2:
    case 3:
        return body + setup.unit;
    default:
        return body;
    }
}

// The texts of the value column that count for what the column shows: its
// text values (every field of a text file).
bool CountsAsText(const Source& source, const Held& held)
{
    if (held.held == Held::kText)
        return true;
    return source.kind == Kind::kText && held.held != Held::kNull;
}

// A date or date and time in ISO form as a source holds it, and whether it
// gave a time; with an offset, the wall time it gives.
struct Stamp {
    QDate date;
    QTime time;
    bool hasTime = false;
    // True where the text itself was in ISO form and names a day and time that exist. A stamp
    // taken from the value's own date leaves it false, and TypeTakes then refuses the text for a
    // date column.
    bool iso = false;
};

Stamp StampOf(const QString& text, const Value& value)
{
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2}))?(?:Z|[+-]\\d{2}(?::?\\d{2})?)?)?$"));
    Stamp stamp;
    const auto match = iso.match(text.trimmed());
    if (match.hasMatch()) {
        // QDate is left invalid for a day that does not exist. Missing seconds read as 0, and an
        // offset is matched but not used, which leaves the wall time.
        stamp.date = QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
        stamp.hasTime = !match.captured(4).isEmpty();
        if (stamp.hasTime)
            stamp.time = QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
        stamp.iso = stamp.date.isValid() && (!stamp.hasTime || stamp.time.isValid());
        return stamp;
    }
    // For a date in another form, such as the German one, the value knows its day. That holds only
    // while the text is still the one written.
    if (value.date.isValid() && text == value.written) {
        stamp.date = value.date;
        stamp.time = value.time;
        stamp.hasTime = value.time.isValid();
    }
    return stamp;
}

QString SessionWord(QChar session)
{
    const auto row = Meanings::Get().Find(QStringLiteral("sessions"), QStringLiteral("decimal"), QString(session));
    return row ? row->at(QStringLiteral("session")) : QString();
}

// Gives an empty text where the table lacks the session or the day does not exist.
QString DateShown(const Stamp& stamp, QChar session, bool withTime)
{
    const auto row = Meanings::Get().Find(QStringLiteral("sessions"), QStringLiteral("decimal"), QString(session));
    if (!row || !stamp.date.isValid())
        return QString();
    // QDate's and QTime's own patterns, in the C locale: no name of a month
    // or a day appears in them.
    QString text = QLocale::c().toString(stamp.date, row->at(QStringLiteral("date")));
    // Three settings of the table decide about the time: what happens without one, with one, and
    // with one that is exactly midnight.
    const auto dates = Meanings::Get().Find(QStringLiteral("dates"), QStringLiteral("held"),
        withTime ? QStringLiteral("datetime") : QStringLiteral("date"));
    const bool midnight = dates && dates->at(QStringLiteral("without-time")) == QLatin1String("midnight");
    const bool given = dates && dates->at(QStringLiteral("with-time")) == QLatin1String("day-and-time");
    const bool givenMidnight = stamp.hasTime && stamp.time == QTime(0, 0);
    const bool midnightShown = dates && dates->at(QStringLiteral("at-midnight")) == QLatin1String("day-and-time");
    // A midnight that was given shows only where the table says so. Another given time shows where
    // the table or the wanted form asks for it. Without a time, 00:00 is added for a form with a
    // time if the table fills in midnight.
    if (givenMidnight ? midnightShown : stamp.hasTime ? given || withTime : withTime && midnight)
        text += u' ' + QLocale::c().toString(stamp.hasTime ? stamp.time : QTime(0, 0), row->at(QStringLiteral("time")));
    return text;
}

// Whether a text file's column type takes the value, as the table's types
// say.
bool TypeTakes(const Source& source, const Held& held, const Value& value, const QString& decimals)
{
    if (source.kind != Kind::kText || held.held == Held::kNull)
        return true;
    const QString type = source.columnType.isEmpty() ? QStringLiteral("untyped") : source.columnType;
    const auto row = Meanings::Get().Find(QStringLiteral("types"), QStringLiteral("type"), type);
    // A type the table does not know takes everything.
    const QString takes = row ? row->at(QStringLiteral("takes")) : QStringLiteral("any");
    const QString text = held.text;
    if (takes == QLatin1String("any"))
        return true;
    // The limits stand in the word itself, as in "whole:0:255", which takes "255" but neither
    // "256" nor "0255", since the pattern allows no leading zero.
    if (takes.startsWith(QLatin1String("whole:"))) {
        static const QRegularExpression whole(QStringLiteral("^-?(0|[1-9][0-9]{0,18})$"));
        if (!whole.match(text).hasMatch())
            return false;
        const QStringList range = takes.split(u':');
        const qlonglong n = text.toLongLong();
        return range.size() == 3 && n >= range[1].toLongLong() && n <= range[2].toLongLong();
    }
    // Stricter than ReadUnder: no group marks, no leading zero, no exponent, a digit on both sides
    // of the separator and at most 15 significant digits. Each separator the caller allows is
    // tried, and one that fits is enough.
    if (takes == QLatin1String("number")) {
        for (const QChar decimal : decimals) {
            const QString pattern = QStringLiteral("^-?(0|[1-9][0-9]*)(\\%1[0-9]+)?$").arg(decimal);
            if (!QRegularExpression(pattern).match(text).hasMatch())
                continue;
            const std::optional<Decimal> number = ReadUnder(ReadRun(text), decimal);
            if (number && number->Significant() <= 15)
                return true;
        }
        return false;
    }
    if (takes == QLatin1String("date") || takes == QLatin1String("datetime")) {
        const Stamp stamp = StampOf(text, value);
        // A date column takes no time, while a date-and-time column takes a day with or without
        // one.
        return stamp.iso && (takes == QLatin1String("datetime") || !stamp.hasTime);
    }
    if (takes == QLatin1String("truth"))
        return Meanings::Get().Find(QStringLiteral("truths"), QStringLiteral("word"), text.trimmed().toLower()).has_value();
    return true;
}

// The table's word for what shows the decimal separator of a source's
// texts: its declared symbol, its column's values, its other columns' or none.
QString ShowsOf(const Source& source, const std::vector<Held>& held)
{
    // A declared symbol settles the matter before any value is looked at, giving "declared," or
    // "declared.".
    if (source.kind == Kind::kText && source.declareDecimal)
        return QStringLiteral("declared") + source.decimal;
    // The place and the separator form one word of the table, such as "column," or "table.";
    // values that show both separators give "column-both".
    const auto word = [](bool point, bool comma, const QString& where) {
        if (point && comma)
            return where + QStringLiteral("-both");
        if (point || comma)
            return where + (point ? u'.' : u',');
        return QString();
    };
    // All records are looked at, not just the one being judged, because one value such as "4,20"
    // can settle how "1.234" in the same column is read.
    bool point = false;
    bool comma = false;
    for (const Held& h : held) {
        if (!CountsAsText(source, h))
            continue;
        const QChar shown = Shows(h.text);
        point = point || shown == u'.';
        comma = comma || shown == u',';
    }
    QString shows = word(point, comma, QStringLiteral("column"));
    if (!shows.isEmpty())
        return shows;
    // The other text columns: the rows' names, the gained column's "x" and
    // the references, of which the first shows its separator.
    const QChar reference = source.evidence.isNull() ? QChar() : Shows(EvidenceOf(source.evidence));
    shows = word(reference == u'.', reference == u',', QStringLiteral("table"));
    return shows.isEmpty() ? QStringLiteral("none") : shows;
}

// A value read as a number.
struct Reading {
    // kTwoWays means that both separators give a number and the two numbers differ.
    enum What { kNumber, kNoNumber, kTwoWays } what = kNoNumber;
    Decimal number;
    bool separatorFirst = false; // a separator before any digit (".5")
    QString why;
    QString reads;               // the separator (or the table's word) that read it
    bool matched = false;        // the table has its row
};

// Finds the table's row for this kind of source, column, way of holding, evidence and session,
// then reads the value by that row's word. The result says which number it is, or why there is
// none.
Reading ReadHeld(const Source& source, const std::vector<Held>& held, int record, QChar session)
{
    const Meanings& table = Meanings::Get();
    const Held& h = held[size_t(record)];
    Reading reading;
    // Evidence matters only for texts. Where a number is held as such, the key carries "-" in its
    // place.
    const QString shows = CountsAsText(source, h) ? ShowsOf(source, held) : QStringLiteral("-");
    const Meanings::Row key { { QStringLiteral("source"), QLatin1String(KindWord(source.kind)) },
        { QStringLiteral("column"), source.ColumnWord() }, { QStringLiteral("held"), QLatin1String(HeldWord(h.held)) },
        { QStringLiteral("shows"), shows }, { QStringLiteral("session"), SessionWord(session) } };
    QString why;
    const std::optional<Meanings::Row> row = table.Match(QStringLiteral("reads"), key, &why);
    // Without exactly one fitting row the reading stays unmatched, and Check in the end reports a
    // gap in the table rather than a wrong print.
    if (!row) {
        reading.why = why;
        return reading;
    }
    const QString reads = row->at(QStringLiteral("reads"));
    reading.reads = reads;
    reading.matched = true;
    reading.why = QStringLiteral("%1 %2 %3, shows %4: reads %5").arg(QLatin1String(KindWord(source.kind)), source.ColumnWord(),
        QLatin1String(HeldWord(h.held)), shows, reads);
    // The source already holds a number here, so no text is read. A sheet's number is first
    // rounded to 15 significant digits.
    if (reads == QLatin1String("exact") || reads == QLatin1String("shortest") || reads == QLatin1String("sheet")) {
        if (!h.number)
            return reading;
        reading.what = Reading::kNumber;
        reading.number = reads == QLatin1String("sheet") ? h.number->RoundedSignificant(15, RoundingFor(QStringLiteral("sheet")))
                                                          : *h.number;
        return reading;
    }
    if (reads == QLatin1String("date") || reads == QLatin1String("datetime") || reads == QLatin1String("no-number")) {
        // As a number a date, a time or a truth is none.
        return reading;
    }
    const Run run = ReadRun(h.text);
    if (!run.HasDigits() || !LeavesNumber(h.text.mid(run.end)))
        return reading;
    // ReadRun leaves the first group empty for ".5". MeaningOf allows such a number to be refused
    // in most set-ups.
    reading.separatorFirst = !run.separators.isEmpty() && run.groups.front().isEmpty();
    std::optional<Decimal> number;
    if (reads == QLatin1String(",") || reads == QLatin1String(".")) {
        number = ReadUnder(run, reads[0]);
    } else {
        // A word that begins with "typed" ends with the separator of the typed column. Where the
        // number has that one separator and no other, it is the decimal one: "1.234" with "typed."
        // is 1.234 and not 1234.
        const bool typed = reads.startsWith(QLatin1String("typed"));
        const QChar own = typed ? reads.back() : QChar();
        if (typed && run.separators == QString(own)) {
            number = ReadUnder(run, own);
        } else {
            const std::optional<Decimal> point = ReadUnder(run, u'.');
            const std::optional<Decimal> comma = ReadUnder(run, u',');
            // Two readings count as a conflict only where they differ. "1234" is the same number
            // both ways, while "1.234" is 1.234 or 1234 and stays undecided.
            if (point && comma && !(*point == *comma)) {
                reading.what = Reading::kTwoWays;
                return reading;
            }
            // At this point the readings agree or at most one exists; with neither the value stays
            // no number.
            number = point ? point : comma;
        }
    }
    if (number) {
        reading.what = Reading::kNumber;
        reading.number = *number;
    }
    return reading;
}

// The number a reading means: a zero without the sign the table's zeros
// take from it.
Reading WithoutZerosSign(Reading reading)
{
    // Without such a row in the table the zero keeps the sign it was read with.
    const auto row = Meanings::Get().Find(QStringLiteral("zeros"), QStringLiteral("zero"), QStringLiteral("exact"));
    if (reading.what == Reading::kNumber && reading.number.IsZero() && row && row->at(QStringLiteral("sign")) == QLatin1String("none"))
        reading.number = Decimal();
    return reading;
}

// The GS1 field's digits a value gives, where it gives digits only.
std::optional<QString> Gs1Digits(const Held& h, const Reading& reading)
{
    // A text keeps its leading zeros, and any character other than a digit rules it out.
    if (h.held == Held::kText) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        return digits.match(h.text).hasMatch() ? std::optional<QString>(h.text) : std::nullopt;
    }
    // A number has lost its leading zeros, so a code that began with 0 comes out shorter here and
    // then fails the length test in Gs1Holds.
    if (reading.what == Reading::kNumber && reading.number.IsWhole() && !reading.number.IsNegative())
        return reading.number.Plain(u'.');
    return std::nullopt;
}

// The table's word for how an element's value is written as a calculation's
// operand: with digits and separators alone, or with anything else.
QString OperandWord(const Held& h, const Reading& reading)
{
    // A number field's text keeps the minus its file writes, also before a
    // zero; a double or a cell shows a zero without one.
    const bool minus = h.held == Held::kDigits ? h.text.trimmed().startsWith(u'-') : reading.number.IsNegative();
    // Of a value not held as text only the minus matters, since its digits and separator are
    // allowed in any case. A lone "-" then leads to "other".
    const QString text = h.held == Held::kText ? h.text : minus ? QStringLiteral("-") : QString();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A group mark needs a digit on both sides: "1 234" passes, while the blank in "12 EUR"
        // makes it "other".
        const bool between = i > 0 && i + 1 < text.size() && IsAsciiDigit(text[i - 1]) && IsAsciiDigit(text[i + 1]);
        if (!IsAsciiDigit(c) && c != u'.' && c != u',' && !(IsGroupMarkChar(c) && between))
            return QStringLiteral("other");
    }
    return QStringLiteral("digits-and-separators");
}

// Whether the digits are what the table's row of that AI asks for.
bool Gs1Holds(const Meanings::Row& row, const QString& digits)
{
    // The length has to match exactly; MeaningOf cuts off longer data itself before it asks again.
    if (digits.size() != row.at(QStringLiteral("digits")).toInt())
        return false;
    // The last digit has to be the check digit of all those before it.
    if (row.at(QStringLiteral("check")) == QLatin1String("mod10")
        && Gs1CheckDigit(digits.left(digits.size() - 1)) != digits.back().unicode() - '0')
        return false;
    if (row.at(QStringLiteral("date")) == QLatin1String("yymmdd")) {
        // Years are those from 2000 on, so "280229" names a real day, and "250229" does not, as
        // 2025 is no leap year.
        const int year = 2000 + digits.left(2).toInt();
        const int month = digits.mid(2, 2).toInt();
        const int day = digits.mid(4, 2).toInt();
        // A day 00 stands for the month's last day.
        if (!QDate(year, month, day == 0 ? 1 : day).isValid())
            return false;
    }
    return true;
}
} // namespace

// The set-up's calculation over the number, as it prints.
QString Calculated(const Decimal& number, const Setup& setup, QChar session)
{
    // The calculation is exact, and rounding happens once, when the result is written. 4.20 times
    // 2 in a ',' session with two decimals prints "8,40".
    const Decimal operand = Decimal::Parse(setup.operand).value_or(Decimal());
    const Decimal result = setup.calculation == '+' ? number.Plus(operand) : number.Times(operand);
    return result.Fixed(setup.decimals, session, RoundingFor(QStringLiteral("calculation")));
}

// Answers with every text the record may print and with whether it must or may be refused. Empty
// values are dealt with first and then the reading; after that each door has its own branch, and
// those below the copies need a number.
Meaning MeaningOf(const Source& source, const std::vector<Held>& held, int record, const Setup& setup, QChar session)
{
    const Meanings& table = Meanings::Get();
    Meaning meaning;
    if (!table.Error().isEmpty()) {
        meaning.why = table.Error();
        return meaning;
    }
    const Value& value = source.values[size_t(record)];
    const Held& h = held[size_t(record)];
    const QString door = setup.Door();
    // A filter shows text as it is, so blanks alone are still a text there; the other doors treat
    // them as empty.
    const bool empty = h.held == Held::kNull || (door != QLatin1String("filter") && h.text.trimmed().isEmpty() && !h.number);
    if (empty) {
        const auto row = table.Find(QStringLiteral("empty"), QStringLiteral("door"), door);
        const QString means = row ? row->at(QStringLiteral("means")) : QString();
        meaning.why = QStringLiteral("empty through %1: %2").arg(door, means);
        if (means == QLatin1String("nothing") || means == QLatin1String("nothing-or-refuse")) {
            // The list then holds one empty text. That differs from an empty list, which Check
            // takes as a sign that the table says nothing.
            meaning.prints << QString();
            meaning.mayRefuse = means == QLatin1String("nothing-or-refuse");
        } else if (means == QLatin1String("zero")) {
            // An empty value counts as 0: the addition of 1 gives "1", and the multiplication
            // gives a zero with two decimals.
            meaning.prints << Calculated(Decimal(), setup, session);
        } else {
            meaning.refuse = true;
        }
        return meaning;
    }
    // A value its text file's column type does not take may refuse its
    // record; printed, it shows as held.
    const Reading reading = WithoutZerosSign(ReadHeld(source, held, record, session));
    if (!reading.matched) {
        meaning.why = reading.why;
        return meaning;
    }
    // The separators a number of the column may be written with.
    const QString separators = reading.reads.size() == 1 ? reading.reads
        : reading.reads.startsWith(QLatin1String("typed")) ? QString(reading.reads.back())
                                                           : QStringLiteral(".,");
    // A column type that does not take the value makes a refusal possible without demanding one.
    const bool taken = TypeTakes(source, h, value, separators);
    meaning.mayRefuse = !taken;
    meaning.why = reading.why + (taken ? QString() : QStringLiteral("; its column's type does not take it"));
    if (door == QLatin1String("filter")) {
        const auto row = table.Find(QStringLiteral("shown"), QStringLiteral("held"), QLatin1String(HeldWord(h.held)));
        // The table may allow several forms, parted by '|', and any of them is a right print.
        const QStringList forms = row ? row->at(QStringLiteral("shows")).split(u'|') : QStringList();
        // A cell shows the number after its rounding to 15 digits, other sources the number as
        // they hold it.
        Decimal number = h.number.value_or(Decimal());
        if (h.held == Held::kCell)
            number = reading.number;
        // Shown as the number it is, a zero is zero, whatever sign the
        // source kept.
        if (number.IsZero())
            number = Decimal();
        const Stamp stamp = StampOf(h.text, value);
        for (const QString& form : forms) {
            if (form == QLatin1String("as-held"))
                meaning.prints << h.text;
            else if (form == QLatin1String("number") && h.number)
                meaning.prints << number.Plain(session);
            else if (form == QLatin1String("number-point") && h.number)
                meaning.prints << number.Plain(u'.');
            else if ((form == QLatin1String("date") || form == QLatin1String("datetime")) && taken)
                meaning.prints << DateShown(stamp, session, form == QLatin1String("datetime"));
            else if (form == QLatin1String("truth") && taken)
                meaning.prints << table.Find(QStringLiteral("truths"), QStringLiteral("word"), h.text.trimmed().toLower())
                                      ->at(QStringLiteral("holds"));
        }
        // A value its column's type does not take, printed after all, shows
        // as held, or where its type reads it as a date, as that date.
        if (!taken) {
            meaning.prints << h.text;
            if (h.held == Held::kDate || h.held == Held::kDateTime)
                meaning.prints << DateShown(stamp, session, h.held == Held::kDateTime);
        }
        // Filtering can make different forms equal, so the duplicates are removed after it.
        for (QString& text : meaning.prints)
            text = Filtered(text, setup);
        meaning.prints.removeDuplicates();
        meaning.why += QStringLiteral("; shows %1").arg(forms.join(u'|'));
        return meaning;
    }
    // From here on a number that begins with its separator may be refused in every branch that
    // leaves the flag alone.
    meaning.mayRefuse = meaning.mayRefuse || reading.separatorFirst;
    if (door == QLatin1String("gs1")) {
        const auto row = table.Find(QStringLiteral("gs1"), QStringLiteral("ai"), setup.gs1);
        const std::optional<QString> digits = Gs1Digits(h, reading);
        const int field = row ? row->at(QStringLiteral("digits")).toInt() : 0;
        // The expected data is the application identifier followed directly by the digits, without
        // brackets.
        if (row && digits && Gs1Holds(*row, *digits)) {
            meaning.prints << setup.gs1 + *digits;
        } else if (row && digits && digits->size() > field + 2 && Gs1Holds(*row, digits->left(field))) {
            // Digits past the field open another element string: one of the
            // AIs the table knows the field of may print, or be refused.
            const auto tail = table.Find(QStringLiteral("gs1-tails"), QStringLiteral("tail"), digits->mid(field, 2));
            // For an identifier with a field of 14 digits, 20 digits leave 6: two are looked up as
            // the next identifier, and the remaining 4 may not exceed what the table allows it.
            if (tail && digits->size() - field - 2 <= tail->at(QStringLiteral("most")).toInt()) {
                meaning.prints << setup.gs1 + *digits;
                meaning.mayRefuse = true;
            } else {
                meaning.refuse = true;
            }
        } else {
            meaning.refuse = true;
        }
        meaning.why += QStringLiteral("; GS1 (%1)").arg(setup.gs1);
        return meaning;
    }
    if (door == QLatin1String("copies")) {
        // The value is put into one class, and the tests run from the general to the special, so a
        // negative fraction counts as negative.
        QString word;
        if (reading.what == Reading::kNoNumber)
            word = QStringLiteral("no-number");
        else if (reading.what == Reading::kTwoWays)
            word = QStringLiteral("two-ways");
        else if (reading.number.IsNegative())
            word = QStringLiteral("negative");
        else if (reading.number.IsZero())
            word = QStringLiteral("zero");
        else if (!reading.number.IsWhole())
            word = QStringLiteral("fraction");
        else
            word = QStringLiteral("whole");
        std::optional<Meanings::Row> row = table.Find(QStringLiteral("counts"), QStringLiteral("reading"), word);
        const auto most = table.Find(QStringLiteral("counts"), QStringLiteral("reading"), QStringLiteral("above-most"));
        // The row "above-most" gives the largest count in its own "copies" column. A whole number
        // beyond it is judged by that row instead.
        if (word == QLatin1String("whole") && most
            && CompareDigits(reading.number.Digits(), most->at(QStringLiteral("copies")).toLatin1()) > 0) {
            word = QStringLiteral("above-most");
            row = most;
        }
        // The entry is "refuse", "the-number" for the value itself, or a fixed count to print.
        const QString copies = row ? row->at(QStringLiteral("copies")) : QStringLiteral("refuse");
        if (copies == QLatin1String("refuse"))
            meaning.refuse = true;
        else
            meaning.prints << (copies == QLatin1String("the-number") ? reading.number.Plain(u'.') : copies);
        meaning.why += QStringLiteral("; as a count: %1").arg(word);
        return meaning;
    }
    if (reading.what != Reading::kNumber) {
        meaning.refuse = true;
        // Here the refusal is demanded, so the weaker flag is taken back.
        meaning.mayRefuse = false;
        meaning.why += reading.what == Reading::kTwoWays ? QStringLiteral("; reads two ways") : QStringLiteral("; no number");
        return meaning;
    }
    if (door == QLatin1String("calculation")) {
        // A number may be readable and still be written in a way a calculation does not take, such
        // as one with a unit after it; the table decides by the class of characters.
        const auto row = table.Find(QStringLiteral("operands"), QStringLiteral("written"), OperandWord(h, reading));
        if (!row || row->at(QStringLiteral("means")) != QLatin1String("number")) {
            meaning.refuse = true;
            meaning.why += QStringLiteral("; no operand of a calculation");
            return meaning;
        }
        meaning.prints << Calculated(reading.number, setup, session);
        return meaning;
    }
    meaning.prints << Formatted(reading.number, setup, session);
    return meaning;
}

// ---- The check ---------------------------------------------------------------

QString Check(const Source& source, const std::vector<Held>& held, int record, const Setup& setup, QChar session,
    const Outcome& outcome)
{
    // An empty result means that the outcome agrees; otherwise it is one message that names the
    // value, record, source, set-up and session.
    const Value& value = source.values[size_t(record)];
    const Meaning meaning = MeaningOf(source, held, record, setup, session);
    const QString where = QStringLiteral("%1 of %2 (%3%4) under %5 in a '%6' session%7")
                              .arg(Shown(value.written), RowName(record), QLatin1String(KindName(source.kind)),
                                  QStringLiteral(", ") + source.ColumnWord(), setup.Name(), session,
                                  outcome.single ? QStringLiteral(", printed alone") : QString());
    // A gap in the table is reported as such, so a value without a rule does not pass unnoticed.
    if (meaning.prints.isEmpty() && !meaning.refuse)
        return QStringLiteral("%1: the table gives no meaning: %2").arg(where, meaning.why);
    if (outcome.refused) {
        // A refusal needs leave from the meaning; otherwise it is an error even when its message
        // is a good one.
        if (!meaning.refuse && !meaning.mayRefuse)
            return QStringLiteral("%1: refused where %2 prints [%3]: %4")
                .arg(where, Shown(meaning.prints.value(0)), meaning.why, outcome.message.left(300));
        // Messages count records from 1, so record 0 is "Record 1". The name of its row, "R01",
        // serves as well.
        static const QRegularExpression place(QStringLiteral("Record (\\d+)\\b"));
        bool named = outcome.message.contains(RowName(record));
        for (const auto& match : place.globalMatch(outcome.message))
            named = named || match.captured(1).toInt() == record + 1;
        // The record printed alone is the one on screen: its value named, as
        // written or as the number it holds, is enough; an empty one is named
        // by any word of why.
        const Held& h = held[size_t(record)];
        if (outcome.single) {
            QStringList forms { value.written.trimmed(), h.text.trimmed() };
            if (h.number)
                forms << h.number->Plain(session) << h.number->Plain(u'.');
            for (const QString& form : forms)
                named = named || (!form.isEmpty() && outcome.message.contains(form));
            named = named || (value.written.trimmed().isEmpty() && !outcome.message.trimmed().isEmpty());
        }
        if (!named)
            return QStringLiteral("%1: refused without naming its record: %2").arg(where, Shown(outcome.message.left(300)));
        // A message of the run that names this record alone quotes no other
        // record's value as its own.
        static const QRegularExpression blocks(QStringLiteral("\\n(?=\\d{5} )"));
        // RunAnswers starts each message with its number. A line break before five digits and a
        // blank therefore begins a new message, and each is judged by itself.
        for (const QString& block : outcome.message.split(blocks)) {
            QSet<int> places;
            for (const auto& match : place.globalMatch(block))
                places.insert(match.captured(1).toInt());
            // A message that names several records may rightly quote several values, so it is
            // passed over.
            if (places != QSet<int> { record + 1 })
                continue;
            for (int other = 0; other < int(source.values.size()); ++other) {
                const QString theirs = source.values[size_t(other)].written.trimmed();
                // A text that is part of this record's own value may appear in a quotation of that
                // value and proves nothing.
                if (other == record || theirs.isEmpty() || value.written.contains(theirs))
                    continue;
                if (block.contains(u'"' + theirs + u'"'))
                    return QStringLiteral("%1: refused naming %2, the value of %3: %4")
                        .arg(where, Shown(theirs), RowName(other), block.left(600));
            }
        }
        return QString();
    }
    if (meaning.refuse)
        return QStringLiteral("%1: printed %2 where its record is to be refused [%3]").arg(where, Shown(outcome.shown), meaning.why);
    // One of the allowed texts has to match in full.
    if (!meaning.prints.contains(outcome.shown)) {
        QStringList expected;
        for (const QString& t : meaning.prints)
            expected << Shown(t);
        return QStringLiteral("%1: printed %2 where %3 prints [%4]")
            .arg(where, Shown(outcome.shown), expected.join(QStringLiteral(" or ")), meaning.why);
    }
    // The job's field holds the shown text; a text that is plain ASCII byte
    // for byte (the printer's own character set is another door).
    if (outcome.fieldPrinted != !outcome.shown.isEmpty())
        return QStringLiteral("%1: the job %2 a field for %3").arg(where, outcome.fieldPrinted ? u"holds" : u"lacks", Shown(outcome.shown));
    const bool ascii = std::all_of(outcome.shown.begin(), outcome.shown.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (outcome.fieldPrinted && ascii && outcome.field != outcome.shown.toLatin1())
        return QStringLiteral("%1: the job's field holds %2 where the text shows %3")
            .arg(where, Shown(QString::fromLatin1(outcome.field)), Shown(outcome.shown));
    return QString();
}

// ---- The program's doors -------------------------------------------------------

namespace
{
// Answers the questions of a print as the operator who prints does (go on,
// print that many copies), everything else with its default; every message
// is kept.
class RunAnswers
{
public:
    // Installs a handler for as long as the object lives and puts the previous one back at its
    // end. The handler keeps the pointer to the list, so the list has to outlive the object; with
    // a null pointer nothing is kept.
    explicit RunAnswers(QStringList* messages) : m_old(CurrentMessageHandler())
    {
        SetMessageHandler([messages](const MessageRequest& request) {
            // The number in front of the text is what Check uses to tell one message from the
            // next.
            if (messages)
                *messages << QString::number(request.stringId) + QLatin1Char(' ') + request.text;
            // The lowest four bits of the type say which buttons the box has.
            const unsigned buttons = request.type & 0x0F;
            if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL)
                return int(IDYES);
            return DefaultMessageAnswer(request.type);
        });
    }
    ~RunAnswers() { SetMessageHandler(m_old); }
    RunAnswers(const RunAnswers&) = delete;
    RunAnswers& operator=(const RunAnswers&) = delete;

private:
    MessageHandler m_old;
};

// The print pane as a print meets it: its data-entry panel puts each
// record's fields into the elements that show them; what the element that
// shows the value (the value's text, the barcode, the calculation's text)
// then shows is noted by the record's row.
struct RecordHost : CPrintRun::Host {
    // The name of the row's field. Its content in the current record is the key of the notes
    // below, which lets OutcomeOf find them by row name.
    QString rowField;
    CElement* shows = nullptr;
    std::map<QString, QString> shown;
    void ShowRecord(bool) override
    {
        for (int i = 0; i < g_ElementList.GetCount(); ++i) {
            CElement* element = g_ElementList.GetAt(i);
            // Elements with a fixed text or a calculation are left alone; the others receive the
            // field their source names, taken from the link's current record.
            if (element->GetSourceKind() == kSourceDatabase)
                g_DataTree.SetInputValue(element, g_DatabaseLink.GetFieldText(element->GetSourceName()), kSourceDatabase,
                    element->GetSourceName(), 1);
        }
        // Noted only after every element has its field, since a calculation depends on another
        // element.
        Note();
    }
    void Note()
    {
        // A text is noted as the characters it shows, another element by its value. Without an
        // element, as for the copies, nothing is noted, and a later note for the same row replaces
        // the earlier one.
        if (auto* text = dynamic_cast<CText*>(shows))
            shown[g_DatabaseLink.GetFieldText(rowField)] = text->m_text;
        else if (shows)
            shown[g_DatabaseLink.GetFieldText(rowField)] = shows->GetValue();
    }
};

// The label of a set-up: the row's text, and what shows the value (none for
// the copies); the element whose text or data is the outcome.
CElement* BuildLabel(const Source& source, const Setup& setup, const std::function<void(CText&)>& setUp)
{
    g_ElementList.DeleteAll();
    g_VariableList.DeleteAll();
    // The row is the first element, so its field comes before those of the value in the job.
    // ReadJobs recognises the record by it.
    CText* row = NewPrinterText(100, kSourceDatabase, QStringLiteral("RowText"), source.RowField());
    g_ElementList.AddElement(row);
    CElement* shows = nullptr;
    if (!setup.gs1.isEmpty()) {
        auto* code = new CEan128;
        code->m_barHeight = 100;
        code->m_barOrigin = QPoint(100, 300);
        code->m_sourceKind = kSourceDatabase;
        code->m_sourceName = source.ValueField();
        code->m_prefix = setup.gs1;
        code->SetName(QStringLiteral("Pallet"));
        code->Rebuild();
        g_ElementList.AddElement(code);
        shows = code;
    } else if (setup.calculation) {
        CText* value = NewPrinterText(300, kSourceDatabase, QStringLiteral("ValueText"), source.ValueField());
        g_ElementList.AddElement(value);
        ApplySetup(*value, Setup());
        auto* calculation = static_cast<CCalculation*>(g_VariableList.CreateVariable(kTypeCalculation, QStringLiteral("Result")));
        // The calculation finds its first operand by the name of the element, so this name has to
        // be the one given to the value's text above.
        calculation->m_kind1 = CCalculation::kOperandElement;
        calculation->m_source1 = QStringLiteral("ValueText");
        calculation->m_operator = setup.calculation;
        calculation->m_value2 = setup.operand;
        calculation->m_decimals = setup.decimals;
        // The result is added after the value, and OutcomeOf takes the last field of the job for
        // it.
        CText* result = NewPrinterText(500, kSourceCalculation, QStringLiteral("ResultText"), QStringLiteral("Result"));
        g_ElementList.AddElement(result);
        shows = result;
    } else if (!setup.copies) {
        CText* value = NewPrinterText(300, kSourceDatabase, QStringLiteral("ValueText"), source.ValueField());
        g_ElementList.AddElement(value);
        // The caller's own preparation replaces the set-up's filter and format. It is used in this
        // branch alone.
        if (setUp)
            setUp(*value);
        else
            ApplySetup(*value, setup);
        shows = value;
    }
    // The link is told whether the first field holds the copies, and the tree is rebuilt once
    // elements and variables are complete.
    g_DatabaseLink.m_firstFieldCopies = setup.copies;
    g_DataTree.Rebuild();
    return shows;
}

// Jobs left from an earlier print would be read as those of the next one.
void RemoveJobs(const QDir& dir)
{
    for (const QString& old : dir.entryList({ QStringLiteral("*.prn") }, QDir::Files))
        QFile::remove(dir.filePath(old));
}

// The jobs in the folder by the row their first field prints: the fields
// after it, and the copies.
void ReadJobs(const QDir& dir, std::map<QString, QList<QByteArray>>* jobs, std::map<QString, QString>* copies)
{
    static const QRegularExpression quantity(QStringLiteral("\\^PQ(\\d+)"));
    static const QRegularExpression rowName(QStringLiteral("^R\\d\\d$"));
    for (const QString& name : dir.entryList({ QStringLiteral("*.prn") }, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The stored part of the label holds fields of its own: the record's
        // fields follow its row.
        const QByteArray job = file.readAll();
        const QList<QByteArray> fields = DecodedJobFields(job);
        // The first field that looks like a row name decides which record the job belongs to, and
        // what follows it belongs to that record. A job without such a field is ignored. The
        // copies come from the number after ^PQ and stay empty where there is none.
        for (qsizetype i = 0; i < fields.size(); ++i)
            if (rowName.match(QString::fromLatin1(fields[i])).hasMatch()) {
                (*jobs)[QString::fromLatin1(fields[i])] = fields.mid(i + 1);
                (*copies)[QString::fromLatin1(fields[i])] = quantity.match(QString::fromLatin1(job)).captured(1);
                break;
            }
    }
}

Outcome OutcomeOf(const Setup& setup, const QString& row, const std::map<QString, QList<QByteArray>>& jobs,
    const std::map<QString, QString>& copies, const std::map<QString, QString>& shown, const QStringList& said)
{
    Outcome outcome;
    const auto job = jobs.find(row);
    // A record without a job counts as refused. Its message is everything said during the print,
    // so after a print of all records it can include messages about other records.
    if (job == jobs.end()) {
        outcome.refused = true;
        outcome.message = said.join(QLatin1Char('\n'));
        return outcome;
    }
    const auto note = shown.find(row);
    const QString text = note == shown.end() ? QString() : note->second;
    if (!setup.gs1.isEmpty()) {
        // The symbol's data as the barcode holds it when the record printed;
        // the printer model draws this symbol as a picture.
        outcome.shown = text;
        outcome.field = text.toLatin1();
        outcome.fieldPrinted = !text.isEmpty();
    } else if (setup.copies) {
        // ReadJobs fills both maps together, so a row that has a job has an entry here too.
        outcome.shown = copies.at(row);
        outcome.field = outcome.shown.toLatin1();
        outcome.fieldPrinted = true;
    } else if (setup.calculation) {
        // The result's text stands last; the value's text before it.
        outcome.shown = text;
        outcome.fieldPrinted = !text.isEmpty() && !job->second.isEmpty();
        outcome.field = outcome.fieldPrinted ? job->second.back() : QByteArray();
    } else {
        outcome.shown = text;
        // A text of several lines can print as several fields, which are put together again with
        // line breaks.
        QByteArrayList lines(job->second.begin(), job->second.end());
        outcome.field = lines.join('\n');
        outcome.fieldPrinted = !lines.isEmpty();
    }
    return outcome;
}

// Looks for the record by its row name, not by its position. On success the link stays on that
// record, and the callers read its fields from there.
bool MoveToRow(const Source& source, int record)
{
    CDatabaseLink& link = g_DatabaseLink;
    const QString row = RowName(record);
    bool found = link.MoveFirst();
    while (found && link.GetFieldText(source.RowField()) != row)
        found = link.MoveNext();
    return found;
}
} // namespace

// Opens a written source and returns an empty text, or else why it failed together with the
// messages shown on the way. The path is what WriteSource returned.
QString LinkSource(const Source& source, const QString& path)
{
    QStringList messages;
    RunAnswers answers(&messages);
    CDatabaseLink& link = g_DatabaseLink;
    // The link is global, so the settings left by an earlier source are cleared before the new one
    // is connected.
    link.Close();
    link.m_mode = -1;
    link.SetKind(source.SourceKindCode());
    link.m_fieldSchema.clear();
    link.m_keyField.clear();
    link.m_firstFieldCopies = false;
    link.m_header = source.header;
    link.m_excelHeader = source.header;
    if (!link.Connect(path, true))
        return QStringLiteral("not connected: ") + messages.join(QLatin1Char('\n'));
    QString table = source.Table();
    link.GetFileTableName(table);
    if (!link.OpenTable(table))
        return QStringLiteral("no table %1: ").arg(table) + messages.join(QLatin1Char('\n'));
    link.m_mode = 0;
    // The count has to match what was written; otherwise records would be compared with the wrong
    // values or be missing.
    if (link.OpenRecordset() != int(source.values.size()))
        return QStringLiteral("%1 records where %2 were written: ")
                   .arg(link.GetRecordCount())
                   .arg(source.values.size())
            + messages.join(QLatin1Char('\n'));
    return QString();
}

QList<QByteArray> DecodedJobFields(const QByteArray& job)
{
    QList<QByteArray> fields;
    // A field runs from ^FD to the nearest ^FS. An ^FH with its character directly in front says
    // that this character introduces a byte written as two hexadecimal digits.
    static const QRegularExpression field(QStringLiteral("(?:\\^FH(.))?\\^FD(.*?)\\^FS"),
        QRegularExpression::DotMatchesEverythingOption);
    // Latin-1 keeps every byte as one character.
    const QString text = QString::fromLatin1(job);
    for (const auto& match : field.globalMatch(text)) {
        const QString escape = match.captured(1);
        const QByteArray data = match.captured(2).toLatin1();
        if (escape.isEmpty()) {
            fields << data;
            continue;
        }
        const char indicator = escape[0].toLatin1();
        QByteArray out;
        for (qsizetype i = 0; i < data.size(); ++i) {
            bool ok = false;
            // Two characters have to follow the indicator and form a hexadecimal number: with '_'
            // as the indicator "4_2C20" becomes "4,20". Otherwise the indicator is kept as an
            // ordinary character.
            if (data[i] == indicator && i + 2 < data.size()) {
                const int byte = data.mid(i + 1, 2).toInt(&ok, 16);
                if (ok) {
                    out += char(byte);
                    i += 2;
                    continue;
                }
            }
            out += data[i];
        }
        fields << out;
    }
    return fields;
}

namespace
{
// The label of a set-up printed to a file in the folder, as the pane's host
// prints it; what the print set up is cleared when it ends.
struct FilePrint {
    FilePrint(const Source& source, const Setup& setup, const QString& folder, const std::function<void(CText&)>& setUp)
        : dir(folder)
    {
        // The label goes into the global lists, so just one such object may exist at a time.
        host.shows = BuildLabel(source, setup, setUp);
        host.m_fileOutput = true;
        host.rowField = source.RowField();
        // The question for a file name is answered at once with a fixed file in the folder, so no
        // dialog waits for an operator.
        CPrinterBase::SetOutputFileDialog([output = dir.filePath(QStringLiteral("job.prn"))](QString& path) {
            path = output;
            return true;
        });
    }
    ~FilePrint()
    {
        // The host's element goes with the list, so a print run that uses this host has to end
        // before this object does.
        CPrinterBase::SetOutputFileDialog(nullptr);
        g_DatabaseLink.m_firstFieldCopies = false;
        g_ElementList.DeleteAll();
        g_VariableList.DeleteAll();
        g_DataTree.RemoveAll();
    }
    FilePrint(const FilePrint&) = delete;
    FilePrint& operator=(const FilePrint&) = delete;

    // What the jobs in the folder printed for the record.
    Outcome OutcomeOfRecord(const Setup& setup, int record, const QStringList& said) const
    {
        // The folder is read anew on each call, so the result is that of the jobs present at that
        // moment.
        std::map<QString, QList<QByteArray>> jobs;
        std::map<QString, QString> copies;
        ReadJobs(dir, &jobs, &copies);
        return OutcomeOf(setup, RowName(record), jobs, copies, host.shown, said);
    }

    QDir dir;
    RecordHost host;
};
} // namespace

std::vector<Outcome> PrintAllRecords(const Source& source, const Setup& setup, const CSignData& document,
    const QString& folder, QStringList* messages, const std::function<void(CText&)>& setUp)
{
    FilePrint print(source, setup, folder, setUp);
    // Jobs of this print stay in the folder afterwards; they are removed when the next one starts.
    RemoveJobs(print.dir);
    QStringList said;
    {
        RunAnswers answers(&said);
        // The run and the answers end with this block, while the list of messages outlives both
        // and is used for the outcomes below.
        CPrintRun run(&document, &print.host);
        run.EnterPrintMode();
        run.PrintAllRecords();
        run.LeavePrintMode();
    }
    if (messages)
        *messages << said;
    std::vector<Outcome> outcomes;
    // All records share the same messages, which is why Check asks that a refusal name its own
    // record.
    for (int r = 0; r < int(source.values.size()); ++r)
        outcomes.push_back(print.OutcomeOfRecord(setup, r, said));
    return outcomes;
}

// Prints record by record within a single print mode, as an operator would who steps through the
// records and prints each one.
std::vector<Outcome> PrintEachRecord(const Source& source, const Setup& setup, const CSignData& document,
    const QString& folder, QStringList* messages)
{
    FilePrint print(source, setup, folder, {});
    std::vector<Outcome> outcomes;
    {
        CPrintRun run(&document, &print.host);
        run.EnterPrintMode();
        for (int r = 0; r < int(source.values.size()); ++r) {
            // Removed before each record, so that a job found afterwards can only be this
            // record's.
            RemoveJobs(print.dir);
            QStringList said;
            if (MoveToRow(source, r)) {
                RunAnswers answers(&said);
                // The record shown: its fields in the elements, its copies in
                // the quantity field; then Print.
                print.host.SetQuantityText(QStringLiteral("1"));
                run.OnRecordChanged(true);
                // Without an output file nothing prints, and as no job exists the record counts as
                // refused.
                if (run.AskOutputFile())
                    run.PrintRun();
                // Noted again after the print, so the outcome rests on what the element shows at
                // that point.
                print.host.Note();
            } else {
                said << QStringLiteral("no record %1").arg(RowName(r));
            }
            Outcome outcome = print.OutcomeOfRecord(setup, r, said);
            // For a record printed alone Check accepts a message that names its value instead of
            // its row.
            outcome.single = true;
            outcomes.push_back(outcome);
            if (messages)
                *messages << said;
        }
        run.LeavePrintMode();
    }
    RemoveJobs(print.dir);
    return outcomes;
}

// Tries the set-ups on a text element of its own, without a label or a job. They should be filters
// or formats, as ApplySetup takes nothing else from a set-up.
std::vector<Outcome> ElementOutcomes(const Source& source, const std::vector<Setup>& setups, int record)
{
    std::vector<Outcome> outcomes(setups.size());
    const QString row = RowName(record);
    // Without the record every set-up gets a refusal, so the list still has one outcome for each.
    if (!MoveToRow(source, record)) {
        for (Outcome& outcome : outcomes) {
            outcome.refused = true;
            outcome.message = QStringLiteral("no record %1").arg(row);
        }
        return outcomes;
    }
    const QString field = source.ValueField();
    for (size_t s = 0; s < setups.size(); ++s) {
        // The element is not added to the global list, so the pointer owns it and releases it
        // after each set-up.
        std::unique_ptr<CText> text(NewPrinterText(300, kSourceDatabase, QStringLiteral("ValueText"), field));
        ApplySetup(*text, setups[s]);
        // The value is set after the set-up, so it passes through the filter or format already
        // applied.
        text->SetInputValue(g_DatabaseLink.GetFieldText(field), kSourceDatabase, field, 1);
        QStringList said;
        bool prepared = false;
        {
            RunAnswers answers(&said);
            prepared = text->PrepareLabel();
        }
        Outcome& outcome = outcomes[s];
        outcome.refused = !prepared;
        // The element alone does not know the record; the run names it.
        outcome.message = row + QLatin1Char(' ') + said.join(QLatin1Char('\n'));
        outcome.shown = text->m_text;
        // As there is no job, field and text are made to agree, and Check then judges the text
        // alone.
        outcome.fieldPrinted = !outcome.shown.isEmpty();
        outcome.field = outcome.shown.toLatin1();
    }
    return outcomes;
}

// ---- From a fuzzer's bytes ----------------------------------------------------------

namespace
{
class Bytes
{
public:
    // The data is not copied and has to outlive the object.
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) { }
    int Take(int range)
    {
        // When the data has run out each choice is 0, so a short input still gives a complete
        // source. A range of one or less uses up no byte.
        if (m_at >= m_size || range <= 1)
            return 0;
        // One byte is used per choice, so the result stays below 256 even for a larger range.
        return m_data[m_at++] % range;
    }
    bool Flag() { return Take(2) == 1; }
    // The list must not be empty. An entry that appears several times in a list is chosen more
    // often.
    template <class T> const T& Pick(const std::vector<T>& from) { return from[size_t(Take(int(from.size())))]; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

QByteArray DigitsFrom(Bytes& bytes, int count)
{
    QByteArray digits;
    for (int i = 0; i < count; ++i)
        digits += char('0' + bytes.Take(10));
    return digits;
}

Value TextFrom(Bytes& bytes)
{
    // Dates, stamps and long texts have one case of seven each; the other four give a short mixed
    // text.
    switch (bytes.Take(7)) {
    case 0: {
        // Days end at 28, so each month has them.
        const int day = 1 + bytes.Take(28);
        const int month = 1 + bytes.Take(12);
        return Value::Date(QDate(2026, month, day), bytes.Flag());
    }
    case 1: {
        // A date and time, with an offset or without.
        const QDate date(2026, 1 + bytes.Take(12), 1 + bytes.Take(28));
        const QTime time(bytes.Take(24), bytes.Take(60), bytes.Take(60));
        static const std::vector<std::optional<int>> offsets { std::nullopt, 60, -300, 0, 330 };
        const bool t = bytes.Flag();
        return Value::Stamp(date, time, t, bytes.Pick(offsets));
    }
    case 2: {
        // A text longer than a short text column holds.
        QString text;
        // With 30 to 69 words of at least five characters and the blanks between them, the text
        // has 179 characters or more.
        const int words = 30 + bytes.Take(40);
        for (int i = 0; i < words; ++i)
            text += (i ? QStringLiteral(" ") : QString()) + QStringLiteral("Wort%1").arg(bytes.Take(100));
        return Value::Text(text);
    }
    default: {
        static const QString letters = QStringLiteral("abcXYZ\u00fc\u00c4");
        // Apart from digits and separators these are characters with a meaning in the files or in
        // the printer's language, such as quotes, delimiters, '<', '&', '^' and '~'.
        static const QString others = QStringLiteral("0123456789 .,;-'\"^~_<>&\u00a0\u202f%");
        // The first character is a letter, so ReadRun finds no number at the start whatever
        // follows.
        QString text(letters[bytes.Take(int(letters.size()))]);
        const int length = bytes.Take(12);
        for (int i = 0; i < length; ++i)
            text += bytes.Flag() ? letters[bytes.Take(int(letters.size()))] : others[bytes.Take(int(others.size()))];
        // A dBASE field is filled up with blanks, so blanks at the end of a value could not be
        // told from the filling. The letter at the front ends the loop.
        while (text.endsWith(u' ') || text.endsWith(QChar(kNoBreakSpace)) || text.endsWith(QChar(kNarrowNoBreakSpace)))
            text.chop(1);
        return Value::Text(text);
    }
    }
}

// The digits of a GS1 field: an SSCC, a GTIN or a date, its check digit
// right or wrong, its date one that exists or not, or one digit too many.
Value Gs1From(Bytes& bytes)
{
    QString digits;
    switch (bytes.Take(4)) {
    case 0:
    case 1: {
        const int length = bytes.Flag() ? 18 : 14;
        digits = QString::fromLatin1(DigitsFrom(bytes, length - 1));
        int check = Gs1CheckDigit(digits);
        // In one case of three the digit is made wrong: adding 1 to 9 and taking the remainder by
        // ten cannot give the same digit again.
        if (bytes.Take(3) == 0)
            check = (check + 1 + bytes.Take(9)) % 10;
        digits += QChar(u'0' + check);
        break;
    }
    case 2: {
        // Days that exist and days that do not: month 13, a 31st of February, a day 00 and a 29th
        // of February in and outside a leap year.
        static const std::vector<QString> days { QStringLiteral("261231"), QStringLiteral("261332"), QStringLiteral("260231"),
            QStringLiteral("260200"), QStringLiteral("250229"), QStringLiteral("280229"), QStringLiteral("260715") };
        digits = bytes.Pick(days);
        break;
    }
    default:
        // A GTIN followed by more digits than it holds.
        digits = QString::fromLatin1(DigitsFrom(bytes, 20));
        break;
    }
    NumberParts parts;
    // With neither sign, unit nor group the digits are written as they are, leading zeros
    // included.
    parts.whole = digits.toLatin1();
    return Value::Number(parts);
}

Value NumberFrom(Bytes& bytes, QChar decimal)
{
    NumberParts parts;
    // An index into four characters, two of which are zero and mean no sign; half the numbers have
    // one.
    parts.sign = "\0\0-+"[bytes.Take(4)];
    // Codes of 18 and 20 digits, codes with leading zeros, amounts, counts.
    static const std::vector<int> lengths { 0, 1, 1, 2, 2, 3, 4, 4, 5, 6, 7, 9, 12, 15, 16, 18, 20 };
    const int length = bytes.Pick(lengths);
    parts.whole = DigitsFrom(bytes, length);
    // A leading zero of a longer number is replaced in two cases of three, so codes with leading
    // zeros still occur but do not dominate.
    if (!parts.whole.isEmpty() && parts.whole.front() == '0' && parts.whole.size() > 1 && bytes.Take(3) != 0)
        parts.whole[0] = char('1' + bytes.Take(9));
    static const std::vector<int> decimalCounts { 0, 0, 1, 2, 2, 3, 3, 4, 6, 7 };
    const int decimals = bytes.Pick(decimalCounts);
    // A number without a whole part gets at least one decimal, so it has a digit at all.
    parts.decimals = DigitsFrom(bytes, parts.whole.isEmpty() && decimals == 0 ? 1 : decimals);
    parts.decimal = decimal;
    // Three of nine entries mean no grouping, and the other decimal separator appears twice, since
    // it is the mark that makes a number readable in two ways.
    const std::vector<QChar> groups { QChar(), QChar(), QChar(), Other(decimal), Other(decimal), QChar(u' '),
        QChar(kNoBreakSpace), QChar(kNarrowNoBreakSpace), QChar(u'\'') };
    parts.group = bytes.Pick(groups);
    if (bytes.Take(6) == 0) {
        parts.exponent = true;
        parts.exponentLetter = bytes.Flag() ? 'e' : 'E';
        parts.exponentSign = "\0+-"[bytes.Take(3)];
        parts.exponentValue = bytes.Take(25);
    }
    // Most units hold no digit, but " m2" and " x 2" do, and AfterWord puts those in another
    // class.
    static const std::vector<QString> units { QString(), QString(), QString(), QString(), QStringLiteral(" EUR"),
        QStringLiteral(" kg"), QStringLiteral("EUR"), QStringLiteral(" %"), QStringLiteral(" m2"), QStringLiteral(" x 2") };
    parts.unit = bytes.Pick(units);
    Value value = Value::Number(parts);
    value.cellDouble = bytes.Take(4) == 0;
    return value;
}

// A double as a program computes it: six decimals, a tiny one, one of
// seven significant digits, written as the file's numbers are.
Value RealFrom(Bytes& bytes, QChar decimal)
{
    NumberParts parts;
    parts.decimal = decimal;
    parts.sign = bytes.Take(4) == 0 ? '-' : 0;
    switch (bytes.Take(3)) {
    case 0:
        // The single byte behind this choice keeps the whole part at 255 or below.
        parts.whole = QByteArray::number(bytes.Take(1000));
        parts.decimals = DigitsFrom(bytes, 6);
        break;
    case 1:
        parts.whole = QByteArray::number(1 + bytes.Take(9));
        parts.decimals = DigitsFrom(bytes, 1 + bytes.Take(3));
        parts.exponent = true;
        parts.exponentLetter = 'e';
        parts.exponentSign = '-';
        // Exponents run from -5 to -19.
        parts.exponentValue = 5 + bytes.Take(15);
        break;
    default:
        parts.whole = "0";
        parts.decimals = DigitsFrom(bytes, 7);
        break;
    }
    Value value = Value::Number(parts);
    // Set here so that SourceFromBytes, which chooses a way of storing only where none is given,
    // leaves it a real.
    value.store = Value::kStoreReal;
    return value;
}
} // namespace

// The bytes are used up in the order of these statements, so inserting or moving a choice gives
// every stored input another meaning.
Source SourceFromBytes(const uint8_t* data, size_t size, int* setupIndex, bool* single)
{
    Bytes bytes(data, size);
    Source source;
    source.kind = Kind(bytes.Take(4));
    // The range spans both lists of set-ups, the same numbering SetupAt resolves.
    const int designer = int(DesignerSetups().size());
    *setupIndex = bytes.Take(designer + int(PrintSetups().size()));
    *single = bytes.Flag();
    source.decimal = bytes.Flag() ? QChar(u',') : QChar(u'.');
    // Three of four sources have a header line.
    source.header = bytes.Take(4) != 0;
    source.delimiter = std::vector<char> { ';', ',', '\t' }[size_t(bytes.Take(3))];
    static const std::vector<QString> types { QString(), QString(), QString(), QStringLiteral("Text"), QStringLiteral("Memo"),
        QStringLiteral("LongChar"), QStringLiteral("Long"), QStringLiteral("Integer"), QStringLiteral("Short"),
        QStringLiteral("Byte"), QStringLiteral("Double"), QStringLiteral("Single"), QStringLiteral("Currency"),
        QStringLiteral("Decimal"), QStringLiteral("Date"), QStringLiteral("DateTime"), QStringLiteral("Bit"),
        QStringLiteral("Float"), QStringLiteral("Char") };
    source.columnType = bytes.Pick(types);
    source.declareDecimal = bytes.Take(3) == 0;
    // Copies are taken from the first field, so the value has to stand there for that set-up.
    source.copiesFirst = SetupAt(*setupIndex).copies;
    // Without a header, or with the copies first, no byte is used for this choice.
    source.gainedColumn = source.header && !source.copiesFirst && bytes.Take(6) == 0;
    static const std::vector<QChar> evidence { QChar(), QChar(u','), QChar(u'.') };
    source.evidence = bytes.Pick(evidence);
    source.ansiSchema = bytes.Take(4) == 0;
    source.numberCells = bytes.Take(4) != 0;
    // German files come in C and M fields as often as in any other kind.
    source.dbaseType = "CCMNF"[bytes.Take(5)];
    static const std::vector<QString> sqlTypes { QStringLiteral("TEXT"), QStringLiteral("TEXT"), QStringLiteral("INTEGER"),
        QStringLiteral("REAL"), QStringLiteral("NUMERIC"), QString(), QStringLiteral("VARCHAR(40)"), QStringLiteral("DATE") };
    source.sqlType = bytes.Pick(sqlTypes);
    // One to eight records, well within the two digits of RowName.
    const int count = 1 + bytes.Take(8);
    for (int i = 0; i < count; ++i) {
        // Of fourteen cases one is empty, two are texts, one is a GS1 field, one a real and the
        // other nine are numbers.
        const int kind = bytes.Take(14);
        Value value = kind == 0 ? Value::Empty()
            : kind <= 2         ? TextFrom(bytes)
            : kind == 3         ? Gs1From(bytes)
            : kind == 4         ? RealFrom(bytes, source.decimal)
                                : NumberFrom(bytes, source.decimal);
        // The byte is used only for values that do not fix their way of storing themselves.
        if (value.store == Value::kStoreAuto)
            value.store = Value::Store(bytes.Take(4));
        source.values.push_back(value);
    }
    // A sheet without a header whose value column holds no cell at all has
    // no such column: its fields are named by the columns it has.
    if (source.kind == Kind::kWorkbook && !source.header
        && std::all_of(source.values.begin(), source.values.end(), [](const Value& v) { return v.kind == Value::kEmpty; }))
        source.header = true;
    return source;
}
} // namespace valuedoors

// Stepping the value of an incrementing number: single steps character by
// character, and many steps at once through the value's digits.
#include "variables/IncNumber.h"

#include <vector>

namespace {

// Below this many single steps they are taken one by one.
constexpr qint64 kSingleSteps = 16;

// A custom sequence counts each character at its first place in it.
QString CountedSequence(const QString& sequence)
{
    QString counted;
    for (QChar c : sequence)
        if (!counted.contains(c))
            counted += c;
    return counted;
}

bool InRange(char16_t c, char a, char b) { return c >= char16_t(a) && c <= char16_t(b); }

// The characters of a set as digits of a number in the set's base. Letters of
// the hexadecimal and letters-and-digits sets keep their small case only
// until the place they stand in leaves the letters; in the letters set each
// place keeps its case for ever.
struct Counting {
    int set;
    QString sequence;
    int base;

    Counting(int charSet, const QString& custom) : set(charSet)
    {
        static const int kBases[] = {10, 16, 26, 36};
        if (set == CIncNumber::kCustom)
            sequence = CountedSequence(custom);
        base = set >= 0 && set < 4 ? kBases[set] : set == CIncNumber::kCustom ? int(sequence.size()) : 0;
    }

    // The digit of the character, or -1 when the set does not count it.
    int DigitOf(QChar ch, bool& lower) const
    {
        const char16_t c = ch.unicode();
        lower = false;
        switch (set) {
        case CIncNumber::kDecimal:
            return InRange(c, '0', '9') ? c - '0' : -1;
        case CIncNumber::kHexadecimal:
        case CIncNumber::kLettersAndDigits: {
            const char last = set == CIncNumber::kHexadecimal ? 'F' : 'Z';
            if (InRange(c, '0', '9'))
                return c - '0';
            if (InRange(c, 'A', last))
                return c - 'A' + 10;
            lower = InRange(c, 'a', char(last + 32));
            return lower ? c - 'a' + 10 : -1;
        }
        case CIncNumber::kLetters:
            if (InRange(c, 'A', 'Z'))
                return c - 'A';
            lower = InRange(c, 'a', 'z');
            return lower ? c - 'a' : -1;
        case CIncNumber::kCustom:
            return int(sequence.indexOf(ch));
        }
        return -1;
    }

    QChar CharOf(int digit, bool lower) const
    {
        switch (set) {
        case CIncNumber::kDecimal:
            return QChar(u'0' + digit);
        case CIncNumber::kHexadecimal:
        case CIncNumber::kLettersAndDigits:
            return digit < 10 ? QChar(u'0' + digit) : QChar((lower ? u'a' : u'A') + digit - 10);
        case CIncNumber::kLetters:
            return QChar((lower ? u'a' : u'A') + digit);
        default:
            return sequence[digit];
        }
    }
};

// Which characters of a value can change under steps in one direction, and
// how. Only the characters after the last one that the set does not count
// change. They count modulo their number of places when a carry or borrow
// cannot leave them: after an uncounted character, in the letters and custom
// sets (whose first character wraps), and downward behind a first "0" (which
// never steps down). Otherwise a value of sets 0, 1 and 3 is a plain number:
// upward it grows, downward it loses its leading character at "0" and stops
// at "0".
struct Layout {
    enum Mode { kFixed, kModular, kGrow, kShrink };
    Mode mode = kFixed;
    int start = 0;
    std::vector<int> digits; // of the characters from start, least significant first
    std::vector<char> lower;
};

Layout LayoutOf(const Counting& counting, const QString& value, bool up)
{
    Layout layout;
    const int length = int(value.size());
    std::vector<int> digits(size_t(length), 0);
    std::vector<char> lower(size_t(length), 0);
    int uncounted = -1;
    for (int i = 0; i < length; ++i) {
        bool low = false;
        digits[size_t(i)] = counting.DigitOf(value[i], low);
        lower[size_t(i)] = low;
        if (digits[size_t(i)] < 0)
            uncounted = i;
    }
    if (length == 0 || uncounted == length - 1)
        return layout;
    if (counting.set == CIncNumber::kLetters || counting.set == CIncNumber::kCustom || uncounted >= 0) {
        layout.mode = Layout::kModular;
        layout.start = uncounted + 1;
    } else if (up) {
        layout.mode = Layout::kGrow;
    } else if (digits[0] == 0) {
        if (length == 1)
            return layout;
        layout.mode = Layout::kModular;
        layout.start = 1;
    } else {
        layout.mode = Layout::kShrink;
    }
    for (int i = length - 1; i >= layout.start; --i) {
        layout.digits.push_back(digits[size_t(i)]);
        layout.lower.push_back(lower[size_t(i)]);
    }
    return layout;
}

// Adds n; moved[e] tells whether a carry left place e. Answers the carry out of the top.
quint64 Add(std::vector<int>& d, quint64 n, int base, std::vector<char>& moved)
{
    quint64 carry = n;
    for (size_t e = 0; e < d.size(); ++e) {
        const quint64 sum = quint64(d[e]) + carry;
        d[e] = int(sum % quint64(base));
        carry = sum / quint64(base);
        moved[e] = carry != 0;
    }
    return carry;
}

// Subtracts n; moved[e] tells whether a borrow left place e. Answers the borrow out of the top.
quint64 Subtract(std::vector<int>& d, quint64 n, int base, std::vector<char>& moved)
{
    quint64 borrow = n;
    for (size_t e = 0; e < d.size(); ++e) {
        if (borrow <= quint64(d[e])) {
            d[e] -= int(borrow);
            borrow = 0;
        } else {
            const quint64 deficit = borrow - quint64(d[e]);
            borrow = (deficit + quint64(base) - 1) / quint64(base);
            d[e] = int(borrow * quint64(base) - deficit);
        }
        moved[e] = borrow != 0;
    }
    return borrow;
}

// a - b for numbers of any widths (least significant first); false when a < b.
bool Difference(std::vector<int> a, const std::vector<int>& b, int base, std::vector<int>& out)
{
    if (a.size() < b.size())
        a.resize(b.size(), 0);
    int borrow = 0;
    for (size_t e = 0; e < a.size(); ++e) {
        int digit = a[e] - borrow - (e < b.size() ? b[e] : 0);
        borrow = digit < 0 ? 1 : 0;
        a[e] = digit + borrow * base;
    }
    if (borrow)
        return false;
    out = std::move(a);
    return true;
}

// a - b modulo base to the power of their common width.
std::vector<int> DifferenceModulo(std::vector<int> a, const std::vector<int>& b, int base)
{
    int borrow = 0;
    for (size_t e = 0; e < a.size(); ++e) {
        const int digit = a[e] - borrow - b[e];
        borrow = digit < 0 ? 1 : 0;
        a[e] = digit + borrow * base;
    }
    return a;
}

// The number, or cap + 1 when it is larger than cap.
quint64 Capped(const std::vector<int>& d, int base, quint64 cap)
{
    quint64 value = 0;
    for (size_t e = d.size(); e-- > 0;) {
        if (value > (cap + 1) / quint64(base))
            return cap + 1;
        value = value * quint64(base) + quint64(d[e]);
        if (value > cap)
            return cap + 1;
    }
    return value;
}

// The limit's digits under the value's layout; false when the limit cannot
// be a value of that layout.
bool LimitDigits(const Counting& counting, const QString& value, const Layout& layout, const QString& limit,
                 std::vector<int>& digits)
{
    if (layout.mode == Layout::kModular
        && (limit.size() != value.size() || limit.left(layout.start) != value.left(layout.start)))
        return false;
    if (limit.isEmpty())
        return false;
    digits.clear();
    for (qsizetype i = limit.size() - 1; i >= layout.start; --i) {
        bool lower = false;
        const int digit = counting.DigitOf(limit[i], lower);
        if (digit < 0)
            return false;
        digits.push_back(digit);
    }
    return true;
}

} // namespace

CIncNumber::StepResult CIncNumber::StepUpChar(QChar& ch, bool first) const
{
    const char16_t c = ch.unicode();
    switch (m_charSet) {
    case kDecimal:
        if (c == u'9') {
            ch = u'0';
            return kStepCarry;
        }
        if (InRange(c, '0', '8'))
            ch = QChar(c + 1);
        return kStepDone;
    case kHexadecimal:
        if (c == u'F' || c == u'f') {
            ch = u'0';
            return kStepCarry;
        }
        if (c == u'9')
            ch = u'A';
        else if (InRange(c, '0', '8') || InRange(c, 'A', 'E') || InRange(c, 'a', 'e'))
            ch = QChar(c + 1);
        return kStepDone;
    case kLetters:
        if (c == u'Z' || c == u'z') {
            ch = c == u'Z' ? u'A' : u'a';
            return first ? kStepDone : kStepCarry;
        }
        if (InRange(c, 'A', 'Y') || InRange(c, 'a', 'y'))
            ch = QChar(c + 1);
        return kStepDone;
    case kLettersAndDigits:
        if (c == u'Z' || c == u'z') {
            ch = u'0';
            return kStepCarry;
        }
        if (c == u'9')
            ch = u'A';
        else if (InRange(c, '0', '8') || InRange(c, 'A', 'Y') || InRange(c, 'a', 'y'))
            ch = QChar(c + 1);
        return kStepDone;
    case kCustom: {
        const QString sequence = CountedSequence(m_customSequence);
        if (sequence.isEmpty())
            return kStepDone;
        if (ch == sequence.back()) {
            ch = sequence.front();
            return first ? kStepDone : kStepCarry;
        }
        const qsizetype i = sequence.indexOf(ch);
        if (i >= 0)
            ch = sequence[i + 1];
        return kStepDone;
    }
    }
    return kStepDone;
}

CIncNumber::StepResult CIncNumber::StepDownChar(QChar& ch, bool first) const
{
    const char16_t c = ch.unicode();
    // A digit 1 to 9 steps down; a first character that becomes "0" goes.
    auto digitDown = [&] {
        ch = QChar(c - 1);
        return first && ch == u'0' ? kStepDrop : kStepDone;
    };
    switch (m_charSet) {
    case kDecimal:
    case kHexadecimal:
    case kLettersAndDigits:
        if (c == u'0') {
            if (first)
                return kStepDone;
            ch = m_charSet == kDecimal ? u'9' : m_charSet == kHexadecimal ? u'F' : u'Z';
            return kStepCarry;
        }
        if (InRange(c, '1', '9'))
            return digitDown();
        if (m_charSet == kDecimal)
            return kStepDone;
        if (c == u'A' || c == u'a') {
            ch = u'9';
            return kStepDone;
        }
        if (m_charSet == kHexadecimal ? InRange(c, 'B', 'F') || InRange(c, 'b', 'f')
                                      : InRange(c, 'B', 'Z') || InRange(c, 'b', 'z'))
            ch = QChar(c - 1);
        return kStepDone;
    case kLetters:
        if (c == u'A' || c == u'a') {
            ch = c == u'A' ? u'Z' : u'z';
            return first ? kStepDone : kStepCarry;
        }
        if (InRange(c, 'B', 'Z') || InRange(c, 'b', 'z'))
            ch = QChar(c - 1);
        return kStepDone;
    case kCustom: {
        const QString sequence = CountedSequence(m_customSequence);
        if (sequence.isEmpty())
            return kStepDone;
        if (ch == sequence.front()) {
            ch = sequence.back();
            return first ? kStepDone : kStepCarry;
        }
        const qsizetype i = sequence.indexOf(ch);
        if (i > 0)
            ch = sequence[i - 1];
        return kStepDone;
    }
    }
    return kStepDone;
}

QString CIncNumber::StepSingle(const QString& value, bool up) const
{
    QString v = value;
    for (qsizetype i = v.size() - 1; i >= 0; --i) {
        QChar ch = v[i];
        const StepResult result = up ? StepUpChar(ch, i == 0) : StepDownChar(ch, i == 0);
        v[i] = ch;
        if (result == kStepCarry) {
            // Only an upward step of sets 0, 1 and 3 carries out of the first
            // character: the value grows by a "1" in front.
            if (i == 0)
                v.prepend(QLatin1Char('1'));
            continue;
        }
        if (result == kStepDrop && v.size() >= 2)
            v.remove(0, 1);
        break;
    }
    return v;
}

QString CIncNumber::FastStep(const QString& value, quint64 count, bool up) const
{
    const Counting counting(m_charSet, m_customSequence);
    const Layout layout = LayoutOf(counting, value, up);
    if (layout.mode == Layout::kFixed || count == 0)
        return value;
    std::vector<int> d = layout.digits;
    std::vector<char> moved(d.size(), 0);
    quint64 out = up ? Add(d, count, counting.base, moved) : Subtract(d, count, counting.base, moved);
    if (layout.mode == Layout::kGrow) {
        while (out != 0) {
            d.push_back(int(out % quint64(counting.base)));
            out /= quint64(counting.base);
        }
    } else if (layout.mode == Layout::kShrink) {
        if (out != 0)
            return QString(counting.CharOf(0, false));
        while (d.size() > 1 && d.back() == 0)
            d.pop_back();
    }
    QString result = value.left(layout.start);
    for (size_t e = d.size(); e-- > 0;) {
        bool lower = false;
        if (e < layout.lower.size() && layout.lower[e])
            lower = counting.set == kLetters || (!moved[e] && d[e] >= 10);
        result += counting.CharOf(d[e], lower);
    }
    return result;
}

quint64 CIncNumber::StepsToLimit(const QString& value, quint64 count, bool up) const
{
    const Counting counting(m_charSet, m_customSequence);
    const Layout layout = LayoutOf(counting, value, up);
    if (layout.mode == Layout::kFixed)
        return value == m_limitValue ? 1 : 0;
    std::vector<int> limit;
    if (!LimitDigits(counting, value, layout, m_limitValue, limit))
        return 0;
    // Along the way the number changes by one with each step, so only the
    // count that makes it the limit's number can give the limit; the text is
    // then compared whole (letter case, leading zeros).
    auto reaches = [&](quint64 t) { return t >= 1 && t <= count && FastStep(value, t, up) == m_limitValue; };
    if (layout.mode != Layout::kModular) {
        std::vector<int> diff;
        if (!(up ? Difference(limit, layout.digits, counting.base, diff)
                 : Difference(layout.digits, limit, counting.base, diff)))
            return 0;
        const quint64 t = Capped(diff, counting.base, count);
        return reaches(t) ? t : 0;
    }
    // Modulo the places' range the value meets the limit's number every full
    // round; after the first round every place has wrapped, so its letters are
    // capitals and later rounds repeat the second.
    const std::vector<int> diff = up ? DifferenceModulo(limit, layout.digits, counting.base)
                                     : DifferenceModulo(layout.digits, limit, counting.base);
    quint64 round = 1;
    for (size_t e = 0; e < limit.size() && round <= count; ++e)
        round *= quint64(counting.base);
    const bool zero = std::all_of(diff.begin(), diff.end(), [](int d) { return d == 0; });
    const quint64 first = zero ? round : Capped(diff, counting.base, count);
    if (reaches(first))
        return first;
    if (first <= count && round <= count && reaches(first + round))
        return first + round;
    return 0;
}

QString CIncNumber::StepValue(const QString& value, qint64 count, bool up) const
{
    if (count <= 0 || value.isEmpty())
        return value;
    if (count < kSingleSteps) {
        QString v = value;
        for (qint64 i = 0; i < count; ++i) {
            v = StepSingle(v, up);
            if (m_limitMode != kNoLimit && v == m_limitValue)
                break;
        }
        return v;
    }
    if (m_limitMode != kNoLimit && StepsToLimit(value, quint64(count), up) != 0)
        return m_limitValue;
    return FastStep(value, quint64(count), up);
}

QString CIncNumber::NextValue(const QString& value) const
{
    if (value.isEmpty())
        return value;
    if (m_limitMode != kNoLimit && value == m_limitValue)
        return m_limitMode == kRestartAfterLimit ? m_startValue : value;
    const qint64 step = m_step;
    return StepValue(value, step < 0 ? -step : step, step > 0);
}

int CIncNumber::CompareValues(const QString& a, const QString& b) const
{
    const Counting counting(m_charSet, m_customSequence);
    const Layout la = LayoutOf(counting, a, true);
    const Layout lb = LayoutOf(counting, b, true);
    if (la.mode == Layout::kFixed || la.mode != lb.mode || la.start != lb.start || a.left(la.start) != b.left(lb.start))
        return 2;
    std::vector<int> da = la.digits, db = lb.digits;
    if (la.mode == Layout::kModular && da.size() != db.size())
        return 2;
    while (da.size() > 1 && da.back() == 0)
        da.pop_back();
    while (db.size() > 1 && db.back() == 0)
        db.pop_back();
    if (da.size() != db.size())
        return da.size() < db.size() ? -1 : 1;
    for (size_t e = da.size(); e-- > 0;)
        if (da[e] != db[e])
            return da[e] < db[e] ? -1 : 1;
    return 0;
}

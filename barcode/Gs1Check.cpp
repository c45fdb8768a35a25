#include "barcode/Gs1Check.h"

#include "barcode/Gs1AiTable.h"
#include "model/Helpers.h"

#include <QDate>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace
{
enum class Content { kAny, kCheckDigit, kDate, kDateDayZero, kLongDate };

// One component of a format: "N13,csum", "[X..17]".
struct Component {
    char set = 'N';
    int fewest = 0;
    int most = 0;
    bool optional = false;
    Content content = Content::kAny;
};

std::vector<Component> Components(const char* format)
{
    std::vector<Component> components;
    for (const QString& word : QString::fromLatin1(format).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(QLatin1Char(','));
        QString type = parts.front();
        Component c;
        if (type.startsWith(QLatin1Char('['))) {
            c.optional = true;
            type = type.mid(1).chopped(1);
        }
        c.set = char(type.at(0).unicode());
        const QString length = type.mid(1);
        if (length.startsWith(QLatin1String(".."))) {
            c.fewest = 1;
            c.most = length.mid(2).toInt();
        } else {
            c.fewest = c.most = length.toInt();
        }
        const QString content = parts.size() > 1 ? parts[1] : QString();
        if (content == QLatin1String("csum"))
            c.content = Content::kCheckDigit;
        else if (content == QLatin1String("yymmdd"))
            c.content = Content::kDate;
        else if (content == QLatin1String("yymmd0"))
            c.content = Content::kDateDayZero;
        else if (content == QLatin1String("yyyymmdd"))
            c.content = Content::kLongDate;
        components.push_back(c);
    }
    return components;
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// GS1's AI encodable character sets: 82 (the invariant marks of ISO 646
// with letters and digits), 39 (capitals, digits, "#", "-", "/") and 64
// (base64 safe for files and URIs, "=" only to pad its end).
bool InSet(char set, QChar c, bool atPadding)
{
    const char16_t u = c.unicode();
    const bool letterOrDigit = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || IsDigit(c);
    switch (set) {
    case 'N':
        return IsDigit(c);
    case 'X':
        return letterOrDigit || QStringView(u"!\"%&'()*+,-./:;<=>?_").contains(c);
    case 'Y':
        return (u >= u'A' && u <= u'Z') || IsDigit(c) || u == u'#' || u == u'-' || u == u'/';
    case 'Z':
        return letterOrDigit || u == u'-' || u == u'_' || (atPadding && u == u'=');
    default:
        return false;
    }
}

bool AllInSet(char set, QStringView part)
{
    // Padding is at most two "=" at the end.
    qsizetype padding = 0;
    while (set == 'Z' && padding < 2 && padding < part.size() && part[part.size() - 1 - padding] == u'=')
        ++padding;
    for (qsizetype i = 0; i < part.size(); ++i)
        if (!InSet(set, part[i], i >= part.size() - padding))
            return false;
    return true;
}

// The GS1 check digit of the digits: weights 3 and 1 from the right.
QChar CheckDigitOf(QStringView digits)
{
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i)
        sum += (digits[digits.size() - 1 - i].unicode() - u'0') * (i % 2 == 0 ? 3 : 1);
    return QChar(u'0' + (10 - sum % 10) % 10);
}

// A two-digit year lies within 49 years before and 50 after this year, as
// GS1 sets the century of a date YYMMDD.
int YearOf(int yy)
{
    const int now = QDate::currentDate().year();
    int year = now - now % 100 + yy;
    if (year - now > 50)
        year -= 100;
    else if (now - year > 49)
        year += 100;
    return year;
}

bool DateExists(QStringView digits, Content content)
{
    const bool longYear = content == Content::kLongDate;
    const int year = longYear ? digits.left(4).toInt() : YearOf(digits.left(2).toInt());
    const QStringView rest = digits.mid(longYear ? 4 : 2);
    const int month = rest.left(2).toInt();
    const int day = rest.mid(2, 2).toInt();
    // DD 00 stands for the month as a whole where GS1 allows it.
    if (day == 0 && content == Content::kDateDayZero)
        return month >= 1 && month <= 12;
    return QDate::isValid(year, month, day);
}

// How the field falls into the components: each its part, or false when the
// field is too short or too long for them.
bool Parts(const std::vector<Component>& components, QStringView field, std::vector<QStringView>* parts)
{
    qsizetype at = 0;
    for (const Component& c : components) {
        if (c.optional && at == field.size())
            break;
        const qsizetype left = field.size() - at;
        const qsizetype take = c.fewest == c.most ? c.fewest : std::min<qsizetype>(left, c.most);
        if (left < take || take < c.fewest)
            return false;
        parts->push_back(field.mid(at, take));
        at += take;
    }
    return at == field.size();
}

QString SetWords(char set, int n)
{
    switch (set) {
    case 'N':
        return n == 1 ? QStringLiteral("digit") : QStringLiteral("digits");
    case 'Y':
        return QStringLiteral("characters of capitals, digits, # - /");
    case 'Z':
        return QStringLiteral("characters of letters, digits, - _");
    default:
        return n == 1 ? QStringLiteral("character") : QStringLiteral("characters");
    }
}

QString DateForm(Content content)
{
    switch (content) {
    case Content::kDate:
        return QStringLiteral("YYMMDD");
    case Content::kDateDayZero:
        return QStringLiteral("YYMMDD (DD 00 for a whole month)");
    case Content::kLongDate:
        return QStringLiteral("YYYYMMDD");
    default:
        return QString();
    }
}
} // namespace

QString Gs1FormText(const tagGS1AI& row)
{
    QStringList pieces;
    bool set82 = false;
    for (const Component& c : Components(row.format)) {
        const QString set = SetWords(c.set, c.most);
        QString words = c.fewest == c.most ? QStringLiteral("%1 %2").arg(c.most).arg(set)
                                           : QStringLiteral("%1 to %2 %3").arg(c.fewest).arg(c.most).arg(set);
        set82 = set82 || c.set == 'X';
        if (c.optional)
            words = QStringLiteral("optionally ") + words;
        if (c.content == Content::kCheckDigit)
            words += QStringLiteral(", the last the check digit");
        else if (c.content != Content::kAny)
            words += QStringLiteral(", a date ") + DateForm(c.content);
        pieces << words;
    }
    QString text = pieces.join(QStringLiteral(", then "));
    if (set82)
        text += QStringLiteral(" (of GS1's set of 82: letters, digits and !\"%&'()*+,-./:;<=>?_)");
    return text;
}

int Gs1FieldLength(const tagGS1AI& row)
{
    int length = 0;
    for (const Component& c : Components(row.format))
        length += c.most;
    return length;
}

QString Gs1FaultText(const Gs1Fault& fault)
{
    // A field taken at its AI's length may run over the FNC1 that ended the
    // value given: the value is what the operator knows.
    QString field = fault.field;
    const qsizetype control = std::find_if(field.cbegin(), field.cend(), [](QChar c) { return c < u' '; }) - field.cbegin();
    field.truncate(control);
    if (field.size() > 60)
        field = field.left(60) + QStringLiteral("...");
    const tagGS1AI* row = FindGs1Ai(fault.ai);
    switch (fault.kind) {
    case Gs1Fault::kNone:
        break;
    case Gs1Fault::kNoAi:
        return FormatResString(65423, { fault.ai, field });
    case Gs1Fault::kForm:
        return FormatResString(65424, { fault.ai, row ? Gs1FormText(*row) : QString(), field });
    case Gs1Fault::kDate:
        return FormatResString(65425, { fault.ai, row ? Gs1DateForm(*row) : QString(), field, fault.date });
    case Gs1Fault::kCheckDigit:
        return FormatResString(65426, { fault.ai, field, QString(fault.given), QString(fault.expected) });
    }
    return QString();
}

QString Gs1DateForm(const tagGS1AI& row)
{
    for (const Component& c : Components(row.format))
        if (c.content != Content::kAny && c.content != Content::kCheckDigit)
            return DateForm(c.content);
    return QString();
}

Gs1Fault CheckGs1Field(const QString& ai, const QString& field)
{
    Gs1Fault fault;
    fault.ai = ai;
    fault.field = field;
    const tagGS1AI* row = FindGs1Ai(ai);
    if (!row) {
        fault.kind = Gs1Fault::kNoAi;
        return fault;
    }
    const std::vector<Component> components = Components(row->format);
    std::vector<QStringView> parts;
    // The form as a whole first: a field of the wrong length has no check
    // digit or date at their places.
    bool fits = Parts(components, field, &parts);
    for (size_t i = 0; fits && i < parts.size(); ++i)
        fits = AllInSet(components[i].set, parts[i]);
    if (!fits) {
        fault.kind = Gs1Fault::kForm;
        return fault;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        const QStringView part = parts[i];
        switch (components[i].content) {
        case Content::kCheckDigit:
            fault.expected = CheckDigitOf(part.chopped(1));
            if (part.back() != fault.expected) {
                fault.kind = Gs1Fault::kCheckDigit;
                fault.given = part.back();
                return fault;
            }
            break;
        case Content::kDate:
        case Content::kDateDayZero:
        case Content::kLongDate:
            if (!DateExists(part, components[i].content)) {
                fault.kind = Gs1Fault::kDate;
                fault.date = part.toString();
                return fault;
            }
            break;
        case Content::kAny:
            break;
        }
    }
    return Gs1Fault();
}

Gs1Fault CheckGs1ElementString(const QString& elementString, bool parentheses)
{
    const QChar fnc1(0x1D);
    const qsizetype n = elementString.size();
    qsizetype at = 0;
    const auto noAi = [&](qsizetype from, const QString& ai) {
        Gs1Fault fault;
        fault.kind = Gs1Fault::kNoAi;
        fault.ai = ai;
        fault.field = elementString.mid(from);
        return fault;
    };
    while (at < n && elementString[at] == fnc1)
        ++at;
    if (at == n)
        return noAi(at, QString());
    const bool marked = parentheses && elementString[at] == u'(';
    while (at < n) {
        if (elementString[at] == fnc1) {
            ++at;
            continue;
        }
        QString ai;
        qsizetype fieldStart = 0;
        if (marked) {
            const qsizetype close = elementString.indexOf(u')', at);
            if (elementString[at] != u'(' || close < 0)
                return noAi(at, elementString.mid(at, 4));
            ai = elementString.mid(at + 1, close - at - 1);
            fieldStart = close + 1;
        } else {
            const int digits = Gs1AiDigits(QStringView(elementString).mid(at, 2));
            ai = elementString.mid(at, digits > 0 ? digits : 2);
            if (digits == 0 || ai.size() < digits || !FindGs1Ai(ai))
                return noAi(at, ai);
            fieldStart = at + digits;
        }
        const tagGS1AI* row = FindGs1Ai(ai);
        if (!row)
            return noAi(at, ai);
        // A field of predefined length ends there whatever follows it; any
        // other runs to the next FNC1 (or AI in parentheses).
        qsizetype end = fieldStart;
        if (row->predefinedLength && !marked) {
            end = std::min(n, fieldStart + Gs1FieldLength(*row));
        } else {
            while (end < n && elementString[end] != fnc1 && !(marked && elementString[end] == u'('))
                ++end;
        }
        if (const Gs1Fault fault = CheckGs1Field(ai, elementString.mid(fieldStart, end - fieldStart)))
            return fault;
        at = end;
    }
    return Gs1Fault();
}

// The data side of an element: its value from its own source, the data rules
// and the checks before each label.
#include "model/Element.h"

#include <set>

#include "database/DatabaseLink.h"
#include "model/AllergenList.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "platform/Ansi.h"
#include "platform/MessageBox.h"
#include "platform/NumberForms.h"
#include "printing/Printer.h"
#include "variables/VariableList.h"

namespace
{

// These four count as line structure, not content: PassesFilter lets them through under every
// filter, so a text of several lines keeps its lines.
bool IsLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\v') || c == QLatin1Char('\f') || c == QLatin1Char('\r');
}

// Apostrophe and hyphen are not delimiters, so TitleCase treats "jean-luc" as one word and gives
// "Jean-luc".
bool IsTitleDelimiter(QChar c)
{
    switch (c.unicode()) {
    case '\t':
    case '\n':
    case '\f':
    case '\r':
    case ' ':
    case ',':
    case '.':
    case 0xA0:
        return true;
    default:
        return false;
    }
}

// Brackets and the caret also end a word here, so "(milk)" is looked up as "milk" and the brackets
// stay outside the lookup.
bool IsAllergenDelimiter(QChar c)
{
    switch (c.unicode()) {
    case '\t':
    case '\n':
    case '\f':
    case '\r':
    case ' ':
    case '(':
    case ')':
    case ',':
    case '.':
    case '[':
    case ']':
    case '^':
    case 0xA0:
        return true;
    default:
        return false;
    }
}

// Characters a word may carry that the allergen key leaves out.
bool IsLeftOutOfKey(QChar c)
{
    switch (c.unicode()) {
    case '"':
    case '\'':
    case '(':
    case ')':
    case '-':
    case '[':
    case ']':
    case '`':
    case '{':
    case '}':
        return true;
    default:
        return false;
    }
}

// The longest key handed to MatchWord. MarkAllergens counts it after the left-out characters are
// gone, so a longer word may still qualify.
constexpr int kMaxAllergenKey = 249;

// A word wholly in capitals is left alone, any other gets one capital and small letters: "USA
// made" becomes "USA Made". A digit is not upper case, so "EAN13" counts as mixed and becomes
// "Ean13".
void TitleCase(QString& text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        if (IsTitleDelimiter(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        bool allUpper = true;
        while (end < text.size() && !IsTitleDelimiter(text[end])) {
            if (!text[end].isUpper())
                allUpper = false;
            ++end;
        }
        if (!allUpper) {
            text[i] = AnsiUpper(text[i]);
            for (qsizetype k = i + 1; k < end; ++k)
                text[k] = AnsiLower(text[k]);
        }
        i = end;
    }
}

// The pending capital survives spaces and digits until a letter takes it: in "1. mix" the full
// stop sets it, the space passes, and "Mix" results.
void SentenceCase(QString& text)
{
    text = AnsiLower(text);
    bool capitalNext = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (capitalNext && c.isLetter()) {
            text[i] = AnsiUpper(c);
            capitalNext = false;
        } else if (c == QLatin1Char('.') || c == QLatin1Char('\n')) {
            capitalNext = true;
        }
    }
}

// Ingredient text: allergen words in capitals, everything else in small letters.
void MarkAllergens(QString& text)
{
    text = AnsiLower(text);
    // The pair goes first so that one line end gives one space; the single characters left over
    // follow.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // One pass only halves a run, four spaces giving two, so it repeats until no double space is
    // left. Lookups then see words parted by single spaces.
    while (text.contains(QStringLiteral("  ")))
        text.replace(QStringLiteral("  "), QStringLiteral(" "));

    CAllergenList& list = g_AllergenList;
    if (!list.HasWordRules())
        return;
    // Masking must come before the word loop, which then works on the masked text. Each mask is
    // taken off at the end only if its call reported that it did something.
    const bool phrases = list.MaskPhrases(text);
    const bool exceptions = list.MaskExceptions(text);

    qsizetype i = 0;
    while (i < text.size()) {
        if (IsAllergenDelimiter(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !IsAllergenDelimiter(text[end]))
            ++end;
        // The key is the word in capitals without the left-out characters, and keyPos maps each
        // character of the word to its place in the key, or -1. For "soy-milk" the key is SOYMILK
        // and keyPos runs 0, 1, 2, -1, 3, 4, 5, 6.
        QString key;
        std::vector<int> keyPos(size_t(end - i), -1);
        for (qsizetype k = i; k < end; ++k) {
            if (IsLeftOutOfKey(text[k]))
                continue;
            keyPos[size_t(k - i)] = int(key.size());
            key += AnsiUpper(text[k]);
        }
        int start = 0;
        int length = 0;
        // A word too long for a key is no allergen.
        const int rule = key.isEmpty() || key.size() > kMaxAllergenKey ? -1 : list.MatchWord(key, start, length);
        // start and length count in the key, not in the text, hence the way back through keyPos. A
        // match with start 3 and length 4 in SOYMILK turns "soy-milk" into "soy-MILK".
        for (qsizetype k = i; k < end; ++k) {
            const int p = keyPos[size_t(k - i)];
            const bool marked = rule >= 0 && p >= 0 && p >= start && p < start + length;
            text[k] = marked ? AnsiUpper(text[k]) : AnsiLower(text[k]);
        }
        i = end;
    }
    if (phrases)
        list.UnmaskPhrases(text);
    if (exceptions)
        list.UnmaskExceptions(text);
}

// Filter 0 never gets here, as FilterData copies the value unfiltered. An unknown filter number
// drops everything but line breaks.
bool PassesFilter(int filter, QChar c, const QString& allowed)
{
    if (IsLineBreak(c))
        return true;
    switch (filter) {
    case 1:
        return c.isLetter() || c == QLatin1Char(' ');
    case 2:
        return c.isDigit();
    case 3:
        return c.isLetter() || c.isDigit() || c == QLatin1Char(' ');
    case 4:
        return allowed.contains(c);
    case 5:
        return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(',');
    default:
        return false;
    }
}

} // namespace

QString CElement::GetSourceValue(int flag) const
{
    switch (m_sourceKind) {
    case kSourceKeyboard:
        // A typed element can be filled from the current record, through the field that bears the
        // element's own name rather than m_sourceName. It needs mode 1, at least one record and a
        // flag of 0; otherwise the design value or nothing is the start value.
        if (g_DatabaseLink.m_mode == 1 && g_DatabaseLink.HasRecordset() && g_DatabaseLink.GetRecordCount() > 0 && flag == 0)
            return g_DatabaseLink.GetFieldText(m_name);
        return m_designValueAsDefault ? GetDesignValue() : QString();
    case kSourceDatabase:
        // An open recordset without records has no value to read: no error.
        if (g_DatabaseLink.HasRecordset() && g_DatabaseLink.GetRecordCount() == 0)
            return QString();
        return g_DatabaseLink.GetFieldText(m_sourceName);
    default:
        return QString();
    }
}

// The order of the rules matters: filter, transform, cut, pad, then prefix and suffix. The length
// therefore counts what the filter left and never the prefix or suffix. With length 5, rule 1,
// padding on side 1 with "0" and prefix "N", "42" becomes "00042" and then "N00042".
void CElement::FilterData(QString& value) const
{
    if (m_sourceKind == kSourceFixed)
        return;
    QString text;
    if (m_charFilter == 0) {
        text = value;
    } else {
        for (QChar c : value)
            if (PassesFilter(m_charFilter, c, m_allowedChars))
                text += c;
    }
    if (m_textTransform != 0)
        ApplyTextTransform(text);
    // Rules 1 and 2 set an upper limit, and side 1 drops characters from the left: "123456" at
    // length 4 gives "3456", any other non-zero side "1234". With side 0 the value stays too long
    // and PrepareLabel refuses it.
    if ((m_lengthRule == 1 || m_lengthRule == 2) && m_cutSide != 0 && m_length >= 0 && text.size() > m_length)
        text = m_cutSide == 1 ? text.right(m_length) : text.left(m_length);
    // Rules 1 and 3 set a lower limit. An empty value is padded as well, and so is no longer empty
    // when the prefix is considered.
    if ((m_lengthRule == 1 || m_lengthRule == 3) && m_padSide != 0 && m_length >= 0 && text.size() < m_length
        && !m_padChar.isNull()) {
        const QString pad(m_length - text.size(), m_padChar);
        text = m_padSide == 1 ? pad + text : text + pad;
    }
    value = text;
    // An empty value gets no prefix or suffix, so it still counts as empty in the check for
    // required values.
    if (!value.isEmpty())
        value = m_prefix + value + m_suffix;
}

void CElement::ApplyTextTransform(QString& text) const
{
    switch (m_textTransform) {
    case 1:
        text = AnsiUpper(text);
        break;
    case 2:
        text = AnsiLower(text);
        break;
    case 3:
        TitleCase(text);
        break;
    case 4:
        SentenceCase(text);
        break;
    case 5:
        MarkAllergens(text);
        break;
    default:
        break;
    }
}

// With prefix "N" and suffix "kg", "N12kg" gives "12". The prefix comes off first and the suffix
// is looked for in what remains, so the two never claim the same characters.
QString CElement::GetBareValue() const
{
    // Only what is really there is taken off: a value that never got the
    // prefix or suffix (a keyboard picture, an empty value) keeps its ends.
    QString value = GetValue();
    if (!m_prefix.isEmpty() && value.startsWith(m_prefix))
        value.remove(0, m_prefix.size());
    if (!m_suffix.isEmpty() && value.endsWith(m_suffix))
        value.chop(m_suffix.size());
    return value;
}

// Runs before a label is printed: false means that a message has been shown and the label must not
// go out. A refused database value is reported before the value itself is looked at, and at most
// one message appears.
bool CElement::PrepareLabel()
{
    if (m_sourceKind == kSourceFixed)
        return true;
    // A record whose field holds what the field's type cannot hold prints
    // nothing that uses it, rather than an empty or a wrong value.
    QString refused;
    QString type;
    if (m_sourceKind == kSourceDatabase && g_DatabaseLink.IsValueRefused(m_sourceName, &refused, &type)) {
        const QString shown = refused.size() > 60 ? refused.left(60) + QStringLiteral("...") : refused;
        ShowMessage({ 65340, FormatResString(65340, { m_sourceName, shown, type, NameForMessages() }), MB_OK | MB_ICONERROR, 65340 });
        return false;
    }
    // The limits are those of FilterData, which leave out prefix and suffix, so the bare value is
    // measured.
    const QString v = GetBareValue();
    int id = 0;
    // The first failing test decides the message. A value that is empty but not required can still
    // fail the lower limit, as 0 is less than any positive length.
    if (v.isEmpty() && m_required)
        id = 63102;
    else if ((m_lengthRule == 1 || m_lengthRule == 2) && m_length >= 0 && v.size() > m_length)
        id = 63103;
    else if ((m_lengthRule == 1 || m_lengthRule == 3) && m_length >= 0 && v.size() < m_length)
        id = 63104;
    if (id == 0)
        return true;
    // The arguments must fit the message: the one for a missing value takes the name only, the two
    // about length also the limit.
    QStringList args { NameForMessages() };
    if (id != 63102)
        args << QString::number(m_length);
    AppMessageBoxText(FormatResString(id, args), MB_OK);
    return false;
}

// Follows links from element to element until one with another kind of source settles the order.
// Fixed elements, broken links and unknown variables give 0.
int CElement::GetEntryOrder() const
{
    // Links between elements cannot form a cycle in a label the program made;
    // a file that holds one still ends here.
    std::set<const CElement*> seen;
    const CElement* element = this;
    while (element && seen.insert(element).second) {
        switch (element->m_sourceKind) {
        case kSourceFixed:
            return 0;
        case kSourceKeyboard:
        case kSourceDatabase:
            return element->m_entryOrder;
        case kSourceElement:
            element = g_ElementList.FindByName(element->m_sourceName);
            break;
        default: {
            // FindVariable has its own type numbers: the source kind plus 5, so an option list (3)
            // is 8 and a serial counter (12) is 17. The internal kind breaks the pattern with 16
            // instead of 18.
            const int type = element->m_sourceKind == kSourceInternal ? 16 : element->m_sourceKind + 5;
            const CVariable* variable = g_VariableList.FindVariable(type, element->m_sourceName);
            return variable ? variable->m_entryOrder : 0;
        }
        }
    }
    return 0;
}

// Walks the links as GetEntryOrder does and stops at a repeated element, but a variable ends the
// walk without a caption.
QString CElement::EntryLineCaption() const
{
    std::set<const CElement*> seen;
    const CElement* element = this;
    while (element && seen.insert(element).second) {
        switch (element->m_sourceKind) {
        case kSourceKeyboard:
            return element->m_prompt;
        case kSourceDatabase:
            return element->m_hideDatabaseLine ? QString() : element->m_prompt;
        case kSourceElement:
            element = g_ElementList.FindByName(element->m_sourceName);
            break;
        default:
            return QString();
        }
    }
    return QString();
}

QString CElement::NameForMessages() const
{
    // A caption of several lines is named on one.
    const QString caption = EntryLineCaption().simplified();
    // A caption that only repeats the name, in whatever case, would add nothing to the message.
    if (caption.isEmpty() || caption.compare(m_name, Qt::CaseInsensitive) == 0)
        return m_name;
    return FormatResString(65480, { m_name, caption });
}

NumberForms::NumberSource CElement::NumbersOf(int sourceKind, const QString& sourceName)
{
    switch (sourceKind) {
    case kSourceDatabase:
        return g_DatabaseLink.GetNumberSource(sourceName);
    // Takes what the other element last noted, without following its links, so that element must
    // have noted its own input before this one does.
    case kSourceElement: {
        const CElement* element = g_ElementList.FindByName(sourceName);
        return element ? element->m_valueNumbers : NumberForms::NumberSource::Session();
    }
    default:
        return NumberForms::NumberSource::Session();
    }
}

void CElement::NoteInput(const QString& value, int sourceKind, const QString& sourceName)
{
    m_valueBeforeRules = value;
    m_valueNumbers = NumbersOf(sourceKind, sourceName);
}

// handedOn is read by the same number source as the input, so a different result comes from the
// value and not from the notation. When the first test returns false, *readings is left as it was.
bool CElement::FilterChangedNumber(const QString& handedOn, QStringList* readings) const
{
    if (m_sourceKind == kSourceFixed || m_charFilter == 0 || m_valueBeforeRules.trimmed().isEmpty())
        return false;
    const NumberForms::Number before = NumberForms::Read(m_valueBeforeRules, m_valueNumbers);
    if (readings)
        *readings = before.readings;
    return !before.IsNumber() || !NumberForms::Read(handedOn, m_valueNumbers).SameAs(before);
}

// The flag holds input back only once the label count is above zero. An incrementing number passes
// regardless, so it can go on changing from label to label.
bool CElement::AcceptsInputNow() const
{
    return g_Printer.GetLabelCount() <= 0 || !m_firstLabelOnly || m_sourceKind == kSourceIncNumber;
}

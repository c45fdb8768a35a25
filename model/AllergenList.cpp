#include "model/AllergenList.h"

#include <QDir>
#include <QFile>

#include "app/core/Quorvane.h"
#include "model/Helpers.h"
#include "platform/Ansi.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"

CAllergenList g_AllergenList;

namespace
{

// The list an entry's stars select: both ends contained, first only suffix,
// last only prefix, none exact.
QStringList& RuleList(CAllergenList& list, bool firstStar, bool lastStar)
{
    if (firstStar && lastStar)
        return list.m_containedWords;
    if (firstStar)
        return list.m_suffixWords;
    if (lastStar)
        return list.m_prefixWords;
    return list.m_exactWords;
}

QString StripStars(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == QLatin1Char('*'))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char('*'))
        --end;
    return text.mid(begin, end - begin);
}

QString TrimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

// Replaces every item of the set by its marker; markers are numbered from 1 in
// the set's order. The text around them stays exactly as it was.
bool Mask(const std::set<QString>& items, const char* format, QString& text)
{
    int n = 0;
    bool replaced = false;
    for (const QString& item : items) {
        ++n;
        const QString needle = AnsiLower(item);
        if (needle.isEmpty())
            continue;
        const QString marker = QString::asprintf(format, n);
        if (text.contains(needle)) {
            text.replace(needle, marker);
            replaced = true;
        }
    }
    return replaced;
}

bool Unmask(const std::set<QString>& items, const char* format, bool upper, QString& text)
{
    int n = 0;
    bool replaced = false;
    for (const QString& item : items) {
        ++n;
        const QString marker = QString::asprintf(format, n);
        // A marker that ended up inside a marked word is in capitals.
        if (text.contains(marker, Qt::CaseInsensitive)) {
            text.replace(marker, upper ? AnsiUpper(item) : AnsiLower(item), Qt::CaseInsensitive);
            replaced = true;
        }
    }
    return replaced;
}

} // namespace

QString CAllergenList::GetFilePath()
{
    return CQuorvane::GetDataFolder(1) + QStringLiteral("Allergens.def");
}

void CAllergenList::Load()
{
    Load(GetFilePath());
}

void CAllergenList::Load(const QString& path)
{
    m_entries.clear();
    m_exceptions.clear();
    QByteArray bytes;
    if (ReadRegularFile(path, CCheckedFile::kNoLimit, bytes, nullptr, FileLinks::Own) != FileRead::Read)
        return;
    enum { kNone, kAllergens, kExceptions } section = kNone;
    for (QByteArray raw : bytes.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = FromAnsi(raw);
        if (line.isEmpty())
            continue;
        if (line.left(2).compare(QStringLiteral("//"), Qt::CaseInsensitive) == 0) {
            m_headerComments.append(line);
        } else if (line.startsWith(QLatin1Char('['))) {
            if (line.compare(QStringLiteral("[ALLERGEN]"), Qt::CaseInsensitive) == 0)
                section = kAllergens;
            else if (line.compare(QStringLiteral("[EXCEPTION]"), Qt::CaseInsensitive) == 0)
                section = kExceptions;
        } else if (section == kAllergens) {
            AddEntry(line);
        } else if (section == kExceptions) {
            m_exceptions.insert(line);
        }
    }
}

bool CAllergenList::Save()
{
    return Save(GetFilePath());
}

bool CAllergenList::Save(const QString& path)
{
    if (!m_allergensChanged && !m_exceptionsChanged)
        return true;
    QString out;
    const QString eol = QStringLiteral("\r\n");
    for (const QString& line : m_headerComments)
        out += line + eol;
    out += QStringLiteral("[ALLERGEN]") + eol;
    for (const QString& entry : m_entries)
        out += entry + eol;
    out += QStringLiteral("[EXCEPTION]") + eol;
    for (const QString& exception : m_exceptions)
        out += exception + eol;
    // The old file stays whole when the new one cannot be written (a full
    // disk): the operator must know that the edits are not kept.
    QString error;
    if (WriteFileAtomically(path, ToAnsi(out), &error))
        return true;
    ShowMessage(
        { 63976, FormatResString(63976, { QDir::toNativeSeparators(path), error }), MB_OK | MB_ICONERROR, 63976 });
    return false;
}

bool CAllergenList::AddEntry(const QString& text)
{
    const QString entry = AnsiUpper(text);
    const QString word = TrimBlanks(StripStars(entry));
    // Nothing but stars and blanks would match every word.
    if (word.isEmpty() || m_entries.contains(entry) || IsException(entry))
        return false;
    m_entries.prepend(entry);
    const bool firstStar = entry.startsWith(QLatin1Char('*'));
    const bool lastStar = entry.endsWith(QLatin1Char('*'));
    if (word.contains(QLatin1Char(' ')))
        m_phrases.insert(word);
    else
        RuleList(*this, firstStar, lastStar).prepend(word);
    return true;
}

bool CAllergenList::AddAllergen(const QString& text)
{
    if (!AddEntry(text))
        return false;
    m_allergensChanged = true;
    return true;
}

bool CAllergenList::AddException(const QString& text)
{
    const QString exception = AnsiUpper(text);
    if (m_entries.contains(exception) || m_exceptions.count(exception))
        return false;
    m_exceptions.insert(exception);
    m_exceptionsChanged = true;
    return true;
}

bool CAllergenList::RemoveAllergen(const QString& text)
{
    if (!RemoveEntry(text))
        return false;
    m_allergensChanged = true;
    return true;
}

bool CAllergenList::RemoveEntry(const QString& text)
{
    const QString entry = AnsiUpper(text);
    if (!m_entries.removeOne(entry))
        return false;
    const bool firstStar = entry.startsWith(QLatin1Char('*'));
    const bool lastStar = entry.endsWith(QLatin1Char('*'));
    const QString word = TrimBlanks(StripStars(entry));
    if (word.contains(QLatin1Char(' '))) {
        m_phrases.erase(word);
    } else {
        RuleList(*this, firstStar, lastStar).removeOne(word);
        m_foundWords.removeOne(word);
    }
    return true;
}

bool CAllergenList::RemoveException(const QString& text)
{
    if (!m_exceptions.erase(text))
        return false;
    m_exceptionsChanged = true;
    return true;
}

bool CAllergenList::IsException(const QString& text) const
{
    return m_exceptions.count(text) != 0;
}

bool CAllergenList::HasWordRules() const
{
    return !m_exactWords.isEmpty() || !m_prefixWords.isEmpty() || !m_suffixWords.isEmpty()
        || !m_containedWords.isEmpty();
}

void CAllergenList::RemoveAll()
{
    m_headerComments.clear();
    m_entries.clear();
    m_foundWords.clear();
    m_exactWords.clear();
    m_prefixWords.clear();
    m_suffixWords.clear();
    m_containedWords.clear();
    m_phrases.clear();
    m_exceptions.clear();
    m_allergensChanged = false;
    m_exceptionsChanged = false;
}

bool CAllergenList::MatchRule(int rule, const QString& word, int& start, int& length)
{
    switch (rule) {
    case 0:
        if (m_foundWords.contains(word) || m_exactWords.contains(word)) {
            if (!m_foundWords.contains(word))
                m_foundWords.append(word);
            start = 0;
            length = int(word.size());
            return true;
        }
        return false;
    case 1:
        for (const QString& prefix : m_prefixWords)
            if (word.startsWith(prefix)) {
                start = 0;
                length = int(word.size());
                return true;
            }
        return false;
    case 2:
        for (const QString& suffix : m_suffixWords) {
            const qsizetype p = word.indexOf(suffix);
            if (p > 0 && p + suffix.size() == word.size()) {
                start = 0;
                length = int(word.size());
                return true;
            }
        }
        return false;
    case 3:
        // A word that contains the entry anywhere, itself included.
        for (const QString& part : m_containedWords)
            if (!part.isEmpty() && word.contains(part)) {
                start = 0;
                length = int(word.size());
                return true;
            }
        return false;
    default:
        return false;
    }
}

int CAllergenList::MatchWord(const QString& word, int& start, int& length)
{
    const bool plural = word.endsWith(QLatin1Char('S')) || word.endsWith(QLatin1Char('s'));
    const QString singular = plural ? word.left(word.size() - 1) : QString();
    for (int rule = 0; rule <= 3; ++rule) {
        if (plural && MatchRule(rule, singular, start, length)) {
            start = 0;
            length = int(word.size());
            return rule;
        }
        if (MatchRule(rule, word, start, length))
            return rule;
    }
    return -1;
}

bool CAllergenList::MaskPhrases(QString& text) const
{
    return Mask(m_phrases, "$mw%d$", text);
}

bool CAllergenList::MaskExceptions(QString& text) const
{
    return Mask(m_exceptions, "$e%d$", text);
}

bool CAllergenList::UnmaskPhrases(QString& text) const
{
    return Unmask(m_phrases, "$mw%d$", true, text);
}

bool CAllergenList::UnmaskExceptions(QString& text) const
{
    return Unmask(m_exceptions, "$e%d$", false, text);
}

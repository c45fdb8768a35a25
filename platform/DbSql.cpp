#include "platform/DbSql.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/DbTypes.h"

DbSyntax DbSyntax::FromChars(const char* seven)
{
    DbSyntax s;
    QChar* fields[] = {&s.nameOpen, &s.nameClose, &s.textOpen, &s.textClose, &s.dateOpen, &s.dateClose, &s.wildcard};
    for (int i = 0; i < 7; ++i)
        *fields[i] = QChar::fromLatin1(seven[i]);
    return s;
}

QString SqlTextLiteral(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString SqlTextLiteral(const QString& text, const DbDialect& dialect)
{
    if (!dialect.postgres)
        return SqlTextLiteral(text);
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("E'") + out + QLatin1Char('\'');
}

QString SqlQuoteName(const QString& name, const DbDialect& dialect)
{
    QString inner = name;
    inner.replace(dialect.nameClose, QString(2, dialect.nameClose));
    return dialect.nameOpen + inner + dialect.nameClose;
}

namespace {
// Where a search stops: the budget refused its time.
constexpr qsizetype kStopped = -2;

// Knuth, Morris and Pratt's search: for each length i of a start of the
// pattern, the length of its longest start that is also its end (-1 for
// none), so that a mismatch never goes back in the text. Written to border,
// which holds m + 1; false when the budget stopped it.
template <class T> bool Borders(const T* pattern, qsizetype m, qint32* border, CSqlCallBudget* budget)
{
    border[0] = -1;
    for (qsizetype i = 0, k = -1, look = kSqlCallLookSteps; i < m;) {
        if (i >= look) {
            if (budget && !budget->GoOn())
                return false;
            look = i + kSqlCallLookSteps;
        }
        while (k >= 0 && pattern[k] != pattern[i])
            k = border[k];
        border[++i] = qint32(++k);
    }
    return true;
}

// The first place at or after from where the pattern (not empty) stands in
// text[0, n); -1 when there is none, kStopped when the budget stopped it.
template <class T>
qsizetype FindFrom(const T* text, qsizetype n, const T* pattern, qsizetype m, const qint32* border, qsizetype from,
    CSqlCallBudget* budget)
{
    for (qsizetype i = from, k = 0, look = from + kSqlCallLookSteps; i < n;) {
        if (i >= look) {
            if (budget && !budget->GoOn())
                return kStopped;
            look = i + kSqlCallLookSteps;
        }
        while (k >= 0 && pattern[k] != text[i])
            k = border[k];
        ++i;
        if (++k == m)
            return i - m;
    }
    return -1;
}

// Memory of a call's own that its budget has granted, uninitialised.
template <class T> std::unique_ptr<T[]> Granted(size_t count, CSqlCallBudget* budget)
{
    if (budget && !budget->Take(qint64(count * sizeof(T))))
        return nullptr;
    return std::make_unique_for_overwrite<T[]>(count);
}

bool IsContinuation(char b)
{
    return (uchar(b) & 0xC0) == 0x80;
}

// How many bytes the character of valid UTF-8 that starts with lead takes.
size_t CharSize(char lead)
{
    const uchar b = uchar(lead);
    return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

// The pieces in which a text is case folded: each ends where
// QString::fromUtf8 reads the pieces as it reads the whole, before a byte
// that starts a character or after three continuation bytes, which no
// character it reads goes past.
constexpr size_t kFoldPiece = 1 << 16;
size_t PieceEnd(std::string_view text, size_t from)
{
    size_t end = std::min(from + kFoldPiece, text.size());
    while (end < text.size() && IsContinuation(text[end])
        && !(IsContinuation(text[end - 1]) && IsContinuation(text[end - 2]) && IsContinuation(text[end - 3])))
        ++end;
    return end;
}

// A text as Like compares it: read as QString::fromUtf8 reads it (a damaged
// byte is U+FFFD), case folded and written as UTF-8 again, which is then
// valid. Written to out when given; its size, or none when the budget stopped
// it. A piece at a time, so that it takes no more than the result.
std::optional<size_t> CaseFolded(std::string_view text, char* out, CSqlCallBudget* budget)
{
    size_t size = 0;
    for (size_t at = 0; at < text.size();) {
        if (budget && !budget->GoOn())
            return std::nullopt;
        const size_t end = PieceEnd(text, at);
        QString piece = QString::fromUtf8(text.data() + at, qsizetype(end - at));
        // fromUtf8 drops a byte order mark at the start of what it reads,
        // which is a character like any other inside the text.
        if (at > 0 && text.substr(at).starts_with("\xEF\xBB\xBF"))
            piece.prepend(QChar(0xFEFF));
        const QByteArray folded = piece.toCaseFolded().toUtf8();
        if (out)
            std::memcpy(out + size, folded.constData(), size_t(folded.size()));
        size += size_t(folded.size());
        at = end;
    }
    return size;
}

// A Like pattern, case folded, is written over in place as its runs: each
// '%' becomes kRunEnd, each '_' kAnyOne, an escaped character stays plain.
// No valid UTF-8 holds either byte.
constexpr char kRunEnd = char(0xFE);
constexpr char kAnyOne = char(0xFF);

// How many characters a run matches.
qsizetype RunChars(std::string_view run)
{
    return std::count_if(run.begin(), run.end(), [](char b) { return !IsContinuation(b); });
}

// Whether the run matches the text's characters from at on, before limit:
// how many of its characters it matched, and where that match ends.
struct RunMatch {
    qsizetype chars = 0;
    size_t end = 0;
    bool whole = false;
};
RunMatch MatchRun(std::string_view run, std::string_view text, size_t at, size_t limit)
{
    size_t i = 0;
    qsizetype chars = 0;
    while (i < run.size() && at < limit) {
        const size_t size = CharSize(text[at]);
        if (run[i] == kAnyOne) {
            ++i;
        } else {
            const size_t runSize = CharSize(run[i]);
            if (runSize != size || std::memcmp(run.data() + i, text.data() + at, size) != 0)
                break;
            i += size;
        }
        at += size;
        ++chars;
    }
    return { chars, at, i == run.size() };
}
} // namespace

std::optional<bool> JetLikeMatch(
    std::string_view pattern, std::string_view text, QChar escape, qint64 maxSteps, CSqlCallBudget* budget)
{
    if (budget && !budget->GoOn())
        return std::nullopt;
    const std::optional<size_t> patternSize = CaseFolded(pattern, nullptr, budget);
    const std::optional<size_t> textSize = patternSize ? CaseFolded(text, nullptr, budget) : std::nullopt;
    if (!textSize)
        return std::nullopt;
    const std::unique_ptr<char[]> folded = Granted<char>(*patternSize + *textSize, budget);
    if (!folded || !CaseFolded(pattern, folded.get(), budget) || !CaseFolded(text, folded.get() + *patternSize, budget))
        return std::nullopt;
    const std::string_view t(folded.get() + *patternSize, *textSize);
    const size_t n = t.size();

    // The runs, in place of the pattern.
    const QByteArray esc = escape.isNull() ? QByteArray() : QString(escape.toCaseFolded()).toUtf8();
    char* p = folded.get();
    size_t size = 0;
    for (size_t r = 0; r < *patternSize;) {
        const size_t c = CharSize(p[r]);
        if (!esc.isEmpty() && std::string_view(p + r, c) == std::string_view(esc) && r + c < *patternSize) {
            r += c;
            const size_t plain = CharSize(p[r]);
            std::memmove(p + size, p + r, plain);
            size += plain;
            r += plain;
        } else if (p[r] == '%' || p[r] == '_') {
            p[size++] = p[r++] == '%' ? kRunEnd : kAnyOne;
        } else {
            std::memmove(p + size, p + r, c);
            size += c;
            r += c;
        }
    }
    const std::string_view runs(p, size);
    const size_t firstEnd = runs.find(kRunEnd);
    const std::string_view first = runs.substr(0, firstEnd);
    if (firstEnd == std::string_view::npos) {
        const RunMatch whole = MatchRun(first, t, 0, n);
        return whole.whole && whole.end == n;
    }
    const size_t lastStart = runs.rfind(kRunEnd) + 1;
    const std::string_view last = runs.substr(lastStart);

    // The first run stands at the start and the last at the end; each run
    // between them is taken at its first place after the one before.
    const RunMatch start = MatchRun(first, t, 0, n);
    size_t end = n;
    for (qsizetype chars = RunChars(last); chars > 0 && end > 0; --chars)
        do
            --end;
        while (end > 0 && IsContinuation(t[end]));
    if (!start.whole || end < start.end || RunChars(t.substr(end)) != RunChars(last)
        || !MatchRun(last, t, end, n).whole)
        return false;
    const std::string_view middle
        = lastStart - 1 > firstEnd ? runs.substr(firstEnd + 1, lastStart - 2 - firstEnd) : std::string_view();

    // The longest run of plain characters, whose borders the search needs.
    size_t longest = 0;
    for (size_t at = 0; at < middle.size();) {
        const size_t stop = std::min(middle.find(kRunEnd, at), middle.size());
        const std::string_view run = middle.substr(at, stop - at);
        if (run.find(kAnyOne) == std::string_view::npos)
            longest = std::max(longest, run.size());
        at = stop + 1;
    }
    if (longest >= size_t(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    const std::unique_ptr<qint32[]> border = Granted<qint32>(longest + 1, budget);
    if (!border)
        return std::nullopt;

    size_t at = start.end;
    // The characters between at and end, which a run with '_' must fit into.
    qsizetype charsLeft = RunChars(t.substr(at, end - at));
    qint64 steps = 0;
    qint64 look = kSqlCallLookSteps;
    for (size_t from = 0; from < middle.size();) {
        const size_t stop = std::min(middle.find(kRunEnd, from), middle.size());
        const std::string_view run = middle.substr(from, stop - from);
        from = stop + 1;
        if (run.empty())
            continue;
        if (run.find(kAnyOne) == std::string_view::npos) {
            const qsizetype m = qsizetype(run.size());
            if (!Borders(run.data(), m, border.get(), budget))
                return std::nullopt;
            const qsizetype hit
                = FindFrom(t.data(), qsizetype(end), run.data(), m, border.get(), qsizetype(at), budget);
            if (hit == kStopped)
                return std::nullopt;
            if (hit < 0)
                return false;
            const size_t next = size_t(hit) + run.size();
            charsLeft -= RunChars(t.substr(at, next - at));
            at = next;
            continue;
        }
        const qsizetype m = RunChars(run);
        for (;; at += CharSize(t[at]), --charsLeft) {
            if (charsLeft < m)
                return false;
            const RunMatch tried = MatchRun(run, t, at, end);
            steps += tried.chars + 1;
            if (steps > maxSteps)
                return std::nullopt;
            if (steps >= look) {
                if (budget && !budget->GoOn())
                    return std::nullopt;
                look = steps + kSqlCallLookSteps;
            }
            if (tried.whole) {
                at = tried.end;
                charsLeft -= m;
                break;
            }
        }
    }
    return true;
}

std::optional<size_t> SqlReplace(std::string_view text, std::string_view find, std::string_view with,
    const std::function<char*(size_t)>& make, CSqlCallBudget* budget)
{
    if (budget && !budget->GoOn())
        return std::nullopt;
    const qsizetype n = qsizetype(text.size());
    const qsizetype m = qsizetype(find.size());
    if (m >= std::numeric_limits<qint32>::max())
        return std::nullopt;
    const std::unique_ptr<qint32[]> border = Granted<qint32>(size_t(m) + 1, budget);
    if (!border || !Borders(find.data(), m, border.get(), budget))
        return std::nullopt;
    // The result's size first, then the result.
    char* out = nullptr;
    size_t size = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1 && !(out = make(size)))
            return std::nullopt;
        size = 0;
        for (qsizetype at = 0;;) {
            const qsizetype hit = FindFrom(text.data(), n, find.data(), m, border.get(), at, budget);
            if (hit == kStopped)
                return std::nullopt;
            const qsizetype stop = hit < 0 ? n : hit;
            if (out)
                std::memcpy(out + size, text.data() + at, size_t(stop - at));
            size += size_t(stop - at);
            if (hit < 0)
                break;
            if (out)
                std::memcpy(out + size, with.data(), with.size());
            size += with.size();
            at = hit + m;
        }
    }
    return size;
}

namespace {
// A character of UTF-8 text as SQLite steps over it: a byte, and after a
// leading byte the continuation bytes that follow it (here at most three, so
// that a step costs the same however the bytes are damaged); packed with its
// length into one key, never 0.
quint64 CharKey(std::string_view c)
{
    quint64 key = c.size();
    for (char b : c)
        key = (key << 8) | uchar(b);
    return key;
}

size_t FirstCharSize(std::string_view s)
{
    size_t size = 1;
    if (uchar(s[0]) >= 0xC0)
        while (size < s.size() && size < 4 && (uchar(s[size]) & 0xC0) == 0x80)
            ++size;
    return size;
}

size_t LastCharSize(std::string_view s)
{
    const size_t n = s.size();
    for (size_t size = 1; size <= n && size <= 4; ++size) {
        const uchar b = uchar(s[n - size]);
        if ((b & 0xC0) != 0x80)
            return b >= 0xC0 || size == 1 ? size : 1;
    }
    return 1;
}

// The keys of a trim's characters in open addressing, with at least twice
// as many places as keys, so that a look-up takes a few probes. The places
// grow with the keys, each time granted by the budget.
class CharKeys
{
public:
    explicit CharKeys(CSqlCallBudget* budget)
        : m_budget(budget)
    {
    }
    bool Insert(quint64 key)
    {
        if (2 * (m_count + 1) > m_places && !Grow())
            return false;
        size_t at = Place(key);
        while (m_keys[at] != 0 && m_keys[at] != key)
            at = (at + 1) & (m_places - 1);
        m_count += m_keys[at] == 0;
        m_keys[at] = key;
        return true;
    }
    bool Contains(quint64 key) const
    {
        for (size_t at = Place(key);; at = (at + 1) & (m_places - 1)) {
            if (m_keys[at] == key)
                return true;
            if (m_keys[at] == 0)
                return false;
        }
    }

private:
    size_t Place(quint64 key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & (m_places - 1); }
    bool Grow()
    {
        const size_t places = m_places ? 2 * m_places : 256;
        std::unique_ptr<quint64[]> keys = Granted<quint64>(places, m_budget);
        if (!keys)
            return false;
        std::fill_n(keys.get(), places, 0);
        std::swap(keys, m_keys);
        const size_t old = std::exchange(m_places, places);
        m_count = 0;
        for (size_t i = 0; i < old; ++i)
            if (keys[i] != 0)
                Insert(keys[i]);
        return true;
    }

    CSqlCallBudget* m_budget;
    std::unique_ptr<quint64[]> m_keys;
    size_t m_places = 0;
    size_t m_count = 0;
};
} // namespace

std::optional<std::string_view> SqlTrim(
    std::string_view text, std::string_view chars, bool left, bool right, CSqlCallBudget* budget)
{
    if (budget && !budget->GoOn())
        return std::nullopt;
    if (chars.empty())
        return text;
    CharKeys keys(budget);
    qint64 look = kSqlCallLookSteps;
    const auto goOn = [&](qint64 step) {
        if (step < look)
            return true;
        look = step + kSqlCallLookSteps;
        return !budget || budget->GoOn();
    };
    for (std::string_view rest = chars; !rest.empty();) {
        if (!goOn(qint64(chars.size() - rest.size())))
            return std::nullopt;
        const size_t size = FirstCharSize(rest);
        if (!keys.Insert(CharKey(rest.substr(0, size))))
            return std::nullopt;
        rest.remove_prefix(size);
    }
    look = kSqlCallLookSteps;
    const size_t whole = text.size();
    while (left && !text.empty()) {
        if (!goOn(qint64(whole - text.size())))
            return std::nullopt;
        const size_t size = FirstCharSize(text);
        if (!keys.Contains(CharKey(text.substr(0, size))))
            break;
        text.remove_prefix(size);
    }
    while (right && !text.empty()) {
        if (!goOn(qint64(whole - text.size())))
            return std::nullopt;
        const size_t size = LastCharSize(text);
        if (!keys.Contains(CharKey(text.substr(text.size() - size))))
            break;
        text.remove_suffix(size);
    }
    return text;
}

namespace {
enum class Tok { Space, Name, Text, Date, Word, Number, Open, Close, Semicolon, Other };

struct Token {
    Tok kind;
    QString text; // the source text (Word, Number, Other) or the value (Name, Text, Date)
};

bool IsWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The text up to the closing character; a doubled closing character inside
// stands for one. Answers false when the text is not closed.
bool ReadQuoted(const QString& sql, qsizetype& i, QChar close, QString& value)
{
    const qsizetype n = sql.size();
    for (qsizetype j = i + 1; j < n; ++j) {
        if (sql[j] == close) {
            if (j + 1 < n && sql[j + 1] == close) {
                value += close;
                ++j;
                continue;
            }
            i = j;
            return true;
        }
        value += sql[j];
    }
    return false;
}

bool Tokenize(const QString& sql, const DbSyntax& syntax, std::vector<Token>& tokens, QString& error)
{
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            qsizetype j = i;
            while (j + 1 < n && sql[j + 1].isSpace())
                ++j;
            tokens.push_back({Tok::Space, sql.mid(i, j - i + 1)});
            i = j;
        } else if (c == syntax.nameOpen) {
            QString value;
            if (!ReadQuoted(sql, i, syntax.nameClose, value)) {
                error = QStringLiteral("The name %1%2 is not closed by %3.").arg(c, value, syntax.nameClose);
                return false;
            }
            tokens.push_back({Tok::Name, value});
        } else if (c == syntax.textOpen || c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const QChar close = c == syntax.textOpen ? syntax.textClose : c;
            QString value;
            if (!ReadQuoted(sql, i, close, value)) {
                error = QStringLiteral("The text %1%2 is not closed by %3.").arg(c, value, close);
                return false;
            }
            tokens.push_back({Tok::Text, value});
        } else if (c == syntax.dateOpen && sql.indexOf(syntax.dateClose, i + 1) > i) {
            const qsizetype end = sql.indexOf(syntax.dateClose, i + 1);
            tokens.push_back({Tok::Date, sql.mid(i + 1, end - i - 1)});
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // Comments are dropped, so that what the back end runs is exactly
            // what was read here.
            qsizetype j = i;
            while (j < n && sql[j] != QLatin1Char('\n'))
                ++j;
            tokens.push_back({Tok::Space, QStringLiteral(" ")});
            i = j - 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) {
                error = QStringLiteral("A comment is not closed.");
                return false;
            }
            tokens.push_back({Tok::Space, QStringLiteral(" ")});
            i = end + 1;
        } else if (IsWordStart(c)) {
            qsizetype j = i;
            while (j + 1 < n && IsWordChar(sql[j + 1]))
                ++j;
            tokens.push_back({Tok::Word, sql.mid(i, j - i + 1)});
            i = j;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && sql[i + 1].isDigit())) {
            qsizetype j = i;
            while (j + 1 < n && (IsWordChar(sql[j + 1]) || sql[j + 1] == QLatin1Char('.')))
                ++j;
            tokens.push_back({Tok::Number, sql.mid(i, j - i + 1)});
            i = j;
        } else if (c == QLatin1Char('(')) {
            tokens.push_back({Tok::Open, c});
        } else if (c == QLatin1Char(')')) {
            tokens.push_back({Tok::Close, c});
        } else if (c == QLatin1Char(';')) {
            tokens.push_back({Tok::Semicolon, c});
        } else {
            tokens.push_back({Tok::Other, c});
        }
    }
    return true;
}

QString DateLiteral(const QString& text, const DbDialect& dialect)
{
    const QString t = text.trimmed();
    QDateTime dt;
    static const char* const formats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "M/d/yyyy H:mm:ss", "M/d/yyyy",
                                          "yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd"};
    for (const char* f : formats) {
        dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid())
            break;
    }
    if (!dt.isValid()) {
        // A date as the records show it (VariantToText): the session's short
        // form with its year in four digits and its time, or as the locale
        // writes it.
        const QLocale locale;
        const QString date = DbDateFormat(locale);
        dt = locale.toDateTime(t, date + QLatin1Char(' ') + DbTimeFormat(locale));
        for (const QString& form : { date, locale.dateFormat(QLocale::ShortFormat) }) {
            if (dt.isValid())
                break;
            if (const QDate d = locale.toDate(t, form); d.isValid())
                dt = d.startOfDay();
        }
    }
    if (!dt.isValid())
        return QString();
    const bool hasTime = dt.time() != QTime(0, 0);
    const QString value = dt.toString(hasTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd"));
    if (dialect.odbcDateEscapes)
        return hasTime ? QStringLiteral("{ts '%1'}").arg(value) : QStringLiteral("{d '%1'}").arg(value);
    return SqlTextLiteral(value);
}

bool IsWord(const Token& t, const char* word) { return t.kind == Tok::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }

qsizetype PrevToken(const std::vector<Token>& tokens, qsizetype i)
{
    for (--i; i >= 0; --i)
        if (tokens[size_t(i)].kind != Tok::Space)
            return i;
    return -1;
}

qsizetype NextToken(const std::vector<Token>& tokens, qsizetype i)
{
    for (++i; i < qsizetype(tokens.size()); ++i)
        if (tokens[size_t(i)].kind != Tok::Space)
            return i;
    return -1;
}

// The first token of the operand that ends at token i: a parenthesised group
// with the function name before it, or a name qualified by its table.
qsizetype OperandStart(const std::vector<Token>& tokens, qsizetype i)
{
    if (tokens[size_t(i)].kind == Tok::Close) {
        int depth = 0;
        for (qsizetype j = i; j >= 0; --j) {
            if (tokens[size_t(j)].kind == Tok::Close)
                ++depth;
            else if (tokens[size_t(j)].kind == Tok::Open && --depth == 0) {
                const qsizetype f = PrevToken(tokens, j);
                return f >= 0 && f == j - 1 && tokens[size_t(f)].kind == Tok::Word ? f : j;
            }
        }
        return i;
    }
    qsizetype start = i;
    while (true) {
        const qsizetype dot = PrevToken(tokens, start);
        if (dot < 0 || tokens[size_t(dot)].kind != Tok::Other || tokens[size_t(dot)].text != QLatin1String("."))
            return start;
        const qsizetype owner = PrevToken(tokens, dot);
        if (owner < 0 || (tokens[size_t(owner)].kind != Tok::Name && tokens[size_t(owner)].kind != Tok::Word))
            return start;
        start = owner;
    }
}

// The last token of the operand that starts at token i.
qsizetype OperandEnd(const std::vector<Token>& tokens, qsizetype i)
{
    qsizetype open = i;
    if (tokens[size_t(i)].kind == Tok::Word) {
        const qsizetype next = i + 1 < qsizetype(tokens.size()) ? i + 1 : -1;
        if (next < 0 || tokens[size_t(next)].kind != Tok::Open)
            return i;
        open = next;
    }
    if (tokens[size_t(open)].kind != Tok::Open)
        return i;
    int depth = 0;
    for (qsizetype j = open; j < qsizetype(tokens.size()); ++j) {
        if (tokens[size_t(j)].kind == Tok::Open)
            ++depth;
        else if (tokens[size_t(j)].kind == Tok::Close && --depth == 0)
            return j;
    }
    return qsizetype(tokens.size()) - 1;
}
}

DbStatement TranslateJetStatement(const QString& sql, const DbDialect& dialect, const DbSyntax& syntax)
{
    DbStatement result;
    std::vector<Token> tokens;
    if (!Tokenize(sql, syntax, tokens, result.error))
        return result;

    std::vector<QString> out(tokens.size());
    std::vector<QString> prefix(tokens.size());
    std::vector<QString> suffix(tokens.size());
    std::vector<bool> likePattern(tokens.size(), false);
    bool segmentHasTokens = false;
    for (const Token& t : tokens) {
        if (t.kind == Tok::Semicolon) {
            segmentHasTokens = false;
        } else if (t.kind != Tok::Space) {
            if (!segmentHasTokens && ++result.statementCount == 1)
                result.firstWord = t.kind == Tok::Word ? t.text.toUpper() : t.text;
            segmentHasTokens = true;
        }
    }

    if (result.statementCount == 1) {
        std::vector<const Token*> words;
        for (const Token& t : tokens)
            if (t.kind != Tok::Space && t.kind != Tok::Semicolon)
                words.push_back(&t);
        bool plain = words.size() >= 4 && IsWord(*words[0], "SELECT") && words[1]->text == QLatin1String("*")
                     && words[1]->kind == Tok::Other && IsWord(*words[2], "FROM")
                     && (words[3]->kind == Tok::Name || words[3]->kind == Tok::Word)
                     && (words.size() == 4 || IsWord(*words[4], "WHERE"));
        for (const Token* t : words)
            for (const char* joining : {"UNION", "INTERSECT", "EXCEPT", "JOIN", "GROUP", "DISTINCT"})
                if (IsWord(*t, joining))
                    plain = false;
        if (plain)
            result.singleTable = words[3]->text;
    }

    for (qsizetype i = 0; i < qsizetype(tokens.size()); ++i) {
        const Token& t = tokens[size_t(i)];
        QString& o = out[size_t(i)];
        switch (t.kind) {
        case Tok::Name:
            o = SqlQuoteName(t.text, dialect);
            break;
        case Tok::Text: {
            QString value = t.text;
            if (likePattern[size_t(i)] && syntax.wildcard != QLatin1Char('%'))
                value.replace(syntax.wildcard, QLatin1Char('%'));
            o = SqlTextLiteral(value, dialect);
            // A literal never joins the word before it (E'...' or a typed literal).
            if (i > 0 && (tokens[size_t(i - 1)].kind == Tok::Word || tokens[size_t(i - 1)].kind == Tok::Number))
                o.prepend(QLatin1Char(' '));
            break;
        }
        case Tok::Date:
            o = DateLiteral(t.text, dialect);
            if (o.isEmpty()) {
                result.error = QStringLiteral("%1%2%3 is not a valid date.").arg(syntax.dateOpen, t.text, syntax.dateClose);
                result.sql.clear();
                return result;
            }
            break;
        case Tok::Other:
            o = t.text;
            if (t.text == QLatin1String("<") && i + 1 < qsizetype(tokens.size()) && tokens[size_t(i + 1)].text == QLatin1String(">")) {
                // Jet compares with NULL by "<> NULL"; standard SQL needs IS NOT NULL.
                const qsizetype next = NextToken(tokens, i + 1);
                if (next >= 0 && IsWord(tokens[size_t(next)], "NULL")) {
                    o = QStringLiteral("IS NOT NULL");
                    i = next;
                }
            }
            break;
        case Tok::Word: {
            o = t.text;
            if (!IsWord(t, "LIKE"))
                break;
            const qsizetype pattern = NextToken(tokens, i);
            if (pattern >= 0 && tokens[size_t(pattern)].kind == Tok::Text)
                likePattern[size_t(pattern)] = true;
            if (!dialect.postgres)
                break;
            // A case-blind match on the field's text, for numbers too, with no
            // escape character unless the statement names one.
            qsizetype left = PrevToken(tokens, i);
            if (left >= 0 && IsWord(tokens[size_t(left)], "NOT"))
                left = PrevToken(tokens, left);
            if (left >= 0) {
                prefix[size_t(OperandStart(tokens, left))] += QStringLiteral("CAST(");
                suffix[size_t(left)] += QStringLiteral(" AS text)");
                if (!dialect.likeCollation.isEmpty())
                    suffix[size_t(left)] += QStringLiteral(" COLLATE ") + SqlQuoteName(dialect.likeCollation, dialect);
            }
            o = QStringLiteral("ILIKE");
            if (pattern >= 0) {
                const qsizetype end = OperandEnd(tokens, pattern);
                const qsizetype after = NextToken(tokens, end);
                if (after < 0 || !IsWord(tokens[size_t(after)], "ESCAPE"))
                    suffix[size_t(end)] += QStringLiteral(" ESCAPE E''");
            }
            break;
        }
        case Tok::Semicolon: {
            // Trailing semicolons end the text; others stay, and the caller
            // refuses a text of several statements.
            qsizetype next = NextToken(tokens, i);
            while (next >= 0 && tokens[size_t(next)].kind == Tok::Semicolon)
                next = NextToken(tokens, next);
            o = next < 0 ? QString() : t.text;
            break;
        }
        default:
            o = t.text;
            break;
        }
    }
    for (size_t i = 0; i < out.size(); ++i)
        result.sql += prefix[i] + out[i] + suffix[i];
    return result;
}

QString TranslateJetSql(const QString& sql, const DbDialect& dialect) { return TranslateJetStatement(sql, dialect).sql; }

bool ParseAlterColumn(const QString& sql, const DbSyntax& syntax, DbAlterColumn& alter)
{
    std::vector<Token> tokens;
    QString error;
    if (!Tokenize(sql, syntax, tokens, error))
        return false;
    std::vector<const Token*> words;
    for (const Token& t : tokens)
        if (t.kind != Tok::Space)
            words.push_back(&t);
    while (!words.empty() && words.back()->kind == Tok::Semicolon)
        words.pop_back();
    auto isName = [](const Token* t) { return t->kind == Tok::Name || t->kind == Tok::Word; };
    if (words.size() < 6 || !IsWord(*words[0], "ALTER") || !IsWord(*words[1], "TABLE") || !isName(words[2])
        || !IsWord(*words[3], "ALTER"))
        return false;
    size_t i = 4;
    if (IsWord(*words[i], "COLUMN"))
        ++i;
    if (i + 1 >= words.size() || !isName(words[i]) || words[i + 1]->kind != Tok::Word)
        return false;
    QString type;
    for (size_t j = i + 1; j < words.size(); ++j) {
        const Token& t = *words[j];
        if (t.kind != Tok::Word && t.kind != Tok::Number && t.kind != Tok::Open && t.kind != Tok::Close
            && !(t.kind == Tok::Other && t.text == QLatin1String(",")))
            return false;
        if (t.kind == Tok::Word && !type.isEmpty() && !type.endsWith(QLatin1Char('(')))
            type += QLatin1Char(' ');
        type += t.text;
    }
    alter.table = words[2]->text;
    alter.column = words[i]->text;
    alter.type = type;
    return true;
}

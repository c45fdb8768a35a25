#include "platform/DbTextReader.h"
#include "platform/LocalPath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <iconv.h>

#include "platform/Ansi.h"
#include "platform/CsvLibrary.h"
#include "platform/DbSql.h"
#include "platform/IniFile.h"
#include "platform/NumberForms.h"

namespace {
// A text file is outside input: the reader keeps the file, its lines, its
// columns and each value within these bounds.
constexpr qint64 kMaxFileBytes = kMaxTextFileBytes;
constexpr qint64 kMaxRows = 1000000;
constexpr int kMaxColumns = 255;             // the most columns a table of the driver has
constexpr size_t kMaxFieldBytes = 65535;     // the most a Memo value of the driver holds
constexpr qint64 kMaxCells = 20 * 1000 * 1000; // rows times columns of the table

// Code page 850 as glibc's iconv gives it, byte by byte (a single-byte page).
bool Cp850Table(std::array<char16_t, 256>& table)
{
    static std::array<char16_t, 256> cached{};
    static const bool ok = [] {
        iconv_t cd = iconv_open("UTF-16LE", "CP850");
        if (cd == iconv_t(-1))
            return false;
        for (int b = 0; b < 256; ++b) {
            char in = char(b);
            char out[4] = {};
            char* pin = &in;
            char* pout = out;
            size_t inLeft = 1;
            size_t outLeft = sizeof out;
            if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == size_t(-1) || outLeft != 2) {
                cached[size_t(b)] = char16_t(0xFFFD);
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                continue;
            }
            cached[size_t(b)] = char16_t(quint8(out[0]) | (quint8(out[1]) << 8));
        }
        iconv_close(cd);
        return true;
    }();
    table = cached;
    return ok;
}

// The characters of a code page, by byte, or of UTF-8.
struct Decoder {
    std::array<char16_t, 256> table{};
    bool utf8 = false;
    QString operator()(const char* data, size_t size) const
    {
        if (utf8)
            return QString::fromUtf8(data, qsizetype(size));
        QString out(qsizetype(size), Qt::Uninitialized);
        QChar* d = out.data();
        for (size_t i = 0; i < size; ++i)
            d[i] = QChar(table[quint8(data[i])]);
        return out;
    }
};

bool MakeDecoder(int charSet, Decoder& decoder)
{
    decoder.utf8 = charSet == 2;
    if (decoder.utf8)
        return true;
    if (charSet == 1)
        return Cp850Table(decoder.table);
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        decoder.table[size_t(b)] = FromAnsi(&c, 1).at(0).unicode();
    }
    return true;
}

// One record as libcsv split it: its fields' bytes one after another, where
// each field ends, which fields were empty and unquoted (no value), and the
// line the record starts on.
struct Record {
    std::string bytes;
    std::vector<size_t> ends;
    std::vector<char> empty;
    qint64 line = 0;
    int Count() const { return int(ends.size()); }
    const char* Data(int i) const { return bytes.data() + (i == 0 ? 0 : ends[size_t(i - 1)]); }
    size_t Size(int i) const { return ends[size_t(i)] - (i == 0 ? 0 : ends[size_t(i - 1)]); }
};

// Splits the bytes into records with libcsv and hands each to the callback;
// the callback answers false to stop. A failure leaves its text in failure.
class CRecordSplitter {
public:
    CRecordSplitter(char delimiter, char quote) : m_delimiter(delimiter), m_quote(quote) {}

    bool Run(const QByteArray& data, const std::function<bool(const Record&)>& onRecord, QString& failure)
    {
        m_onRecord = &onRecord;
        m_failure.clear();
        m_stopped = false;
        m_inRecord = false;
        m_record = Record();
        QString missing;
        const CsvFunctions* csv = CsvLibrary().Functions(&missing);
        if (!csv) {
            failure = QStringLiteral("the parser cannot be loaded (%1)").arg(missing);
            return false;
        }
        csv_parser parser;
        if (csv->csv_init(&parser, CSV_EMPTY_IS_NULL) != 0) {
            failure = QStringLiteral("the parser could not be set up");
            return false;
        }
        csv->csv_set_delim(&parser, quint8(m_delimiter));
        csv->csv_set_quote(&parser, quint8(m_quote));
        // Values keep their blanks and tabs as written: nothing counts as a
        // blank to be trimmed (so a tab delimiter stays a delimiter).
        csv->csv_set_space_func(&parser, [](unsigned char) { return 0; });
        const char* p = data.constData();
        const qsizetype n = data.size();
        qsizetype pos = 0;
        qint64 line = 1;
        while (pos < n && !m_stopped) {
            // One physical line at a time, so that each record knows its line.
            qsizetype end = pos;
            while (end < n && p[end] != '\n' && p[end] != '\r')
                ++end;
            if (end < n)
                ++end;
            if (!m_inRecord) {
                bool blank = true;
                for (qsizetype i = pos; i < end && blank; ++i)
                    blank = p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n';
                if (!blank) {
                    m_inRecord = true;
                    m_record.line = line;
                }
            }
            if (m_inRecord
                && csv->csv_parse(&parser, p + pos, size_t(end - pos), OnField, OnRecordEnd, this)
                    != size_t(end - pos)) {
                Fail(QStringLiteral("line %1: %2")
                         .arg(line)
                         .arg(QString::fromLatin1(csv->csv_strerror(csv->csv_error(&parser)))));
                break;
            }
            const char last = p[end - 1];
            if (last == '\n' || (last == '\r' && (end >= n || p[end] != '\n')))
                ++line;
            pos = end;
        }
        if (!m_stopped)
            csv->csv_fini(&parser, OnField, OnRecordEnd, this);
        csv->csv_free(&parser);
        failure = m_failure;
        return m_failure.isEmpty();
    }

    void Fail(const QString& text)
    {
        if (m_failure.isEmpty())
            m_failure = text;
        m_stopped = true;
    }

private:
    static void OnField(void* field, size_t size, void* self)
    {
        auto* s = static_cast<CRecordSplitter*>(self);
        if (s->m_stopped)
            return;
        Record& r = s->m_record;
        if (size > kMaxFieldBytes) {
            s->Fail(QStringLiteral("line %1, column %2: a value is longer than %3 characters (is a closing quote missing?)")
                        .arg(r.line)
                        .arg(r.Count() + 1)
                        .arg(kMaxFieldBytes));
            return;
        }
        if (r.Count() >= kMaxColumns) {
            s->Fail(QStringLiteral("line %1 holds more than %2 values").arg(r.line).arg(kMaxColumns));
            return;
        }
        if (field)
            r.bytes.append(static_cast<const char*>(field), size);
        r.ends.push_back(r.bytes.size());
        r.empty.push_back(field ? 0 : 1);
    }
    static void OnRecordEnd(int, void* self)
    {
        auto* s = static_cast<CRecordSplitter*>(self);
        s->m_inRecord = false;
        if (!s->m_stopped && !(*s->m_onRecord)(s->m_record))
            s->m_stopped = true;
        s->m_record.bytes.clear();
        s->m_record.ends.clear();
        s->m_record.empty.clear();
    }

    char m_delimiter;
    char m_quote;
    const std::function<bool(const Record&)>* m_onRecord = nullptr;
    Record m_record;
    bool m_inRecord = false;
    bool m_stopped = false;
    QString m_failure;
};

// --- Values ----------------------------------------------------------------

// How the file's numbers read: by the decimal separator its section
// declares or its values show, else by the program's rule under the
// session's decimal separator.
struct NumberRule {
    NumberForms::NumberSource source;
};

// What a file's numbers can show of its decimal separator; a column's guess
// keeps whether its values are decimal numbers under each.
enum Candidate { kPointFile, kCommaFile, kUndecidedFile, kSessionFile, kCandidates };

NumberRule RuleOf(Candidate candidate)
{
    switch (candidate) {
    case kPointFile: return { NumberForms::NumberSource::Written(QLatin1Char('.')) };
    case kCommaFile: return { NumberForms::NumberSource::Written(QLatin1Char(',')) };
    case kUndecidedFile: return { NumberForms::NumberSource::Undecided() };
    default: return { NumberForms::NumberSource::SourceInSession() };
    }
}

// The file's own decimal separator, from what its values show: a file
// whose numbers show both is undecided, one whose numbers show none is read
// by the session's.
Candidate CandidateOf(bool point, bool comma)
{
    if (point && comma)
        return kUndecidedFile;
    return point ? kPointFile : comma ? kCommaFile : kSessionFile;
}

bool IsValueBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Whether a value's bytes may show a decimal separator that the file's
// values have not shown yet: only a number does, and a number shows '.' only
// with a '.' in it or with ',' written twice, and the other way round.
bool MayShow(const char* bytes, size_t size, bool point, bool comma)
{
    size_t i = 0;
    while (i < size && (bytes[i] == ' ' || bytes[i] == '\t'))
        ++i;
    if (i < size && (bytes[i] == '+' || bytes[i] == '-'))
        ++i;
    if (i >= size || !((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == '.' || bytes[i] == ','))
        return false;
    int points = 0;
    int commas = 0;
    for (; i < size; ++i) {
        points += bytes[i] == '.';
        commas += bytes[i] == ',';
    }
    return (!point && (points > 0 || commas > 1)) || (!comma && (commas > 0 || points > 1));
}

// A value as a number.
struct FileNumber {
    enum Kind { kNone, kNumber, kTwoWays } kind = kNone;
    double value = 0.0;
    bool whole = false; // no decimals and no exponent
};

// A value that is a number and nothing else: blanks, a sign, digits with
// separators, an exponent, blanks.
FileNumber ReadFileNumber(const QString& text, const NumberRule& rule)
{
    FileNumber number;
    const NumberForms::Number read = NumberForms::Read(text, rule.source);
    const auto blank = [&text](qsizetype from, qsizetype to) {
        return std::all_of(text.begin() + from, text.begin() + to, IsValueBlank);
    };
    if (read.kind == NumberForms::Number::kNone || !blank(0, read.begin) || !blank(read.end, text.size()))
        return number;
    if (!read.IsNumber()) {
        if (read.readings.size() == 2)
            number.kind = FileNumber::kTwoWays;
        return number;
    }
    const double value = read.Value();
    if (!std::isfinite(value))
        return number;
    number.kind = FileNumber::kNumber;
    number.value = value;
    number.whole = !read.digits.contains('.') && !read.exponent;
    return number;
}

// Only a sign and digits.
bool IsPlainInteger(const QString& text)
{
    bool plain = !text.isEmpty();
    for (qsizetype i = 0; i < text.size() && plain; ++i)
        plain = NumberForms::IsDigit(text[i])
                || (i == 0 && text.size() > 1 && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')));
    return plain;
}

// A whole number: digits, or a number of the rule without decimals ("1.250.000").
bool ParseInteger(const QString& text, const NumberRule& rule, qint64& value)
{
    bool ok = false;
    if (IsPlainInteger(text)) {
        value = text.toLongLong(&ok);
        return ok;
    }
    const FileNumber number = ReadFileNumber(text, rule);
    if (number.kind != FileNumber::kNumber || !number.whole || std::fabs(number.value) > 9.0e15)
        return false;
    value = qint64(number.value);
    return true;
}

bool ParseNumber(const QString& text, const NumberRule& rule, double& value)
{
    const FileNumber number = ReadFileNumber(text, rule);
    value = number.value;
    return number.kind == FileNumber::kNumber;
}

// Whether a column of the type holds numbers.
bool IsNumberType(int type)
{
    return type == kDbUnsignedTinyInt || type == kDbSmallInt || type == kDbInteger || type == kDbSingle
        || type == kDbDouble || type == kDbCurrency;
}

// Digits of text from pos, exactly count of them; -1 when there are not.
int Digits(const QString& text, qsizetype pos, int count)
{
    if (pos + count > text.size())
        return -1;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[pos + i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

// The length of a zone designator at pos that ends the text ("Z", "+01",
// "+0100", "+01:00", "-05:00"); -1 for anything else.
qsizetype ZoneLength(const QString& text, qsizetype pos)
{
    const qsizetype rest = text.size() - pos;
    if (rest == 1 && text[pos] == QLatin1Char('Z'))
        return 1;
    if (rest < 3 || (text[pos] != QLatin1Char('+') && text[pos] != QLatin1Char('-')))
        return -1;
    const int hours = Digits(text, pos + 1, 2);
    if (hours < 0 || hours > 23)
        return -1;
    if (rest == 3)
        return 3;
    const qsizetype minutesAt = text[pos + 3] == QLatin1Char(':') ? pos + 4 : pos + 3;
    const int minutes = Digits(text, minutesAt, 2);
    return minutes >= 0 && minutes < 60 && minutesAt + 2 == text.size() ? rest : -1;
}

// "yyyy-MM-dd", optionally followed by ' ' or 'T' and "HH:mm" or "HH:mm:ss",
// and after a time by its offset ("Z", "+01:00"). A time given with its
// offset is held at its own wall time: the file says when it was there,
// and no zone of this machine moves it. Read by hand: a column of dates is
// the common case, and Qt's parser goes through the local time zone for
// every value.
bool ParseIsoDateTime(const QString& text, QDate& date, QTime& time)
{
    const int y = Digits(text, 0, 4), m = Digits(text, 5, 2), d = Digits(text, 8, 2);
    if (y < 0 || m < 0 || d < 0 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return false;
    date = QDate(y, m, d);
    time = QTime(0, 0);
    if (!date.isValid())
        return false;
    if (text.size() == 10)
        return true;
    if (text[10] != QLatin1Char(' ') && text[10] != QLatin1Char('T'))
        return false;
    const int h = Digits(text, 11, 2), min = Digits(text, 14, 2);
    if (h < 0 || min < 0 || text.size() < 16 || text[13] != QLatin1Char(':'))
        return false;
    int sec = 0;
    qsizetype end = 16;
    if (text.size() >= 19 && text[16] == QLatin1Char(':')) {
        sec = Digits(text, 17, 2);
        if (sec < 0)
            return false;
        end = 19;
    }
    if (end != text.size() && ZoneLength(text, end) < 0)
        return false;
    time = QTime(h, min, sec);
    return time.isValid();
}

// A date, a date with its time, or a time alone (on the driver's day zero),
// in ISO form or in the user's short date form. No time zone applies: the
// value is stored as written.
bool ParseDateTime(const QString& text, QDate& date, QTime& time)
{
    if (ParseIsoDateTime(text, date, time))
        return true;
    const QLocale locale = QLocale::system();
    const QString dateForm = locale.dateFormat(QLocale::ShortFormat);
    date = locale.toDate(text, dateForm);
    time = QTime(0, 0);
    if (date.isValid())
        return true;
    {
        // The date and the time apart: the time may itself hold a blank (AM/PM).
        for (qsizetype split = text.indexOf(QLatin1Char(' ')); split > 0; split = text.indexOf(QLatin1Char(' '), split + 1)) {
            date = locale.toDate(text.left(split), dateForm);
            if (!date.isValid())
                continue;
            const QString rest = text.mid(split + 1);
            for (const QString& form : {locale.timeFormat(QLocale::LongFormat), locale.timeFormat(QLocale::ShortFormat)}) {
                time = locale.toTime(rest, form);
                if (time.isValid())
                    return true;
            }
        }
    }
    date = QDate();
    for (const QString& form : {QStringLiteral("HH:mm:ss"), QStringLiteral("HH:mm"), QStringLiteral("H:mm:ss"),
                                QStringLiteral("H:mm")}) {
        time = QTime::fromString(text, form);
        if (time.isValid()) {
            date = QDate(1899, 12, 30);
            return true;
        }
    }
    return false;
}

// The value as its column's type holds it, or false when it cannot.
bool Convert(const QString& text, int type, const NumberRule& rule, QVariant& value)
{
    if (type == kDbVarWChar || type == kDbLongVarWChar) {
        value = text;
        return true;
    }
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        value = QVariant();
        return true;
    }
    switch (type) {
    case kDbUnsignedTinyInt:
    case kDbSmallInt:
    case kDbInteger: {
        qint64 v = 0;
        if (!ParseInteger(t, rule, v))
            return false;
        const qint64 low = type == kDbUnsignedTinyInt ? 0 : type == kDbSmallInt ? -32768 : std::numeric_limits<qint32>::min();
        const qint64 high = type == kDbUnsignedTinyInt ? 255 : type == kDbSmallInt ? 32767 : std::numeric_limits<qint32>::max();
        if (v < low || v > high)
            return false;
        value = v;
        return true;
    }
    case kDbSingle:
    case kDbDouble:
    case kDbCurrency: {
        double v = 0;
        if (!ParseNumber(t, rule, v))
            return false;
        if (type == kDbSingle && std::fabs(v) > double(std::numeric_limits<float>::max()))
            return false;
        if (type == kDbCurrency) {
            // Currency keeps four decimals, within its 64-bit range.
            if (std::fabs(v) > 922337203685477.0)
                return false;
            v = std::round(v * 10000.0) / 10000.0;
        }
        value = v;
        return true;
    }
    case kDbDbTimeStamp: {
        QDate date;
        QTime time;
        if (!ParseDateTime(t, date, time))
            return false;
        value = time == QTime(0, 0) ? date.toString(Qt::ISODate)
                                    : date.toString(Qt::ISODate) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
        return true;
    }
    case kDbBoolean: {
        const QString l = t.toLower();
        if (l == QLatin1String("true") || l == QLatin1String("yes") || l == QLatin1String("on") || l == QLatin1String("1")
            || l == QLatin1String("-1"))
            value = 1;
        else if (l == QLatin1String("false") || l == QLatin1String("no") || l == QLatin1String("off") || l == QLatin1String("0"))
            value = 0;
        else
            return false;
        return true;
    }
    default:
        value = text;
        return true;
    }
}

QString TypeWord(int type)
{
    switch (type) {
    case kDbBoolean: return QStringLiteral("Bit");
    case kDbUnsignedTinyInt: return QStringLiteral("Byte");
    case kDbSmallInt: return QStringLiteral("Short");
    case kDbInteger: return QStringLiteral("Long");
    case kDbCurrency: return QStringLiteral("Currency");
    case kDbSingle: return QStringLiteral("Single");
    case kDbDouble: return QStringLiteral("Double");
    case kDbDbTimeStamp: return QStringLiteral("DateTime");
    case kDbLongVarWChar: return QStringLiteral("Memo");
    default: return QStringLiteral("Text");
    }
}

// What the scanned values of a column have in common. Whether they are
// decimal numbers depends on the file's decimal separator, which only the
// whole file shows: each candidate is kept until it is known.
struct Guess {
    bool any = false;
    bool isLong = true;
    std::array<bool, kCandidates> isDouble { true, true, true, true };
    bool longText = false;
    void Add(const QString& text)
    {
        if (text.size() > 255)
            longText = true;
        const QString t = text.trimmed();
        if (t.isEmpty())
            return;
        any = true;
        // A number written with leading zeros (an article or postal code)
        // would not read back as written.
        const QString digits = t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')) ? t.mid(1) : t;
        if (digits.size() > 1 && digits[0] == QLatin1Char('0') && digits[1].isDigit()) {
            isLong = false;
            isDouble.fill(false);
        }
        if (isLong) {
            qint64 i = 0;
            isLong = IsPlainInteger(t) && ParseInteger(t, RuleOf(kSessionFile), i)
                     && i >= std::numeric_limits<qint32>::min() && i <= std::numeric_limits<qint32>::max();
        }
        for (int c = 0; c < kCandidates; ++c)
            if (isDouble[size_t(c)])
                isDouble[size_t(c)] = ReadFileNumber(t, RuleOf(Candidate(c))).kind == FileNumber::kNumber;
    }
    int Type(Candidate file) const
    {
        if (any && isLong)
            return kDbInteger;
        // A column that only looks like dates stays text: the file holds
        // what it wrote, and only its SCHEMA.INI makes a column one of
        // dates, which then print in the session's form.
        if (any && isDouble[size_t(file)])
            return kDbDouble;
        return longText ? kDbLongVarWChar : kDbVarWChar;
    }
};

// The name made unique among the table's names, which differ in more than
// their letters' case: a second "Name" is "Name1".
QString UniqueName(const QString& name, QSet<QString>& used)
{
    QString unique = name;
    for (int n = 1; used.contains(unique.toLower()); ++n)
        unique = name + QString::number(n);
    used.insert(unique.toLower());
    return unique;
}

DbTextColumn ParseColumnEntry(const QString& entry)
{
    DbTextColumn column;
    QString rest = entry.trimmed();
    if (rest.startsWith(QLatin1Char('"'))) {
        const qsizetype close = rest.indexOf(QLatin1Char('"'), 1);
        column.name = rest.mid(1, (close < 0 ? rest.size() : close) - 1);
        rest = close < 0 ? QString() : rest.mid(close + 1);
    } else {
        const qsizetype blank = rest.indexOf(QRegularExpression(QStringLiteral("\\s")));
        column.name = blank < 0 ? rest : rest.left(blank);
        rest = blank < 0 ? QString() : rest.mid(blank);
    }
    const QStringList words = rest.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    column.type = words.isEmpty() ? QStringLiteral("Text") : words[0];
    for (qsizetype i = 1; i + 1 < words.size(); ++i)
        if (words[i].compare(QLatin1String("Width"), Qt::CaseInsensitive) == 0)
            column.width = std::max(0, words[i + 1].toInt());
    return column;
}
}

QString TextTableName(const QString& fileName)
{
    QString name = fileName;
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name[dot] = QLatin1Char('#');
    return name;
}

QString SchemaIniPath(const QString& folder)
{
    const QDir dir(folder);
    const QStringList found = dir.entryList({QStringLiteral("SCHEMA.INI")}, QDir::Files | QDir::Hidden | QDir::System,
                                            QDir::Name);
    for (const QString& name : found)
        if (name.compare(QLatin1String("SCHEMA.INI"), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return dir.filePath(QStringLiteral("SCHEMA.INI"));
}

int TextTypeFromWord(const QString& word)
{
    struct Row {
        const char* word;
        int type;
    };
    static const Row rows[] = {
        {"Bit", kDbBoolean},   {"Byte", kDbUnsignedTinyInt}, {"Short", kDbSmallInt}, {"Integer", kDbSmallInt},
        {"Long", kDbInteger},  {"Currency", kDbCurrency},    {"Single", kDbSingle},  {"Double", kDbDouble},
        {"Float", kDbDouble},  {"DateTime", kDbDbTimeStamp}, {"Date", kDbDbTimeStamp}, {"Text", kDbVarWChar},
        {"Char", kDbVarWChar}, {"Memo", kDbLongVarWChar},    {"LongChar", kDbLongVarWChar},
    };
    for (const Row& r : rows)
        if (word.compare(QLatin1String(r.word), Qt::CaseInsensitive) == 0)
            return r.type;
    return -1;
}

DbTextFormat ReadTextFormat(const QString& localPath)
{
    const QFileInfo info(localPath);
    CIniFile ini;
    if (!ini.Load(SchemaIniPath(info.absolutePath())))
        return DbTextFormat();
    return ReadTextFormat(ini, info.fileName());
}

DbTextFormat ReadTextFormat(const CIniFile& ini, const QString& section)
{
    DbTextFormat format;
    if (!ini.HasSection(section))
        return format;
    const QString header = ini.GetString(section, QStringLiteral("ColNameHeader"));
    if (header.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        format.header = false;
    const QString f = ini.GetString(section, QStringLiteral("Format"));
    if (f.compare(QLatin1String("TabDelimited"), Qt::CaseInsensitive) == 0)
        format.delimiter = '\t';
    else if (f.size() == 12 && f.startsWith(QLatin1String("Delimited("), Qt::CaseInsensitive) && f.endsWith(QLatin1Char(')')))
        format.delimiter = AnsiByte(f[10]);
    // UTF-8 goes by its code page number, as the text driver spells it.
    const QString charSet = ini.GetString(section, QStringLiteral("CharacterSet")).trimmed();
    if (charSet.compare(QLatin1String("OEM"), Qt::CaseInsensitive) == 0)
        format.charSet = 1;
    else if (charSet == QLatin1String("65001"))
        format.charSet = 2;
    // Only a separator that numbers are written with can be declared.
    const QString symbol = ini.GetString(section, QStringLiteral("DecimalSymbol"));
    if (symbol == QLatin1String(".") || symbol == QLatin1String(","))
        format.decimalSymbol = symbol.at(0);
    bool ok = false;
    const int scan = ini.GetString(section, QStringLiteral("MaxScanRows")).toInt(&ok);
    if (ok && scan >= 0)
        format.maxScanRows = scan;
    for (int i = 1; i <= kMaxColumns; ++i) {
        const QString key = QStringLiteral("Col%1").arg(i);
        if (!ini.HasKey(section, key))
            break;
        format.columns << ParseColumnEntry(ini.GetRawString(section, key));
    }
    return format;
}

namespace {
// A value of the kind that records hold and column names do not: digits,
// with nothing but signs, blanks and the separators of numbers, codes,
// dates and times among them.
bool IsDataLike(const QString& value)
{
    const QString t = value.trimmed();
    bool digit = false;
    for (const QChar c : t) {
        if (c.isDigit())
            digit = true;
        else if (!QStringLiteral(" +-.,:/'").contains(c))
            return false;
    }
    return digit;
}
}

DbTextLook LookAtTextLines(const QByteArray& head, bool whole)
{
    constexpr size_t kLookedRecords = 20;
    QByteArray lines = head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head;
    if (!whole)
        lines.truncate(lines.lastIndexOf('\n') + 1);
    DbTextLook look;
    std::vector<QStringList> best;
    size_t bestAlike = 0;
    for (const char delimiter : {';', ',', '\t', '|'}) {
        std::vector<QStringList> records;
        CRecordSplitter splitter(delimiter, '"');
        QString failure;
        // A fault (a quote left open) ends the look; the lines before it count.
        splitter.Run(lines, [&](const Record& r) {
            QStringList cells;
            for (int i = 0; i < r.Count(); ++i)
                cells << QString::fromLatin1(r.Data(i), qsizetype(r.Size(i)));
            records.push_back(cells);
            return records.size() < kLookedRecords;
        }, failure);
        if (records.empty() || records.front().size() < 2)
            continue;
        const qsizetype columns = records.front().size();
        const size_t alike = size_t(std::count_if(
            records.begin(), records.end(), [columns](const QStringList& r) { return r.size() == columns; }));
        // Lines all split alike first, then more of them alike, then more
        // columns; on a tie the delimiter named first.
        const auto better = [&] {
            if (best.empty())
                return true;
            const bool all = alike == records.size();
            if (all != (bestAlike == best.size()))
                return all;
            if (alike * best.size() != bestAlike * records.size())
                return alike * best.size() > bestAlike * records.size();
            return columns > best.front().size();
        };
        if (2 * alike > records.size() && better()) {
            best = records;
            bestAlike = alike;
            look.delimiter = delimiter;
        }
    }
    if (best.empty())
        return look;
    const QStringList& first = best.front();
    if (std::any_of(first.begin(), first.end(), IsDataLike)) {
        look.header = 0;
        return look;
    }
    QSet<QString> names;
    for (const QString& cell : first)
        if (!cell.trimmed().isEmpty())
            names.insert(cell.trimmed().toLower());
    if (best.size() < 2 || names.size() != first.size())
        return look;
    for (qsizetype c = 0; c < first.size(); ++c) {
        bool any = false;
        bool data = true;
        for (size_t r = 1; r < best.size() && data; ++r) {
            const QString value = c < best[r].size() ? best[r][c].trimmed() : QString();
            if (value.isEmpty())
                continue;
            any = true;
            data = IsDataLike(value);
        }
        if (any && data) {
            look.header = 1;
            break;
        }
    }
    return look;
}

DbError TextFileTooLargeError(const QString& localPath)
{
    return { kDbErrFailed,
        QStringLiteral("The text file '%1' cannot be read: it is larger than the %2 MB that can be read.")
            .arg(localPath)
            .arg(kMaxFileBytes / (1024 * 1024)) };
}

bool LoadTextFile(
    const QString& localPath, const DbTextFormat& format, QSqlDatabase& target, DbError& error, DbTextValues* numbers)
{
    auto fail = [&](const QString& why) {
        error = {kDbErrFailed, QStringLiteral("The text file '%1' cannot be read: %2.").arg(localPath, why)};
        return false;
    };
    QFile file;
    switch (OpenRegularFile(localPath, kMaxFileBytes, file)) {
    case FileRead::Read:
        break;
    case FileRead::TooLarge:
        error = TextFileTooLargeError(localPath);
        return false;
    case FileRead::NotOpened:
    case FileRead::NotRegular:
        error = {kDbErrFailed, QStringLiteral("Could not read the file '%1'.").arg(localPath)};
        return false;
    }
    const QByteArray whole = ReadAtMost(file, kMaxFileBytes);
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (whole.size() > kMaxFileBytes) // the file grew since its size was asked
        return fail(QStringLiteral("it is larger than the %1 MB that can be read").arg(kMaxFileBytes / (1024 * 1024)));
    file.close();
    // A byte-order mark says UTF-8 whatever the section says, and is no
    // part of the first value.
    const bool marked = whole.startsWith("\xEF\xBB\xBF");
    const QByteArray data = marked ? QByteArray::fromRawData(whole.constData() + 3, whole.size() - 3) : whole;
    if (const qsizetype nul = data.indexOf('\0'); nul >= 0)
        return fail(QStringLiteral("line %1 holds binary data, so it is not a text file").arg(data.left(nul).count('\n') + 1));
    if (format.delimiter == format.quote || format.delimiter == '\r' || format.delimiter == '\n' || format.delimiter == '\0')
        return fail(QStringLiteral("the delimiter '%1' cannot separate its values").arg(QLatin1Char(format.delimiter)));
    Decoder decode;
    if (!MakeDecoder(marked ? 2 : format.charSet, decode))
        return fail(QStringLiteral("code page 850 (OEM) is not available on this computer"));
    auto text = [&](const Record& r, int i) { return decode(r.Data(i), r.Size(i)); };
    const bool declared = !format.decimalSymbol.isNull();

    // First pass: the columns, the header's names, the scanned values' types
    // and the decimal separators that the file's numbers show.
    int columns = 0;
    qint64 rows = 0;
    QStringList headerNames;
    std::vector<Guess> guesses;
    // By the file's column: whether its numbers show a decimal point, a
    // decimal comma.
    std::vector<char> showsPoint;
    std::vector<char> showsComma;
    QString failure;
    CRecordSplitter splitter(format.delimiter, format.quote);
    bool first = true;
    if (!splitter.Run(data, [&](const Record& r) {
            columns = std::max(columns, r.Count());
            if (first && format.header) {
                first = false;
                for (int i = 0; i < r.Count(); ++i)
                    headerNames << text(r, i).trimmed();
                return true;
            }
            first = false;
            if (++rows > kMaxRows) {
                splitter.Fail(QStringLiteral("it has more than %1 lines").arg(kMaxRows));
                return false;
            }
            const bool scanned = format.maxScanRows == 0 || rows <= format.maxScanRows;
            if (scanned && guesses.size() < size_t(r.Count()))
                guesses.resize(size_t(r.Count()));
            if (showsPoint.size() < size_t(r.Count())) {
                showsPoint.resize(size_t(r.Count()), 0);
                showsComma.resize(size_t(r.Count()), 0);
            }
            for (int i = 0; i < r.Count(); ++i) {
                if (r.empty[size_t(i)])
                    continue;
                char& point = showsPoint[size_t(i)];
                char& comma = showsComma[size_t(i)];
                const bool shows = !declared && MayShow(r.Data(i), r.Size(i), point, comma);
                if (!scanned && !shows)
                    continue;
                const QString value = text(r, i);
                if (scanned)
                    guesses[size_t(i)].Add(value);
                if (shows) {
                    const QChar shown = NumberForms::ShownDecimal(value);
                    point = point || shown == QLatin1Char('.');
                    comma = comma || shown == QLatin1Char(',');
                }
            }
            return true;
        }, failure))
        return fail(failure);
    if (columns == 0)
        return fail(QStringLiteral("it holds no values"));
    if (rows * columns > kMaxCells)
        return fail(QStringLiteral("it holds more than %1 values").arg(kMaxCells));
    // Each column's decimal separator: the declared one, else the one its
    // numbers show, else the one the file's other columns show (a file is
    // written in one locale). The session's counts only where none shows one.
    showsPoint.resize(size_t(columns), 0);
    showsComma.resize(size_t(columns), 0);
    const bool anyPoint = std::any_of(showsPoint.begin(), showsPoint.end(), [](char shows) { return shows != 0; });
    const bool anyComma = std::any_of(showsComma.begin(), showsComma.end(), [](char shows) { return shows != 0; });
    const Candidate fileShown = !declared ? CandidateOf(anyPoint, anyComma)
        : format.decimalSymbol == QLatin1Char(',') ? kCommaFile
                                                    : kPointFile;
    std::vector<Candidate> shown(size_t(columns), fileShown);
    for (size_t c = 0; c < size_t(columns); ++c)
        if (!declared && (showsPoint[c] || showsComma[c]))
            shown[c] = CandidateOf(showsPoint[c], showsComma[c]);
    if (numbers)
        numbers->numbers = RuleOf(fileShown).source;

    // Which of the file's columns each column of the table reads, and the
    // "Col" entry it is read by: by place, or where the header line names the
    // columns, by the names it gives them. A file saved again with a column
    // added or moved still gives each field its own value; one whose header
    // line lacks a column of the settings (renamed, removed, or the line no
    // longer split by the delimiter) is refused rather than read into other
    // fields.
    std::vector<int> source;
    std::vector<const DbTextColumn*> entries;
    if (format.header && !format.columns.isEmpty()) {
        QStringList fileNames;
        QSet<QString> fileUsed;
        for (int c = 0; c < columns; ++c)
            fileNames << UniqueName(c < headerNames.size() && !headerNames[c].isEmpty() ? headerNames[c]
                                                                                        : QStringLiteral("F%1").arg(c + 1),
                fileUsed);
        std::vector<const DbTextColumn*> byColumn(size_t(columns), nullptr);
        std::vector<int> named;
        QStringList schemaNames;
        QStringList unnamed;
        for (const DbTextColumn& entry : format.columns) {
            const QString name = entry.name.trimmed();
            schemaNames << name;
            int found = -1;
            for (int c = 0; c < columns && found < 0; ++c)
                if (!byColumn[size_t(c)] && fileNames[c].compare(name, Qt::CaseInsensitive) == 0)
                    found = c;
            if (found < 0) {
                unnamed << name;
                continue;
            }
            byColumn[size_t(found)] = &entry;
            named.push_back(found);
        }
        if (format.columnsBound && !unnamed.isEmpty()) {
            if (numbers) {
                numbers->schemaColumns = schemaNames;
                numbers->fileColumns = fileNames;
            }
            return fail(QStringLiteral("its first line does not name the column%1 %2 of its settings")
                            .arg(unnamed.size() == 1 ? QString() : QStringLiteral("s"), unnamed.join(QStringLiteral(", "))));
        }
        // Bound columns keep the order of the settings, so that the first
        // field is still the one the label takes its copies from; the
        // file's other columns follow in its order.
        if (format.columnsBound)
            source = named;
        for (int c = 0; c < columns; ++c)
            if (!format.columnsBound || !byColumn[size_t(c)])
                source.push_back(c);
        for (const int c : source)
            entries.push_back(byColumn[size_t(c)]);
    } else {
        for (int c = 0; c < columns; ++c) {
            source.push_back(c);
            entries.push_back(c < format.columns.size() ? &format.columns[c] : nullptr);
        }
    }

    QStringList names;
    std::vector<int> types(size_t(columns), kDbVarWChar);
    std::vector<int> widths(size_t(columns), 255);
    QSet<QString> used;
    for (int t = 0; t < columns; ++t) {
        const int c = source[size_t(t)];
        const DbTextColumn* entry = entries[size_t(t)];
        names << UniqueName(entry && !entry->name.trimmed().isEmpty() ? entry->name.trimmed()
                            : c < headerNames.size() && !headerNames[c].isEmpty() ? headerNames[c]
                                                                                  : QStringLiteral("F%1").arg(c + 1),
            used);
        const int typed = entry ? TextTypeFromWord(entry->type) : -1;
        types[size_t(t)] = typed >= 0 ? typed : entry ? kDbVarWChar : size_t(c) < guesses.size() ? guesses[size_t(c)].Type(shown[size_t(c)]) : kDbVarWChar;
        if (entry && entry->width > 0 && entry->width <= 255)
            widths[size_t(t)] = entry->width;
    }

    // Second pass, over every value of a number column, also those past the
    // scanned rows: a column in which some number would not come back as
    // written (a code beyond what its type holds, a price with its zeros, one
    // written with an exponent, one that reads two ways) keeps the file's
    // text. A value that is no number at all ("abc") leaves the column as
    // it is: the third pass keeps it as its bytes, so that the file opens
    // and whatever uses that value of that record refuses it.
    const std::vector<int> declaredTypes = types;
    std::vector<char> keepsText(size_t(columns), 0);
    auto isTextType = [](int type) { return type == kDbVarWChar || type == kDbLongVarWChar; };
    std::vector<NumberRule> rules;
    for (int t = 0; t < columns; ++t)
        rules.push_back(RuleOf(shown[size_t(source[size_t(t)])]));
    if (numbers)
        for (int t = 0; t < columns; ++t)
            numbers->columnNumbers.insert(names[t].toLower(), rules[size_t(t)].source);
    auto noNumber = [&](const QString& written, const NumberRule& rule) {
        const QString t = written.trimmed();
        return !t.isEmpty() && ReadFileNumber(t, rule).kind == FileNumber::kNone;
    };
    first = true;
    const bool anyNumbers = std::any_of(declaredTypes.begin(), declaredTypes.end(), IsNumberType);
    if (anyNumbers && !splitter.Run(data, [&](const Record& r) {
            if (first && format.header) {
                first = false;
                return true;
            }
            first = false;
            bool open = false;
            for (int t = 0; t < columns; ++t) {
                const int type = declaredTypes[size_t(t)];
                if (!IsNumberType(type) || keepsText[size_t(t)])
                    continue;
                open = true;
                const int c = source[size_t(t)];
                if (c >= r.Count() || r.empty[size_t(c)])
                    continue;
                const QString written = text(r, c);
                QVariant value;
                if (Convert(written, type, rules[size_t(t)], value)
                    && (value.isNull() || DbComesBackAsWritten(written, value, type)))
                    continue;
                if (!noNumber(written, rules[size_t(t)]))
                    keepsText[size_t(t)] = 1;
            }
            // Once every number column keeps its text, nothing more is to learn.
            return open;
        }, failure))
        return fail(failure);
    for (int t = 0; t < columns; ++t) {
        const size_t c = size_t(source[size_t(t)]);
        if (keepsText[size_t(t)])
            types[size_t(t)] = c < guesses.size() && guesses[c].longText ? kDbLongVarWChar : kDbVarWChar;
    }
    std::vector<char> refuses(size_t(columns), 0);
    auto refused = [&](int c) {
        refuses[size_t(c)] = 1;
        if (numbers)
            numbers->refusedTypes.insert(names[c].toLower(), TypeWord(declaredTypes[size_t(c)]));
    };

    const QString table = TextTableName(QFileInfo(localPath).fileName());
    QStringList defs;
    for (int c = 0; c < columns; ++c)
        defs << SqlQuoteName(names[c]) + QLatin1Char(' ') + DbDeclaredType(types[size_t(c)], widths[size_t(c)]);
    QSqlQuery q(target);
    if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(SqlQuoteName(table), defs.join(QStringLiteral(", ")))))
        return fail(q.lastError().text());
    QStringList marks;
    for (int c = 0; c < columns; ++c)
        marks << QStringLiteral("?");
    if (!q.prepare(
            QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(SqlQuoteName(table), marks.join(QLatin1Char(',')))))
        return fail(q.lastError().text());

    // Third pass: every value in its column's type.
    target.transaction();
    first = true;
    QString sqlFailure;
    if (!splitter.Run(data, [&](const Record& r) {
            if (first && format.header) {
                first = false;
                return true;
            }
            first = false;
            for (int t = 0; t < columns; ++t) {
                QVariant value;
                const int c = source[size_t(t)];
                if (c < r.Count() && !r.empty[size_t(c)]) {
                    const QString written = text(r, c);
                    const int type = types[size_t(t)];
                    // A value its column cannot hold goes in as its bytes: the
                    // record operations tell it by them.
                    if (isTextType(type)) {
                        if (keepsText[size_t(t)] && noNumber(written, rules[size_t(t)])) {
                            value = written.toUtf8();
                            if (!refuses[size_t(t)])
                                refused(t);
                        } else {
                            value = written;
                        }
                    } else if (!Convert(written, type, rules[size_t(t)], value)) {
                        value = written.toUtf8();
                        if (!refuses[size_t(t)])
                            refused(t);
                    }
                }
                q.bindValue(t, value);
            }
            if (!q.exec()) {
                sqlFailure = q.lastError().text();
                return false;
            }
            return true;
        }, failure) || !sqlFailure.isEmpty()) {
        target.rollback();
        return fail(failure.isEmpty() ? sqlFailure : failure);
    }
    target.commit();
    return true;
}

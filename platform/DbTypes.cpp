#include "platform/DbTypes.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>

int DbTypeFromDeclared(const QString& declared, int* size)
{
    const QString t = declared.trimmed().toUpper();
    static const QRegularExpression lengthRe(QStringLiteral("\\(\\s*(\\d+)"));
    const auto m = lengthRe.match(t);
    if (size)
        *size = m.hasMatch() ? m.captured(1).toInt() : 0;
    QString base = t.section(QLatin1Char('('), 0, 0).trimmed();
    if (base.isEmpty())
        return kDbVarWChar;
    struct Row {
        const char* word;
        int type;
    };
    static const Row exact[] = {
        {"SMALLINT", kDbSmallInt}, {"SHORT", kDbSmallInt}, {"INT2", kDbSmallInt},
        {"INTEGER", kDbInteger}, {"INT", kDbInteger}, {"LONG", kDbInteger}, {"INT4", kDbInteger},
        {"MEDIUMINT", kDbInteger}, {"COUNTER", kDbInteger}, {"AUTOINCREMENT", kDbInteger},
        {"SINGLE", kDbSingle}, {"REAL", kDbSingle}, {"FLOAT4", kDbSingle},
        {"DOUBLE", kDbDouble}, {"FLOAT", kDbDouble}, {"DOUBLE PRECISION", kDbDouble}, {"FLOAT8", kDbDouble},
        {"CURRENCY", kDbCurrency}, {"MONEY", kDbCurrency},
        {"DATETIME", kDbDbTimeStamp}, {"TIMESTAMP", kDbDbTimeStamp}, {"DATE", kDbDbDate}, {"TIME", kDbDbTime},
        {"JETDATE", kDbDate},
        {"BIT", kDbBoolean}, {"BOOLEAN", kDbBoolean}, {"BOOL", kDbBoolean}, {"YESNO", kDbBoolean},
        {"TINYINT", kDbUnsignedTinyInt}, {"BYTE", kDbUnsignedTinyInt},
        {"BIGINT", kDbBigInt}, {"INT8", kDbBigInt},
        {"DECIMAL", kDbNumeric}, {"NUMERIC", kDbNumeric}, {"DECIMAL TEXT", kDbNumeric},
        {"GUID", kDbGuid}, {"UNIQUEIDENTIFIER", kDbGuid},
        {"MEMO", kDbLongVarWChar}, {"TEXT", kDbLongVarWChar}, {"LONGTEXT", kDbLongVarWChar}, {"CLOB", kDbLongVarWChar},
        {"BLOB", kDbLongVarBinary}, {"IMAGE", kDbLongVarBinary}, {"OLEOBJECT", kDbLongVarBinary}, {"LONGBINARY", kDbLongVarBinary},
        {"BINARY", kDbBinary}, {"VARBINARY", kDbVarBinary},
        {"CHAR", kDbWChar}, {"NCHAR", kDbWChar}, {"CHARACTER", kDbWChar},
        {"VARCHAR", kDbVarWChar}, {"NVARCHAR", kDbVarWChar}, {"VARYING CHARACTER", kDbVarWChar},
    };
    for (const Row& r : exact)
        if (base == QLatin1String(r.word))
            return r.type;
    // SQLite's own affinity rules for names it does not know.
    if (base.contains(QLatin1String("INT")))
        return kDbInteger;
    if (base.contains(QLatin1String("CHAR")) || base.contains(QLatin1String("CLOB")))
        return kDbVarWChar;
    if (base.contains(QLatin1String("TEXT")))
        return kDbLongVarWChar;
    if (base.contains(QLatin1String("BLOB")))
        return kDbLongVarBinary;
    if (base.contains(QLatin1String("REAL")) || base.contains(QLatin1String("FLOA")) || base.contains(QLatin1String("DOUB")))
        return kDbDouble;
    return kDbVarWChar;
}

QString DbDeclaredType(int type, int size)
{
    switch (type) {
    case kDbSmallInt: return QStringLiteral("SMALLINT");
    case kDbInteger: return QStringLiteral("INTEGER");
    case kDbSingle: return QStringLiteral("SINGLE");
    case kDbDouble: return QStringLiteral("DOUBLE");
    case kDbCurrency: return QStringLiteral("CURRENCY");
    case kDbDate: return QStringLiteral("JETDATE");
    case kDbDbDate: return QStringLiteral("DATE");
    case kDbDbTime: return QStringLiteral("TIME");
    case kDbDbTimeStamp: return QStringLiteral("DATETIME");
    case kDbBoolean: return QStringLiteral("BIT");
    case kDbTinyInt:
    case kDbUnsignedTinyInt: return QStringLiteral("BYTE");
    case kDbBigInt: return QStringLiteral("BIGINT");
    case kDbDecimal:
    case kDbNumeric: return QStringLiteral("NUMERIC");
    case kDbGuid: return QStringLiteral("GUID");
    // Not "MEMO": SQLite gives a type word it does not know numeric
    // affinity, which would turn a memo's "00123" into 123.
    case kDbLongVarChar:
    case kDbLongVarWChar: return QStringLiteral("TEXT");
    case kDbBinary:
    case kDbVarBinary: return QStringLiteral("VARBINARY");
    case kDbLongVarBinary: return QStringLiteral("BLOB");
    default:
        return size > 0 ? QStringLiteral("VARCHAR(%1)").arg(size) : QStringLiteral("VARCHAR(255)");
    }
}

DbAffinity DbSqliteAffinity(const QString& declared)
{
    // SQLite's rules, in its order, on the declaration's words as written.
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return DbAffinity::kInteger;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return DbAffinity::kText;
    if (t.contains(QLatin1String("BLOB")) || t.trimmed().isEmpty())
        return DbAffinity::kBlob;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return DbAffinity::kReal;
    return DbAffinity::kNumeric;
}

bool DbDeclaredKeepsText(const QString& declared)
{
    const DbAffinity affinity = DbSqliteAffinity(declared);
    return affinity == DbAffinity::kText || affinity == DbAffinity::kBlob;
}

bool IsDbTextType(int type)
{
    switch (type) {
    case kDbChar:
    case kDbWChar:
    case kDbVarChar:
    case kDbVarWChar:
    case kDbLongVarChar:
    case kDbLongVarWChar:
        return true;
    default:
        return false;
    }
}

namespace {
bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

QString DbDeclaredWideDecimal()
{
    return QStringLiteral("DECIMAL TEXT");
}

namespace {
// The word before a declared text type that makes its texts the numbers of
// a number field; it holds none of the words by which SQLite gives an
// affinity, so the text type after it gives the column its own.
const QString kNumberTextWord = QStringLiteral("NUMBER ");
} // namespace

QString DbDeclaredNumberText(int size, bool longText)
{
    return kNumberTextWord
        + (longText ? DbDeclaredType(kDbLongVarWChar) : DbDeclaredType(kDbVarWChar, size > 0 && size <= 255 ? size : 255));
}

bool DbDeclaresNumberText(const QString& declared)
{
    return declared.trimmed().startsWith(kNumberTextWord, Qt::CaseInsensitive);
}

QString DbDeclaredAnyKind()
{
    return QString();
}

bool IsDbType(int type)
{
    return std::find(std::begin(kDbTypes), std::end(kDbTypes), type) != std::end(kDbTypes);
}

bool DbDecimalKeepsDigits(const QString& decimal)
{
    const QString t = decimal.trimmed();
    const qsizetype start = t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')) ? 1 : 0;
    const QStringView unsigned_ = QStringView(t).mid(start);
    const qsizetype point = unsigned_.indexOf(QLatin1Char('.'));
    QStringView whole = point < 0 ? unsigned_ : unsigned_.left(point);
    QStringView fraction = point < 0 ? QStringView() : unsigned_.mid(point + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    if (!std::all_of(whole.begin(), whole.end(), IsAsciiDigit)
        || !std::all_of(fraction.begin(), fraction.end(), IsAsciiDigit))
        return false;
    // SQLite reads a text of digits alone as a 64-bit integer, exactly; any
    // other through a double.
    if (point < 0) {
        bool ok = false;
        t.toLongLong(&ok);
        return ok;
    }
    while (!fraction.isEmpty() && fraction.back() == QLatin1Char('0'))
        fraction.chop(1);
    while (!whole.isEmpty() && whole.front() == QLatin1Char('0'))
        whole = whole.mid(1);
    qsizetype significant = whole.size() + fraction.size();
    if (whole.isEmpty())
        for (qsizetype i = 0; i < fraction.size() && fraction[i] == QLatin1Char('0'); ++i)
            --significant;
    return significant <= 15 && fraction.size() <= 6;
}

bool DbComesBackAsWritten(const QString& text, const QVariant& value, int type)
{
    const QString written = text.trimmed();
    switch (type) {
    case kDbSingle:
    case kDbDouble:
    case kDbCurrency:
        // Decimals end in no zero as they are handed over ("2.50" comes back
        // "2.5"); most prices are told by that without formatting them.
        if (written.endsWith(QLatin1Char('0')) && (written.contains(QLatin1Char('.')) || written.contains(QLatin1Char(','))))
            return false;
        return DbFloatText(value) == written;
    default: {
        // A whole number comes back as its digits, a minus sign before them,
        // without a plus sign or leading zeros; zero as "0". The value was
        // read from this text, so its digits are enough.
        Q_UNUSED(value);
        const QStringView digits = written.startsWith(QLatin1Char('-')) ? QStringView(written).mid(1) : QStringView(written);
        if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), IsAsciiDigit))
            return false;
        if (digits.front() == QLatin1Char('0'))
            return written == QLatin1String("0");
        return true;
    }
    }
}

QVariant DbCoerceValue(const QVariant& value, int type)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    // Bytes in a column that holds no bytes are a value its type cannot
    // hold, kept as they are so that it is told, not read as something else.
    if (value.typeId() == QMetaType::QByteArray && type != kDbBinary && type != kDbVarBinary && type != kDbLongVarBinary)
        return value;
    bool ok = false;
    // Values keep their whole width: a column declared narrower than what it
    // holds (SQLite keeps any integer in an INTEGER column) reads exactly.
    switch (type) {
    case kDbSmallInt:
    case kDbInteger:
    case kDbUnsignedTinyInt:
    case kDbTinyInt:
    case kDbBigInt: {
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return value;
        const qlonglong v = value.toLongLong(&ok);
        if (!ok)
            return value;
        if (type == kDbBigInt || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return QVariant(v);
        if (type == kDbSmallInt && v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max())
            return QVariant::fromValue<qint16>(qint16(v));
        if ((type == kDbUnsignedTinyInt || type == kDbTinyInt) && v >= 0 && v <= 255)
            return QVariant::fromValue<quint8>(quint8(v));
        return QVariant(int(v));
    }
    case kDbSingle:
    case kDbDouble:
    case kDbCurrency: {
        // A whole number that a double would round (a code of 18 digits in
        // a dBASE N field) keeps its digits.
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
            const qlonglong whole = value.toLongLong();
            constexpr qlonglong kExactInDouble = qlonglong(1) << 53;
            if (whole > kExactInDouble || whole < -kExactInDouble)
                return QVariant(whole);
        }
        const double v = value.toDouble(&ok);
        return ok ? QVariant(v) : value;
    }
    case kDbDecimal:
    case kDbNumeric: {
        // A decimal given as text keeps its digits; the text is checked to be one.
        if (value.typeId() != QMetaType::QString)
            return value;
        static const QRegularExpression decimalRe(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
        if (decimalRe.match(value.toString()).hasMatch())
            return QVariant(value.toString().trimmed());
        const double v = value.toDouble(&ok);
        return ok ? QVariant(v) : value;
    }
    case kDbBoolean:
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toLower();
            return QVariant(s == QLatin1String("true") || s == QLatin1String("t") || s == QLatin1String("yes")
                            || s.toLongLong() != 0);
        }
        return QVariant(value.toLongLong() != 0);
    case kDbDate:
    case kDbDbDate:
    case kDbDbTime:
    case kDbDbTimeStamp: {
        // Only a text is read as a date or a time: a number in a column of
        // dates (SQLite keeps one there) stays the number it is.
        if (value.typeId() != QMetaType::QString)
            return value;
        const QString s = value.toString();
        QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(s, Qt::ISODate);
            if (d.isValid())
                return QVariant(d);
            // A time has its minutes: "12" is no time of day.
            const QTime t = s.contains(QLatin1Char(':')) ? QTime::fromString(s, Qt::ISODate) : QTime();
            if (t.isValid())
                return QVariant(t);
            return value;
        }
        return QVariant(dt);
    }
    default:
        return value;
    }
}

namespace {
// A number as std::to_chars writes it in scientific form ("-1.2345e+17"),
// written out without an exponent in C form, without trailing zeros after
// the separator or a bare separator.
QString Positional(const char* first, const char* last)
{
    const char* p = first;
    const bool negative = p < last && *p == '-';
    if (negative)
        ++p;
    QByteArray digits;
    for (; p < last && *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    int exponent = 0;
    if (p < last && *p == 'e') {
        ++p;
        if (p < last && *p == '+')
            ++p;
        std::from_chars(p, last, exponent);
    }
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    // The first digit stands before the separator at exponent 0.
    const qsizetype before = qsizetype(exponent) + 1;
    QByteArray out;
    if (before <= 0)
        out = "0." + QByteArray(-before, '0') + digits;
    else if (before >= digits.size())
        out = digits + QByteArray(before - digits.size(), '0');
    else
        out = digits.left(before) + '.' + digits.mid(before);
    // A zero is zero: a double's or a sheet's -0 shows no minus.
    if (digits == "0")
        return QStringLiteral("0");
    return QString::fromLatin1(negative ? "-" + out : out);
}

// The shortest decimal that reads back as the same double, written out.
QString ShortestPositional(double value)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
    return Positional(text, end);
}

// The number to 15 significant digits, in scientific form.
std::to_chars_result FifteenDigits(double value, char* text, size_t size)
{
    return std::to_chars(text, text + size, value, std::chars_format::scientific, 14);
}
} // namespace

QString DbShortestNumberText(double value)
{
    return ShortestPositional(value);
}

QString DbFloatText(const QVariant& value)
{
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong
        || value.typeId() == QMetaType::Int || value.typeId() == QMetaType::UInt)
        return value.toString();
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    const double v = value.toDouble();
    if (!std::isfinite(v))
        return DbTrimmedFixed(locale.toString(v, 'f', 6), locale);
    // Decimals of the double itself would show the digits of its binary
    // fraction beyond what it holds (1234567890123.449951 for
    // 1234567890123.45), and a fixed number of them would cut what it does
    // hold (4.7e-9 is no 0): its shortest decimal is written, all of it.
    return ShortestPositional(v).replace(QLatin1Char('.'), DbFloatDecimal());
}

QChar DbFloatDecimal()
{
    return QLocale().decimalPoint() == QLatin1String(",") ? QLatin1Char(',') : QLatin1Char('.');
}

namespace {
// Each run of the pattern letter outside quotes handed to edit, which
// answers what stands in its place.
QString EditFormatRuns(const QString& format, QChar letter, const std::function<QString(qsizetype length)>& edit)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        if (quoted || c != letter) {
            out += c;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < format.size() && format.at(end) == letter)
            ++end;
        out += edit(end - i);
        i = end;
    }
    return out;
}
} // namespace

QString DbDateFormat(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return QStringLiteral("MM/dd/yyyy");
    return EditFormatRuns(locale.dateFormat(QLocale::ShortFormat), QLatin1Char('y'),
        [](qsizetype length) { return QString(length == 2 ? 4 : length, QLatin1Char('y')); });
}

QString DbTimeFormat(const QLocale& locale)
{
    // The zone's name stands apart from the time by a blank: it goes with it.
    const QString marked = EditFormatRuns(
        locale.timeFormat(QLocale::LongFormat), QLatin1Char('t'), [](qsizetype) { return QStringLiteral("\x01"); });
    static const QRegularExpression zone(QStringLiteral("\\s*\x01\\s*"));
    return marked.split(zone).join(QLatin1Char(' ')).trimmed();
}

QString DbTrimmedFixed(QString text, const QLocale& locale)
{
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    const QString decimal = locale.decimalPoint();
    if (!decimal.isEmpty() && text.endsWith(decimal.at(0)))
        text.chop(1);
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

double DbSheetNumber(double value)
{
    if (!std::isfinite(value))
        return value;
    char text[64];
    const auto written = FifteenDigits(value, text, sizeof text);
    double rounded = value;
    std::from_chars(text, written.ptr, rounded);
    return rounded;
}

// ODBC SQL type codes as the driver reports them, onto the layer's types.
int DbTypeFromOdbc(int sqlType)
{
    switch (sqlType) {
    case 5: return kDbSmallInt;          // SQL_SMALLINT
    case 4: return kDbInteger;           // SQL_INTEGER
    case 7: return kDbSingle;            // SQL_REAL
    case 6:                              // SQL_FLOAT
    case 8: return kDbDouble;            // SQL_DOUBLE
    case -7: return kDbBoolean;          // SQL_BIT
    case -6: return kDbUnsignedTinyInt;  // SQL_TINYINT
    case -5: return kDbBigInt;           // SQL_BIGINT
    case 2:                              // SQL_NUMERIC
    case 3: return kDbNumeric;           // SQL_DECIMAL
    case 9:                              // SQL_DATETIME
    case 11:                             // SQL_TIMESTAMP
    case 93: return kDbDbTimeStamp;      // SQL_TYPE_TIMESTAMP
    case 91: return kDbDbDate;           // SQL_TYPE_DATE
    case 10:                             // SQL_TIME
    case 92: return kDbDbTime;           // SQL_TYPE_TIME
    case -1:                             // SQL_LONGVARCHAR
    case -10: return kDbLongVarWChar;    // SQL_WLONGVARCHAR
    case -2: return kDbBinary;           // SQL_BINARY
    case -3: return kDbVarBinary;        // SQL_VARBINARY
    case -4: return kDbLongVarBinary;    // SQL_LONGVARBINARY
    case -11: return kDbGuid;            // SQL_GUID
    case 1:                              // SQL_CHAR
    case -8: return kDbWChar;            // SQL_WCHAR
    default: return kDbVarWChar;         // SQL_VARCHAR, SQL_WVARCHAR and the rest
    }
}

int DbTypeFromPostgres(const QString& typeName)
{
    static const QHash<QString, int> types = {
        {QStringLiteral("int2"), kDbSmallInt},        {QStringLiteral("int4"), kDbInteger},
        {QStringLiteral("int8"), kDbBigInt},          {QStringLiteral("float4"), kDbSingle},
        {QStringLiteral("float8"), kDbDouble},        {QStringLiteral("numeric"), kDbNumeric},
        {QStringLiteral("money"), kDbCurrency},       {QStringLiteral("bool"), kDbBoolean},
        {QStringLiteral("date"), kDbDbDate},          {QStringLiteral("time"), kDbDbTime},
        {QStringLiteral("timetz"), kDbDbTime},        {QStringLiteral("timestamp"), kDbDbTimeStamp},
        {QStringLiteral("timestamptz"), kDbDbTimeStamp}, {QStringLiteral("bpchar"), kDbWChar},
        {QStringLiteral("bytea"), kDbLongVarBinary},  {QStringLiteral("uuid"), kDbGuid},
    };
    return types.value(typeName, kDbVarWChar);
}

int DbTypeFromMetaType(int metaType)
{
    switch (metaType) {
    case QMetaType::Short: return kDbSmallInt;
    case QMetaType::Int: return kDbInteger;
    case QMetaType::Float: return kDbSingle;
    case QMetaType::Double: return kDbDouble;
    case QMetaType::Bool: return kDbBoolean;
    case QMetaType::UChar: return kDbUnsignedTinyInt;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return kDbBigInt;
    case QMetaType::QDate: return kDbDbDate;
    case QMetaType::QTime: return kDbDbTime;
    case QMetaType::QDateTime: return kDbDbTimeStamp;
    case QMetaType::QByteArray: return kDbLongVarBinary;
    default: return kDbVarWChar;
    }
}

QString DbErrorText(unsigned code)
{
    switch (code) {
    case kDbErrFailed: return QStringLiteral("Unspecified error");
    case kDbErrNoTable: return QStringLiteral("The table or view does not exist.");
    case kDbErrSyntax: return QStringLiteral("Syntax error in the SQL statement.");
    case kDbErrNoValue: return QStringLiteral("No value given for one or more required parameters.");
    case kDbErrReadOnly: return QStringLiteral("The data source cannot be updated: it is open for reading only.");
    case kDbErrNoProvider: return QStringLiteral("Provider cannot be found. It may not be properly installed.");
    case kDbErrNotFound: return QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal.");
    case kDbErrBofEof: return QStringLiteral("Either BOF or EOF is True, or the current record has been deleted.");
    case kDbErrClosed: return QStringLiteral("Operation is not allowed when the object is closed.");
    case kDbErrPassword: return QStringLiteral("Authentication failed.");
    case kDbErrMemoFile: return QStringLiteral("The memo file of the table is missing or cannot be read.");
    default: return QString();
    }
}

#include "platform/DbTypes.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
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
        {"DECIMAL", kDbNumeric}, {"NUMERIC", kDbNumeric},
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
    case kDbLongVarChar:
    case kDbLongVarWChar: return QStringLiteral("MEMO");
    case kDbBinary:
    case kDbVarBinary: return QStringLiteral("VARBINARY");
    case kDbLongVarBinary: return QStringLiteral("BLOB");
    default:
        return size > 0 ? QStringLiteral("VARCHAR(%1)").arg(size) : QStringLiteral("VARCHAR(255)");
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

QString DbFloatText(const QVariant& value)
{
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong
        || value.typeId() == QMetaType::Int || value.typeId() == QMetaType::UInt)
        return value.toString();
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return DbTrimmedFixed(locale.toString(value.toDouble(), 'f', 6), locale);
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

QString DbCellNumberText(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e18)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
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
    default: return QString();
    }
}

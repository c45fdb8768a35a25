#include "platform/DbConnectionString.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include "platform/OdbcCatalog.h"

namespace
{
QString Unquoted(const QString& value)
{
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

int KindBit(OdbcDriverKind kind)
{
    return 1 << int(kind);
}
constexpr int kPostgresOnly = 1 << int(OdbcDriverKind::kPostgres);
constexpr int kSqliteOnly = 1 << int(OdbcDriverKind::kSqlite);
constexpr int kEveryDriver = 1 << int(OdbcDriverKind::kOther) | kPostgresOnly | kSqliteOnly;

enum class ValueRule { kAny, kDriver, kDataSource, kPort, kNumber, kSslMode };

// The keys a connection string may carry, by driver. Every other key is
// refused, among them the driver manager's FILEDSN and SAVEFILE, the
// PostgreSQL driver's ConnSettings and pqopt (statements and libpq options,
// certificate and key files among them) and the SQLite driver's LoadExt and
// Tracefile. Keys compare ignoring case; the driver reads them so too.
struct KeyRule {
    const char* key;
    int drivers;
    ValueRule rule;
};
const KeyRule kKeyRules[] = {
    { "Driver", kEveryDriver, ValueRule::kDriver },
    { "DSN", kEveryDriver, ValueRule::kDataSource },
    { "Server", kEveryDriver, ValueRule::kAny },
    { "Port", kEveryDriver, ValueRule::kPort },
    { "Database", kEveryDriver, ValueRule::kAny },
    { "UID", kEveryDriver, ValueRule::kAny },
    { "PWD", kEveryDriver, ValueRule::kAny },
    { "Servername", kPostgresOnly, ValueRule::kAny },
    { "Username", kPostgresOnly, ValueRule::kAny },
    { "Password", kPostgresOnly, ValueRule::kAny },
    { "SSLmode", kPostgresOnly, ValueRule::kSslMode },
    { "Timeout", kSqliteOnly, ValueRule::kNumber },
};

const KeyRule* FindRule(const QString& key)
{
    for (const KeyRule& rule : kKeyRules)
        if (key.compare(QLatin1String(rule.key), Qt::CaseInsensitive) == 0)
            return &rule;
    return nullptr;
}

// The entry of that name, compared ignoring case as the driver manager does;
// null when there is none.
template <class Entry> const Entry* Named(const QList<Entry>& entries, const QString& name)
{
    const auto found = std::find_if(entries.begin(), entries.end(),
        [&](const Entry& entry) { return entry.name.compare(name, Qt::CaseInsensitive) == 0; });
    return found == entries.end() ? nullptr : &*found;
}

OdbcDriverKind KindOfLibrary(const QString& library)
{
    const QString file = QFileInfo(library).fileName().toLower();
    if (file.startsWith(QLatin1String("psqlodbc")))
        return OdbcDriverKind::kPostgres;
    if (file.startsWith(QLatin1String("libsqlite3odbc")) || file.startsWith(QLatin1String("libsqliteodbc")))
        return OdbcDriverKind::kSqlite;
    return OdbcDriverKind::kOther;
}

bool ValueFits(const QString& value, ValueRule rule)
{
    bool ok = false;
    switch (rule) {
    case ValueRule::kPort: {
        const int port = value.toInt(&ok);
        return ok && value.size() <= 5 && port > 0 && port <= 65535 && !value.startsWith(QLatin1Char('+'));
    }
    case ValueRule::kNumber:
        value.toUInt(&ok);
        return ok && value.size() <= 9 && !value.startsWith(QLatin1Char('+'));
    case ValueRule::kSslMode:
        for (const char* mode : { "disable", "allow", "prefer", "require", "verify-ca", "verify-full" })
            if (value.compare(QLatin1String(mode), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    default:
        return true;
    }
}

// The value as the driver is to read it: as it stands where nothing in it
// could end it early or be taken for braces, else in braces, which only the
// PostgreSQL driver reads (the SQLite driver, for one, would end the value at
// a ';' inside them and read the rest as keys of its own). False when it
// cannot be written for this driver.
bool WriteValue(const QString& value, OdbcDriverKind kind, QString& written)
{
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    if (!value.contains(QLatin1Char(';')) && !value.startsWith(QLatin1Char('{')) && value.trimmed() == value) {
        written = value;
        return true;
    }
    if (kind != OdbcDriverKind::kPostgres)
        return false;
    written = QLatin1Char('{') + QString(value).replace(QLatin1Char('}'), QStringLiteral("}}")) + QLatin1Char('}');
    return true;
}
}

DbConnectionItems SplitConnectionString(const QString& text)
{
    DbConnectionItems result;
    auto fault = [&](const QString& where) {
        if (result.readable) {
            result.readable = false;
            result.fault = where;
        }
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // A word without '=': the driver manager would read it as the
            // start of the next key.
            const qsizetype end = semi < 0 ? n : semi;
            const QString word = text.mid(i, end - i);
            if (!word.trimmed().isEmpty()) {
                result.items.append({ word.trimmed(), QString(), word });
                fault(word.trimmed());
            }
            i = end + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        if (key.isEmpty())
            fault(text.mid(i, (semi < 0 ? n : semi) - i).trimmed());
        QString value(QLatin1String(""));
        qsizetype end = eq + 1;
        if (end < n && text[end] == QLatin1Char('{')) {
            bool closed = false;
            for (++end; end < n;) {
                if (text[end] == QLatin1Char('}')) {
                    if (end + 1 < n && text[end + 1] == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        end += 2;
                        continue;
                    }
                    closed = true;
                    ++end;
                    break;
                }
                value += text[end++];
            }
            if (!closed)
                fault(key);
            for (; end < n && text[end] != QLatin1Char(';'); ++end)
                if (!text[end].isSpace())
                    fault(key);
        } else {
            const qsizetype s = text.indexOf(QLatin1Char(';'), end);
            const qsizetype stop = s < 0 ? n : s;
            value = text.mid(end, stop - end).trimmed();
            if (value.isNull())
                value = QLatin1String("");
            end = stop;
        }
        result.items.append({ key, value, text.mid(i, end - i) });
        i = end + 1;
    }
    return result;
}

QString JoinConnectionString(const QList<DbConnectionItem>& items, bool trailingSemicolon)
{
    QStringList parts;
    for (const DbConnectionItem& item : items)
        parts << item.text;
    QString out = parts.join(QLatin1Char(';'));
    if (trailingSemicolon)
        out += QLatin1Char(';');
    return out;
}

DbConnectionCheck CheckConnectionString(const QString& text, bool readOnly)
{
    DbConnectionCheck check;
    auto refuse = [&](DbConnectionFault fault, const QString& key) {
        check.target = DbConnectionCheck::kRefused;
        check.fault = fault;
        check.key = key;
        return check;
    };
    const DbConnectionItems split = SplitConnectionString(text);
    QString dataSource;
    for (const DbConnectionItem& item : split.items) {
        if (item.key.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0)
            check.provider = Unquoted(item.value);
        else if (item.key.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0)
            dataSource = Unquoted(item.value);
    }
    const QString provider = check.provider.toLower();
    if (provider.startsWith(QLatin1String("microsoft.jet.oledb"))
        || provider.startsWith(QLatin1String("microsoft.ace.oledb"))) {
        check.target = DbConnectionCheck::kFile;
        check.file = dataSource;
        return check;
    }
    if (!provider.isEmpty() && !provider.startsWith(QLatin1String("msdasql")))
        return refuse(DbConnectionFault::kNoProvider, check.provider);
    if (!split.readable)
        return refuse(DbConnectionFault::kUnreadable, split.fault);

    // The ODBC items, without the provider that named the bridge to them.
    QList<DbConnectionItem> items;
    QSet<QString> seen;
    const DbConnectionItem* driver = nullptr;
    const DbConnectionItem* source = nullptr;
    for (const DbConnectionItem& item : split.items) {
        const QString key = item.key.toUpper();
        if (key == QLatin1String("PROVIDER"))
            continue;
        // The driver manager keeps the last of two, the driver may keep the first.
        if (seen.contains(key))
            return refuse(DbConnectionFault::kTwice, item.key);
        seen.insert(key);
        if (key == QLatin1String("DRIVER"))
            driver = &item;
        else if (key == QLatin1String("DSN"))
            source = &item;
        items.append(item);
    }
    if (driver && source)
        return refuse(DbConnectionFault::kTwice, (driver > source ? driver : source)->key);

    // Which driver the manager will load: one it lists by name, or the one
    // that a configured data source names.
    QString library;
    QString name;
    if (driver) {
        const QList<OdbcDriverInfo> drivers = OdbcDrivers();
        const OdbcDriverInfo* installed = Named(drivers, driver->value);
        if (!installed)
            return refuse(DbConnectionFault::kNoDriver, driver->key);
        name = installed->name;
        library = installed->library;
    } else if (source) {
        const QList<OdbcDataSourceInfo> sources = OdbcDataSources();
        const OdbcDataSourceInfo* configured = Named(sources, source->value);
        if (!configured)
            return refuse(DbConnectionFault::kNoDataSource, source->key);
        name = configured->name;
        // Its configuration names the driver as installed, or by its library.
        const QList<OdbcDriverInfo> drivers = OdbcDrivers();
        const OdbcDriverInfo* installed = Named(drivers, configured->driver);
        library = installed ? installed->library : configured->driver;
    }
    check.driver = KindOfLibrary(library);

    QStringList out;
    for (const DbConnectionItem& item : items) {
        const KeyRule* rule = FindRule(item.key);
        if (!rule || !(rule->drivers & KindBit(check.driver)))
            return refuse(DbConnectionFault::kKeyRefused, item.key);
        const bool named = rule->rule == ValueRule::kDriver || rule->rule == ValueRule::kDataSource;
        QString value;
        if (!ValueFits(item.value, rule->rule)
            || !WriteValue(named ? name : item.value, check.driver, value)
            // The SQL layer takes a text holding ".dsn" for the name of a file data source.
            || value.contains(QLatin1String(".dsn"), Qt::CaseInsensitive))
            return refuse(DbConnectionFault::kBadValue, item.key);
        const QString written = QLatin1String(rule->key) + QLatin1Char('=') + value;
        if (named)
            out.prepend(written);
        else
            out.append(written);
    }
    if (!driver && !source)
        return refuse(DbConnectionFault::kNoProvider, QString());
    if (readOnly && check.driver == OdbcDriverKind::kPostgres) {
        // The server holds the session read-only from its start: the option
        // reaches it with the connection, before the driver's first statement.
        out.append(QStringLiteral("pqopt={options='-c default_transaction_read_only=on'}"));
        check.startsReadOnly = true;
    }
    // The SQLite driver makes the database it is pointed at when there is
    // none; a source that is only read is never made.
    if (readOnly && check.driver == OdbcDriverKind::kSqlite)
        out.append(QStringLiteral("NoCreat=1"));
    check.target = DbConnectionCheck::kOdbc;
    check.odbc = out.join(QLatin1Char(';'));
    return check;
}

#include "platform/OdbcCatalog.h"

#include <algorithm>

#include "platform/OdbcLibrary.h"

namespace
{
// One environment handle for the duration of a listing; none without the
// driver manager's library, which then knows of nothing.
class OdbcEnvironment
{
public:
    OdbcEnvironment()
        : m_odbc(OdbcLibrary().Functions())
    {
        if (!m_odbc)
            return;
        if (!SQL_SUCCEEDED(m_odbc->SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env))) {
            m_env = SQL_NULL_HENV;
            return;
        }
        m_odbc->SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    ~OdbcEnvironment()
    {
        if (m_env != SQL_NULL_HENV)
            m_odbc->SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    OdbcEnvironment(const OdbcEnvironment&) = delete;
    OdbcEnvironment& operator=(const OdbcEnvironment&) = delete;
    SQLHENV Handle() const { return m_env; }
    const OdbcFunctions& Functions() const { return *m_odbc; }

private:
    const OdbcFunctions* m_odbc = nullptr;
    SQLHENV m_env = SQL_NULL_HENV;
};

// Each entry's name and its second text: a driver's attributes ("key=value"
// texts, each ended by a NUL, the list by a second NUL) or a data source's
// driver.
template <class Fetch> QList<QPair<QString, QByteArray>> Collect(Fetch fetch)
{
    QList<QPair<QString, QByteArray>> entries;
    OdbcEnvironment env;
    if (env.Handle() == SQL_NULL_HENV)
        return entries;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // The manager's lists are short; the bound keeps a faulty one from looping.
    for (int i = 0; i < 1000; ++i) {
        SQLCHAR name[512] = {};
        SQLCHAR second[2048] = {};
        SQLSMALLINT length = 0;
        SQLSMALLINT secondLength = 0;
        const SQLRETURN rc = fetch(env.Functions(), env.Handle(), direction, name, SQLSMALLINT(sizeof(name)), &length,
            second, SQLSMALLINT(sizeof(second) - 2), &secondLength);
        if (!SQL_SUCCEEDED(rc))
            break;
        direction = SQL_FETCH_NEXT;
        const QString text = QString::fromLocal8Bit(reinterpret_cast<const char*>(name));
        if (text.isEmpty()
            || std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.first == text; }))
            continue;
        // The buffer ends with two NULs that the call never fills, whatever
        // length it reports.
        const char* begin = reinterpret_cast<const char*>(second);
        qsizetype size = 0;
        while (begin[size] != '\0' || begin[size + 1] != '\0')
            ++size;
        entries.append({ text, QByteArray(begin, size) });
    }
    return entries;
}
}

QList<OdbcDriverInfo> OdbcDrivers()
{
    const auto entries = Collect(
        [](const OdbcFunctions& odbc, SQLHENV env, SQLUSMALLINT direction, SQLCHAR* name, SQLSMALLINT size,
            SQLSMALLINT* length, SQLCHAR* attributes, SQLSMALLINT attributesSize, SQLSMALLINT* attributesLength) {
            return odbc.SQLDrivers(env, direction, name, size, length, attributes, attributesSize, attributesLength);
        });
    QList<OdbcDriverInfo> drivers;
    for (const auto& [name, attributes] : entries) {
        OdbcDriverInfo driver { name, QString() };
        for (const QByteArray& attribute : attributes.split('\0'))
            if (attribute.size() > 7 && qstrnicmp(attribute.constData(), "Driver=", 7) == 0)
                driver.library = QString::fromLocal8Bit(attribute.mid(7));
        drivers.append(driver);
    }
    return drivers;
}

QList<OdbcDataSourceInfo> OdbcDataSources()
{
    const auto entries = Collect([](const OdbcFunctions& odbc, SQLHENV env, SQLUSMALLINT direction, SQLCHAR* name,
                                     SQLSMALLINT size, SQLSMALLINT* length, SQLCHAR* description,
                                     SQLSMALLINT descriptionSize, SQLSMALLINT* descriptionLength) {
        return odbc.SQLDataSources(env, direction, name, size, length, description, descriptionSize, descriptionLength);
    });
    QList<OdbcDataSourceInfo> sources;
    // The manager describes a data source by the driver its configuration names.
    for (const auto& [name, driver] : entries)
        sources.append({ name, QString::fromLocal8Bit(driver) });
    return sources;
}

QStringList OdbcDriverNames()
{
    QStringList names;
    for (const OdbcDriverInfo& driver : OdbcDrivers())
        names << driver.name;
    return names;
}

QStringList OdbcDataSourceNames()
{
    QStringList names;
    for (const OdbcDataSourceInfo& source : OdbcDataSources())
        names << source.name;
    return names;
}

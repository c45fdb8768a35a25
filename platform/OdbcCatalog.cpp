#include "platform/OdbcCatalog.h"

#include <sql.h>
#include <sqlext.h>

namespace {
// One environment handle for the duration of a listing.
class OdbcEnvironment {
public:
    OdbcEnvironment()
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env))) {
            m_env = SQL_NULL_HENV;
            return;
        }
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    ~OdbcEnvironment()
    {
        if (m_env != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    OdbcEnvironment(const OdbcEnvironment&) = delete;
    OdbcEnvironment& operator=(const OdbcEnvironment&) = delete;
    SQLHENV Handle() const { return m_env; }

private:
    SQLHENV m_env = SQL_NULL_HENV;
};

template <class Fetch> QStringList Collect(Fetch fetch)
{
    QStringList names;
    OdbcEnvironment env;
    if (env.Handle() == SQL_NULL_HENV)
        return names;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // The manager's lists are short; the bound keeps a faulty one from looping.
    for (int i = 0; i < 1000; ++i) {
        SQLCHAR name[512] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = fetch(env.Handle(), direction, name, SQLSMALLINT(sizeof(name)), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        const QString text = QString::fromLocal8Bit(reinterpret_cast<const char*>(name));
        if (!text.isEmpty() && !names.contains(text))
            names << text;
        direction = SQL_FETCH_NEXT;
    }
    return names;
}
}

QStringList OdbcDriverNames()
{
    return Collect([](SQLHENV env, SQLUSMALLINT direction, SQLCHAR* name, SQLSMALLINT size, SQLSMALLINT* length) {
        SQLCHAR attributes[2048];
        SQLSMALLINT attributesLength = 0;
        return SQLDrivers(env, direction, name, size, length, attributes, SQLSMALLINT(sizeof(attributes)),
                          &attributesLength);
    });
}

QStringList OdbcDataSourceNames()
{
    return Collect([](SQLHENV env, SQLUSMALLINT direction, SQLCHAR* name, SQLSMALLINT size, SQLSMALLINT* length) {
        SQLCHAR description[512];
        SQLSMALLINT descriptionLength = 0;
        return SQLDataSources(env, direction, name, size, length, description, SQLSMALLINT(sizeof(description)),
                              &descriptionLength);
    });
}

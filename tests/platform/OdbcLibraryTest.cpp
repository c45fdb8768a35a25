#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include "platform/DbConnectionString.h"
#include "platform/OdbcCatalog.h"
#include "platform/OdbcLibrary.h"
#include "tests/common/LibraryFileName.h"

namespace
{
// For its lifetime the user's data sources are the ones in a file of its own.
class CDataSourceFile
{
public:
    explicit CDataSourceFile(const QByteArray& text)
        : m_previous(qgetenv("ODBCINI"))
    {
        const QString ini = m_dir.filePath(QStringLiteral("odbc.ini"));
        QFile file(ini);
        m_written = file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
        file.close();
        qputenv("ODBCINI", QFile::encodeName(ini));
    }
    ~CDataSourceFile()
    {
        if (m_previous.isNull())
            qunsetenv("ODBCINI");
        else
            qputenv("ODBCINI", m_previous);
    }
    CDataSourceFile(const CDataSourceFile&) = delete;
    CDataSourceFile& operator=(const CDataSourceFile&) = delete;
    bool Written() const { return m_written; }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_written = false;
};

const QByteArray kSources = "[Bins]\nDriver=/opt/bins/libbinsodbc.so\n\n[Stock]\nDriver=Stock Driver\n";

// The data source names as the linked driver manager lists them itself.
QStringList LinkedDataSourceNames()
{
    QStringList names;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return names;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[512];
    SQLCHAR driver[512];
    SQLSMALLINT length = 0;
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;
         SQL_SUCCEEDED(SQLDataSources(env, direction, name, sizeof(name), &length, driver, sizeof(driver), &length));
         direction = SQL_FETCH_NEXT)
        names << QString::fromLocal8Bit(reinterpret_cast<const char*>(name));
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}
}

// The data sources of the user's file are listed through the table as the
// linked driver manager lists them, each with the driver it names.
TEST(OdbcLibrary, FindsEveryFunctionInTheLinkedLibrary)
{
    const CDataSourceFile sources(kSources);
    ASSERT_TRUE(sources.Written());
    QString error;
    const OdbcFunctions* functions = OdbcLibrary().Functions(&error);
    ASSERT_NE(functions, nullptr) << error.toStdString();
    ExpectTableMatchesLinkedLibrary(*functions);

    EXPECT_EQ(OdbcDataSourceNames(), LinkedDataSourceNames());
    const QList<OdbcDataSourceInfo> listed = OdbcDataSources();
    const auto driverOf = [&listed](const QString& name) {
        for (const OdbcDataSourceInfo& source : listed)
            if (source.name == name)
                return source.driver;
        return QStringLiteral("(not listed)");
    };
    EXPECT_EQ(driverOf(QStringLiteral("Bins")), QStringLiteral("/opt/bins/libbinsodbc.so"));
    EXPECT_EQ(driverOf(QStringLiteral("Stock")), QStringLiteral("Stock Driver"));
}

// Without the driver manager's library, or with a library of that name that
// lacks its functions, it knows of no driver and no data source: the
// connection dialog lists none, and a string naming one is refused as naming
// one that is not there.
TEST(OdbcLibrary, WithoutItNoDriverOrDataSourceIsKnown)
{
    const CDataSourceFile sources(kSources);
    ASSERT_TRUE(sources.Written());
    for (const char* fileName : { "libnonexistent.so.1", "libz.so.1" }) {
        SCOPED_TRACE(fileName);
        CLibraryFileName<OdbcFunctions> missing(OdbcLibrary(), fileName);
        EXPECT_TRUE(OdbcDrivers().isEmpty());
        EXPECT_TRUE(OdbcDataSources().isEmpty());
        const DbConnectionCheck dataSource = CheckConnectionString(QStringLiteral("DSN=Bins"), true);
        EXPECT_EQ(dataSource.target, DbConnectionCheck::kRefused);
        EXPECT_EQ(dataSource.fault, DbConnectionFault::kNoDataSource);
        const DbConnectionCheck driver = CheckConnectionString(QStringLiteral("Driver={Stock Driver}"), true);
        EXPECT_EQ(driver.target, DbConnectionCheck::kRefused);
        EXPECT_EQ(driver.fault, DbConnectionFault::kNoDriver);
    }
    EXPECT_TRUE(OdbcDataSourceNames().contains(QStringLiteral("Bins")));
}

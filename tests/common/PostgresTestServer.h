#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A private PostgreSQL server for the tests of one test program: a cluster
// made by initdb in a temporary folder (UTF-8, C locale, scram-sha-256, one
// role whose password is made for this run), listening on 127.0.0.1 at a free
// port with its socket in that folder and fsync off. It starts on first use,
// under the postgres account when the tests run as root, and stops with a fast
// shutdown when the test program ends (or dies). It is never the machine's
// own cluster.
class PostgresTestServer {
public:
    ~PostgresTestServer();
    PostgresTestServer(const PostgresTestServer&) = delete;
    PostgresTestServer& operator=(const PostgresTestServer&) = delete;

    // The server of this test program. Null when a package it needs is
    // missing (*skip names it) or when it did not start (*error tells why).
    static PostgresTestServer* Get(QString* skip, QString* error);

    // Makes a database (dropping one of that name) and runs the SQL in it.
    bool CreateDatabase(const QString& name, const QString& sql, QString* error = nullptr);
    // Runs SQL through psql and answers its output, unaligned, without headings.
    QString Psql(const QString& database, const QString& sql, bool* ok = nullptr, QString* error = nullptr);
    // A connection string for the data-source link, through Debian's psqlODBC driver.
    QString ConnectionString(const QString& database) const;
    QString Password() const { return m_password; }
    int Port() const { return m_port; }
    void Stop();

private:
    PostgresTestServer() = default;
    bool Start(const QString& bin, QString* error);
    bool StartOnce(const QString& bin, QString* error);

    QTemporaryDir m_dir;
    QProcess m_postgres;
    QString m_bin;
    QString m_password;
    int m_port = 0;
};

// Gives the test the server, or skips it when the packages are missing; any
// other failure fails the test.
#define QV_POSTGRES_OR_SKIP(server)                                                                      \
    PostgresTestServer* server = nullptr;                                                                \
    {                                                                                                    \
        QString qvSkip, qvError;                                                                         \
        server = PostgresTestServer::Get(&qvSkip, &qvError);                                             \
        if (!server && !qvSkip.isEmpty())                                                                \
            GTEST_SKIP() << qvSkip.toStdString();                                                        \
        ASSERT_NE(server, nullptr) << qvError.toStdString();                                             \
    }

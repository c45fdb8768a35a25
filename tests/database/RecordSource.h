#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include "database/DatabaseLink.h"
#include "platform/Archive.h"
#include "tests/common/PostgresTestServer.h"

// One database of a test on one of the layer's back ends: an SQLite file or a
// database of the test program's PostgreSQL server. Fixtures are made and
// rows counted with the back end's own tools, never through the link.
class RecordSource {
public:
    enum Backend { kSqlite, kPostgres };

    explicit RecordSource(Backend backend) : m_backend(backend) {}

    // Makes the database from statements in the SQL both back ends speak.
    // Values to insert may be bound (?), so that fixtures hold any text.
    bool Create(const QString& name, const QStringList& statements,
                const QList<QPair<QString, QVariantList>>& bound = {})
    {
        m_name = name;
        if (m_backend == kSqlite) {
            m_path = m_dir.path() + QLatin1Char('/') + name + QStringLiteral(".db");
            bool ok = true;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("recordsource"));
                db.setDatabaseName(m_path);
                ok = db.open();
                QSqlQuery q(db);
                for (const QString& s : statements)
                    if (ok && !q.exec(s)) {
                        ADD_FAILURE() << s.toStdString() << ": " << q.lastError().text().toStdString();
                        ok = false;
                    }
                for (const auto& [sql, values] : bound) {
                    q.prepare(sql);
                    for (const QVariant& v : values)
                        q.addBindValue(v);
                    if (ok && !q.exec()) {
                        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
                        ok = false;
                    }
                }
                q = QSqlQuery();
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("recordsource"));
            return ok;
        }
        QString sql = statements.join(QStringLiteral(";\n")) + QStringLiteral(";\n");
        for (const auto& [statement, values] : bound) {
            QString s = statement;
            for (const QVariant& v : values) {
                // psql takes the values as dollar-quoted literals, which no text here contains.
                const QString literal = v.typeId() == QMetaType::QString
                                            ? QStringLiteral("$qv$") + v.toString() + QStringLiteral("$qv$")
                                            : v.toString();
                s.replace(s.indexOf(QLatin1Char('?')), 1, literal);
            }
            sql += s + QStringLiteral(";\n");
        }
        QString error;
        const bool ok = Server()->CreateDatabase(name, sql, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }

    // Connects the link to the database: kind 0 for the SQLite file, kind 13
    // (a connection string through psqlODBC) for PostgreSQL.
    bool Connect(CDatabaseLink& link, bool readOnly)
    {
        link.SetKind(m_backend == kSqlite ? kSourceKindAccess : kSourceKindOleDb);
        return link.Connect(m_backend == kSqlite ? m_path : Server()->ConnectionString(m_name), readOnly);
    }

    // The rows of the table as the back end counts them.
    int Count(const QString& table)
    {
        const QString sql = QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table);
        if (m_backend == kPostgres) {
            bool ok = false;
            const QString out = Server()->Psql(m_name, sql, &ok);
            return ok ? out.trimmed().toInt() : -1;
        }
        int n = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("recordcount"));
            db.setDatabaseName(m_path);
            db.open();
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                n = q.value(0).toInt();
            q = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("recordcount"));
        return n;
    }

    Backend GetBackend() const { return m_backend; }
    QString Path() const { return m_path; }
    static PostgresTestServer* Server()
    {
        return PostgresTestServer::Get(nullptr, nullptr);
    }

private:
    Backend m_backend;
    QTemporaryDir m_dir;
    QString m_name;
    QString m_path;
};

// The data-source part of a label file that names a source of any kind but
// text: mode 0 an outside source, 1 an element store.
inline QByteArray LinkPartBytes(int mode, int kind, const QString& path, const QString& table)
{
    CArchive ar;
    ar.WriteUInt32(1);
    ar.WriteUInt32(quint32(mode));
    ar.WriteUInt32(quint32(kind));
    for (const QString& text : { path, table, QString(), QString(), QString() })
        ar.WriteString(text);
    ar.WriteUInt32(0);
    ar.WriteUInt32(1);
    ar.WriteUInt32(0);
    ar.WriteRaw("[]\"\"##%");
    return ar.Buffer();
}

inline std::string BackendName(const ::testing::TestParamInfo<RecordSource::Backend>& info)
{
    return info.param == RecordSource::kSqlite ? "Sqlite" : "Postgres";
}

// Skips a PostgreSQL case when the server's packages are missing.
#define QV_BACKEND_OR_SKIP(backend)                   \
    if ((backend) == RecordSource::kPostgres) {       \
        QV_POSTGRES_OR_SKIP(qvServer);                \
        (void)qvServer;                               \
    }

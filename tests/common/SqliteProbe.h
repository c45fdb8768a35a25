#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// An SQLite file opened on a connection of its own, so that tests see what
// the program wrote as any other program would see it.
class SqliteProbe {
public:
    explicit SqliteProbe(const QString& path) : m_name(QStringLiteral("sqliteprobe%1").arg(++s_serial))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
    }
    ~SqliteProbe()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    SqliteProbe(const SqliteProbe&) = delete;
    SqliteProbe& operator=(const SqliteProbe&) = delete;

    bool TryExec(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        return q.exec(sql);
    }
    void Exec(const QString& sql) { EXPECT_TRUE(TryExec(sql)) << sql.toStdString(); }
    // Each row's cells joined by '|'; NULL reads "NULL".
    QStringList Rows(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    QStringList Tables() { return Rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")); }
    // "name|declared type|notnull" of each column, in order.
    QStringList Columns(const QString& table)
    {
        return Rows(QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info('%1')").arg(table));
    }

private:
    static inline int s_serial = 0;
    QString m_name;
};

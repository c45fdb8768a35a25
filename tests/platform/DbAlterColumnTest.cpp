#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/DbConnection.h"
#include "platform/DbSql.h"
#include "tests/common/SqliteProbe.h"

TEST(DbAlterColumn, StatementsThatChangeAColumnsType)
{
    const struct {
        const char* sql;
        bool alter;
        const char* table;
        const char* column;
        const char* type;
    } cases[] = {
        {"ALTER TABLE [Crates] ALTER COLUMN [Name] LONGTEXT;", true, "Crates", "Name", "LONGTEXT"},
        {"alter table Crates alter Name varchar ( 80 )", true, "Crates", "Name", "varchar(80)"},
        {"ALTER TABLE [A]]B] ALTER COLUMN [x; DROP TABLE y] MEMO", true, "A]B", "x; DROP TABLE y", "MEMO"},
        {"ALTER TABLE [t] ADD COLUMN [c] LONGTEXT", false, "", "", ""},
        {"ALTER TABLE [t] ALTER COLUMN [c]", false, "", "", ""},
        {"ALTER TABLE [t] ALTER COLUMN [c] LONGTEXT; DROP TABLE [t]", false, "", "", ""},
        {"ALTER TABLE [t] ALTER COLUMN [c] 'text'", false, "", "", ""},
        {"SELECT * FROM [t]", false, "", "", ""},
    };
    for (const auto& c : cases) {
        DbAlterColumn alter;
        EXPECT_EQ(ParseAlterColumn(QString::fromLatin1(c.sql), DbSyntax(), alter), c.alter) << c.sql;
        if (!c.alter)
            continue;
        EXPECT_EQ(alter.table, QString::fromLatin1(c.table)) << c.sql;
        EXPECT_EQ(alter.column, QString::fromLatin1(c.column)) << c.sql;
        EXPECT_EQ(alter.type, QString::fromLatin1(c.type)) << c.sql;
    }
}

TEST(DbAlterColumn, SqliteRebuildsTheTableKeepingRowsRowidsKeysIndexesAndViews)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/store.db");
    {
        SqliteProbe db(path);
        db.Exec(QStringLiteral("CREATE TABLE \"Crates\" (\"Id\" INTEGER PRIMARY KEY, \"Code\" VARCHAR(20) NOT NULL UNIQUE, "
                               "\"Name\" VARCHAR(255) NULL, \"Qty\" SMALLINT DEFAULT 1)"));
        db.Exec(QStringLiteral("CREATE INDEX \"ByName\" ON \"Crates\" (\"Name\")"));
        db.Exec(QStringLiteral("CREATE TABLE \"Other\" (\"x\" VARCHAR(10))"));
        db.Exec(QStringLiteral("CREATE VIEW \"Named\" AS SELECT \"Code\", \"Name\" FROM \"Crates\" WHERE \"Name\" IS NOT NULL"));
        for (int i = 1; i <= 5; ++i)
            db.Exec(QStringLiteral("INSERT INTO \"Crates\" (\"Id\", \"Code\", \"Name\") VALUES (%1, 'C%2', %3)")
                        .arg(i * 10)
                        .arg(i)
                        .arg(i == 3 ? QStringLiteral("NULL") : QStringLiteral("'n%1'").arg(i)));
        db.Exec(QStringLiteral("DELETE FROM \"Crates\" WHERE \"Id\" = 20"));
    }
    SqliteProbe before(path);
    const QStringList rows = before.Rows(QStringLiteral("SELECT rowid, * FROM \"Crates\" ORDER BY rowid"));
    ASSERT_EQ(rows.size(), 4);

    CDbConnection c;
    ASSERT_TRUE(c.OpenFile(path, false));
    DbSyntax angle;
    angle.nameOpen = QLatin1Char('<');
    angle.nameClose = QLatin1Char('>');
    ASSERT_TRUE(c.Execute(QStringLiteral("ALTER TABLE <crates> ALTER COLUMN <NAME> LONGTEXT;"), angle))
        << c.LastError().description.toStdString();
    QList<DbColumn> columns;
    ASSERT_TRUE(c.GetColumns(QStringLiteral("Crates"), columns));
    ASSERT_EQ(columns.size(), 4);
    EXPECT_EQ(columns[2].name, QStringLiteral("Name"));
    EXPECT_EQ(columns[2].type, kDbLongVarWChar);
    EXPECT_EQ(columns[1].type, kDbVarWChar);
    EXPECT_EQ(columns[1].size, 20);
    EXPECT_FALSE(columns[1].nullable);
    EXPECT_TRUE(columns[2].nullable);
    EXPECT_EQ(c.GetPrimaryKey(QStringLiteral("Crates")), QStringList({QStringLiteral("Id")}));
    c.Close();

    SqliteProbe after(path);
    EXPECT_EQ(after.Rows(QStringLiteral("SELECT rowid, * FROM \"Crates\" ORDER BY rowid")), rows);
    EXPECT_EQ(after.Rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")),
              QStringList({QStringLiteral("Crates"), QStringLiteral("Other")}));
    EXPECT_EQ(after.Rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('index', 'view') AND sql IS NOT NULL ORDER BY name")),
              QStringList({QStringLiteral("ByName"), QStringLiteral("Named")}));
    EXPECT_EQ(after.Rows(QStringLiteral("SELECT * FROM \"Named\" ORDER BY \"Code\"")),
              QStringList({QStringLiteral("C1|n1"), QStringLiteral("C4|n4"), QStringLiteral("C5|n5")}));
    EXPECT_EQ(after.Rows(QStringLiteral("SELECT type FROM pragma_table_info('Crates') WHERE name = 'Name'")),
              QStringList({QStringLiteral("LONGTEXT")}));
    // The unique constraint and the default are still in force.
    EXPECT_FALSE(after.TryExec(QStringLiteral("INSERT INTO \"Crates\" (\"Code\") VALUES ('C1')")));
    after.Exec(QStringLiteral("INSERT INTO \"Crates\" (\"Code\") VALUES ('C9')"));
    EXPECT_EQ(after.Rows(QStringLiteral("SELECT \"Id\", \"Qty\" FROM \"Crates\" WHERE \"Code\" = 'C9'")),
              QStringList({QStringLiteral("51|1")}));
}

TEST(DbAlterColumn, AFailedRebuildChangesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/store.db");
    {
        SqliteProbe db(path);
        db.Exec(QStringLiteral("CREATE TABLE \"T\" (\"a\" VARCHAR(255))"));
        db.Exec(QStringLiteral("INSERT INTO \"T\" VALUES ('x')"));
    }
    CDbConnection c;
    ASSERT_TRUE(c.OpenFile(path, false));
    EXPECT_FALSE(c.Execute(QStringLiteral("ALTER TABLE [T] ALTER COLUMN [missing] LONGTEXT")));
    EXPECT_EQ(c.LastError().code, kDbErrNotFound);
    EXPECT_FALSE(c.Execute(QStringLiteral("ALTER TABLE [Nope] ALTER COLUMN [a] LONGTEXT")));
    EXPECT_EQ(c.LastError().code, kDbErrNoTable);
    // A type SQLite cannot take makes the transaction roll back.
    EXPECT_FALSE(c.Execute(QStringLiteral("ALTER TABLE [T] ALTER COLUMN [a] VARCHAR(1,2,3) PRIMARY KEY PRIMARY KEY")));
    c.Close();
    SqliteProbe after(path);
    EXPECT_EQ(after.Rows(QStringLiteral("SELECT name, type FROM pragma_table_info('T')")), QStringList({QStringLiteral("a|VARCHAR(255)")}));
    EXPECT_EQ(after.Rows(QStringLiteral("SELECT name FROM sqlite_master")), QStringList({QStringLiteral("T")}));
    EXPECT_EQ(after.Rows(QStringLiteral("SELECT * FROM \"T\"")), QStringList({QStringLiteral("x")}));

    CDbConnection readOnly;
    ASSERT_TRUE(readOnly.OpenFile(path, true));
    EXPECT_FALSE(readOnly.Execute(QStringLiteral("ALTER TABLE [T] ALTER COLUMN [a] LONGTEXT")));
    EXPECT_EQ(readOnly.LastError().code, kDbErrReadOnly);
}

TEST(DbAlterColumn, CopyToReplacesTheTargetWhole)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/a.db");
    const QString target = dir.path() + QStringLiteral("/b.db");
    {
        SqliteProbe db(path);
        db.Exec(QStringLiteral("CREATE TABLE \"T\" (\"a\" VARCHAR(255))"));
        db.Exec(QStringLiteral("INSERT INTO \"T\" VALUES ('one')"));
    }
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file");
    old.close();

    CDbConnection c;
    ASSERT_TRUE(c.OpenFile(path, false));
    ASSERT_TRUE(c.Execute(QStringLiteral("INSERT INTO [T] VALUES ('two')")));
    ASSERT_TRUE(c.CopyTo(target)) << c.LastError().description.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("a.db"), QStringLiteral("b.db")}))
        << "no temporary file is left";
    {
        SqliteProbe copy(target);
        EXPECT_EQ(copy.Rows(QStringLiteral("SELECT a FROM \"T\" ORDER BY rowid")), QStringList({QStringLiteral("one"), QStringLiteral("two")}));
    }
    // A folder that cannot be written leaves the target as it is.
    EXPECT_FALSE(c.CopyTo(dir.path() + QStringLiteral("/missing/c.db")));
    EXPECT_TRUE(c.LastError().IsSet());
}

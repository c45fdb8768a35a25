#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"

namespace {
// A store table whose own column is called "rowid", so that the rows must be
// found by another name of SQLite's row id.
QString MakeStore(const QString& folder)
{
    const QString path = folder + QStringLiteral("/store.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writes"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* sql : {"CREATE TABLE Store (Name VARCHAR(255), CopyQty VARCHAR(255), rowid VARCHAR(10))",
                                "INSERT INTO Store VALUES ('b', '2', 'x')", "INSERT INTO Store VALUES ('a', '1', 'y')",
                                "INSERT INTO Store VALUES ('c', '3', 'z')", "CREATE VIEW Names AS SELECT Name FROM Store"})
            EXPECT_TRUE(q.exec(QString::fromLatin1(sql))) << sql;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writes"));
    return path;
}

QStringList Rows(const QString& path)
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT Name, CopyQty, rowid FROM Store ORDER BY Name"));
        while (q.next())
            rows << QStringLiteral("%1/%2/%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rows"));
    return rows;
}
}

TEST(DbRecordsetWrites, NewRecordsInsertOnceThenUpdateTheirRow)
{
    QTemporaryDir dir;
    const QString path = MakeStore(dir.path());
    CDbConnection c;
    ASSERT_TRUE(c.OpenFile(path, false));
    CDbRecordset rs;
    ASSERT_TRUE(rs.Open(c, QStringLiteral("SELECT * FROM [Store]")));
    ASSERT_TRUE(rs.SetSort(QStringLiteral("[Name] ASC")));
    EXPECT_TRUE(rs.CanUpdate());
    EXPECT_EQ(rs.FieldCount(), 3) << "the row id is read under another name, not as a field";

    ASSERT_TRUE(rs.AddNew());
    EXPECT_EQ(rs.RecordCount(), 4);
    ASSERT_TRUE(rs.SetValue(QStringLiteral("Name"), QStringLiteral("d'Arc \"x\"")));
    ASSERT_TRUE(rs.Update());
    ASSERT_TRUE(rs.SetValue(QStringLiteral("CopyQty"), QStringLiteral("5")));
    ASSERT_TRUE(rs.Update());
    EXPECT_TRUE(rs.Update()) << "nothing left to store";
    EXPECT_EQ(Rows(path), QStringList({"a/1/y", "b/2/x", "c/3/z", "d'Arc \"x\"/5/"}));

    ASSERT_TRUE(rs.MoveFirst());
    ASSERT_TRUE(rs.SetValue(QStringLiteral("[CopyQty]"), 9));
    ASSERT_TRUE(rs.Update());
    EXPECT_EQ(Rows(path).first(), QStringLiteral("a/9/y")) << "only the current row changes";

    ASSERT_TRUE(rs.AddNew());
    ASSERT_TRUE(rs.Update());
    EXPECT_EQ(Rows(path).size(), 5) << "a new record stored without values";
    EXPECT_FALSE(rs.SetValue(QStringLiteral("Nope"), 1));
    EXPECT_EQ(rs.LastError().code, kDbErrNotFound);
}

TEST(DbRecordsetWrites, DeletesKeepTheOtherBookmarks)
{
    QTemporaryDir dir;
    const QString path = MakeStore(dir.path());
    CDbConnection c;
    ASSERT_TRUE(c.OpenFile(path, false));
    CDbRecordset rs;
    ASSERT_TRUE(rs.Open(c, QStringLiteral("SELECT * FROM [Store] WHERE [Name] <> 'zz'")));
    ASSERT_TRUE(rs.SetSort(QStringLiteral("[Name] ASC")));
    const int a = rs.Bookmark();
    ASSERT_TRUE(rs.MoveNext());
    const int b = rs.Bookmark();
    ASSERT_TRUE(rs.MoveNext());
    const int cc = rs.Bookmark();
    ASSERT_TRUE(rs.SetBookmark(b));
    ASSERT_TRUE(rs.Delete());
    QVariant v;
    EXPECT_FALSE(rs.Value(0, v)) << "no current record after a delete";
    EXPECT_EQ(rs.Bookmark(), -1);
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_FALSE(rs.SetBookmark(b));
    ASSERT_TRUE(rs.SetBookmark(cc));
    ASSERT_TRUE(rs.Value(QStringLiteral("Name"), v));
    EXPECT_EQ(v.toString(), QStringLiteral("c"));
    ASSERT_TRUE(rs.SetBookmark(a));
    ASSERT_TRUE(rs.Value(QStringLiteral("Name"), v));
    EXPECT_EQ(v.toString(), QStringLiteral("a"));
    ASSERT_TRUE(rs.SetSort(QStringLiteral("[Name] DESC")));
    EXPECT_EQ(rs.RecordCount(), 2) << "a sort does not bring the deleted row back";
    EXPECT_EQ(Rows(path), QStringList({"a/1/y", "c/3/z"}));

    // A delete of the last record: the next move reaches the end.
    ASSERT_TRUE(rs.MoveLast());
    ASSERT_TRUE(rs.Delete());
    ASSERT_TRUE(rs.MoveNext());
    EXPECT_TRUE(rs.IsEOF());
    ASSERT_TRUE(rs.MoveFirst());
    ASSERT_TRUE(rs.Value(QStringLiteral("Name"), v));
    EXPECT_EQ(v.toString(), QStringLiteral("c"));
}

TEST(DbRecordsetWrites, ReadOnlySourcesAndViewsRefuse)
{
    QTemporaryDir dir;
    const QString path = MakeStore(dir.path());
    CDbConnection readOnly;
    ASSERT_TRUE(readOnly.OpenFile(path, true));
    CDbRecordset rs;
    ASSERT_TRUE(rs.Open(readOnly, QStringLiteral("SELECT * FROM [Store]")));
    EXPECT_FALSE(rs.AddNew());
    EXPECT_EQ(rs.LastError().code, kDbErrReadOnly);
    EXPECT_FALSE(rs.Delete());
    EXPECT_EQ(rs.LastError().code, kDbErrReadOnly);
    EXPECT_EQ(rs.RecordCount(), 3);

    CDbConnection writable;
    ASSERT_TRUE(writable.OpenFile(path, false));
    CDbRecordset view;
    ASSERT_TRUE(view.Open(writable, QStringLiteral("SELECT * FROM [Names]")));
    EXPECT_FALSE(view.CanUpdate());
    EXPECT_FALSE(view.Delete());
    EXPECT_EQ(view.LastError().code, kDbErrReadOnly);
    CDbRecordset columns;
    ASSERT_TRUE(columns.Open(writable, QStringLiteral("SELECT [Name] FROM [Store]")));
    EXPECT_FALSE(columns.CanUpdate()) << "only whole rows of one table are written";
    EXPECT_EQ(Rows(path).size(), 3);
}

#include <QFile>

#include "tests/platform/JetFixture.h"

TEST(DbRecordsetWrites, AnOwnAccessStoreBecomesSqliteAndTheChangeReachesTheSameRecord)
{
    using namespace jetfixture;
    Table store{QStringLiteral("label"),
                {{QStringLiteral("Text1"), kText, 255}, {QStringLiteral("CopyQty"), kText, 10}},
                {},
                {{QStringLiteral("a"), QStringLiteral("2")}, {QStringLiteral("b"), QStringLiteral("4")}}};
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/label.mdb");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(BuildJet4File({store}));
    f.close();

    CDbConnection c;
    ASSERT_TRUE(c.OpenFile(path, false, true));
    CDbRecordset rs;
    ASSERT_TRUE(rs.Open(c, QStringLiteral("SELECT * FROM [label]")));
    ASSERT_TRUE(rs.SetSort(QStringLiteral("[Text1] DESC")));
    ASSERT_TRUE(rs.SetValue(QStringLiteral("CopyQty"), QStringLiteral("7")));
    ASSERT_TRUE(rs.Update()) << rs.LastError().description.toStdString();
    EXPECT_EQ(c.GetBackend(), CDbConnection::kSqlite);
    QVariant v;
    ASSERT_TRUE(rs.Value(QStringLiteral("Text1"), v));
    EXPECT_EQ(v.toString(), QStringLiteral("b")) << "the record stays current through the conversion";
    EXPECT_EQ(rs.Sort(), QStringLiteral("[Text1] DESC"));
    ASSERT_TRUE(rs.Requery());
    ASSERT_TRUE(rs.Value(QStringLiteral("CopyQty"), v));
    EXPECT_EQ(v.toString(), QStringLiteral("7"));
    ASSERT_TRUE(rs.MoveNext());
    ASSERT_TRUE(rs.Value(QStringLiteral("CopyQty"), v));
    EXPECT_EQ(v.toString(), QStringLiteral("2"));
}

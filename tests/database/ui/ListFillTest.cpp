/*
 * Checks how lists made by the database link and the filter list are put into combo boxes and list
 * widgets. The link returns a fill, and a separate function applies it to the widget, so the tests
 * can look at the link's record position and the widget's selection independently. A small SQLite
 * file serves as the data source.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "database/DatabaseLink.h"
#include "database/FilterList.h"
#include "database/ui/ListFill.h"
#include "platform/StringTable.h"
#include "tests/common/TestSupport.h"

namespace {
// Writes the fixture database through a connection of its own and returns the path, so the call
// can stand inside Connect.
QString MakeFillParts(const QString& path)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fillfixture"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* sql : {"CREATE TABLE Parts (Article VARCHAR(20) PRIMARY KEY, Name VARCHAR(40))",
                                "CREATE TABLE Pallets (Id INTEGER)", "INSERT INTO Parts VALUES ('B-2', 'Bolt')",
                                "INSERT INTO Parts VALUES ('A-1', 'Anchor')"})
            EXPECT_TRUE(q.exec(QString::fromLatin1(sql)));
        db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery object left on a connection when it is removed, which
    // is why both live in the inner block above.
    QSqlDatabase::removeDatabase(QStringLiteral("fillfixture"));
    return path;
}
}

TEST(ListFill, FieldsTablesAndValuesFillTheBoxes)
{
    QTemporaryDir dir;
    CDatabaseLink link;
    ASSERT_TRUE(link.Connect(MakeFillParts(dir.filePath(QStringLiteral("p.db"))), true));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("parts")));
    MessageRecorder messages;

    QComboBox fields;
    // The wanted field is given as "name" and still selects Name, so case is ignored. An unknown
    // field falls back to the first entry.
    ApplyListFill(&fields, link.FillFieldCombo(QStringLiteral("name")));
    EXPECT_EQ(fields.count(), 2);
    EXPECT_EQ(fields.currentText(), QStringLiteral("Name"));
    EXPECT_FALSE(link.HasRecordset()) << "the recordset opened for the names is closed again";
    ApplyListFill(&fields, link.FillFieldCombo(QStringLiteral("missing")));
    EXPECT_EQ(fields.currentIndex(), 0);

    QListWidget tables;
    ApplyListFill(&tables, link.FillTableList());
    ASSERT_EQ(tables.count(), 2);
    EXPECT_EQ(tables.currentItem()->text(), QStringLiteral("Parts"));

    ASSERT_EQ(link.OpenRecordset(), 2);
    QComboBox values;
    ApplyListFill(&values, link.FillValueCombo(QStringLiteral("Name")));
    // Anchor comes first although it was inserted last.
    EXPECT_EQ(values.itemText(0), QStringLiteral("Anchor"));
    EXPECT_EQ(values.itemText(1), QStringLiteral("Bolt"));
    EXPECT_EQ(link.GetPosition(), 2) << "left on the last record";
    EXPECT_TRUE(messages.Empty());
}

TEST(ListFill, TheRecordComboKeepsWhatTheOperatorTyped)
{
    QComboBox box;
    box.setEditable(true);
    box.lineEdit()->setText(QStringLiteral("Bol"));
    // Start 1 and length 2 mark "ol" in "Bol"; refilling the list must keep both text and
    // selection while somebody types.
    box.lineEdit()->setSelection(1, 2);
    tagLISTFILL fill;
    fill.Add(QStringLiteral("Anchor"), 1);
    fill.Add(QStringLiteral("Bolt"), 2);
    ApplyRecordFill(&box, fill);
    EXPECT_EQ(box.count(), 2);
    EXPECT_EQ(box.itemData(1).toLongLong(), 2);
    EXPECT_EQ(box.lineEdit()->text(), QStringLiteral("Bol"));
    EXPECT_EQ(box.lineEdit()->selectionStart(), 1);
    EXPECT_EQ(box.lineEdit()->selectedText(), QStringLiteral("ol"));
}

TEST(ListFill, FilterNamesFollowTheNoFilterEntry)
{
    CFilterList list;
    QComboBox box;
    // Without filters the "no filter" entry is left out too, so the box stays empty. With one
    // filter the entry makes the count 2, and without the entry it is 1.
    EXPECT_EQ(FillFilterCombo(&box, list, true), 0);
    EXPECT_EQ(box.count(), 0);
    tagRECORDFILTER f;
    f.condition = QStringLiteral("[a] = 1");
    list.SetAt(QStringLiteral("L:one"), f);
    EXPECT_EQ(FillFilterCombo(&box, list, true), 2);
    EXPECT_EQ(box.itemText(0), LoadResString(63321));
    EXPECT_EQ(box.itemText(1), QStringLiteral("L:one"));
    EXPECT_EQ(FillFilterCombo(&box, list, false), 1);
}

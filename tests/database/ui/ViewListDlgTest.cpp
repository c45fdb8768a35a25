/*
 * Drives the view dialog and the field-list filler through real widgets and checks what a user
 * would see. Controls are found by their number as object name, buttons are clicked with simulated
 * mouse events, and button states are compared as one short string. The first test works on the
 * dialog's view map alone, with an unconnected link. The other two write a small CSV file to a
 * temporary directory, then connect a link and open the table before the code under test uses it.
 */
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/ui/ListCtrlEx.h"
#include "database/DatabaseLink.h"
#include "database/ui/ListFill.h"
#include "database/ui/ViewListDlg.h"
#include "tests/common/TestSupport.h"

namespace {
// A missing control is recorded as a failure without ending the test, and the caller then receives
// null.
template <typename T> T* DialogControl(QWidget& dlg, int id)
{
    T* w = dlg.findChild<T*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// Which of add, change, delete, test and OK are enabled, as a word of five letters.
QString Enabled(QWidget& dlg)
{
    QString s;
    // This order fixes the letter positions, so "--xxx" means add and change are off while delete,
    // test and OK are on.
    for (int id : {1243, 1283, 1532, 1494, 1})
        s += DialogControl<QPushButton>(dlg, id)->isEnabled() ? QLatin1Char('x') : QLatin1Char('-');
    return s;
}

// The file object closes on return, which flushes the rows before a caller connects. The directory
// must outlive every use of the path, because its destructor removes the files.
QString WriteParts(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("parts.csv"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Art,Qty\nA-1,3\nB-2,12\nC-3,20\n");
    return path;
}
}

TEST(ViewListDlg, EnablingRulesFollowTheEditsAndTheSelection)
{
    CDatabaseLink link;
    CViewListDlg dlg(link);
    dlg.m_viewList.SetAt(QStringLiteral("Big"), QStringLiteral("SELECT * FROM [T] WHERE [Q] > 5"));
    dlg.m_viewList.SetAt(QStringLiteral("big"), QStringLiteral("x"));
    dlg.show();
    auto* list = DialogControl<QListWidget>(dlg, 1219);
    auto* name = DialogControl<QLineEdit>(dlg, 1050);
    auto* statement = DialogControl<QPlainTextEdit>(dlg, 1004);
    ASSERT_EQ(list->count(), 2) << "names differing in case are both listed";
    EXPECT_EQ(Enabled(dlg), QStringLiteral("-----"));

    // Add stays off while the name matches a listed one in another case.
    statement->setPlainText(QStringLiteral("SELECT 1"));
    name->setText(QStringLiteral("BIG"));
    // Test needs only a statement, while delete and OK also wait for a selection.
    EXPECT_EQ(Enabled(dlg), QStringLiteral("---x-"));
    name->setText(QStringLiteral("New"));
    EXPECT_EQ(Enabled(dlg), QStringLiteral("x--x-"));
    QTest::mouseClick(DialogControl<QPushButton>(dlg, 1243), Qt::LeftButton);
    ASSERT_EQ(list->count(), 3);
    // Adding selects the new entry, which is what turns delete and OK on below.
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems()[0]->text(), QStringLiteral("New"));
    QString sql;
    ASSERT_TRUE(dlg.m_viewList.Lookup(QStringLiteral("New"), sql));
    EXPECT_EQ(sql, QStringLiteral("SELECT 1"));
    EXPECT_EQ(Enabled(dlg), QStringLiteral("--xxx"));

    // Change needs the selected name (in any case) and an edited statement.
    statement->setPlainText(QStringLiteral("select 1"));
    EXPECT_EQ(Enabled(dlg), QStringLiteral("--xxx")) << "only the case differs";
    statement->setPlainText(QStringLiteral("SELECT 2"));
    name->setText(QStringLiteral("NEW"));
    EXPECT_EQ(Enabled(dlg), QStringLiteral("-xxxx"));
    name->setText(QStringLiteral("Newer"));
    EXPECT_EQ(Enabled(dlg), QStringLiteral("x-xxx"));
    // The listed name has to be back before the click, since a disabled button ignores it.
    name->setText(QStringLiteral("New"));
    QTest::mouseClick(DialogControl<QPushButton>(dlg, 1283), Qt::LeftButton);
    dlg.m_viewList.Lookup(QStringLiteral("New"), sql);
    EXPECT_EQ(sql, QStringLiteral("SELECT 2"));
    // The stored statement now equals the edited one, so there is nothing left to change.
    EXPECT_EQ(Enabled(dlg), QStringLiteral("--xxx"));

    // Choosing another entry shows it.
    list->setCurrentRow(0);
    EXPECT_EQ(name->text(), list->item(0)->text());
    dlg.m_viewList.Lookup(list->item(0)->text(), sql);
    EXPECT_EQ(statement->toPlainText(), sql);

    // Deleting every view empties the edits and leaves only what needs none.
    for (int i = 0; i < 5 && list->count() > 0; ++i)
        QTest::mouseClick(DialogControl<QPushButton>(dlg, 1532), Qt::LeftButton);
    // The loop never selects a row itself, so emptying the list relies on each deletion leaving
    // another entry selected. Its limit of five keeps a failing delete from looping forever.
    EXPECT_TRUE(dlg.m_viewList.IsEmpty());
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_TRUE(statement->toPlainText().isEmpty());
    EXPECT_EQ(Enabled(dlg), QStringLiteral("-----"));
}

TEST(ViewListDlg, TestCountsOnTheHandedLinkAndOkChoosesTheSelectedView)
{
    QTemporaryDir dir;
    CDatabaseLink link;
    link.SetKind(12);
    ASSERT_TRUE(link.Connect(WriteParts(dir), true));
    // The table is named after the file, with the dot written as #.
    ASSERT_TRUE(link.OpenTable(QStringLiteral("parts#csv")));
    CViewListDlg dlg(link);
    dlg.m_viewList.SetAt(QStringLiteral("Big"), QStringLiteral("SELECT * FROM [parts#csv] WHERE [Qty] > 5"));
    dlg.show();
    auto* list = DialogControl<QListWidget>(dlg, 1219);
    // OK without a selection does nothing.
    QTest::mouseClick(DialogControl<QPushButton>(dlg, 1), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    list->setCurrentRow(0);
    MessageRecorder messages;
    QTest::mouseClick(DialogControl<QPushButton>(dlg, 1494), Qt::LeftButton);
    ASSERT_EQ(messages.Ids(), std::vector<int>({63302}));
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("2"))) << messages.Messages()[0].text.toStdString();
    // Quantities 12 and 20 pass the filter and 3 does not, so the caller's own link now holds two
    // of the three rows.
    EXPECT_EQ(link.GetRecordCount(), 2);
    QTest::mouseClick(DialogControl<QPushButton>(dlg, 1), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.m_chosenName, QStringLiteral("Big"));
}

TEST(ViewListDlg, FieldListShowsNamesTypeWordsAndTheKeyRow)
{
    QTemporaryDir dir;
    CDatabaseLink link;
    link.SetKind(12);
    ASSERT_TRUE(link.Connect(WriteParts(dir), true));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("parts#csv")));
    link.m_keyField = QStringLiteral("Qty");
    CListCtrlEx list;
    // A leftover column shows that filling replaces the old columns: two are expected afterwards,
    // not three.
    list.InsertColumn(0, QStringLiteral("stale"));
    FillFieldList(link, &list);
    ASSERT_EQ(list.columnCount(), 2);
    EXPECT_EQ(list.headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(list.headerItem()->text(1), QStringLiteral("Type"));
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(1, 0), QStringLiteral("Qty"));
    EXPECT_EQ(list.GetItemText(1, 1), QStringLiteral("Long"));
    // Rows count from zero in field order, so Art is 0 and the key field Qty is 1.
    EXPECT_EQ(list.GetSelectedItem(), 1);
}

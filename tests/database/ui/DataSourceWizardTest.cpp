/*
 * Drives the data source wizard and the properties and syntax dialogs without an operator, and
 * checks the CDatabaseLink they leave behind. The tests create small sources in a temporary folder
 * and walk the pages by number: 152 kind of source, 153 file browser, 154 tables and views, 155
 * text format, 156 fields, 380 field to hand out. A modal dialog blocks its caller, so its answer
 * must be queued with OnModal before the call that opens it. The fixture restores the global last
 * path and view list; tests that install the dialog hooks remove them at their end.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <shapefil.h>

#include <functional>

#include <QDir>

#include "app/core/Quorvane.h"
#include "app/ui/ListCtrlEx.h"
#include "database/DataSourceProperties.h"
#include "database/DatabaseLink.h"
#include "database/ViewList.h"
#include "database/ui/ConnectionDlg.h"
#include "database/ui/DataSourceWizard.h"
#include "database/ui/DbaseProperties.h"
#include "database/ui/ViewListDlg.h"
#include "platform/Archive.h"
#include "platform/IniFile.h"
#include "platform/LocalPath.h"
#include "platform/StringTable.h"
#include "tests/common/TestSupport.h"
#include "tests/common/ToolExport.h"
#include "tests/database/RecordSource.h"
#include "tests/platform/JetFixture.h"
#include "variables/ui/VariableSheet.h"

namespace {
// Finds a dialog's control by its number, which is the widget's object name in decimal. A missing
// control is reported with its number and comes back as null; the function returns a value, so it
// cannot use ASSERT to stop the test.
template <typename T> T* Control(QWidget& w, int id)
{
    T* c = w.findChild<T*>(QString::number(id));
    EXPECT_NE(c, nullptr) << id;
    return c;
}

// Creates a SQLite database whatever the extension of the path says; the wizard's Access kind
// opens it like an Access file. Parts has the primary key Article and gets B-2 before A-1, so the
// stored order differs from the order by key. With empty set, both tables exist but have no rows.
QString MakeAccess(const QString& path, bool empty = false)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wizardfixture"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE TABLE Parts (Article VARCHAR(20) PRIMARY KEY, Name VARCHAR(40), Qty INTEGER)")));
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE TABLE Bins (Bin VARCHAR(8), Place VARCHAR(20))")));
        if (!empty) {
            EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO Parts VALUES ('B-2', 'Bolt', 3)")));
            EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO Parts VALUES ('A-1', 'Anchor', 12)")));
        }
        // The query has to let go of the connection, and db has to leave its scope, before
        // removeDatabase; otherwise Qt warns that the connection is still in use.
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("wizardfixture"));
    return path;
}

// Writes a dBASE table with one record, S and Small. The table has no primary key, so tests that
// look at the key field expect the first column, CODE.
QString MakeDbf(const QString& path)
{
    DBFHandle h = DBFCreate(QFile::encodeName(path).constData());
    EXPECT_NE(h, nullptr);
    DBFAddNativeFieldType(h, "CODE", 'C', 8, 0);
    DBFAddNativeFieldType(h, "NAME", 'C', 12, 0);
    DBFWriteStringAttribute(h, 0, 0, "S");
    DBFWriteStringAttribute(h, 0, 1, "Small");
    DBFClose(h);
    return path;
}

// Replaces the file with exactly these bytes, with no translation of line ends. The file is closed
// on return, and the returned path lets the call stand inside a list of test cases.
QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Answers the next modal dialog of type T once it shows.
template <typename T> void OnModal(std::function<void(T*)> call)
{
    // The timer fires once an event loop runs, which is the loop of the dialog opened by the
    // caller's next step. Queued after that step it would come too late, as the caller is already
    // blocked. A failed ASSERT leaves this lambda and does not close the dialog.
    QTimer::singleShot(0, [call] {
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr) << "no such dialog is shown";
        call(dlg);
    });
}

// The file dialog of page 1 takes the path.
void ChooseFile(const QString& path)
{
    OnModal<QFileDialog>([path](QFileDialog* dlg) {
        dlg->selectFile(path);
        // QFileDialog makes accept protected while QDialog has it public; the call is virtual, so
        // the file dialog's own version still runs.
        static_cast<QDialog*>(dlg)->accept();
    });
}

// Serializes the link into an archive in memory, so that a test can compare its whole stored state
// before and after a step, or search it for a password.
QByteArray Stored(CDatabaseLink& link)
{
    CArchive ar;
    link.Serialize(ar);
    return ar.Buffer();
}

// Gives a test its own folder, an empty view list and a message recorder. The last path and the
// views are process-wide, so they are put aside in SetUp and put back in TearDown.
class DataSourceWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLabelState();
        m_lastPath = g_LastDatabasePath;
        m_views = g_ViewList;
        g_ViewList.RemoveAll();
        // The file named here does not exist, but its folder does: dialogs that start from the
        // last path begin in the test's folder.
        g_LastDatabasePath = m_dir.path() + QStringLiteral("/none.mdb");
        CDatabaseLink::ForgetPasswords();
    }
    void TearDown() override
    {
        // The temporary folder is deleted after TearDown, when the members are destroyed, so the
        // global link must have released its file by then.
        g_DatabaseLink.Close();
        g_LastDatabasePath = m_lastPath;
        g_ViewList = m_views;
        CDatabaseLink::ForgetPasswords();
    }
    // Page 1 with the kind chosen and the file given: Next.
    static void ChooseSource(CDataSourceSheet& sheet, int kind, const QString& path)
    {
        auto* page = static_cast<CDbasePage1*>(sheet.Page(152));
        page->m_kinds->setCurrentRow(kind);
        // Next opens the file dialog and does not return before it is answered, so the answer is
        // queued first.
        ChooseFile(path);
        sheet.Next();
    }
    QString Path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    QTemporaryDir m_dir;
    MessageRecorder m_messages;
    QString m_lastPath;
    CViewList m_views;
};
}

TEST_F(DataSourceWizardTest, EachKindOfFileGoesToItsPage)
{
    // An Access file holds several tables, so page 154 asks for one and none is open yet. A dBASE
    // file is its own table and goes straight to the fields. A text file needs its format first,
    // and its table name has the dot replaced: parts.csv becomes parts#csv.
    const struct {
        int kind;
        QString file;
        int page;
        QString table;
    } cases[] = {
        {0, MakeAccess(Path("stock.mdb")), 154, QString()},
        {1, MakeDbf(Path("sizes.dbf")), 156, QStringLiteral("sizes")},
        {12, WriteFile(Path("parts.csv"), "Art,Qty\nA-1,3\n"), 155, QStringLiteral("parts#csv")},
    };
    // A new link and a new sheet per case, so that no connection or page is carried over from the
    // kind before.
    for (const auto& c : cases) {
        CDatabaseLink link;
        CDataSourceSheet sheet(link, false);
        ASSERT_EQ(sheet.CurrentId(), 152);
        ChooseSource(sheet, c.kind, c.file);
        EXPECT_EQ(sheet.CurrentId(), c.page) << c.kind;
        EXPECT_EQ(link.m_sourceKind, c.kind);
        EXPECT_EQ(link.m_fileName, c.file);
        EXPECT_TRUE(link.IsConnected());
        EXPECT_EQ(link.GetCurrentTable(), c.table);
    }
    EXPECT_TRUE(m_messages.Empty());

    // Nothing chosen, or the file dialog cancelled: page 1 stays.
    CDatabaseLink link;
    CDataSourceSheet sheet(link, false);
    auto* kinds = static_cast<CDbasePage1*>(sheet.Page(152))->m_kinds;
    kinds->clearSelection();
    // Row -1 leaves the list without a current kind, which Next answers with message 63005 instead
    // of a file dialog.
    kinds->setCurrentRow(-1);
    sheet.Next();
    EXPECT_EQ(m_messages.Ids(), std::vector<int>({63005}));
    kinds->setCurrentRow(0);
    // With a kind chosen but no file, Next must neither change the page nor connect the link.
    OnModal<QFileDialog>([](QFileDialog* dlg) { dlg->reject(); });
    sheet.Next();
    EXPECT_EQ(sheet.CurrentId(), 152);
    EXPECT_FALSE(link.IsConnected());
}

// A dBASE table whose memo file is not beside it keeps the first page, and
// the operator reads once why: the reader's words, naming the memo file.
TEST_F(DataSourceWizardTest, ADbaseTableWithoutItsMemoFileSaysWhyOnce)
{
    // Just the .dbf is copied from the test data. Its memo file would have to be notes.dbt in the
    // same folder, and the reader misses it there.
    const QString table
        = WriteFile(Path("notes.dbf"), ReadFileBytes(TestDataPath(QStringLiteral("dbase-memo/memo4.dbf"))));
    CDatabaseLink link;
    CDataSourceSheet sheet(link, false);
    ChooseSource(sheet, 2, table);
    EXPECT_EQ(sheet.CurrentId(), 152);
    EXPECT_FALSE(link.IsConnected());
    // Exactly one message: the reader's failure must not be followed by a second, general one from
    // the wizard.
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    const QString text = m_messages.Messages()[0].text;
    // The text is searched rather than compared whole, so words around the reader's sentence do
    // not matter; the paths of the table and of the memo file must both be in it.
    EXPECT_TRUE(text.contains(LoadResString(65460).arg(table, Path("notes.dbt")))) << text.toStdString();
}

TEST_F(DataSourceWizardTest, DbaseSourceGoesBackToTheFileBrowserAtTheLastFolder)
{
    QDir(m_dir.path()).mkdir(QStringLiteral("data"));
    const QString dbf = MakeDbf(Path("data/sizes.dbf"));
    // The copy has its extension in capitals, to show that the pattern *.dbf below matches without
    // regard to case.
    QFile::copy(dbf, Path("data/colours.DBF"));
    WriteFile(Path("data/notes.txt"), "x\n");
    g_LastDatabasePath = Path("data/sizes.dbf");
    CDatabaseLink link;
    CDataSourceSheet sheet(link, false);
    ChooseSource(sheet, 1, dbf);
    ASSERT_EQ(sheet.CurrentId(), 156);
    // Choosing the file on page 1 skipped page 153, but Back from the fields of a dBASE source
    // leads there and not to page 152.
    sheet.Back();
    ASSERT_EQ(sheet.CurrentId(), 153);
    auto* page = static_cast<CDbasePage2*>(sheet.Page(153));
    EXPECT_EQ(page->SelectedFolder(), Path("data"));
    // Reads the first column in the order shown, so the same helper checks both the filter and the
    // sorting.
    auto names = [&] {
        QStringList list;
        for (int i = 0; i < page->m_list->GetItemCount(); ++i)
            list << page->m_list->GetItemText(i, 0);
        return list;
    };
    EXPECT_EQ(names(), QStringList({QStringLiteral("colours.DBF"), QStringLiteral("sizes.dbf")}));
    EXPECT_EQ(page->m_name->text(), QStringLiteral("*.dbf"));
    // The second column is the size. This table is far smaller than 1024 bytes and is still shown
    // as 1KB, not 0KB.
    EXPECT_EQ(page->m_list->GetItemText(1, 1), QStringLiteral("1KB"));

    // A pattern refilters the list and stays.
    page->m_name->setText(QStringLiteral("  *.txt "));
    // The blanks around the pattern are ignored. Text with a wildcard is a filter and not a file,
    // so Next stays on the page and connects nothing new.
    sheet.Next();
    EXPECT_EQ(sheet.CurrentId(), 153);
    EXPECT_EQ(names(), QStringList({QStringLiteral("notes.txt")}));
    // Sorting by name, then again descending; "*.*" lists everything.
    page->m_name->setText(QStringLiteral("*.*"));
    sheet.Next();
    EXPECT_EQ(names(), QStringList({QStringLiteral("colours.DBF"), QStringLiteral("notes.txt"), QStringLiteral("sizes.dbf")}));
    // The list is already sorted by name, so sorting by the same column again turns the order
    // round and sizes.dbf comes first.
    page->SortBy(0);
    EXPECT_EQ(names().first(), QStringLiteral("sizes.dbf"));

    // Selecting a file puts its path into the edit; Next connects it.
    page->m_list->SelectItemByText(QStringLiteral("colours.DBF"));
    EXPECT_EQ(page->m_name->text(), Path("data/colours.DBF"));
    sheet.Next();
    EXPECT_EQ(sheet.CurrentId(), 156);
    // The table is named after the file without its extension, also when that is written in
    // capitals.
    EXPECT_EQ(link.GetCurrentTable(), QStringLiteral("colours"));
    // A bare name is taken from the tree's folder.
    sheet.Back();
    // The tree still stands on the data folder, so the bare name must end up as the same full path
    // that MakeDbf returned.
    page->m_name->setText(QStringLiteral("sizes.dbf"));
    sheet.Next();
    EXPECT_EQ(sheet.CurrentId(), 156);
    EXPECT_EQ(link.m_fileName, dbf);
    EXPECT_TRUE(m_messages.Empty());
}

// The browser must cope with a last path that has since been moved or deleted, or that comes from
// another system.
TEST_F(DataSourceWizardTest, FileBrowserGoesToTheNearestExistingFolder)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("a/b"));
    CDatabaseLink link;
    link.SetKind(1);
    CDataSourceSheet sheet(link, false);
    auto* page = static_cast<CDbasePage2*>(sheet.Page(153));
    sheet.ShowPage(153);
    // Neither gone nor deeper exists, so the selection climbs two levels from the file's folder
    // and stops at a/b.
    page->GoToPath(Path("a/b/gone/deeper/x.dbf"));
    EXPECT_EQ(page->SelectedFolder(), Path("a/b"));
    // Which folder this path leads to depends on the machine, so the test asks just that some
    // folder is selected.
    page->GoToPath(QStringLiteral("C:\\Labels\\Data\\parts.dbf"));
    EXPECT_FALSE(page->SelectedFolder().isEmpty());
}

// Page 154 offers the tables of the source and, through its own dialog, the named views of
// g_ViewList. The link must end up with either a statement or a table, whichever was chosen last.
TEST_F(DataSourceWizardTest, TablesAndNamedViewsOfPageThree)
{
    const QString mdb = MakeAccess(Path("stock.mdb"));
    g_ViewList.SetAt(QStringLiteral("Big"), QStringLiteral("SELECT * FROM [Parts] WHERE [Qty] > 5"));
    // The largest quantity in Parts is 12, so Big finds one record and None finds none.
    g_ViewList.SetAt(QStringLiteral("None"), QStringLiteral("SELECT * FROM [Parts] WHERE [Qty] > 500"));
    CDatabaseLink link;
    CDataSourceSheet sheet(link, false);
    ChooseSource(sheet, 0, mdb);
    ASSERT_EQ(sheet.CurrentId(), 154);
    auto* page = static_cast<CDbasePage3*>(sheet.Page(154));
    EXPECT_EQ(page->m_tables->count(), 2);
    EXPECT_FALSE(page->m_excelHeader->isVisible());

    // A view without records keeps the page, without a message.
    page->m_viewName = QStringLiteral("None");
    // The view is tried before the page is left. As it finds nothing, its statement must not stay
    // behind in the link either.
    sheet.Next();
    EXPECT_EQ(sheet.CurrentId(), 154);
    EXPECT_TRUE(link.m_sql.isEmpty());
    EXPECT_TRUE(m_messages.Empty());

    // The views dialog: a deletion cancelled is no deletion.
    OnModal<CViewListDlg>([](CViewListDlg* dlg) {
        auto* list = dlg->findChild<QListWidget*>(QStringLiteral("1219"));
        list->setCurrentRow(0);
        // 1532 deletes the selected view inside the dialog. The dialog is then rejected, so
        // g_ViewList must still count two views.
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("1532")), Qt::LeftButton);
        dlg->reject();
    });
    page->m_views->click();
    EXPECT_EQ(g_ViewList.GetCount(), 2);
    EXPECT_EQ(sheet.CurrentId(), 154);

    // Test reads the source being chosen, not the label's link; OK chooses.
    OnModal<CViewListDlg>([](CViewListDlg* dlg) {
        auto* list = dlg->findChild<QListWidget*>(QStringLiteral("1219"));
        list->setCurrentRow(0); // Big
        // 1494 tests the selected statement and 1 is the OK button. The test has to go through the
        // wizard's own link, since g_DatabaseLink is not connected at this point.
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("1494")), Qt::LeftButton);
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    page->m_views->click();
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    // The message gives the number of records found: one, as 12 is above 5 and 3 is not.
    EXPECT_EQ(m_messages.Messages()[0].text, LoadResString(63302).replace(QLatin1String("%1"), QStringLiteral("1")));
    EXPECT_FALSE(g_DatabaseLink.IsConnected());
    // OK in the views dialog moves the wizard on to the fields by itself; there is no call of Next
    // here.
    EXPECT_EQ(sheet.CurrentId(), 156);
    EXPECT_EQ(link.m_sql, QStringLiteral("SELECT * FROM [Parts] WHERE [Qty] > 5"));

    // Back, and a table replaces the view.
    sheet.Back();
    ASSERT_EQ(sheet.CurrentId(), 154);
    // Going back forgets the chosen view. If the name stayed, it would win over the table picked
    // next.
    EXPECT_TRUE(page->m_viewName.isEmpty());
    page->m_tables->setCurrentRow(0); // Bins
    sheet.Next();
    EXPECT_EQ(sheet.CurrentId(), 156);
    EXPECT_TRUE(link.m_sql.isEmpty());
    EXPECT_EQ(link.GetCurrentTable(), QStringLiteral("Bins"));
}

// Uses a real Jet 4 file, built by the fixture, because a saved query is stored in the Access file
// itself and is not one of the program's own named views.
TEST_F(DataSourceWizardTest, PageThreeOffersAnAccessFilesSavedQueries)
{
    using namespace jetfixture;
    Table parts { QStringLiteral("Parts"),
        { { QStringLiteral("Article"), kText, 20 }, { QStringLiteral("Qty"), kShort } }, {},
        { { QStringLiteral("A-1"), 3 }, { QStringLiteral("B-2"), 12 } } };
    // The query's condition Qty > 5 keeps one of the two rows, B-2 with 12, which is what the
    // record count at the end relies on.
    const SavedQuery big { QStringLiteral("Big parts"),
        { { 0, QVariant(), 1, QVariant(), QVariant() }, { 3, QVariant(), 1, QVariant(), QVariant() },
            { 5, QVariant(), 0, QStringLiteral("Parts"), QVariant() },
            { 8, QStringLiteral("Qty > 5"), 0, QVariant(), QVariant() } } };
    const QString mdb = Path("saved.mdb");
    QFile f(mdb);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(BuildJet4File({ parts }, { big }));
    // The file must be closed, and its buffered bytes written, before the wizard opens it.
    f.close();

    CDatabaseLink link;
    CDataSourceSheet sheet(link, false);
    ChooseSource(sheet, 0, mdb);
    ASSERT_EQ(sheet.CurrentId(), 154);
    auto* page = static_cast<CDbasePage3*>(sheet.Page(154));
    QStringList offered;
    for (int i = 0; i < page->m_tables->count(); ++i)
        offered << page->m_tables->item(i)->text();
    // Sorted here because the test is about what is offered, not about the order in which tables
    // and queries appear.
    offered.sort();
    EXPECT_EQ(offered, QStringList({ "Big parts", "Parts" }));
    page->m_tables->setCurrentItem(page->m_tables->findItems(QStringLiteral("Big parts"), Qt::MatchExactly).value(0));
    sheet.Next();
    EXPECT_EQ(sheet.CurrentId(), 156);
    EXPECT_EQ(link.GetCurrentTable(), QStringLiteral("Big parts"));
    // Opening the query like a table runs its condition: one record, not the two that Parts holds.
    EXPECT_EQ(link.OpenRecordset(), 1);
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Article")), QStringLiteral("B-2"));
}

// The last argument of the sheet says whether the caller wants a field back. Without it page 380
// does not exist and page 156 ends the wizard; with it page 156 leads on to page 380.
TEST_F(DataSourceWizardTest, PageSixOnlyWhenAFieldIsAsked)
{
    const QString mdb = MakeAccess(Path("stock.mdb"));
    {
        CDatabaseLink link;
        CDataSourceSheet sheet(link, false);
        EXPECT_EQ(sheet.Page(380), nullptr);
        ChooseSource(sheet, 0, mdb);
        static_cast<CDbasePage3*>(sheet.Page(154))->m_tables->setCurrentRow(1); // Parts
        sheet.Next();
        ASSERT_EQ(sheet.CurrentId(), 156);
        // The sheet itself is not shown in this part, so isVisible would be false for both
        // buttons. isVisibleTo asks whether the button would appear if the sheet did.
        EXPECT_TRUE(sheet.m_finishButton->isVisibleTo(&sheet));
        EXPECT_FALSE(sheet.m_nextButton->isVisibleTo(&sheet));
        auto* fields = static_cast<CDbasePage5*>(sheet.Page(156))->m_fields;
        EXPECT_EQ(fields->GetItemCount(), 3);
        // The primary key is selected in advance, so an operator who just goes on gets a usable
        // key field.
        EXPECT_EQ(fields->GetItemText(fields->GetSelectedItem(), 0), QStringLiteral("Article")) << "the key row";
    }
    // Through the hook the variables' pages use: page 6 hands out the field.
    InstallDataSourceDialogs();
    // The sheet is created inside RunDataSourceWizard, so it can be reached only from this queued
    // call. ChooseSource then queues the answer for the file dialog that opens on top of it.
    OnModal<CDataSourceSheet>([mdb](CDataSourceSheet* sheet) {
        ChooseSource(*sheet, 0, mdb);
        static_cast<CDbasePage3*>(sheet->Page(154))->m_tables->setCurrentRow(1);
        sheet->Next();
        EXPECT_FALSE(sheet->m_finishButton->isVisibleTo(sheet));
        auto* page5 = static_cast<CDbasePage5*>(sheet->Page(156));
        // The row selected on page 156 becomes the key field: row 1 is Name, in place of the
        // preselected Article.
        page5->m_fields->SelectItem(1);
        sheet->Next();
        ASSERT_EQ(sheet->CurrentId(), 380);
        auto* list = static_cast<CDbasePage6*>(sheet->Page(380))->m_fields;
        EXPECT_EQ(list->currentRow(), 0);
        // The choice on page 380 is separate from the key. Row 2 is Qty, which comes back in the
        // field argument while the link keeps Name as its key.
        list->setCurrentRow(2);
        sheet->Finish();
    });
    CDatabaseLink link;
    QString field;
    ASSERT_TRUE(RunDataSourceWizard(nullptr, link, true, field));
    EXPECT_EQ(field, QStringLiteral("Qty"));
    EXPECT_EQ(link.m_mode, 0);
    EXPECT_EQ(link.m_keyField, QStringLiteral("Name"));
    // Finishing with a file records its path as the last one, the start of the next file dialog.
    EXPECT_EQ(g_LastDatabasePath, mdb);
    // The hooks outlive the test, so they are replaced by empty ones; otherwise later tests would
    // run with the real dialogs installed.
    SetDataSourceWizard({});
    CDatabaseLink::SetDataSourceDialogs({}, {});
}

// The wizard works on the caller's link directly, so cancelling has to restore not just its
// settings but also the open table, the recordset and the current record.
TEST_F(DataSourceWizardTest, CancelPutsTheLinkBackAsItWas)
{
    const QString mdb = MakeAccess(Path("stock.mdb"));
    const QString dbf = MakeDbf(Path("sizes.dbf"));
    g_DatabaseLink.SetKind(0);
    ASSERT_TRUE(g_DatabaseLink.Connect(mdb, true));
    ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("Parts")));
    g_DatabaseLink.m_mode = 0;
    g_DatabaseLink.m_keyField = QStringLiteral("Name");
    ASSERT_GT(g_DatabaseLink.OpenRecordset(), 0);
    // Moves off the first record on purpose. Sorted by Name the order is Anchor, Bolt, so standing
    // on Bolt afterwards shows that the position was restored and not just the recordset reopened.
    ASSERT_TRUE(g_DatabaseLink.MoveLast());
    const QByteArray before = Stored(g_DatabaseLink);
    const QString lastPath = g_LastDatabasePath;

    // By the time of the reject the link is already connected to the dBASE file, so there is
    // something to undo.
    OnModal<CDataSourceSheet>([dbf](CDataSourceSheet* sheet) {
        ChooseSource(*sheet, 1, dbf);
        EXPECT_EQ(sheet->CurrentId(), 156);
        sheet->reject();
    });
    EXPECT_FALSE(RunDataSourceWizardDialog(nullptr, g_DatabaseLink, false, nullptr));
    // Comparing the serialized bytes covers the stored settings in one step; mode, table and
    // record are checked separately below.
    EXPECT_EQ(Stored(g_DatabaseLink), before);
    EXPECT_EQ(g_DatabaseLink.m_mode, 0);
    EXPECT_EQ(g_DatabaseLink.GetCurrentTable(), QStringLiteral("Parts"));
    ASSERT_TRUE(g_DatabaseLink.HasRecordset());
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Name")), QStringLiteral("Bolt")) << "still on its record";
    // A cancelled wizard must not change where the next file dialog starts, although a file was
    // chosen in this one.
    EXPECT_EQ(g_LastDatabasePath, lastPath);

    // Finish takes the new source, in mode 0.
    InstallDataSourceDialogs();
    OnModal<CDataSourceSheet>([dbf](CDataSourceSheet* sheet) {
        ChooseSource(*sheet, 1, dbf);
        // Finish is called without touching the field list, so the preselected first column, CODE,
        // becomes the key.
        sheet->Finish();
    });
    EXPECT_TRUE(g_DatabaseLink.RunDataSourceWizard(nullptr, false, nullptr)) << "the hook is installed at start";
    // The properties dialog opened by the next call is modal too and is simply accepted, which
    // must leave the new source as it is.
    OnModal<CDbaseProperties>([](CDbaseProperties* dlg) { dlg->accept(); });
    EXPECT_TRUE(ShowDataSourceProperties(nullptr, g_DatabaseLink)) << "the design view's hook";
    EXPECT_EQ(g_DatabaseLink.m_sourceKind, 1);
    EXPECT_EQ(g_DatabaseLink.m_mode, 0);
    EXPECT_EQ(g_DatabaseLink.m_keyField, QStringLiteral("CODE"));
    EXPECT_EQ(g_LastDatabasePath, dbf);
    EXPECT_TRUE(m_messages.Empty());
    // Three hooks were installed and all three are emptied again: the link's own dialogs, the
    // wizard and the properties.
    CDatabaseLink::SetDataSourceDialogs({}, {});
    SetDataSourceWizard({});
    SetDataSourceProperties({});
}

// The text step starts as a file without settings looks: the delimiter that
// splits its lines and its header line ticked where its first line names
// columns of numbers or codes, told from files the sqlite3 shell exported.
// A file with a header line keeps the names it gives: page 5 offers its
// types, not its names.
TEST_F(DataSourceWizardTest, TheTextStepStartsAsTheFileLooks)
{
    // The values hold the delimiters themselves: a semicolon in the first article and commas in
    // the prices. The exported files have to quote them, and the step must not be misled by them.
    const QString rows = QStringLiteral("CREATE TABLE p (Artikel, Menge, Preis);"
                                        "INSERT INTO p VALUES ('Schrauben; M6', 12, '1,50'), ('Muttern', 7, '0,20');"
                                        "SELECT * FROM p;");
    // The radio numbers stand for the delimiters: 1092 tab, 1093 semicolon, 1094 comma and 1096
    // another character, which is then shown in the edit. The last case exports without a header,
    // so its first line holds data.
    const struct {
        const char* file;
        QStringList options;
        int radio;
        const char* other;
        bool header;
    } cases[] = {
        { "semicolons.csv", { "-header", "-csv", "-separator", ";" }, 1093, "", true },
        { "commas.csv", { "-header", "-csv" }, 1094, "", true },
        { "tabs.txt", { "-header", "-tabs" }, 1092, "", true },
        { "bars.txt", { "-header", "-list" }, 1096, "|", true },
        { "records.csv", { "-noheader", "-csv", "-separator", ";" }, 1093, "", false },
    };
    InstallDataSourceDialogs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = Path(c.file);
        // ExportWithSqliteShell returns an empty text on success and the reason otherwise. Without
        // the shell's files there is nothing to test, so the test is skipped with that reason.
        if (const QString why = ExportWithSqliteShell(path, c.options, rows); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // The reference to the case stays valid because the dialog runs and ends inside this pass
        // of the loop.
        OnModal<CDataSourceSheet>([&c, path](CDataSourceSheet* sheet) {
            ChooseSource(*sheet, 12, path);
            ASSERT_EQ(sheet->CurrentId(), 155);
            auto* page4 = static_cast<CDbasePage4*>(sheet->Page(155));
            EXPECT_TRUE(page4->m_radios.value(c.radio)->isChecked());
            EXPECT_EQ(page4->m_other->text(), QLatin1String(c.other));
            EXPECT_EQ(page4->m_header->isChecked(), c.header);
            QTest::mouseClick(sheet->m_nextButton, Qt::LeftButton);
            ASSERT_EQ(sheet->CurrentId(), 156);
            auto* page5 = static_cast<CDbasePage5*>(sheet->Page(156));
            // Without a header line the columns get made-up names, F1 for the first, and these may
            // be edited. Names read from a header line may not.
            EXPECT_EQ(page5->m_fields->GetItemText(0, 0), QLatin1String(c.header ? "Artikel" : "F1"));
            EXPECT_EQ(page5->m_fieldName->isEnabled(), !c.header);
            QTest::mouseClick(sheet->m_finishButton, Qt::LeftButton);
        });
        CDatabaseLink link;
        ASSERT_TRUE(RunDataSourceWizardDialog(nullptr, link, false, nullptr));
        // Two records in both situations: a header line is not counted as data, and without one
        // the first line is not lost.
        ASSERT_EQ(link.OpenRecordset(), 2);
        // Sorted by the key, the first field: each value whole in its field.
        EXPECT_EQ(link.GetFieldTextByIndex(0), QStringLiteral("Muttern"));
        EXPECT_EQ(link.GetFieldTextByIndex(2), QStringLiteral("0,20"));
        // The other record carries the semicolon. Had it been split there, the first field would
        // end at Schrauben.
        ASSERT_TRUE(link.MoveLast());
        EXPECT_EQ(link.GetFieldTextByIndex(0), QStringLiteral("Schrauben; M6"));
    }
    EXPECT_TRUE(m_messages.Empty());
    CDatabaseLink::SetDataSourceDialogs({}, {});
    SetDataSourceWizard({});
}

// A file exported again since its section was written, a column renamed and
// the others moved: the wizard keeps the section's format, lists the file's
// columns as they are now, each typed as the section types its name, and
// Finish binds the label to them.
TEST_F(DataSourceWizardTest, AnOlderSectionLendsItsTypesByName)
{
    // The file's present columns. Compared with the section written below, Menge is now called
    // Anzahl and Lager has moved from third to first place.
    const QString csv = WriteFile(Path("packing.csv"), "Lager;Artikel;Anzahl\nB-11;Muttern;7\nA-03;Schrauben;12\n");
    {
        CDatabaseLink before;
        before.m_fileName = csv;
        before.m_delimiter = ';';
        before.m_header = true;
        before.m_fieldSchema = { { QStringLiteral("Artikel"), QStringLiteral("Memo") },
            { QStringLiteral("Menge"), QStringLiteral("Long") }, { QStringLiteral("Lager"), QStringLiteral("Text") } };
        // The section has to exist before the wizard opens the file, since it is what the text
        // step starts from.
        ASSERT_TRUE(before.WriteSchemaIni());
    }
    InstallDataSourceDialogs();
    OnModal<CDataSourceSheet>([csv](CDataSourceSheet* sheet) {
        ChooseSource(*sheet, 12, csv);
        ASSERT_EQ(sheet->CurrentId(), 155);
        QTest::mouseClick(sheet->m_nextButton, Qt::LeftButton);
        ASSERT_EQ(sheet->CurrentId(), 156);
        auto* fields = static_cast<CDbasePage5*>(sheet->Page(156))->m_fields;
        QStringList listed;
        for (int i = 0; i < fields->GetItemCount(); ++i)
            listed << fields->GetItemText(i, 0) + QLatin1Char(':') + fields->GetItemText(i, 1);
        // Matched by name, Lager stays Text and Artikel stays Memo. Anzahl is unknown to the
        // section; its Long cannot come from the position either, because the section's third
        // column is Text.
        EXPECT_EQ(listed, QStringList({ "Lager:Text", "Artikel:Memo", "Anzahl:Long" }));
        QTest::mouseClick(sheet->m_finishButton, Qt::LeftButton);
    });
    CDatabaseLink link;
    ASSERT_TRUE(RunDataSourceWizardDialog(nullptr, link, false, nullptr));
    EXPECT_EQ(link.m_delimiter, ';');
    ASSERT_EQ(link.OpenRecordset(), 2);
    // Finds the record by one column and reads two others, which fails if the values are still
    // assigned by the old order of the columns.
    ASSERT_TRUE(link.FindRecord(QStringLiteral("Artikel"), QStringLiteral("Schrauben")));
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Anzahl")), QStringLiteral("12"));
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Lager")), QStringLiteral("A-03"));
    CIniFile ini;
    ASSERT_TRUE(ini.Load(Path("SCHEMA.INI")));
    // Finish has replaced the old column list: the third entry was Lager before and is the renamed
    // column now.
    EXPECT_EQ(ini.GetString(QStringLiteral("packing.csv"), QStringLiteral("Col3")), QStringLiteral("\"Anzahl\" Long"));
    EXPECT_TRUE(m_messages.Empty());
    CDatabaseLink::SetDataSourceDialogs({}, {});
    SetDataSourceWizard({});
}

// A file without a header line: its fields are named and typed on page 5.
TEST_F(DataSourceWizardTest, TextFormatAndFieldsReachSchemaIni)
{
    // Neither a header line nor a section exists, so the format shown on page 155 and the names on
    // page 156 come from the file's content alone.
    const QString csv = WriteFile(Path("parts.csv"), "A-1;3\nB-2;12\n");
    CDatabaseLink link;
    CDataSourceSheet sheet(link, false);
    ChooseSource(sheet, 12, csv);
    ASSERT_EQ(sheet.CurrentId(), 155);
    auto* page4 = static_cast<CDbasePage4*>(sheet.Page(155));
    EXPECT_TRUE(page4->m_radios.value(1093)->isChecked()) << "as the file looks";
    EXPECT_FALSE(page4->m_header->isChecked()) << "its first line holds a number";

    // The other delimiter: one character of the code page, never '"'.
    for (const char* bad : {"\"", "ab", ""}) {
        // Three entries are refused in turn: the quote character, two characters and an empty
        // edit. For each the page stays and message 63014 is given.
        page4->m_radios.value(1096)->click();
        page4->m_other->setText(QString::fromLatin1(bad));
        sheet.Next();
        EXPECT_EQ(sheet.CurrentId(), 155) << bad;
    }
    EXPECT_EQ(m_messages.Ids(), std::vector<int>({63014, 63014, 63014}));
    m_messages.Clear();

    // Going back to a fixed delimiter empties the edit of the other one and unchecks its button,
    // so the refused text cannot come back into play.
    page4->m_radios.value(1093)->click();
    EXPECT_TRUE(page4->m_other->text().isEmpty());
    EXPECT_FALSE(page4->m_radios.value(1096)->isChecked());
    sheet.Next();
    ASSERT_EQ(sheet.CurrentId(), 156);
    auto* page5 = static_cast<CDbasePage5*>(sheet.Page(156));
    ASSERT_EQ(page5->m_fields->GetItemCount(), 2);
    EXPECT_EQ(page5->m_fields->GetItemText(0, 0), QStringLiteral("F1"));
    EXPECT_TRUE(page5->m_fieldName->isVisibleTo(page5));
    EXPECT_TRUE(page5->m_fieldName->isEnabled());

    // Rename the first field, type the second as Long.
    page5->m_fields->SelectItem(0);
    page5->m_fieldName->setText(QStringLiteral("Article"));
    // Moving to another row is what stores the typed name in the row being left; the next line
    // checks that it arrived in row 0.
    page5->m_fields->SelectItem(1);
    EXPECT_EQ(page5->m_fields->GetItemText(0, 0), QStringLiteral("Article"));
    page5->m_type->setCurrentIndex(page5->m_type->findText(QStringLiteral("Long")));
    // Qt sends activated for a choice made by the user and not for setCurrentIndex, so the signal
    // is sent by hand to make the page take over the type.
    emit page5->m_type->activated(page5->m_type->currentIndex());
    // The selected row becomes the key field on Finish, so the selection is put back on Article.
    page5->m_fields->SelectItem(0);
    sheet.Finish();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);

    CIniFile ini;
    ASSERT_TRUE(ini.Load(Path("SCHEMA.INI")));
    const QString section = QStringLiteral("parts.csv");
    EXPECT_EQ(ini.GetString(section, QStringLiteral("ColNameHeader")), QStringLiteral("False"));
    EXPECT_EQ(ini.GetString(section, QStringLiteral("Format")), QStringLiteral("Delimited(;)"));
    EXPECT_EQ(ini.GetString(section, QStringLiteral("Col1")), QStringLiteral("\"Article\" Text"));
    // The second column was given a type but no name, so it is written with its made-up name F2.
    EXPECT_EQ(ini.GetString(section, QStringLiteral("Col2")), QStringLiteral("\"F2\" Long"));
    EXPECT_EQ(link.m_keyField, QStringLiteral("Article"));
    EXPECT_EQ(link.FillFieldListBox().entries, QStringList({QStringLiteral("Article"), QStringLiteral("F2")}));
    EXPECT_TRUE(m_messages.Empty());
}

// Shows two ways to have a file read as UTF-8, and that the chosen entry, not the mark found in
// the file, is what SCHEMA.INI records.
TEST_F(DataSourceWizardTest, Utf8TextFilesReadRightWithAndWithoutAByteOrderMark)
{
    struct Case {
        const char* file;
        QByteArray bytes;
        int charSet; // the entry chosen on page 4
        const char* written;
    } cases[] = {
        // UTF-8 chosen: written as the text driver's code page number.
        {"plain.csv", "Größe,Qty\nGröße,3\n", 2, "65001"},
        // A byte-order mark says UTF-8 even where ANSI stays chosen.
        {"marked.csv", "\xEF\xBB\xBFGröße,Qty\nGröße,3\n", 0, "ANSI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString csv = WriteFile(m_dir.filePath(QLatin1String(c.file)), c.bytes);
        CDatabaseLink link;
        CDataSourceSheet sheet(link, false);
        ChooseSource(sheet, 12, csv);
        ASSERT_EQ(sheet.CurrentId(), 155);
        auto* page4 = static_cast<CDbasePage4*>(sheet.Page(155));
        ASSERT_EQ(page4->m_charSet->count(), 3);
        // Entry 0 is ANSI and entry 2 is UTF-8. The marked file keeps ANSI on purpose, so the
        // right text can come only from its byte-order mark.
        page4->m_charSet->setCurrentIndex(c.charSet);
        page4->m_header->setChecked(true);
        sheet.Next();
        ASSERT_EQ(sheet.CurrentId(), 156);
        auto* page5 = static_cast<CDbasePage5*>(sheet.Page(156));
        // The first heading is checked because the byte-order mark stands directly before it; a
        // mark left in the text would become part of the column name.
        EXPECT_EQ(page5->m_fields->GetItemText(0, 0), QStringLiteral("Größe"));
        sheet.Finish();
        ASSERT_EQ(sheet.result(), QDialog::Accepted);
        EXPECT_EQ(link.m_charSet, c.charSet);
        ASSERT_EQ(link.OpenRecordset(), 1);
        // The same word is used as column name and as value, so both the heading and the data have
        // to be decoded in the same way.
        EXPECT_EQ(link.GetFieldText(QStringLiteral("Größe")), QStringLiteral("Größe"));

        CIniFile ini;
        ASSERT_TRUE(ini.Load(Path("SCHEMA.INI")));
        EXPECT_EQ(ini.GetString(QLatin1String(c.file), QStringLiteral("CharacterSet")), QLatin1String(c.written));
        // The section reads back as it was written.
        CDatabaseLink again;
        // ReadSchemaIni finds the section through the file's path, so a link that was never
        // connected is enough to read the settings back.
        again.m_fileName = csv;
        again.ReadSchemaIni();
        EXPECT_EQ(again.m_charSet, c.charSet);
    }
    EXPECT_TRUE(m_messages.Empty());
}

// A text file without settings of its own starts with the character set it
// holds: UTF-8 for a byte-order mark or bytes that are valid UTF-8, ANSI for
// others; settings written for it before are kept.
TEST_F(DataSourceWizardTest, CharacterSetIsPreselectedByWhatTheFileHolds)
{
    // The bytes C3 B6 C3 9F are "öß" in UTF-8. F6 DF are the same letters in Latin-1 and not valid
    // UTF-8, so that file is shown as ANSI. Plain ASCII is valid UTF-8 and is shown as such. The
    // literals are split before the "e", which would otherwise count as a digit of the escape.
    const struct {
        const char* file;
        QByteArray bytes;
        const char* schema; // the file's CharacterSet in SCHEMA.INI, or none
        int shown;
    } cases[] = {
        { "utf8.csv",
            "Gr\xC3\xB6\xC3\x9F"
            "e,Qty\n",
            nullptr, 2 },
        { "marked.csv", "\xEF\xBB\xBFName,Qty\n", nullptr, 2 },
        { "ascii.csv", "Name,Qty\nA-1,3\n", nullptr, 2 },
        { "latin1.csv",
            "Gr\xF6\xDF"
            "e,Qty\n",
            nullptr, 0 },
        { "chosen.csv",
            "Gr\xC3\xB6\xC3\x9F"
            "e,Qty\n",
            "ANSI", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString csv = WriteFile(Path(c.file), c.bytes);
        // Just the last case has a section. It is written with a new link's character set, ANSI,
        // and must win although the bytes are valid UTF-8.
        if (c.schema) {
            CDatabaseLink written;
            written.m_fileName = csv;
            written.m_header = true;
            ASSERT_TRUE(written.WriteSchemaIni());
        }
        CDatabaseLink link;
        CDataSourceSheet sheet(link, false);
        ChooseSource(sheet, 12, csv);
        ASSERT_EQ(sheet.CurrentId(), 155);
        EXPECT_EQ(static_cast<CDbasePage4*>(sheet.Page(155))->m_charSet->currentIndex(), c.shown);
    }
}

// The character set can be changed after linking: the file is read again
// with it and its SCHEMA.INI section says so.
TEST_F(DataSourceWizardTest, PropertiesChangeTheCharacterSetOfALinkedTextFile)
{
    const QString csv = WriteFile(Path("parts.csv"),
        "Name,Qty\nGr\xC3\xB6\xC3\x9F"
        "e,3\n");
    CDatabaseLink link;
    link.SetKind(12);
    link.m_header = true;
    link.m_fileName = csv;
    // The link still has its initial character set here, so the section says ANSI although the
    // file is UTF-8. That is the mistake the dialog is then used to correct.
    ASSERT_TRUE(link.WriteSchemaIni());
    ASSERT_TRUE(link.Connect(csv, true));
    QString table;
    ASSERT_TRUE(link.GetFileTableName(table));
    ASSERT_TRUE(link.OpenTable(table));
    ASSERT_EQ(link.OpenRecordset(), 1);
    // Confirms the starting point: were the name already right, the rest of the test would prove
    // nothing about the change.
    EXPECT_NE(link.GetFieldText(QStringLiteral("Name")), QStringLiteral("Größe")) << "read as ANSI";
    link.CloseRecordset();
    {
        CDbaseProperties dlg(link);
        auto* charSet = Control<QComboBox>(dlg, 1097);
        ASSERT_TRUE(charSet->isEnabled());
        // For a linked file the delimiter is shown but locked; the character set is the part of
        // the format that can be changed here.
        EXPECT_FALSE(Control<QRadioButton>(dlg, 1094)->isEnabled());
        charSet->setCurrentIndex(2);
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(link.m_charSet, 2);
    // The table is not opened again by the test. Accepting the dialog must leave the link in a
    // state where the next recordset is read with the new character set.
    ASSERT_EQ(link.OpenRecordset(), 1);
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Name")), QStringLiteral("Größe"));
    CIniFile ini;
    ASSERT_TRUE(ini.Load(Path("SCHEMA.INI")));
    EXPECT_EQ(ini.GetString(QStringLiteral("parts.csv"), QStringLiteral("CharacterSet")), QStringLiteral("65001"));
    EXPECT_TRUE(m_messages.Empty());
}

TEST_F(DataSourceWizardTest, UnwritableSchemaIniIsReportedOnceAndTheFileReadWithTheWizardsFormat)
{
    const QString csv = WriteFile(Path("parts.csv"), "Art;Qty\nA-1;3\n");
    // A folder in the place of SCHEMA.INI: no write can succeed.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("SCHEMA.INI")));
    CDatabaseLink link;
    CDataSourceSheet sheet(link, false);
    ChooseSource(sheet, 12, csv);
    ASSERT_EQ(sheet.CurrentId(), 155);
    auto* page4 = static_cast<CDbasePage4*>(sheet.Page(155));
    // Goes through the text step twice, since a warning given on leaving the page would appear a
    // second time after Back.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass > 0) {
            sheet.Back();
            ASSERT_EQ(sheet.CurrentId(), 155);
        }
        page4->m_radios.value(1093)->click();
        page4->m_header->setChecked(true);
        sheet.Next();
        ASSERT_EQ(sheet.CurrentId(), 156) << pass;
        auto* fields = static_cast<CDbasePage5*>(sheet.Page(156))->m_fields;
        ASSERT_EQ(fields->GetItemCount(), 2);
        // The column is found although no section could be written, so the format must come from
        // the link and not from the file on disk.
        EXPECT_EQ(fields->GetItemText(1, 0), QStringLiteral("Qty"));
    }
    // The wizard still ends as accepted. Failing to write the section is worth a message, but it
    // does not stop the operator from using the source.
    sheet.Finish();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(m_messages.Ids(), std::vector<int>({64502})) << "told once";
    ASSERT_EQ(link.OpenRecordset(), 1);
    // Reading the records works from the same settings held in memory: split at the semicolon,
    // first line taken as names.
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Qty")), QStringLiteral("3"));
}

// The text step's choices are tried on the file, and only Finish writes
// them: a wizard ended any other way, after a Back and a Finish that the
// file refused too, leaves SCHEMA.INI as it was (its bytes, or no file),
// and the next one starts from the section there.
TEST_F(DataSourceWizardTest, OnlyFinishWritesTheTextFilesSection)
{
    const QByteArray file = "Art;Qty\nA-1;3\n";
    // Stands for settings of a different file, with a comment line in front. It has to survive
    // byte for byte, also when the wizard later writes its own section after it.
    const QByteArray other = "; kept as it stands\r\n[other.txt]\r\nFormat=TabDelimited\r\n";
    // MaxScanRows is a setting that the pages do not offer here; the final comparison shows that
    // it is carried over when the section is rewritten.
    const QByteArray section = "[parts.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\nMaxScanRows=25\r\n"
                               "CharacterSet=ANSI\r\n";
    // An ending is a way to leave the wizard together with the message numbers it is expected to
    // cause.
    const struct {
        const char* name;
        std::function<void(CDataSourceSheet*)> end;
        std::vector<int> messages;
    } endings[] = {
        { "Cancel", [](CDataSourceSheet* sheet) { QTest::mouseClick(sheet->m_cancelButton, Qt::LeftButton); }, {} },
        { "Escape", [](CDataSourceSheet* sheet) { QTest::keyClick(sheet, Qt::Key_Escape); }, {} },
        { "window closed", [](CDataSourceSheet* sheet) { sheet->close(); }, {} },
        { "Finish refused, then Cancel",
            [this](CDataSourceSheet* sheet) {
                // Exported again meanwhile: the column the fields name is gone.
                WriteFile(Path("parts.csv"), "Part\tQty\nA-1\t3\n");
                // With the tab chosen below, the fields were read from a first line without tabs.
                // The rewritten file has other columns, so Finish is refused with message 65390
                // and the sheet stays on page 156.
                QTest::mouseClick(sheet->m_finishButton, Qt::LeftButton);
                EXPECT_EQ(sheet->CurrentId(), 156);
                QTest::mouseClick(sheet->m_cancelButton, Qt::LeftButton);
            },
            { 65390 } },
    };
    InstallDataSourceDialogs();
    // Three states of SCHEMA.INI: no file (the empty entry), a file about another text file, and
    // one that also has a section for this file. With four endings that makes twelve runs.
    for (const QByteArray& before : { QByteArray(), other, other + "\r\n" + section }) {
        for (const auto& ending : endings) {
            SCOPED_TRACE(ending.name + std::string(" over ") + before.toStdString());
            // Both files are set up again for every run, because the refused ending rewrites the
            // text file.
            const QString csv = WriteFile(Path("parts.csv"), file);
            QFile::remove(Path("SCHEMA.INI"));
            if (!before.isEmpty())
                WriteFile(Path("SCHEMA.INI"), before);
            m_messages.Clear();
            OnModal<CDataSourceSheet>([&ending, csv](CDataSourceSheet* sheet) {
                ChooseSource(*sheet, 12, csv);
                ASSERT_EQ(sheet->CurrentId(), 155);
                auto* page4 = static_cast<CDbasePage4*>(sheet->Page(155));
                ASSERT_TRUE(page4->m_radios.value(1093)->isChecked());
                // Chooses a delimiter that differs from both the file's look and the section, so
                // that a section written too early would change the bytes compared below.
                page4->m_radios.value(1092)->click();
                page4->m_header->setChecked(true);
                QTest::mouseClick(sheet->m_nextButton, Qt::LeftButton);
                ASSERT_EQ(sheet->CurrentId(), 156);
                // Back and Next leave the text step a second time, another moment at which nothing
                // may be written yet.
                QTest::mouseClick(sheet->m_backButton, Qt::LeftButton);
                ASSERT_EQ(sheet->CurrentId(), 155);
                EXPECT_TRUE(page4->m_radios.value(1092)->isChecked()) << "Back shows the choice made";
                QTest::mouseClick(sheet->m_nextButton, Qt::LeftButton);
                ASSERT_EQ(sheet->CurrentId(), 156);
                ending.end(sheet);
            });
            CDatabaseLink link;
            EXPECT_FALSE(RunDataSourceWizardDialog(nullptr, link, false, nullptr));
            EXPECT_EQ(m_messages.Ids(), ending.messages);
            // Without a file before, there must be none afterwards; an empty SCHEMA.INI would also
            // count as a change.
            EXPECT_EQ(QFile::exists(Path("SCHEMA.INI")), !before.isEmpty());
            if (!before.isEmpty()) {
                EXPECT_EQ(ReadFileBytes(Path("SCHEMA.INI")).toStdString(), before.toStdString());
            }
        }
    }

    // The next wizard starts from the section, and its Finish writes the
    // choice beside what the file held.
    WriteFile(Path("parts.csv"), "Art\tQty\nA-1\t3\n");
    OnModal<CDataSourceSheet>([this](CDataSourceSheet* sheet) {
        ChooseSource(*sheet, 12, Path("parts.csv"));
        ASSERT_EQ(sheet->CurrentId(), 155);
        auto* page4 = static_cast<CDbasePage4*>(sheet->Page(155));
        // The last run of the loop left the section with the semicolon in place. It decides what
        // is shown, although the file has been rewritten with tabs.
        EXPECT_TRUE(page4->m_radios.value(1093)->isChecked()) << "the section's delimiter";
        page4->m_radios.value(1092)->click();
        QTest::mouseClick(sheet->m_nextButton, Qt::LeftButton);
        ASSERT_EQ(sheet->CurrentId(), 156);
        QTest::mouseClick(sheet->m_finishButton, Qt::LeftButton);
    });
    // The last ending left its message in the recorder, so it is cleared before the wizard that
    // must give none.
    m_messages.Clear();
    CDatabaseLink link;
    ASSERT_TRUE(RunDataSourceWizardDialog(nullptr, link, false, nullptr));
    EXPECT_TRUE(m_messages.Empty());
    // In the file's own section the delimiter changes and the two columns are added; its other
    // lines and the whole section of other.txt stay as they were, comment included.
    EXPECT_EQ(ReadFileBytes(Path("SCHEMA.INI")),
        other + "\r\n[parts.csv]\r\nColNameHeader=True\r\nFormat=TabDelimited\r\nMaxScanRows=25\r\n"
                "CharacterSet=ANSI\r\nCol1=\"Art\" Text\r\nCol2=\"Qty\" Long\r\n");
    ASSERT_EQ(link.OpenRecordset(), 1);
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Qty")), QStringLiteral("3"));
    CDatabaseLink::SetDataSourceDialogs({}, {});
    SetDataSourceWizard({});
}

TEST_F(DataSourceWizardTest, ConnectionDialogReachesTheSqliteOdbcDriver)
{
    const QString mdb = MakeAccess(Path("odbc.db"));
    // Created just to look through its list of drivers. Where the driver is missing, the rest of
    // the test has nothing to connect with.
    CConnectionDlg probe;
    const int driver = probe.m_driver->findText(QStringLiteral("SQLite3"));
    if (driver < 0)
        GTEST_SKIP() << "the SQLite ODBC driver is not installed";

    // A failed connection is reported and keeps page 1.
    OnModal<CConnectionDlg>([driver, this](CConnectionDlg* dlg) {
        dlg->m_driver->setCurrentIndex(driver);
        // The folder is missing, not just the file: SQLite creates a missing database file on
        // opening, so a wrong file name alone would not fail.
        dlg->m_database->setText(Path("missing/none.db"));
        dlg->accept();
    });
    CDatabaseLink failing;
    CDataSourceSheet first(failing, false);
    static_cast<CDbasePage1*>(first.Page(152))->m_kinds->setCurrentRow(13);
    first.Next();
    EXPECT_EQ(first.CurrentId(), 152);
    EXPECT_FALSE(m_messages.Empty());
    // The failure's message has been checked, so the recorder is emptied for the exact list
    // compared after the second wizard.
    m_messages.Clear();

    // Two answers are nested. This one runs when the wizard appears and queues the inner one for
    // the connection dialog, which opens when Next is called for kind 13.
    OnModal<CDataSourceSheet>([driver, mdb](CDataSourceSheet* sheet) {
        OnModal<CConnectionDlg>([driver, mdb](CConnectionDlg* dlg) {
            dlg->m_byDriver->setChecked(true);
            dlg->m_driver->setCurrentIndex(driver);
            dlg->m_database->setText(mdb);
            dlg->m_password->setText(QStringLiteral("s3cret"));
            // The connection is tried from inside the dialog first and then accepted; the whole
            // run may give one message, 64526.
            EXPECT_TRUE(dlg->TestConnection());
            dlg->accept();
        });
        static_cast<CDbasePage1*>(sheet->Page(152))->m_kinds->setCurrentRow(13);
        sheet->Next();
        ASSERT_EQ(sheet->CurrentId(), 154);
        auto* tables = static_cast<CDbasePage3*>(sheet->Page(154))->m_tables;
        ASSERT_EQ(tables->count(), 2);
        tables->setCurrentRow(1);
        sheet->Next();
        ASSERT_EQ(sheet->CurrentId(), 156);
        // Row 1 is Name, so the key checked below comes from this selection and not from the
        // preselected primary key.
        static_cast<CDbasePage5*>(sheet->Page(156))->m_fields->SelectItem(1);
        sheet->Finish();
    });
    const QString last = g_LastDatabasePath;
    ASSERT_TRUE(RunDataSourceWizardDialog(nullptr, g_DatabaseLink, false, nullptr));
    EXPECT_EQ(m_messages.Ids(), std::vector<int>({64526}));
    EXPECT_EQ(g_DatabaseLink.m_sourceKind, kSourceKindOleDb);
    EXPECT_EQ(g_DatabaseLink.m_keyField, QStringLiteral("Name"));
    EXPECT_EQ(g_LastDatabasePath, last) << "a connection is no folder";
    // The password typed in the dialog must appear neither in the connection text kept as the file
    // name nor in the serialized link.
    EXPECT_FALSE(g_DatabaseLink.m_fileName.contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(Stored(g_DatabaseLink).contains("s3cret"));
    // The connection is still usable after the wizard has closed, and both rows of Parts are read
    // through it.
    EXPECT_EQ(g_DatabaseLink.OpenRecordset(), 2);
}

// Runs the same path as the SQLite driver test against a real server, with server, port, user and
// password filled in.
TEST_F(DataSourceWizardTest, ConnectionDialogReachesPostgres)
{
    QV_POSTGRES_OR_SKIP(server);
    ASSERT_TRUE(server->CreateDatabase(QStringLiteral("wizard"),
                                       QStringLiteral("CREATE TABLE bins (bin varchar(8) PRIMARY KEY, place varchar(20));"
                                                      "INSERT INTO bins VALUES ('B1', 'Hall'), ('B2', 'Yard');")));
    const QString connection = server->ConnectionString(QStringLiteral("wizard"));
    // Takes the user from the fixture's connection string: the text after "Uid=" up to the next
    // semicolon, so "Uid=tester;Pwd=x" would give "tester".
    const QString user = connection.section(QStringLiteral("Uid="), 1).section(QLatin1Char(';'), 0, 0);
    // Capturing by reference works here because the wizard runs and closes while this function is
    // still waiting in RunDataSourceWizardDialog.
    OnModal<CDataSourceSheet>([&](CDataSourceSheet* sheet) {
        OnModal<CConnectionDlg>([&](CConnectionDlg* dlg) {
            dlg->m_byDriver->setChecked(true);
            dlg->m_driver->setCurrentIndex(dlg->m_driver->findText(QStringLiteral("PostgreSQL Unicode")));
            dlg->m_server->setText(QStringLiteral("127.0.0.1"));
            dlg->m_port->setText(QString::number(server->Port()));
            dlg->m_database->setText(QStringLiteral("wizard"));
            dlg->m_user->setText(user);
            dlg->m_password->setText(server->Password());
            dlg->accept();
        });
        static_cast<CDbasePage1*>(sheet->Page(152))->m_kinds->setCurrentRow(13);
        sheet->Next();
        ASSERT_EQ(sheet->CurrentId(), 154);
        auto* tables = static_cast<CDbasePage3*>(sheet->Page(154))->m_tables;
        // The new database has one table of its own; a larger count would mean that the server's
        // system tables are listed too.
        ASSERT_EQ(tables->count(), 1);
        tables->setCurrentRow(0);
        sheet->Next();
        ASSERT_EQ(sheet->CurrentId(), 156);
        auto* fields = static_cast<CDbasePage5*>(sheet->Page(156))->m_fields;
        EXPECT_EQ(fields->GetItemText(fields->GetSelectedItem(), 0), QStringLiteral("bin")) << "the primary key";
        sheet->Finish();
    });
    ASSERT_TRUE(RunDataSourceWizardDialog(nullptr, g_DatabaseLink, false, nullptr));
    EXPECT_EQ(g_DatabaseLink.m_keyField, QStringLiteral("bin"));
    // The password belongs to the session and must not reach the stored form of the link.
    EXPECT_FALSE(Stored(g_DatabaseLink).contains(server->Password().toLatin1()));
    EXPECT_EQ(g_DatabaseLink.OpenRecordset(), 2);
    EXPECT_TRUE(m_messages.Empty());
}

// ------------------------------------------------------------------ properties

TEST_F(DataSourceWizardTest, PropertiesShowTheSourceAndKeepKeyAndCopies)
{
    const QString mdb = MakeAccess(Path("stock.mdb"));
    const QString dbf = MakeDbf(Path("sizes.dbf"));
    g_ViewList.SetAt(QStringLiteral("Big"), QStringLiteral("SELECT * FROM [Parts] WHERE [Qty] > 5"));
    // What the dialog shows as the source depends on the link: nothing for a dBASE file, the table
    // name for a table, and for a statement the name of the view with the same text. The statement
    // is in lower case on purpose, as the view is found without regard to case.
    const struct {
        int kind;
        QString file;
        QString table;
        QString sql;
        QString shown;
    } cases[] = {
        {1, dbf, QStringLiteral("sizes"), QString(), QString()},
        {0, mdb, QStringLiteral("Parts"), QString(), QStringLiteral("Parts")},
        {0, mdb, QStringLiteral("Parts"), QStringLiteral("select * from [parts] where [qty] > 5"), QStringLiteral("Big")},
    };
    for (const auto& c : cases) {
        CDatabaseLink link;
        link.SetKind(c.kind);
        ASSERT_TRUE(link.Connect(c.file, true));
        ASSERT_TRUE(link.OpenTable(c.table));
        // Set directly after opening the table, so the link has both; the statement then decides
        // what is shown.
        link.m_sql = c.sql;
        CDbaseProperties dlg(link);
        EXPECT_EQ(Control<QLabel>(dlg, 1381)->text(), c.shown) << c.kind;
        EXPECT_EQ(Control<QLineEdit>(dlg, 1086)->text(), c.file);
        EXPECT_EQ(Control<QLabel>(dlg, 1380)->text(), QString::fromLatin1(g_DataSourceKinds[c.kind].description));
    }
    {
        // A path held in the label file's form is shown with this system's separators.
        CDatabaseLink link;
        link.SetKind(1);
        ASSERT_TRUE(link.Connect(dbf, true));
        // Replaces the path after connecting, so just the display is tested and not whether the
        // stored form can be opened.
        link.m_fileName = ToStoredPath(dbf);
        CDbaseProperties dlg(link);
        EXPECT_EQ(Control<QLineEdit>(dlg, 1086)->text(), dbf);
    }

    CDatabaseLink link;
    link.SetKind(0);
    ASSERT_TRUE(link.Connect(mdb, true));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Parts")));
    {
        CDbaseProperties dlg(link);
        auto* key = Control<QComboBox>(dlg, 1235);
        EXPECT_EQ(key->currentText(), QStringLiteral("Article"));
        key->setCurrentIndex(key->findText(QStringLiteral("Qty")));
        Control<QCheckBox>(dlg, 1308)->setChecked(true);
        // The key and the check box were both changed, so leaving by reject shows that the dialog
        // holds its changes back until it is accepted.
        dlg.reject();
    }
    EXPECT_FALSE(link.m_firstFieldCopies) << "Cancel keeps everything";
    {
        CDbaseProperties dlg(link);
        auto* key = Control<QComboBox>(dlg, 1235);
        // The second dialog is a new one and starts from the unchanged link, so both changes are
        // made again before OK is clicked.
        key->setCurrentIndex(key->findText(QStringLiteral("Qty")));
        Control<QCheckBox>(dlg, 1308)->setChecked(true);
        Control<QPushButton>(dlg, 1)->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(link.m_keyField, QStringLiteral("Qty"));
    EXPECT_TRUE(link.m_firstFieldCopies);
}

TEST_F(DataSourceWizardTest, PropertiesShowTheTextFormatAndTheDatabaseViewOnlyWithRecords)
{
    const QString csv = WriteFile(Path("parts.csv"), "Art|Qty\nA-1|3\n");
    CDatabaseLink text;
    text.SetKind(12);
    // The bar has no radio button of its own, so the dialog must show it as the other delimiter,
    // with the character in the edit.
    text.m_delimiter = '|';
    text.m_header = true;
    text.m_fileName = csv;
    ASSERT_TRUE(text.WriteSchemaIni());
    ASSERT_TRUE(text.Connect(csv, true));
    {
        CDbaseProperties dlg(text);
        EXPECT_TRUE(Control<QRadioButton>(dlg, 1096)->isChecked());
        EXPECT_EQ(Control<QLineEdit>(dlg, 1055)->text(), QStringLiteral("|"));
        EXPECT_TRUE(Control<QCheckBox>(dlg, 1098)->isChecked());
        // The format is there to be read: the choice of delimiter is disabled for a file that is
        // already linked.
        EXPECT_FALSE(Control<QRadioButton>(dlg, 1092)->isEnabled());
    }

    // The second argument creates the tables without rows, so the source connects and opens but
    // has no record to view.
    const QString empty = MakeAccess(Path("empty.mdb"), true);
    CDatabaseLink link;
    link.SetKind(0);
    ASSERT_TRUE(link.Connect(empty, true));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Parts")));
    CDbaseProperties dlg(link);
    // No answer is queued for this call. A modal dialog opened here would keep the test waiting,
    // so returning at all is already part of the check.
    dlg.OnDatabaseView(); // no view dialog for a source without records
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    const QString mdb = MakeAccess(Path("stock.mdb"));
    CDatabaseLink full;
    full.SetKind(0);
    ASSERT_TRUE(full.Connect(mdb, true));
    ASSERT_TRUE(full.OpenTable(QStringLiteral("Parts")));
    CDbaseProperties withRecords(full);
    bool shown = false;
    OnModal<QDialog>([&shown](QDialog* view) {
        // 415 is the object name of the record view. The flag is set inside the queued call, so it
        // stays false if some other dialog was opened.
        shown = view->objectName() == QStringLiteral("415");
        view->accept();
    });
    withRecords.OnDatabaseView();
    EXPECT_TRUE(shown);
    // The view opens a recordset on the caller's link for its own use and has to close it, since
    // there was none before.
    EXPECT_FALSE(full.HasRecordset()) << "closed after the view";
}

// The seven edits stand for the seven characters of m_syntax: opening and closing quote for names,
// for texts and for dates, and the wildcard.
TEST_F(DataSourceWizardTest, SyntaxCharactersTakeTheFirstCharacterOfEachEdit)
{
    CDatabaseLink link;
    CSQLDlg dlg(link);
    QString shown;
    for (int i = 0; i < 7; ++i)
        shown += dlg.Edit(i)->text();
    EXPECT_EQ(shown, QStringLiteral("[]\"\"##%"));
    // Of this text just the backquote counts; the x after it is dropped.
    dlg.Edit(0)->setText(QStringLiteral("`x"));
    dlg.Edit(1)->setText(QStringLiteral("`"));
    dlg.Edit(2)->clear();
    dlg.Edit(3)->setText(QStringLiteral(" "));
    dlg.Edit(6)->setText(QStringLiteral("*"));
    dlg.reject();
    // The length is given because m_syntax is taken as seven characters and not as a terminated
    // text.
    EXPECT_EQ(QByteArray(link.m_syntax, 7), QByteArray("[]\"\"##%")) << "Cancel changes nothing";
    // The same dialog is accepted after the reject, as its edits still hold what was typed. Edits
    // 2 and 3, empty and blank, keep the double quotes; 4 and 5 were not touched.
    dlg.accept();
    EXPECT_EQ(QByteArray(link.m_syntax, 7), QByteArray("``\"\"##*")) << "empty and blank edits keep theirs";
}

// Runs its test once per database backend, since the translation of quotes and wildcard depends on
// what the database understands.
class SyntaxSearchTest : public ::testing::TestWithParam<RecordSource::Backend> {};

TEST_P(SyntaxSearchTest, ChangedQuotesStillFindTheirRows)
{
    QV_BACKEND_OR_SKIP(GetParam());
    RecordSource source(GetParam());
    ASSERT_TRUE(source.Create(QStringLiteral("syntaxsearch"),
                              {QStringLiteral("CREATE TABLE parts (art VARCHAR(8) PRIMARY KEY, name VARCHAR(20))"),
                               QStringLiteral("INSERT INTO parts VALUES ('A-1', 'Bolt [M8]')"),
                               QStringLiteral("INSERT INTO parts VALUES ('B-2', 'Nut')")}));
    CDatabaseLink link;
    ASSERT_TRUE(source.Connect(link, true));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("parts")));
    CSQLDlg dlg(link);
    // Characters that neither database accepts as name quotes or wildcard, so the search can work
    // only if the link translates them.
    const char* typed[7] = {"<", ">", "'", "'", "#", "#", "*"};
    for (int i = 0; i < 7; ++i)
        dlg.Edit(i)->setText(QString::fromLatin1(typed[i]));
    dlg.accept();
    // Built with the link's own characters, as the program's search would do it; the next line
    // shows the result before any translation.
    const QString condition = link.QuoteName(QStringLiteral("name")) + QStringLiteral(" LIKE ")
                              + link.QuoteText(QStringLiteral("bolt ") + QChar::fromLatin1(link.m_syntax[6]));
    EXPECT_EQ(condition, QStringLiteral("<name> LIKE 'bolt *'"));
    // Translated for the database, the condition finds "Bolt [M8]" although "bolt" is typed in
    // lower case. The brackets in the data must not be mistaken for name quotes, which they were
    // until the syntax was changed.
    EXPECT_EQ(link.OpenRecordset(condition), 1);
    EXPECT_EQ(link.GetFieldText(QStringLiteral("art")), QStringLiteral("A-1"));
}

INSTANTIATE_TEST_SUITE_P(Backends, SyntaxSearchTest, ::testing::Values(RecordSource::kSqlite, RecordSource::kPostgres),
                         BackendName);

// The Access kind's chooser lists the SQLite databases that open through
// that kind beside the Access files, and one chosen there opens.
TEST_F(DataSourceWizardTest, TheAccessChooserListsSqliteFilesAndOneOpens)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("data")));
    const QString sqlite = MakeAccess(Path("data/parts.sqlite"));
    MakeAccess(Path("data/stock.db"));
    MakeAccess(Path("data/older.sqlite3"));
    MakeAccess(Path("data/store.mdb"));
    WriteFile(Path("data/notes.txt"), "not a database\n");
    // The file does not exist; its folder is what matters, because the chooser opens in the folder
    // of the last path.
    g_LastDatabasePath = Path("data/none.mdb");
    // In alphabetical order, to match the sorted listing. The text file is left out because the
    // filter must hide it.
    const QStringList expected { QStringLiteral("older.sqlite3"), QStringLiteral("parts.sqlite"),
        QStringLiteral("stock.db"), QStringLiteral("store.mdb") };
    QStringList listed;
    QStringList filters;
    OnModal<QFileDialog>([&](QFileDialog* dlg) {
        filters = dlg->nameFilters();
        // The model is a child of Qt's own file dialog; a dialog of the operating system would
        // have none, and the listing could not be read.
        auto* model = dlg->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        const QModelIndex folder = model->index(Path("data"));
        // The listing comes from a thread of the model's: it is there once
        // the chooser has listed as many files as the folder holds of them.
        // A listing that never comes fails here, and the chooser is still
        // answered below: returning early would leave it open and the test
        // waiting on it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(folder) >= expected.size(); }, 60000))
            << "the chooser listed " << model->rowCount(folder) << " of " << expected.size() << " files";
        for (int row = 0; row < model->rowCount(folder); ++row)
            listed << model->fileName(model->index(row, 0, folder));
        listed.sort();
        // The operator types the name of the listed file.
        auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // A bare name, so the dialog has to complete it with the folder it is showing.
        name->setText(QFileInfo(sqlite).fileName());
        static_cast<QDialog*>(dlg)->accept();
        // A refused name leaves the dialog open. It is then rejected, so that Next returns and the
        // checks below report the failure.
        if (dlg->isVisible())
            static_cast<QDialog*>(dlg)->reject();
    });
    CDatabaseLink link;
    CDataSourceSheet sheet(link, false);
    // ChooseSource is not used here, because it would queue its own answer and the chooser's
    // content could not be examined.
    static_cast<CDbasePage1*>(sheet.Page(152))->m_kinds->setCurrentRow(kSourceKindAccess);
    sheet.Next();
    // The filter text is compared whole, as it names the extensions that the listing above depends
    // on.
    EXPECT_EQ(filters, QStringList { QStringLiteral("Access (*.mdb *.accdb *.sqlite *.db *.sqlite3)") });
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(sheet.CurrentId(), 154);
    EXPECT_TRUE(link.IsConnected());
    EXPECT_EQ(link.m_fileName, sqlite);
    EXPECT_TRUE(m_messages.Empty());
}

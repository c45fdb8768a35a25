/*
 * Drives the data store dialog and the overwrite question through their widgets and checks what
 * reaches the global link, elements and variables. The fixture builds one label in global state:
 * keyboard elements, option lists and dates, with the data tree rebuilt from them. Tests save that
 * label in a temporary folder or leave it without a path, open the dialog on it, work the controls
 * and call accept. Since the link, the lists and the save hook are shared by the whole process,
 * TearDown has to put them back before the next test.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "database/DatabaseLink.h"
#include "database/ElementStore.h"
#include "database/ui/DataStoreDlg.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "platform/LocalPath.h"
#include "tests/common/SqliteProbe.h"
#include "tests/common/TestSupport.h"
#include "variables/DataTree.h"
#include "variables/DateTime.h"
#include "variables/VariableList.h"

namespace {
class DataStoreDlgTest : public ::testing::Test {
protected:
    // The order of creation matters, because tests address elements by index: 0 is the first Name,
    // 1 is Batch, 2 is the second Name. Batch is both an element and an option list, and Name
    // occurs twice, so merging by name can be seen in the results.
    void SetUp() override
    {
        ResetLabelState();
        tagPAPERINFO stock = CPaper::BuiltInStock();
        g_Paper.Add(stock);
        g_Paper.Select(stock.name);
        m_doc.OnNewDocument();
        SetLabelSaveDialog(nullptr);
        // Keyboard elements (two of one name), an option list, keyboard and fixed dates.
        for (const char* name : {"Name", "Batch", "Name"}) {
            CElement* e = g_ElementList.CreateElement(QStringLiteral("CText"));
            e->SetName(QLatin1String(name));
            e->m_sourceKind = kSourceKeyboard;
        }
        // Batch starts as the one keyboard element without a store column, which gives the grid a
        // 0 to show and the OK test a flag to turn on.
        g_ElementList.GetAt(1)->m_elementStoreColumn = false;
        AddVariable(kTypeOptionList, QStringLiteral("Colour"));
        AddVariable(kTypeOptionList, QStringLiteral("Batch"));
        auto* shelf = static_cast<CDateTime*>(AddVariable(kTypeDateTime, QStringLiteral("Shelf")));
        // These settings make Shelf a date asked for at the keyboard. Made keeps its defaults, and
        // so is expected in neither the key list, the grid nor the store table.
        shelf->m_offsetInput = 1;
        shelf->m_inputKind = 1;
        shelf->m_flag = 0;
        AddVariable(kTypeDateTime, QStringLiteral("Made"));
        // The rebuild comes after the last element and variable so that the tree covers them all.
        // A fatal failure here keeps the test body from running on a half-built label.
        ASSERT_TRUE(g_DataTree.Rebuild());
    }
    void TearDown() override
    {
        g_DatabaseLink.Close();
        // The hook may hold a lambda that refers to this fixture, so it has to go before the
        // fixture is destroyed.
        SetLabelSaveDialog(nullptr);
        ResetLabelState();
    }
    // Creates a variable together with an element that takes its value from it, so the variable
    // counts as used on the label. The element is named "Uses Colour" and the like, so it never
    // clashes with a field name under test.
    static CVariable* AddVariable(int type, const QString& name)
    {
        CVariable* v = g_VariableList.CreateVariable(type, name);
        CElement* e = g_ElementList.CreateElement(QStringLiteral("CText"));
        e->SetName(QStringLiteral("Uses ") + name);
        // Relies on the element source kinds running parallel to the variable types, five lower.
        // Renumbering either set breaks this fixture.
        e->m_sourceKind = type - 5;
        e->m_sourceName = name;
        return v;
    }
    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    static QStringList Entries(QComboBox* box)
    {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    }

    // Each test gets its own folder, deleted with its contents, so Crates.labz and Crates.mdb can
    // be reused as names from test to test.
    QTemporaryDir m_dir;
    CSignData m_doc;
};
}

TEST_F(DataStoreDlgTest, WithoutALabelPathTheStoreWaitsForASave)
{
    CDataStoreDlg dlg(m_doc);
    // isVisible is true only for widgets whose window is shown, so the checks for visible notes
    // and buttons need this call.
    dlg.show();
    EXPECT_FALSE(dlg.StoreCheck()->isEnabled());
    EXPECT_FALSE(dlg.StoreCheck()->isChecked());
    EXPECT_FALSE(dlg.KeyCombo()->isEnabled());
    EXPECT_FALSE(dlg.CopyQtyCheck()->isEnabled());
    EXPECT_TRUE(dlg.StoreEdit()->isReadOnly());
    EXPECT_TRUE(dlg.NoPathNote()->isVisible());
    EXPECT_TRUE(dlg.SaveAsButton()->isVisible());
    EXPECT_FALSE(dlg.Grid()->isVisible());
    for (const char* id : {"1220", "1221"})
        EXPECT_FALSE(dlg.findChild<QWidget*>(QLatin1String(id))->isVisible()) << id;
    // The key list: keyboard elements as they are, the variables once each.
    EXPECT_EQ(Entries(dlg.KeyCombo()), QStringList({"Name", "Batch", "Name", "Colour", "Shelf"}));
    // The list is filled although the store is off, but no key is chosen until the box is checked.
    EXPECT_EQ(dlg.KeyCombo()->currentIndex(), -1);
    // The grid: keyboard elements, then keyboard dates, with their flags.
    CObjectItemModel* rows = dlg.GridModel();
    ASSERT_EQ(rows->rowCount(), 4);
    EXPECT_EQ(rows->Rows()[3].kind, kTypeDateTime);
    QStringList grid;
    // Joins each row into "name=flag", column 1 before column 0, so one comparison covers order,
    // names and flags. Batch=0 and Shelf=0 come from SetUp.
    for (int r = 0; r < rows->rowCount(); ++r)
        grid << rows->data(rows->index(r, 1)).toString() + QLatin1Char('=') + rows->data(rows->index(r, 0)).toString();
    EXPECT_EQ(grid, QStringList({"Name=1", "Batch=0", "Name=1", "Shelf=0"}));
    EXPECT_EQ(rows->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Selection"));

    // Saving the label from the dialog makes the store possible.
    SetLabelSaveDialog([&](const QString&, LabelSaveChoice& choice) {
        choice.path = Path(QStringLiteral("Crates.labz"));
        return true;
    });
    dlg.SaveAsButton()->click();
    EXPECT_EQ(m_doc.GetPathName(), Path(QStringLiteral("Crates.labz")));
    EXPECT_TRUE(dlg.StoreCheck()->isEnabled());
    EXPECT_FALSE(dlg.SaveAsButton()->isEnabled());
}

TEST_F(DataStoreDlgTest, OkOpensTheStoreWithKeyFieldCopyQuantityAndFlags)
{
    ASSERT_TRUE(m_doc.DoSave(Path(QStringLiteral("Crates.labz"))));
    CDataStoreDlg dlg(m_doc);
    dlg.show();
    EXPECT_TRUE(dlg.StoreCheck()->isEnabled());
    EXPECT_FALSE(dlg.NoPathNote()->isVisible());
    EXPECT_FALSE(dlg.SaveAsButton()->isVisible());

    QTest::mouseClick(dlg.StoreCheck(), Qt::LeftButton);
    ASSERT_TRUE(dlg.StoreCheck()->isChecked());
    EXPECT_EQ(dlg.StoreEdit()->text(), QStringLiteral("Crates.mdb"));
    EXPECT_TRUE(dlg.KeyCombo()->isEnabled());
    EXPECT_EQ(dlg.KeyCombo()->currentIndex(), 0);
    EXPECT_TRUE(dlg.CopyQtyCheck()->isEnabled());
    dlg.KeyCombo()->setCurrentIndex(1);
    dlg.CopyQtyCheck()->setChecked(true);
    // The grid's column-0 writes and toggles reach the objects on OK.
    CObjectItemModel* rows = dlg.GridModel();
    // Row 1 is Batch. The text has a leading blank and must still be read as a set flag.
    EXPECT_TRUE(rows->setData(rows->index(1, 0), QStringLiteral(" 1")));
    // Row 3 is Shelf, whose flag goes from 0 to 1 and is checked on the variable after OK.
    rows->Toggle(3);
    EXPECT_FALSE(rows->setData(rows->index(1, 1), QStringLiteral("x")));

    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(g_DatabaseLink.m_mode, 1);
    EXPECT_EQ(g_DatabaseLink.m_fileName, Path(QStringLiteral("Crates.mdb")));
    EXPECT_EQ(g_DatabaseLink.m_keyField, QStringLiteral("Batch"));
    EXPECT_TRUE(g_DatabaseLink.m_storeCopyQty);
    EXPECT_TRUE(g_ElementList.GetAt(1)->m_elementStoreColumn);
    EXPECT_EQ(g_VariableList.FindVariable(kTypeDateTime, QStringLiteral("Shelf"))->m_flag, 1);
    SqliteProbe probe(Path(QStringLiteral("Crates.mdb")));
    // The .mdb file is read here as an SQLite database. Its table takes the label's name, the two
    // Name elements share one column, Batch appears once for element and option list, Made is left
    // out, and CopyQty comes last because the box was checked.
    EXPECT_EQ(probe.Rows(QStringLiteral("SELECT name FROM pragma_table_info('Crates')")),
              QStringList({"Name", "Batch", "Colour", "Shelf", "CopyQty"}));
}

TEST_F(DataStoreDlgTest, InStoreModeTheDialogShowsTheStoreAndClearingClosesIt)
{
    ASSERT_TRUE(m_doc.DoSave(Path(QStringLiteral("Crates.labz"))));
    ASSERT_TRUE(g_DatabaseLink.OpenElementStore(m_doc, QString()));
    g_DatabaseLink.m_keyField = QStringLiteral("Colour");
    g_DatabaseLink.m_storeCopyQty = true;

    CDataStoreDlg dlg(m_doc);
    dlg.show();
    EXPECT_TRUE(dlg.StoreCheck()->isChecked());
    const QString full = Path(QStringLiteral("Crates.mdb"));
    // The length of the temporary folder's path differs between machines, so the expected text is
    // built with the same shortening to 35 instead of being written out.
    const QString shortened = ToLocalSeparators(AbbreviatePath(ToStoredPath(full), 35));
    EXPECT_EQ(dlg.StoreEdit()->text(), shortened);
    EXPECT_EQ(dlg.KeyCombo()->currentText(), QStringLiteral("Colour"));
    EXPECT_TRUE(dlg.CopyQtyCheck()->isChecked());
    // 1687 shows the whole path to edit, and the short one again.
    dlg.PathButton()->click();
    EXPECT_EQ(dlg.StoreEdit()->text(), full);
    EXPECT_FALSE(dlg.StoreEdit()->isReadOnly());
    dlg.PathButton()->click();
    EXPECT_EQ(dlg.StoreEdit()->text(), shortened);
    EXPECT_TRUE(dlg.StoreEdit()->isReadOnly());

    QTest::mouseClick(dlg.StoreCheck(), Qt::LeftButton);
    EXPECT_TRUE(dlg.StoreEdit()->text().isEmpty());
    EXPECT_EQ(dlg.KeyCombo()->currentIndex(), -1);
    EXPECT_FALSE(dlg.KeyCombo()->isEnabled());
    EXPECT_FALSE(dlg.CopyQtyCheck()->isEnabled());
    // Unchecking the box only changes the controls; the link is checked for being closed after
    // accept.
    dlg.accept();
    EXPECT_EQ(g_DatabaseLink.m_mode, -1);
    EXPECT_FALSE(g_DatabaseLink.IsConnected());
    EXPECT_TRUE(QFile::exists(full)) << "closing the link keeps the store";
}

TEST_F(DataStoreDlgTest, ATypedStoreNameIsOpenedInTheLabelsFolder)
{
    ASSERT_TRUE(m_doc.DoSave(Path(QStringLiteral("Crates.labz"))));
    CDataStoreDlg dlg(m_doc);
    // setChecked sends toggled but not clicked, so this also holds the dialog to reacting to the
    // state and not just to a mouse click.
    dlg.StoreCheck()->setChecked(true);
    dlg.PathButton()->click();
    EXPECT_EQ(dlg.StoreEdit()->text(), Path(QStringLiteral("Crates.mdb")));
    // A bare file name without a folder: it must end up beside Crates.labz, and the table is named
    // after the file, Shared, no longer after the label.
    dlg.StoreEdit()->setText(QStringLiteral("Shared.mdb"));
    dlg.accept();
    EXPECT_EQ(g_DatabaseLink.m_fileName, Path(QStringLiteral("Shared.mdb")));
    EXPECT_EQ(g_DatabaseLink.GetCurrentTable(), QStringLiteral("Shared"));
}

TEST(OverwriteDlg, TheAllowNewFlagOffersTheThirdButton)
{
    COverwriteDlg closed;
    closed.OnInitDialog();
    EXPECT_TRUE(closed.Button(6)->isEnabled());
    EXPECT_TRUE(closed.Button(7)->isEnabled());
    EXPECT_FALSE(closed.Button(8)->isEnabled());
    // The click is queued before DoModal, because DoModal returns only once the dialog is closed.
    // The timer fires inside the dialog's own event loop, and the result is the number of the
    // button pressed.
    QTimer::singleShot(0, closed.Button(7), &QPushButton::click);
    EXPECT_EQ(closed.DoModal(), 7);
    QTimer::singleShot(0, &closed, [&closed] { QTest::keyClick(&closed, Qt::Key_Escape); });
    EXPECT_EQ(closed.DoModal(), IDCANCEL);

    // With no dialog installed the question answers itself with IDCANCEL, even when a new record
    // would be allowed.
    EXPECT_EQ(AskOverwriteRecord(true), IDCANCEL) << "headless, nothing is saved";
    InstallOverwriteRecordDialog();
    // The dialog is created inside AskOverwriteRecord, so it can only be reached as the active
    // modal widget once its loop runs.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<COverwriteDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg->Button(8)->isEnabled());
        dlg->Button(8)->click();
    });
    EXPECT_EQ(AskOverwriteRecord(true), 8);
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<COverwriteDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_FALSE(dlg->Button(8)->isEnabled());
        dlg->Button(6)->click();
    });
    EXPECT_EQ(AskOverwriteRecord(false), 6);
    // Takes the installed dialog out again, so that later tests in this process do not stop at a
    // modal window.
    SetOverwriteRecordDialog(nullptr);
}

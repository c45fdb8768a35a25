/*
 * Exercises the design window's menu and pane commands for data sources, element stores, stock,
 * printer settings, wizards, preferences and log-off. Commands go by number through the real main
 * frame, and the tests then look at the globals, the document's modified flag and the recorded
 * message ids. Dialogs are replaced by installed callbacks, or driven by timers queued before the
 * command blocks in its modal loop. The printer, paper, element list, variable list and data link
 * are shared globals, so the fixture sets them up before each test and puts them back afterwards.
 */
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "app/MainFrame.h"
#include "app/ui/PaperDialogs.h"
#include "app/ui/PreferenceSheet.h"
#include "app/ui/StockPreview.h"
#include "app/ui/WizardPages.h"
#include "barcode/Code39.h"
#include "database/DataSourceProperties.h"
#include "database/DatabaseLink.h"
#include "database/ui/DataSourceWizard.h"
#include "database/ui/DataStoreDlg.h"
#include "design/DesignView.h"
#include "design/ElementView.h"
#include "design/SettingsView.h"
#include "model/ArcText.h"
#include "model/ElementList.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "platform/Profile.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"
#include "tests/common/TextSource.h"
#include "tests/common/ToolExport.h"
#include "tests/design/DesignTestSupport.h"
#include "users/UserList.h"
#include "variables/DateTime.h"
#include "variables/VariableList.h"
#include "variables/ui/VariableSheet.h"

namespace
{
// A data source of one table "Items" with these columns and one row.
QString MakeSource(const QString& path, const QStringList& columns)
{
    {
        // The inner scope makes the query and the database handle go away before removeDatabase,
        // since Qt wants no handle left on a connection it removes. The connection name is used
        // again by the next call.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("commandfixture"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        QStringList defs, values;
        // Each value is its column name in lower case: Code and Grams give the row 'code',
        // 'grams'. The list must not be empty, or the CREATE TABLE statement is invalid.
        for (const QString& column : columns) {
            defs << column + QStringLiteral(" VARCHAR(20)");
            values << QStringLiteral("'%1'").arg(column.toLower());
        }
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE TABLE Items (%1)").arg(defs.join(QLatin1Char(',')))));
        EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO Items VALUES (%1)").arg(values.join(QLatin1Char(',')))));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("commandfixture"));
    return path;
}

// Builds a frame over a fresh 100 x 80 label with a 203 dpi printer. In g_DatabaseLink.m_mode the
// tests use -1 for no source, 0 for an outside source and 1 for an element store.
class DesignCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        // The printer and link values are kept before anything below overwrites them, as TearDown
        // hands them back to the globals.
        m_oldModel = g_Printer.GetModel();
        m_settings = g_Printer.GetSettings();
        m_printerName = g_Printer.GetPrinterName();
        m_jet = g_DatabaseLink.m_jet;
        for (tagPRINTERDATA* model : { &m_model203, &m_model300 })
            for (int& flag : model->fontFlags)
                flag = 1;
        m_model203.name = QStringLiteral("Test 203");
        m_model203.resolution = 203;
        m_model203.maxPrintWidth = 832;
        m_model203.speedNames = { QStringLiteral("2 ips"), QStringLiteral("3 ips") };
        m_model300.name = QStringLiteral("Test 300");
        m_model300.resolution = 300;
        m_model300.maxPrintWidth = 1248;
        m_model300.speedNames = { QStringLiteral("4 ips"), QStringLiteral("6 ips") };
        g_Printer.SetModel(&m_model203);
        g_Printer.SetPrinterName(QStringLiteral("Packing line 2"));
        // The speed is an index into the model's speedNames: 1 is "3 ips" on the 203 dpi model,
        // and 0 would be "4 ips" on the 300 dpi one.
        g_Printer.GetSettings().printSpeed = 1;
        // Sizes are in tenths of a millimetre, so 1000 x 800 is the 100 x 80 mm of the name.
        AddStock(QStringLiteral("100 x 80"), 1000, 800, 1);
        g_Paper.Select(QStringLiteral("100 x 80"));
        m_document.OnNewDocument();
        InstallDesignForms();
        m_frame = ShowFrame(m_document, 1000, 800);
        // Cleared last, so that a test which finds the flag set knows its own command did it.
        m_document.SetModifiedFlag(false);
    }
    void TearDown() override
    {
        // The frame goes first because it works on m_document and on the globals that are reset
        // below.
        m_frame.reset();
        SetRightPaneFactory(nullptr);
        // The callbacks capture the fixture or locals of a test, so none may stay installed once
        // the test is over.
        SetDataSourceWizard({});
        SetDataSourceProperties({});
        SetModalDialogRunner({});
        CPrinter::SetSettingsPageDialog({});
        CUserList::SetLoginDialog({});
        g_DatabaseLink.Close();
        g_DatabaseLink.m_jet = m_jet;
        // The printer holds a pointer to m_model203 or m_model300, which die with the fixture, so
        // the old model must be back before then.
        g_Printer.SetModel(m_oldModel);
        g_Printer.GetSettings() = m_settings;
        g_Printer.SetPrinterName(m_printerName);
        ResetLabelState();
    }
    static void AddStock(const QString& name, int width, int height, int factory)
    {
        tagPAPERINFO stock;
        stock.category = QStringLiteral("Shipping");
        stock.name = name;
        stock.width = width;
        stock.height = height;
        stock.factory = factory;
        g_Paper.Add(stock);
    }
    CDesignView* View() const { return m_frame->GetDesignView(); }
    bool Enabled(int id) const { return m_frame->CommandState(id).enabled; }
    // Gives SendCommand's answer, which the tests expect to be false for a disabled command and
    // true for one that ran, even if the operator cancelled its dialog.
    bool Run(int id) { return m_frame->SendCommand(id); }
    bool Modified() const { return m_document.IsModified(); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Sets the input directly, without the panel. The element belongs to g_ElementList, so a test
    // that calls DeleteAll has to add its elements again and drop the old pointers.
    static CElement* AddText(const QString& name, int sourceKind, const QString& field = QString())
    {
        CElement* e = g_ElementList.CreateElement(QStringLiteral("CText"));
        e->SetName(name);
        e->m_sourceKind = sourceKind;
        e->m_sourceName = field;
        return e;
    }
    // An inputKind of 1 makes the date a keyboard input and 2 a database input that reads the
    // named field. The cast relies on kTypeDateTime creating a CDateTime.
    static CDateTime* AddDate(const QString& name, int inputKind, const QString& field = QString())
    {
        auto* date = static_cast<CDateTime*>(g_VariableList.CreateVariable(kTypeDateTime, name));
        date->m_offsetInput = 1;
        date->m_inputKind = inputKind;
        date->m_inputName = field;
        return date;
    }
    // The link on the source, as the wizard leaves it.
    static bool Link(const QString& path)
    {
        // The old link is closed first, so a test can go from one file to another. The table is
        // opened only if the connection succeeds, and a failure of either gives false.
        g_DatabaseLink.Close();
        g_DatabaseLink.SetKind(kSourceKindAccess);
        g_DatabaseLink.m_mode = 0;
        return g_DatabaseLink.Connect(path, true) && g_DatabaseLink.OpenTable(QStringLiteral("Items"));
    }
    // The wizard: counts its runs, checks that it runs over the canvas without
    // a field, and links the source (none: the operator cancels).
    void InstallWizard(const QString& source)
    {
        // An empty source returns false before Link is reached, so a cancelled wizard leaves the
        // link just as the command had prepared it.
        SetDataSourceWizard([this, source](QWidget* parent, CDatabaseLink& link, bool askField, QString&) {
            ++m_wizardRuns;
            EXPECT_EQ(parent, View());
            EXPECT_EQ(&link, &g_DatabaseLink);
            EXPECT_FALSE(askField);
            return !source.isEmpty() && Link(source);
        });
    }
    QString Pane(int id) const
    {
        // The pane's labels have their control number as object name. A missing label gives
        // "(none)", so the comparison fails with a readable text instead of a null pointer.
        auto* label = m_frame->GetRightPane()->findChild<QLabel*>(QString::number(id));
        return label ? label->text() : QStringLiteral("(none)");
    }

    // Declared first and so destroyed last, after the frame and the document that may use files in
    // it.
    QTemporaryDir m_dir;
    CSignData m_document;
    std::unique_ptr<CMainFrame> m_frame;
    tagPRINTERDATA m_model203;
    tagPRINTERDATA m_model300;
    const tagPRINTERDATA* m_oldModel = nullptr;
    tagPRINTERSETTINGS m_settings;
    QString m_printerName;
    bool m_jet = false;
    int m_wizardRuns = 0;
};
}

TEST_F(DesignCommandsTest, DataCommandsFollowTheEngineAndTheLinksMode)
{
    // The keyboard element is there for 32907, which stays disabled on a label without a suitable
    // input, whatever the mode.
    AddText(QStringLiteral("Name"), kSourceKeyboard);
    // In order: data source, new data source, link data source, element store, remove data source
    // and settings. The flags in each row below follow this order.
    const int commands[] = { 32933, 32941, 32865, 32907, 32866, 32852 };
    const struct {
        bool jet;
        int mode;
        bool enabled[6];
    } cases[] = {
        { false, -1, { false, false, false, false, false, false } },
        { false, 0, { false, false, false, false, false, false } },
        { false, 1, { false, false, false, false, false, false } },
        { true, -1, { true, false, true, true, false, false } },
        { true, 0, { true, true, true, false, true, true } },
        { true, 1, { true, false, false, false, true, true } },
    };
    // Without the engine every command is off in every mode. With it, mode 0 turns on all but the
    // element store, while mode 1 leaves only data source, remove and settings, so a store cannot
    // be replaced by a link directly.
    for (const auto& c : cases) {
        g_DatabaseLink.m_jet = c.jet;
        g_DatabaseLink.m_mode = c.mode;
        for (size_t i = 0; i < std::size(commands); ++i)
            EXPECT_EQ(Enabled(commands[i]), c.enabled[i]) << commands[i] << " jet " << c.jet << " mode " << c.mode;
    }
    // The mode was set by hand with no source behind it, so it goes back to none before TearDown
    // closes the link.
    g_DatabaseLink.m_mode = -1;
}

TEST_F(DesignCommandsTest, ElementStoreNeedsAKeyboardInputADateOrAnOptionList)
{
    // With the engine on, only the label's inputs decide whether the store command is enabled.
    g_DatabaseLink.m_jet = true;
    const struct {
        const char* what;
        std::function<void()> build;
        bool enabled;
    } cases[] = {
        { "nothing", [] {}, false },
        { "fixed and database elements", [] {
             AddText(QStringLiteral("Fixed"), kSourceFixed);
             AddText(QStringLiteral("Code"), kSourceDatabase, QStringLiteral("Code"));
         }, false },
        { "a date from a database field", [] { AddDate(QStringLiteral("Made"), 2, QStringLiteral("Made")); }, false },
        { "a keyboard element", [] { AddText(QStringLiteral("Name"), kSourceKeyboard); }, true },
        { "a keyboard date", [] { AddDate(QStringLiteral("Shelf"), 1); }, true },
        { "an option list", [] { g_VariableList.CreateVariable(kTypeOptionList, QStringLiteral("Colour")); }, true },
    };
    for (const auto& c : cases) {
        // Both lists are emptied because elements and variables each can enable the command, and
        // an input left from the case before would hide a wrong answer.
        g_ElementList.DeleteAll();
        g_VariableList.DeleteAll();
        c.build();
        EXPECT_EQ(Enabled(32907), c.enabled) << c.what;
    }
}

TEST_F(DesignCommandsTest, OnlyTheOperatorsOwnStockCanBeEdited)
{
    // The fixture's stock has factory 1 and the one added below has 0. That flag alone switches
    // command 32846, both in its state and in whether it runs.
    EXPECT_EQ(g_Paper.m_current.factory, 1);
    EXPECT_FALSE(Enabled(32846));
    EXPECT_FALSE(Run(32846));
    AddStock(QStringLiteral("Mine"), 600, 400, 0);
    g_Paper.Select(QStringLiteral("Mine"));
    EXPECT_TRUE(Enabled(32846));
    // These commands depend on neither the stock nor a data source, so they are enabled on a plain
    // label.
    for (int always : { 32842, 32845, 32925, 32945, 32948, 32949, 32834, 40011 })
        EXPECT_TRUE(Enabled(always)) << always;
    EXPECT_FALSE(Enabled(32904)) << "the login is off";
}

TEST_F(DesignCommandsTest, NewDataSourceKeepsTheFieldsTheNewSourceHas)
{
    // The three files differ only in their columns. Against the first one, wider lacks nothing and
    // narrower lacks Grams.
    const QString first = MakeSource(Path(QStringLiteral("first.db")), { "Code", "Grams" });
    const QString wider = MakeSource(Path(QStringLiteral("wider.db")), { "Code", "Grams", "Lot" });
    const QString narrower = MakeSource(Path(QStringLiteral("narrower.db")), { "Code" });
    // The message is the one shown after the question 63328. With narrower, Code is found and
    // stays a database input, Grams is missing and its element becomes a keyboard input, and 63331
    // says so.
    const struct {
        const char* what;
        QString source;
        int message;
        unsigned icon;
        bool codeKept, gramsKept;
    } cases[] = {
        { "the wizard cancelled", QString(), 63330, MB_ICONWARNING, false, false },
        { "every field found", wider, 63329, MB_ICONINFORMATION, true, true },
        { "one field gone", narrower, 63331, MB_ICONWARNING, true, false },
    };
    for (const auto& c : cases) {
        g_ElementList.DeleteAll();
        CElement* code = AddText(QStringLiteral("Code"), kSourceDatabase, QStringLiteral("Code"));
        // The element's name differs from its field on purpose: the match has to go by
        // m_sourceName, not by the element's name.
        CElement* grams = AddText(QStringLiteral("Weight"), kSourceDatabase, QStringLiteral("Grams"));
        // Each case changes the link, so the first source is connected again before the next one.
        ASSERT_TRUE(Link(first));
        m_document.SetModifiedFlag(false);
        ASSERT_TRUE(Enabled(32941)) << c.what << " mode " << g_DatabaseLink.m_mode << " jet " << g_DatabaseLink.m_jet;
        InstallWizard(c.source);
        m_wizardRuns = 0;
        MessageRecorder messages;
        messages.Answer(IDYES);
        EXPECT_TRUE(Run(32941));
        EXPECT_EQ(m_wizardRuns, 1) << c.what;
        // An assertion that stops the test, since the lines below index both messages.
        ASSERT_EQ(messages.Ids(), (std::vector<int> { 63328, c.message })) << c.what;
        EXPECT_EQ(messages.Messages()[0].type, unsigned(MB_YESNO | MB_ICONWARNING));
        EXPECT_EQ(messages.Messages()[1].type & MB_ICONMASK, c.icon) << c.what;
        EXPECT_EQ(code->m_sourceKind, c.codeKept ? kSourceDatabase : kSourceKeyboard) << c.what;
        EXPECT_EQ(grams->m_sourceKind, c.gramsKept ? kSourceDatabase : kSourceKeyboard) << c.what;
        // Grams is never kept without Code in these cases, so codeKept alone says whether the
        // label still has a database input.
        EXPECT_EQ(g_ElementList.HasDatabaseInput(nullptr), c.codeKept) << c.what;
        EXPECT_EQ(g_DatabaseLink.IsConnected(), !c.source.isEmpty()) << c.what;
        // A cancelled wizard does not bring the old source back: the link is closed and the mode
        // is -1.
        EXPECT_EQ(g_DatabaseLink.m_mode, c.source.isEmpty() ? -1 : 0) << c.what;
        if (!c.source.isEmpty()) {
            EXPECT_EQ(g_DatabaseLink.m_fileName, c.source) << c.what;
        }
        // The label counts as changed even after a cancelled wizard, because its old source and
        // inputs are already gone.
        EXPECT_TRUE(Modified()) << c.what;
    }

    // No at the question: the old source stays and nothing changes.
    g_ElementList.DeleteAll();
    CElement* code = AddText(QStringLiteral("Code"), kSourceDatabase, QStringLiteral("Grams"));
    ASSERT_TRUE(Link(first));
    m_document.SetModifiedFlag(false);
    m_wizardRuns = 0;
    MessageRecorder messages;
    messages.Answer(IDNO);
    EXPECT_TRUE(Run(32941));
    // Only the question appears. No message about a result may follow a No.
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63328 });
    EXPECT_EQ(m_wizardRuns, 0);
    EXPECT_EQ(code->m_sourceKind, kSourceDatabase);
    EXPECT_EQ(g_DatabaseLink.m_fileName, first);
    EXPECT_TRUE(g_DatabaseLink.IsConnected());
    EXPECT_FALSE(Modified());
}

TEST_F(DesignCommandsTest, RemoveDataSourceAsksWithNoAsTheDefault)
{
    const QString source = MakeSource(Path(QStringLiteral("items.db")), { "Code", "Made" });
    ASSERT_TRUE(Link(source));
    CElement* code = AddText(QStringLiteral("Code"), kSourceDatabase, QStringLiteral("Code"));
    CElement* name = AddText(QStringLiteral("Name"), kSourceKeyboard);
    // The date is a variable and not an element, so the command has to go through both lists to
    // release all inputs from the source.
    CDateTime* made = AddDate(QStringLiteral("Made"), 2, QStringLiteral("Made"));
    ASSERT_TRUE(Enabled(32866));

    {
        // The operator presses Enter: the default button is No.
        MessageRecorder messages;
        // Run gives true although the operator declined: the command was enabled and handled, it
        // just changed nothing.
        EXPECT_TRUE(Run(32866));
        ASSERT_EQ(messages.Ids(), std::vector<int> { 63033 });
        // The second button is the default because removal cannot be answered by a careless Enter.
        // The recorder, given no answer, takes that default.
        EXPECT_EQ(messages.Messages()[0].type, unsigned(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
        EXPECT_EQ(code->m_sourceKind, kSourceDatabase);
        EXPECT_TRUE(made->IsDatabaseInput());
        EXPECT_TRUE(g_DatabaseLink.IsConnected());
        EXPECT_EQ(g_DatabaseLink.m_mode, 0);
        EXPECT_FALSE(Modified());
    }
    {
        MessageRecorder messages;
        messages.Answer(IDYES);
        EXPECT_TRUE(Run(32866));
        EXPECT_EQ(messages.Ids(), std::vector<int> { 63033 });
        EXPECT_EQ(code->m_sourceKind, kSourceKeyboard);
        EXPECT_EQ(name->m_sourceKind, kSourceKeyboard);
        // The date falls back to keyboard input as the element does, instead of being left with no
        // input at all.
        EXPECT_FALSE(made->IsDatabaseInput());
        EXPECT_TRUE(made->IsKeyboardInput());
        EXPECT_FALSE(g_DatabaseLink.IsConnected());
        EXPECT_EQ(g_DatabaseLink.m_mode, -1);
        EXPECT_TRUE(Modified());
        // With mode -1 there is nothing left to remove, so the command turns itself off.
        EXPECT_FALSE(Enabled(32866));
    }

    // A source that no input uses goes without a question.
    ASSERT_TRUE(Link(source));
    m_document.SetModifiedFlag(false);
    MessageRecorder messages;
    // The Yes above turned all database inputs into keyboard inputs, so linking the source again
    // gives a source without users.
    EXPECT_TRUE(Run(32866));
    EXPECT_TRUE(messages.Empty());
    EXPECT_EQ(g_DatabaseLink.m_mode, -1);
    EXPECT_TRUE(Modified());
}

TEST_F(DesignCommandsTest, LinkDataSourceReplacesTheSourceOnlyAfterYes)
{
    const QString first = MakeSource(Path(QStringLiteral("first.db")), { "Code" });
    const QString second = MakeSource(Path(QStringLiteral("second.db")), { "Code", "Lot" });
    // Installed once for the first two parts. m_wizardRuns is not reset in this test, so the
    // counts below add up: 1, still 1, then 2.
    InstallWizard(second);

    // Without a source the wizard runs at once.
    {
        MessageRecorder messages;
        EXPECT_TRUE(Run(32865));
        EXPECT_TRUE(messages.Empty());
        EXPECT_EQ(m_wizardRuns, 1);
        EXPECT_EQ(g_DatabaseLink.m_fileName, second);
        EXPECT_TRUE(Modified());
    }

    // The link is put back on the first file, and an element that uses it is added, which is what
    // makes the command ask.
    ASSERT_TRUE(Link(first));
    CElement* code = AddText(QStringLiteral("Code"), kSourceDatabase, QStringLiteral("Code"));
    m_document.SetModifiedFlag(false);
    {
        MessageRecorder messages;
        // No answer is set, so the default button No is taken and the wizard must not start.
        EXPECT_TRUE(Run(32865));
        ASSERT_EQ(messages.Ids(), std::vector<int> { 63034 });
        EXPECT_EQ(messages.Messages()[0].type, unsigned(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
        EXPECT_EQ(m_wizardRuns, 1) << "No ends the command";
        EXPECT_EQ(g_DatabaseLink.m_fileName, first);
        EXPECT_EQ(code->m_sourceKind, kSourceDatabase);
        EXPECT_FALSE(Modified());
    }
    {
        // Yes, then the operator cancels the wizard: the label is left
        // without a source, and the operator hears so.
        InstallWizard(QString());
        MessageRecorder messages;
        messages.Answer(IDYES);
        EXPECT_TRUE(Run(32865));
        // 63034 is the question before the old source is dropped, and 63330 reports that no new
        // one took its place.
        EXPECT_EQ(messages.Ids(), (std::vector<int> { 63034, 63330 }));
        EXPECT_EQ(m_wizardRuns, 2);
        EXPECT_EQ(code->m_sourceKind, kSourceKeyboard);
        EXPECT_EQ(g_DatabaseLink.m_mode, -1);
        EXPECT_TRUE(Modified());
    }

    // In store mode the command does nothing (and is disabled).
    g_DatabaseLink.m_mode = 1;
    EXPECT_FALSE(Run(32865));
    EXPECT_EQ(m_wizardRuns, 2);
    g_DatabaseLink.m_mode = -1;
}

// Link data source as the operator runs it, through the wizard, from a
// label over one export to another: each element keeps its field where the
// new file has it, whatever its place and letter case, and only an element
// whose field the file lacks becomes a keyboard input, which the operator
// hears of. The same columns change no element.
TEST_F(DesignCommandsTest, LinkDataSourceTurnsOnlyTheFieldsTheNewSourceLacks)
{
    // The %1 is the list of columns to export. The table is made anew on each run, so the files
    // hold the same row and differ only in column names and order.
    const QString rows = QStringLiteral("CREATE TABLE p (SSCC, Artikel, Menge);"
                                        "INSERT INTO p VALUES ('376123450000000016', 'Muttern', 7);"
                                        "SELECT %1 FROM p;");
    const QString first = Path(QStringLiteral("monday.csv"));
    // The export needs the sqlite shell. If that fails here the test is skipped with the reason,
    // while a failure later in the loop is an error.
    if (const QString why = ExportWithSqliteShell(first, "-csv", rows.arg(QLatin1String("*"))); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // Tuesday has the columns in reverse order and two in lower case, so all three elements stay
    // linked and only the question is shown. Wednesday calls Menge Anzahl, so the quantity element
    // alone loses its field and 63331 follows.
    const struct {
        const char* file;
        const char* columns;
        std::vector<int> messages;
        bool quantityKept;
    } cases[] = {
        { "tuesday.csv", "Menge AS menge, Artikel, SSCC AS sscc", { 63034 }, true },
        { "wednesday.csv", "SSCC, Artikel, Menge AS Anzahl", { 63034, 63331 }, false },
    };
    // Puts in the real wizard and file dialog in place of the counting callback, so the test has
    // to work their pages.
    InstallDataSourceDialogs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString next = Path(QLatin1String(c.file));
        ASSERT_EQ(ExportWithSqliteShell(next, "-csv", rows.arg(QLatin1String(c.columns))), QString());
        g_ElementList.DeleteAll();
        g_DatabaseLink.Close();
        ASSERT_NO_FATAL_FAILURE(LinkTextSource(first, true));
        CElement* code = AddText(QStringLiteral("Code"), kSourceDatabase, QStringLiteral("SSCC"));
        CElement* name = AddText(QStringLiteral("Name"), kSourceDatabase, QStringLiteral("Artikel"));
        CElement* quantity = AddText(QStringLiteral("Quantity"), kSourceDatabase, QStringLiteral("Menge"));
        m_document.SetModifiedFlag(false);

        MessageRecorder messages;
        messages.Answer(IDYES);
        // Run blocks while the wizard is open, so the operator's steps are queued first and run
        // inside the wizard's own event loop.
        QTimer::singleShot(0, [next] {
            auto* sheet = qobject_cast<CDataSourceSheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr) << "the wizard is shown";
            static_cast<CDbasePage1*>(sheet->Page(152))->m_kinds->setCurrentRow(kSourceKindText);
            // Next opens the file dialog, which blocks in turn. Its answer must therefore be
            // queued before the click on Next.
            QTimer::singleShot(0, [next] {
                auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(files, nullptr) << "the file dialog is shown";
                files->selectFile(next);
                // QFileDialog declares accept as protected, but it can be called through the
                // QDialog base and still reaches the override.
                static_cast<QDialog*>(files)->accept();
            });
            // This click returns only after the file was chosen, and by then the wizard has gone
            // from page 152 to 155.
            QTest::mouseClick(sheet->m_nextButton, Qt::LeftButton);
            ASSERT_EQ(sheet->CurrentId(), 155);
            QTest::mouseClick(sheet->m_nextButton, Qt::LeftButton);
            ASSERT_EQ(sheet->CurrentId(), 156);
            QTest::mouseClick(sheet->m_finishButton, Qt::LeftButton);
        });
        EXPECT_TRUE(Run(32865));
        EXPECT_EQ(messages.Ids(), c.messages);
        EXPECT_EQ(g_DatabaseLink.m_fileName, next);
        EXPECT_EQ(g_DatabaseLink.m_mode, 0);
        EXPECT_EQ(code->m_sourceKind, kSourceDatabase);
        EXPECT_EQ(name->m_sourceKind, kSourceDatabase);
        EXPECT_EQ(quantity->m_sourceKind, c.quantityKept ? kSourceDatabase : kSourceKeyboard);
        EXPECT_TRUE(Modified());
    }
    // TearDown does not clear these dialogs, so the test takes them out itself.
    CDatabaseLink::SetDataSourceDialogs({}, {});
}

TEST_F(DesignCommandsTest, DataSourceAndSettingsOpenTheDialogOfTheMode)
{
    const QString source = MakeSource(Path(QStringLiteral("items.db")), { "Code" });
    InstallWizard(source);
    int propertiesRuns = 0;
    bool propertiesAnswer = false;
    // Counts its runs and gives back the prepared answer, so that each command can be tried with
    // both Cancel and OK.
    SetDataSourceProperties([&](QWidget* parent, CDatabaseLink& link) {
        ++propertiesRuns;
        EXPECT_EQ(parent, View());
        EXPECT_EQ(&link, &g_DatabaseLink);
        return propertiesAnswer;
    });

    // No source: 32933 is the wizard, 32852 is disabled.
    EXPECT_FALSE(Run(32852));
    // The wizard links the file, which leaves mode 0 for the loop below.
    EXPECT_TRUE(Run(32933));
    EXPECT_EQ(m_wizardRuns, 1);
    EXPECT_EQ(g_DatabaseLink.m_mode, 0);
    EXPECT_TRUE(Modified());

    // An outside source: both show its properties; only OK marks the label.
    for (int command : { 32933, 32852 }) {
        for (bool ok : { false, true }) {
            m_document.SetModifiedFlag(false);
            propertiesAnswer = ok;
            // Compared with the count before the run, so each pass proves that its command opened
            // the dialog exactly once.
            const int before = propertiesRuns;
            EXPECT_TRUE(Run(command));
            EXPECT_EQ(propertiesRuns, before + 1) << command;
            EXPECT_EQ(Modified(), ok) << command;
        }
    }
    EXPECT_EQ(m_wizardRuns, 1);
}

TEST_F(DesignCommandsTest, ElementStoreOpensOverTheCanvasAndInStoreModeWithoutOwner)
{
    g_DatabaseLink.m_jet = true;
    // The store takes its place and name from the saved label: Crates.labz gives Crates.mdb in the
    // same directory.
    ASSERT_TRUE(m_document.DoSave(Path(QStringLiteral("Crates.labz"))));
    AddText(QStringLiteral("Name"), kSourceKeyboard);
    m_document.SetModifiedFlag(false);
    std::vector<QWidget*> owners;
    bool tickStore = true;
    // Stands in for the modal loop and notes the owner of each store dialog. Later runs clear
    // tickStore to cancel at once.
    SetModalDialogRunner([&](QDialog& dialog) {
        auto* store = dynamic_cast<CDataStoreDlg*>(&dialog);
        EXPECT_NE(store, nullptr);
        if (!store)
            return int(IDCANCEL);
        owners.push_back(store->parentWidget());
        if (!tickStore)
            return int(IDCANCEL);
        // The dialog is shown because a simulated click needs a visible widget. The box is clicked
        // only when it is clear, as a click on a ticked one would untick it.
        store->show();
        if (!store->StoreCheck()->isChecked())
            QTest::mouseClick(store->StoreCheck(), Qt::LeftButton);
        store->accept();
        // The result is read from the dialog instead of assumed to be OK, so whatever its accept
        // decided reaches the command.
        return store->result();
    });

    MessageRecorder messages;
    ASSERT_TRUE(Enabled(32907));
    EXPECT_TRUE(Run(32907));
    EXPECT_EQ(g_DatabaseLink.m_mode, 1);
    EXPECT_EQ(g_DatabaseLink.m_fileName, Path(QStringLiteral("Crates.mdb")));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("Crates.mdb"))));
    EXPECT_TRUE(Modified());
    EXPECT_FALSE(Enabled(32907)) << "a store is open";

    // In store mode 32933 and 32852 show the store; Cancel changes nothing.
    tickStore = false;
    for (int command : { 32933, 32852 }) {
        m_document.SetModifiedFlag(false);
        EXPECT_TRUE(Run(command));
        EXPECT_FALSE(Modified()) << command;
    }
    // The first run, which creates the store, is owned by the canvas. The two in store mode have
    // no owner.
    EXPECT_EQ(owners, (std::vector<QWidget*> { View(), nullptr, nullptr }));

    // Removing the store asks nothing.
    EXPECT_TRUE(Run(32866));
    EXPECT_EQ(g_DatabaseLink.m_mode, -1);
    EXPECT_TRUE(Modified());
    // The text after the check is evaluated only when the check fails, so the first message is not
    // read from an empty list.
    EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
}

TEST_F(DesignCommandsTest, PrinterSettingsRenderTheLabelForTheNewModel)
{
    auto* barcode = static_cast<CBarcode*>(g_ElementList.CreateElement(QStringLiteral("CCode39")));
    ASSERT_NE(barcode, nullptr);
    auto* arc = static_cast<CArcText*>(g_ElementList.CreateElement(QStringLiteral("CArcText")));
    ASSERT_NE(arc, nullptr);
    // The drag is 300 wide and 200 high, and the longer side sets the square: 30 mm at 203 dpi is
    // 30 / 25.4 * 203 = 239.8, so 240 dots.
    arc->BeginCreate(nullptr, 100, 100);
    arc->TrackCreate(nullptr, 400, 300, false);
    arc->EndCreate(nullptr);
    ASSERT_EQ(arc->GetBitmap().Width(), 240) << "the 30 mm square at 203 dpi";
    const QSize barcodeAt203 = barcode->GetSymbolImage().size();
    // With no element selected the right pane shows the label settings, where the labels and
    // buttons used below are found.
    View()->ShowElementView(nullptr);
    EXPECT_EQ(Pane(1504), QStringLiteral("3 ips"));

    // The page answers Cancel: nothing changes.
    bool accept = false;
    // The model is set on the printer itself, speed and density in the settings passed by
    // reference. Cancel returns before either is touched.
    CPrinter::SetSettingsPageDialog([&](CPrinter& printer, QWidget* parent, QString&, tagPRINTERSETTINGS& settings) {
        EXPECT_EQ(parent, View());
        if (!accept)
            return false;
        printer.SetModel(&m_model300);
        settings.printSpeed = 0;
        settings.printDensity = 21;
        return true;
    });
    MessageRecorder messages;
    EXPECT_TRUE(Run(32925));
    EXPECT_FALSE(Modified());
    EXPECT_EQ(arc->GetBitmap().Width(), 240);

    // The settings pane's button runs it: OK renders for the 300 dpi model.
    accept = true;
    QTest::mouseClick(m_frame->GetRightPane()->findChild<QPushButton*>(QStringLiteral("1614")), Qt::LeftButton);
    EXPECT_TRUE(Modified());
    EXPECT_EQ(g_Printer.GetDpiX(), 300);
    // The same 30 mm at 300 dpi: 30 / 25.4 * 300 = 354.3, so 354 dots on both sides.
    EXPECT_EQ(arc->GetBitmap().Width(), 354);
    EXPECT_EQ(arc->GetBitmap().Height(), 354);
    // A fresh barcode rendered for the new model gives the expected size without fixed numbers.
    // The comparison with barcodeAt203 shows that the size did change.
    CCode39 reference;
    reference.RenderForPrinter(nullptr);
    EXPECT_EQ(barcode->GetSymbolImage().size(), reference.GetSymbolImage().size());
    EXPECT_NE(barcode->GetSymbolImage().size(), barcodeAt203);
    EXPECT_EQ(Pane(1504), QStringLiteral("4 ips"));
    EXPECT_EQ(Pane(1505), QStringLiteral("21"));
    EXPECT_TRUE(messages.Empty());

    // An OK that leaves the label's printer as it was is no change to the label.
    m_document.SetModifiedFlag(false);
    // The callback sets the same model, speed and density again, so the command has to compare
    // values and not just go by the OK.
    EXPECT_TRUE(Run(32925));
    EXPECT_FALSE(Modified());
}

TEST_F(DesignCommandsTest, StockChosenFromThePaneButtonShowsItsSize)
{
    AddStock(QStringLiteral("150 x 100"), 1500, 1000, 1);
    View()->ShowElementView(nullptr);
    // Taken before the stock changes, so the test can tell that the view was fitted again.
    const int zoomBefore = View()->GetZoom();
    SetModalDialogRunner([](QDialog& dialog) {
        auto* select = dynamic_cast<CPaperSelect*>(&dialog);
        EXPECT_NE(select, nullptr);
        if (!select)
            return int(IDCANCEL);
        // The command reads the choice from m_name after OK, so setting it does the work of a
        // click in the list.
        select->m_name = QStringLiteral("150 x 100");
        return int(IDOK);
    });
    QTest::mouseClick(m_frame->GetRightPane()->findChild<QPushButton*>(QStringLiteral("1613")), Qt::LeftButton);
    EXPECT_EQ(g_Paper.m_current.name, QStringLiteral("150 x 100"));
    EXPECT_EQ(Pane(1611), QStringLiteral("150 x 100"));
    EXPECT_EQ(Pane(1144), g_Paper.FormatWidth());
    EXPECT_EQ(Pane(1145), g_Paper.FormatHeight());
    EXPECT_EQ(View()->WindowExt().width() > 0, true);
    // 150 x 100 mm in a window of the same size needs a smaller zoom than 100 x 80 mm.
    EXPECT_LT(View()->GetZoom(), zoomBefore) << "the larger label is fitted again";
    EXPECT_TRUE(Modified());
}

TEST_F(DesignCommandsTest, WizardCommandsOpenTheirFirstPage)
{
    std::vector<std::string> pages;
    // Notes the kind of each dialog and cancels it, so no wizard goes past its first page.
    SetModalDialogRunner([&pages](QDialog& dialog) {
        if (dynamic_cast<CWizardPage1*>(&dialog))
            pages.push_back("new label");
        else if (dynamic_cast<CWizardPage12*>(&dialog))
            pages.push_back("printer");
        else
            pages.push_back("other");
        return int(IDCANCEL);
    });
    for (int command : { 32945, 32949 })
        EXPECT_TRUE(Run(command));
    // The pane's button posts its command: the wizard starts after the click.
    QTest::mouseClick(m_frame->GetRightPane()->findChild<QPushButton*>(QStringLiteral("1615")), Qt::LeftButton);
    // Still two: the click has only put the command in the event queue, and processEvents below
    // delivers it as the third.
    EXPECT_EQ(pages.size(), 2u);
    QCoreApplication::processEvents();
    EXPECT_EQ(pages, (std::vector<std::string> { "new label", "printer", "new label" }));
    EXPECT_FALSE(Modified()) << "cancelled";
}

TEST_F(DesignCommandsTest, PreferenceCommandsOpenTheSheetAtTheirPage)
{
    // Each command has its own page, except that 32864 opens the first one just as 32834 does.
    const struct {
        int command;
        int page;
    } cases[] = { { 32834, 0 }, { 32835, 1 }, { 32836, 2 }, { 32838, 3 }, { 32849, 4 }, { 32841, 5 }, { 32943, 6 },
        { 40012, 7 }, { 40011, 8 }, { 32864, 0 } };
    for (const auto& c : cases) {
        // Stays -1 if no preference sheet appears, which matches no page and fails the check.
        int shown = -1;
        QTimer::singleShot(0, [&shown] {
            if (auto* sheet = qobject_cast<CPreferenceSheet*>(QApplication::activeModalWidget())) {
                shown = sheet->CurrentPage();
                // The sheet has to be closed here, or Run would not return from its modal loop.
                sheet->reject();
            }
        });
        EXPECT_TRUE(Run(c.command));
        EXPECT_EQ(shown, c.page) << c.command;
    }
    EXPECT_FALSE(Modified());
}

TEST_F(DesignCommandsTest, RefusedLogOffClosesTheMainWindow)
{
    const QString admin = Profile::FilePath(QStringLiteral("Admin"));
    {
        // The scope closes the file, and so writes it out, before the user list loads it. One user
        // with access on is enough to turn the login on.
        QFile file(admin);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Users]\naccess=1\nUser0\\name=mira\nUser0\\password=\"$argon2id$v=19$none\"\n");
    }
    g_UserList.Load();
    ASSERT_TRUE(g_UserList.IsLoginOn());
    std::vector<bool> logOffFlags;
    bool admit = true;
    // Always names the first profile. The returned flag alone decides whether the log-on is
    // accepted.
    CUserList::SetLoginDialog([&](const CUserList& list, bool logOff, CUserList::LoginAnswer& answer) {
        logOffFlags.push_back(logOff);
        answer.match = list.GetProfiles().front().get();
        return admit;
    });
    ASSERT_TRUE(Enabled(32904));
    EXPECT_TRUE(Run(32904));
    EXPECT_TRUE(m_frame->isVisible()) << "a confirmed log-on keeps everything";

    // Cancelled while the label has changes: the save question comes first,
    // and cancelling it keeps the program running.
    admit = false;
    m_document.SetModifiedFlag(true);
    {
        MessageRecorder messages;
        messages.Answer(IDCANCEL);
        EXPECT_TRUE(Run(32904));
        // The single message is the question about saving. Cancel there stops the closing,
        // although the log-on was refused.
        EXPECT_EQ(messages.Messages().size(), 1u);
        EXPECT_TRUE(m_frame->isVisible());
    }
    // Without changes there is nothing to ask, so the refused log-on closes the window at once.
    m_document.SetModifiedFlag(false);
    EXPECT_TRUE(Run(32904));
    EXPECT_FALSE(m_frame->isVisible());
    EXPECT_EQ(logOffFlags, (std::vector<bool> { true, true, true }));

    // The file lies in the profile directory and not in m_dir, so it is removed and the list
    // loaded again. Otherwise the login would stay on for later tests.
    QFile::remove(admin);
    g_UserList.Load();
}

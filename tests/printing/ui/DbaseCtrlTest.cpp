#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/core/Quorvane.h"
#include "database/DatabaseLink.h"
#include "database/ElementStore.h"
#include "database/FilterList.h"
#include "database/ui/DbaseCtrl.h"
#include "database/ui/DbaseView.h"
#include "database/ui/RecordGrid.h"
#include "model/Helpers.h"
#include "platform/Clock.h"
#include "platform/Spooler.h"
#include "platform/StringTable.h"
#include "platform/ZipWriter.h"
#include "printing/ui/DataCtrl.h"
#include "printing/ui/PrintCtrl.h"
#include "printing/ui/PrintView.h"
#include "tests/common/SessionCollation.h"
#include "tests/common/SqliteProbe.h"
#include "tests/common/TextSource.h"
#include "tests/common/ToolExport.h"
#include "tests/database/RecordSource.h"
#include "tests/printing/ui/PrintPaneFixture.h"
#include "variables/Calculation.h"
#include "variables/DataTree.h"
#include "variables/DateTime.h"
#include "variables/IncNumber.h"
#include "variables/OptionList.h"
#include "variables/ScriptLocale.h"
#include "variables/VariableList.h"

// The record navigator driven offscreen inside the print pane, on the private
// CUPS queue, with its records in an SQLite file, on the test program's
// PostgreSQL server or in the label's element store.
namespace
{

const QStringList kTables = {
    QStringLiteral("CREATE TABLE \"parts\" (\"Article\" VARCHAR(20) PRIMARY KEY, \"Name\" VARCHAR(60), \"Note\" TEXT)"),
    QStringLiteral("CREATE TABLE \"one\" (\"Article\" VARCHAR(20) PRIMARY KEY, \"Name\" VARCHAR(60))"),
    QStringLiteral("INSERT INTO \"one\" VALUES ('A-1', 'Alone')"),
    QStringLiteral("CREATE TABLE \"none\" (\"Article\" VARCHAR(20) PRIMARY KEY, \"Name\" VARCHAR(60))"),
    QStringLiteral("CREATE TABLE \"three\" (\"Article\" VARCHAR(20) PRIMARY KEY, \"Name\" VARCHAR(60))"),
    QStringLiteral("INSERT INTO \"three\" VALUES ('1', 'Rowan'), ('2', 'Sorrel'), ('3', 'Tansy')"),
};
// Bound, so that the quotes reach the rows as they stand.
const QList<QPair<QString, QVariantList>> kPartRows = {
    { QStringLiteral("INSERT INTO \"parts\" VALUES (?, ?, 'n')"), { QStringLiteral("A-1"), QStringLiteral("Anchor") } },
    { QStringLiteral("INSERT INTO \"parts\" VALUES (?, ?, 'n')"), { QStringLiteral("B-2"), QStringLiteral("abacus") } },
    { QStringLiteral("INSERT INTO \"parts\" VALUES (?, ?, 'n')"), { QStringLiteral("C-3"), QStringLiteral("Abbey") } },
    { QStringLiteral("INSERT INTO \"parts\" VALUES (?, ?, 'n')"), { QStringLiteral("D-4"), QStringLiteral("O'Brien") } },
    { QStringLiteral("INSERT INTO \"parts\" VALUES (?, ?, 'n')"),
        { QStringLiteral("E-5"), QStringLiteral("x' OR '1'='1 tail") } },
    { QStringLiteral("INSERT INTO \"parts\" VALUES (?, ?, 'n')"), { QStringLiteral("F-6"), QStringLiteral("a\"b quote") } },
    { QStringLiteral("INSERT INTO \"parts\" VALUES (?, ?, 'n')"), { QStringLiteral("G-7"), QStringLiteral("Bolt") } },
};

class DbaseCtrlTest : public PrintPaneFixture
{
protected:
    void SetUp() override
    {
        PrintPaneFixture::SetUp();
        if (IsSkipped())
            return;
        g_FilterList2.RemoveAll();
        InstallDataEntryPanel();
        InstallRecordNavigator();
    }
    void TearDown() override
    {
        ReleasePane();
        SetOverwriteRecordDialog(nullptr);
        g_DatabaseLink.Close();
        g_DatabaseLink.m_keyField.clear();
        g_FilterList2.RemoveAll();
        PrintPaneFixture::TearDown();
    }
    // The label's link on a table of the source.
    void Link(RecordSource::Backend backend, const QString& table)
    {
        m_source = std::make_unique<RecordSource>(backend);
        ASSERT_TRUE(m_source->Create(QStringLiteral("navigator"), kTables, kPartRows));
        ASSERT_TRUE(m_source->Connect(g_DatabaseLink, true));
        g_DatabaseLink.m_mode = 0;
        ASSERT_TRUE(g_DatabaseLink.OpenTable(table));
    }
    CDbaseCtrl* Open()
    {
        m_nav = dynamic_cast<CDbaseCtrl*>(OpenPane(420, 800)->GetNavigator());
        return m_nav;
    }
    template <typename T>
    T* Control(int id) const
    {
        return m_nav->findChild<T*>(QString::number(id));
    }
    QPushButton* ButtonOf(int id) const { return Control<QPushButton>(id); }
    QString NumberText() const { return Control<QLineEdit>(1116)->text(); }
    QString CountText() const { return Control<QLabel>(1315)->text(); }
    QComboBox* SearchBox() const { return Control<QComboBox>(1312); }
    void ChooseField(const QString& name)
    {
        QComboBox* fields = Control<QComboBox>(1129);
        const int index = fields->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        fields->setCurrentIndex(index);
        emit fields->activated(index);
    }
    void ChooseFilter(const QString& name)
    {
        QComboBox* filters = Control<QComboBox>(1348);
        const int index = filters->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        filters->setCurrentIndex(index);
        emit filters->activated(index);
    }
    // Types into the search text as the operator does, then lets the timer fire.
    void Search(const QString& text)
    {
        QLineEdit* edit = SearchBox()->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTimer* timer = m_nav->findChild<QTimer*>(QStringLiteral("1312"));
        ASSERT_TRUE(timer->isActive());
        QMetaObject::invokeMethod(timer, "timeout");
    }
    // The values of a field over the records of the link, in their order.
    static QStringList Values(const QString& field)
    {
        QStringList values;
        if (!g_DatabaseLink.HasRecordset() || g_DatabaseLink.GetRecordCount() == 0)
            return values;
        const int at = g_DatabaseLink.GetPosition();
        g_DatabaseLink.MoveFirst();
        do
            values << g_DatabaseLink.GetFieldText(field);
        while (g_DatabaseLink.MoveNext());
        g_DatabaseLink.MoveTo(at);
        return values;
    }

    std::unique_ptr<RecordSource> m_source;
    CDbaseCtrl* m_nav = nullptr;
};

TEST_F(DbaseCtrlTest, ControlsOfTheTemplateWithTheirCaptionsTipsAndIcons)
{
    Link(RecordSource::kSqlite, QStringLiteral("parts"));
    AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    MessageRecorder messages;
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(m_nav->objectName(), QStringLiteral("panel227"));
    for (int id : { 32830, 32831, 32832, 32833, 32875 })
        EXPECT_FALSE(ButtonOf(id)->icon().isNull()) << id;
    EXPECT_EQ(ButtonOf(32830)->toolTip(), QStringLiteral("Go to the first record"));
    EXPECT_EQ(ButtonOf(32875)->text(), LoadResString(63415));
    EXPECT_EQ(ButtonOf(32773)->text(), LoadResString(63317));
    EXPECT_TRUE(ButtonOf(32954)->isHidden());
    // The source is not the element store: its records are only read.
    EXPECT_FALSE(ButtonOf(32879)->isEnabled());
    EXPECT_FALSE(ButtonOf(32880)->isEnabled());
    const QString balloon = Control<QLabel>(1226)->toolTip();
    EXPECT_TRUE(balloon.contains(LoadResString(63464).toHtmlEscaped()));
    EXPECT_TRUE(balloon.contains(QStringLiteral("width=\"400\""))) << "a long text wraps at 400 pixels";
    EXPECT_EQ(BalloonTipHtml(QStringLiteral("T"), QStringLiteral("short"), m_nav->font(), 400).indexOf(QStringLiteral("width")), -1);
    // The key field is the search field; the first record is shown.
    EXPECT_EQ(m_nav->GetSearchField(), QStringLiteral("Article"));
    EXPECT_EQ(SearchBox()->currentText(), QStringLiteral("A-1"));
    EXPECT_EQ(CountText(), QStringLiteral("7"));
    EXPECT_EQ(NumberText(), QStringLiteral("1"));
    EXPECT_EQ(m_nav->findChild<QTimer*>(QStringLiteral("1312"))->interval(), 750);
    EXPECT_TRUE(messages.Empty());
    // The pane's first focus goes to the search text.
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view));
    m_view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view));
    QMetaObject::invokeMethod(m_view->FocusTimer(), "timeout");
    EXPECT_TRUE(SearchBox()->hasFocus() || SearchBox()->lineEdit()->hasFocus());
    // Esc leaves the pane when no print is running.
    QTest::keyClick(Control<QLineEdit>(1116), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_commands, std::vector<int> { 32809 });
}

TEST_F(DbaseCtrlTest, ButtonsFollowTheRecordCount)
{
    const struct {
        const char* table;
        const char* count;
        const char* number;
        bool moves;
        bool printAll;
    } cases[] = {
        { "parts", "7", "1", true, true },
        { "one", "1", "1", false, true },
        { "none", "0", "0", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        Link(RecordSource::kSqlite, QLatin1String(c.table));
        if (g_ElementList.GetCount() == 0)
            AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
        MessageRecorder messages;
        ASSERT_NE(Open(), nullptr);
        for (int id : { 32830, 32831, 32832, 32833 })
            EXPECT_EQ(ButtonOf(id)->isEnabled(), c.moves) << id;
        EXPECT_EQ(Control<QLineEdit>(1116)->isEnabled(), c.moves);
        EXPECT_EQ(ButtonOf(32875)->isEnabled(), c.printAll);
        EXPECT_EQ(CountText(), QLatin1String(c.count));
        EXPECT_EQ(NumberText(), QLatin1String(c.number));
        for (const MessageRequest& m : messages.Messages())
            ADD_FAILURE() << m.stringId << ": " << m.text.toStdString();
        delete m_view;
        m_view = nullptr;
        g_DatabaseLink.Close();
    }
}

TEST_F(DbaseCtrlTest, MovesShowTheRecordAndNumbersOutsideTheRangeAreRefused)
{
    Link(RecordSource::kSqlite, QStringLiteral("parts"));
    CText* item = AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    MessageRecorder messages;
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(item->GetBareValue(), QStringLiteral("Anchor"));
    const struct {
        int button;
        const char* number;
        const char* name;
    } moves[] = {
        { 32832, "2", "abacus" },
        { 32833, "7", "Bolt" },
        { 32832, "7", "Bolt" }, // past the last: nothing moves
        { 32831, "6", "a\"b quote" },
        { 32830, "1", "Anchor" },
        { 32831, "1", "Anchor" },
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.button);
        ButtonOf(m.button)->click();
        EXPECT_EQ(NumberText(), QLatin1String(m.number));
        EXPECT_EQ(item->GetBareValue(), QString::fromUtf8(m.name));
        EXPECT_EQ(m_view->GetDataPanel()->findChild<QLineEdit*>(QStringLiteral("2000"))->text(),
            QString::fromUtf8(m.name));
    }

    QLineEdit* number = Control<QLineEdit>(1116);
    const struct {
        const char* typed;
        bool refused;
        const char* shown;
        const char* name;
    } numbers[] = {
        { "3", false, "3", "Abbey" },
        { "0", true, "3", "Abbey" },
        { "8", true, "3", "Abbey" },
        { "x", true, "3", "Abbey" },
        { "7", false, "7", "Bolt" },
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.typed);
        messages.Clear();
        number->selectAll();
        QTest::keyClicks(number, QLatin1String(n.typed));
        EXPECT_EQ(messages.Ids(), n.refused ? std::vector<int> { 63108 } : std::vector<int> {});
        EXPECT_EQ(number->text(), QLatin1String(n.shown));
        EXPECT_EQ(item->GetBareValue(), QString::fromUtf8(n.name));
    }
}

// An Excel workbook of one sheet "Items" whose column Name holds the texts.
QString WriteWorkbook(const QTemporaryDir& dir, const QStringList& names)
{
    QString rows = QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Name</t></is></c></row>");
    for (int i = 0; i < names.size(); ++i)
        rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"inlineStr\"><is><t>%2</t></is></c></row>")
                    .arg(i + 2)
                    .arg(names[i]);
    return WriteItemsSheet(dir,
        QStringLiteral("<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                       "<sheetData>%1</sheetData></worksheet>")
            .arg(rows));
}

TEST_F(DbaseCtrlTest, AMoveToARecordWithFullTextFieldsWarnsOfTheExcelDriver)
{
    const QString path = WriteWorkbook(m_dir, { QStringLiteral("short"), QString(255, QLatin1Char('L')), QStringLiteral("again") });
    ASSERT_FALSE(path.isEmpty());
    MessageRecorder messages;
    g_DatabaseLink.SetKind(kSourceKindExcel);
    ASSERT_TRUE(g_DatabaseLink.Connect(path, true));
    ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("Items$")));
    g_DatabaseLink.m_mode = 0;
    AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    std::vector<int> flags;
    SetTextDriverWarningDialog([&flags](const QString&, const QString&, int flag) {
        flags.push_back(flag);
        return IDOK;
    });
    ASSERT_NE(Open(), nullptr);
    ButtonOf(32832)->click();
    EXPECT_EQ(flags, std::vector<int> { 0 });
    ButtonOf(32832)->click();
    EXPECT_EQ(flags, std::vector<int> { 0 }) << "a record of short texts clears the warning";
    SetTextDriverWarningDialog(nullptr);
    g_DatabaseLink.m_textDriverWarning = false;
    g_DatabaseLink.m_textDriverWarningText.clear();
    EXPECT_TRUE(messages.Empty());
}

TEST_F(DbaseCtrlTest, LongTextCannotBeTheSearchFieldAndAnotherFieldSortsTheRecords)
{
    Link(RecordSource::kSqlite, QStringLiteral("parts"));
    AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    MessageRecorder messages;
    ASSERT_NE(Open(), nullptr);
    ChooseField(QStringLiteral("Note"));
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63368 });
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("Note")));
    EXPECT_EQ(m_nav->GetSearchField(), QStringLiteral("Article"));
    EXPECT_EQ(Control<QComboBox>(1129)->currentText(), QStringLiteral("Article"));
    messages.Clear();
    ChooseField(QStringLiteral("Name"));
    EXPECT_TRUE(messages.Empty());
    EXPECT_EQ(m_nav->GetSearchField(), QStringLiteral("Name"));
    // Sorted by the text ignoring case: the quote comes before the letters.
    EXPECT_EQ(Values(QStringLiteral("Name")).mid(0, 3),
        (QStringList { QStringLiteral("a\"b quote"), QStringLiteral("abacus"), QStringLiteral("Abbey") }));
    EXPECT_EQ(SearchBox()->currentText(), QStringLiteral("a\"b quote"));
    EXPECT_EQ(NumberText(), QStringLiteral("6")) << "its place in the source, whatever the order";
}

class DbaseCtrlSearch : public DbaseCtrlTest, public ::testing::WithParamInterface<RecordSource::Backend>
{
};

TEST_P(DbaseCtrlSearch, OneSearchAfterTheLastKeystrokeFindsTheTypedBeginningOnly)
{
    QV_BACKEND_OR_SKIP(GetParam());
    Link(GetParam(), QStringLiteral("parts"));
    CText* item = AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    MessageRecorder messages;
    ASSERT_NE(Open(), nullptr);
    ChooseField(QStringLiteral("Name"));

    // Two quick letters: the timer restarts and nothing is searched yet.
    QLineEdit* edit = SearchBox()->lineEdit();
    QTimer* timer = m_nav->findChild<QTimer*>(QStringLiteral("1312"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_TRUE(timer->isActive());
    QTest::keyClick(edit, Qt::Key_B);
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(m_nav->IsSearchTimerRunning());
    EXPECT_EQ(timer->interval(), 750);
    EXPECT_EQ(CountText(), QStringLiteral("7"));
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(g_DatabaseLink.GetQueryText(false).endsWith(QStringLiteral("WHERE [Name] Like 'ab%'")))
        << g_DatabaseLink.GetQueryText(false).toStdString();
    EXPECT_EQ(Values(QStringLiteral("Name")), (QStringList { QStringLiteral("abacus"), QStringLiteral("Abbey") }))
        << "letters of either case match";
    EXPECT_EQ(CountText(), QStringLiteral("2"));
    EXPECT_EQ(item->GetBareValue(), QStringLiteral("abacus"));
    EXPECT_TRUE(messages.Empty());

    const struct {
        const char* typed;
        QStringList names;
    } cases[] = {
        { "AB", { QStringLiteral("abacus"), QStringLiteral("Abbey") } },
        { "O'Br", { QStringLiteral("O'Brien") } },
        { "x' OR '1'='1", { QStringLiteral("x' OR '1'='1 tail") } },
        { "a\"b", { QStringLiteral("a\"b quote") } },
        { "", { QStringLiteral("abacus"), QStringLiteral("Abbey"), QStringLiteral("Anchor"), QStringLiteral("a\"b quote"),
                   QStringLiteral("Bolt"), QStringLiteral("O'Brien"), QStringLiteral("x' OR '1'='1 tail") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        if (*c.typed) {
            Search(QString::fromUtf8(c.typed));
        } else {
            // Emptied: the search for nothing shows every record.
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QMetaObject::invokeMethod(timer, "timeout");
        }
        QStringList names = Values(QStringLiteral("Name"));
        QStringList expected = c.names;
        names.sort(Qt::CaseInsensitive);
        expected.sort(Qt::CaseInsensitive);
        EXPECT_EQ(names, expected);
        EXPECT_TRUE(messages.Empty());
    }

    // No match: the operator is told and every record is shown again.
    Search(QStringLiteral("zz"));
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63052 });
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("zz")));
    EXPECT_EQ(CountText(), QStringLiteral("7"));

    // Leaving the search text searches at once.
    messages.Clear();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("bo"));
    ASSERT_TRUE(timer->isActive());
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(Values(QStringLiteral("Name")), QStringList { QStringLiteral("Bolt") });
    EXPECT_EQ(item->GetBareValue(), QStringLiteral("Bolt"));
    EXPECT_TRUE(messages.Empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, DbaseCtrlSearch, ::testing::Values(RecordSource::kSqlite, RecordSource::kPostgres),
    BackendName);

TEST_F(DbaseCtrlTest, RecordListHoldsAWindowAroundTheCurrentRecord)
{
    QStringList statements = kTables;
    statements << QStringLiteral("CREATE TABLE \"many\" (\"Code\" INTEGER PRIMARY KEY, \"Name\" VARCHAR(20))");
    for (int i = 1; i <= 60; ++i)
        statements << QStringLiteral("INSERT INTO \"many\" VALUES (%1, 'N%2')").arg(i).arg(i, 2, 10, QLatin1Char('0'));
    m_source = std::make_unique<RecordSource>(RecordSource::kSqlite);
    ASSERT_TRUE(m_source->Create(QStringLiteral("many"), statements, kPartRows));
    ASSERT_TRUE(m_source->Connect(g_DatabaseLink, true));
    g_DatabaseLink.m_mode = 0;
    ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("many")));
    CText* item = AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    MessageRecorder messages;
    ASSERT_NE(Open(), nullptr);
    ChooseField(QStringLiteral("Name"));
    QComboBox* box = SearchBox();
    box->showPopup();
    box->hidePopup();
    ASSERT_EQ(box->count(), 52) << "51 records and the note that the list was cut";
    EXPECT_EQ(box->itemText(3), QStringLiteral("N04"));
    emit box->activated(3);
    EXPECT_EQ(NumberText(), QStringLiteral("4"));
    EXPECT_EQ(item->GetBareValue(), QStringLiteral("N04"));
    // From the fiftieth entry on nothing moves.
    for (int index : { 50, 51 }) {
        box->setCurrentIndex(index);
        emit box->activated(index);
        EXPECT_EQ(box->currentIndex(), -1);
        EXPECT_EQ(NumberText(), QStringLiteral("4"));
        EXPECT_EQ(box->currentText(), QStringLiteral("N04"));
    }
    EXPECT_TRUE(messages.Empty());
}

TEST_F(DbaseCtrlTest, FiltersOfTheWorkingListAndTheNoFilterEntry)
{
    Link(RecordSource::kSqlite, QStringLiteral("parts"));
    AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    tagRECORDFILTER big;
    big.condition = QStringLiteral("[Article] In ('B-2', 'C-3')");
    big.quantities.insert(QStringLiteral("B-2"), 4);
    g_FilterList2.SetAt(QStringLiteral("Big"), big);
    tagRECORDFILTER empty;
    empty.condition = QStringLiteral("[Article] = 'none'");
    g_FilterList2.SetAt(QStringLiteral("Empty"), empty);
    MessageRecorder messages;
    ASSERT_NE(Open(), nullptr);
    QComboBox* filters = Control<QComboBox>(1348);
    ASSERT_TRUE(filters->isEnabled());
    EXPECT_EQ(filters->itemText(0), LoadResString(63321));
    EXPECT_EQ(filters->currentIndex(), -1);

    ChooseFilter(QStringLiteral("Big"));
    EXPECT_EQ(CountText(), QStringLiteral("2"));
    EXPECT_EQ(ButtonOf(32773)->text(), LoadResString(63318));
    EXPECT_EQ(m_view->GetPrintCtrl()->GetQuantityText(), QStringLiteral("4")) << "the record's copies";
    EXPECT_TRUE(messages.Empty());

    ChooseFilter(QStringLiteral("Empty"));
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63170 });
    EXPECT_EQ(filters->currentIndex(), -1);
    EXPECT_EQ(ButtonOf(32773)->text(), LoadResString(63317));
    EXPECT_EQ(CountText(), QStringLiteral("7"));

    messages.Clear();
    ChooseFilter(QStringLiteral("Big"));
    ChooseFilter(LoadResString(63321));
    EXPECT_EQ(m_view->GetPrintCtrl()->GetQuantityText(), QStringLiteral("1"));
    EXPECT_EQ(filters->currentIndex(), -1);
    EXPECT_EQ(ButtonOf(32773)->text(), LoadResString(63317));
    EXPECT_EQ(CountText(), QStringLiteral("7"));
    EXPECT_TRUE(g_DatabaseLink.m_activeFilter.isEmpty());

    // A search drops the filter; a search without a match keeps it.
    ChooseFilter(QStringLiteral("Big"));
    Search(QStringLiteral("zz"));
    EXPECT_EQ(CountText(), QStringLiteral("2")) << "the filter's records again";
    EXPECT_EQ(filters->currentText(), QStringLiteral("Big"));
    Search(QStringLiteral("A-"));
    EXPECT_EQ(CountText(), QStringLiteral("1"));
    EXPECT_EQ(filters->currentIndex(), -1);
    EXPECT_EQ(ButtonOf(32773)->text(), LoadResString(63317));
    EXPECT_TRUE(g_DatabaseLink.m_activeFilter.isEmpty());
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63052 });
}

TEST_F(DbaseCtrlTest, PrintListDialogCancelledKeepsTheChosenFilter)
{
    Link(RecordSource::kSqlite, QStringLiteral("parts"));
    AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    tagRECORDFILTER big;
    big.condition = QStringLiteral("[Article] In ('B-2', 'C-3')");
    g_FilterList2.SetAt(QStringLiteral("Big"), big);
    MessageRecorder messages;
    ASSERT_NE(Open(), nullptr);
    ChooseFilter(QStringLiteral("Big"));
    bool shown = false;
    QTimer::singleShot(0, [&shown] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        shown = true;
        QMetaObject::invokeMethod(dialog, "reject");
    });
    ButtonOf(32773)->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(Control<QComboBox>(1348)->currentText(), QStringLiteral("Big"));
    EXPECT_EQ(ButtonOf(32773)->text(), LoadResString(63318));
    EXPECT_EQ(CountText(), QStringLiteral("2"));
    EXPECT_EQ(NumberText(), QStringLiteral("2")) << "B-2 is the source's second record";
}

TEST_F(DbaseCtrlTest, PrintAllSendsOneLabelPerRecordInOneJob)
{
    Link(RecordSource::kSqlite, QStringLiteral("three"));
    AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    MessageRecorder messages;
    ASSERT_NE(Open(), nullptr);
    // Declined, nothing prints.
    messages.Answer(IDNO);
    ButtonOf(32875)->click();
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63109 });
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("3")));
    messages.Clear();
    messages.Answer(IDYES);
    ButtonOf(32875)->click();
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63109 });
    ASSERT_FALSE(Received(1).empty());
    const std::vector<QByteArray> received = Received(2, 3000);
    ASSERT_EQ(received.size(), 1u) << "one job";
    const QByteArray& job = received[0];
    qsizetype at = 0;
    for (const char* name : { "Rowan", "Sorrel", "Tansy" }) {
        const qsizetype found = job.indexOf(name, at);
        EXPECT_GT(found, at) << name;
        at = std::max(at, found);
    }
    EXPECT_EQ(job.count("^PQ1"), 3) << job.toStdString();
    EXPECT_EQ(job.count("^JUS"), 1) << "one set-up block";
    EXPECT_FALSE(g_Printer.m_batch);
    EXPECT_FALSE(g_Printer.IsJobOpen());
    EXPECT_EQ(m_view->GetBusyCount(), 0);
    EXPECT_EQ(NumberText(), QStringLiteral("3"));
    EXPECT_EQ(SearchBox()->currentText(), QStringLiteral("3"));
}

// The navigator on a queue whose printer does not answer: a print run waits
// for it until the delivery time is up, and timers fire meanwhile.
class DbaseCtrlStalledTest : public DbaseCtrlTest
{
protected:
    void TearDown() override
    {
        Spooler::SetDeliveryTimeout(20000);
        DbaseCtrlTest::TearDown();
    }
    QStringList ExtraQueues() const override { return { QStringLiteral("Stalled") }; }
};

// A search that comes due while a print run waits for the printer would move
// the record the run prints: it waits, and is made once the run is over.
TEST_F(DbaseCtrlStalledTest, ASearchDueDuringAPrintRunIsMadeAfterIt)
{
    Link(RecordSource::kSqlite, QStringLiteral("parts"));
    AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    MessageRecorder messages;
    ASSERT_NE(Open(), nullptr);
    g_Printer.ClosePrinter();
    ASSERT_TRUE(g_Printer.SetPrinterName(QStringLiteral("Stalled")));
    ASSERT_TRUE(g_Printer.OpenPrinter());
    Spooler::SetDeliveryTimeout(1000);

    QLineEdit* edit = SearchBox()->lineEdit();
    struct {
        int busy = 0;
        bool waiting = false;
        QString article;
    } due;
    // Typed while the run waits (a search typed before a print is made
    // before it), due as soon as the run lets timers fire again.
    bool typed = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!typed) {
            if (m_view->GetBusyCount() == 0)
                return;
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("C"));
            typed = m_nav->IsSearchTimerRunning();
            m_nav->SearchTimer()->setInterval(1);
            return;
        }
        if (m_nav->SearchTimer()->isActive())
            return;
        probe.stop();
        due = { m_view->GetBusyCount(), m_nav->IsSearchWaiting(),
            g_DatabaseLink.GetFieldText(QStringLiteral("Article")) };
    });
    probe.start(10);
    Print("1");
    ASSERT_TRUE(typed);
    ASSERT_GT(due.busy, 0) << "the search came due during the run";
    EXPECT_TRUE(due.waiting);
    EXPECT_EQ(due.article, QStringLiteral("A-1"));
    EXPECT_EQ(messages.Ids(), std::vector<int> { 65300 }) << "the printer never took the label";

    QCoreApplication::processEvents();
    EXPECT_FALSE(m_nav->IsSearchWaiting());
    EXPECT_FALSE(m_nav->IsSearchTimerRunning());
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Article")), QStringLiteral("C-3"));
    EXPECT_EQ(CountText(), QStringLiteral("1"));
}

// A label whose keyboard texts Name and Note are kept in its element store.
class DbaseCtrlStoreTest : public DbaseCtrlTest
{
protected:
    void SetUp() override
    {
        DbaseCtrlTest::SetUp();
        if (IsSkipped())
            return;
        m_name = AddText(100, kSourceKeyboard, QStringLiteral("Name"));
        m_note = AddText(200, kSourceKeyboard, QStringLiteral("Note"));
        // Empty design values: a new record starts with empty lines.
        m_name->m_designText.clear();
        m_note->m_designText.clear();
        ASSERT_TRUE(g_DataTree.Rebuild());
        ASSERT_TRUE(m_doc.DoSave(m_dir.filePath(QStringLiteral("Store.labz"))));
        m_store = m_dir.filePath(QStringLiteral("Store.mdb"));
        ASSERT_TRUE(g_DatabaseLink.OpenElementStore(m_doc, QString()));
        g_DatabaseLink.CloseRecordset();
    }
    QStringList Rows()
    {
        SqliteProbe probe(m_store);
        return probe.Rows(QStringLiteral("SELECT \"Name\", \"Note\" FROM \"Store\" ORDER BY rowid"));
    }
    void Insert(const QString& name, const QString& note)
    {
        SqliteProbe probe(m_store);
        probe.Exec(QStringLiteral("INSERT INTO \"Store\" (\"Name\", \"Note\") VALUES ('%1', '%2')").arg(name, note));
    }
    void Type(CText* text, const QString& value)
    {
        const int line = text == m_name ? 0 : 1;
        QLineEdit* edit = m_view->GetDataPanel()->findChild<QLineEdit*>(QString::number(2000 + line));
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        if (value.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, value);
    }

    CText* m_name = nullptr;
    CText* m_note = nullptr;
    QString m_store;
};

TEST_F(DbaseCtrlStoreTest, EmptyStoreStartsANewRecordAndTheQuestionDecidesLaterSaves)
{
    MessageRecorder messages;
    int answer = 2;
    std::vector<bool> asked;
    SetOverwriteRecordDialog([&](bool allowNew) {
        asked.push_back(allowNew);
        return answer;
    });
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(m_nav->IsNewRecordPending());
    EXPECT_EQ(NumberText(), QStringLiteral("1"));
    EXPECT_EQ(CountText(), QStringLiteral("0"));
    EXPECT_TRUE(ButtonOf(32879)->isEnabled());
    EXPECT_FALSE(ButtonOf(32880)->isEnabled());
    EXPECT_FALSE(ButtonOf(32875)->isEnabled());

    Type(m_name, QStringLiteral("Kiwi"));
    ButtonOf(32879)->click();
    EXPECT_TRUE(asked.empty()) << "a pending new record is added without a question";
    EXPECT_EQ(Rows(), QStringList { QStringLiteral("Kiwi|") });
    EXPECT_FALSE(m_nav->IsNewRecordPending());
    EXPECT_EQ(CountText(), QStringLiteral("1"));
    EXPECT_EQ(NumberText(), QStringLiteral("1"));

    // Dismissed, then answered not to save: nothing is written.
    Type(m_name, QStringLiteral("Lime"));
    for (int refusal : { 2, 7 }) {
        answer = refusal;
        ButtonOf(32879)->click();
        EXPECT_EQ(Rows(), QStringList { QStringLiteral("Kiwi|") }) << refusal;
    }
    EXPECT_EQ(asked, (std::vector<bool> { true, true }));
    answer = 6;
    ButtonOf(32879)->click();
    EXPECT_EQ(Rows(), QStringList { QStringLiteral("Lime|") });
    answer = 8;
    Type(m_name, QStringLiteral("Plum"));
    ButtonOf(32879)->click();
    EXPECT_EQ(Rows(), (QStringList { QStringLiteral("Lime|"), QStringLiteral("Plum|") }));
    EXPECT_EQ(NumberText(), QStringLiteral("2"));
    EXPECT_EQ(CountText(), QStringLiteral("2"));

    // New record: the lines start again from the design values, number 3.
    ButtonOf(32881)->click();
    EXPECT_TRUE(m_nav->IsNewRecordPending());
    EXPECT_EQ(NumberText(), QStringLiteral("3"));
    EXPECT_TRUE(m_name->GetBareValue().isEmpty());
    EXPECT_TRUE(SearchBox()->currentText().isEmpty());
    EXPECT_FALSE(ButtonOf(32880)->isEnabled());
    Type(m_name, QStringLiteral("Fig"));
    Type(m_note, QStringLiteral("dried"));
    asked.clear();
    ButtonOf(32879)->click();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Rows(), (QStringList { QStringLiteral("Lime|"), QStringLiteral("Plum|"), QStringLiteral("Fig|dried") }));
    EXPECT_TRUE(messages.Empty());
}

TEST_F(DbaseCtrlStoreTest, DeleteAsksAndShowsTheNeighbour)
{
    Insert(QStringLiteral("Apple"), QStringLiteral("a"));
    Insert(QStringLiteral("Banana"), QStringLiteral("b"));
    Insert(QStringLiteral("Cherry"), QStringLiteral("c"));
    MessageRecorder messages;
    ASSERT_NE(Open(), nullptr);
    EXPECT_FALSE(m_nav->IsNewRecordPending());
    ButtonOf(32832)->click();
    EXPECT_EQ(m_name->GetBareValue(), QStringLiteral("Banana"));
    messages.Answer(IDNO);
    ButtonOf(32880)->click();
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63060 });
    EXPECT_EQ(Rows().size(), 3);
    messages.Answer(IDYES);
    ButtonOf(32880)->click();
    EXPECT_EQ(Rows(), (QStringList { QStringLiteral("Apple|a"), QStringLiteral("Cherry|c") }));
    EXPECT_EQ(m_name->GetBareValue(), QStringLiteral("Cherry"));
    EXPECT_EQ(CountText(), QStringLiteral("2"));
    EXPECT_EQ(NumberText(), QStringLiteral("2"));
    // The last two: the store is empty and waits for a new record.
    for (int i = 0; i < 2; ++i) {
        messages.Answer(IDYES);
        ButtonOf(32880)->click();
    }
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(m_nav->IsNewRecordPending());
    EXPECT_EQ(NumberText(), QStringLiteral("1"));
    EXPECT_FALSE(ButtonOf(32880)->isEnabled());
    EXPECT_EQ(messages.Ids(), (std::vector<int> { 63060, 63060, 63060, 63060 }));
}

TEST_F(DbaseCtrlStoreTest, SaveByKeyOverwritesOnlyTheRecordOfItsKey)
{
    Insert(QStringLiteral("Apple"), QStringLiteral("red"));
    Insert(QStringLiteral("Banana"), QStringLiteral("yellow"));
    g_DatabaseLink.m_keyField = QStringLiteral("Name");
    MessageRecorder messages;
    int answer = 6;
    std::vector<bool> asked;
    SetOverwriteRecordDialog([&](bool allowNew) {
        asked.push_back(allowNew);
        return answer;
    });
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(m_nav->GetSearchField(), QStringLiteral("Name"));

    // A key not in the store is added without a question.
    Type(m_name, QStringLiteral("Cherry"));
    Type(m_note, QStringLiteral("dark"));
    ButtonOf(32879)->click();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Rows(), (QStringList { QStringLiteral("Apple|red"), QStringLiteral("Banana|yellow"), QStringLiteral("Cherry|dark") }));

    // A key among the records shown: the question, without the new-record choice.
    Search(QStringLiteral("B"));
    ASSERT_EQ(CountText(), QStringLiteral("1"));
    Type(m_name, QStringLiteral("Banana"));
    Type(m_note, QStringLiteral("ripe"));
    answer = 2;
    ButtonOf(32879)->click();
    EXPECT_EQ(asked, std::vector<bool> { false });
    EXPECT_EQ(Rows()[1], QStringLiteral("Banana|yellow")) << "dismissed: nothing saved";
    answer = 6;
    ButtonOf(32879)->click();
    EXPECT_EQ(Rows()[1], QStringLiteral("Banana|ripe"));

    // The key's record is not among those shown: nothing is overwritten.
    Type(m_name, QStringLiteral("Apple"));
    Type(m_note, QStringLiteral("green"));
    messages.Clear();
    ButtonOf(32879)->click();
    EXPECT_EQ(messages.Ids(), std::vector<int> { 64425 });
    EXPECT_EQ(Rows(), (QStringList { QStringLiteral("Apple|red"), QStringLiteral("Banana|ripe"), QStringLiteral("Cherry|dark") }));
    EXPECT_FALSE(m_nav->IsNewRecordPending());
    EXPECT_EQ(CountText(), QStringLiteral("1"));

    // An empty key is refused by the data-entry panel.
    messages.Clear();
    Type(m_name, QString());
    ButtonOf(32879)->click();
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63059 });
    EXPECT_EQ(Rows().size(), 3);
}

class DbaseCtrlNumbers : public DbaseCtrlTest, public ::testing::WithParamInterface<RecordSource::Backend>
{
};

// A record's number is its place in the source, the order its rows were
// written in, whatever the records are sorted by, and under a filter and a
// search too: shown after every move, typed to go there, and on the rows of
// the database view.
TEST_P(DbaseCtrlNumbers, ARecordsNumberIsItsPlaceInTheSourceWhateverTheOrderOrFilter)
{
    QV_BACKEND_OR_SKIP(GetParam());
    Link(GetParam(), QStringLiteral("parts"));
    CText* item = AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    tagRECORDFILTER big;
    big.condition = QStringLiteral("[Article] In ('B-2', 'C-3')");
    g_FilterList2.SetAt(QStringLiteral("Big"), big);
    MessageRecorder messages;
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(NumberText(), QStringLiteral("1"));
    ChooseField(QStringLiteral("Name"));
    const struct {
        int button;
        const char* number;
        const char* name;
    } moves[] = {
        { 0, "6", "a\"b quote" },
        { 32832, "2", "abacus" },
        { 32832, "3", "Abbey" },
        { 32833, "5", "x' OR '1'='1 tail" },
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.number);
        if (m.button)
            ButtonOf(m.button)->click();
        EXPECT_EQ(NumberText(), QLatin1String(m.number));
        EXPECT_EQ(item->GetBareValue(), QString::fromUtf8(m.name));
    }
    {
        // The database view numbers the rows so, in the same order.
        CDbaseView view(m_nav);
        CRecordGridModel* grid = view.Grid()->Model();
        QStringList rows;
        for (int row = 0; row < grid->rowCount(); ++row)
            rows << grid->headerData(row, Qt::Vertical, Qt::DisplayRole).toString();
        EXPECT_EQ(rows.join(QLatin1Char(' ')), QStringLiteral("6 2 3 1 7 4 5"));
    }

    QLineEdit* number = Control<QLineEdit>(1116);
    const auto type = [&](const char* typed, const char* shown, const char* name, bool refused) {
        SCOPED_TRACE(typed);
        messages.Clear();
        number->selectAll();
        QTest::keyClicks(number, QLatin1String(typed));
        EXPECT_EQ(messages.Ids(), refused ? std::vector<int> { 63108 } : std::vector<int> {});
        EXPECT_EQ(number->text(), QLatin1String(shown));
        EXPECT_EQ(item->GetBareValue(), QString::fromUtf8(name));
    };
    type("4", "4", "O'Brien", false);
    type("8", "4", "O'Brien", true);
    // The filter shows records 2 and 3 only, under their own numbers.
    ChooseFilter(QStringLiteral("Big"));
    EXPECT_EQ(CountText(), QStringLiteral("2"));
    EXPECT_EQ(NumberText(), QStringLiteral("2"));
    type("3", "3", "Abbey", false);
    type("1", "3", "Abbey", true);
    // A search shows the records it finds under their own numbers too.
    ASSERT_NO_FATAL_FAILURE(Search(QStringLiteral("Bo")));
    EXPECT_EQ(NumberText(), QStringLiteral("7"));
    EXPECT_EQ(item->GetBareValue(), QStringLiteral("Bolt"));
}

INSTANTIATE_TEST_SUITE_P(
    Backends, DbaseCtrlNumbers, ::testing::Values(RecordSource::kSqlite, RecordSource::kPostgres), BackendName);

// The numbers of a run's messages are the navigator's: over a print list,
// sorted by name, Print All Records names the records it refused, and each
// number typed into the navigator brings up that record.
TEST_F(DbaseCtrlTest, ARecordNumberFromARunsMessageBringsUpThatRecord)
{
    m_source = std::make_unique<RecordSource>(RecordSource::kSqlite);
    ASSERT_TRUE(m_source->Create(QStringLiteral("stock"),
        { QStringLiteral("CREATE TABLE \"stock\" (\"Article\" VARCHAR(20) PRIMARY KEY, \"Name\" VARCHAR(60), "
                         "\"Weight\" VARCHAR(20))"),
            QStringLiteral("INSERT INTO \"stock\" VALUES ('A-1', 'Rope', '2'), ('B-2', 'Chain', 'abc'), "
                           "('C-3', 'Anchor', '3'), ('D-4', 'Bolt', 'x'), ('E-5', 'Wire', '4')") }));
    ASSERT_TRUE(m_source->Connect(g_DatabaseLink, true));
    g_DatabaseLink.m_mode = 0;
    ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("stock")));
    CText* item = AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    CText* weight = AddText(200, kSourceDatabase, QStringLiteral("Weight"), QStringLiteral("Weight"));
    weight->SetNoPrint(true);
    AddTwice(QStringLiteral("Twice"), QStringLiteral("Weight"));
    AddText(300, kSourceCalculation, QStringLiteral("Total"), QStringLiteral("Twice"));
    tagRECORDFILTER list;
    list.condition = QStringLiteral("[Article] In ('B-2', 'D-4', 'E-5')");
    g_FilterList2.SetAt(QStringLiteral("List"), list);
    MessageRecorder messages;
    ASSERT_NE(Open(), nullptr);
    ChooseFilter(QStringLiteral("List"));
    ChooseField(QStringLiteral("Name"));
    ASSERT_TRUE(messages.Empty());

    // Bolt, Chain and Wire: Bolt asks, Chain is refused alike without asking.
    messages.Answer(IDYES);
    messages.Answer(IDYES);
    m_view->GetPrintCtrl()->findChild<QPushButton*>(QStringLiteral("1752"))->click();
    ASSERT_EQ(messages.Ids(), (std::vector<int> { 63440, 64210, 64211 }));
    EXPECT_TRUE(messages.Messages()[1].text.startsWith(QStringLiteral("Record 4 (Article: D-4) was not printed.")))
        << messages.Messages()[1].text.toStdString();
    const QString end = messages.Messages()[2].text;
    EXPECT_EQ(end,
        QStringLiteral("1 of the 3 records were printed. These were not:\n"
                       "Record 4 (Article: D-4): refused. The label was not printed: the calculation Twice cannot "
                       "compute with \"x\", the value of the element Weight.\n"
                       "Record 2 (Article: B-2): refused. The label was not printed: the calculation Twice cannot "
                       "compute with \"abc\", the value of the element Weight."));
    const auto documents = Received(1);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_TRUE(documents[0].contains("Wire")) << documents[0].toStdString();

    QLineEdit* number = Control<QLineEdit>(1116);
    static const QRegularExpression named(QStringLiteral("Record (\\d+) \\(Article: ([^)]+)\\)"));
    int found = 0;
    for (const auto& match : named.globalMatch(end)) {
        SCOPED_TRACE(match.captured(0).toStdString());
        messages.Clear();
        number->selectAll();
        QTest::keyClicks(number, match.captured(1));
        EXPECT_TRUE(messages.Empty());
        EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Article")), match.captured(2));
        EXPECT_EQ(item->GetBareValue(),
            match.captured(2) == QLatin1String("D-4") ? QStringLiteral("Bolt") : QStringLiteral("Chain"));
        ++found;
    }
    EXPECT_EQ(found, 2);
}

// After a print the keys go back to the search text with the text selected:
// the next code typed replaces the last one, finds its record and prints it,
// also when Return follows the code at once, as from a scanner, before the
// search's own time: the print makes the search first. A code that finds no
// record prints nothing. So after a run over the records as well.
TEST_F(DbaseCtrlTest, AfterAPrintTheNextCodeTypedReplacesTheSearchText)
{
    Link(RecordSource::kSqlite, QStringLiteral("parts"));
    AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    MessageRecorder messages;
    ASSERT_NE(Open(), nullptr);
    m_view->show();
    m_view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view));
    QLineEdit* edit = SearchBox()->lineEdit();
    QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), 60000);
    QTimer* timer = m_nav->findChild<QTimer*>(QStringLiteral("1312"));
    QPushButton* print = m_view->GetPrintCtrl()->findChild<QPushButton*>(QStringLiteral("32807"));
    QTest::mouseClick(print, Qt::LeftButton);
    size_t documents = 1;
    ASSERT_EQ(Received(documents).size(), documents);
    const struct {
        const char* code;
        bool returnAtOnce; // else the search's time passes, and Print is clicked when it found one
        const char* printed; // none: nothing prints
    } codes[] = {
        { "D-", false, "O'Brien" },
        { "G-", true, "Bolt" },
        { "Z-", true, nullptr },
        { "Y-", false, nullptr },
        { "B-", true, "abacus" },
    };
    for (const auto& c : codes) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_FALSE(edit->text().isEmpty());
        EXPECT_EQ(edit->selectedText(), edit->text());
        messages.Clear();
        QTest::keyClicks(edit, QLatin1String(c.code));
        EXPECT_EQ(edit->text(), QLatin1String(c.code));
        ASSERT_TRUE(timer->isActive());
        if (c.returnAtOnce) {
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            QMetaObject::invokeMethod(timer, "timeout");
            if (c.printed)
                QTest::mouseClick(print, Qt::LeftButton);
        }
        if (!c.printed) {
            EXPECT_EQ(messages.Ids(), std::vector<int> { 63052 });
            EXPECT_EQ(Received(documents + 1, 500).size(), documents) << "nothing printed";
            // The keys stay in the search text, which shows the record
            // shown again, selected: the next code replaces it.
            EXPECT_TRUE(edit->hasFocus());
            continue;
        }
        EXPECT_TRUE(messages.Empty());
        const std::vector<QByteArray> received = Received(++documents);
        ASSERT_EQ(received.size(), documents);
        EXPECT_TRUE(received.back().contains(c.printed)) << received.back().toStdString();
    }
    // After Print All Records as well, over the record the search found.
    messages.Answer(IDYES);
    m_view->GetPrintCtrl()->findChild<QPushButton*>(QStringLiteral("1752"))->click();
    ASSERT_EQ(Received(++documents).size(), documents);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), QStringLiteral("B-2"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("B-2"));
    EXPECT_TRUE(messages.Empty()) << "one record: no question";
}

// A label over records with a value typed at print, a packer's name or a
// price: after every print, whatever came of it (one label, all records, a
// label refused, copies not confirmed), the keys are in the search box with
// its text selected. The next code scanned with its Return finds its record
// and prints it; the typed line keeps its value and never takes the code.
TEST_F(DbaseCtrlTest, AfterEveryPrintAScannedCodeFindsItsRecordNotTheTypedLine)
{
    Link(RecordSource::kSqlite, QStringLiteral("parts"));
    const QString decimal = CScriptLocale::DecimalPoint();
    const struct {
        const char* what;
        int numberFormat;
        QString good;
        QString refused;
    } lines[] = {
        { "a typed name of three letters", 0, QStringLiteral("Mia"), QStringLiteral("Mira") },
        { "a typed price", 1, QStringLiteral("12") + decimal + QStringLiteral("90"), QStringLiteral("Honig") },
    };
    size_t documents = 0;
    for (const auto& c : lines) {
        SCOPED_TRACE(c.what);
        AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
        CText* typed = AddText(200, kSourceKeyboard, QStringLiteral("Packer"));
        typed->SetPrompt(QStringLiteral("Packer"));
        typed->m_numberFormat = c.numberFormat;
        typed->m_unitSymbol = QStringLiteral("EUR ");
        if (c.numberFormat == 0) {
            typed->m_lengthRule = 1;
            typed->m_length = 3;
        }
        MessageRecorder messages;
        ASSERT_NE(Open(), nullptr);
        m_view->show();
        m_view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_view));
        QLineEdit* search = SearchBox()->lineEdit();
        QTRY_VERIFY_WITH_TIMEOUT(search->hasFocus(), 60000);
        auto* line = m_view->GetDataPanel()->findChild<QLineEdit*>(QStringLiteral("2001"));
        ASSERT_NE(line, nullptr);
        QLineEdit* quantity = m_view->GetPrintCtrl()->findChild<QComboBox*>(QStringLiteral("1751"))->lineEdit();
        // Keys into a field the operator clicks, then Return.
        const auto typeInto = [](QLineEdit* field, const QString& text) {
            QTest::mouseClick(field, Qt::LeftButton);
            field->selectAll();
            QTest::keyClicks(field, text);
            QTest::keyClick(field, Qt::Key_Return);
        };
        // The keys are in the search box, its text selected; a code is
        // scanned into whatever has them.
        const auto scan = [&](const char* code) {
            EXPECT_TRUE(search->hasFocus())
                << "focus on "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                : std::string("nothing"));
            EXPECT_EQ(search->selectedText(), search->text());
            QWidget* keys = QApplication::focusWidget();
            ASSERT_NE(keys, nullptr);
            QTest::keyClicks(keys, QLatin1String(code));
            QTest::keyClick(keys, Qt::Key_Return);
        };
        const auto printed = [&](const char* name) {
            const std::vector<QByteArray> received = Received(++documents);
            ASSERT_EQ(received.size(), documents);
            EXPECT_TRUE(received.back().contains(name)) << received.back().toStdString();
            EXPECT_TRUE(received.back().contains(typed->m_text.toLatin1())) << received.back().toStdString();
            EXPECT_EQ(line->text(), c.good);
        };
        messages.Clear();
        typeInto(line, c.good);
        printed("Anchor");
        scan("G-7");
        printed("Bolt");
        // Print All Records over the record found.
        QTest::mouseClick(m_view->GetPrintCtrl()->findChild<QPushButton*>(QStringLiteral("1752")), Qt::LeftButton);
        printed("Bolt");
        scan("D-4");
        printed("O'Brien");
        EXPECT_TRUE(messages.Empty());

        // A label refused for the typed value names its record.
        typeInto(line, c.refused);
        scan("B-2");
        ASSERT_EQ(messages.Ids(), (std::vector<int> { 64213, 64213 }));
        EXPECT_TRUE(messages.Messages()[0].text.startsWith(QStringLiteral("Record 4 (Article: D-4) was not printed.")))
            << messages.Messages()[0].text.toStdString();
        EXPECT_TRUE(messages.Messages()[1].text.startsWith(QStringLiteral("Record 2 (Article: B-2) was not printed.")))
            << messages.Messages()[1].text.toStdString();
        EXPECT_EQ(line->text(), c.refused);
        EXPECT_EQ(Received(documents + 1, 300).size(), documents) << "nothing printed";
        typeInto(line, c.good);
        printed("abacus");

        // Twelve copies typed: the quantity's Return gives the keys back and
        // prints nothing. Copies not confirmed print nothing; the keys are
        // back all the same.
        messages.Clear();
        typeInto(quantity, QStringLiteral("12"));
        EXPECT_TRUE(messages.Empty()) << "the quantity's Return prints nothing";
        messages.Answer(IDNO);
        QTest::mouseClick(m_view->GetPrintCtrl()->findChild<QPushButton*>(QStringLiteral("32807")), Qt::LeftButton);
        messages.Answer(IDYES);
        scan("C-3");
        EXPECT_EQ(messages.Ids(), (std::vector<int> { 63441, 63441 }));
        printed("Abbey");
        EXPECT_TRUE(Received(documents).back().contains("^PQ12,"));
        DeletePane();
        g_ElementList.DeleteAll();
        g_DataTree.RemoveAll();
    }
}

// The same in a German session, where a price is typed with a comma.
TEST(DbaseCtrlSessionTest, AfterEveryPrintAScannedCodeFindsItsRecordInAGermanSession)
{
    EXPECT_TRUE(PassInSession(QStringLiteral("de_DE.UTF-8"),
        QStringLiteral("DbaseCtrlTest.AfterEveryPrintAScannedCodeFindsItsRecordNotTheTypedLine")));
}

// Every list of the pane over records, the print control's, the navigator's
// and the data entry's, gives the keys back to the search box, its text
// selected, once its choice is made: a click on the popup's item, keys then
// Return, a wheel turn while it has the keys; and once its popup closed with
// nothing chosen. Keys that step through the
// closed list leave them there, so that the keyboard chooses; no choice and
// no Return in a list prints. The search box's own Return prints the record
// its code finds.
TEST_F(DbaseCtrlTest, EveryListGivesTheKeysBackOnceItsChoiceIsMadeAndNoneOfItsKeysPrints)
{
    Link(RecordSource::kSqlite, QStringLiteral("parts"));
    AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    // A size chosen at print, and a number the batch steps.
    auto* size = static_cast<COptionList*>(g_VariableList.CreateVariable(kTypeOptionList, QStringLiteral("Size")));
    size->m_keys = QStringList { QStringLiteral("Small"), QStringLiteral("Large") };
    size->m_values = size->m_keys;
    size->SetPrompt(QStringLiteral("Size"));
    AddText(200, kSourceOptionList, QStringLiteral("Sized"), QStringLiteral("Size"));
    g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("N"));
    AddText(300, kSourceIncNumber, QStringLiteral("Numbered"), QStringLiteral("N"));
    tagRECORDFILTER big;
    big.condition = QStringLiteral("[Article] In ('B-2', 'C-3')");
    g_FilterList2.SetAt(QStringLiteral("Big"), big);
    MessageRecorder messages;
    ASSERT_NE(Open(), nullptr);
    m_view->show();
    m_view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view));
    QTRY_VERIFY_WITH_TIMEOUT(SearchBox()->hasFocus(), 60000);
    QLineEdit* search = SearchBox()->lineEdit();
    const auto keysAt = [] {
        const QWidget* keys = QApplication::focusWidget();
        return keys ? keys->objectName().toStdString() : std::string("nothing");
    };
    const auto control = [this](int id) { return m_view->GetPrintCtrl()->findChild<QComboBox*>(QString::number(id)); };
    const struct {
        const char* what;
        QComboBox* list;
        // Picked with the mouse; a step up and a wheel's notch down move
        // away from it and back.
        QString item;
    } lists[] = {
        { "output", control(1195), QStringLiteral("Printer file") },
        { "quantity", control(1751), QStringLiteral("3") },
        { "batch", control(1753), QStringLiteral("2") },
        { "search field", Control<QComboBox>(1129), QStringLiteral("Name") },
        { "filter", Control<QComboBox>(1348), QStringLiteral("Big") },
        { "option list", m_view->GetDataPanel()->findChild<QComboBox*>(), QStringLiteral("Large") },
    };
    enum Way { kMouse, kKeys, kWheel, kClosed };
    for (const auto& l : lists) {
        ASSERT_NE(l.list, nullptr) << l.what;
        ASSERT_TRUE(l.list->isVisible() && l.list->isEnabled()) << l.what;
        for (const Way way : { kMouse, kKeys, kWheel, kClosed }) {
            const char* how = way == kMouse ? ", the mouse"
                : way == kKeys              ? ", keys"
                : way == kWheel             ? ", the wheel"
                                            : ", opened and closed with nothing chosen";
            SCOPED_TRACE(std::string(l.what) + how);
            ASSERT_TRUE(SearchBox()->hasFocus()) << keysAt();
            QSignalSpy chosen(l.list, &QComboBox::activated);
            if (way == kMouse) {
                EXPECT_TRUE(PickWithMouse(l.list, l.item));
            } else if (way == kClosed) {
                ClickThroughWindow(l.list, QPoint(l.list->width() - 6, l.list->height() / 2));
                QAbstractItemView* popup = l.list->view();
                ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }, 60000));
                QTest::keyClick(popup, Qt::Key_Escape);
                ASSERT_TRUE(QTest::qWaitFor([popup] { return !popup->isVisible(); }, 60000));
                EXPECT_TRUE(chosen.isEmpty());
                // Given back once the events of the closing are through.
                EXPECT_TRUE(QTest::qWaitFor([this] { return SearchBox()->hasFocus(); }, 60000)) << keysAt();
            } else {
                l.list->setFocus(Qt::TabFocusReason);
                if (way == kKeys) {
                    QTest::keyClick(l.list, Qt::Key_Up);
                    EXPECT_TRUE(l.list->hasFocus()) << "a step keeps the keys: " << keysAt();
                    QTest::keyClick(l.list, Qt::Key_Return);
                } else {
                    const QPointF at = l.list->rect().center();
                    QWheelEvent notch(at, l.list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
                    QApplication::sendEvent(l.list, &notch);
                }
                EXPECT_FALSE(chosen.isEmpty()) << "the list made a choice";
            }
            EXPECT_TRUE(SearchBox()->hasFocus()) << keysAt();
            EXPECT_EQ(search->selectedText(), search->text());
        }
    }
    EXPECT_TRUE(m_server.JobTitles(QStringLiteral("LabelQueue")).isEmpty()) << "nothing printed";
    EXPECT_TRUE(messages.Empty());

    ASSERT_TRUE(PickWithMouse(control(1195), QStringLiteral("LabelQueue")));
    QTest::keyClicks(SearchBox(), QStringLiteral("Bolt"));
    QTest::keyClick(SearchBox(), Qt::Key_Return);
    const std::vector<QByteArray> received = Received(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].contains("Bolt")) << received[0].toStdString();
    EXPECT_TRUE(SearchBox()->hasFocus()) << keysAt();
}

// A button of the pane clicked with the mouse gives the keys back to the
// search box, its text selected, once its command is done, also one whose
// dialog was answered, the long-text editor of a typed text box too; pressed
// from the keyboard it keeps them, so that Tab goes on from there, unless a
// dialog of its command took them meanwhile.
TEST_F(DbaseCtrlTest, AButtonClickedGivesTheKeysBackAndOnePressedWithTheKeysKeepsThemUnlessADialogTookThem)
{
    Link(RecordSource::kSqlite, QStringLiteral("parts"));
    AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    CText* note = AddText(200, kSourceKeyboard, QStringLiteral("Note"));
    note->m_fixedBox = true;
    note->m_box = CRect(100, 200, 400, 280);
    MessageRecorder messages;
    ASSERT_NE(Open(), nullptr);
    m_view->show();
    m_view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view));
    QTRY_VERIFY_WITH_TIMEOUT(SearchBox()->hasFocus(), 60000);
    QLineEdit* search = SearchBox()->lineEdit();
    QPushButton* next = ButtonOf(32832);

    ClickThroughWindow(next);
    EXPECT_EQ(NumberText(), QStringLiteral("2"));
    EXPECT_TRUE(SearchBox()->hasFocus());
    EXPECT_EQ(search->selectedText(), QStringLiteral("B-2"));

    // The print list's dialog, cancelled: the keys go where the window gives
    // them once it is in front again.
    bool shown = false;
    QTimer::singleShot(0, [&shown] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            shown = true;
            QMetaObject::invokeMethod(dialog, "reject");
        }
    });
    ClickThroughWindow(ButtonOf(32773));
    EXPECT_TRUE(shown);
    EXPECT_EQ(m_view->focusWidget(), SearchBox());
    EXPECT_EQ(search->selectedText(), QStringLiteral("A-1"));

    // The text box's long text, written in its editor.
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            dialog->findChild<QPlainTextEdit*>(QStringLiteral("1049"))->setPlainText(QStringLiteral("Fragile"));
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    ClickThroughWindow(m_view->GetDataPanel()->findChild<QPushButton*>(QStringLiteral("6001")));
    EXPECT_EQ(note->GetBareValue(), QStringLiteral("Fragile"));
    EXPECT_EQ(m_view->focusWidget(), SearchBox());
    EXPECT_EQ(search->selectedText(), QStringLiteral("A-1"));

    m_view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view));
    next->setFocus(Qt::TabFocusReason);
    QTest::keyClick(next, Qt::Key_Space);
    EXPECT_EQ(NumberText(), QStringLiteral("2"));
    EXPECT_TRUE(next->hasFocus());

    // The print list's dialog, opened with the space bar and cancelled.
    shown = false;
    QTimer::singleShot(0, [&shown] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            shown = true;
            QMetaObject::invokeMethod(dialog, "reject");
        }
    });
    ButtonOf(32773)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ButtonOf(32773), Qt::Key_Space);
    EXPECT_TRUE(shown);
    EXPECT_EQ(m_view->focusWidget(), SearchBox());
    EXPECT_EQ(search->selectedText(), QStringLiteral("A-1"));
    EXPECT_TRUE(messages.Empty());
}

// A click on the pane where nothing takes keys (a caption, the panels' empty
// parts) leaves them where they were: in the search box, where the next code
// is scanned, or in the quantity being typed.
TEST_F(DbaseCtrlTest, AClickWhereNothingIsTypedLeavesTheKeysWhereTheyWere)
{
    Link(RecordSource::kSqlite, QStringLiteral("parts"));
    AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    ASSERT_NE(Open(), nullptr);
    m_view->show();
    m_view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view));
    QTRY_VERIFY_WITH_TIMEOUT(SearchBox()->hasFocus(), 60000);
    CDataCtrl* data = qobject_cast<CDataCtrl*>(m_view->GetDataPanel());
    ASSERT_NE(data, nullptr);
    QWidget* line = data->GetLine(0)->Input();
    auto* quantity = m_view->GetPrintCtrl()->findChild<QComboBox*>(QStringLiteral("1751"));
    const struct {
        const char* what;
        QWidget* at;
        QPoint point; // the centre when null
    } spots[] = {
        { "the quantity's caption", m_view->GetPrintCtrl()->findChild<QLabel*>(QStringLiteral("1314")), {} },
        { "the record count", Control<QLabel>(1315), {} },
        { "the navigator's empty corner", m_nav, QPoint(m_nav->width() - 3, m_nav->height() - 3) },
        { "the data entry below its lines", data,
            QPoint(data->width() / 2, line->mapTo(data, QPoint(0, line->height())).y() + 20) },
    };
    for (QWidget* keys : { static_cast<QWidget*>(SearchBox()), static_cast<QWidget*>(quantity) }) {
        for (const auto& s : spots) {
            SCOPED_TRACE(std::string(s.what) + ", keys in " + keys->objectName().toStdString());
            ASSERT_NE(s.at, nullptr);
            ASSERT_LT(s.point.y(), s.at->height()) << "the spot lies on it";
            keys->setFocus(Qt::OtherFocusReason);
            ClickThroughWindow(s.at, s.point);
            const QWidget* now = m_view->focusWidget();
            EXPECT_EQ(now, keys) << (now ? now->objectName().toStdString() + " (" + now->metaObject()->className() + ")"
                                         : std::string("nothing"));
        }
    }
}

// A record refused for its value is named by a single Print as a run over
// the records names it: by its place and its key, in the same words.
TEST_F(DbaseCtrlTest, ARecordRefusedAtPrintIsNamedAsARunNamesIt)
{
    m_source = std::make_unique<RecordSource>(RecordSource::kSqlite);
    ASSERT_TRUE(m_source->Create(QStringLiteral("stock"),
        { QStringLiteral("CREATE TABLE \"stock\" (\"Article\" VARCHAR(20) PRIMARY KEY, \"Name\" VARCHAR(60), "
                         "\"Weight\" VARCHAR(20))"),
            QStringLiteral("INSERT INTO \"stock\" VALUES ('A-1', 'Rope', '2'), ('B-2', 'Chain', 'abc')") }));
    ASSERT_TRUE(m_source->Connect(g_DatabaseLink, true));
    g_DatabaseLink.m_mode = 0;
    ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("stock")));
    AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    AddText(200, kSourceDatabase, QStringLiteral("Weight"), QStringLiteral("Weight"))->SetNoPrint(true);
    AddTwice(QStringLiteral("Twice"), QStringLiteral("Weight"));
    AddText(300, kSourceCalculation, QStringLiteral("Total"), QStringLiteral("Twice"));
    MessageRecorder messages;
    ASSERT_NE(Open(), nullptr);
    QLineEdit* number = Control<QLineEdit>(1116);
    number->selectAll();
    QTest::keyClicks(number, QStringLiteral("2"));
    messages.Clear();
    m_view->GetPrintCtrl()->findChild<QPushButton*>(QStringLiteral("32807"))->click();
    ASSERT_EQ(messages.Ids(), std::vector<int> { 64213 });
    const QString single = messages.Messages()[0].text;
    EXPECT_TRUE(single.startsWith(QStringLiteral("Record 2 (Article: B-2) was not printed.\n\nThe label was not "
                                                 "printed: the calculation Twice cannot compute with \"abc\"")))
        << single.toStdString();
    // The record alone in a run.
    Search(QStringLiteral("B-"));
    messages.Clear();
    m_view->GetPrintCtrl()->findChild<QPushButton*>(QStringLiteral("1752"))->click();
    ASSERT_EQ(messages.Ids(), (std::vector<int> { 64213, 64211 }));
    EXPECT_EQ(messages.Messages()[0].text, single);
    EXPECT_TRUE(Received(1, 300).empty()) << "nothing printed";
}

// The search box lists the records in the session's collation: in German a
// word with an umlaut among those of its letter, in C after every plain
// letter; the first of them is the record shown.
TEST_F(DbaseCtrlTest, TheSearchBoxListsInTheSessionsCollation)
{
    QStringList statements = kTables;
    statements << QStringLiteral("CREATE TABLE \"fruit\" (\"Code\" INTEGER PRIMARY KEY, \"Name\" VARCHAR(20))");
    QVariantList words;
    for (const QString& word : sessioncollation::Words())
        words << word;
    m_source = std::make_unique<RecordSource>(RecordSource::kSqlite);
    ASSERT_TRUE(m_source->Create(QStringLiteral("fruit"), statements,
        { { QStringLiteral("INSERT INTO \"fruit\" VALUES (1, ?), (2, ?), (3, ?), (4, ?), (5, ?), (6, ?)"), words } }));
    ASSERT_TRUE(m_source->Connect(g_DatabaseLink, true));
    g_DatabaseLink.m_mode = 0;
    ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("fruit")));
    CText* item = AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    const sessioncollation::KeepDefaultLocale session;
    MessageRecorder messages;
    for (const auto& c : sessioncollation::Cases()) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        ASSERT_NE(Open(), nullptr);
        ChooseField(QStringLiteral("Name"));
        QComboBox* box = SearchBox();
        box->showPopup();
        box->hidePopup();
        QStringList listed;
        for (int i = 0; i < box->count(); ++i)
            listed << box->itemText(i);
        EXPECT_EQ(listed, c.sorted);
        EXPECT_EQ(item->GetBareValue(), c.sorted.front());
        DeletePane();
    }
    EXPECT_TRUE(messages.Empty());
}

// The print pane on a label whose source a shop exported again with tabs:
// the pane opens without a word, the lines of the fields empty; Print All
// Records and Print each say once that none of the label's fields is in the
// file, and nothing prints. Exported with one column renamed instead, Print
// All Records asks once, naming it, and the records print without it.
TEST_F(DbaseCtrlTest, ASourceWithoutTheLabelsFieldsIsToldOnceAtPrintNotPerRecord)
{
    const QString csv = m_dir.filePath(QStringLiteral("articles.csv"));
    const auto exportArticles = [&csv](const char* mode, const char* priceColumn) {
        return ExportWithSqliteShell(csv, mode,
            QStringLiteral("CREATE TABLE items (Article, Name, Price);"
                           "INSERT INTO items VALUES ('A-1', 'Rope 5m', '4'), ('B-2', 'Chain', '3');"
                           "SELECT Article, Name, Price AS \"%1\" FROM items;")
                .arg(QLatin1String(priceColumn)));
    };
    if (const QString why = exportArticles("-tabs", "Price"); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(LinkTextSource(csv, true));
    AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    AddText(200, kSourceDatabase, QStringLiteral("Price"), QStringLiteral("Price"));
    {
        MessageRecorder messages;
        ASSERT_NE(Open(), nullptr);
        EXPECT_TRUE(messages.Empty()) << "opening the pane says nothing of the fields";
        QPushButton* printAll = m_view->GetPrintCtrl()->findChild<QPushButton*>(QStringLiteral("1752"));
        QPushButton* print = m_view->GetPrintCtrl()->findChild<QPushButton*>(QStringLiteral("32807"));
        for (QPushButton* button : { printAll, print }) {
            SCOPED_TRACE(button->objectName().toStdString());
            messages.Clear();
            button->click();
            ASSERT_EQ(messages.Ids(), std::vector<int> { 65351 });
            EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("The fields not found:\nName\nPrice\n")))
                << messages.Messages()[0].text.toStdString();
        }
        EXPECT_TRUE(Received(1, 500).empty());
    }
    DeletePane();

    ASSERT_EQ(exportArticles("-csv", "Unit price"), QString());
    g_DatabaseLink.Close();
    ASSERT_NO_FATAL_FAILURE(LinkTextSource(csv, true));
    MessageRecorder messages;
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(messages.Empty());
    messages.Answer(IDYES);
    messages.Answer(IDYES);
    m_view->GetPrintCtrl()->findChild<QPushButton*>(QStringLiteral("1752"))->click();
    ASSERT_EQ(messages.Ids(), (std::vector<int> { 65352, 63440 }));
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("\n\nPrice\n\nYes: print without them")))
        << messages.Messages()[0].text.toStdString();
    const auto documents = Received(2);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_TRUE(documents[0].contains("Rope 5m")) << documents[0].toStdString();
    EXPECT_TRUE(documents[1].contains("Chain")) << documents[1].toStdString();
    messages.Clear();
    m_view->GetPrintCtrl()->findChild<QPushButton*>(QStringLiteral("32807"))->click();
    EXPECT_TRUE(messages.Empty()) << "not asked again";
    EXPECT_EQ(Received(3).size(), 3u);
}

} // namespace

// A best-before date moved by the days a shop's export gives each article:
// a record whose days are no whole number ("abc", "1,5") is refused with its
// value named, never printed with today's date or a day cut off; the others
// print their own dates, words after the number allowed.
TEST_F(DbaseCtrlTest, ADateMovedByAFieldThatIsNoWholeNumberIsRefused)
{
    const QString csv = m_dir.filePath(QStringLiteral("shelf.csv"));
    const QString why = ExportWithSqliteShell(csv, "-csv",
        QStringLiteral("CREATE TABLE shelf (Name, Days);"
                       "INSERT INTO shelf VALUES ('Milk', '7'), ('Cheese', 'abc'), ('Ham', '1,5'), "
                       "('Bread', '14 days');"
                       "SELECT * FROM shelf;"));
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(LinkTextSource(csv, true));
    SetClockSource([] { return QDateTime(QDate(2026, 12, 17), QTime(12, 0)).toSecsSinceEpoch(); });
    auto* best = static_cast<CDateTime*>(g_VariableList.CreateVariable(kTypeDateTime, QStringLiteral("BestBefore")));
    best->m_format = QStringLiteral("%d.%m.%Y");
    best->m_offsetInput = 1;
    best->m_inputKind = 2;
    best->m_inputName = QStringLiteral("Days");
    AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    AddText(200, kSourceDateTime, QStringLiteral("Date"), QStringLiteral("BestBefore"));
    MessageRecorder messages;
    ASSERT_NE(Open(), nullptr);
    messages.Clear();
    messages.Answer(IDYES); // one label for each record
    messages.Answer(IDYES); // go on after Cheese
    m_view->GetPrintCtrl()->findChild<QPushButton*>(QStringLiteral("1752"))->click();
    SetClockSource({});
    ASSERT_EQ(messages.Ids(), (std::vector<int> { 63440, 64210, 64211 }));
    const QString asked = messages.Messages()[1].text;
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Record 2 (Name: Cheese) was not printed."))) << asked.toStdString();
    EXPECT_TRUE(
        asked.contains(QStringLiteral("the date and time BestBefore is moved by \"abc\", which is no whole number.\n"
                                      "Correct the field Days of the record.")))
        << asked.toStdString();
    const QString end = messages.Messages()[2].text;
    EXPECT_TRUE(end.startsWith(QStringLiteral("2 of the 4 records were printed. These were not:\n"
                                              "Record 2 (Name: Cheese): refused.")))
        << end.toStdString();
    EXPECT_TRUE(end.contains(QStringLiteral("Record 3 (Name: Ham): refused. The label was not printed: the date and "
                                            "time BestBefore is moved by \"1,5\"")))
        << end.toStdString();
    const auto documents = Received(2);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_TRUE(documents[0].contains("Milk") && documents[0].contains("24.12.2026")) << documents[0].toStdString();
    EXPECT_TRUE(documents[1].contains("Bread") && documents[1].contains("31.12.2026")) << documents[1].toStdString();
    EXPECT_TRUE(Received(3, 300).size() == 2u) << "nothing more went out";
}

// A store an earlier build kept, as it made it: its long texts declared
// "MEMO", under which SQLite stored a code that looks like a number as that
// number. Codes typed into the pane and saved as new records are stored as
// they were typed; the records saved before hold what was stored then.
TEST_F(DbaseCtrlTest, CodesSavedIntoAnEarlierBuildsStoreAreStoredAsTyped)
{
    if (!SqliteShellInstalled())
        GTEST_SKIP() << "the sqlite3 shell is not installed";
    CText* value = AddText(100, kSourceKeyboard, QStringLiteral("Value"));
    value->m_designText.clear();
    ASSERT_TRUE(g_DataTree.Rebuild());
    ASSERT_TRUE(m_doc.DoSave(m_dir.filePath(QStringLiteral("Store.labz"))));
    const QString store = m_dir.filePath(QStringLiteral("Store.mdb"));
    ASSERT_EQ(RunSqliteShell(store,
                  QStringLiteral("CREATE TABLE \"Store\" (\"Value\" MEMO, \"CopyQty\" MEMO); "
                                 "INSERT INTO \"Store\" VALUES ('00123', '2'), ('1.50', '10')")),
        QString());
    g_DatabaseLink.m_storeCopyQty = true;
    ASSERT_TRUE(g_DatabaseLink.OpenElementStore(m_doc, QString()));
    g_DatabaseLink.CloseRecordset();
    MessageRecorder messages;
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(value->GetBareValue(), QStringLiteral("123")) << "the first record as SQLite stored it";
    QLineEdit* edit = m_view->GetDataPanel()->findChild<QLineEdit*>(QStringLiteral("2000"));
    ASSERT_NE(edit, nullptr);
    const QString quantity = m_view->GetPrintCtrl()->GetQuantityText();
    QStringList expected = { QStringLiteral("text|'123'|text|'2'"), QStringLiteral("text|'1.5'|text|'10'") };
    for (const char* code : { "00123", "89490200001234567890", "1.50", "+5", "-0" }) {
        ButtonOf(32881)->click();
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(code));
        ButtonOf(32879)->click();
        expected << QStringLiteral("text|'%1'|text|'%2'").arg(QLatin1String(code), quantity);
    }
    EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
    EXPECT_EQ(CountText(), QStringLiteral("7"));
    QStringList stored;
    ASSERT_EQ(RunSqliteShell(store,
                  QStringLiteral("SELECT typeof(\"Value\"), quote(\"Value\"), typeof(\"CopyQty\"), quote(\"CopyQty\") "
                                 "FROM \"Store\" ORDER BY rowid"),
                  &stored),
        QString());
    EXPECT_EQ(stored, expected);
    g_DatabaseLink.m_storeCopyQty = false;
}

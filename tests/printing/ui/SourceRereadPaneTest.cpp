// The print pane reads a dBASE or Access source again when it opens, if its
// file changed since it was read: a record added after the label opened is
// shown and printed; a file that no longer reads is reported, the navigator
// shows none of its last reading and nothing prints from it, until the file,
// put right, is read again by the next print.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "database/DatabaseLink.h"
#include "database/FilterList.h"
#include "database/ui/DbaseCtrl.h"
#include "printing/ui/DataCtrl.h"
#include "tests/common/ToolExport.h"
#include "tests/database/PartsFiles.h"
#include "tests/printing/ui/PrintPaneFixture.h"

namespace sourcerereadpane
{
using partsfiles::Rows;
using partsfiles::WriteAccessRows;
using partsfiles::WriteBytes;
using partsfiles::WriteDbase;

struct PaneSource {
    const char* name;
    int kind;
    const char* file;
    const char* table;
    bool (*write)(const QString&, const Rows&);
};

// The pane with its data-entry panel and navigator, the label's link closed
// after each test.
class RereadPaneFixture : public PrintPaneFixture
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
        g_DatabaseLink.Close();
        g_DatabaseLink.m_fieldSchema.clear();
        g_DatabaseLink.m_keyField.clear();
        PrintPaneFixture::TearDown();
    }
};

class SourceRereadPaneTest : public RereadPaneFixture, public ::testing::WithParamInterface<PaneSource>
{
protected:
    CRecordPanel* Navigator() { return m_view ? m_view->GetNavigator() : nullptr; }
    QString CountText() { return Navigator()->findChild<QLabel*>(QStringLiteral("1315"))->text(); }
    // One label per record, as the navigator's button prints them.
    void PrintAll(MessageRecorder& messages)
    {
        messages.Answer(IDYES);
        Navigator()->findChild<QPushButton*>(QStringLiteral("32875"))->click();
    }
};

TEST_P(SourceRereadPaneTest, ARecordAddedAfterTheLabelOpenedPrintsAndABrokenFileNeverPrintsItsLastReading)
{
    const PaneSource& source = GetParam();
    const QString path = m_dir.filePath(QString::fromLatin1(source.file));
    const Rows opened
        = { { QStringLiteral("A-1"), QStringLiteral("Anchor") }, { QStringLiteral("B-2"), QStringLiteral("Bolt") } };
    ASSERT_TRUE(source.write(path, opened));
    g_DatabaseLink.SetKind(source.kind);
    ASSERT_TRUE(g_DatabaseLink.Connect(path, true));
    g_DatabaseLink.m_mode = 0;
    ASSERT_TRUE(g_DatabaseLink.OpenTable(QString::fromLatin1(source.table)));
    AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    {
        MessageRecorder messages;
        ASSERT_NE(OpenPane(420, 800), nullptr);
        ASSERT_NE(Navigator(), nullptr);
        EXPECT_EQ(CountText(), QStringLiteral("2"));
        EXPECT_TRUE(messages.Empty());
    }
    DeletePane();

    // Another program adds a record while the label is open.
    ASSERT_TRUE(source.write(path, opened + Rows { { QStringLiteral("C-3"), QStringLiteral("Chain") } }));
    {
        MessageRecorder messages;
        ASSERT_NE(OpenPane(420, 800), nullptr);
        EXPECT_EQ(CountText(), QStringLiteral("3"));
        PrintAll(messages);
        EXPECT_EQ(messages.Ids(), std::vector<int> { 63109 });
    }
    std::vector<QByteArray> received = Received(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].contains("Chain")) << received[0].toStdString();
    DeletePane();

    // Then the file is spoilt: the pane says so, in its message and in the
    // navigator, which counts no record; one label per record prints
    // nothing and says why.
    ASSERT_TRUE(WriteBytes(path, QByteArray("no table in here\n").repeated(64)));
    {
        MessageRecorder messages;
        ASSERT_NE(OpenPane(420, 800), nullptr);
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_TRUE(messages.Messages()[0].text.contains(QString::fromLatin1(source.file)))
            << messages.Messages()[0].text.toStdString();
        const QLabel* notice = Navigator()->findChild<QLabel*>(QStringLiteral("sourceNotice"));
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisibleTo(m_view));
        EXPECT_TRUE(notice->text().contains(QString::fromLatin1(source.file))) << notice->text().toStdString();
        EXPECT_EQ(CountText(), QString());
        messages.Clear();
        Navigator()->findChild<QPushButton*>(QStringLiteral("32875"))->click();
        ASSERT_EQ(messages.Ids(), std::vector<int> { 65450 });
        EXPECT_TRUE(messages.Messages()[0].text.contains(path)) << messages.Messages()[0].text.toStdString();

        // Put right, the file is read by the next print, which prints it.
        ASSERT_TRUE(source.write(path, opened + Rows { { QStringLiteral("D-4"), QStringLiteral("Davit") } }));
        messages.Clear();
        PrintAll(messages);
        EXPECT_EQ(messages.Ids(), std::vector<int> { 63109 });
        EXPECT_FALSE(notice->isVisibleTo(m_view));
        EXPECT_EQ(CountText(), QStringLiteral("3"));
    }
    // Jobs come in the order they were sent: a job of the last reading
    // would stand before the one of the file put right.
    received = Received(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(received[1].contains("Davit")) << received[1].toStdString();
    EXPECT_FALSE(received[1].contains("Chain")) << received[1].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, SourceRereadPaneTest,
    ::testing::Values(PaneSource { "dBASE", 2, "stock.dbf", "stock", WriteDbase },
        PaneSource { "Access", kSourceKindAccess, "stock.mdb", "Parts", WriteAccessRows }),
    [](const ::testing::TestParamInfo<PaneSource>& info) { return std::string(info.param.name); });

// A packing station's label: each pallet's SSCC and quantity from the day's
// packing list, which the warehouse system exports again and again while the
// print pane stays open.
struct Day {
    const char* sscc[3];
};
constexpr Day kToday { { "376123450000000016", "376123450000000023", "376123450000000030" } };
constexpr Day kTomorrow { { "376123450000000047", "376123450000000054", "376123450000000061" } };
const QStringList kSemicolons = { "-header", "-csv", "-separator", ";" };
const QStringList kTabs = { "-header", "-tabs" };

// The list as Debian's sqlite3 shell writes it: quantities 12, 7 and 40,
// each plus more.
QString ExportPallets(const QString& path, const QStringList& options, const Day& day, int more = 0)
{
    const int quantities[] = { 12, 7, 40 };
    QStringList rows;
    for (int i = 0; i < 3; ++i)
        rows << QStringLiteral("('%1', %2)").arg(QLatin1String(day.sscc[i])).arg(quantities[i] + more);
    return ExportWithSqliteShell(path, options,
        QStringLiteral("CREATE TABLE p (SSCC, Menge); INSERT INTO p VALUES %1; SELECT SSCC, Menge FROM p;")
            .arg(rows.join(QLatin1Char(','))));
}

class PackingStationTest : public RereadPaneFixture
{
protected:
    // As the data-source wizard leaves it: ';', a header line, the SSCC as
    // text and key field, the quantity as a number.
    void LinkPallets()
    {
        CDatabaseLink& link = g_DatabaseLink;
        link.SetKind(kSourceKindText);
        link.m_delimiter = ';';
        link.m_header = true;
        link.m_fileName = m_csv;
        link.m_fieldSchema = { { QStringLiteral("SSCC"), QStringLiteral("Text") },
            { QStringLiteral("Menge"), QStringLiteral("Long") } };
        ASSERT_TRUE(link.WriteSchemaIni());
        ASSERT_TRUE(link.Connect(m_csv, true));
        ASSERT_TRUE(link.OpenTable(QStringLiteral("pallets#csv")));
        link.m_mode = 0;
        link.m_keyField = QStringLiteral("SSCC");
        AddText(100, kSourceDatabase, QStringLiteral("SSCC"), QStringLiteral("SSCC"));
        AddText(300, kSourceDatabase, QStringLiteral("Quantity"), QStringLiteral("Menge"));
    }
    template <typename T>
    T* NavigatorControl(const QString& name) const
    {
        return m_view->GetNavigator()->findChild<T*>(name);
    }
    QString CountText() const { return NavigatorControl<QLabel>(QStringLiteral("1315"))->text(); }
    bool NoticeShown() const { return NavigatorControl<QLabel>(QStringLiteral("sourceNotice"))->isVisibleTo(m_view); }
    QLineEdit* SearchText() const { return NavigatorControl<QComboBox>(QStringLiteral("1312"))->lineEdit(); }
    void Click(QWidget* panel, const char* button)
    {
        QTest::mouseClick(panel->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
    }

    const QString m_csv = m_dir.filePath(QStringLiteral("pallets.csv"));
};

// The list is replaced while the pane shows: by an export with tabs, whose
// first line no longer names the label's columns, or by one caught while
// the exporter had written only part of its first line. Whichever way the
// operator prints (Print, Print All Records, the navigator's one label per
// record, a code scanned with its Return), nothing prints, one message names
// the file and why, and the navigator shows no record of the last reading.
// Exported again right, the next print of the same way reads it and prints
// the corrected quantities, without the label being opened again.
TEST_F(PackingStationTest, AListReplacedByOneThatDoesNotReadPrintsNothingUntilItReadsAgain)
{
    if (const QString why = ExportPallets(m_csv, kSemicolons, kToday); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(LinkPallets());
    MessageRecorder messages;
    ASSERT_NE(OpenPane(420, 800), nullptr);
    m_view->show();
    m_view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view));
    ASSERT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
    CPrintCtrl* control = m_view->GetPrintCtrl();
    QWidget* navigator = m_view->GetNavigator();
    Click(control, "32807");
    size_t documents = 1;
    const std::vector<QByteArray> first = Received(documents);
    ASSERT_EQ(first.size(), documents);
    EXPECT_EQ(JobFields(first.back()), (QStringList { kToday.sscc[0], "12" }));

    enum Door { kPrint, kPrintAllRecords, kNavigatorPrintAll, kScan };
    const auto spoilWithTabs = [this] { return ExportPallets(m_csv, kTabs, kToday, 100); };
    const auto spoilMidWrite = [this] { return partsfiles::WriteBytes(m_csv, "SSCC;Me") ? QString() : QStringLiteral("write"); };
    const struct {
        const char* name;
        Door door;
        std::function<QString()> spoil;
        int question; // asked before the corrected list prints
        const char* count; // of the records shown then
        size_t jobs;
        QStringList printed;
    } cases[] = {
        { "Print", kPrint, spoilWithTabs, 0, "3", 1, { kToday.sscc[0], "13" } },
        { "Print All Records", kPrintAllRecords, spoilMidWrite, 63440, "3", 3,
            { kToday.sscc[0], "14", kToday.sscc[1], "9", kToday.sscc[2], "42" } },
        { "the navigator's one label per record", kNavigatorPrintAll, spoilWithTabs, 63109, "3", 1,
            { kToday.sscc[0], "15", kToday.sscc[1], "10", kToday.sscc[2], "43" } },
        { "a code scanned", kScan, spoilMidWrite, 0, "1", 1, { kToday.sscc[1], "11" } },
    };
    int more = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++more;
        const auto use = [&](bool first) {
            switch (c.door) {
            case kPrint:
                Click(control, "32807");
                break;
            case kPrintAllRecords:
                Click(control, "1752");
                break;
            case kNavigatorPrintAll:
                Click(navigator, "32875");
                break;
            case kScan:
                // The code is typed once; its search waits through the
                // refusal for a reading, Return prints it.
                if (first) {
                    SearchText()->selectAll();
                    QTest::keyClicks(SearchText(), QLatin1String(kToday.sscc[1]));
                }
                QTest::keyClick(SearchText(), Qt::Key_Return);
                break;
            }
        };
        ASSERT_EQ(c.spoil(), QString());
        messages.Clear();
        use(true);
        ASSERT_EQ(messages.Ids(), std::vector<int> { 65450 });
        const QString text = messages.Messages()[0].text;
        EXPECT_TRUE(text.contains(m_csv)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("The columns of the file's first line:"))) << text.toStdString();
        EXPECT_TRUE(NoticeShown());
        EXPECT_EQ(CountText(), QString());
        EXPECT_FALSE(NavigatorControl<QPushButton>(QStringLiteral("32832"))->isEnabled());
        if (c.door == kScan) {
            // Its time passes: nothing is searched for in the last reading.
            QMetaObject::invokeMethod(NavigatorControl<QTimer>(QStringLiteral("1312")), "timeout");
            EXPECT_EQ(SearchText()->text(), QLatin1String(kToday.sscc[1]));
            EXPECT_EQ(messages.Ids(), std::vector<int> { 65450 });
        }

        ASSERT_EQ(ExportPallets(m_csv, kSemicolons, kToday, more), QString());
        messages.Clear();
        if (c.question)
            messages.Answer(IDYES);
        use(false);
        EXPECT_EQ(messages.Ids(), c.question ? std::vector<int> { c.question } : std::vector<int> {});
        EXPECT_FALSE(NoticeShown());
        EXPECT_EQ(CountText(), QLatin1String(c.count));
        // Jobs come in the order sent: a job of a reading refused would
        // stand here instead.
        documents += c.jobs;
        const std::vector<QByteArray> received = Received(documents);
        ASSERT_EQ(received.size(), documents);
        QStringList printed;
        for (size_t i = documents - c.jobs; i < documents; ++i)
            printed += JobFields(received[i]);
        EXPECT_EQ(printed, c.printed);
    }

    // The next day's list in its place: the pallet found by the code is not
    // in it, nor any other the search chose. Print prints nothing, today's
    // pallet neither, until a pallet of the new list is chosen; then it
    // prints that one.
    ASSERT_EQ(ExportPallets(m_csv, kSemicolons, kTomorrow), QString());
    for (int i = 0; i < 2; ++i) {
        messages.Clear();
        Click(control, "32807");
        ASSERT_EQ(messages.Ids(), std::vector<int> { 65453 });
        EXPECT_EQ(CountText(), QStringLiteral("0"));
        EXPECT_EQ(SearchText()->text(), QString());
    }
    messages.Clear();
    QTest::mouseClick(SearchText(), Qt::LeftButton);
    SearchText()->selectAll();
    QTest::keyClicks(SearchText(), QLatin1String(kTomorrow.sscc[2]));
    QTest::keyClick(SearchText(), Qt::Key_Return);
    EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
    const std::vector<QByteArray> received = Received(++documents);
    ASSERT_EQ(received.size(), documents);
    EXPECT_EQ(JobFields(received.back()), (QStringList { kTomorrow.sscc[2], "40" }));
}
} // namespace sourcerereadpane

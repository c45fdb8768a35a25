#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "database/DatabaseLink.h"
#include "model/Helpers.h"
#include "model/Image.h"
#include "platform/LocalPath.h"
#include "platform/StringTable.h"
#include "printing/PrintRun.h"
#include "tests/common/TextSource.h"
#include "tests/common/ToolExport.h"
#include "tests/printing/PrintJobFixture.h"
#include "variables/Calculation.h"
#include "variables/DataTree.h"
#include "variables/DateTime.h"
#include "variables/IncNumber.h"
#include "variables/Internal.h"
#include "variables/MacroScript.h"
#include "variables/ScriptStore.h"
#include "variables/SerialNumStore.h"
#include "variables/VariableList.h"

namespace {

// A run's end with the records it names and what became of them, without the
// reason each refused line gives (the tests of the reasons read those).
QString RecordsOnly(QString end)
{
    static const QRegularExpression reason(QStringLiteral(": refused\\. [^\\n]*"));
    return end.replace(reason, QStringLiteral(": refused"));
}

// The pane as the run sees it, recording what the run asks of it.
struct TestHost : CPrintRun::Host {
    void AdvanceDataPanel() override
    {
        ++labelsAdvanced;
        if (onAdvance)
            onAdvance(labelsAdvanced);
    }
    void ShowRecord(bool) override
    {
        ++records;
        if (onRecord)
            onRecord(records);
    }
    void ShowRowOpen(bool open) override { rowOpen = open; }

    int labelsAdvanced = 0;
    int records = 0;
    bool rowOpen = false;
    std::function<void(int record)> onRecord;
    std::function<void(int label)> onAdvance;
};

int Count(const QByteArray& bytes, const char* what)
{
    return int(bytes.count(what));
}

QString Joined(const std::vector<QByteArray>& documents)
{
    QStringList all;
    for (const QByteArray& d : documents)
        all << JobFields(d);
    return all.join(QLatin1Char(' '));
}

class PrintRunTest : public PrintJobTest {
protected:
    void SetUp() override
    {
        PrintJobTest::SetUp();
        if (IsSkipped())
            return;
        ResetSerialNumbers();
        m_output = m_dir.filePath(QStringLiteral("job.prn"));
        CPrinterBase::SetOutputFileDialog([this](QString& path) {
            ++m_saveDialogs;
            if (m_cancelSave)
                return false;
            path = m_output;
            return true;
        });
    }
    void TearDown() override
    {
        {
            MessageRecorder quiet;
            m_run.reset();
        }
        CPrinterBase::SetOutputFileDialog(nullptr);
        Spooler::SetDeliveryTimeout(20000);
        PrintJobTest::TearDown();
        g_VariableList.DeleteAll();
        g_DataTree.RemoveAll();
        g_DatabaseLink.Close();
        g_DatabaseLink.m_mode = -1;
        g_DatabaseLink.m_firstFieldCopies = false;
        g_DatabaseLink.m_textDriverWarning = false;
        ResetSerialNumbers();
    }

    // The run of a pane that has just entered print mode.
    CPrintRun& Run()
    {
        if (!m_run) {
            g_DataTree.Rebuild();
            m_run = std::make_unique<CPrintRun>(&m_doc, &m_host);
            m_run->EnterPrintMode();
        }
        return *m_run;
    }

    // A text named after its place, fed by a source.
    static CText* AddText(int y, int sourceKind, const QString& source)
    {
        return AddPrinterText(y, sourceKind, QStringLiteral("Text%1").arg(y), source);
    }
    static CIncNumber* AddNumber(const QString& start, int startKind = 0)
    {
        auto* number = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("N")));
        number->m_startSourceKind = startKind;
        if (startKind == kSourceSerialCounter)
            number->m_startSourceName = start;
        else
            number->m_startValue = start;
        AddText(100, kSourceIncNumber, QStringLiteral("N"));
        return number;
    }

    // Records of a table "Parts" (Copies, Name) linked as the label's source,
    // each name pushed to a text by the host as the data-entry panel would.
    void LinkParts(const std::vector<std::pair<int, QString>>& parts)
    {
        const QString path = m_dir.filePath(QStringLiteral("parts.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("partsfixture"));
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Parts (Copies INTEGER, Name VARCHAR(20), Id INTEGER PRIMARY KEY)")));
            int id = 0;
            for (const auto& [copies, name] : parts) {
                q.prepare(QStringLiteral("INSERT INTO Parts VALUES (?, ?, ?)"));
                q.addBindValue(copies);
                q.addBindValue(name);
                q.addBindValue(++id);
                ASSERT_TRUE(q.exec());
            }
            q = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("partsfixture"));
        g_DatabaseLink.SetKind(kSourceKindAccess);
        ASSERT_TRUE(g_DatabaseLink.Connect(path, true));
        g_DatabaseLink.m_mode = 0;
        ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("Parts")));
        ASSERT_EQ(g_DatabaseLink.OpenRecordset(), int(parts.size()));
        CText* name = AddText(300, kSourceDatabase, QStringLiteral("Name"));
        m_host.onRecord = [name](int) {
            g_DataTree.SetInputValue(name, g_DatabaseLink.GetFieldText(QStringLiteral("Name")), kSourceDatabase,
                                     QStringLiteral("Name"), 1);
        };
    }

    // A picture whose file is named by the record's Name: m_dir/NAME.bmp.
    CImage* AddRecordPicture()
    {
        auto* picture = new CImage;
        picture->SetName(QStringLiteral("Logo"));
        picture->m_sourceKind = kSourceDatabase;
        picture->m_sourceName = QStringLiteral("Name");
        picture->m_prefix = ToStoredPath(m_dir.path()) + QLatin1Char('\\');
        picture->m_suffix = QStringLiteral(".bmp");
        picture->m_rect = picture->m_designRect = CRect(100, 400, 300, 500);
        g_ElementList.AddElement(picture);
        return picture;
    }

    static void LogEveryJob()
    {
        Profile::WriteAdminInt(QStringLiteral("Print Logging"), QStringLiteral("mode"), 1);
        g_PrintLog.LoadSettings();
    }
    // The print log's records as (quantity, copies).
    static std::vector<std::pair<int, int>> LogRecords()
    {
        std::vector<std::pair<int, int>> records;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("logcheck"));
            db.setDatabaseName(CPrintLog::FilePath());
            if (db.open()) {
                QSqlQuery q(QStringLiteral("SELECT \"Quantity\", \"Copies\" FROM \"PrintLog\" ORDER BY rowid"), db);
                while (q.next())
                    records.emplace_back(q.value(0).toInt(), q.value(1).toInt());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("logcheck"));
        return records;
    }

    TestHost m_host;
    std::unique_ptr<CPrintRun> m_run;
    QString m_output;
    bool m_cancelSave = false;
    int m_saveDialogs = 0;
};

} // namespace

TEST(PrintRunHelpers, FieldNumbersAndRecordFiles)
{
    const struct {
        const char* text;
        int number;
    } numbers[] = { { "12", 12 }, { " 12000x", 12000 }, { "-3", -3 }, { "+7", 7 }, { "abc", 0 }, { "", 0 },
                    { "99999999999", 2147483647 } };
    for (const auto& c : numbers)
        EXPECT_EQ(ReadFieldNumber(QLatin1String(c.text)), c.number) << c.text;

    const struct {
        const char* path;
        int record;
        const char* file;
    } files[] = {
        { "/out/job.prn", 0, "/out/job.prn" },
        { "/out/job.prn", 1, "/out/job(1).prn" },
        { "/out/job.prn", 12, "/out/job(12).prn" },
        // The name ends at its last dot, not its first.
        { "/out/a.b.prn", 1, "/out/a.b(1).prn" },
        { "/out.d/job", 2, "/out.d/job(2)" },
    };
    for (const auto& c : files)
        EXPECT_EQ(RecordFileName(QLatin1String(c.path), c.record), QLatin1String(c.file)) << c.path << c.record;
}

TEST_F(PrintRunTest, QuantityAsTypedAndTheQuestionAboveTen)
{
    AddBox(100, 100);
    AddNumber(QStringLiteral("1"));
    m_host.m_fileOutput = true;
    const struct {
        const char* typed;
        int answer; // to question 63441; 0 when none may come
        const char* asked;
        const char* printed; // the quantity line, or none
    } cases[] = {
        { "10", 0, nullptr, "^PQ10,0,1,N" },
        { "11", IDYES, "11", "^PQ11,0,1,N" },
        { "12000", IDYES, "9999", "^PQ9999,0,1,N" },
        { "11", IDNO, "11", nullptr },
        { "0", 0, nullptr, nullptr },
        { "-3", 0, nullptr, nullptr },
        // A text without a digit is refused by name: see the counts below.
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QFile::remove(m_output);
        MessageRecorder messages;
        if (c.answer)
            messages.Answer(c.answer);
        m_host.m_quantityText = QLatin1String(c.typed);
        ASSERT_TRUE(Run().AskOutputFile());
        EXPECT_EQ(Run().PrintRun(), c.printed != nullptr);
        if (c.asked) {
            ASSERT_EQ(messages.Ids(), std::vector<int>{ 63441 });
            EXPECT_TRUE(messages.Messages()[0].text.contains(QLatin1String(c.asked)));
        } else {
            EXPECT_TRUE(messages.Empty());
        }
        const QByteArray bytes = ReadFileBytes(m_output);
        if (c.printed) {
            EXPECT_EQ(Count(bytes, c.printed), 1);
            EXPECT_EQ(Count(bytes, "^XA"), 3) << "the set-up block, the stored format and the label";
        } else {
            EXPECT_FALSE(QFile::exists(m_output));
        }
        EXPECT_EQ(Run().GetBusyCount(), 0);
    }
    EXPECT_TRUE(Received(1, 300).empty()) << "nothing went to the printer";
}

// A count has no decimals: "1.000", "1,000" and "1 000" typed as the
// quantity are a thousand labels in every session; a count that is no whole
// number prints nothing, with a message that names what was typed, rather
// than one label or any other count.
TEST_F(PrintRunTest, ThousandsInTheQuantityAndCountsThatAreNoWholeNumber)
{
    AddBox(100, 100);
    m_host.m_fileOutput = true;
    const struct {
        const char* quantity;
        const char* batch;
        int message; // 63441 asked and answered Yes, or the refusal; 0 none
        const char* printed; // the quantity line, or none
    } cases[] = {
        { "1.000", "1", 63441, "^PQ1000,0,1,N" },
        { "1,000", "1", 63441, "^PQ1000,0,1,N" },
        { "1 000", "1", 63441, "^PQ1000,0,1,N" },
        { "1'000", "1", 63441, "^PQ1000,0,1,N" },
        { "1,5", "1", 65341, nullptr },
        { "1.000,5", "1", 65341, nullptr },
        { "12 50", "1", 65341, nullptr },
        { "2", "1,5", 65342, nullptr },
        { "a dozen", "1", 65341, nullptr },
        { "2", "two", 65342, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quantity);
        QFile::remove(m_output);
        MessageRecorder messages;
        messages.Answer(IDYES);
        m_host.m_quantityText = QLatin1String(c.quantity);
        m_host.m_batchText = QLatin1String(c.batch);
        ASSERT_TRUE(Run().AskOutputFile());
        EXPECT_EQ(Run().PrintRun(), c.printed != nullptr);
        ASSERT_EQ(messages.Ids(), std::vector<int> { c.message });
        if (c.printed) {
            EXPECT_EQ(Count(ReadFileBytes(m_output), c.printed), 1);
        } else {
            EXPECT_TRUE(messages.Messages()[0].text.contains(QLatin1String(c.message == 65341 ? c.quantity : c.batch)))
                << messages.Messages()[0].text.toStdString();
            EXPECT_FALSE(QFile::exists(m_output));
        }
        EXPECT_EQ(Run().GetBusyCount(), 0);
    }
    m_host.m_batchText = QStringLiteral("1");
}

TEST_F(PrintRunTest, BatchOfThreeWithIncrementingNumbersIsOneDocument)
{
    AddNumber(QStringLiteral("1"));
    g_VariableList.AddInternalVariable(QStringLiteral("BATCHQTY"));
    AddText(300, kSourceInternal, QStringLiteral("BATCHQTY"));
    m_host.m_quantityText = QStringLiteral("2");
    CVariable* batchQty = g_VariableList.FindVariable(kTypeInternal, QStringLiteral("BATCHQTY"));

    // Chosen from the list, as the batch field does; then typed into it.
    Run().SetBatchQuantity(3, QStringLiteral("3"));
    m_host.m_batchText = QStringLiteral("3");
    MessageRecorder messages;
    ASSERT_TRUE(Run().PrintRun());
    g_BatchQuantity = 1;
    Run().SetBatchQuantity(1, QStringLiteral("1"));
    m_host.m_batchText = QStringLiteral(" 3 labels");
    ASSERT_TRUE(Run().PrintRun());
    EXPECT_EQ(g_BatchQuantity, 3) << "a typed batch is the batch quantity";
    EXPECT_EQ(batchQty->GetValue(), QStringLiteral("3"));

    const auto documents = Received(2);
    ASSERT_EQ(documents.size(), 2u) << "one document per batch";
    EXPECT_EQ(JobFields(documents[0]).join(QLatin1Char(' ')), QStringLiteral("1 3 2 3 3 3"));
    EXPECT_EQ(JobFields(documents[1]).join(QLatin1Char(' ')), QStringLiteral("4 3 5 3 6 3"));
    for (const QByteArray& d : documents)
        EXPECT_EQ(Count(d, "^PQ2,0,1,N"), 3);
    EXPECT_EQ(m_host.labelsAdvanced, 6);
    EXPECT_TRUE(messages.Empty());
}

// The batch quantity reaches a script through BATCHQTY. A save takes nothing
// of that from the open label: it prints a batch as the same label freshly
// opened does, and an unchanged label saves the same bytes again.
TEST_F(PrintRunTest, ASavedLabelPrintsABatchAsTheSameLabelFreshlyOpened)
{
    AddNumber(QStringLiteral("1"));
    g_VariableList.AddInternalVariable(QStringLiteral("BATCHQTY"));
    g_ScriptStore.SetAt(QStringLiteral("LOT"), QStringLiteral("RETURN \"B\" + STR$(BATCHQTY)"));
    g_VariableList.AddVariable(new CMacroScript(QStringLiteral("LOT")));
    AddText(300, kSourceMacroScript, QStringLiteral("LOT"));
    ASSERT_TRUE(g_DataTree.Rebuild());
    const QString path = m_dir.filePath(QStringLiteral("batch.labz"));
    ASSERT_TRUE(m_doc.DoSave(path));
    const QByteArray saved = ReadFileBytes(path);
    ASSERT_TRUE(m_doc.Save());
    EXPECT_EQ(ReadFileBytes(path), saved);

    MessageRecorder messages;
    const auto printBatchOfThree = [this] {
        Run().SetBatchQuantity(3, QStringLiteral("3"));
        m_host.m_batchText = QStringLiteral("3");
        EXPECT_TRUE(Run().PrintRun());
        m_run.reset();
    };
    printBatchOfThree();
    ASSERT_TRUE(m_doc.OnOpenDocument(path));
    printBatchOfThree();
    const auto documents = Received(2);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(JobFields(documents[0]).join(QLatin1Char(' ')), QStringLiteral("1 B3 2 B3 3 B3"));
    EXPECT_EQ(documents[0], documents[1]);
    EXPECT_TRUE(messages.Empty());
}

TEST_F(PrintRunTest, ThreeAcrossKeepTheRowOpenUntilItIsFullOrFinished)
{
    tagPAPERINFO& stock = g_Paper.m_current;
    stock.width = 300;
    stock.columns = 3;
    stock.horizontalPitch = 320;
    AddBox(0, 0, 100, 50);
    AddNumber(QStringLiteral("1"));
    MessageRecorder messages;

    m_host.m_quantityText = QStringLiteral("2");
    ASSERT_TRUE(Run().PrintRun());
    EXPECT_EQ(Run().GetPlaced(), 2);
    EXPECT_TRUE(m_host.rowOpen);
    EXPECT_TRUE(g_Printer.IsRowOpen());
    m_host.m_quantityText = QStringLiteral("1");
    ASSERT_TRUE(Run().PrintRun());
    EXPECT_EQ(Run().GetPlaced(), 0);
    EXPECT_EQ(Run().GetRows(), 1);
    EXPECT_FALSE(m_host.rowOpen);
    EXPECT_FALSE(g_Printer.IsJobOpen());

    // Finishing an open row: the rest of the row carries the fixed part only.
    m_host.m_quantityText = QStringLiteral("2");
    ASSERT_TRUE(Run().PrintRun());
    EXPECT_EQ(Run().RestartWithQuantity(), 1);
    EXPECT_EQ(Run().GetPlaced(), 0);
    EXPECT_FALSE(g_Printer.IsJobOpen());

    const auto documents = Received(2);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(JobFields(documents[0]).join(QLatin1Char(' ')), QStringLiteral("1 1 2"));
    EXPECT_EQ(Count(documents[0], "^GB"), 3) << "the fixed part in each column";
    // Printing started afresh: the numbers too.
    EXPECT_EQ(JobFields(documents[1]).join(QLatin1Char(' ')), QStringLiteral("3 3"));
    EXPECT_EQ(Count(documents[1], "^GB"), 3);
    EXPECT_TRUE(messages.Empty());
}

TEST_F(PrintRunTest, AllRecordsToThePrinterOneJobPerRecordSetUpOnce)
{
    std::vector<std::pair<int, QString>> parts;
    for (int i = 1; i <= 25; ++i)
        parts.emplace_back(1, QStringLiteral("P%1").arg(i));
    LinkParts(parts);
    LogEveryJob();
    MessageRecorder messages;
    Run().PrintAllRecords();
    EXPECT_EQ(messages.Ids(), std::vector<int>{ 63440 });
    EXPECT_TRUE(messages.Messages()[0].text.contains(QLatin1String("25")));

    const auto documents = Received(25);
    ASSERT_EQ(documents.size(), 25u);
    for (size_t i = 0; i < documents.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(documents[i].startsWith(kSetup), i == 0) << "only the first record carries the set-up block";
        EXPECT_EQ(JobFields(documents[i]), QStringList { QStringLiteral("P%1").arg(i + 1) });
    }
    const auto log = LogRecords();
    EXPECT_EQ(log.size(), 25u) << "one record per job, none twice";
    for (const auto& record : log)
        EXPECT_EQ(record, std::make_pair(1, 1));
    EXPECT_EQ(g_Printer.m_skipSetup, 0);
    EXPECT_EQ(Run().GetBusyCount(), 0);
    EXPECT_EQ(m_host.records, 25);
}

TEST_F(PrintRunTest, AllRecordsToFilesWithTheirCopyQuantities)
{
    LinkParts({ { 2, QStringLiteral("Bolt") }, { 12, QStringLiteral("Nut") }, { 3, QStringLiteral("Clip") } });
    g_DatabaseLink.m_firstFieldCopies = true;
    m_host.m_fileOutput = true;
    const QString files[] = { m_output, m_dir.filePath(QStringLiteral("job(1).prn")),
                              m_dir.filePath(QStringLiteral("job(2).prn")) };
    for (const int answer : { IDYES, IDNO }) {
        SCOPED_TRACE(answer == IDYES ? "Yes to 12 copies" : "No to 12 copies");
        for (const QString& f : files)
            QFile::remove(f);
        MessageRecorder messages;
        messages.Answer(IDYES);
        messages.Answer(answer);
        Run().PrintAllRecords();
        // A record skipped at its copies is named at the end.
        if (answer == IDYES) {
            EXPECT_EQ(messages.Ids(), (std::vector<int>{ 63440, 63441 }));
        } else {
            ASSERT_EQ(messages.Ids(), (std::vector<int>{ 63440, 63441, 64211 }));
            EXPECT_EQ(messages.Messages()[2].text,
                      QStringLiteral("2 of the 3 records were printed. These were not:\n"
                                     "Record 2 (Id: 2): skipped, its 12 copies were not confirmed"));
        }
        EXPECT_EQ(JobFields(ReadFileBytes(files[0])), QStringList { QStringLiteral("Bolt") });
        EXPECT_EQ(Count(ReadFileBytes(files[0]), "^PQ2,"), 1);
        EXPECT_EQ(QFile::exists(files[1]), answer == IDYES) << "No skips only that record";
        if (answer == IDYES) {
            EXPECT_EQ(Count(ReadFileBytes(files[1]), "^PQ12,"), 1);
        }
        EXPECT_EQ(JobFields(ReadFileBytes(files[2])), QStringList { QStringLiteral("Clip") });
        EXPECT_EQ(Count(ReadFileBytes(files[2]), "^PQ3,"), 1);
        EXPECT_EQ(m_host.GetQuantityText(), QStringLiteral("3")) << "the last record's copies stay in the field";
    }
    EXPECT_EQ(QDir(m_dir.path()).entryList({ QStringLiteral("*.prn") }).size(), 2) << "no other file written";
    EXPECT_TRUE(Received(1, 300).empty());

    // The save dialog cancelled: nothing prints.
    m_cancelSave = true;
    QFile::remove(files[0]);
    MessageRecorder messages;
    Run().PrintAllRecords();
    m_host.m_quantityText = QStringLiteral("1");
    EXPECT_FALSE(Run().AskOutputFile());
    EXPECT_FALSE(QFile::exists(files[0]));
    EXPECT_EQ(m_host.labelsAdvanced, 5);
}

TEST_F(PrintRunTest, AllRecordsAcrossAndAfterAFailureLeaveNoSkippedSetUp)
{
    tagPAPERINFO& stock = g_Paper.m_current;
    stock.width = 300;
    stock.columns = 3;
    stock.horizontalPitch = 320;
    LinkParts({ { 1, QStringLiteral("A") }, { 1, QStringLiteral("B") } });
    MessageRecorder messages;
    Run().PrintAllRecords();
    EXPECT_EQ(g_Printer.m_skipSetup, 0);
    EXPECT_TRUE(g_Printer.IsRowOpen()) << "two of three places filled";
    EXPECT_EQ(Run().RestartWithQuantity(), 1);
    const auto documents = Received(1);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(JobFields(documents[0]).join(QLatin1Char(' ')), QStringLiteral("A B"));

    // The printer gone before the first record: the printer choice comes up
    // and is cancelled, which is not an error; the job does not start.
    stock.columns = 1;
    ASSERT_TRUE(m_server.DeleteQueue(QStringLiteral("LabelQueue")));
    g_Printer.ClosePrinter();
    messages.Clear();
    Run().PrintAllRecords();
    EXPECT_EQ(g_Printer.m_skipSetup, 0);
    EXPECT_EQ(messages.Ids(), (std::vector<int>{ 63440 }));
    EXPECT_FALSE(g_Printer.IsJobOpen());
    EXPECT_EQ(Run().GetBusyCount(), 0);
}

// A run that ends early says once why and how many labels went out; the log
// holds those; the counter goes on after every number that was sent.
TEST_F(PrintRunTest, RunEndingEarlyReportsOnceAndLogsWhatWentOut)
{
    enum Cause { kListenerStops, kQueueDeleted, kOperatorCancels, kOperatorStops };
    const struct {
        Cause cause;
        const char* name;
        const char* next; // the counter's next number
    } cases[] = {
        { kListenerStops, "the printer stops taking jobs", "103" },
        { kQueueDeleted, "the queue is deleted", "103" },
        { kOperatorCancels, "the operator cancels the driver warning", "102" },
        { kOperatorStops, "the operator cancels the run", "102" },
    };
    LinkParts({ { 1, QStringLiteral("A") }, { 1, QStringLiteral("B") }, { 1, QStringLiteral("C") },
                { 1, QStringLiteral("D") } });
    AddNumber(QStringLiteral("SN"), kSourceSerialCounter);
    Spooler::SetDeliveryTimeout(5000);
    const auto pushName = m_host.onRecord;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with a printer that takes jobs and no log.
        m_run.reset();
        g_Printer.ClosePrinter();
        m_server.Stop();
        m_listener.Stop();
        ASSERT_TRUE(m_listener.Start());
        ASSERT_TRUE(m_server.Start({ { QStringLiteral("LabelQueue"), m_listener.Port() } }));
        ASSERT_TRUE(g_Printer.OpenPrinter());
        g_PrintLog.Close();
        QFile::remove(CPrintLog::FilePath());
        LogEveryJob();
        ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("SN"), QStringLiteral("100")));
        g_DatabaseLink.m_sourceKind = kSourceKindAccess;
        g_DatabaseLink.m_textDriverWarning = false;

        MessageRecorder messages;
        messages.Answer(IDYES);
        m_host.onRecord = [&](int record) {
            pushName(record);
            if (record != 3)
                return;
            switch (c.cause) {
            case kListenerStops:
                m_listener.Stop();
                break;
            case kQueueDeleted:
                m_server.DeleteQueue(QStringLiteral("LabelQueue"));
                break;
            case kOperatorCancels:
                // An Excel source with long texts: the warning comes, the operator cancels.
                g_DatabaseLink.m_sourceKind = kSourceKindExcel;
                g_DatabaseLink.m_textDriverWarning = true;
                messages.Answer(IDCANCEL);
                break;
            case kOperatorStops:
                m_run->Cancel();
                break;
            }
        };
        Run().PrintAllRecords();
        const std::vector<int> ids = messages.Ids();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 65300), 1) << "one message";
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 63198), 0) << "the printer's own message is in it";
        // The records the run did not come to are named in the same message.
        const QString text = messages.Messages().back().text;
        EXPECT_TRUE(text.endsWith(QLatin1String(": 2\n\n2 of the 4 records were printed. These were not:\n"
                                                "Records 3 to 4: not reached, printing stopped")))
            << text.toStdString();
        if (c.cause == kOperatorCancels || c.cause == kOperatorStops)
            EXPECT_TRUE(text.startsWith(LoadResString(65301))) << text.toStdString();
        else
            EXPECT_TRUE(text.startsWith(QStringLiteral("The printer reported an error:\n"))) << text.toStdString();
        EXPECT_EQ(m_host.records, 3) << "the run ends at the third record";
        EXPECT_EQ(LogRecords(), (std::vector<std::pair<int, int>>{ { 1, 1 }, { 1, 1 } }));
        EXPECT_EQ(Run().GetBusyCount(), 0);
        // What a program started to print ends with: a Cancel is no failure.
        const bool cancelled = c.cause == kOperatorCancels || c.cause == kOperatorStops;
        EXPECT_EQ(g_Printer.LastRunCancelled(), cancelled);
        EXPECT_EQ(g_Printer.LastOutputFailed(), !cancelled);
        if (cancelled) {
            EXPECT_TRUE(g_Printer.LastRunReport().startsWith(QLatin1String(
                "Printing was cancelled. Labels that went out before: 2\n\n2 of the 4 records were printed.")))
                << g_Printer.LastRunReport().toStdString();
        }

        // What the next run starts from.
        m_run->LeavePrintMode();
        EXPECT_EQ(g_SerialNumStore.Lookup(QStringLiteral("SN"))->value, QLatin1String(c.next));
        m_host.records = 0;
    }
}

TEST_F(PrintRunTest, LeavingPrintModeEndsAnOpenJobAndWritesTheCounterBack)
{
    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("SN"), QStringLiteral("7")));
    tagPAPERINFO& stock = g_Paper.m_current;
    stock.width = 300;
    stock.columns = 3;
    stock.horizontalPitch = 320;
    AddNumber(QStringLiteral("SN"), kSourceSerialCounter);
    MessageRecorder messages;
    ASSERT_TRUE(Run().PrintRun());
    EXPECT_TRUE(g_Printer.IsRowOpen());
    m_run.reset();
    EXPECT_FALSE(g_Printer.IsJobOpen());
    EXPECT_EQ(Joined(Received(1)), QStringLiteral("7"));
    CSerialNumStore file;
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.Lookup(QStringLiteral("SN"))->value, QStringLiteral("8"));
    EXPECT_TRUE(messages.Empty());
}

// The operator's Cancel stops the run before its next label; a batch, which
// goes out whole or not at all, is dropped. The next run prints as usual.
TEST_F(PrintRunTest, CancelStopsTheRunBeforeTheNextLabelAndDropsTheBatch)
{
    AddNumber(QStringLiteral("1"));
    LogEveryJob();
    m_host.m_batchText = QStringLiteral("5");
    m_host.onAdvance = [this](int label) {
        if (label == 2)
            m_run->Cancel();
    };
    MessageRecorder messages;
    EXPECT_FALSE(Run().PrintRun());
    EXPECT_EQ(m_host.labelsAdvanced, 2);
    ASSERT_EQ(messages.Ids(), std::vector<int> { 65300 });
    const QString text = messages.Messages()[0].text;
    EXPECT_TRUE(text.startsWith(LoadResString(65301))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QLatin1String(": 0"))) << text.toStdString();
    EXPECT_TRUE(Received(1, 500).empty()) << "nothing of the batch is printed";
    EXPECT_FALSE(g_Printer.IsJobOpen());
    EXPECT_EQ(m_server.ActiveJobs(QStringLiteral("LabelQueue")), 0);
    EXPECT_FALSE(QFile::exists(CPrintLog::FilePath())) << "nothing went out to log";
    EXPECT_EQ(Run().GetBusyCount(), 0);

    m_host.onAdvance = nullptr;
    m_host.m_batchText = QStringLiteral("1");
    messages.Clear();
    EXPECT_TRUE(Run().PrintRun());
    EXPECT_EQ(Joined(Received(1)), QStringLiteral("3")) << "the numbers the dropped labels took stay used";
    EXPECT_TRUE(messages.Empty());
}

// A picture that the records name and whose file fails is read once over a
// run over records: the file, mended behind the run with its size and time
// of change kept, still fails for the records after it. Each record's label
// is refused, and one message at the end names the file.
TEST_F(PrintRunTest, APictureThatFailedIsNotReadAgainOverTheRecordsOfARun)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    const QString file = m_dir.filePath(QStringLiteral("logo.bmp"));
    ASSERT_TRUE(image.save(file, "BMP"));
    const QByteArray good = ReadFileBytes(file);
    QByteArray damaged = good;
    damaged[28] = char(7); // a depth no bitmap has
    const QDateTime modified = QFileInfo(file).lastModified();
    const auto write = [&](const QByteArray& bytes) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
        ASSERT_TRUE(out.flush());
        ASSERT_TRUE(out.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    write(damaged);

    LinkParts({ { 1, QStringLiteral("logo") }, { 1, QStringLiteral("logo") }, { 1, QStringLiteral("logo") } });
    CImage* picture = AddRecordPicture();
    const auto showName = m_host.onRecord;
    m_host.onRecord = [&, showName](int record) {
        showName(record);
        if (record == 2)
            write(good);
        g_DataTree.SetInputValue(
            picture, g_DatabaseLink.GetFieldText(QStringLiteral("Name")), kSourceDatabase, QStringLiteral("Name"), 1);
    };
    {
        // The pane's own read of the first record, a work of its own.
        MessageRecorder quiet;
        Run();
    }
    MessageRecorder messages;
    Run().PrintAllRecords();
    EXPECT_EQ(m_host.records, 3);
    // The first record says why it was refused and the run goes on; the
    // records refused alike are not asked about again; the run's end names
    // them all. The picture is not named again: the first record's message did.
    EXPECT_EQ(messages.Ids(), (std::vector<int> { 63440, 64210, 64211 }));
    EXPECT_TRUE(messages.Messages()[1].text.contains(
        FormatResString(63013, { QStringLiteral("Logo"), ToStoredPath(m_dir.filePath(QStringLiteral("logo.bmp"))) })))
        << messages.Messages()[1].text.toStdString();
    EXPECT_EQ(RecordsOnly(messages.Messages().back().text),
              QStringLiteral("0 of the 3 records were printed. These were not:\n"
                             "Record 1 (Id: 1): refused\nRecord 2 (Id: 2): refused\nRecord 3 (Id: 3): refused"));
    EXPECT_TRUE(Received(1, 500).empty()) << "no label goes out without its picture";

    // A run of its own reads the file again.
    messages.Clear();
    g_DataTree.SetInputValue(picture, QStringLiteral("logo"), kSourceDatabase, QStringLiteral("Name"), 1);
    EXPECT_TRUE(picture->GetBitmap().IsAllocated());
    EXPECT_TRUE(messages.Empty());
}

// Over records, a record whose label is refused says so in one message that
// names it and why, and asks whether the run goes on; the run's end says how
// many records printed and names those that did not go out, at most twenty
// of those refused. A value of the data source is put right there.
TEST_F(PrintRunTest, ARefusedRecordIsNamedAndTheRunGoesOnOrStopsThere)
{
    QStringList manyRefused;
    for (int i = 1; i <= 20; ++i)
        manyRefused << QStringLiteral("Record %1 (Id: %1): refused").arg(i);
    manyRefused << QStringLiteral("and 5 more");
    const struct {
        const char* what;
        std::vector<QString> weights;
        std::vector<int> answers; // to the refused records that ask, in order
        QStringList printed;
        std::vector<int> ids; // the messages after question 63440
        QStringList end; // the lines of the run's end that name records
    } cases[] = {
        // The second record refused alike is not asked about.
        { "go on", { "2", "abc", "3", "x" }, { IDYES }, { "4", "6" }, { 64210, 64211 },
            { "Record 2 (Id: 2): refused", "Record 4 (Id: 4): refused" } },
        { "stop there", { "2", "abc", "3", "4", "5" }, { IDNO }, { "4" }, { 64210, 64211 },
            { "Record 2 (Id: 2): refused", "Records 3 to 5: not reached, printing stopped" } },
        { "nothing refused", { "2", "3" }, {}, { "4", "6" }, {}, {} },
        // The last record, refused, has no next one to ask about.
        { "the last refused", { "2", "abc" }, {}, { "4" }, { 64213, 64211 }, { "Record 2 (Id: 2): refused" } },
        { "many refused", std::vector<QString>(25, QStringLiteral("abc")), { IDYES }, {}, { 64210, 64211 },
            manyRefused },
    };
    size_t received = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_run.reset();
        g_ElementList.DeleteAll();
        g_VariableList.DeleteAll();
        g_DatabaseLink.Close();
        QFile::remove(m_dir.filePath(QStringLiteral("parts.db")));
        // The name is the weight, of which a calculation makes the printed
        // double; the key field names the record.
        std::vector<std::pair<int, QString>> parts;
        for (size_t i = 0; i < c.weights.size(); ++i)
            parts.emplace_back(int(101 + i), c.weights[i]);
        LinkParts(parts);
        g_ElementList.GetAt(0)->SetName(QStringLiteral("Weight"));
        g_ElementList.GetAt(0)->SetNoPrint(true);
        AddTwice(QStringLiteral("Twice"), QStringLiteral("Weight"));
        AddText(500, kSourceCalculation, QStringLiteral("Twice"));

        MessageRecorder messages;
        messages.Answer(IDYES);
        for (const int answer : c.answers)
            messages.Answer(answer);
        Run().PrintAllRecords();
        std::vector<int> ids { 63440 };
        ids.insert(ids.end(), c.ids.begin(), c.ids.end());
        EXPECT_EQ(messages.Ids(), ids);
        EXPECT_EQ(Run().GetBusyCount(), 0);
        if (!c.printed.isEmpty()) {
            // One document a record.
            const auto documents = Received(received + c.printed.size());
            ASSERT_EQ(documents.size(), received + c.printed.size());
            QStringList fields;
            for (size_t i = received; i < documents.size(); ++i)
                fields << JobFields(documents[i]);
            EXPECT_EQ(fields, c.printed) << "the records before the stop go out";
            received = documents.size();
        }
        if (c.ids.empty() || messages.Messages().size() != ids.size())
            continue;
        const QString asked = messages.Messages()[1].text;
        EXPECT_TRUE(asked.startsWith(c.end.first().section(QLatin1Char(':'), 0, 1) + QStringLiteral(" was not printed.")))
            << asked.toStdString();
        EXPECT_TRUE(asked.contains(QLatin1String("\"abc\", the value of the element Weight"))) << asked.toStdString();
        EXPECT_TRUE(asked.contains(QLatin1String("The value comes from the data source: correct it there")))
            << asked.toStdString();
        const QString end = RecordsOnly(messages.Messages().back().text);
        EXPECT_EQ(end,
                  QStringLiteral("%1 of the %2 records were printed. These were not:\n")
                          .arg(c.printed.size())
                          .arg(c.weights.size())
                      + c.end.join(QLatin1Char('\n')));
    }
}

// A first record that is refused (its picture is missing) takes the printer's
// set-up block with it to nowhere: the first job that goes out carries it,
// to the printer as to files, and no other job does. The record is named
// once, in its own message; the run's end names it again among those that
// did not go out, and the picture is not reported a second time.
TEST_F(PrintRunTest, TheFirstJobThatGoesOutCarriesTheSetUpBlockWhenTheFirstRecordIsRefused)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    ASSERT_TRUE(image.save(m_dir.filePath(QStringLiteral("logo.bmp")), "BMP"));
    // Twelve records: the jobs begin at the first and the eleventh.
    std::vector<std::pair<int, QString>> parts { { 1, QStringLiteral("gone") } };
    for (int i = 2; i <= 12; ++i)
        parts.emplace_back(1, QStringLiteral("logo"));
    LinkParts(parts);
    CImage* picture = AddRecordPicture();
    const auto showName = m_host.onRecord;
    m_host.onRecord = [&, showName](int record) {
        showName(record);
        g_DataTree.SetInputValue(
            picture, g_DatabaseLink.GetFieldText(QStringLiteral("Name")), kSourceDatabase, QStringLiteral("Name"), 1);
    };
    {
        // The pane's own read of the first record names the picture, once.
        MessageRecorder quiet;
        Run();
    }
    const QString missing = ToStoredPath(m_dir.filePath(QStringLiteral("gone.bmp")));
    for (const bool toFile : { false, true }) {
        SCOPED_TRACE(toFile ? "to files" : "to the printer");
        m_host.m_fileOutput = toFile;
        MessageRecorder messages;
        Run().PrintAllRecords();
        ASSERT_EQ(messages.Ids(), (std::vector<int> { 63440, 64210, 64211 }));
        EXPECT_TRUE(messages.Messages()[1].text.startsWith(QStringLiteral("Record 1 (Id: 1) was not printed.")))
            << messages.Messages()[1].text.toStdString();
        EXPECT_TRUE(messages.Messages()[1].text.contains(missing)) << messages.Messages()[1].text.toStdString();
        EXPECT_EQ(RecordsOnly(messages.Messages()[2].text),
                  QStringLiteral("11 of the 12 records were printed. These were not:\nRecord 1 (Id: 1): refused"));

        std::vector<QByteArray> jobs;
        if (toFile) {
            EXPECT_FALSE(QFile::exists(m_output)) << "no file for the refused record";
            for (int i = 1; i < 12; ++i)
                jobs.push_back(ReadFileBytes(RecordFileName(m_output, i)));
        } else {
            jobs = Received(11);
        }
        ASSERT_EQ(jobs.size(), 11u);
        for (size_t i = 0; i < jobs.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(jobs[i].startsWith(kSetup), i == 0) << "the first job that goes out carries the set-up block";
            EXPECT_EQ(Count(jobs[i], "^JUS"), i == 0 ? 1 : 0);
            EXPECT_EQ(Count(jobs[i], "~DGR:"), 1) << "each with its picture";
        }
        EXPECT_EQ(g_Printer.m_skipSetup, 0);
    }
    EXPECT_TRUE(Received(12, 300).size() == 11u) << "nothing more went to the printer";
}

// What a run over records did not print, named at its end as the operator
// finds it in the source: by its place in the file, whatever the navigator
// sorts by, and by a field that is not the copies; a record skipped at its
// copies (its question names it), one of no copies, a refused one, and after
// a stop the records not reached, as ranges of places. The bytes of the
// records that went out.
TEST_F(PrintRunTest, TheRunsEndNamesWhatDidNotGoOutAsTheSourceHoldsIt)
{
    const QString csv = m_dir.filePath(QStringLiteral("items.csv"));
    {
        QFile items(csv);
        ASSERT_TRUE(items.open(QIODevice::WriteOnly));
        ASSERT_GT(items.write("Copies,Name,Weight\r\n"
                              "1,Rope,2\r\n"
                              "12,Bolt,1\r\n"
                              "1,Chain,abc\r\n"
                              "0,Hook,3\r\n"
                              "1,Nail,\r\n"
                              "1,Anchor,4\r\n"
                              "1,Wire,5\r\n"
                              "1,Clip,6\r\n"
                              "1,Ring,7\r\n"
                              "1,Rod,8\r\n"),
            0);
    }
    ASSERT_NO_FATAL_FAILURE(LinkTextSource(csv, true));
    g_DatabaseLink.m_firstFieldCopies = true;
    ASSERT_EQ(g_DatabaseLink.OpenRecordset(), 10);
    // The operator searches by name: the run follows the names.
    ASSERT_TRUE(g_DatabaseLink.SortByField(QStringLiteral("Name")));

    CText* item = AddText(100, kSourceDatabase, QStringLiteral("Name"));
    CText* weight = AddPrinterText(200, kSourceDatabase, QStringLiteral("Weight"), QStringLiteral("Weight"));
    weight->SetNoPrint(true);
    weight->m_required = true;
    AddTwice(QStringLiteral("Twice"), QStringLiteral("Weight"));
    AddText(300, kSourceCalculation, QStringLiteral("Twice"));
    m_host.onRecord = [&](int) {
        for (CText* text : { item, weight })
            g_DataTree.SetInputValue(text, g_DatabaseLink.GetFieldText(text->m_sourceName), kSourceDatabase,
                                     text->m_sourceName, 1);
    };

    // In the run's order: Anchor prints; Bolt's 12 copies are not confirmed;
    // Chain is refused for its weight and the run goes on; Clip prints; Hook
    // has no copies; Nail is refused for another reason, its weight missing,
    // and the run stops there.
    MessageRecorder messages;
    for (const int answer : { IDYES, IDNO, IDYES, IDNO })
        messages.Answer(answer);
    Run().PrintAllRecords();
    ASSERT_EQ(messages.Ids(), (std::vector<int> { 63440, 63441, 64210, 64210, 64211 }));
    EXPECT_EQ(messages.Messages()[1].text, QStringLiteral("Print 12 copies of the label of Record 2 (Name: Bolt)?"));
    EXPECT_TRUE(messages.Messages()[2].text.startsWith(QStringLiteral("Record 3 (Name: Chain) was not printed.")))
        << messages.Messages()[2].text.toStdString();
    EXPECT_TRUE(messages.Messages()[3].text.startsWith(QStringLiteral("Record 5 (Name: Nail) was not printed.")))
        << messages.Messages()[3].text.toStdString();
    EXPECT_EQ(messages.Messages()[4].text,
              QStringLiteral("2 of the 10 records were printed. These were not:\n"
                             "Record 2 (Name: Bolt): skipped, its 12 copies were not confirmed\n"
                             "Record 3 (Name: Chain): refused. The label was not printed: the calculation Twice cannot compute with "
                       "\"abc\", the value of the element Weight.\n"
                             "Record 4 (Name: Hook): skipped, its copy quantity is 0\n"
                             "Record 5 (Name: Nail): refused. The element Weight must have a value before the label is printed.\n"
                             "Record 1: not reached, printing stopped\n"
                             "Record 7: not reached, printing stopped\n"
                             "Records 9 to 10: not reached, printing stopped"));

    const auto documents = Received(2);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(JobFields(documents[0]), (QStringList { QStringLiteral("Anchor"), QStringLiteral("8") }));
    EXPECT_EQ(JobFields(documents[1]), (QStringList { QStringLiteral("Clip"), QStringLiteral("12") }));
    EXPECT_TRUE(documents[0].startsWith(kSetup));
    EXPECT_EQ(Count(documents[1], "^JUS"), 0);
    for (const QByteArray& d : documents)
        EXPECT_EQ(Count(d, "^PQ1,"), 1);
    EXPECT_TRUE(Received(3, 300).size() == 2u) << "nothing more went out";
    EXPECT_EQ(Run().GetBusyCount(), 0);
}

namespace
{
// A shop's export of its articles as the sqlite3 shell writes it: an article
// number, a name and a price, the second price left empty; the price column
// under the name given.
QString ExportArticles(const QString& path, const char* mode, const char* priceColumn = "Price")
{
    return ExportWithSqliteShell(path, mode,
        QStringLiteral("CREATE TABLE items (Article, Name, Price);"
                       "INSERT INTO items VALUES ('A-1', 'Rope 5m', '4'), ('B-2', 'Chain', '');"
                       "SELECT Article, Name, Price AS \"%1\" FROM items;")
            .arg(QLatin1String(priceColumn)));
}

// The label of a name and a total, twice the unprinted price, linked to the
// articles' file; each record hands its fields to the elements.
class ArticleRunTest : public PrintRunTest
{
protected:
    void LinkArticles(const QString& csv)
    {
        ASSERT_NO_FATAL_FAILURE(LinkTextSource(csv, true));
        ASSERT_EQ(g_DatabaseLink.OpenRecordset(), 2);
        CText* name = AddText(100, kSourceDatabase, QStringLiteral("Name"));
        CText* price = AddText(200, kSourceDatabase, QStringLiteral("Price"));
        price->SetName(QStringLiteral("Price"));
        price->SetNoPrint(true);
        AddTwice(QStringLiteral("Total"), QStringLiteral("Price"));
        AddText(300, kSourceCalculation, QStringLiteral("Total"));
        m_host.onRecord = [name, price](int) {
            for (CText* text : { name, price })
                g_DataTree.SetInputValue(
                    text, g_DatabaseLink.GetFieldText(text->m_sourceName), kSourceDatabase, text->m_sourceName, 1);
        };
    }
};
} // namespace

// The label prints a name and a total, twice the price, from a file a shop
// exported. An empty price counts as 0, and the run's end names the record.
// Exported again with tabs, the file holds none of the label's fields: one
// message names them and the file, and nothing prints, from Print All
// Records as from Print; no message of a field not found comes.
TEST_F(ArticleRunTest, ASourceExportedAgainWithTabsIsNamedOnceAndNothingPrints)
{
    const QString csv = m_dir.filePath(QStringLiteral("articles.csv"));
    const QString why = ExportArticles(csv, "-csv");
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(LinkArticles(csv));
    MessageRecorder messages;
    messages.Answer(IDYES);
    Run().PrintAllRecords();
    ASSERT_EQ(messages.Ids(), (std::vector<int> { 63440, 65348 }));
    EXPECT_EQ(messages.Messages()[1].text,
        QStringLiteral("These records were printed with an empty value counted as 0:\n"
                       "Record 2 (Article: B-2): Total counted the empty Price as 0"));
    const auto documents = Received(2);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(JobFields(documents[0]), (QStringList { QStringLiteral("Rope 5m"), QStringLiteral("8") }));
    EXPECT_EQ(JobFields(documents[1]), (QStringList { QStringLiteral("Chain"), QStringLiteral("0") }));

    // The same rows exported again, with tabs: read again as the print pane
    // reads a changed file, they are one column.
    ASSERT_EQ(ExportArticles(csv, "-tabs"), QString());
    ASSERT_TRUE(g_DatabaseLink.RereadChangedSource());
    for (const bool all : { true, false }) {
        SCOPED_TRACE(all ? "Print All Records" : "Print");
        messages.Clear();
        if (all)
            Run().PrintAllRecords();
        else
            EXPECT_FALSE(Run().PrintRun());
        ASSERT_EQ(messages.Ids(), std::vector<int> { 65351 });
        const QString text = messages.Messages()[0].text;
        EXPECT_TRUE(
            text.contains(QDir::toNativeSeparators(csv) + QStringLiteral("\n\nThe fields not found:\nName\nPrice\n\n")))
            << text.toStdString();
        EXPECT_EQ(Run().GetBusyCount(), 0);
    }
    EXPECT_EQ(Received(3, 500).size(), 2u) << "nothing more went out";
}

// A column renamed in the file: the label's field is missing, the others
// are there. The print asks once, naming it; No prints nothing, Yes prints
// the records without it (a total of 0, named at the end), and the next
// prints do not ask again.
TEST_F(ArticleRunTest, AFieldRenamedInTheSourceIsAskedAboutOnce)
{
    const QString csv = m_dir.filePath(QStringLiteral("articles.csv"));
    const QString why = ExportArticles(csv, "-csv", "Unit price");
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(LinkArticles(csv));
    const QString zeros = QStringLiteral("These records were printed with an empty value counted as 0:\n"
                                         "Record 1 (Article: A-1): Total counted the empty Price as 0\n"
                                         "Record 2 (Article: B-2): Total counted the empty Price as 0");
    MessageRecorder messages;
    messages.Answer(IDNO);
    Run().PrintAllRecords();
    ASSERT_EQ(messages.Ids(), std::vector<int> { 65352 });
    EXPECT_EQ(messages.Messages()[0].text,
        QStringLiteral("These fields that the label prints are not in its data source:\n%1\n\nPrice\n\n"
                       "Yes: print without them; they stay empty.\n"
                       "No: print nothing now, to correct the file or the label first.")
            .arg(QDir::toNativeSeparators(csv)));
    EXPECT_TRUE(Received(1, 500).empty());

    messages.Clear();
    messages.Answer(IDYES);
    messages.Answer(IDYES);
    Run().PrintAllRecords();
    ASSERT_EQ(messages.Ids(), (std::vector<int> { 65352, 63440, 65348 }));
    EXPECT_EQ(messages.Messages()[2].text, zeros);
    messages.Clear();
    messages.Answer(IDYES);
    Run().PrintAllRecords();
    ASSERT_EQ(messages.Ids(), (std::vector<int> { 63440, 65348 })) << "the same missing field is not asked again";
    messages.Clear();
    EXPECT_TRUE(Run().PrintRun());
    EXPECT_TRUE(messages.Empty());
    const auto documents = Received(5);
    ASSERT_EQ(documents.size(), 5u);
    for (size_t i = 0; i < documents.size(); ++i)
        EXPECT_EQ(JobFields(documents[i]),
            (QStringList { QLatin1String(i % 2 == 0 && i < 4 ? "Rope 5m" : "Chain"), QStringLiteral("0") }))
            << i;
}

// The operator's Cancel before the first record went out: the run's message
// names every record as not reached, and the printer keeps that the run was
// cancelled, no failure, with that report, until a label goes out again.
TEST_F(PrintRunTest, ACancelBeforeTheFirstRecordNamesTheRecordsNotReached)
{
    LinkParts({ { 1, QStringLiteral("A") }, { 1, QStringLiteral("B") }, { 1, QStringLiteral("C") } });
    const auto pushName = m_host.onRecord;
    m_host.onRecord = [&](int record) {
        pushName(record);
        if (record == 1)
            m_run->Cancel();
    };
    MessageRecorder messages;
    messages.Answer(IDYES);
    Run().PrintAllRecords();
    ASSERT_EQ(messages.Ids(), (std::vector<int> { 63440, 65300 }));
    const QString records = QStringLiteral("0 of the 3 records were printed. These were not:\n"
                                           "Records 1 to 3: not reached, printing stopped");
    EXPECT_EQ(messages.Messages()[1].text,
        LoadResString(65301) + QStringLiteral("\n\nPrinting stopped. Labels that went out before it stopped: 0\n\n")
            + records);
    EXPECT_TRUE(g_Printer.LastRunCancelled());
    EXPECT_FALSE(g_Printer.LastOutputFailed());
    EXPECT_EQ(g_Printer.LastRunReport(),
        QStringLiteral("Printing was cancelled. Labels that went out before: 0\n\n") + records);
    EXPECT_TRUE(Received(1, 500).empty());
    EXPECT_EQ(Run().GetBusyCount(), 0);

    m_host.onRecord = pushName;
    messages.Clear();
    EXPECT_TRUE(Run().PrintRun());
    EXPECT_EQ(Received(1).size(), 1u);
    EXPECT_FALSE(g_Printer.LastRunCancelled()) << "a label went out since";
    EXPECT_TRUE(messages.Empty());
}

// Many records refused for one reason ask once: the first of each reason
// asks whether the run goes on, the others of that reason are refused
// without asking, and the run's end names every record that did not go out.
// Here a weight a calculation cannot read, and an empty weight that the
// element requires.
TEST_F(PrintRunTest, RecordsRefusedForTheSameReasonAreAskedAboutOnce)
{
    LinkParts({ { 1, QStringLiteral("abc") }, { 1, QStringLiteral("x") }, { 1, QString() }, { 1, QString() },
        { 1, QStringLiteral("4") } });
    CElement* weight = g_ElementList.GetAt(0);
    weight->SetName(QStringLiteral("Weight"));
    weight->SetNoPrint(true);
    weight->m_required = true;
    AddTwice(QStringLiteral("Twice"), QStringLiteral("Weight"));
    AddText(500, kSourceCalculation, QStringLiteral("Twice"));
    MessageRecorder messages;
    for (int i = 0; i < 3; ++i)
        messages.Answer(IDYES);
    Run().PrintAllRecords();
    ASSERT_EQ(messages.Ids(), (std::vector<int> { 63440, 64210, 64210, 64211 }));
    EXPECT_TRUE(messages.Messages()[1].text.startsWith(QStringLiteral("Record 1 (Id: 1) was not printed.")))
        << messages.Messages()[1].text.toStdString();
    EXPECT_TRUE(messages.Messages()[1].text.contains(QStringLiteral("\"abc\", the value of the element Weight")));
    EXPECT_TRUE(messages.Messages()[2].text.startsWith(QStringLiteral("Record 3 (Id: 3) was not printed.")))
        << messages.Messages()[2].text.toStdString();
    EXPECT_EQ(RecordsOnly(messages.Messages()[3].text),
        QStringLiteral("1 of the 5 records were printed. These were not:\n"
                       "Record 1 (Id: 1): refused\nRecord 2 (Id: 2): refused\n"
                       "Record 3 (Id: 3): refused\nRecord 4 (Id: 4): refused"));
    const auto documents = Received(1);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(JobFields(documents[0]), QStringList { QStringLiteral("8") });
    EXPECT_TRUE(Received(2, 500).size() == 1u) << "nothing more went out";
}

// A counter that starts from a record's field reads it once, from the record
// shown when printing begins. A value it refuses refuses every record; the
// message names the record the value came from, not the record being
// printed (the run goes by another order), and is asked once.
TEST_F(PrintRunTest, ACounterStartRefusedNamesTheRecordItCameFrom)
{
    LinkParts({ { 1, QStringLiteral("5.5") }, { 1, QStringLiteral("1") }, { 1, QStringLiteral("2") } });
    auto* number = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("N")));
    number->m_startSourceKind = kSourceDatabase;
    number->m_startSourceName = QStringLiteral("Name");
    AddText(100, kSourceIncNumber, QStringLiteral("N"));
    Run();
    EXPECT_EQ(number->GetValue(), QStringLiteral("5.5"));
    ASSERT_TRUE(g_DatabaseLink.SortByField(QStringLiteral("Name")));
    MessageRecorder messages;
    messages.Answer(IDYES);
    messages.Answer(IDYES);
    Run().PrintAllRecords();
    ASSERT_EQ(messages.Ids(), (std::vector<int> { 63440, 64210, 64211 }));
    const QString asked = messages.Messages()[1].text;
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Record 2 (Id: 2) was not printed."))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral(
        "The value comes from the field Name of Record 1 (Id: 1), where printing took it: correct it there")))
        << asked.toStdString();
    // Each line says why, though the operator was asked about one record.
    const QStringList end = messages.Messages()[2].text.split(QLatin1Char('\n'));
    ASSERT_EQ(end.size(), 4) << messages.Messages()[2].text.toStdString();
    EXPECT_EQ(end[0], QStringLiteral("0 of the 3 records were printed. These were not:"));
    const char* records[] = { "Record 2 (Id: 2)", "Record 3 (Id: 3)", "Record 1 (Id: 1)" };
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(end[i + 1].startsWith(QLatin1String(records[i]) + QLatin1String(": refused. The label was not printed:")))
            << end[i + 1].toStdString();
        EXPECT_TRUE(end[i + 1].contains(QStringLiteral("\"5.5\""))) << end[i + 1].toStdString();
    }
    EXPECT_TRUE(Received(1, 500).empty());
}

// Every door that reads a count reads the same values the same way, in a
// session that writes decimals with '.' and in one that writes them with
// ',': the quantity typed into the print control, the offset that moves a
// date, and the start of a decimal incrementing number. A count is whole:
// its thousands may be set apart, an exponent counts what it means ("4E+01"
// is forty), a fraction is refused, and nothing that is no number prints
// another count. A date's offset takes digits only, and a decimal count no
// number its digits cannot count on.
TEST_F(PrintRunTest, EveryCountDoorReadsTheSameValuesAlike)
{
    AddBox(100, 100);
    CIncNumber* number = AddNumber(QStringLiteral("1"), 1);
    auto* date = static_cast<CDateTime*>(g_VariableList.CreateVariable(kTypeDateTime, QStringLiteral("Best")));
    date->m_offsetInput = 1;
    date->m_inputKind = 1;
    m_host.m_fileOutput = true;
    constexpr int kRefused = std::numeric_limits<int>::min();
    const struct {
        const char* value;
        int copies; // 0: none printed, nothing said (empty, or a 0); kRefused: refused (65341)
        int days; // kRefused: refused (65354)
        int counter; // 0: counts; else the refusal's message
    } cases[] = {
        { "00123", 123, 123, 0 },
        { "-1,25", kRefused, kRefused, 64230 },
        { "-1.250,00", kRefused, kRefused, 64230 },
        { "1.000 EUR", 1000, kRefused, 64230 },
        { "1,000 USD", 1000, kRefused, 64230 },
        { "12,50", kRefused, kRefused, 64230 },
        { "4E+01", 40, 40, 65402 },
        { "1e3", 1000, 1000, 65402 },
        { "+5", 5, 5, 0 },
        { "-0", 0, 0, 65402 },
        { "89490200001234567890", 9999, kRefused, 0 },
        { "abc", kRefused, kRefused, 0 },
        { "a dozen", kRefused, kRefused, 0 },
        { "", 0, 0, 0 },
    };
    for (const QLocale& session : { QLocale::c(), QLocale(QLocale::German, QLocale::Germany) }) {
        const ScopedNumberLocale scoped(session);
        for (const auto& c : cases) {
            SCOPED_TRACE(session.name().toStdString() + " \"" + c.value + "\"");
            const QString value = QLatin1String(c.value);

            // The quantity, with the question above ten answered, while the
            // number and the date take values that print.
            QFile::remove(m_output);
            number->SetInputValue(QStringLiteral("1"), 1, QString(), 1);
            date->SetInputValue(QString(), 1, QString(), 1);
            {
                MessageRecorder messages;
                messages.Answer(IDYES);
                m_host.m_quantityText = value;
                ASSERT_TRUE(Run().AskOutputFile());
                EXPECT_EQ(Run().PrintRun(), c.copies > 0);
                if (c.copies == kRefused) {
                    EXPECT_EQ(messages.Ids(), std::vector<int> { 65341 });
                } else if (c.copies > 0) {
                    EXPECT_EQ(Count(ReadFileBytes(m_output), qPrintable(QStringLiteral("^PQ%1,").arg(c.copies))), 1);
                } else {
                    EXPECT_TRUE(messages.Empty());
                    EXPECT_FALSE(QFile::exists(m_output));
                }
            }

            // The date's offset, keyed in.
            {
                MessageRecorder messages;
                date->SetInputValue(value, 1, QString(), 1);
                EXPECT_EQ(date->PrepareLabel(), c.days != kRefused);
                if (c.days != kRefused)
                    EXPECT_EQ(date->m_inputOffset, c.days);
                else
                    EXPECT_EQ(messages.Ids(), std::vector<int> { 65354 });
            }

            // The start of a decimal incrementing number, keyed in.
            {
                MessageRecorder messages;
                number->SetInputValue(value, 1, QString(), 1);
                EXPECT_EQ(number->PrepareLabel(), c.counter == 0);
                EXPECT_EQ(messages.Ids(), c.counter ? std::vector<int> { c.counter } : std::vector<int> {});
            }
        }
    }
}

// A record's copies that are no whole count skip the record and are named
// as the record writes them, never as a quantity of 0; whole ones, written
// with the file's own decimal separator or an exponent, print that many.
TEST_F(PrintRunTest, ARecordsCopiesThatAreNoCountAreNamedAsWritten)
{
    int records = 0;
    ASSERT_NO_FATAL_FAILURE(LinkSemicolonFile(m_dir.path(), QStringLiteral("parts.csv"),
        "Copies;Name\r\n4E+01;Bolt\r\n2,50;Nut\r\nabc;Clip\r\n;Pin\r\n0;Cap\r\n1.000;Rod\r\n3,00;Tag\r\n"
        "1225001E00;Box\r\n-5030511213033122;Lid\r\n",
        &records));
    ASSERT_EQ(records, 9);
    g_DatabaseLink.m_firstFieldCopies = true;
    AddText(300, kSourceDatabase, QStringLiteral("Name"));
    m_host.m_fileOutput = true;
    for (const QLocale& session : { QLocale::c(), QLocale(QLocale::German, QLocale::Germany) }) {
        SCOPED_TRACE(session.name().toStdString());
        const ScopedNumberLocale scoped(session);
        for (const QString& name : QDir(m_dir.path()).entryList({ QStringLiteral("*.prn") }))
            QFile::remove(m_dir.filePath(name));
        MessageRecorder messages;
        messages.Answer(IDYES); // print the 9 records
        messages.Answer(IDYES); // 40 copies
        messages.Answer(IDYES); // 1000 copies
        messages.Answer(IDYES); // 9999 copies, the most one print makes
        Run().PrintAllRecords();
        ASSERT_EQ(messages.Ids(), (std::vector<int> { 63440, 63441, 63441, 63441, 64211 }));
        // More than one print makes is asked about as that most, with the
        // count the record asks for, which the operator has not seen.
        EXPECT_EQ(messages.Messages()[3].text,
            QStringLiteral("Print 9999 copies of the label of Record 8 (Name: Box)? Its copy quantity is "
                           "\"1225001\", more than one print makes."));
        EXPECT_EQ(messages.Messages()[4].text,
            QStringLiteral("4 of the 9 records were printed. These were not:\n"
                           "Record 2 (Name: Nut): skipped, its copy quantity \"2,50\" is no whole number\n"
                           "Record 3 (Name: Clip): skipped, its copy quantity \"abc\" is no whole number\n"
                           "Record 4 (Name: Pin): skipped, its copy quantity \"\" is no whole number\n"
                           "Record 5 (Name: Cap): skipped, its copy quantity is 0\n"
                           "Record 9 (Name: Lid): skipped, its copy quantity is -5030511213033122"));
        const std::pair<const char*, const char*> printed[] = {
            { "job.prn", "^PQ40," }, { "job(5).prn", "^PQ1000," }, { "job(6).prn", "^PQ3," }, { "job(7).prn", "^PQ9999," } };
        for (const auto& [name, copies] : printed)
            EXPECT_EQ(Count(ReadFileBytes(m_dir.filePath(QLatin1String(name))), copies), 1) << name;
        EXPECT_EQ(QDir(m_dir.path()).entryList({ QStringLiteral("*.prn") }).size(), 4);
    }
}

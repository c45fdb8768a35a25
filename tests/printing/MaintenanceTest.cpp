/*
 * Covers what the printer does besides printing labels: sending command files and single commands,
 * showing the queue's properties and editing the settings. Commands go through g_Printer to the
 * private scheduler and are read back from the listener, while the dialogs are replaced by
 * functions set on CPrinter. Those functions and the spooler's delivery timeout are static and
 * outlive a test, so TearDown resets them before the base class takes the printer down.
 */
#include <QDir>
#include <QFile>

#include "platform/Spooler.h"
#include "platform/StringTable.h"
#include "tests/printing/PrintJobFixture.h"

namespace
{

class MaintenanceTest : public PrintJobTest
{
protected:
    // A second queue for the settings test to change to. It can be opened although no printer
    // answers on its port.
    QStringList ExtraQueues() const override { return { QStringLiteral("SpareQueue") }; }

    void TearDown() override
    {
        Spooler::SetDeliveryTimeout(20000);
        // The functions set by the tests capture local variables by reference, so they must not
        // stay in place once the test has returned.
        CPrinter::SetQueuePropertiesDialog(nullptr);
        CPrinter::SetSettingsPageDialog(nullptr);
        PrintJobTest::TearDown();
    }

    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        // The file closes when it goes out of scope, so its bytes are written by the time the
        // caller uses the path.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

} // namespace

// A line end, LF or CR LF, is sent as CR LF, and a last line without one gains it. With two CRs
// before the LF, the second belongs to the line end and is replaced, while the first is data and
// stays.
TEST_F(MaintenanceTest, CommandFileLinesEachEndWithOneCrLf)
{
    const QByteArray three = "^XA\r\n^FO10,10^A0N,30,30^FDX^FS\r\n^XZ\r\n";
    const struct {
        const char* name;
        QByteArray file;
        QByteArray sent;
    } cases[] = {
        { "LF", "^XA\n^FO10,10^A0N,30,30^FDX^FS\n^XZ\n", three },
        { "CR LF", "^XA\r\n^FO10,10^A0N,30,30^FDX^FS\r\n^XZ\r\n", three },
        { "no line end at the end", "^XA\n^FO10,10^A0N,30,30^FDX^FS\r\n^XZ", three },
        // Only the line end loses its CR; other bytes pass as they are.
        { "CR inside, blank line, high bytes", "^XA\r\r\n\n^FD\xE9\xFF^FS\n", "^XA\r\r\n\r\n^FD\xE9\xFF^FS\r\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(g_Printer.SendFile(WriteFile(QStringLiteral("commands.txt"), c.file)));
    }
    // An empty file is an empty document: nothing reaches the printer.
    ASSERT_TRUE(g_Printer.SendFile(WriteFile(QStringLiteral("empty.txt"), QByteArray())));
    // The first call waits, with the long default timeout, for the documents that must come. The
    // second asks for one more and gives it 1.5 seconds, which shows that the empty file sent
    // nothing.
    ASSERT_EQ(Received(std::size(cases)).size(), std::size(cases));
    const auto documents = Received(std::size(cases) + 1, 1500);
    ASSERT_EQ(documents.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(documents[i], cases[i].sent) << cases[i].name;
}

TEST_F(MaintenanceTest, UnreadableCommandFileIsNamedWithTheReason)
{
    MessageRecorder messages;
    const QString folder = m_dir.path();
    // A folder exists but cannot be read as a file.
    EXPECT_FALSE(g_Printer.SendFile(folder));
    ASSERT_EQ(messages.Ids(), std::vector<int> { 63455 });
    EXPECT_TRUE(messages.Messages()[0].text.contains(QDir::toNativeSeparators(folder)));
    // The text is longer than the message template and the path together, so it holds something
    // more: the reason.
    EXPECT_GT(messages.Messages()[0].text.size(), LoadResString(63455).size() + folder.size());

    messages.Clear();
    EXPECT_FALSE(g_Printer.SendFile(m_dir.filePath(QStringLiteral("missing.txt"))));
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63455 });
    EXPECT_TRUE(Received(1, 300).empty()) << "nothing is sent";
}

TEST_F(MaintenanceTest, CommandsGoToThePrinterNamedAsTheLastLabelJobAndLeaveItsJobAlone)
{
    AddRegion(200, 300, 400, 400);
    // kSetup contains ~JSN. With the set-up block left out of the file, the search for "~J"
    // further down can find printer commands alone.
    g_Printer.m_skipSetup = 1;
    // Saving gives the document the title "Shipping Label", which the spooler titles are compared
    // with below.
    ASSERT_TRUE(m_doc.DoSave(m_dir.filePath(QStringLiteral("Shipping Label.labz"))));
    // As before any label job: the command has no name of its own.
    g_Printer.SetJobDocument(QString(), QString());
    ASSERT_TRUE(g_Printer.FeedLabel());

    // A job to a file that is still open: the command goes to the printer
    // and the file job goes on into the same file.
    const QString path = m_dir.filePath(QStringLiteral("job.zpl"));
    ASSERT_TRUE(g_Printer.StartJob(&m_doc, path));
    ASSERT_TRUE(g_Printer.PrintLabel(&m_doc, 1, path));
    // Calibrate sends a document of its own to the printer and leaves the open state, label count
    // and target of the file job as they were.
    ASSERT_TRUE(g_Printer.Calibrate());
    EXPECT_TRUE(g_Printer.IsJobOpen());
    EXPECT_EQ(g_Printer.GetLabelCount(), 1);
    EXPECT_TRUE(g_Printer.IsToFile());
    ASSERT_TRUE(g_Printer.PrintLabel(&m_doc, 2, path));
    ASSERT_TRUE(g_Printer.EndJob());
    // After the job to the file has ended.
    ASSERT_TRUE(g_Printer.ResetPrinter());

    const auto documents = Received(3);
    ASSERT_EQ(documents.size(), 3u);
    EXPECT_EQ(documents[0], "^XA\r\n^PH\r\n^XZ\r\n");
    EXPECT_EQ(documents[1], "^XA\r\n~JC\r\n^XZ\r\n");
    EXPECT_EQ(documents[2], "^XA\r\n~JR\r\n^XZ\r\n");
    const QByteArray file = ReadFileBytes(path);
    EXPECT_TRUE(file.contains("^PQ1,0,1,N\r\n^XZ\r\n") && file.contains("^PQ2,0,1,N\r\n^XZ\r\n"));
    EXPECT_FALSE(file.contains("~J"));

    const QStringList titles = m_server.JobTitles(QStringLiteral("LabelQueue"));
    ASSERT_EQ(titles.size(), 3);
    // The first command went out before a label job had set a name. StartJob then names the job,
    // and later commands keep that title, even after EndJob.
    EXPECT_NE(titles[0], QStringLiteral("Shipping Label"));
    EXPECT_EQ(titles[1], QStringLiteral("Shipping Label"));
    EXPECT_EQ(titles[2], QStringLiteral("Shipping Label"));
}

TEST_F(MaintenanceTest, StoppedPrinterGivesTheSpoolerError)
{
    MessageRecorder messages;
    // Calibrate waits for delivery, so a shorter limit than the usual 20 seconds keeps the failure
    // quick.
    Spooler::SetDeliveryTimeout(2500);
    m_listener.Stop();
    EXPECT_FALSE(g_Printer.Calibrate());
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63198 });
    EXPECT_EQ(m_server.ActiveJobs(QStringLiteral("LabelQueue")), 0) << "the failed command does not print later";

    EXPECT_FALSE(g_Printer.ClosePrinter()) << "the report closes the printer";
}

TEST_F(MaintenanceTest, QueuePropertiesShowWhatTheSchedulerSays)
{
    Spooler::QueueInfo shown;
    int calls = 0;
    CPrinter::SetQueuePropertiesDialog([&](QWidget*, const Spooler::QueueInfo& info) {
        shown = info;
        ++calls;
        return int(IDOK);
    });
    // The function's answer is passed on unchanged. Without a function the result is IDCANCEL, and
    // with the printer closed it is 0, so a caller can tell the cases apart.
    EXPECT_EQ(g_Printer.ShowDriverProperties(nullptr), IDOK);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(shown.name, QStringLiteral("LabelQueue"));
    EXPECT_EQ(shown.deviceUri, QStringLiteral("socket://127.0.0.1:%1").arg(m_listener.Port()));
    EXPECT_EQ(shown.description, QStringLiteral("Test label printer"));
    EXPECT_EQ(shown.state, 3);
    EXPECT_TRUE(shown.acceptingJobs);
    EXPECT_FALSE(shown.options.isEmpty());

    CPrinter::SetQueuePropertiesDialog(nullptr);
    EXPECT_EQ(g_Printer.ShowDriverProperties(nullptr), IDCANCEL) << "no dialog: as cancelled";
    g_Printer.ClosePrinter();
    EXPECT_EQ(g_Printer.ShowDriverProperties(nullptr), 0) << "no open printer";
}

TEST_F(MaintenanceTest, EditSettingsTakesThePageOnOkOnly)
{
    tagPRINTERSETTINGS edited = g_Printer.GetSettings();
    edited.printDensity = 22;
    QString answerName;
    bool accept = false;
    // Name and settings are written whatever the answer, like a page that was edited and then
    // cancelled. EditSettings must drop both when this returns false.
    CPrinter::SetSettingsPageDialog([&](CPrinter& printer, QWidget*, QString& name, tagPRINTERSETTINGS& settings) {
        EXPECT_EQ(&printer, &g_Printer);
        EXPECT_EQ(name, printer.GetPrinterName());
        name = answerName;
        settings = edited;
        return accept;
    });
    // GetSettings returns a reference; this copy keeps the values from before the edit.
    const tagPRINTERSETTINGS before = g_Printer.GetSettings();

    answerName = QStringLiteral("labelqueue");
    EXPECT_FALSE(g_Printer.EditSettings());
    EXPECT_EQ(g_Printer.GetSettings(), before) << "Cancel";
    EXPECT_EQ(g_Printer.GetPrinterName(), QStringLiteral("LabelQueue"));

    accept = true;
    EXPECT_TRUE(g_Printer.EditSettings());
    EXPECT_EQ(g_Printer.GetSettings().printDensity, 22);
    EXPECT_EQ(g_Printer.GetPrinterName(), QStringLiteral("LabelQueue")) << "the same name in other case is kept";

    // Another printer's name: taken, and the answer is the reopening's.
    answerName = QStringLiteral("SpareQueue");
    EXPECT_TRUE(g_Printer.EditSettings());
    EXPECT_EQ(g_Printer.GetPrinterName(), QStringLiteral("SpareQueue"));
    ASSERT_NE(g_Printer.GetHandle(), nullptr);
    EXPECT_EQ(g_Printer.GetHandle()->Name(), QStringLiteral("SpareQueue"));

    // A printer that is gone, with no other to take its place.
    ASSERT_TRUE(m_server.DeleteQueue(QStringLiteral("LabelQueue")));
    ASSERT_TRUE(m_server.DeleteQueue(QStringLiteral("SpareQueue")));
    answerName = QStringLiteral("GoneQueue");
    // False reports that the reopening failed, not that the edit was dropped: the new name and the
    // density of 22 are kept.
    EXPECT_FALSE(g_Printer.EditSettings());
    EXPECT_EQ(g_Printer.GetPrinterName(), QStringLiteral("GoneQueue"));
    EXPECT_EQ(g_Printer.GetSettings().printDensity, 22);
}

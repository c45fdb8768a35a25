#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cups/ipp.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "app/core/Quorvane.h"
#include "model/Paper.h"
#include "platform/Ansi.h"
#include "platform/Spooler.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"
#include "tests/printing/CupsTestServer.h"

namespace {

// A private scheduler with a raw queue attached the way a network label
// printer is (LabelQueue, to a listener that keeps what arrives), two queues
// whose printer is switched off, and one named after the fallback prefix;
// besides, queues stopped for want of paper, for a jam and with the head
// open, and one closed to jobs.
class CupsPrinting : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLabelState();
        if (!CupsTestServer::Installed())
            GTEST_SKIP() << "the CUPS scheduler is not installed";
        ASSERT_TRUE(m_listener.Start());
        const int off = UnusedPort();
        CupsTestServer::Queue paperOut { QStringLiteral("PaperOut"), off };
        paperOut.stopped = true;
        paperOut.stateMessage = QStringLiteral("Paper out");
        paperOut.stateReason = QStringLiteral("media-empty-error");
        CupsTestServer::Queue jammed { QStringLiteral("Jammed"), off };
        jammed.stopped = true;
        jammed.stateReason = QStringLiteral("media-jam-error");
        CupsTestServer::Queue headOpen { QStringLiteral("HeadOpen"), off };
        headOpen.stopped = true;
        headOpen.stateMessage = QStringLiteral("Head open");
        headOpen.stateReason = QStringLiteral("cover-open-error");
        CupsTestServer::Queue closed { QStringLiteral("Closed"), off };
        closed.accepting = false;
        closed.stateMessage = QStringLiteral("Closed for cleaning");
        ASSERT_TRUE(m_server.Start(
            { { QStringLiteral("LabelQueue"), m_listener.Port() }, { QStringLiteral("Office-XT-4-Copy"), off },
                { QStringLiteral("Dead"), off }, { QStringLiteral("ZPL-Spare"), off }, paperOut, jammed, headOpen,
                closed }))
            << m_server.Error().toStdString();
        ASSERT_TRUE(CQuorvane::InstallDataFiles());
        ASSERT_GT(m_printer.LoadPrinterDefinitions(QString(), false), 0);
        m_printer.SelectModel(QString());
    }
    void TearDown() override
    {
        Spooler::SetDeliveryTimeout(20000);
        m_server.Stop();
        m_listener.Stop();
    }

    // Sends one document through the open printer.
    bool Print(const QByteArray& bytes, const QString& outputFile = QString())
    {
        m_printer.SetJobDocument(QStringLiteral("Test label"), outputFile);
        return m_printer.StartDocPrinter() && m_printer.WriteBytes(bytes) && m_printer.EndDocPrinter();
    }

    RawListener m_listener;
    CupsTestServer m_server;
    CPrinter m_printer;
};

} // namespace

TEST_F(CupsPrinting, RawJobArrivesUnchanged)
{
    ASSERT_TRUE(m_printer.SetPrinterName(QStringLiteral("LabelQueue")));
    ASSERT_TRUE(m_printer.OpenPrinter());
    // A raw queue tells no resolution: the model's own stands.
    EXPECT_EQ(m_printer.GetDpiX(), 203);
    EXPECT_EQ(m_printer.GetModelName(), QStringLiteral("LabelQueue"));
    EXPECT_EQ(m_printer.GetMaxPrintWidth(), 832);

    QByteArray job = ToAnsi(QStringLiteral("^XA^FO50,50^A0N,30,30^FDK\u00e4se 5\u20ac^FS^XZ"));
    for (int i = 0; i < 256; ++i)
        job.append(char(i));
    m_printer.SetJobDocument(QStringLiteral("Test label"), QString());
    ASSERT_TRUE(m_printer.StartDocPrinter());
    ASSERT_TRUE(m_printer.WriteString(QStringLiteral("^XA"), true));
    ASSERT_TRUE(m_printer.WriteBytes(job));
    ASSERT_TRUE(m_printer.EndDocPrinter());
    const auto received = m_listener.Received(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(Hex(received[0]), Hex(QByteArray("^XA\r\n") + job));
}

TEST_F(CupsPrinting, SetupBlockBytesAsTheyReachThePrinter)
{
    // The model's speeds with the codes "2", "3", "4" at the first places.
    ASSERT_TRUE(m_printer.SetPrinterName(QStringLiteral("LabelQueue")));
    ASSERT_TRUE(m_printer.OpenPrinter());
    tagPRINTERSETTINGS& s = m_printer.GetSettings();
    s = tagPRINTERSETTINGS();
    s.printMethod = 0;
    s.printSpeed = 1;
    g_Paper.m_current.gapType = 0;
    m_printer.SetJobDocument(QStringLiteral("Set-up"), QString());
    ASSERT_TRUE(m_printer.StartDocPrinter());
    ASSERT_TRUE(m_printer.WriteSetup());
    ASSERT_TRUE(m_printer.EndDocPrinter());

    // Continuous stock, turned printing, relative density, backfeed by percentage,
    // and the applicator mode of an old file that has no letter.
    s.backfeedMode = 3;
    s.backfeedAdjust = 75;
    s.tearOffAdjust = -5;
    s.densityAbsolute = 0;
    s.printDensity = 8;
    s.printDirection = 1;
    s.mirrorImage = 1;
    s.issueMode = 5;
    s.printOffsetY = 25;
    s.slewSpeed = 2;
    g_Paper.m_current.gapType = 2;
    g_Paper.m_current.height = 800;
    ASSERT_TRUE(m_printer.StartDocPrinter());
    ASSERT_TRUE(m_printer.WriteSetup());
    ASSERT_TRUE(m_printer.EndDocPrinter());

    const auto received = m_listener.Received(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], QByteArray("^XA\r\n^SZ2\r\n^JMA\r\n^PMN\r\n^JZY\r\n^MTD\r\n^PMN\r\n^MNW\r\n^PR3,2,2\r\n"
                                      "^MMT\r\n~JSN\r\n~TA000\r\n~SD15^MD0\r\n^PON\r\n^LT0\r\n^LH0,0\r\n^MCY\r\n"
                                      "^JUS\r\n^LRN\r\n^CI0\r\n^XZ\r\n"));
    EXPECT_EQ(received[1], QByteArray("^XA\r\n^SZ2\r\n^JMA\r\n^PMN\r\n^JZY\r\n^MTD\r\n^PMY\r\n^MNN\r\n^PR3,4,2\r\n"
                                      "^MM\r\n~JS75\r\n~TA-05\r\n^MD08\r\n^POI\r\n^LL639\r\n^LT20\r\n^LH0,0\r\n^MCY\r\n"
                                      "^JUS\r\n^LRN\r\n^CI0\r\n^XZ\r\n"));
}

TEST_F(CupsPrinting, StoppedPrinterGivesTheSpoolerErrorWithoutHanging)
{
    MessageRecorder messages;
    Spooler::SetDeliveryTimeout(2500);
    ASSERT_TRUE(m_printer.SetPrinterName(QStringLiteral("Dead")));
    ASSERT_TRUE(m_printer.OpenPrinter());
    // The wait ends by the printer's error or by its own time, whichever
    // comes first; either way it returns.
    EXPECT_FALSE(Print("^XA^XZ\r\n"));
    m_printer.ReportSystemError(Spooler::LastError());
    ASSERT_EQ(messages.Ids(), std::vector<int>{63198});
    const QString text = messages.Messages()[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("The printer reported an error:\n"))) << text.toStdString();
    EXPECT_GT(text.size(), 32);
    EXPECT_FALSE(m_printer.IsJobOpen());
    EXPECT_FALSE(m_printer.ClosePrinter()) << "the report closes the printer";
    EXPECT_EQ(m_server.ActiveJobs(QStringLiteral("Dead")), 0) << "the failed job does not print later";
}

// A scheduler that stops while a printer is open: the job fails, and the
// report says that the scheduler does not answer and where it was asked.
TEST_F(CupsPrinting, ASchedulerThatStoppedIsNamedInTheReport)
{
    MessageRecorder messages;
    ASSERT_TRUE(m_printer.SetPrinterName(QStringLiteral("LabelQueue")));
    ASSERT_TRUE(m_printer.OpenPrinter());
    const QString socket = qEnvironmentVariable("CUPS_SERVER");
    m_server.StopScheduler();
    EXPECT_FALSE(Print("^XA^XZ\r\n"));
    EXPECT_TRUE(Spooler::SchedulerDidNotAnswer());
    m_printer.ReportSystemError(Spooler::LastError());
    ASSERT_EQ(messages.Ids(), std::vector<int> { 63198 });
    EXPECT_EQ(messages.Messages()[0].text,
        FormatResString(63198, { QStringLiteral("\nThe print scheduler does not answer at %1.").arg(socket) }));
}

// What the queue holds as the reason reaches the error text, whether the job
// waits in a stopped queue until the time is up or is refused at once: each
// thing it says once, its reasons in words, as the operator reads them. A
// queue stopped for its printer is paused as well, and says so.
TEST_F(CupsPrinting, QueueStateReasonIsPartOfTheError)
{
    const struct {
        const char* queue;
        // Paused by the administrator while the scheduler runs.
        bool paused;
        // The job waits until the time is up, rather than being refused.
        bool waits;
        const char* reported;
    } cases[] = {
        { "PaperOut", false, true, "Paper out (paused)" },
        { "Jammed", false, true, "Paused, paper jam" },
        { "HeadOpen", false, true, "Head open (paused, cover open)" },
        { "Dead", true, true, "Paused" },
        { "Closed", false, false, "Closed for cleaning" },
    };
    Spooler::SetDeliveryTimeout(1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue);
        const QString queue = QString::fromLatin1(c.queue);
        if (c.paused) {
            ASSERT_TRUE(m_server.SetStopped(queue, true));
        }
        m_printer.ClosePrinter();
        ASSERT_TRUE(m_printer.SetPrinterName(queue));
        ASSERT_TRUE(m_printer.OpenPrinter());
        EXPECT_FALSE(Print("^XA^XZ\r\n"));
        // The queue's report is the last line; a refusal before it is the
        // scheduler's, in the operator's language.
        const QString text = Spooler::ErrorText(Spooler::LastError());
        const QString report = QStringLiteral("\nThe print queue reports: ") + QLatin1String(c.reported);
        EXPECT_TRUE(text.endsWith(report)) << text.toStdString();
        if (c.waits) {
            EXPECT_EQ(text, QStringLiteral("The printer did not take the print job.") + report);
        }
        EXPECT_EQ(m_server.ActiveJobs(queue), 0) << "nothing prints later";
    }
}

// The wait for the printer keeps this thread's events going; the current
// wait control's Cancel ends it at once and cancels the job.
TEST_F(CupsPrinting, WaitHandlesEventsAndCancelEndsIt)
{
    ASSERT_TRUE(m_printer.SetPrinterName(QStringLiteral("Dead")));
    ASSERT_TRUE(m_printer.OpenPrinter());
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);

    // Without a control the wait runs to its time.
    Spooler::SetDeliveryTimeout(300);
    EXPECT_FALSE(Print("^XA^XZ\r\n"));
    EXPECT_EQ(Spooler::LastError(), int(IPP_STATUS_ERROR_DEVICE));
    // How often it fired depends on how busy the machine is; that it fired
    // shows that the events went on.
    EXPECT_GT(ticks, 0) << "the timer fired while the job waited";

    Spooler::SetDeliveryTimeout(20000);
    Spooler::WaitControl control;
    ticks = 0;
    QTimer::singleShot(200, [&] { control.Cancel(); });
    EXPECT_FALSE(Print("^XA^XZ\r\n"));
    EXPECT_EQ(Spooler::LastError(), ECANCELED);
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(control.IsCancelled());
    EXPECT_EQ(m_server.ActiveJobs(QStringLiteral("Dead")), 0) << "the cancelled job never prints";
    // A cancelled control stops every later wait under it.
    EXPECT_FALSE(Print("^XA^XZ\r\n"));
    EXPECT_EQ(Spooler::LastError(), ECANCELED);
}

TEST_F(CupsPrinting, MissingQueueGivesTheSpoolerError)
{
    MessageRecorder messages;
    EXPECT_EQ(Spooler::Printer::Open(QStringLiteral("NoSuchQueue")), nullptr);
    EXPECT_EQ(Spooler::LastError(), 0x0406);
    EXPECT_FALSE(Spooler::ErrorText(Spooler::LastError()).isEmpty());

    ASSERT_TRUE(m_printer.SetPrinterName(QStringLiteral("LabelQueue")));
    ASSERT_TRUE(m_printer.OpenPrinter());
    ASSERT_TRUE(m_server.DeleteQueue(QStringLiteral("LabelQueue")));
    EXPECT_FALSE(Print("^XA^XZ\r\n"));
    m_printer.ReportSystemError(Spooler::LastError());
    EXPECT_EQ(messages.Ids(), std::vector<int>{63198});
    EXPECT_TRUE(m_listener.Received(1, 300).empty());
}

TEST_F(CupsPrinting, InstalledPrintersAndModelMatching)
{
    EXPECT_EQ(CPrinterBase::EnumInstalledPrinters(),
        QStringList(
            { "ZPL-Spare", "PaperOut", "Office-XT-4-Copy", "LabelQueue", "Jammed", "HeadOpen", "Dead", "Closed" }))
        << "the scheduler's last printer comes first";
    EXPECT_TRUE(m_printer.IsPrinterInstalled(QStringLiteral("labelqueue")));
    EXPECT_FALSE(m_printer.SetPrinterName(QStringLiteral("Gone")));
    EXPECT_EQ(m_printer.GetPrinterName(), QStringLiteral("Gone"));

    struct Case {
        const char* model;
        const char* printer;
    };
    for (const Case c : {Case{"XT4", "Office-XT-4-Copy"}, Case{"XT4ABC", "Office-XT-4-Copy"},
                         Case{"Label Queue 2", "ZPL-Spare"}, Case{"K7", "ZPL-Spare"}, Case{"labelq", "LabelQueue"}}) {
        QString found = QStringLiteral("unchanged");
        EXPECT_TRUE(m_printer.MatchInstalledPrinter(QString::fromLatin1(c.model), found)) << c.model;
        EXPECT_EQ(found, QString::fromLatin1(c.printer)) << c.model;
    }

    // A stored queue that is gone: the current model finds its printer.
    m_printer.SetPrinterName(QStringLiteral("Gone"));
    tagPRINTERDATA model = *m_printer.GetModel();
    model.name = QStringLiteral("XT4");
    m_printer.SetModel(&model);
    ASSERT_TRUE(m_printer.OpenPrinter());
    EXPECT_EQ(m_printer.GetPrinterName(), QStringLiteral("Office-XT-4-Copy"));
    EXPECT_EQ(model.name, QStringLiteral("Office-XT-4-Copy"));
}

TEST_F(CupsPrinting, PrintingToAFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.prn"));
    ASSERT_TRUE(m_printer.SetPrinterName(QStringLiteral("LabelQueue")));
    ASSERT_TRUE(m_printer.OpenPrinter());
    ASSERT_TRUE(Print("old", path));
    const QByteArray bytes("^XA\r\n\x00\xff^XZ\r\n", 12);
    m_printer.SetJobDocument(QStringLiteral("Test label"), path);
    ASSERT_TRUE(m_printer.StartDocPrinter());
    ASSERT_TRUE(m_printer.WriteBytes(bytes));
    EXPECT_EQ(ReadFileBytes(path), QByteArray("old")) << "the old file stays until the document ends";
    ASSERT_TRUE(m_printer.EndDocPrinter());
    EXPECT_EQ(Hex(ReadFileBytes(path)), Hex(bytes));
    EXPECT_TRUE(m_listener.Received(1, 300).empty()) << "nothing went to the printer";

    // A device that takes no bytes: the write reports it.
    m_printer.SetJobDocument(QStringLiteral("Test label"), QStringLiteral("/dev/full"));
    ASSERT_TRUE(m_printer.StartDocPrinter());
    EXPECT_FALSE(m_printer.WriteString(QStringLiteral("^XA"), true));
    EXPECT_NE(Spooler::LastError(), 0);
}

TEST_F(CupsPrinting, LargeDocumentIsStreamedAndAFailedOneIsCancelled)
{
    // Several blocks of bytes: the scheduler holds the job before the
    // document ends, and every byte arrives in order.
    QByteArray bytes;
    for (int i = 0; bytes.size() < 3 * Spooler::Printer::kBlockSize + 100; ++i)
        bytes += "^XA^FO10,10^FD" + QByteArray::number(i) + "^FS^XZ\r\n";
    ASSERT_TRUE(m_printer.SetPrinterName(QStringLiteral("LabelQueue")));
    ASSERT_TRUE(m_printer.OpenPrinter());
    m_printer.SetJobDocument(QStringLiteral("Large"), QString());
    ASSERT_TRUE(m_printer.StartDocPrinter());
    EXPECT_EQ(m_server.ActiveJobs(QStringLiteral("LabelQueue")), 0) << "no job before the first bytes";
    for (qsizetype at = 0; at < bytes.size(); at += 1000)
        ASSERT_TRUE(m_printer.WriteBytes(bytes.mid(at, 1000)));
    EXPECT_GE(m_server.ActiveJobs(QStringLiteral("LabelQueue")), 1) << "the job is streamed";
    ASSERT_TRUE(m_printer.EndDocPrinter());
    const auto received = m_listener.Received(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0] == bytes);

    // An empty document makes no job.
    m_printer.SetJobDocument(QStringLiteral("Empty"), QString());
    ASSERT_TRUE(m_printer.StartDocPrinter());
    ASSERT_TRUE(m_printer.EndDocPrinter());
    EXPECT_EQ(m_listener.Received(2, 300).size(), 1u);

    // A document streaming to a printer that is off, given up when the
    // printer is closed: its job never prints later.
    MessageRecorder messages;
    ASSERT_TRUE(m_printer.ClosePrinter());
    ASSERT_TRUE(m_printer.SetPrinterName(QStringLiteral("Dead")));
    ASSERT_TRUE(m_printer.OpenPrinter());
    m_printer.SetJobDocument(QStringLiteral("Lost"), QString());
    ASSERT_TRUE(m_printer.StartDocPrinter());
    ASSERT_TRUE(m_printer.WriteBytes(bytes));
    EXPECT_GE(m_server.ActiveJobs(QStringLiteral("Dead")), 1);
    m_printer.ClosePrinter();
    EXPECT_EQ(m_server.ActiveJobs(QStringLiteral("Dead")), 0);
    EXPECT_TRUE(messages.Empty());
}

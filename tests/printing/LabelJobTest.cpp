/*
 * Prints labels built from a box and a reversing region and compares the ZPL that comes out with
 * the expected bytes. The usual path is to add elements to the process-wide g_ElementList, adjust
 * g_Printer and g_Paper, call PrintLabel one or more times and then EndJob, and read the result
 * from the socket listener with Received or from the job's file. PrintLabel opens a job by itself
 * when none is open, and EndJob closes a row that is only part full. The switches and settings are
 * globals, so a change holds for later labels until it is undone.
 */
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sys/resource.h>

#include <csignal>

#include "tests/printing/PrintJobFixture.h"

namespace
{

// The width of 815 dots is 1020 tenths of a millimetre at 203 dpi, that is 1000 + 2 * 10, and the
// length of 639 is 800 tenths.
const QByteArray kHeader1 = "^XA\r\n^MMT\r\n^PW815\r\n^LL639\r\n^LS0\r\n";
// The box at (100, 100) moves right by the margin of 10 before the conversion: 110 * 203 / 254 =
// 87.9 and 100 * 203 / 254 = 79.9, hence 88,80. Its outline of 5 tenths becomes 4 dots.
const QByteArray kBox1 = "^FO88,80^GB160,80,4,B^FS\r\n";
// The last number of ^GB is the line thickness: 41 is half the height of 80 dots plus one, so the
// top and bottom lines meet and the rectangle is filled.
const QByteArray kRegion1 = "^FO168,240^FR^FV^GB160,80,41^FS\r\n";

// Three labels across: 30 mm wide at a 32 mm pitch, 1 mm margin.
void ThreeAcross()
{
    tagPAPERINFO& stock = g_Paper.m_current;
    stock.width = 300;
    stock.columns = 3;
    stock.horizontalPitch = 320;
}

// Three columns of 320 tenths make 960 * 203 / 254 = 767 dots.
const QByteArray kHeader3 = "^XA\r\n^MMT\r\n^PW767\r\n^LL639\r\n^LS0\r\n";
// A column's position is converted from its full distance, not added up from a rounded pitch: 10,
// 330 and 650 tenths give 8, 264 and 519 dots, so the steps are 256 and 255.
const QByteArray kBoxes3 = "^FO8,0^GB80,40,4,B^FS\r\n^FO264,0^GB80,40,4,B^FS\r\n^FO519,0^GB80,40,4,B^FS\r\n";
const QByteArray kRegion3[3]
    = { "^FO48,80^FR^FV^GB80,40,21^FS\r\n", "^FO304,80^FR^FV^GB80,40,21^FS\r\n", "^FO559,80^FR^FV^GB80,40,21^FS\r\n" };

} // namespace

// The first label writes the box, stores it in the printer with ^ISR and recalls it with ^ILR; the
// second call in the same job sends the recall alone and no set-up block. The region follows the
// recall because it prints with the variable part. On one column, outside a batch, a PrintLabel
// call finishes its own document, so two calls give two documents and no row stays open.
TEST_F(PrintJobTest, OneColumnInMemoryModeStoresTheFixedPartOnce)
{
    AddBox(100, 100);
    AddRegion(200, 300, 400, 400);
    ASSERT_TRUE(g_Printer.PrintLabel(&m_doc, 3, QString()));
    EXPECT_FALSE(g_Printer.IsRowOpen());
    ASSERT_TRUE(g_Printer.PrintLabel(&m_doc, 3, QString()));
    ASSERT_TRUE(g_Printer.EndJob());
    EXPECT_FALSE(g_Printer.IsJobOpen());

    const auto documents = Received(2);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0],
        kSetup + kHeader1 + kBox1 + "^ISR:OVLABEL.GRF,N\r\n^XZ\r\n^XA\r\n^ILR:OVLABEL.GRF^FS\r\n" + kRegion1
            + "^PQ3,0,1,N\r\n^XZ\r\n");
    EXPECT_EQ(documents[1], kHeader1 + "^ILR:OVLABEL.GRF^FS\r\n" + kRegion1 + "^PQ3,0,1,N\r\n^XZ\r\n");
}

TEST_F(PrintJobTest, OneColumnWithoutMemoryModeOrFixedElements)
{
    // Without memory mode each label carries its fixed part; a label without
    // fixed elements stores a blank field.
    g_ZPLMemoryMode = 0;
    AddBox(100, 100);
    AddRegion(200, 300, 400, 400);
    g_Printer.m_skipSetup = 1;
    ASSERT_TRUE(g_Printer.PrintLabel(&m_doc, 1, QString()));
    ASSERT_TRUE(g_Printer.EndJob());
    // Both switches go back before the second job, whose document must start with the set-up block
    // and use the stored form again.
    g_Printer.m_skipSetup = 0;
    g_ZPLMemoryMode = 1;
    g_ElementList.DeleteAll();
    AddRegion(200, 300, 400, 400);
    ASSERT_TRUE(g_Printer.PrintLabel(&m_doc, 1, QString()));
    ASSERT_TRUE(g_Printer.EndJob());

    const auto documents = Received(2);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0], kHeader1 + kBox1 + kRegion1 + "^PQ1,0,1,N\r\n^XZ\r\n");
    EXPECT_EQ(documents[1],
        kSetup + kHeader1
            + "^FT0,0^AAN,9,5^FD    ^FS\r\n^ISR:OVLABEL.GRF,N\r\n^XZ\r\n^XA\r\n"
              "^ILR:OVLABEL.GRF^FS\r\n"
            + kRegion1 + "^PQ1,0,1,N\r\n^XZ\r\n");
}

TEST_F(PrintJobTest, ThreeColumnsFillRowsAndEndJobClosesAPartRow)
{
    ThreeAcross();
    AddBox(0, 0, 100, 50);
    AddRegion(50, 100, 150, 150);
    // Memory mode is off on stock with columns.
    ASSERT_TRUE(g_Printer.PrintLabel(&m_doc, 4, QString()));
    // Labels are counted, not rows: four labels fill a row of three and put one into a second row,
    // which stays open.
    EXPECT_EQ(g_Printer.GetLabelCount(), 4);
    EXPECT_TRUE(g_Printer.IsRowOpen());
    EXPECT_TRUE(g_Printer.IsJobOpen());
    // The open row takes the next label in its second place.
    ASSERT_TRUE(g_Printer.PrintLabel(&m_doc, 1, QString()));
    EXPECT_TRUE(g_Printer.IsRowOpen());
    ASSERT_TRUE(g_Printer.EndJob());
    EXPECT_FALSE(g_Printer.IsRowOpen());
    EXPECT_FALSE(g_Printer.IsJobOpen());

    const auto documents = Received(2);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0], kSetup + kHeader3 + kBoxes3 + kRegion3[0] + kRegion3[1] + kRegion3[2] + "^PQ1\r\n^XZ\r\n");
    // The part row still carries the fixed part for its empty third place: three boxes, but two
    // regions. The set-up block went out with the first document.
    EXPECT_EQ(documents[1], kHeader3 + kBoxes3 + kRegion3[0] + kRegion3[1] + "^PQ1\r\n^XZ\r\n");
}

TEST_F(PrintJobTest, CutIntervalMarksEveryOtherRowWithAndWithoutFixedElements)
{
    ThreeAcross();
    // GetSettings returns a reference, so the assignments below change the printer's own settings.
    tagPRINTERSETTINGS& s = g_Printer.GetSettings();
    s.issueMode = 3;
    s.cutInterval = 2;
    for (const bool fixed : { true, false }) {
        SCOPED_TRACE(fixed ? "fixed elements" : "no fixed elements");
        g_ElementList.DeleteAll();
        if (fixed)
            AddBox(0, 0, 100, 50);
        AddRegion(50, 100, 150, 150);
        const QString path = m_dir.filePath(fixed ? QStringLiteral("fixed.zpl") : QStringLiteral("blank.zpl"));
        g_Printer.m_skipSetup = 1;
        // Seven labels make rows of 3, 3 and 1. The row count starts again with the job: if it ran
        // on, the first row of the second pass would be number 4 and would be cut.
        ASSERT_TRUE(g_Printer.PrintLabel(&m_doc, 7, path));
        ASSERT_TRUE(g_Printer.EndJob());

        const QByteArray header = "^XA\r\n^MMC\r\n^PW767\r\n^LL639\r\n^LS0\r\n";
        const QByteArray fixedPart = fixed ? kBoxes3 : QByteArray("^FT0,0^AAN,9,5^FD    ^FS\r\n");
        const QByteArray row = header + fixedPart + kRegion3[0] + kRegion3[1] + kRegion3[2];
        // Rows 1 and 3 without a cut, row 2 with one, and the third row,
        // closed by the end of the job, holds one label.
        EXPECT_EQ(ReadFileBytes(path),
            row + "^PQ1\r\n^XZ\r\n" + row + "^PQ1,1,1,Y\r\n^XZ\r\n" + header + fixedPart + kRegion3[0]
                + "^PQ1\r\n^XZ\r\n");
    }
}

TEST_F(PrintJobTest, PartRowClosedWithCutIntervalOneOnContinuousStock)
{
    ThreeAcross();
    tagPRINTERSETTINGS& s = g_Printer.GetSettings();
    s.issueMode = 4;
    s.pauseAfterCut = 1;
    // With an interval of one, even a single row that is only part full takes the long ^PQ form.
    s.cutInterval = 1;
    // 25 * 203 / 254 = 19.98, which appears as ^LS20 in the label header.
    s.printOffsetX = 25;
    // Continuous stock: the label length is the set-up block's, not the label's.
    g_Paper.m_current.gapType = 2;
    AddRegion(50, 100, 150, 150);
    g_Printer.m_skipSetup = 1;
    ASSERT_TRUE(g_Printer.PrintLabel(&m_doc, 1, QString()));
    ASSERT_TRUE(g_Printer.EndJob());
    const auto documents = Received(1);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0],
        "^XA\r\n^MMA\r\n^PW767\r\n^LS20\r\n^FT0,0^AAN,9,5^FD    ^FS\r\n" + kRegion3[0] + "^PQ1,1,1,N\r\n^XZ\r\n");
}

// Between BeginBatch and EndBatch the labels share one spooler document. The second label follows
// with its own header and recalls the form already stored, without another set-up block. EndBatch
// also ends the job, so no EndJob is needed.
TEST_F(PrintJobTest, BatchIsOneDocument)
{
    AddBox(100, 100);
    AddRegion(200, 300, 400, 400);
    ASSERT_TRUE(g_Printer.BeginBatch());
    ASSERT_TRUE(g_Printer.PrintLabel(&m_doc, 2, QString()));
    EXPECT_FALSE(g_Printer.IsRowOpen());
    ASSERT_TRUE(g_Printer.PrintLabel(&m_doc, 5, QString()));
    ASSERT_TRUE(g_Printer.EndBatch());
    EXPECT_FALSE(g_Printer.m_batch);
    EXPECT_FALSE(g_Printer.IsJobOpen());

    const auto documents = Received(1);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0],
        kSetup + kHeader1 + kBox1 + "^ISR:OVLABEL.GRF,N\r\n^XZ\r\n^XA\r\n^ILR:OVLABEL.GRF^FS\r\n" + kRegion1
            + "^PQ2,0,1,N\r\n^XZ\r\n" + kHeader1 + "^ILR:OVLABEL.GRF^FS\r\n" + kRegion1 + "^PQ5,0,1,N\r\n^XZ\r\n");
}

TEST_F(PrintJobTest, JobToAFileIsOneDocumentCompletedByEndJobAndLogged)
{
    Profile::WriteAdminInt(QStringLiteral("Print Logging"), QStringLiteral("mode"), 1);
    // The log took its mode in SetUp; the new value counts after another LoadSettings.
    g_PrintLog.LoadSettings();
    AddRegion(200, 300, 400, 400);
    const QString path = m_dir.filePath(QStringLiteral("job.zpl"));
    g_Printer.m_skipSetup = 1;
    ASSERT_TRUE(g_Printer.StartJob(&m_doc, path));
    EXPECT_TRUE(g_Printer.IsToFile());
    for (const int quantity : { 5, 5, 2 })
        ASSERT_TRUE(g_Printer.PrintLabel(&m_doc, quantity, path));
    // The file appears whole, when the job ends.
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(g_Printer.EndJob());

    const QByteArray label = "^ILR:OVLABEL.GRF^FS\r\n" + kRegion1;
    EXPECT_EQ(ReadFileBytes(path),
        kHeader1 + "^FT0,0^AAN,9,5^FD    ^FS\r\n^ISR:OVLABEL.GRF,N\r\n^XZ\r\n^XA\r\n" + label + "^PQ5,0,1,N\r\n^XZ\r\n"
            + kHeader1 + label + "^PQ5,0,1,N\r\n^XZ\r\n" + kHeader1 + label + "^PQ2,0,1,N\r\n^XZ\r\n");
    EXPECT_TRUE(Received(1, 300).empty()) << "nothing goes to the printer";

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("jobcheck"));
    {
        db.setDatabaseName(CPrintLog::FilePath());
        ASSERT_TRUE(db.open());
        QSqlQuery q(QStringLiteral("SELECT \"Template\", \"Quantity\", \"Copies\", \"Printer\" FROM \"PrintLog\""), db);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), m_doc.GetTitle());
        // Quantity counts the three PrintLabel calls, while Copies holds the 2 of the last call
        // and not the sum of 12.
        EXPECT_EQ(q.value(1).toInt(), 3);
        EXPECT_EQ(q.value(2).toInt(), 2);
        EXPECT_EQ(q.value(3).toString(), QStringLiteral("File"));
        EXPECT_FALSE(q.next());
    }
    db.close();
    // Qt wants no handle left on a connection when its name is removed. The query has already gone
    // with the inner block, and this empties the last handle.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("jobcheck"));
}

TEST_F(PrintJobTest, FailedWriteReportsOnceAndClosesTheJob)
{
    // A Linux device on which a write fails as if the disk were full.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    MessageRecorder messages;
    AddRegion(200, 300, 400, 400);
    for (const int skipSetup : { 0, 1 }) {
        // With the set-up block skipped the first failing write is the
        // label header.
        SCOPED_TRACE(skipSetup);
        messages.Clear();
        g_Printer.m_skipSetup = skipSetup;
        EXPECT_FALSE(g_Printer.PrintLabel(&m_doc, 1, QStringLiteral("/dev/full")));
        EXPECT_EQ(messages.Ids(), std::vector<int> { 63198 });
        EXPECT_FALSE(g_Printer.IsJobOpen());
        // ClosePrinter returns false because nothing is open any more. The PrintLabel calls that
        // follow work without OpenPrinter, so printing opens the printer again itself.
        EXPECT_FALSE(g_Printer.ClosePrinter()) << "the report closes the printer";
    }
    // A write that fails in the label header, after "^XA": the file may
    // take five bytes only.
    messages.Clear();
    const QString path = m_dir.filePath(QStringLiteral("short.zpl"));
    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // A write past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; with the signal
    // ignored the write just fails. The signal must be ignored before the limit drops. Both are
    // put back before the first expectation, since the limit holds for the whole process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Five bytes hold exactly "^XA" with its CR LF, and m_skipSetup is still 1 from the loop, so
    // the header is what gets cut short. The hard limit stays as it was, which lets the old soft
    // limit be set again.
    const rlimit small { 5, old.rlim_max };
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool printed = g_Printer.PrintLabel(&m_doc, 1, path);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(printed);
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63198 });
    EXPECT_FALSE(g_Printer.IsJobOpen());
    EXPECT_FALSE(QFile::exists(path)) << "an incomplete job leaves no file";

    // The next job starts afresh.
    messages.Clear();
    g_Printer.m_skipSetup = 1;
    ASSERT_TRUE(g_Printer.PrintLabel(&m_doc, 1, QString()));
    ASSERT_TRUE(g_Printer.EndJob());
    const auto documents = Received(1);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_TRUE(documents[0].startsWith(kHeader1));
    EXPECT_TRUE(messages.Empty());
}

TEST_F(PrintJobTest, EndJobWithoutLabelsAndBatchWithoutJob)
{
    // A job without labels opens and closes but sends no document, and the same goes for the empty
    // batch below.
    ASSERT_TRUE(g_Printer.StartJob(&m_doc, QString()));
    EXPECT_TRUE(g_Printer.IsJobOpen());
    EXPECT_FALSE(g_Printer.IsRowOpen());
    ASSERT_TRUE(g_Printer.EndJob());
    EXPECT_FALSE(g_Printer.IsJobOpen());
    EXPECT_TRUE(g_Printer.BeginBatch());
    EXPECT_TRUE(g_Printer.m_batch);
    EXPECT_TRUE(g_Printer.EndBatch());
    EXPECT_FALSE(g_Printer.m_batch);
    EXPECT_TRUE(Received(1, 300).empty());
}

// The results fit adding half a dot and then dropping the fraction towards zero. At 203 dpi, 15
// tenths are 11.99 dots and give 12, while -10 tenths are -7.99, become -7.49 with the half added
// and end as -7, not -8.
TEST_F(PrintJobTest, DotsOfTenths)
{
    struct Case {
        int dpi, x, y;
        QPoint dots;
    };
    const Case cases[] = {
        { 203, -10, 0, { -7, 0 } },
        { 203, 15, 15, { 12, 12 } },
        { 300, 1000, 0, { 1181, 0 } },
        { 203, 1020, 800, { 815, 639 } },
    };
    const tagPRINTERDATA* shipped = g_Printer.GetModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        tagPRINTERDATA model = *shipped;
        model.resolution = c.dpi;
        g_Printer.SetModel(&model);
        EXPECT_EQ(g_Printer.ToDots(c.x, c.y), c.dots);
        // The shipped model goes back before the local copy given to SetModel goes out of scope.
        g_Printer.SetModel(shipped);
    }
}

TEST_F(PrintJobTest, LabelDotsFollowMarginAndColumn)
{
    ThreeAcross();
    const QString path = m_dir.filePath(QStringLiteral("columns.zpl"));
    // Labels placed so far: 0, then 1, 2 and (a new row) 3.
    const int expectedX[] = { 88, 344, 599, 88 };
    for (int placed = 0; placed < 4; ++placed) {
        SCOPED_TRACE(placed);
        EXPECT_EQ(g_Printer.ToLabelDots(100, 100), QPoint(expectedX[placed], 80));
        ASSERT_TRUE(g_Printer.PrintLabel(&m_doc, 1, path));
    }
    ASSERT_TRUE(g_Printer.EndJob());
    // Ending the job closes the part row and returns to the first column: -20 + 10 = -10 tenths,
    // which is -7 dots.
    EXPECT_EQ(g_Printer.ToLabelDots(-20, 0), QPoint(-7, 0));
}

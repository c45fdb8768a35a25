#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>

#include <random>
#include <set>

#include "printing/PrintRun.h"
#include "tests/printing/PrintJobFixture.h"
#include "variables/DataTree.h"
#include "variables/IncNumber.h"
#include "variables/SerialNumStore.h"
#include "variables/VariableList.h"

namespace
{

// An incrementing number "N" printed by a text in the scalable printer font.
CIncNumber* AddNumberAndText()
{
    auto* number = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("N")));
    auto* text = new CText;
    CLogFont font;
    font.SetPrinterFont(QStringLiteral("0 : CG Triumvirate"), 120, -1);
    text->SetFont(nullptr, font);
    text->m_sourceKind = kSourceIncNumber;
    text->m_sourceName = QStringLiteral("N");
    text->m_origin = { 100, 100 };
    g_ElementList.AddElement(text);
    g_DataTree.Rebuild();
    return number;
}

// The print passes around the label job, as the print run takes them.
bool PrintLabels(const CSignData* document, int labels, const QString& outputFile)
{
    g_VariableList.BeginPrint();
    bool ok = true;
    for (int i = 0; i < labels && ok; ++i) {
        ok = g_ElementList.PrepareLabel() && g_VariableList.PrepareLabel()
            && g_Printer.PrintLabel(document, 1, outputFile);
        g_ElementList.AdvanceLabel();
        g_VariableList.AdvanceLabel();
    }
    ok = g_Printer.EndJob() && ok;
    g_VariableList.EndPrint();
    return ok;
}

// The numbers of the complete fields in printer bytes, in order.
QStringList FieldNumbers(const QByteArray& bytes)
{
    QStringList numbers;
    static const QRegularExpression field(QStringLiteral("\\^FD([0-9A-Za-z]+)\\^FS"));
    for (const auto& match : field.globalMatch(QString::fromLatin1(bytes)))
        numbers << match.captured(1);
    return numbers;
}

class SerialNumberPrintTest : public PrintJobTest
{
protected:
    void SetUp() override
    {
        PrintJobTest::SetUp();
        if (IsSkipped())
            return;
        g_SerialNumStore.RemoveAll();
        QFile::remove(CSerialNumStore::GetFilePath());
    }
    void TearDown() override
    {
        PrintJobTest::TearDown();
        g_VariableList.DeleteAll();
        g_DataTree.RemoveAll();
        g_SerialNumStore.RemoveAll();
        QFile::remove(CSerialNumStore::GetFilePath());
    }
    // The numbers of a run printed to a file.
    QString RunToFile(int labels)
    {
        const QString path = m_dir.filePath(QStringLiteral("run.prn"));
        QFile::remove(path);
        EXPECT_TRUE(PrintLabels(&m_doc, labels, path));
        return FieldNumbers(ReadFileBytes(path)).join(QLatin1Char(' '));
    }
};

} // namespace

TEST_F(SerialNumberPrintTest, LabelSequencesOfEveryAndTheLimitModes)
{
    CIncNumber* n = AddNumberAndText();
    const struct {
        int step, every, limitMode;
        const char* start;
        const char* limit;
        int labels;
        const char* printed;
    } cases[] = {
        { 1, 3, 0, "1", "999", 8, "1 1 1 2 2 2 3 3" },
        { 1, 1, 1, "1", "3", 5, "1 2 3 3 3" },
        { 2, 1, 1, "1", "10", 7, "1 3 5 7 9 10 10" },
        { 5, 1, 1, "1", "3", 3, "1 3 3" },
        { 1, 1, 2, "1", "3", 6, "1 2 3 1 2 3" },
        { 1, 1, 1, "20", "10", 3, "20 21 22" },
        { -1, 2, 2, "3", "1", 8, "3 3 2 2 1 1 3 3" },
        // An every of 0 from a file counts as 1.
        { 1, 0, 0, "8", "999", 3, "8 9 10" },
    };
    for (const auto& c : cases) {
        n->m_step = c.step;
        n->m_every = c.every;
        n->m_limitMode = c.limitMode;
        n->m_startValue = QLatin1String(c.start);
        n->m_limitValue = QLatin1String(c.limit);
        EXPECT_EQ(RunToFile(c.labels), QLatin1String(c.printed)) << c.step << " " << c.every << " " << c.limitMode;
    }
}

TEST_F(SerialNumberPrintTest, ThreeLabelsFromACounterOf41)
{
    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("Pallet"), QStringLiteral("41")));
    CIncNumber* n = AddNumberAndText();
    n->m_startSourceKind = 12;
    n->m_startSourceName = QStringLiteral("Pallet");
    MessageRecorder messages;
    ASSERT_TRUE(PrintLabels(&m_doc, 3, QString()));
    const auto documents = Received(3);
    ASSERT_EQ(documents.size(), 3u);
    QStringList printed;
    for (const QByteArray& d : documents)
        printed << FieldNumbers(d);
    EXPECT_EQ(printed.join(QLatin1Char(' ')), QStringLiteral("41 42 43"));
    EXPECT_EQ(g_SerialNumStore.Lookup(QStringLiteral("Pallet"))->value, QStringLiteral("44"));
    CSerialNumStore file;
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.Lookup(QStringLiteral("Pallet"))->value, QStringLiteral("44"));
    EXPECT_TRUE(messages.Empty());
}

// A label written before the counter's page refused separators holds its
// start in the file as typed then: it opens, and its print is refused before
// any label goes, with a message that says where the start is corrected; a
// start of digits alone counts on.
TEST_F(SerialNumberPrintTest, AStartWithASeparatorFromALabelFileIsRefused)
{
    const QString label = m_dir.filePath(QStringLiteral("serials.labz"));
    const QString output = m_dir.filePath(QStringLiteral("serials.prn"));
    CPrinterBase::SetOutputFileDialog([&](QString& path) {
        path = output;
        return true;
    });
    for (const char* start : { "1.999", "1.000", "1,999", "1999" }) {
        SCOPED_TRACE(start);
        const bool refused = QByteArray(start).contains('.') || QByteArray(start).contains(',');
        m_doc.OnNewDocument();
        g_VariableList.DeleteAll();
        CIncNumber* n = AddNumberAndText();
        n->m_startValue = QLatin1String(start);
        ASSERT_TRUE(m_doc.DoSave(label));
        m_doc.OnNewDocument();
        {
            MessageRecorder opening;
            ASSERT_TRUE(m_doc.OnOpenDocument(label));
            EXPECT_TRUE(opening.Empty());
        }
        auto* read = static_cast<CIncNumber*>(g_VariableList.FindVariable(kTypeIncNumber, QStringLiteral("N")));
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->m_startValue, QLatin1String(start)) << "the file holds the start as written";

        QFile::remove(output);
        CPrintRun::Host host;
        host.m_fileOutput = true;
        host.m_batchText = QStringLiteral("3");
        MessageRecorder messages;
        bool printed = false;
        {
            CPrintRun run(&m_doc, &host);
            run.EnterPrintMode();
            EXPECT_TRUE(run.AskOutputFile());
            printed = run.PrintRun();
            run.LeavePrintMode();
        }
        if (!refused) {
            EXPECT_TRUE(printed);
            EXPECT_TRUE(messages.Empty());
            EXPECT_EQ(FieldNumbers(ReadFileBytes(output)).join(QLatin1Char(' ')), QStringLiteral("1999 2000 2001"));
            continue;
        }
        EXPECT_FALSE(printed);
        EXPECT_FALSE(QFile::exists(output)) << ReadFileBytes(output).constData();
        ASSERT_EQ(messages.Ids(), std::vector<int> { 64230 });
        EXPECT_EQ(messages.Messages()[0].text,
            QStringLiteral("The label was not printed: the incrementing number N counts decimal digits, and its start "
                           "value \"%1\" holds a separator. Past a separator it would count backwards and print its "
                           "numbers again (\"1.999\" goes on to \"1.000\").\nCorrect it in the properties of the "
                           "incrementing number.")
                .arg(QLatin1String(start)));
    }
    CPrinterBase::SetOutputFileDialog(nullptr);
}

// A program printing serial numbers is killed at different moments; the
// programs after it print on. No number reaches the printer twice, and the
// store's file is complete after every kill.
TEST_F(SerialNumberPrintTest, NoNumberPrintedTwiceWhenTheProgramIsKilled)
{
    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("SN"), QStringLiteral("1000")));
    ASSERT_TRUE(g_SerialNumStore.Save());
    const QString dataFolder = CQuorvane::GetDataFolder();

    auto startChild = [&](QProcess& child, const char* mode, int labels) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVANE_TEST_SHARED_DATA"), dataFolder);
        env.insert(QStringLiteral("QUORVANE_TEST_CHILD_MODE"), QLatin1String(mode));
        env.insert(QStringLiteral("QUORVANE_TEST_CHILD_LABELS"), QString::number(labels));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_also_run_disabled_tests"),
                QStringLiteral("--gtest_filter=SerialNumberChild.DISABLED_PrintsLabels") });
        ASSERT_TRUE(child.waitForStarted(10000));
    };
    // A label's line comes once the printer took it, which the spooler waits
    // for up to 20 s; the first comes after the child's own start as well.
    auto waitForLine = [](QProcess& child, const QByteArray& prefix) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 120000) {
            while (child.canReadLine()) {
                const QByteArray line = child.readLine();
                if (line.startsWith(prefix))
                    return true;
            }
            if (!child.waitForReadyRead(100) && child.state() == QProcess::NotRunning)
                return false;
        }
        return false;
    };
    auto kill = [&](QProcess& child) {
        child.kill();
        child.waitForFinished(10000);
        // A job the killed program left half-sent holds the queue until the
        // scheduler gives up on it; an operator would cancel it, so does the test.
        EXPECT_TRUE(m_server.CancelJobs(QStringLiteral("LabelQueue")));
        // Whatever the moment, the file holds every counter, readable.
        CSerialNumStore file;
        MessageRecorder quiet;
        EXPECT_TRUE(file.Load());
        ASSERT_NE(file.Lookup(QStringLiteral("SN")), nullptr);
        EXPECT_FALSE(file.Lookup(QStringLiteral("SN"))->value.isEmpty());
    };

    // The labels the step runs printed, one document each. A label counts as
    // printed once the printer took its bytes; its connection may end later.
    size_t printed = 0;
    // After a reservation, before anything is sent.
    for (int round = 0; round < 2; ++round) {
        QProcess child;
        startChild(child, "step", 100);
        child.write("next\n");
        ASSERT_TRUE(waitForLine(child, "prepared"));
        child.write("print\n");
        ASSERT_TRUE(waitForLine(child, "printed"));
        ++printed;
        child.write("next\n");
        ASSERT_TRUE(waitForLine(child, "prepared"));
        kill(child);
    }
    // After a label's bytes reached the printer.
    {
        QProcess child;
        startChild(child, "step", 100);
        for (int label = 0; label < 3; ++label) {
            child.write("next\n");
            ASSERT_TRUE(waitForLine(child, "prepared"));
            child.write("print\n");
            ASSERT_TRUE(waitForLine(child, "printed"));
            ++printed;
        }
        ASSERT_EQ(m_listener.Received(printed).size(), printed);
        kill(child);
    }
    // At random moments of free runs.
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round) {
        QProcess child;
        startChild(child, "free", 1000);
        ASSERT_TRUE(waitForLine(child, "printed"));
        QThread::msleep(random() % 700);
        kill(child);
    }
    // A last run that ends normally.
    {
        QProcess child;
        startChild(child, "free", 5);
        ASSERT_TRUE(child.waitForFinished(300000));
        EXPECT_EQ(child.exitCode(), 0);
    }

    CSerialNumStore file;
    ASSERT_TRUE(file.Load());
    const int next = file.Lookup(QStringLiteral("SN"))->value.toInt();
    // The last run's last label counted as printed once the printer took its
    // bytes; its connection may end after the run did.
    auto numbers = [this] {
        QStringList all;
        for (const QByteArray& d : m_listener.Received(0))
            all << FieldNumbers(d);
        return all;
    };
    const QDeadlineTimer deadline(60000);
    while (!numbers().contains(QString::number(next - 1)) && !deadline.hasExpired())
        m_listener.Received(m_listener.Received(0).size() + 1, 1000);
    const QStringList all = numbers();
    std::set<QString> distinct(all.begin(), all.end());
    EXPECT_GE(all.size(), 15);
    EXPECT_EQ(distinct.size(), size_t(all.size())) << all.join(QLatin1Char(' ')).toStdString();
    // Every run went on above the numbers before it.
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_GT(all[i].toInt(), all[i - 1].toInt()) << all.join(QLatin1Char(' ')).toStdString();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(next, all.last().toInt() + 1) << "the run that ended wrote back the next number";
}

// The program that the test above kills: prints labels numbered from the
// counter "SN" of the shared data folder to the parent's queue, one label
// per spooler document; in step mode it waits for "next" before the
// reservation and "print" before sending.
TEST(SerialNumberChild, DISABLED_PrintsLabels)
{
    const QString folder = qEnvironmentVariable("QUORVANE_TEST_SHARED_DATA");
    if (folder.isEmpty())
        GTEST_SKIP() << "started only by NoNumberPrintedTwiceWhenTheProgramIsKilled";
    qputenv("QUORVANE_DATA", folder.toLocal8Bit());
    const bool step = qEnvironmentVariable("QUORVANE_TEST_CHILD_MODE") == QLatin1String("step");
    const int labels = qEnvironmentVariableIntValue("QUORVANE_TEST_CHILD_LABELS");
    ResetLabelState();
    ASSERT_TRUE(g_SerialNumStore.Load());
    ASSERT_GT(g_Printer.LoadPrinterDefinitions(QString(), false), 0);
    g_Printer.SelectModel(QString());
    ASSERT_TRUE(g_Printer.SetPrinterName(QStringLiteral("LabelQueue")));
    ASSERT_TRUE(g_Printer.OpenPrinter());
    g_Paper.m_current.width = 1000;
    g_Paper.m_current.height = 800;
    CSignData document;
    document.OnNewDocument();
    CIncNumber* n = AddNumberAndText();
    n->m_startSourceKind = 12;
    n->m_startSourceName = QStringLiteral("SN");

    QFile in;
    ASSERT_TRUE(in.open(stdin, QIODevice::ReadOnly));
    QTextStream out(stdout);
    auto await = [&](const char* word) {
        if (step) {
            ASSERT_EQ(in.readLine().trimmed(), QByteArray(word));
        }
    };
    g_VariableList.BeginPrint();
    for (int i = 0; i < labels; ++i) {
        await("next");
        ASSERT_TRUE(g_ElementList.PrepareLabel() && g_VariableList.PrepareLabel());
        out << "prepared " << n->GetValue() << Qt::endl;
        await("print");
        ASSERT_TRUE(g_Printer.PrintLabel(&document, 1, QString()));
        g_ElementList.AdvanceLabel();
        g_VariableList.AdvanceLabel();
        out << "printed" << Qt::endl;
    }
    ASSERT_TRUE(g_Printer.EndJob());
    g_VariableList.EndPrint();
    g_Printer.ClosePrinter();
}

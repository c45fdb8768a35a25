// The messages of a print run on the real program, on a private desktop: each
// one answered late, with its own keys, as an operator who reads it answers;
// then the value is corrected and the label printed again.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <csignal>
#include <functional>

#include "database/DatabaseLink.h"
#include "model/Image.h"
#include "platform/LocalPath.h"
#include "tests/common/TextSource.h"
#include "tests/app/DesktopRun.h"
#include "tests/printing/PrintJobFixture.h"
#include "variables/Calculation.h"
#include "variables/DataTree.h"
#include "variables/VariableList.h"

namespace
{
// The operator reads the message this long before answering it: four times
// as long as a run waits before its progress window shows.
constexpr int kLateMs = 2000;

// One step of an operator at the program, or of the printer.
struct Step {
    enum Kind {
        // Keys to the program's window (xdotool's arguments).
        kKeys,
        // A message shows; it is answered late with the keys.
        kAnswer,
        // The same, the message over the run's progress window.
        kAnswerOverProgress,
        // The run's progress window shows.
        kProgressShows,
        // The next label goes out, holding the text (a pattern).
        kPrinted,
        // The queue refuses jobs, or takes them again.
        kRefuseJobs,
        kTakeJobs,
        // The printer stops (out of paper), or goes on.
        kStopPrinter,
        kStartPrinter,
        // The operator presses Cancel (Escape) in the run's progress window.
        kCancelProgress,
        // The program ends of itself, with the status given.
        kEnds,
    };
    Kind kind;
    QStringList keys;
    QString printed;
    // Keys that go to a widget wait for its focus: a pattern of the focused
    // widget as a screen reader names it (role "name" holding "text").
    QString focus;
};

Step Keys(const QStringList& keys, const char* focus = nullptr)
{
    return { Step::kKeys, keys, {}, QLatin1String(focus) };
}
Step Key(const char* key, const char* focus = nullptr)
{
    return Keys({ QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QLatin1String(key) }, focus);
}
Step Type(const char* text, const char* focus = nullptr)
{
    return Keys({ QStringLiteral("type"), QLatin1String(text) }, focus);
}
Step Answer(const char* key)
{
    return { Step::kAnswer, { QStringLiteral("key"), QLatin1String(key) }, {}, {} };
}
Step AnswerOverProgress(const char* key)
{
    return { Step::kAnswerOverProgress, { QStringLiteral("key"), QLatin1String(key) }, {}, {} };
}
Step Printed(const QString& pattern)
{
    return { Step::kPrinted, {}, pattern, {} };
}
// The jobs of records printed one after the other, each holding its text.
Step PrintedRecords(const QStringList& patterns)
{
    return { Step::kPrinted, patterns, {}, {} };
}
Step Printer(Step::Kind kind)
{
    return { kind, {}, {}, {} };
}
Step CancelProgress()
{
    return { Step::kCancelProgress, { QStringLiteral("key"), QStringLiteral("Escape") }, {}, {} };
}
Step Ends(int status)
{
    return { Step::kEnds, {}, QString::number(status), {} };
}

// From the navigator's search box past the filter's button and the
// navigator's own print button, the output and the quantity, Print and
// Print All Records.
QStringList SearchBoxToPrintAll()
{
    QStringList keys { QStringLiteral("key") };
    for (int i = 0; i < 6; ++i)
        keys << QStringLiteral("Tab");
    return keys;
}

// The price of a weight of 2, in either separator.
const QString kPriceOfTwo = QStringLiteral("25[.,]80");

// The widgets of the pane that keys go to: the keyed field of the data
// entry (the label's only one), the same holding 2, the print control's
// output and quantity (holding 1, 2, 3 or 12), and the Print All Records
// button, enabled.
const char* const kInField = "^text ";
const char* const kInFieldHoldingTwo = "^text .*holding \"2\"$";
const char* const kInOutput = "^combo box \"LabelQueue\"$";
const char* const kInQuantity = "^combo box \"1\"$";
const char* const kInQuantityOfTwo = "^combo box \"2\"$";
const char* const kInQuantityOfThree = "^combo box \"3\"$";
const char* const kInQuantityOfTwelve = "^combo box \"12\"$";
const char* const kOnPrintAll = "^push button \"Print All Records\"$";
// The navigator's search box of the records' label, its search field the
// copies: showing a record of one copy, or of twelve.
const char* const kInSearchOfOne = "^combo box \"1\"$";
const char* const kInSearchOfTwelve = "^combo box \"12\"$";

class PrintPromptRunTest : public PrintJobTest
{
protected:
    void SetUp() override
    {
        PrintJobTest::SetUp();
        if (IsSkipped())
            return;
        if (const QString why = WhyNoDesktopRun(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(QDir().mkpath(Config()));
        ASSERT_TRUE(QDir().mkpath(Data()));
        // A plain window, and a log of every job: the run is over once the
        // log holds its job.
        QSettings(Config() + QStringLiteral("/Quorvane.ini"), QSettings::IniFormat)
            .setValue(QStringLiteral("Settings/WelcomeDialog"), 0);
        QSettings(Config() + QStringLiteral("/Admin.ini"), QSettings::IniFormat)
            .setValue(QStringLiteral("Print Logging/mode"), 1);
        ASSERT_TRUE(m_desktop.Start()) << m_desktop.Why();
    }
    void TearDown() override
    {
        g_VariableList.DeleteAll();
        g_DataTree.RemoveAll();
        g_DatabaseLink.Close();
        g_DatabaseLink.m_mode = -1;
        g_DatabaseLink.m_firstFieldCopies = false;
        g_DatabaseLink.m_delimiter = ',';
        PrintJobTest::TearDown();
    }

    QString Config() const { return m_dir.filePath(QStringLiteral("config")); }
    QString Data() const { return m_dir.filePath(QStringLiteral("data")); }
    static QString Program()
    {
        return QFileInfo(QStringLiteral(QUORVANE_TEST_RCC)).absolutePath() + QStringLiteral("/quorvane");
    }
    // The program's own profile and data, on the private desktop and
    // scheduler, in the session's language; as the label browser starts it
    // to print, when asked.
    QStringList Environment(bool quickPrint) const
    {
        QStringList environment = m_desktop.ProgramEnvironment();
        environment << QStringLiteral("QT_QPA_PLATFORM=xcb") << QStringLiteral("QUORVANE_CONFIG=") + Config()
                    << QStringLiteral("QUORVANE_DATA=") + Data() << QStringLiteral("HOME=") + m_dir.path()
                    << QStringLiteral("XDG_CONFIG_HOME=") + m_dir.path()
                    << QStringLiteral("XDG_RUNTIME_DIR=") + m_dir.path() << QStringLiteral("TMPDIR=") + m_dir.path()
                    << QStringLiteral("PATH=/usr/bin:/bin")
                    << QStringLiteral("CUPS_SERVER=") + qEnvironmentVariable("CUPS_SERVER");
        if (qEnvironmentVariableIsSet("LANG"))
            environment << QStringLiteral("LANG=") + qEnvironmentVariable("LANG");
        if (quickPrint)
            environment << QStringLiteral("QUORVANE_QUICK_PRINT=1")
                        << QStringLiteral("QUORVANE_QUICK_PRINT_REASON=") + ReasonFile();
        return environment;
    }
    // Where the run that the label browser starts leaves what it has to say.
    QString ReasonFile() const { return m_dir.filePath(QStringLiteral("reason")); }
    // The jobs the program's print log holds.
    int LoggedJobs() const
    {
        int jobs = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("promptlog"));
            db.setDatabaseName(Data() + QStringLiteral("/PrintLog.mdb"));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (QFile::exists(db.databaseName()) && db.open()) {
                QSqlQuery q(QStringLiteral("SELECT count(*) FROM \"PrintLog\""), db);
                if (q.next())
                    jobs = q.value(0).toInt();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("promptlog"));
        return jobs;
    }

    // A keyboard weight with the design text given, its price by a
    // calculation, and a fixed name.
    QString SaveWeightLabel(const QString& weight)
    {
        AddPrinterText(100, kSourceFixed, QStringLiteral("Cheese"))->SetText(nullptr, QStringLiteral("Cheddar"));
        CText* entry = AddPrinterText(200, kSourceKeyboard, QStringLiteral("Weight"));
        entry->SetText(nullptr, weight);
        entry->SetPrompt(QStringLiteral("Weight in kg"));
        AddPriceOfWeight();
        return Save(QStringLiteral("weight.labz"));
    }
    // The price of the element Weight at 12.90 a kilogram, and a text that
    // prints it.
    void AddPriceOfWeight()
    {
        auto* price
            = static_cast<CCalculation*>(g_VariableList.CreateVariable(kTypeCalculation, QStringLiteral("Price")));
        price->m_kind1 = CCalculation::kOperandElement;
        price->m_source1 = QStringLiteral("Weight");
        price->m_value2 = QStringLiteral("12.90");
        price->m_decimals = 2;
        AddPrinterText(300, kSourceCalculation, QStringLiteral("Total"), QStringLiteral("Price"))
            ->SetText(nullptr, QStringLiteral("0.00"));
    }
    // A picture named by a keyed-in number, which names a file that does not
    // read, and a fixed name.
    QString SavePictureLabel()
    {
        if (!SavePictures())
            return QString();
        AddPrinterText(100, kSourceFixed, QStringLiteral("Name"))->SetText(nullptr, QStringLiteral("Crate"));
        CText* name = AddPrinterText(200, kSourceKeyboard, QStringLiteral("File"));
        name->SetText(nullptr, QStringLiteral("1"));
        name->SetPrompt(QStringLiteral("Picture number"));
        name->SetNoPrint(true);
        auto* picture = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
        if (!picture || !picture->LoadFromFile(nullptr, m_dir.filePath(QStringLiteral("2.png")), 0, false))
            return QString();
        picture->SetName(QStringLiteral("Logo"));
        picture->m_sourceKind = kSourceElement;
        picture->m_sourceName = QStringLiteral("File");
        picture->m_prefix = ToStoredPath(m_dir.path()) + QLatin1Char('\\');
        picture->m_suffix = QStringLiteral(".png");
        return Save(QStringLiteral("picture.labz"));
    }
    // A picture that reads, 2.png, and one that does not, 1.png: a PNG that
    // ends after its mark.
    bool SavePictures() const
    {
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::black);
        QFile bad(m_dir.filePath(QStringLiteral("1.png")));
        return logo.save(m_dir.filePath(QStringLiteral("2.png"))) && bad.open(QIODevice::WriteOnly)
            && bad.write("\x89PNG\r\n\x1a\n") == 8;
    }
    // Records of a text source (copies first, as the label takes them), each
    // a name, a weight whose price prints, and a picture; the first field
    // gives the copies. A keyboard batch number takes the keys.
    QString SaveRecordsLabel(const QByteArray& rows)
    {
        if (!SavePictures())
            return QString();
        const QString csv = m_dir.filePath(QStringLiteral("items.csv"));
        QFile items(csv);
        if (!items.open(QIODevice::WriteOnly) || items.write("Copies,Name,Weight,Picture\r\n" + rows) <= 0)
            return QString();
        items.close();
        AddPrinterText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"))
            ->SetText(nullptr, QStringLiteral("Item"));
        CText* weight = AddPrinterText(200, kSourceDatabase, QStringLiteral("Weight"), QStringLiteral("Weight"));
        weight->SetText(nullptr, QStringLiteral("1"));
        weight->SetNoPrint(true);
        AddPriceOfWeight();
        CText* batch = AddPrinterText(400, kSourceKeyboard, QStringLiteral("Batch"));
        batch->SetText(nullptr, QStringLiteral("B7"));
        batch->SetPrompt(QStringLiteral("Batch"));
        auto* picture = new CImage;
        picture->SetName(QStringLiteral("Logo"));
        picture->m_sourceKind = kSourceDatabase;
        picture->m_sourceName = QStringLiteral("Picture");
        picture->m_prefix = ToStoredPath(m_dir.path()) + QLatin1Char('\\');
        picture->m_rect = picture->m_designRect = CRect(500, 100, 700, 200);
        g_ElementList.AddElement(picture);
        g_DatabaseLink.SetKind(kSourceKindText);
        g_DatabaseLink.m_header = true;
        if (!g_DatabaseLink.Connect(csv, true))
            return QString();
        QString table;
        if (!g_DatabaseLink.GetFileTableName(table) || !g_DatabaseLink.OpenTable(table))
            return QString();
        g_DatabaseLink.m_mode = 0;
        g_DatabaseLink.m_firstFieldCopies = true;
        return Save(QStringLiteral("records.labz"));
    }
    // The label "crates.labz" of one text, the Name of each record of the
    // crates' file written so; link sets what else the link reads. Empty
    // when either cannot be written.
    QString SaveCratesLabel(const QByteArray& rows, const std::function<void()>& link)
    {
        const QString csv = m_dir.filePath(QStringLiteral("crates.csv"));
        QFile crates(csv);
        if (!crates.open(QIODevice::WriteOnly) || crates.write(rows) != rows.size())
            return QString();
        crates.close();
        AddPrinterText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"))
            ->SetText(nullptr, QStringLiteral("Item"));
        LinkTextSource(csv, true);
        if (::testing::Test::HasFatalFailure())
            return QString();
        link();
        return Save(QStringLiteral("crates.labz"));
    }
    QString Save(const QString& name)
    {
        g_DataTree.Rebuild();
        const QString path = m_dir.filePath(name);
        if (!m_doc.DoSave(path))
            return QString();
        m_doc.DeleteContents();
        g_VariableList.DeleteAll();
        g_DataTree.RemoveAll();
        g_DatabaseLink.Close();
        return path;
    }

    // Runs the program on the label and the steps, in the designer or as the
    // label browser starts it (/p); a step that does not come to pass ends
    // the run.
    void RunSteps(bool designer, const QString& label, const std::vector<Step>& steps)
    {
        // Each run's log of its own, and its own words for the browser.
        QFile::remove(Data() + QStringLiteral("/PrintLog.mdb"));
        QFile::remove(ReasonFile());
        const QStringList arguments = designer ? QStringList { label } : QStringList { QStringLiteral("/p"), label };
        Child run(Program(), arguments, Environment(!designer));
        ASSERT_TRUE(run.Started());
        const pid_t pid = run.Pid();
        QString window;
        ASSERT_TRUE(Desktop::WaitFor([&] {
            window = m_desktop.Window(pid, " - Quorvane$");
            return !window.isEmpty() || !m_desktop.Window(pid, "^Quorvane$").isEmpty() || run.Wait(0);
        })) << "the program shows no window";
        int logged = 0;
        bool ended = false;
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& step = steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            if (step.kind == Step::kEnds) {
                ASSERT_TRUE(run.Wait(60000)) << "the program does not end\n" << m_desktop.Describe(pid).toStdString();
                EXPECT_TRUE(run.ExitedNormally());
                EXPECT_EQ(run.Status(), step.printed.toInt());
                ended = true;
                break;
            }
            ASSERT_FALSE(run.Wait(0)) << "the program ended with status " << run.Status();
            switch (step.kind) {
            case Step::kKeys:
                ASSERT_TRUE(Desktop::WaitFor([&] {
                    return !(window = m_desktop.Window(pid, " - Quorvane$")).isEmpty();
                })) << "the program's window does not show\n"
                    << m_desktop.Describe(pid).toStdString();
                ASSERT_TRUE(m_desktop.Send(window, step.keys, step.focus)) << m_desktop.SendWhy();
                break;
            case Step::kAnswer:
            case Step::kAnswerOverProgress:
                AnswerLate(pid, step.keys, step.kind == Step::kAnswerOverProgress);
                break;
            case Step::kPrinted: {
                // The run is over once its job is in the log: no window of it
                // comes after that, and keys go to the field again. Records
                // of a run go out one job each, in one step.
                const QStringList patterns = step.keys.isEmpty() ? QStringList { step.printed } : step.keys;
                logged += int(patterns.size());
                ASSERT_TRUE(Desktop::WaitFor([&] { return LoggedJobs() >= logged; })) << "no job was logged";
                const std::vector<QByteArray> documents = Received(m_printed + size_t(patterns.size()));
                ASSERT_EQ(documents.size(), m_printed + size_t(patterns.size()));
                for (qsizetype k = 0; k < patterns.size(); ++k) {
                    const QString bytes = QString::fromLatin1(documents[m_printed + size_t(k)]);
                    EXPECT_TRUE(bytes.contains(QRegularExpression(patterns[k]))) << bytes.toStdString();
                }
                m_printed = documents.size();
                break;
            }
            case Step::kProgressShows:
                ASSERT_TRUE(Desktop::WaitFor([&] { return !m_desktop.Window(pid, "^Printing labels$").isEmpty(); }))
                    << "the run shows no progress";
                break;
            case Step::kCancelProgress: {
                // The progress window of a run over records, once nothing
                // covers it.
                QString progress;
                ASSERT_TRUE(Desktop::WaitFor([&] {
                    return !(progress = m_desktop.Window(pid, "^Printing records$")).isEmpty();
                })) << "the run shows no progress\n"
                    << m_desktop.Describe(pid).toStdString();
                ASSERT_TRUE(m_desktop.Send(progress, step.keys)) << m_desktop.SendWhy();
                break;
            }
            case Step::kEnds:
                break;
            case Step::kRefuseJobs:
            case Step::kTakeJobs:
                ASSERT_TRUE(m_server.SetAccepting(QStringLiteral("LabelQueue"), step.kind == Step::kTakeJobs));
                break;
            case Step::kStopPrinter:
            case Step::kStartPrinter:
                // The printer stops between labels: the last one has left the
                // scheduler, not only reached the printer. One the scheduler
                // still hands over when its printer stops goes out again, whole,
                // once the printer starts.
                if (step.kind == Step::kStopPrinter) {
                    ASSERT_TRUE(Desktop::WaitFor([&] {
                        return m_server.ActiveJobs(QStringLiteral("LabelQueue")) == 0;
                    })) << "the last label stays in the queue";
                }
                ASSERT_TRUE(m_server.SetStopped(QStringLiteral("LabelQueue"), step.kind == Step::kStopPrinter));
                break;
            }
            if (HasFatalFailure())
                return;
        }
        EXPECT_EQ(LoggedJobs(), logged) << "no other job went out";
        if (ended)
            return;
        run.Signal(SIGTERM);
        EXPECT_TRUE(run.Wait(60000));
    }

    // A message of the program shows and waits: the operator reads it and
    // answers late, with the keys. No window of the run opens over it
    // meanwhile; one that showed before stays below it.
    void AnswerLate(pid_t pid, const QStringList& keys, bool overProgress)
    {
        QString box;
        ASSERT_TRUE(Desktop::WaitFor([&] { return !(box = m_desktop.Window(pid, "^Quorvane$")).isEmpty(); }))
            << "no message shows\n"
            << m_desktop.Describe(pid).toStdString();
        QThread::msleep(kLateMs);
        EXPECT_TRUE(m_desktop.Windows(pid, "^Printing labels$").isEmpty()) << "a progress window over the message\n"
                                                                           << m_desktop.Describe(pid).toStdString();
        const QString progress = m_desktop.Window(pid, "^Printing records$");
        EXPECT_EQ(!progress.isEmpty(), overProgress) << m_desktop.Describe(pid).toStdString();
        if (!progress.isEmpty()) {
            EXPECT_TRUE(Desktop::WaitFor([&] { return m_desktop.Above(box, progress); }))
                << "the message is below the progress window\n"
                << m_desktop.Describe(pid).toStdString();
        }
        ASSERT_TRUE(m_desktop.Windows(pid).contains(box)) << "the message closed unanswered\n"
                                                          << m_desktop.Describe(pid).toStdString();
        ASSERT_TRUE(m_desktop.Send(box, keys)) << m_desktop.SendWhy();
        ASSERT_TRUE(Desktop::WaitFor([&] { return !m_desktop.Windows(pid).contains(box); }))
            << "the message does not take its keys " << keys.join(' ').toStdString() << "\n"
            << m_desktop.Describe(pid).toStdString();
    }

    Desktop m_desktop;
    // The labels the printer has received.
    size_t m_printed = 0;
};

} // namespace

// A value the calculation cannot read, a printer that refuses the job, a
// label that goes out while the progress window shows, and a quantity that
// asks: in the designer's print pane and in the pane the label browser opens.
// After each answer and each print the keys go to the weight again.
TEST_F(PrintPromptRunTest, TheMessagesOfARunInThePaneAreAnsweredLateAndThePrintGoesOn)
{
    // A number with two readings in this session: the group separator
    // where the decimal one would be.
    const QString twoReadings = QLatin1Char('1') + QLocale::system().groupSeparator() + QStringLiteral("250");
    const struct {
        const char* what;
        QString weight;
        bool designer;
    } cases[] = {
        { "the designer's pane", QStringLiteral("abc"), true },
        { "the pane the label browser opens", twoReadings, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString label = SaveWeightLabel(c.weight);
        ASSERT_FALSE(label.isEmpty());
        std::vector<Step> steps;
        if (c.designer)
            steps.push_back(Key("ctrl+p"));
        steps.insert(steps.end(),
            {
                // The design weight is refused; typed again, it prints.
                Key("ctrl+p"),
                Answer("Return"),
                Type("2", kInField),
                Key("Return", kInFieldHoldingTwo),
                Printed(kPriceOfTwo),
                // The printer refuses the job; put right, the label prints.
                Printer(Step::kRefuseJobs),
                Key("Return", kInFieldHoldingTwo),
                Answer("alt+F4"),
                Printer(Step::kTakeJobs),
                Key("Return", kInFieldHoldingTwo),
                Printed(kPriceOfTwo),
                // The printer stops until the progress window shows.
                Printer(Step::kStopPrinter),
                Key("Return", kInFieldHoldingTwo),
                Printer(Step::kProgressShows),
                Printer(Step::kStartPrinter),
                Printed(kPriceOfTwo),
                // A quantity that asks first. The quantity's Return takes it
                // and gives the keys back to the field, printing nothing.
                Key("Tab", kInFieldHoldingTwo),
                Key("Tab", kInOutput),
                Type("12", kInQuantity),
                Key("Return", kInQuantityOfTwelve),
                Key("Return", kInFieldHoldingTwo),
                Answer("Escape"),
                Key("Return", kInFieldHoldingTwo),
                Answer("Return"),
                Printed(QStringLiteral("\\^PQ12,")),
            });
        RunSteps(c.designer, label, steps);
        if (HasFatalFailure())
            return;
    }
}

// A picture that must print and does not read: named when the pane opens,
// refused at print; named again with a file that reads, it prints.
TEST_F(PrintPromptRunTest, APictureThatCannotBeReadIsAnsweredLateAndThenPrintsWithAnother)
{
    for (const bool designer : { true, false }) {
        SCOPED_TRACE(designer ? "the designer's pane" : "the pane the label browser opens");
        const QString label = SavePictureLabel();
        ASSERT_FALSE(label.isEmpty());
        std::vector<Step> steps;
        if (designer)
            steps.push_back(Key("ctrl+p"));
        steps.insert(steps.end(),
            {
                Answer("Escape"),
                Key("ctrl+p"),
                Answer("alt+F4"),
                Type("2", kInField),
                Key("Return", kInFieldHoldingTwo),
                Printed(QStringLiteral("(?s)Crate.*~DGR:IMAGE")),
            });
        RunSteps(designer, label, steps);
        if (HasFatalFailure())
            return;
    }
}

// Print All Records: a record refused for its value and one for its picture
// each ask over the run's progress window whether the run goes on, as does a
// record of twelve copies; the run's end says what went out and what did not,
// in one message. Stopped at the first refused record, the records after it
// stay.
// Either way the pane prints on at the record where the run ended, the keys
// in the search box, not in the typed batch.
TEST_F(PrintPromptRunTest, ARunOverRecordsAsksOverItsProgressAndStopsOrGoesOn)
{
    const QString label
        = SaveRecordsLabel("1,Rope,2,2.png\r\n1,Chain,abc,2.png\r\n1,Hook,3,1.png\r\n12,Bolt,1,2.png\r\n");
    ASSERT_FALSE(label.isEmpty());
    const QStringList toPrintAll = SearchBoxToPrintAll();
    const struct {
        const char* what;
        bool designer;
        std::vector<Step> steps;
    } cases[] = {
        { "stop there", true,
            {
                Key("ctrl+p"),
                Key("ctrl+p"),
                Printed(QStringLiteral("Rope")),
                Keys(toPrintAll, kInSearchOfOne),
                Key("space", kOnPrintAll),
                Answer("Return"),
                Printed(QStringLiteral("Rope")),
                AnswerOverProgress("Escape"),
                Answer("Return"),
                // The pane goes on at the record where the run stopped, the
                // keys in its search box.
                Key("Return", kInSearchOfOne),
                Answer("Return"),
            } },
        { "go on", false,
            {
                Key("ctrl+p"),
                Printed(QStringLiteral("Rope")),
                Keys(toPrintAll, kInSearchOfOne),
                Key("space", kOnPrintAll),
                Answer("Return"),
                Printed(QStringLiteral("Rope")),
                AnswerOverProgress("Return"),
                AnswerOverProgress("Return"),
                AnswerOverProgress("Return"),
                Printed(QStringLiteral("(?s)Bolt.*\\^PQ12,")),
                // The run's end names the refused records; the picture is not
                // named again.
                Answer("Return"),
                // The pane goes on at the last record, the keys in its search
                // box.
                Key("Return", kInSearchOfTwelve),
                Answer("Return"),
                Printed(QStringLiteral("(?s)Bolt.*\\^PQ12,")),
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunSteps(c.designer, label, c.steps);
        if (HasFatalFailure())
            return;
    }
}

// A label with no typed values: after a print and after a refused job, the
// keys go to the quantity, where the operator types the next number of
// copies over the last and prints with Return; Escape leaves the pane.
TEST_F(PrintPromptRunTest, TheKeysOfALabelWithNoTypedValuesGoToTheQuantity)
{
    AddPrinterText(100, kSourceFixed, QStringLiteral("Name"))->SetText(nullptr, QStringLiteral("Crate"));
    const QString label = Save(QStringLiteral("fixed.labz"));
    ASSERT_FALSE(label.isEmpty());
    RunSteps(true, label,
        {
            Key("ctrl+p"),
            Key("ctrl+p"),
            Printed(QStringLiteral("(?s)Crate.*\\^PQ1,")),
            Type("3", kInQuantity),
            Key("Return", kInQuantityOfThree),
            Printed(QStringLiteral("(?s)Crate.*\\^PQ3,")),
            // The printer refuses the job; put right, the label prints.
            Printer(Step::kRefuseJobs),
            Key("Return", kInQuantityOfThree),
            Answer("Return"),
            Printer(Step::kTakeJobs),
            Type("2", kInQuantityOfThree),
            Key("Return", kInQuantityOfTwo),
            Printed(QStringLiteral("(?s)Crate.*\\^PQ2,")),
            // Escape leaves the pane: the next one starts with one copy.
            Key("Escape", kInQuantityOfTwo),
            Key("ctrl+p"),
            Key("ctrl+p"),
            Printed(QStringLiteral("(?s)Crate.*\\^PQ1,")),
        });
}

// A label whose values all come from its records, none typed: after a print
// and after a run over the records the keys go to the navigator's search
// box, as when the pane opened; from there the operator tabs to Print All
// Records and runs again. Each run skips the record of twelve copies, which
// its end names.
TEST_F(PrintPromptRunTest, TheKeysOfARecordsLabelWithNoTypedValuesGoToTheSearchBox)
{
    const QString label
        = SaveCratesLabel("Copies,Name\r\n1,Rope\r\n12,Chain\r\n", [] { g_DatabaseLink.m_firstFieldCopies = true; });
    ASSERT_FALSE(label.isEmpty());
    const QStringList toPrintAll = SearchBoxToPrintAll();
    RunSteps(true, label,
        {
            Key("ctrl+p"),
            Key("ctrl+p"),
            Printed(QStringLiteral("Rope")),
            Keys(toPrintAll),
            Key("space", kOnPrintAll),
            Answer("Return"),
            Printed(QStringLiteral("Rope")),
            AnswerOverProgress("Escape"),
            Answer("Return"),
            Keys(toPrintAll),
            Key("space", kOnPrintAll),
            Answer("Return"),
            Printed(QStringLiteral("Rope")),
            AnswerOverProgress("alt+F4"),
            Answer("Return"),
        });
}

// The pane the label browser opens over records whose copies their file
// writes with the decimal comma: the first record's "3,00" prints three
// labels, by a print and by Print All Records, which names the second's
// "77,777" as no whole count; a print of that record says so and prints
// nothing. Whatever the session's decimal separator.
TEST_F(PrintPromptRunTest, ARecordsCopiesReadAsItsFileWritesThemOnEveryPathOfThePane)
{
    WriteFileBytes(m_dir.path(), QStringLiteral("SCHEMA.INI"),
        "[crates.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\nDecimalSymbol=,\r\n");
    const QString label = SaveCratesLabel("Copies;Name\r\n3,00;Rope\r\n77,777;Chain\r\n", [] {
        g_DatabaseLink.m_delimiter = ';';
        g_DatabaseLink.m_firstFieldCopies = true;
    });
    ASSERT_FALSE(label.isEmpty());
    const QStringList toPrintAll = SearchBoxToPrintAll();
    RunSteps(false, label,
        {
            Key("ctrl+p"),
            Printed(QStringLiteral("(?s)Rope.*\\^PQ3,")),
            Keys(toPrintAll),
            Key("space", kOnPrintAll),
            Answer("Return"),
            Printed(QStringLiteral("(?s)Rope.*\\^PQ3,")),
            // The run's end names Chain, which it left current.
            Answer("Return"),
            Key("ctrl+p"),
            Answer("Return"),
            Key("Escape"),
            Ends(0),
        });
}

// The label browser's print run over records, cancelled by its operator at
// the fourth record, whose twelve copies the run asks about: the printer has
// stopped meanwhile, and the Cancel comes in the progress window while the
// job waits. Three labels went out. Leaving the pane ends the program with
// the status of a cancelled print, not of a failed one, and the file the
// browser named holds how many labels went out and which records did not.
TEST_F(PrintPromptRunTest, ARunCancelledAtItsFourthRecordEndsWithItsOwnStatusAndSaysWhatWentOut)
{
    const QString label = SaveRecordsLabel("1,Rope,2,2.png\r\n1,Chain,3,2.png\r\n1,Hook,1,2.png\r\n"
                                           "12,Bolt,1,2.png\r\n1,Wire,2,2.png\r\n1,Nail,4,2.png\r\n");
    ASSERT_FALSE(label.isEmpty());
    const QStringList toPrintAll = SearchBoxToPrintAll();
    RunSteps(false, label,
        {
            // A label first, which gives the search box the keys.
            Key("ctrl+p"),
            Printed(QStringLiteral("Rope")),
            Keys(toPrintAll, kInSearchOfOne),
            Key("space", kOnPrintAll),
            Answer("Return"),
            PrintedRecords({ QStringLiteral("Rope"), QStringLiteral("Chain"), QStringLiteral("Hook") }),
            // Bolt asks for its copies; the printer stops before the answer.
            Printer(Step::kStopPrinter),
            AnswerOverProgress("Return"),
            CancelProgress(),
            Answer("Return"),
            Printer(Step::kStartPrinter),
            Key("Escape", kInSearchOfTwelve),
            Ends(5),
        });
    if (HasFatalFailure())
        return;
    QFile said(ReasonFile());
    ASSERT_TRUE(said.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(said.readAll()),
        QStringLiteral("Printing was cancelled. Labels that went out before: 3\n\n"
                       "3 of the 6 records were printed. These were not:\n"
                       "Records 4 to 6: not reached, printing stopped"));
    EXPECT_TRUE(Received(m_printed + 1, 1000).size() == m_printed) << "Bolt's job was cancelled, not printed later";
}

// After a print the keys are in the search box with its text selected, not
// in the values typed at print (a price, a packer): the next code typed
// replaces the last, and Return at once, as a scanner sends it, prints the
// record the code finds with the typed values as they were.
TEST_F(PrintPromptRunTest, TheNextCodeTypedAfterAPrintReplacesTheLastAndPrintsItsRecord)
{
    const QString label = SaveCratesLabel("Code,Name\r\nR-1,Rope\r\nC-2,Chain\r\nB-3,Bolt\r\n", [] {
        g_DatabaseLink.m_keyField = QStringLiteral("Code");
        CText* price = AddPrinterText(200, kSourceKeyboard, QStringLiteral("Price"));
        price->m_numberFormat = 1;
        price->m_unitSymbol = QStringLiteral("EUR ");
        price->SetText(nullptr, QStringLiteral("12.90"));
        price->SetPrompt(QStringLiteral("Price"));
        CText* packer = AddPrinterText(300, kSourceKeyboard, QStringLiteral("Packer"));
        packer->SetText(nullptr, QStringLiteral("Mia"));
        packer->SetPrompt(QStringLiteral("Packer"));
    });
    ASSERT_FALSE(label.isEmpty());
    // Sorted by the key: Bolt is the first record.
    RunSteps(true, label,
        {
            Key("ctrl+p"),
            Key("ctrl+p", "^combo box \"B-3\"$"),
            Printed(QStringLiteral("(?s)Bolt.*EUR 12[.,]90.*Mia")),
            Type("R-", "^combo box \"B-3\"$"),
            Key("Return", "^combo box \"R-\"$"),
            Printed(QStringLiteral("(?s)Rope.*EUR 12[.,]90.*Mia")),
            Type("C-", "^combo box \"R-\"$"),
            Key("Return", "^combo box \"C-\"$"),
            Printed(QStringLiteral("(?s)Chain.*EUR 12[.,]90.*Mia")),
        });
}

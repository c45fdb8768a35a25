// The print run writing labels to a file, one batch of N labels through
// CPrintRun::PrintLabels.
// - BM_PrintRunToFile: a fixed text and a text in a printer font showing an
//   incrementing number that starts from a fixed value. Targets: at least
//   100,000 labels per second on one core, and a peak memory that stays flat
//   from 10,000 to 1,000,000 labels.
// - BM_ProductionLabelToFile/<symbology>/<labels>: the production label of the
//   tests (two fixed texts, a lot number, a date and a barcode fed by the lot
//   number); symbology -1 is the same label without the barcode, the reference.
//   Target: with Code 128 (7), which the printer draws itself, at least 100,000
//   labels per second and a flat peak memory from 1,000 to 100,000 labels; QR
//   Code (32) prints as a picture of the element.
//
// - BM_CalculatedLabelToFile: the label of BM_PrintRunToFile whose number a
//   calculation prices (times 0.25, two decimals) and a text shows under a
//   currency format: what exact decimal arithmetic costs a label that
//   computes on every label. Target: no slower than the same label computed
//   in doubles.
//
// BM_AllRecordsToFiles/<records>: Print All Records of a label of a fixed
// text and the record's name to files, a file a record, from an SQLite
// source, as the print pane runs it. The files lie in a temporary folder on
// the disk of $TMPDIR (a real disk, not a memory file system: what is
// measured is the wait for it). Target: 10,000 records well under the 45 to
// 60 s that a sync of every file took.
//
// BM_OneLabelToQueue: one label of BM_PrintRunToFile through the tests'
// private CUPS scheduler and its raw queue to a listener that stands for the
// printer, against "lp -o raw" of the same bytes to the same queue. Target:
// the program's label reaches the printer in at most 1.3 times lp's time.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include <sys/resource.h>

#include "app/core/Quorvane.h"
#include "database/DatabaseLink.h"
#include "model/ElementList.h"
#include "model/LogFont.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "printing/PrintLog.h"
#include "printing/PrintRun.h"
#include "printing/Printer.h"
#include "tests/printing/CupsTestServer.h"
#include "tests/printing/ProductionLabel.h"
#include "variables/Calculation.h"
#include "variables/DataTree.h"
#include "variables/IncNumber.h"
#include "variables/VariableList.h"

namespace
{

long PeakRssKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

CText* AddPrinterFontText(int y, int sourceKind, const QString& source)
{
    auto* text = new CText;
    CLogFont font;
    font.SetPrinterFont(QStringLiteral("0 : CG Triumvirate"), 120, -1);
    text->SetFont(nullptr, font);
    text->m_sourceKind = sourceKind;
    if (sourceKind == kSourceFixed)
        text->SetText(nullptr, source);
    else
        text->m_sourceName = source;
    text->m_origin = { 100, y };
    g_ElementList.AddElement(text);
    return text;
}

// The label of BM_PrintRunToFile.
void BuildCounterLabel()
{
    auto* number = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("N")));
    number->m_startValue = QStringLiteral("100000");
    AddPrinterFontText(100, kSourceFixed, QStringLiteral("Packed on the line"));
    AddPrinterFontText(300, kSourceIncNumber, QStringLiteral("N"));
    g_DataTree.Rebuild();
}

// The label of BM_CalculatedLabelToFile.
void BuildCalculatedLabel()
{
    auto* number = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("N")));
    number->m_startValue = QStringLiteral("100000");
    AddPrinterFontText(100, kSourceFixed, QStringLiteral("Packed on the line"));
    AddPrinterFontText(300, kSourceIncNumber, QStringLiteral("N"))->SetName(QStringLiteral("Count"));
    auto* price = static_cast<CCalculation*>(g_VariableList.CreateVariable(kTypeCalculation, QStringLiteral("Price")));
    price->m_kind1 = CCalculation::kOperandElement;
    price->m_source1 = QStringLiteral("Count");
    price->m_value2 = QStringLiteral("0.25");
    price->m_decimals = 2;
    CText* shown = AddPrinterFontText(500, kSourceCalculation, QStringLiteral("Price"));
    shown->m_numberFormat = 1;
    shown->m_unitSymbol = QStringLiteral("EUR ");
    shown->m_decimals = 2;
    g_DataTree.Rebuild();
}

// The printer, made once for all benchmarks; each makes its own label.
struct Setup {
    Setup()
    {
        // The shipped printer models travel in the resource file beside the program.
        if (!IsResourceModuleLoaded())
            LoadResourceModule(QCoreApplication::applicationDirPath() + QStringLiteral("/quorvane.rcc"));
        if (!CupsTestServer::Installed() || !listener.Start()
            || !server.Start({ { QStringLiteral("BenchQueue"), listener.Port(), false, true, {}, {} } })
            || !CQuorvane::InstallDataFiles() || g_Printer.LoadPrinterDefinitions(QString(), false) <= 0) {
            error = "the CUPS scheduler or the printer definitions are missing";
            return;
        }
        g_Printer.SelectModel(QString());
        g_Printer.SetPrinterName(QStringLiteral("BenchQueue"));
        if (!g_Printer.OpenPrinter()) {
            error = "the printer does not open";
            return;
        }
        g_PrintLog.LoadSettings();
        g_Paper.m_current.width = 1000;
        g_Paper.m_current.height = 800;
        SetClockSource([] { return kProductionLabelTime; });
    }
    RawListener listener;
    CupsTestServer server;
    CSignData document;
    QTemporaryDir dir;
    const char* error = nullptr;
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

// The shared set-up with a new empty label, or null when the set-up failed
// (the benchmark is then skipped with the reason).
Setup* NewLabel(benchmark::State& state)
{
    Setup& setup = TheSetup();
    if (setup.error) {
        state.SkipWithError(setup.error);
        return nullptr;
    }
    setup.document.OnNewDocument();
    return &setup;
}

// Prints the current label in batches of labels to a file.
void PrintToFile(benchmark::State& state, int labels)
{
    Setup& setup = TheSetup();
    const QString path = setup.dir.filePath(QStringLiteral("run.prn"));
    CPrintRun run(&setup.document);
    qint64 bytes = 0;
    for (auto _ : state) {
        run.EnterPrintMode();
        if (!run.PrintLabels(labels, 1, path)) {
            state.SkipWithError("the run failed");
            break;
        }
        run.LeavePrintMode();
        state.PauseTiming();
        bytes = QFile(path).size();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * labels);
    state.counters["file_MB"] = double(bytes) / 1e6;
    state.counters["peak_rss_MB"] = double(PeakRssKb()) / 1024;
}

void BM_PrintRunToFile(benchmark::State& state)
{
    Setup* setup = NewLabel(state);
    if (!setup)
        return;
    BuildCounterLabel();
    PrintToFile(state, int(state.range(0)));
}

void BM_CalculatedLabelToFile(benchmark::State& state)
{
    Setup* setup = NewLabel(state);
    if (!setup)
        return;
    BuildCalculatedLabel();
    PrintToFile(state, int(state.range(0)));
}

void BM_ProductionLabelToFile(benchmark::State& state)
{
    Setup* setup = NewLabel(state);
    if (!setup)
        return;
    BuildProductionLabel(int(state.range(0)));
    PrintToFile(state, int(state.range(1)));
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each iteration prints one label as the print control does (a job of its
// own, set-up block included, ended once the printer has taken it), then
// hands the bytes the listener received to lp and waits until the listener
// has them again, so that both ways meet the same load of a shared machine.
// The iteration time is the program's; lp's (until the printer has the bytes,
// and until lp itself ends) and the ratio of the medians are counters.
void BM_OneLabelToQueue(benchmark::State& state)
{
    Setup* setup = NewLabel(state);
    if (!setup)
        return;
    BuildCounterLabel();
    const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (lp.isEmpty()) {
        state.SkipWithError("lp (cups-client) is not installed");
        return;
    }
    const QString path = setup->dir.filePath(QStringLiteral("label.zpl"));
    size_t documents = setup->listener.Received(0, 0).size();
    std::vector<double> ours, lpDelivered, lpEnded;
    CPrintRun run(&setup->document);
    run.EnterPrintMode();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const bool printed = run.PrintLabels(1, 1, QString()) && g_Printer.EndJob();
        const double programMs = double(timer.nsecsElapsed()) / 1e6;
        std::vector<QByteArray> received = setup->listener.Received(++documents);
        if (!printed || received.size() < documents) {
            state.SkipWithError("the label did not reach the listener");
            break;
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(received.back()) != received.back().size()) {
            state.SkipWithError("the label's bytes cannot be written");
            break;
        }
        file.close();

        QProcess process;
        timer.restart();
        process.start(lp,
            { QStringLiteral("-d"), QStringLiteral("BenchQueue"), QStringLiteral("-o"), QStringLiteral("raw"), path });
        const bool ended = process.waitForFinished(30000) && process.exitCode() == 0;
        const double endedMs = double(timer.nsecsElapsed()) / 1e6;
        received = setup->listener.Received(++documents, 30000);
        const double deliveredMs = double(timer.nsecsElapsed()) / 1e6;
        if (!ended || received.size() < documents || received.back() != received[received.size() - 2]) {
            state.SkipWithError("lp did not deliver the same bytes");
            break;
        }
        state.SetIterationTime(programMs / 1000);
        ours.push_back(programMs);
        lpDelivered.push_back(deliveredMs);
        lpEnded.push_back(endedMs);
    }
    run.LeavePrintMode();
    state.counters["program_ms"] = Median(ours);
    state.counters["lp_ms"] = Median(lpDelivered);
    state.counters["lp_exit_ms"] = Median(lpEnded);
    state.counters["ratio"] = Median(lpDelivered) > 0 ? Median(ours) / Median(lpDelivered) : 0;
    state.counters["ratio_to_exit"] = Median(lpEnded) > 0 ? Median(ours) / Median(lpEnded) : 0;
}

// The pane of a run over records: file output, the record's name handed to
// its text as the data-entry panel hands it.
struct RecordsHost : CPrintRun::Host {
    void ShowRecord(bool) override
    {
        g_DataTree.SetInputValue(name, g_DatabaseLink.GetFieldText(QStringLiteral("Name")), kSourceDatabase,
            QStringLiteral("Name"), 1);
    }
    CElement* name = nullptr;
};

void BM_AllRecordsToFiles(benchmark::State& state)
{
    Setup* setup = NewLabel(state);
    if (!setup)
        return;
    const int records = int(state.range(0));
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("parts.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("benchparts"));
        db.setDatabaseName(database);
        QSqlQuery q(db);
        if (!db.open() || !q.exec(QStringLiteral("CREATE TABLE Parts (Name VARCHAR(20), Id INTEGER PRIMARY KEY)"))) {
            state.SkipWithError("the source cannot be written");
            return;
        }
        db.transaction();
        for (int i = 1; i <= records; ++i)
            q.exec(QStringLiteral("INSERT INTO Parts VALUES ('P%1', %1)").arg(i));
        db.commit();
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("benchparts"));
    g_DatabaseLink.SetKind(kSourceKindAccess);
    if (!g_DatabaseLink.Connect(database, true) || !g_DatabaseLink.OpenTable(QStringLiteral("Parts"))) {
        state.SkipWithError("the source does not open");
        return;
    }
    g_DatabaseLink.m_mode = 0;
    g_DatabaseLink.OpenRecordset();
    AddPrinterFontText(100, kSourceFixed, QStringLiteral("Packed on the line"));
    RecordsHost host;
    host.name = AddPrinterFontText(300, kSourceDatabase, QStringLiteral("Name"));
    host.name->SetName(QStringLiteral("Part"));
    host.m_fileOutput = true;
    g_DataTree.Rebuild();
    const QString output = folder.filePath(QStringLiteral("out/part.prn"));
    CPrinterBase::SetOutputFileDialog([&output](QString& path) {
        path = output;
        return true;
    });
    // The one question of the run: a label run for each record.
    SetMessageHandler([](const MessageRequest&) { return IDYES; });
    for (auto _ : state) {
        state.PauseTiming();
        QDir(folder.filePath(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(folder.filePath(QStringLiteral("out")));
        state.ResumeTiming();
        CPrintRun run(&setup->document, &host);
        run.EnterPrintMode();
        run.PrintAllRecords();
        run.LeavePrintMode();
    }
    const int written = QDir(folder.filePath(QStringLiteral("out"))).entryList(QDir::Files).size();
    if (written != records)
        state.SkipWithError("not every record was written");
    SetMessageHandler(nullptr);
    CPrinterBase::SetOutputFileDialog(nullptr);
    g_DatabaseLink.Close();
    g_DatabaseLink.m_mode = -1;
    state.SetItemsProcessed(state.iterations() * records);
}

} // namespace

BENCHMARK(BM_AllRecordsToFiles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OneLabelToQueue)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintRunToFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CalculatedLabelToFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ProductionLabelToFile)
    ->ArgsProduct({ { -1, 7, 32 }, { 1000, 10000, 100000 } })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// How long a damaged file takes to end in its reader's error, and the most
// memory the program (and the reader program) took meanwhile.
#include <QFile>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include "model/SignData.h"
#include "platform/DbConnection.h"
#include "printing/Printer.h"
#include "printing/PrinterFont.h"

namespace {
QString Fixture(const char* name) { return QStringLiteral(QUORVANE_TEST_DATA "/damaged/") + QLatin1String(name); }

// The largest resident size so far of this process and of the largest
// reader program it started, in megabytes.
void CountMemory(benchmark::State& state)
{
    rusage self {};
    rusage children {};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    state.counters["peak_mb"] = double(self.ru_maxrss) / 1024.0;
    state.counters["reader_peak_mb"] = double(children.ru_maxrss) / 1024.0;
}

void DamagedLabel(benchmark::State& state, const char* name)
{
    if (g_Printer.GetModels().empty()) {
        g_Printer.LoadPrinterDefinitions(QString(), false);
        g_Printer.LoadFonts();
    }
    const QString path = Fixture(name);
    for (auto _ : state) {
        CSignData doc;
        benchmark::DoNotOptimize(doc.OnOpenDocument(path));
        doc.DeleteContents();
    }
    CountMemory(state);
}

void DamagedSource(benchmark::State& state, const char* name, int format)
{
    const QString path = Fixture(name);
    for (auto _ : state) {
        CDbConnection connection;
        benchmark::DoNotOptimize(format < 0 ? connection.OpenFile(path, true)
                                            : connection.OpenTableFile(CDbConnection::FileFormat(format), path));
    }
    CountMemory(state);
}

void DamagedDefinitions(benchmark::State& state)
{
    for (auto _ : state) {
        CPrinter printer;
        benchmark::DoNotOptimize(printer.LoadPrinterDefinitions(Fixture("printers-def-fontset.def"), false));
        std::vector<tagPRINTERFONT> fonts;
        std::vector<tagEXTRAFONT> extra;
        ReadFontList(Fixture("fonts-def-size.def"), 203, fonts, extra);
    }
    CountMemory(state);
}
} // namespace

BENCHMARK_CAPTURE(DamagedLabel, huge_bitmap, "label-huge-bitmap.labz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedLabel, slow_bitmap, "label-slow-bitmap.labz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedLabel, barcode_height, "label-barcode-height.labz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedLabel, pad_length, "label-pad-length.labz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedLabel, font_height, "label-font-height.labz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedLabel, stock_name, "label-stock-name.labz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedSource, access_1, "access-1.mdb", -1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedSource, access_3, "access-3.mdb", -1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedSource, dbase_100000, "dbase-count-100000.dbf", CDbConnection::kFormatDbase)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedSource, dbase_max, "dbase-count-max.dbf", CDbConnection::kFormatDbase)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedSource, xls_heap, "xls-heap.xls", CDbConnection::kFormatXls)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedSource, xls_iconv, "xls-iconv.xls", CDbConnection::kFormatXls)->Unit(benchmark::kMillisecond);
BENCHMARK(DamagedDefinitions)->Unit(benchmark::kMillisecond);

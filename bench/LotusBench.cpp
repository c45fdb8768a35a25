// Reading Lotus worksheets: a damaged file must be refused within a second and
// the largest file the reader takes must load in bounded time.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/DbConnection.h"
#include "tests/database/LotusFixture.h"

namespace {
using namespace lotusfixture;

// rows x columns of numbers under a header row.
QByteArray Sheet(int rows, int columns)
{
    QList<CellDef> cells;
    for (int c = 0; c < columns; ++c)
        cells << Label(0, c, "Field" + QByteArray::number(c));
    // Row 0 holds the labels, so numbers start at row 1; row 2, column 1 holds 2 * 0.25 + 1 = 1.5.
    for (int r = 1; r <= rows; ++r)
        for (int c = 0; c < columns; ++c)
            cells << Number(r, c, r * 0.25 + c);
    return Wk1(cells);
}

void OpenLotus(benchmark::State& state, const QByteArray& bytes, bool expected)
{
    // The directory deletes itself and the sheet when it goes out of scope, so it has to outlive
    // the loop.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/bench.wk1");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    for (auto _ : state) {
        // A fresh connection for each pass keeps an earlier open from helping a later one; its
        // construction and destruction are timed too.
        CDbConnection connection;
        if (connection.OpenTableFile(CDbConnection::kFormatLotus, path) != expected)
            state.SkipWithError("unexpected result");
    }
}

void BM_LotusTypical(benchmark::State& state)
{
    OpenLotus(state, Sheet(2000, 5), true);
}
void BM_LotusLargest(benchmark::State& state)
{
    OpenLotus(state, Sheet(19990, 10), true);
}
void BM_LotusCutLargest(benchmark::State& state)
{
    QByteArray bytes = Sheet(19990, 10);
    // Only the last nine bytes go, so the damage sits at the very end of an otherwise full-size
    // sheet.
    bytes.chop(9);
    OpenLotus(state, bytes, false);
}
void BM_LotusTextOfTheLargestSize(benchmark::State& state)
{
    QByteArray bytes;
    // Each pass adds 29 bytes, so the text ends at most 28 bytes past the bound, still at least 36
    // short of 8 MiB.
    while (bytes.size() < 8 * 1024 * 1024 - 64)
        bytes += "Article,Qty,Price\nB-2,12,2.5\n";
    OpenLotus(state, bytes, false);
}

} // namespace

BENCHMARK(BM_LotusTypical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LotusLargest)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LotusCutLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LotusTextOfTheLargestSize)->Unit(benchmark::kMillisecond);

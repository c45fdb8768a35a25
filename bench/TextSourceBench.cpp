// Reading delimited text sources: a 100,000-line file must load in under a
// second (the data source of a long print run).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/DbConnection.h"

namespace {
// lines data lines of five columns (text, whole number, decimal, date, quoted
// text with a delimiter) under a header line.
QByteArray Csv(int lines)
{
    QByteArray bytes = "Article,Qty,Price,Made,Note\r\n";
    bytes.reserve(lines * 48);
    for (int i = 0; i < lines; ++i) {
        bytes += "A-" + QByteArray::number(i) + ',' + QByteArray::number(i % 500) + ','
                 + QByteArray::number(i * 0.25, 'f', 2) + ",2024-0" + QByteArray::number(1 + i % 9) + "-1"
                 + QByteArray::number(i % 10) + ",\"Box " + QByteArray::number(i % 7) + ", blue\"\r\n";
    }
    return bytes;
}

void OpenText(benchmark::State& state, int lines)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/parts.csv");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(Csv(lines));
    f.close();
    for (auto _ : state) {
        CDbConnection connection;
        if (!connection.OpenTextFile(path))
            state.SkipWithError(connection.LastError().description.toStdString().c_str());
    }
    state.counters["lines"] = lines;
}

void BM_TextSource100k(benchmark::State& state)
{
    OpenText(state, 100000);
}
void BM_TextSource1k(benchmark::State& state)
{
    OpenText(state, 1000);
}
} // namespace

BENCHMARK(BM_TextSource100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TextSource1k)->Unit(benchmark::kMillisecond);

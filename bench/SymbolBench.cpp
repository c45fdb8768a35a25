#include <benchmark/benchmark.h>

#include <memory>

#include "barcode/DataMatrix.h"
#include "barcode/GS1DataBar.h"
#include "barcode/PDF417.h"
#include "barcode/QRCode.h"
#include "printing/Printer.h"

namespace
{
// A data-sourced symbol rebuilt with the next record's value, at 300 dpi, as
// each label of a print run does: 0 QR Code, 1 Data Matrix, 2 PDF417,
// 3 GS1 DataBar expanded.
void RebuildSymbol(benchmark::State& state)
{
    tagPRINTERDATA model;
    model.resolution = 300;
    g_Printer.SetModel(&model);
    std::unique_ptr<CBarcode> symbol;
    switch (state.range(0)) {
    case 0: symbol = std::make_unique<CQRCode>(); break;
    case 1: symbol = std::make_unique<CDataMatrix>(); break;
    case 2: symbol = std::make_unique<CPDF417>(); break;
    default: {
        auto bar = std::make_unique<CGS1DataBar>();
        bar->SetDataBarType(5);
        symbol = std::move(bar);
        break;
    }
    }
    symbol->Build();
    int record = 0;
    for (auto _ : state) {
        const QString n = QString::number(100000 + record++ % 900000);
        symbol->m_data = state.range(0) == 3 ? QStringLiteral("0100012345678905%110LOT") + n + QStringLiteral("%121") + n
                                             : QStringLiteral("ORDER-") + n + QStringLiteral(" Packing station 4, carton 12 of 40");
        symbol->Build();
        benchmark::DoNotOptimize(symbol->m_bitmap.Image().constBits());
    }
    g_Printer.SetModel(nullptr);
}
BENCHMARK(RebuildSymbol)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
} // namespace

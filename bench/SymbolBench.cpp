#include <benchmark/benchmark.h>

#include <zint.h>

#include <memory>
#include <vector>

#include "barcode/DataMatrix.h"
#include "barcode/GS1DataBar.h"
#include "barcode/PDF417.h"
#include "barcode/QRCode.h"
#include "platform/SymbolEncoders.h"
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

// PDF417 of one record's value, our encoder against libzint alone making the
// same symbol. Argument 0: the element's defaults (one data column, security
// level 3) on a 42-character text; 1: ten data columns, level 5, 300 characters.
struct Pdf417Case {
    qint32 params[8];
    int repeat;
};
const Pdf417Case kPdf417Cases[] = {
    { { 1, 0, 0, 1, 1, 3, 0, 1478 }, 1 },
    { { 1, 0, 0, 10, 1, 5, 0, 1478 }, 7 },
};

QByteArray Pdf417Record(int record, int repeat)
{
    QByteArray data;
    for (int i = 0; i < repeat; ++i)
        data += "ORDER-" + QByteArray::number(100000 + (record + i) % 900000) + " Packing station 4, carton 12 of 40";
    return data;
}

// As a label's build asks for it: the size, then the modules.
void Pdf417Ours(benchmark::State& state)
{
    const Pdf417Case& c = kPdf417Cases[state.range(0)];
    CPdf417Encoder encoder;
    std::vector<unsigned char> bits;
    int record = 0;
    for (auto _ : state) {
        const QByteArray data = Pdf417Record(record++, c.repeat);
        int width = 0, rows = 0;
        if (!encoder.GetSymbolSize(c.params, data, &width, &rows)) {
            state.SkipWithError("refused");
            break;
        }
        bits.resize(size_t(rows * ((width + 7) / 8)));
        encoder.MakeSymbolBits(c.params, data, bits.data());
        benchmark::DoNotOptimize(bits.data());
    }
}
BENCHMARK(Pdf417Ours)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// The reference: libzint's own symbol object made, encoded and freed.
void Pdf417Libzint(benchmark::State& state)
{
    const Pdf417Case& c = kPdf417Cases[state.range(0)];
    int record = 0;
    for (auto _ : state) {
        const QByteArray data = Pdf417Record(record++, c.repeat);
        zint_symbol* symbol = ZBarcode_Create();
        symbol->symbology = BARCODE_PDF417;
        symbol->show_hrt = 0;
        symbol->option_1 = c.params[5];
        symbol->option_2 = c.params[3];
        if (ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()))
            >= ZINT_ERROR) {
            state.SkipWithError("refused");
            ZBarcode_Delete(symbol);
            break;
        }
        benchmark::DoNotOptimize(symbol->encoded_data);
        ZBarcode_Delete(symbol);
    }
}
BENCHMARK(Pdf417Libzint)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
} // namespace

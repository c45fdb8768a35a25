#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include "app/core/Preferences.h"
#include "platform/Bitmap.h"
#include "printing/Printer.h"
#include "printing/ZPLCompressor.h"

namespace
{

// A 4 x 6 inch label at 300 dpi.
constexpr int kWidth = 1200;
constexpr int kHeight = 1800;

// A photograph's soft gradients with grain, dithered (Floyd-Steinberg) to one bit.
const QImage& DitheredPhoto()
{
    static const QImage image = [] {
        QImage photo(kWidth, kHeight, QImage::Format_RGB32);
        QRandomGenerator grain(7);
        for (int y = 0; y < kHeight; ++y) {
            auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < kWidth; ++x) {
                const int noise = int(grain.bounded(24)) - 12;
                const int v = std::clamp((x * 255 / kWidth + y * 255 / kHeight) / 2 + noise, 0, 255);
                line[x] = qRgb(v, v, v);
            }
        }
        return photo.convertToFormat(QImage::Format_Mono, Qt::DiffuseDither);
    }();
    return image;
}

// Bars of two and six dots across the label, the full height.
const QImage& Barcode()
{
    static const QImage image = [] {
        QImage bars(kWidth, kHeight, QImage::Format_Mono);
        bars.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
        bars.fill(1);
        QRandomGenerator widths(3);
        for (int x = 40; x < kWidth - 40;) {
            const int bar = widths.bounded(2) ? 6 : 2;
            for (int y = 0; y < kHeight; ++y)
                for (int i = x; i < x + bar; ++i)
                    bars.setPixel(i, y, 0);
            x += bar + (widths.bounded(2) ? 6 : 2);
        }
        return bars;
    }();
    return image;
}

// Lines of text in a 12-point face over the whole label.
const QImage& Text()
{
    static const QImage image = [] {
        QImage canvas(kWidth, kHeight, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(QFont(QStringLiteral("Liberation Sans"), 36));
        for (int y = 60; y < kHeight; y += 60)
            painter.drawText(20, y, QStringLiteral("Quorvane 0123456789 label text for the printer"));
        painter.end();
        return canvas.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    }();
    return image;
}

// Coding every row of a picture as it goes to the printer: padded, inverted,
// hexadecimal, compressed or not (argument 1 or 0).
void CodePicture(benchmark::State& state, const QImage& image)
{
    g_ZPLCompression = int(state.range(0));
    CZPLCompressor compressor;
    qint64 coded = 0;
    for (auto _ : state) {
        CPrinter::CodeGraphicRows(image, compressor, [&](const QByteArray& row) {
            coded += row.size();
            return true;
        });
    }
    // Bytes of 1-bit picture per second.
    state.SetBytesProcessed(state.iterations() * qint64(image.bytesPerLine()) * image.height());
    state.counters["coded bytes per picture"] = double(coded) / double(state.iterations());
}

void CodePhoto(benchmark::State& state) { CodePicture(state, DitheredPhoto()); }
void CodeBarcode(benchmark::State& state) { CodePicture(state, Barcode()); }
void CodeText(benchmark::State& state) { CodePicture(state, Text()); }

BENCHMARK(CodePhoto)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CodeBarcode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CodeText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

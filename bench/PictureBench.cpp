#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "model/Image.h"
#include "platform/Bitmap.h"

namespace
{
// A 3000 x 2000 photograph: soft gradients with grain, saved as a JPEG once.
const QString& Photo()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        QImage image(3000, 2000, QImage::Format_RGB32);
        QRandomGenerator grain(7);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int noise = int(grain.bounded(24)) - 12;
                const int r = std::clamp(x * 255 / 3000 + noise, 0, 255);
                const int g = std::clamp(y * 255 / 2000 + noise, 0, 255);
                const int b = std::clamp((x + y) * 255 / 5000 + noise, 0, 255);
                line[x] = qRgb(r, g, b);
            }
        }
        const QString file = dir.path() + QStringLiteral("/photo.jpg");
        image.save(file, "JPEG", 90);
        return file;
    }();
    return path;
}

// Loading the photograph and reducing it to one bit per pixel, as a picture
// element does on every load, by dithering method (0 the plain threshold).
void LoadAndDitherPhoto(benchmark::State& state)
{
    const QString& path = Photo();
    CImage picture;
    for (auto _ : state) {
        if (!picture.LoadFromFile(nullptr, path, int(state.range(0)), false))
            state.SkipWithError("the photograph did not load");
        benchmark::DoNotOptimize(picture.GetBitmap().Image().constBits());
    }
}
BENCHMARK(LoadAndDitherPhoto)->Arg(0)->Arg(1)->Arg(5)->Arg(7)->Unit(benchmark::kMillisecond);

// Repainting a placed picture with white transparent, as the canvas does on
// every scroll or zoom: a 3000 x 2000 picture stretched into 60 x 40 mm at
// a zoom that shows it 600 pixels wide.
void RepaintTransparentPicture(benchmark::State& state)
{
    CImage picture;
    picture.LoadFromFile(nullptr, Photo(), 1, false);
    picture.m_rect = CRect(0, 0, 600, 400);
    picture.RecalcRects(nullptr);
    picture.UpdateTransparency();
    QImage canvas(640, 440, QImage::Format_RGB32);
    for (auto _ : state) {
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        CDC dc(&painter);
        picture.Draw(dc, CRect(0, 0, 640, 440));
    }
}
BENCHMARK(RepaintTransparentPicture)->Unit(benchmark::kMillisecond);
}

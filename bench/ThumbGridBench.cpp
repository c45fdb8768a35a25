#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

#include "app/core/ThumbnailArray.h"
#include "app/ui/ThumbList.h"
#include "platform/Bitmap.h"
#include "platform/ThumbnailReader.h"
#include "tests/common/InflatingPng.h"

namespace
{
// Two labels, as a folder that held the window for over a minute had them.
constexpr int kGridLabels = 2;

// A plain thumbnail as the designer writes one for a 100 x 66 mm label.
QByteArray PlainPng()
{
    QImage image(333, 222, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A folder of labels with their thumbnails: plain ones, or 8 x 8 pictures
// whose image data inflates to a gigabyte. Made once a kind for the run.
QString GridFolder(bool hostile)
{
    static QTemporaryDir folders[2];
    static bool made[2] = {};
    QTemporaryDir& dir = folders[hostile ? 1 : 0];
    if (!dir.isValid())
        return QString();
    if (!made[hostile ? 1 : 0]) {
        const QByteArray picture = hostile ? InflatingPng(1LL << 30) : PlainPng();
        for (int i = 0; i < kGridLabels; ++i) {
            const QString label = dir.filePath(QStringLiteral("label%1.labz").arg(i));
            for (const auto& [path, bytes] :
                { std::pair { label, QByteArray("label") }, std::pair { LabelThumbnailPath(label), picture } }) {
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                    return QString();
            }
        }
        made[hostile ? 1 : 0] = true;
    }
    return dir.path();
}

void ServeUntilRead(const CThumbList& list)
{
    while (list.ReadingCount() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The window's thread from the fill of the grid to its first paint: what the
// operator waits for before the grid shows. all_read_ms: until every picture
// has come, off the window's thread.
void ThumbGridShow(benchmark::State& state)
{
    const QString folder = GridFolder(state.range(0) != 0);
    if (folder.isEmpty()) {
        state.SkipWithError("the folder could not be made");
        return;
    }
    double allRead = 0;
    for (auto _ : state) {
        FreeThumbnailArray(g_ThumbnailArray);
        CThumbList list;
        list.resize(600, 400);
        list.show();
        QElapsedTimer clock;
        clock.start();
        list.Fill(folder);
        list.Show();
        list.viewport()->grab();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        ServeUntilRead(list);
        allRead += double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["all_read_ms"] = allRead / double(std::max<qint64>(state.iterations(), 1));
    FreeThumbnailArray(g_ThumbnailArray);
}
BENCHMARK(ThumbGridShow)
    ->ArgName("hostile")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A paint of the grid once its reads have ended: a picture that came is
// copied, and one that did not is not read again.
void ThumbGridRepaint(benchmark::State& state)
{
    const QString folder = GridFolder(state.range(0) != 0);
    if (folder.isEmpty()) {
        state.SkipWithError("the folder could not be made");
        return;
    }
    FreeThumbnailArray(g_ThumbnailArray);
    CThumbList list;
    list.resize(600, 400);
    list.show();
    list.Fill(folder);
    list.Show();
    ServeUntilRead(list);
    for (auto _ : state)
        benchmark::DoNotOptimize(list.viewport()->grab());
    FreeThumbnailArray(g_ThumbnailArray);
}
BENCHMARK(ThumbGridRepaint)->ArgName("hostile")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The reference: the folder's pictures read one after another on the calling
// thread, as the grid read them on the window's thread before it showed.
void ThumbGridReadOnOneThread(benchmark::State& state)
{
    const QString folder = GridFolder(state.range(0) != 0);
    if (folder.isEmpty()) {
        state.SkipWithError("the folder could not be made");
        return;
    }
    for (auto _ : state)
        for (int i = 0; i < kGridLabels; ++i) {
            CBitmap picture;
            benchmark::DoNotOptimize(
                ReadLabelThumbnail(QDir(folder).filePath(QStringLiteral("label%1.labz").arg(i)), picture));
        }
}
BENCHMARK(ThumbGridReadOnOneThread)->ArgName("hostile")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
}

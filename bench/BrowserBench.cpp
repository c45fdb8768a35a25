#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "browser/Halvane.h"
#include "browser/ThumbList.h"
#include "platform/Bitmap.h"
#include "platform/ThumbnailReader.h"

namespace
{
constexpr int kLabels = 1000;
// The pane as a browser window shows it: 7 columns of 128-pixel cells, 5 rows.
const QSize kPane(1000, 700);

// A folder of 1,000 labels, each with the picture the designer writes beside
// it: a 100 x 60 mm label drawn 1000 pixels wide and shrunk to a third, as PNG.
// Made once for the run.
QString LabelFolder()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        for (int i = 0; i < kLabels; ++i) {
            const QString label = dir.filePath(QStringLiteral("label%1.labz").arg(i, 4, 10, QLatin1Char('0')));
            QFile file(label);
            if (!file.open(QIODevice::WriteOnly))
                return false;
            file.write("label");
            file.close();
            CBitmap picture;
            if (!picture.Create(1000, 600, 24))
                return false;
            {
                QPainter painter(&picture.Image());
                painter.setPen(QPen(Qt::black, 6));
                painter.drawRoundedRect(QRect(10, 10, 980, 580), 30, 30);
                QFont font(QStringLiteral("DejaVu Sans"));
                font.setPixelSize(70);
                painter.setFont(font);
                painter.drawText(QPoint(60, 140), QStringLiteral("Carton %1").arg(i));
                painter.drawText(QPoint(60, 260), QStringLiteral("Packing station 4"));
                painter.fillRect(QRect(60, 330 + i % 50, 500, 180), QColor(i % 256, 80, 160));
                for (int x = 600; x < 940; x += 12 + i % 5)
                    painter.fillRect(QRect(x, 330, 4 + x % 7, 200), Qt::black);
            }
            picture.Resize(picture.Width() / 3, picture.Height() / 3);
            if (!picture.SaveThumbnail(LabelThumbnailPath(label)))
                return false;
        }
        return true;
    }();
    return made ? dir.path() : QString();
}

bool VisibleRead(const halvane::CThumbList& pane)
{
    const QRect visible = pane.viewport()->rect().translated(-pane.Origin());
    for (int i = 0; i < pane.GetCount(); ++i)
        if (pane.GetAt(i).reading && visible.intersects(pane.GetAt(i).cell.ToQRect()))
            return false;
    return true;
}

// The browser's thumbnail pane, shown offscreen, set to the folder. Its time
// is until every picture is in its cell; answer_ms until the window's event
// loop first turns (a zero timer fires), visible_ms until every cell in view
// holds its picture and has been painted, longest_wait_ms the longest the
// window's thread went without serving a 10 ms timer while the pictures came,
// pictures_mb what the cells hold when all are in.
void BrowserThumbnails(benchmark::State& state)
{
    const QString folder = LabelFolder();
    if (folder.isEmpty()) {
        state.SkipWithError("the folder could not be made");
        return;
    }
    halvane::g_cxThumb = halvane::g_cyThumb = 128;
    halvane::CThumbList pane(nullptr);
    pane.resize(kPane);
    pane.show();
    QCoreApplication::processEvents();
    double answer = 0, visible = 0, longest = 0, megabytes = 0;
    for (auto _ : state) {
        pane.SetFolder(QString());
        QCoreApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        pane.SetFolder(folder);
        qint64 answered = -1, visibleAt = -1, lastTick = clock.nsecsElapsed(), longestGap = 0;
        QTimer::singleShot(0, [&] { answered = clock.nsecsElapsed(); });
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longestGap = std::max(longestGap, now - lastTick);
            lastTick = now;
        });
        ticks.start(10);
        while (pane.ReadingCount() > 0 && clock.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (visibleAt < 0 && VisibleRead(pane)) {
                pane.viewport()->repaint();
                visibleAt = clock.nsecsElapsed();
            }
        }
        const qint64 all = clock.nsecsElapsed();
        ticks.stop();
        if (pane.ReadingCount() > 0) {
            state.SkipWithError("the pictures did not all come within a minute");
            break;
        }
        state.SetIterationTime(double(all) / 1e9);
        answer += double(answered) / 1e6;
        visible += double(visibleAt) / 1e6;
        longest += double(longestGap) / 1e6;
        qint64 bytes = 0;
        for (int i = 0; i < pane.GetCount(); ++i)
            bytes += pane.GetAt(i).picture.sizeInBytes();
        megabytes = double(bytes) / (1024 * 1024);
    }
    const double runs = double(std::max<qint64>(state.iterations(), 1));
    state.counters["answer_ms"] = answer / runs;
    state.counters["visible_ms"] = visible / runs;
    state.counters["longest_wait_ms"] = longest / runs;
    state.counters["pictures_mb"] = megabytes;
}
BENCHMARK(BrowserThumbnails)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The reference: the whole folder read and fitted on one thread, as the pane
// did it before on the window's thread, which stayed busy all that time; each
// picture kept as read beside its fitted copy.
void BrowserThumbnailsOnOneThread(benchmark::State& state)
{
    const QString folder = LabelFolder();
    if (folder.isEmpty()) {
        state.SkipWithError("the folder could not be made");
        return;
    }
    double megabytes = 0;
    for (auto _ : state) {
        struct Cell {
            CBitmap loaded;
            QImage picture;
        };
        std::vector<std::unique_ptr<Cell>> cells;
        const QDir dir(folder, QStringLiteral("*.lab*"), QDir::NoSort, QDir::Files);
        for (const QFileInfo& info : dir.entryInfoList()) {
            auto cell = std::make_unique<Cell>();
            ReadLabelThumbnail(info.absoluteFilePath(), cell->loaded);
            const CRect fitted
                = halvane::FitThumbPicture(CRect(0, 0, 128, 128), QSize(cell->loaded.Width(), cell->loaded.Height()));
            if (!fitted.IsRectEmpty())
                cell->picture = cell->loaded.Image().scaled(
                    fitted.Width(), fitted.Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            cells.push_back(std::move(cell));
        }
        qint64 bytes = 0;
        for (const auto& cell : cells)
            bytes += cell->loaded.Image().sizeInBytes() + cell->picture.sizeInBytes();
        megabytes = double(bytes) / (1024 * 1024);
        benchmark::DoNotOptimize(cells.data());
    }
    state.counters["pictures_mb"] = megabytes;
}
BENCHMARK(BrowserThumbnailsOnOneThread)->Unit(benchmark::kMillisecond)->Iterations(5);
}

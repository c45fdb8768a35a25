// Opening and saving a large label: BM_OpenLabel/<elements> reads the label
// file into the document, BM_SaveLabel/<elements> saves it: the save returns
// once the label's bytes are written and its thumbnail drawn, and the thumbnail
// is finished on its own thread, which each save here waits for untimed (an
// operator's saves are seconds apart). BM_SaveLabelAndThumbnail times the save
// until its thumbnail is written as well. The references are the raw read and
// the atomic write of the same bytes (BM_ReadLabelBytes, BM_WriteLabelBytes).
// Targets: a 500-element label opens in at most 10 ms and saves in at most
// 20 ms.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <ctime>

#include "app/core/Quorvane.h"
#include "barcode/Barcode.h"
#include "barcode/BarcodeFactory.h"
#include "model/ArcText.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/Line.h"
#include "model/LogFont.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "platform/LocalPath.h"
#include "printing/Printer.h"
#include "variables/DataTree.h"

namespace
{

double ProcessCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

CText* AddBenchText(QPoint at, const QString& text)
{
    auto* t = new CText;
    t->m_origin = at;
    t->SetText(nullptr, text);
    return t;
}

CBarcode* AddBarcode(int symbology, QPoint at, const QString& data)
{
    CBarcode* b = NewBarcodeOfSymbology(symbology);
    b->m_barOrigin = at;
    b->m_designValue = data;
    b->ApplyProperties();
    return b;
}

// One element of a busy label, the i-th of each 50: 20 texts in the printer
// font, 5 in a Windows face, 10 lines, 5 boxes, 4 Code 128, 3 EAN-13, a QR
// Code, a Data Matrix and an arc text, in a grid over a 150 x 100 mm stock.
CElement* MakeElement(int i)
{
    const int k = i % 50;
    const QPoint at(20 + (i % 25) * 58, 20 + (i / 25) * 48);
    const QString n = QString::number(i);
    if (k < 20)
        return AddBenchText(at, QStringLiteral("Ingredients ") + n);
    if (k < 25) {
        CText* t = AddBenchText(at, QStringLiteral("Best before ") + n);
        LOGFONT face;
        face.lfFaceName = QStringLiteral("Liberation Sans");
        face.lfHeight = 35 + k;
        face.lfWeight = k % 2 ? 700 : 400;
        t->SetFont(nullptr, face);
        return t;
    }
    if (k < 35) {
        auto* line = new CLine;
        line->m_start = at;
        line->m_end = at + QPoint(50, 0);
        line->m_thickness = 3;
        return line;
    }
    if (k < 40) {
        auto* box = new CBox;
        box->SetRect(nullptr, CRect(at.x(), at.y(), at.x() + 50, at.y() + 40));
        return box;
    }
    if (k < 44)
        return AddBarcode(kSymCode128Auto, at, QStringLiteral("LOT") + n);
    if (k < 47)
        return AddBarcode(kSymEan13, at, QStringLiteral("5012345%1").arg(i % 100000, 5, 10, QLatin1Char('0')));
    if (k == 47)
        return AddBarcode(32, at, QStringLiteral("https://example.org/product/") + n);
    if (k == 48)
        return AddBarcode(27, at, QStringLiteral("LOT ") + n);
    auto* arc = new CArcText;
    arc->m_centre = at + QPoint(40, 40);
    arc->m_radius = 40;
    arc->m_designText = QStringLiteral("Fresh ") + n;
    arc->ApplyProperties();
    return arc;
}

// A label file of that many elements, written once per size, and the
// printer model and fonts that the labels use.
struct Labels {
    Labels()
    {
        if (!CQuorvane::InstallDataFiles() || g_Printer.LoadPrinterDefinitions(QString(), false) <= 0) {
            error = "the printer definitions are missing";
            return;
        }
        g_Printer.SelectModel(QString());
        g_Paper.m_current.width = 1500;
        g_Paper.m_current.height = 1000;
    }
    QString PathFor(int elements)
    {
        const QString path = dir.filePath(QStringLiteral("label-%1.labz").arg(elements));
        if (QFile::exists(path))
            return path;
        document.OnNewDocument();
        for (int i = 0; i < elements; ++i) {
            CElement* e = MakeElement(i);
            e->RecalcRects(nullptr);
            g_ElementList.AddElement(e);
        }
        g_DataTree.Rebuild();
        if (!document.DoSave(path))
            error = "the label was not written";
        return path;
    }
    CSignData document;
    QTemporaryDir dir;
    const char* error = nullptr;
};

Labels& TheLabels()
{
    static Labels labels;
    return labels;
}

void BM_OpenLabel(benchmark::State& state)
{
    Labels& labels = TheLabels();
    const QString path = labels.PathFor(int(state.range(0)));
    for (auto _ : state)
        if (!labels.document.OnOpenDocument(path))
            state.SkipWithError("the label did not open");
    if (labels.error)
        state.SkipWithError(labels.error);
    state.counters["file_kB"] = double(QFile(path).size()) / 1e3;
}

void BM_ReadLabelBytes(benchmark::State& state)
{
    Labels& labels = TheLabels();
    const QString path = labels.PathFor(int(state.range(0)));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("the label did not open");
        benchmark::DoNotOptimize(file.readAll());
    }
}

void BM_SaveLabel(benchmark::State& state)
{
    Labels& labels = TheLabels();
    const QString path = labels.PathFor(int(state.range(0)));
    if (!labels.document.OnOpenDocument(path)) {
        state.SkipWithError("the label did not open");
        return;
    }
    const QString copy = labels.dir.filePath(QStringLiteral("saved.labz"));
    const bool withThumbnail = state.range(1) != 0;
    // The thumbnail is finished on a thread of its own: the process's
    // processor time counts it, the benchmark's CPU column does not.
    const double processStart = ProcessCpuMs();
    for (auto _ : state) {
        if (!labels.document.DoSave(copy))
            state.SkipWithError("the label was not saved");
        if (!withThumbnail)
            state.PauseTiming();
        CSignData::WaitForThumbnails();
        if (!withThumbnail)
            state.ResumeTiming();
    }
    state.counters["process_cpu_ms"] = (ProcessCpuMs() - processStart) / double(state.iterations());
}

void BM_WriteLabelBytes(benchmark::State& state)
{
    Labels& labels = TheLabels();
    const QString path = labels.PathFor(int(state.range(0)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the label did not open");
        return;
    }
    const QByteArray bytes = file.readAll();
    const QString copy = labels.dir.filePath(QStringLiteral("written.labz"));
    for (auto _ : state)
        if (!WriteFileAtomically(copy, bytes))
            state.SkipWithError("the bytes were not written");
}

} // namespace

BENCHMARK(BM_OpenLabel)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadLabelBytes)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveLabel)->Args({ 100, 0 })->Args({ 500, 0 })->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveLabel)
    ->Name("BM_SaveLabelAndThumbnail")
    ->Args({ 100, 1 })
    ->Args({ 500, 1 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WriteLabelBytes)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

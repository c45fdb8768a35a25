#include <QGuiApplication>

#include <benchmark/benchmark.h>

// Every benchmark runs inside one application on the offscreen platform, so
// that pictures, fonts and painters work without a display. Benchmark files
// define no main of their own.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "model/SerialClasses.h"
#include "tests/common/TestSupport.h"

namespace {
std::vector<std::function<void()>>& EndCalls()
{
    static std::vector<std::function<void()>> calls;
    return calls;
}
}

// Servers that benchmarks start (the test PostgreSQL server) stop here.
void AtTestProgramEnd(std::function<void()> call) { EndCalls().push_back(std::move(call)); }

void RunTestProgramEnd()
{
    auto calls = std::move(EndCalls());
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        (*it)();
}

// The one main of the benchmarks: an application on the offscreen platform,
// so that pictures, painters and the canvas's widgets work without a display,
// with its profile and data folders in a temporary folder.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("QUORVANE_CONFIG", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("QUORVANE_DATA", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    QApplication app(argc, argv);
    RegisterSerialClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RunTestProgramEnd();
    return 0;
}

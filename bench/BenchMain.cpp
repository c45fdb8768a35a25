// The one main of the benchmarks: they run as the program does, on the
// offscreen platform (pictures, painters and the canvas's widgets work without a
// display), with its resource strings, serialisable classes and fonts, in a
// home of their own with a profile and data folder that holds the shipped
// data files.
#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "app/core/Quorvane.h"
#include "model/LogFont.h"
#include "model/SerialClasses.h"
#include "platform/MessageBox.h"
#include "platform/ProcessLocale.h"
#include "platform/StringTable.h"
#include "tests/common/PrivateHome.h"
#include "tests/common/TestSupport.h"

namespace
{
std::vector<std::function<void()>>& EndCalls()
{
    static std::vector<std::function<void()>> calls;
    return calls;
}
}

// Servers that benchmarks start (the test PostgreSQL server) stop here.
void AtTestProgramEnd(std::function<void()> call)
{
    EndCalls().push_back(std::move(call));
}

void RunTestProgramEnd()
{
    auto calls = std::move(EndCalls());
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        (*it)();
}

namespace
{
int RunBenchmarks(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetProgramLocale();
    if (!LoadResourceModule(QCoreApplication::applicationDirPath() + QStringLiteral("/quorvane.rcc"))) {
        std::fprintf(stderr, "Unable to load resources.\n");
        return 1;
    }
    SetMessageHandler([](const MessageRequest& request) { return DefaultMessageAnswer(request.type); });
    RegisterSerialClasses();
    RegisterProgramFonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    CQuorvane::InstallDataFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RunTestProgramEnd();
    CQuorvane::CloseProcessObjects();
    return 0;
}
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
    return RunInPrivateHome("benchmarks", [&] { return RunBenchmarks(argc, argv); });
}

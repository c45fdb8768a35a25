#include <benchmark/benchmark.h>

#include "variables/ScriptObject.h"

namespace {
// A script of 20 lines as a label might carry: a check digit worked out in a
// loop, a price field padded with zeros, and the check against CSUM$.
const QString kSource = QStringLiteral(
    "' Price label: code, check digit and padded price\n"
    "CODE$ = \"501234567890\"\n"
    "TOTAL = 0\n"
    "FOR I = 1 TO LEN(CODE$)\n"
    "  D = VAL(MID$(CODE$, I, 1))\n"
    "  IF I MOD 2 = 0 THEN\n"
    "    TOTAL = TOTAL + D * 3\n"
    "  ELSE\n"
    "    TOTAL = TOTAL + D\n"
    "  ENDIF\n"
    "NEXT I\n"
    "CHECK = (10 - TOTAL MOD 10) MOD 10\n"
    "PRICE# = FLOAT(PENCE) / 100.0\n"
    "P$ = STR$(INT(PRICE# * 100.0))\n"
    "Z$ = \"00000\" + P$\n"
    "P$ = RIGHT$(Z$, 5)\n"
    "IF CHECK = VAL(CSUM$(1, CODE$)) THEN OK$ = \"Y\"\n"
    "RESULT$ = CODE$ + STR$(CHECK) + \"-\" + P$\n"
    "RESULT$ = RESULT$ + OK$\n"
    "RETURN RESULT$\n");

void BM_ScriptCompile(benchmark::State& state)
{
    CScriptObject script;
    for (auto _ : state)
        benchmark::DoNotOptimize(script.Compile(kSource));
}
BENCHMARK(BM_ScriptCompile)->Unit(benchmark::kMicrosecond);

void BM_ScriptRun(benchmark::State& state)
{
    CScriptObject script;
    if (!script.Compile(kSource)) {
        state.SkipWithError(script.GetErrorText().toStdString().c_str());
        return;
    }
    int pence = 0;
    for (auto _ : state) {
        script.SetSymbolValue(QStringLiteral("PENCE"), 37, QString::number(++pence % 100000));
        script.Run();
        benchmark::DoNotOptimize(script.GetResult());
    }
}
BENCHMARK(BM_ScriptRun)->Unit(benchmark::kMicrosecond);
}

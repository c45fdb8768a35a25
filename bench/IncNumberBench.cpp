// Stepping an incrementing number by the largest steps: the time must not grow
// with the step (target: under 1 ms for a step of 2147483647 on a decimal value).
#include <benchmark/benchmark.h>

#include <climits>

#include "variables/IncNumber.h"

namespace {

void Step(benchmark::State& state, int charSet, int step, const char* value, int limitMode, const char* limit)
{
    CIncNumber number;
    number.m_charSet = charSet;
    number.m_step = step;
    number.m_limitMode = limitMode;
    number.m_limitValue = QLatin1String(limit);
    const QString start = QLatin1String(value);
    for (auto _ : state)
        benchmark::DoNotOptimize(number.NextValue(start));
}

} // namespace

BENCHMARK_CAPTURE(Step, decimal_up_max, 0, INT_MAX, "000000000000000000001", 0, "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Step, decimal_down_min, 0, INT_MIN, "98765432109876543210", 0, "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Step, decimal_up_max_limit, 0, INT_MAX, "1", 1, "1000000")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Step, letters_up_max, 2, INT_MAX, "AAAAAAAA", 0, "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Step, decimal_single, 0, 1, "0000123", 0, "")->Unit(benchmark::kMicrosecond);

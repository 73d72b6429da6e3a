// The emulated performance counter (clock minus paused time, read without a
// lock) beside the bare monotonic clock it is built on, with 1 and 4 threads
// reading at once. The ratio of the two is the counter's overhead.

#include <benchmark/benchmark.h>

#include "Dizi/NTimeUtilities.h"
#include "Tovrash/WinTime.h"

static void BareMonotonicClock(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(NTimeUtilities::GetClockTime());
}
BENCHMARK(BareMonotonicClock)->Threads(1)->Threads(4);

static void QueryPerformanceCounter(benchmark::State& state) {
    Tovrash::LARGE_INTEGER value;
    for (auto _ : state) {
        Tovrash::QueryPerformanceCounter(&value);
        benchmark::DoNotOptimize(value.QuadPart);
    }
}
BENCHMARK(QueryPerformanceCounter)->Threads(1)->Threads(4);

BENCHMARK_MAIN();

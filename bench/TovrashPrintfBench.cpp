// The emulation's Windows-convention printf against glibc's snprintf on the
// same output: each benchmark times both sides in one run and reports
// ours_over_snprintf (below 1: ours is faster).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "Tovrash/CRT.h"

namespace {

constexpr int kCalls = 20000;

template <typename Ours, typename Peer>
void Compare(benchmark::State& state, Ours ours, Peer peer) {
    using Clock = std::chrono::steady_clock;
    double oursNs = 0, peerNs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kCalls; ++i) ours(i);
        auto t1 = Clock::now();
        for (int i = 0; i < kCalls; ++i) peer(i);
        auto t2 = Clock::now();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        peerNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double calls = static_cast<double>(state.iterations()) * kCalls;
    state.counters["ours_ns_per_call"] = oursNs / calls;
    state.counters["snprintf_ns_per_call"] = peerNs / calls;
    state.counters["ours_over_snprintf"] = oursNs / peerNs;
}

char gBuffer[512];

void BM_Integers(benchmark::State& state) {
    Compare(
        state,
        [](int i) { benchmark::DoNotOptimize(Tovrash::tovrash_snprintf(gBuffer, sizeof gBuffer, "%d %5d %x %08X|%-6u", i, -i, i, i * 7, i)); },
        [](int i) { benchmark::DoNotOptimize(std::snprintf(gBuffer, sizeof gBuffer, "%d %5d %x %08X|%-6u", i, -i, i, i * 7, i)); });
}
BENCHMARK(BM_Integers);

void BM_SixtyFourBit(benchmark::State& state) {
    Compare(
        state,
        [](int i) { benchmark::DoNotOptimize(Tovrash::tovrash_snprintf(gBuffer, sizeof gBuffer, "%I64d %I64x", (1LL << 40) * i, -1LL * i)); },
        [](int i) { benchmark::DoNotOptimize(std::snprintf(gBuffer, sizeof gBuffer, "%lld %llx", (1LL << 40) * i, -1LL * i)); });
}
BENCHMARK(BM_SixtyFourBit);

void BM_Strings(benchmark::State& state) {
    static const std::string longText(200, 'w');
    Compare(
        state,
        [](int) { benchmark::DoNotOptimize(Tovrash::tovrash_snprintf(gBuffer, sizeof gBuffer, "name=%s path=%-20s|%.5s", "driver", "C:\\x", longText.c_str())); },
        [](int) { benchmark::DoNotOptimize(std::snprintf(gBuffer, sizeof gBuffer, "name=%s path=%-20s|%.5s", "driver", "C:\\x", longText.c_str())); });
}
BENCHMARK(BM_Strings);

void BM_Floats(benchmark::State& state) {
    Compare(
        state,
        [](int i) { benchmark::DoNotOptimize(Tovrash::tovrash_snprintf(gBuffer, sizeof gBuffer, "%.3f %8.2e %g", i * 0.125, i * 1e-3, i / 7.0)); },
        [](int i) { benchmark::DoNotOptimize(std::snprintf(gBuffer, sizeof gBuffer, "%.3f %8.2e %g", i * 0.125, i * 1e-3, i / 7.0)); });
}
BENCHMARK(BM_Floats);

void BM_GameLogLine(benchmark::State& state) {
    Compare(
        state,
        [](int i) { benchmark::DoNotOptimize(Tovrash::tovrash_snprintf(gBuffer, sizeof gBuffer, "Lap %d of %d: %s %5.2f s (%I64u ms)", i % 9, 9, "Monaco", i * 0.01, static_cast<unsigned long long>(i) * 1000)); },
        [](int i) { benchmark::DoNotOptimize(std::snprintf(gBuffer, sizeof gBuffer, "Lap %d of %d: %s %5.2f s (%llu ms)", i % 9, 9, "Monaco", i * 0.01, static_cast<unsigned long long>(i) * 1000)); });
}
BENCHMARK(BM_GameLogLine);

}  // namespace

BENCHMARK_MAIN();

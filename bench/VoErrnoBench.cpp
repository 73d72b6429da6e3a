// Recording an engine error: one thread-local read and a walk over the
// thread's catchers, against the cheapest possible peer (a plain
// thread_local store). Allocations are counted by the shared counter
// (release builds only: the sanitizers own malloc).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

#include "core/kernel/VoErrno.h"

#include "AllocationCounter.h"

namespace {
thread_local vorn::VOerrno t_peerSlot = vorn::VO_EOK;
}  // namespace

static void BM_VoErrnoSilent(benchmark::State& state) {
    vorn::VoErrnoCatch catcher;
    gAllocations = 0;
    gCounting = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vorn::voErrnoSilent(vorn::VO_EIO));
        benchmark::ClobberMemory();
    }
    gCounting = false;
    state.counters["allocations"] = static_cast<double>(gAllocations.load());
    benchmark::DoNotOptimize(catcher.m_errno);
}
BENCHMARK(BM_VoErrnoSilent);

static void BM_PeerThreadLocalStore(benchmark::State& state) {
    for (auto _ : state) {
        t_peerSlot = vorn::VO_EIO;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PeerThreadLocalStore);

// Both in one run, as the ratio the comparison asks for.
static void BM_RatioSilentToPeer(benchmark::State& state) {
    constexpr int kRounds = 1 << 20;
    vorn::VoErrnoCatch catcher;
    double ratio = 0;
    for (auto _ : state) {
        const auto a = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) {
            benchmark::DoNotOptimize(vorn::voErrnoSilent(vorn::VO_EIO));
            benchmark::ClobberMemory();
        }
        const auto b = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) {
            t_peerSlot = vorn::VO_EIO;
            benchmark::ClobberMemory();
        }
        const auto c = std::chrono::steady_clock::now();
        ratio = std::chrono::duration<double>(b - a).count() / std::chrono::duration<double>(c - b).count();
    }
    state.counters["silent_over_peer"] = ratio;
}
BENCHMARK(BM_RatioSilentToPeer)->Iterations(5);

BENCHMARK_MAIN();

// The engine's locks are thin layers over the emulated Win32 objects: each
// engine call beside the bare emulated call it wraps, and the heap
// allocations of 10^5 multi-object waits (none: the handle array is on the
// stack).
//
// Allocations are counted by interposing malloc/calloc/realloc; sanitizer
// builds interpose malloc themselves, so there the counts are not available.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

#include "TovrashWindows.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoIWaitable.h"
#include "core/parallel/VoSignal.h"

#include "AllocationCounter.h"

namespace {

using namespace vorn;

void BM_VoCriticalSectionEnterLeave(benchmark::State& state) {
    VoCriticalSection cs;
    for (auto _ : state) {
        cs.enter();
        cs.leave();
    }
}
BENCHMARK(BM_VoCriticalSectionEnterLeave);

void BM_EmulatedCriticalSectionEnterLeave(benchmark::State& state) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    for (auto _ : state) {
        EnterCriticalSection(&cs);
        LeaveCriticalSection(&cs);
    }
    DeleteCriticalSection(&cs);
}
BENCHMARK(BM_EmulatedCriticalSectionEnterLeave);

void BM_VoSignalRaisePoll(benchmark::State& state) {
    VoSignal signal;
    for (auto _ : state) {
        signal.raise();
        benchmark::DoNotOptimize(signal.poll());
    }
}
BENCHMARK(BM_VoSignalRaisePoll);

void BM_EmulatedEventSetWait(benchmark::State& state) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    for (auto _ : state) {
        SetEvent(event);
        benchmark::DoNotOptimize(WaitForSingleObject(event, 0));
    }
    CloseHandle(event);
}
BENCHMARK(BM_EmulatedEventSetWait);

void BM_VoWaitForMultiple(benchmark::State& state) {
    VoSignal cleared, raised(false, true);
    const VoIWaitable* pair[] = {&cleared, &raised};
    std::uint32_t index = 0;
    for (auto _ : state) benchmark::DoNotOptimize(voWaitForMultiple(pair, 2, 0, false, &index));
}
BENCHMARK(BM_VoWaitForMultiple);

void BM_EmulatedWaitForMultipleObjects(benchmark::State& state) {
    VoSignal cleared, raised(false, true);
    HANDLE pair[] = {cleared.getWaitableHandle(), raised.getWaitableHandle()};
    for (auto _ : state) benchmark::DoNotOptimize(WaitForMultipleObjects(2, pair, FALSE, 0));
}
BENCHMARK(BM_EmulatedWaitForMultipleObjects);

// One run, both sides: allocations of 10^5 waits through the engine and
// through the bare emulated call.
void BM_AllocationsPer100kWaits(benchmark::State& state) {
    VoSignal cleared, raised(false, true);
    const VoIWaitable* pair[] = {&cleared, &raised};
    HANDLE handles[] = {cleared.getWaitableHandle(), raised.getWaitableHandle()};
    std::uint32_t index = 0;
    [[maybe_unused]] long engine = 0, bare = 0;
    // First calls set up per-thread state of the emulation: not what is measured.
    voWaitForMultiple(pair, 2, 0, false, &index);
    WaitForMultipleObjects(2, handles, FALSE, 0);
    for (auto _ : state) {
        gAllocations = 0;
        gCounting = true;
        for (int i = 0; i < 100000; ++i) voWaitForMultiple(pair, 2, 0, false, &index);
        gCounting = false;
        engine = gAllocations.load();
        gAllocations = 0;
        gCounting = true;
        for (int i = 0; i < 100000; ++i) WaitForMultipleObjects(2, handles, FALSE, 0);
        gCounting = false;
        bare = gAllocations.load();
    }
#ifdef TZ_COUNT_ALLOCATIONS
    state.counters["engine_allocs"] = static_cast<double>(engine);
    state.counters["emulated_allocs"] = static_cast<double>(bare);
    state.counters["engine_minus_emulated"] = static_cast<double>(engine - bare);
#else
    state.SetLabel("allocation counts need a build without sanitizers");
#endif
}
BENCHMARK(BM_AllocationsPer100kWaits)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

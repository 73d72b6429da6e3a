// Slot pool and shared heap costs.
// - slot allocate + free at pool sizes 10^2 .. 10^5 slots (half full, random
//   victims): the time per pair must stay flat, shown as ratios to 10^2;
// - the shared heap (one lock around the heap) against glibc malloc on the
//   same allocate/free trace, on 1 and 8 threads.
// Ratios follow the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/memory/VoMemoryHeap.h"
#include "core/memory/VoMemoryShared.h"
#include "core/memory/VoMemorySlot.h"

namespace {

using namespace vorn;

// ---- Slot pool: constant time per operation ----

void SlotAllocFree(benchmark::State& state) {
    const auto count = static_cast<std::uint64_t>(state.range(0));
    constexpr std::uint64_t kSlotSize = 64;
    std::vector<std::uint8_t> buffer(count * kSlotSize);
    std::vector<std::uint32_t> indices(count);
    VoMemorySlot pool(buffer.data(), buffer.size(),
                      VoMemorySlot::VoSlotInitialiser(0, "bench", nullptr, count, kSlotSize, indices.data()));
    std::vector<void*> live(count / 2);
    for (void*& slot : live) slot = pool.allocate(kSlotSize, 1);
    // Free random slots so that the free stack is scattered, then refill.
    std::mt19937 random(7);
    for (std::uint64_t i = 0; i < count; ++i) {
        void*& victim = live[random() % live.size()];
        pool.deallocate(victim);
        victim = pool.allocate(kSlotSize, 1);
    }
    std::vector<std::uint32_t> victims(4096);
    for (auto& v : victims) v = static_cast<std::uint32_t>(random() % live.size());
    std::size_t next = 0;
    for (auto _ : state) {
        void*& victim = live[victims[next++ & 4095]];
        pool.deallocate(victim);
        victim = pool.allocate(kSlotSize, 1);
        benchmark::DoNotOptimize(victim);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SlotAllocFree)->Name("slot/alloc+free")->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);

// ---- Shared heap against malloc, same trace ----

struct Step {
    std::uint32_t size;   // 0: free
    std::uint32_t index;  // which of the thread's 64 blocks
};

std::vector<Step> MakeTrace(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Step> trace;
    std::vector<bool> held(64, false);
    for (int i = 0; i < 1 << 16; ++i) {
        const std::uint32_t index = random() % 64;
        if (held[index]) {
            trace.push_back({0, index});
        } else {
            trace.push_back({static_cast<std::uint32_t>(16 + random() % 1009), index});
        }
        held[index] = !held[index];
    }
    // Leave nothing held so that the trace can repeat.
    for (std::uint32_t index = 0; index < 64; ++index)
        if (held[index]) trace.push_back({0, index});
    return trace;
}

constexpr std::size_t kHeapBytes = 64u << 20;
VoMemoryShared<VoMemoryHeap>* gHeap;
VoMemoryHeap* gPlainHeap;  // the same heap without the lock, one thread

template <typename Allocate, typename Free>
void RunTrace(benchmark::State& state, Allocate allocate, Free release) {
    const std::vector<Step> trace = MakeTrace(static_cast<unsigned>(state.thread_index()) + 1);
    void* blocks[64] = {};
    std::size_t next = 0;
    bool failed = false;
    for (auto _ : state) {
        const Step& step = trace[next];
        if (++next == trace.size()) next = 0;
        if (step.size) {
            blocks[step.index] = allocate(step.size);
            failed |= blocks[step.index] == nullptr;
        } else {
            release(blocks[step.index]);
        }
    }
    // Finish the trace so every block goes back.
    while (next != 0) {
        const Step& step = trace[next];
        if (++next == trace.size()) next = 0;
        if (step.size) blocks[step.index] = allocate(step.size);
        else release(blocks[step.index]);
    }
    if (failed) state.SkipWithError("allocation failed");
    state.SetItemsProcessed(state.iterations());
}

void SharedHeap(benchmark::State& state) {
    RunTrace(state, [](std::size_t size) { return gHeap->allocate(size, 16); },
             [](void* block) { gHeap->deallocate(block); });
}

void PlainHeap(benchmark::State& state) {
    RunTrace(state, [](std::size_t size) { return gPlainHeap->allocate(size, 16); },
             [](void* block) { gPlainHeap->deallocate(block); });
}

void GlibcMalloc(benchmark::State& state) {
    RunTrace(state, [](std::size_t size) { return std::malloc(size); }, [](void* block) { std::free(block); });
}

BENCHMARK(SharedHeap)->Name("trace/shared_heap")->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(PlainHeap)->Name("trace/heap_without_lock")->UseRealTime()->Threads(1);
BENCHMARK(GlibcMalloc)->Name("trace/glibc_malloc")->UseRealTime()->Threads(1)->Threads(8);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred) m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nslot allocate + free, time at N slots / time at 100 slots (flat: about 1)\n");
        for (const char* n : {"1000", "10000", "100000"})
            Ratio(std::string("slot/alloc+free/") + n, "slot/alloc+free/100");
        std::printf("\ntime per trace step, shared heap / glibc malloc (below 1: the heap is faster)\n");
        Ratio("trace/shared_heap/real_time/threads:1", "trace/glibc_malloc/real_time/threads:1");
        Ratio("trace/shared_heap/real_time/threads:8", "trace/glibc_malloc/real_time/threads:8");
        std::printf("\ncost of the lock on one thread, shared heap / the same heap without it\n");
        Ratio("trace/shared_heap/real_time/threads:1", "trace/heap_without_lock/real_time/threads:1");
    }

private:
    void Ratio(const std::string& ours, const std::string& peer) {
        const double a = m_times[ours], b = m_times[peer];
        if (a > 0 && b > 0) std::printf("  %-45s %8.1f ns / %8.1f ns = %.2f\n", ours.c_str(), a, b, a / b);
    }
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    void* heapBuffer = std::aligned_alloc(4096, kHeapBytes);
    gHeap = new VoMemoryShared<VoMemoryHeap>(heapBuffer, kHeapBytes,
                                             VoMemoryHeap::VoHeapInitialiser(0, "bench_heap", nullptr, 64));
    void* plainBuffer = std::aligned_alloc(4096, kHeapBytes);
    gPlainHeap = new VoMemoryHeap(plainBuffer, kHeapBytes, VoMemoryHeap::VoHeapInitialiser(0, "bench_plain", nullptr, 64));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    delete gHeap;
    std::free(heapBuffer);
    delete gPlainHeap;
    std::free(plainBuffer);
    return 0;
}

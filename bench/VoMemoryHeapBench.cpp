// The heap pool against the system allocators, and how its cost grows with
// the number of free blocks.
// - the same allocation traces (small, mixed sizes, over-aligned) run on
//   VoMemoryHeap, glibc malloc and, when linked, tcmalloc; ratios follow the
//   table;
// - allocate + free with 10^2 .. 10^5 free blocks in the tree: one pruned
//   descent, so the time grows with log n (ratios to 10^2 follow the table).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/memory/VoMemoryHeap.h"

#ifdef TZ_HAVE_TCMALLOC
#include <gperftools/tcmalloc.h>
#endif

// glibc's own entry points: with tcmalloc linked, malloc is tcmalloc's.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_memalign(std::size_t alignment, std::size_t size);
extern "C" void __libc_free(void* block);

namespace {

using namespace vorn;

struct Step {
    std::uint32_t size;
    std::uint32_t alignment;
    std::uint32_t slot;
};

enum TraceKind { kSmall, kMixed, kAligned };
constexpr std::uint32_t kSlots = 2048;

std::vector<Step> MakeTrace(TraceKind kind) {
    std::mt19937 random(11 + kind);
    std::vector<Step> trace;
    for (int i = 0; i < 1 << 17; ++i) {
        Step step{0, 16, static_cast<std::uint32_t>(random() % kSlots)};
        switch (kind) {
            case kSmall: step.size = 8 + random() % 249; break;
            case kMixed: step.size = 16u << (random() % 13); step.size += random() % step.size; break;
            case kAligned:
                step.size = 16 + random() % 4081;
                step.alignment = 64u << (random() % 7);
                break;
        }
        trace.push_back(step);
    }
    return trace;
}

constexpr std::size_t kHeapBytes = 512u << 20;
void* gHeapBuffer;

// A step frees the slot's block when it holds one, else allocates it.
template <typename Allocate, typename Free>
void RunTrace(benchmark::State& state, TraceKind kind, Allocate allocate, Free release) {
    const std::vector<Step> trace = MakeTrace(kind);
    std::vector<void*> blocks(kSlots, nullptr);
    std::size_t next = 0;
    bool failed = false;
    for (auto _ : state) {
        const Step& step = trace[next];
        if (++next == trace.size()) next = 0;
        void*& block = blocks[step.slot];
        if (block) {
            release(block);
            block = nullptr;
        } else {
            block = allocate(step.size, step.alignment);
            failed |= block == nullptr;
            benchmark::DoNotOptimize(block);
        }
    }
    for (void* block : blocks)
        if (block) release(block);
    if (failed) state.SkipWithError("allocation failed");
    state.SetItemsProcessed(state.iterations());
}

void Heap(benchmark::State& state) {
    VoMemoryHeap heap(gHeapBuffer, kHeapBytes, VoMemoryHeap::VoHeapInitialiser(0, "bench", nullptr, 64));
    RunTrace(state, static_cast<TraceKind>(state.range(0)),
             [&](std::size_t size, std::size_t alignment) { return heap.allocate(size, alignment); },
             [&](void* block) { heap.deallocate(block); });
}

void Glibc(benchmark::State& state) {
    RunTrace(state, static_cast<TraceKind>(state.range(0)),
             [](std::size_t size, std::size_t alignment) {
                 return alignment <= 16 ? __libc_malloc(size) : __libc_memalign(alignment, size);
             },
             [](void* block) { __libc_free(block); });
}

#ifdef TZ_HAVE_TCMALLOC
void Tcmalloc(benchmark::State& state) {
    RunTrace(state, static_cast<TraceKind>(state.range(0)),
             [](std::size_t size, std::size_t alignment) {
                 return alignment <= 16 ? tc_malloc(size) : tc_memalign(alignment, size);
             },
             [](void* block) { tc_free(block); });
}
BENCHMARK(Tcmalloc)->Name("trace/tcmalloc")->Arg(kSmall)->Arg(kMixed)->Arg(kAligned);
#endif

BENCHMARK(Heap)->Name("trace/VoMemoryHeap")->Arg(kSmall)->Arg(kMixed)->Arg(kAligned);
BENCHMARK(Glibc)->Name("trace/glibc_malloc")->Arg(kSmall)->Arg(kMixed)->Arg(kAligned);

// n free blocks of 96 bytes between used blocks; a request that fits none of
// them has to reach the large block at the end, one that fits takes the first.
void Descent(benchmark::State& state) {
    const auto holes = static_cast<std::size_t>(state.range(0));
    const bool fitsFirst = state.range(1) != 0;
    VoMemoryHeap heap(gHeapBuffer, kHeapBytes, VoMemoryHeap::VoHeapInitialiser(0, "descent", nullptr, 32));
    std::vector<void*> blocks(2 * holes);
    for (void*& block : blocks) block = heap.allocate(64, 32);
    for (std::size_t i = 0; i < blocks.size(); i += 2) heap.deallocate(blocks[i]);
    const std::size_t request = fitsFirst ? 64 : 200;
    for (auto _ : state) {
        void* block = heap.allocate(request, 32);
        benchmark::DoNotOptimize(block);
        heap.deallocate(block);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Descent)->Name("descent")->ArgsProduct({{100, 1000, 10000, 100000}, {0, 1}});

const char* const kTraceNames[] = {"small", "mixed", "aligned"};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred) m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\ntime per trace step, VoMemoryHeap / peer (below 1: the heap is faster)\n");
        for (int kind = 0; kind < 3; ++kind) {
            char ours[64], glibc[64], tcmalloc[64];
            std::snprintf(ours, sizeof ours, "trace/VoMemoryHeap/%d", kind);
            std::snprintf(glibc, sizeof glibc, "trace/glibc_malloc/%d", kind);
            std::snprintf(tcmalloc, sizeof tcmalloc, "trace/tcmalloc/%d", kind);
            std::printf(" %s:\n", kTraceNames[kind]);
            Ratio(ours, glibc);
            Ratio(ours, tcmalloc);
        }
        std::printf("\nallocate + free with n free blocks / with 100 (log n: 10^5 is 2.5 times the depth of 10^2)\n");
        for (int fits = 0; fits < 2; ++fits)
            for (int n : {1000, 10000, 100000}) {
                char ours[64], peer[64];
                std::snprintf(ours, sizeof ours, "descent/%d/%d", n, fits);
                std::snprintf(peer, sizeof peer, "descent/100/%d", fits);
                Ratio(ours, peer);
            }
    }

private:
    void Ratio(const std::string& ours, const std::string& peer) {
        const double a = m_times[ours], b = m_times[peer];
        if (a > 0 && b > 0) std::printf("  %-28s / %-24s %8.1f ns / %8.1f ns = %.2f\n", ours.c_str(), peer.c_str(), a, b, a / b);
    }
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    gHeapBuffer = __libc_memalign(4096, kHeapBytes);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    __libc_free(gHeapBuffer);
    return 0;
}

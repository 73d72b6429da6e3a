// The bit-slot pool's costs, side by side with peers in one run:
// - allocate + free with 1,024 .. 1,048,576 slots, half of them free at
//   random: the same time at every size (constant-time slot operations);
// - the bit finder over a full table, 32 slots per step, against a scan
//   that tests one bit per step;
// - 64-byte objects in batches of 16 from the bit-slot pool, the index-stack
//   slot pool, glibc malloc and tcmalloc, on 1 thread and 8 threads (one
//   shared pool behind its lock against the allocators' per-thread caches).
// Ratios follow the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/memory/VoMemoryShared.h"
#include "core/memory/VoMemorySlot.h"
#include "core/memory/VoMemorySlotUsingBits.h"

#ifdef TZ_HAVE_TCMALLOC
#include <gperftools/tcmalloc.h>
#endif

// glibc's own entry points: with tcmalloc linked, malloc is tcmalloc's.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void __libc_free(void* block);

namespace {

using namespace vorn;

// A bit-slot pool with its memory and table.
template <class Pool>
struct BitSlots {
    explicit BitSlots(std::uint64_t count, std::uint64_t slotSize = 64)
        : memory(count * slotSize / 8), bits(VoMemorySlotUsingBits::getTableBytes(count) / 4),
          pool(memory.data(), count * slotSize,
               VoMemorySlotUsingBits::VoSlotInitialiser(0, "bench", nullptr, count, slotSize, bits.data(),
                                                        bits.size() * 4)) {}
    std::vector<std::uint64_t> memory;
    std::vector<std::uint32_t> bits;
    Pool pool;
};

template <class Pool>
struct StackSlots {
    explicit StackSlots(std::uint64_t count, std::uint64_t slotSize = 64)
        : memory(count * slotSize / 8), indices(count),
          pool(memory.data(), count * slotSize,
               VoMemorySlot::VoSlotInitialiser(0, "bench", nullptr, count, slotSize, indices.data())) {}
    std::vector<std::uint64_t> memory;
    std::vector<std::uint32_t> indices;
    Pool pool;
};

// Every slot taken, then half of them freed at random all over the pool.
// Each step allocates 8 slots (each the lowest free one, then a scan to
// the next) and frees them again: the cost must not depend on the size.
void SlotSteadyState(benchmark::State& state) {
    const auto count = static_cast<std::uint64_t>(state.range(0));
    BitSlots<VoMemorySlotUsingBits> slots(count);
    std::vector<void*> all;
    for (std::uint64_t i = 0; i < count; ++i) all.push_back(slots.pool.allocate(64, 1));
    std::mt19937 random(5);
    for (void* slot : all)
        if (random() % 2) slots.pool.deallocate(slot);
    void* taken[8];
    for (auto _ : state) {
        for (void*& slot : taken) slot = slots.pool.allocate(64, 1);
        for (int i = 7; i >= 0; --i) slots.pool.deallocate(taken[i]);
        benchmark::DoNotOptimize(taken);
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(SlotSteadyState)->Name("slot_alloc_free")->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

constexpr std::uint32_t kScanSlots = 1 << 16;

std::vector<std::uint32_t> FullTable() {
    std::vector<std::uint32_t> bits(VoMemorySlotUsingBits::getTableBytes(kScanSlots) / 4, 0xFFFFFFFFu);
    bits[kScanSlots / 32] &= ~(1u << (kScanSlots % 32));
    return bits;
}

void WordScan(benchmark::State& state) {
    const std::vector<std::uint32_t> bits = FullTable();
    for (auto _ : state) benchmark::DoNotOptimize(voFindNextClearBit(bits.data(), 0, kScanSlots));
    state.SetItemsProcessed(state.iterations() * kScanSlots);
}
BENCHMARK(WordScan)->Name("scan/word");

void BitScan(benchmark::State& state) {
    const std::vector<std::uint32_t> bits = FullTable();
    for (auto _ : state) {
        std::uint32_t found = 0xFFFFFFFFu;
        for (std::uint32_t i = 0; i < kScanSlots; ++i) {
            if (!((bits[i / 32] >> (i % 32)) & 1u)) {
                found = i;
                break;
            }
            benchmark::DoNotOptimize(i);
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kScanSlots);
}
BENCHMARK(BitScan)->Name("scan/bit");

constexpr int kBatch = 16;
constexpr std::uint64_t kSharedSlots = 8 * kBatch * 4;

// One pool of each kind shared by every thread of a run.
BitSlots<VoMemorySlotUsingBits>* gBits;
BitSlots<VoMemoryShared<VoMemorySlotUsingBits>>* gSharedBits;
StackSlots<VoMemorySlot>* gStack;
StackSlots<VoMemoryShared<VoMemorySlot>>* gSharedStack;

template <class Allocate, class Free>
void Batches(benchmark::State& state, Allocate allocate, Free free) {
    void* objects[kBatch];
    for (auto _ : state) {
        for (void*& object : objects) {
            object = allocate();
            static_cast<char*>(object)[0] = 1;
        }
        for (int i = kBatch - 1; i >= 0; --i) free(objects[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

template <class Pool>
void PoolBatches(benchmark::State& state, Pool* pool) {
    Batches(state, [pool] { return pool->allocate(64, 8); }, [pool](void* object) { pool->deallocate(object); });
}

void BitSlotPool(benchmark::State& state) { PoolBatches(state, &gBits->pool); }
void SharedBitSlotPool(benchmark::State& state) { PoolBatches(state, &gSharedBits->pool); }
void StackSlotPool(benchmark::State& state) { PoolBatches(state, &gStack->pool); }
void SharedStackSlotPool(benchmark::State& state) { PoolBatches(state, &gSharedStack->pool); }
void GlibcMalloc(benchmark::State& state) { Batches(state, [] { return __libc_malloc(64); }, [](void* o) { __libc_free(o); }); }
#ifdef TZ_HAVE_TCMALLOC
void TcMalloc(benchmark::State& state) { Batches(state, [] { return tc_malloc(64); }, [](void* o) { tc_free(o); }); }
#endif

BENCHMARK(BitSlotPool)->Name("objects64/VoMemorySlotUsingBits")->Threads(1)->UseRealTime();
BENCHMARK(StackSlotPool)->Name("objects64/VoMemorySlot")->Threads(1)->UseRealTime();
BENCHMARK(SharedBitSlotPool)->Name("objects64/shared_VoMemorySlotUsingBits")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(SharedStackSlotPool)->Name("objects64/shared_VoMemorySlot")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(GlibcMalloc)->Name("objects64/glibc_malloc")->Threads(1)->Threads(8)->UseRealTime();
#ifdef TZ_HAVE_TCMALLOC
BENCHMARK(TcMalloc)->Name("objects64/tcmalloc")->Threads(1)->Threads(8)->UseRealTime();
#endif

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred) m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n8 x (allocate + free) with n slots / with 1,024 slots (constant time: about 1)\n");
        for (const char* n : {"65536", "1048576"})
            Ratio(std::string("slot_alloc_free/") + n, "slot_alloc_free/1024");
        std::printf("\nfinding the free slot after 65,536 taken ones: bit per step / word of 32 per step\n");
        Ratio("scan/bit", "scan/word");
        std::printf("\n16 x (allocate + free) of 64 bytes, pool / peer (below 1: the pool is faster)\n");
        for (const char* threads : {"1", "8"}) {
            const std::string suffix = std::string("/real_time/threads:") + threads;
            std::vector<std::string> pools = {"objects64/shared_VoMemorySlotUsingBits", "objects64/shared_VoMemorySlot"};
            if (std::string(threads) == "1") {
                pools.insert(pools.begin(), "objects64/VoMemorySlot");
                pools.insert(pools.begin(), "objects64/VoMemorySlotUsingBits");
            }
            std::printf(" %s thread%s:\n", threads, std::string(threads) == "1" ? "" : "s");
            for (const std::string& pool : pools)
                for (const char* peer : {"objects64/glibc_malloc", "objects64/tcmalloc"}) Ratio(pool + suffix, peer + suffix);
        }
    }

private:
    void Ratio(const std::string& ours, const std::string& peer) {
        const auto a = m_times.find(ours), b = m_times.find(peer);
        if (a == m_times.end() || b == m_times.end() || a->second <= 0 || b->second <= 0) return;
        std::printf("  %-62s / %-44s %9.1f ns / %9.1f ns = %.2f\n", ours.c_str(), peer.c_str(), a->second, b->second,
                    a->second / b->second);
    }
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    auto bits = std::make_unique<BitSlots<VoMemorySlotUsingBits>>(kSharedSlots);
    auto sharedBits = std::make_unique<BitSlots<VoMemoryShared<VoMemorySlotUsingBits>>>(kSharedSlots);
    auto stack = std::make_unique<StackSlots<VoMemorySlot>>(kSharedSlots);
    auto sharedStack = std::make_unique<StackSlots<VoMemoryShared<VoMemorySlot>>>(kSharedSlots);
    gBits = bits.get();
    gSharedBits = sharedBits.get();
    gStack = stack.get();
    gSharedStack = sharedStack.get();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// The engine's hash map beside std::unordered_map: building a map of N
// random 64-bit keys and looking every key up again, for N = 10^3 to 10^6.
// After the table, each engine time as a ratio to the standard map's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/kernel/VoHashMap.h"
#include "core/memory/VoMemorySystem.h"
#include "BenchRatios.h"

namespace {

using namespace vorn;
using Key = unsigned long;

std::vector<Key> keys(std::int64_t count) {
    std::mt19937_64 random(1234);
    std::vector<Key> out(static_cast<std::size_t>(count));
    for (Key& key : out) key = random();
    return out;
}

std::vector<Key> shuffled(std::vector<Key> in) {
    std::shuffle(in.begin(), in.end(), std::mt19937_64(99));
    return in;
}

// The engine's usual shape: 8 slots to start, maximum load 4.
void VoInsert(benchmark::State& state) {
    const std::vector<Key> input = keys(state.range(0));
    VoMemorySystem pool(VoAllocInitialiser(0, "bench", nullptr));
    for (auto _ : state) {
        VoHashMap<Key, Key> map(pool, 8, kVoContainerUnlimited, 4.0f, false);
        for (Key key : input) map.insert({key, key});
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdInsert(benchmark::State& state) {
    const std::vector<Key> input = keys(state.range(0));
    for (auto _ : state) {
        std::unordered_map<Key, Key> map;
        for (Key key : input) map.emplace(key, key);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void VoFind(benchmark::State& state) {
    const std::vector<Key> input = keys(state.range(0));
    const std::vector<Key> probes = shuffled(input);
    VoMemorySystem pool(VoAllocInitialiser(0, "bench", nullptr));
    // range(1) is the maximum load: 4 as the engine uses it, 1 as the peer's.
    VoHashMap<Key, Key> map(pool, 8, kVoContainerUnlimited, static_cast<float>(state.range(1)), false);
    for (Key key : input) map.insert({key, key});
    for (auto _ : state) {
        Key sum = 0;
        for (Key key : probes) sum += map.find(key)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdFind(benchmark::State& state) {
    const std::vector<Key> input = keys(state.range(0));
    const std::vector<Key> probes = shuffled(input);
    std::unordered_map<Key, Key> map;
    for (Key key : input) map.emplace(key, key);
    for (auto _ : state) {
        Key sum = 0;
        for (Key key : probes) sum += map.find(key)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

#define SIZES RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond)
BENCHMARK(VoInsert)->SIZES;
BENCHMARK(StdInsert)->SIZES;
BENCHMARK(VoFind)->ArgsProduct({{1000, 10000, 100000, 1000000}, {4, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(StdFind)->SIZES;

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        std::printf("\nVoHashMap time / std::unordered_map time:\n");
        for (const char* operation : {"Insert", "Find"})
            for (long n = 1000; n <= 1000000; n *= 10) {
                char name[64];
                std::snprintf(name, sizeof name, "Std%s/%ld", operation, n);
                const double peer = times[name];
                for (const char* load : {"", "/4", "/1"}) {
                    std::snprintf(name, sizeof name, "Vo%s/%ld%s", operation, n, load);
                    const double vo = times[name];
                    if (vo > 0 && peer > 0)
                        std::printf("  %-6s %8ld keys%s: %.2f\n", operation, n,
                                    *load ? (load[1] == '4' ? " (load 4)" : " (load 1)") : "", vo / peer);
                }
            }
    });
}

// Value dictionaries beside std::unordered_map<std::string, int>: looking up
// every name of a filled dictionary, and filling one again once its nodes
// exist (the dictionary should then allocate nothing). A scalar variant's
// text round trip, which should allocate nothing either. After the table,
// each dictionary time as a ratio to the standard map's, and allocations per
// operation where this build can count them.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "AllocationCounter.h"
#include "core/memory/VoMemorySystem.h"
#include "core/types/VoValueDictionary.h"
#include "BenchRatios.h"

namespace {

using namespace vorn;

std::vector<std::string> names(std::int64_t count) {
    std::vector<std::string> out;
    for (std::int64_t i = 0; i < count; ++i) out.push_back("param_" + std::to_string(i * 7919 % 100003));
    return out;
}

VoMemorySystem& pool() {
    static VoMemorySystem system(VoAllocInitialiser(0, "bench", nullptr));
    return system;
}

void fill(VoValueDictionary& d, const std::vector<std::string>& keys) {
    const VoTypeInfo& int32 = VoSingleton<TypeInfo_VOint32>::it();
    for (const std::string& key : keys) {
        VoVariant* value = int32.createValue(d.getPool());
        value->setFromString("5");
        d.insert({VoShortname(key.c_str()), value});
    }
}

void countAllocations(benchmark::State& state, long before) {
#ifdef TZ_COUNT_ALLOCATIONS
    state.counters["allocs/op"] = benchmark::Counter(static_cast<double>(gAllocations.load() - before) /
                                                     static_cast<double>(state.iterations() * state.range(0)));
#else
    (void)state, (void)before;
#endif
}

void DictFind(benchmark::State& state) {
    const std::vector<std::string> keys = names(state.range(0));
    VoValueDictionary d(pool());
    fill(d, keys);
    std::vector<VoShortname> probes;
    for (const std::string& key : keys) probes.emplace_back(key.c_str());
    const long before = gAllocations.load();
    gCounting = true;
    for (auto _ : state)
        for (const VoShortname& probe : probes) benchmark::DoNotOptimize(d.getValueInternal(probe));
    gCounting = false;
    countAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdFind(benchmark::State& state) {
    const std::vector<std::string> keys = names(state.range(0));
    std::unordered_map<std::string, int> map;
    for (const std::string& key : keys) map.emplace(key, 5);
    for (auto _ : state)
        for (const std::string& key : keys) benchmark::DoNotOptimize(map.find(key));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Refills after removeAll with values made beforehand: only node links move.
void DictRefill(benchmark::State& state) {
    const std::vector<std::string> keys = names(state.range(0));
    std::vector<VoShortname> shortnames;
    for (const std::string& key : keys) shortnames.emplace_back(key.c_str());
    VoValueDictionary d(pool());
    for (const VoShortname& name : shortnames) d.insert({name, nullptr});
    const long before = gAllocations.load();
    gCounting = true;
    for (auto _ : state) {
        d.VoValueDictionaryMap::removeAll();
        for (const VoShortname& name : shortnames) d.insert({name, nullptr});
        benchmark::DoNotOptimize(d.size());
    }
    gCounting = false;
    countAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdRefill(benchmark::State& state) {
    const std::vector<std::string> keys = names(state.range(0));
    std::unordered_map<std::string, int> map;
    map.reserve(keys.size());
    for (auto _ : state) {
        map.clear();
        for (const std::string& key : keys) map.emplace(key, 5);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void VariantTextRoundTrip(benchmark::State& state) {
    VoVariantValue<float> value(0.0f);
    char text[32];
    const long before = gAllocations.load();
    gCounting = true;
    for (auto _ : state) {
        value.setFromString("12.5");
        value.getAsString(text, sizeof text);
        benchmark::DoNotOptimize(text);
    }
    gCounting = false;
    countAllocations(state, before);
}

BENCHMARK(DictFind)->Arg(32)->Arg(1000)->Arg(30000);
BENCHMARK(StdFind)->Arg(32)->Arg(1000)->Arg(30000);
BENCHMARK(DictRefill)->Arg(32)->Arg(1000)->Arg(30000);
BENCHMARK(StdRefill)->Arg(32)->Arg(1000)->Arg(30000);
BENCHMARK(VariantTextRoundTrip)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        std::printf("\nVoValueDictionary time / std::unordered_map<std::string> time:\n");
        for (const char* operation : {"Find", "Refill"})
            for (long n : {32L, 1000L, 30000L}) {
                char dict[64], peer[64];
                std::snprintf(dict, sizeof dict, "Dict%s/%ld", operation, n);
                std::snprintf(peer, sizeof peer, "Std%s/%ld", operation, n);
                if (times[dict] > 0 && times[peer] > 0)
                    std::printf("  %-6s %6ld names: %.2f\n", operation, n, times[dict] / times[peer]);
            }
    });
}

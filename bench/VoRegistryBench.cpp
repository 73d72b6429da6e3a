// The property registry beside std::map keyed by the same C strings:
// registering N names in random order, then withdrawing them all in another
// random order, for N = 100 to 100000. The registry takes its records from a
// fixed pool; the map allocates a node per insert. After the table, each
// registry time as a ratio to the map's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "binding/VoRegistry.h"

namespace {

using vorn::VoProperty;
using vorn::VoRegistry;

struct Names {
    explicit Names(std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) text.push_back("property" + std::to_string(i * 7919 % 1000003));
        for (const std::string& name : text) insertOrder.push_back(name.c_str());
        std::shuffle(insertOrder.begin(), insertOrder.end(), std::mt19937(1));
        eraseOrder = insertOrder;
        std::shuffle(eraseOrder.begin(), eraseOrder.end(), std::mt19937(2));
    }
    std::vector<std::string> text;
    std::vector<const char*> insertOrder;
    std::vector<const char*> eraseOrder;
};

struct Less {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

void RegistryInsert(benchmark::State& state) {
    const Names names(state.range(0));
    std::vector<VoProperty> records(names.text.size());
    VoProperty* freeList = records.front().initPool(static_cast<std::uint32_t>(records.size()));
    VoRegistry registry(&freeList);
    int data = 0;
    for (auto _ : state) {
        for (const char* name : names.insertOrder) registry.addProperty(name, 1, 1, &data, nullptr, 4, false);
        state.PauseTiming();
        registry.delAllProperties();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void MapInsert(benchmark::State& state) {
    const Names names(state.range(0));
    int data = 0;
    for (auto _ : state) {
        std::map<const char*, int*, Less> map;
        for (const char* name : names.insertOrder) map.emplace(name, &data);
        state.PauseTiming();
        map.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void RegistryErase(benchmark::State& state) {
    const Names names(state.range(0));
    std::vector<VoProperty> records(names.text.size());
    VoProperty* freeList = records.front().initPool(static_cast<std::uint32_t>(records.size()));
    VoRegistry registry(&freeList);
    std::map<const char*, VoProperty*, Less> byName;
    int data = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* name : names.insertOrder)
            byName[name] = registry.addProperty(name, 1, 1, &data, nullptr, 4, false);
        std::vector<VoProperty*> order;
        for (const char* name : names.eraseOrder) order.push_back(byName[name]);
        state.ResumeTiming();
        for (VoProperty* property : order) property->abandon();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void MapErase(benchmark::State& state) {
    const Names names(state.range(0));
    int data = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::map<const char*, int*, Less> map;
        for (const char* name : names.insertOrder) map.emplace(name, &data);
        std::vector<std::map<const char*, int*, Less>::iterator> order;
        for (const char* name : names.eraseOrder) order.push_back(map.find(name));
        state.ResumeTiming();
        for (auto it : order) map.erase(it);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

#define SIZES RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMicrosecond)
BENCHMARK(RegistryInsert)->SIZES;
BENCHMARK(MapInsert)->SIZES;
BENCHMARK(RegistryErase)->SIZES;
BENCHMARK(MapErase)->SIZES;

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        std::printf("\nVoRegistry time / std::map time:\n");
        times.PrintSizeRatios("RegistryInsert", "MapInsert", {100, 1000, 10000, 100000});
        times.PrintSizeRatios("RegistryErase", "MapErase", {100, 1000, 10000, 100000});
    });
}

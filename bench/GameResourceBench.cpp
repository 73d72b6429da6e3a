// A game-resource look-up by type and binding against std::unordered_map
// keyed by the type, over the same published objects.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "BenchRatios.h"
#include "UpdateTaskGameResource.h"
#include "core/memory/VoMemorySystem.h"
#include "core/kernel/VoGameResource.h"

// Four services of their own, registered after the game's bindings.
namespace benchservices {
struct Vehicles {};
struct Career {};
struct Audio {};
struct History {};
}  // namespace benchservices

VO_RESOURCE_BINDING(vorn::VoGameResource, benchservices::Vehicles, vorn::vo_resource_default, "Vehicles");
VO_RESOURCE_BINDING(vorn::VoGameResource, benchservices::Career, vorn::vo_resource_default, "Career");
VO_RESOURCE_BINDING(vorn::VoGameResource, benchservices::Audio, vorn::vo_resource_default, "Audio");
VO_RESOURCE_BINDING(vorn::VoGameResource, benchservices::History, vorn::vo_resource_default, "History");

namespace {

using namespace benchservices;

struct Fixture {
    Fixture() {
        resource.set<Vehicles>(&vehicles);
        resource.set<Career>(&career);
        resource.set<Audio>(&audio);
        resource.set<History>(&history);
        byType[typeid(Vehicles)] = &vehicles;
        byType[typeid(Career)] = &career;
        byType[typeid(Audio)] = &audio;
        byType[typeid(History)] = &history;
    }
    Vehicles vehicles;
    Career career;
    Audio audio;
    History history;
    vorn::VoMemorySystem pool{vorn::VoAllocInitialiser(0, "bench_resource", nullptr)};
    vorn::VoGameResource resource{pool};
    std::unordered_map<std::type_index, void*> byType;
};

void BM_GameResourceGet(benchmark::State& state) {
    Fixture fixture;
    const vorn::VoGameResource& resource = fixture.resource;
    for (auto _ : state) {
        benchmark::DoNotOptimize(resource.get<Vehicles>());
        benchmark::DoNotOptimize(resource.get<Career>());
        benchmark::DoNotOptimize(resource.get<Audio>());
        benchmark::DoNotOptimize(resource.get<History>());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GameResourceGet);

void BM_UnorderedMapByType(benchmark::State& state) {
    Fixture fixture;
    const auto& map = fixture.byType;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(typeid(Vehicles))->second);
        benchmark::DoNotOptimize(map.find(typeid(Career))->second);
        benchmark::DoNotOptimize(map.find(typeid(Audio))->second);
        benchmark::DoNotOptimize(map.find(typeid(History))->second);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UnorderedMapByType);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double ours = times["BM_GameResourceGet"];
        const double peer = times["BM_UnorderedMapByType"];
        if (ours > 0 && peer > 0) std::printf("  game resource get / unordered_map by type: %.2f\n", ours / peer);
    });
}

// The renderer's update walk over 128 render-finalised plugins against a
// vector of the same virtual update calls.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoWorkerMap.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "render/VoPluginManager.h"
#include "render/VoRenderer.h"

namespace {

using namespace vorn;
using namespace vorn::Render;

class CountingPlugin : public VoPlugin {
public:
    CountingPlugin(const char* name, VoPluginManager& manager) : VoPlugin(name, &manager) {}
    void update(float elapsed) override { m_total += elapsed; }
    float m_total = 0.0f;
};

class NoPools : public VoMemoryMapDirectory {
public:
    explicit NoPools(VoIAllocPool& objects) : VoMemoryMapDirectory(objects, nullptr, nullptr, nullptr, false, "b") {}
    VoIAllocPool* getPoolByName(const char*) override { return nullptr; }
};

struct Fixture {
    Fixture() {
        VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTree);
        for (int i = 0; i < VoPluginManager::kMaxPlugins; ++i) names.push_back("BenchPlugin" + std::to_string(i));
        for (const std::string& name : names) plugins.push_back(std::make_unique<CountingPlugin>(name.c_str(), *manager));
        renderer = std::make_unique<VoRenderer>(directory, *workerMap, nullptr, nullptr, manager.get());
        const char list[] = "<priority><initialise><plugin name='Default'/></initialise>"
                            "<update><plugin name='Default'/></update></priority>";
        renderer->initialisePluginsFromText(list, sizeof list - 1);
        for (auto& plugin : plugins) plugin->setState(VoPlugin::stateRenderFinalised);
    }
    ~Fixture() {
        renderer.reset();
        VoWorkerMap::destroy(workerMap);
    }

    VoMemorySystem objects{VoAllocInitialiser(0, "bench", nullptr)};
    NoPools directory{objects};
    VoWorkerMap* workerMap = VoWorkerMap::createFromDocument("<workers/>", 10, objects, objects, nullptr);
    std::unique_ptr<VoPluginManager> manager = std::make_unique<VoPluginManager>();
    std::vector<std::string> names;
    std::vector<std::unique_ptr<CountingPlugin>> plugins;
    std::unique_ptr<VoRenderer> renderer;
};

void BM_RendererUpdateWalk(benchmark::State& state) {
    Fixture fixture;
    const double elapsed = 0.016;
    for (auto _ : state) {
        fixture.renderer->update(elapsed);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(fixture.plugins[0]->m_total);
}
BENCHMARK(BM_RendererUpdateWalk);

void BM_VectorOfVirtualUpdates(benchmark::State& state) {
    Fixture fixture;
    std::vector<VoPlugin*> plain;
    for (auto& plugin : fixture.plugins) plain.push_back(plugin.get());
    const float elapsed = 0.016f;
    for (auto _ : state) {
        for (VoPlugin* plugin : plain) plugin->update(elapsed);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(fixture.plugins[0]->m_total);
}
BENCHMARK(BM_VectorOfVirtualUpdates);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double ours = times["BM_RendererUpdateWalk"];
        const double peer = times["BM_VectorOfVirtualUpdates"];
        if (ours > 0 && peer > 0) std::printf("  renderer update walk / vector of virtual calls: %.2f\n", ours / peer);
    });
}

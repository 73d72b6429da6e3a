// Drawing 10^4 render instances sorted by shader group and shader instance:
// the render-state cache (passes begun and ended only on change) against a
// naive loop that begins, parameterises, submits and ends for every
// instance, both through the same fake shader.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchRatios.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PLayer.h"
#include "ZNDX/Core/PRenderInstance.h"
#include "ZNDX/Core/PRenderInterface.h"
#include "ZNDX/Core/PSchema.h"
#include "ZNDX/Core/PShader.h"
#include "ZNDX/Core/ZNDXInit.h"
#include "render/VoRenderInstanceList.h"

using namespace ZNDX;

namespace {

// A pass's state and a shader instance's constants are uploaded as a back
// end would: beginning a pass writes 256 bytes of state, an instance's
// parameters 64 bytes; per-instance calls only count.
class CountingShader : public PShader {
public:
    void pass(PRenderInterface&, unsigned index) override {
        ++calls;
        for (float& f : state) f = static_cast<float>(index);
        benchmark::ClobberMemory();
    }
    void endPass(PRenderInterface&) override { ++calls; }
    void setInstanceParameters(PRenderInterface&, PShaderInstance&, PCameraNode*, unsigned) override {
        ++calls;
        for (int i = 0; i < 16; ++i) constants[i] = static_cast<float>(calls);
        benchmark::ClobberMemory();
    }
    void setParameters(PRenderInterface&, PRenderInstance&, PCameraNode*, unsigned) override { ++calls; }
    void setStreams(PRenderInterface&, PRenderInstance&) override { ++calls; }
    void releaseStreams(PRenderInterface&, PRenderInstance&) override { ++calls; }
    long calls = 0;
    float state[64] = {};
    float constants[16] = {};
};

class OneShaderInterface : public PRenderInterface {
public:
    PShader* selectShader(PShaderGroup&) override { return &shaders[next++ % 16]; }
    CountingShader shaders[16];
    unsigned next = 0;
};

class BenchInstance : public PRenderInstance {
public:
    static PElement s_element;
    BenchInstance(PDatabase& database, const char* name) : PRenderInstance(database, name) {}
    const PElement& getType() const override { return s_element; }
};
PElement BenchInstance::s_element("RENDERLISTBENCHINSTANCE", &createInstance<BenchInstance>,
                                  &PRenderInstance::s_element, nullptr, 0, 0);

// 16 groups x 25 shader instances x 25 render instances, in sorted order.
struct Fixture {
    Fixture() {
        ZNDXInit();
        id = PDatabase::create("render list bench", nullptr, nullptr);
        PDatabase* database = PLinkResolver::checkIfLoaded(id);
        unsigned count = 0;
        for (int g = 0; g < 16; ++g) {
            auto* group = static_cast<PShaderGroup*>(
                database->createObject(PShaderGroup::s_element, ("g" + std::to_string(g)).c_str(), nullptr));
            database->postCreateObject(*group);
            group->addPass(0x1);
            for (int m = 0; m < 25; ++m) {
                auto* material = static_cast<PShaderInstance*>(database->createObject(
                    PShaderInstance::s_element, ("m" + std::to_string(g * 25 + m)).c_str(), nullptr));
                database->postCreateObject(*material);
                material->setShader(group);
                for (int r = 0; r < 25; ++r) {
                    auto* instance = static_cast<PRenderInstance*>(database->createObject(
                        BenchInstance::s_element, ("r" + std::to_string(count++)).c_str(), nullptr));
                    database->postCreateObject(*instance);
                    instance->setShaderInstanceLink(material);
                    instances.push_back(instance);
                }
            }
        }
        list.resize(instances.size());
        for (std::size_t i = 0; i < instances.size(); ++i)
            list[i] = PBTreeNode{i + 1 < instances.size() ? &list[i + 1] : nullptr, nullptr, nullptr, instances[i]};
    }
    ~Fixture() { unload(id); }

    unsigned id = 0;
    std::vector<PRenderInstance*> instances;
    std::vector<PBTreeNode> list;
    OneShaderInterface renderInterface;
};

void BM_RenderInstanceList(benchmark::State& state) {
    Fixture fixture;
    for (auto _ : state) {
        vorn::renderRenderInstanceList(fixture.list.data(), 1, 0x1, nullptr, fixture.renderInterface,
                                       PLayer::s_emptyLayerUnion);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(fixture.renderInterface.shaders[0].calls);
}
BENCHMARK(BM_RenderInstanceList);

// Every instance on its own: select, begin, parameters, streams, submit, end.
void BM_NaiveBeginSubmitEnd(benchmark::State& state) {
    Fixture fixture;
    PRenderInterface& renderInterface = fixture.renderInterface;
    for (auto _ : state) {
        for (PBTreeNode* element = fixture.list.data(); element; element = element->next) {
            PRenderInstance& instance = *element->instance;
            PShaderInstance* material = instance.getShaderInstance();
            PShader* shader = renderInterface.selectShader(*material->getShader());
            shader->pass(renderInterface, 0);
            shader->setInstanceParameters(renderInterface, *material, nullptr, 0);
            shader->setParameters(renderInterface, instance, nullptr, 0);
            shader->setStreams(renderInterface, instance);
            instance.submit(renderInterface);
            shader->releaseStreams(renderInterface, instance);
            shader->endPass(renderInterface);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(fixture.renderInterface.shaders[0].calls);
}
BENCHMARK(BM_NaiveBeginSubmitEnd);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double ours = times["BM_RenderInstanceList"];
        const double peer = times["BM_NaiveBeginSubmitEnd"];
        if (ours > 0 && peer > 0) std::printf("  render-state cache / naive begin-submit-end: %.2f\n", ours / peer);
    });
}

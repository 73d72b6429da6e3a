// The render-instance sorter (linear grouping by shader instance, shader
// group and priority bucket) against std::sort of the same records by
// (bucket, group, shader instance), for 10^4 and 10^5 instances.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchRatios.h"
#define TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
#include "TestSupport/ZNDXAllocationHooks.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PRenderInstance.h"
#include "ZNDX/Core/PShader.h"
#include "ZNDX/Core/ZNDXInit.h"

namespace {

using namespace ZNDX;

class BenchInstance : public PRenderInstance {
public:
    static PElement s_element;
    BenchInstance(PDatabase& database, const char* name) : PRenderInstance(database, name) {}
    const PElement& getType() const override { return s_element; }
};
PElement BenchInstance::s_element("BENCHRENDERINSTANCE", &createInstance<BenchInstance>, &PRenderInstance::s_element,
                                  nullptr, 0, 0);

constexpr unsigned kGroups = 64;
constexpr unsigned kShaders = 1024;
constexpr unsigned kMost = 100000;

struct Scene {
    Scene() {
        ZNDXInit();
        database = PLinkResolver::checkIfLoaded(PDatabase::create("bench.sort", nullptr, nullptr));
        std::mt19937 random(20261217);
        for (unsigned g = 0; g < kGroups; ++g) {
            auto* group = make<PShaderGroup>("g" + std::to_string(g));
            group->setDefaultRenderSortPriority(random());
            groups.push_back(group);
        }
        for (unsigned s = 0; s < kShaders; ++s) {
            auto* shader = make<PShaderInstance>("s" + std::to_string(s));
            shader->setShader(groups[random() % kGroups]);
            shaders.push_back(shader);
        }
        for (unsigned i = 0; i < kMost; ++i) {
            auto* instance = make<BenchInstance>("i" + std::to_string(i));
            instance->setShaderInstanceLink(shaders[random() % kShaders]);
            instance->setProcessBufferSize(random() % 4096);
            instances.push_back(instance);
        }
    }
    template <class T>
    T* make(const std::string& name) {
        auto* made = static_cast<T*>(database->createObject(T::s_element, name.c_str(), nullptr));
        database->postCreateObject(*made);
        return made;
    }
    PDatabase* database = nullptr;
    std::vector<PShaderGroup*> groups;
    std::vector<PShaderInstance*> shaders;
    std::vector<PRenderInstance*> instances;
};

Scene& scene() {
    static Scene s_scene;
    return s_scene;
}

std::vector<PBTreeNode> recordsFor(unsigned count) {
    std::vector<PBTreeNode> records(count);
    for (unsigned i = 0; i < count; ++i) records[i] = PBTreeNode{nullptr, nullptr, nullptr, scene().instances[i]};
    return records;
}

void Sort_PRenderInstanceSorter(benchmark::State& state) {
    std::vector<PBTreeNode> records = recordsFor(unsigned(state.range(0)));
    for (auto _ : state) {
        PRenderInstanceSorter sorter;
        for (PBTreeNode& record : records) sorter.add(record);
        PProcessBufferSizeRequirements needs;
        benchmark::DoNotOptimize(sorter.convertToLinearList(needs));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Sort_std_sort(benchmark::State& state) {
    std::vector<PBTreeNode> records = recordsFor(unsigned(state.range(0)));
    std::vector<PBTreeNode*> order(records.size());
    auto key = [](const PBTreeNode* record) {
        const PShaderInstance* shader = record->instance->getShaderInstance();
        const PShaderGroup* group = shader->getShader();
        return std::make_tuple(group->getDefaultRenderSortPriority() >> 28, group, shader);
    };
    for (auto _ : state) {
        // The same work around the sort: the list in, totals and links out.
        for (std::size_t i = 0; i < records.size(); ++i) order[i] = &records[i];
        std::sort(order.begin(), order.end(), [&](const PBTreeNode* a, const PBTreeNode* b) { return key(a) < key(b); });
        std::uint32_t total = 0, largest = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const std::uint32_t size = order[i]->instance->getProcessBufferSize();
            total += size;
            largest = std::max(largest, size);
            order[i]->next = i + 1 < order.size() ? order[i + 1] : nullptr;
        }
        benchmark::DoNotOptimize(total + largest);
        benchmark::DoNotOptimize(order.front());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(Sort_PRenderInstanceSorter)->Arg(10000)->Arg(100000);
BENCHMARK(Sort_std_sort)->Arg(10000)->Arg(100000);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        std::printf("Ratios (ours / peer, below 1 is faster):\n");
        for (const char* n : {"10000", "100000"}) {
            const double ours = times[std::string("Sort_PRenderInstanceSorter/") + n];
            const double peer = times[std::string("Sort_std_sort/") + n];
            if (ours > 0 && peer > 0) std::printf("  Sort_PRenderInstanceSorter / Sort_std_sort, %s instances: %.2f\n", n, ours / peer);
        }
    });
}

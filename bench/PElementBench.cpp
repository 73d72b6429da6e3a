// The scene graph's type test (one 64-bit remainder of prime products)
// against dynamic_cast over the same mixed objects, and its name look-ups
// (element names in the registry, object names in a database's table)
// against std::unordered_map holding the same names.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchRatios.h"
#define TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
#include "TestSupport/ZNDXAllocationHooks.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PSchema.h"
#include "ZNDX/Core/ZNDXInit.h"

namespace {

using namespace ZNDX;

constexpr int kObjects = 1024;
constexpr int kNames = 4096;

struct Scene {
    Scene() {
        ZNDXInit();
        id = PDatabase::create("bench.ZNDX", nullptr, nullptr);
        database = PLinkResolver::checkIfLoaded(id);
        const PElement* kinds[] = {&PNode::s_element, &PCameraNode::s_element, &PJointNode::s_element,
                                   &PRenderNode::s_element, &PSkeleton::s_element};
        for (int i = 0; i < kNames; ++i) {
            const std::string name = "object" + std::to_string(i * 7919);
            PObject* object = database->createObject(*kinds[i % 5], name.c_str(), nullptr);
            database->postCreateObject(*object);
            objects.push_back(object);
            names.push_back(name);
            byName[name] = object;
        }
        for (int r = 0; r < PSchema::getRowCount(); ++r)
            if (const char* name = PSchema::getRows()[r].record->getName()) {
                elementNames.push_back(name);
                elements[name] = PSchema::getRows()[r].record;
            }
    }
    unsigned id = 0;
    PDatabase* database = nullptr;
    std::vector<PObject*> objects;
    std::vector<std::string> names;
    std::unordered_map<std::string, PObject*> byName;
    std::vector<std::string> elementNames;
    std::unordered_map<std::string, const PElement*> elements;
};

Scene& scene() {
    static Scene s_scene;
    return s_scene;
}

void TypeTest_isType(benchmark::State& state) {
    const auto& objects = scene().objects;
    for (auto _ : state) {
        int nodes = 0;
        for (int i = 0; i < kObjects; ++i) nodes += objects[i]->isType(PNode::s_element);
        benchmark::DoNotOptimize(nodes);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void TypeTest_dynamic_cast(benchmark::State& state) {
    const auto& objects = scene().objects;
    for (auto _ : state) {
        int nodes = 0;
        for (int i = 0; i < kObjects; ++i) nodes += dynamic_cast<const PNode*>(objects[i]) != nullptr;
        benchmark::DoNotOptimize(nodes);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void ElementName_tokenise(benchmark::State& state) {
    const auto& names = scene().elementNames;
    for (auto _ : state)
        for (const std::string& name : names) benchmark::DoNotOptimize(PElement::tokeniseElement(name.c_str()));
    state.SetItemsProcessed(state.iterations() * std::int64_t(names.size()));
}

void ElementName_unordered_map(benchmark::State& state) {
    const auto& names = scene().elementNames;
    const auto& elements = scene().elements;
    for (auto _ : state)
        for (const std::string& name : names) benchmark::DoNotOptimize(elements.find(name));
    state.SetItemsProcessed(state.iterations() * std::int64_t(names.size()));
}

void ObjectName_getObject(benchmark::State& state) {
    const auto& names = scene().names;
    PDatabase& database = *scene().database;
    for (auto _ : state)
        for (const std::string& name : names) benchmark::DoNotOptimize(database.getObject(name.c_str()));
    state.SetItemsProcessed(state.iterations() * std::int64_t(names.size()));
}

void ObjectName_unordered_map(benchmark::State& state) {
    const auto& names = scene().names;
    const auto& byName = scene().byName;
    for (auto _ : state)
        for (const std::string& name : names) benchmark::DoNotOptimize(byName.find(name));
    state.SetItemsProcessed(state.iterations() * std::int64_t(names.size()));
}

BENCHMARK(TypeTest_isType);
BENCHMARK(TypeTest_dynamic_cast);
BENCHMARK(ElementName_tokenise);
BENCHMARK(ElementName_unordered_map);
BENCHMARK(ObjectName_getObject);
BENCHMARK(ObjectName_unordered_map);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        std::printf("Ratios (ours / peer, below 1 is faster):\n");
        const char* pairs[][2] = {{"TypeTest_isType", "TypeTest_dynamic_cast"},
                                  {"ElementName_tokenise", "ElementName_unordered_map"},
                                  {"ObjectName_getObject", "ObjectName_unordered_map"}};
        for (const auto& pair : pairs)
            if (times[pair[0]] > 0 && times[pair[1]] > 0)
                std::printf("  %s / %s: %.2f\n", pair[0], pair[1], times[pair[0]] / times[pair[1]]);
    });
}

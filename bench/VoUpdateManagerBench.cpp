// One frame of the update manager over 10^4 items against a plain loop over a
// vector of the same objects (update pass, then post-update pass).
// After the table, the manager's time as a ratio to the plain loop's.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "update/VoUpdateManager.h"
#include "BenchRatios.h"

using namespace vorn;

namespace {

constexpr int kItems = 10000;

class Counter : public VoUpdateable {
public:
    void update(const double& timeStep) override { total += timeStep; }
    void postUpdate() override { ++posts; }
    double total = 0.0;
    long posts = 0;
};

std::vector<std::unique_ptr<Counter>> makeCounters() {
    std::vector<std::unique_ptr<Counter>> counters;
    for (int i = 0; i < kItems; ++i) counters.push_back(std::make_unique<Counter>());
    return counters;
}

void PlainLoop(benchmark::State& state) {
    auto counters = makeCounters();
    std::vector<VoUpdateable*> callbacks;
    for (auto& c : counters) callbacks.push_back(c.get());
    const double dt = 1.0 / 60;
    for (auto _ : state) {
        for (VoUpdateable* u : callbacks) u->update(dt);
        for (VoUpdateable* u : callbacks) u->postUpdate();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// mode 0: plain items; 1: accumulating items with a fixed step of one frame.
void Manager(benchmark::State& state) {
    auto counters = makeCounters();
    VoUpdateManager manager;
    manager.setUpdateFlags1(1 | 2);
    manager.setUpdateFlags2(1);
    int i = 0;
    for (auto& c : counters) {
        if (state.range(0) == 0)
            manager.registerUpdateable(*c, i % 11, "counter", 2, -1);
        else
            manager.registerUpdateable(*c, i % 11, 1.0 / 60, 0.0, 5, "counter", 2, -1, true);
        if (++i % 100 == 0) manager.processRegisterList();
    }
    manager.processRegisterList();
    const double dt = 1.0 / 60;
    for (auto _ : state) {
        manager.update(dt);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

BENCHMARK(PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(Manager)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double peer = times["PlainLoop"];
        std::printf("\nUpdate manager frame time / plain vector loop time (%d items):\n", kItems);
        if (peer > 0) {
            std::printf("  plain items:        %.2f\n", times["Manager/0"] / peer);
            std::printf("  accumulating items: %.2f\n", times["Manager/1"] / peer);
        }
    });
}

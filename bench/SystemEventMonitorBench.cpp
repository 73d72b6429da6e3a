// One frame of the system-event monitor under the game's online-services
// linkage (running the pending callbacks, advancing the clock, updating and
// stamping six events) against a plain loop that updates and stamps the same
// six events. The difference is the callback run and the monitor's calls.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "API/GlimAPI.h"
#include "BenchRatios.h"
#include "core/memory/VoMemorySystem.h"
#include "core/system_events/VoSystemEvent.h"
#include "core/system_events/VoSystemEventMonitor.h"

using namespace vorn;

namespace {

void MonitorFrame(benchmark::State& state) {
    glim_init();
    glim_set_linkage(1);
    auto monitor = std::make_unique<VoSystemEventMonitor>();
    monitor->initialise(*VoMemorySystem::getSingleton(), nullptr, 0);
    monitor->setRealTimeStep(1.0f / 60.0f);
    const double ignored = 0.0;
    for (auto _ : state) {
        monitor->update(ignored);
        benchmark::DoNotOptimize(monitor->getEvent(0)->getTime());
    }
    monitor.reset();
    glim_shutdown();
}
BENCHMARK(MonitorFrame);

void BareEventLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<VoISystemEvent>> events;
    events.push_back(std::make_unique<VoUIEvent>());
    events.push_back(std::make_unique<VoSigninEvent>());
    events.push_back(std::make_unique<VoOnlineInviteEvent>());
    events.push_back(std::make_unique<VoExitEvent>());
    events.push_back(std::make_unique<VoContentChangedEvent>());
    events.push_back(std::make_unique<VoContentInstalledEvent>());
    double clock = 0.001;
    const float step = 1.0f / 60.0f;
    for (auto _ : state) {
        clock += step;
        for (auto& event : events)
            if (event->updateStateSteam()) event->setTime(clock);
        benchmark::DoNotOptimize(events[0]->getTime());
    }
}
BENCHMARK(BareEventLoop);

// What the monitor spends outside its events: the linkage's callback run.
void CallbackRunOnly(benchmark::State& state) {
    glim_init();
    glim_set_linkage(1);
    for (auto _ : state) SteamAPI_RunCallbacks();
    glim_shutdown();
}
BENCHMARK(CallbackRunOnly);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double ours = times["MonitorFrame"], peer = times["BareEventLoop"];
        if (ours > 0 && peer > 0) std::printf("  monitor frame / bare event loop: %.2f\n", ours / peer);
        const double callbacks = times["CallbackRunOnly"];
        if (callbacks > 0 && peer > 0)
            std::printf("  (monitor frame - callback run) / bare event loop: %.2f\n", (ours - callbacks) / peer);
    });
}

// The update task's frame on its thread's side (queue dispatch, then its
// manager over its idle updateables) against a plain loop making the same
// virtual update calls. Heap allocations per frame are counted.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "ApplicationMessages.h"
#include "BenchRatios.h"
#include "TestSupport/PoolDirectory.h"
#include "Input2.h"
#include "UpdateTask.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoDataSetMonitor.h"
#include "core/kernel/VoCommandlineArgs.h"
#include "core/kernel/VoLogDummy.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoWorkerMap.h"
#include "core/system_events/VoSystemEventMonitor.h"
#include "locale/GameLocaleSystem.h"
#include "locale/LanguageDataManager.h"

namespace {

class Idle : public vorn::VoUpdateable {
public:
    void update(const double&) override {}
};

using Pools = tztest::PoolDirectory;

// The start-up table's priorities and masks for the entries beside the
// input and the system event monitor the task registers itself.
struct Row {
    int priority;
    int mask;
};
const Row kRows[] = {{1, -1}, {1, -1}, {1, -1}, {1, -1}, {1, -1}, {1, -1}, {1, -1}, {1, -1}, {1, 10}, {1, -1},
                     {1, -1}, {4, -1}, {26, -1}, {1, 2},  {3, 10},  {3, 10},  {1, 10},  {1, 10},  {20, 42}, {20, 42},
                     {18, 10}, {2, 10}, {31, 14}, {27, 10}, {0, 14}, {23, 2},  {19, 2},  {1, 10},  {30, 2},  {1, 2},
                     {1, 6},  {18, 2}, {1, 2},  {5, 2},   {17, 2},  {1, 2},   {28, -1}, {28, -1}, {8, 2},   {28, -1},
                     {29, 2}, {1, -1}, {1, 10}, {1, 2},   {1, 2},   {1, 2},   {1, 2},   {1, -1},  {1, -1},  {1, -1},
                     {1, -1}, {1, -1}, {1, -1}, {27, -1}, {1, 2},   {18, 14}, {18, 14}, {1, -1}, {1, 14},  {1, 10},
                     {16, 61}, {24, 10}};
constexpr int kRowCount = sizeof kRows / sizeof kRows[0];

struct Services {
    // Every pool of the task's memory map, so that it makes and registers
    // all the systems this build has.
    Services() {
        for (const char* name :
             {"UPDATE_TASK", "RACE_HISTORY", "UT_MESSAGE_QUEUE", "AUDIO_CODE", "PHYSICS_WORK", "ENTITY_SYSTEM",
              "DEBUG", "VEHICLE_SYSTEM", "VEHICLE_PLACEMENT", "UPDATE_TEMPORARY", "SAVE_GAME", "RACE_MANAGER",
              "PROGRESS_TRACK", "PFX", "OSD", "NETWORK", "SERVER", "SERVER_STATISTICS", "AI", "UNLOCKS", "REPLAY",
              "GAME_MODES", "GHOST_LAP_RECORDER", "GHOST_LAP_MANAGER", "CUTSCENE", "SMALL_SYSTEMS", "SKIDMARKS",
              "UPDATE_MARKS", "NEW_DATABASE", "NEW_CAREER", "ACHIEVEMENTS", "REWARDS", "RESETLINES",
              "PROFILE_SETTINGS", "FE", "FE_UPDATE_GLUE", "CAR_SEQUENCE_REPLAY", "TRIGGER"})
            update.addHeap(name, 512 * 1024);
        vorn::VoGlobalDataSetManager::initialise(objects, objects, nullptr);
        static const char kWorkers[] =
            "<workers><workerThread name=\"w0\"/>"
            "<workerSet name=\"generic_workers\"><worker thread=\"w0\"/></workerSet></workers>";
        workerMap = vorn::VoWorkerMap::createFromDocument(kWorkers, std::strlen(kWorkers), objects, objects, nullptr);
    }
    ~Services() {
        vorn::VoWorkerMap::destroy(workerMap);
        vorn::VoGlobalDataSetManager::shutdown();
    }

    vorn::VoMemorySystem objects{vorn::VoAllocInitialiser(0, "bench_objects", nullptr)};
    Pools update{objects};
    vorn::VoCommandlineArgs args;
    vorn::VoLogDummy log;
    game::LanguageDataManager languages{objects, 0};
    game::GameLocaleSystem locale;
    vorn::VoDataSetMonitor dataSetMonitor{objects};
    vorn::VoSignal signal1;
    vorn::VoSignal signal2;
    voRacing::Input2 input{objects, false};
    vorn::VoWorkerMap* workerMap = nullptr;
};

void BM_UpdateTaskFrame(benchmark::State& state) {
    Services services;
    TZK4::UpdateTask task(services.args, "Update Task", services.log, services.update, *services.workerMap,
                          services.languages, services.dataSetMonitor, services.signal1, services.signal2,
                          services.input, nullptr, nullptr, services.locale, nullptr);
    task.initialise();
    const double step = 1.0 / 60.0;
    // The first frame takes the task's own registrations in; idle stand-ins
    // fill the table's rows of the systems this build does not make yet.
    task.getUpdateManager().update(step);
    const int made = static_cast<int>(task.getUpdateManager().getActiveCount());
    Idle idle[kRowCount];
    for (int i = made; i < kRowCount + 2; ++i)
        task.getUpdateManager().registerUpdateable(idle[i - 2], kRows[i - 2].priority, "idle", kRows[i - 2].mask, 1);
    task.getUpdateManager().update(step);
    vorn::VoMessageQueue* queue = task.getMessageQueue();

    gAllocations = 0;
    gCounting = true;
    for (auto _ : state) {
        queue->push(TZK4::UpdateMessage::Fence());
        task.onUpdate();
        task.getUpdateManager().update(step);
    }
    gCounting = false;
    state.counters["allocations/frame"] =
        benchmark::Counter(static_cast<double>(gAllocations.load()), benchmark::Counter::kAvgIterations);
    state.counters["updateables"] = static_cast<double>(task.getUpdateManager().getActiveCount());
    task.cleanup();
}
BENCHMARK(BM_UpdateTaskFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlainVirtualLoop(benchmark::State& state) {
    Services services;
    Idle idle[kRowCount];
    std::vector<vorn::VoUpdateable*> all;
    all.push_back(&services.input);
    all.push_back(&vorn::VoSingleton<vorn::VoSystemEventMonitor>::it());
    for (Idle& each : idle) all.push_back(&each);
    const double step = 1.0 / 60.0;
    for (auto _ : state) {
        for (vorn::VoUpdateable* updateable : all) updateable->update(step);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainVirtualLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double frame = times["BM_UpdateTaskFrame/real_time"];
        const double plain = times["BM_PlainVirtualLoop/real_time"];
        if (frame > 0 && plain > 0) std::printf("  update task frame / plain virtual loop: %.2f\n", frame / plain);
    });
}

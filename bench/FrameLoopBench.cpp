// One frame of the game's loop with empty stages and idle tasks: the eleven
// single-threaded stages, the three fences, the update task started on its
// own thread while the render task runs on this one, the wait for both, and
// the dispatch of the application's queue. Against a bare two-thread
// condition-variable ping-pong doing the same two hand-offs (start the other
// thread, wait for it to finish).

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "BenchRatios.h"
// The scene graph the engine links leaves its allocation hooks to the
// program.
#define TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
#include "TestSupport/ZNDXAllocationHooks.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/parallel/VoMessageQueue.h"
#include "core/parallel/VoThread.h"
#include "update/VoUpdateManager.h"
#include "update/VoUpdateManagerTask.h"

namespace {

class EmptyStage : public vorn::VoUpdateable {
public:
    void update(const double&) override {}
};

class IdleTask : public vorn::VoUpdateManagerTask {
public:
    IdleTask() : vorn::VoUpdateManagerTask("bench idle task", nullptr) {
        setUpdateFlags1(1);
        setUpdateFlags2(1);
        setOnUpdateFlags1(-1);
        setOnUpdateFlags2(1);
    }
    void onUpdate() override {}
};

class Fence : public vorn::VoMessage {
public:
    const char* getId() const override { return "fence"; }
};

struct FenceReceiver {
    vorn::VoDispatchAction fence(vorn::VoMessage&) { return vorn::dispatchStop; }
};

void BM_GameFrame(benchmark::State& state) {
    constexpr std::size_t kHeap = 1 << 20;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[kHeap]);
    vorn::VoMemoryHeap heap(buffer.get(), kHeap, vorn::VoMemoryHeap::VoHeapInitialiser("bench", 32));
    vorn::VoMessageQueue application(heap, "bench_application_object", 16384);
    vorn::VoMessageQueue update(heap, "bench_update_task", 16384);
    vorn::VoMessageQueue render(heap, "bench_render_task", 16384);
    FenceReceiver receiver;
    for (vorn::VoMessageQueue* queue : {&application, &update, &render})
        queue->bind<Fence>(&receiver, &FenceReceiver::fence);

    vorn::VoUpdateManager stages;
    EmptyStage stage[11];
    const int priorities[11] = {7, 2, 9, 10, 12, 4, 8, 3, 3, 11, 1};
    for (int i = 0; i < 11; ++i) stages.registerUpdateable(stage[i], priorities[i], "stage", -1, 1);
    stages.setUpdateFlags1(1);

    IdleTask updateTask;
    IdleTask renderTask;
    vorn::VoThread thread("bench update task");
    thread.start(&vorn::VoTask::threadFunction, &updateTask);
    updateTask.getInitialisedSignal().wait(0xFFFFFFFFu);

    const double step = 1.0 / 60.0;
    for (auto _ : state) {
        stages.setUpdateFlags2(1);
        stages.update(step);
        update.push(Fence());
        render.push(Fence());
        application.push(Fence());
        renderTask.startUpdate(step, false);
        updateTask.startUpdate(step, false);
        renderTask.update();
        updateTask.waitUntilUpdateComplete();
        renderTask.waitUntilUpdateComplete();
        update.dispatch();
        render.dispatch();
        application.dispatch();
    }
    updateTask.getStopSignal().raise();
    thread.wait(0xFFFFFFFFu);
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Start the other thread, wait for it: the frame's two hand-offs and nothing else.
void BM_ConditionVariablePingPong(benchmark::State& state) {
    std::mutex lock;
    std::condition_variable changed;
    int turn = 0;  // 0: nothing to do, 1: the other thread's turn, 2: done
    bool stop = false;
    std::thread other([&] {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            changed.wait(hold, [&] { return turn == 1 || stop; });
            if (stop) return;
            turn = 2;
            changed.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock<std::mutex> hold(lock);
        turn = 1;
        changed.notify_all();
        changed.wait(hold, [&] { return turn == 2; });
        turn = 0;
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
    }
    changed.notify_all();
    other.join();
}
BENCHMARK(BM_ConditionVariablePingPong)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double frame = times["BM_GameFrame/real_time"];
        const double floor = times["BM_ConditionVariablePingPong/real_time"];
        if (frame > 0 && floor > 0) std::printf("  game frame / condition-variable ping-pong: %.2f\n", frame / floor);
    });
}

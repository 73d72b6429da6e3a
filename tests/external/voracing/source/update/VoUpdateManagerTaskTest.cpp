#include "update/VoUpdateManagerTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/parallel/VoThread.h"

using namespace vorn;

namespace {

class CountingTask : public VoUpdateManagerTask {
public:
    CountingTask() : VoUpdateManagerTask("update", nullptr) {}
    void onUpdate() override { ++onUpdates; }
    int onUpdates = 0;  // task thread only; read after the done signal
};

class Stepper : public VoUpdateable {
public:
    void update(const double& timeStep) override {
        ++updates;
        lastStep = timeStep;
    }
    int updates = 0;
    double lastStep = 0.0;
};

}  // namespace

TEST(VoUpdateManagerTask, FrameProtocolOnItsOwnThread) {
    CountingTask task;
    Stepper stepper;
    task.getUpdateManager().registerUpdateable(stepper, 0, "stepper", 2, -1);
    task.setOnUpdateFlags1(1);
    task.setOnUpdateFlags2(-1);

    VoThread thread("update task");
    ASSERT_EQ(thread.start(&VoTask::threadFunction, &task), VO_EOK);

    // Flags 1 | 2: onUpdate and the item run. Flags 2: only the item.
    // Flags 1: only onUpdate.
    const int frames[][2] = {{1 | 2, 1}, {2, 1}, {1, 1}, {1 | 2, 0}};
    const int expectUpdates[] = {1, 2, 2, 2};
    const int expectOnUpdates[] = {1, 1, 2, 2};
    for (int i = 0; i < 4; ++i) {
        task.setUpdateFlags1(frames[i][0]);
        task.setUpdateFlags2(frames[i][1]);
        task.startUpdate(0.02 * (i + 1), true);
        task.waitUntilUpdateComplete();
        EXPECT_EQ(stepper.updates, expectUpdates[i]) << i;
        EXPECT_EQ(task.onUpdates, expectOnUpdates[i]) << i;
    }
    EXPECT_DOUBLE_EQ(stepper.lastStep, 0.04);
    EXPECT_EQ(task.getUpdateFlags1(), 1 | 2);

    // The start signal leaves minTimeStepEnabled as asked.
    task.startUpdate(0.01, false);
    task.waitUntilUpdateComplete();
    EXPECT_FALSE(task.getUpdateManager().getMinTimeStepEnabled());

    task.getStopSignal().raise();
    task.waitUntilUpdateComplete();  // the stop is answered with done too
    ASSERT_EQ(thread.wait(VO_INFINITE), VO_EOK);
    EXPECT_FALSE(task.isRunning());
}

// Registration is safe from any thread while the task steps its manager.
TEST(VoUpdateManagerTask, RegistrationFromOtherThreadsDuringFrames) {
    CountingTask task;
    task.setUpdateFlags1(1);
    task.setUpdateFlags2(1);
    VoThread thread("update task");
    ASSERT_EQ(thread.start(&VoTask::threadFunction, &task), VO_EOK);

    constexpr int kThreads = 4, kPerThread = 60;
    std::vector<Stepper> steppers(kThreads * kPerThread);
    // Already active before the frames start; one thread removes them while
    // the task walks (the removals are deferred to the end of a walk).
    std::vector<Stepper> leaving(100);
    for (Stepper& s : leaving) task.getUpdateManager().registerUpdateable(s, 3, "leaving", -1, -1);
    task.startUpdate(0.01, true);
    task.waitUntilUpdateComplete();
    std::atomic<bool> go{false};
    std::vector<std::thread> registrars;
    registrars.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        for (Stepper& s : leaving) task.getUpdateManager().deregisterUpdateable(s);
    });
    for (int t = 0; t < kThreads; ++t) {
        registrars.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i) {
                VoUpdateable& u = steppers[t * kPerThread + i];
                task.getUpdateManager().registerUpdateable(u, i % 7, "s", -1, -1);
                if (i % 10 == 0) task.getUpdateManager().setForceDeactivated(u, false);
            }
        });
    }
    go.store(true);
    for (int frame = 0; frame < 50; ++frame) {
        task.startUpdate(0.01, true);
        task.waitUntilUpdateComplete();
    }
    for (std::thread& r : registrars) r.join();
    task.startUpdate(0.01, true);
    task.waitUntilUpdateComplete();
    EXPECT_EQ(task.getUpdateManager().getActiveCount(), steppers.size());
    for (const Stepper& s : steppers) EXPECT_GE(s.updates, 1);

    task.getStopSignal().raise();
    ASSERT_EQ(thread.wait(VO_INFINITE), VO_EOK);
}

// The update task on its own thread and the render task on the caller's,
// driven frame by frame as the application drives them.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <memory>

#include "API/GlimAPI.h"
#include "ApplicationMessages.h"
#include "BroadcastMessage_Pause.h"
#include "Fake/Common/CFakeCallbacks.h"
#include "TaskTestSupport.h"
#include "core/parallel/VoMessageBroadcaster.h"
#include "core/parallel/VoThread.h"
#include "core/system_events/VoSystemEventMonitor.h"
#include "update/VoUpdateable.h"

namespace {

using tasktest::TaskServices;

// Counts its steps and remembers the thread and step of the last one.
class Probe : public vorn::VoUpdateable {
public:
    void update(const double& timeStep) override {
        ++steps;
        lastStep = timeStep;
        thread = vorn::VoThread::getCurrentThreadID();
    }
    // Plain fields: the frame's start and done signals order every access.
    std::uint32_t steps = 0;
    double lastStep = 0.0;
    std::uint32_t thread = 0;
};

// Runs the update task's loop on "Update Task" until the test ends.
struct RunningUpdateTask {
    explicit RunningUpdateTask(TZK4::UpdateTask& task) : task(task) {
        EXPECT_EQ(vorn::VO_EOK, thread.start(&vorn::VoTask::threadFunction, &task));
        EXPECT_EQ(vorn::VO_EOK, task.getInitialisedSignal().wait(10000));
    }
    ~RunningUpdateTask() {
        task.getStopSignal().raise();
        EXPECT_EQ(vorn::VO_EOK, thread.wait(10000));
    }
    TZK4::UpdateTask& task;
    vorn::VoThread thread{"Update Task"};
};

struct UpdateTaskTest : ::testing::Test {
    TaskServices services;
};

TEST_F(UpdateTaskTest, FreshTaskIsInTheFrontEndAtFullSpeed) {
    auto task = services.makeUpdateTask(services.update);
    EXPECT_NE(nullptr, task->getGameResource());
    EXPECT_EQ(1, task->getUpdateFlags1());
    task->computeTimeScale();
    EXPECT_EQ(1.0, task->getTimeScale());
    EXPECT_EQ(0.25, task->overrideTimeStep(0.25));
    EXPECT_FALSE(task->isPaused());
    // Focus and race-registered bits only; the byte fields clear.
    EXPECT_EQ(0x480, task->getUpdateTaskFlags().m_flags & game::UpdateTaskFlags::kLowBits);
    EXPECT_EQ(0, task->getUpdateTaskFlags().m_racePeriodActive);
    EXPECT_TRUE(task->isPhysicsEnabled());
    EXPECT_FALSE(task->hasPhysicsSkippedThisFrame());
    EXPECT_FALSE(task->isPreparingToExit());
    task->prepareToExit();
    EXPECT_TRUE(task->isPreparingToExit());
}

TEST_F(UpdateTaskTest, FocusLossAsksForAPauseThatOutlivesTheReturn) {
    auto task = services.makeUpdateTask(services.update);
    EXPECT_TRUE(task->hasFocus());
    EXPECT_FALSE(task->isFocusLostPauseRequested());
    task->focusLost();
    EXPECT_FALSE(task->hasFocus());
    EXPECT_TRUE(task->isFocusLostPauseRequested());
    task->focusGained();
    EXPECT_TRUE(task->hasFocus());
    // The front end's pause monitor takes the request, not the regained focus.
    EXPECT_TRUE(task->isFocusLostPauseRequested());
    task->clearFocusLostPauseRequest();
    EXPECT_FALSE(task->isFocusLostPauseRequested());

    auto render = services.makeRenderTask(services.render);
    task->onRenderTaskInitialized(render.get());
    EXPECT_EQ(render->getEntityManagerUpdateable(), task->getRenderTaskEntities());
}

TEST_F(UpdateTaskTest, InitialisesOnItsThreadAndRunsOneUpdatePerStart) {
    auto task = services.makeUpdateTask(services.update);
    Probe probe;
    task->getUpdateManager().registerUpdateable(probe, 1, "probe", -1, 1);
    RunningUpdateTask running(*task);
    ASSERT_NE(nullptr, vorn::VoMessageQueueHandle("update_task").it());

    vorn::VoMessageQueueHandle queue("update_task");
    const std::uint32_t kFrames = 10000;
    for (std::uint32_t frame = 1; frame <= kFrames; ++frame) {
        // The pause state the task's handler wrote last frame is read here,
        // between frames, as the application reads it.
        task->computeTimeScale();
        ASSERT_EQ(frame % 2 == 0 ? 0.0 : 1.0, task->getTimeScale());
        ASSERT_EQ(vorn::VO_EOK, queue.it()->push(voRacing::BroadcastMessage_Pause(frame % 2 == 1 ? 1 : 2)));
        task->setUpdateFlags2(1);
        task->startUpdate(frame * 0.001);
        task->waitUntilUpdateComplete();
        // Exactly one update per start, finished before done was raised.
        ASSERT_EQ(frame, probe.steps);
        ASSERT_EQ(frame * 0.001, probe.lastStep);
    }
    EXPECT_NE(vorn::VoThread::getCurrentThreadID(), probe.thread);
}

TEST_F(UpdateTaskTest, FenceEndsTheDispatchSoLaterMessagesWaitAFrame) {
    auto task = services.makeUpdateTask(services.update);
    RunningUpdateTask running(*task);
    auto queue = std::make_unique<vorn::VoMessageQueueHandle>("update_task");
    ASSERT_NE(nullptr, queue->it());
    auto frame = [&] {
        task->startUpdate(0.016);
        task->waitUntilUpdateComplete();
    };

    // Frame 1: the fence comes first, the registration behind it.
    ASSERT_EQ(vorn::VO_EOK, queue->it()->push(TZK4::UpdateMessage::Fence()));
    ASSERT_EQ(vorn::VO_EOK, queue->it()->push(TZK4::UpdateMessage::RegisterRaceUpdateables()));
    frame();
    EXPECT_FALSE(task->areRaceUpdateablesRegistered());
    // Frame 2: handled ahead of this frame's fence.
    ASSERT_EQ(vorn::VO_EOK, queue->it()->push(TZK4::UpdateMessage::Fence()));
    ASSERT_EQ(vorn::VO_EOK, queue->it()->push(TZK4::UpdateMessage::DeregisterRaceUpdateables()));
    frame();
    EXPECT_TRUE(task->areRaceUpdateablesRegistered());
    frame();
    EXPECT_FALSE(task->areRaceUpdateablesRegistered());
    queue.reset();
}

TEST_F(UpdateTaskTest, PauseStopsTheClockAndARestartCarriesAtLeastTheSmallestStep) {
    auto task = services.makeUpdateTask(services.update);
    Probe probe;
    task->getUpdateManager().registerUpdateable(probe, 1, "probe", -1, 1);
    RunningUpdateTask running(*task);
    // As the application: scale, then the scaled step.
    auto frame = [&](double realStep) {
        task->computeTimeScale();
        task->startUpdate(realStep * task->getTimeScale());
        task->waitUntilUpdateComplete();
    };
    const auto restart = static_cast<double>(1e-5f);

    frame(0.02);
    EXPECT_EQ(0.02, probe.lastStep);
    EXPECT_TRUE(task->getUpdateManager().getMinTimeStepEnabled());
    task->setPaused(true);
    frame(0.02);
    EXPECT_EQ(0.0, task->getTimeScale());
    EXPECT_EQ(0.0, probe.lastStep);
    task->setPaused(false);
    frame(0.0);
    EXPECT_EQ(1.0, task->getTimeScale());
    EXPECT_EQ(restart, probe.lastStep);
    // Only the first step after the standstill is raised.
    frame(0.0);
    EXPECT_EQ(0.0, probe.lastStep);

    // Slow motion from the render side lasts until the next scale.
    task->setTimeScale(0.5);
    task->startUpdate(0.02 * task->getTimeScale());
    task->waitUntilUpdateComplete();
    EXPECT_EQ(0.01, probe.lastStep);
    EXPECT_FALSE(task->getUpdateManager().getMinTimeStepEnabled());
    frame(0.02);
    EXPECT_EQ(1.0, task->getTimeScale());
    EXPECT_EQ(0.02, probe.lastStep);

    // Restarted by the render side straight from a standstill.
    task->setTimeScale(0.0);
    task->setTimeScale(2.0);
    task->startUpdate(0.0);
    task->waitUntilUpdateComplete();
    EXPECT_EQ(restart, probe.lastStep);

    // A restart stopped again before its step keeps the clock still.
    task->setPaused(true);
    frame(0.02);
    task->setPaused(false);
    task->computeTimeScale();
    task->setTimeScale(0.0);
    task->startUpdate(0.02 * task->getTimeScale());
    task->waitUntilUpdateComplete();
    EXPECT_EQ(0.0, probe.lastStep);
}

TEST_F(UpdateTaskTest, WithoutItsPoolsTheTaskRunsWithNoQueue) {
    tasktest::PoolDirectory empty(services.objects);
    auto task = services.makeUpdateTask(empty);
    Probe probe;
    task->getUpdateManager().registerUpdateable(probe, 1, "probe", -1, 1);
    RunningUpdateTask running(*task);
    EXPECT_EQ(nullptr, task->getMessageQueue());
    EXPECT_EQ(nullptr, task->getGameResource());
    EXPECT_EQ(nullptr, vorn::VoMessageQueueHandle("update_task").it());
    task->startUpdate(0.016);
    task->waitUntilUpdateComplete();
    EXPECT_EQ(1u, probe.steps);
}

// The interests go with the task even when its pools were too few to keep
// the broadcaster's name.
TEST_F(UpdateTaskTest, WithoutItsPoolsCleanupStillWithdrawsTheBroadcastInterests) {
    vorn::VoMessageBroadcaster broadcaster("game broadcaster", 16, 4096, services.objects);
    tasktest::PoolDirectory empty(services.objects);
    auto task = services.makeUpdateTask(empty);
    {
        RunningUpdateTask running(*task);
        EXPECT_EQ(4u, broadcaster.getInterestCount());
    }
    EXPECT_EQ(0u, broadcaster.getInterestCount());
}

// In a child: the monitor is process-wide and the callback queue global.
void ShutdownCallbackThroughTaskFrame() {
    glim_init();
    if (glim_set_linkage(1) != 1) std::_Exit(3);
    TaskServices services;
    auto task = services.makeUpdateTask(services.update);
    vorn::VoSystemEventMonitor& monitor = vorn::VoSingleton<vorn::VoSystemEventMonitor>::it();
    if (monitor.initialise(services.objects, nullptr, 0) != vorn::VO_EOK) std::_Exit(4);
    monitor.m_realTimeStep = 0.016f;
    RunningUpdateTask running(*task);
    auto exitRequested = [&] {
        auto* exit = static_cast<vorn::VoExitEvent*>(monitor.findEvent(vorn::VO_SYSTEM_EVENT_EXIT));
        return exit && exit->isExitRequested();
    };
    auto frame = [&] {
        task->startUpdate(0.016);
        task->waitUntilUpdateComplete();
    };
    frame();
    if (exitRequested()) std::_Exit(5);
    CFakeCallbacks::Get()->QueueCallback(SteamShutdown_t{});
    // Only the task's own frame steps the monitor here.
    frame();
    if (!exitRequested()) std::_Exit(6);
    std::fprintf(stderr, "exit event seen\n");
    std::_Exit(0);
}

TEST_F(UpdateTaskTest, ItsFrameStepsTheSystemEventMonitorSoTheShutdownCallbackIsSeen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ShutdownCallbackThroughTaskFrame(), ::testing::ExitedWithCode(0), "exit event seen");
}

struct RenderTaskTest : ::testing::Test {
    TaskServices services;
    void frame(TZK4::RenderTask& task) {
        task.setUpdateFlags2(1);
        task.startUpdate(0.016, false);
        task.update();
        task.waitUntilUpdateComplete();
    }
};

TEST_F(RenderTaskTest, ModeChangeHandledInOneFrameReachesTheStagesInTheNext) {
    auto task = services.makeRenderTask(services.render);
    EXPECT_EQ(task.get(), TZK4::gpRenderTask);
    ASSERT_TRUE(task->initialise());
    task->onInitialised();
    Probe raceOnly;
    task->getUpdateManager().registerUpdateable(raceOnly, 5, "race only", 2, 1);
    {
        // A handle holds the queue: it goes before the queue is taken down.
        vorn::VoMessageQueueHandle queue("render_task");
        ASSERT_NE(nullptr, queue.it());

        // Behind the fence: waits for the next frame.
        queue.it()->push(TZK4::RenderMessage::Fence());
        queue.it()->push(TZK4::RenderMessage::RegisterRaceUpdateables());
        frame(*task);
        EXPECT_EQ(1, task->getTaskMode());
        queue.it()->push(TZK4::RenderMessage::Fence());
        frame(*task);
        EXPECT_EQ(2, task->getTaskMode());
        // The stages of that frame still ran in the front-end mode.
        EXPECT_EQ(0u, raceOnly.steps);
        queue.it()->push(TZK4::RenderMessage::Fence());
        frame(*task);
        EXPECT_EQ(1u, raceOnly.steps);
        EXPECT_EQ(vorn::VoThread::getCurrentThreadID(), raceOnly.thread);
    }

    task->cleanup();
    EXPECT_EQ(nullptr, vorn::VoMessageQueueHandle("render_task").it());
}

// The application's frame: fences to both queues, the render task on this
// thread beside the update task on its own, then both waits.
TEST(TaskFrames, BothTasksSideBySideForTenThousandFrames) {
    TaskServices services;
    auto update = services.makeUpdateTask(services.update);
    auto render = services.makeRenderTask(services.render);
    Probe updateProbe;
    Probe renderProbe;
    update->getUpdateManager().registerUpdateable(updateProbe, 1, "probe", -1, 1);
    render->getUpdateManager().registerUpdateable(renderProbe, 1, "probe", -1, 1);
    RunningUpdateTask running(*update);
    ASSERT_TRUE(render->initialise());
    auto updateQueue = std::make_unique<vorn::VoMessageQueueHandle>("update_task");
    auto renderQueue = std::make_unique<vorn::VoMessageQueueHandle>("render_task");
    ASSERT_TRUE(updateQueue->it() && renderQueue->it());

    const std::uint32_t kFrames = 10000;
    for (std::uint32_t frame = 1; frame <= kFrames; ++frame) {
        ASSERT_EQ(vorn::VO_EOK, updateQueue->it()->push(TZK4::UpdateMessage::Fence()));
        ASSERT_EQ(vorn::VO_EOK, renderQueue->it()->push(TZK4::RenderMessage::Fence()));
        render->setUpdateFlags2(1);
        update->setUpdateFlags2(1);
        render->startUpdate(0.016, false);
        update->startUpdate(0.016);
        render->update();
        update->waitUntilUpdateComplete();
        render->waitUntilUpdateComplete();
        ASSERT_EQ(frame, updateProbe.steps);
        ASSERT_EQ(frame, renderProbe.steps);
    }
    // Every fence was taken: nothing piles up in either queue.
    EXPECT_TRUE(updateQueue->it()->isEmpty());
    EXPECT_TRUE(renderQueue->it()->isEmpty());
    // Handles hold their queues: they go before the queues are taken down.
    updateQueue.reset();
    renderQueue.reset();
    render->cleanup();
}

}  // namespace

#include <gtest/gtest.h>

#include <memory>

#include "ReplayMessages.h"
#include "ReplaySystem.h"
#include "camera_system/ReplayCameraSystem.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/parallel/VoMessageBroadcaster.h"

namespace {

struct LocalPool {
    explicit LocalPool(std::size_t size = 256 * 1024)
        : buffer(new unsigned char[size]),
          heap(buffer.get(), size, vorn::VoMemoryHeap::VoHeapInitialiser("replay test", 32)) {}
    std::unique_ptr<unsigned char[]> buffer;
    vorn::VoMemoryHeap heap;
};

int drain(vorn::VoMessageQueue& queue) {
    int count = 0;
    for (; queue.peek(); queue.pop()) ++count;
    return count;
}

TEST(ReplaySystem, OnlyAChangeOfStateIsBroadcast) {
    LocalPool pool;
    vorn::VoMessageBroadcaster broadcaster("replay broadcaster", 16, 4096, pool.heap);
    vorn::VoMessageQueue queue(pool.heap, "replay listener", 4096);
    ASSERT_EQ(vorn::VO_EOK, broadcaster.registerInterest("replay listener", "ReplayStateChange"));
    voRacing::ReplayCameraSystem cameras;
    voRacing::ReplaySystem replay(pool.heap, 1048576u, "replay", nullptr, cameras, "replay broadcaster",
                                  1992294400ull, true, 3407872ull, pool.heap, pool.heap);
    EXPECT_EQ(7, replay.getState());

    struct Step {
        int state;
        int broadcasts;
    };
    const Step steps[] = {{7, 0}, {3, 1}, {3, 0}, {0, 1}};
    for (const Step& step : steps) {
        replay.setState(step.state);
        ASSERT_EQ(vorn::VO_EOK, broadcaster.dispatch());
        EXPECT_EQ(step.broadcasts, drain(queue)) << step.state;
        EXPECT_EQ(step.state, replay.getState());
    }
}

TEST(ReplaySystem, WithoutABroadcasterAChangeIsStillMade) {
    LocalPool pool;
    voRacing::ReplayCameraSystem cameras;
    voRacing::ReplaySystem replay(pool.heap, 1, "replay", nullptr, cameras, "no such broadcaster", 1, false, 1,
                                  pool.heap, pool.heap);
    replay.setState(4);
    EXPECT_EQ(4, replay.getState());
}

// Live play keeps the frame's pace; a replay shown follows its shuttle.
TEST(ReplaySystem, TheStepFollowsTheShuttleOnlyWhileAReplayIsShown) {
    LocalPool pool;
    voRacing::ReplayCameraSystem cameras;
    voRacing::ReplaySystem replay(pool.heap, 1, "replay", nullptr, cameras, nullptr, 1, false, 1, pool.heap,
                                  pool.heap);
    replay.setShuttleSpeed(-2.0f);
    replay.setState(voRacing::ReplaySystem::kStateLive);
    EXPECT_EQ(0.25, replay.getTimeStep(0.25));
    replay.setState(13);
    EXPECT_EQ(-0.5, replay.getTimeStep(0.25));

    // A reset closes the mini recorder and puts the system back as new.
    replay.setMiniRecorderOperation(voRacing::ReplaySystem::kMiniPlay);
    replay.getMiniRecorder().setEndTime(3.0);
    replay.setCurrentTime(2.0);
    replay.setActive(true);
    replay.reset();
    EXPECT_EQ(7, replay.getState());
    EXPECT_EQ(voRacing::ReplaySystem::kMiniNone, replay.getMiniRecorderOperation());
    EXPECT_EQ(0.0, replay.getMiniRecorder().getEndTime());
    EXPECT_EQ(0.0, replay.getCurrentTime());
    EXPECT_FALSE(replay.isActive());
    EXPECT_EQ(0.25, replay.getTimeStep(0.25));
}

}  // namespace

// The update task with its replay system: the frame's step, the replay
// career's short recording, and the replay system's end with the task.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "camera_system/CameraController.h"
#include "camera_system/ReplayCameraSystem.h"
#include "camera_system/ViewManager.h"
#include "BroadcastMessage_Pause.h"
#include "FrontixResource.h"
#include "ReplaySystem.h"
#include "TaskTestSupport.h"
#include "UpdateTaskGameResource.h"
#include "UpdateTaskMessages.h"
#include "UpdateTaskTestLog.h"
#include "career/CareerManager.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/kernel/VoGameResource.h"
#include "core/parallel/VoMessageBroadcaster.h"
#include "core/parallel/VoSignal.h"
#include "core/parallel/VoWorkerMap.h"

namespace {

using tasktest::PoolDirectory;
using tasktest::TaskServices;

const char* const kPools[] = {
    "UPDATE_TASK",    "RACE_HISTORY",  "UT_MESSAGE_QUEUE",    "AUDIO_CODE",   "PHYSICS_WORK",      "ENTITY_SYSTEM",
    "DEBUG",          "VEHICLE_SYSTEM", "VEHICLE_PLACEMENT",  "UPDATE_TEMPORARY", "SAVE_GAME",     "RACE_MANAGER",
    "PROGRESS_TRACK", "PFX",           "OSD",                 "NETWORK",      "SERVER",            "SERVER_STATISTICS",
    "AI",             "UNLOCKS",       "REPLAY",              "INSTANT_REPLAY", "FULL_REPLAY",     "GAME_MODES",
    "GHOST_LAP_RECORDER", "GHOST_LAP_MANAGER", "CUTSCENE",    "SMALL_SYSTEMS", "SKIDMARKS",        "UPDATE_MARKS",
    "NEW_DATABASE",   "NEW_CAREER",    "ACHIEVEMENTS",        "REWARDS",      "RESETLINES",        "PROFILE_SETTINGS",
    "FE",             "FE_UPDATE_GLUE", "CAR_SEQUENCE_REPLAY", "TRIGGER"};

vorn::VoWorkerMap* makeWorkers(vorn::VoIAllocPool& pool) {
    static const char kMap[] =
        "<workers><workerThread name=\"w0\"/>"
        "<workerSet name=\"generic_workers\"><worker thread=\"w0\"/></workerSet>"
        "<workerSet name=\"audio\"><worker thread=\"w0\"/></workerSet></workers>";
    return vorn::VoWorkerMap::createFromDocument(kMap, std::strlen(kMap), pool, pool, nullptr);
}

// The task after its persistent data, so with its replay system.
struct UpdateTaskReplayTest : ::testing::Test {
    UpdateTaskReplayTest() {
        for (const char* name : kPools) maps.addHeap(name, 512 * 1024);
        vorn::VoGlobalDataSetManager::initialise(services.objects, services.objects, nullptr);
        workers = makeWorkers(services.objects);
        task = std::make_unique<TZK4::UpdateTask>(services.args, "Update Task", log, maps, *workers,
                                                  services.languages, services.dataSetMonitor,
                                                  services.frontEndSignal1, services.frontEndSignal2, services.input,
                                                  nullptr, nullptr, services.locale, nullptr);
    }
    ~UpdateTaskReplayTest() override {
        task.reset();
        vorn::VoWorkerMap::destroy(workers);
        vorn::VoGlobalDataSetManager::shutdown();
    }
    void SetUp() override {
        replayBefore = maps.getPoolByName("REPLAY")->getSizeUsed();
        ASSERT_TRUE(task->initialise());
        vorn::VoSignal done(false, false);
        vorn::VoMessageQueueHandle queue("update_task");
        ASSERT_NE(nullptr, queue.it());
        ASSERT_EQ(vorn::VO_EOK, queue.it()->push(TZK4::UpdateMessage::PreparePersistentData(&done)));
        task->onUpdate();
        ASSERT_EQ(vorn::VO_EOK, done.poll());
        replay = task->getReplaySystem();
        ASSERT_NE(nullptr, replay);
        careers = task->getGameResource()->get<game::career::CareerManager>();
        ASSERT_NE(nullptr, careers);
    }
    void TearDown() override {
        if (!cleanedUp) task->cleanup();
    }

    TaskServices services;
    PoolDirectory maps{services.objects};
    vorn::VoMessageBroadcaster broadcaster{"game broadcaster", 16, 4096, services.objects};
    tasktest::RecordingLog log{"UPDATE"};
    vorn::VoWorkerMap* workers = nullptr;
    std::unique_ptr<TZK4::UpdateTask> task;
    voRacing::ReplaySystem* replay = nullptr;
    game::career::CareerManager* careers = nullptr;
    std::size_t replayBefore = 0;
    bool cleanedUp = false;
};

TEST_F(UpdateTaskReplayTest, TheReplaySystemGivesTheFrameItsStepAndKeepsTheRealOne) {
    EXPECT_EQ(replay, task->getGameResource()->get<voRacing::ReplaySystem>());
    EXPECT_EQ(7, replay->getState());

    // Live play: the frame's own step.
    replay->setState(voRacing::ReplaySystem::kStateLive);
    EXPECT_EQ(0.016, task->overrideTimeStep(0.016));
    EXPECT_EQ(0.016, replay->getRealTimeStep());

    // A replay shown backwards at half speed.
    replay->setState(3);
    replay->setShuttleSpeed(-0.5f);
    EXPECT_EQ(-0.01, task->overrideTimeStep(0.02));
    EXPECT_EQ(0.02, replay->getRealTimeStep());
}

// In the replay career the short recording plays as a replay until the
// frame's step reaches its end; from there on the race runs.
TEST_F(UpdateTaskReplayTest, TheReplayCareersRecordingIsAReplayUntilTheStepReachesItsEnd) {
    voRacing::ReplayCameraSystem& cameras = replay->getReplayCameraSystem();
    voRacing::ViewManager replayViews(services.objects);
    cameras.setReplayViewManager(&replayViews);
    voRacing::CameraController* controller = task->getCameraController(0);
    ASSERT_NE(nullptr, controller);

    careers->setCurrentCareerType(TZK4::UpdateTask::kReplayCareer);
    replay->setMiniRecorderOperation(voRacing::ReplaySystem::kMiniPlay);
    replay->getMiniRecorder().setEndTime(1.0);
    replay->setCurrentTime(0.75);
    struct Case {
        double step;
        int flags;
        bool replayShown;
    };
    const Case cases[] = {{0.125, 8, true}, {0.25, 2, false}, {0.5, 2, false}, {0.0, 8, true}};
    for (const Case& c : cases) {
        task->startUpdate(c.step);
        EXPECT_EQ(c.flags, task->getUpdateFlags1()) << c.step;
        EXPECT_EQ(c.replayShown, cameras.isReplayEnabled()) << c.step;
        // No camera chosen: the replay's own views stay on screen.
        EXPECT_EQ(&replayViews, controller->getViewManager()) << c.step;
    }

    // With a camera chosen among the target's views, the end shows the
    // target through that camera.
    voRacing::ViewManager targetViews(services.objects);
    cameras.setTargetViewManager(&targetViews);
    cameras.setChosenCamera(0);
    task->startUpdate(0.125);
    EXPECT_EQ(&replayViews, controller->getViewManager());
    task->startUpdate(0.25);
    EXPECT_EQ(&targetViews, controller->getViewManager());

    // Another career, or a recorder that does not play, leaves the frame alone.
    task->forceSetUpdateFlagToRace();
    replay->setMiniRecorderOperation(voRacing::ReplaySystem::kMiniNone);
    task->startUpdate(0.125);
    EXPECT_EQ(2, task->getUpdateFlags1());
    replay->setMiniRecorderOperation(voRacing::ReplaySystem::kMiniPlay);
    careers->setCurrentCareerType(0);
    task->startUpdate(0.125);
    EXPECT_EQ(2, task->getUpdateFlags1());
    controller->setViewManager(nullptr);
}

// Recording follows the pause: off while paused, on again on resume, and
// left alone by a message that changes nothing.
TEST_F(UpdateTaskReplayTest, APauseStopsReplayRecordingAndAResumeStartsIt) {
    auto pause = [&](std::int32_t code) {
        ASSERT_EQ(vorn::VO_EOK, broadcaster.broadcast(voRacing::BroadcastMessage_Pause(code)));
        broadcaster.dispatch();
        task->onUpdate();
    };
    task->forceSetUpdateFlagToRace();
    replay->setActive(true);
    pause(voRacing::BroadcastMessage_Pause::kPause);
    EXPECT_FALSE(replay->isActive());
    pause(voRacing::BroadcastMessage_Pause::kResume);
    EXPECT_TRUE(replay->isActive());
    replay->setActive(false);
    pause(voRacing::BroadcastMessage_Pause::kResume);
    EXPECT_FALSE(replay->isActive());
}

TEST_F(UpdateTaskReplayTest, CleanUpTakesTheReplaySystemApartAndWithdrawsIt) {
    vorn::VoGameResource* resource = task->getGameResource();
    task->cleanup();
    cleanedUp = true;
    EXPECT_EQ(nullptr, task->getReplaySystem());
    EXPECT_EQ(nullptr, resource->get<voRacing::ReplaySystem>());
    EXPECT_EQ(nullptr, resource->get<voRacing::ReplayCameraSystem>());
    EXPECT_EQ(replayBefore, maps.getPoolByName("REPLAY")->getSizeUsed());
    // Without a replay system the step is the frame's.
    EXPECT_EQ(0.016, task->overrideTimeStep(0.016));
}

TEST_F(UpdateTaskReplayTest, TheFirstFrameSettlesTheFrontEndsParticlesOnce) {
    // The persistent-data frame was the first.
    EXPECT_TRUE(task->areFrontEndParticlesBound());
    task->onUpdate();
    EXPECT_TRUE(task->areFrontEndParticlesBound());
}

TEST(FrontixResource, APublishedParticleManagerIsFoundUntilWithdrawn) {
    FRONTIX::Resource resource;
    EXPECT_EQ(nullptr, resource.get<vorn::VoPFX_Manager>());
    auto* particles = reinterpret_cast<vorn::VoPFX_Manager*>(&resource);
    resource.set<vorn::VoPFX_Manager>(particles);
    EXPECT_EQ(particles, resource.get<vorn::VoPFX_Manager>());
    resource.set<vorn::VoPFX_Manager>(nullptr);
    EXPECT_EQ(nullptr, resource.get<vorn::VoPFX_Manager>());
}

}  // namespace

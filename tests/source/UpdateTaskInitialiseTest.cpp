// The update task's first phase: what it makes from which pool, what it
// publishes, and what a memory map without a pool leaves behind.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "BatteryManager.h"
#include "BenchmarkMode.h"
#include "CatchUp.h"
#include "component/game_component_object_manager.h"
#include "component/game_component_scene_manager.h"
#include "game_race_type_config.h"
#include "game_result_manager.h"
#include "game_virtual_time_glue.h"
#include "DriverAssistsManager.h"
#include "fe/osd/game_osd.h"
#include "tzk4_profile_settings.h"
#include "photo_mode/VoPhotoMode.h"
#include "game_dof_arbiter.h"
#include "game_entity_collision_trigger_manager.h"
#include "game_ghost_lap_recorder.h"
#include "voracing_ornament_anim_update.h"
#include "database/GameDatabaseProcessor.h"
#include "PhysicsUpdateManager.h"
#include "TaskTestSupport.h"
#include "UpdateTaskTestLog.h"
#include "UpdateTaskGameResource.h"
#include "core/parallel/VoMessageBroadcaster.h"
#include "graphics/VoPolyList2d.h"
#include "news/ManualNewsSupplier.h"
#include "news/VoNewsCoordinator.h"
#include "storage/ServerSettings.h"

namespace {

using tasktest::PoolDirectory;
using tasktest::TaskServices;

struct UpdateTaskInitialiseTest : ::testing::Test {
    TaskServices services;
    tasktest::RecordingLog log{"UPDATE"};

    std::unique_ptr<TZK4::UpdateTask> makeTask(PoolDirectory& directory) {
        return std::make_unique<TZK4::UpdateTask>(services.args, "Update Task", log, directory, *services.workerMap,
                                                  services.languages, services.dataSetMonitor,
                                                  services.frontEndSignal1, services.frontEndSignal2, services.input,
                                                  nullptr, nullptr, services.locale, nullptr);
    }
    void frames(TZK4::UpdateTask& task, int count) {
        for (int i = 0; i < count; ++i) {
            task.onUpdate();
            task.getUpdateManager().update(0.016);
        }
    }
};

TEST_F(UpdateTaskInitialiseTest, EveryPoolThereMakesAndPublishesTheSystemsAndCleanupGivesTheirMemoryBack) {
    PoolDirectory maps(services.objects);
    for (const char* name :
         {"UPDATE_TASK", "UT_MESSAGE_QUEUE", "DEBUG", "GAME_MODES", "NEW_DATABASE", "GHOST_LAP_RECORDER", "SMALL_SYSTEMS",
          "PROFILE_SETTINGS", "UPDATE_TEMPORARY", "OSD"})
        maps.addHeap(name, 64 * 1024);
    vorn::VoMessageBroadcaster broadcaster("game broadcaster", 16, 4096, services.objects);
    auto task = makeTask(maps);
    const std::size_t debugBefore = maps.getPoolByName("DEBUG")->getSizeUsed();
    const std::size_t modesBefore = maps.getPoolByName("GAME_MODES")->getSizeUsed();
    const std::size_t databaseBefore = maps.getPoolByName("NEW_DATABASE")->getSizeUsed();
    const std::size_t smallBefore = maps.getPoolByName("SMALL_SYSTEMS")->getSizeUsed();
    const std::size_t ghostBefore = maps.getPoolByName("GHOST_LAP_RECORDER")->getSizeUsed();

    ASSERT_TRUE(task->initialise());
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    EXPECT_EQ(4u, broadcaster.getInterestCount());
    vorn::VoGameResource& resource = *task->getGameResource();
    EXPECT_NE(nullptr, resource.get<vorn::VoPolyList2d>());
    EXPECT_NE(nullptr, resource.get<vorn::VoNewsCoordinator>());
    EXPECT_NE(nullptr, resource.get<game::ManualNewsSupplier>());
    EXPECT_NE(nullptr, resource.get<game::ServerSettings>());
    EXPECT_EQ(resource.get<voRacing::BatteryManager>(), voRacing::BenchmarkMode::g_singleton.getBatteryManager());
    EXPECT_NE(nullptr, resource.get<voRacing::BatteryManager>());
    EXPECT_EQ(task.get(), resource.get<TZK4::UpdateTask>());
    EXPECT_EQ(&task->getUpdateTaskFlags(), resource.get<game::UpdateTaskFlags>());
    EXPECT_EQ(&task->getRandom(), resource.get<vorn::VoRandom>());
    // The two timers sit side by side under their tags.
    vorn::VoTimer* session = resource.get<vorn::VoTimer, game::game_resource_bindings::SessionTimer>();
    vorn::VoTimer* dlc = resource.get<vorn::VoTimer, game::game_resource_bindings::DLCTimer>();
    EXPECT_TRUE(session && dlc && session != dlc);
    EXPECT_EQ(&services.input, resource.get<voRacing::Input2>());
    EXPECT_EQ(nullptr, resource.get<voRacing::VehicleSystem>());
    EXPECT_NE(nullptr, task->getSystemEventManager());
    EXPECT_NE(nullptr, resource.get<voRacing::OrnamentAnimUpdate>());
    EXPECT_NE(nullptr, resource.get<game::GhostLapRecorder>());
    EXPECT_NE(nullptr, resource.get<game::EntityCollisionTriggerManager>());
    EXPECT_NE(nullptr, resource.get<game::DepthOfFieldArbiter>());
    EXPECT_NE(nullptr, resource.get<TZK4::ProfileSettings>());
    EXPECT_NE(nullptr, resource.get<vorn::VoPhotoMode>());
    EXPECT_NE(nullptr, resource.get<game::CatchUp>());
    EXPECT_NE(nullptr, resource.get<game::Osd>());
    EXPECT_NE(nullptr, resource.get<voRacing::driverAssists::Manager>());
    EXPECT_NE(nullptr, resource.get<game::ResultManager>());
    EXPECT_NE(nullptr, resource.get<game::VirtualTimeGlue>());
    EXPECT_NE(nullptr, resource.get<game::RaceTypeConfig>());
    EXPECT_NE(nullptr, resource.get<game::component::ObjectManager>());
    EXPECT_NE(nullptr, resource.get<game::component::SceneManager>());
    EXPECT_NE(nullptr, game::database::Database::s_instance);
    EXPECT_NE(nullptr, game::database::QueryExposure::s_instance);
    frames(*task, 3);

    task->cleanup();
    EXPECT_EQ(nullptr, vorn::VoMessageQueueHandle("update_task").it());
    EXPECT_EQ(0u, broadcaster.getInterestCount());
    EXPECT_EQ(nullptr, voRacing::BenchmarkMode::g_singleton.getBatteryManager());
    EXPECT_EQ(nullptr, resource.get<vorn::VoPolyList2d>());
    EXPECT_EQ(debugBefore, maps.getPoolByName("DEBUG")->getSizeUsed());
    EXPECT_EQ(modesBefore, maps.getPoolByName("GAME_MODES")->getSizeUsed());
    EXPECT_EQ(databaseBefore, maps.getPoolByName("NEW_DATABASE")->getSizeUsed());
    EXPECT_EQ(smallBefore, maps.getPoolByName("SMALL_SYSTEMS")->getSizeUsed());
    EXPECT_EQ(ghostBefore, maps.getPoolByName("GHOST_LAP_RECORDER")->getSizeUsed());
    EXPECT_EQ(nullptr, resource.get<TZK4::ProfileSettings>());
    EXPECT_EQ(nullptr, resource.get<game::Osd>());
    EXPECT_EQ(nullptr, game::database::Database::s_instance);
    EXPECT_EQ(nullptr, game::database::QueryExposure::s_instance);
    EXPECT_EQ(nullptr, task->getSystemEventManager());
}

// Without any pool: each system that is not made says so once, in the
// order the task makes them, and the task still runs its frames.
TEST_F(UpdateTaskInitialiseTest, AMemoryMapWithoutPoolsLeavesEachSystemNullWithOneLineInOrder) {
    PoolDirectory empty(services.objects);
    auto task = makeTask(empty);
    ASSERT_TRUE(task->initialise());
    const std::vector<std::string> expected = {
        "broadcaster name not made: no pool \"UPDATE_TASK\"\n",
        "debug poly list not made: no pool \"DEBUG\"\n",
        "game database not made: no game resource\n",
        "database query exposure not made: no pool \"DEBUG\"\n",
        "physics update manager not made: no pool \"UPDATE_TASK\"\n",
        "physics net forces not made: no pool \"UPDATE_TASK\"\n",
        "update-side vehicle damage not made: no pool \"UPDATE_TASK\"\n",
        "physics stage 1 not made: no pool \"UPDATE_TASK\"\n",
        "physics stage 2 not made: no pool \"UPDATE_TASK\"\n",
        "physics stage 3 not made: no pool \"UPDATE_TASK\"\n",
        "physics stage 4 not made: no pool \"UPDATE_TASK\"\n",
        "physics stage 5 not made: no pool \"UPDATE_TASK\"\n",
        "physics stage 6 not made: no pool \"UPDATE_TASK\"\n",
        "physics stage 7 not made: no pool \"UPDATE_TASK\"\n",
        "pre-physics vegetation deformation not made: no pool \"UPDATE_TASK\"\n",
        "post-physics vegetation deformation not made: no pool \"UPDATE_TASK\"\n",
        "non-collideable cloth not made: no pool \"UPDATE_TASK\"\n",
        "system event manager not made: no pool \"UPDATE_TASK\"\n",
        "catch-up not made: no pools \"SMALL_SYSTEMS\" and \"UPDATE_TEMPORARY\" or no broadcaster name\n",
        "osd not made: no pool \"OSD\" or no game resource\n",
        "message queue not made: no pool \"UT_MESSAGE_QUEUE\"\n",
        "driver assists manager not made: no pool \"SMALL_SYSTEMS\"\n",
        "game-mode object and scene managers not made: no pool \"GAME_MODES\" or no game resource\n",
        "entity collision trigger manager not made: no pool \"GAME_MODES\"\n",
        "result manager not made: no pool \"GAME_MODES\", game database or game resource\n",
        "battery manager not made: no pool \"GAME_MODES\"\n",
        "virtual time glue not made: no pool \"GAME_MODES\"\n",
        "ghost lap recorder not made: no pool \"GHOST_LAP_RECORDER\"\n",
        "ornament animation update not made: no pool \"SMALL_SYSTEMS\"\n",
        "news and server settings not made: no pool \"UPDATE_TASK\"\n",
        "race type config not made: no pool \"GAME_MODES\" or no game resource\n",
        "profile settings not made: no pool \"PROFILE_SETTINGS\"\n",
        "photo mode not made: no pool \"UPDATE_TASK\"\n",
        "depth-of-field arbiter not made: no pool \"SMALL_SYSTEMS\"\n",
    };
    EXPECT_EQ(expected, log.lines);
    EXPECT_EQ(nullptr, task->getGameResource());
    EXPECT_EQ(nullptr, task->getMessageQueue());
    EXPECT_EQ(nullptr, voRacing::BenchmarkMode::g_singleton.getBatteryManager());
    frames(*task, 3);
    task->cleanup();
    EXPECT_EQ(expected, log.lines);
}

TEST_F(UpdateTaskInitialiseTest, APoolWithoutRoomLeavesItsSystemNullWithOneLine) {
    PoolDirectory maps(services.objects);
    maps.addHeap("UPDATE_TASK", 64 * 1024);
    maps.addHeap("UT_MESSAGE_QUEUE", 64 * 1024);
    maps.addHeap("DEBUG", 64 * 1024);
    maps.addHeap("NEW_DATABASE", 64 * 1024);
    maps.addHeap("GHOST_LAP_RECORDER", 64 * 1024);
    maps.addHeap("SMALL_SYSTEMS", 64 * 1024);
    maps.addHeap("PROFILE_SETTINGS", 4096);
    maps.addHeap("UPDATE_TEMPORARY", 4096);
    maps.addHeap("OSD", 4096);
    maps.addHeap("GAME_MODES", 16);
    auto task = makeTask(maps);
    ASSERT_TRUE(task->initialise());
    const std::vector<std::string> expected = {
        "game-mode object manager not made: pool \"GAME_MODES\" is full\n",
        "entity collision trigger manager not made: pool \"GAME_MODES\" is full\n",
        "result manager not made: pool \"GAME_MODES\" is full\n",
        "battery manager not made: pool \"GAME_MODES\" is full\n",
        "virtual time glue not made: pool \"GAME_MODES\" is full\n",
        "race type config not made: pool \"GAME_MODES\" is full\n",
    };
    EXPECT_EQ(expected, log.lines);
    EXPECT_EQ(nullptr, task->getGameResource()->get<voRacing::BatteryManager>());
    EXPECT_NE(nullptr, task->getGameResource()->get<vorn::VoPolyList2d>());
    frames(*task, 2);
    task->cleanup();
}

// The physics update manager is a race-only, fixed-step entry of the task's
// manager: nothing of it runs in the front end.
TEST_F(UpdateTaskInitialiseTest, PhysicsRunsOnlyInARaceInAtMostFiveEqualSteps) {
    PoolDirectory maps(services.objects);
    for (const char* name : {"UPDATE_TASK", "UT_MESSAGE_QUEUE"}) maps.addHeap(name, 256 * 1024);
    auto task = makeTask(maps);
    ASSERT_TRUE(task->initialise());
    TZK4::PhysicsUpdateManager* physics = task->getPhysicsUpdateManager();
    ASSERT_NE(nullptr, physics);
    EXPECT_TRUE(task->isPhysicsEnabled());
    EXPECT_FALSE(task->hasPhysicsSkippedThisFrame());

    struct Counter : vorn::VoUpdateable {
        void update(const double& step) override {
            ++steps;
            last = step;
        }
        int steps = 0;
        double last = 0.0;
    } counter;
    physics->registerUpdateable(counter, 20, "counter", 1, 1);
    auto frame = [&](double step) {
        counter.steps = 0;
        task->onUpdate();
        task->getUpdateManager().update(step);
    };
    frame(0.06);
    EXPECT_EQ(0, counter.steps);
    task->forceSetUpdateFlagToRace();
    frame(0.06);
    EXPECT_EQ(3, counter.steps);
    EXPECT_NEAR(0.02, counter.last, 1e-6);  // the manager sums in single precision
    frame(0.5);
    EXPECT_EQ(5, counter.steps);
    EXPECT_NEAR(0.1, counter.last, 1e-6);
    physics->deregisterUpdateable(counter);
    task->cleanup();
    EXPECT_EQ(nullptr, task->getPhysicsUpdateManager());
}

TEST(UpdateTaskRandomSeed, TimeOfDayGivesSecondsMinutesAndHoursWeighted) {
    EXPECT_EQ(595200u, TZK4::UpdateTask::randomSeedFor(12, 34, 56));
    EXPECT_EQ(0u, TZK4::UpdateTask::randomSeedFor(0, 0, 0));
    EXPECT_EQ(651300u, TZK4::UpdateTask::randomSeedFor(23, 59, 59));
}

}  // namespace

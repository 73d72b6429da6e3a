// The update task's first phase: what it makes from which pool, what it
// publishes, and what a memory map without a pool leaves behind.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// Before the Windows-shaped headers, whose select macro they would meet.
#include "PhysicsUpdateables.h"
#include "camera_system/CameraController.h"
#include "AvatarRewards.h"
#include "BatteryManager.h"
#include "CarMonitorManager.h"
#include "DifficultyManager.h"
#include "EnvironmentPFXUpdateManager.h"
#include "FlashbackHintSystem.h"
#include "LightsPlugin.h"
#include "ParticleManagerPlugin.h"
#include "PlayerManager.h"
#include "ResetLines.h"
#include "ResetLinesManager.h"
#include "Rewards.h"
#include "SaveSystemGlobals.h"
#include "SingleThreadedUpdateExit.h"
#include "SkidmarksPlugin.h"
#include "SkidmarksUpdate.h"
#include "Unlocks.h"
#include "VehicleDamageRecorder.h"
#include "VehicleMudUpdate.h"
#include "VehiclePFXUpdateManager.h"
#include "VehicleSettingsManager.h"
#include "VehicleSystem.h"
#include "WeatherFxPlugin.h"
#include "achievements/Achievements.h"
#include "ai/AIManager.h"
#include "architecture/high_level/save_system2/VoProtectedDataContext.h"
#include "architecture/high_level/save_system2/VoSaveSystem2.h"
#include "audio/AudioCareerSpeechPlayer.h"
#include "audio/AudioManager.h"
#include "audio/AudioSpeakerManager.h"
#include "audio/AudioSpeechCommentaryPlayer.h"
#include "audio/AudioTannoyHelper.h"
#include "career/CareerExposure.h"
#include "career/CareerManager.h"
#include "checksum/IDataChecksumMonitor.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/kernel/VoErrno.h"
#include "core/parallel/VoWorkerMap.h"
#include "core/protected_buffer/VoLiveProtectedBuffer.h"
#include "network/NetDownloadServerConfigFileSingleThreaded.h"
#include "progress/RaceManagerProgressGlue.h"
#include "progress/VehicleRaceProgressData.h"
#include "savegame/CollectionManager.h"
#include "trigger/TriggerManager.h"
#include "vehicle_placement/VehiclePlacementManager.h"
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

// Every pool the task's memory map names, as the data's update map has them.
const char* const kAllPools[] = {
    "UPDATE_TASK",  "RACE_HISTORY", "UT_MESSAGE_QUEUE",   "AUDIO_CODE",         "PHYSICS_WORK",      "ENTITY_SYSTEM",
    "DEBUG",        "VEHICLE_SYSTEM", "VEHICLE_PLACEMENT", "UPDATE_TEMPORARY",  "SAVE_GAME",         "RACE_MANAGER",
    "PROGRESS_TRACK", "PFX",        "OSD",                "NETWORK",            "SERVER",            "SERVER_STATISTICS",
    "AI",           "UNLOCKS",      "REPLAY",             "GAME_MODES",         "GHOST_LAP_RECORDER", "GHOST_LAP_MANAGER",
    "CUTSCENE",     "SMALL_SYSTEMS", "SKIDMARKS",         "UPDATE_MARKS",       "NEW_DATABASE",      "NEW_CAREER",
    "ACHIEVEMENTS", "REWARDS",      "RESETLINES",         "PROFILE_SETTINGS",   "FE",                "FE_UPDATE_GLUE",
    "CAR_SEQUENCE_REPLAY", "TRIGGER"};

// The worker sets the task's systems ask for.
vorn::VoWorkerMap* makeWorkers(vorn::VoIAllocPool& pool) {
    static const char kMap[] =
        "<workers><workerThread name=\"w0\"/>"
        "<workerSet name=\"generic_workers\"><worker thread=\"w0\"/></workerSet>"
        "<workerSet name=\"audio\"><worker thread=\"w0\"/></workerSet>"
        "<workerSet name=\"view_manager\"><worker thread=\"w0\"/></workerSet></workers>";
    return vorn::VoWorkerMap::createFromDocument(kMap, std::strlen(kMap), pool, pool, nullptr);
}

// The full memory map, the broadcaster, the global data sets and worker
// sets, as the application has them when the task starts.
struct FullWorld {
    explicit FullWorld(TaskServices& services, std::initializer_list<const char*> without = {})
        : maps(services.objects), broadcaster("game broadcaster", 16, 4096, services.objects) {
        for (const char* name : kAllPools) {
            bool skip = false;
            for (const char* left : without) skip = skip || std::strcmp(left, name) == 0;
            if (!skip) maps.addHeap(name, 512 * 1024);
        }
        vorn::VoGlobalDataSetManager::initialise(services.objects, services.objects, nullptr);
        workers = makeWorkers(services.objects);
    }
    ~FullWorld() {
        vorn::VoWorkerMap::destroy(workers);
        vorn::VoGlobalDataSetManager::shutdown();
    }
    // Every pool back at its size of before.
    void expectUsed(const std::map<std::string, std::size_t>& before) {
        for (const auto& [name, size] : used()) EXPECT_EQ(before.at(name), size) << name;
    }
    std::map<std::string, std::size_t> used() {
        std::map<std::string, std::size_t> sizes;
        for (const char* name : kAllPools)
            if (vorn::VoIAllocPool* pool = maps.getPoolByName(name)) sizes[name] = pool->getSizeUsed();
        return sizes;
    }
    PoolDirectory maps;
    vorn::VoMessageBroadcaster broadcaster;
    vorn::VoWorkerMap* workers = nullptr;
};

std::unique_ptr<TZK4::UpdateTask> makeTaskWith(TaskServices& services, tasktest::RecordingLog& log,
                                               vorn::VoMemoryMapDirectory& maps, vorn::VoWorkerMap& workers,
                                               game::LanguageDataManager* languages = nullptr) {
    return std::make_unique<TZK4::UpdateTask>(services.args, "Update Task", log, maps, workers,
                                              languages ? *languages : services.languages,
                                              services.dataSetMonitor, services.frontEndSignal1,
                                              services.frontEndSignal2, services.input, nullptr, nullptr,
                                              services.locale, nullptr);
}

// Lines about the systems the race world makes (not the services'), so
// that a line of the services never hides one of these.
bool isWorldLine(const std::string& line) {
    const std::string subject = line.substr(0, line.find(" not made:"));
    for (const char* what :
         {"broadcaster name", "protected buffer", "debug poly list", "slider menu list", "camera controllers",
          "camera controller 0", "camera controller 1", "data checksum monitor", "database checksum monitor",
          "game database", "vehicle settings manager", "career manager", "player manager",
          "controller connection monitor", "server configuration download", "difficulty manager", "career exposure",
          "database query exposure", "vehicle system", "viewable cache clear", "physics update manager",
          "physics net forces", "update-side vehicle damage", "physics stage 1", "physics stage 2", "physics stage 3",
          "physics stage 4", "physics stage 5", "physics stage 6", "physics stage 7",
          "pre-physics vegetation deformation", "post-physics vegetation deformation", "non-collideable cloth",
          "system event manager", "achievements", "avatar rewards", "race manager glue", "catch-up", "osd",
          "message queue", "material manager", "save system", "save system user interface", "protected data context",
          "save collection manager", "cross-title search", "livery save slot manager", "vehicle damage recorder",
          "rewards", "vehicle race progress data", "vehicle placement manager", "car monitor manager",
          "trigger manager", "driver assists manager", "audio", "audio game interface", "audio manager",
          "audio speaker manager", "career speech player", "speech commentary player", "tannoy helper",
          "audio markup loader", "audio beat animator", "audio message handler", "physics dev", "particle update 1",
          "particle update 2", "particle sort wait", "particle update managers", "environment particle update manager",
          "vehicle particle update manager", "reset lines", "reset lines manager", "unlocks", "vehicle mud update",
          "skidmarks update", "terminal damage manager", "flashback hint system", "anti-cheat messaging system",
          "AI manager"})
        if (subject == what) return true;
    return false;
}

TEST_F(UpdateTaskInitialiseTest, EveryPoolThereMakesAndPublishesTheSystemsAndCleanupGivesTheirMemoryBack) {
    FullWorld world(services);
    // The game's title comes from the language data.
    struct Title : vorn::VoLanguageStringHandler {
        const char* find(const char* key) const override {
            return std::strcmp(key, "lng_game_title") == 0 ? "Strevanta" : nullptr;
        }
    } title;
    game::LanguageDataManager languages(services.objects, 4);
    ASSERT_EQ(vorn::VO_EOK, languages.registerStringHandler(&title));
    auto task = makeTaskWith(services, log, world.maps, *world.workers, &languages);
    const std::map<std::string, std::size_t> before = world.used();

    ASSERT_TRUE(task->initialise());
    for (const std::string& line : log.lines) EXPECT_FALSE(isWorldLine(line)) << line;
    EXPECT_EQ(4u, world.broadcaster.getInterestCount());
    vorn::VoGameResource& resource = *task->getGameResource();
    EXPECT_EQ(task.get(), resource.get<TZK4::UpdateTask>());
    EXPECT_EQ(&task->getUpdateTaskFlags(), resource.get<game::UpdateTaskFlags>());
    EXPECT_EQ(&task->getRandom(), resource.get<vorn::VoRandom>());
    // The two timers sit side by side under their tags.
    vorn::VoTimer* session = resource.get<vorn::VoTimer, game::game_resource_bindings::SessionTimer>();
    vorn::VoTimer* dlc = resource.get<vorn::VoTimer, game::game_resource_bindings::DLCTimer>();
    EXPECT_TRUE(session && dlc && session != dlc);
    EXPECT_EQ(&services.input, resource.get<voRacing::Input2>());
    EXPECT_EQ(&languages, resource.get<game::LanguageDataManager>());
    EXPECT_EQ(&languages, resource.get<vorn::VoLanguageStringHandler>());

    // The race world, each published where the others find it.
    voRacing::VehicleSystem* vehicles = resource.get<voRacing::VehicleSystem>();
    ASSERT_NE(nullptr, vehicles);
    EXPECT_EQ(vehicles, task->getVehicleSystem());
    EXPECT_EQ(vehicles, game::LightsPlugin::getInstance().getVehicleSystem());
    EXPECT_EQ(vehicles, resource.get<game::GhostedTransparencyManager>()->getVehicleSystem());
    EXPECT_STREQ("game broadcaster", vehicles->getBroadcasterName());
    EXPECT_EQ(&services.input, vehicles->getInput());
    EXPECT_NE(nullptr, resource.get<vorn::VoLiveProtectedBuffer>());
    EXPECT_EQ(2048u, resource.get<vorn::VoLiveProtectedBuffer>()->getSize());
    EXPECT_STREQ("update_task_protected_buffer", resource.get<vorn::VoLiveProtectedBuffer>()->getName());
    ASSERT_NE(nullptr, resource.get<vorn::VoIProtectedDataContext>());
    EXPECT_TRUE(resource.get<vorn::VoIProtectedDataContext>()->isOnlineEnabled());
    EXPECT_NE(nullptr, resource.get<voRacing::CameraController>());
    EXPECT_EQ(0, resource.get<voRacing::CameraController>()->getPlayerIndex());
    EXPECT_NE(nullptr, resource.get<voRacing::IDataChecksumMonitor>());
    EXPECT_NE(nullptr, resource.get<game::database::Database>());
    EXPECT_NE(nullptr, resource.get<game::VehicleSettingsManager>());
    EXPECT_NE(nullptr, resource.get<game::PlayerManager>());
    EXPECT_EQ(1, resource.get<game::PlayerManager>()->getPlayerCount());
    EXPECT_NE(nullptr, resource.get<game::NetDownloadServerConfigFileSingleThreaded>());
    EXPECT_NE(nullptr, game::career::Exposure::m_instance);
    ASSERT_NE(nullptr, game::database::QueryExposure::s_instance);
    EXPECT_STREQ("SELECT * FROM location WHERE location.name_string_id != 'various'",
                 game::database::QueryExposure::s_instance->getQuery());
    EXPECT_STREQ("name_string_id", game::database::QueryExposure::s_instance->getKeyColumn());

    game::career::CareerManager* career = resource.get<game::career::CareerManager>();
    ASSERT_NE(nullptr, career);
    voRacing::RaceManagerProgressGlue* glue = resource.get<voRacing::RaceManagerProgressGlue>();
    ASSERT_NE(nullptr, glue);
    EXPECT_EQ(&glue->getRaceManager(), resource.get<voRacing::RaceManager>());
    EXPECT_EQ(&glue->getProgressManager(), resource.get<voRacing::progress::Manager>());
    const voRacing::progress::Manager::Settings& progress = glue->getProgressManager().getSettings();
    EXPECT_EQ((std::vector<int>{256, 2, 1500, 12, 16}),
              (std::vector<int>{progress.trackValue, progress.routeCapacity, progress.trackValue2,
                                progress.splitCapacity, progress.vehicleCapacity}));
    EXPECT_EQ(resource.get<voRacing::VehicleRaceProgressData>(), glue->getVehicleRaceProgressData());
    ASSERT_NE(nullptr, resource.get<voRacing::vehiclePlacement::Manager>());
    EXPECT_EQ(20, resource.get<voRacing::vehiclePlacement::Manager>()->getSettings().first);
    EXPECT_EQ(50, resource.get<voRacing::vehiclePlacement::Manager>()->getSettings().second);
    // The career manager is linked to what was made after it.
    EXPECT_EQ(resource.get<game::DifficultyManager>(), career->getDifficultyManager());
    EXPECT_EQ(&glue->getRaceManager(), career->getRaceManager());
    EXPECT_EQ(resource.get<game::achievements::Achievements>(), career->getAchievements());
    ASSERT_NE(nullptr, career->getAchievements());
    // The race's events reach the achievements; the cameras' views run on their own workers.
    EXPECT_EQ(&career->getAchievements()->getMonitor(), glue->getRaceManager().getAchievementMonitor());
    EXPECT_EQ(world.workers->getWorkerSet("view_manager"), vehicles->getViewManagerSystem().getWorkerSet());
    EXPECT_NE(nullptr, vehicles->getViewManagerSystem().getWorkerSet());
    EXPECT_EQ(resource.get<game::Rewards>(), career->getRewards());
    EXPECT_EQ(resource.get<game::Unlocks>(), career->getUnlocks());
    EXPECT_NE(nullptr, career->getUnlocks());
    EXPECT_EQ(career->getUnlocks(), resource.get<game::Rewards>()->getUnlocks());
    EXPECT_NE(nullptr, resource.get<game::AvatarRewards>());

    // Save system: started, its objects reachable without the resource.
    ASSERT_NE(nullptr, game::SaveSystemGlobals::s_saveSystem);
    EXPECT_TRUE(game::SaveSystemGlobals::s_saveSystem->isStarted());
    EXPECT_EQ(16u, game::SaveSystemGlobals::s_saveSystem->getQueueSize());
    EXPECT_EQ(3, game::SaveSystemGlobals::s_saveSystem->getPreferredProcessor());
    EXPECT_STREQ("Strevanta", game::SaveSystemGlobals::s_saveSystem->getTitleInfo().m_titleName.c_str());
    EXPECT_NE(nullptr, game::SaveSystemGlobals::s_userInterface);
    EXPECT_NE(nullptr, game::SaveSystemGlobals::s_crossTitleSearch);
    voRacing::savegame::CollectionManager* collections = game::SaveSystemGlobals::s_collectionManager;
    ASSERT_NE(nullptr, collections);
    EXPECT_EQ(856u, collections->getBufferSize());
    // The profile holds, in their order, the components registered with it.
    for (const char* component : {"VehicleSettingsManager", "Unlocks", "CareerManager", "Rewards",
                                  services.input.getName(), "AudioManager", "CareerSpeechPlayer"})
        EXPECT_NE(nullptr, collections->findComponent("profile", component)) << component;

    // Materials: the mud, weather, reset lines and collision sound entries.
    EXPECT_GE(voRacing::VehicleMudUpdate::getMaterialHandle(), 0);
    EXPECT_GE(voRacing::WeatherFxPlugin::getInstance().getMaterialHandle(), 0);
    EXPECT_NE(nullptr, resource.get<voRacing::VehicleMudUpdate>());
    EXPECT_NE(nullptr, resource.get<voRacing::ResetLines>());
    EXPECT_GE(resource.get<voRacing::ResetLines>()->getMaterialHandle(), 0);
    EXPECT_NE(nullptr, resource.get<TZK4::ResetLinesManager>());
    EXPECT_TRUE(resource.get<TZK4::ResetLinesManager>()->isMessageSetUp());

    // Audio, with its links.
    voRacing::AudioManager* audio = resource.get<voRacing::AudioManager>();
    ASSERT_NE(nullptr, audio);
    EXPECT_EQ(audio, TZK4::SingleThreadedUpdate::Exit::m_audioManager);
    EXPECT_EQ(task->getAudioManager(), audio);
    for (bool made : {resource.get<game::AudioSpeakerManager>() != nullptr,
                      resource.get<game::AudioCareerSpeechPlayer>() != nullptr,
                      resource.get<game::AudioSpeechCommentaryPlayer>() != nullptr,
                      resource.get<game::AudioTannoyHelper>() != nullptr})
        EXPECT_TRUE(made);

    // The rest of the world and the AI over it.
    EXPECT_NE(nullptr, resource.get<game::CatchUp>());
    EXPECT_NE(nullptr, resource.get<game::Osd>());
    EXPECT_NE(nullptr, resource.get<voRacing::driverAssists::Manager>());
    EXPECT_NE(nullptr, resource.get<voRacing::TriggerManager>());
    EXPECT_NE(nullptr, resource.get<voRacing::VehicleDamageRecorder>());
    EXPECT_NE(nullptr, resource.get<game::CarMonitorManager>());
    EXPECT_NE(nullptr, resource.get<TZK4::PhysicsUpdateableStage1>());
    EXPECT_NE(nullptr, resource.get<TZK4::EnvironmentPFXUpdateManager>());
    EXPECT_NE(nullptr, resource.get<TZK4::VehiclePFXUpdateManager>());
    EXPECT_EQ(resource.get<TZK4::EnvironmentPFXUpdateManager>(),
              TZK4::ParticleManagerPlugin::getInstance().getEnvironmentManager());
    EXPECT_EQ(resource.get<TZK4::VehiclePFXUpdateManager>(),
              TZK4::ParticleManagerPlugin::getInstance().getVehicleManager());
    EXPECT_EQ(resource.get<TZK4::SkidmarksUpdate>(), TZK4::SkidmarksPlugin::getInstance().getSkidmarks());
    EXPECT_NE(nullptr, resource.get<TZK4::SkidmarksUpdate>());
    EXPECT_NE(nullptr, resource.get<game::FlashbackHintSystem>());
    game::ai::Manager* ai = resource.get<game::ai::Manager>();
    ASSERT_NE(nullptr, ai);
    EXPECT_EQ(ai->getMediator(), resource.get<voRacing::ai::Mediator>());
    EXPECT_EQ(ai->getMediator(), audio->getAIMediator());
    EXPECT_NE(nullptr, task->getSystemEventManager());
    EXPECT_NE(nullptr, task->getPhysicsUpdateManager());
    frames(*task, 3);
    task->forceSetUpdateFlagToRace();
    frames(*task, 3);

    const std::size_t entries = task->getUpdateManager().getActiveCount();
    task->cleanup();
    // No entry is left to a system that is gone.
    EXPECT_GT(entries, 40u);
    EXPECT_EQ(0u, task->getUpdateManager().getActiveCount() + task->getUpdateManager().getPendingCount());
    EXPECT_EQ(nullptr, vorn::VoMessageQueueHandle("update_task").it());
    EXPECT_EQ(0u, world.broadcaster.getInterestCount());
    EXPECT_EQ(nullptr, voRacing::BenchmarkMode::g_singleton.getBatteryManager());
    // Nothing outside the task keeps a system that is gone.
    for (bool gone : {resource.get<voRacing::VehicleSystem>() == nullptr,
                      resource.get<voRacing::AudioManager>() == nullptr,
                      resource.get<game::career::CareerManager>() == nullptr,
                      resource.get<vorn::VoPolyList2d>() == nullptr,
                      resource.get<game::GhostedTransparencyManager>() == nullptr,
                      game::LightsPlugin::getInstance().getVehicleSystem() == nullptr,
                      TZK4::SkidmarksPlugin::getInstance().getSkidmarks() == nullptr,
                      TZK4::ParticleManagerPlugin::getInstance().getEnvironmentManager() == nullptr,
                      TZK4::ParticleManagerPlugin::getInstance().getVehicleManager() == nullptr,
                      TZK4::SingleThreadedUpdate::Exit::m_audioManager == nullptr,
                      game::SaveSystemGlobals::s_saveSystem == nullptr,
                      game::SaveSystemGlobals::s_collectionManager == nullptr,
                      game::SaveSystemGlobals::s_crossTitleSearch == nullptr,
                      game::SaveSystemGlobals::s_userInterface == nullptr,
                      game::career::Exposure::m_instance == nullptr,
                      game::database::Database::s_instance == nullptr,
                      game::database::QueryExposure::s_instance == nullptr,
                      task->getSystemEventManager() == nullptr})
        EXPECT_TRUE(gone);
    world.expectUsed(before);
    languages.unregisterStringHandler(&title);
}

// Without any pool: each system that is not made says so once, in the
// order the task makes them, and the task still runs its frames.
TEST_F(UpdateTaskInitialiseTest, AMemoryMapWithoutPoolsLeavesEachSystemNullWithOneLineInOrder) {
    PoolDirectory empty(services.objects);
    auto task = makeTask(empty);
    ASSERT_TRUE(task->initialise());
    // The race world's lines come first; the services' follow.
    const std::vector<std::string> expected = {
        "broadcaster name not made: no pool \"UPDATE_TASK\"\n",
        "protected buffer not made: no pool \"UPDATE_TASK\"\n",
        "debug poly list not made: no pool \"DEBUG\"\n",
        "slider menu list not made: no pool \"DEBUG\"\n",
        "camera controllers not made: no pool \"UPDATE_TASK\"\n",
        "data checksum monitor not made: no pools \"UPDATE_TASK\" and \"NETWORK\"\n",
        "database checksum monitor not made: no pool \"UPDATE_TASK\"\n",
        "game database not made: no game resource\n",
        "vehicle settings manager not made: no pool \"UPDATE_TASK\", game resource or game database\n",
        "career manager not made: no pools \"NEW_CAREER\" and \"UPDATE_TEMPORARY\", game resource or game database\n",
        "player manager not made: no pool \"NEW_CAREER\" or no game resource\n",
        "controller connection monitor not made: no pool \"UPDATE_TASK\" or no player manager\n",
        "server configuration download not made: no pool \"NETWORK\" or no game resource\n",
        "difficulty manager not made: no game database\n",
        "career exposure not made: no pool \"DEBUG\" or no game resource\n",
        "database query exposure not made: no pool \"DEBUG\"\n",
        "vehicle system not made: no pool \"VEHICLE_SYSTEM\" or no broadcaster name\n",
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
        "race manager glue not made: no pools \"RACE_MANAGER\" and \"PROGRESS_TRACK\" or no broadcaster name\n",
        "catch-up not made: no pools \"SMALL_SYSTEMS\" and \"UPDATE_TEMPORARY\" or no broadcaster name\n",
        "osd not made: no pool \"OSD\" or no game resource\n",
        "message queue not made: no pool \"UT_MESSAGE_QUEUE\"\n",
        "material manager not made: no pool \"PHYSICS_WORK\", physics world or data-set manager\n",
        "save system not made: no pool \"SAVE_GAME\"\n",
        "cross-title search not made: no save system\n",
        "livery save slot manager not made: no vehicle settings manager\n",
        "vehicle damage recorder not made: no pool \"REPLAY\"\n",
        "rewards not made: no pool \"REWARDS\", career manager, game database or game resource\n",
        "vehicle race progress data not made: no pools \"GAME_MODES\" and \"UPDATE_TEMPORARY\" or no vehicle system\n",
        "vehicle placement manager not made: no pool \"VEHICLE_PLACEMENT\", vehicle system or progress data\n",
        "car monitor manager not made: no pool \"GAME_MODES\", broadcaster name or race manager glue\n",
        "trigger manager not made: no pool \"AUDIO_CODE\" or no race manager glue\n",
        "driver assists manager not made: no pool \"SMALL_SYSTEMS\"\n",
        "audio not made: no pools \"AUDIO_CODE\" and \"UPDATE_TEMPORARY\" or no game resource\n",
        "physics dev not made: no vehicle system\n",
        "particle update 1 not made: no pool \"UPDATE_TASK\"\n",
        "particle update 2 not made: no pool \"UPDATE_TASK\"\n",
        "particle sort wait not made: no pool \"UPDATE_TASK\"\n",
        "particle update managers not made: no pool \"PFX\", vehicle system or material manager\n",
        "reset lines not made: no pool \"RESETLINES\" or no broadcaster name\n",
        "unlocks not made: no pool \"UNLOCKS\", game database, rewards or game resource\n",
        "vehicle mud update not made: no material manager\n",
        "skidmarks update not made: no pool \"SKIDMARKS\"\n",
        "terminal damage manager not made: no pool \"RACE_MANAGER\" or no broadcaster name\n",
        "flashback hint system not made: no player manager, progress data or audio manager\n",
        "anti-cheat messaging system not made: no pool \"OSD\" or no osd\n",
        "AI manager not made: a system it drives with is missing\n",
    };
    ASSERT_GE(log.lines.size(), expected.size());
    EXPECT_EQ(expected, std::vector<std::string>(log.lines.begin(), log.lines.begin() + expected.size()));
    for (std::size_t i = expected.size(); i < log.lines.size(); ++i) {
        EXPECT_NE(std::string::npos, log.lines[i].find(" not made: ")) << log.lines[i];
        EXPECT_FALSE(isWorldLine(log.lines[i])) << log.lines[i];
    }
    const std::vector<std::string> lines = log.lines;
    EXPECT_EQ(nullptr, task->getGameResource());
    EXPECT_EQ(nullptr, task->getMessageQueue());
    EXPECT_EQ(nullptr, task->getVehicleSystem());
    EXPECT_EQ(nullptr, game::SaveSystemGlobals::s_saveSystem);
    EXPECT_EQ(nullptr, voRacing::BenchmarkMode::g_singleton.getBatteryManager());
    frames(*task, 3);
    task->forceSetUpdateFlagToRace();
    frames(*task, 3);
    task->cleanup();
    EXPECT_EQ(lines, log.lines);
}

// A pool without room for a system leaves it null with one line; the
// systems made after it that need it are left out, and the frames and the
// clean-up run over what there is.
TEST_F(UpdateTaskInitialiseTest, APoolWithoutRoomLeavesItsSystemNullWithOneLine) {
    FullWorld world(services, {"AUDIO_CODE", "RACE_MANAGER"});
    world.maps.addHeap("AUDIO_CODE", 16);
    world.maps.addHeap("RACE_MANAGER", 16);
    auto task = makeTaskWith(services, log, world.maps, *world.workers);
    ASSERT_TRUE(task->initialise());
    std::vector<std::string> full;
    for (const std::string& line : log.lines)
        if (line.find("is full") != std::string::npos && isWorldLine(line)) full.push_back(line);
    const std::vector<std::string> expected = {
        "race manager glue not made: pool \"RACE_MANAGER\" is full\n",
        "audio game interface not made: pool \"AUDIO_CODE\" is full\n",
        "audio speaker manager not made: pool \"AUDIO_CODE\" is full\n",
        "career speech player not made: pool \"AUDIO_CODE\" is full\n",
        "speech commentary player not made: pool \"AUDIO_CODE\" is full\n",
        "tannoy helper not made: pool \"AUDIO_CODE\" is full\n",
        "audio markup loader not made: pool \"AUDIO_CODE\" is full\n",
        "terminal damage manager not made: pool \"RACE_MANAGER\" is full\n",
    };
    EXPECT_EQ(expected, full);
    vorn::VoGameResource& resource = *task->getGameResource();
    EXPECT_EQ(nullptr, resource.get<voRacing::AudioManager>());
    EXPECT_EQ(nullptr, TZK4::SingleThreadedUpdate::Exit::m_audioManager);
    EXPECT_EQ(nullptr, resource.get<voRacing::RaceManagerProgressGlue>());
    EXPECT_EQ(nullptr, resource.get<game::ai::Manager>());
    EXPECT_EQ(nullptr, resource.get<game::career::CareerManager>()->getRaceManager());
    EXPECT_NE(nullptr, resource.get<voRacing::VehicleSystem>());
    frames(*task, 2);
    task->forceSetUpdateFlagToRace();
    frames(*task, 2);
    task->cleanup();
}

// Achievements come only with their pool: without it the career, unlocks
// and the rest are made without them, and nothing later depends on them.
TEST_F(UpdateTaskInitialiseTest, WithoutTheAchievementsPoolThereAreNoAchievementsAndTheRestRuns) {
    FullWorld world(services, {"ACHIEVEMENTS"});
    auto task = makeTaskWith(services, log, world.maps, *world.workers);
    const std::map<std::string, std::size_t> before = world.used();
    ASSERT_TRUE(task->initialise());
    for (const std::string& line : log.lines) EXPECT_FALSE(isWorldLine(line)) << line;
    vorn::VoGameResource& resource = *task->getGameResource();
    EXPECT_EQ(nullptr, task->getAchievements());
    EXPECT_EQ(nullptr, resource.get<game::achievements::Achievements>());
    EXPECT_EQ(nullptr, resource.get<game::AvatarRewards>());
    game::Unlocks* unlocks = resource.get<game::Unlocks>();
    ASSERT_NE(nullptr, unlocks);
    EXPECT_EQ(nullptr, unlocks->getAchievements());
    EXPECT_EQ(nullptr, resource.get<game::career::CareerManager>()->getAchievements());
    EXPECT_NE(nullptr, resource.get<game::ai::Manager>());
    frames(*task, 2);
    task->forceSetUpdateFlagToRace();
    frames(*task, 2);
    task->cleanup();
    world.expectUsed(before);
}

// A save pool that refuses the save system's slot table: the start's
// failure is recorded, the save system stays unstarted, and the start-up
// goes on to the profile collection and everything after it.
TEST_F(UpdateTaskInitialiseTest, ASaveSystemThatCannotStartIsRecordedAndTheStartUpGoesOn) {
    // Hands the save pool's allocations to a heap, except the slot table.
    struct SlotTableRefusal : vorn::VoIAllocPool {
        explicit SlotTableRefusal(vorn::VoIAllocPool& heap) : heap(heap) {}
        vorn::VoIAllocPool& heap;
        void* allocate(std::size_t size, std::size_t alignment) override {
            if (size == 16 * sizeof(std::uint32_t) && alignment == alignof(std::uint32_t)) return nullptr;
            return heap.allocate(size, alignment);
        }
        void* allocate(const char*, int, std::size_t size, std::size_t alignment) override {
            return allocate(size, alignment);
        }
        vorn::VOerrno reallocDown(void* address, std::size_t size) override { return heap.reallocDown(address, size); }
        vorn::VOerrno deallocate(void* address) override { return heap.deallocate(address); }
        vorn::VOerrno deallocate(void* address, std::size_t size) override { return heap.deallocate(address, size); }
        vorn::VOerrno reinitialise() override { return heap.reinitialise(); }
        void* getBuffer() const override { return heap.getBuffer(); }
        std::size_t getSize() const override { return heap.getSize(); }
        vorn::VOerrno setSize(std::size_t size) override { return heap.setSize(size); }
        std::size_t getSizeFree() const override { return heap.getSizeFree(); }
        std::size_t getSizeUsed() const override { return heap.getSizeUsed(); }
        std::size_t getLargestFreeBlock(std::size_t alignment) const override {
            return heap.getLargestFreeBlock(alignment);
        }
        std::size_t getAllocationSize(const void* address) const override { return heap.getAllocationSize(address); }
        vorn::VOerrno checkIntegrity() const override { return heap.checkIntegrity(); }
        vorn::VOerrno getStats(vorn::VoAllocStats& stats) const override { return heap.getStats(stats); }
        const char* getName() const override { return heap.getName(); }
        vorn::VOerrno setName(const char* name) override { return heap.setName(name); }
        vorn::VoIAllocTracker* getTracker() const override { return heap.getTracker(); }
        void setTracker(vorn::VoIAllocTracker* tracker) override { heap.setTracker(tracker); }
        std::uint32_t getFlags() const override { return heap.getFlags(); }
        bool isThreadSafe() const override { return heap.isThreadSafe(); }
        bool isAddressInRange(const void* address) const override { return heap.isAddressInRange(address); }
        vorn::VOerrno handleError(vorn::VOerrno code, const char*, int, const char*, const char*, ...) override {
            return code;
        }
    };
    struct RefusingPool : tztest::PoolDirectory {
        using tztest::PoolDirectory::PoolDirectory;
        std::unique_ptr<SlotTableRefusal> saves;
        vorn::VoIAllocPool* getPoolByName(const char* name) override {
            if (saves && std::strcmp(name, "SAVE_GAME") == 0) return saves.get();
            return tztest::PoolDirectory::getPoolByName(name);
        }
    };
    RefusingPool maps(services.objects);
    for (const char* name : kAllPools) maps.addHeap(name, 512 * 1024);
    maps.saves = std::make_unique<SlotTableRefusal>(*maps.getPoolByName("SAVE_GAME"));
    const std::size_t savesBefore = maps.saves->getSizeUsed();
    vorn::VoGlobalDataSetManager::initialise(services.objects, services.objects, nullptr);
    vorn::VoWorkerMap* workers = makeWorkers(services.objects);
    auto task = makeTaskWith(services, log, maps, *workers);
    {
        vorn::VoErrnoCatch recorded;
        recorded.m_errno = vorn::VO_EOK;
        ASSERT_TRUE(task->initialise());
        EXPECT_EQ(vorn::VO_ENOMEM, recorded.m_errno);
    }
    for (const std::string& line : log.lines) EXPECT_FALSE(isWorldLine(line)) << line;
    ASSERT_NE(nullptr, game::SaveSystemGlobals::s_saveSystem);
    EXPECT_FALSE(game::SaveSystemGlobals::s_saveSystem->isStarted());
    ASSERT_NE(nullptr, game::SaveSystemGlobals::s_collectionManager);
    EXPECT_NE(nullptr, game::SaveSystemGlobals::s_collectionManager->findComponent("profile", "Unlocks"));
    EXPECT_NE(nullptr, task->getGameResource()->get<game::ai::Manager>());
    frames(*task, 2);
    task->cleanup();
    EXPECT_EQ(savesBefore, maps.saves->getSizeUsed());
    vorn::VoWorkerMap::destroy(workers);
    vorn::VoGlobalDataSetManager::shutdown();
}

// The frame's own work: catch-up off in slow motion and in the front end's
// career, no pause for a lost focus in the benchmark, the commentary
// stepped with the task's step, and the telemetry following the race period.
TEST_F(UpdateTaskInitialiseTest, TheFrameFollowsTheCareerTheStepAndTheRacePeriod) {
    FullWorld world(services);
    auto task = makeTaskWith(services, log, world.maps, *world.workers);
    ASSERT_TRUE(task->initialise());
    vorn::VoGameResource& resource = *task->getGameResource();
    game::career::CareerManager* career = resource.get<game::career::CareerManager>();
    ASSERT_NE(nullptr, career);

    struct Case {
        int careerType;
        double timeScale;
        bool catchUp;
    };
    for (const Case& c : {Case{0, 1.0, true}, Case{2, 1.0, false}, Case{0, 0.5, false}, Case{9, 2.0, true}}) {
        career->setCurrentCareerType(c.careerType);
        task->setTimeScale(c.timeScale);
        task->startUpdate(0.016);
        EXPECT_EQ(c.catchUp, task->getUpdateManager().getMinTimeStepEnabled())
            << c.careerType << " at " << c.timeScale;
    }
    task->setTimeScale(1.0);

    career->setCurrentCareerType(TZK4::UpdateTask::kBenchmarkCareer);
    task->focusLost();
    EXPECT_FALSE(task->isFocusLostPauseRequested());
    career->setCurrentCareerType(0);
    task->focusLost();
    EXPECT_TRUE(task->isFocusLostPauseRequested());
    task->focusGained();

    auto* commentary = resource.get<game::AudioSpeechCommentaryPlayer>();
    ASSERT_NE(nullptr, commentary);
    task->startUpdate(0.25);
    task->onUpdate();
    EXPECT_FLOAT_EQ(0.25f, commentary->getElapsed());

    TZK4::DataExporters* exporters = resource.get<TZK4::DataExporters>();
    ASSERT_EQ(&task->getDataExporters(), exporters);
    resource.get<game::UpdateTaskFlags>()->m_racePeriodActive = 1;
    task->onUpdate();
    task->onUpdate();
    EXPECT_TRUE(exporters->isInRacePeriod());
    EXPECT_EQ(0, exporters->getMotionSessionsEnded());
    resource.get<game::UpdateTaskFlags>()->m_racePeriodActive = 0;
    task->onUpdate();
    task->onUpdate();
    EXPECT_FALSE(exporters->isInRacePeriod());
    EXPECT_EQ(1, exporters->getMotionSessionsEnded());
    task->cleanup();
    EXPECT_EQ(nullptr, resource.get<TZK4::DataExporters>());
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

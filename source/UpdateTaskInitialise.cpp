// The update task's first phase, on its own thread: the systems it owns,
// made in dependency order, each from its named pool. A system whose pool
// or whose collaborators are missing stays null with one line on "UPDATE".

#include <cstdint>

#include "AntiCheatMessagingSystem.h"
#include "ApplicationMessages.h"
#include "AvatarRewards.h"
#include "CarMonitorManager.h"
#include "CatchUp.h"
#include "ControllerConnectionMonitor.h"
#include "DataChecksumMonitor.h"
#include "DatabaseChecksumMonitor.h"
#include "DifficultyManager.h"
#include "DriverAssistsManager.h"
#include "EnvironmentPFXUpdateManager.h"
#include "FlashbackHintSystem.h"
#include "Input2.h"
#include "LightsPlugin.h"
#include "LiverySaveSlotManager.h"
#include "PFXUpdateables.h"
#include "ParticleManagerPlugin.h"
#include "PhysicsUpdateManager.h"
#include "PhysicsUpdateables.h"
#include "PlayerManager.h"
#include "ResetLines.h"
#include "ResetLinesManager.h"
#include "Rewards.h"
#include "SaveSystemGlobals.h"
#include "SaveSystemUserInterface.h"
#include "SingleThreadedUpdateExit.h"
#include "SkidmarksPlugin.h"
#include "SkidmarksUpdate.h"
#include "SystemEventManager.h"
#include "TerminalDamageManager.h"
#include "Unlocks.h"
#include "UpdateTask.h"
#include "UpdateTaskGameResource.h"
#include "UpdateTaskPools.h"
#include "VehicleDamageRecorder.h"
#include "VehicleMudUpdate.h"
#include "VehiclePFXUpdateManager.h"
#include "VehicleSettingsManager.h"
#include "VehicleSystem.h"
#include "ViewableCacheClear.h"
#include "VoMaterialManager.h"
#include "physics_vehicle/Car.h"
#include "WeatherFxPlugin.h"
#include "achievements/Achievements.h"
#include "ai/AIManager.h"
#include "architecture/high_level/save_system2/VoProtectedDataContext.h"
#include "architecture/high_level/save_system2/VoSaveSystem2.h"
#include "audio/AudioBeatAnimator.h"
#include "audio/AudioCareerSpeechPlayer.h"
#include "audio/AudioManager.h"
#include "audio/AudioMarkupLoader.h"
#include "audio/AudioMessageHandler.h"
#include "audio/AudioSpeakerManager.h"
#include "audio/AudioSpeechCommentaryPlayer.h"
#include "audio/AudioTannoyHelper.h"
#include "audio/RDAudioGameInterface.h"
#include "camera_system/CameraController.h"
#include "career/CareerExposure.h"
#include "career/CareerManager.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/kernel/VoGameResource.h"
#include "core/kernel/VoSingleton.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/parallel/VoMessageBroadcaster.h"
#include "core/parallel/VoWorkerMap.h"
#include "core/protected_buffer/VoLiveProtectedBuffer.h"
#include "core/storage/VoFileStreamDeviceFileSystem.h"
#include "core/transform/VoAESKey.h"
#include "database/GameDatabaseProcessor.h"
#include "fe/osd/game_osd.h"
#include "graphics/VoDebugFontQueue.h"
#include "graphics/VoPolyList2d.h"
#include "graphics/VoSliderMenuList.h"
#include "locale/LanguageDataManager.h"
#include "network/NetDownloadServerConfigFileSingleThreaded.h"
#include "progress/RaceManagerProgressGlue.h"
#include "progress/VehicleRaceProgressData.h"
#include "savegame/CollectionManager.h"
#include "savegame/CrossTitleSearch.h"
#include "storage/StorageGlobals.h"
#include "trigger/TriggerManager.h"
#include "vehicle_placement/VehiclePlacementManager.h"

namespace TZK4 {

namespace {

const char kBroadcasterName[] = "game broadcaster";
const char kProtectedBufferName[] = "update_task_protected_buffer";
constexpr unsigned long kProtectedBufferSize = 2048;
constexpr unsigned int kMaterialEntries = 10;
constexpr unsigned int kSaveQueueSize = 16;
constexpr std::uint32_t kCollectionBufferSize = 856;
constexpr std::uint32_t kProfileCollectionFlags = 0x40000;
const voRacing::progress::Manager::Settings kProgressSettings = {256, 2, 1500, 12, 16};
const voRacing::vehiclePlacement::Manager::Settings kPlacementSettings = {20, 50};

// A save failure is recorded and the start-up goes on.
void recordFailure(vorn::VOerrno code) {
    if (code != vorn::VO_EOK) vorn::voErrnoSilent(code);
}

}  // namespace

const char* const UpdateTask::kBroadcastInterests[4] = {"BroadcastMessage_Pause", "BroadcastMessage_ExitReplay",
                                                        "ReplayStateChange", "VoBehaviourBroadcastMessage"};

bool UpdateTask::initialise() {
    vorn::VoUpdateManagerTask::initialise();
    vorn::VoMemoryMapDirectory& maps = m_memoryMapDirectory;
    vorn::VoILog* log = getLog();
    auto notMade = [log](const char* what, const char* why) {
        if (log) log->print("UPDATE", "%s not made: %s\n", what, why);
    };
    m_pool = maps.getPoolByName("UPDATE_TASK");
    vorn::VoIAllocPool* temporary = maps.getPoolByName("UPDATE_TEMPORARY");
    vorn::VoIAllocPool* network = maps.getPoolByName("NETWORK");
    vorn::VoIAllocPool* career = maps.getPoolByName("NEW_CAREER");
    vorn::VoIAllocPool* debug = maps.getPoolByName("DEBUG");
    vorn::VoIAllocPool* saveGame = maps.getPoolByName("SAVE_GAME");
    vorn::VoIAllocPool* audio = maps.getPoolByName("AUDIO_CODE");
    vorn::VoIAllocPool* raceManager = maps.getPoolByName("RACE_MANAGER");
    vorn::VoIAllocPool* small = maps.getPoolByName("SMALL_SYSTEMS");

    // The broadcaster's name, then the task queue's interests on it.
    if (vorn::VoIAllocPool* pool = m_pool) {
        m_broadcasterName = pools::create<vorn::VoString>(maps, log, "UPDATE_TASK", "broadcaster name", *pool);
        if (m_broadcasterName && m_broadcasterName->resize(sizeof kBroadcasterName) == vorn::VO_EOK)
            m_broadcasterName->set(kBroadcasterName);
    } else {
        notMade("broadcaster name", "no pool \"UPDATE_TASK\"");
    }
    {
        vorn::VoMessageBroadcasterHandle broadcaster(kBroadcasterName);
        if (broadcaster.it())
            for (const char* message : kBroadcastInterests) broadcaster.it()->registerInterest(kUpdateQueueName, message);
    }

    if (m_pool)
        m_protectedBuffer = pools::create<vorn::VoLiveProtectedBuffer>(maps, log, "UPDATE_TASK", "protected buffer",
                                                                       kProtectedBufferSize, kProtectedBufferName, *m_pool);
    else
        notMade("protected buffer", "no pool \"UPDATE_TASK\"");

    m_debugPolyList = pools::create<vorn::VoPolyList2d>(maps, log, "DEBUG", "debug poly list");
    if (m_gameResource) m_gameResource->set<vorn::VoPolyList2d>(m_debugPolyList);
    m_sliderMenuList = pools::create<vorn::VoSliderMenuList>(maps, log, "DEBUG", "slider menu list");

    if (m_pool) {
        for (int index = 0; index < 2; ++index)
            m_cameraControllers[index] = pools::create<voRacing::CameraController>(
                maps, log, "UPDATE_TASK", index == 0 ? "camera controller 0" : "camera controller 1", *m_pool,
                m_input, getUpdateManager(), m_sliderMenuList, index);
    } else {
        notMade("camera controllers", "no pool \"UPDATE_TASK\"");
    }

    // Checksums and the game database.
    if (m_pool && network) {
        m_dataChecksumMonitor = pools::create<game::DataChecksumMonitor>(
            maps, log, "UPDATE_TASK", "data checksum monitor", *network, m_protectedBuffer);
    } else {
        notMade("data checksum monitor", "no pools \"UPDATE_TASK\" and \"NETWORK\"");
    }
    if (m_pool)
        m_databaseChecksumMonitor = pools::create<game::DatabaseChecksumMonitor>(
            maps, log, "UPDATE_TASK", "database checksum monitor", *m_pool, m_dataChecksumMonitor, m_protectedBuffer);
    else
        notMade("database checksum monitor", "no pool \"UPDATE_TASK\"");
    if (m_gameResource) {
        if (vorn::VoIAllocPool* pool = maps.getPoolByName("NEW_DATABASE"))
            m_database = pools::create<game::database::Database>(maps, log, "NEW_DATABASE", "game database", *pool,
                                                                 m_databaseChecksumMonitor, *m_gameResource);
        else
            notMade("game database", "no pool \"NEW_DATABASE\"");
    } else {
        notMade("game database", "no game resource");
    }

    if (m_pool && m_gameResource && m_database)
        m_vehicleSettingsManager = pools::create<game::VehicleSettingsManager>(
            maps, log, "UPDATE_TASK", "vehicle settings manager", m_pool, "VehicleSettingsManager", *m_gameResource,
            *m_database);
    else
        notMade("vehicle settings manager", "no pool \"UPDATE_TASK\", game resource or game database");

    // Career and players.
    if (career && temporary && m_gameResource && m_database)
        m_careerManager = pools::create<game::career::CareerManager>(maps, log, "NEW_CAREER", "career manager", *career,
                                                                     *temporary, *m_gameResource, *m_database,
                                                                     m_languageDataManager);
    else
        notMade("career manager", "no pools \"NEW_CAREER\" and \"UPDATE_TEMPORARY\", game resource or game database");
    if (career && m_gameResource)
        m_playerManager =
            pools::create<game::PlayerManager>(maps, log, "NEW_CAREER", "player manager", *career, *m_gameResource);
    else
        notMade("player manager", "no pool \"NEW_CAREER\" or no game resource");
    if (m_pool && m_playerManager)
        m_controllerConnectionMonitor = pools::create<game::ControllerConnectionMonitor>(
            maps, log, "UPDATE_TASK", "controller connection monitor", *m_pool, m_input, m_languageDataManager,
            *m_playerManager);
    else
        notMade("controller connection monitor", "no pool \"UPDATE_TASK\" or no player manager");
    if (network && m_gameResource)
        m_serverConfigDownloader = pools::create<game::NetDownloadServerConfigFileSingleThreaded>(
            maps, log, "NETWORK", "server configuration download", *network, *m_gameResource);
    else
        notMade("server configuration download", "no pool \"NETWORK\" or no game resource");
    if (m_database)
        m_difficultyManager =
            pools::create<game::DifficultyManager>(maps, log, "NEW_CAREER", "difficulty manager", *m_database, this);
    else
        notMade("difficulty manager", "no game database");
    if (m_careerManager) m_careerManager->setDifficultyManager(m_difficultyManager);

    // Debug exposures.
    if (debug && m_gameResource)
        m_careerExposure =
            pools::create<game::career::Exposure>(maps, log, "DEBUG", "career exposure", *debug, *m_gameResource);
    else
        notMade("career exposure", "no pool \"DEBUG\" or no game resource");
    m_databaseQueryExposure =
        pools::create<game::database::QueryExposure>(maps, log, "DEBUG", "database query exposure");
    if (m_databaseQueryExposure) {
        m_databaseQueryExposure->setQuery("SELECT * FROM location WHERE location.name_string_id != 'various'");
        m_databaseQueryExposure->setKeyColumn("name_string_id");
    }

    // Vehicles and physics.
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("VEHICLE_SYSTEM"); pool && m_broadcasterName)
        initialiseVehicleSystem(*pool, *m_broadcasterName);
    else
        notMade("vehicle system", "no pool \"VEHICLE_SYSTEM\" or no broadcaster name");
    createPhysicsSystems();
    if (m_physicsUpdateManager) m_physicsUpdateManager->setVehicleSystem(m_vehicleSystem);
    game::LightsPlugin::getInstance().setVehicleSystem(m_vehicleSystem);

    if (vorn::VoIAllocPool* pool = m_pool)
        m_systemEventManager = pools::create<game::SystemEventManager>(maps, log, "UPDATE_TASK", "system event manager", *pool);
    else
        notMade("system event manager", "no pool \"UPDATE_TASK\"");

    // Achievements, only with their (optional) pool.
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("ACHIEVEMENTS")) {
        vorn::VoWorkerSet* workers = m_workerMap.getWorkerSet("generic_workers");
        if (m_gameResource && temporary && workers)
            m_achievements = pools::create<game::achievements::Achievements>(
                maps, log, "ACHIEVEMENTS", "achievements", *m_gameResource, m_database, *pool, *temporary, *workers);
        else
            notMade("achievements", "no game resource, pool \"UPDATE_TEMPORARY\" or worker set \"generic_workers\"");
        if (m_gameResource)
            m_avatarRewards = pools::create<game::AvatarRewards>(maps, log, "ACHIEVEMENTS", "avatar rewards",
                                                                 *m_gameResource, m_database, *pool);
        else
            notMade("avatar rewards", "no game resource");
    }

    // Race management.
    if (vorn::VoIAllocPool* track = maps.getPoolByName("PROGRESS_TRACK"); raceManager && track && m_broadcasterName)
        m_raceManagerProgressGlue = pools::create<voRacing::RaceManagerProgressGlue>(
            maps, log, "RACE_MANAGER", "race manager glue", *raceManager, *track, *m_broadcasterName, kProgressSettings);
    else
        notMade("race manager glue", "no pools \"RACE_MANAGER\" and \"PROGRESS_TRACK\" or no broadcaster name");
    if (m_careerManager) {
        m_careerManager->setRaceManager(m_raceManagerProgressGlue ? &m_raceManagerProgressGlue->getRaceManager()
                                                                  : nullptr);
        m_careerManager->setAchievements(m_achievements);
    }

    if (small && temporary && m_broadcasterName)
        m_catchUp = pools::create<game::CatchUp>(maps, log, "SMALL_SYSTEMS", "catch-up", *small, *temporary,
                                                 *m_broadcasterName);
    else
        notMade("catch-up", "no pools \"SMALL_SYSTEMS\" and \"UPDATE_TEMPORARY\" or no broadcaster name");
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("OSD"); pool && m_gameResource)
        m_osd = pools::create<game::Osd>(maps, log, "OSD", "osd", "tzk4", *pool, *m_gameResource);
    else
        notMade("osd", "no pool \"OSD\" or no game resource");

    // The task's queue and its handlers.
    if (vorn::VoIAllocPool* queuePool = maps.getPoolByName("UT_MESSAGE_QUEUE"))
        m_messageQueue =
            pools::create<vorn::VoMessageQueue>(maps, log, "UPDATE_TASK", "message queue", *queuePool, kUpdateQueueName);
    else
        notMade("message queue", "no pool \"UT_MESSAGE_QUEUE\"");
    bindMessageHandlers();
    initialisePhysicsStages();

    // Materials: every system's per-surface entry is added while the
    // manager is still open.
    {
        vorn::VoPhysicsWorld* world = m_physicsStage1 ? m_physicsStage1->getWorld() : nullptr;
        vorn::VoDataSetManager* dataSets = vorn::VoGlobalDataSetManager::it();
        if (vorn::VoIAllocPool* pool = maps.getPoolByName("PHYSICS_WORK"); pool && world && dataSets)
            m_materialManager = pools::create<voRacing::VoMaterialManager>(maps, log, "PHYSICS_WORK", "material manager",
                                                                           *world, *pool, kMaterialEntries, *dataSets);
        else
            notMade("material manager", "no pool \"PHYSICS_WORK\", physics world or data-set manager");
        if (m_materialManager) {
            vorn::vehiclePhysics::Car::registerPhysicsMaterialDataEntries(m_materialManager->getPhysicsMaterialManager());
            voRacing::VehicleMudUpdate::registerMaterialDataEntries(*m_materialManager);
            voRacing::WeatherFxPlugin::getInstance().registerMaterialDataEntries(*m_materialManager);
        }
    }

    initialiseSaveSystem();

    // Players.
    if (m_gameResource) {
        m_gameResource->set<game::PlayerManager>(m_playerManager);
        m_gameResource->set<game::LanguageDataManager>(&m_languageDataManager);
    }
    if (m_playerManager) m_playerManager->createAllPlayers();

    if (m_saveSystem)
        m_crossTitleSearch =
            pools::create<voRacing::CrossTitleSearch>(maps, log, "SAVE_GAME", "cross-title search", *m_saveSystem);
    else
        notMade("cross-title search", "no save system");
    game::SaveSystemGlobals::s_crossTitleSearch = m_crossTitleSearch;
    if (m_vehicleSettingsManager) registerProfileComponent(*m_vehicleSettingsManager, nullptr);

    if (m_vehicleSettingsManager)
        m_liverySaveSlotManager = pools::create<game::LiverySaveSlotManager>(
            maps, log, "UPDATE_TASK", "livery save slot manager", *m_vehicleSettingsManager);
    else
        notMade("livery save slot manager", "no vehicle settings manager");
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("REPLAY"))
        m_vehicleDamageRecorder =
            pools::create<voRacing::VehicleDamageRecorder>(maps, log, "REPLAY", "vehicle damage recorder", *pool);
    else
        notMade("vehicle damage recorder", "no pool \"REPLAY\"");

    // Progression.
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("REWARDS"); pool && m_careerManager && m_database && m_gameResource)
        m_rewards = pools::create<game::Rewards>(maps, log, "SMALL_SYSTEMS", "rewards", *pool, *m_careerManager,
                                                 *m_database, m_difficultyManager, *m_gameResource);
    else
        notMade("rewards", "no pool \"REWARDS\", career manager, game database or game resource");
    if (m_careerManager) m_careerManager->setRewards(m_rewards);
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("GAME_MODES"); pool && temporary && m_vehicleSystem)
        m_vehicleRaceProgressData = pools::create<voRacing::VehicleRaceProgressData>(
            maps, log, "GAME_MODES", "vehicle race progress data", *pool, *temporary, *m_vehicleSystem);
    else
        notMade("vehicle race progress data", "no pools \"GAME_MODES\" and \"UPDATE_TEMPORARY\" or no vehicle system");
    if (m_raceManagerProgressGlue) m_raceManagerProgressGlue->setVehicleRaceProgressData(m_vehicleRaceProgressData);

    if (vorn::VoIAllocPool* pool = maps.getPoolByName("VEHICLE_PLACEMENT");
        pool && m_vehicleSystem && m_vehicleRaceProgressData && m_broadcasterName)
        m_vehiclePlacementManager = pools::create<voRacing::vehiclePlacement::Manager>(
            maps, log, "VEHICLE_PLACEMENT", "vehicle placement manager", *pool, *m_vehicleSystem,
            *m_vehicleRaceProgressData, *m_broadcasterName, kPlacementSettings);
    else
        notMade("vehicle placement manager", "no pool \"VEHICLE_PLACEMENT\", vehicle system or progress data");

    if (vorn::VoIAllocPool* pool = maps.getPoolByName("GAME_MODES"); pool && m_broadcasterName && m_raceManagerProgressGlue)
        m_carMonitorManager = pools::create<game::CarMonitorManager>(maps, log, "GAME_MODES", "car monitor manager", *pool,
                                                                     *m_broadcasterName,
                                                                     m_raceManagerProgressGlue->getRaceManager());
    else
        notMade("car monitor manager", "no pool \"GAME_MODES\", broadcaster name or race manager glue");
    if (audio && m_raceManagerProgressGlue)
        m_triggerManager = pools::create<voRacing::TriggerManager>(
            maps, log, "AUDIO_CODE", "trigger manager", *audio,
            m_physicsStage1 ? m_physicsStage1->getWorld() : nullptr, *m_raceManagerProgressGlue);
    else
        notMade("trigger manager", "no pool \"AUDIO_CODE\" or no race manager glue");
    if (small)
        m_driverAssistsManager =
            pools::create<voRacing::driverAssists::Manager>(maps, log, "SMALL_SYSTEMS", "driver assists manager", *small);
    else
        notMade("driver assists manager", "no pool \"SMALL_SYSTEMS\"");

    initialiseAudio();

    if (m_vehicleSystem)
        m_physicsDev = pools::create<PhysicsDev>(maps, log, "UPDATE_TASK", "physics dev", maps, *m_vehicleSystem);
    else
        notMade("physics dev", "no vehicle system");
    m_particleUpdate1 = pools::create<PFX_Updateable1>(maps, log, "UPDATE_TASK", "particle update 1");
    m_particleUpdate2 = pools::create<PFX_Updateable2>(maps, log, "UPDATE_TASK", "particle update 2");
    m_particleSortWait = pools::create<PFX_UpdateableSortWait>(maps, log, "UPDATE_TASK", "particle sort wait");

    initialiseParticles();

    // Reset lines.
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("RESETLINES"); pool && m_broadcasterName) {
        vorn::VoPhysicsWorld* world = m_physicsStage1 ? m_physicsStage1->getWorld() : nullptr;
        m_resetLines = pools::create<voRacing::ResetLines>(maps, log, "RESETLINES", "reset lines", *pool,
                                                           *m_broadcasterName, nullptr, world);
        if (m_resetLines && m_materialManager) m_resetLines->registerMaterialDataEntries(*m_materialManager);
        if (m_raceManagerProgressGlue && m_vehicleSystem && m_vehiclePlacementManager && m_gameResource)
            m_resetLinesManager = pools::create<ResetLinesManager>(
                maps, log, "RESETLINES", "reset lines manager", *pool, *m_broadcasterName, *m_raceManagerProgressGlue,
                *m_vehicleSystem, *m_vehiclePlacementManager, m_careerManager, world, *m_gameResource);
        else
            notMade("reset lines manager", "no race manager glue, vehicle system, placement manager or game resource");
        if (m_resetLinesManager) m_resetLinesManager->setupMessage();
    } else {
        notMade("reset lines", "no pool \"RESETLINES\" or no broadcaster name");
    }

    // Unlocks; then the profile's components in their order.
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("UNLOCKS"); pool && m_database && m_rewards && m_gameResource)
        m_unlocks = pools::create<game::Unlocks>(maps, log, "UPDATE_TASK", "unlocks", "Unlocks", *m_database,
                                                 kBroadcasterName, *pool, m_achievements, *m_rewards, *m_gameResource);
    else
        notMade("unlocks", "no pool \"UNLOCKS\", game database, rewards or game resource");
    if (m_careerManager) m_careerManager->setUnlocks(m_unlocks);
    if (m_rewards) m_rewards->setUnlocks(m_unlocks);
    if (m_unlocks) registerProfileComponent(*m_unlocks, nullptr);
    if (m_careerManager) registerProfileComponent(*m_careerManager, nullptr);
    if (m_rewards) registerProfileComponent(*m_rewards, nullptr);
    registerProfileComponent(m_input, nullptr);

    if (m_materialManager)
        m_vehicleMudUpdate = pools::create<voRacing::VehicleMudUpdate>(maps, log, "VEHICLE_SYSTEM", "vehicle mud update",
                                                                       *m_materialManager, small, nullptr);
    else
        notMade("vehicle mud update", "no material manager");
    m_skidmarksUpdate = pools::create<SkidmarksUpdate>(maps, log, "SKIDMARKS", "skidmarks update", this,
                                                       maps.getPoolByName("SKIDMARKS"),
                                                       maps.getPoolByName("UPDATE_MARKS"));
    SkidmarksPlugin::getInstance().setSkidmarks(m_skidmarksUpdate);

    if (raceManager && m_broadcasterName)
        m_terminalDamageManager = pools::create<TerminalDamageManager>(maps, log, "RACE_MANAGER", "terminal damage manager",
                                                                       *raceManager, log, *m_broadcasterName);
    else
        notMade("terminal damage manager", "no pool \"RACE_MANAGER\" or no broadcaster name");
    if (m_playerManager && m_vehicleRaceProgressData && m_audioManager)
        m_flashbackHintSystem = pools::create<game::FlashbackHintSystem>(
            maps, log, "REPLAY", "flashback hint system", *m_playerManager, *m_vehicleRaceProgressData, m_osd,
            m_audioManager->getSpeechManager());
    else
        notMade("flashback hint system", "no player manager, progress data or audio manager");
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("OSD"); pool && m_osd)
        m_antiCheatMessagingSystem =
            pools::create<game::AntiCheatMessagingSystem>(maps, log, "OSD", "anti-cheat messaging system", *pool, *m_osd);
    else
        notMade("anti-cheat messaging system", "no pool \"OSD\" or no osd");

    // AI.
    if (m_cameraControllers[0] && m_raceManagerProgressGlue && m_vehicleSystem && m_vehiclePfxUpdateManager &&
        m_physicsStage1 && m_vehiclePlacementManager && m_gameResource && m_broadcasterName && m_driverAssistsManager)
        m_aiManager = pools::create<game::ai::Manager>(
            maps, log, "AI", "AI manager", maps, m_workerMap, *m_cameraControllers[0], *m_raceManagerProgressGlue,
            *m_vehicleSystem, *m_vehiclePfxUpdateManager, *m_physicsStage1, *m_vehiclePlacementManager, *m_gameResource,
            *m_broadcasterName, *m_driverAssistsManager);
    else
        notMade("AI manager", "a system it drives with is missing");
    if (m_aiManager) {
        if (m_audioManager) m_audioManager->setAIMediator(m_aiManager->getMediator());
        if (m_gameResource) m_gameResource->set<voRacing::ai::Mediator>(m_aiManager->getMediator());
        m_aiManager->setDebugItems(nullptr, m_debugPolyList, m_sliderMenuList, &getUpdateManager(),
                                   m_physicsUpdateManager);
    }

    m_ghostedTransparencyManager.setVehicleSystem(m_vehicleSystem);

    initialiseServices();

    registerAllUpdateables();
    initialiseGameResource();
    return true;
}

void UpdateTask::initialiseVehicleSystem(vorn::VoIAllocPool& pool, const vorn::VoStringBase& name) {
    vorn::VoMemoryMapDirectory& maps = m_memoryMapDirectory;
    vorn::VoILog* log = getLog();
    vorn::VoIAllocPool* temporary = maps.getPoolByName("UPDATE_TEMPORARY");
    if (!temporary) {
        if (log) log->print("UPDATE", "vehicle system not made: no pool \"UPDATE_TEMPORARY\"\n");
        return;
    }
    void* memory = pool.allocate(sizeof(voRacing::VehicleSystem), alignof(voRacing::VehicleSystem));
    if (!memory) {
        if (log) log->print("UPDATE", "vehicle system not made: pool \"VEHICLE_SYSTEM\" is full\n");
        return;
    }
    m_vehicleSystem = new (memory) voRacing::VehicleSystem(pool, *temporary, name, false, m_gameFFB, &m_input);
    if (void* cache = pool.allocate(sizeof(voRacing::ViewableCacheClear), alignof(voRacing::ViewableCacheClear)))
        m_viewableCacheClear = new (cache) voRacing::ViewableCacheClear(*m_vehicleSystem);
    else if (log)
        log->print("UPDATE", "viewable cache clear not made: pool \"VEHICLE_SYSTEM\" is full\n");
}

void UpdateTask::initialiseSaveSystem() {
    vorn::VoMemoryMapDirectory& maps = m_memoryMapDirectory;
    vorn::VoILog* log = getLog();
    vorn::VoIAllocPool* pool = maps.getPoolByName("SAVE_GAME");
    if (!pool) {
        if (log) log->print("UPDATE", "save system not made: no pool \"SAVE_GAME\"\n");
        return;
    }
    m_saveSystemUserInterface = pools::create<game::SaveSystemUserInterface>(
        maps, log, "SAVE_GAME", "save system user interface", m_languageDataManager);
    game::SaveSystemGlobals::s_userInterface = m_saveSystemUserInterface;
    m_protectedDataContext = pools::create<vorn::VoProtectedDataContext>(maps, log, "SAVE_GAME", "protected data context");

    vorn::VoSaveSystem2TitleInfo title;
    const char* gameTitle = m_languageDataManager.find("lng_game_title");
    title.m_titleName = gameTitle ? gameTitle : "";
    title.m_saveFolder = game::SaveSystemGlobals::getSaveFolderPath();

    // Saves are enciphered with the key of the packed-archive storage; a
    // build without that device has no key, and its saves stay plain.
    static const vorn::Transform::VoAESKey kNoKey;
    vorn::VoFileStreamDeviceFileSystem* device = game::StorageGlobals::s_discFileStreamDevice;
    m_saveTransform = device && device->getAESKey() ? device->getAESKey() : &kNoKey;

    if (m_saveSystemUserInterface) {
        m_saveSystem = pools::create<vorn::VoSaveSystem2>(maps, log, "SAVE_GAME", "save system", *pool,
                                                          *m_saveSystemUserInterface, title, *m_saveTransform,
                                                          kSaveQueueSize);
    } else {
        if (log) log->print("UPDATE", "save system not made: no user interface\n");
    }
    game::SaveSystemGlobals::s_saveSystem = m_saveSystem;
    if (m_saveSystem) {
        m_saveSystem->setPreferredProcessor(vorn::VoSaveSystem2::kPreferredProcessor);
        recordFailure(m_saveSystem->start());
    }

    if (vorn::VoIAllocPool* temporary = maps.getPoolByName("UPDATE_TEMPORARY"))
        m_collectionManager = pools::create<voRacing::savegame::CollectionManager>(
            maps, log, "SAVE_GAME", "save collection manager", *pool, *temporary, kCollectionBufferSize);
    else if (log)
        log->print("UPDATE", "save collection manager not made: no pool \"UPDATE_TEMPORARY\"\n");
    game::SaveSystemGlobals::s_collectionManager = m_collectionManager;
    if (m_collectionManager)
        recordFailure(m_collectionManager->addCollection(game::SaveSystemGlobals::c_profileCollectionName,
                                                         title.m_titleName.c_str(), "", "-", true,
                                                         m_protectedDataContext, true, true, kProfileCollectionFlags));
}

void UpdateTask::registerProfileComponent(voRacing::savegame::Component& component, const char* failureText) {
    if (!m_collectionManager) return;
    recordFailure(m_collectionManager->registerComponent(game::SaveSystemGlobals::c_profileCollectionName, component,
                                                         failureText));
}

void UpdateTask::initialiseAudio() {
    vorn::VoMemoryMapDirectory& maps = m_memoryMapDirectory;
    vorn::VoILog* log = getLog();
    vorn::VoIAllocPool* pool = maps.getPoolByName("AUDIO_CODE");
    vorn::VoIAllocPool* temporary = maps.getPoolByName("UPDATE_TEMPORARY");
    if (!pool || !temporary || !m_gameResource) {
        if (log)
            log->print("UPDATE", "audio not made: no pools \"AUDIO_CODE\" and \"UPDATE_TEMPORARY\" or no game resource\n");
        return;
    }
    m_audioGameInterface = pools::create<game::RDAudioGameInterface>(maps, log, "AUDIO_CODE", "audio game interface",
                                                                     *pool, *m_gameResource);
    if (m_audioGameInterface) {
        m_audioGameInterface->setRaceManagerGlue(m_raceManagerProgressGlue);
        // The disc stream's value is not read on this build: 0.
        m_audioManager = pools::create<voRacing::AudioManager>(
            maps, log, "AUDIO_CODE", "audio manager", *pool, maps, *temporary, *m_audioGameInterface,
            m_workerMap.getWorkerSet("audio"), m_cameraControllers[0], m_triggerManager, *m_gameResource, 0u);
    }
    if (m_audioManager && m_materialManager) m_audioManager->registerCollisionMaterialDataEntries(*m_materialManager);
    m_audioSpeakerManager = pools::create<game::AudioSpeakerManager>(maps, log, "AUDIO_CODE", "audio speaker manager");
    m_careerSpeechPlayer =
        pools::create<game::AudioCareerSpeechPlayer>(maps, log, "AUDIO_CODE", "career speech player", *pool);
    m_speechCommentaryPlayer =
        pools::create<game::AudioSpeechCommentaryPlayer>(maps, log, "AUDIO_CODE", "speech commentary player", *pool);
    m_tannoyHelper = pools::create<game::AudioTannoyHelper>(maps, log, "AUDIO_CODE", "tannoy helper");
    m_audioMarkupLoader =
        pools::create<game::AudioMarkupLoader>(maps, log, "AUDIO_CODE", "audio markup loader", *m_gameResource, *pool);
    if (m_audioManager)
        m_audioBeatAnimator = pools::create<game::AudioBeatAnimator>(maps, log, "AUDIO_CODE", "audio beat animator",
                                                                     *m_gameResource, *m_audioManager, *pool);
    else if (log)
        log->print("UPDATE", "audio beat animator not made: no audio manager\n");
    SingleThreadedUpdate::Exit::m_audioManager = m_audioManager;
    if (m_audioManager)
        m_audioMessageHandler = pools::create<game::AudioMessageHandler>(maps, log, "AUDIO_CODE",
                                                                         "audio message handler", *pool, *m_audioManager);
    else if (log)
        log->print("UPDATE", "audio message handler not made: no audio manager\n");
    if (m_audioManager) registerProfileComponent(*m_audioManager, nullptr);
    if (m_careerSpeechPlayer)
        registerProfileComponent(*m_careerSpeechPlayer,
                                 "Failed to register the Career Speech Player save game component");
}

void UpdateTask::initialiseParticles() {
    vorn::VoMemoryMapDirectory& maps = m_memoryMapDirectory;
    vorn::VoILog* log = getLog();
    // The particle manager comes from its render plugin; the headless
    // build has none, so the particle updateables stay uninitialised.
    ParticleManagerPlugin& plugin = ParticleManagerPlugin::getInstance();
    vorn::VoPFX_Manager* particles = plugin.createPFXManager();
    if (particles) {
        if (m_particleUpdate1) m_particleUpdate1->initialise(particles);
        if (m_particleUpdate2) m_particleUpdate2->initialise(particles, m_workerMap.getWorkerSet("pfxUpdate2"), this);
        if (m_particleSortWait) m_particleSortWait->initialise(particles);
        if (m_audioManager) m_audioManager->initializeAudioParticleCallback(particles);
    }
    vorn::VoDebugFontQueue& fonts = vorn::VoSingleton<vorn::VoDebugFontQueue>::it();
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("PFX"); pool && m_vehicleSystem && m_materialManager) {
        m_environmentPfxUpdateManager = pools::create<EnvironmentPFXUpdateManager>(
            maps, log, "PFX", "environment particle update manager", *pool, particles, *m_vehicleSystem,
            *m_materialManager, nullptr, fonts);
        if (m_environmentPfxUpdateManager) {
            m_environmentPfxUpdateManager->initialise();
            m_environmentPfxUpdateManager->setCameraController(m_cameraControllers[0]);
        }
        plugin.setEnvironmentManager(m_environmentPfxUpdateManager);
        m_vehiclePfxUpdateManager = pools::create<VehiclePFXUpdateManager>(
            maps, log, "PFX", "vehicle particle update manager", *pool, particles, *m_materialManager,
            m_cameraControllers[0], nullptr, fonts);
        if (m_vehiclePfxUpdateManager) m_vehiclePfxUpdateManager->initialise();
        plugin.setVehicleManager(m_vehiclePfxUpdateManager);
    } else if (log) {
        log->print("UPDATE", "particle update managers not made: no pool \"PFX\", vehicle system or material manager\n");
    }
    if (m_physicsUpdateManager) {
        m_physicsUpdateManager->setParticleManager(particles);
        m_physicsUpdateManager->setParticleSortWait(m_particleSortWait);
    }
}

void UpdateTask::publishWorld() {
    vorn::VoGameResource* resource = m_gameResource;
    if (!resource) return;
    resource->set<vorn::VoLiveProtectedBuffer>(m_protectedBuffer);
    resource->set<vorn::VoIProtectedDataContext>(m_protectedDataContext);
    resource->set<vorn::VoRemoteDebugRenderer>(m_debugRenderer);
    resource->set<vorn::VoPolyList2d>(m_debugPolyList);
    resource->set<voRacing::AudioManager>(m_audioManager);
    resource->set<voRacing::CameraController>(m_cameraControllers[0]);
    resource->set<voRacing::driverAssists::Manager>(m_driverAssistsManager);
    resource->set<voRacing::IDataChecksumMonitor>(m_dataChecksumMonitor);
    resource->set<voRacing::progress::Manager>(
        m_raceManagerProgressGlue ? &m_raceManagerProgressGlue->getProgressManager() : nullptr);
    resource->set<voRacing::RaceManager>(m_raceManagerProgressGlue ? &m_raceManagerProgressGlue->getRaceManager()
                                                                   : nullptr);
    resource->set<voRacing::RaceManagerProgressGlue>(m_raceManagerProgressGlue);
    resource->set<voRacing::ResetLines>(m_resetLines);
    resource->set<voRacing::TriggerManager>(m_triggerManager);
    resource->set<voRacing::VehicleDamageRecorder>(m_vehicleDamageRecorder);
    resource->set<voRacing::VehicleMudUpdate>(m_vehicleMudUpdate);
    resource->set<voRacing::vehiclePlacement::Manager>(m_vehiclePlacementManager);
    resource->set<voRacing::VehicleSystem>(m_vehicleSystem);
    resource->set<voRacing::VehicleRaceProgressData>(m_vehicleRaceProgressData);
    resource->set<EnvironmentPFXUpdateManager>(m_environmentPfxUpdateManager);
    resource->set<PhysicsUpdateableStage1>(m_physicsStage1);
    resource->set<ResetLinesManager>(m_resetLinesManager);
    resource->set<VehiclePFXUpdateManager>(m_vehiclePfxUpdateManager);
    resource->set<SkidmarksUpdate>(m_skidmarksUpdate);
    resource->set<game::achievements::Achievements>(m_achievements);
    resource->set<game::AvatarRewards>(m_avatarRewards);
    resource->set<game::ai::Manager>(m_aiManager);
    resource->set<game::AudioSpeakerManager>(m_audioSpeakerManager);
    resource->set<game::AudioCareerSpeechPlayer>(m_careerSpeechPlayer);
    resource->set<game::AudioSpeechCommentaryPlayer>(m_speechCommentaryPlayer);
    resource->set<game::AudioTannoyHelper>(m_tannoyHelper);
    resource->set<game::career::CareerManager>(m_careerManager);
    resource->set<game::CarMonitorManager>(m_carMonitorManager);
    resource->set<game::CatchUp>(m_catchUp);
    resource->set<game::database::Database>(m_database);
    resource->set<game::DifficultyManager>(m_difficultyManager);
    resource->set<game::FlashbackHintSystem>(m_flashbackHintSystem);
    resource->set<game::GhostedTransparencyManager>(&m_ghostedTransparencyManager);
    resource->set<game::LanguageDataManager>(&m_languageDataManager);
    resource->set<vorn::VoLanguageStringHandler>(&m_languageDataManager);
    resource->set<game::NetDownloadServerConfigFileSingleThreaded>(m_serverConfigDownloader);
    resource->set<game::Osd>(m_osd);
    resource->set<game::PlayerManager>(m_playerManager);
    resource->set<game::Rewards>(m_rewards);
    resource->set<game::Unlocks>(m_unlocks);
    resource->set<game::VehicleSettingsManager>(m_vehicleSettingsManager);
    resource->set<DataExporters>(&m_dataExporters);
}

}  // namespace TZK4

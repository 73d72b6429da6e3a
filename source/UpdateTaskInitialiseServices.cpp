// The update task's first phase, second half: game modes, progression,
// network, front end and the services made after the race world
// (initialise makes the world first and calls this).

#include <cstdint>
#include "ApplicationMessages.h"
#include "CatchUp.h"
#include "DriverAssistsManager.h"
#include "SystemEventManager.h"
#include "component/game_component_object_manager.h"
#include "component/game_component_scene_manager.h"
#include "game_race_type_config.h"
#include "game_result_manager.h"
#include "game_virtual_time_glue.h"
#include "fe/osd/game_osd.h"
#include "tzk4_profile_settings.h"
#include "photo_mode/VoPhotoMode.h"
#include "game_dof_arbiter.h"
#include "game_entity_collision_trigger_manager.h"
#include "game_ghost_lap_recorder.h"
#include "voracing_ornament_anim_update.h"
#include "BatteryManager.h"
#include "BenchmarkMode.h"
#include "Input2.h"
#include "UpdateTask.h"
#include "UpdateTaskGameResource.h"
#include "UpdateTaskPools.h"
#include "core/kernel/VoGameResource.h"
#include "database/GameDatabaseProcessor.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/parallel/VoMessageBroadcaster.h"
#include "graphics/VoPolyList2d.h"
#include "news/ManualNewsSupplier.h"
#include "news/VoNewsCoordinator.h"
#include "storage/ServerSettings.h"

namespace TZK4 {

void UpdateTask::initialiseServices() {
    vorn::VoMemoryMapDirectory& maps = m_memoryMapDirectory;
    vorn::VoILog* log = getLog();

    // Game modes.
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("GAME_MODES"); pool && m_gameResource) {
        m_objectManager = pools::create<game::component::ObjectManager>(maps, log, "GAME_MODES",
                                                                        "game-mode object manager", *pool, *m_gameResource);
        if (m_objectManager)
            m_sceneManager = pools::create<game::component::SceneManager>(
                maps, log, "GAME_MODES", "scene manager", *pool, *m_objectManager, *m_gameResource);
    } else if (log) {
        log->print("UPDATE", "game-mode object and scene managers not made: no pool \"GAME_MODES\" or no game "
                             "resource\n");
    }
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("GAME_MODES")) {
        m_entityCollisionTriggerManager = pools::create<game::EntityCollisionTriggerManager>(
            maps, log, "GAME_MODES", "entity collision trigger manager", *pool);
        if (m_entityCollisionTriggerManager)
            getUpdateManager().registerUpdateable(*m_entityCollisionTriggerManager, 18, "Entity collision manager", 14,
                                                  1);
    } else if (log) {
        log->print("UPDATE", "entity collision trigger manager not made: no pool \"GAME_MODES\"\n");
    }

    if (vorn::VoIAllocPool* pool = maps.getPoolByName("GAME_MODES"); pool && m_database && m_gameResource)
        m_resultManager = pools::create<game::ResultManager>(maps, log, "GAME_MODES", "result manager", *pool,
                                                             *m_database, *m_gameResource);
    else if (log)
        log->print("UPDATE", "result manager not made: no pool \"GAME_MODES\", game database or game resource\n");

    m_batteryManager = pools::create<voRacing::BatteryManager>(maps, log, "GAME_MODES", "battery manager",
                                                               maps.getPoolByName("GAME_MODES"));
    voRacing::BenchmarkMode::g_singleton.setBatteryManager(m_batteryManager);
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("GAME_MODES"))
        m_virtualTimeGlue = pools::create<game::VirtualTimeGlue>(maps, log, "GAME_MODES", "virtual time glue", *pool);
    else if (log)
        log->print("UPDATE", "virtual time glue not made: no pool \"GAME_MODES\"\n");

    if (vorn::VoIAllocPool* pool = maps.getPoolByName("GHOST_LAP_RECORDER")) {
        m_ghostLapRecorder =
            pools::create<game::GhostLapRecorder>(maps, log, "GHOST_LAP_RECORDER", "ghost lap recorder", *pool);
        if (m_ghostLapRecorder)
            getUpdateManager().registerUpdateable(*m_ghostLapRecorder, 18, "Ghost Lap Recorder", 14, 1);
    } else if (log) {
        log->print("UPDATE", "ghost lap recorder not made: no pool \"GHOST_LAP_RECORDER\"\n");
    }

    if (vorn::VoIAllocPool* pool = maps.getPoolByName("SMALL_SYSTEMS"))
        m_ornamentAnimUpdate =
            pools::create<voRacing::OrnamentAnimUpdate>(maps, log, "SMALL_SYSTEMS", "ornament animation update", *pool);
    else if (log)
        log->print("UPDATE", "ornament animation update not made: no pool \"SMALL_SYSTEMS\"\n");

    // Reseeded from the wall clock's time of day.
    m_random.seed(randomSeedNow());

    if (vorn::VoIAllocPool* pool = m_pool) {
        m_newsCoordinator =
            pools::create<vorn::VoNewsCoordinator>(maps, log, "UPDATE_TASK", "news coordinator", *pool, log, 100u, 1u);
        if (m_newsCoordinator)
            m_manualNewsSupplier = pools::create<game::ManualNewsSupplier>(
                maps, log, "UPDATE_TASK", "manual news supplier", *pool, *m_newsCoordinator, 1ul, 1ul);
        m_serverSettings = pools::create<game::ServerSettings>(maps, log, "UPDATE_TASK", "server settings", *pool);
    } else {
        if (log) log->print("UPDATE", "news and server settings not made: no pool \"UPDATE_TASK\"\n");
    }

    if (vorn::VoIAllocPool* pool = maps.getPoolByName("GAME_MODES"); pool && m_gameResource)
        m_raceTypeConfig =
            pools::create<game::RaceTypeConfig>(maps, log, "GAME_MODES", "race type config", *pool, *m_gameResource);
    else if (log)
        log->print("UPDATE", "race type config not made: no pool \"GAME_MODES\" or no game resource\n");

    if (vorn::VoIAllocPool* pool = maps.getPoolByName("PROFILE_SETTINGS"))
        m_profileSettings = pools::create<ProfileSettings>(maps, log, "PROFILE_SETTINGS", "profile settings", *pool);
    else if (log)
        log->print("UPDATE", "profile settings not made: no pool \"PROFILE_SETTINGS\"\n");
    if (vorn::VoIAllocPool* pool = m_pool)
        m_photoMode = pools::create<vorn::VoPhotoMode>(maps, log, "UPDATE_TASK", "photo mode", *pool);
    else if (log)
        log->print("UPDATE", "photo mode not made: no pool \"UPDATE_TASK\"\n");
    if (m_gameResource) m_gameResource->set<ProfileSettings>(m_profileSettings);

    m_depthOfFieldArbiter =
        pools::create<game::DepthOfFieldArbiter>(maps, log, "SMALL_SYSTEMS", "depth-of-field arbiter");
    if (m_gameResource) m_gameResource->set<game::DepthOfFieldArbiter>(m_depthOfFieldArbiter);

}

void UpdateTask::cleanupServices() {
    vorn::VoMemoryMapDirectory& maps = m_memoryMapDirectory;
    // The benchmark keeps no link to a manager that is gone.
    if (m_batteryManager && voRacing::BenchmarkMode::g_singleton.getBatteryManager() == m_batteryManager)
        voRacing::BenchmarkMode::g_singleton.setBatteryManager(nullptr);
    pools::destroy(maps, "GAME_MODES", m_entityCollisionTriggerManager);
    pools::destroy(maps, "GHOST_LAP_RECORDER", m_ghostLapRecorder);
    if (m_gameResource) {
        m_gameResource->set<game::ResultManager>(nullptr);
        m_gameResource->set<game::VirtualTimeGlue>(nullptr);
        m_gameResource->set<game::RaceTypeConfig>(nullptr);
    }
    pools::destroy(maps, "GAME_MODES", m_resultManager);
    pools::destroy(maps, "GAME_MODES", m_batteryManager);
    pools::destroy(maps, "GAME_MODES", m_virtualTimeGlue);
    // Not in the destruction order; freed here with its pool's other systems.
    pools::destroy(maps, "GAME_MODES", m_raceTypeConfig);
    if (m_gameResource) {
        m_gameResource->set<game::component::SceneManager>(nullptr);
        m_gameResource->set<game::component::ObjectManager>(nullptr);
    }
    pools::destroy(maps, "GAME_MODES", m_sceneManager);
    pools::destroy(maps, "GAME_MODES", m_objectManager);
    if (m_gameResource) m_gameResource->set<vorn::VoPhotoMode>(nullptr);
    pools::destroy(maps, "UPDATE_TASK", m_photoMode);
    pools::destroy(maps, "UPDATE_TASK", m_manualNewsSupplier);
    pools::destroy(maps, "UPDATE_TASK", m_serverSettings);
    pools::destroy(maps, "UPDATE_TASK", m_newsCoordinator);
    if (m_gameResource) m_gameResource->set<ProfileSettings>(nullptr);
    pools::destroy(maps, "PROFILE_SETTINGS", m_profileSettings);
    if (m_gameResource) m_gameResource->set<game::DepthOfFieldArbiter>(nullptr);
    pools::destroy(maps, "SMALL_SYSTEMS", m_depthOfFieldArbiter);
}

namespace {

template <class T>
void add(vorn::VoUpdateManager& manager, T* updateable, int priority, const char* name, int mask) {
    if (updateable) manager.registerUpdateable(*updateable, priority, name, mask, 1);
}

template <class T>
void remove(vorn::VoUpdateManager& manager, T* updateable) {
    if (updateable) manager.deregisterUpdateable(*updateable);
}

}  // namespace

void UpdateTask::registerServiceUpdateables() {
    vorn::VoUpdateManager& manager = getUpdateManager();
    add(manager, m_profileSettings, 1, "ProfileSettings", -1);
    add(manager, m_objectManager, 1, "game object manager", 10);
    add(manager, m_sceneManager, 1, "scene manager", 2);
    add(manager, m_resultManager, 1, "result manager", 2);
    add(manager, m_ornamentAnimUpdate, 27, "ornament anim update", -1);
}

void UpdateTask::deregisterServiceUpdateables() {
    vorn::VoUpdateManager& manager = getUpdateManager();
    remove(manager, m_profileSettings);
    remove(manager, m_objectManager);
    remove(manager, m_sceneManager);
    remove(manager, m_resultManager);
    remove(manager, m_ornamentAnimUpdate);
    // Registered when they were made; they go before their systems do.
    remove(manager, m_entityCollisionTriggerManager);
    remove(manager, m_ghostLapRecorder);
}

void UpdateTask::initialiseGameResource() {
    publishWorld();
    vorn::VoGameResource* resource = m_gameResource;
    if (!resource) return;
    resource->set<vorn::VoMemoryMapDirectory>(&m_memoryMapDirectory);
    resource->set<vorn::VoNewsCoordinator>(m_newsCoordinator);
    resource->set<vorn::VoPhotoMode>(m_photoMode);
    resource->set<game::CatchUp>(m_catchUp);
    resource->set<game::component::ObjectManager>(m_objectManager);
    resource->set<game::component::SceneManager>(m_sceneManager);
    resource->set<game::ResultManager>(m_resultManager);
    resource->set<game::VirtualTimeGlue>(m_virtualTimeGlue);
    resource->set<game::RaceTypeConfig>(m_raceTypeConfig);
    resource->set<voRacing::driverAssists::Manager>(m_driverAssistsManager);
    resource->set<game::Osd>(m_osd);
    resource->set<vorn::VoPolyList2d>(m_debugPolyList);
    resource->set<vorn::VoTimer, game::game_resource_bindings::DLCTimer>(&m_dlcTimer);
    resource->set<vorn::VoTimer, game::game_resource_bindings::SessionTimer>(&m_sessionTimer);
    resource->set<vorn::VoWorkerMap>(&m_workerMap);
    resource->set<vorn::VoRandom>(&m_random);
    resource->set<vorn::VoUpdateManagerTask>(this);
    resource->set<voRacing::IChecksumManager>(m_checksumManager);
    resource->set<voRacing::Input2>(&m_input);
    resource->set<UpdateTask>(this);
    resource->set<game::GameLocaleSystem>(&m_gameLocaleSystem);
    resource->set<game::LanguageDataManager>(&m_languageDataManager);
    resource->set<game::ManualNewsSupplier>(m_manualNewsSupplier);
    resource->set<game::StorageSystem>(m_storageSystem);
    resource->set<game::UpdateTaskFlags>(&m_updateTaskFlags);
    resource->set<game::ServerSettings>(m_serverSettings);
    resource->set<voRacing::BatteryManager>(m_batteryManager);
    resource->set<voRacing::OrnamentAnimUpdate>(m_ornamentAnimUpdate);
    resource->set<game::EntityCollisionTriggerManager>(m_entityCollisionTriggerManager);
    resource->set<game::GhostLapRecorder>(m_ghostLapRecorder);
    resource->set<game::DepthOfFieldArbiter>(m_depthOfFieldArbiter);
}

}  // namespace TZK4

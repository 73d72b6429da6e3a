// The update task's first phase, second half: game modes, progression,
// network, front end and the services made after the race world
// (initialise makes the world first and calls this).

#include <cstdint>
#include <type_traits>

// Before the Windows-shaped headers: their socket macro "select" would
// rewrite the vector maths' function of that name.
#include "PhysicsUpdateables.h"

#include "ApplicationMessages.h"
#include "AvatarRewards.h"
#include "BatteryManager.h"
#include "BenchmarkMode.h"
#include "CatchUp.h"
#include "DriverAssistsManager.h"
#include "Input2.h"
#include "LightsPlugin.h"
#include "ParticleManagerPlugin.h"
#include "Rewards.h"
#include "SaveSystemGlobals.h"
#include "SingleThreadedUpdateExit.h"
#include "achievements/VoAchievementsSteam.h"
#include "SystemEventManager.h"
#include "Unlocks.h"
#include "UpdateTask.h"
#include "UpdateTaskGameResource.h"
#include "UpdateTaskPools.h"
#include "VehicleSettingsManager.h"
#include "achievements/Achievements.h"
#include "ai/AIManager.h"
#include "audio/AudioBeatAnimator.h"
#include "audio/AudioCareerSpeechPlayer.h"
#include "audio/AudioManager.h"
#include "audio/AudioSpeakerManager.h"
#include "audio/AudioSpeechCommentaryPlayer.h"
#include "career/CareerManager.h"
#include "component/game_component_object_manager.h"
#include "component/game_component_scene_manager.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/kernel/VoGameResource.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/parallel/VoMessageBroadcaster.h"
#include "core/parallel/VoWorkerMap.h"
#include "cutscene/game_car_sequence_replay.h"
#include "cutscene/game_cutscene_manager.h"
#include "cutscene/game_start_lights_config.h"
#include "database/GameDatabaseProcessor.h"
#include "dlc_dll/VoDlcDllManager.h"
#include "fe/game_fe_update.h"
#include "fe/interfaces/career/game_fe_interfaces_career_interface.h"
#include "fe/game_fe_update_glue.h"
#include "fe/osd/game_osd.h"
#include "fe/osd/game_osd_race_progress_info.h"
#include "game_awards.h"
#include "game_career_progress_helper.h"
#include "game_career_team_offer_manager.h"
#include "game_dof_arbiter.h"
#include "game_entity_collision_trigger_manager.h"
#include "game_game_interface_manager.h"
#include "game_ghost_lap_manager.h"
#include "game_ghost_lap_recorder.h"
#include "game_handbrake_tutorial.h"
#include "game_local_game_interface.h"
#include "game_online_shop_purchasing.h"
#include "game_organism_race_progress_monitor.h"
#include "game_persistent_wear.h"
#include "game_race_history.h"
#include "game_race_type_config.h"
#include "game_record_manager.h"
#include "game_result_manager.h"
#include "game_statistics_gatherer.h"
#include "game_vehicle_setup_manager.h"
#include "game_virtual_result_database_interface.h"
#include "game_virtual_time_glue.h"
#include "graphics/VoPolyList2d.h"
#include "locale/LanguageDataManager.h"
#include "network/game_net_rank_interface.h"
#include "network/game_ozunet_manager.h"
#include "network/tzk4_net_manager.h"
#include "news/ManualNewsSupplier.h"
#include "news/VoNewsCoordinator.h"
#include "objective/game_objective_objective_manager.h"
#include "patch/game_single_race_championship.h"
#include "photo_mode/VoPhotoMode.h"
#include "presence/VoPresenceManager.h"
#include "progress/RaceManagerProgressGlue.h"
#include "RaceTriggerUpdateable.h"
#include "VehicleSystem.h"
#include "savegame/CollectionManager.h"
#include "special_effects/voracing_special_effects.h"
#include "storage/ServerSettings.h"
#include "storage/StorageGlobals.h"
#include "tzk4_profile_settings.h"
#include "voracing_dynamic_routes.h"
#include "voracing_dynamic_routes_exposure.h"
#include "voracing_ornament_anim_update.h"

namespace TZK4 {

namespace {

using StatsLeaderboard = game::NetRankInterface<vorn::VoNetStatsLeaderboardEntry>;
using CombinedLeaderboard = game::NetRankInterface<game::NetCombinedLeaderboardEntry>;

// The line pools::create writes, for a system whose pool is missing before
// its constructor's arguments can be formed.
void noPool(vorn::VoILog* log, const char* what, const char* pool) {
    if (log) log->print("UPDATE", "%s not made: no pool \"%s\"\n", what, pool);
}

void notMade(vorn::VoILog* log, const char* what, const char* missing) {
    if (log) log->print("UPDATE", "%s not made: no %s\n", what, missing);
}

// A failure is recorded and the start-up goes on.
void registerInProfile(voRacing::savegame::CollectionManager* collections, voRacing::savegame::Component* component,
                       const char* failureText = nullptr) {
    if (!collections || !component) return;
    if (vorn::VOerrno error =
            collections->registerComponent(game::SaveSystemGlobals::c_profileCollectionName, *component, failureText))
        vorn::voErrnoSilent(error);
}

void unregisterFromProfile(voRacing::savegame::CollectionManager* collections,
                           voRacing::savegame::Component* component) {
    if (!collections || !component) return;
    if (vorn::VOerrno error =
            collections->unregisterComponent(game::SaveSystemGlobals::c_profileCollectionName, component->getName()))
        vorn::voErrnoSilent(error);
}

template <class T>
void add(vorn::VoUpdateManager& manager, T* updateable, int priority, const char* name, int mask) {
    if (updateable) manager.registerUpdateable(*updateable, priority, name, mask, 1);
}

template <class T>
void remove(vorn::VoUpdateManager& manager, T* updateable) {
    if (updateable) manager.deregisterUpdateable(*updateable);
}

}  // namespace

void UpdateTask::initialiseServices() {
    vorn::VoMemoryMapDirectory& maps = m_memoryMapDirectory;
    vorn::VoILog* log = getLog();
    vorn::VoIAllocPool* modes = maps.getPoolByName("GAME_MODES");
    vorn::VoIAllocPool* career = maps.getPoolByName("NEW_CAREER");
    vorn::VoIAllocPool* temporary = maps.getPoolByName("UPDATE_TEMPORARY");
    voRacing::RaceManager* raceManager =
        m_raceManagerProgressGlue ? &m_raceManagerProgressGlue->getRaceManager() : nullptr;
    voRacing::progress::Manager* progressManager =
        m_raceManagerProgressGlue ? &m_raceManagerProgressGlue->getProgressManager() : nullptr;

    // Game modes.
    if (modes && m_gameResource) {
        m_objectManager = pools::create<game::component::ObjectManager>(maps, log, "GAME_MODES",
                                                                        "game-mode object manager", *modes, *m_gameResource);
        if (m_objectManager)
            m_sceneManager = pools::create<game::component::SceneManager>(
                maps, log, "GAME_MODES", "scene manager", *modes, *m_objectManager, *m_gameResource);
    } else if (log) {
        log->print("UPDATE", "game-mode object and scene managers not made: no pool \"GAME_MODES\" or no game "
                             "resource\n");
    }
    if (modes)
        m_dynamicRoutes = pools::create<voRacing::DynamicRoutes>(maps, log, "GAME_MODES", "dynamic routes", *modes,
                                                                 progressManager,
                                                                 m_aiManager ? m_aiManager->getMediator() : nullptr);
    else
        noPool(log, "dynamic routes", "GAME_MODES");
    m_dynamicRoutesExposure = pools::create<voRacing::DynamicRoutesExposure>(
        maps, log, "DEBUG", "dynamic routes exposure", m_vehicleSystem, m_dynamicRoutes, m_cameraControllers[0]);
    m_virtualResultDatabaseInterface = pools::create<game::VirtualResultDatabaseInterface>(
        maps, log, "GAME_MODES", "virtual result database interface", m_database, m_difficultyManager,
        m_vehicleRaceProgressData, m_careerManager, m_vehicleSystem);
    if (modes) {
        m_entityCollisionTriggerManager = pools::create<game::EntityCollisionTriggerManager>(
            maps, log, "GAME_MODES", "entity collision trigger manager", *modes);
        if (m_entityCollisionTriggerManager)
            getUpdateManager().registerUpdateable(*m_entityCollisionTriggerManager, 18, "Entity collision manager", 14,
                                                  1);
    } else if (log) {
        log->print("UPDATE", "entity collision trigger manager not made: no pool \"GAME_MODES\"\n");
    }

    if (modes && m_database && m_gameResource)
        m_resultManager = pools::create<game::ResultManager>(maps, log, "GAME_MODES", "result manager", *modes,
                                                             *m_database, *m_gameResource);
    else if (log)
        log->print("UPDATE", "result manager not made: no pool \"GAME_MODES\", game database or game resource\n");
    registerInProfile(m_collectionManager, m_resultManager);
    if (career && m_gameResource) {
        m_teamOfferManager = pools::create<game::career::TeamOfferManager>(
            maps, log, "NEW_CAREER", "team offer manager", *career, *m_gameResource, m_database);
        registerInProfile(m_collectionManager, m_teamOfferManager);
        m_awards = pools::create<game::Awards>(maps, log, "NEW_CAREER", "awards", *career, m_database,
                                               *m_gameResource, m_languageDataManager);
    } else if (log) {
        log->print("UPDATE", "team offer manager and awards not made: no pool \"NEW_CAREER\" or no game resource\n");
    }

    m_batteryManager = pools::create<voRacing::BatteryManager>(maps, log, "GAME_MODES", "battery manager", modes);
    voRacing::BenchmarkMode::g_singleton.setBatteryManager(m_batteryManager);
    if (modes)
        m_virtualTimeGlue = pools::create<game::VirtualTimeGlue>(maps, log, "GAME_MODES", "virtual time glue", *modes);
    else if (log)
        log->print("UPDATE", "virtual time glue not made: no pool \"GAME_MODES\"\n");
    if (m_careerManager) m_careerManager->setVirtualResultDatabase(m_virtualResultDatabaseInterface);

    // Ghost laps.
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("GHOST_LAP_MANAGER"); pool && temporary)
        m_ghostLapManager =
            pools::create<game::GhostLapManager>(maps, log, "GHOST_LAP_MANAGER", "ghost lap manager", *pool,
                                                 *temporary, m_collectionManager, m_database, m_playerManager);
    else if (log)
        log->print("UPDATE", "ghost lap manager not made: no pools \"GHOST_LAP_MANAGER\" and \"UPDATE_TEMPORARY\"\n");
    if (m_careerManager) m_careerManager->setGhostLapManager(m_ghostLapManager);
    if (m_vehicleSettingsManager) m_vehicleSettingsManager->setGhostLapManager(m_ghostLapManager);
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("GHOST_LAP_RECORDER")) {
        m_ghostLapRecorder =
            pools::create<game::GhostLapRecorder>(maps, log, "GHOST_LAP_RECORDER", "ghost lap recorder", *pool);
        if (m_ghostLapRecorder)
            getUpdateManager().registerUpdateable(*m_ghostLapRecorder, 18, "Ghost Lap Recorder", 14, 1);
    } else if (log) {
        log->print("UPDATE", "ghost lap recorder not made: no pool \"GHOST_LAP_RECORDER\"\n");
    }

    if (modes && m_gameResource)
        m_localGameInterface = pools::create<game::LocalGameInterface>(
            maps, log, "GAME_MODES", "local game interface", *modes, *m_gameResource, m_careerManager, raceManager,
            m_vehicleSystem, m_playerManager, m_languageDataManager);
    else if (log)
        log->print("UPDATE", "local game interface not made: no pool \"GAME_MODES\" or no game resource\n");

    // Special effects need particles: headless there is no particle manager.
    if (vorn::VoPFX_Manager* particles = ParticleManagerPlugin::getInstance().getParticleManager()) {
        if (m_pool)
            m_specialEffectManager = voRacing::SpecialEffectManager::create(
                *m_pool, particles, game::LightsPlugin::getInstance().getLightsUpdate(), nullptr);
        if (!m_specialEffectManager) notMade(log, "special effect manager", "room in pool \"UPDATE_TASK\"");
    }

    m_handbrakeTutorial =
        pools::create<game::HandbrakeTutorial>(maps, log, "UPDATE_TASK", "handbrake tutorial", m_playerManager);
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("SMALL_SYSTEMS"))
        m_ornamentAnimUpdate =
            pools::create<voRacing::OrnamentAnimUpdate>(maps, log, "SMALL_SYSTEMS", "ornament animation update", *pool);
    else if (log)
        log->print("UPDATE", "ornament animation update not made: no pool \"SMALL_SYSTEMS\"\n");
    if (m_audioManager) m_audioManager->setOrnamentAnimUpdate(m_ornamentAnimUpdate);

    // Race history and what it is linked with.
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("RACE_HISTORY"); pool && temporary)
        m_raceHistory = pools::create<game::RaceHistory>(
            maps, log, "RACE_HISTORY", "race history", *pool, *temporary, "RaceHistory", m_database, m_unlocks,
            m_careerManager, m_resetLinesManager, m_broadcasterName ? m_broadcasterName->c_str() : nullptr,
            m_ghostLapRecorder, m_protectedBuffer, m_vehicleSystem, this);
    else if (log)
        log->print("UPDATE", "race history not made: no pools \"RACE_HISTORY\" and \"UPDATE_TEMPORARY\"\n");
    if (m_raceHistory) {
        m_raceHistory->setAchievements(m_achievements);
        m_raceHistory->setAwards(m_awards);
        if (raceManager) raceManager->setAchievementMonitor(m_achievements ? &m_achievements->getMonitor() : nullptr);
        if (m_careerManager) m_careerManager->setRaceHistory(m_raceHistory);
        if (m_rewards) m_rewards->setRaceHistory(m_raceHistory);
        if (m_unlocks) m_unlocks->setRaceHistory(m_raceHistory);
        registerInProfile(m_collectionManager, m_raceHistory);
    }

    if (m_pool && m_gameResource) {
        m_onlineShopPurchasing = pools::create<game::OnlineShopPurchasing>(
            maps, log, "UPDATE_TASK", "online shop purchasing", *m_pool, "OnlinePurchasing", *m_gameResource,
            m_database);
        registerInProfile(m_collectionManager, m_onlineShopPurchasing);
    } else if (log) {
        log->print("UPDATE", "online shop purchasing not made: no pool \"UPDATE_TASK\" or no game resource\n");
    }

    if (m_database && m_rewards && m_careerManager && m_raceHistory && m_vehicleSettingsManager && m_gameResource)
        m_statisticsGatherer = pools::create<game::StatisticsGatherer>(
            maps, log, "NEW_CAREER", "statistics gatherer", *m_rewards, *m_raceHistory, *m_careerManager,
            m_achievements, *m_vehicleSettingsManager, *m_database, *m_gameResource);
    else
        notMade(log, "statistics gatherer",
                "game database, rewards, career manager, race history or vehicle settings manager");

    // Reseeded from the wall clock's time of day.
    m_random.seed(randomSeedNow());

    if (vorn::VoIAllocPool* pool = m_pool) {
        m_newsCoordinator =
            pools::create<vorn::VoNewsCoordinator>(maps, log, "UPDATE_TASK", "news coordinator", *pool, log, 100u, 1u);
        if (m_newsCoordinator)
            m_manualNewsSupplier = pools::create<game::ManualNewsSupplier>(
                maps, log, "UPDATE_TASK", "manual news supplier", *pool, *m_newsCoordinator, 1ul, 1ul);
        m_serverSettings = pools::create<game::ServerSettings>(maps, log, "UPDATE_TASK", "server settings", *pool);
        if (m_serverSettings)
            m_serverSettings->registerProcessor(&game::FE::interfaces::CareerInterface::s_settingsProcessor);
    } else {
        if (log) log->print("UPDATE", "news and server settings not made: no pool \"UPDATE_TASK\"\n");
    }

    // Network.
    vorn::VoIAllocPool* network = maps.getPoolByName("NETWORK");
    vorn::VoIAllocPool* server = maps.getPoolByName("SERVER");
    if (!m_careerManager || !m_database || !m_raceManagerProgressGlue || !m_raceHistory) {
        notMade(log, "network manager", "career manager, game database, race manager glue or race history");
    } else if (!network || !server) {
        notMade(log, "network manager", "pools \"NETWORK\" and \"SERVER\"");
    } else {
        const NetManager::ConstructionParams params = {network, server, m_cameraControllers[0], m_gameResource,
                                                       nullptr, &m_random};
        {
            SingleThreadedUpdate::ExitLock lock;
            m_netManager = pools::create<NetManager>(maps, log, "NETWORK", "network manager", params);
        }
        if (m_netManager) {
            if (m_ghostLapManager) m_ghostLapManager->setNetManager(m_netManager);
            m_gameInterfaceManager = pools::create<game::GameInterfaceManager>(
                maps, log, "GAME_MODES", "game interface manager", m_localGameInterface, m_netManager);
            if (m_objectManager) m_objectManager->setNetManager(m_netManager);
            vorn::VoIAllocPool* osd = maps.getPoolByName("OSD");
            if (osd && m_ghostLapManager && m_resultManager && m_virtualTimeGlue && m_gameResource)
                m_osdRaceProgressInfo = pools::create<game::OsdRaceProgressInfo>(
                    maps, log, "OSD", "race progress info", *osd, m_careerManager, m_database, raceManager,
                    *m_ghostLapManager, m_languageDataManager, *m_resultManager, *m_virtualTimeGlue, *m_netManager,
                    *m_gameResource);
            else
                notMade(log, "race progress info",
                        "pool \"OSD\", ghost lap manager, result manager, virtual time glue or game resource");
            if (m_physicsNetForces) m_physicsNetForces->initialise(m_netManager);
        }
    }

    // Online services and leaderboards.
    if (m_netManager) {
        vorn::VoIAllocPool* statistics = maps.getPoolByName("SERVER_STATISTICS");
        if (statistics) {
            const game::OzunetManager::ConstructionParameters params = {
                server, statistics, &m_random, m_netManager->getPresenceManager(), &m_netManager->getNetworkResource()};
            m_ozunetManager = pools::create<game::OzunetManager>(maps, log, "SERVER", "online-service manager", params);
        } else {
            noPool(log, "online-service manager", "SERVER_STATISTICS");
        }
        m_combinedLeaderboardInterface =
            pools::create<CombinedLeaderboard>(maps, log, "NETWORK", "combined leaderboard interface", m_netManager);
        m_statsLeaderboardInterface =
            pools::create<StatsLeaderboard>(maps, log, "NETWORK", "statistics leaderboard interface", m_netManager);
        if (vorn::VoPresenceManager* presence = m_netManager->getPresenceManager()) {
            if (m_systemEventManager) m_systemEventManager->setPresenceManager(presence);
        }
        if (m_systemEventManager) m_systemEventManager->setNetResource(&m_netManager->getNetworkResource());
    }

    if (m_vehicleSystem) m_vehicleSystem->getViewManagerSystem().setWorkerSet(m_workerMap.getWorkerSet("view_manager"));
    if (m_raceManagerProgressGlue)
        m_organismRaceProgressMonitor = pools::create<game::OrganismRaceProgressMonitor>(
            maps, log, "RACE_MANAGER", "organism race progress monitor", *m_raceManagerProgressGlue);
    else
        notMade(log, "organism race progress monitor", "race manager glue");
    if (modes && m_gameResource)
        m_raceTypeConfig =
            pools::create<game::RaceTypeConfig>(maps, log, "GAME_MODES", "race type config", *modes, *m_gameResource);
    else if (log)
        log->print("UPDATE", "race type config not made: no pool \"GAME_MODES\" or no game resource\n");
    if (m_gameResource)
        m_singleRaceChampionshipData = pools::create<game::SingleRaceChampionshipData>(
            maps, log, "UPDATE_TASK", "single-race championship data", *m_gameResource);
    else
        notMade(log, "single-race championship data", "game resource");

    if (vorn::VoIAllocPool* pool = maps.getPoolByName("PROFILE_SETTINGS"))
        m_profileSettings = pools::create<ProfileSettings>(maps, log, "PROFILE_SETTINGS", "profile settings", *pool);
    else if (log)
        log->print("UPDATE", "profile settings not made: no pool \"PROFILE_SETTINGS\"\n");
    m_persistentWear = pools::create<game::PersistentWear>(maps, log, "UPDATE_TASK", "persistent wear",
                                                           m_vehicleMudUpdate, m_raceHistory, m_database);
    if (m_pool) {
        m_recordManager = pools::create<game::RecordManager>(maps, log, "UPDATE_TASK", "record manager", *m_pool,
                                                             m_netManager, m_database, m_raceHistory, m_playerManager,
                                                             m_languageDataManager);
        if (m_recordManager) getUpdateManager().registerUpdateable(*m_recordManager, 1, "Record Manager", -1, 1);
    } else {
        noPool(log, "record manager", "UPDATE_TASK");
    }
    if (m_ghostLapRecorder) m_ghostLapRecorder->setRecordManager(m_recordManager);
    if (vorn::VoIAllocPool* pool = m_pool)
        m_photoMode = pools::create<vorn::VoPhotoMode>(maps, log, "UPDATE_TASK", "photo mode", *pool);
    else if (log)
        log->print("UPDATE", "photo mode not made: no pool \"UPDATE_TASK\"\n");

    // Cutscenes and start lights.
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("CUTSCENE"); pool && m_gameResource)
        m_cutsceneManager = pools::create<game::CutsceneManager>(maps, log, "CUTSCENE", "cutscene manager", *pool, this,
                                                                 *m_gameResource);
    else
        notMade(log, "cutscene manager", "pool \"CUTSCENE\" or game resource");
    m_startLightsConfig = pools::create<game::StartLightsConfig>(maps, log, "CUTSCENE", "start lights config", m_random);
    m_complexStartLightsConfig =
        pools::create<game::ComplexStartLightsConfig>(maps, log, "CUTSCENE", "complex start lights config");
    if (m_gameResource) {
        m_gameResource->set<ProfileSettings>(m_profileSettings);
        m_gameResource->set<game::DifficultyManager>(m_difficultyManager);
        m_gameResource->set<game::ResultManager>(m_resultManager);
        m_gameResource->set<game::Rewards>(m_rewards);
        m_gameResource->set<game::CarMonitorManager>(m_carMonitorManager);
    }

    // Front end.
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("FE_UPDATE_GLUE"))
        m_frontEndUpdateGlue =
            pools::create<game::FE::UpdateGlue>(maps, log, "FE_UPDATE_GLUE", "front-end update glue", *pool);
    else
        noPool(log, "front-end update glue", "FE_UPDATE_GLUE");
    vorn::VoIAllocPool* frontEnd = maps.getPoolByName("FE");
    if (frontEnd) {
        m_frontEndUpdate = pools::create<game::FE::Update>(
            maps, log, "FE", "front-end update", *frontEnd,
            m_frontEndUpdateGlue ? m_frontEndUpdateGlue->getMessageQueue() : nullptr, m_careerManager,
            getUpdateManager(), m_languageDataManager, m_database, m_netManager, m_ozunetManager, m_raceHistory,
            m_input, m_systemEventManager, m_gameResource, m_memoryMapDirectory);
        if (m_frontEndUpdate) m_frontEndUpdate->setSignals(&m_renderSignal, &m_updateSignal);
        m_vehicleSetupManager = pools::create<game::VehicleSetupManager>(maps, log, "FE", "vehicle setup manager",
                                                                         "VehicleSetupManager", *frontEnd);
        registerInProfile(m_collectionManager, m_vehicleSetupManager);
    } else {
        notMade(log, "front-end update and vehicle setup manager", "pool \"FE\"");
    }
    FRONTIX::Resource* frontEndResource = m_frontEndUpdate ? m_frontEndUpdate->getResource() : nullptr;
    if (career && m_gameResource)
        m_careerProgressHelper = pools::create<game::career::CareerProgressHelper>(
            maps, log, "FE", "career progress helper", *m_gameResource, frontEndResource, m_database, m_raceHistory,
            *career);
    else
        notMade(log, "career progress helper", "pool \"NEW_CAREER\" or game resource");
    if (m_raceHistory) m_raceHistory->setProgressHelper(m_careerProgressHelper);

    if (career) {
        m_objectiveManager = pools::create<game::objective::ObjectiveManager>(maps, log, "NEW_CAREER",
                                                                              "objective manager", *career, m_database);
        if (m_objectiveManager) m_objectiveManager->initialise(m_gameResource, frontEndResource, m_random);
    } else {
        noPool(log, "objective manager", "NEW_CAREER");
    }
    if (m_raceHistory) m_raceHistory->setObjectiveManager(m_objectiveManager);

    // Scripted car sequences, only with their pool.
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("CAR_SEQUENCE_REPLAY")) {
        m_carSequenceReplayManager = game::CarSequenceReplay::Manager::createInstance(
            *pool, m_broadcasterName ? m_broadcasterName->c_str() : nullptr,
            m_physicsStage1 ? m_physicsStage1->getWorld() : nullptr, m_careerManager);
        if (m_carSequenceReplayManager)
            m_carSequenceReplayManager->setAssistProgressManager(progressManager);
        else if (log)
            log->print("UPDATE", "car sequence replay manager not made: pool \"CAR_SEQUENCE_REPLAY\" is full\n");
        if (m_gameResource) m_gameResource->set<game::CarSequenceReplay::Manager>(m_carSequenceReplayManager);
        m_timeControlManager = pools::create<game::CarSequenceReplay::TimeControlManager>(
            maps, log, "CAR_SEQUENCE_REPLAY", "time control manager", *pool, m_gameResource);
        if (m_gameResource) m_gameResource->set<game::CarSequenceReplay::TimeControlManager>(m_timeControlManager);
    }

    if (vorn::VoIAllocPool* pool = maps.getPoolByName("SMALL_SYSTEMS"))
        m_dlcDllManager = pools::create<vorn::VoDlcDllManager>(maps, log, "SMALL_SYSTEMS", "DLC DLL manager", *pool,
                                                               game::StorageGlobals::s_contentManager,
                                                               vorn::VoGlobalDataSetManager::it());
    else
        noPool(log, "DLC DLL manager", "SMALL_SYSTEMS");

    {
        vorn::VoIAllocPool* trigger = maps.getPoolByName("TRIGGER");
        vorn::VoIAllocPool* debug = maps.getPoolByName("DEBUG");
        if (trigger && temporary && debug && m_playerManager && m_objectManager)
            m_raceTriggerUpdateable = pools::create<game::RaceTriggerUpdateable>(
                maps, log, "TRIGGER", "race trigger updateable", *trigger, *temporary, *debug, raceManager,
                m_vehicleSystem, m_careerManager, *m_playerManager, *m_objectManager, m_entityCollisionTriggerManager,
                m_timeControlManager, m_dynamicRoutes);
        else
            notMade(log, "race trigger updateable",
                    "pools \"TRIGGER\", \"UPDATE_TEMPORARY\" and \"DEBUG\", player manager or game-mode object "
                    "manager");
        if (m_dynamicRoutes)
            m_dynamicRoutes->setTriggerManager(m_raceTriggerUpdateable ? m_raceTriggerUpdateable->getTriggerManager()
                                                                       : nullptr);
    }

    m_depthOfFieldArbiter =
        pools::create<game::DepthOfFieldArbiter>(maps, log, "SMALL_SYSTEMS", "depth-of-field arbiter");
    if (m_gameResource) m_gameResource->set<game::DepthOfFieldArbiter>(m_depthOfFieldArbiter);

    // What follows the start-up registrations and the publication.
    if (m_gameResource) {
        if (m_audioSpeakerManager) m_audioSpeakerManager->initialise(*m_gameResource);
        if (m_careerSpeechPlayer) m_careerSpeechPlayer->initialise(*m_gameResource);
        if (m_speechCommentaryPlayer) m_speechCommentaryPlayer->initialise(*m_gameResource);
    }
    if (m_audioBeatAnimator) m_audioBeatAnimator->initialise();
    {
        SingleThreadedUpdate::ExitLock lock;
        if (m_achievements) {
            SingleThreadedUpdate::Exit::m_achievements = m_achievements->getExitInterface();
            m_achievements->initialise();
        }
        if (m_avatarRewards) m_avatarRewards->initialise();
    }
    if (m_netManager) {
        m_netManager->initialise();
        if (m_ozunetManager && m_gameResource) {
            m_ozunetManager->initialise(m_workerMap.getWorkerSet("ozunet_streamer"),
                                        m_workerMap.getWorkerSet("ozunet_processor"), *m_gameResource);
            if (m_ghostLapManager) m_ghostLapManager->setNetGhostCarManager(m_ozunetManager->getGhostCarManager());
            m_gameResource->set<game::UploadedStatisticsRaceCoordinator>(m_ozunetManager->getRaceCoordinator());
        }
        registerInProfile(m_collectionManager, &m_netManager->getSettingsComponent());
        registerInProfile(m_collectionManager, &m_netManager->getMutingComponent());
        if (m_ozunetManager) registerInProfile(m_collectionManager, &m_ozunetManager->getLanguageSupplierComponent());
        registerInProfile(m_collectionManager, &m_netManager->getProfileComponent());
        if (m_ozunetManager)
            if (vorn::VOerrno error =
                    m_languageDataManager.registerStringHandler(&m_ozunetManager->getLanguageStringHandler()))
                vorn::voErrnoSilent(error);
    }
    if (m_cutsceneManager) m_cutsceneManager->initialise();
}

void UpdateTask::cleanupServices() {
    vorn::VoMemoryMapDirectory& maps = m_memoryMapDirectory;
    vorn::VoGameResource* resource = m_gameResource;
    auto withdraw = [resource](auto* type) {
        if (resource) resource->set<std::remove_pointer_t<decltype(type)>>(nullptr);
    };
    // Nothing asks a handler or a save component that is about to end.
    if (m_ozunetManager) m_languageDataManager.unregisterStringHandler(&m_ozunetManager->getLanguageStringHandler());
    for (voRacing::savegame::Component* component :
         {static_cast<voRacing::savegame::Component*>(m_resultManager),
          static_cast<voRacing::savegame::Component*>(m_teamOfferManager),
          static_cast<voRacing::savegame::Component*>(m_raceHistory),
          static_cast<voRacing::savegame::Component*>(m_onlineShopPurchasing),
          static_cast<voRacing::savegame::Component*>(m_vehicleSetupManager)})
        unregisterFromProfile(m_collectionManager, component);
    if (m_netManager) {
        unregisterFromProfile(m_collectionManager, &m_netManager->getSettingsComponent());
        unregisterFromProfile(m_collectionManager, &m_netManager->getMutingComponent());
        unregisterFromProfile(m_collectionManager, &m_netManager->getProfileComponent());
    }
    if (m_ozunetManager) unregisterFromProfile(m_collectionManager, &m_ozunetManager->getLanguageSupplierComponent());
    // Links other systems keep to the ones that end here.
    if (m_careerManager) {
        m_careerManager->setVirtualResultDatabase(nullptr);
        m_careerManager->setGhostLapManager(nullptr);
        m_careerManager->setRaceHistory(nullptr);
    }
    if (m_vehicleSettingsManager) m_vehicleSettingsManager->setGhostLapManager(nullptr);
    if (m_rewards) m_rewards->setRaceHistory(nullptr);
    if (m_unlocks) m_unlocks->setRaceHistory(nullptr);
    if (m_raceManagerProgressGlue) m_raceManagerProgressGlue->getRaceManager().setAchievementMonitor(nullptr);
    if (m_systemEventManager) {
        m_systemEventManager->setPresenceManager(nullptr);
        m_systemEventManager->setNetResource(nullptr);
    }
    if (m_physicsNetForces) m_physicsNetForces->initialise(nullptr);
    // The exit stage must not stop an interface of achievements that are gone.
    if (m_achievements && SingleThreadedUpdate::Exit::m_achievements == m_achievements->getExitInterface())
        SingleThreadedUpdate::Exit::m_achievements = nullptr;
    // The benchmark keeps no link to a manager that is gone.
    if (m_batteryManager && voRacing::BenchmarkMode::g_singleton.getBatteryManager() == m_batteryManager)
        voRacing::BenchmarkMode::g_singleton.setBatteryManager(nullptr);

    // In the destruction order.
    voRacing::SpecialEffectManager::destroy(m_specialEffectManager);
    m_specialEffectManager = nullptr;
    withdraw(m_entityCollisionTriggerManager);
    pools::destroy(maps, "GAME_MODES", m_entityCollisionTriggerManager);
    withdraw(m_ghostLapRecorder);
    pools::destroy(maps, "GHOST_LAP_RECORDER", m_ghostLapRecorder);
    withdraw(m_gameInterfaceManager);
    pools::destroy(maps, "GAME_MODES", m_gameInterfaceManager);
    withdraw(m_ghostLapManager);
    pools::destroy(maps, "GHOST_LAP_MANAGER", m_ghostLapManager);
    pools::destroy(maps, "GAME_MODES", m_localGameInterface);
    withdraw(m_resultManager);
    pools::destroy(maps, "GAME_MODES", m_resultManager);
    withdraw(m_teamOfferManager);
    pools::destroy(maps, "NEW_CAREER", m_teamOfferManager);
    withdraw(m_awards);
    pools::destroy(maps, "NEW_CAREER", m_awards);
    withdraw(m_batteryManager);
    pools::destroy(maps, "GAME_MODES", m_batteryManager);
    withdraw(m_virtualResultDatabaseInterface);
    pools::destroy(maps, "GAME_MODES", m_virtualResultDatabaseInterface);
    withdraw(m_virtualTimeGlue);
    pools::destroy(maps, "GAME_MODES", m_virtualTimeGlue);
    withdraw(m_objectiveManager);
    pools::destroy(maps, "NEW_CAREER", m_objectiveManager);
    withdraw(m_manualNewsSupplier);
    pools::destroy(maps, "UPDATE_TASK", m_manualNewsSupplier);
    withdraw(m_serverSettings);
    pools::destroy(maps, "UPDATE_TASK", m_serverSettings);
    withdraw(m_newsCoordinator);
    pools::destroy(maps, "UPDATE_TASK", m_newsCoordinator);
    withdraw(m_photoMode);
    pools::destroy(maps, "UPDATE_TASK", m_photoMode);
    withdraw(m_frontEndUpdate);
    pools::destroy(maps, "FE", m_frontEndUpdate);
    pools::destroy(maps, "FE_UPDATE_GLUE", m_frontEndUpdateGlue);
    withdraw(m_vehicleSetupManager);
    pools::destroy(maps, "FE", m_vehicleSetupManager);
    // The record manager and statistics read the network and the history.
    withdraw(m_recordManager);
    pools::destroy(maps, "UPDATE_TASK", m_recordManager);
    withdraw(m_statisticsGatherer);
    pools::destroy(maps, "NEW_CAREER", m_statisticsGatherer);
    if (resource) resource->set<game::UploadedStatisticsRaceCoordinator>(nullptr);
    withdraw(m_ozunetManager);
    pools::destroy(maps, "SERVER", m_ozunetManager);
    withdraw(m_netManager);
    pools::destroy(maps, "NETWORK", m_netManager);
    pools::destroy(maps, "NETWORK", m_combinedLeaderboardInterface);
    pools::destroy(maps, "NETWORK", m_statsLeaderboardInterface);
    withdraw(m_osdRaceProgressInfo);
    pools::destroy(maps, "OSD", m_osdRaceProgressInfo);

    pools::destroy(maps, "RACE_MANAGER", m_organismRaceProgressMonitor);
    withdraw(m_raceTriggerUpdateable);
    pools::destroy(maps, "TRIGGER", m_raceTriggerUpdateable);
    pools::destroy(maps, "UPDATE_TASK", m_handbrakeTutorial);
    withdraw(m_singleRaceChampionshipData);
    pools::destroy(maps, "UPDATE_TASK", m_singleRaceChampionshipData);

    if (m_cutsceneManager) m_cutsceneManager->deinitialise();
    withdraw(m_cutsceneManager);
    pools::destroy(maps, "CUTSCENE", m_cutsceneManager);
    withdraw(m_startLightsConfig);
    pools::destroy(maps, "CUTSCENE", m_startLightsConfig);
    withdraw(m_complexStartLightsConfig);
    pools::destroy(maps, "CUTSCENE", m_complexStartLightsConfig);
    withdraw(m_profileSettings);
    pools::destroy(maps, "PROFILE_SETTINGS", m_profileSettings);
    withdraw(m_carSequenceReplayManager);
    game::CarSequenceReplay::Manager::destroyInstance(m_carSequenceReplayManager);
    m_carSequenceReplayManager = nullptr;
    withdraw(m_timeControlManager);
    pools::destroy(maps, "CAR_SEQUENCE_REPLAY", m_timeControlManager);
    withdraw(m_depthOfFieldArbiter);
    pools::destroy(maps, "SMALL_SYSTEMS", m_depthOfFieldArbiter);

    // Not in the destruction order; freed with their pools' other systems so
    // that a task made again finds its pools as they were.
    withdraw(m_raceTypeConfig);
    pools::destroy(maps, "GAME_MODES", m_raceTypeConfig);
    withdraw(m_dlcDllManager);
    pools::destroy(maps, "SMALL_SYSTEMS", m_dlcDllManager);
    withdraw(m_careerProgressHelper);
    pools::destroy(maps, "FE", m_careerProgressHelper);
    withdraw(m_persistentWear);
    pools::destroy(maps, "UPDATE_TASK", m_persistentWear);
    withdraw(m_raceHistory);
    pools::destroy(maps, "RACE_HISTORY", m_raceHistory);
    pools::destroy(maps, "UPDATE_TASK", m_onlineShopPurchasing);
    pools::destroy(maps, "DEBUG", m_dynamicRoutesExposure);
    withdraw(m_dynamicRoutes);
    pools::destroy(maps, "GAME_MODES", m_dynamicRoutes);
    withdraw(m_sceneManager);
    pools::destroy(maps, "GAME_MODES", m_sceneManager);
    withdraw(m_objectManager);
    pools::destroy(maps, "GAME_MODES", m_objectManager);
}

// Rows of the start-up set that belong to the services, in the set's order.
void UpdateTask::registerServiceUpdateables() {
    vorn::VoUpdateManager& manager = getUpdateManager();
    add(manager, m_netManager, 1, "Network Manager", -1);
    add(manager, m_ozunetManager, 1, "Ozunet Manager", -1);
    add(manager, m_raceHistory, 1, "RaceHistoryProfile", -1);
    add(manager, m_onlineShopPurchasing, 1, "Online purchasing", -1);
    add(manager, m_frontEndUpdate, 1, "fe", -1);
    add(manager, m_profileSettings, 1, "ProfileSettings", -1);
    add(manager, m_specialEffectManager, 1, "SpecialEffects", 10);
    add(manager, m_raceTriggerUpdateable, 1, "Trigger updateable", 10);
    add(manager, m_organismRaceProgressMonitor, 30, "Organism Race Progress Monitor", 2);
    add(manager, m_handbrakeTutorial, 1, "Handbrake Tutorial", 2);
    add(manager, m_objectManager, 1, "game object manager", 10);
    add(manager, m_sceneManager, 1, "scene manager", 2);
    add(manager, m_dynamicRoutes, 1, "dynamic routes", 2);
    add(manager, m_dynamicRoutesExposure, 1, "dynamic routes exposure", 2);
    add(manager, m_resultManager, 1, "result manager", 2);
    add(manager, m_carSequenceReplayManager, 1, "car sequence replay manager", -1);
    add(manager, m_timeControlManager, 1, "car sequence key frame controller", -1);
    add(manager, m_objectiveManager, 1, "objective_manager", -1);
    add(manager, m_cutsceneManager, 1, "game_cutscene_manager", -1);
    add(manager, m_ornamentAnimUpdate, 27, "ornament anim update", -1);
}

// Every entry of the services goes, also those made at creation: cleanup
// destroys their systems.
void UpdateTask::deregisterServiceUpdateables() {
    vorn::VoUpdateManager& manager = getUpdateManager();
    remove(manager, m_objectiveManager);
    remove(manager, m_ozunetManager);
    remove(manager, m_netManager);
    remove(manager, m_raceHistory);
    remove(manager, m_onlineShopPurchasing);
    remove(manager, m_frontEndUpdate);
    remove(manager, m_raceTriggerUpdateable);
    remove(manager, m_organismRaceProgressMonitor);
    remove(manager, m_profileSettings);
    remove(manager, m_handbrakeTutorial);
    remove(manager, m_carSequenceReplayManager);
    remove(manager, m_timeControlManager);
    remove(manager, m_ornamentAnimUpdate);
    remove(manager, m_specialEffectManager);
    remove(manager, m_objectManager);
    remove(manager, m_sceneManager);
    remove(manager, m_dynamicRoutes);
    remove(manager, m_dynamicRoutesExposure);
    remove(manager, m_resultManager);
    remove(manager, m_cutsceneManager);
    remove(manager, m_entityCollisionTriggerManager);
    remove(manager, m_ghostLapRecorder);
    remove(manager, m_recordManager);
}

void UpdateTask::initialiseGameResource() {
    publishWorld();
    vorn::VoGameResource* resource = m_gameResource;
    if (!resource) return;
    resource->set<vorn::VoMemoryMapDirectory>(&m_memoryMapDirectory);
    resource->set<vorn::VoNewsCoordinator>(m_newsCoordinator);
    resource->set<vorn::VoPhotoMode>(m_photoMode);
    resource->set<vorn::VoDlcDllManager>(m_dlcDllManager);
    resource->set<game::CatchUp>(m_catchUp);
    resource->set<game::component::ObjectManager>(m_objectManager);
    resource->set<game::component::SceneManager>(m_sceneManager);
    resource->set<game::ResultManager>(m_resultManager);
    resource->set<game::VirtualTimeGlue>(m_virtualTimeGlue);
    resource->set<game::RaceTypeConfig>(m_raceTypeConfig);
    resource->set<voRacing::driverAssists::Manager>(m_driverAssistsManager);
    resource->set<voRacing::DynamicRoutes>(m_dynamicRoutes);
    resource->set<game::Osd>(m_osd);
    resource->set<vorn::VoPolyList2d>(m_debugPolyList);
    resource->set<vorn::VoTimer, game::game_resource_bindings::DLCTimer>(&m_dlcTimer);
    resource->set<vorn::VoTimer, game::game_resource_bindings::SessionTimer>(&m_sessionTimer);
    resource->set<vorn::VoWorkerMap>(&m_workerMap);
    resource->set<vorn::VoRandom>(&m_random);
    resource->set<vorn::VoUpdateManagerTask>(this);
    resource->set<voRacing::IChecksumManager>(m_checksumManager);
    resource->set<voRacing::Input2>(&m_input);
    resource->set<NetManager>(m_netManager);
    resource->set<UpdateTask>(this);
    resource->set<game::Awards>(m_awards);
    resource->set<game::career::CareerProgressHelper>(m_careerProgressHelper);
    resource->set<game::career::TeamOfferManager>(m_teamOfferManager);
    resource->set<game::objective::ObjectiveManager>(m_objectiveManager);
    resource->set<game::CutsceneManager>(m_cutsceneManager);
    resource->set<game::OzunetManager>(m_ozunetManager);
    resource->set<game::FE::Update>(m_frontEndUpdate);
    resource->set<game::GameInterfaceManager>(m_gameInterfaceManager);
    resource->set<game::GameLocaleSystem>(&m_gameLocaleSystem);
    resource->set<game::GhostLapManager>(m_ghostLapManager);
    resource->set<game::OsdRaceProgressInfo>(m_osdRaceProgressInfo);
    resource->set<game::LanguageDataManager>(&m_languageDataManager);
    resource->set<game::ManualNewsSupplier>(m_manualNewsSupplier);
    resource->set<game::PersistentWear>(m_persistentWear);
    resource->set<game::SingleRaceChampionshipData>(m_singleRaceChampionshipData);
    resource->set<game::RaceHistory>(m_raceHistory);
    resource->set<game::RaceTriggerUpdateable>(m_raceTriggerUpdateable);
    resource->set<game::RecordManager>(m_recordManager);
    resource->set<game::StartLightsConfig>(m_startLightsConfig);
    resource->set<game::ComplexStartLightsConfig>(m_complexStartLightsConfig);
    resource->set<game::StatisticsGatherer>(m_statisticsGatherer);
    resource->set<game::StorageSystem>(m_storageSystem);
    resource->set<game::UpdateTaskFlags>(&m_updateTaskFlags);
    resource->set<game::VehicleSetupManager>(m_vehicleSetupManager);
    resource->set<game::VirtualResultDatabaseInterface>(m_virtualResultDatabaseInterface);
    resource->set<game::ServerSettings>(m_serverSettings);
    resource->set<voRacing::BatteryManager>(m_batteryManager);
    resource->set<voRacing::OrnamentAnimUpdate>(m_ornamentAnimUpdate);
    resource->set<game::EntityCollisionTriggerManager>(m_entityCollisionTriggerManager);
    resource->set<game::GhostLapRecorder>(m_ghostLapRecorder);
    resource->set<game::DepthOfFieldArbiter>(m_depthOfFieldArbiter);
}

}  // namespace TZK4

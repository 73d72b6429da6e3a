#include "UpdateTask.h"

#include <new>

#include "AntiCheatMessagingSystem.h"
#include "AvatarRewards.h"
#include "CarMonitorManager.h"
#include "ControllerConnectionMonitor.h"
#include "DataChecksumMonitor.h"
#include "DatabaseChecksumMonitor.h"
#include "DifficultyManager.h"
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
#include "ReplaySystem.h"
#include "ResetLines.h"
#include "ResetLinesManager.h"
#include "Rewards.h"
#include "SaveSystemGlobals.h"
#include "SaveSystemUserInterface.h"
#include "SingleThreadedUpdateExit.h"
#include "SkidmarksPlugin.h"
#include "SkidmarksUpdate.h"
#include "TerminalDamageManager.h"
#include "Unlocks.h"
#include "VehicleDamageRecorder.h"
#include "VehicleMudUpdate.h"
#include "VehiclePFXUpdateManager.h"
#include "VehicleSettingsManager.h"
#include "VehicleSystem.h"
#include "ViewableCacheClear.h"
#include "VoMaterialManager.h"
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
#include "FrontixResource.h"
#include "camera_system/CameraController.h"
#include "camera_system/ReplayCameraSystem.h"
#include "camera_system/ViewManager.h"
#include "fe/game_fe_update.h"
#include "career/CareerExposure.h"
#include "career/CareerManager.h"
#include "core/protected_buffer/VoLiveProtectedBuffer.h"
#include "graphics/VoSliderMenuList.h"
#include "network/NetDownloadServerConfigFileSingleThreaded.h"
#include "progress/RaceManagerProgressGlue.h"
#include "progress/VehicleRaceProgressData.h"
#include "savegame/CollectionManager.h"
#include "savegame/CrossTitleSearch.h"
#include "trigger/TriggerManager.h"
#include "vehicle_placement/VehiclePlacementManager.h"
#include "ApplicationMessages.h"
#include "BatteryManager.h"
#include "BenchmarkMode.h"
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
#include "UpdateTaskGameResource.h"
#include "database/GameDatabaseProcessor.h"
#include "UpdateTaskPools.h"
#include "core/parallel/VoMessageBroadcaster.h"
#include "graphics/VoPolyList2d.h"
#include "news/ManualNewsSupplier.h"
#include "news/VoNewsCoordinator.h"
#include "storage/ServerSettings.h"
#include "RenderTask.h"
#include "core/kernel/VoGameResource.h"
#include "core/memory/VoMemoryMapDirectory.h"

namespace TZK4 {

UpdateTask::UpdateTask(const vorn::VoCommandlineArgs&, const char* name, vorn::VoILog& log,
                       vorn::VoMemoryMapDirectory& memoryMapDirectory, vorn::VoWorkerMap& workerMap,
                       game::LanguageDataManager& languageDataManager, vorn::VoDataSetMonitor& dataSetMonitor,
                       vorn::VoSignal& renderSignal, vorn::VoSignal& updateSignal, voRacing::Input2& input,
                       voRacing::GameFFB* gameFFB, voRacing::IChecksumManager* checksumManager,
                       game::GameLocaleSystem& localeSystem, game::StorageSystem* storageSystem)
    : vorn::VoUpdateManagerTask(name, &log),
      m_workerMap(workerMap),
      m_memoryMapDirectory(memoryMapDirectory),
      m_storageSystem(storageSystem),
      m_checksumManager(checksumManager),
      m_languageDataManager(languageDataManager),
      m_dataSetMonitor(dataSetMonitor),
      m_renderSignal(renderSignal),
      m_updateSignal(updateSignal),
      m_input(input),
      m_gameFFB(gameFFB),
      m_gameLocaleSystem(localeSystem) {
    // Front end until a race registers; onUpdate runs in every frame.
    setUpdateFlags1(1);
    setUpdateFlags2(1);
    setOnUpdateFlags1(-1);
    setOnUpdateFlags2(1);
    m_sessionTimer.reset();
    // The service registry the task's systems publish in; none without the pool.
    if (vorn::VoIAllocPool* pool = m_memoryMapDirectory.getPoolByName("UPDATE_TASK")) {
        void* memory = pool->allocate(sizeof(vorn::VoGameResource), alignof(vorn::VoGameResource));
        if (memory) m_gameResource = new (memory) vorn::VoGameResource(*pool);
    }
}

UpdateTask::~UpdateTask() {
    if (m_gameResource) {
        vorn::VoIAllocPool& pool = m_gameResource->getPool();
        m_gameResource->~VoGameResource();
        pool.deallocate(m_gameResource);
    }
}

void UpdateTask::cleanup() {
    vorn::VoMemoryMapDirectory& maps = m_memoryMapDirectory;
    deregisterAllUpdateables();

    // The profile's components leave their collection by name.
    if (voRacing::savegame::CollectionManager* collections = m_collectionManager) {
        const char* profile = game::SaveSystemGlobals::c_profileCollectionName;
        auto leave = [&](voRacing::savegame::Component* component) {
            if (component && collections->findComponent(profile, component->getName()))
                vorn::voErrnoSilent(collections->unregisterComponent(profile, component->getName()));
        };
        leave(m_unlocks);
        leave(m_careerManager);
        leave(m_rewards);
        leave(m_vehicleSettingsManager);
        leave(&m_input);
        leave(m_audioManager);
        leave(m_careerSpeechPlayer);
    }
    withdrawWorld();

    if (m_careerManager) {
        m_careerManager->setRewards(nullptr);
        m_careerManager->setUnlocks(nullptr);
    }
    pools::destroy(maps, "SMALL_SYSTEMS", m_rewards);
    pools::destroy(maps, "UPDATE_TASK", m_databaseChecksumMonitor);
    pools::destroy(maps, "UPDATE_TASK", m_dataChecksumMonitor);
    pools::destroy(maps, "NEW_DATABASE", m_database);
    pools::destroy(maps, "NEW_CAREER", m_careerManager);
    pools::destroy(maps, "UPDATE_TASK", m_controllerConnectionMonitor);
    pools::destroy(maps, "NEW_CAREER", m_playerManager);
    pools::destroy(maps, "NETWORK", m_serverConfigDownloader);
    pools::destroy(maps, "NEW_CAREER", m_difficultyManager);
    cleanupServices();
    pools::destroy(maps, "UPDATE_TASK", m_unlocks);
    pools::destroy(maps, "ACHIEVEMENTS", m_achievements);
    pools::destroy(maps, "ACHIEVEMENTS", m_avatarRewards);

    // Registered by the fixed name whether or not the task could keep a
    // copy of it: withdrawn the same way.
    {
        vorn::VoMessageBroadcasterHandle broadcaster("game broadcaster");
        if (broadcaster.it())
            for (const char* message : kBroadcastInterests)
                broadcaster.it()->deregisterInterest(kUpdateQueueName, message);
    }
    pools::destroy(maps, "UPDATE_TASK", m_messageQueue);

    cleanupWorld();
    vorn::VoUpdateManagerTask::cleanup();
}

// The race world's bindings go before its systems do.
void UpdateTask::withdrawWorld() {
    vorn::VoGameResource* resource = m_gameResource;
    if (!resource) return;
    resource->set<vorn::VoLiveProtectedBuffer>(nullptr);
    resource->set<vorn::VoLanguageStringHandler>(nullptr);
    resource->set<vorn::VoIProtectedDataContext>(nullptr);
    resource->set<vorn::VoRemoteDebugRenderer>(nullptr);
    resource->set<voRacing::AudioManager>(nullptr);
    resource->set<voRacing::CameraController>(nullptr);
    resource->set<voRacing::driverAssists::Manager>(nullptr);
    resource->set<voRacing::IDataChecksumMonitor>(nullptr);
    resource->set<voRacing::progress::Manager>(nullptr);
    resource->set<voRacing::RaceManager>(nullptr);
    resource->set<voRacing::RaceManagerProgressGlue>(nullptr);
    resource->set<voRacing::ResetLines>(nullptr);
    resource->set<voRacing::TriggerManager>(nullptr);
    resource->set<voRacing::VehicleDamageRecorder>(nullptr);
    resource->set<voRacing::VehicleMudUpdate>(nullptr);
    resource->set<voRacing::vehiclePlacement::Manager>(nullptr);
    resource->set<voRacing::VehicleSystem>(nullptr);
    resource->set<voRacing::VehicleRaceProgressData>(nullptr);
    resource->set<voRacing::ai::Mediator>(nullptr);
    resource->set<EnvironmentPFXUpdateManager>(nullptr);
    resource->set<PhysicsUpdateableStage1>(nullptr);
    resource->set<ResetLinesManager>(nullptr);
    resource->set<VehiclePFXUpdateManager>(nullptr);
    resource->set<SkidmarksUpdate>(nullptr);
    resource->set<game::achievements::Achievements>(nullptr);
    resource->set<game::AvatarRewards>(nullptr);
    resource->set<game::ai::Manager>(nullptr);
    resource->set<game::AudioSpeakerManager>(nullptr);
    resource->set<game::AudioCareerSpeechPlayer>(nullptr);
    resource->set<game::AudioSpeechCommentaryPlayer>(nullptr);
    resource->set<game::AudioTannoyHelper>(nullptr);
    resource->set<game::career::CareerManager>(nullptr);
    resource->set<game::CarMonitorManager>(nullptr);
    resource->set<game::CatchUp>(nullptr);
    resource->set<game::database::Database>(nullptr);
    resource->set<game::DifficultyManager>(nullptr);
    resource->set<game::FlashbackHintSystem>(nullptr);
    resource->set<game::GhostedTransparencyManager>(nullptr);
    resource->set<game::NetDownloadServerConfigFileSingleThreaded>(nullptr);
    resource->set<game::Osd>(nullptr);
    resource->set<game::PlayerManager>(nullptr);
    resource->set<game::Rewards>(nullptr);
    resource->set<game::Unlocks>(nullptr);
    resource->set<game::VehicleSettingsManager>(nullptr);
    resource->set<DataExporters>(nullptr);
}

void UpdateTask::cleanupWorld() {
    vorn::VoMemoryMapDirectory& maps = m_memoryMapDirectory;
    pools::destroy(maps, "RESETLINES", m_resetLinesManager);
    pools::destroy(maps, "RESETLINES", m_resetLines);
    ParticleManagerPlugin& particles = ParticleManagerPlugin::getInstance();
    if (particles.getEnvironmentManager() == m_environmentPfxUpdateManager) particles.setEnvironmentManager(nullptr);
    if (particles.getVehicleManager() == m_vehiclePfxUpdateManager) particles.setVehicleManager(nullptr);
    if (m_environmentPfxUpdateManager) m_environmentPfxUpdateManager->deinitialise();
    pools::destroy(maps, "PFX", m_environmentPfxUpdateManager);
    pools::destroy(maps, "UPDATE_TASK", m_particleUpdate1);
    pools::destroy(maps, "UPDATE_TASK", m_particleUpdate2);
    if (m_physicsUpdateManager) m_physicsUpdateManager->setParticleSortWait(nullptr);
    pools::destroy(maps, "UPDATE_TASK", m_particleSortWait);
    if (m_vehiclePfxUpdateManager) m_vehiclePfxUpdateManager->deinitialise();
    pools::destroy(maps, "PFX", m_vehiclePfxUpdateManager);
    pools::destroy(maps, "OSD", m_antiCheatMessagingSystem);
    pools::destroy(maps, "OSD", m_osd);
    pools::destroy(maps, "REPLAY", m_vehicleDamageRecorder);
    if (m_audioManager) m_audioManager->setAIMediator(nullptr);
    pools::destroy(maps, "AI", m_aiManager);
    if (vorn::VoIAllocPool* replay = maps.getPoolByName("REPLAY")) cleanupReplaySystem(*replay);

    pools::destroy(maps, "REPLAY", m_flashbackHintSystem);
    // What holds the vehicle system goes before it.
    pools::destroy(maps, "UPDATE_TASK", m_physicsDev);
    if (m_raceManagerProgressGlue) m_raceManagerProgressGlue->setVehicleRaceProgressData(nullptr);
    pools::destroy(maps, "VEHICLE_PLACEMENT", m_vehiclePlacementManager);
    pools::destroy(maps, "GAME_MODES", m_vehicleRaceProgressData);
    cleanupVehicleSystem();

    pools::destroy(maps, "PHYSICS_WORK", m_materialManager);
    pools::destroy(maps, "GAME_MODES", m_carMonitorManager);
    if (m_audioGameInterface) m_audioGameInterface->setRaceManagerGlue(nullptr);
    pools::destroy(maps, "RACE_MANAGER", m_raceManagerProgressGlue);
    pools::destroy(maps, "RACE_MANAGER", m_terminalDamageManager);
    pools::destroy(maps, "AUDIO_CODE", m_triggerManager);
    pools::destroy(maps, "SMALL_SYSTEMS", m_catchUp);
    pools::destroy(maps, "SMALL_SYSTEMS", m_driverAssistsManager);
    pools::destroy(maps, "VEHICLE_SYSTEM", m_vehicleMudUpdate);
    pools::destroy(maps, "SMALL_SYSTEMS", m_ornamentAnimUpdate);
    if (SkidmarksPlugin::getInstance().getSkidmarks() == m_skidmarksUpdate)
        SkidmarksPlugin::getInstance().setSkidmarks(nullptr);
    pools::destroy(maps, "SKIDMARKS", m_skidmarksUpdate);
    cleanupPhysicsSystems();

    // Left out of the destruction order, they would outlive the pools of a
    // task that is made again; they go with the rest.
    pools::destroy(maps, "UPDATE_TASK", m_systemEventManager);
    pools::destroy(maps, "DEBUG", m_databaseQueryExposure);
    pools::destroy(maps, "DEBUG", m_careerExposure);

    if (m_gameResource) m_gameResource->set<vorn::VoPolyList2d>(nullptr);
    pools::destroy(maps, "DEBUG", m_debugPolyList);
    if (SingleThreadedUpdate::Exit::m_audioManager == m_audioManager)
        SingleThreadedUpdate::Exit::m_audioManager = nullptr;
    pools::destroy(maps, "AUDIO_CODE", m_audioMessageHandler);
    pools::destroy(maps, "AUDIO_CODE", m_audioManager);
    pools::destroy(maps, "AUDIO_CODE", m_audioSpeakerManager);
    pools::destroy(maps, "AUDIO_CODE", m_careerSpeechPlayer);
    pools::destroy(maps, "AUDIO_CODE", m_speechCommentaryPlayer);
    pools::destroy(maps, "AUDIO_CODE", m_tannoyHelper);
    pools::destroy(maps, "AUDIO_CODE", m_audioMarkupLoader);
    pools::destroy(maps, "AUDIO_CODE", m_audioBeatAnimator);
    pools::destroy(maps, "AUDIO_CODE", m_audioGameInterface);

    pools::destroy(maps, "UPDATE_TASK", m_liverySaveSlotManager);
    pools::destroy(maps, "UPDATE_TASK", m_vehicleSettingsManager);
    if (game::SaveSystemGlobals::s_crossTitleSearch == m_crossTitleSearch)
        game::SaveSystemGlobals::s_crossTitleSearch = nullptr;
    pools::destroy(maps, "SAVE_GAME", m_crossTitleSearch);
    if (game::SaveSystemGlobals::s_collectionManager == m_collectionManager)
        game::SaveSystemGlobals::s_collectionManager = nullptr;
    pools::destroy(maps, "SAVE_GAME", m_collectionManager);
    if (game::SaveSystemGlobals::s_saveSystem == m_saveSystem) game::SaveSystemGlobals::s_saveSystem = nullptr;
    pools::destroy(maps, "SAVE_GAME", m_saveSystem);
    m_saveTransform = nullptr;
    if (game::SaveSystemGlobals::s_userInterface == m_saveSystemUserInterface)
        game::SaveSystemGlobals::s_userInterface = nullptr;
    pools::destroy(maps, "SAVE_GAME", m_saveSystemUserInterface);
    pools::destroy(maps, "SAVE_GAME", m_protectedDataContext);
    pools::destroy(maps, "UPDATE_TASK", m_cameraControllers[0]);
    pools::destroy(maps, "UPDATE_TASK", m_cameraControllers[1]);
    pools::destroy(maps, "DEBUG", m_sliderMenuList);
    pools::destroy(maps, "UPDATE_TASK", m_protectedBuffer);
    pools::destroy(maps, "UPDATE_TASK", m_broadcasterName);
}

// The vehicles were taken out of the system by whoever loaded them; what is
// left is removed before the system goes.
void UpdateTask::cleanupVehicleSystem() {
    m_ghostedTransparencyManager.setVehicleSystem(nullptr);
    if (m_physicsUpdateManager) m_physicsUpdateManager->setVehicleSystem(nullptr);
    if (m_physicsStage1) m_physicsStage1->setVehicleSystem(nullptr);
    if (m_physicsStage7) m_physicsStage7->setVehicleSystem(nullptr);
    if (game::LightsPlugin::getInstance().getVehicleSystem() == m_vehicleSystem && m_vehicleSystem)
        game::LightsPlugin::getInstance().setVehicleSystem(nullptr);
    if (!m_vehicleSystem) return;
    while (m_vehicleSystem->getVehicleCount() > 0) m_vehicleSystem->removeVehicle(0);
    vorn::VoMemoryMapDirectory& maps = m_memoryMapDirectory;
    pools::destroy(maps, "VEHICLE_SYSTEM", m_viewableCacheClear);
    pools::destroy(maps, "VEHICLE_SYSTEM", m_vehicleSystem);
}

void UpdateTask::onUpdate() {
    if (m_messageQueue) m_messageQueue->dispatch();
    // The front end's resource takes the particle manager once; the
    // headless front end has no resource and the build no particle manager,
    // and the first frame settles it either way.
    if (!m_frontEndParticlesBound) {
        FRONTIX::Resource* resource = m_frontEndUpdate ? m_frontEndUpdate->getResource() : nullptr;
        if (resource) resource->set<vorn::VoPFX_Manager>(ParticleManagerPlugin::getInstance().getParticleManager());
        m_frontEndParticlesBound = true;
    }
    if (m_speechCommentaryPlayer) m_speechCommentaryPlayer->update(static_cast<float>(getTimeStep()));
    if (m_depthOfFieldArbiter) m_depthOfFieldArbiter->update();
    if (m_newsCoordinator) m_newsCoordinator->notifyListenersOfChanges();
    // The telemetry follows the race period.
    if (m_updateTaskFlags.m_racePeriodActive) {
        if (!m_dataExporters.isInRacePeriod()) m_dataExporters.enterRacePeriod();
    } else if (m_dataExporters.isInRacePeriod()) {
        m_dataExporters.endMotionPlatformSession();
        m_dataExporters.leaveRacePeriod();
    }
}

double UpdateTask::overrideTimeStep(double step) const {
    if (!m_replaySystem) return step;
    m_replaySystem->setRealTimeStep(step);
    return m_replaySystem->getTimeStep(step);
}

void UpdateTask::startUpdate(double step) {
    // The replay career's short recording plays as a replay up to its end,
    // then the race takes over from where it stops.
    if (m_replaySystem && m_careerManager && m_careerManager->getCurrentCareerType() == kReplayCareer &&
        m_replaySystem->getMiniRecorderOperation() == voRacing::ReplaySystem::kMiniPlay) {
        const bool ended =
            m_replaySystem->getCurrentTime() + step >= m_replaySystem->getMiniRecorder().getEndTime();
        voRacing::ReplayCameraSystem& cameras = m_replaySystem->getReplayCameraSystem();
        setUpdateFlags1(ended ? 2 : 8);
        cameras.enableReplay(!ended, true);
        // No replay director yet, so no direction picks the target's views.
        voRacing::ViewManager* views = cameras.getReplayViewManager();
        if (ended && cameras.getChosenCamera() >= 0 && cameras.getTargetViewManager()) {
            views = cameras.getTargetViewManager();
            views->setActiveView(cameras.getChosenCamera(), false, false);
        }
        voRacing::CameraController* controller = m_cameraControllers[0];
        if (controller && views && controller->getViewManager() != views) controller->setViewManager(views);
    }
    // A clock restarted from a standstill carries at least the smallest step.
    if (m_restartedFromStandstill) {
        m_restartedFromStandstill = false;
        if (step < kRestartTimeStep) step = kRestartTimeStep;
    }
    // No catch-up in slow motion or in the front end's own career.
    const bool uiCareer = m_careerManager && m_careerManager->getCurrentCareerType() == kUiCareer;
    vorn::VoUpdateManagerTask::startUpdate(step, m_timeScale >= 1.0 && !uiCareer);
}

void UpdateTask::focusLost() {
    // The benchmark runs on unattended: no pause.
    if (!m_careerManager || m_careerManager->getCurrentCareerType() != kBenchmarkCareer) m_focusLostPauseRequest = true;
    m_updateTaskFlags.m_flags &= static_cast<std::uint16_t>(~kFlagHasFocus);
}

void UpdateTask::setGameFFB(voRacing::GameFFB* gameFFB) {
    m_gameFFB = gameFFB;
    if (m_gameResource) m_gameResource->set<voRacing::GameFFB>(gameFFB);
}

void UpdateTask::focusGained() { m_updateTaskFlags.m_flags |= kFlagHasFocus; }

void UpdateTask::onRenderTaskInitialized(RenderTask* renderTask) {
    m_renderTask = renderTask;
    m_renderTaskEntities = renderTask ? renderTask->getEntityManagerUpdateable() : nullptr;
}

void UpdateTask::computeTimeScale() {
    const double scale = m_requestedTimeScale;
    if (scale > 0.0 && m_timeScale == 0.0) m_restartedFromStandstill = true;
    m_timeScale = m_paused ? 0.0 : scale;
    if (m_timeScale == 0.0) m_restartedFromStandstill = false;
}

void UpdateTask::setTimeScale(double scale) {
    if (scale > 0.0 && m_timeScale == 0.0) m_restartedFromStandstill = true;
    m_timeScale = scale;
    // Stopped again before the step: the clock stays still.
    if (m_timeScale == 0.0) m_restartedFromStandstill = false;
}

void UpdateTask::forceSetUpdateFlagToRace() { setUpdateFlags1(2); }

}  // namespace TZK4

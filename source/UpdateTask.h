#pragma once
// The update task: builds and owns the game world's systems, each from its
// named pool, and runs the simulation frame. The application constructs
// it; initialise, the frames, the message handlers and cleanup run on the
// task's own thread. Other threads only post to "update_task" or broadcast
// on "game broadcaster".
#include <cstdint>

#include "DataExporters.h"
#include "GhostedTransparencyManager.h"
#include "UpdateTaskFlags.h"
#include "core/kernel/VoRandom.h"
#include "core/kernel/VoString.h"
#include "core/parallel/VoMessageQueue.h"
#include "core/parallel/VoSignal.h"
#include "core/parallel/VoTimer.h"
#include "update/VoUpdateManagerTask.h"

namespace vorn {
class VoCommandlineArgs;
class VoIAllocPool;
class VoILog;
class VoDataSetMonitor;
class VoDlcDllManager;
class VoGameResource;
class VoLiveProtectedBuffer;
class VoMemoryMapDirectory;
class VoNewsCoordinator;
class VoPhotoMode;
class VoPolyList2d;
class VoProtectedDataContext;
class VoRemoteDebugRenderer;
class VoSaveSystem2;
class VoSliderMenuList;
class VoTrigger;
class VoWorkerMap;
namespace Transform {
class VoAESKey;
}  // namespace Transform
struct VoNetStatsLeaderboardEntry;
}  // namespace vorn

namespace TZK4 {
class EntityManagerUpdateable;
class EnvironmentPFXUpdateManager;
class NetManager;
class PFX_Updateable1;
class PFX_Updateable2;
class PFX_UpdateableSortWait;
class PhysicsDev;
class PhysicsNonCollideableClothUpdateable;
class PhysicsUpdateManager;
class PhysicsUpdateableNetForces;
class PhysicsUpdateableStage1;
class PhysicsUpdateableStage2;
class PhysicsUpdateableStage3;
class PhysicsUpdateableStage4;
class PhysicsUpdateableStage5;
class PhysicsUpdateableStage6;
class PhysicsUpdateableStage7;
class PostPhysicsDeformVegetationUpdateable;
class PrePhysicsDeformVegetationUpdateable;
class ProfileSettings;
class RaceSetup;
class RenderTask;
class ReplayDev;
class ReplayResetRecordable;
class ResetLinesManager;
class SkidmarksUpdate;
class TerminalDamageManager;
class UpdateMessage_ReplayState;
class UpdateSideVehicleDamage;
class VehiclePFXUpdateManager;
class VehicleResetRecordable;
}  // namespace TZK4

namespace game {
class AntiCheatMessagingSystem;
class AudioBeatAnimator;
class AudioCareerSpeechPlayer;
class AudioMarkupLoader;
class AudioMessageHandler;
class AudioSpeakerManager;
class AudioSpeechCommentaryPlayer;
class AudioTannoyHelper;
class AvatarRewards;
class Awards;
class CarMonitorManager;
class CatchUp;
class ComplexStartLightsConfig;
class ControllerConnectionMonitor;
class CutsceneManager;
class DataChecksumMonitor;
class DatabaseChecksumMonitor;
class DepthOfFieldArbiter;
class DifficultyManager;
class EntityCollisionTriggerManager;
class FlashbackHintSystem;
class GameInterfaceManager;
class GameLocaleSystem;
class GhostLapManager;
class GhostLapRecorder;
class HandbrakeTutorial;
class LanguageDataManager;
class LiverySaveSlotManager;
class LocalGameInterface;
class ManualNewsSupplier;
class NetDownloadServerConfigFileSingleThreaded;
class NetSpectatorStreamingPredictor;
class OnlineShopPurchasing;
class OrganismRaceProgressMonitor;
class Osd;
class OsdRaceProgressInfo;
class OzunetManager;
class PersistentWear;
class PlayerManager;
class RDAudioGameInterface;
class RaceHistory;
class RaceTriggerUpdateable;
class RaceTypeConfig;
class RecordManager;
class ReplayDirector;
class ResultManager;
class Rewards;
class SaveSystemUserInterface;
class ServerSettings;
class SingleRaceChampionshipData;
class StartLightsConfig;
class StatisticsGatherer;
class StorageSystem;
class SystemEventManager;
class Unlocks;
class VehicleSettingsManager;
class VehicleSetupManager;
class VirtualResultDatabaseInterface;
class VirtualTimeGlue;
namespace FE {
class Update;
class UpdateGlue;
}  // namespace FE
namespace objective {
class ObjectiveManager;
}  // namespace objective
namespace achievements {
class Achievements;
}  // namespace achievements
namespace ai {
class Manager;
}  // namespace ai
namespace database {
class Database;
class QueryExposure;
}  // namespace database
namespace career {
class CareerManager;
class CareerProgressHelper;
class Exposure;
class TeamOfferManager;
}  // namespace career
namespace component {
class ObjectManager;
class SceneManager;
}  // namespace component
namespace CarSequenceReplay {
class Manager;
class TimeControlManager;
}  // namespace CarSequenceReplay
struct NetCombinedLeaderboardEntry;
template <class Entry>
class NetRankInterface;
}  // namespace game

namespace voRacing {
class AudioCollisionsRecordable;
class AudioManager;
class BatteryManager;
class CameraController;
class CameraIntro;
class ClothRecordable;
class ComponentChangeRecordable;
class CrossTitleSearch;
class CrowdRecoilsRecordable;
class CrowdStateRecordable;
class DeformVegetationRecordable;
class DynamicRoutes;
class DynamicRoutesExposure;
class GameFFB;
class IChecksumManager;
class Input2;
class LightsRecordable;
class LooseCarPartsRecordable;
class OrnamentAnimRecordable;
class OrnamentAnimUpdate;
class PfxCollisionsRecordable;
class PfxRecordable;
class PfxScrapesRecordable;
class PhysicsWorldRecordable;
class RaceManagerProgressGlue;
class RagdollRecordable;
class ReplayCameraDataManager;
class ReplayCameraSystem;
class ReplayStreamingPredictor;
class ReplaySystem;
class ResetLines;
class SpecialEffectManager;
class TriggerManager;
class VehicleDamageRecorder;
class VehicleMudUpdate;
class VehicleRaceProgressData;
class VehicleReplayCameraRecordable;
class VehicleSystem;
class VehicleSystemRecordable;
class ViewableCacheClear;
class VoMaterialManager;
class VolumeDecalsRecordable;
namespace vehiclePlacement {
class Manager;
}  // namespace vehiclePlacement
namespace driverAssists {
class Manager;
}  // namespace driverAssists
namespace savegame {
class CollectionManager;
class Component;
}  // namespace savegame
}  // namespace voRacing

namespace TZK4 {

// The game's simulation task. It runs on its own thread ("Update Task"):
// initialise there, then one update per startUpdate, each ending with the
// completion signal the application waits on. Systems that are not built
// yet stay null; every reader tests them.
class UpdateTask : public vorn::VoUpdateManagerTask {
public:
    UpdateTask(const vorn::VoCommandlineArgs& commandLine, const char* name, vorn::VoILog& log,
               vorn::VoMemoryMapDirectory& memoryMapDirectory, vorn::VoWorkerMap& workerMap,
               game::LanguageDataManager& languageDataManager, vorn::VoDataSetMonitor& dataSetMonitor,
               vorn::VoSignal& renderSignal, vorn::VoSignal& updateSignal, voRacing::Input2& input,
               voRacing::GameFFB* gameFFB, voRacing::IChecksumManager* checksumManager,
               game::GameLocaleSystem& localeSystem, game::StorageSystem* storageSystem);
    ~UpdateTask() override;

    // On the task's thread: creates the queue "update_task" and binds its
    // handlers. The base task raises the initialised signal afterwards.
    bool initialise() override;
    void cleanup() override;
    void onUpdate() override;

    // The start-up set on the task's manager and the physics manager, in the
    // frame's order; systems that are not there are left out.
    void registerAllUpdateables();
    // Takes out what registerAllUpdateables put in (the first step of cleanup).
    void deregisterAllUpdateables();
    // The start-up entries of the services made after the race world, and
    // their removal; called from the two above.
    void registerServiceUpdateables();
    void deregisterServiceUpdateables();

    // One update on the task's thread with this (already scaled) step.
    virtual void startUpdate(double step);
    using vorn::VoUpdateManagerTask::startUpdate;

    void prepareToExit() { m_preparingToExit = true; }
    // Car collisions through the physics update manager; nothing without one.
    void enablePhysics();
    void disablePhysics();
    bool isPhysicsEnabled() const;
    bool hasPhysicsSkippedThisFrame() const;
    // The front end's pre-race hub: straight to the race flag.
    void forceSetUpdateFlagToRace();
    bool isPreparingToExit() const { return m_preparingToExit; }
    // Set once the render task has registered its race updateables.
    bool areRenderTaskRaceUpdateablesReady() const { return m_renderTaskRaceUpdateablesReady; }
    void* getReplayEntityManager() const { return m_replayEntityManager; }
    // A race-start event of the game modes: "startlightsstart" or "racestart".
    void gameEvent(const char* name);
    // Fires the manual trigger named "green_light".
    void greenLightTriggersCallback(vorn::VoTrigger& trigger);

    // The application lost or regained the input focus: kept in bit 7 of
    // the task's flags word; a loss also asks the front end for a pause.
    void focusLost();
    void focusGained();
    bool hasFocus() const { return (m_updateTaskFlags.m_flags & kFlagHasFocus) != 0; }
    bool isFocusLostPauseRequested() const { return m_focusLostPauseRequest; }
    DataExporters& getDataExporters() { return m_dataExporters; }
    void clearFocusLostPauseRequest() { m_focusLostPauseRequest = false; }
    // Also published in the game resource.
    void setGameFFB(voRacing::GameFFB* gameFFB);
    voRacing::GameFFB* getGameFFB() const { return m_gameFFB; }
    void onRenderTaskInitialized(RenderTask* renderTask);
    RenderTask* getRenderTask() const { return m_renderTask; }
    EntityManagerUpdateable* getRenderTaskEntities() const { return m_renderTaskEntities; }

    // Between frames, on the application's thread.
    void computeTimeScale();
    // With a replay system, the frame's real step becomes the replay's step.
    double overrideTimeStep(double step) const;
    double getTimeScale() const { return m_timeScale; }
    void setTimeScale(double scale);
    void setRequestedTimeScale(double scale) { m_requestedTimeScale = scale; }
    void setPaused(bool paused) { m_paused = paused; }
    bool isPaused() const { return m_paused; }
    void setWallClockTimeStep(double step) { m_wallClockTimeStep = step; }
    double getWallClockTimeStep() const { return m_wallClockTimeStep; }

    // What the application reads; null where the system is not built.
    vorn::VoMessageQueue* getMessageQueue() const { return m_messageQueue; }
    vorn::VoGameResource* getGameResource() const { return m_gameResource; }
    voRacing::VehicleSystem* getVehicleSystem() const { return m_vehicleSystem; }
    PhysicsUpdateableStage1* getPhysicsStage1() const { return m_physicsStage1; }
    PhysicsUpdateManager* getPhysicsUpdateManager() const { return m_physicsUpdateManager; }
    PrePhysicsDeformVegetationUpdateable* getPreDeformVegetation() const { return m_preDeformVegetation; }
    game::RaceTriggerUpdateable* getRaceTriggerUpdateable() const { return m_raceTriggerUpdateable; }
    voRacing::AudioManager* getAudioManager() const { return m_audioManager; }
    game::FE::Update* getFrontEndUpdate() const { return m_frontEndUpdate; }
    bool areFrontEndParticlesBound() const { return m_frontEndParticlesBound; }
    voRacing::ReplaySystem* getReplaySystem() const { return m_replaySystem; }
    game::OzunetManager* getOzunetManager() const { return m_ozunetManager; }
    game::SystemEventManager* getSystemEventManager() const { return m_systemEventManager; }
    game::achievements::Achievements* getAchievements() const { return m_achievements; }
    PFX_Updateable2* getParticleUpdate2() const { return m_particleUpdate2; }
    EnvironmentPFXUpdateManager* getEnvironmentPfxUpdateManager() const { return m_environmentPfxUpdateManager; }
    VehiclePFXUpdateManager* getVehiclePfxUpdateManager() const { return m_vehiclePfxUpdateManager; }
    voRacing::SpecialEffectManager* getSpecialEffectManager() const { return m_specialEffectManager; }
    // One per local player; null out of range or before it is made.
    voRacing::CameraController* getCameraController(int player) const {
        return player >= 0 && player < 2 ? m_cameraControllers[player] : nullptr;
    }
    void setDataCacheEnabled(bool enabled) { m_dataCacheEnabled = enabled; }
    bool isDataCacheEnabled() const { return m_dataCacheEnabled; }
    bool areRaceUpdateablesRegistered() const { return m_raceUpdateablesRegistered; }
    const game::UpdateTaskFlags& getUpdateTaskFlags() const { return m_updateTaskFlags; }
    vorn::VoSignal& getSignal() { return m_signal; }
    vorn::VoRandom& getRandom() { return m_random; }

    vorn::VoWorkerMap& getWorkerMap() const { return m_workerMap; }
    vorn::VoMemoryMapDirectory& getMemoryMapDirectory() const { return m_memoryMapDirectory; }

    // The smallest step a clock restarted from a standstill carries: the
    // single-precision 1e-5 widened.
    static constexpr double kRestartTimeStep = static_cast<double>(1e-5f);
    static constexpr std::uint16_t kFlagHasFocus = 1u << 7;
    static constexpr std::uint16_t kFlagRaceRegistered = 1u << 10;
    // Career types the task itself tests.
    static constexpr int kUiCareer = 2;
    static constexpr int kBenchmarkCareer = 8;
    static constexpr int kReplayCareer = 9;

    // The time of day's seed: seconds x 10000 + minutes x 1000 + hours x 100.
    static unsigned int randomSeedFor(int hours, int minutes, int seconds);
    // The same for the local time now.
    static unsigned int randomSeedNow();
    // The quality category a (possibly shortened) name selects, ignoring
    // case; -1 for none.
    static int findQualityCategory(const char* name);
    // The broadcasts of "game broadcaster" the task's queue listens to.
    static const char* const kBroadcastInterests[4];

private:
    void bindMessageHandlers();
    // The physics update manager and its stages, default-made from UPDATE_TASK.
    void createPhysicsSystems();
    // The vehicle system and its viewable cache clear, from the pool.
    void initialiseVehicleSystem(vorn::VoIAllocPool& pool, const vorn::VoStringBase& name);
    // The save system, its user interface and the "profile" collection.
    void initialiseSaveSystem();
    // A failure is recorded, not fatal; nothing without a collection manager.
    void registerProfileComponent(voRacing::savegame::Component& component, const char* failureText);
    void initialiseAudio();
    void initialiseParticles();
    // Takes the race world apart (the systems made before the services).
    void cleanupWorld();
    // Withdraws the race world's bindings from the game resource.
    void withdrawWorld();
    void cleanupVehicleSystem();
    void initialisePhysicsStages();
    // Steps after the race world: game modes, progression, network, front
    // end, cutscenes.
    void initialiseServices();
    // Their part of cleanup, run where the destruction order reaches them.
    void cleanupServices();
    void cleanupPhysicsSystems();
    // Publishes the task's systems in the game resource.
    void initialiseGameResource();
    // The race world's part of that publication (vehicles, physics, save,
    // audio, race management); initialiseGameResource calls it first.
    void publishWorld();
    vorn::VoDispatchAction handleFence(vorn::VoMessage& message);
    vorn::VoDispatchAction handleQualityTasks(vorn::VoMessage& message);
    vorn::VoDispatchAction handlePause(vorn::VoMessage& message);
    vorn::VoDispatchAction registerRaceUpdateables(vorn::VoMessage& message);
    vorn::VoDispatchAction deregisterRaceUpdateables(vorn::VoMessage& message);
    vorn::VoDispatchAction preparePersistentData(vorn::VoMessage& message);
    vorn::VoDispatchAction prepareFrontEndData(vorn::VoMessage& message);
    vorn::VoDispatchAction handleRenderTaskRaceUpdateablesReady(vorn::VoMessage& message);
    vorn::VoDispatchAction handleReplayState(vorn::VoMessage& message);
    vorn::VoDispatchAction handleExitReplay(vorn::VoMessage& message);
    vorn::VoDispatchAction handleReplayStateMessage(vorn::VoMessage& message);
    vorn::VoDispatchAction startLightsMessage(vorn::VoMessage& message);
    vorn::VoDispatchAction handleSetReplayEntityManager(vorn::VoMessage& message);
    vorn::VoDispatchAction handleWashVehicle(vorn::VoMessage& message);
    vorn::VoDispatchAction handleBehaviourMessage(vorn::VoMessage& message);
    vorn::VoDispatchAction handleApplyServiceAreaSettings(vorn::VoMessage& message);
    // The replay system's set-up from the three replay pools, and its
    // preparation for a replay transition (true).
    void initialiseReplaySystem(vorn::VoIAllocPool& replayPool, vorn::VoIAllocPool& instantReplayPool,
                                vorn::VoIAllocPool& fullReplayPool);
    void cleanupReplaySystem(vorn::VoIAllocPool& pool);
    bool replaySetup(const UpdateMessage_ReplayState& message, int previousMode);
    // The race set-up system, made once the persistent data is in.
    void createRaceSetupSystem();

    // Pools looked up by initialise; null where the memory map has none.
    vorn::VoIAllocPool* m_pool = nullptr;
    bool m_dataCacheEnabled = false;
    // The time scale left 0: the next started step is raised to the minimum.
    bool m_restartedFromStandstill = false;

    vorn::VoString* m_broadcasterName = nullptr;
    vorn::VoWorkerMap& m_workerMap;
    vorn::VoMemoryMapDirectory& m_memoryMapDirectory;
    TZK4::PhysicsUpdateManager* m_physicsUpdateManager = nullptr;
    bool m_paused = false;
    bool m_preparingToExit = false;
    double m_requestedTimeScale = 1.0;
    double m_timeScale = 1.0;
    game::SystemEventManager* m_systemEventManager = nullptr;
    vorn::VoMessageQueue* m_messageQueue = nullptr;
    voRacing::VoMaterialManager* m_materialManager = nullptr;
    TZK4::PhysicsUpdateableNetForces* m_physicsNetForces = nullptr;
    TZK4::UpdateSideVehicleDamage* m_updateSideVehicleDamage = nullptr;
    TZK4::PhysicsUpdateableStage1* m_physicsStage1 = nullptr;
    TZK4::PhysicsUpdateableStage2* m_physicsStage2 = nullptr;
    TZK4::PhysicsUpdateableStage3* m_physicsStage3 = nullptr;
    TZK4::PhysicsUpdateableStage4* m_physicsStage4 = nullptr;
    TZK4::PhysicsUpdateableStage5* m_physicsStage5 = nullptr;
    TZK4::PhysicsUpdateableStage6* m_physicsStage6 = nullptr;
    TZK4::PhysicsUpdateableStage7* m_physicsStage7 = nullptr;
    TZK4::PrePhysicsDeformVegetationUpdateable* m_preDeformVegetation = nullptr;
    TZK4::PostPhysicsDeformVegetationUpdateable* m_postDeformVegetation = nullptr;
    TZK4::PhysicsNonCollideableClothUpdateable* m_nonCollideableCloth = nullptr;
    voRacing::VehicleSystem* m_vehicleSystem = nullptr;
    game::CarMonitorManager* m_carMonitorManager = nullptr;
    voRacing::VehicleMudUpdate* m_vehicleMudUpdate = nullptr;
    voRacing::vehiclePlacement::Manager* m_vehiclePlacementManager = nullptr;
    TZK4::SkidmarksUpdate* m_skidmarksUpdate = nullptr;
    voRacing::RaceManagerProgressGlue* m_raceManagerProgressGlue = nullptr;
    game::OrganismRaceProgressMonitor* m_organismRaceProgressMonitor = nullptr;
    game::RaceTypeConfig* m_raceTypeConfig = nullptr;
    game::CatchUp* m_catchUp = nullptr;
    game::SingleRaceChampionshipData* m_singleRaceChampionshipData = nullptr;
    game::Osd* m_osd = nullptr;
    TZK4::EntityManagerUpdateable* m_renderTaskEntities = nullptr;
    game::FE::Update* m_frontEndUpdate = nullptr;
    game::FE::UpdateGlue* m_frontEndUpdateGlue = nullptr;
    bool m_frontEndParticlesBound = false;
    game::RaceTriggerUpdateable* m_raceTriggerUpdateable = nullptr;
    voRacing::TriggerManager* m_triggerManager = nullptr;
    voRacing::driverAssists::Manager* m_driverAssistsManager = nullptr;
    game::RDAudioGameInterface* m_audioGameInterface = nullptr;
    game::AudioMessageHandler* m_audioMessageHandler = nullptr;
    voRacing::AudioManager* m_audioManager = nullptr;
    game::AudioSpeakerManager* m_audioSpeakerManager = nullptr;
    game::AudioCareerSpeechPlayer* m_careerSpeechPlayer = nullptr;
    game::AudioSpeechCommentaryPlayer* m_speechCommentaryPlayer = nullptr;
    game::AudioTannoyHelper* m_tannoyHelper = nullptr;
    game::AudioMarkupLoader* m_audioMarkupLoader = nullptr;
    game::AudioBeatAnimator* m_audioBeatAnimator = nullptr;
    vorn::VoSaveSystem2* m_saveSystem = nullptr;
    const vorn::Transform::VoAESKey* m_saveTransform = nullptr;
    game::SaveSystemUserInterface* m_saveSystemUserInterface = nullptr;
    voRacing::savegame::CollectionManager* m_collectionManager = nullptr;
    voRacing::CrossTitleSearch* m_crossTitleSearch = nullptr;
    vorn::VoProtectedDataContext* m_protectedDataContext = nullptr;
    game::VehicleSettingsManager* m_vehicleSettingsManager = nullptr;
    game::LiverySaveSlotManager* m_liverySaveSlotManager = nullptr;
    game::StorageSystem* m_storageSystem = nullptr;
    voRacing::ReplaySystem* m_replaySystem = nullptr;
    voRacing::ReplayStreamingPredictor* m_replayStreamingPredictor = nullptr;
    void* m_replayEntityManager = nullptr;
    voRacing::VehicleSystemRecordable* m_vehicleSystemRecordable = nullptr;
    voRacing::ComponentChangeRecordable* m_componentChangeRecordable = nullptr;
    voRacing::PhysicsWorldRecordable* m_physicsWorldRecordable = nullptr;
    voRacing::LooseCarPartsRecordable* m_looseCarPartsRecordable = nullptr;
    voRacing::VehicleReplayCameraRecordable* m_vehicleReplayCameraRecordable = nullptr;
    voRacing::ClothRecordable* m_clothRecordable = nullptr;
    voRacing::DeformVegetationRecordable* m_deformVegetationRecordable = nullptr;
    voRacing::VolumeDecalsRecordable* m_volumeDecalsRecordable = nullptr;
    TZK4::ReplayResetRecordable* m_replayResetRecordable = nullptr;
    voRacing::PfxScrapesRecordable* m_pfxScrapesRecordable = nullptr;
    voRacing::PfxCollisionsRecordable* m_pfxCollisionsRecordable = nullptr;
    voRacing::AudioCollisionsRecordable* m_audioCollisionsRecordable = nullptr;
    voRacing::CrowdRecoilsRecordable* m_crowdRecoilsRecordable = nullptr;
    voRacing::CrowdStateRecordable* m_crowdStateRecordable = nullptr;
    TZK4::VehicleResetRecordable* m_vehicleResetRecordable = nullptr;
    voRacing::LightsRecordable* m_lightsRecordable = nullptr;
    voRacing::RagdollRecordable* m_ragdollRecordable = nullptr;
    voRacing::OrnamentAnimRecordable* m_ornamentAnimRecordable = nullptr;
    voRacing::VehicleDamageRecorder* m_vehicleDamageRecorder = nullptr;
    bool m_replayFlag = true;
    game::FlashbackHintSystem* m_flashbackHintSystem = nullptr;
    game::AntiCheatMessagingSystem* m_antiCheatMessagingSystem = nullptr;
    game::objective::ObjectiveManager* m_objectiveManager = nullptr;
    voRacing::CameraIntro* m_cameraIntro = nullptr;
    voRacing::CameraController* m_cameraControllers[2] = {nullptr, nullptr};
    voRacing::ReplayCameraSystem* m_replayCameraSystem = nullptr;
    voRacing::ReplayCameraDataManager* m_replayCameraDataManager = nullptr;
    voRacing::ViewableCacheClear* m_viewableCacheClear = nullptr;
    game::ReplayDirector* m_replayDirector = nullptr;
    TZK4::ReplayDev* m_replayDev = nullptr;
    TZK4::PhysicsDev* m_physicsDev = nullptr;
    vorn::VoRandom m_random{0x12345678u};
    game::achievements::Achievements* m_achievements = nullptr;
    game::AvatarRewards* m_avatarRewards = nullptr;
    TZK4::NetManager* m_netManager = nullptr;
    game::OzunetManager* m_ozunetManager = nullptr;
    TZK4::PFX_Updateable1* m_particleUpdate1 = nullptr;
    TZK4::PFX_Updateable2* m_particleUpdate2 = nullptr;
    TZK4::PFX_UpdateableSortWait* m_particleSortWait = nullptr;
    TZK4::EnvironmentPFXUpdateManager* m_environmentPfxUpdateManager = nullptr;
    TZK4::VehiclePFXUpdateManager* m_vehiclePfxUpdateManager = nullptr;
    voRacing::PfxRecordable* m_pfxRecordable = nullptr;
    voRacing::ResetLines* m_resetLines = nullptr;
    TZK4::ResetLinesManager* m_resetLinesManager = nullptr;
    TZK4::TerminalDamageManager* m_terminalDamageManager = nullptr;
    voRacing::IChecksumManager* m_checksumManager = nullptr;
    game::DataChecksumMonitor* m_dataChecksumMonitor = nullptr;
    game::DatabaseChecksumMonitor* m_databaseChecksumMonitor = nullptr;
    game::ControllerConnectionMonitor* m_controllerConnectionMonitor = nullptr;
    game::PersistentWear* m_persistentWear = nullptr;
    game::RecordManager* m_recordManager = nullptr;
    vorn::VoTimer m_sessionTimer;
    vorn::VoTimer m_dlcTimer;
    vorn::VoRemoteDebugRenderer* m_debugRenderer = nullptr;
    vorn::VoPolyList2d* m_debugPolyList = nullptr;
    game::ai::Manager* m_aiManager = nullptr;
    vorn::VoSliderMenuList* m_sliderMenuList = nullptr;
    game::LanguageDataManager& m_languageDataManager;
    game::RaceHistory* m_raceHistory = nullptr;
    game::OnlineShopPurchasing* m_onlineShopPurchasing = nullptr;
    game::Unlocks* m_unlocks = nullptr;
    game::DepthOfFieldArbiter* m_depthOfFieldArbiter = nullptr;
    vorn::VoDataSetMonitor& m_dataSetMonitor;
    TZK4::RaceSetup* m_raceSetup = nullptr;
    vorn::VoSignal& m_renderSignal;
    vorn::VoSignal& m_updateSignal;
    voRacing::Input2& m_input;
    voRacing::GameFFB* m_gameFFB = nullptr;
    vorn::VoPhotoMode* m_photoMode = nullptr;
    game::OsdRaceProgressInfo* m_osdRaceProgressInfo = nullptr;
    game::NetRankInterface<vorn::VoNetStatsLeaderboardEntry>* m_statsLeaderboardInterface = nullptr;
    game::NetRankInterface<game::NetCombinedLeaderboardEntry>* m_combinedLeaderboardInterface = nullptr;
    game::CutsceneManager* m_cutsceneManager = nullptr;
    game::StartLightsConfig* m_startLightsConfig = nullptr;
    game::ComplexStartLightsConfig* m_complexStartLightsConfig = nullptr;
    TZK4::ProfileSettings* m_profileSettings = nullptr;
    vorn::VoSignal m_signal;
    bool m_raceRegistered = false;
    bool m_renderTaskRaceUpdateablesReady = false;
    TZK4::RenderTask* m_renderTask = nullptr;
    game::database::Database* m_database = nullptr;
    game::career::CareerManager* m_careerManager = nullptr;
    game::DifficultyManager* m_difficultyManager = nullptr;
    game::career::CareerProgressHelper* m_careerProgressHelper = nullptr;
    game::Rewards* m_rewards = nullptr;
    game::LocalGameInterface* m_localGameInterface = nullptr;
    game::GameInterfaceManager* m_gameInterfaceManager = nullptr;
    game::component::ObjectManager* m_objectManager = nullptr;
    game::component::SceneManager* m_sceneManager = nullptr;
    game::EntityCollisionTriggerManager* m_entityCollisionTriggerManager = nullptr;
    voRacing::DynamicRoutes* m_dynamicRoutes = nullptr;
    voRacing::DynamicRoutesExposure* m_dynamicRoutesExposure = nullptr;
    game::ResultManager* m_resultManager = nullptr;
    game::career::TeamOfferManager* m_teamOfferManager = nullptr;
    game::Awards* m_awards = nullptr;
    voRacing::BatteryManager* m_batteryManager = nullptr;
    voRacing::VehicleRaceProgressData* m_vehicleRaceProgressData = nullptr;
    game::VirtualResultDatabaseInterface* m_virtualResultDatabaseInterface = nullptr;
    game::VirtualTimeGlue* m_virtualTimeGlue = nullptr;
    game::GhostLapManager* m_ghostLapManager = nullptr;
    game::GhostLapRecorder* m_ghostLapRecorder = nullptr;
    vorn::VoNewsCoordinator* m_newsCoordinator = nullptr;
    game::ManualNewsSupplier* m_manualNewsSupplier = nullptr;
    game::ServerSettings* m_serverSettings = nullptr;
    game::StatisticsGatherer* m_statisticsGatherer = nullptr;
    game::VehicleSetupManager* m_vehicleSetupManager = nullptr;
    game::UpdateTaskFlags m_updateTaskFlags;
    game::HandbrakeTutorial* m_handbrakeTutorial = nullptr;
    voRacing::SpecialEffectManager* m_specialEffectManager = nullptr;
    game::NetSpectatorStreamingPredictor* m_netSpectatorStreamingPredictor = nullptr;
    game::PlayerManager* m_playerManager = nullptr;
    game::NetDownloadServerConfigFileSingleThreaded* m_serverConfigDownloader = nullptr;
    game::GameLocaleSystem& m_gameLocaleSystem;
    vorn::VoGameResource* m_gameResource = nullptr;
    voRacing::OrnamentAnimUpdate* m_ornamentAnimUpdate = nullptr;
    bool m_raceUpdateablesRegistered = false;
    bool m_focusLostPauseRequest = false;
    double m_wallClockTimeStep = 0.0;
    vorn::VoLiveProtectedBuffer* m_protectedBuffer = nullptr;
    game::career::Exposure* m_careerExposure = nullptr;
    game::database::QueryExposure* m_databaseQueryExposure = nullptr;
    game::CarSequenceReplay::Manager* m_carSequenceReplayManager = nullptr;
    game::CarSequenceReplay::TimeControlManager* m_timeControlManager = nullptr;
    vorn::VoDlcDllManager* m_dlcDllManager = nullptr;
    game::GhostedTransparencyManager m_ghostedTransparencyManager;
    TZK4::DataExporters m_dataExporters;
};

}  // namespace TZK4

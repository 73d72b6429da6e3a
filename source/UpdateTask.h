#pragma once
#include <cstdint>

#include "core/parallel/VoMessageQueue.h"
#include "update/VoUpdateManagerTask.h"

namespace vorn {
class VoCommandlineArgs;
class VoILog;
class VoMemoryMapDirectory;
class VoWorkerMap;
class VoDataSetMonitor;
class VoSignal;
class VoGameResource;
class VoIAllocPool;
}  // namespace vorn

namespace voRacing {
class Input2;
class GameFFB;
class IChecksumManager;
class VehicleSystem;
class AudioManager;
class SpecialEffectManager;
}  // namespace voRacing

namespace game {
class LanguageDataManager;
class GameLocaleSystem;
class StorageSystem;
class RaceTriggerUpdateable;
class OzunetManager;
namespace FE {
class Update;
}
namespace achievements {
class Achievements;
}
}  // namespace game

namespace TZK4 {

class RenderTask;
class EntityManagerUpdateable;
class PhysicsUpdateableStage1;
class PrePhysicsDeformVegetationUpdateable;
class PFX_Updateable1;
class PFX_Updateable2;
class EnvironmentPFXUpdateManager;
class VehiclePFXUpdateManager;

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

    // One update on the task's thread with this (already scaled) step.
    virtual void startUpdate(double step);
    using vorn::VoUpdateManagerTask::startUpdate;

    void prepareToExit() { m_preparingToExit = true; }
    bool isPreparingToExit() const { return m_preparingToExit; }

    // The application lost or regained the input focus: kept in bit 7 of
    // the task's flags word; a loss also asks the front end for a pause.
    void focusLost();
    void focusGained();
    bool hasFocus() const { return (m_updateTaskFlags & kFlagHasFocus) != 0; }
    bool isFocusLostPauseRequested() const { return m_focusLostPauseRequest; }
    void clearFocusLostPauseRequest() { m_focusLostPauseRequest = false; }
    void setGameFFB(voRacing::GameFFB* gameFFB) { m_gameFFB = gameFFB; }
    voRacing::GameFFB* getGameFFB() const { return m_gameFFB; }
    void onRenderTaskInitialized(RenderTask* renderTask);
    RenderTask* getRenderTask() const { return m_renderTask; }
    EntityManagerUpdateable* getRenderTaskEntities() const { return m_renderTaskEntities; }

    // Between frames, on the application's thread.
    void computeTimeScale();
    double overrideTimeStep(double step) const { return step; }
    double getTimeScale() const { return m_timeScale; }
    void setWallClockTimeStep(double step) { m_wallClockTimeStep = step; }
    double getWallClockTimeStep() const { return m_wallClockTimeStep; }

    // What the application reads; null where the system is not built.
    vorn::VoMessageQueue* getMessageQueue() const { return m_messageQueue; }
    vorn::VoGameResource* getGameResource() const { return m_gameResource; }
    voRacing::VehicleSystem* getVehicleSystem() const { return m_vehicleSystem; }
    PhysicsUpdateableStage1* getPhysicsStage1() const { return m_physicsStage1; }
    PrePhysicsDeformVegetationUpdateable* getPreDeformVegetation() const { return m_preDeformVegetation; }
    game::RaceTriggerUpdateable* getRaceTriggerUpdateable() const { return m_raceTriggerUpdateable; }
    voRacing::AudioManager* getAudioManager() const { return m_audioManager; }
    game::FE::Update* getFrontEndUpdate() const { return m_frontEndUpdate; }
    game::OzunetManager* getOzunetManager() const { return m_ozunetManager; }
    game::achievements::Achievements* getAchievements() const { return m_achievements; }
    PFX_Updateable2* getParticleUpdate2() const { return m_particleUpdate2; }
    EnvironmentPFXUpdateManager* getEnvironmentPfxUpdateManager() const { return m_environmentPfxUpdateManager; }
    VehiclePFXUpdateManager* getVehiclePfxUpdateManager() const { return m_vehiclePfxUpdateManager; }
    voRacing::SpecialEffectManager* getSpecialEffectManager() const { return m_specialEffectManager; }
    void setDataCacheEnabled(bool enabled) { m_dataCacheEnabled = enabled; }
    bool isDataCacheEnabled() const { return m_dataCacheEnabled; }
    bool areRaceUpdateablesRegistered() const { return m_raceUpdateablesRegistered; }

    vorn::VoWorkerMap& getWorkerMap() const { return m_workerMap; }
    vorn::VoMemoryMapDirectory& getMemoryMapDirectory() const { return m_memoryMapDirectory; }

    static constexpr std::uint16_t kFlagHasFocus = 1u << 7;
    static constexpr std::uint16_t kFlagRaceRegistered = 1u << 10;

private:
    vorn::VoDispatchAction handleFence(vorn::VoMessage& message);
    vorn::VoDispatchAction registerRaceUpdateables(vorn::VoMessage& message);
    vorn::VoDispatchAction deregisterRaceUpdateables(vorn::VoMessage& message);

    vorn::VoWorkerMap& m_workerMap;
    vorn::VoMemoryMapDirectory& m_memoryMapDirectory;
    [[maybe_unused]] game::LanguageDataManager& m_languageDataManager;
    [[maybe_unused]] vorn::VoDataSetMonitor& m_dataSetMonitor;
    [[maybe_unused]] vorn::VoSignal& m_renderSignal;
    [[maybe_unused]] vorn::VoSignal& m_updateSignal;
    voRacing::Input2& m_input;
    voRacing::GameFFB* m_gameFFB;
    [[maybe_unused]] voRacing::IChecksumManager* m_checksumManager;
    [[maybe_unused]] game::GameLocaleSystem& m_gameLocaleSystem;
    [[maybe_unused]] game::StorageSystem* m_storageSystem;

    bool m_paused = false;
    bool m_preparingToExit = false;
    // Bits 7 (focus) and 10 set at construction.
    std::uint16_t m_updateTaskFlags = kFlagHasFocus | kFlagRaceRegistered;
    bool m_focusLostPauseRequest = false;
    bool m_dataCacheEnabled = false;
    bool m_raceUpdateablesRegistered = false;
    double m_requestedTimeScale = 1.0;
    double m_timeScale = 1.0;
    double m_wallClockTimeStep = 0.0;

    vorn::VoIAllocPool* m_pool = nullptr;
    vorn::VoMessageQueue* m_messageQueue = nullptr;
    vorn::VoGameResource* m_gameResource = nullptr;
    voRacing::VehicleSystem* m_vehicleSystem = nullptr;
    PhysicsUpdateableStage1* m_physicsStage1 = nullptr;
    PrePhysicsDeformVegetationUpdateable* m_preDeformVegetation = nullptr;
    game::RaceTriggerUpdateable* m_raceTriggerUpdateable = nullptr;
    voRacing::AudioManager* m_audioManager = nullptr;
    game::FE::Update* m_frontEndUpdate = nullptr;
    game::OzunetManager* m_ozunetManager = nullptr;
    game::achievements::Achievements* m_achievements = nullptr;
    [[maybe_unused]] PFX_Updateable1* m_particleUpdate1 = nullptr;
    PFX_Updateable2* m_particleUpdate2 = nullptr;
    EnvironmentPFXUpdateManager* m_environmentPfxUpdateManager = nullptr;
    VehiclePFXUpdateManager* m_vehiclePfxUpdateManager = nullptr;
    voRacing::SpecialEffectManager* m_specialEffectManager = nullptr;
    RenderTask* m_renderTask = nullptr;
    EntityManagerUpdateable* m_renderTaskEntities = nullptr;
};

}  // namespace TZK4

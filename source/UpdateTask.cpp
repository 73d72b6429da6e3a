#include "UpdateTask.h"

#include <new>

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

    pools::destroy(maps, "NEW_DATABASE", m_database);
    cleanupServices();

    if (m_broadcasterName) {
        vorn::VoMessageBroadcasterHandle broadcaster(m_broadcasterName->c_str());
        if (broadcaster.it())
            for (const char* message : kBroadcastInterests)
                broadcaster.it()->deregisterInterest(kUpdateQueueName, message);
    }
    pools::destroy(maps, "UPDATE_TASK", m_messageQueue);

    if (m_gameResource) {
        m_gameResource->set<game::Osd>(nullptr);
        m_gameResource->set<game::CatchUp>(nullptr);
    }
    pools::destroy(maps, "OSD", m_osd);
    pools::destroy(maps, "SMALL_SYSTEMS", m_catchUp);
    if (m_gameResource) m_gameResource->set<voRacing::driverAssists::Manager>(nullptr);
    pools::destroy(maps, "SMALL_SYSTEMS", m_driverAssistsManager);
    pools::destroy(maps, "SMALL_SYSTEMS", m_ornamentAnimUpdate);
    cleanupPhysicsSystems();
    // Left out of the destruction order, it would outlive the pools of a
    // task that is made again; it goes with the rest.
    pools::destroy(maps, "UPDATE_TASK", m_systemEventManager);
    // Destroyed rather than left in its pool: its instance pointer goes too.
    pools::destroy(maps, "DEBUG", m_databaseQueryExposure);
    if (m_gameResource) m_gameResource->set<vorn::VoPolyList2d>(nullptr);
    pools::destroy(maps, "DEBUG", m_debugPolyList);
    vorn::VoUpdateManagerTask::cleanup();
}

void UpdateTask::onUpdate() {
    if (m_messageQueue) m_messageQueue->dispatch();
    if (m_depthOfFieldArbiter) m_depthOfFieldArbiter->update();
    if (m_newsCoordinator) m_newsCoordinator->notifyListenersOfChanges();
}

void UpdateTask::startUpdate(double step) {
    // A clock restarted from a standstill carries at least the smallest step.
    if (m_restartedFromStandstill) {
        m_restartedFromStandstill = false;
        if (step < kRestartTimeStep) step = kRestartTimeStep;
    }
    vorn::VoUpdateManagerTask::startUpdate(step, m_timeScale >= 1.0);
}

void UpdateTask::focusLost() {
    // No career manager yet, so never the benchmark career: always a pause.
    m_focusLostPauseRequest = true;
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
}

void UpdateTask::forceSetUpdateFlagToRace() { setUpdateFlags1(2); }

}  // namespace TZK4

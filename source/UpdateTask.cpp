#include "UpdateTask.h"

#include <new>

#include "ApplicationMessages.h"
#include "Input2.h"
#include "RenderTask.h"
#include "core/kernel/VoGameResource.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/system_events/VoSystemEventMonitor.h"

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

bool UpdateTask::initialise() {
    m_pool = m_memoryMapDirectory.getPoolByName("UPDATE_TASK");
    vorn::VoIAllocPool* queuePool = m_memoryMapDirectory.getPoolByName("UT_MESSAGE_QUEUE");
    if (m_pool && queuePool) {
        void* memory = m_pool->allocate(sizeof(vorn::VoMessageQueue), alignof(vorn::VoMessageQueue));
        if (memory) m_messageQueue = new (memory) vorn::VoMessageQueue(*queuePool, kUpdateQueueName);
    }
    if (m_messageQueue) {
        // A binding that finds no room is reported silently and skipped.
        m_messageQueue->bind<UpdateMessage::Fence>(this, &UpdateTask::handleFence);
        m_messageQueue->bind<UpdateMessage::RegisterRaceUpdateables>(this, &UpdateTask::registerRaceUpdateables);
        m_messageQueue->bind<UpdateMessage::DeregisterRaceUpdateables>(this, &UpdateTask::deregisterRaceUpdateables);
    }
    registerAllUpdateables();
    return true;
}

void UpdateTask::registerAllUpdateables() {
    vorn::VoUpdateManager& manager = getUpdateManager();
    manager.registerUpdateable(m_input, 7, "New Input", -1, 1);
    manager.registerUpdateable(vorn::VoSingleton<vorn::VoSystemEventMonitor>::it(), 1, "System Event Monitor", -1, 1);
}

void UpdateTask::deregisterAllUpdateables() {
    vorn::VoUpdateManager& manager = getUpdateManager();
    manager.deregisterUpdateable(m_input);
    manager.deregisterUpdateable(vorn::VoSingleton<vorn::VoSystemEventMonitor>::it());
}

void UpdateTask::cleanup() {
    deregisterAllUpdateables();
    if (m_messageQueue) {
        m_messageQueue->~VoMessageQueue();
        m_pool->deallocate(m_messageQueue);
        m_messageQueue = nullptr;
    }
}

void UpdateTask::onUpdate() {
    if (m_messageQueue) m_messageQueue->dispatch();
}

void UpdateTask::startUpdate(double step) { vorn::VoUpdateManagerTask::startUpdate(step, m_timeScale >= 1.0); }

void UpdateTask::focusLost() {
    // No career manager yet, so never the benchmark career: always a pause.
    m_focusLostPauseRequest = true;
    m_updateTaskFlags.m_flags &= static_cast<std::uint16_t>(~kFlagHasFocus);
}

void UpdateTask::focusGained() { m_updateTaskFlags.m_flags |= kFlagHasFocus; }

void UpdateTask::onRenderTaskInitialized(RenderTask* renderTask) {
    m_renderTask = renderTask;
    m_renderTaskEntities = renderTask ? renderTask->getEntityManagerUpdateable() : nullptr;
}

void UpdateTask::computeTimeScale() { m_timeScale = m_paused ? 0.0 : m_requestedTimeScale; }

void UpdateTask::setTimeScale(double scale) { m_timeScale = scale; }

void UpdateTask::forceSetUpdateFlagToRace() { setUpdateFlags1(2); }

// The physics update manager is not made yet: collisions have nothing to
// switch, physics counts as enabled and no frame was skipped.
void UpdateTask::enablePhysics() {}
void UpdateTask::disablePhysics() {}
bool UpdateTask::isPhysicsEnabled() const { return true; }
bool UpdateTask::hasPhysicsSkippedThisFrame() const { return false; }

vorn::VoDispatchAction UpdateTask::handleFence(vorn::VoMessage&) { return vorn::dispatchStop; }

vorn::VoDispatchAction UpdateTask::registerRaceUpdateables(vorn::VoMessage&) {
    m_raceUpdateablesRegistered = true;
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction UpdateTask::deregisterRaceUpdateables(vorn::VoMessage&) {
    m_raceUpdateablesRegistered = false;
    return vorn::dispatchContinue;
}

}  // namespace TZK4

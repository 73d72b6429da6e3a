#include <new>

#include "Application.h"
#include "ApplicationLog.h"
#include "ApplicationMessages.h"
#include "ClothRenderUpdateable.h"
#include "EntityManagerUpdateable.h"
#include "ParticleManagerPlugin.h"
#include "RaceTriggerUpdateable.h"
#include "RenderTask.h"
#include "SingleThreadedUpdateExit.h"
#include "SingleThreadedUpdateFrontEnd.h"
#include "SingleThreadedUpdateLoadVehicles.h"
#include "SingleThreadedUpdateNetwork.h"
#include "SingleThreadedUpdatePhysics.h"
#include "SingleThreadedUpdateRendering.h"
#include "SingleThreadedUpdateStorage.h"
#include "SingleThreadedUpdateVideoRecording.h"
#include "UpdateTask.h"
#include "WindowPlugin.h"
#include "core/kernel/VoLog.h"
#include "storage/StorageSystem.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/parallel/VoSignal.h"
#include "update/VoUpdateManager.h"

namespace TZK4 {

namespace {

// Posts a copy to the queue of that name; the result is not looked at.
template <class T>
void postTo(const char* queueName, const T& message) {
    vorn::VoMessageQueueHandle queue(queueName);
    if (vorn::VoMessageQueue* target = queue.it()) target->push(message);
}

template <class T>
void bindOne(vorn::VoMessageQueue& queue, Application* application,
             vorn::VoDispatchAction (Application::*handler)(vorn::VoMessage&)) {
    // A failed binding is reported silently; start-up goes on without it.
    queue.bind<T>(application, handler);
}

// Name-only stand-ins for the messages other parts of the game post here:
// binding needs a message whose getId gives the name.
#define TZK4_NAME_ONLY(Class, Name)                          \
    class Class : public vorn::VoMessage {                   \
    public:                                                  \
        const char* getId() const override { return Name; } \
    }
TZK4_NAME_ONLY(FocusLossName, "onFocusLoss");
TZK4_NAME_ONLY(FocusGotName, "onFocusGot");
#undef TZK4_NAME_ONLY

}  // namespace

void Application::bindMessages() {
    vorn::VoMessageQueue& queue = *m_messageQueue;
    bindOne<FocusLossName>(queue, this, &Application::handleFocusLoss);
    bindOne<FocusGotName>(queue, this, &Application::handleFocusGot);
    bindOne<ApplicationMessage::ResetEntityManager>(queue, this, &Application::handleResetEntityManager);
    bindOne<ApplicationMessage::Fence>(queue, this, &Application::handleFence);
    bindOne<ApplicationMessage::PreparePersistentData>(queue, this, &Application::preparePersistentData);
    bindOne<ApplicationMessage::InitialiseRaceUpdateables>(queue, this, &Application::initialiseRaceUpdateables);
    bindOne<ApplicationMessage::RegisterRaceUpdateables>(queue, this, &Application::registerRaceUpdateables);
    bindOne<ApplicationMessage::DeregisterRaceUpdateables>(queue, this, &Application::deregisterRaceUpdateables);
    bindOne<ApplicationMessage::RestartRace>(queue, this, &Application::restartRace);
    bindOne<game::SingleThreadedUpdate::VideoRecording::StartRecording>(queue, this,
                                                                       &Application::handleStartVideoRecording);
    bindOne<ApplicationMessage::InGame>(queue, this, &Application::handleStateInGameMessage);
    bindOne<ApplicationMessage::PowerSaving>(queue, this, &Application::handleStatePowerSavingMessage);
}

vorn::VoDispatchAction Application::handleFocusLoss(vorn::VoMessage&) {
    if (m_focusLost) {
        m_log->print(nullptr, "focus lost ( but already lost )\n");
        return vorn::dispatchContinue;
    }
    m_log->print(nullptr, "focus lost\n");
    if (m_updateTask) m_updateTask->focusLost();
    // The front-end videos pause with the game renderer's video manager,
    // which exists only with a game renderer.
    m_focusLost = true;
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction Application::handleFocusGot(vorn::VoMessage&) {
    if (!m_focusLost) {
        m_log->print(nullptr, "focus got (but already got)\n");
        return vorn::dispatchContinue;
    }
    m_log->print(nullptr, "focus got\n");
    // Videos resume (with a game renderer) before the update task hears.
    if (m_updateTask) m_updateTask->focusGained();
    m_focusLost = false;
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction Application::handleResetEntityManager(vorn::VoMessage&) {
    m_resetEntityManagerRequested = true;
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction Application::handleFence(vorn::VoMessage&) { return vorn::dispatchStop; }

vorn::VoDispatchAction Application::preparePersistentData(vorn::VoMessage& message) {
    m_singleThreadedUpdateManager->setUpdateFlags1(1);
    auto& prepare = static_cast<ApplicationMessage::PreparePersistentData&>(message);
    if (prepare.m_signal) prepare.m_signal->raise();
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction Application::initialiseRaceUpdateables(vorn::VoMessage&) {
    // No game renderer: the entity manager is initialised without a render interface.
    RenderMessage::InitialiseEntityManagerUpdateable initialise(nullptr);
    if (m_renderTask) m_renderTask->initialiseEntityManagerUpdateable(initialise);
    postTo(kUpdateQueueName, UpdateMessage::RegisterRaceUpdateables());
    postTo(kRenderQueueName, RenderMessage::RegisterRaceUpdateables());
    postTo(kApplicationQueueName, ApplicationMessage::RegisterRaceUpdateables());
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction Application::registerRaceUpdateables(vorn::VoMessage&) {
    m_singleThreadedUpdateManager->setUpdateFlags1(2);
    m_timeManager.reset();
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction Application::deregisterRaceUpdateables(vorn::VoMessage&) {
    const bool stereo = voRacing::WindowPlugin::getInstance().getIsStereoRenderingActive();
    (void)stereo;
    // The particle, environment, vehicle-particle and special-effect managers
    // and the vehicle manager are skipped while they do not exist.
    ParticleManagerPlugin::getInstance().postRaceShutdown();
    postTo(kRenderQueueName, RenderMessage::DeinitialiseEntityManagerUpdateable());
    postTo(kUpdateQueueName, UpdateMessage::DeregisterRaceUpdateables());
    postTo(kRenderQueueName, RenderMessage::DeregisterRaceUpdateables());
    m_singleThreadedUpdateManager->setUpdateFlags1(1);
    // The front end's wait-for-deregister state, whose ready signal is raised
    // here, is not built: nothing waits for the teardown yet.
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction Application::restartRace(vorn::VoMessage&) {
    // No vehicles, vehicle manager, water or particle manager yet: each step
    // is skipped while its owner is missing.
    m_timeManager.reset();
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction Application::handleStartVideoRecording(vorn::VoMessage& message) {
    if (m_videoRecordingStage)
        m_videoRecordingStage->startRecording(
            static_cast<game::SingleThreadedUpdate::VideoRecording::StartRecording&>(message));
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction Application::handleStateInGameMessage(vorn::VoMessage& message) {
    m_inGame = static_cast<ApplicationMessage::InGame&>(message).m_inGame;
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction Application::handleStatePowerSavingMessage(vorn::VoMessage& message) {
    m_powerSaving = static_cast<ApplicationMessage::PowerSaving&>(message).m_powerSaving;
    // Leaving power saving re-applies the hardware settings through the game
    // renderer, which is not built.
    return vorn::dispatchContinue;
}

void Application::createTasks() {
    m_log->print(nullptr, "Creating tasks...\n");
    vorn::VoIAllocPool* pool = m_memoryDirectories[kApplication]->getPoolByName("APP");
    void* memory = pool ? pool->allocate(sizeof(RenderTask), 16) : nullptr;
    if (!memory) {
        m_renderTask = nullptr;
        appFail();
    }
    m_renderTask = new (memory) RenderTask(
        m_commandLine, "Render Task", *m_renderTaskLog, *m_memoryDirectories[kRender], *m_memoryDirectories[kUpdate],
        *m_memoryDirectories[kApplication], *m_languageDataManager, *m_workerMap, *m_input, nullptr,
        m_storageSystem->m_gameFileErrorHandler, m_storageSystem->m_fileStream, m_storageSystem->m_rootPath.c_str(),
        m_localeSystem, m_stereoParams);

    memory = pool->allocate(sizeof(UpdateTask), 16);
    if (!memory) {
        m_updateTask = nullptr;
        appFail();
    }
    m_updateTask = new (memory) UpdateTask(
        m_commandLine, "Update Task", *m_updateTaskLog, *m_memoryDirectories[kUpdate], *m_workerMap,
        *m_languageDataManager, *m_storageSystem->m_dataSetMonitor, m_frontEndSignal1, m_frontEndSignal2, *m_input,
        m_gameFFB, m_storageSystem->m_checksumManager, m_localeSystem, m_storageSystem);
}

void Application::registerAllUpdateables() {
    vorn::VoUpdateManager& manager = *m_singleThreadedUpdateManager;
    manager.registerUpdateable(*m_frontEndStage, 7, "FrontEnd", -1, 1);
    manager.registerUpdateable(*m_exitStage, 2, "Exit", -1, 1);
    manager.registerUpdateable(*m_loadVehiclesStage, 9, "LoadVehicles", -1, 1);
    manager.registerUpdateable(*m_networkStage, 10, "Network", -1, 1);
    manager.registerUpdateable(*m_videoRecordingStage, 12, "VideoRecording", -1, 1);
    manager.registerUpdateable(*m_storageStage, 4, "Storage", -1, 1);
    manager.registerUpdateable(*m_renderingStage, 8, "Rendering", 42, 1);
    manager.registerUpdateable(*m_physicsStage, 3, "Physics", 10, 1);
    if (game::RaceTriggerUpdateable* trigger = m_updateTask->getRaceTriggerUpdateable())
        manager.registerUpdateable(trigger->getSingleThreaded(), 3, "Trigger", 2, 1);
    manager.registerUpdateable(*m_renderTask->getClothRenderUpdateable(), 11, "Cloth render", 14, 1);
    manager.registerUpdateable(*m_renderTask->getEntityManagerUpdateable(), 1, "Entity Manager", -1, 1);
}

}  // namespace TZK4

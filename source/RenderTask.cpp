#include "RenderTask.h"

#include <new>

#include "ApplicationMessages.h"
#include "BroadcastMessages.h"
#include "ParticleManagerPlugin.h"
#include "Renderer.h"
#include "VehicleManagerPlugin.h"
#include "VehiclePFXData.h"
#include "VideoPlaybackEventHandler.h"
#include "camera_system/VoCamera.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/kernel/VoLog.h"
#include "core/kernel/VoSingleton.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/parallel/VoMessageBroadcaster.h"
#include "render/VoPlugin.h"
#include "render/VoPluginManager.h"
#include "render/VoRenderer.h"

namespace TZK4 {

namespace {
const char kBroadcasterName[] = "game broadcaster";
const char kPauseMessage[] = "BroadcastMessage_Pause";
}  // namespace

RenderTask* gpRenderTask = nullptr;

RenderTask::RenderTask(const vorn::VoCommandlineArgs&, const char*, vorn::VoILog& log,
                       vorn::VoMemoryMapDirectory& renderMemoryMap, vorn::VoMemoryMapDirectory& updateMemoryMap,
                       vorn::VoMemoryMapDirectory& shaderPackMemoryMap,
                       const game::LanguageDataManager& languageDataManager, vorn::VoWorkerMap& workerMap,
                       voRacing::Input2& input, game::InitialLoadingScreen*, FileErrorHandler*, vorn::VoFileStream*,
                       const char* videoFolder, game::GameLocaleSystem& localeSystem,
                       vorn::StereoRenderingParams& stereoParams)
    : vorn::VoUpdateManagerTask("render_task", &log),
      m_workerMap(workerMap),
      m_renderMemoryMap(renderMemoryMap),
      m_updateMemoryMap(updateMemoryMap),
      m_shaderPackMemoryMap(shaderPackMemoryMap),
      m_languageDataManager(languageDataManager),
      m_stereoParams(stereoParams),
      m_input(&input),
      m_videoFolder(videoFolder),
      m_localeSystem(localeSystem) {
    gpRenderTask = this;
    setUpdateFlags1(m_taskMode);
    setUpdateFlags2(1);
    setOnUpdateFlags1(-1);
    setOnUpdateFlags2(1);

    m_pool = m_renderMemoryMap.getPoolByName("RENDER_TASK");
    if (m_pool) {
        if (void* memory = m_pool->allocate(sizeof(vorn::Render::VoRenderer), alignof(vorn::Render::VoRenderer)))
            m_pluginRenderer = new (memory) vorn::Render::VoRenderer(m_renderMemoryMap, m_workerMap,
                                                                     vorn::VoGlobalDataSetManager::it(), m_input);
    }
    if (m_pool) {
        if (void* memory = m_pool->allocate(sizeof(vorn::VoCamera), alignof(vorn::VoCamera)))
            m_currentCamera = new (memory) vorn::VoCamera();
    }
    if (m_pluginRenderer) {
        vorn::Render::VoPluginManager& plugins = vorn::VoSingleton<vorn::Render::VoPluginManager>::it();
        for (int i = 0; i < plugins.getPluginCount(); ++i) plugins.getPlugin(i)->setRenderer(m_pluginRenderer);
    } else {
        log.print("RENDER", "no plug-in renderer: pool \"RENDER_TASK\" missing or full\n");
    }
}

RenderTask::~RenderTask() {
    // A task that was never cleaned up still gives its objects back.
    cleanup();
    if (m_currentCamera && m_pool) {
        m_currentCamera->~VoCamera();
        m_pool->deallocate(m_currentCamera);
    }
    if (gpRenderTask == this) gpRenderTask = nullptr;
}

void RenderTask::setCurrentCamera(const vorn::VoCamera& camera) {
    if (m_currentCamera) *m_currentCamera = camera;
}

template <class T>
void RenderTask::destroy(T*& object) {
    if (!object) return;
    object->~T();
    m_pool->deallocate(object);
    object = nullptr;
}

bool RenderTask::initialise() {
    {
        vorn::VoMessageBroadcasterHandle broadcaster(kBroadcasterName);
        if (broadcaster.it()) broadcaster.it()->registerInterest(kRenderQueueName, kPauseMessage);
    }
    m_pool = m_renderMemoryMap.getPoolByName("RENDER_TASK");
    vorn::VoIAllocPool* queuePool = m_renderMemoryMap.getPoolByName("MESSAGE_QUEUE");
    vorn::VoIAllocPool* pfxPool = m_renderMemoryMap.getPoolByName("PFX");

    // Plug-ins in the order of "system/renderpriority.xml"; the window
    // plug-in hands the renderer its render interface here, if it has one.
    if (m_pluginRenderer) m_pluginRenderer->initialisePlugins();

    if (m_pool) {
        if (void* memory = m_pool->allocate(sizeof(voRacing::VehiclePFXData), alignof(voRacing::VehiclePFXData)))
            m_vehiclePfxData = new (memory)
                voRacing::VehiclePFXData(pfxPool, ParticleManagerPlugin::getInstance().getParticleManager());
        if (void* memory = m_pool->allocate(sizeof(game::VideoPlaybackEventHandler),
                                            alignof(game::VideoPlaybackEventHandler)))
            m_videoPlaybackEventHandler = new (memory) game::VideoPlaybackEventHandler();
        // No render interface (no window, as headless): no game renderer.
        ZNDX::PRenderInterface* renderInterface = m_pluginRenderer ? m_pluginRenderer->getRenderInterface() : nullptr;
        if (renderInterface) {
            if (void* memory = m_pool->allocate(sizeof(Renderer), alignof(Renderer)))
                m_renderer = new (memory) Renderer(*renderInterface);
        }
        if (queuePool) {
            if (void* memory = m_pool->allocate(sizeof(vorn::VoMessageQueue), alignof(vorn::VoMessageQueue)))
                m_messageQueue = new (memory) vorn::VoMessageQueue(*queuePool, kRenderQueueName);
        }
    }
    if (m_messageQueue) {
        // A binding that finds no room is reported silently and skipped.
        m_messageQueue->bind<RenderMessage::Fence>(this, &RenderTask::handleFence);
        m_messageQueue->bind<voRacing::BroadcastMessage_Pause>(this, &RenderTask::handlePause);
        m_messageQueue->bind<RenderMessage::RegisterRaceUpdateables>(this, &RenderTask::registerRaceUpdateables);
        m_messageQueue->bind<RenderMessage::DeregisterRaceUpdateables>(this, &RenderTask::deregisterRaceUpdateables);
        m_messageQueue->bind<RenderMessage::DeinitialiseEntityManagerUpdateable>(
            this, &RenderTask::deinitialiseEntityManagerUpdateable);
    }

    vorn::VoUpdateManager& stages = getUpdateManager();
    if (m_pluginRenderer) stages.registerUpdateable(*m_pluginRenderer, 5, "Plugin update", -1, 1);
    if (m_vehiclePfxData) stages.registerUpdateable(*m_vehiclePfxData, 5, "Vehicle PFX Data", 14, 1);
    if (m_renderer) stages.registerUpdateable(*m_renderer, 6, "Renderer", -1, 1);
    return true;
}

void RenderTask::cleanup() {
    vorn::VoUpdateManager& stages = getUpdateManager();
    if (m_pluginRenderer) stages.deregisterUpdateable(*m_pluginRenderer);
    if (m_vehiclePfxData) stages.deregisterUpdateable(*m_vehiclePfxData);
    if (m_renderer) stages.deregisterUpdateable(*m_renderer);
    if (!m_pool) return;
    if (m_pluginRenderer || m_messageQueue)
        if (vorn::VoILog* log = getLog()) log->print("RENDER", "Closing main window\n");
    if (m_messageQueue) {
        vorn::VoMessageBroadcasterHandle broadcaster(kBroadcasterName);
        if (broadcaster.it()) broadcaster.it()->deregisterInterest(kRenderQueueName, kPauseMessage);
    }
    destroy(m_messageQueue);
    destroy(m_renderer);
    if (m_vehiclePfxData) m_vehiclePfxData->deinitialise();
    destroy(m_vehiclePfxData);
    destroy(m_pluginRenderer);
    destroy(m_videoPlaybackEventHandler);
}

void RenderTask::onUpdate() {
    getUpdateManager().setUpdateFlags1(m_taskMode);
    if (m_messageQueue) m_messageQueue->dispatch();
}

void RenderTask::initialiseEntityManagerUpdateable(RenderMessage::InitialiseEntityManagerUpdateable& message) {
    // The render-side entity manager listens there once it exists.
    vorn::VoMessageQueueHandle queue("entity_manager_queue");
    if (vorn::VoMessageQueue* target = queue.it()) target->push(message);
}

vorn::VoDispatchAction RenderTask::handleFence(vorn::VoMessage&) { return vorn::dispatchStop; }

vorn::VoDispatchAction RenderTask::handlePause(vorn::VoMessage& message) {
    const std::int32_t state = static_cast<voRacing::BroadcastMessage_Pause&>(message).m_pauseState;
    if (state == 1) m_taskMode = 4;
    else if (state == 2) m_taskMode = 2;
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction RenderTask::registerRaceUpdateables(vorn::VoMessage&) {
    m_taskMode = 2;
    if (m_pluginRenderer) m_pluginRenderer->renderFinalisePlugins();
    m_raceUpdateablesReady = true;
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction RenderTask::deregisterRaceUpdateables(vorn::VoMessage&) {
    m_taskMode = 1;
    m_raceUpdateablesReady = false;
    if (m_pluginRenderer) m_pluginRenderer->unloadPlugins();
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction RenderTask::deinitialiseEntityManagerUpdateable(vorn::VoMessage&) {
    return vorn::dispatchContinue;
}

}  // namespace TZK4

#include "RenderTask.h"

#include <new>

#include "ApplicationMessages.h"
#include "BroadcastMessages.h"
#include "FERenderPlugin.h"
#include "GroundCoverPlugin.h"
#include "ParticleManagerPlugin.h"
#include "RenderTaskMessages.h"
#include "Renderer.h"
#include "VehicleManagerPlugin.h"
#include "VehiclePFXData.h"
#include "UpdateTaskMessages.h"
#include "VideoPlaybackEventHandler.h"
#include "camera_system/VoCamera.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoDataSetResources.h"
#include "core/kernel/VoLog.h"
#include "core/kernel/VoSingleton.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/memory/VoMemoryProfile.h"
#include "core/parallel/VoThread.h"
#include "core/parallel/VoMessageBroadcaster.h"
#include "core/parallel/VoSignal.h"
#include "locale/GameLocaleSystem.h"
#include "render/VoPlugin.h"
#include "render/VoPluginManager.h"
#include "render/VoRenderer.h"
#include "render/ShaderPackPlugin.h"
#include "render/VoStereoRenderingParams.h"
#include "zndx_utilities/VoZNDXStorageInterface.h"
#include "ZNDX/Core/PRenderInterface.h"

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
    m_freeProperty = m_propertyPool[0].initPool(kPropertyPoolSize);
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
    m_registry.delAllProperties();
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
    m_splitScreenEnabled = false;
    {
        vorn::VoMessageBroadcasterHandle broadcaster(kBroadcasterName);
        if (broadcaster.it()) broadcaster.it()->registerInterest(kRenderQueueName, kPauseMessage);
    }
    m_pool = m_renderMemoryMap.getPoolByName("RENDER_TASK");
    vorn::VoIAllocPool* queuePool = m_renderMemoryMap.getPoolByName("MESSAGE_QUEUE");
    vorn::VoIAllocPool* pfxPool = m_renderMemoryMap.getPoolByName("PFX");

    FERenderPlugin& frontEnd = FERenderPlugin::getInstance();
    frontEnd.setLanguageDataManager(&m_languageDataManager);
    frontEnd.setInput(m_input);
    frontEnd.setLocaleSystem(&m_localeSystem);
    game::GroundCoverPlugin::getInstance().setFlatteningInterface(&m_flatteningSystem);
    voRacing::ShaderPackPlugin::getInstance().setPool(m_shaderPackMemoryMap.getPoolByName("ZNDX_SHADERPACK"));

    // Plug-ins in the order of "system/renderpriority.xml"; the window
    // plug-in hands the renderer its render interface here, if it has one.
    if (m_pluginRenderer) m_pluginRenderer->initialisePlugins();
    // Scene-graph data loaded from now on binds to that render interface.
    if (ZNDX::PRenderInterface* renderInterface = m_pluginRenderer ? m_pluginRenderer->getRenderInterface() : nullptr) {
        ZNDX::PDataBlock::s_targetRenderInterface = renderInterface;
        vorn::VoZNDXStorageJob::s_targetRenderInterface = renderInterface;
    }

    // Allocations made on this thread from now on are the render side's.
    vorn::VoMemoryProfile::it().setProfilerThread(vorn::VoThread::getCurrentThreadID());
    if (m_pool) {
        if (void* memory = m_pool->allocate(sizeof(voRacing::VehiclePFXData), alignof(voRacing::VehiclePFXData)))
            m_vehiclePfxData = new (memory)
                voRacing::VehiclePFXData(pfxPool, ParticleManagerPlugin::getInstance().getParticleManager());
        voRacing::ShaderPackPlugin::getInstance().setPolyList(voRacing::PolyListPlugin::getInstance().getPolyList());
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
    if (m_messageQueue) bindMessageHandlers();

    vorn::VoUpdateManager& stages = getUpdateManager();
    if (m_pluginRenderer) stages.registerUpdateable(*m_pluginRenderer, 5, "Plugin update", -1, 1);
    if (m_vehiclePfxData) stages.registerUpdateable(*m_vehiclePfxData, 5, "Vehicle PFX Data", 14, 1);
    if (m_renderer) stages.registerUpdateable(*m_renderer, 6, "Renderer", -1, 1);
    createDatabase();
    initializeRegistry();
    return true;
}

void RenderTask::bindMessageHandlers() {
    // In the table's order; a binding that finds no room is reported
    // silently and skipped. What the game renderer, its video manager or
    // the window would do is bound to `ignore` until they exist.
    vorn::VoMessageQueue& q = *m_messageQueue;
    q.bind<RenderMessage::Fence>(this, &RenderTask::handleFence);
    q.bind<voRacing::BroadcastMessage_Pause>(this, &RenderTask::handlePause);
    q.bind<RenderMessage::PreparePersistentData>(this, &RenderTask::preparePersistentData);
    q.bind<RenderMessage::PrepareFrontEndData>(this, &RenderTask::prepareFrontEndData);
    q.bind<RenderMessage::RegisterRaceUpdateables>(this, &RenderTask::registerRaceUpdateables);
    q.bind<RenderMessage::DeregisterRaceUpdateables>(this, &RenderTask::deregisterRaceUpdateables);
    q.bind<RenderMessage::SetRenderingMode>(this, &RenderTask::setRenderingMode);
    q.bind<RenderMessage::SetSplitscreenEnabled>(this, &RenderTask::setSplitscreenEnabled);
    q.bind<RenderMessage::RestartRace>(this, &RenderTask::restartRace);
    q.bind<RenderMessage::PrepareVideo>(this, &RenderTask::ignore);
    q.bind<RenderMessage::PlayVideo>(this, &RenderTask::ignore);
    q.bind<RenderMessage::PlayPreparedVideos>(this, &RenderTask::ignore);
    q.bind<RenderMessage::PauseAtStartOfPreparedVideos>(this, &RenderTask::ignore);
    q.bind<RenderMessage::UpdateVideo>(this, &RenderTask::ignore);
    q.bind<RenderMessage::PauseVideo>(this, &RenderTask::ignore);
    q.bind<RenderMessage::ResumeVideo>(this, &RenderTask::ignore);
    q.bind<RenderMessage::StopVideo>(this, &RenderTask::stopVideo);
    q.bind<RenderMessage::StopAllVideos>(this, &RenderTask::stopVideo);
    q.bind<RenderMessage::VideoSoundFade>(this, &RenderTask::ignore);
    q.bind<RenderMessage::InitialiseEntityManagerUpdateable>(this,
                                                             &RenderTask::handleInitialiseEntityManagerUpdateable);
    q.bind<RenderMessage::DeinitialiseEntityManagerUpdateable>(this,
                                                               &RenderTask::deinitialiseEntityManagerUpdateable);
    q.bind<RenderMessage::ResetEntityManagerUpdateable>(this, &RenderTask::resetEntityManagerUpdateable);
    q.bind<RenderMessage::RenderEmptyScene>(this, &RenderTask::ignore);
    q.bind<RenderMessage::SetPresentInterval>(this, &RenderTask::ignore);
    q.bind<RenderMessage::TakeScreenshot>(this, &RenderTask::ignore);
    q.bind<RenderMessage::SetVehicleRacingState>(this, &RenderTask::ignore);
    q.bind<voRacing::GameWindowMessage::ResetDevice>(this, &RenderTask::ignore);
    q.bind<voRacing::GameWindowMessage::ChangeDeviceSettings>(this, &RenderTask::ignore);
    q.bind<RenderMessage::ChangeMSAASettings>(this, &RenderTask::ignore);
    q.bind<RenderMessage::ChangeStereoRenderingSettings>(this, &RenderTask::changeStereoRenderingSettings);
    q.bind<RenderMessage::SetRearViewMirrorVisibility>(this, &RenderTask::ignore);
    q.bind<RenderMessage::PreloadConfigureRenderer>(this, &RenderTask::ignore);
    q.bind<RenderMessage::BindOrUnbindFEVideoRenderTarget>(this, &RenderTask::ignore);
    q.bind<RenderMessage::UpdateRacingLine>(this, &RenderTask::ignore);
}

vorn::VoDispatchAction RenderTask::setRenderingMode(vorn::VoMessage& message) {
    if (m_renderer) m_renderer->setRenderModeForNextFrame(static_cast<RenderMessage::SetRenderingMode&>(message).m_mode);
    return vorn::dispatchContinue;
}

void RenderTask::initializeRegistry() {
    if (m_splitScreenProperty) return;
    m_splitScreenProperty = m_registry.addProperty("IsSplitScreenEnabled", kBoolPropertyType, 1,
                                                   &m_splitScreenEnabled, nullptr, 1, true);
}

void RenderTask::releaseRegistry() {
    // Withdrawn, not merely released: no holder may reach the flag once the
    // task is gone (a holder's reference keeps the record until it lets go).
    if (m_splitScreenProperty) m_splitScreenProperty->abandon();
    m_splitScreenProperty = nullptr;
}

void RenderTask::cleanup() {
    releaseRegistry();
    vorn::VoUpdateManager& stages = getUpdateManager();
    if (m_pluginRenderer) stages.deregisterUpdateable(*m_pluginRenderer);
    if (m_vehiclePfxData) stages.deregisterUpdateable(*m_vehiclePfxData);
    stages.deregisterUpdateable(m_flatteningSystem);
    if (m_renderer) stages.deregisterUpdateable(*m_renderer);
    // The plug-ins live for the process and must not reach what goes here.
    game::GroundCoverPlugin& groundCover = game::GroundCoverPlugin::getInstance();
    if (groundCover.getFlatteningInterface() == &m_flatteningSystem) groundCover.setFlatteningInterface(nullptr);
    // Registered by initialise whether or not a queue came of it.
    {
        vorn::VoMessageBroadcasterHandle broadcaster(kBroadcasterName);
        if (broadcaster.it()) broadcaster.it()->deregisterInterest(kRenderQueueName, kPauseMessage);
    }
    if (!m_pool) return;
    if (m_pluginRenderer || m_messageQueue)
        if (vorn::VoILog* log = getLog()) log->print("RENDER", "Closing main window\n");
    destroy(m_messageQueue);
    destroy(m_renderer);
    if (m_vehiclePfxData) m_vehiclePfxData->deinitialise();
    destroy(m_vehiclePfxData);
    if (m_pluginRenderer) {
        vorn::Render::VoPluginManager& plugins = vorn::VoSingleton<vorn::Render::VoPluginManager>::it();
        for (int i = 0; i < plugins.getPluginCount(); ++i)
            if (plugins.getPlugin(i)->getRenderer() == m_pluginRenderer) plugins.getPlugin(i)->setRenderer(nullptr);
    }
    destroy(m_pluginRenderer);
    destroy(m_videoPlaybackEventHandler);
}

void RenderTask::onUpdate() {
    getUpdateManager().setUpdateFlags1(m_taskMode);
    if (m_messageQueue) m_messageQueue->dispatch();
}

namespace {
// The render-side entity manager listens there once it exists; a failed
// post is reported by the queue and otherwise ignored.
template <class T>
void postToEntityManager(const T& message) {
    vorn::VoMessageQueueHandle queue("entity_manager_queue");
    if (vorn::VoMessageQueue* target = queue.it()) target->push(message);
}
}  // namespace

void RenderTask::initialiseEntityManagerUpdateable(RenderMessage::InitialiseEntityManagerUpdateable& message) {
    postToEntityManager(EntityMessage::InitialiseEntityManager(message.m_renderInterface));
}

vorn::VoDispatchAction RenderTask::handleInitialiseEntityManagerUpdateable(vorn::VoMessage& message) {
    initialiseEntityManagerUpdateable(static_cast<RenderMessage::InitialiseEntityManagerUpdateable&>(message));
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction RenderTask::resetEntityManagerUpdateable(vorn::VoMessage&) {
    postToEntityManager(EntityMessage::ResetEntityManager());
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction RenderTask::ignore(vorn::VoMessage&) { return vorn::dispatchContinue; }

vorn::VoDispatchAction RenderTask::preparePersistentData(vorn::VoMessage& message) {
    vorn::VoDataSetManager* dataSets = vorn::VoGlobalDataSetManager::it();
    if (dataSets && m_pool) {
        vorn::VoDataSetTokenMap tokens(*m_pool, 8, 65535, 4.0f, true);
        const game::LanguageInfo* info = m_localeSystem.getInfo();
        tokens.insert({vorn::VoStringStatic<32u>("language"),
                       vorn::VoStringStatic<32u>(info && info->languageToken ? info->languageToken : "")});
        tokens.insert(
            {vorn::VoStringStatic<32u>("sku"), vorn::VoStringStatic<32u>(info && info->skuToken ? info->skuToken : "")});
        const std::uint32_t number = dataSets->load("system/render_persistent_data.xml",
                                                    static_cast<vorn::VoFilePriority::Priority>(2), &tokens, nullptr,
                                                    true);
        // The render side waits for its persistent data, without a limit.
        dataSets->wait(number, 0xFFFFFFFFu);
    }
    if (m_pluginRenderer) {
        m_pluginRenderer->dataFinalisePlugins();
        m_pluginRenderer->renderFinalisePlugins();
    }
    m_taskMode = 1;
    if (vorn::VoSignal* signal = static_cast<RenderMessage::PreparePersistentData&>(message).m_signal) signal->raise();
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction RenderTask::prepareFrontEndData(vorn::VoMessage& message) {
    if (vorn::VoSignal* signal = static_cast<RenderMessage::PrepareFrontEndData&>(message).m_signal) signal->raise();
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction RenderTask::setSplitscreenEnabled(vorn::VoMessage& message) {
    // The split-screen renderer's resources come with the game renderer.
    m_splitScreenEnabled = static_cast<RenderMessage::SetSplitscreenEnabled&>(message).m_enabled;
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction RenderTask::restartRace(vorn::VoMessage&) {
    postToEntityManager(EntityMessage::ResetEntityManager());
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction RenderTask::stopVideo(vorn::VoMessage& message) {
    // No video manager without the game renderer: only the waiter is told.
    if (vorn::VoSignal* signal = static_cast<RenderMessage::StopVideo&>(message).m_signal) signal->raise();
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction RenderTask::changeStereoRenderingSettings(vorn::VoMessage& message) {
    const auto& settings = static_cast<RenderMessage::ChangeStereoRenderingSettings&>(message);
    if (settings.m_separationChanged) m_stereoParams.separation = settings.m_separation;
    if (settings.m_convergenceChanged) m_stereoParams.convergence = settings.m_convergence;
    return vorn::dispatchContinue;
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
    m_flatteningSystem.resetForRace();
    vorn::VoMessageQueueHandle updateQueue(kUpdateQueueName);
    if (vorn::VoMessageQueue* queue = updateQueue.it()) queue->push(UpdateMessage::RenderTaskRaceUpdateablesReady());
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction RenderTask::deregisterRaceUpdateables(vorn::VoMessage&) {
    m_taskMode = 1;
    if (m_pluginRenderer) m_pluginRenderer->unloadPlugins();
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction RenderTask::deinitialiseEntityManagerUpdateable(vorn::VoMessage&) {
    postToEntityManager(EntityMessage::DeinitialiseEntityManager(true));
    return vorn::dispatchContinue;
}

}  // namespace TZK4

#include "RenderTask.h"

#include <new>

#include "ApplicationMessages.h"
#include "core/memory/VoMemoryMapDirectory.h"

namespace TZK4 {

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
}

RenderTask::~RenderTask() {
    if (gpRenderTask == this) gpRenderTask = nullptr;
}

bool RenderTask::initialise() {
    m_pool = m_renderMemoryMap.getPoolByName("RENDER_TASK");
    vorn::VoIAllocPool* queuePool = m_renderMemoryMap.getPoolByName("MESSAGE_QUEUE");
    if (m_pool && queuePool) {
        void* memory = m_pool->allocate(sizeof(vorn::VoMessageQueue), alignof(vorn::VoMessageQueue));
        if (memory) m_messageQueue = new (memory) vorn::VoMessageQueue(*queuePool, kRenderQueueName);
    }
    if (m_messageQueue) {
        // A binding that finds no room is reported silently and skipped.
        m_messageQueue->bind<RenderMessage::Fence>(this, &RenderTask::handleFence);
        m_messageQueue->bind<RenderMessage::RegisterRaceUpdateables>(this, &RenderTask::registerRaceUpdateables);
        m_messageQueue->bind<RenderMessage::DeregisterRaceUpdateables>(this, &RenderTask::deregisterRaceUpdateables);
        m_messageQueue->bind<RenderMessage::DeinitialiseEntityManagerUpdateable>(
            this, &RenderTask::deinitialiseEntityManagerUpdateable);
    }
    return true;
}

void RenderTask::cleanup() {
    if (m_messageQueue) {
        m_messageQueue->~VoMessageQueue();
        m_pool->deallocate(m_messageQueue);
        m_messageQueue = nullptr;
    }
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

vorn::VoDispatchAction RenderTask::registerRaceUpdateables(vorn::VoMessage&) {
    m_taskMode = 2;
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction RenderTask::deregisterRaceUpdateables(vorn::VoMessage&) {
    m_taskMode = 1;
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction RenderTask::deinitialiseEntityManagerUpdateable(vorn::VoMessage&) {
    return vorn::dispatchContinue;
}

}  // namespace TZK4

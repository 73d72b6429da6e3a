#include "RenderTask.h"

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

bool RenderTask::initialise() { return true; }

void RenderTask::cleanup() {}

void RenderTask::onUpdate() {
    getUpdateManager().setUpdateFlags1(m_taskMode);
    if (m_messageQueue) m_messageQueue->dispatch();
}

void RenderTask::initialiseEntityManagerUpdateable(RenderMessage::InitialiseEntityManagerUpdateable&) {}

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

#include "Application.h"
#include "ApplicationMessages.h"
#include "FERenderPlugin.h"
#include "ParticleManagerPlugin.h"
#include "PostProcessPlugin.h"
#include "RenderTask.h"
#include "Renderer.h"
#include "TovrashWindows.h"
#include "Tovrash/OskelShell.h"
#include "UpdateTask.h"
#include "VelocityDepthPlugin.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/parallel/VoMessageBroadcaster.h"
#include "core/kernel/VoSingleton.h"
#include "core/system_events/VoSystemEventMonitor.h"
#include "update/VoUpdateManager.h"

namespace TZK4 {

namespace {

constexpr double kMinimumTimeStep = static_cast<double>(0.0001f);
constexpr double kThrottledFrameTime = 1.0 / 30.0;
constexpr double kSleepThreshold = static_cast<double>(1e-06f);
constexpr Tovrash::DWORD kFocusLossSleepMs = 50;

}  // namespace

unsigned Application::paceFrame(double& realStep, double measuredStep, bool pace, bool headMountedDisplay) {
    if (!headMountedDisplay && pace && realStep < kThrottledFrameTime) realStep = kThrottledFrameTime;
    if (realStep - measuredStep > kSleepThreshold) return static_cast<unsigned>((realStep - measuredStep) * 1000.0);
    return kNoSleep;
}

void Application::switchShaderWarmers(bool loadingScreen, bool videoHold) {
    if (!Tovrash::VrashHasMacGame()) return;
    if (loadingScreen && !videoHold)
        Tovrash::VrashResumeShaderWarmerJobs();
    else
        Tovrash::VrashSuspendShaderWarmerJobs();
}

void Application::postFenceMessages() {
    // Handles look the queue up by name each frame; the fence copies go into
    // the queues' own memory.
    vorn::VoMessageQueueHandle update(kUpdateQueueName);
    if (vorn::VoMessageQueue* queue = update.it()) queue->push(UpdateMessage::Fence());
    vorn::VoMessageQueueHandle render(kRenderQueueName);
    if (vorn::VoMessageQueue* queue = render.it()) queue->push(RenderMessage::Fence());
    vorn::VoMessageQueueHandle application(kApplicationQueueName);
    if (vorn::VoMessageQueue* queue = application.it()) queue->push(ApplicationMessage::Fence());
}

void Application::passRealTimestepToSystemsThatRequireIt(const double& realStep, const double& previousRealStep,
                                                         const double& scaledStep) {
    vorn::VoSingleton<vorn::VoSystemEventMonitor>::it().setRealTimeStep(static_cast<float>(realStep));
    FERenderPlugin::getInstance().setFrameTime(static_cast<float>(previousRealStep));
    // The front-end renderer, front-end update hub, audio manager, particle
    // manager, game renderer and online-services manager take their steps
    // once they exist.
    PostProcessPlugin::getInstance().setFrameTime(static_cast<float>(previousRealStep));
    VelocityDepthPlugin::getInstance().getVelocityDepthSystem().setUTTimeStep(scaledStep, realStep);
    if (m_updateTask) m_updateTask->setWallClockTimeStep(realStep);
}

void Application::beginFrames(FrameTimes& times) {
    m_timeManager.update();
    times.realStep = m_timeManager.getTimeStep();
    times.scaledStep = times.realStep;
    times.previousScaledStep = times.realStep;

    m_updateTask->setUpdateFlags2(1);
    m_updateTask->startUpdate(times.scaledStep);
    m_updateTask->waitUntilUpdateComplete();

    m_broadcaster->dispatch();
    m_messageQueue->dispatch();
}

void Application::runFrame(FrameTimes& times) {
    m_timeManager.setMode(vorn::VoTimeManager::MODE_AVERAGED);
    m_singleThreadedUpdateManager->setUpdateFlags2(1);
    m_singleThreadedUpdateManager->update(times.previousScaledStep);

    postFenceMessages();

    times.previousRealStep = times.realStep;
    times.previousScaledStep = times.scaledStep;

    m_timeManager.setMultiplierOnOff(false);
    m_timeManager.update();
    times.realStep = m_timeManager.getTimeStep();
    if (times.realStep < kMinimumTimeStep) times.realStep = kMinimumTimeStep;
    times.measuredStep = times.realStep;

    // Mode 2 is the loading screen; headless there is no game renderer. The
    // front-end video manager that may hold the warmers does not exist yet.
    const Renderer* renderer = m_renderTask ? m_renderTask->getRenderer() : nullptr;
    const bool loadingScreen = renderer && renderer->getRenderMode() == 2;
    switchShaderWarmers(loadingScreen, false);
    // No head-mounted display here.
    const bool pace = m_powerSaving || loadingScreen;
    const unsigned sleepMs = paceFrame(times.realStep, times.measuredStep, pace, false);
    if (sleepMs != kNoSleep) {
        Tovrash::Sleep(sleepMs);
        m_timeManager.reset();
    }

    m_updateTask->computeTimeScale();
    times.scaledStep = m_updateTask->overrideTimeStep(times.realStep) * m_updateTask->getTimeScale();

    passRealTimestepToSystemsThatRequireIt(times.realStep, times.previousRealStep, times.scaledStep);

    m_renderTask->setUpdateFlags2(1);
    m_updateTask->setUpdateFlags2(1);
    m_renderTask->startUpdate(times.previousScaledStep, false);
    m_updateTask->startUpdate(times.scaledStep);

    if (vorn::VoDataSetManager* dataSets = vorn::VoGlobalDataSetManager::it()) dataSets->update();
    m_renderTask->update();

    m_updateTask->waitUntilUpdateComplete();
    m_renderTask->waitUntilUpdateComplete();

    if (m_focusLost) Tovrash::Sleep(kFocusLossSleepMs);
    Tovrash::VrashBlockWhileApplicationPaused();

    m_broadcaster->dispatch();
    m_messageQueue->dispatch();
}

void Application::run() {
    FrameTimes times;
    beginFrames(times);
    for (;;) runFrame(times);
}

}  // namespace TZK4

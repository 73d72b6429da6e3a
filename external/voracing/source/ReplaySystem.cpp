#include "ReplaySystem.h"

#include <cstdio>

#include "ReplayMessages.h"
#include "core/parallel/VoMessageBroadcaster.h"

namespace voRacing {

ReplaySystem::ReplaySystem(vorn::VoIAllocPool&, std::uint32_t, const char*, CameraController* cameraController,
                           ReplayCameraSystem& cameraSystem, const char* broadcasterName, std::uint64_t, bool,
                           std::uint64_t, vorn::VoIAllocPool&, vorn::VoIAllocPool&)
    : m_cameraSystem(cameraSystem), m_cameraController(cameraController) {
    if (broadcasterName) std::snprintf(m_broadcasterName, sizeof(m_broadcasterName), "%s", broadcasterName);
}

void ReplaySystem::setState(State state) {
    if (state == m_state) return;
    m_state = state;
    if (!m_broadcasterName[0]) return;
    vorn::VoMessageBroadcasterHandle broadcaster(m_broadcasterName);
    if (broadcaster.it()) (void)broadcaster.it()->broadcast(ReplaySystemMessage_StateChange());
}

double ReplaySystem::getTimeStep(double frameTime) const {
    if (m_state == kStateLive) return frameTime;
    return frameTime * static_cast<double>(m_shuttleSpeed);
}

void ReplaySystem::reset() {
    m_state = kStateInitial;
    m_active = false;
    m_currentTime = 0.0;
    m_shuttleSpeed = 1.0f;
    m_miniRecorderOperation = kMiniNone;
    m_miniRecorder = replay::MiniRecorder();
}

}  // namespace voRacing

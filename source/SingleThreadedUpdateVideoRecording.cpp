#include "SingleThreadedUpdateVideoRecording.h"

namespace game {
namespace SingleThreadedUpdate {

VideoRecording::VideoRecording(TZK4::RenderTask* renderTask, vorn::VoGameResource& gameResource,
                               vorn::VoIAllocPool& pool, vorn::VoIAllocPool& containerPool)
    : m_renderTask(renderTask), m_gameResource(&gameResource), m_pool(pool), m_containerPool(containerPool) {}

void VideoRecording::startRecording(StartRecording& message) {
    m_settings = message;
    m_startRequested = true;
}

}  // namespace SingleThreadedUpdate
}  // namespace game

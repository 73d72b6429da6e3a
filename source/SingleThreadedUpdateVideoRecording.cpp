#include "SingleThreadedUpdateVideoRecording.h"

VO_RESOURCE_BINDING(vorn::VoGameResource, game::SingleThreadedUpdate::VideoRecording, vorn::vo_resource_default,
                    "game::SingleThreadedUpdate::VideoRecording ... (vo_resource_default)");

namespace game {
namespace SingleThreadedUpdate {

VideoRecording::VideoRecording(TZK4::RenderTask* renderTask, vorn::VoGameResource& gameResource,
                               vorn::VoIAllocPool& pool, vorn::VoIAllocPool& containerPool)
    : m_renderTask(renderTask), m_gameResource(&gameResource), m_pool(pool), m_containerPool(containerPool) {
    m_gameResource->set<VideoRecording>(this);
}

VideoRecording::~VideoRecording() {
    if (m_gameResource->get<VideoRecording>() == this) m_gameResource->set<VideoRecording>(nullptr);
}

void VideoRecording::startRecording(StartRecording& message) {
    m_settings = message;
    m_startRequested = true;
}

}  // namespace SingleThreadedUpdate
}  // namespace game

#pragma once
#include <cstdint>

#include "core/kernel/VoGameResource.h"
#include "core/parallel/VoMessageQueue.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
}  // namespace vorn

namespace TZK4 {
class RenderTask;
}

namespace game {
namespace SingleThreadedUpdate {

// Stage "VideoRecording": records a replay into a video file. No encoder
// exists yet: requests are recorded and a step does nothing.
class VideoRecording : public vorn::VoUpdateable {
public:
    static constexpr std::uint32_t kFileNameCapacity = 260;

    // The message "StartRecording" with the recording settings.
    class StartRecording : public vorn::VoMessage {
    public:
        const char* getId() const override { return "StartRecording"; }

        std::uint16_t width = 0;
        std::uint16_t height = 0;
        std::uint32_t frameCount = 1;
        std::uint32_t frameRate = 0;
        std::int32_t videoCodec = 1;
        std::int32_t audioCodec = 2;
        std::uint16_t sampleRate = 48000;
        std::uint16_t channels = 2;
        std::int32_t quality = 0;
        std::int32_t container = 1;
        bool recordWithoutCodec = false;
        char fileName[kFileNameCapacity] = {};
    };

    // Publishes itself in the game resource, where front-end states find it.
    VideoRecording(TZK4::RenderTask* renderTask, vorn::VoGameResource& gameResource, vorn::VoIAllocPool& pool,
                   vorn::VoIAllocPool& containerPool);
    ~VideoRecording() override;

    void update(const double&) override {}

    void startRecording(StartRecording& message);
    void stopRecording() { m_stopRequested = true; }
    bool isStartRequested() const { return m_startRequested; }
    const StartRecording& getSettings() const { return m_settings; }

private:
    [[maybe_unused]] TZK4::RenderTask* m_renderTask;
    vorn::VoGameResource* m_gameResource;
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoIAllocPool& m_containerPool;
    [[maybe_unused]] std::uint32_t m_state = 0;
    bool m_startRequested = false;
    bool m_stopRequested = false;
    StartRecording m_settings;
};

}  // namespace SingleThreadedUpdate
}  // namespace game

VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::SingleThreadedUpdate::VideoRecording,
                            vorn::vo_resource_default);

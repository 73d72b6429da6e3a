#pragma once
#include <atomic>

#include "core/kernel/VoSingleton.h"
#include "vectormath/vectormath_aos.h"
#include "render/VoPlugin.h"

namespace voRacing {

// The render plugin of texture streaming; its mipmap streamer comes with
// track scenery, so switching its input/output only keeps the switch.
class StreamingPlugin : public vorn::Render::VoPlugin {
public:
    StreamingPlugin() : VoPlugin("StreamingPlugin") {}
    static StreamingPlugin& getInstance() { return vorn::VoSingleton<StreamingPlugin>::it(); }

    void setIOEnable(bool enable) { m_ioEnabled.store(enable, std::memory_order_release); }
    bool isIOEnabled() const { return m_ioEnabled.load(std::memory_order_acquire); }

    // Where the main camera is, as a world matrix; set between frames.
    void updateCamera(const Vectormath::Aos::Matrix4& camera) { m_camera = camera; }
    const Vectormath::Aos::Matrix4& getCamera() const { return m_camera; }
    // Ends the streamer's task at shutdown; no streamer runs yet.
    static void terminateStreamerTask() {}

private:
    std::atomic<bool> m_ioEnabled{true};
    Vectormath::Aos::Matrix4 m_camera = Vectormath::Aos::Matrix4::identity();
};

}  // namespace voRacing

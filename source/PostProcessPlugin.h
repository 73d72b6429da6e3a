#pragma once
#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace TZK4 {

// The post-processing render plugin: keeps the frame time.
class PostProcessPlugin : public vorn::Render::VoPlugin {
public:
    PostProcessPlugin() : VoPlugin("PostProcessPlugin") { setAlwaysUpdate(true); }
    static PostProcessPlugin& getInstance() { return vorn::VoSingleton<PostProcessPlugin>::it(); }

    void setFrameTime(float frameTime) { m_frameTime = frameTime; }
    float getFrameTime() const { return m_frameTime; }

private:
    float m_frameTime = 0.0f;
};

}  // namespace TZK4

#pragma once
#include "core/kernel/VoSingleton.h"

namespace TZK4 {

// The post-processing render plugin: keeps the frame time.
class PostProcessPlugin {
public:
    static PostProcessPlugin& getInstance() { return vorn::VoSingleton<PostProcessPlugin>::it(); }

    void setFrameTime(float frameTime) { m_frameTime = frameTime; }
    float getFrameTime() const { return m_frameTime; }

private:
    float m_frameTime = 0.0f;
};

}  // namespace TZK4

#pragma once
// The render plugin of the cloth; the render side waits for the pushed
// non-collideable cloth job when the flag says one was pushed.

#include <atomic>

#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace voRacing {

class ClothPlugin : public vorn::Render::VoPlugin {
public:
    ClothPlugin() : VoPlugin("ClothPlugin") {}
    static ClothPlugin& getInstance() { return vorn::VoSingleton<ClothPlugin>::it(); }

    void setJobPushed(bool pushed) { m_jobPushed.store(pushed, std::memory_order_release); }
    bool isJobPushed() const { return m_jobPushed.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_jobPushed{false};
};

}  // namespace voRacing

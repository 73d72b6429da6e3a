#pragma once
#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace vorn {
class VoPFX_Manager;
}

namespace TZK4 {

// The render plugin that owns the particle manager; headless there is no
// particle manager, so every caller's "when it exists" step is skipped.
class ParticleManagerPlugin : public vorn::Render::VoPlugin {
public:
    ParticleManagerPlugin() : VoPlugin("ParticleManagerPlugin") {}
    static ParticleManagerPlugin& getInstance() { return vorn::VoSingleton<ParticleManagerPlugin>::it(); }

    vorn::VoPFX_Manager* getParticleManager() const { return nullptr; }
    void postRaceShutdown() {}
};

}  // namespace TZK4

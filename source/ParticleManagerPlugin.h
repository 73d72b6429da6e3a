#pragma once
#include "core/kernel/VoSingleton.h"

namespace vorn {
class VoPFX_Manager;
}

namespace TZK4 {

// The render plugin that owns the particle manager; headless there is no
// particle manager, so every caller's "when it exists" step is skipped.
class ParticleManagerPlugin {
public:
    static ParticleManagerPlugin& getInstance() { return vorn::VoSingleton<ParticleManagerPlugin>::it(); }

    vorn::VoPFX_Manager* getParticleManager() const { return nullptr; }
    void postRaceShutdown() {}
};

}  // namespace TZK4

#pragma once
#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace voRacing {

// The render plugin of water that reacts to the cars; no water yet, so a
// race restart has nothing to reset.
class InteractiveWaterPlugin : public vorn::Render::VoPlugin {
public:
    InteractiveWaterPlugin() : VoPlugin("InteractiveWaterPlugin") {}
    static InteractiveWaterPlugin& getInstance() { return vorn::VoSingleton<InteractiveWaterPlugin>::it(); }

    void restartRace() {}
    // The update thread finished this frame's physics steps.
    void updateThreadReadyForUpdate(float frameTime) { (void)frameTime; }
};

}  // namespace voRacing

#pragma once
#include "core/kernel/VoSingleton.h"

namespace voRacing {

// The render plugin that owns the game window. Headless there is no window:
// the renderer is ready at once and stereo rendering is never active.
class WindowPlugin {
public:
    static WindowPlugin& getInstance() { return vorn::VoSingleton<WindowPlugin>::it(); }

    void waitUntilRenderIsReady() {}
    bool getIsStereoRenderingActive() const { return false; }
};

}  // namespace voRacing

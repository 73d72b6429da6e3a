#pragma once
#include "core/kernel/VoSingleton.h"
#include "graphics/VoWindowSettings.h"
#include "render/VoPlugin.h"

namespace voRacing {

// The render plugin that owns the game window. Headless there is no window:
// the renderer is ready at once and stereo rendering is never active.
class WindowPlugin : public vorn::Render::VoPlugin {
public:
    WindowPlugin() : VoPlugin("WindowPlugin") {}
    static WindowPlugin& getInstance() { return vorn::VoSingleton<WindowPlugin>::it(); }

    void waitUntilRenderIsReady() {}
    bool getIsStereoRenderingActive() const { return false; }

    // The settings the game window opens from: a copy, given by the
    // application's window preparation before initialisation.
    void setWindowSettings(const vorn::VoWindowSettings& settings) { m_windowSettings = settings; }
    const vorn::VoWindowSettings& getWindowSettings() const { return m_windowSettings; }

private:
    vorn::VoWindowSettings m_windowSettings;
};

}  // namespace voRacing

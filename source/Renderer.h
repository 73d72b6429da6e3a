#pragma once
#include "update/VoUpdateable.h"

namespace ZNDX {
class PRenderInterface;
}

namespace TZK4 {

// The game renderer: made by the render task only when the window gave the
// plug-in renderer a render interface (never headless). Draws nothing yet.
class Renderer : public vorn::VoUpdateable {
public:
    explicit Renderer(ZNDX::PRenderInterface& renderInterface) : m_renderInterface(renderInterface) {}

    // Applies the last requested rendering mode when it differs.
    void update(const double&) override {
        if (m_requestedRenderMode != kNoRenderMode && m_requestedRenderMode != m_renderMode)
            m_renderMode = m_requestedRenderMode;
    }
    // Taken by the next update; a later request in the same frame wins.
    void setRenderModeForNextFrame(int mode) { m_requestedRenderMode = mode; }
    ZNDX::PRenderInterface& getRenderInterface() const { return m_renderInterface; }

    // 0 main game, 1 front end, 2 loading screen, 3 two-player split screen.
    static constexpr int kNoRenderMode = 4;
    int getRenderMode() const { return m_renderMode; }
    unsigned getRenderTargetWidth() const { return m_renderTargetWidth; }
    unsigned getRenderTargetHeight() const { return m_renderTargetHeight; }
    // The game window's pixel aspect.
    float getPixelAspect() const { return m_pixelAspect; }
    // Of the cascaded shadow map; no shadow map yet.
    float getCascadeOuterRadius(int) const { return 0.0f; }
    // Set by the rendering stage while a replay is shown.
    void setInReplay(bool inReplay) { m_inReplay = inReplay; }
    bool isInReplay() const { return m_inReplay; }

private:
    ZNDX::PRenderInterface& m_renderInterface;
    // No mode until the first request is applied.
    int m_renderMode = kNoRenderMode;
    int m_requestedRenderMode = kNoRenderMode;
    unsigned m_renderTargetWidth = 0;
    unsigned m_renderTargetHeight = 0;
    float m_pixelAspect = 1.0f;
    bool m_inReplay = false;
};

}  // namespace TZK4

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

    void update(const double&) override {}
    ZNDX::PRenderInterface& getRenderInterface() const { return m_renderInterface; }

    // 2 the loading screen, 3 two-player split screen.
    int getRenderMode() const { return m_renderMode; }
    unsigned getRenderTargetWidth() const { return m_renderTargetWidth; }
    unsigned getRenderTargetHeight() const { return m_renderTargetHeight; }
    // The game window's pixel aspect.
    float getPixelAspect() const { return m_pixelAspect; }
    // Of the cascaded shadow map; no shadow map yet.
    float getCascadeOuterRadius(int) const { return 0.0f; }

private:
    ZNDX::PRenderInterface& m_renderInterface;
    int m_renderMode = 0;
    unsigned m_renderTargetWidth = 0;
    unsigned m_renderTargetHeight = 0;
    float m_pixelAspect = 1.0f;
};

}  // namespace TZK4

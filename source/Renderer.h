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

private:
    ZNDX::PRenderInterface& m_renderInterface;
};

}  // namespace TZK4

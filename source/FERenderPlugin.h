#pragma once
#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace game {
namespace FE {
class Render;
}
}  // namespace game

namespace TZK4 {

// The front end's render plugin: keeps the frame time; no front-end
// renderer exists yet.
class FERenderPlugin : public vorn::Render::VoPlugin {
public:
    FERenderPlugin() : VoPlugin("FERenderPlugin") {}
    static FERenderPlugin& getInstance() { return vorn::VoSingleton<FERenderPlugin>::it(); }

    void setFrameTime(float frameTime) { m_frameTime = frameTime; }
    float getFrameTime() const { return m_frameTime; }
    game::FE::Render* getRender() const { return nullptr; }

private:
    float m_frameTime = 0.0f;
};

}  // namespace TZK4

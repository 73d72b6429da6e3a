#pragma once
#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace voRacing {
class FlatteningSystem;
}

namespace game {

// The ground cover's render plugin: keeps the flattening interface that
// tells it where cars press the vegetation down; no ground cover is drawn
// yet.
class GroundCoverPlugin : public vorn::Render::VoPlugin {
public:
    GroundCoverPlugin() : VoPlugin("GroundCoverPlugin") {}
    static GroundCoverPlugin& getInstance() { return vorn::VoSingleton<GroundCoverPlugin>::it(); }

    void setFlatteningInterface(voRacing::FlatteningSystem* flattening) { m_flattening = flattening; }
    voRacing::FlatteningSystem* getFlatteningInterface() const { return m_flattening; }
    // A new replay shot: the ground cover around the camera is rebuilt.
    void requestRefresh() { m_refreshRequested = true; }
    bool isRefreshRequested() const { return m_refreshRequested; }
    void clearRefreshRequest() { m_refreshRequested = false; }

private:
    voRacing::FlatteningSystem* m_flattening = nullptr;
    bool m_refreshRequested = false;
};

}  // namespace game

#pragma once
#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace vorn {
class VoIAllocPool;
}

namespace game {

// The track render plugin: keeps the pool it is handed.
class TrackManagerPlugin : public vorn::Render::VoPlugin {
public:
    TrackManagerPlugin() : VoPlugin("TrackManagerPlugin") {}
    static TrackManagerPlugin& getInstance() { return vorn::VoSingleton<TrackManagerPlugin>::it(); }

    void setTrackPool(vorn::VoIAllocPool* pool) { m_trackPool = pool; }
    vorn::VoIAllocPool* getTrackPool() const { return m_trackPool; }
    // Set between frames by the rendering stage.
    void setInReplay(bool inReplay) { m_inReplay = inReplay; }
    bool isInReplay() const { return m_inReplay; }

private:
    vorn::VoIAllocPool* m_trackPool = nullptr;
    bool m_inReplay = false;
};

}  // namespace game

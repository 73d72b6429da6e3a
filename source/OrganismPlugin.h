#pragma once
#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace vorn {
class VoClothManager;
class VoIAllocPool;
}  // namespace vorn

namespace game {

// The crowd render plugin: keeps the pool it is handed.
class OrganismPlugin : public vorn::Render::VoPlugin {
public:
    OrganismPlugin() : VoPlugin("OrganismPlugin") {}
    static OrganismPlugin& getInstance() { return vorn::VoSingleton<OrganismPlugin>::it(); }

    void setCrowdPool(vorn::VoIAllocPool* pool) { m_crowdPool = pool; }
    vorn::VoIAllocPool* getCrowdPool() const { return m_crowdPool; }
    // The update side's cloth manager, handed over once at start-up.
    void setClothManager(vorn::VoClothManager* manager) { m_clothManager = manager; }
    vorn::VoClothManager* getClothManager() const { return m_clothManager; }
    // The crowd's cloth is made and stepped with the crowd; there is none yet.
    void updateClothCreation() {}
    void synchroniseClothPhysics(double) {}
    // Whether the crowd is seen as in a replay (or from a camera not riding
    // a car), set between frames by the rendering stage.
    void setInReplay(bool inReplay) { m_inReplay = inReplay; }
    bool isInReplay() const { return m_inReplay; }

private:
    vorn::VoIAllocPool* m_crowdPool = nullptr;
    vorn::VoClothManager* m_clothManager = nullptr;
    bool m_inReplay = false;
};

}  // namespace game

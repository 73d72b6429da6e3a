#pragma once
// The game-mode objects made from the database for a session. No session is
// set up yet: it holds no objects and its update steps none.

#include "component/game_component_events.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
class VoGameResource;
}  // namespace vorn

namespace TZK4 {
class NetManager;
}

namespace game::component {

class ObjectManager : public vorn::VoUpdateable {
public:
    ObjectManager(vorn::VoIAllocPool& pool, vorn::VoGameResource& gameResource)
        : m_pool(pool), m_gameResource(gameResource) {}
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;

    void restartRace() {}
    void update(const double&) override {}
    void setNetManager(TZK4::NetManager* netManager) { m_netManager = netManager; }
    TZK4::NetManager* getNetManager() const { return m_netManager; }
    // Hands a game event to the game-mode components; there are none yet.
    void handleEvent(const GameEvent& event, ObjectId objectId) {
        (void)event;
        (void)objectId;
    }

private:
    TZK4::NetManager* m_netManager = nullptr;
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoGameResource& m_gameResource;
};

}  // namespace game::component

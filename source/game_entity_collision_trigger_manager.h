#pragma once
// Collisions of vehicles with track entities that carry triggers. No vehicle
// list is bound yet: its update has nothing to handle.

#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
class VoGameResource;
}  // namespace vorn

namespace game {

class EntityCollisionTriggerManager : public vorn::VoUpdateable {
public:
    explicit EntityCollisionTriggerManager(vorn::VoIAllocPool& pool) : m_pool(pool) {}
    EntityCollisionTriggerManager(const EntityCollisionTriggerManager&) = delete;
    EntityCollisionTriggerManager& operator=(const EntityCollisionTriggerManager&) = delete;

    void initialise(vorn::VoGameResource&) {}
    void cleanup() {}
    void update(const double&) override {}

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
};

}  // namespace game

#pragma once
// Objects made from scene documents. No scene is loaded yet: its update
// steps nothing.

#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
class VoGameResource;
}  // namespace vorn

namespace game::component {

class ObjectManager;

class SceneManager : public vorn::VoUpdateable {
public:
    SceneManager(vorn::VoIAllocPool& pool, ObjectManager& objectManager, vorn::VoGameResource& gameResource)
        : m_pool(pool), m_objectManager(objectManager), m_gameResource(gameResource) {}
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    void update(const double&) override {}

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] ObjectManager& m_objectManager;
    [[maybe_unused]] vorn::VoGameResource& m_gameResource;
};

}  // namespace game::component

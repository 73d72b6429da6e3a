#pragma once
// The player's objectives, updated at the start of a main-career session.
// No objective is read yet: its update has nothing to check.

#include "update/VoUpdateable.h"

namespace vorn {
class VoGameResource;
class VoIAllocPool;
class VoRandom;
}  // namespace vorn

namespace FRONTIX {
class Resource;
}

namespace game {
namespace database {
class Database;
}

namespace objective {

class ObjectiveManager : public vorn::VoUpdateable {
public:
    ObjectiveManager(vorn::VoIAllocPool& pool, database::Database* database) : m_pool(pool), m_database(database) {}
    ObjectiveManager(const ObjectiveManager&) = delete;
    ObjectiveManager& operator=(const ObjectiveManager&) = delete;

    void update(const double&) override {}
    // Keeps the two resources; always true.
    bool initialise(vorn::VoGameResource* gameResource, FRONTIX::Resource* frontEndResource, vorn::VoRandom& random) {
        m_gameResource = gameResource;
        m_frontEndResource = frontEndResource;
        m_random = &random;
        return true;
    }
    void startOfSessionUpdate() {}
    vorn::VoGameResource* getGameResource() const { return m_gameResource; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] database::Database* m_database;
    vorn::VoGameResource* m_gameResource = nullptr;
    [[maybe_unused]] FRONTIX::Resource* m_frontEndResource = nullptr;
    [[maybe_unused]] vorn::VoRandom* m_random = nullptr;
};

}  // namespace objective
}  // namespace game

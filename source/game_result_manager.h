#pragma once
// The results of the race's sessions. No session is set up yet: it holds no
// results and its update has nothing to record.

#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
class VoGameResource;
}  // namespace vorn

namespace game {
namespace database {
class Database;
}

class ResultManager : public vorn::VoUpdateable {
public:
    ResultManager(vorn::VoIAllocPool& pool, database::Database& database, vorn::VoGameResource& gameResource)
        : m_pool(pool), m_database(database), m_gameResource(gameResource) {}
    ResultManager(const ResultManager&) = delete;
    ResultManager& operator=(const ResultManager&) = delete;

    void update(const double&) override {}

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] database::Database& m_database;
    [[maybe_unused]] vorn::VoGameResource& m_gameResource;
};

}  // namespace game

#pragma once
// Career progress queries on the database (discipline levels from XP,
// seasons, championships, rounds, points available). The database holds no
// career yet: every query answers 0.

namespace vorn {
class VoGameResource;
class VoIAllocPool;
}  // namespace vorn

namespace FRONTIX {
class Resource;
}

namespace game {

class RaceHistory;
namespace database {
class Database;
}

namespace career {

class CareerProgressHelper {
public:
    CareerProgressHelper(vorn::VoGameResource& gameResource, FRONTIX::Resource* frontEndResource,
                         database::Database* database, RaceHistory* raceHistory, vorn::VoIAllocPool& pool)
        : m_gameResource(gameResource),
          m_frontEndResource(frontEndResource),
          m_database(database),
          m_raceHistory(raceHistory),
          m_pool(pool) {}
    CareerProgressHelper(const CareerProgressHelper&) = delete;
    CareerProgressHelper& operator=(const CareerProgressHelper&) = delete;

    int getDisciplineLevel(int) const { return 0; }

private:
    [[maybe_unused]] vorn::VoGameResource& m_gameResource;
    [[maybe_unused]] FRONTIX::Resource* m_frontEndResource;
    [[maybe_unused]] database::Database* m_database;
    [[maybe_unused]] RaceHistory* m_raceHistory;
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
};

}  // namespace career
}  // namespace game

#pragma once
// The player's records against the online leaderboards. No online service
// is reached yet: its update has nothing to send and only counts the frames
// it was stepped in.

#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
class VoLanguageStringHandler;
}  // namespace vorn

namespace TZK4 {
class NetManager;
}

namespace game {

class PlayerManager;
class RaceHistory;
namespace database {
class Database;
}

class RecordManager : public vorn::VoUpdateable {
public:
    RecordManager(vorn::VoIAllocPool& pool, TZK4::NetManager* netManager, database::Database* database,
                  RaceHistory* raceHistory, PlayerManager* playerManager,
                  const vorn::VoLanguageStringHandler& languages)
        : m_pool(pool),
          m_netManager(netManager),
          m_database(database),
          m_raceHistory(raceHistory),
          m_playerManager(playerManager),
          m_languages(languages) {}
    RecordManager(const RecordManager&) = delete;
    RecordManager& operator=(const RecordManager&) = delete;

    void update(const double&) override { ++m_updateCount; }
    unsigned int getUpdateCount() const { return m_updateCount; }
    TZK4::NetManager* getNetManager() const { return m_netManager; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    TZK4::NetManager* m_netManager;
    [[maybe_unused]] database::Database* m_database;
    [[maybe_unused]] RaceHistory* m_raceHistory;
    [[maybe_unused]] PlayerManager* m_playerManager;
    [[maybe_unused]] const vorn::VoLanguageStringHandler& m_languages;
    unsigned int m_updateCount = 0;
};

}  // namespace game

#pragma once
// Ghost laps kept in the save and fetched from the network. No ghost is
// loaded yet: it holds the file name and its links only.

#include <cstddef>
#include <cstdio>

#include "core/kernel/VoString.h"

namespace vorn {
class VoIAllocPool;
}

namespace voRacing::savegame {
class CollectionManager;
}

namespace TZK4 {
class NetManager;
}

namespace game {

class NetGhostCarManager;
class PlayerManager;
namespace database {
class Database;
}

class GhostLapManager {
public:
    GhostLapManager(vorn::VoIAllocPool& pool, vorn::VoIAllocPool& temporaryPool,
                    voRacing::savegame::CollectionManager* collectionManager, const database::Database* database,
                    PlayerManager* playerManager)
        : m_pool(pool),
          m_temporaryPool(temporaryPool),
          m_collectionManager(collectionManager),
          m_database(database),
          m_playerManager(playerManager) {}
    GhostLapManager(const GhostLapManager&) = delete;
    GhostLapManager& operator=(const GhostLapManager&) = delete;

    void setNetManager(TZK4::NetManager* netManager) { m_netManager = netManager; }
    TZK4::NetManager* getNetManager() const { return m_netManager; }
    void setNetGhostCarManager(NetGhostCarManager* manager) { m_netGhostCarManager = manager; }
    NetGhostCarManager* getNetGhostCarManager() const { return m_netGhostCarManager; }
    // At most 127 characters are kept.
    void setDefaultFileName(const char* name) { m_defaultFileName = name ? name : ""; }
    const char* getDefaultFileName() const { return m_defaultFileName.c_str(); }
    // "%03d%03d%02d" of game mode, track route and vehicle.
    static void getGhostLapName(char* out, std::size_t size, int gameMode, int trackRoute, int vehicle) {
        if (out && size) std::snprintf(out, size, "%03d%03d%02d", gameMode, trackRoute, vehicle);
    }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoIAllocPool& m_temporaryPool;
    [[maybe_unused]] voRacing::savegame::CollectionManager* m_collectionManager;
    [[maybe_unused]] const database::Database* m_database;
    [[maybe_unused]] PlayerManager* m_playerManager;
    TZK4::NetManager* m_netManager = nullptr;
    NetGhostCarManager* m_netGhostCarManager = nullptr;
    vorn::VoStringStatic<128> m_defaultFileName;
};

}  // namespace game

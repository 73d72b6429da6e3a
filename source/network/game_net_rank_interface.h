#pragma once
// Leaderboard reads through the network manager. No online service is
// reached yet: every board is empty.

#include "network/stats/VoNetStatsLeaderboardEntry.h"

namespace TZK4 {
class NetManager;
}

namespace game {

// One row of the combined (statistics and time) leaderboards.
struct NetCombinedLeaderboardEntry {
    vorn::VoNetStatsLeaderboardEntry m_stats;
    unsigned int m_timeMilliseconds = 0;
};

template <class Entry>
class NetRankInterface {
public:
    explicit NetRankInterface(TZK4::NetManager* netManager) : m_netManager(netManager) {}
    NetRankInterface(const NetRankInterface&) = delete;
    NetRankInterface& operator=(const NetRankInterface&) = delete;

    unsigned int getEntryCount() const { return 0; }
    const Entry* getEntry(unsigned int) const { return nullptr; }
    TZK4::NetManager* getNetManager() const { return m_netManager; }

private:
    TZK4::NetManager* m_netManager;
};

}  // namespace game

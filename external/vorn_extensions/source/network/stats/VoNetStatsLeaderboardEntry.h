#pragma once
// One row of a statistics leaderboard read from the online service.

#include <cstdint>

namespace vorn {

struct VoNetStatsLeaderboardEntry {
    std::uint64_t m_userId = 0;
    std::uint32_t m_rank = 0;
    std::int64_t m_score = 0;
};

}  // namespace vorn

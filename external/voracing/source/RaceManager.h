#pragma once
// The race rules: laps, splits, positions and the finish. No vehicle is
// registered in this build; the race manager keeps only its broadcaster's
// name.

#include "core/kernel/VoString.h"

namespace vorn {
class VoIAllocPool;
}
namespace game::achievements {
class AchievementMonitor;
}

namespace voRacing {

class RaceManager {
public:
    RaceManager(vorn::VoIAllocPool& pool, const vorn::VoStringBase& broadcasterName) : m_pool(pool) {
        m_broadcasterName = broadcasterName.c_str();
    }
    RaceManager(const RaceManager&) = delete;
    RaceManager& operator=(const RaceManager&) = delete;

    int getVehicleCount() const { return 0; }
    const char* getBroadcasterName() const { return m_broadcasterName.c_str(); }
    void setAchievementMonitor(game::achievements::AchievementMonitor* monitor) { m_achievementMonitor = monitor; }
    game::achievements::AchievementMonitor* getAchievementMonitor() const { return m_achievementMonitor; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    vorn::VoStringStatic<32> m_broadcasterName;
    game::achievements::AchievementMonitor* m_achievementMonitor = nullptr;
};

}  // namespace voRacing

#pragma once
// One monitor per car of the race, watching damage and progress. No race
// is made in this build: there is no monitor.

#include "core/kernel/VoString.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
}
namespace voRacing {
class RaceManager;
}

namespace game {

class CarMonitorManager : public vorn::VoUpdateable {
public:
    CarMonitorManager(vorn::VoIAllocPool& pool, vorn::VoString& broadcasterName, const voRacing::RaceManager& race)
        : m_pool(pool), m_broadcasterName(broadcasterName), m_race(race) {}
    CarMonitorManager(const CarMonitorManager&) = delete;
    CarMonitorManager& operator=(const CarMonitorManager&) = delete;

    void update(const double&) override {}
    int getMonitorCount() const { return 0; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoString& m_broadcasterName;
    [[maybe_unused]] const voRacing::RaceManager& m_race;
};

}  // namespace game

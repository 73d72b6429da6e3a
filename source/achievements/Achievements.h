#pragma once
// The game's achievements over the platform's achievement service. No
// platform service is reachable in this build: nothing is awarded, and
// initialise only records that it ran.

#include "update/VoUpdateable.h"

namespace vorn {
class VoGameResource;
class VoIAllocPool;
class VoWorkerSet;
class VoAchievementsSteam;
}  // namespace vorn

namespace game {

namespace database {
class Database;
}

namespace achievements {

// Hears race events on the achievements' behalf; none is tracked yet.
class AchievementMonitor {
public:
    void onRaceRestart() {}
    void onJumpInReplay() {}
};

class Achievements : public vorn::VoUpdateable {
public:
    Achievements(vorn::VoGameResource& resource, database::Database* database, vorn::VoIAllocPool& pool,
                 vorn::VoIAllocPool& temporaryPool, vorn::VoWorkerSet& workers)
        : m_resource(resource), m_database(database), m_pool(pool), m_temporaryPool(temporaryPool),
          m_workers(workers) {}
    Achievements(const Achievements&) = delete;
    Achievements& operator=(const Achievements&) = delete;

    void update(const double&) override {}
    int initialise() {
        m_initialised = true;
        return 0;
    }
    bool isInitialised() const { return m_initialised; }
    void updateAtPoint(int, int) {}
    // What the exit stage stops and waits for: none without a platform service.
    vorn::VoAchievementsSteam* getExitInterface() const { return nullptr; }
    AchievementMonitor& getMonitor() { return m_monitor; }

private:
    [[maybe_unused]] vorn::VoGameResource& m_resource;
    [[maybe_unused]] database::Database* m_database;
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoIAllocPool& m_temporaryPool;
    [[maybe_unused]] vorn::VoWorkerSet& m_workers;
    bool m_initialised = false;
    AchievementMonitor m_monitor;
};

}  // namespace achievements
}  // namespace game

#pragma once
// The handbrake tutorial run in a race when the player's profile asks for
// it. No race reaches it yet: it never runs.

#include "update/VoUpdateable.h"

namespace voRacing {
class Vehicle;
}

namespace game {

class PlayerManager;
namespace career {
class Session;
}
namespace database {
class Database;
}

class HandbrakeTutorial : public vorn::VoUpdateable {
public:
    explicit HandbrakeTutorial(PlayerManager* playerManager) : m_playerManager(playerManager) {}
    HandbrakeTutorial(const HandbrakeTutorial&) = delete;
    HandbrakeTutorial& operator=(const HandbrakeTutorial&) = delete;

    void update(const double&) override {}
    void initialiseRace(voRacing::Vehicle*) {}
    void restartRace() {}
    void deinitialise(database::Database*, const career::Session*) {}
    bool isRunning() const { return false; }

private:
    [[maybe_unused]] PlayerManager* m_playerManager;
};

}  // namespace game

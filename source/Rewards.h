#pragma once
// The player's rewards (cash, experience, items) from races and career.
// No career is loaded in this build: nothing is rewarded, and the saved
// component holds no data.

#include "savegame/Component.h"

namespace vorn {
class VoGameResource;
}

namespace game {

class DifficultyManager;
class RaceHistory;
class Unlocks;
namespace career {
class CareerManager;
}
namespace database {
class Database;
}

class Rewards : public voRacing::savegame::Component {
public:
    static constexpr const char* kComponentName = "Rewards";

    Rewards(vorn::VoIAllocPool& pool, career::CareerManager& career, database::Database& database,
            DifficultyManager* difficulty, vorn::VoGameResource& resource)
        : voRacing::savegame::Component(kComponentName, pool), m_career(career), m_database(database),
          m_difficulty(difficulty), m_resource(resource) {}

    vorn::VOerrno serialise(vorn::VoSerialiseBuffer&) override { return vorn::VO_EOK; }
    vorn::VOerrno deserialise(vorn::VoSerialiseBuffer&, std::uint8_t) override { return vorn::VO_EOK; }
    vorn::VOerrno reset() override { return vorn::VO_EOK; }

    void setRaceHistory(RaceHistory* history) { m_raceHistory = history; }
    RaceHistory* getRaceHistory() const { return m_raceHistory; }
    void setUnlocks(Unlocks* unlocks) { m_unlocks = unlocks; }
    Unlocks* getUnlocks() const { return m_unlocks; }

private:
    [[maybe_unused]] career::CareerManager& m_career;
    [[maybe_unused]] database::Database& m_database;
    [[maybe_unused]] DifficultyManager* m_difficulty;
    [[maybe_unused]] vorn::VoGameResource& m_resource;
    RaceHistory* m_raceHistory = nullptr;
    Unlocks* m_unlocks = nullptr;
};

}  // namespace game

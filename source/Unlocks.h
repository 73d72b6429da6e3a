#pragma once
// What the player has unlocked from the database's items. No career is
// loaded in this build: nothing is unlocked, and the saved component holds
// no data. Achievements are optional: without them nothing is awarded for
// an unlock.

#include "core/kernel/VoString.h"
#include "savegame/Component.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoGameResource;
}

namespace game {

class RaceHistory;
class Rewards;
namespace achievements {
class Achievements;
}
namespace database {
class Database;
}

class Unlocks : public vorn::VoUpdateable, public voRacing::savegame::Component {
public:
    Unlocks(const char* name, database::Database& database, const char* broadcasterName, vorn::VoIAllocPool& pool,
            achievements::Achievements* achievements, Rewards& rewards, vorn::VoGameResource& resource)
        : voRacing::savegame::Component(name, pool), m_database(database), m_achievements(achievements),
          m_rewards(rewards), m_resource(resource) {
        m_broadcasterName = broadcasterName ? broadcasterName : "";
    }

    // The predicate that accepts every database item.
    static bool noPredicate(const unsigned char*) { return true; }

    void update(const double&) override {}
    vorn::VOerrno serialise(vorn::VoSerialiseBuffer&) override { return vorn::VO_EOK; }
    vorn::VOerrno deserialise(vorn::VoSerialiseBuffer&, std::uint8_t) override { return vorn::VO_EOK; }
    vorn::VOerrno reset() override { return vorn::VO_EOK; }

    void setRaceHistory(RaceHistory* history) { m_raceHistory = history; }
    RaceHistory* getRaceHistory() const { return m_raceHistory; }
    achievements::Achievements* getAchievements() const { return m_achievements; }

private:
    [[maybe_unused]] database::Database& m_database;
    vorn::VoStringStatic<32> m_broadcasterName;
    achievements::Achievements* m_achievements;
    [[maybe_unused]] Rewards& m_rewards;
    [[maybe_unused]] vorn::VoGameResource& m_resource;
    RaceHistory* m_raceHistory = nullptr;
};

}  // namespace game

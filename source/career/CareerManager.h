#pragma once
// The careers of the game by type and which one is current. No career is
// loaded in this build: there is no current session, and the saved
// component holds no data. It keeps the services it is linked to.

#include "savegame/Component.h"

namespace vorn {
class VoGameResource;
class VoLanguageStringHandler;
}  // namespace vorn

namespace voRacing {
class RaceManager;
}

namespace game {

class DifficultyManager;
class GhostLapManager;
class RaceHistory;
class Rewards;
class Unlocks;
class VirtualResultDatabaseInterface;
namespace achievements {
class Achievements;
}
namespace database {
class Database;
}

namespace career {

class Session;

class CareerManager : public voRacing::savegame::Component {
public:
    static constexpr const char* kComponentName = "CareerManager";
    static constexpr int kCareerTypeCount = 13;
    static constexpr const char* m_careerNames[kCareerTypeCount] = {
        "main_career",        "network_career",    "ui_career",        "single_race_career", "first_race_career",
        "skip_fe_career",     "time_trial_career", "splitscreen_career", "benchmark_career", "replay_career",
        "test_drive_career",  "timeline_career",   "global_domination"};

    CareerManager(vorn::VoIAllocPool& pool, vorn::VoIAllocPool& temporaryPool, vorn::VoGameResource& resource,
                  database::Database& database, const vorn::VoLanguageStringHandler& languages)
        : voRacing::savegame::Component(kComponentName, pool), m_temporaryPool(temporaryPool), m_resource(resource),
          m_database(database), m_languages(languages) {}

    vorn::VOerrno serialise(vorn::VoSerialiseBuffer&) override { return vorn::VO_EOK; }
    vorn::VOerrno deserialise(vorn::VoSerialiseBuffer&, std::uint8_t) override { return vorn::VO_EOK; }
    vorn::VOerrno reset() override { return vorn::VO_EOK; }

    // Null above the last type.
    static const char* getCareerTypeName(int type) {
        return type >= 0 && type < kCareerTypeCount ? m_careerNames[type] : nullptr;
    }
    int getCurrentCareerType() const { return m_currentCareerType; }
    void setCurrentCareerType(int type) { m_currentCareerType = type; }
    Session* getCurrentSession() const { return nullptr; }

    void setDifficultyManager(DifficultyManager* manager) { m_difficultyManager = manager; }
    DifficultyManager* getDifficultyManager() const { return m_difficultyManager; }
    void setRaceManager(voRacing::RaceManager* manager) { m_raceManager = manager; }
    voRacing::RaceManager* getRaceManager() const { return m_raceManager; }
    void setAchievements(achievements::Achievements* achievements) { m_achievements = achievements; }
    achievements::Achievements* getAchievements() const { return m_achievements; }
    void setRewards(Rewards* rewards) { m_rewards = rewards; }
    Rewards* getRewards() const { return m_rewards; }
    void setUnlocks(Unlocks* unlocks) { m_unlocks = unlocks; }
    Unlocks* getUnlocks() const { return m_unlocks; }
    void setGhostLapManager(GhostLapManager* manager) { m_ghostLapManager = manager; }
    GhostLapManager* getGhostLapManager() const { return m_ghostLapManager; }
    void setVirtualResultDatabase(VirtualResultDatabaseInterface* results) { m_virtualResults = results; }
    VirtualResultDatabaseInterface* getVirtualResultDatabase() const { return m_virtualResults; }
    void setRaceHistory(RaceHistory* history) { m_raceHistory = history; }
    RaceHistory* getRaceHistory() const { return m_raceHistory; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_temporaryPool;
    [[maybe_unused]] vorn::VoGameResource& m_resource;
    [[maybe_unused]] database::Database& m_database;
    [[maybe_unused]] const vorn::VoLanguageStringHandler& m_languages;
    int m_currentCareerType = 0;
    DifficultyManager* m_difficultyManager = nullptr;
    voRacing::RaceManager* m_raceManager = nullptr;
    achievements::Achievements* m_achievements = nullptr;
    Rewards* m_rewards = nullptr;
    Unlocks* m_unlocks = nullptr;
    GhostLapManager* m_ghostLapManager = nullptr;
    VirtualResultDatabaseInterface* m_virtualResults = nullptr;
    RaceHistory* m_raceHistory = nullptr;
};

}  // namespace career
}  // namespace game

#pragma once
// The value of a named statistic, gathered from the rewards, race history,
// career and achievements. None is recorded yet: every statistic is 0.

namespace vorn {
class VoGameResource;
}

namespace game {

class RaceHistory;
class Rewards;
class VehicleSettingsManager;
namespace achievements {
class Achievements;
}
namespace career {
class CareerManager;
}
namespace database {
class Database;
}

class StatisticsGatherer {
public:
    StatisticsGatherer(Rewards& rewards, RaceHistory& raceHistory, career::CareerManager& careerManager,
                       achievements::Achievements* achievements, VehicleSettingsManager& vehicleSettingsManager,
                       database::Database& database, vorn::VoGameResource& gameResource)
        : m_rewards(rewards),
          m_raceHistory(raceHistory),
          m_careerManager(careerManager),
          m_achievements(achievements),
          m_vehicleSettingsManager(vehicleSettingsManager),
          m_database(database),
          m_gameResource(gameResource) {}
    StatisticsGatherer(const StatisticsGatherer&) = delete;
    StatisticsGatherer& operator=(const StatisticsGatherer&) = delete;

    long long getStatistic(const char*) const { return 0; }

private:
    [[maybe_unused]] Rewards& m_rewards;
    [[maybe_unused]] RaceHistory& m_raceHistory;
    [[maybe_unused]] career::CareerManager& m_careerManager;
    [[maybe_unused]] achievements::Achievements* m_achievements;
    [[maybe_unused]] VehicleSettingsManager& m_vehicleSettingsManager;
    [[maybe_unused]] database::Database& m_database;
    [[maybe_unused]] vorn::VoGameResource& m_gameResource;
};

}  // namespace game

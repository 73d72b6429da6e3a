#pragma once
// What the in-race display shows of the race's progress: drivers, ghosts,
// network players and virtual drivers. No session reaches it yet: it lists
// nobody.

namespace vorn {
class VoGameResource;
class VoIAllocPool;
class VoLanguageStringHandler;
}  // namespace vorn

namespace voRacing {
class RaceManager;
}

namespace TZK4 {
class NetManager;
}

namespace game {

class GhostLapManager;
class ResultManager;
class VirtualTimeGlue;
namespace career {
class CareerManager;
}
namespace database {
class Database;
}

class OsdRaceProgressInfo {
public:
    OsdRaceProgressInfo(vorn::VoIAllocPool& pool, const career::CareerManager* careerManager,
                        database::Database* database, const voRacing::RaceManager* raceManager,
                        GhostLapManager& ghostLapManager, const vorn::VoLanguageStringHandler& languages,
                        ResultManager& resultManager, VirtualTimeGlue& virtualTimeGlue, TZK4::NetManager& netManager,
                        vorn::VoGameResource& gameResource)
        : m_pool(pool),
          m_careerManager(careerManager),
          m_database(database),
          m_raceManager(raceManager),
          m_ghostLapManager(ghostLapManager),
          m_languages(languages),
          m_resultManager(resultManager),
          m_virtualTimeGlue(virtualTimeGlue),
          m_netManager(netManager),
          m_gameResource(gameResource) {}
    OsdRaceProgressInfo(const OsdRaceProgressInfo&) = delete;
    OsdRaceProgressInfo& operator=(const OsdRaceProgressInfo&) = delete;

    void initialise(bool) {}
    void setTimeLimit(double seconds) { m_timeLimit = seconds; }
    double getTimeLimit() const { return m_timeLimit; }
    unsigned int getDriverCount() const { return 0; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] const career::CareerManager* m_careerManager;
    [[maybe_unused]] database::Database* m_database;
    [[maybe_unused]] const voRacing::RaceManager* m_raceManager;
    [[maybe_unused]] GhostLapManager& m_ghostLapManager;
    [[maybe_unused]] const vorn::VoLanguageStringHandler& m_languages;
    [[maybe_unused]] ResultManager& m_resultManager;
    [[maybe_unused]] VirtualTimeGlue& m_virtualTimeGlue;
    [[maybe_unused]] TZK4::NetManager& m_netManager;
    [[maybe_unused]] vorn::VoGameResource& m_gameResource;
    double m_timeLimit = 0.0;
};

}  // namespace game

#pragma once
// The game interface of a local (not network) game: entrants, race time,
// points per position, host flags. No session reaches it yet: it answers
// no entrants.

namespace vorn {
class VoGameResource;
class VoIAllocPool;
class VoLanguageStringHandler;
}  // namespace vorn

namespace voRacing {
class RaceManager;
class VehicleSystem;
}  // namespace voRacing

namespace game {

class PlayerManager;
namespace career {
class CareerManager;
}

class LocalGameInterface {
public:
    LocalGameInterface(vorn::VoIAllocPool& pool, vorn::VoGameResource& gameResource,
                       career::CareerManager* careerManager, const voRacing::RaceManager* raceManager,
                       voRacing::VehicleSystem* vehicleSystem, PlayerManager* playerManager,
                       const vorn::VoLanguageStringHandler& languages)
        : m_pool(pool),
          m_gameResource(gameResource),
          m_careerManager(careerManager),
          m_raceManager(raceManager),
          m_vehicleSystem(vehicleSystem),
          m_playerManager(playerManager),
          m_languages(languages) {}
    LocalGameInterface(const LocalGameInterface&) = delete;
    LocalGameInterface& operator=(const LocalGameInterface&) = delete;

    unsigned int getNumEntrants() const { return 0; }
    bool isHost() const { return true; }
    bool isNetworkGame() const { return false; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoGameResource& m_gameResource;
    [[maybe_unused]] career::CareerManager* m_careerManager;
    [[maybe_unused]] const voRacing::RaceManager* m_raceManager;
    [[maybe_unused]] voRacing::VehicleSystem* m_vehicleSystem;
    [[maybe_unused]] PlayerManager* m_playerManager;
    [[maybe_unused]] const vorn::VoLanguageStringHandler& m_languages;
};

}  // namespace game

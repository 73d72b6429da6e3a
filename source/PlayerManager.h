#pragma once
// The local players. This build makes the main player's slot only; no
// profile is loaded into it.

namespace vorn {
class VoGameResource;
class VoIAllocPool;
}  // namespace vorn

namespace game {

class PlayerManager {
public:
    static constexpr int kMaxPlayers = 2;

    PlayerManager(vorn::VoIAllocPool& pool, vorn::VoGameResource& resource) : m_pool(pool), m_resource(resource) {}
    PlayerManager(const PlayerManager&) = delete;
    PlayerManager& operator=(const PlayerManager&) = delete;

    // Once; a second call keeps the players made by the first.
    void createAllPlayers() {
        if (m_playerCount == 0) m_playerCount = 1;
    }
    int getPlayerCount() const { return m_playerCount; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoGameResource& m_resource;
    int m_playerCount = 0;
};

}  // namespace game

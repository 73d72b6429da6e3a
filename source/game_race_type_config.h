#pragma once
// The race type's configuration from the database. No race type is read
// yet: it holds none.

namespace vorn {
class VoIAllocPool;
class VoGameResource;
}  // namespace vorn

namespace game {

class RaceTypeConfig {
public:
    RaceTypeConfig(vorn::VoIAllocPool& pool, vorn::VoGameResource& gameResource)
        : m_pool(pool), m_gameResource(gameResource) {}
    RaceTypeConfig(const RaceTypeConfig&) = delete;
    RaceTypeConfig& operator=(const RaceTypeConfig&) = delete;

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoGameResource& m_gameResource;
};

}  // namespace game

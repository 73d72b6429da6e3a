#pragma once
// Avatar rewards granted through the platform's presence service. None is
// granted in this build; initialise answers 0.

namespace vorn {
class VoGameResource;
class VoIAllocPool;
}  // namespace vorn

namespace game {

namespace database {
class Database;
}

class AvatarRewards {
public:
    AvatarRewards(vorn::VoGameResource& resource, database::Database* database, vorn::VoIAllocPool& pool)
        : m_resource(resource), m_database(database), m_pool(pool) {}
    AvatarRewards(const AvatarRewards&) = delete;
    AvatarRewards& operator=(const AvatarRewards&) = delete;

    int initialise() { return 0; }

private:
    [[maybe_unused]] vorn::VoGameResource& m_resource;
    [[maybe_unused]] database::Database* m_database;
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
};

}  // namespace game

#pragma once
// The results of the race's sessions, kept in the save. No session is set up
// yet: it holds no results, its update has nothing to record and it saves
// nothing.

#include "savegame/Component.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
class VoGameResource;
}  // namespace vorn

namespace game {
namespace database {
class Database;
}

class ResultManager : public vorn::VoUpdateable, public voRacing::savegame::Component {
public:
    ResultManager(vorn::VoIAllocPool& pool, database::Database& database, vorn::VoGameResource& gameResource)
        : Component("ResultManager", pool), m_database(database), m_gameResource(gameResource) {}

    void update(const double&) override {}
    vorn::VOerrno serialise(vorn::VoSerialiseBuffer&) override { return vorn::VO_EOK; }
    vorn::VOerrno deserialise(vorn::VoSerialiseBuffer&, std::uint8_t) override { return vorn::VO_EOK; }
    vorn::VOerrno reset() override { return vorn::VO_EOK; }

private:
    [[maybe_unused]] database::Database& m_database;
    [[maybe_unused]] vorn::VoGameResource& m_gameResource;
};

}  // namespace game

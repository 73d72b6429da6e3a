#pragma once
// Offers of racing teams to the player, kept in the save. No career reaches
// it yet: it holds no offers and saves nothing.

#include "savegame/Component.h"

namespace vorn {
class VoGameResource;
}

namespace game {
namespace database {
class Database;
}

namespace career {

class TeamOfferManager : public voRacing::savegame::Component {
public:
    TeamOfferManager(vorn::VoIAllocPool& pool, vorn::VoGameResource& gameResource, database::Database* database)
        : Component("TeamOfferManager", pool), m_gameResource(gameResource), m_database(database) {}

    vorn::VOerrno serialise(vorn::VoSerialiseBuffer&) override { return vorn::VO_EOK; }
    vorn::VOerrno deserialise(vorn::VoSerialiseBuffer&, std::uint8_t) override { return vorn::VO_EOK; }
    vorn::VOerrno reset() override { return vorn::VO_EOK; }

    unsigned int getOfferCount() const { return 0; }

private:
    [[maybe_unused]] vorn::VoGameResource& m_gameResource;
    [[maybe_unused]] database::Database* m_database;
};

}  // namespace career
}  // namespace game

#pragma once
// Purchases made in the online shop, kept in the save until the service
// confirms them. No shop is reached yet: nothing is bought.

#include "savegame/Component.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoGameResource;
}

namespace game {
namespace database {
class Database;
}

class OnlineShopPurchasing : public vorn::VoUpdateable, public voRacing::savegame::Component {
public:
    OnlineShopPurchasing(vorn::VoIAllocPool& pool, const char* name, vorn::VoGameResource& gameResource,
                         database::Database* database)
        : Component(name, pool), m_gameResource(gameResource), m_database(database) {}

    void update(const double&) override {}
    vorn::VOerrno serialise(vorn::VoSerialiseBuffer&) override { return vorn::VO_EOK; }
    vorn::VOerrno deserialise(vorn::VoSerialiseBuffer&, std::uint8_t) override { return vorn::VO_EOK; }
    vorn::VOerrno reset() override { return vorn::VO_EOK; }

    unsigned int getPendingPurchaseCount() const { return 0; }

private:
    [[maybe_unused]] vorn::VoGameResource& m_gameResource;
    [[maybe_unused]] database::Database* m_database;
};

}  // namespace game

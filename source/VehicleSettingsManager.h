#pragma once
// The player's saved settings per vehicle (tuning, livery). No vehicle has
// saved settings in this build: every look-up answers null and the saved
// component holds no data.

#include "savegame/Component.h"

namespace vorn {
class VoGameResource;
}

namespace game {

class GhostLapManager;
namespace database {
class Database;
}
namespace career {
class Entrant;
}

class VehicleSettingsManager : public voRacing::savegame::Component {
public:
    VehicleSettingsManager(vorn::VoIAllocPool* pool, const char* name, vorn::VoGameResource& resource,
                           database::Database& database)
        : voRacing::savegame::Component(name, *pool), m_resource(resource), m_database(database) {}

    vorn::VOerrno serialise(vorn::VoSerialiseBuffer&) override { return vorn::VO_EOK; }
    vorn::VOerrno deserialise(vorn::VoSerialiseBuffer&, std::uint8_t) override { return vorn::VO_EOK; }
    vorn::VOerrno reset() override { return vorn::VO_EOK; }

    const void* getSettingsForVehicle(const career::Entrant*) const { return nullptr; }
    void setGhostLapManager(GhostLapManager* manager) { m_ghostLapManager = manager; }
    GhostLapManager* getGhostLapManager() const { return m_ghostLapManager; }

private:
    [[maybe_unused]] vorn::VoGameResource& m_resource;
    [[maybe_unused]] database::Database& m_database;
    GhostLapManager* m_ghostLapManager = nullptr;
};

}  // namespace game

#pragma once
// The game's lights render plugin: its lights update and the vehicle
// system whose headlights it lights. No light is loaded in this build.

#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace voRacing {
class VehicleSystem;
}

namespace game {

class LightsUpdate;

class LightsPlugin : public vorn::Render::VoPlugin {
public:
    LightsPlugin() : VoPlugin("LightsPlugin") {}
    static LightsPlugin& getInstance() { return vorn::VoSingleton<LightsPlugin>::it(); }

    // May be null.
    void setVehicleSystem(voRacing::VehicleSystem* vehicleSystem) { m_vehicleSystem = vehicleSystem; }
    voRacing::VehicleSystem* getVehicleSystem() const { return m_vehicleSystem; }
    LightsUpdate* getLightsUpdate() const { return nullptr; }

private:
    voRacing::VehicleSystem* m_vehicleSystem = nullptr;
};

}  // namespace game

#pragma once
// Fades the cars that come between the camera and the player's car. No
// race runs in this build: no car is faded.

#include "update/VoUpdateable.h"

namespace voRacing {
class VehicleSystem;
}

namespace game {

class GhostedTransparencyManager : public vorn::VoUpdateable {
public:
    void update(const double&) override {}
    // May be null.
    void setVehicleSystem(voRacing::VehicleSystem* vehicleSystem) { m_vehicleSystem = vehicleSystem; }
    voRacing::VehicleSystem* getVehicleSystem() const { return m_vehicleSystem; }

private:
    voRacing::VehicleSystem* m_vehicleSystem = nullptr;
};

}  // namespace game

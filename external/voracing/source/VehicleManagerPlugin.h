#pragma once
#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace voRacing {

class VehicleSystem;

// The vehicles' render-side jobs; none are outstanding yet.
class VehicleManager {
public:
    void waitForJobs() {}
};

// The render plugin of the vehicles; no vehicle manager exists yet.
class VehicleManagerPlugin : public vorn::Render::VoPlugin {
public:
    VehicleManagerPlugin() : VoPlugin("VehicleManagerPlugin") {}
    static VehicleManagerPlugin& getInstance() { return vorn::VoSingleton<VehicleManagerPlugin>::it(); }

    VehicleManager* getVehicleManager() const { return nullptr; }
    // Once a frame, after the physics steps.
    void updateThreadReadyForUpdate(double step, VehicleSystem* vehicleSystem, bool flag) {
        (void)step;
        (void)vehicleSystem;
        (void)flag;
    }
};

}  // namespace voRacing

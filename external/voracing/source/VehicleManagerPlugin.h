#pragma once
#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace voRacing {

class VehicleManager;

// The render plugin of the vehicles; no vehicle manager exists yet.
class VehicleManagerPlugin : public vorn::Render::VoPlugin {
public:
    VehicleManagerPlugin() : VoPlugin("VehicleManagerPlugin") {}
    static VehicleManagerPlugin& getInstance() { return vorn::VoSingleton<VehicleManagerPlugin>::it(); }

    VehicleManager* getVehicleManager() const { return nullptr; }
};

}  // namespace voRacing

#pragma once
#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace vorn {
class VoPFX_Manager;
}

namespace TZK4 {

class EnvironmentPFXUpdateManager;
class VehiclePFXUpdateManager;

// The render plugin that owns the particle manager; headless there is no
// particle manager, so every caller's "when it exists" step is skipped.
class ParticleManagerPlugin : public vorn::Render::VoPlugin {
public:
    ParticleManagerPlugin() : VoPlugin("ParticleManagerPlugin") {}
    static ParticleManagerPlugin& getInstance() { return vorn::VoSingleton<ParticleManagerPlugin>::it(); }

    vorn::VoPFX_Manager* getParticleManager() const { return nullptr; }
    void postRaceShutdown() {}
    // Makes the particle manager and answers it; null headless.
    vorn::VoPFX_Manager* createPFXManager() { return getParticleManager(); }
    // The update task's particle-effect update managers; null when none.
    void setEnvironmentManager(EnvironmentPFXUpdateManager* manager) { m_environmentManager = manager; }
    EnvironmentPFXUpdateManager* getEnvironmentManager() const { return m_environmentManager; }
    void setVehicleManager(VehiclePFXUpdateManager* manager) { m_vehicleManager = manager; }
    VehiclePFXUpdateManager* getVehicleManager() const { return m_vehicleManager; }

private:
    EnvironmentPFXUpdateManager* m_environmentManager = nullptr;
    VehiclePFXUpdateManager* m_vehicleManager = nullptr;
};

}  // namespace TZK4

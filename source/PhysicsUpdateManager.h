#pragma once
#include "update/VoUpdateManager.h"

namespace vorn {
class VoPFX_Manager;
}
namespace voRacing {
class VehicleSystem;
}

namespace TZK4 {

// Steps the physics stages inside the update task's main manager, which
// splits a frame into at most five equal steps of at most 0.025 s and tells
// this manager which step is the last of the frame.
class PhysicsUpdateManager : public vorn::VoUpdateManager {
public:
    static constexpr int kCarSlots = 24;

    PhysicsUpdateManager();

    void update(const double& timeStep) override;
    void lastTimeUpdateThisFrame(bool last, float frameTime) override;
    void setNumTimesToUpdate(vorn::VoUpdateManager& manager, unsigned int count) override;

    void disableCollisionsOnAllCars();
    void enableCollisionsOnAllCars();

    void setVehicleSystem(voRacing::VehicleSystem* vehicleSystem) { m_vehicleSystem = vehicleSystem; }
    void setParticleManager(vorn::VoPFX_Manager* particleManager) { m_particleManager = particleManager; }
    void setParticleSortWait(vorn::VoUpdateable* sortWait) { m_particleSortWait = sortWait; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    bool isLastUpdateThisFrame() const { return m_lastUpdateThisFrame; }
    float getFrameTime() const { return m_frameTime; }
    vorn::VoUpdateManager* getParentManager() const { return m_parentManager; }

private:
    bool m_lastUpdateThisFrame = true;
    float m_frameTime = 0.0f;
    vorn::VoUpdateManager* m_parentManager = nullptr;
    [[maybe_unused]] voRacing::VehicleSystem* m_vehicleSystem = nullptr;
    vorn::VoPFX_Manager* m_particleManager = nullptr;
    vorn::VoUpdateable* m_particleSortWait = nullptr;
    bool m_enabled = true;
};

}  // namespace TZK4

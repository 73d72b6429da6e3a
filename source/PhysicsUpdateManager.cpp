#include "PhysicsUpdateManager.h"

#include "VehicleManagerPlugin.h"

namespace TZK4 {

PhysicsUpdateManager::PhysicsUpdateManager() = default;

void PhysicsUpdateManager::lastTimeUpdateThisFrame(bool last, float frameTime) {
    m_lastUpdateThisFrame = last;
    m_frameTime = frameTime;
}

void PhysicsUpdateManager::setNumTimesToUpdate(vorn::VoUpdateManager& manager, unsigned int) {
    m_parentManager = &manager;
}

void PhysicsUpdateManager::update(const double& timeStep) {
    if (!m_enabled) return;

    // The vehicle manager's jobs read the bodies this step moves. There is
    // no vehicle manager to wait for yet.
    (void)voRacing::VehicleManagerPlugin::getInstance().getVehicleManager();

    // Particles sort against the final positions only: the sort-wait stage
    // runs on the frame's last step and is held off on the others. Pending
    // registrations join first, so a sort wait registered this frame is
    // held off too.
    processRegisterList();
    if (m_particleManager != nullptr && m_particleSortWait != nullptr)
        setForceDeactivated(*m_particleSortWait, !m_lastUpdateThisFrame);

    vorn::VoUpdateManager::update(timeStep);

    // The in-car characters and the interactive water are told the last
    // step once they exist; neither does yet.
}

// The vehicle-physics table of cars to update comes with the vehicle
// dynamics; with no cars there is nothing to switch.
void PhysicsUpdateManager::disableCollisionsOnAllCars() {}
void PhysicsUpdateManager::enableCollisionsOnAllCars() {}

}  // namespace TZK4

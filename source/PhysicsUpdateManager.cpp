#include "PhysicsUpdateManager.h"

#include "InteractiveWaterPlugin.h"
#include "VehicleManagerPlugin.h"
#include "physics_vehicle/Car.h"
#include "vo_pfx_manager.h"
#include "voracing_in_car_characters_manager.h"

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

    // The vehicle manager's jobs read the bodies this step moves.
    if (voRacing::VehicleManager* vehicles = voRacing::VehicleManagerPlugin::getInstance().getVehicleManager())
        vehicles->waitForJobs();

    // Particles sort against the final positions only: the sort-wait stage
    // runs on the frame's last step and is held off on the others. Pending
    // registrations join first, so a sort wait registered this frame is
    // held off too.
    processRegisterList();
    if (m_particleManager != nullptr && m_particleSortWait != nullptr) {
        m_particleManager->setLastStepOfFrame(m_lastUpdateThisFrame);
        setForceDeactivated(*m_particleSortWait, !m_lastUpdateThisFrame);
    }

    vorn::VoUpdateManager::update(timeStep);

    if (!m_lastUpdateThisFrame) return;
    voRacing::InCarCharactersPlugin& characters = voRacing::InCarCharactersPlugin::getInstance();
    if (characters.getState() == voRacing::InCarCharactersPlugin::kStateRunning && characters.getManager())
        characters.getManager()->updateThreadReadyForUpdate(false);
    voRacing::InteractiveWaterPlugin::getInstance().updateThreadReadyForUpdate(m_frameTime);
}

void PhysicsUpdateManager::disableCollisionsOnAllCars() {
    for (vorn::vehiclePhysics::Car* car : vorn::vehiclePhysics::gapCarsToUpdate)
        if (car) car->disableCollisions();
}

void PhysicsUpdateManager::enableCollisionsOnAllCars() {
    for (vorn::vehiclePhysics::Car* car : vorn::vehiclePhysics::gapCarsToUpdate)
        if (car) car->enableCollisions();
}

}  // namespace TZK4

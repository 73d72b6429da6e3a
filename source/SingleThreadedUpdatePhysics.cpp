#include "SingleThreadedUpdatePhysics.h"

#include "OrganismPlugin.h"
#include "ParticleManagerPlugin.h"
#include "PhysicsUpdateables.h"
#include "RenderTask.h"
#include "UpdateTask.h"
#include "VehicleSystem.h"
#include "Vehicle.h"
#include "physics/VoClothManager.h"
#include "physics/VoPhysicsWorld.h"
#include "physics/VoWindSystem.h"
#include "physics_vehicle/Car.h"
#include "wind/WindPlugin.h"

namespace TZK4::SingleThreadedUpdate {

Physics::ReplayView Physics::replayView(int state, float shuttleSpeed, bool rewinding, double frameTime) {
    ReplayView view{false, state != 0 && state != 7};
    if (state != 4) view.playingBackwards = state == 3 || shuttleSpeed < 0.0f || rewinding || (state == 13 && frameTime < 0.0);
    return view;
}

void Physics::update(const double& frameTime) {
    PhysicsUpdateableStage1* stage1 = m_updateTask ? m_updateTask->getPhysicsStage1() : nullptr;
    vorn::VoPhysicsWorld* world = stage1 ? stage1->getWorld() : nullptr;
    vorn::VoClothManager* clothManager = stage1 ? stage1->getClothManager() : nullptr;
    PrePhysicsDeformVegetationUpdateable* preDeform = m_updateTask ? m_updateTask->getPreDeformVegetation() : nullptr;
    voRacing::entitySystem::VoVegetationDeformSystem* deformSystem = preDeform ? preDeform->getDeformSystem() : nullptr;

    // Headless the particle plugin has no manager to give the world to.
    (void)ParticleManagerPlugin::getInstance().getParticleManager();

    voRacing::VehicleSystem* vehicles = m_updateTask ? m_updateTask->getVehicleSystem() : nullptr;
    if (vehicles) vehicles->singleThreadedUpdate(frameTime);
    if (m_renderTask) m_renderTask->getFlatteningSystem().resetForFrame();

    // Without a replay system the race is live: state 0.
    const ReplayView replay = replayView(0, 1.0f, false, frameTime);

    game::OrganismPlugin& organisms = game::OrganismPlugin::getInstance();
    organisms.updateClothCreation();
    organisms.synchroniseClothPhysics(frameTime);

    if (m_renderTask) {
        m_renderTask->m_replayPlayingBackwards = replay.playingBackwards;
        m_renderTask->m_replayShown = replay.shown;
        m_renderTask->m_physicsWorld = world;
        m_renderTask->m_clothManager = clothManager;
        m_renderTask->setVehicleSystem(vehicles);
        m_renderTask->m_vegetationDeformSystem = deformSystem;
    }
    vorn::VoWindSystem* wind = voRacing::WindPlugin::getInstance().getWindInterface();
    if (m_renderTask) m_renderTask->m_windSystem = wind;
    if (clothManager) clothManager->m_windSystem = wind;

    if (world) {
        world->resetUpdateFeedback();
        world->synchroniseWithRenderer(nullptr);
    }
    if (clothManager) clothManager->synchronise();

    if (!wind) return;
    wind->update(static_cast<float>(m_updateTask ? m_updateTask->getTimeStep() : 0.0));
    vorn::VoLocalEffectorSystem* effectors = wind->getLocalEffectorSystem();
    if (!effectors || !vehicles) return;
    for (voRacing::Vehicle* vehicle : vehicles->getVehicles()) {
        vorn::vehiclePhysics::Car* car = vehicle ? vehicle->getPhysicsCar() : nullptr;
        if (car && car->getRigidBody()) effectors->assignWakeIfPossible(car->getRigidBody());
    }
}

}  // namespace TZK4::SingleThreadedUpdate

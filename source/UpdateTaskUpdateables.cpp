// What the update task steps: its physics update manager and stages, and
// the start-up set of updateables on both managers in the frame's order.

#include "Input2.h"
#include "PhysicsUpdateManager.h"
#include "PhysicsUpdateables.h"
#include "CatchUp.h"
#include "SystemEventManager.h"
#include "component/game_component_object_manager.h"
#include "component/game_component_scene_manager.h"
#include "game_result_manager.h"
#include "fe/osd/game_osd.h"
#include "tzk4_profile_settings.h"
#include "game_entity_collision_trigger_manager.h"
#include "game_ghost_lap_recorder.h"
#include "voracing_ornament_anim_update.h"
#include "UpdateTask.h"
#include "UpdateTaskPools.h"
#include "core/system_events/VoSystemEventMonitor.h"
#include "database/GameDatabaseProcessor.h"

namespace TZK4 {

void UpdateTask::createPhysicsSystems() {
    vorn::VoMemoryMapDirectory& maps = m_memoryMapDirectory;
    vorn::VoILog* log = getLog();
    const char* pool = "UPDATE_TASK";
    m_physicsUpdateManager = pools::create<PhysicsUpdateManager>(maps, log, pool, "physics update manager");
    m_physicsNetForces = pools::create<PhysicsUpdateableNetForces>(maps, log, pool, "physics net forces");
    m_updateSideVehicleDamage = pools::create<UpdateSideVehicleDamage>(maps, log, pool, "update-side vehicle damage");
    m_physicsStage1 = pools::create<PhysicsUpdateableStage1>(maps, log, pool, "physics stage 1");
    m_physicsStage2 = pools::create<PhysicsUpdateableStage2>(maps, log, pool, "physics stage 2");
    m_physicsStage3 = pools::create<PhysicsUpdateableStage3>(maps, log, pool, "physics stage 3");
    m_physicsStage4 = pools::create<PhysicsUpdateableStage4>(maps, log, pool, "physics stage 4");
    m_physicsStage5 = pools::create<PhysicsUpdateableStage5>(maps, log, pool, "physics stage 5");
    m_physicsStage6 = pools::create<PhysicsUpdateableStage6>(maps, log, pool, "physics stage 6");
    m_physicsStage7 = pools::create<PhysicsUpdateableStage7>(maps, log, pool, "physics stage 7");
    m_preDeformVegetation =
        pools::create<PrePhysicsDeformVegetationUpdateable>(maps, log, pool, "pre-physics vegetation deformation");
    m_postDeformVegetation =
        pools::create<PostPhysicsDeformVegetationUpdateable>(maps, log, pool, "post-physics vegetation deformation");
    m_nonCollideableCloth =
        pools::create<PhysicsNonCollideableClothUpdateable>(maps, log, pool, "non-collideable cloth");
    if (m_physicsUpdateManager) m_physicsUpdateManager->setVehicleSystem(m_vehicleSystem);
}

void UpdateTask::initialisePhysicsStages() {
    vorn::VoMemoryMapDirectory& maps = m_memoryMapDirectory;
    vorn::VoIAllocPool* work = maps.getPoolByName("PHYSICS_WORK");
    vorn::VoIAllocPool* temporary = maps.getPoolByName("UPDATE_TEMPORARY");
    if (m_physicsStage1) m_physicsStage1->initialise(work, maps.getPoolByName("ENTITY_SYSTEM"), temporary, &m_workerMap);
    vorn::VoPhysicsWorld* world = m_physicsStage1 ? m_physicsStage1->getWorld() : nullptr;
    vorn::VoClothManager* cloth = m_physicsStage1 ? m_physicsStage1->getClothManager() : nullptr;
    PhysicsUpdateableMiddleStage* middle[] = {m_physicsStage2, m_physicsStage3, m_physicsStage4, m_physicsStage5,
                                              m_physicsStage6};
    for (PhysicsUpdateableMiddleStage* stage : middle)
        if (stage) stage->initialise(world, cloth);
    if (m_preDeformVegetation) m_preDeformVegetation->initialise(world, m_vehicleSystem, work, temporary);
    if (m_physicsStage7)
        m_physicsStage7->initialise(world, cloth,
                                    m_preDeformVegetation ? m_preDeformVegetation->getDeformSystem() : nullptr);
    if (m_nonCollideableCloth) m_nonCollideableCloth->initialise(cloth, this, m_vehicleSystem, &m_workerMap);
    if (m_postDeformVegetation) m_postDeformVegetation->initialise(m_preDeformVegetation);
}

namespace {

template <class T>
void add(vorn::VoUpdateManager& manager, T* updateable, int priority, const char* name, int mask) {
    if (updateable) manager.registerUpdateable(*updateable, priority, name, mask, 1);
}

template <class T>
void remove(vorn::VoUpdateManager* manager, T* updateable) {
    if (manager && updateable) manager->deregisterUpdateable(*updateable);
}

}  // namespace

// In the frame's order; the systems not made yet have no entry.
void UpdateTask::registerAllUpdateables() {
    vorn::VoUpdateManager& manager = getUpdateManager();
    manager.registerUpdateable(m_input, 7, "New Input", -1, 1);
    add(manager, m_systemEventManager, 1, "System Event Manager", -1);
    // The services' entries (network, online services, race history, front
    // end, game modes...) follow the system event manager.
    registerServiceUpdateables();
    manager.registerUpdateable(vorn::VoSingleton<vorn::VoSystemEventMonitor>::it(), 1, "System Event Monitor", -1, 1);
    add(manager, m_osd, 31, "Osd", 14);
    add(manager, m_nonCollideableCloth, 27, "Non collide cloth", 10);
    add(manager, m_catchUp, 19, "Catch-Up", 2);
    add(manager, m_updateSideVehicleDamage, 0, "Vehicle damage", 14);
    add(manager, m_preDeformVegetation, 5, "Pre veg deform", 2);
    add(manager, m_postDeformVegetation, 17, "Post veg deform", 2);
    if (m_physicsUpdateManager)
        manager.registerUpdateable(*m_physicsUpdateManager, 8, static_cast<double>(0.025f), 0.0, 5, "Physics updatable",
                                   2, 1, true);

    if (m_physicsStage1) m_physicsStage1->setVehicleSystem(m_vehicleSystem);
    if (m_physicsStage7) m_physicsStage7->setVehicleSystem(m_vehicleSystem);
    if (PhysicsUpdateManager* physics = m_physicsUpdateManager) {
        physics->setUpdateFlags1(1);
        physics->setUpdateFlags2(1);
        add(*physics, m_physicsNetForces, 6, "Physics NetForces", 1);
        add(*physics, m_physicsStage1, 8, "Physics Stage 1", 1);
        add(*physics, m_physicsStage2, 9, "Physics Stage 2", 1);
        add(*physics, m_physicsStage3, 10, "Physics Stage 3", 1);
        add(*physics, m_physicsStage4, 11, "Physics Stage 4", 1);
        add(*physics, m_physicsStage5, 12, "Physics Stage 5", 1);
        add(*physics, m_physicsStage6, 13, "Physics Stage 6", 1);
        add(*physics, m_physicsStage7, 14, "Physics Stage 7", 1);
    }
    add(manager, m_databaseQueryExposure, 1, "game_database_query_exposure", -1);
}

void UpdateTask::deregisterAllUpdateables() {
    vorn::VoUpdateManager& manager = getUpdateManager();
    PhysicsUpdateManager* physics = m_physicsUpdateManager;
    manager.deregisterUpdateable(m_input);
    remove(&manager, m_databaseQueryExposure);
    remove(&manager, m_systemEventManager);
    deregisterServiceUpdateables();
    remove(&manager, m_physicsDev);
    remove(&manager, m_preDeformVegetation);
    remove(&manager, m_postDeformVegetation);
    remove(physics, m_physicsNetForces);
    PhysicsUpdateableMiddleStage* middle[] = {m_physicsStage2, m_physicsStage3, m_physicsStage4, m_physicsStage5,
                                              m_physicsStage6};
    remove(physics, m_physicsStage1);
    for (PhysicsUpdateableMiddleStage* stage : middle) remove(physics, stage);
    remove(physics, m_physicsStage7);
    remove(&manager, m_physicsUpdateManager);
    remove(&manager, m_nonCollideableCloth);
    remove(&manager, m_updateSideVehicleDamage);
    remove(&manager, m_catchUp);
    remove(&manager, m_osd);
    manager.deregisterUpdateable(vorn::VoSingleton<vorn::VoSystemEventMonitor>::it());
}

void UpdateTask::cleanupPhysicsSystems() {
    vorn::VoMemoryMapDirectory& maps = m_memoryMapDirectory;
    pools::destroy(maps, "UPDATE_TASK", m_nonCollideableCloth);
    pools::destroy(maps, "UPDATE_TASK", m_postDeformVegetation);
    pools::destroy(maps, "UPDATE_TASK", m_preDeformVegetation);
    pools::destroy(maps, "UPDATE_TASK", m_physicsStage7);
    pools::destroy(maps, "UPDATE_TASK", m_physicsStage6);
    pools::destroy(maps, "UPDATE_TASK", m_physicsStage5);
    pools::destroy(maps, "UPDATE_TASK", m_physicsStage4);
    pools::destroy(maps, "UPDATE_TASK", m_physicsStage3);
    pools::destroy(maps, "UPDATE_TASK", m_physicsStage2);
    pools::destroy(maps, "UPDATE_TASK", m_physicsStage1);
    pools::destroy(maps, "UPDATE_TASK", m_updateSideVehicleDamage);
    pools::destroy(maps, "UPDATE_TASK", m_physicsNetForces);
    pools::destroy(maps, "UPDATE_TASK", m_physicsUpdateManager);
}

// Without a physics update manager collisions have nothing to switch,
// physics counts as enabled and no frame was skipped.
void UpdateTask::enablePhysics() {
    if (m_physicsUpdateManager) m_physicsUpdateManager->enableCollisionsOnAllCars();
}
void UpdateTask::disablePhysics() {
    if (m_physicsUpdateManager) m_physicsUpdateManager->disableCollisionsOnAllCars();
}
bool UpdateTask::isPhysicsEnabled() const { return !m_physicsUpdateManager || m_physicsUpdateManager->isEnabled(); }
bool UpdateTask::hasPhysicsSkippedThisFrame() const {
    return m_physicsUpdateManager && m_physicsUpdateManager->getSkippingCurrentFrame();
}

}  // namespace TZK4

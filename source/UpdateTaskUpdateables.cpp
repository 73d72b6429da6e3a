// What the update task steps: its physics update manager and stages, and
// the start-up set of updateables on both managers in the frame's order.

#include "Input2.h"
#include "AntiCheatMessagingSystem.h"
#include "CarMonitorManager.h"
#include "ControllerConnectionMonitor.h"
#include "EnvironmentPFXUpdateManager.h"
#include "FlashbackHintSystem.h"
#include "PFXUpdateables.h"
#include "ResetLines.h"
#include "ResetLinesManager.h"
#include "SaveSystemUserInterface.h"
#include "SkidmarksUpdate.h"
#include "TerminalDamageManager.h"
#include "Unlocks.h"
#include "VehicleDamageRecorder.h"
#include "VehicleMudUpdate.h"
#include "VehiclePFXUpdateManager.h"
#include "VehicleSystem.h"
#include "ViewableCacheClear.h"
#include "achievements/Achievements.h"
#include "ai/AIManager.h"
#include "audio/AudioBeatAnimator.h"
#include "audio/AudioManager.h"
#include "audio/AudioMessageHandler.h"
#include "camera_system/CameraController.h"
#include "career/CareerExposure.h"
#include "progress/RaceManagerProgressGlue.h"
#include "savegame/CrossTitleSearch.h"
#include "trigger/TriggerManager.h"
#include "vehicle_placement/VehiclePlacementManager.h"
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

template <class T>
void addFixed(vorn::VoUpdateManager& manager, T* updateable, int priority, double minStep, const char* name) {
    if (updateable) manager.registerUpdateable(*updateable, priority, minStep, 0.0, 5, name, -1, 1, true);
}

}  // namespace

// In the frame's order; the systems not made have no entry.
void UpdateTask::registerAllUpdateables() {
    vorn::VoUpdateManager& manager = getUpdateManager();
    manager.registerUpdateable(m_input, 7, "New Input", -1, 1);
    add(manager, m_systemEventManager, 1, "System Event Manager", -1);
    // The services' entries (network, online services, race history, front
    // end, game modes...) follow the system event manager.
    registerServiceUpdateables();
    add(manager, m_unlocks, 1, "Unlocks", -1);
    add(manager, m_achievements, 1, "Achievements", -1);
    manager.registerUpdateable(vorn::VoSingleton<vorn::VoSystemEventMonitor>::it(), 1, "System Event Monitor", -1, 1);
    add(manager, m_saveSystemUserInterface, 1, "SaveSystemUI", -1);
    add(manager, m_crossTitleSearch, 1, "CrossTitleSearch", -1);
    add(manager, m_particleUpdate1, 4, "Particle Manager Update 1", -1);
    add(manager, m_particleUpdate2, 26, "Particle Manager Update 2", -1);
    add(manager, m_carMonitorManager, 1, "CarMonitorManager", 2);
    add(manager, m_environmentPfxUpdateManager, 3, "Track PFX Update", 10);
    add(manager, m_vehiclePfxUpdateManager, 3, "Vehicle PFX Update", 10);
    add(manager, m_physicsDev, 1, "PhysicsDev", 10);
    add(manager, m_triggerManager, 1, "Trigger Manager", 10);
    add(manager, m_cameraControllers[0], 20, "Camera Controller", 42);
    add(manager, m_cameraControllers[1], 20, "Camera Controller", 42);
    add(manager, m_vehicleMudUpdate, 18, "Vehicle Mud System", 10);
    add(manager, m_vehicleSystem, 2, "Vehicle System", 10);
    add(manager, m_osd, 31, "Osd", 14);
    add(manager, m_nonCollideableCloth, 27, "Non collide cloth", 10);
    add(manager, m_updateSideVehicleDamage, 0, "Vehicle damage", 14);
    add(manager, m_vehicleDamageRecorder, 23, "Vehicle Damage Recorder", 2);
    add(manager, m_catchUp, 19, "Catch-Up", 2);
    add(manager, m_resetLines, 1, "ResetLines update", 2);
    add(manager, m_resetLinesManager, 1, "ResetLinesManager update", 6);
    add(manager, m_vehiclePlacementManager, 18, "Vehicle Scratch System", 2);
    add(manager, m_terminalDamageManager, 1, "TerminalDamageManager update", 2);
    add(manager, m_preDeformVegetation, 5, "Pre veg deform", 2);
    add(manager, m_postDeformVegetation, 17, "Post veg deform", 2);
    addFixed(manager, m_audioMessageHandler, 28, 0.0, "Audio Interface");
    addFixed(manager, m_audioManager, 28, 0.0, "Audio Manager");
    if (m_physicsUpdateManager)
        manager.registerUpdateable(*m_physicsUpdateManager, 8, static_cast<double>(0.025f), 0.0, 5, "Physics updatable",
                                   2, 1, true);
    add(manager, m_audioBeatAnimator, 28, "Audio Manager", -1);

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
        add(*physics, m_raceManagerProgressGlue, 19, "Race Manager Progress Glue", 1);
        add(*physics, m_skidmarksUpdate, 15, "Skidmarks System", 1);
    }
    add(manager, m_aiManager, 29, "AI Manager", 2);
    add(manager, m_controllerConnectionMonitor, 1, "ControllerConnectionMonitor", -1);
    add(manager, m_careerExposure, 1, "game_career_exposure", -1);
    add(manager, m_databaseQueryExposure, 1, "game_database_query_exposure", -1);
    add(manager, m_flashbackHintSystem, 1, "game_flashback_hint_system", 2);
}

void UpdateTask::deregisterAllUpdateables() {
    vorn::VoUpdateManager& manager = getUpdateManager();
    PhysicsUpdateManager* physics = m_physicsUpdateManager;
    remove(&manager, m_unlocks);
    manager.deregisterUpdateable(m_input);
    remove(&manager, m_careerExposure);
    remove(&manager, m_databaseQueryExposure);
    remove(&manager, m_controllerConnectionMonitor);
    remove(&manager, m_audioManager);
    remove(&manager, m_achievements);
    remove(&manager, m_carMonitorManager);
    remove(&manager, m_vehicleMudUpdate);
    remove(physics, m_skidmarksUpdate);
    remove(&manager, m_vehiclePlacementManager);
    remove(&manager, m_particleUpdate1);
    remove(&manager, m_particleUpdate2);
    remove(&manager, m_environmentPfxUpdateManager);
    remove(&manager, m_vehiclePfxUpdateManager);
    remove(&manager, m_physicsDev);
    remove(&manager, m_catchUp);
    remove(&manager, m_triggerManager);
    remove(&manager, m_cameraControllers[0]);
    remove(&manager, m_cameraControllers[1]);
    remove(physics, m_raceManagerProgressGlue);
    remove(&manager, m_osd);
    remove(&manager, m_vehicleSystem);
    remove(&manager, m_resetLines);
    remove(&manager, m_resetLinesManager);
    remove(&manager, m_terminalDamageManager);
    remove(&manager, m_vehicleDamageRecorder);
    remove(&manager, m_crossTitleSearch);
    remove(&manager, m_saveSystemUserInterface);
    remove(&manager, m_preDeformVegetation);
    remove(&manager, m_postDeformVegetation);
    // The services' entries (and those they registered when made).
    deregisterServiceUpdateables();
    remove(physics, m_viewableCacheClear);
    remove(physics, m_physicsNetForces);
    PhysicsUpdateableMiddleStage* middle[] = {m_physicsStage2, m_physicsStage3, m_physicsStage4, m_physicsStage5,
                                              m_physicsStage6};
    remove(physics, m_physicsStage1);
    for (PhysicsUpdateableMiddleStage* stage : middle) remove(physics, stage);
    remove(physics, m_physicsStage7);
    remove(&manager, m_aiManager);
    remove(&manager, m_physicsUpdateManager);
    remove(&manager, m_nonCollideableCloth);
    remove(&manager, m_updateSideVehicleDamage);
    remove(&manager, m_flashbackHintSystem);
    // Not in the list above; it goes with the managers' other entries.
    remove(&manager, m_audioMessageHandler);
    remove(&manager, m_audioBeatAnimator);
    remove(&manager, m_systemEventManager);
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

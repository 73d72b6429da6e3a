#include "PhysicsUpdateables.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <thread>

#include "core/kernel/VoError.h"
#include "core/memory/VoIAllocPool.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/parallel/VoMessageQueue.h"
#include "core/parallel/VoWorkerMap.h"
#include "core/parallel/VoWorkerSet.h"
#include "physics/VoClothManager.h"
#include "physics/VoPhysicsWorld.h"
#include "physics_vehicle/Car.h"
#include "EntityManagerUpdateable.h"
#include "network/game_net_session_manager_interface.h"
#include "network/tzk4_net_manager.h"
#include "TZK4Lighting.h"
#include "Vehicle.h"
#include "VehicleManagerPlugin.h"
#include "VehicleSystem.h"
#include "voracing_cloth_plugin.h"
#include "voracing_damage_manager.h"
#include "voracing_entity_manager.h"
#include "UpdateTaskPools.h"

namespace voRacing {

void NonCollideableClothJob::doJob() {
    if (m_clothManager == nullptr) return;
    const vorn::VoFrustum* frustums[3] = {&m_frustums[0], &m_frustums[1], &m_frustums[2]};
    m_clothManager->update(m_step, frustums, m_frustumCount, m_lightDirection, 0, 1, 100.0f);
}

}  // namespace voRacing

namespace TZK4 {

void CorvastelPhysicsProfileBegin(const char*, unsigned int) {}
void CorvastelPhysicsProfileEnd() {}

void CorvastelPhysicsAssert(const char* message) {
    std::printf("%s", message != nullptr ? message : "");
    std::fflush(stdout);
    vorn::voKill();
}

namespace {

// Cloth is lit from where the sun's light comes from.
Vectormath::Aos::Vector4 negatedLightDirection() {
    return -TZK4Lighting::getInstance().getCurrentSettings().m_direction;
}

// The physics car of each vehicle of the system that has one.
template <typename Visit>
void forEachCar(voRacing::VehicleSystem* vehicleSystem, Visit visit) {
    if (vehicleSystem == nullptr) return;
    for (voRacing::Vehicle* vehicle : vehicleSystem->getVehicles())
        if (vehicle != nullptr && vehicle->getPhysicsCar() != nullptr) visit(*vehicle->getPhysicsCar());
}

voRacing::entitySystem::VoEntityManager* entityManagerOf(EntityManagerUpdateable* updateable) {
    return updateable != nullptr ? updateable->getEntityManager() : nullptr;
}

template <typename T>
T* createIn(vorn::VoIAllocPool* pool) {
    if (pool == nullptr) return nullptr;
    return static_cast<T*>(pool->allocate(sizeof(T), alignof(T)));
}


void copyFrustums(vorn::VoFrustum* slots, std::uint32_t& slotCount, const vorn::VoFrustum* frustums,
                  std::uint32_t count) {
    if (frustums == nullptr) count = 0;
    if (count > 3) count = 3;
    for (std::uint32_t i = 0; i < count; ++i) slots[i] = frustums[i];
    slotCount = count;
}

}  // namespace

void PhysicsUpdateableNetForces::update(const double& step) {
    if (m_netManager == nullptr) return;
    const auto* sessions = m_netManager->getNetworkResource().get<game::NetSessionManagerInterface>();
    game::NetGameSession* session =
        sessions ? sessions->getSession(game::NetSessionManagerInterface::kRaceSession) : nullptr;
    if (auto* race = dynamic_cast<game::NetRaceSession*>(session)) race->updateNetForces(step);
}

PhysicsUpdateableStage1::~PhysicsUpdateableStage1() {
    pools::destroyIn(m_clothPool, m_clothManager);
    pools::destroyIn(m_worldPool, m_world);
}

void PhysicsUpdateableStage1::initialise(vorn::VoIAllocPool* worldPool, vorn::VoIAllocPool* clothPool,
                                         vorn::VoIAllocPool*, vorn::VoWorkerMap* workerMap) {
    m_worldPool = worldPool;
    m_clothPool = clothPool;
    m_workerMap = workerMap;
    auto workerSet = [workerMap](const char* name) {
        return workerMap != nullptr ? workerMap->getWorkerSet(name) : nullptr;
    };

    g_PhysicsProfileBeginFn = &CorvastelPhysicsProfileBegin;
    g_PhysicsProfileEndFn = &CorvastelPhysicsProfileEnd;
    g_PhysicsAssertFn = &CorvastelPhysicsAssert;

    if (m_world == nullptr) {
        vorn::VoPhysicsWorldInit init;
        init.solver = {200, 1000, 3000, 0.0f, 0.2f, 0.003f, 5, 1.0f, 0.0f, 1.0f, 0.02f, 0.02f, 1.0f, 3};
        const std::int32_t collision[8] = {1000, 10000, 10000, 200, 20, 200, 500, 5};
        for (int i = 0; i < 8; ++i) init.collision[i] = collision[i];
        init.collisionFlags = 0;
        init.collisionWorkers[0] = init.collisionWorkers[1] = workerSet("collision");
        init.broadPhaseMin = Vectormath::Aos::Vector4(-5000.0f, -5000.0f, -5000.0f, 0.0f);
        init.broadPhaseMax = Vectormath::Aos::Vector4(5000.0f, 5000.0f, 5000.0f, 0.0f);
        init.broadPhaseKind = 2;
        const std::int32_t limits[6] = {50, 100, 10, 10, 5, 10};
        for (int i = 0; i < 6; ++i) init.limits[i] = limits[i];
        init.reserved = 0;
        init.gravity = Vectormath::Aos::Vector4(0.0f, -9.81f, 0.0f, 0.0f);
        init.maxSpeed = 10000.0f;
        init.options[0] = 0;
        init.options[1] = 1;
        init.options[2] = 1;
        init.islands[0] = init.islands[1] = 1000;
        init.fixedObjectCapacity = 13000;
        init.rigidBodyCapacity = 1200;
        init.meshCapacity = 4106;
        init.meshesPerBlock = 64;
        init.geometryCapacity = 27000;
        init.geometriesPerBlock = 256;
        init.constraintCapacity = 1000;
        init.worldPool = worldPool;
        init.clothPool = clothPool;
        init.solverWorkers = workerSet("solver");
        init.integratorWorkers = workerSet("integrator");
        if (void* memory = createIn<vorn::VoPhysicsWorld>(worldPool)) m_world = new (memory) vorn::VoPhysicsWorld(init);
        // The entity manager's collision filters go on the world once the
        // entity system exists.
    }
    if (m_clothManager == nullptr && clothPool != nullptr) {
        if (void* memory = createIn<vorn::VoClothManager>(clothPool))
            m_clothManager = new (memory)
                vorn::VoClothManager(*clothPool, workerSet("cloth"), workerSet("clothNonInteractive"), m_world);
    }
    m_handlingWorkers = workerSet("handling");
}

void PhysicsUpdateableStage1::unfixMemory() {
    if (!m_memoryFixed) return;
    if (m_world != nullptr) m_world->unfixMemory();
    m_memoryFixed = false;
}

void PhysicsUpdateableStage1::update(const double& step) {
    if (m_world == nullptr) return;
    if (!m_memoryFixed) {
        vorn::VoPhysicsDataContents remaining;
        m_world->getItemsRemaining(remaining);
        vorn::VoPhysicsDataContents wanted;
        wanted.counts[vorn::VoPhysicsDataContents::kGeometryIndex] =
            remaining.counts[vorn::VoPhysicsDataContents::kGeometryIndex] > kReserveLargeAbove ? kReserveLarge
                                                                                               : kReserveSmall;
        m_world->reserveItems(wanted);
        m_world->fixMemory();
        m_memoryFixed = true;
    }
    // The vehicle controllers, the cars and force feedback step here once
    // the vehicle system and the car table exist.
    // The vehicle controllers step here once the vehicle system carries them.
    vorn::vehiclePhysics::Car::updateAllCars(static_cast<float>(step), m_handlingWorkers);
    if (m_vehicleSystem != nullptr) m_vehicleSystem->updateFFB(step);
    m_world->updateToFirstStage(static_cast<float>(step));
}

void PhysicsUpdateableMiddleStage::update(const double&) {
    if (m_world != nullptr) m_world->updateToNextStage();
}

void PhysicsUpdateableStage3::update(const double& step) {
    if (m_world != nullptr) vorn::vehiclePhysics::Car::updateAllCarsPushApart(static_cast<float>(step));
    PhysicsUpdateableMiddleStage::update(step);
}

void PhysicsUpdateableStage7::setFrustums(const vorn::VoFrustum* frustums, std::uint32_t count) {
    copyFrustums(m_frustums, m_frustumCount, frustums, count);
}

void PhysicsUpdateableStage7::update(const double& step) {
    if (m_world != nullptr) {
        m_world->updateRemainingStages();
        if (m_vegetationDeformSystem != nullptr) updateVegetationCallbacks(m_world);
    }
    if (m_clothManager != nullptr) {
        forEachCar(m_vehicleSystem, [this](vorn::vehiclePhysics::Car& car) {
            if (car.getRigidBody() == nullptr) return;
            m_clothManager->addWakeUpBody(car.getRigidBody());
            car.updateRenderTransform();
        });
        const vorn::VoFrustum* frustums[3] = {&m_frustums[0], &m_frustums[1], &m_frustums[2]};
        const float clothStep = std::fmin(static_cast<float>(step), kMaxClothStep);
        m_clothManager->update(clothStep, frustums, m_frustumCount, negatedLightDirection(), 0, 1, 100.0f);
    }
    if (m_entityManagerUpdateable == nullptr) return;
    voRacing::entitySystem::VoEntityManager* entities = entityManagerOf(m_entityManagerUpdateable);
    if (entities != nullptr && entities->isInitialised()) {
        const float entityStep = static_cast<float>(step);
        forEachCar(m_vehicleSystem, [entities, entityStep](vorn::vehiclePhysics::Car& car) {
            entities->applyPredictionGeometry(entityStep, car.getVegetationGeometry());
        });
        entities->applyBehaviours(entityStep, false);
        entities->updateCustomPostConstraints(m_vehicleSystem, entityStep);
        entities->applyWind(entityStep);
    }
    m_entityManagerUpdateable->setMaxImpulseUsage();
}

void updateVegetationCallbacks(vorn::VoPhysicsWorld* world) {
    // Deformations touched by an active body go back to state 1 through
    // their geometries' collision feedback; the world lists no active
    // bodies with vegetation callbacks yet.
    (void)world;
}

void vegetationBoxOf(const Vectormath::Aos::Matrix4& worldMatrix, const Vectormath::Aos::Vector3& localMinimum,
                     const Vectormath::Aos::Vector3& localMaximum, Vectormath::Aos::Vector4& minimum,
                     Vectormath::Aos::Vector4& maximum) {
    using namespace Vectormath::Aos;
    const Vector3 centre = (localMinimum + localMaximum) * 0.5f;
    const Vector3 half = (localMaximum - localMinimum) * 0.5f;
    const Vector4 worldCentre = worldMatrix * Vector4(centre, 1.0f);
    // Each world axis gathers the local half extents through the rotation's
    // absolute values.
    float extent[3];
    for (int axis = 0; axis < 3; ++axis) {
        extent[axis] = 0.0f;
        for (int local = 0; local < 3; ++local)
            extent[axis] += half[local] * std::fabs(worldMatrix.getElem(local, axis));
    }
    const Vector4 halfExtents(extent[0], extent[1], extent[2], 0.0f);
    minimum = Vector4(worldCentre.getXYZ(), 0.0f) - halfExtents;
    maximum = Vector4(worldCentre.getXYZ(), 0.0f) + halfExtents;
}

PrePhysicsDeformVegetationUpdateable::~PrePhysicsDeformVegetationUpdateable() {
    pools::destroyIn(m_deformPool, m_deformSystem);
}

void PrePhysicsDeformVegetationUpdateable::initialise(vorn::VoPhysicsWorld* world,
                                                      voRacing::VehicleSystem* vehicleSystem,
                                                      vorn::VoIAllocPool* pool, vorn::VoIAllocPool* temporaryPool) {
    m_world = world;
    m_vehicleSystem = vehicleSystem;
    if (m_deformSystem != nullptr || pool == nullptr) return;
    m_deformPool = pool;
    if (void* memory = createIn<voRacing::entitySystem::VoVegetationDeformSystem>(pool))
        m_deformSystem = new (memory) voRacing::entitySystem::VoVegetationDeformSystem(*pool, temporaryPool, world);
}

void PrePhysicsDeformVegetationUpdateable::update(const double&) {
    if (m_deformSystem == nullptr) return;
    m_deformSystem->changeStateOfAllObjectsOfCertainState(1, 2, false);
    if (m_world != nullptr) updateVegetationCallbacks(m_world);
}

void PostPhysicsDeformVegetationUpdateable::update(const double&) {
    voRacing::entitySystem::VoVegetationDeformSystem* deform = m_preDeform ? m_preDeform->getDeformSystem() : nullptr;
    if (deform == nullptr) return;
    deform->update();
    // Cars carry no vegetation box yet; each would bend what its box covers.
    (void)m_preDeform->getVehicleSystem();
}

void PhysicsNonCollideableClothUpdateable::initialise(vorn::VoClothManager* clothManager, UpdateTask* updateTask,
                                                      voRacing::VehicleSystem* vehicleSystem,
                                                      vorn::VoWorkerMap* workerMap) {
    m_clothManager = clothManager;
    m_updateTask = updateTask;
    m_vehicleSystem = vehicleSystem;
    m_clothWorkers = workerMap != nullptr ? workerMap->getWorkerSet("clothNonInteractiveMain") : nullptr;
}

void PhysicsNonCollideableClothUpdateable::setFrustums(const vorn::VoFrustum* frustums, std::uint32_t count) {
    copyFrustums(m_frustums, m_frustumCount, frustums, count);
}

void PhysicsNonCollideableClothUpdateable::waitForJob() {
    while (m_clothJob.isPending()) std::this_thread::yield();
}

void PhysicsNonCollideableClothUpdateable::update(const double& step) {
    if (m_vehicleSystem != nullptr)
        voRacing::VehicleManagerPlugin::getInstance().updateThreadReadyForUpdate(step, m_vehicleSystem, true);
    double clothStep = step;
    if (std::fabs(clothStep) <= kMinStep) {
        if (clothStep == 0.0) return;
        clothStep = std::copysign(kMinStep, clothStep);
    }
    // The last run must be done before its job is filled again.
    waitForJob();
    m_clothJob.m_clothManager = m_clothManager;
    m_clothJob.m_step = static_cast<float>(clothStep);
    m_clothJob.m_frustumCount = m_frustumCount;
    for (int i = 0; i < 3; ++i) m_clothJob.m_frustums[i] = m_frustums[i];
    m_clothJob.m_lightDirection = negatedLightDirection();
    voRacing::ClothPlugin::getInstance().setJobPushed(true);
    if (m_clothWorkers == nullptr || m_clothWorkers->pushJob(m_clothJob) != 0) m_clothJob.doJob();

    voRacing::entitySystem::VoEntityManager* entities = entityManagerOf(m_entityManagerUpdateable);
    if (voRacing::VoRopePhysicsManager* ropes = entities ? entities->getRopeManager() : nullptr) {
        const vorn::VoFrustum* frustums[3] = {&m_frustums[0], &m_frustums[1], &m_frustums[2]};
        ropes->visibilityTest(frustums, m_frustumCount);
        ropes->update(static_cast<float>(clothStep));
    }
}

float UpdateSideVehicleDamage::budgetForReplayState(const voRacing::ReplaySystem* replaySystem, int replayState) {
    return replaySystem != nullptr && replayState == 0 ? kLiveBudgetMs : kOtherBudgetMs;
}

void UpdateSideVehicleDamage::update(const double&) {
    voRacing::DamageManagerPlugin& plugin = voRacing::DamageManagerPlugin::getInstance();
    voRacing::DamageManager* damage = plugin.getDamageManager();
    if (damage == nullptr) return;
    // The replay system is not built: its state is never 0 (live) here.
    damage->update(budgetForReplayState(m_replaySystem, -1), 10.0f, false);
    plugin.m_updateSideDone = true;
    plugin.m_updateSideSignal.raise();
}

PhysicsDev::PhysicsDev(vorn::VoMemoryMapDirectory& directory, voRacing::VehicleSystem& vehicleSystem)
    : m_vehicleSystem(vehicleSystem) {
    // A small heap of its own keeps the queue from taking the debug pool's
    // free memory, which a queue sizes itself from.
    m_debugPool = directory.getPoolByName("DEBUG");
    if (m_debugPool == nullptr) return;
    m_heapBuffer = m_debugPool->allocate(kHeapSize, 16);
    vorn::VoMemoryHeap* heap = createIn<vorn::VoMemoryHeap>(m_debugPool);
    if (m_heapBuffer == nullptr || heap == nullptr) {
        if (heap != nullptr) m_debugPool->deallocate(heap);
        if (m_heapBuffer != nullptr) m_debugPool->deallocate(m_heapBuffer);
        m_heapBuffer = nullptr;
        return;
    }
    m_heap = new (heap) vorn::VoMemoryHeap(m_heapBuffer, kHeapSize, vorn::VoMemoryHeap::VoHeapInitialiser("physics_dev", 16));
    if (void* memory = createIn<vorn::VoMessageQueue>(m_debugPool))
        m_queue = new (memory) vorn::VoMessageQueue(*m_heap, m_devMenuName);
}

PhysicsDev::~PhysicsDev() {
    pools::destroyIn(m_debugPool, m_queue);
    pools::destroyIn(m_debugPool, m_heap);
    if (m_heapBuffer != nullptr) m_debugPool->deallocate(m_heapBuffer);
}

void PhysicsDev::update(const double&) {
    if (m_queue != nullptr) m_queue->dispatch();
}

}  // namespace TZK4

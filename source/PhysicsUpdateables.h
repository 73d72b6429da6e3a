#pragma once
// The physics stages the physics update manager steps, and the once-a-frame
// updateables around it in the update task's main manager.

#include <cstdint>

#include "core/parallel/VoIJob.h"
#include "graphics/VoFrustum.h"
#include "update/VoUpdateable.h"
#include "vectormath/vectormath_aos.h"

namespace vorn {
class VoIAllocPool;
class VoMemoryHeap;
class VoMemoryMapDirectory;
class VoMessageQueue;
class VoPhysicsWorld;
class VoClothManager;
class VoWorkerMap;
class VoWorkerSet;
}  // namespace vorn

namespace voRacing {
class VehicleSystem;
class ReplaySystem;
namespace entitySystem {
class VoVegetationDeformSystem;
}

// One run of the cloth that does not collide, filled on the update thread
// and run on the "clothNonInteractiveMain" workers (or at once without them).
class NonCollideableClothJob : public vorn::VoIJob {
public:
    void doJob() override;
    const char* getId() const override { return "NonCollideableClothJob"; }
    std::uint32_t getSize() const override { return sizeof(NonCollideableClothJob); }

    vorn::VoClothManager* m_clothManager = nullptr;
    float m_step = 0.0f;
    std::uint32_t m_frustumCount = 0;
    vorn::VoFrustum m_frustums[3];
    Vectormath::Aos::Vector4 m_lightDirection{0.0f};
};
}  // namespace voRacing

namespace TZK4 {

class NetManager;
class EntityManagerUpdateable;
class UpdateTask;

void CorvastelPhysicsProfileBegin(const char* name, unsigned int number);
void CorvastelPhysicsProfileEnd();
[[noreturn]] void CorvastelPhysicsAssert(const char* message);

class PhysicsUpdateableNetForces : public vorn::VoUpdateable {
public:
    void initialise(const NetManager* netManager) { m_netManager = netManager; }
    void update(const double& step) override;

private:
    const NetManager* m_netManager = nullptr;
};

// Puts the vegetation deformations that the world's active bodies touch
// back into their touched state.
void updateVegetationCallbacks(vorn::VoPhysicsWorld* world);
// The world-axis box around a box given in its own frame, placed by the
// matrix: the minimum and maximum corners handed to the deformation.
void vegetationBoxOf(const Vectormath::Aos::Matrix4& worldMatrix, const Vectormath::Aos::Vector3& localMinimum,
                     const Vectormath::Aos::Vector3& localMaximum, Vectormath::Aos::Vector4& minimum,
                     Vectormath::Aos::Vector4& maximum);

// Owns the world and the cloth manager; starts each physics step.
class PhysicsUpdateableStage1 : public vorn::VoUpdateable {
public:
    static constexpr std::uint32_t kReserveSmall = 800;
    static constexpr std::uint32_t kReserveLarge = 2000;
    static constexpr std::uint32_t kReserveLargeAbove = 5000;

    PhysicsUpdateableStage1() = default;
    ~PhysicsUpdateableStage1() override;
    PhysicsUpdateableStage1(const PhysicsUpdateableStage1&) = delete;
    PhysicsUpdateableStage1& operator=(const PhysicsUpdateableStage1&) = delete;

    // Creates the world and the cloth manager once; the third pool is unused.
    void initialise(vorn::VoIAllocPool* worldPool, vorn::VoIAllocPool* clothPool, vorn::VoIAllocPool* thirdPool,
                    vorn::VoWorkerMap* workerMap);
    void unfixMemory();
    void update(const double& step) override;

    void setVehicleSystem(voRacing::VehicleSystem* vehicleSystem) { m_vehicleSystem = vehicleSystem; }
    vorn::VoPhysicsWorld* getWorld() const { return m_world; }
    vorn::VoClothManager* getClothManager() const { return m_clothManager; }
    bool isMemoryFixed() const { return m_memoryFixed; }

private:
    vorn::VoPhysicsWorld* m_world = nullptr;
    vorn::VoClothManager* m_clothManager = nullptr;
    vorn::VoIAllocPool* m_worldPool = nullptr;
    vorn::VoIAllocPool* m_clothPool = nullptr;
    vorn::VoWorkerMap* m_workerMap = nullptr;
    vorn::VoWorkerSet* m_handlingWorkers = nullptr;
    voRacing::VehicleSystem* m_vehicleSystem = nullptr;
    bool m_memoryFixed = false;
};

// Stages 2 to 6 each run one further stage of the world's step.
class PhysicsUpdateableMiddleStage : public vorn::VoUpdateable {
public:
    void initialise(vorn::VoPhysicsWorld* world, vorn::VoClothManager* clothManager) {
        m_world = world;
        m_clothManager = clothManager;
    }
    void update(const double& step) override;

protected:
    vorn::VoPhysicsWorld* m_world = nullptr;
    [[maybe_unused]] vorn::VoClothManager* m_clothManager = nullptr;
};

class PhysicsUpdateableStage2 : public PhysicsUpdateableMiddleStage {};
class PhysicsUpdateableStage3 : public PhysicsUpdateableMiddleStage {
public:
    // Pushes the cars apart before its stage.
    void update(const double& step) override;
};
class PhysicsUpdateableStage4 : public PhysicsUpdateableMiddleStage {};
class PhysicsUpdateableStage5 : public PhysicsUpdateableMiddleStage {};
class PhysicsUpdateableStage6 : public PhysicsUpdateableMiddleStage {};

// Ends the world's step, then steps the cloth and the entity behaviours.
class PhysicsUpdateableStage7 : public vorn::VoUpdateable {
public:
    static constexpr float kMaxClothStep = 0.05f;

    void initialise(vorn::VoPhysicsWorld* world, vorn::VoClothManager* clothManager,
                    voRacing::entitySystem::VoVegetationDeformSystem* vegetationDeformSystem) {
        m_world = world;
        m_clothManager = clothManager;
        m_vegetationDeformSystem = vegetationDeformSystem;
    }
    void update(const double& step) override;

    void setVehicleSystem(voRacing::VehicleSystem* vehicleSystem) { m_vehicleSystem = vehicleSystem; }
    void setEntityManagerUpdateable(EntityManagerUpdateable* updateable) { m_entityManagerUpdateable = updateable; }
    // The render side copies the frame's view frustums in between frames.
    void setFrustums(const vorn::VoFrustum* frustums, std::uint32_t count);

private:
    vorn::VoPhysicsWorld* m_world = nullptr;
    vorn::VoClothManager* m_clothManager = nullptr;
    EntityManagerUpdateable* m_entityManagerUpdateable = nullptr;
    voRacing::VehicleSystem* m_vehicleSystem = nullptr;
    std::uint32_t m_frustumCount = 0;
    vorn::VoFrustum m_frustums[3];
    voRacing::entitySystem::VoVegetationDeformSystem* m_vegetationDeformSystem = nullptr;
};

class PrePhysicsDeformVegetationUpdateable : public vorn::VoUpdateable {
public:
    PrePhysicsDeformVegetationUpdateable() = default;
    ~PrePhysicsDeformVegetationUpdateable() override;
    PrePhysicsDeformVegetationUpdateable(const PrePhysicsDeformVegetationUpdateable&) = delete;
    PrePhysicsDeformVegetationUpdateable& operator=(const PrePhysicsDeformVegetationUpdateable&) = delete;

    void initialise(vorn::VoPhysicsWorld* world, voRacing::VehicleSystem* vehicleSystem, vorn::VoIAllocPool* pool,
                    vorn::VoIAllocPool* temporaryPool);
    void update(const double& step) override;

    voRacing::entitySystem::VoVegetationDeformSystem* getDeformSystem() const { return m_deformSystem; }
    voRacing::VehicleSystem* getVehicleSystem() const { return m_vehicleSystem; }
    vorn::VoPhysicsWorld* getWorld() const { return m_world; }

private:
    voRacing::VehicleSystem* m_vehicleSystem = nullptr;
    voRacing::entitySystem::VoVegetationDeformSystem* m_deformSystem = nullptr;
    vorn::VoIAllocPool* m_deformPool = nullptr;
    vorn::VoPhysicsWorld* m_world = nullptr;
};

class PostPhysicsDeformVegetationUpdateable : public vorn::VoUpdateable {
public:
    void initialise(PrePhysicsDeformVegetationUpdateable* preDeform) { m_preDeform = preDeform; }
    void update(const double& step) override;

private:
    PrePhysicsDeformVegetationUpdateable* m_preDeform = nullptr;
};

class PhysicsNonCollideableClothUpdateable : public vorn::VoUpdateable {
public:
    static constexpr double kMinStep = 0.00001;

    void initialise(vorn::VoClothManager* clothManager, UpdateTask* updateTask,
                    voRacing::VehicleSystem* vehicleSystem, vorn::VoWorkerMap* workerMap);
    void update(const double& step) override;

    void setEntityManagerUpdateable(EntityManagerUpdateable* updateable) { m_entityManagerUpdateable = updateable; }
    void setFrustums(const vorn::VoFrustum* frustums, std::uint32_t count);
    // Waits for a job pushed by the last update; the next fill reuses it.
    void waitForJob();
    const voRacing::NonCollideableClothJob& getJob() const { return m_clothJob; }

private:
    vorn::VoClothManager* m_clothManager = nullptr;
    EntityManagerUpdateable* m_entityManagerUpdateable = nullptr;
    std::uint32_t m_frustumCount = 0;
    vorn::VoFrustum m_frustums[3];
    [[maybe_unused]] UpdateTask* m_updateTask = nullptr;
    voRacing::VehicleSystem* m_vehicleSystem = nullptr;
    voRacing::NonCollideableClothJob m_clothJob;
    vorn::VoWorkerSet* m_clothWorkers = nullptr;
};

class UpdateSideVehicleDamage : public vorn::VoUpdateable {
public:
    static constexpr float kLiveBudgetMs = 6.0f;
    static constexpr float kOtherBudgetMs = 12.0f;

    void initialise(vorn::VoPhysicsWorld* world, voRacing::ReplaySystem* replaySystem,
                    voRacing::VehicleSystem* vehicleSystem) {
        m_world = world;
        m_replaySystem = replaySystem;
        m_vehicleSystem = vehicleSystem;
    }
    void update(const double& step) override;
    // 6 ms in live racing (replay state 0), 12 ms otherwise or without replay.
    static float budgetForReplayState(const voRacing::ReplaySystem* replaySystem, int replayState);

private:
    voRacing::ReplaySystem* m_replaySystem = nullptr;
    [[maybe_unused]] voRacing::VehicleSystem* m_vehicleSystem = nullptr;
    [[maybe_unused]] vorn::VoPhysicsWorld* m_world = nullptr;
};

// Developer hook: a message queue of its own, dispatched every update.
class PhysicsDev : public vorn::VoUpdateable {
public:
    static constexpr const char* m_devMenuName = "physics_dev_queue";
    static constexpr std::size_t kHeapSize = 2048;

    PhysicsDev(vorn::VoMemoryMapDirectory& directory, voRacing::VehicleSystem& vehicleSystem);
    ~PhysicsDev() override;
    PhysicsDev(const PhysicsDev&) = delete;
    PhysicsDev& operator=(const PhysicsDev&) = delete;

    void update(const double& step) override;
    vorn::VoMessageQueue* getQueue() const { return m_queue; }
    vorn::VoMemoryHeap* getHeap() const { return m_heap; }

private:
    vorn::VoIAllocPool* m_debugPool = nullptr;
    void* m_heapBuffer = nullptr;
    vorn::VoMemoryHeap* m_heap = nullptr;
    vorn::VoMessageQueue* m_queue = nullptr;
    [[maybe_unused]] voRacing::VehicleSystem& m_vehicleSystem;
};

}  // namespace TZK4

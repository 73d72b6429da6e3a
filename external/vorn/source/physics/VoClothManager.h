#pragma once
// The engine's cloth manager as the physics stages drive it. The cloth
// solver comes with the rigid-body library; until then an update only
// records what it was asked to step.

#include <cstdint>

#include "vectormath/vectormath_aos.h"

namespace vorn {

class VoIAllocPool;
class VoWorkerSet;
class VoPhysicsWorld;
class VoFrustum;
class VoWindSystem;
namespace vehiclePhysics {
struct RigidBody;
}

class VoClothManager {
public:
    static constexpr int kMaxWakeUpBodies = 32;

    VoClothManager(VoIAllocPool& pool, VoWorkerSet* clothWorkers, VoWorkerSet* nonInteractiveWorkers,
                   VoPhysicsWorld* world);

    // A body that wakes cloth it touches this step; bodies beyond the
    // table's size are ignored for the step.
    void addWakeUpBody(const vehiclePhysics::RigidBody* body);
    void update(float step, const VoFrustum* const* frustums, std::uint32_t frustumCount,
                const Vectormath::Aos::Vector4& direction, int first, int count, float distance);
    void synchronise() { ++m_synchronisations; }

    VoWindSystem* m_windSystem = nullptr;

    std::uint32_t getUpdateCount() const { return m_updates; }
    float getLastStep() const { return m_lastStep; }
    std::uint32_t getLastFrustumCount() const { return m_lastFrustumCount; }
    int getWakeUpBodyCount() const { return m_wakeUpCount; }
    std::uint32_t getSynchronisations() const { return m_synchronisations; }
    VoPhysicsWorld* getWorld() const { return m_world; }

private:
    [[maybe_unused]] VoIAllocPool& m_pool;
    [[maybe_unused]] VoWorkerSet* m_clothWorkers;
    [[maybe_unused]] VoWorkerSet* m_nonInteractiveWorkers;
    VoPhysicsWorld* m_world;
    const vehiclePhysics::RigidBody* m_wakeUpBodies[kMaxWakeUpBodies] = {};
    int m_wakeUpCount = 0;
    std::uint32_t m_updates = 0;
    float m_lastStep = 0.0f;
    std::uint32_t m_lastFrustumCount = 0;
    std::uint32_t m_synchronisations = 0;
};

}  // namespace vorn

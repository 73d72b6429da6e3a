#pragma once
// The track-side entity system as the physics steps drive it. Not built
// yet: no entity manager is ever initialised and the vegetation has no
// deformations.

#include <cstdint>

#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoMessageQueue.h"
#include "graphics/VoFrustum.h"
#include "vectormath/vectormath_aos.h"

namespace vorn {
class VoPhysicsWorld;
}

namespace voRacing {

class VehicleSystem;

class VoRopePhysicsManager {
public:
    void visibilityTest(const vorn::VoFrustum* const* frustums, unsigned int count) {
        (void)frustums;
        (void)count;
    }
    void update(float) {}
};

namespace entitySystem {

// A track-side object placed in the world.
class VoEntityInstance {
public:
    explicit VoEntityInstance(std::uint32_t id) : m_id(id) {}
    std::uint32_t getId() const { return m_id; }
    // Null when the instance has no transform.
    const Vectormath::Aos::Matrix4* getTransform() const { return m_hasTransform ? &m_transform : nullptr; }
    void setTransform(const Vectormath::Aos::Matrix4& transform) {
        m_transform = transform;
        m_hasTransform = true;
    }

private:
    std::uint32_t m_id;
    bool m_hasTransform = false;
    Vectormath::Aos::Matrix4 m_transform = Vectormath::Aos::Matrix4::identity();
};

// Broadcast on "game broadcaster" when an entity's behaviour fires, such as
// an object being smashed.
class VoBehaviourBroadcastMessage : public vorn::VoBroadcastableMessage<VoBehaviourBroadcastMessage> {
public:
    VoBehaviourBroadcastMessage() = default;
    explicit VoBehaviourBroadcastMessage(VoEntityInstance* entity) : m_entity(entity) {}
    const char* getId() const override { return "VoBehaviourBroadcastMessage"; }
    VoEntityInstance* m_entity = nullptr;
};

class VoEntityManager {
public:
    // Set by its second initialisation step.
    bool isInitialised() const { return false; }
    VoRopePhysicsManager* getRopeManager() const { return nullptr; }
    void initialisePhysicsCollisionFilters(vorn::VoPhysicsWorld*) {}
    void applyPredictionGeometry(float, const void* geometry) { (void)geometry; }
    void applyBehaviours(float, bool) {}
    void updateCustomPostConstraints(VehicleSystem*, float) {}
    void applyWind(float) {}
};

// Vegetation the cars bend. A deformation is touched (state 1) while a
// body rests on it; the pre-physics step moves touched ones to state 2.
class VoVegetationDeformSystem {
public:
    VoVegetationDeformSystem(vorn::VoIAllocPool& pool, vorn::VoIAllocPool* temporaryPool, vorn::VoPhysicsWorld* world)
        : m_pool(pool), m_temporaryPool(temporaryPool), m_world(world) {}
    VoVegetationDeformSystem(const VoVegetationDeformSystem&) = delete;
    VoVegetationDeformSystem& operator=(const VoVegetationDeformSystem&) = delete;

    void changeStateOfAllObjectsOfCertainState(int from, int to, bool flag) {
        (void)from;
        (void)to;
        (void)flag;
    }
    void update() {}
    // Bends what lies in the world-axis box between the two corners.
    void deform(const Vectormath::Aos::Vector4& minimum, const Vectormath::Aos::Vector4& maximum) {
        (void)minimum;
        (void)maximum;
    }
    void synchronise() {}
    vorn::VoPhysicsWorld* getWorld() const { return m_world; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoIAllocPool* m_temporaryPool;
    vorn::VoPhysicsWorld* m_world;
};

}  // namespace entitySystem
}  // namespace voRacing

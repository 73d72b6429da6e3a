#pragma once
// A physics world over a heap of its own, with helpers to place boxes.

#include <memory>
#include <vector>

#include "core/memory/VoMemoryHeap.h"
#include "physics/internal/Physics_CollisionSystem.h"
#include "physics/internal/Physics_Shapes.h"
#include "physics/internal/Physics_World.h"

namespace PhysicsTest {

using namespace Physics;

struct Heap {
    explicit Heap(std::size_t size)
        : bytes(new unsigned char[size + 64]),
          pool(aligned(), size, vorn::VoMemoryHeap::VoHeapInitialiser(0, "physics", nullptr, 0)) {}
    void* aligned() { return reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(bytes.get()) + 63) & ~63ull); }
    std::unique_ptr<unsigned char[]> bytes;
    vorn::VoMemoryHeap pool;
};

inline PhysicsCollisionSystem_Init gameInit(std::uint32_t pairCapacity = 10000) {
    PhysicsCollisionSystem_Init init;
    init.aabb.min = Vector4(-5000.0f, -5000.0f, -5000.0f, 1.0f);
    init.aabb.max = Vector4(5000.0f, 5000.0f, 5000.0f, 1.0f);
    init.broadPhaseCollisionCapacity = pairCapacity;
    return init;
}

struct TestWorld {
    explicit TestWorld(PhysicsCollisionSystem_Init init = gameInit(), std::size_t heapSize = 16u << 20)
        : heap(heapSize), world(&heap.pool, &init) {}
    ~TestWorld() {
        geometries.clear();
        bodies.clear();
    }
    PhysicsCollisionSystem& system() { return *world.m_collisionSystem; }

    PhysicsRigidBody* addBody(const Vector4& position, bool active) {
        bodies.push_back(std::make_unique<PhysicsRigidBody>(&world));
        PhysicsRigidBody* body = bodies.back().get();
        body->m_comMatrix.setCol3(position);
        body->m_previousPosition = position;
        world.addRigidBody(body);
        if (active) body->setActiveState(world.m_activeState);
        return body;
    }
    // A box on a body (null: static) at the owner's pose or at position.
    PhysicsGeometry_OBB* addBox(PhysicsRigidBody* body, const Vector4& position, const Vector4& halfExtents,
                                PhysicsGeometry_Init init = {}) {
        init.world = &world;
        geometries.push_back(std::make_unique<PhysicsGeometry_OBB>(&init, halfExtents));
        auto* box = static_cast<PhysicsGeometry_OBB*>(geometries.back().get());
        box->m_ownWorldMatrix = Matrix4::identity();
        box->m_ownWorldMatrix.setCol3(position);
        if (body != nullptr) body->addGeometryToBody(box, false);
        system().insertGeometryIntoBroadphase(box, nullptr);
        return box;
    }

    Heap heap;
    PhysicsWorld world;
    std::vector<std::unique_ptr<PhysicsRigidBody>> bodies;
    std::vector<std::unique_ptr<PhysicsGeometry>> geometries;
};

// Pairs of the pool in use, as (lower, higher) address.
inline std::vector<std::pair<PhysicsGeometry*, PhysicsGeometry*>> pairsInUse(const PhysicsCollisionSystem& s) {
    std::vector<std::pair<PhysicsGeometry*, PhysicsGeometry*>> out;
    for (std::uint32_t i = 0; i < s.m_broadPhaseUsed; ++i)
        if ((s.m_broadPhaseFreeMask[i / 32] & (1u << (i % 32))) == 0)
            out.emplace_back(s.m_broadPhaseCollisions[i].m_first, s.m_broadPhaseCollisions[i].m_second);
    return out;
}

}  // namespace PhysicsTest

#pragma once
// The collision half of the physics world: the narrow-phase dispatch
// table, the two broad-phase grids with the oversized list, the pool of
// overlapping-pair records and the step's pair chain.

#include <atomic>
#include <cstdint>

#include "core/parallel/VoCriticalSection.h"
#include "physics/internal/Physics_DynamicAABBTree.h"
#include "physics/internal/Physics_Geometry.h"
#include "physics/internal/Physics_TriangleCache.h"

namespace vorn {
class VoIAllocPool;
class VoWorkerSet;
}  // namespace vorn

namespace Physics {

class PhysicsWorld;
class PhysicsRigidBody;
class PhysicsIsland;
class PhysicsContact;

struct PhysicsCollisionSystem_Init {
    PhysicsAABB aabb;
    std::int32_t broadphaseType = 2;
    DynamicAABBInitialiser staticTreeInit{114688, 14, 5};
    DynamicAABBInitialiser dynamicTreeInit{28672, 12, 5};
    std::uint32_t ccdResultCapacity = 1000;
    std::uint32_t broadPhaseCollisionCapacity = 10000;
    std::uint32_t contactCapacity = 10000;
    std::uint32_t externalContactCapacity = 200;
    std::uint32_t maxContactsPerPair = 20;
    std::uint32_t closeCacheCapacity = 200;
    std::uint32_t queryTriangleCapacity = 500;
    std::uint32_t quadTreeQuerySlots = 5;
    std::uint32_t triangleCacheCount = 0;
    PhysicsWorld* world = nullptr;
    vorn::VoWorkerSet* collisionWorkerSet = nullptr;
    vorn::VoWorkerSet* rayCastWorkerSet = nullptr;
};

struct BroadPhaseCollision {
    void* m_ccdResults = nullptr;
    Vector4 m_separatingDirection{0.0f};
    PhysicsContact* m_contacts = nullptr;
    std::int16_t m_contactCount = 0;
    std::int8_t m_ccdResultCount = 0;
    PhysicsGeometry* m_first = nullptr;
    PhysicsGeometry* m_second = nullptr;
    BroadPhaseCollision* m_nextOfFirst = nullptr;
    BroadPhaseCollision* m_prevOfFirst = nullptr;
    BroadPhaseCollision* m_nextOfSecond = nullptr;
    BroadPhaseCollision* m_prevOfSecond = nullptr;
    BroadPhaseCollision* m_nextInChain = nullptr;
    BroadPhaseCollision* m_nextInUnit = nullptr;
};

// Writes at most maxContacts contacts for (first, second) given their poses
// at the start of the step and now; returns how many it wrote.
using NarrowCollideFn = int (*)(const PhysicsGeometry* first, const PhysicsGeometry* second, PhysicsContact* contacts,
                                unsigned int maxContacts, Vector4* separatingDirection, const Matrix4* firstStartPose,
                                const Matrix4* firstPose, const Matrix4* secondStartPose, const Matrix4* secondPose,
                                PhysicsIntersectionUnit* unit);
using NarrowTestFn = bool (*)(const PhysicsGeometry* first, const PhysicsGeometry* second,
                              Vector4* separatingDirection, PhysicsIntersectionUnit* unit);
using NarrowCCDFn = int (*)(PhysicsIntersectionUnit*, const PhysicsGeometry*, const PhysicsGeometry*,
                            BroadPhaseCollision*);

struct NarrowPhaseEntry {
    NarrowCollideFn m_collide = nullptr;
    NarrowTestFn m_test = nullptr;
    NarrowCCDFn m_ccd = nullptr;
    std::uint8_t m_swapGeometries = 0;
};

class PhysicsCollisionSystem {
public:
    static constexpr std::uint32_t kMaxSignals = 64;
    static constexpr std::uint32_t kMaxOversized = 32;

    explicit PhysicsCollisionSystem(PhysicsCollisionSystem_Init* init);
    ~PhysicsCollisionSystem();
    PhysicsCollisionSystem(const PhysicsCollisionSystem&) = delete;
    PhysicsCollisionSystem& operator=(const PhysicsCollisionSystem&) = delete;

    // Whether construction got every allocation it asked for.
    bool isValid() const { return m_valid; }

    void reset();
    void updateMultithreadedInformation();
    void addCollisionToBroadPhase(PhysicsGeometry* a, PhysicsGeometry* b);
    void insertGeometryIntoBroadphase(PhysicsGeometry* geometry, const PhysicsAABB* aabb);
    bool removeGeometryFromCollisionSystem(PhysicsGeometry* geometry);
    void setBroadphaseAABB(const PhysicsAABB& box);
    void refreshActiveOversizedGeoms(PhysicsGeometry** geoms, unsigned int count);
    void rebuildRigidbodyBroadphase(PhysicsRigidBody* firstActive);
    // Continuous collision comes with its own stages; off, they do nothing.
    void updateCCDStage1(PhysicsRigidBody*) {}
    void updateCCDStage2() {}
    // Selects this step's pairs into the chain.
    void updateStage2(PhysicsRigidBody* firstActive);
    // Lists the sleeping islands that touching pairs reach and chains their
    // pairs behind this step's, so they are collided in the same step.
    void updateStage3(PhysicsIsland** islandsToWake);
    const NarrowPhaseEntry& narrowPhaseEntry(GeometryType first, GeometryType second) const {
        return m_narrowPhaseTable[first][second];
    }
    bool pairFilter(const PhysicsGeometry* p, const PhysicsGeometry* q) const {
        return broadPhasePairFilter(p, q, m_pairFilterTable);
    }

    NarrowPhaseEntry m_narrowPhaseTable[Geometry_Count][Geometry_Count];
    BroadPhaseCollision* m_broadPhaseCollisions = nullptr;
    std::uint32_t* m_broadPhaseFreeMask = nullptr;
    std::uint32_t m_broadPhaseUsed = 0;
    std::uint32_t m_broadPhaseCollisionCapacity = 0;
    PhysicsContact* m_externalContacts = nullptr;
    std::uint32_t m_externalContactCapacity = 0;
    std::uint32_t m_externalContactsUsed = 0;
    PhysicsIntersectionUnit** m_intersectionUnits = nullptr;
    std::uint32_t m_intersectionUnitCount = 0;
    BroadPhaseCollision* m_collisionChain = nullptr;
    std::atomic<std::uint32_t> m_chainLock{0};
    BroadPhaseCollision* m_chainCursor = nullptr;
    std::uint8_t m_collisionJobsMultithreaded = 0;
    std::uint8_t m_rayCastJobsMultithreaded = 0;
    PhysicsAABB m_broadphaseAABB;
    std::int32_t m_broadphaseType = 0;
    std::uint32_t m_ccdResultCapacity = 0;
    std::uint32_t m_maxContactsPerPair = 0;
    std::uint32_t m_contactCapacity = 0;
    std::uint32_t m_closeCacheCapacity = 0;
    std::uint32_t m_queryTriangleCapacity = 0;
    std::uint32_t m_quadTreeQuerySlots = 0;
    std::uint32_t m_collisionWorkerCount = 0;
    std::uint32_t m_rayCastWorkerCount = 0;
    std::uint32_t m_pairFilterTable[32];
    std::uint32_t m_contactFilterTable[32];
    std::uint32_t m_triangleCacheCount = 0;
    std::uint32_t m_pairsThisStep = 0;
    std::uint32_t m_ccdPairsThisStep = 0;
    PhysicsWorld* m_world = nullptr;
    vorn::VoCriticalSection m_lock;
    vorn::VoWorkerSet* m_collisionWorkerSet = nullptr;
    vorn::VoWorkerSet* m_rayCastWorkerSet = nullptr;
    BroadPhaseCollision* m_firstPairOfStage2 = nullptr;
    std::uint8_t m_stage3StartedJobs = 0;
    TriangleCache* m_triangleCaches = nullptr;
    TriangleCache* m_freeTriangleCaches = nullptr;
    DynamicAABBTree* m_staticTree = nullptr;
    DynamicAABBTree* m_dynamicTree = nullptr;
    std::uint8_t m_rebuilding = 0;
    std::uint8_t m_useBothIDs = 0;
    std::uint32_t m_oversizedCount = 0;
    std::uint32_t m_activeOversizedCount = 0;
    PhysicsGeometry* m_oversizedGeometries[kMaxOversized] = {};
    PhysicsAABB m_oversizedAABBs[kMaxOversized];

private:
    void releasePair(BroadPhaseCollision* pair);
    void createUnits(std::uint32_t count);
    void destroyUnits();
    void fillNarrowPhaseTable();
    vorn::VoIAllocPool* m_pool = nullptr;
    bool m_valid = true;
};

}  // namespace Physics

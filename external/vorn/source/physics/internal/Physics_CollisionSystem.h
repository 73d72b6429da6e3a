#pragma once
// The collision half of the physics world: the narrow-phase dispatch
// table, the two broad-phase grids with the oversized list, the pool of
// overlapping-pair records and the step's pair chain.

#include <atomic>
#include <cstdint>

#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoIJob.h"
#include "core/parallel/VoSignal.h"
#include "physics/internal/Physics_DynamicAABBTree.h"
#include "physics/internal/Physics_Geometry.h"
#include "physics/internal/Physics_TriangleCache.h"

namespace vorn {
class VoIAllocPool;
class VoWorkerSet;
struct VoPhysicsAsynchronousRayCast;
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
struct ContinuousCollision;
// Writes at most maxResults time-of-impact records for (first, second) over
// the step's motion; returns how many it wrote.
using NarrowCCDFn = unsigned (*)(const PhysicsGeometry* first, const PhysicsGeometry* second,
                                 const Matrix4* firstStartPose, const Matrix4* firstPose,
                                 const Matrix4* secondStartPose, const Matrix4* secondPose,
                                 ContinuousCollision* results, unsigned int maxResults,
                                 Vector4* separatingDirection, PhysicsIntersectionUnit* unit);

class PhysicsCollisionSystem;

// Takes pairs from the system's shared chain until it is empty and collides
// them in its own intersection unit.
class PhysicsCollisionJob : public vorn::VoIJob {
public:
    void doJob() override;
    const char* getId() const override { return "PhysicsCollisionJob"; }
    std::uint32_t getSize() const override { return sizeof(PhysicsCollisionJob); }
    // For a job its set refused: runs it on this thread and clears its mark.
    void runHere() {
        doJob();
        setPending(0);
    }

    std::int32_t m_index = 0;
    // Manual reset, so that more than one wait may see the job done.
    vorn::VoSignal m_signal{false, true};
    std::uint8_t m_ccdMode = 0;
    PhysicsIntersectionUnit* m_unit = nullptr;
    PhysicsCollisionSystem* m_system = nullptr;
};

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
    // Continuous collision: with the world's switch off (a null body list)
    // these do nothing.
    void updateCCDStage1(PhysicsRigidBody* firstActive);
    void updateCCDStage2();
    // Selects this step's pairs into the chain and collides them: at once on
    // this thread without workers, else by pushing the collision jobs.
    void updateStage2(PhysicsRigidBody* firstActive);
    // Waits for stage 2's jobs, lists the sleeping islands that touching
    // pairs reach and collides their pairs with the whole chain again.
    void updateStage3(PhysicsIsland** islandsToWake);
    // Waits until every collision job pushed so far has ended.
    void waitForCollisionJobs();
    // Takes pairs from the chain under the spin lock until none is left.
    void processChain(PhysicsIntersectionUnit* unit, std::uint32_t token);
    const NarrowPhaseEntry& narrowPhaseEntry(GeometryType first, GeometryType second) const {
        return m_narrowPhaseTable[first][second];
    }
    // Closest hit of the segment among the collidable geometries a ray of
    // this group byte may hit; null (fraction 1, material null) on a miss.
    PhysicsGeometry* rayCastSingle(const Vector4* start, const Vector4* end, unsigned char group, float* fraction,
                                   Vector4* normal, const PhysicsMaterial** material) const;
    // Every hit of the segment, each geometry once, up to maxHits.
    unsigned int rayCastAll(const Vector4* start, const Vector4* end, unsigned int maxHits, unsigned char group,
                            float* fractions, Vector4* normals, const PhysicsMaterial** materials,
                            PhysicsGeometry** geometries) const;
    // Against the static vertex-compressed track meshes only.
    PhysicsGeometry* rayCastStaticCQTCs(const Vector4* start, const Vector4* end, float* fraction, Vector4* normal,
                                        const PhysicsMaterial** material) const;
    void getTrianglesFromStaticCQTCs(TriangleCache* cache);
    int getStaticCQTCsXZ(const Vector4* min, const Vector4* max, PhysicsGeometry** out, int maxCount);
    void performAsynchronousRayCast(vorn::VoPhysicsAsynchronousRayCast* record) const;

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
    vorn::VoSignal* m_collisionSignals[kMaxSignals] = {};
    std::uint32_t m_collisionSignalCount = 0;
    PhysicsCollisionJob* m_collisionJobs = nullptr;
    std::uint32_t m_collisionJobCount = 0;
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
    void createJobs();
    void destroyJobs();
    // Hands the chain to the jobs, or collides it here without them.
    void runCollisionJobs();
    void selectPair(BroadPhaseCollision* pair, BroadPhaseCollision** chain, std::uint32_t* unitIndex);
    void fillNarrowPhaseTable();
    vorn::VoIAllocPool* m_pool = nullptr;
    bool m_valid = true;
};

}  // namespace Physics

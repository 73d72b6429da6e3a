#pragma once
// The per-thread workspace of the collision system: contact and CCD result
// pools, a GJK workspace, the close-geometry cache and the quadtree query
// slots. One collision job uses one unit, so pairs run without locks.

#include <cstdint>

#include "physics/internal/Physics_Contact.h"
#include "physics/internal/Physics_GJK.h"
#include "physics/internal/Physics_Geometry.h"

namespace Physics {

class PhysicsCollisionSystem;
class PhysicsGeometry_TriDummy;
struct BroadPhaseCollision;

// One CCD result: the routine writes the contact point, the normal from its
// second geometry into its first and the time of impact; the collision
// system then replaces both vectors with proposed positions.
struct ContinuousCollision {
    Vector4 m_firstVector{0.0f};
    Vector4 m_secondVector{0.0f};
    float m_timeOfImpact = 0.0f;
    bool m_hit = false;
};

// The triangles of one track mesh near a geometry.
struct QuadTreeCollisionQuery {
    static constexpr std::uint32_t kBitAreaBytes = 512;

    const PhysicsGeometry* m_mesh = nullptr;
    Vector4 m_boxMin{0.0f};
    Vector4 m_boxMax{0.0f};
    std::uint32_t m_capacity = 0;
    std::uint32_t m_hitCount = 0;
    std::uint32_t m_visitedCount = 0;
    const void** m_hits = nullptr;
    const void** m_visited = nullptr;
    std::uint8_t* m_bits = nullptr;
    PhysicsGeometry_TriDummy* m_triangleProxy = nullptr;
};

struct PhysicsIntersectionUnit_Init {
    std::uint32_t ccdResultCapacity = 1000;
    std::uint32_t maxContactsPerPair = 20;
    std::uint32_t contactCapacity = 10000;
    std::uint32_t closeCacheCapacity = 200;
    std::uint32_t queryTriangleCapacity = 500;
    std::uint32_t quadTreeQuerySlots = 5;
    PhysicsWorld* world = nullptr;
};

class PhysicsIntersectionUnit {
public:
    // Builds from the world's pool; what cannot be allocated gets capacity 0.
    explicit PhysicsIntersectionUnit(PhysicsIntersectionUnit_Init* init);
    ~PhysicsIntersectionUnit();
    PhysicsIntersectionUnit(const PhysicsIntersectionUnit&) = delete;
    PhysicsIntersectionUnit& operator=(const PhysicsIntersectionUnit&) = delete;

    void reset();
    bool applyBroadPhaseCollision(const PhysicsCollisionSystem* system, BroadPhaseCollision* pair);
    // True when the two must not collide (same body, custom test, joined).
    static bool geometriesConnected(const PhysicsGeometry* a, const PhysicsGeometry* b);
    // The secondary-group rule of the contact filter table.
    static bool passesSecondaryFilter(const std::uint32_t* contactFilterTable, const PhysicsGeometry* a,
                                      const PhysicsGeometry* b);
    void performCloseCacheCheck(PhysicsGeometry* g, PhysicsGeometry* other, BroadPhaseCollision* pair,
                                bool testOverlap, bool excludeMeshes, bool onlyActiveBodies, bool onlyFixedObjects,
                                bool queryMeshes);
    PhysicsGeometry* rayCastAgainstCache(const Vector4* start, const Vector4* end, float* fraction, Vector4* normal,
                                         const PhysicsMaterial** material) const;
    QuadTreeCollisionQuery* getNextAvailableQuadTreeQuery();
    QuadTreeCollisionQuery* locateQuadTreeQuery(const PhysicsGeometry* mesh) const;
    static bool isTrackMesh(const PhysicsGeometry* g);

    PhysicsGJK* m_gjk = nullptr;
    std::uint32_t m_maxContactsPerPair = 0;
    BroadPhaseCollision* m_pairList = nullptr;
    PhysicsContact* m_contacts = nullptr;
    std::uint32_t m_contactsUsed = 0;
    std::uint32_t m_contactCapacity = 0;
    ContinuousCollision* m_ccdResults = nullptr;
    ContinuousCollision* m_nextCcdResult = nullptr;
    std::uint32_t m_ccdResultsUsed = 0;
    std::uint32_t m_ccdResultCapacity = 0;
    std::uint32_t m_closeCacheCapacity = 0;
    std::uint32_t m_closeCacheCount = 0;
    std::uint32_t m_quadTreeQueriesUsed = 0;
    std::uint32_t m_quadTreeQuerySlots = 0;
    PhysicsGeometry** m_closeCache = nullptr;
    QuadTreeCollisionQuery* m_quadTreeQueries = nullptr;
    PhysicsContact* m_nextContact = nullptr;
    PhysicsWorld* m_world = nullptr;

private:
    void* allocate(std::size_t size, std::size_t alignment);
    void release(void* memory);
};

}  // namespace Physics

#include "physics/internal/Physics_IntersectionUnit.h"

#include <cstring>
#include <new>

#include "core/memory/VoIAllocPool.h"
#include "physics/internal/Physics_CollisionSystem.h"
#include "physics/internal/Physics_TriDummy.h"
#include "physics/internal/Physics_World.h"

namespace Physics {

namespace {

// A secondary group at or above 128 means none.
constexpr std::uint8_t kNoSecondaryGroup = 128;

Matrix4 worldPose(const PhysicsGeometry* g) { return g->m_worldMatrix != nullptr ? *g->m_worldMatrix : Matrix4::identity(); }

// The pose at the start of the step: an active body's geometry is moved
// back by the body's motion during this step's integration.
Matrix4 startPose(const PhysicsGeometry* g) {
    Matrix4 pose = worldPose(g);
    const PhysicsRigidBody* body = g->m_rigidBody;
    if (body != nullptr && body->isActive()) {
        Vector4 t = pose.getCol3() - (*body->m_position - body->m_previousPosition);
        t.setW(1.0f);
        pose.setCol3(t);
    }
    return pose;
}

bool constraintJoins(const PhysicsRigidBody* body, const void* other, bool otherIsFixed) {
    for (const PhysicsPersistentConstraint* c = body->m_firstConstraintAsA; c != nullptr; c = c->m_bodyANext)
        if (!c->m_broken && (c->m_otherIsFixed != 0) == otherIsFixed && c->m_other == other) return true;
    return false;
}

}  // namespace

void* PhysicsIntersectionUnit::allocate(std::size_t size, std::size_t alignment) {
    if (m_world == nullptr || m_world->m_pool == nullptr || size == 0) return nullptr;
    return m_world->m_pool->allocate(size, alignment);
}

void PhysicsIntersectionUnit::release(void* memory) {
    if (memory != nullptr) m_world->m_pool->deallocate(memory);
}

PhysicsIntersectionUnit::PhysicsIntersectionUnit(PhysicsIntersectionUnit_Init* init)
    : m_maxContactsPerPair(init->maxContactsPerPair),
      m_contactCapacity(init->contactCapacity),
      m_ccdResultCapacity(init->ccdResultCapacity),
      m_closeCacheCapacity(init->closeCacheCapacity),
      m_quadTreeQuerySlots(init->quadTreeQuerySlots),
      m_world(init->world) {
    if (void* p = allocate(sizeof(PhysicsContact) * m_contactCapacity, alignof(PhysicsContact))) {
        m_contacts = static_cast<PhysicsContact*>(p);
        for (std::uint32_t i = 0; i < m_contactCapacity; ++i) new (&m_contacts[i]) PhysicsContact();
    } else {
        m_contactCapacity = 0;
    }
    if (void* p = allocate(sizeof(ContinuousCollision) * m_ccdResultCapacity, alignof(ContinuousCollision))) {
        m_ccdResults = static_cast<ContinuousCollision*>(p);
        for (std::uint32_t i = 0; i < m_ccdResultCapacity; ++i) new (&m_ccdResults[i]) ContinuousCollision();
    } else {
        m_ccdResultCapacity = 0;
    }
    if (void* p = allocate(sizeof(PhysicsGJK), alignof(PhysicsGJK))) m_gjk = new (p) PhysicsGJK();
    if (void* p = allocate(sizeof(PhysicsGeometry*) * m_closeCacheCapacity, alignof(PhysicsGeometry*)))
        m_closeCache = static_cast<PhysicsGeometry**>(p);
    else
        m_closeCacheCapacity = 0;

    const std::uint32_t triangles = init->queryTriangleCapacity;
    if (void* p = allocate(sizeof(QuadTreeCollisionQuery) * m_quadTreeQuerySlots, alignof(QuadTreeCollisionQuery))) {
        m_quadTreeQueries = static_cast<QuadTreeCollisionQuery*>(p);
        for (std::uint32_t i = 0; i < m_quadTreeQuerySlots; ++i) {
            QuadTreeCollisionQuery* q = new (&m_quadTreeQueries[i]) QuadTreeCollisionQuery();
            q->m_hits = static_cast<const void**>(allocate(sizeof(void*) * triangles, alignof(void*)));
            q->m_visited = static_cast<const void**>(allocate(sizeof(void*) * triangles, alignof(void*)));
            q->m_bits = static_cast<std::uint8_t*>(allocate(QuadTreeCollisionQuery::kBitAreaBytes, 128));
            PhysicsGeometry_Init proxyInit;
            proxyInit.world = m_world;
            if (void* g = allocate(sizeof(PhysicsGeometry_TriDummy), alignof(PhysicsGeometry_TriDummy)))
                q->m_triangleProxy = new (g) PhysicsGeometry_TriDummy(&proxyInit);
            // A slot missing any part holds nothing.
            q->m_capacity = q->m_hits && q->m_visited && q->m_bits && q->m_triangleProxy ? triangles : 0;
        }
    } else {
        m_quadTreeQuerySlots = 0;
    }
    reset();
}

PhysicsIntersectionUnit::~PhysicsIntersectionUnit() {
    for (std::uint32_t i = 0; i < m_quadTreeQuerySlots; ++i) {
        QuadTreeCollisionQuery& q = m_quadTreeQueries[i];
        if (q.m_triangleProxy != nullptr) {
            q.m_triangleProxy->~PhysicsGeometry_TriDummy();
            release(q.m_triangleProxy);
        }
        release(q.m_bits);
        release(q.m_visited);
        release(q.m_hits);
    }
    release(m_quadTreeQueries);
    release(m_closeCache);
    if (m_gjk != nullptr) {
        m_gjk->~PhysicsGJK();
        release(m_gjk);
    }
    release(m_ccdResults);
    release(m_contacts);
}

void PhysicsIntersectionUnit::reset() {
    if (m_gjk != nullptr) m_gjk->reset();
    for (std::uint32_t i = 0; i < m_contactCapacity; ++i) m_contacts[i].reset(true);
    m_contactsUsed = 0;
    m_nextContact = m_contacts;
    for (std::uint32_t i = 0; i < m_ccdResultCapacity; ++i) m_ccdResults[i] = ContinuousCollision();
    m_ccdResultsUsed = 0;
    m_nextCcdResult = m_ccdResults;
    m_pairList = nullptr;
    for (std::uint32_t i = 0; i < m_closeCacheCapacity; ++i) m_closeCache[i] = nullptr;
    m_closeCacheCount = 0;
    m_quadTreeQueriesUsed = 0;
    for (std::uint32_t i = 0; i < m_quadTreeQuerySlots; ++i) {
        QuadTreeCollisionQuery& q = m_quadTreeQueries[i];
        q.m_boxMin = q.m_boxMax = Vector4(0.0f);
        q.m_hitCount = q.m_visitedCount = 0;
        q.m_mesh = nullptr;
        if (q.m_bits != nullptr) std::memset(q.m_bits, 0, QuadTreeCollisionQuery::kBitAreaBytes);
    }
}

bool PhysicsIntersectionUnit::passesSecondaryFilter(const std::uint32_t* table, const PhysicsGeometry* a,
                                                    const PhysicsGeometry* b) {
    if ((a->m_collisionFilterMask & b->m_collisionFilterMask) != 0xFFFFFFFFu) return true;
    // Shifts past bit 31 are out of the filter's range: such a pair does not pass.
    if (a->m_secondaryCollisionGroup >= kNoSecondaryGroup) {
        if (b->m_secondaryCollisionGroup >= kNoSecondaryGroup) return true;
        if (a->m_collisionGroup > 31 || b->m_secondaryCollisionGroup > 31) return false;
        return (table[a->m_collisionGroup] >> b->m_secondaryCollisionGroup) & 1u;
    }
    if (a->m_secondaryCollisionGroup > 31 || b->m_collisionGroup > 31) return false;
    return (table[a->m_secondaryCollisionGroup] >> b->m_collisionGroup) & 1u;
}

bool PhysicsIntersectionUnit::geometriesConnected(const PhysicsGeometry* a, const PhysicsGeometry* b) {
    if (a->m_connectedFn != nullptr && a->m_connectedFn(a->m_userData, b->m_userData) != 0) return true;
    if (b->m_connectedFn != nullptr && b->m_connectedFn(b->m_userData, a->m_userData) != 0) return true;
    const PhysicsRigidBody* ba = a->m_rigidBody;
    const PhysicsRigidBody* bb = b->m_rigidBody;
    if (ba == bb) return ba != nullptr;
    if (ba != nullptr && bb != nullptr) return constraintJoins(ba, bb, false) || constraintJoins(bb, ba, false);
    if (ba != nullptr && b->m_fixedObject != nullptr) return constraintJoins(ba, b->m_fixedObject, true);
    if (ba == nullptr && a->m_fixedObject != nullptr && bb != nullptr)
        return constraintJoins(bb, a->m_fixedObject, true);
    return false;
}

bool PhysicsIntersectionUnit::applyBroadPhaseCollision(const PhysicsCollisionSystem* system,
                                                       BroadPhaseCollision* pair) {
    pair->m_contacts = nullptr;
    pair->m_contactCount = 0;
    const PhysicsGeometry* a = pair->m_first;
    const PhysicsGeometry* b = pair->m_second;
    if (!a->flag(PhysicsGeometry::kCollideable) || !b->flag(PhysicsGeometry::kCollideable)) return false;
    if (a->flag(PhysicsGeometry::kPhantom) || b->flag(PhysicsGeometry::kPhantom)) return false;
    if (geometriesConnected(a, b)) return false;
    if (!passesSecondaryFilter(system->m_contactFilterTable, a, b)) return false;

    const NarrowPhaseEntry& entry = system->narrowPhaseEntry(a->m_type, b->m_type);
    if (entry.m_collide == nullptr) return false;
    const PhysicsGeometry* first = entry.m_swapGeometries ? b : a;
    const PhysicsGeometry* second = entry.m_swapGeometries ? a : b;

    const std::uint32_t left = m_contactCapacity - m_contactsUsed;
    const std::uint32_t n = m_maxContactsPerPair < left ? m_maxContactsPerPair : left;
    if (n == 0) return false;

    const Matrix4 firstStart = startPose(first);
    const Matrix4 firstPose = worldPose(first);
    const Matrix4 secondStart = startPose(second);
    const Matrix4 secondPose = worldPose(second);
    int count = entry.m_collide(first, second, m_nextContact, n, &pair->m_separatingDirection, &firstStart,
                                &firstPose, &secondStart, &secondPose, this);
    if (count <= 0) return false;
    // A routine never owns more than it was given.
    if (static_cast<std::uint32_t>(count) > n) count = static_cast<int>(n);
    pair->m_contacts = m_nextContact;
    pair->m_contactCount = static_cast<std::int16_t>(count);
    m_nextContact += count;
    m_contactsUsed += static_cast<std::uint32_t>(count);
    return true;
}

bool PhysicsIntersectionUnit::isTrackMesh(const PhysicsGeometry* g) {
    return g->m_type == Geometry_QuadTreeMesh || g->m_type == Geometry_CQuadTreeMesh ||
           g->m_type == Geometry_vCQuadTreeMesh;
}

QuadTreeCollisionQuery* PhysicsIntersectionUnit::getNextAvailableQuadTreeQuery() {
    if (m_quadTreeQueriesUsed >= m_quadTreeQuerySlots) return nullptr;
    return &m_quadTreeQueries[m_quadTreeQueriesUsed++];
}

QuadTreeCollisionQuery* PhysicsIntersectionUnit::locateQuadTreeQuery(const PhysicsGeometry* mesh) const {
    for (std::uint32_t i = 0; i < m_quadTreeQueriesUsed; ++i)
        if (m_quadTreeQueries[i].m_mesh == mesh) return &m_quadTreeQueries[i];
    return nullptr;
}

void PhysicsIntersectionUnit::performCloseCacheCheck(PhysicsGeometry* g, PhysicsGeometry* other,
                                                     BroadPhaseCollision* pair, bool testOverlap,
                                                     bool excludeMeshes, bool onlyActiveBodies,
                                                     bool onlyFixedObjects, bool queryMeshes) {
    if (m_closeCacheCount >= m_closeCacheCapacity) return;
    if (onlyFixedObjects && other->m_fixedObject == nullptr) return;
    if (onlyActiveBodies && (other->m_rigidBody == nullptr || !other->m_rigidBody->isActive())) return;
    const bool mesh = isTrackMesh(other);
    if (excludeMeshes && mesh) return;
    if (geometriesConnected(g, other)) return;
    const PhysicsCollisionSystem* system = m_world != nullptr ? m_world->m_collisionSystem : nullptr;
    if (system != nullptr && !passesSecondaryFilter(system->m_contactFilterTable, g, other)) return;
    // Mesh queries arrive with the track meshes; until then a mesh is
    // cached without a slot and the ray cast skips it.
    (void)queryMeshes;
    if (testOverlap) {
        if (system == nullptr) return;
        const NarrowPhaseEntry& entry = system->narrowPhaseEntry(g->m_type, other->m_type);
        if (entry.m_test == nullptr) return;
        Vector4 scratch(0.0f);
        Vector4* direction = pair != nullptr ? &pair->m_separatingDirection : &scratch;
        const bool overlap = entry.m_swapGeometries ? entry.m_test(other, g, direction, this)
                                                    : entry.m_test(g, other, direction, this);
        if (!overlap) return;
    }
    m_closeCache[m_closeCacheCount++] = other;
}

PhysicsGeometry* PhysicsIntersectionUnit::rayCastAgainstCache(const Vector4* start, const Vector4* end,
                                                              float* fraction, Vector4* normal,
                                                              const PhysicsMaterial** material) const {
    if (m_closeCacheCount == 0) return nullptr;
    *fraction = 0.0f;
    *normal = Vector4(0.0f);
    *material = nullptr;
    PhysicsGeometry* best = nullptr;
    for (std::uint32_t i = 0; i < m_closeCacheCount; ++i) {
        PhysicsGeometry* g = m_closeCache[i];
        if (!g->flag(PhysicsGeometry::kCollideable)) continue;
        if (isTrackMesh(g)) {
            const QuadTreeCollisionQuery* q = locateQuadTreeQuery(g);
            if (q == nullptr || q->m_hitCount == 0) continue;
            continue;  // triangle access comes with the meshes
        }
        RayCastFn cast = g->m_type < Geometry_Count ? g_geomRayCastFunctions[g->m_type] : nullptr;
        if (cast == nullptr) continue;
        Vector4 n(0.0f);
        float t = 0.0f, depth = 0.0f;
        const PhysicsMaterial* m = nullptr;
        if (!cast(g, start, end, &n, &t, &depth, &m)) continue;
        if (best == nullptr || t < *fraction) {
            best = g;
            *fraction = t;
            *normal = n;
            *material = m;
        }
    }
    return best;
}

}  // namespace Physics

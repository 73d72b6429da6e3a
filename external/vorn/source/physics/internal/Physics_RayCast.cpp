#include "physics/internal/Physics_RayCast.h"

#include <cmath>
#include <utility>

#include "physics/internal/Physics_CollisionSystem.h"
#include "physics/internal/Physics_DynamicAABBTree.h"
#include "physics/internal/Physics_Primitives.h"
#include "physics/internal/Physics_TriangleCache.h"

namespace Physics {

using Vectormath::Aos::Vector3;
using Vectormath::Aos::cross;
using Vectormath::Aos::dot;
using Vectormath::Aos::maxPerElem;
using Vectormath::Aos::minPerElem;

namespace {

constexpr int kMaxTrackMeshes = 25;

PhysicsAABB segmentBox(const Vector4& a, const Vector4& b) {
    PhysicsAABB box;
    box.min = minPerElem(a, b);
    box.max = maxPerElem(a, b);
    return box;
}

bool boxesTouch(const PhysicsAABB& a, const PhysicsAABB& b) {
    for (int i = 0; i < 3; ++i)
        if (a.max.getElem(i) < b.min.getElem(i) || b.max.getElem(i) < a.min.getElem(i)) return false;
    return true;
}

// Visits the cells of the box spanned by the iterator's segment, x outermost.
// visit returns true to stop the walk.
template <class Visit>
bool walkCells(const DynamicAABBTree& tree, const GridIterator* it, bool testSegment, Visit&& visit) {
    const PhysicsAABB box = segmentBox(*it->m_start, *it->m_end);
    int lo[3], hi[3];
    if (!tree.cellRange(box.min, box.max, lo, hi)) return false;
    bool segmentTested = !testSegment;
    for (int x = lo[0]; x <= hi[0]; ++x)
        for (int y = lo[1]; y <= hi[1]; ++y)
            for (int z = lo[2]; z <= hi[2]; ++z) {
                const GridItem* item = tree.m_cells[x * tree.m_cellStride[0] + y * tree.m_cellStride[1] + z];
                if (item == nullptr) continue;
                if (!segmentTested) {
                    if (!PhysicsCollisionFunctions::collide3DLineWithAABB(*it->m_start, *it->m_end - *it->m_start, tree.m_bounds)) return false;
                    segmentTested = true;
                }
                for (; item != nullptr; item = item->m_next)
                    if (item->m_geometry != nullptr && visit(item->m_geometry)) return true;
            }
    return false;
}

}  // namespace

bool DynamicAABBTree::RayCastSingle(GridIterator* it) {
    const std::int32_t stamp = m_queryStamp.fetch_add(1, std::memory_order_relaxed) + 1;
    return walkCells(*this, it, true, [&](PhysicsGeometry* g) {
        // An exchange: a walk skips only what it stamped itself, whatever
        // other walks do to the stamp meanwhile.
        if (g->m_queryStamp.exchange(stamp, std::memory_order_relaxed) == stamp) return false;
        return it->geomCallback(g);
    });
}

bool DynamicAABBTree::RayCastMulti(GridIteratorMulti* it) const {
    return walkCells(*this, it, true, [&](PhysicsGeometry* g) { return it->geomCallback(g); });
}

bool DynamicAABBTree::RangeCastMulti(GridIteratorMulti* it) const {
    return walkCells(*this, it, false, [&](PhysicsGeometry* g) { return it->geomCallback(g); });
}

bool GridIteratorMulti::geomCallback(PhysicsGeometry* g) {
    if (!preFilter(g)) return false;
    for (std::int32_t i = 0; i < m_count; ++i)
        if (m_results[i] == g) return false;
    if (!boxesTouch(g->m_worldAABB, segmentBox(*m_start, *m_end))) return false;
    if (m_count >= m_capacity) return true;
    m_results[m_count++] = g;
    return false;
}

bool rayAcceptsGeometry(const PhysicsGeometry* g, unsigned char group, const std::uint32_t* pairFilterTable,
                        const std::uint32_t* contactFilterTable) {
    const unsigned int rayGroup = group & kRayGroupMask;
    const std::uint32_t bit = 1u << rayGroup;
    // Groups past the 32-entry tables take nothing from them (as in the pair filter).
    const std::uint32_t row = g->m_collisionGroup < 32 ? pairFilterTable[g->m_collisionGroup] : 0u;
    const std::uint32_t accept = (row & g->m_collisionFilterMask) | g->m_collisionForceMask;
    if ((accept & bit) == 0) return false;
    if (g->m_collisionFilterMask == 0xFFFFFFFFu && g->m_secondaryCollisionGroup < 128 &&
        (g->m_secondaryCollisionGroup > 31 || (contactFilterTable[g->m_secondaryCollisionGroup] & bit) == 0))
        return false;
    if ((group & kRayStaticOnly) != 0 && g->m_rigidBody != nullptr) return false;
    return true;
}

bool TriangleCache::rayCast(const Vector4* start, const Vector4* end, float* fraction, Vector4* normal,
                            const PhysicsMaterial** material) const {
    if (m_count == 0) return false;
    const Vector3 s0 = start->getXYZ();
    const Vector3 d = end->getXYZ() - s0;
    float best = 1e38f;
    std::uint32_t hit = kCapacity;
    for (std::uint32_t i = 0; i < m_count && i < kCapacity; ++i) {
        const Vector3 a = m_triangles[i][0].getXYZ();
        const Vector3 e1 = m_triangles[i][1].getXYZ() - a;
        const Vector3 e2 = m_triangles[i][2].getXYZ() - a;
        const Vector3 h = cross(d, e2);
        const float det = dot(e1, h);
        if (det > -1e-6f && det < 1e-6f) continue;
        const Vector3 s = s0 - a;
        const float u = dot(s, h) / det;
        const Vector3 q = cross(s, e1);
        const float v = dot(d, q) / det;
        const float t = dot(e2, q) / det;
        if (u >= -1e-6f && u <= 1.000001f && v >= -1e-6f && u + v <= 1.000001f && t >= -1e-6f && t <= 1.000001f &&
            t < best) {
            best = t;
            hit = i;
        }
    }
    if (hit == kCapacity) return false;
    const Vector3 a = m_triangles[hit][0].getXYZ();
    const Vector3 n = cross(m_triangles[hit][1].getXYZ() - a, m_triangles[hit][2].getXYZ() - a);
    const float lengthSquared = dot(n, n);
    *fraction = best;
    *normal = Vector4(lengthSquared > 0.0f ? n / std::sqrt(lengthSquared) : n, 0.0f);
    *material = m_materials[hit];
    return true;
}

namespace {

// Casts the segment, shortened by every hit, against geometries offered one
// by one; the last hit is the nearest.
struct NearestHit {
    NearestHit(const Vector4* start, const Vector4* end, float* fraction, Vector4* normal,
               const PhysicsMaterial** material)
        : start(start), full(*end - *start), currentEnd(*end), fraction(fraction), normal(normal), material(material) {
        *fraction = 1.0f;
        *material = nullptr;
    }
    bool meetsBounds(const PhysicsGeometry* g) const {
        return PhysicsCollisionFunctions::collide3DLineWithAABB(*start, currentEnd - *start, g->m_worldAABB);
    }
    // True when the segment has shrunk to nothing.
    bool cast(PhysicsGeometry* g) {
        RayCastFn fn = g_geomRayCastFunctions[g->m_type];
        if (fn == nullptr) return false;
        // Cast into locals: a miss must not overwrite the normal of an earlier hit.
        Vector4 n(0.0f);
        float t = 1.0f, depth = 0.0f;
        const PhysicsMaterial* m = nullptr;
        if (!fn(g, start, &currentEnd, &n, &t, &depth, &m)) return false;
        *fraction *= t;
        *normal = n;
        *material = m;
        currentEnd = *start + full * *fraction;
        hit = g;
        return *fraction == 0.0f;
    }
    const Vector4* start;
    Vector4 full;
    Vector4 currentEnd;
    float* fraction;
    Vector4* normal;
    const PhysicsMaterial** material;
    PhysicsGeometry* hit = nullptr;
};

}  // namespace

PhysicsGeometry* PhysicsCollisionSystem::rayCastSingle(const Vector4* start, const Vector4* end, unsigned char group,
                                                       float* fraction, Vector4* normal,
                                                       const PhysicsMaterial** material) const {
    class RaycastCallback : public GridIterator {
    public:
        RaycastCallback(const PhysicsCollisionSystem* system, const Vector4* start, const Vector4* end,
                        unsigned char group, float* fraction, Vector4* normal, const PhysicsMaterial** material)
            : GridIterator(start, end), m_system(system), m_group(group), m_nearest(start, end, fraction, normal, material) {}
        bool geomCallback(PhysicsGeometry* g) override {
            if (!g->flag(PhysicsGeometry::kCollideable)) return false;
            if (!rayAcceptsGeometry(g, m_group, m_system->m_pairFilterTable, m_system->m_contactFilterTable))
                return false;
            if (!m_nearest.meetsBounds(g)) return false;
            return m_nearest.cast(g);
        }
        const PhysicsCollisionSystem* m_system;
        unsigned char m_group;
        NearestHit m_nearest;
    };

    RaycastCallback callback(this, start, end, group, fraction, normal, material);
    for (std::uint32_t i = 0; i < m_activeOversizedCount && i < kMaxOversized; ++i)
        if (m_oversizedGeometries[i] != nullptr && callback.geomCallback(m_oversizedGeometries[i]))
            return callback.m_nearest.hit;
    if (m_broadphaseType == 2 && !m_dynamicTree->RayCastSingle(&callback)) m_staticTree->RayCastSingle(&callback);
    return callback.m_nearest.hit;
}

unsigned int PhysicsCollisionSystem::rayCastAll(const Vector4* start, const Vector4* end, unsigned int maxHits,
                                                unsigned char group, float* fractions, Vector4* normals,
                                                const PhysicsMaterial** materials,
                                                PhysicsGeometry** geometries) const {
    class RaycastCallback : public GridIterator {
    public:
        using GridIterator::GridIterator;
        bool geomCallback(PhysicsGeometry* g) override {
            if (m_count >= m_maxHits) return false;
            if (!g->flag(PhysicsGeometry::kCollideable)) return false;
            if (!rayAcceptsGeometry(g, m_group, m_system->m_pairFilterTable, m_system->m_contactFilterTable))
                return false;
            if (!PhysicsCollisionFunctions::collide3DLineWithAABB(*m_start, *m_end - *m_start, g->m_worldAABB)) return false;
            // Stamps only keep one walk from repeating itself; a cast running
            // alongside may restamp a geometry, so the list is checked too.
            for (unsigned int i = 0; i < m_count; ++i)
                if (m_geometries[i] == g) return false;
            RayCastFn fn = g_geomRayCastFunctions[g->m_type];
            if (fn == nullptr) return false;
            float t = 1.0f, depth = 0.0f;
            if (!fn(g, m_start, m_end, &m_normals[m_count], &t, &depth, &m_materials[m_count])) return false;
            m_fractions[m_count] = t;
            m_geometries[m_count] = g;
            ++m_count;
            return false;
        }
        const PhysicsCollisionSystem* m_system = nullptr;
        unsigned char m_group = 0;
        unsigned int m_maxHits = 0;
        unsigned int m_count = 0;
        float* m_fractions = nullptr;
        Vector4* m_normals = nullptr;
        const PhysicsMaterial** m_materials = nullptr;
        PhysicsGeometry** m_geometries = nullptr;
    };

    if (maxHits == 0) return 0;
    RaycastCallback callback(start, end);
    callback.m_system = this;
    callback.m_group = group;
    callback.m_maxHits = maxHits;
    callback.m_fractions = fractions;
    callback.m_normals = normals;
    callback.m_materials = materials;
    callback.m_geometries = geometries;
    for (std::uint32_t i = 0; i < m_activeOversizedCount && i < kMaxOversized; ++i)
        if (m_oversizedGeometries[i] != nullptr) callback.geomCallback(m_oversizedGeometries[i]);
    if (m_broadphaseType == 2) {
        m_dynamicTree->RayCastSingle(&callback);
        m_staticTree->RayCastSingle(&callback);
    }
    return callback.m_count;
}

PhysicsGeometry* PhysicsCollisionSystem::rayCastStaticCQTCs(const Vector4* start, const Vector4* end, float* fraction,
                                                            Vector4* normal, const PhysicsMaterial** material) const {
    if (m_broadphaseType != 2) return nullptr;
    PhysicsGeometry* meshes[kMaxTrackMeshes];
    CQTCIterator it(start, end, meshes, kMaxTrackMeshes);
    m_staticTree->RayCastMulti(&it);
    NearestHit nearest(start, end, fraction, normal, material);
    for (std::int32_t i = 0; i < it.m_count; ++i)
        if (nearest.cast(meshes[i])) break;
    return nearest.hit;
}

void PhysicsCollisionSystem::getTrianglesFromStaticCQTCs(TriangleCache* cache) {
    if (m_broadphaseType != 2) return;
    PhysicsGeometry* meshes[kMaxTrackMeshes];
    CQTCIterator it(&cache->m_boxMin, &cache->m_boxMax, meshes, kMaxTrackMeshes);
    m_staticTree->RangeCastMulti(&it);
    for (std::int32_t i = 0; i < it.m_count; ++i) meshes[i]->generateTriangleCache(cache);
}

int PhysicsCollisionSystem::getStaticCQTCsXZ(const Vector4* min, const Vector4* max, PhysicsGeometry** out,
                                             int maxCount) {
    if (m_broadphaseType != 2 || maxCount <= 0 || out == nullptr) return 0;
    CQTCIterator it(min, max, out, maxCount);
    m_staticTree->RangeCastMulti(&it);
    return it.m_count;
}

void PhysicsCollisionSystem::performAsynchronousRayCast(vorn::VoPhysicsAsynchronousRayCast* r) const {
    float fraction = 1.0f;
    Vector4 normal(0.0f);
    const PhysicsMaterial* material = nullptr;
    PhysicsGeometry* hit = rayCastSingle(&r->m_start, &r->m_end, r->m_group, &fraction, &normal, &material);
    if (fraction > 0.0f) {
        // The extra geometries are cast against what is left of the segment,
        // with the result kept as a fraction of the whole.
        const Vector4 full = r->m_end - r->m_start;
        Vector4 end = r->m_start + full * fraction;
        const std::uint32_t count =
            r->m_extraCount < vorn::VoPhysicsAsynchronousRayCast::kMaxExtraGeometries
                ? r->m_extraCount
                : vorn::VoPhysicsAsynchronousRayCast::kMaxExtraGeometries;
        for (std::uint32_t i = 0; i < count && fraction > 0.0f; ++i) {
            PhysicsGeometry* g = r->m_extraGeometries[i];
            if (g == nullptr) continue;
            RayCastFn fn = g_geomRayCastFunctions[g->m_type];
            if (fn == nullptr) continue;
            Vector4 n(0.0f);
            float t = 1.0f, depth = 0.0f;
            const PhysicsMaterial* m = nullptr;
            if (!fn(g, &r->m_start, &end, &n, &t, &depth, &m)) continue;
            fraction *= t;
            normal = n;
            material = m;
            hit = g;
            end = r->m_start + full * fraction;
        }
    }
    r->m_hitGeometry = hit != nullptr ? hit->m_userData : nullptr;
    r->m_hitMaterial = hit != nullptr ? material : nullptr;
    r->m_hitFraction = hit != nullptr ? fraction : 1.0f;
    r->m_hitNormal = hit != nullptr ? normal : Vector4(0.0f);
}

}  // namespace Physics

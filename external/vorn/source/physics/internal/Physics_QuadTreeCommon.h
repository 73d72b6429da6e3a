#pragma once
// Pieces the two compressed track meshes share: byte access, frames, the
// query set-up, the triangle-box tests, the point probe, the merging of
// line crossings into entry/exit pairs, and the tree walks themselves
// (MeshWalks), which differ between the meshes only in record layout.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "physics/internal/Physics_BoxBox.h"
#include "physics/internal/Physics_Geometry.h"
#include "physics/internal/Physics_IntersectionUnit.h"
#include "physics/internal/Physics_Material.h"
#include "physics/internal/Physics_Primitives.h"
#include "physics/internal/Physics_TriDummy.h"
#include "physics/internal/Physics_TriangleCache.h"
#include "physics/internal/Physics_World.h"

namespace Physics {
namespace QuadTreeCommon {

// Header word offsets, the same in both blocks.
enum : std::uint32_t {
    kTriangleCountAt = 24,
    kVertexCountAt = 28,
    kMaterialCountAt = 32,
    kVertexOffsetAt = 36,
    kNodeOffsetAt = 40,
    kTriangleOffsetAt = 44,
    kLeafListOffsetAt = 48,
    kMaterialsAt = 52,
};

inline std::uint32_t loadLE32(const void* base, std::uint32_t at) {
    const auto* p = static_cast<const std::uint8_t*>(base) + at;
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline void storeLE32(void* base, std::uint32_t at, std::uint32_t value) {
    auto* p = static_cast<std::uint8_t*>(base) + at;
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(value >> (8 * i));
}
inline unsigned loadBE16(const std::uint8_t* p) { return (unsigned(p[0]) << 8) | p[1]; }
inline unsigned loadBE24(const std::uint8_t* p) { return (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2]; }

inline float dot3(const Vector4& a, const Vector4& b) {
    return a.getX() * b.getX() + a.getY() * b.getY() + a.getZ() * b.getZ();
}
inline Vector4 cross3(const Vector4& a, const Vector4& b) {
    return Vector4(a.getY() * b.getZ() - a.getZ() * b.getY(), a.getZ() * b.getX() - a.getX() * b.getZ(),
                   a.getX() * b.getY() - a.getY() * b.getX(), 0.0f);
}

inline Vector4 triangleNormal(const Vector4 p[3]) {
    const Vector4 n = cross3(p[1] - p[0], p[2] - p[0]);
    const float len = std::sqrt(dot3(n, n));
    return len > 0.0f ? n * (1.0f / len) : Vector4(0.0f);
}

// Steeper than about 60 degrees and at least 0.3 tall: a wall.
inline bool isWallTriangle(const Vector4 p[3]) {
    const Vector4 n = cross3(p[0] - p[1], p[0] - p[2]);
    const float lengthSquared = dot3(n, n);
    if (!(lengthSquared > 0.0f)) return false;
    const float ny = n.getY() / std::sqrt(lengthSquared);
    const float lo = std::fmin(p[0].getY(), std::fmin(p[1].getY(), p[2].getY()));
    const float hi = std::fmax(p[0].getY(), std::fmax(p[1].getY(), p[2].getY()));
    return std::fabs(ny) < 0.49999997f && hi - lo >= 0.3f;
}

// A point into the mesh's frame: the translation off, then the columns.
inline Vector4 toMeshFrame(const Vector4& p, const Matrix4* world) {
    if (world == nullptr) return p;
    const Vector4 d = p - world->getCol3();
    return Vector4(dot3(world->getCol0(), d), dot3(world->getCol1(), d), dot3(world->getCol2(), d), p.getW());
}
inline Vector4 directionToMeshFrame(const Vector4& d, const Matrix4* world) {
    if (world == nullptr) return Vector4(d.getX(), d.getY(), d.getZ(), 0.0f);
    return Vector4(dot3(world->getCol0(), d), dot3(world->getCol1(), d), dot3(world->getCol2(), d), 0.0f);
}
inline Vector4 rotateToWorld(const Vector4& n, const Matrix4* world) {
    if (world == nullptr) return n;
    return world->getCol0() * n.getX() + world->getCol1() * n.getY() + world->getCol2() * n.getZ();
}

// The box min..max grown by margin; placed by world, it reaches down without limit.
inline void boundsOfBox(const Vector4& min, const Vector4& max, float margin, const Matrix4* world, Vector4* out) {
    if (world == nullptr) {
        out[0] = Vector4(min.getX() - margin, min.getY() - margin, min.getZ() - margin, 1.0f);
        out[1] = Vector4(max.getX() + margin, max.getY() + margin, max.getZ() + margin, 1.0f);
        return;
    }
    const Vector4 mid((min.getX() + max.getX()) * 0.5f, (min.getY() + max.getY()) * 0.5f,
                      (min.getZ() + max.getZ()) * 0.5f, 1.0f);
    const float h[3] = {(max.getX() - min.getX()) * 0.5f, (max.getY() - min.getY()) * 0.5f,
                        (max.getZ() - min.getZ()) * 0.5f};
    const Vector4 c = *world * mid;
    float e[3];
    for (int i = 0; i < 3; ++i) {
        e[i] = margin;
        for (int j = 0; j < 3; ++j) e[i] += std::fabs(world->getElem(j, i)) * h[j];
    }
    out[0] = Vector4(c.getX() - e[0], -gPhysicsInfinity, c.getZ() - e[2], 1.0f);
    out[1] = Vector4(c.getX() + e[0], c.getY() + e[1], c.getZ() + e[2], 1.0f);
}

template <typename Span>
void childSpans(const Span& s, Span out[4]) {
    const float mx = (s.minX + s.maxX) * 0.5f, mz = (s.minZ + s.maxZ) * 0.5f;
    out[0] = {s.minX, mz, mx, s.maxZ};
    out[1] = {mx, mz, s.maxX, s.maxZ};
    out[2] = {s.minX, s.minZ, mx, mz};
    out[3] = {mx, s.minZ, s.maxX, mz};
}

inline bool spanCrossed(float minX, float minZ, float maxX, float maxZ, const Vector4& from, const Vector4& delta) {
    const float sx = from.getX(), sz = from.getZ(), dx = delta.getX(), dz = delta.getZ();
    const float cx = (minX + maxX) * 0.5f, cz = (minZ + maxZ) * 0.5f;
    const float hx = (maxX - minX) * 0.5f, hz = (maxZ - minZ) * 0.5f;
    return PhysicsCollisionFunctions::collide2DLineWithAABB(sx, sz, dx, dz, cx, cz, hx, hz);
}

// The triangle-box overlap of the box-box code, 3D or on x-z only.
inline bool triangleMeetsBox(const Vector4& centre, const Vector4& half, const Vector4 tri[3], bool use2D) {
    return use2D ? PhysicsCollisionFunctions::testTriangleWithAABB2D(centre, half, tri[0], tri[1], tri[2])
                 : PhysicsCollisionFunctions::testTriangleWithAABB(centre, half, tri[0], tri[1], tri[2]);
}

inline void clearVisitedBits(QuadTreeCollisionQuery* query, std::uint32_t triangleCount) {
    if (query->m_bits == nullptr) return;
    const std::uint32_t words = std::min<std::uint32_t>(triangleCount / 32 + 1, QuadTreeCollisionQuery::kBitAreaBytes / 4);
    std::memset(query->m_bits, 0, words * 4);
}

// False when the triangle was examined already in this query.
inline bool markVisited(QuadTreeCollisionQuery* query, std::uint32_t index, const void* record) {
    if (index < QuadTreeCollisionQuery::kBitAreaBytes * 8 && query->m_bits != nullptr) {
        std::uint8_t& byte = query->m_bits[index >> 3];
        const std::uint8_t bit = std::uint8_t(1u << (index & 7));
        if (byte & bit) return false;
        byte |= bit;
    } else {
        for (std::uint32_t i = 0; i < query->m_visitedCount; ++i)
            if (query->m_visited[i] == record) return false;
    }
    if (query->m_visitedCount < query->m_capacity) query->m_visited[query->m_visitedCount++] = record;
    return true;
}

// The query box of `other` in the mesh's frame, grown by the mesh's margin;
// true when otherInMesh was filled.
inline bool startQuery(const PhysicsGeometry* mesh, QuadTreeCollisionQuery* query, const PhysicsGeometry* other,
                       const Matrix4* otherWorld, Matrix4* otherInMesh, const Vector4* motion) {
    query->m_mesh = mesh;
    if (query->m_triangleProxy != nullptr) query->m_triangleProxy->m_shellThickness = mesh->m_shellThickness;
    Vector4 box[2] = {other->m_worldAABB.min, other->m_worldAABB.max};
    bool result = false;
    if (mesh->m_worldMatrix != nullptr) {
        const Matrix4* matrix = otherWorld;
        if (otherInMesh != nullptr) {
            PhysicsWorld::putMatrixInTermsOfOther(otherInMesh, otherWorld, mesh->m_worldMatrix);
            matrix = otherInMesh;
            result = true;
        }
        if (motion != nullptr) {
            const Vector4 local = directionToMeshFrame(*motion, mesh->m_worldMatrix);
            other->calculateMovingAABB(matrix, &local, box, nullptr);
        } else if (CalculateAABBFn bounds = g_geomAABBFunctions[other->m_type]) {
            bounds(other, matrix, box);
        }
    } else if (motion != nullptr) {
        other->calculateMovingAABB(otherWorld, motion, box, nullptr);
    }
    const Vector4 grow(mesh->m_shellThickness, mesh->m_shellThickness, mesh->m_shellThickness, 0.0f);
    query->m_boxMin = box[0] - grow;
    query->m_boxMax = box[1] + grow;
    return result;
}

// The point test of the track meshes: a 200-long vertical segment centred
// 0.02 below the point. 1 = below the surface at parameter t of `found`;
// 0 = not pushed (`found`, when set, is the triangle to remember).
template <typename Points>
int probePoint(const Vector4& worldPoint, const Matrix4* world, const void* cached,
               const QuadTreeCollisionQuery* query, Points&& points, const void*& found, float& t) {
    found = nullptr;
    const Vector4 lowered(worldPoint.getX(), worldPoint.getY() - 0.02f, worldPoint.getZ(), 1.0f);
    const Vector4 centre = toMeshFrame(lowered, world);
    const Vector4 vector = directionToMeshFrame(Vector4(0.0f, 200.0f, 0.0f, 0.0f), world);
    const Vector4 start = centre - vector * 0.5f;
    Vector4 p[3];
    float u, v, hit;
    if (cached != nullptr) {
        points(cached, p);
        if (PhysicsCollisionFunctions::collide3DLineWithTriangle(start, vector, p[0], p[1], p[2], hit, u, v)) {
            if (hit < 0.5f) return 0;
            found = cached;
            t = hit;
            return 1;
        }
    }
    if (query == nullptr || query->m_hitCount == 0) return 0;
    const void* below = nullptr;
    const void* above = nullptr;
    float belowT = 0.0f, aboveT = 0.0f;
    for (std::uint32_t i = 0; i < query->m_hitCount; ++i) {
        points(query->m_hits[i], p);
        if (!PhysicsCollisionFunctions::collide3DLineWithTriangle(start, vector, p[0], p[1], p[2], hit, u, v)) continue;
        if (hit < 0.5f) {
            if (below == nullptr || hit > belowT) below = query->m_hits[i], belowT = hit;
        } else if (above == nullptr || hit < aboveT) {
            above = query->m_hits[i], aboveT = hit;
        }
    }
    if (below != nullptr) {
        found = below;
        return 0;
    }
    if (above == nullptr) return 0;
    found = above;
    t = aboveT;
    return 1;
}

// Entry and exit parameters of the infinite line through the query's hits,
// in pairs (see the track meshes' depth estimate).
template <typename Points>
int rayCrossingsFromQuery(const QuadTreeCollisionQuery* query, const Vector4& origin, const Vector4& direction,
                          float* crossings, int maxCrossings, Points&& points) {
    if (query == nullptr || query->m_hitCount == 0 || maxCrossings <= 0) return 0;
    if (maxCrossings > 64) maxCrossings = 64;
    float value[64];
    bool side[64];
    int n = 0;
    for (std::uint32_t i = 0; i < query->m_hitCount && n < maxCrossings; ++i) {
        Vector4 p[3];
        points(query->m_hits[i], p);
        float t, u, v;
        bool leaving;
        if (!PhysicsCollisionFunctions::collideInfinite3DLineWithTriangle(origin, direction, p[0], p[1], p[2], t, u, v,
                                                                          leaving))
            continue;
        value[n] = t;
        side[n] = leaving;
        ++n;
    }
    if (n == 0) return 0;
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && value[j - 1] > value[j]; --j) {
            std::swap(value[j - 1], value[j]);
            std::swap(side[j - 1], side[j]);
        }
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const bool runStart = i == 0 || side[i - 1] != side[i];
        const bool runEnd = i == n - 1 || side[i + 1] != side[i];
        if ((!side[i] && runStart) || (side[i] && runEnd)) crossings[kept++] = value[i];
    }
    if (side[0]) {
        const float first = crossings[0];
        if (kept == maxCrossings) --kept;
        for (int i = kept; i > 0; --i) crossings[i] = crossings[i - 1];
        crossings[0] = first - 1000.0f;
        ++kept;
    }
    if (kept % 2 != 0) {
        if (kept == maxCrossings)
            --kept;
        else {
            crossings[kept] = crossings[kept - 1] + 1000.0f;
            ++kept;
        }
    }
    return kept;
}

// The walks and answers of a track mesh over its quadtree. Mesh gives the
// record layout: Span, Triangle and RayQuery types, kLeafBit/kEmptyLeaf,
// node(i), forEachLeafTriangle(leaf, visit), delta1()/delta2() on its
// triangles, and the prepared pointers and counts.
template <typename Mesh>
struct MeshWalks {
    using Span = typename Mesh::Span;
    using Triangle = typename Mesh::Triangle;
    using RayQuery = typename Mesh::RayQuery;
    using Vertex = typename Mesh::Vertex;

    static Vector4 extractVertexPosition(const Mesh& m, const Vertex* vertex) {
        const std::uint8_t* v = vertex->bytes;
        const Vector4 q(float((unsigned(v[0]) << 16) | (unsigned(v[1]) << 8) | v[2]),
                        float((unsigned(v[3]) << 8) | v[4]),
                        float((unsigned(v[5]) << 16) | (unsigned(v[6]) << 8) | v[7]), 1.0f);
        return mulPerElem(q, m.m_scale) + m.m_offset;
    }

    static const Triangle* triangleRecord(const Mesh& m, std::uint32_t index) {
        return reinterpret_cast<const Triangle*>(m.m_triangles + sizeof(Triangle) * index);
    }

    static bool ownsTriangle(const Mesh& m, const void* record) {
        if (m.m_data == nullptr || record == nullptr) return false;
        const auto* p = static_cast<const std::uint8_t*>(record);
        return p >= m.m_triangles && p < m.m_triangles + sizeof(Triangle) * m.m_triangleCount &&
               (p - m.m_triangles) % sizeof(Triangle) == 0;
    }

    static void triangleVertices(const Mesh& m, const Triangle* t, Vector4 out[3]) {
        const unsigned p0 = t->baseIndex();
        out[0] = extractVertexPosition(m, reinterpret_cast<const Vertex*>(m.m_vertices + 8u * p0));
        out[1] = extractVertexPosition(m, reinterpret_cast<const Vertex*>(m.m_vertices + 8u * (p0 + t->delta1())));
        out[2] = extractVertexPosition(m, reinterpret_cast<const Vertex*>(m.m_vertices + 8u * (p0 + t->delta2())));
    }

    static Vector4 faceNormal(const Mesh& m, const Triangle* t) {
        Vector4 p[3];
        triangleVertices(m, t, p);
        return triangleNormal(p);
    }

    static const PhysicsMaterial* getMaterial(const Mesh& m, const Triangle* t) {
        const PhysicsMaterialManager* manager = m.m_world != nullptr ? m.m_world->m_materialManager : nullptr;
        if (manager == nullptr || m.m_data == nullptr) return nullptr;
        return manager->getMaterial(loadLE32(m.m_data, kMaterialsAt + 4u * t->materialSlot()));
    }

    // The leaf under (x, z) in local space; false outside or at an empty leaf.
    static bool descendToLeaf(const Mesh& m, float x, float z, unsigned& leafValue) {
        float dx = x - m.m_rootSpan.minX, dz = z - m.m_rootSpan.minZ;
        if (!(dx >= 0.0f) || !(dz >= 0.0f)) return false;
        Span s = m.m_rootSpan;
        unsigned v = m.node(0);
        // Children lie after their parent: at most m_treeDepth steps.
        for (int level = 0; v < Mesh::kLeafBit && level < m.m_treeDepth; ++level) {
            const float hx = (s.maxX - s.minX) * 0.5f, hz = (s.maxZ - s.minZ) * 0.5f;
            const unsigned child = (dx >= hx ? 1u : 0u) | (dz >= hz ? 0u : 2u);
            if (dx >= hx)
                s.minX += hx;
            else
                s.maxX -= hx;
            if (dz >= hz)
                s.minZ += hz;
            else
                s.maxZ -= hz;
            dx = x - s.minX;
            dz = z - s.minZ;
            v = m.node(v + child);
        }
        if (v < Mesh::kLeafBit || v == Mesh::kEmptyLeaf) return false;
        leafValue = v;
        return true;
    }

    static bool rayCast(const Mesh& mesh, const Vector4* from, const Vector4* to, Vector4* normal, float* fraction,
                        float* depth, const PhysicsMaterial** material) {
        if (material != nullptr) *material = mesh.m_material;
        if (depth != nullptr) *depth = 0.0f;
        if (mesh.m_data == nullptr) return false;
        RayQuery q;
        q.from = toMeshFrame(*from, mesh.m_worldMatrix);
        q.to = toMeshFrame(*to, mesh.m_worldMatrix);
        q.delta = q.clippedDelta = q.to - q.from;
        q.segmentMinX = std::fmin(q.from.getX(), q.to.getX());
        q.segmentMaxX = std::fmax(q.from.getX(), q.to.getX());
        q.segmentMinZ = std::fmin(q.from.getZ(), q.to.getZ());
        q.segmentMaxZ = std::fmax(q.from.getZ(), q.to.getZ());
        q.fraction = 1.0f;
        q.done = false;
        q.hitTriangle = nullptr;
        const Span& r = mesh.m_rootSpan;
        if (!spanCrossed(r.minX, r.minZ, r.maxX, r.maxZ, q.from, q.delta)) return false;
        walkRay(mesh, 0, r, 1, q);
        if (q.hitTriangle == nullptr) return false;
        *fraction = q.fraction;
        if (material != nullptr) *material = mesh.getMaterial(q.hitTriangle);
        *normal = rotateToWorld(mesh.faceNormal(q.hitTriangle), mesh.m_worldMatrix);
        return true;
    }

    static void walkRay(const Mesh& m, unsigned index, const Span& span, int depth, RayQuery& q) {
        if (q.done) return;
        const unsigned v = m.node(index);
        if (v >= Mesh::kLeafBit) {
            if (v == Mesh::kEmptyLeaf) return;
            m.forEachLeafTriangle(v, [&](std::uint32_t t) {
                const Triangle* tri = m.triangleRecord(t);
                Vector4 p[3];
                m.triangleVertices(tri, p);
                float hit, u, w;
                if (!PhysicsCollisionFunctions::collide3DLineWithTriangle(q.from, q.clippedDelta, p[0], p[1], p[2],
                                                                           hit, u, w))
                    return true;
                q.fraction *= hit;
                q.clippedDelta = q.delta * q.fraction;
                q.hitTriangle = tri;
                if (q.fraction == 0.0f) {
                    q.done = true;
                    return false;
                }
                return true;
            });
            return;
        }
        if (depth >= m.m_treeDepth) return;
        Span child[4];
        childSpans(span, child);
        // Nearest quarter first, each tested against the segment as shortened
        // so far: the nearest crossing is the same, far quarters are skipped.
        const unsigned nearest = (q.delta.getX() < 0.0f ? 1u : 0u) | (q.delta.getZ() >= 0.0f ? 2u : 0u);
        for (unsigned k = 0; k < 4 && !q.done; ++k) {
            const unsigned c = nearest ^ k;
            if (spanCrossed(child[c].minX, child[c].minZ, child[c].maxX, child[c].maxZ, q.from, q.clippedDelta))
                walkRay(m, v + c, child[c], depth + 1, q);
        }
    }

    static bool performCollisionQuery(const Mesh& m, const PhysicsGeometry* other, const Matrix4* otherWorld,
                                      Matrix4* otherInMesh, const Vector4* motion, PhysicsIntersectionUnit* unit,
                                      bool use2D) {
        if (m.m_data == nullptr || unit == nullptr) return false;
        QuadTreeCollisionQuery* query = unit->getNextAvailableQuadTreeQuery();
        if (query == nullptr) return false;
        const bool result = startQuery(&m, query, other, otherWorld, otherInMesh, motion);
        query->m_hitCount = query->m_visitedCount = 0;
        clearVisitedBits(query, m.m_triangleCount);
        walkQuery(m, 0, m.m_rootSpan, 1, query, use2D);
        return result;
    }

    static void walkQuery(const Mesh& m, unsigned index, const Span& s, int depth, QuadTreeCollisionQuery* query,
                          bool use2D) {
        const unsigned v = m.node(index);
        if (v >= Mesh::kLeafBit) {
            if (v != Mesh::kEmptyLeaf) examineLeafForQuery(m, v, query, use2D);
            return;
        }
        if (depth >= m.m_treeDepth) return;
        const float mx = (s.minX + s.maxX) * 0.5f, mz = (s.minZ + s.maxZ) * 0.5f;
        const Vector4& lo = query->m_boxMin;
        const Vector4& hi = query->m_boxMax;
        if (lo.getX() <= mx) {
            if (hi.getZ() >= mz) walkQuery(m, v + 0, {s.minX, mz, mx, s.maxZ}, depth + 1, query, use2D);
            if (lo.getZ() <= mz) walkQuery(m, v + 2, {s.minX, s.minZ, mx, mz}, depth + 1, query, use2D);
        }
        if (hi.getX() >= mx) {
            if (lo.getZ() <= mz) walkQuery(m, v + 3, {mx, s.minZ, s.maxX, mz}, depth + 1, query, use2D);
            if (hi.getZ() >= mz) walkQuery(m, v + 1, {mx, mz, s.maxX, s.maxZ}, depth + 1, query, use2D);
        }
    }

    static void examineLeafForQuery(const Mesh& m, unsigned v, QuadTreeCollisionQuery* query, bool use2D) {
        const Vector4 centre = (query->m_boxMin + query->m_boxMax) * 0.5f;
        const Vector4 half = (query->m_boxMax - query->m_boxMin) * 0.5f;
        m.forEachLeafTriangle(v, [&](std::uint32_t t) {
            const Triangle* tri = m.triangleRecord(t);
            if (!markVisited(query, t, tri)) return true;
            Vector4 p[3];
            m.triangleVertices(tri, p);
            if (triangleMeetsBox(centre, half, p, use2D) && query->m_hitCount < query->m_capacity)
                query->m_hits[query->m_hitCount++] = tri;
            return true;
        });
    }

    static bool fillTriangleBuffer(const Mesh& m, const Vector4 box[2], Vector4* triangles,
                                   const PhysicsMaterial** materials, bool* overlapsVertically,
                                   bool& anyOverlapsVertically, unsigned& count, unsigned capacity,
                                   PhysicsIntersectionUnit* unit) {
        count = 0;
        anyOverlapsVertically = false;
        if (unit == nullptr) return false;
        unit->m_quadTreeQueriesUsed = 0;
        if (unit->m_quadTreeQuerySlots == 0) return false;
        if (m.m_data != nullptr) {
            QuadTreeCollisionQuery* query = unit->getNextAvailableQuadTreeQuery();
            if (query != nullptr) {
                query->m_mesh = &m;
                if (query->m_triangleProxy != nullptr) query->m_triangleProxy->m_shellThickness = m.m_shellThickness;
                Vector4 shift = m.m_worldMatrix != nullptr ? m.m_worldMatrix->getCol3() : Vector4(0.0f);
                shift.setW(0.0f);
                query->m_boxMin = box[0] - shift;
                query->m_boxMax = box[1] - shift;
                query->m_hitCount = query->m_visitedCount = 0;
                clearVisitedBits(query, m.m_triangleCount);
                walkQuery(m, 0, m.m_rootSpan, 1, query, true);
            }
        }
        const QuadTreeCollisionQuery* query = unit->locateQuadTreeQuery(&m);
        if (query == nullptr || query->m_hitCount >= capacity) return false;
        count = query->m_hitCount;
        for (unsigned i = 0; i < count; ++i) {
            Vector4 p[3];
            m.triangleVertices(static_cast<const Triangle*>(query->m_hits[i]), p);
            bool above = false, below = false;
            for (const Vector4& q : p) {
                above = above || q.getY() >= query->m_boxMin.getY();
                below = below || q.getY() <= query->m_boxMax.getY();
            }
            overlapsVertically[i] = above && below;
            if (overlapsVertically[i]) anyOverlapsVertically = true;
            for (int k = 0; k < 3; ++k)
                triangles[3 * i + k] = m.m_worldMatrix != nullptr ? *m.m_worldMatrix * p[k] : p[k];
            materials[i] = nullptr;
        }
        return true;
    }

    static bool generateTriangleCache(const Mesh& m, TriangleCache* cache, PhysicsIntersectionUnit* unit) {
        Vector4 box[2] = {cache->m_boxMin, cache->m_boxMax};
        unsigned count = 0;
        Vector4 triangles[TriangleCache::kCapacity * 3];
        const bool ok = fillTriangleBuffer(m, box, triangles, cache->m_materials, cache->m_overlapsVertically,
                                           cache->m_anyOverlapsVertically, count, TriangleCache::kCapacity, unit);
        cache->m_count = count;
        for (unsigned i = 0; i < count; ++i)
            for (int k = 0; k < 3; ++k) cache->m_triangles[i][k] = triangles[3 * i + k];
        return ok;
    }

    static bool generateTriangleCache(const Mesh& m, TriangleCache* cache) {
        if (m.m_data == nullptr) return false;
        walkCache(m, 0, m.m_rootSpan, 1, cache);
        cache->m_anyOverlapsVertically = true;
        return true;
    }

    static void walkCache(const Mesh& m, unsigned index, const Span& s, int depth, TriangleCache* cache) {
        const Vector4& lo = cache->m_boxMin;
        const Vector4& hi = cache->m_boxMax;
        if (hi.getX() < s.minX || lo.getX() > s.maxX || hi.getZ() < s.minZ || lo.getZ() > s.maxZ) return;
        const unsigned v = m.node(index);
        if (v >= Mesh::kLeafBit) {
            if (v == Mesh::kEmptyLeaf) return;
            const Vector4 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
            m.forEachLeafTriangle(v, [&](std::uint32_t t) {
                const Triangle* tri = m.triangleRecord(t);
                Vector4 p[3];
                m.triangleVertices(tri, p);
                if (triangleMeetsBox(centre, half, p, false) && cache->m_count < TriangleCache::kCapacity) {
                    for (int k = 0; k < 3; ++k) cache->m_triangles[cache->m_count][k] = p[k];
                    cache->m_materials[cache->m_count] = m.getMaterial(tri);
                    ++cache->m_count;
                }
                return true;
            });
            return;
        }
        if (depth >= m.m_treeDepth) return;
        Span child[4];
        childSpans(s, child);
        for (unsigned c = 0; c < 4; ++c) walkCache(m, v + c, child[c], depth + 1, cache);
    }

    static bool fastHeightCheck(const Mesh& m, float x, float z, float& height, Triangle** triangle,
                                Vector4& normal) {
        if (triangle != nullptr) *triangle = nullptr;
        if (m.m_data == nullptr) return false;
        float shiftY = 0.0f;
        if (m.m_worldMatrix != nullptr) {
            const Vector4 t = m.m_worldMatrix->getCol3();
            x -= t.getX();
            z -= t.getZ();
            shiftY = t.getY();
        }
        unsigned leaf = 0;
        if (!descendToLeaf(m, x, z, leaf)) return false;
        const float h0 = height - shiftY;
        const Vector4 point(x, 0.0f, z, 1.0f);
        float best = gPhysicsInfinity;
        bool found = false;
        m.forEachLeafTriangle(leaf, [&](std::uint32_t t) {
            const Triangle* tri = m.triangleRecord(t);
            Vector4 p[3];
            m.triangleVertices(tri, p);
            float y, u, w;
            bool facing;
            if (!PhysicsCollisionFunctions::collideInfinite3DVerticalLineWithTriangle(point, p[0], p[1], p[2], y, u,
                                                                                       w, facing))
                return true;
            if (std::fabs(y - h0) < best) {
                best = std::fabs(y - h0);
                height = y + shiftY;
                if (triangle != nullptr) *triangle = const_cast<Triangle*>(tri);
                normal = triangleNormal(p);
                found = true;
            }
            return true;
        });
        return found;
    }

    static bool collideWithPoint(const Mesh& mesh, const Vector4* point, Vector4* pushDirection, Vector4* normal,
                                 float* depth, QuadTreeTriangle** triangleCache, PhysicsIntersectionUnit* unit) {
        if (mesh.m_data == nullptr) return false;
        auto trianglePoints = [&mesh](const void* record, Vector4 out[3]) {
            mesh.triangleVertices(static_cast<const Triangle*>(record), out);
        };
        const void* cached = triangleCache != nullptr ? *triangleCache : nullptr;
        const void* found = nullptr;
        float t = 0.0f;
        const QuadTreeCollisionQuery* query = unit != nullptr ? unit->locateQuadTreeQuery(&mesh) : nullptr;
        const int answer = probePoint(*point, mesh.m_worldMatrix, mesh.ownsTriangle(cached) ? cached : nullptr, query,
                                      trianglePoints, found, t);
        if (found != nullptr && triangleCache != nullptr)
            *triangleCache = reinterpret_cast<QuadTreeTriangle*>(const_cast<void*>(found));
        if (answer <= 0) return false;
        *pushDirection = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
        *normal = rotateToWorld(mesh.faceNormal(static_cast<const Triangle*>(found)), mesh.m_worldMatrix);
        *depth = (t - 0.5f) * 200.0f;
        return true;
    }

    static int findRayCrossings(const Mesh& m, Vector4& origin, Vector4& direction, float* crossings,
                                int maxCrossings, PhysicsIntersectionUnit* unit) {
        if (m.m_data == nullptr || unit == nullptr) return 0;
        return rayCrossingsFromQuery(unit->locateQuadTreeQuery(&m), origin, direction, crossings, maxCrossings,
                                     [&m](const void* record, Vector4 out[3]) {
                                         m.triangleVertices(static_cast<const Triangle*>(record), out);
                                     });
    }
};

}  // namespace QuadTreeCommon
}  // namespace Physics

#pragma once
// Pieces the two compressed track meshes share: byte access, frames, the
// query set-up, the triangle-box tests, the point probe and the merging of
// line crossings into entry/exit pairs.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "physics/internal/Physics_BoxBox.h"
#include "physics/internal/Physics_Geometry.h"
#include "physics/internal/Physics_IntersectionUnit.h"
#include "physics/internal/Physics_Primitives.h"
#include "physics/internal/Physics_TriDummy.h"
#include "physics/internal/Physics_World.h"

namespace Physics {
namespace QuadTreeCommon {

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

}  // namespace QuadTreeCommon
}  // namespace Physics

#include "physics/internal/Physics_MeshNarrowPhase.h"

#include <cmath>

#include "physics/internal/Physics_BoxBox.h"
#include "physics/internal/Physics_CQuadTreeMesh.h"
#include "physics/internal/Physics_Contact.h"
#include "physics/internal/Physics_GJK.h"
#include "physics/internal/Physics_IntersectionUnit.h"
#include "physics/internal/Physics_Manifold.h"
#include "physics/internal/Physics_Material.h"
#include "physics/internal/Physics_TriDummy.h"
#include "physics/internal/Physics_TriangleCache.h"
#include "physics/internal/Physics_vCQuadTreeMesh.h"

namespace Physics {

namespace PhysicsCollisionFunctions {

namespace {

Vector4 asPoint(Vector4 v) { return v.setW(1.0f), v; }
Vector4 asDirection(Vector4 v) { return v.setW(0.0f), v; }
Vector4 translation(const Matrix4* m) { return m != nullptr ? asPoint(m->getCol3()) : Vector4(0.0f, 0.0f, 0.0f, 1.0f); }

// Hulls keep their hill-climbing start vertices here.
struct SupportCache {
    const void* slots[8] = {};
};

bool isHard(const PhysicsMaterial* m) { return m == nullptr || (m->minSoftK == 0.0f && m->minSoftS == 0.0f); }

ContactShapeFunction shapeProducer(const PhysicsGeometry* g) {
    return g->m_type < Geometry_Count ? s_contactShapeFunctions[g->m_type] : nullptr;
}

constexpr float kUpFacing = 0.707f;

// Points n from the triangle into the convex (see the convex pair routine).
bool orient(Vector4& n, Vector4& pT, Vector4& pC, const Vector4& a, const Vector4& b) {
    const float la = length(asDirection(a)), lb = length(asDirection(b));
    float sign;
    if (la > 0.001f && lb > 0.001f) {
        const float ca = dot(n, asDirection(a)) / la, cb = dot(n, asDirection(b)) / lb;
        sign = std::fabs(ca) > std::fabs(cb) ? ca : cb;
    } else {
        sign = la >= lb ? dot(n, asDirection(b)) : dot(n, asDirection(a));
    }
    if (!(sign < 0.0f)) return false;
    n = -n;
    const Vector4 t = pT;
    pT = pC;
    pC = t;
    return true;
}

// t = (P0 - P1) x (P0 - P2), unnormalised.
Vector4 faceOf(const Vector4 p[3]) {
    const Vector4 e1 = asDirection(p[0] - p[1]), e2 = asDirection(p[0] - p[2]);
    return Vector4(cross(e1.getXYZ(), e2.getXYZ()), 0.0f);
}

struct CMesh {
    using Mesh = PhysicsGeometry_CQuadTreeMesh;
    using Triangle = CQuadTreeTriangle;
    static constexpr bool kVertexCompressed = false;
    static void corners(const Mesh* m, const void* record, Vector4 p[3], int& edges) {
        CQuadTreeVertex* v[3];
        static_cast<const Triangle*>(record)->getVertexPointers(m->header(), v);
        for (int k = 0; k < 3; ++k) p[k] = asPoint(m->extractVertexPosition(v[k]));
        edges = 7;
    }
};

struct VCMesh {
    using Mesh = PhysicsGeometry_vCQuadTreeMesh;
    using Triangle = vCQuadTreeTriangle;
    static constexpr bool kVertexCompressed = true;
    static void corners(const Mesh* m, const void* record, Vector4 p[3], int& edges) {
        vCQuadTreeVertex* v[3];
        static_cast<const Triangle*>(record)->getVertexPointers(m->header(), v, edges);
        for (int k = 0; k < 3; ++k) p[k] = asPoint(m->extractVertexPosition(v[k]));
    }
};

void place(Vector4 p[3], const Matrix4* pose) {
    if (pose == nullptr) return;
    for (int k = 0; k < 3; ++k) p[k] = asPoint(*pose * asPoint(p[k]));
}

// Sutherland-Hodgman against the slab min.y - 1 <= y <= max.y + 1 of the
// convex's bounds; the fan's corner count, 0 when nothing is left.
int clipToSlab(const Vector4 p[3], float low, float high, Vector4 out[5]) {
    Vector4 a[8], b[8];
    int n = 3;
    for (int k = 0; k < 3; ++k) a[k] = p[k];
    for (int plane = 0; plane < 2; ++plane) {
        const Vector4* in = plane == 0 ? a : b;
        Vector4* res = plane == 0 ? b : a;
        auto dist = [&](const Vector4& v) { return plane == 0 ? v.getY() - low : high - v.getY(); };
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const Vector4& d = in[i];
            const Vector4& e = in[(i + 1) % n];
            const float dd = dist(d), de = dist(e);
            const bool dIn = dd >= 0.0f, eIn = de >= 0.0f;
            if (dIn && eIn) {
                if (m < 8) res[m++] = e;
            } else if (dIn != eIn) {
                if (m < 8) res[m++] = asPoint(d + (e - d) * (dd / (dd - de)));
                if (eIn && m < 8) res[m++] = e;
            }
        }
        n = m;
        if (n == 0) return 0;
    }
    if (n > 5) {
        for (int k = 0; k < 3; ++k) out[k] = p[k];
        return 3;
    }
    if (n < 3) return 0;
    for (int k = 0; k < n; ++k) out[k] = a[k];
    return n;
}

// The fall-through probe: the surface lies above q inside the region.
bool surfaceAbove(const PhysicsGeometry_vCQuadTreeMesh* mesh, const Vector4& q) {
    if (!mesh->validToDoUpwardsCheckAtPosition(q)) return false;
    return mesh->findUpwardsDistanceToMesh(&q, nullptr, nullptr) >= 0.0f;
}

enum class Rule { None, PushUp, PushUpChecked, EdgeAndGround };

struct Collide {
    const PhysicsGeometry* convex;
    const PhysicsGeometry* mesh;
    PhysicsContact* contacts;
    unsigned maxContacts;
    Vector4* separatingDirection;
    const Matrix4* poseA0;
    const Matrix4* poseA1;
    PhysicsIntersectionUnit* unit;
    PhysicsGeometry_TriDummy* proxy;
    SupportCache cache;
    bool hard;
    unsigned written = 0;

    bool full() const { return written >= maxContacts; }

    // One triangle; false once the contact array is full.
    bool triangle(const Vector4 p[3], const PhysicsMaterial* material, int edges, Rule rule) {
        for (int k = 0; k < 3; ++k) proxy->m_triangleVertices[k] = p[k];
        Vector4 pT(0.0f), pC(0.0f);
        if (!unit->m_gjk->collideConvexObjects(proxy, convex, nullptr, &cache, nullptr, poseA1, g_triDummyFunctions,
                                               g_supportFunctions[convex->m_type], separatingDirection, &pT, &pC))
            return true;
        pT = asPoint(pT);
        pC = asPoint(pC);
        const Vector4 d = asDirection(pT - pC);
        const float L = length(d);
        if (!(L > 0.001f) || !std::isfinite(L)) return true;
        Vector4 n = d / L;
        float depth = L;
        const Vector4 t = faceOf(p);
        const float tl = length(t);
        const Vector4 th = tl > 0.0f ? t / tl : Vector4(0.0f);
        const bool upFacing = th.getY() > kUpFacing;
        const Vector4 centre = translation(poseA1);
        if (rule != Rule::EdgeAndGround) {
            orient(n, pT, pC, asDirection(pT - p[0]), asDirection(centre - pC));
            if ((rule == Rule::PushUp || rule == Rule::PushUpChecked) && dot(n, t) < 0.0f && upFacing) {
                bool push = true;
                if (rule == Rule::PushUpChecked) {
                    const Vector4 mid = (p[1] + p[2]) * 0.5f;
                    Vector4 q = asPoint(p[0] + (mid - p[0]) * 0.5f);
                    q.setY(q.getY() - 0.02f);
                    push = surfaceAbove(static_cast<const PhysicsGeometry_vCQuadTreeMesh*>(mesh), q);
                }
                if (push) {
                    Vector4 s(0.0f, 0.0f, 0.0f, 1.0f);
                    const Vector4 down = -th;
                    g_transformShellSupportFunctions[convex->m_type](convex, &s, &down, poseA1, &cache);
                    s = asPoint(s);
                    n = th;
                    pC = s;
                    depth = dot(th, asDirection(p[0] - s));
                }
            }
        } else if (!edgeAndGround(p, th, edges, upFacing, n, pT, pC)) {
            return true;
        }
        proxy->m_rigidBody = mesh->m_rigidBody;
        proxy->m_material = material;
        proxy->m_ownerGeometry = const_cast<PhysicsGeometry*>(mesh);
        written += generateContactManifold(convex, proxy, shapeProducer(convex), PhysicsGeometry_TriDummy::generateContactShape,
                                           &pC, &n, depth, contacts + written, maxContacts - written, contacts,
                                           &cache, nullptr, hard);
        return !full();
    }

    // The vertex-compressed query-path rule; false drops the triangle.
    bool edgeAndGround(const Vector4 p[3], const Vector4& th, int edges, bool upFacing, Vector4& n, Vector4& pT,
                       Vector4& pC) {
        const Vector4 foundT = pT, foundC = pC;
        bool chosen = false;
        float best = 0.001f;
        if ((edges & 7) != 7) {
            // Edge bit, from, to, third corner; visited P2->P0, P0->P1, P1->P2.
            static constexpr int kEdges[3][4] = {{4, 2, 0, 1}, {1, 0, 1, 2}, {2, 1, 2, 0}};
            for (const auto& e : kEdges) {
                if (edges & e[0]) continue;
                const Vector4 D = p[e[1]], E = p[e[2]], F = p[e[3]];
                const Vector4 de = asDirection(E - D);
                const float ell = dot(de, de);
                const Vector4 rel = asDirection(pT - D);
                const Vector4 g = rel - th * dot(rel, th);
                float value;
                if (ell > 1e-6f) {
                    const float s = std::fmin(std::fmax(dot(de, g) / ell, 0.0f), 1.0f);
                    const Vector4 Q = asPoint(D + de * s);
                    value = lengthSqr(asDirection(pT - Q));
                    if (dot(asDirection(F - Q), asDirection(pT - Q)) < 0.0f) value = -value;
                } else {
                    value = dot(g, g) >= 0.001f ? dot(de, g) : 0.0f;
                }
                if (value < best) {
                    best = value;
                    chosen = true;
                }
            }
        }
        bool exchanged;
        if (chosen) {
            exchanged = orient(n, pT, pC, asDirection(pT - p[0]), asDirection(translation(poseA1) - pC));
        } else {
            n = th;
            bool missed = false;
            const Vector4 back = asDirection(translation(poseA0) - translation(poseA1));
            exchanged = swapNormalIfNecessaryGroundGeom(proxy, th, translation(poseA1), Vector4(0.0f), back, n, pT,
                                                        pC, missed);
            if (missed) return false;
        }
        if ((exchanged || dot(n, th) < 0.0f) && upFacing) {
            Vector4 q = asPoint(foundT * 2.0f - foundC);
            q.setY(q.getY() - 0.2f);
            if (surfaceAbove(static_cast<const PhysicsGeometry_vCQuadTreeMesh*>(mesh), q)) return false;
        }
        return true;
    }
};

const TriangleCache* cacheOf(const PhysicsGeometry* convex, const PhysicsGeometry* mesh) {
    for (const TriangleCache* c = convex->m_triangleCaches; c != nullptr; c = c->m_next)
        if (c->m_mesh == mesh) return c;
    return nullptr;
}

template <typename Kind>
int collideWithMesh(const PhysicsGeometry* a, const PhysicsGeometry* b, PhysicsContact* contacts,
                    unsigned maxContacts, Vector4* separatingDirection, const Matrix4* poseA0, const Matrix4* poseA1,
                    const Matrix4* poseB1, PhysicsIntersectionUnit* unit) {
    using Mesh = typename Kind::Mesh;
    const auto* mesh = static_cast<const Mesh*>(b);
    if (unit == nullptr || unit->m_gjk == nullptr || maxContacts == 0 || !mesh->hasData()) return 0;
    if (g_transformShellSupportFunctions[a->m_type] == nullptr) return 0;
    Collide c{a, b, contacts, maxContacts, separatingDirection, poseA0, poseA1, unit, nullptr, {}, isHard(a->m_material)};
    const Vector4 margin(b->m_shellThickness, b->m_shellThickness, b->m_shellThickness, 0.0f);

    const TriangleCache* cache = cacheOf(a, b);
    if (cache != nullptr && cache->m_count > 0) {
        if (!cache->m_anyOverlapsVertically) return 0;
        unit->m_quadTreeQueriesUsed = 0;
        QuadTreeCollisionQuery* slot = unit->getNextAvailableQuadTreeQuery();
        if (slot == nullptr || slot->m_triangleProxy == nullptr) return 0;
        c.proxy = slot->m_triangleProxy;
        c.proxy->m_shellThickness = b->m_shellThickness;
        const Vector4 lo = a->m_worldAABB.min, hi = a->m_worldAABB.max;
        const Vector4 centre = asPoint((lo + hi) * 0.5f);
        const Vector4 half = asDirection((hi - lo) * 0.5f) + margin;
        const Rule rule = Kind::kVertexCompressed ? Rule::PushUpChecked : Rule::None;
        const std::uint32_t count = std::min<std::uint32_t>(cache->m_count, TriangleCache::kCapacity);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!cache->m_overlapsVertically[i]) continue;
            const Vector4* p = cache->m_triangles[i];
            if (!testTriangleWithAABB(centre, half, p[0], p[1], p[2])) continue;
            const Vector4 q[3] = {asPoint(p[0]), asPoint(p[1]), asPoint(p[2])};
            if (!c.triangle(q, cache->m_materials[i], 7, rule)) break;
        }
        return static_cast<int>(c.written);
    }

    unit->m_quadTreeQueriesUsed = 0;
    if (unit->m_quadTreeQuerySlots == 0) return 0;
    Matrix4 inMesh;
    mesh->performCollisionQuery(a, a->m_worldMatrix, &inMesh, nullptr, unit, false);
    const QuadTreeCollisionQuery* query = unit->locateQuadTreeQuery(b);
    if (query == nullptr || query->m_hitCount == 0 || query->m_triangleProxy == nullptr) return 0;
    c.proxy = query->m_triangleProxy;
    const float low = a->m_worldAABB.min.getY() - 1.0f, high = a->m_worldAABB.max.getY() + 1.0f;
    for (std::uint32_t h = 0; h < query->m_hitCount; ++h) {
        Vector4 p[3];
        int edges = 7;
        Kind::corners(mesh, query->m_hits[h], p, edges);
        place(p, poseB1);
        const PhysicsMaterial* material = mesh->getMaterial(static_cast<const typename Kind::Triangle*>(query->m_hits[h]));
        if (Kind::kVertexCompressed) {
            if (!c.triangle(p, material, edges, Rule::EdgeAndGround)) break;
            continue;
        }
        Vector4 fan[5];
        const int corners = clipToSlab(p, low, high, fan);
        bool more = true;
        for (int k = 1; k + 1 < corners && more; ++k) {
            const Vector4 piece[3] = {fan[0], fan[k], fan[k + 1]};
            more = c.triangle(piece, material, 7, Rule::None);
        }
        if (!more) break;
    }
    return static_cast<int>(c.written);
}

template <typename Kind>
bool testWithMesh(const PhysicsGeometry* a, const PhysicsGeometry* b, Vector4* separatingDirection,
                  PhysicsIntersectionUnit* unit) {
    if (unit == nullptr || unit->m_gjk == nullptr) return false;
    const auto* mesh = static_cast<const typename Kind::Mesh*>(b);
    SupportCache cache;
    const QuadTreeCollisionQuery* query = unit->locateQuadTreeQuery(b);
    if (query == nullptr || query->m_hitCount == 0 || query->m_triangleProxy == nullptr || !mesh->hasData())
        return false;
    PhysicsGeometry_TriDummy* proxy = query->m_triangleProxy;
    for (std::uint32_t h = 0; h < query->m_hitCount; ++h) {
        int edges = 7;
        Kind::corners(mesh, query->m_hits[h], proxy->m_triangleVertices, edges);
        place(proxy->m_triangleVertices, b->m_worldMatrix);
        if (lengthSqr(asDirection(*separatingDirection)) < 1e-6f) *separatingDirection = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
        if (!(a->m_shellThickness + proxy->m_shellThickness >= 0.0f)) continue;
        if (unit->m_gjk->testConvexObjects(proxy, a, nullptr, &cache, nullptr, a->m_worldMatrix, g_triDummyFunctions,
                                           g_supportFunctions[a->m_type], separatingDirection)) {
            *separatingDirection = Vector4(0.0f);
            return true;
        }
    }
    return false;
}

template <typename Kind>
unsigned ccdWithMesh(const PhysicsGeometry* a, const PhysicsGeometry* b, const Matrix4* poseA0, const Matrix4* poseA1,
                     ContinuousCollision* results, unsigned maxResults, Vector4* separatingDirection,
                     PhysicsIntersectionUnit* unit) {
    if (maxResults == 0 || !isHard(a->m_material) || unit == nullptr || unit->m_gjk == nullptr) return 0;
    const auto* mesh = static_cast<const typename Kind::Mesh*>(b);
    if (!mesh->hasData()) return 0;
    unit->m_quadTreeQueriesUsed = 0;
    if (unit->m_quadTreeQuerySlots == 0) return 0;
    SupportCache cache;
    const Vector4 from = translation(poseA0), to = translation(poseA1);
    const Vector4 motion = asDirection(to - from);
    Matrix4 inMesh;
    mesh->performCollisionQuery(a, poseA0, &inMesh, &motion, unit, false);
    const QuadTreeCollisionQuery* query = unit->locateQuadTreeQuery(b);
    if (query == nullptr || query->m_hitCount == 0 || query->m_triangleProxy == nullptr) return 0;
    PhysicsGeometry_TriDummy* proxy = query->m_triangleProxy;
    Matrix4 rotation = poseA0 != nullptr ? *poseA0 : Matrix4::identity();
    rotation.setCol3(Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    const float low = std::fmin(a->m_worldAABB.min.getY(), a->m_worldAABB.min.getY() + motion.getY()) - 1.0f;
    const float high = std::fmax(a->m_worldAABB.max.getY(), a->m_worldAABB.max.getY() + motion.getY()) + 1.0f;
    unsigned written = 0;

    // One triangle or piece; true when it wrote a record.
    auto piece = [&](const Vector4 p[3], int edges) {
        for (int k = 0; k < 3; ++k) proxy->m_triangleVertices[k] = p[k];
        Vector4 pT(0.0f), pC(0.0f);
        if (unit->m_gjk->collideConvexObjects(proxy, a, nullptr, &cache, nullptr, poseA0, g_triDummyFunctions,
                                              g_supportFunctions[a->m_type], separatingDirection, &pT, &pC)) {
            pT = asPoint(pT);
            pC = asPoint(pC);
            const float L = length(asDirection(pT - pC));
            if (!(L > 0.001f) || !std::isfinite(L)) return false;
            Vector4 n = asDirection(pT - pC) / L;
            const Vector4 centre = Kind::kVertexCompressed ? to : from;
            if (Kind::kVertexCompressed) {
                const Vector4 t = faceOf(p);
                const float tl = length(t);
                const Vector4 th = tl > 0.0f ? t / tl : Vector4(0.0f);
                // Edge test and ground swap only; the fall-through skip is
                // for resting contacts.
                bool chosen = false;
                float best = 0.001f;
                if ((edges & 7) != 7) {
                    static constexpr int kEdges[3][3] = {{4, 2, 0}, {1, 0, 1}, {2, 1, 2}};
                    for (const auto& e : kEdges) {
                        if (edges & e[0]) continue;
                        const Vector4 D = p[e[1]], E = p[e[2]], F = p[3 - e[1] - e[2]];
                        const Vector4 de = asDirection(E - D);
                        const float ell = dot(de, de);
                        const Vector4 rel = asDirection(pT - D);
                        const Vector4 g = rel - th * dot(rel, th);
                        float value;
                        if (ell > 1e-6f) {
                            const float s = std::fmin(std::fmax(dot(de, g) / ell, 0.0f), 1.0f);
                            const Vector4 Q = asPoint(D + de * s);
                            value = lengthSqr(asDirection(pT - Q));
                            if (dot(asDirection(F - Q), asDirection(pT - Q)) < 0.0f) value = -value;
                        } else {
                            value = dot(g, g) >= 0.001f ? dot(de, g) : 0.0f;
                        }
                        if (value < best) best = value, chosen = true;
                    }
                }
                if (chosen) {
                    orient(n, pT, pC, asDirection(pT - p[0]), asDirection(centre - pC));
                } else {
                    n = th;
                    bool missed = false;
                    swapNormalIfNecessaryGroundGeom(proxy, th, to, Vector4(0.0f), asDirection(from - to), n, pT, pC,
                                                    missed);
                    if (missed) return false;
                }
            } else {
                orient(n, pT, pC, asDirection(pT - p[0]), asDirection(centre - pC));
            }
            results[written].m_firstVector = pC;
            results[written].m_secondVector = n;
            results[written].m_timeOfImpact = 0.0f;
            ++written;
            return true;
        }
        Vector4 hit(0.0f), normal(0.0f);
        float fraction = 0.0f;
        if (unit->m_gjk->rayCast(proxy, nullptr, nullptr, g_triDummyFunctions.basicNoShell, 0.0f, &from, &to, &hit,
                                 &normal, &fraction, a, &cache, &rotation, g_supportFunctions[a->m_type].transformNoShell,
                                 0.0f) != 1 ||
            !(fraction > 0.0f))
            return false;
        const float len = length(asDirection(normal));
        if (!(len > 0.0f) || !std::isfinite(len)) return false;
        Vector4 n = asDirection(normal) / len;
        if (dot(n, motion) > 0.0f) n = -n;
        results[written].m_firstVector = asPoint(unit->m_gjk->m_rayCastSolver.m_closestPointA);
        results[written].m_secondVector = n;
        results[written].m_timeOfImpact = fraction;
        ++written;
        return true;
    };

    for (std::uint32_t h = 0; h < query->m_hitCount && written < maxResults; ++h) {
        Vector4 p[3];
        int edges = 7;
        Kind::corners(mesh, query->m_hits[h], p, edges);
        place(p, b->m_worldMatrix);
        if (Kind::kVertexCompressed) {
            piece(p, edges);
            continue;
        }
        Vector4 fan[5];
        const int corners = clipToSlab(p, low, high, fan);
        for (int k = 1; k + 1 < corners; ++k) {
            const Vector4 q[3] = {fan[0], fan[k], fan[k + 1]};
            if (piece(q, 7)) break;
        }
    }
    return written;
}

}  // namespace

int narrowCollideConvexWithCQuadTree(const PhysicsGeometry* a, const PhysicsGeometry* b, PhysicsContact* contacts,
                                     unsigned maxContacts, Vector4* separatingDirection, const Matrix4* poseA0,
                                     const Matrix4* poseA1, const Matrix4*, const Matrix4* poseB1,
                                     PhysicsIntersectionUnit* unit) {
    return collideWithMesh<CMesh>(a, b, contacts, maxContacts, separatingDirection, poseA0, poseA1, poseB1, unit);
}

int narrowCollideConvexWithVCQuadTree(const PhysicsGeometry* a, const PhysicsGeometry* b, PhysicsContact* contacts,
                                      unsigned maxContacts, Vector4* separatingDirection, const Matrix4* poseA0,
                                      const Matrix4* poseA1, const Matrix4*, const Matrix4* poseB1,
                                      PhysicsIntersectionUnit* unit) {
    return collideWithMesh<VCMesh>(a, b, contacts, maxContacts, separatingDirection, poseA0, poseA1, poseB1, unit);
}

bool narrowTestConvexWithCQuadTree(const PhysicsGeometry* a, const PhysicsGeometry* b, Vector4* separatingDirection,
                                   PhysicsIntersectionUnit* unit) {
    return testWithMesh<CMesh>(a, b, separatingDirection, unit);
}

bool narrowTestConvexWithVCQuadTree(const PhysicsGeometry* a, const PhysicsGeometry* b, Vector4* separatingDirection,
                                    PhysicsIntersectionUnit* unit) {
    return testWithMesh<VCMesh>(a, b, separatingDirection, unit);
}

unsigned narrowCCDConvexWithCQuadTree(const PhysicsGeometry* a, const PhysicsGeometry* b, const Matrix4* poseA0,
                                      const Matrix4* poseA1, const Matrix4*, const Matrix4*,
                                      ContinuousCollision* results, unsigned maxResults,
                                      Vector4* separatingDirection, PhysicsIntersectionUnit* unit) {
    return ccdWithMesh<CMesh>(a, b, poseA0, poseA1, results, maxResults, separatingDirection, unit);
}

unsigned narrowCCDConvexWithVCQuadTree(const PhysicsGeometry* a, const PhysicsGeometry* b, const Matrix4* poseA0,
                                       const Matrix4* poseA1, const Matrix4*, const Matrix4*,
                                       ContinuousCollision* results, unsigned maxResults,
                                       Vector4* separatingDirection, PhysicsIntersectionUnit* unit) {
    return ccdWithMesh<VCMesh>(a, b, poseA0, poseA1, results, maxResults, separatingDirection, unit);
}

}  // namespace PhysicsCollisionFunctions

}  // namespace Physics

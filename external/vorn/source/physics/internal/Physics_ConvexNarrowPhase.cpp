#include "physics/internal/Physics_ConvexNarrowPhase.h"

#include <cfloat>
#include <cmath>

#include "physics/internal/Physics_Box.h"
#include "physics/internal/Physics_Contact.h"
#include "physics/internal/Physics_GJK.h"
#include "physics/internal/Physics_IntersectionUnit.h"
#include "physics/internal/Physics_Manifold.h"
#include "physics/internal/Physics_Material.h"

namespace Physics {

namespace PhysicsCollisionFunctions {

namespace {

Vector4 asPoint(Vector4 v) { return v.setW(1.0f), v; }
Vector4 asDirection(Vector4 v) { return v.setW(0.0f), v; }

// The per-side support cache: hulls keep their hill-climbing start vertices
// here; other shapes are handed it unread.
struct SupportCache {
    const void* slots[8] = {};
};

bool isHard(const PhysicsMaterial* m) { return m == nullptr || (m->minSoftK == 0.0f && m->minSoftS == 0.0f); }

GJKSupportFunctions& supportRow(const PhysicsGeometry* g) {
    return g->m_type == Geometry_TriDummy ? g_triDummyFunctions : g_supportFunctions[g->m_type];
}

ContactShapeFunction shapeProducer(const PhysicsGeometry* g) {
    return g->m_type < Geometry_Count ? s_contactShapeFunctions[g->m_type] : nullptr;
}

Vector4 translation(const Matrix4* m) { return m != nullptr ? asPoint(m->getCol3()) : Vector4(0.0f, 0.0f, 0.0f, 1.0f); }

// Points n from A into B: the farther of the two points from its own origin
// decides, as its direction is the better conditioned.
void orientFromAIntoB(Vector4& n, Vector4& pA, Vector4& pB, const Vector4& a, const Vector4& b) {
    const float la = length(asDirection(a)), lb = length(asDirection(b));
    float sign;
    if (la > 0.001f && lb > 0.001f) {
        const float ca = dot(n, asDirection(a)) / la, cb = dot(n, asDirection(b)) / lb;
        sign = std::fabs(ca) > std::fabs(cb) ? ca : cb;
    } else {
        sign = la >= lb ? dot(n, asDirection(b)) : dot(n, asDirection(a));
    }
    if (sign < 0.0f) {
        n = -n;
        const Vector4 t = pA;
        pA = pB;
        pB = t;
    }
}

void planeOf(const PhysicsGeometry* plane, const Matrix4* pose, Vector4* n, Vector4* p0) {
    const Vector4 local = asDirection(static_cast<const PhysicsGeometry_Plane*>(plane)->m_planeNormal);
    *n = pose != nullptr ? asDirection(*pose * local) : local;
    *p0 = translation(pose);
}

}  // namespace

int narrowCollideConvexWithConvex(const PhysicsGeometry* a, const PhysicsGeometry* b, PhysicsContact* contacts,
                                  unsigned maxContacts, Vector4* separatingDirection, const Matrix4*,
                                  const Matrix4* poseA1, const Matrix4*, const Matrix4* poseB1,
                                  PhysicsIntersectionUnit* unit) {
    if (unit == nullptr || unit->m_gjk == nullptr) return 0;
    SupportCache cacheA, cacheB;
    const bool hard = isHard(a->m_material) && isHard(b->m_material);
    Vector4 pA(0.0f), pB(0.0f);
    if (!unit->m_gjk->collideConvexObjects(a, b, &cacheA, &cacheB, poseA1, poseB1, supportRow(a), supportRow(b),
                                           separatingDirection, &pA, &pB))
        return 0;
    const Vector4 d = asDirection(pA - pB);
    const float depth = length(d);
    // Also refuses a non-finite result: NaN fails the comparison.
    if (!(depth > 0.001f) || !std::isfinite(depth)) return 0;
    Vector4 n = d / depth;
    orientFromAIntoB(n, pA, pB, asDirection(pA - translation(poseA1)), asDirection(translation(poseB1) - pB));
    return static_cast<int>(generateContactManifold(b, a, shapeProducer(b), shapeProducer(a), &pB, &n, depth, contacts,
                                                    maxContacts, contacts, &cacheB, &cacheA, hard));
}

bool narrowTestConvexWithConvex(const PhysicsGeometry* a, const PhysicsGeometry* b, Vector4* separatingDirection,
                                PhysicsIntersectionUnit* unit) {
    if (unit == nullptr || unit->m_gjk == nullptr) return false;
    SupportCache cacheA, cacheB;
    return unit->m_gjk->testConvexObjects(a, b, &cacheA, &cacheB, a->m_worldMatrix, b->m_worldMatrix, supportRow(a),
                                          supportRow(b), separatingDirection);
}

int narrowCollideConvexWithPlane(const PhysicsGeometry* a, const PhysicsGeometry* b, PhysicsContact* contacts,
                                 unsigned maxContacts, Vector4*, const Matrix4*, const Matrix4* poseA1,
                                 const Matrix4*, const Matrix4* poseB1, PhysicsIntersectionUnit*) {
    SupportCache cacheA;
    const bool hard = isHard(a->m_material);
    Vector4 n, p0;
    planeOf(b, poseB1, &n, &p0);
    const Vector4 down = -n;
    Vector4 s(0.0f, 0.0f, 0.0f, 1.0f);
    ShellSupportFn shell = g_transformShellSupportFunctions[a->m_type];
    if (shell == nullptr) return 0;
    shell(a, &s, &down, poseA1, &cacheA);
    s = asPoint(s);
    const float dist = dot(n, asDirection(s - p0));
    if (!(dist <= b->m_shellThickness)) return 0;  // apart, or not finite
    return static_cast<int>(generateContactManifold(a, b, shapeProducer(a), shapeProducer(b), &s, &n,
                                                    b->m_shellThickness - dist, contacts, maxContacts, contacts,
                                                    &cacheA, nullptr, hard));
}

unsigned narrowCCDConvexWithPlane(const PhysicsGeometry* a, const PhysicsGeometry* b, const Matrix4* poseA0,
                                  const Matrix4* poseA1, const Matrix4* poseB0, const Matrix4*,
                                  ContinuousCollision* results, unsigned maxResults, Vector4*,
                                  PhysicsIntersectionUnit*) {
    if (maxResults == 0 || !isHard(a->m_material)) return 0;
    ShellSupportFn shell = g_transformShellSupportFunctions[a->m_type];
    if (shell == nullptr) return 0;
    SupportCache cacheA;
    Vector4 n, p0;
    planeOf(b, poseB0, &n, &p0);
    const Vector4 down = -n;
    Vector4 s0(0.0f, 0.0f, 0.0f, 1.0f), s1(0.0f, 0.0f, 0.0f, 1.0f);
    shell(a, &s0, &down, poseA0, &cacheA);
    shell(a, &s1, &down, poseA1, &cacheA);
    s0 = asPoint(s0);
    s1 = asPoint(s1);
    const float margin = b->m_shellThickness;
    const float d0 = dot(n, asDirection(s0 - p0));
    float time = 0.0f;
    Vector4 point = s0;
    if (!(d0 <= margin)) {
        const float d1 = dot(n, asDirection(s1 - p0));
        if (!(d1 <= margin) || std::fabs(d0 - d1) <= 1e-6f) return 0;
        time = (margin - d0) / (d1 - d0);
        point = asPoint(s0 + (s1 - s0) * time);
    }
    results[0].m_firstVector = point;
    results[0].m_secondVector = n;
    results[0].m_timeOfImpact = time;
    return 1;
}

unsigned narrowCCDConvexWithConvex(const PhysicsGeometry* a, const PhysicsGeometry* b, const Matrix4* poseA0,
                                   const Matrix4* poseA1, const Matrix4* poseB0, const Matrix4* poseB1,
                                   ContinuousCollision* results, unsigned maxResults, Vector4* separatingDirection,
                                   PhysicsIntersectionUnit* unit) {
    if (maxResults == 0 || !isHard(a->m_material) || !isHard(b->m_material)) return 0;
    if (unit == nullptr || unit->m_gjk == nullptr) return 0;
    SupportCache cacheA, cacheB;
    PhysicsGJK& gjk = *unit->m_gjk;
    Vector4 pA(0.0f), pB(0.0f);
    if (gjk.collideConvexObjects(a, b, &cacheA, &cacheB, poseA0, poseB0, supportRow(a), supportRow(b),
                                 separatingDirection, &pA, &pB)) {
        // Already touching at the start of the step.
        const Vector4 d = asDirection(pB - pA);
        const float len = length(d);
        if (!(len > 0.001f) || !std::isfinite(len)) return 0;
        Vector4 n = d / len;
        orientFromAIntoB(n, pB, pA, asDirection(pB - translation(poseB0)), asDirection(translation(poseA0) - pA));
        results[0].m_firstVector = pB;
        results[0].m_secondVector = n;
        results[0].m_timeOfImpact = 0.0f;
        return 1;
    }
    float fraction = 0.0f;
    Vector4 point, normal;
    if (!gjk.continuousCollideConvexObjects(a, b, &cacheA, &cacheB, poseA0, poseA1, poseB0, poseB1, supportRow(a),
                                            supportRow(b), 0.0f, 0.0f, &fraction, &point, &normal) ||
        !(fraction > 0.0f))
        return 0;
    const float len = length(asDirection(normal));
    if (!(len > 0.0f) || !std::isfinite(len)) return 0;
    results[0].m_firstVector = point;
    results[0].m_secondVector = -asDirection(normal) / len;
    results[0].m_timeOfImpact = fraction;
    return 1;
}

namespace {

constexpr int kMaxCrossings = 64;
constexpr int kVertexBuffer = 256;

// The crossing interval nearest the line's origin; false when the
// crossings do not pair up.
bool crossingInterval(const PhysicsGeometry* g, const Vector4& point, const Vector4& normal, float startIn,
                      float startOut, PhysicsIntersectionUnit* unit, float* in, float* out) {
    const Matrix4 inv = Vectormath::Aos::orthoInverse(g->m_worldMatrix != nullptr ? *g->m_worldMatrix
                                                                                   : Matrix4::identity());
    Vector4 origin = asPoint(inv * asPoint(point));
    Vector4 direction = asDirection(inv * asDirection(normal));
    float crossings[kMaxCrossings];
    const int count = const_cast<PhysicsGeometry*>(g)->findRayCrossings(origin, direction, crossings, kMaxCrossings,
                                                                         unit);
    if (count < 2 || (count & 1) != 0 || count > kMaxCrossings) return false;
    *in = startIn;
    *out = startOut;
    float best = FLT_MAX;
    for (int k = 0; k < count; ++k) {
        if (!(std::fabs(crossings[k]) < best)) continue;
        if (k & 1) {
            *in = crossings[k - 1];
            *out = crossings[k];
        } else {
            *in = crossings[k];
            *out = crossings[k + 1];
        }
        best = std::fabs(crossings[k]);
    }
    return true;
}

float unrefinedDepth(const Vector4& point, const Vector4& normal, const PhysicsGeometry* a, const PhysicsGeometry* b,
                     bool& flipped, PhysicsIntersectionUnit* unit) {
    float aIn, aOut, bIn, bOut;
    if (!crossingInterval(a, point, normal, -10.0f, -9.0f, unit, &aIn, &aOut) ||
        !crossingInterval(b, point, normal, 9.0f, 10.0f, unit, &bIn, &bOut))
        return -FLT_MAX;
    if (bOut - aIn >= aOut - bIn) {
        flipped = true;
        return aOut - bIn;
    }
    flipped = false;
    return bOut - aIn;
}

// The vertex of g on the wanted side of the plane through point across e,
// projected onto that plane, nearest the point.
bool nearestProjectedVertex(const PhysicsGeometry* g, const Vector4& point, const Vector4& e, float side,
                            Vector4* kept) {
    PhysicsGeometry* shape = const_cast<PhysicsGeometry*>(g);
    int count = 0;
    const Vector4* vertices = shape->getVertexArrayAsPointer(&count);
    Vector4 buffer[kVertexBuffer];
    if (vertices == nullptr || count <= 0) {
        count = shape->getVertexArray(buffer, 1.0f);
        vertices = buffer;
    }
    if (count > kVertexBuffer && vertices == buffer) count = kVertexBuffer;
    const Matrix4 pose = g->m_worldMatrix != nullptr ? *g->m_worldMatrix : Matrix4::identity();
    float bestSq = FLT_MAX;
    bool found = false;
    for (int i = 0; i < count; ++i) {
        const Vector4 x = asPoint(pose * asPoint(vertices[i]));
        const float along = dot(e, asDirection(x - point));
        if (!(along * side > 0.0f)) continue;
        const Vector4 q = asPoint(x - e * along);
        const float sq = lengthSqr(asDirection(q - point));
        if (sq < bestSq) {
            bestSq = sq;
            *kept = q;
            found = true;
        }
    }
    return found;
}

}  // namespace

float estimateIntersectionDepth(Vector4& point, Vector4& normal, float refine, const PhysicsGeometry* a,
                                const PhysicsGeometry* b, bool& flipped, PhysicsIntersectionUnit* unit) {
    float best = unrefinedDepth(point, normal, a, b, flipped, unit);
    if (!(refine > 0.0f)) return best;
    const Vector4 e = flipped ? -asDirection(normal) : asDirection(normal);
    Vector4 q;
    bool ignored = false;
    if (nearestProjectedVertex(a, point, e, -1.0f, &q)) best = std::fmax(best, unrefinedDepth(q, normal, a, b, ignored, unit));
    if (nearestProjectedVertex(b, point, e, 1.0f, &q)) best = std::fmax(best, unrefinedDepth(q, normal, a, b, ignored, unit));
    return best;
}

}  // namespace PhysicsCollisionFunctions

}  // namespace Physics

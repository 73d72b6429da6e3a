// Penetration depth of overlapping cores, the GJK ray cast of a (shelled)
// shape along a segment, and the time of impact of two moving shapes.

#include <cfloat>
#include <cmath>

#include "physics/internal/Physics_GJK.h"
#include "physics/internal/Physics_TriDummy.h"

namespace Physics {

namespace {

// Lane shuffles, not setW: a store into one lane followed by a vector
// load stalls on every pass of the distance loop.
Vector4 asPoint(const Vector4& v) { return Vector4(Vectormath::detail::withW(v.get128(), 1.0f)); }
Vector4 asDirection(const Vector4& v) { return Vector4(Vectormath::detail::withW(v.get128(), 0.0f)); }

Vector4 cross3(const Vector4& a, const Vector4& b) {
    return Vector4(a.getY() * b.getZ() - a.getZ() * b.getY(), a.getZ() * b.getX() - a.getX() * b.getZ(),
                   a.getX() * b.getY() - a.getY() * b.getX(), 0.0f);
}

Vector4 rotate(const Matrix4& m, const Vector4& d) { return m * asDirection(d); }

// Unit direction, or none when too short to carry one.
bool normalised(const Vector4& d, Vector4* out) {
    const float sq = lengthSqr(asDirection(d));
    if (!(sq > 1e-20f) || !std::isfinite(sq)) return false;
    *out = asDirection(d) / std::sqrt(sq);
    return true;
}

// Distance runs after the first that refine the penetration direction.
constexpr int kPenetrationRefinements = 6;

Matrix4 movedBy(const Matrix4& pose, const Vector4& offset) {
    Matrix4 moved = pose;
    moved.setCol3(asPoint(pose.getCol3() - asDirection(offset)));
    return moved;
}

}  // namespace

const Vector4* PenetrationDirections() {
    static const Vector4 s_penetrationDirections[PhysicsGJK::kFixedPenetrationDirections] = {
        {0.0f, 0.0f, -1.0f, 0.0f},
        {0.0f, 0.0f, 1.0f, 0.0f},
        {0.0f, -1.0f, 0.0f, 0.0f},
        {0.0f, 1.0f, 0.0f, 0.0f},
        {1.0f, 0.0f, 0.0f, 0.0f},
        {-1.0f, 0.0f, 0.0f, 0.0f},
        {0.723608f, -0.525725f, -0.447219f, 0.0f},
        {-0.276388f, -0.850649f, -0.447219f, 0.0f},
        {-0.894426f, 0.0f, -0.447216f, 0.0f},
        {-0.276388f, 0.850649f, -0.447220f, 0.0f},
        {0.723608f, 0.525725f, -0.447219f, 0.0f},
        {0.276388f, -0.850649f, 0.447220f, 0.0f},
        {-0.723608f, -0.525725f, 0.447219f, 0.0f},
        {-0.723608f, 0.525725f, 0.447219f, 0.0f},
        {0.276388f, 0.850649f, 0.447219f, 0.0f},
        {0.894426f, 0.0f, 0.447216f, 0.0f},
        {0.425323f, -0.309011f, -0.850654f, 0.0f},
        {-0.162456f, -0.499995f, -0.850654f, 0.0f},
        {0.262869f, -0.809012f, -0.525738f, 0.0f},
        {0.425323f, 0.309011f, -0.850654f, 0.0f},
        {0.850648f, 0.0f, -0.525736f, 0.0f},
        {-0.525730f, 0.0f, -0.850652f, 0.0f},
        {-0.688190f, -0.499997f, -0.525736f, 0.0f},
        {-0.162456f, 0.499995f, -0.850654f, 0.0f},
        {-0.688190f, 0.499997f, -0.525736f, 0.0f},
        {0.262869f, 0.809012f, -0.525738f, 0.0f},
        {0.951058f, 0.309013f, 0.0f, 0.0f},
        {0.951058f, -0.309013f, 0.0f, 0.0f},
        {0.587786f, -0.809017f, 0.0f, 0.0f},
        {-0.587786f, -0.809017f, 0.0f, 0.0f},
        {-0.951058f, -0.309013f, 0.0f, 0.0f},
        {-0.951058f, 0.309013f, 0.0f, 0.0f},
        {-0.587786f, 0.809017f, 0.0f, 0.0f},
        {0.587786f, 0.809017f, 0.0f, 0.0f},
        {0.688190f, -0.499997f, 0.525736f, 0.0f},
        {-0.262869f, -0.809012f, 0.525738f, 0.0f},
        {-0.850648f, 0.0f, 0.525736f, 0.0f},
        {-0.262869f, 0.809012f, 0.525738f, 0.0f},
        {0.688190f, 0.499997f, 0.525736f, 0.0f},
        {0.525730f, 0.0f, 0.850652f, 0.0f},
        {0.162456f, -0.499995f, 0.850654f, 0.0f},
        {-0.425323f, -0.309011f, 0.850654f, 0.0f},
        {-0.425323f, 0.309011f, 0.850654f, 0.0f},
        {0.162456f, 0.499995f, 0.850654f, 0.0f},
    };
    return s_penetrationDirections;
}

bool PhysicsGJK::computePenetration(const PhysicsGeometry* geomA, const PhysicsGeometry* geomB, void* dataA,
                                    void* dataB, const Matrix4* relB, BasicSupportFn supportA,
                                    TransformSupportFn supportB, BestGuess1Fn guess1A, BestGuess2Fn guess2B,
                                    Vector4* v, Vector4* pointA, Vector4* pointB, SimplexSolver* solver) {
    Vector4* dirs = m_penetrationDirections;
    Vector4 start;
    if (!normalised(*v, &start)) start = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
    dirs[44] = start;
    dirs[45] = -start;
    dirs[46] = asDirection(relB->getCol0());
    dirs[47] = -dirs[46];
    dirs[48] = asDirection(relB->getCol1());
    dirs[49] = -dirs[48];
    dirs[50] = asDirection(relB->getCol2());
    dirs[51] = -dirs[50];
    unsigned count = 52;
    if (geomA->m_type == Geometry_TriDummy) {
        const Vector4* p = static_cast<const PhysicsGeometry_TriDummy*>(geomA)->m_triangleVertices;
        // A triangle without area has no normal worth trying.
        Vector4 n;
        if (normalised(cross3(p[0] - p[1], p[0] - p[2]), &n)) {
            dirs[52] = n;
            dirs[53] = -n;
            count = 54;
        }
    }

    float values[kPenetrationDirections];
    float best = FLT_MAX;
    guess1A(values, dirs, count, dataA, geomA);
    const int index = guess2B(values, dirs, count, best, relB, dataB, geomB);
    // No usable overlap at all (NaN or infinite poses): no direction to push
    // along, so no contact.
    if (index < 0) return false;
    const Vector4 bestDir = dirs[index];

    const float shells = geomA->m_shellThickness + geomB->m_shellThickness;
    const float depth = best + shells;
    if (depth <= 0.0f) {
        *v = bestDir;
        return false;
    }

    // Move B clear of A along the best direction and measure the distance.
    const float shift = depth * 1.05f + 0.02f;
    Matrix4 moved = movedBy(*relB, bestDir * shift);
    bool converged = false, mayIntersect = true;
    solver->prepareForClosestPointCheck(10000.0f, geomA, geomB, dataA, dataB, &moved, supportA, supportB, v, converged,
                                        mayIntersect);
    if (!converged) return false;

    // Refine: the depth along the separating direction found, with B moved
    // clear along it instead. One refinement leaves the estimate several
    // percent deep when the first direction was coarse, so it repeats while
    // the depth still shrinks by more than a part in a thousand.
    Vector4 n;
    float shift2 = 0.0f;
    float lastDepth = FLT_MAX;
    for (int run = 0; run < kPenetrationRefinements; ++run) {
        Vector4 next;
        if (!normalised(*v, &next)) return false;
        Vector4 sA(0.0f), sB(0.0f);
        const Vector4 negN = -next;
        supportA(&sA, &negN, dataA, geomA);
        supportB(&sB, &next, relB, dataB, geomB);
        const float depth2 = dot(next, asDirection(sB - sA)) + shells;
        if (run > 0 && !(depth2 < lastDepth * (1.0f - 1e-3f))) break;
        const Vector4 lastV = *v;
        moved = movedBy(*relB, next * (depth2 * 1.05f + 0.02f));
        solver->prepareForClosestPointCheck(10000.0f, geomA, geomB, dataA, dataB, &moved, supportA, supportB, v,
                                            converged, mayIntersect);
        if (!converged) {
            if (run == 0) return false;
            // Keep the last refinement that converged.
            *v = lastV;
            moved = movedBy(*relB, n * shift2);
            solver->prepareForClosestPointCheck(10000.0f, geomA, geomB, dataA, dataB, &moved, supportA, supportB, v,
                                                converged, mayIntersect);
            if (!converged) return false;
            break;
        }
        n = next;
        shift2 = depth2 * 1.05f + 0.02f;
        lastDepth = depth2;
    }

    solver->updateClosestVectorAndPoints();
    const Vector4 pA = asPoint(solver->m_cachedPointA);
    const Vector4 pB = asPoint(solver->m_cachedPointA - solver->m_cachedV);
    Vector4 u;
    if (!normalised(*v, &u)) u = n;
    Vector4 outA = pA - u * geomA->m_shellThickness;
    // B's point carried back from the moved pose to the real one; A's point
    // slid by the sideways part of the shift, so the two face each other.
    const Vector4 s = n * shift2;
    *pointB = asPoint(pB + u * geomB->m_shellThickness + s);
    outA = outA + s - u * dot(s, u);
    *pointA = asPoint(outA);
    return true;
}

void RayCastSimplexSolver::reset() {
    m_numVertices = 0;
    m_maxVertexLengthSq = 0.0f;
    for (int i = 0; i < 4; ++i) {
        m_simplexVectorW[i] = m_simplexPointsA[i] = Vector4(0.0f);
        m_vertexLengthSq[i] = 0.0f;
    }
}

void RayCastSimplexSolver::translate(const Vector4& offset) {
    float maxSq = 0.0f;
    for (int i = 0; i < m_numVertices; ++i) {
        m_simplexVectorW[i] = asDirection(m_simplexVectorW[i] + offset);
        m_vertexLengthSq[i] = lengthSqr(m_simplexVectorW[i]);
        if (m_vertexLengthSq[i] > maxSq) maxSq = m_vertexLengthSq[i];
    }
    m_maxVertexLengthSq = maxSq;
}

void RayCastSimplexSolver::addVertex(const Vector4& w, const Vector4& pointA) {
    if (m_numVertices >= 4) return;
    m_simplexVectorW[m_numVertices] = asDirection(w);
    m_simplexPointsA[m_numVertices] = pointA;
    m_vertexLengthSq[m_numVertices] = lengthSqr(asDirection(w));
    ++m_numVertices;
}

void RayCastSimplexSolver::keepUsed(const bool used[4]) {
    int kept = 0;
    float maxSq = 0.0f;
    for (int i = 0; i < m_numVertices; ++i) {
        if (!used[i]) continue;
        m_simplexVectorW[kept] = m_simplexVectorW[i];
        m_simplexPointsA[kept] = m_simplexPointsA[i];
        m_vertexLengthSq[kept] = m_vertexLengthSq[i];
        if (m_vertexLengthSq[kept] > maxSq) maxSq = m_vertexLengthSq[kept];
        ++kept;
    }
    m_numVertices = static_cast<std::uint8_t>(kept);
    m_maxVertexLengthSq = maxSq;
}

bool RayCastSimplexSolver::closest(Vector4* v) {
    Vector4* W = m_simplexVectorW;
    Vector4* P = m_simplexPointsA;
    float* L = m_vertexLengthSq;
    switch (m_numVertices) {
    case 1:
        *v = W[0];
        m_closestPointA = P[0];
        m_maxVertexLengthSq = L[0];
        return true;
    case 2: {
        const Vector4 edge = W[1] - W[0];
        float t = -dot(W[0], edge);
        const float len = lengthSqr(edge);
        if (t <= 0.0f) {
            m_numVertices = 1;
            *v = W[0];
            m_closestPointA = P[0];
            m_maxVertexLengthSq = L[0];
        } else if (t >= len) {
            W[0] = W[1];
            P[0] = P[1];
            L[0] = L[1];
            m_numVertices = 1;
            *v = W[0];
            m_closestPointA = P[0];
            m_maxVertexLengthSq = L[0];
        } else {
            t /= len;
            *v = W[0] + edge * t;
            m_closestPointA = P[0] + (P[1] - P[0]) * t;
            m_maxVertexLengthSq = L[0] > L[1] ? L[0] : L[1];
        }
        return true;
    }
    case 3: {
        ClosestPointResult r;
        SimplexSolver::closestPointOnTriangleToOrigin(&W[0], &W[1], &W[2], W[1] - W[0], W[2] - W[0], &r);
        *v = asDirection(r.m_closestPoint);
        m_closestPointA =
            P[0] * r.m_barycentricCoords[0] + P[1] * r.m_barycentricCoords[1] + P[2] * r.m_barycentricCoords[2];
        const bool valid = r.m_barycentricCoords[0] >= 0.0f && r.m_barycentricCoords[1] >= 0.0f &&
                           r.m_barycentricCoords[2] >= 0.0f;
        keepUsed(r.m_usedVertices);
        return valid;
    }
    case 4: {
        ClosestPointResult r;
        if (SimplexSolver::closestPointOnTetrahedronToOrigin(&W[0], &W[1], &W[2], &W[3], &r)) {
            *v = asDirection(r.m_closestPoint);
            m_closestPointA = P[0] * r.m_barycentricCoords[0] + P[1] * r.m_barycentricCoords[1] +
                              P[2] * r.m_barycentricCoords[2] + P[3] * r.m_barycentricCoords[3];
            const bool valid = r.m_barycentricCoords[0] >= 0.0f && r.m_barycentricCoords[1] >= 0.0f &&
                               r.m_barycentricCoords[2] >= 0.0f && r.m_barycentricCoords[3] >= 0.0f;
            keepUsed(r.m_usedVertices);
            return valid;
        }
        if (r.m_degenerate) return false;
        *v = Vector4(0.0f);  // the origin is inside
        return true;
    }
    default:
        return false;
    }
}

namespace {

// A shell grows a support point along the unit direction; a direction too
// short to have one gets the shell along x.
Vector4 shellOffset(const Vector4& d, float shell) {
    const float len = length(asDirection(d));
    if (len <= 1e-6f) return Vector4(shell, 0.0f, 0.0f, 0.0f);
    return asDirection(d) * (shell / len);
}

}  // namespace

int PhysicsGJK::rayCast(const PhysicsGeometry* geomA, void* dataA, const Matrix4* poseA, BasicSupportFn supportA,
                        float shellA, const Vector4* from, const Vector4* to, Vector4* hitPoint, Vector4* hitNormal,
                        float* fraction, const PhysicsGeometry* geomB, void* dataB, const Matrix4* poseB,
                        TransformSupportFn supportB, float shellB) {
    Vector4 origin, r;
    if (poseA != nullptr) {
        const Matrix4 inv = Vectormath::Aos::orthoInverse(*poseA);
        origin = asPoint(inv * asPoint(*from));
        r = rotate(inv, asDirection(*to - *from));
    } else {
        origin = asPoint(*from);
        r = asDirection(*to - *from);
    }
    Vector4 lastA(0.0f);
    // Support of the swept difference A - B (or of A alone for a point).
    auto support = [&](const Vector4& d) {
        const Vector4 dir = asDirection(d);
        Vector4 sA(0.0f);
        supportA(&sA, &dir, dataA, geomA);
        sA = asPoint(sA + shellOffset(dir, shellA));
        lastA = sA;
        if (geomB == nullptr) return sA;
        const Vector4 negDir = -dir;
        Vector4 sB(0.0f);
        supportB(&sB, &negDir, poseB, dataB, geomB);
        sB = sB + shellOffset(negDir, shellB);
        return asPoint(asDirection(sA - sB));
    };

    float lambda = 0.0f;
    Vector4 x = origin;
    Vector4 normal(0.0f);
    Vector4 p = support(r);
    Vector4 v = asDirection(x - p);
    RayCastSimplexSolver& solver = m_rayCastSolver;
    solver.reset();
    int iteration = -1;
    bool first = true;
    float lastSq = FLT_MAX;
    while ((first || lengthSqr(v) > 1e-6f * solver.m_maxVertexLengthSq) && ++iteration < m_maxRayCastIterations) {
        first = false;
        p = support(v);
        Vector4 w = asDirection(x - p);
        const float vw = dot(v, w);
        const bool advance = vw > 0.0f;
        if (advance) {
            const float vr = dot(v, r);
            if (vr >= 0.0f) return 0;  // the ray leaves the shape
            const float next = lambda - vw / vr;
            if (next > 1.0f) return 0;  // the hit lies beyond the segment
            // The kept vertices move with the ray point (they are that point
            // less fixed support points), so the simplex survives the step.
            solver.translate(r * (next - lambda));
            lambda = next;
            x = asPoint(origin + r * lambda);
            w = asDirection(x - p);
            normal = v;
            lastSq = FLT_MAX;
        }
        solver.addVertex(w, lastA);
        const Vector4 lastV = v;
        if (!solver.closest(&v)) {
            // A flat simplex is no contact: start it again from the last
            // closest point (the pass limit still bounds the loop).
            solver.reset();
            v = lastV;
            if (lengthSqr(v) <= 0.0f) break;
            continue;
        }
        v = asDirection(v);
        // No progress without an advance: the ray point is as close as
        // rounding lets the simplex get.
        const float sq = lengthSqr(v);
        if (!advance && sq >= lastSq * (1.0f - 1e-6f)) break;
        lastSq = sq;
    }
    *fraction = lambda;
    if (poseA != nullptr) {
        *hitNormal = rotate(*poseA, normal);
        *hitPoint = *poseA * x;
    } else {
        *hitNormal = normal;
        *hitPoint = x;
    }
    return lambda == 0.0f ? -1 : 1;
}

bool PhysicsGJK::continuousCollideConvexObjects(const PhysicsGeometry* geomA, const PhysicsGeometry* geomB,
                                                void* dataA, void* dataB, const Matrix4* poseA0,
                                                const Matrix4* poseA1, const Matrix4* poseB0, const Matrix4* poseB1,
                                                GJKSupportFunctions& supportA, GJKSupportFunctions& supportB,
                                                float shellA, float shellB, float* fraction, Vector4* point,
                                                Vector4* normal) {
    const Matrix4 relStart = poseA0 != nullptr ? Vectormath::Aos::orthoInverse(*poseA0) * *poseB0 : *poseB0;
    const Matrix4 relEnd = poseA1 != nullptr ? Vectormath::Aos::orthoInverse(*poseA1) * *poseB1 : *poseB1;
    // A stays put in its start frame; B keeps its start orientation and only
    // its translation is swept.
    const Vector4 from = asPoint(relStart.getCol3());
    const Vector4 to = asPoint(relEnd.getCol3());
    Matrix4 orientB = relStart;
    orientB.setCol3(Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    Vector4 hitPoint, hitNormal;
    float lambda = 0.0f;
    if (rayCast(geomA, dataA, nullptr, supportA.basicNoShell, shellA, &from, &to, &hitPoint, &hitNormal, &lambda,
                geomB, dataB, &orientB, supportB.transformNoShell, shellB) == 0)
        return false;
    *fraction = lambda;
    const Vector4 onA = asPoint(m_rayCastSolver.m_closestPointA);
    if (poseA0 != nullptr && poseA1 != nullptr) {
        *point = asPoint(*poseA0 * onA + asDirection(poseA1->getCol3() - poseA0->getCol3()) * lambda);
        *normal = rotate(*poseA0, hitNormal);
    } else {
        *point = onA;
        *normal = hitNormal;
    }
    return true;
}

}  // namespace Physics

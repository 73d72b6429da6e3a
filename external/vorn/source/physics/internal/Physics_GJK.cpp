#include "physics/internal/Physics_GJK.h"

#include <cfloat>
#include <cmath>

namespace Physics {

namespace {

// Squared sine of the angle between a face and the edge to the opposite
// vertex below which a tetrahedron counts as flat (rounding level).
constexpr float kFlatTetrahedron = 1e-12f;
// Squared edge length, relative to the longest squared edge, below which an
// edge has no direction; squared sine of the angle at a below which a
// triangle is a line.
// Relative decrease of the squared distance below which a pass made no
// progress; curved cores converge slowly, so only rounding-level steps stop
// the loop (the gap test and the pass limit end it otherwise).
constexpr float kNoProgress = FLT_EPSILON;
// A stalled loop whose last lower bound is further than this (relative, on
// squared distances) below its distance restarts, at most twice.
constexpr float kRestartGap = 2e-4f;
constexpr int kMaxRestarts = 2;
constexpr float kShortEdge = 1e-12f;
constexpr float kFlatTriangle = 1e-10f;

// Directions only (w 0): the SIMD cross keeps w at 0 and rounds as the
// scalar products would.
Vector4 cross3(const Vector4& a, const Vector4& b) {
    return Vector4(Vectormath::detail::cross3(a.get128(), b.get128()));
}

// std::fmax without the library call: a NaN loses to a number.
inline float maxOf(float a, float b) { return b != b ? a : (a > b ? a : b); }

// Lane shuffles, not setW: a store into one lane followed by a vector
// load stalls on every pass of the distance loop.
Vector4 asPoint(const Vector4& v) { return Vector4(Vectormath::detail::withW(v.get128(), 1.0f)); }
Vector4 asDirection(const Vector4& v) { return Vector4(Vectormath::detail::withW(v.get128(), 0.0f)); }

// Rotation only, for directions.
Vector4 rotate(const Matrix4& m, const Vector4& d) { return m * asDirection(d); }
Vector4 rotateBack(const Matrix4& m, const Vector4& d) {
    return Vector4(dot(m.getCol0(), asDirection(d)), dot(m.getCol1(), asDirection(d)), dot(m.getCol2(), asDirection(d)),
                   0.0f);
}

Matrix4 rigidInverse(const Matrix4& m) { return Vectormath::Aos::orthoInverse(m); }

}  // namespace

void SimplexSolver::reset() {
    m_numVertices = 0;
    for (int i = 0; i < 4; ++i) m_simplexVectorW[i] = m_simplexPointsA[i] = Vector4(0.0f);
    m_cachedValid = false;
    m_needsUpdate = true;
}

bool SimplexSolver::closestPointOnTriangleToOrigin(const Vector4* a, const Vector4* b, const Vector4* c,
                                                   const Vector4& ab, const Vector4& ac, ClosestPointResult* r) {
    *r = ClosestPointResult();
    auto finish = [&](const Vector4& p, float wa, float wb, float wc, bool ua, bool ub, bool uc) {
        r->m_closestPoint = asPoint(p);
        r->m_barycentricCoords[0] = wa;
        r->m_barycentricCoords[1] = wb;
        r->m_barycentricCoords[2] = wc;
        r->m_usedVertices[0] = ua;
        r->m_usedVertices[1] = ub;
        r->m_usedVertices[2] = uc;
        return true;
    };
    const Vector4 A = asDirection(*a), B = asDirection(*b), C = asDirection(*c);
    const Vector4 AB = asDirection(ab), AC = asDirection(ac);
    // Edge and area tests are relative to the triangle's size, so a small
    // triangle near convergence is solved, not taken for a degenerate one.
    // Only the edge regions need it, so it is worked out on first use.
    float tinyEdgeValue = -1.0f;
    auto tinyEdge = [&]() {
        if (tinyEdgeValue < 0.0f)
            tinyEdgeValue = kShortEdge * maxOf(lengthSqr(AB), maxOf(lengthSqr(AC), lengthSqr(C - B)));
        return tinyEdgeValue;
    };
    const float d1 = -dot(A, AB), d2 = -dot(A, AC);
    if (d1 <= 0.0f && d2 <= 0.0f) return finish(A, 1, 0, 0, true, false, false);
    const float d3 = -dot(B, AB), d4 = -dot(B, AC);
    if (d3 >= 0.0f && d4 <= d3) return finish(B, 0, 1, 0, false, true, false);
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f && d1 - d3 > tinyEdge()) {
        const float t = d1 / (d1 - d3);
        return finish(A + AB * t, 1 - t, t, 0, true, true, false);
    }
    const float d5 = -dot(C, AB), d6 = -dot(C, AC);
    if (d6 >= 0.0f && d5 <= d6) return finish(C, 0, 0, 1, false, false, true);
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f && d2 - d6 > tinyEdge()) {
        const float t = d2 / (d2 - d6);
        return finish(A + AC * t, 1 - t, 0, t, true, false, true);
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f && (d4 - d3) + (d5 - d6) > tinyEdge()) {
        const float t = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return finish(B + (C - B) * t, 0, 1 - t, t, false, true, true);
    }
    const float s = va + vb + vc;
    if (std::fabs(s) > kFlatTriangle * lengthSqr(AB) * lengthSqr(AC)) {
        const float v = vb / s, w = vc / s;
        return finish(A + AB * v + AC * w, 1 - v - w, v, w, true, true, true);
    }
    // Near-zero area: fixed weights still give a point.
    return finish(A + AB * 0.333f + AC * 0.333f, 0.334f, 0.333f, 0.333f, true, true, true);
}

bool SimplexSolver::closestPointOnTetrahedronToOrigin(const Vector4* a, const Vector4* b, const Vector4* c,
                                                      const Vector4* d, ClosestPointResult* r) {
    *r = ClosestPointResult();
    for (bool& u : r->m_usedVertices) u = true;
    const Vector4* v[4] = {a, b, c, d};
    const Vector4 V[4] = {asDirection(*a), asDirection(*b), asDirection(*c), asDirection(*d)};
    // Faces (p, q, r | opposite) and which input slots they use.
    static const int faces[4][4] = {{0, 1, 2, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {1, 3, 2, 0}};
    // Each face's edges from p, kept for the triangle routine.
    Vector4 edgeQ[4], edgeR[4];
    bool outside[4];
    bool anyOutside = false;
    for (int f = 0; f < 4; ++f) {
        const Vector4& p = V[faces[f][0]];
        edgeQ[f] = V[faces[f][1]] - p;
        edgeR[f] = V[faces[f][2]] - p;
        const Vector4 sp = V[faces[f][3]] - p;
        const Vector4 n = cross3(edgeQ[f], edgeR[f]);
        const float signOrigin = -dot(p, n);
        const float signOpposite = dot(sp, n);
        // Flat within rounding for the simplex's size (the triple product
        // scales with the cube of it): an absolute bound would end the loop
        // early on small or finely curved simplices.
        if (signOpposite * signOpposite <= kFlatTetrahedron * lengthSqr(n) * lengthSqr(sp)) {
            r->m_degenerate = true;
            return false;
        }
        outside[f] = signOrigin * signOpposite < 0.0f;
        anyOutside |= outside[f];
    }
    if (!anyOutside) return false;
    // The triangle routine's vertex order per face: (a,b,c), (a,c,d), (a,d,b), (b,d,c).
    float bestSq = FLT_MAX;
    int bestFace = -1;
    ClosestPointResult best;
    for (int f = 0; f < 4; ++f) {
        if (!outside[f]) continue;
        ClosestPointResult t;
        closestPointOnTriangleToOrigin(v[faces[f][0]], v[faces[f][1]], v[faces[f][2]], edgeQ[f], edgeR[f], &t);
        const float sq = lengthSqr(asDirection(t.m_closestPoint));
        if (sq < bestSq) {
            bestSq = sq;
            bestFace = f;
            best = t;
        }
    }
    if (bestFace >= 0) {
        r->m_closestPoint = best.m_closestPoint;
        for (int k = 0; k < 4; ++k) {
            r->m_barycentricCoords[k] = 0.0f;
            r->m_usedVertices[k] = false;
        }
        for (int k = 0; k < 3; ++k) {
            const int slot = faces[bestFace][k];
            r->m_barycentricCoords[slot] = best.m_barycentricCoords[k];
            r->m_usedVertices[slot] = best.m_usedVertices[k];
        }
    }
    return true;
}

void SimplexSolver::removeUnusedVertices(const bool used[4]) {
    for (int slot = 3; slot >= 0; --slot) {
        if (slot < m_numVertices && !used[slot]) {
            --m_numVertices;
            m_simplexVectorW[slot] = m_simplexVectorW[m_numVertices];
            m_simplexPointsA[slot] = m_simplexPointsA[m_numVertices];
        }
    }
}

bool SimplexSolver::updateClosestVectorAndPoints() {
    if (!m_needsUpdate) return m_cachedValid;
    m_needsUpdate = false;
    m_previousPointA = m_cachedPointA;
    m_previousV = m_cachedV;
    const Vector4* W = m_simplexVectorW;
    const Vector4* P = m_simplexPointsA;
    bool valid = false;
    switch (m_numVertices) {
    case 1:
        m_cachedV = W[0];
        m_cachedPointA = P[0];
        valid = true;
        break;
    case 2: {
        const Vector4 diff = W[0] - W[1];
        float t = dot(W[0], diff);
        const float len = lengthSqr(diff);
        if (t <= 0.0f) {
            m_cachedV = W[0];
            m_cachedPointA = P[0];
            m_numVertices = 1;
        } else if (t >= len) {
            m_cachedV = W[1];
            m_cachedPointA = P[1];
            m_simplexVectorW[0] = W[1];
            m_simplexPointsA[0] = P[1];
            m_numVertices = 1;
        } else {
            t /= len;
            m_cachedV = W[0] + (W[1] - W[0]) * t;
            m_cachedPointA = P[0] + (P[1] - P[0]) * t;
        }
        valid = true;
        break;
    }
    case 3: {
        ClosestPointResult r;
        closestPointOnTriangleToOrigin(&W[0], &W[1], &W[2], W[1] - W[0], W[2] - W[0], &r);
        m_cachedPointA = P[0] * r.m_barycentricCoords[0] + P[1] * r.m_barycentricCoords[1] +
                         P[2] * r.m_barycentricCoords[2];
        m_cachedV = asDirection(r.m_closestPoint);
        valid = r.m_barycentricCoords[0] >= 0.0f && r.m_barycentricCoords[1] >= 0.0f &&
                r.m_barycentricCoords[2] >= 0.0f;
        removeUnusedVertices(r.m_usedVertices);
        break;
    }
    case 4: {
        ClosestPointResult r;
        if (closestPointOnTetrahedronToOrigin(&W[0], &W[1], &W[2], &W[3], &r)) {
            m_cachedPointA = P[0] * r.m_barycentricCoords[0] + P[1] * r.m_barycentricCoords[1] +
                             P[2] * r.m_barycentricCoords[2] + P[3] * r.m_barycentricCoords[3];
            m_cachedV = asDirection(r.m_closestPoint);
            valid = r.m_barycentricCoords[0] >= 0.0f && r.m_barycentricCoords[1] >= 0.0f &&
                    r.m_barycentricCoords[2] >= 0.0f && r.m_barycentricCoords[3] >= 0.0f;
            removeUnusedVertices(r.m_usedVertices);
        } else if (r.m_degenerate) {
            valid = false;
        } else {
            m_cachedV = Vector4(0.0f);  // the origin is inside
            valid = true;
        }
        break;
    }
    default:
        valid = false;
        break;
    }
    m_cachedValid = valid;
    return valid;
}

void SimplexSolver::rollBack() {
    m_cachedV = m_previousV;
    m_cachedPointA = m_previousPointA;
    m_needsUpdate = false;
}

void SimplexSolver::prepareForClosestPointCheck(float maxSeparationSq, const PhysicsGeometry* geomA,
                                                const PhysicsGeometry* geomB, void* dataA, void* dataB,
                                                const Matrix4* poseB, BasicSupportFn supportA,
                                                TransformSupportFn supportB, Vector4* v, bool& converged,
                                                bool& mayIntersect) {
    converged = false;
    mayIntersect = true;
    reset();
    // A rollback on the first pass returns the start, not the last pair of
    // whatever query this solver served before: results depend on the
    // query alone, whichever unit runs it.
    m_cachedV = asDirection(*v);
    m_cachedPointA = Vector4(0.0f);
    float sqDist = FLT_MAX, rejectBound = FLT_MAX, lowerBoundSq = 0.0f;
    float lastDelta = -FLT_MAX;
    int restarts = 0;
    // Ends with the simplex's last valid pair, unless a restart is still
    // worth trying: a simplex update that fails (flat, negative weights) or
    // stalls while the gap to the lower bound is still wide restarts from
    // the best direction; the better of the two results stands.
    auto settle = [&]() {
        rollBack();
        *v = m_previousV;
        converged = true;
        const bool wide = lastDelta < sqDist * (1.0f - kRestartGap);
        if (!wide || restarts >= kMaxRestarts) return true;
        ++restarts;
        m_bestV = m_cachedV;
        m_bestPointA = m_cachedPointA;
        m_bestSq = lengthSqr(asDirection(m_cachedV));
        m_numVertices = 0;
        m_needsUpdate = true;
        sqDist = FLT_MAX;
        return false;
    };
    m_bestSq = FLT_MAX;
    // Bounded: a pass that neither progresses nor settles (rounding on flat
    // faces) would otherwise spin; end with the last valid pair.
    bool done = false;
    for (int pass = 0; pass < kMaxIterations && !done; ++pass) {
        const Vector4 negV = -asDirection(*v);
        const Vector4 posV = asDirection(*v);
        Vector4 pA(0.0f), pB(0.0f);
        supportA(&pA, &negV, dataA, geomA);
        supportB(&pB, &posV, poseB, dataB, geomB);
        const Vector4 w = asDirection(pA - pB);
        const float delta = dot(posV, w);
        if (delta > 0.0f && delta * delta > rejectBound) {
            mayIntersect = false;
            return;
        }
        // delta / |v| bounds the core distance from below.
        if (delta > 0.0f && sqDist < FLT_MAX) lowerBoundSq = std::fmax(lowerBoundSq, delta * delta / sqDist);
        lastDelta = delta;
        bool repeated = false;
        for (int i = 0; i < m_numVertices; ++i) {
            const Vector4 diff = absPerElem(m_simplexVectorW[i] - w);
            if (diff.getX() + diff.getY() + diff.getZ() + diff.getW() < 1e-6f) repeated = true;
        }
        if (repeated || sqDist - delta <= sqDist * 1.0000001e-6f) {
            converged = true;
            break;
        }
        m_simplexVectorW[m_numVertices] = w;
        m_simplexPointsA[m_numVertices] = pA;
        ++m_numVertices;
        m_needsUpdate = true;
        const bool valid = updateClosestVectorAndPoints();
        *v = m_cachedV;
        if (!valid) {
            done = settle();
            continue;
        }
        const float newSq = lengthSqr(asDirection(*v));
        if (newSq <= 1e-6f) {
            // Cores touch or overlap, unless an earlier pass proved them
            // apart: then a nearly flat simplex misjudged the origin's side.
            if (lowerBoundSq <= 1e-6f) return;
            done = settle();
            continue;
        }
        if (sqDist - newSq <= sqDist * kNoProgress) {
            done = settle();
            continue;
        }
        sqDist = newSq;
        rejectBound = newSq * maxSeparationSq;
        if (m_numVertices == 4) return;
    }
    if (!done && !converged) {
        // Out of passes: the last valid closest pair stands.
        *v = m_cachedV;
        converged = m_cachedValid;
    }
    if (converged && m_bestSq < lengthSqr(asDirection(m_cachedV))) {
        m_cachedV = m_bestV;
        m_cachedPointA = m_bestPointA;
        *v = m_bestV;
    }
    if (converged) m_needsUpdate = false;
}

PhysicsGJK::PhysicsGJK() {
    const Vector4* fixed = PenetrationDirections();
    for (int i = 0; i < kPenetrationDirections; ++i)
        m_penetrationDirections[i] = i < kFixedPenetrationDirections ? fixed[i] : Vector4(0.0f);
}

void PhysicsGJK::reset() {
    m_simplexSolver.reset();
    m_rayCastSolver.reset();
}

namespace {

// B's pose and the search direction in A's frame; a null pose is the
// identity, a direction too short to search along becomes the x axis.
void inFrameOfA(const Matrix4* poseA, const Matrix4* poseB, Vector4& direction, Matrix4& relB, Vector4& v) {
    if (lengthSqr(asDirection(direction)) < 1e-6f) direction = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
    if (poseA != nullptr) {
        const Matrix4 inv = rigidInverse(*poseA);
        relB = poseB != nullptr ? inv * *poseB : inv;
        v = rotateBack(*poseA, direction);
    } else {
        relB = poseB != nullptr ? *poseB : Matrix4::identity();
        v = asDirection(direction);
    }
}

}  // namespace

bool PhysicsGJK::testConvexObjects(const PhysicsGeometry* geomA, const PhysicsGeometry* geomB, void* dataA,
                                   void* dataB, const Matrix4* poseA, const Matrix4* poseB,
                                   GJKSupportFunctions& supportA, GJKSupportFunctions& supportB, Vector4* direction) {
    Matrix4 relB;
    Vector4 v;
    inFrameOfA(poseA, poseB, *direction, relB, v);
    const float m = geomA->m_shellThickness + geomB->m_shellThickness;
    if (m >= 0.0f) {
        bool converged = false, mayIntersect = true;
        m_simplexSolver.prepareForClosestPointCheck(m * m, geomA, geomB, dataA, dataB, &relB, supportA.basicNoShell,
                                                    supportB.transformNoShell, &v, converged, mayIntersect);
        if (converged || mayIntersect) {
            *direction = Vector4(0.0f);
            return true;
        }
    }
    *direction = poseA != nullptr ? rotate(*poseA, v) : asDirection(v);
    return false;
}

bool PhysicsGJK::collideConvexObjects(const PhysicsGeometry* geomA, const PhysicsGeometry* geomB, void* dataA,
                                      void* dataB, const Matrix4* poseA, const Matrix4* poseB,
                                      GJKSupportFunctions& supportA, GJKSupportFunctions& supportB, Vector4* direction,
                                      Vector4* pointA, Vector4* pointB) {
    Matrix4 relB;
    Vector4 v;
    inFrameOfA(poseA, poseB, *direction, relB, v);
    auto toWorldDir = [&](const Vector4& d) { return poseA != nullptr ? rotate(*poseA, d) : asDirection(d); };
    auto toWorldPoint = [&](const Vector4& p) { return poseA != nullptr ? *poseA * asPoint(p) : asPoint(p); };
    const float shellA = geomA->m_shellThickness, shellB = geomB->m_shellThickness;
    const float m = shellA + shellB;

    // One projection along the warm-start direction rejects clear misses.
    const Vector4 d = v / length(v);
    float values[1] = {0.0f};
    float best = FLT_MAX;
    supportA.bestGuess1(values, &d, 1, dataA, geomA);
    if (supportB.bestGuess2(values, &d, 1, best, &relB, dataB, geomB) >= 0 && best + m < -0.01f) {
        *direction = toWorldDir(v);
        return false;
    }
    if (m < 0.0f) {
        *direction = toWorldDir(v);
        return false;
    }
    bool converged = false, mayIntersect = true;
    m_simplexSolver.prepareForClosestPointCheck(m * m, geomA, geomB, dataA, dataB, &relB, supportA.basicNoShell,
                                                supportB.transformNoShell, &v, converged, mayIntersect);
    if (pointA == nullptr || pointB == nullptr) {
        if (converged || mayIntersect) return true;
        *direction = toWorldDir(v);
        return false;
    }
    if (!mayIntersect) {
        *direction = toWorldDir(v);
        return false;
    }
    if (converged) {
        m_simplexSolver.updateClosestVectorAndPoints();
        const Vector4 pA = asPoint(m_simplexSolver.m_cachedPointA);
        const Vector4 pB = asPoint(m_simplexSolver.m_cachedPointA - m_simplexSolver.m_cachedV);
        const float len = length(asDirection(v));
        const Vector4 unit = len > 0.0f ? asDirection(v) / len : Vector4(0.0f);
        *pointA = toWorldPoint(pA - unit * shellA);
        *pointB = toWorldPoint(pB + unit * shellB);
        *direction = toWorldDir(v);
        return true;
    }
    // Touching or overlapping cores: the depth comes from the penetration
    // estimate, started again from the caller's direction.
    inFrameOfA(poseA, poseB, *direction, relB, v);
    Vector4 pA(0.0f), pB(0.0f);
    if (!computePenetration(geomA, geomB, dataA, dataB, &relB, supportA.basicNoShell, supportB.transformNoShell,
                            supportA.bestGuess1, supportB.bestGuess2, &v, &pA, &pB, &m_simplexSolver)) {
        *direction = toWorldDir(v);
        return false;
    }
    *pointA = toWorldPoint(pA);
    *pointB = toWorldPoint(pB);
    *direction = toWorldDir(v);
    return true;
}

}  // namespace Physics

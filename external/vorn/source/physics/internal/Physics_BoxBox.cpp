#include "physics/internal/Physics_BoxBox.h"

#include <cmath>

#include "physics/internal/Physics_Box.h"
#include "physics/internal/Physics_Contact.h"
#include "physics/internal/Physics_Manifold.h"
#include "physics/internal/Physics_Material.h"
#include "physics/internal/Physics_TriDummy.h"

namespace Physics {

namespace {

Vector4 bbCross(const Vector4& a, const Vector4& b) {
    return Vector4(a.getY() * b.getZ() - a.getZ() * b.getY(), a.getZ() * b.getX() - a.getX() * b.getZ(),
                   a.getX() * b.getY() - a.getY() * b.getX(), 0.0f);
}

Vector4 bbDirection(Vector4 v) {
    v.setW(0.0f);
    return v;
}

bool bbIsSoft(const PhysicsMaterial* m) { return m != nullptr && (m->minSoftK != 0.0f || m->minSoftS != 0.0f); }

// The two boxes seen from g1's frame, in plain floats: the search runs
// fifteen short sums per pair.
struct BoxPair {
    float hA[3], hB[3];
    float c[3];     // g2's centre
    float b[3][3];  // g2's axes, b[m][k] = component k of axis m

    // Gap between the two projections on the unit axis L (negative: overlap).
    float separation(const float* L) const {
        const float centre = std::fabs(c[0] * L[0] + c[1] * L[1] + c[2] * L[2]);
        const float ra = hA[0] * std::fabs(L[0]) + hA[1] * std::fabs(L[1]) + hA[2] * std::fabs(L[2]);
        float rb = 0.0f;
        for (int m = 0; m < 3; ++m) rb += std::fabs(hB[m] * (b[m][0] * L[0] + b[m][1] * L[1] + b[m][2] * L[2]));
        return centre - ra - rb;
    }
};

float bbClamp(float v, float h) { return v < -h ? -h : (v > h ? h : v); }

}  // namespace

namespace PhysicsCollisionFunctions {

OBBSeparation findOBBSeparation(const PhysicsGeometry* g1, const PhysicsGeometry* g2, Vector4* cache,
                                const Matrix4* pose1, const Matrix4* pose2) {
    const Matrix4& m1 = *pose1;
    const Matrix4& m2 = *pose2;
    const float tolerance = g1->m_shellThickness + g2->m_shellThickness;
    auto toLocal = [&m1](const Vector4& v) {
        return Vector4(dot(v, m1.getCol0()), dot(v, m1.getCol1()), dot(v, m1.getCol2()), 0.0f);
    };
    auto toWorld = [&m1](const Vector4& v) {
        return m1.getCol0() * v.getX() + m1.getCol1() * v.getY() + m1.getCol2() * v.getZ();
    };

    BoxPair p;
    const Vector4 hA = static_cast<const PhysicsGeometry_OBB*>(g1)->m_halfExtents;
    const Vector4 hB = static_cast<const PhysicsGeometry_OBB*>(g2)->m_halfExtents;
    const Vector4 c = toLocal(bbDirection(m2.getCol3() - m1.getCol3()));
    for (int k = 0; k < 3; ++k) {
        p.hA[k] = hA.getElem(k);
        p.hB[k] = hB.getElem(k);
        p.c[k] = c.getElem(k);
        const Vector4 axis = toLocal(bbDirection(m2.getCol(k)));
        for (int i = 0; i < 3; ++i) p.b[k][i] = axis.getElem(i);
    }

    OBBSeparation r;
    float best[3] = {0.0f, 0.0f, 0.0f};
    bool haveBest = false;
    // Takes the axis (x, y, z) / length if it beats the best; true when it
    // separates the boxes.
    // The separation scales with the axis, so one division normalises it.
    auto consider = [&](float x, float y, float z, float length) {
        const float L[3] = {x, y, z};
        const float s = p.separation(L) / length;
        ++r.axesTested;
        if (!(s > r.separation)) return false;
        r.separation = s;
        best[0] = x / length, best[1] = y / length, best[2] = z / length;
        haveBest = true;
        return s > tolerance;
    };

    bool separated = false;
    cache->setW(0.0f);
    const Vector4 cached = toLocal(*cache);
    const float cachedLength = length(cached);
    if (cachedLength > 0.0f) separated = consider(cached.getX(), cached.getY(), cached.getZ(), cachedLength);

    for (int i = 0; i < 3 && !separated; ++i) {
        const float* bi = p.b[i];
        const float l = std::sqrt(bi[0] * bi[0] + bi[1] * bi[1] + bi[2] * bi[2]);
        if (l > 0.0f) separated = consider(bi[0], bi[1], bi[2], l);
        if (!separated) separated = consider(i == 0, i == 1, i == 2, 1.0f);
    }
    for (int j = 0; j < 3 && !separated; ++j) {
        const float bx = p.b[j][0], by = p.b[j][1], bz = p.b[j][2];
        // a0 x bj, a1 x bj, a2 x bj; parallel edges give no axis.
        const float edges[3][3] = {{0.0f, -bz, by}, {bz, 0.0f, -bx}, {-by, bx, 0.0f}};
        for (int i = 0; i < 3 && !separated; ++i) {
            const float* e = edges[i];
            const float l = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
            if (l > 0.0f) separated = consider(e[0], e[1], e[2], l);
        }
    }
    r.axis = toWorld(Vector4(best[0], best[1], best[2], 0.0f));
    r.found = haveBest;
    if (haveBest) *cache = r.axis;
    if (separated) {
        r.separated = true;
        return r;
    }

    // Alternating projection onto the two boxes, from halfway between them.
    float P[3] = {0.5f * p.c[0], 0.5f * p.c[1], 0.5f * p.c[2]};
    for (int k = 0; k < 6; ++k) {
        const float rel[3] = {P[0] - p.c[0], P[1] - p.c[1], P[2] - p.c[2]};
        float inB[3] = {p.c[0], p.c[1], p.c[2]};
        for (int m = 0; m < 3; ++m) {
            const float q = bbClamp(rel[0] * p.b[m][0] + rel[1] * p.b[m][1] + rel[2] * p.b[m][2], p.hB[m]);
            for (int i = 0; i < 3; ++i) inB[i] += q * p.b[m][i];
        }
        for (int i = 0; i < 3; ++i) P[i] = 0.5f * (bbClamp(P[i], p.hA[i]) + inB[i]);
    }
    r.point = m1 * Vector4(P[0], P[1], P[2], 1.0f);
    return r;
}

int narrowCollideOBBWithOBB(const PhysicsGeometry* g1, const PhysicsGeometry* g2, PhysicsContact* contacts,
                            unsigned int maxContacts, Vector4* separatingAxis, const Matrix4*, const Matrix4* pose1,
                            const Matrix4*, const Matrix4* pose2, PhysicsIntersectionUnit*) {
    const OBBSeparation r = findOBBSeparation(g1, g2, separatingAxis, pose1, pose2);
    if (r.separated || !r.found) return 0;
    Vector4 normal = r.axis;
    if (dot(normal, bbDirection(pose2->getCol3() - pose1->getCol3())) < 0.0f) normal = -normal;
    const float depth = g1->m_shellThickness + g2->m_shellThickness - r.separation;
    // Poses that are not numbers give no contact rather than a poisoned one.
    if (!std::isfinite(depth) || !std::isfinite(lengthSqr(normal)) || !std::isfinite(lengthSqr(r.point))) return 0;
    const bool hard = !bbIsSoft(g1->m_material) && !bbIsSoft(g2->m_material);
    return static_cast<int>(generateContactManifold(g2, g1, PhysicsGeometry_OBB::generateContactShape,
                                                    PhysicsGeometry_OBB::generateContactShape, &r.point, &normal,
                                                    depth, contacts, maxContacts, contacts, nullptr, nullptr, hard));
}

bool testTriangleWithAABB(const Vector4& centre, const Vector4& h, const Vector4& q0, const Vector4& q1,
                          const Vector4& q2) {
    const Vector4 p0 = bbDirection(q0 - centre), p1 = bbDirection(q1 - centre), p2 = bbDirection(q2 - centre);
    // Fails when the projections [lo, hi] miss [-r, r]; touching overlaps.
    auto apart = [](float a, float b, float c, float r) {
        return std::fmin(a, std::fmin(b, c)) > r || std::fmax(a, std::fmax(b, c)) < -r;
    };
    for (int axis : {1, 0, 2})
        if (apart(p0.getElem(axis), p1.getElem(axis), p2.getElem(axis), h.getElem(axis))) return false;

    // The plane test is scale-free, so the normal needs no normalising; a
    // triangle without area has none.
    const Vector4 n = bbCross(p0 - p2, p0 - p1);
    if (!(lengthSqr(n) > 0.0f)) return false;
    const float d = dot(p0, n);
    const float rn = std::fabs(n.getX()) * h.getX() + std::fabs(n.getY()) * h.getY() + std::fabs(n.getZ()) * h.getZ();
    if (!(d >= -rn && d <= rn)) return false;

    const Vector4 edges[3] = {p1 - p0, p2 - p1, p0 - p2};
    for (const Vector4& e : edges) {
        const float ex = e.getX(), ey = e.getY(), ez = e.getZ();
        const float ax = std::fabs(ex), ay = std::fabs(ey), az = std::fabs(ez);
        // x cross e, y cross e, z cross e.
        if (apart(-p0.getY() * ez + p0.getZ() * ey, -p1.getY() * ez + p1.getZ() * ey, -p2.getY() * ez + p2.getZ() * ey,
                  h.getY() * az + h.getZ() * ay))
            return false;
        if (apart(p0.getX() * ez - p0.getZ() * ex, p1.getX() * ez - p1.getZ() * ex, p2.getX() * ez - p2.getZ() * ex,
                  h.getX() * az + h.getZ() * ax))
            return false;
        if (apart(-p0.getX() * ey + p0.getY() * ex, -p1.getX() * ey + p1.getY() * ex, -p2.getX() * ey + p2.getY() * ex,
                  h.getX() * ay + h.getY() * ax))
            return false;
    }
    return true;
}

bool testTriangleWithAABB2D(const Vector4& centre, const Vector4& h, const Vector4& q0, const Vector4& q1,
                            const Vector4& q2) {
    const Vector4 p0 = q0 - centre, p1 = q1 - centre, p2 = q2 - centre;
    auto apart = [](float a, float b, float c, float r) {
        return std::fmin(a, std::fmin(b, c)) > r || std::fmax(a, std::fmax(b, c)) < -r;
    };
    for (int axis : {0, 2})
        if (apart(p0.getElem(axis), p1.getElem(axis), p2.getElem(axis), h.getElem(axis))) return false;
    const Vector4 edges[3] = {p1 - p0, p2 - p1, p0 - p2};
    for (const Vector4& e : edges) {
        const float ex = e.getX(), ez = e.getZ();
        if (apart(-p0.getX() * ez + p0.getZ() * ex, -p1.getX() * ez + p1.getZ() * ex, -p2.getX() * ez + p2.getZ() * ex,
                  h.getX() * std::fabs(ez) + h.getZ() * std::fabs(ex)))
            return false;
    }
    return true;
}

}  // namespace PhysicsCollisionFunctions

bool swapNormalIfNecessaryGroundGeom(const PhysicsGeometry_TriDummy* triangle, const Vector4& m,
                                     const Vector4& bodyPosition, const Vector4& velocityA, const Vector4& velocityB,
                                     Vector4& n, Vector4& pointA, Vector4& pointB, bool& missed) {
    static const float sVelThreshold = 0.1f;
    const float c = dot(m, n);
    if (std::fabs(c) < 0.866925f) return false;
    const Vector4* t = triangle->m_triangleVertices;

    // Probe from point B through the triangle's plane to its mirror image.
    Vector4 r = pointB;
    if (std::fabs(c) < 0.95f) r += (c > 0.0f ? n - m : n + m) * 0.02f;
    const Vector4 w = n * (-2.0f * dot(n, bbDirection(r - t[0])));
    const Vector4 e1 = bbDirection(t[1] - t[0]), e2 = bbDirection(t[2] - t[0]), s = bbDirection(r - t[0]);
    const Vector4 p = bbCross(w, e2);
    const float det = dot(e1, p);
    bool hit = std::fabs(det) >= 1e-6f;
    if (hit) {
        const float u = dot(s, p) / det;
        const Vector4 h = bbCross(s, e1);
        const float v = dot(w, h) / det;
        const float f = dot(e2, h) / det;
        hit = u >= -1e-6f && u <= 1.000001f && v >= -1e-6f && u + v <= 1.000001f && f >= -1e-6f && f <= 1.000001f;
    }
    if (!hit) {
        missed = true;
        return false;
    }
    missed = false;

    const Vector4 a = bbDirection(pointA - t[0]);
    const Vector4 b = bbDirection(bodyPosition - pointB);
    const float la = length(a), lb = length(b);
    if (la > 0.001f && lb > 0.001f) {
        const float ka = dot(a, n) / la, kb = dot(b, n) / lb;
        if ((std::fabs(ka) > std::fabs(kb) ? ka : kb) >= 0.0f) return false;
    } else if (la >= lb) {
        if (dot(b, n) >= 0.0f) return false;
    } else if (dot(a, n) >= 0.0f) {
        return false;
    }

    const float s1 = -dot(n, velocityA), s2 = -dot(n, velocityB);
    if (std::fabs(s1) > std::fabs(s2)) {
        if (s1 > sVelThreshold) return false;
    } else if (s2 < -sVelThreshold) {
        return false;
    }

    n = -n;
    const Vector4 swap = pointA;
    pointA = pointB;
    pointB = swap;
    return true;
}

}  // namespace Physics

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>

#include "PhysicsTestWorld.h"
#include "physics/internal/Physics_GJK.h"

using namespace Physics;
using namespace PhysicsTest;

namespace {

// Supports written for the test straight from the shape definitions:
// sphere = centre + r * unit direction, box = sign of each lane times the
// half extent.
Vector4 sphereLocal(const Vector4& d, const PhysicsGeometry* g) {
    const float r = static_cast<const PhysicsGeometry_Sphere*>(g)->m_radius;
    const float len = std::sqrt(d.getX() * d.getX() + d.getY() * d.getY() + d.getZ() * d.getZ());
    if (len <= 1e-12f) return Vector4(r, 0.0f, 0.0f, 1.0f);
    return Vector4(d.getX() / len * r, d.getY() / len * r, d.getZ() / len * r, 1.0f);
}
Vector4 boxLocal(const Vector4& d, const PhysicsGeometry* g) {
    const Vector4 h = static_cast<const PhysicsGeometry_OBB*>(g)->m_halfExtents;
    return Vector4(d.getX() >= 0 ? h.getX() : -h.getX(), d.getY() >= 0 ? h.getY() : -h.getY(),
                   d.getZ() >= 0 ? h.getZ() : -h.getZ(), 1.0f);
}
template <Vector4 (*Local)(const Vector4&, const PhysicsGeometry*)>
void basic(Vector4* out, const Vector4* d, void*, const PhysicsGeometry* g) {
    *out = Local(*d, g);
}
template <Vector4 (*Local)(const Vector4&, const PhysicsGeometry*)>
void transform(Vector4* out, const Vector4* d, const Matrix4* pose, void*, const PhysicsGeometry* g) {
    const Vector4 local(dot(pose->getCol0(), *d), dot(pose->getCol1(), *d), dot(pose->getCol2(), *d), 0.0f);
    *out = *pose * Local(local, g);
}
template <Vector4 (*Local)(const Vector4&, const PhysicsGeometry*)>
void guess1(float* values, const Vector4* dirs, unsigned n, void*, const PhysicsGeometry* g) {
    for (unsigned i = 0; i < n; ++i) {
        Vector4 p = Local(-dirs[i], g);
        p.setW(0.0f);
        values[i] = dot(p, dirs[i]);
    }
}
template <Vector4 (*Local)(const Vector4&, const PhysicsGeometry*)>
int guess2(float* values, const Vector4* dirs, unsigned n, float& best, const Matrix4* pose, void* data,
           const PhysicsGeometry* g) {
    best = FLT_MAX;
    int index = -1;
    for (unsigned i = 0; i < n; ++i) {
        Vector4 p;
        transform<Local>(&p, &dirs[i], pose, data, g);
        p.setW(0.0f);
        values[i] = dot(p, dirs[i]) - values[i];
        if (values[i] < best) best = values[i], index = static_cast<int>(i);
    }
    return index;
}
GJKSupportFunctions sphereFns = {basic<sphereLocal>, transform<sphereLocal>, guess1<sphereLocal>, guess2<sphereLocal>};
GJKSupportFunctions boxFns = {basic<boxLocal>, transform<boxLocal>, guess1<boxLocal>, guess2<boxLocal>};

Matrix4 pose(float x, float y, float z, const Vectormath::Aos::Vector3& angles = Vectormath::Aos::Vector3(0.0f)) {
    Matrix4 m = Matrix4::rotationZYX(angles);
    m.setCol3(Vector4(x, y, z, 1.0f));
    return m;
}

struct Shapes {
    PhysicsGeometry_Init init(float shell) {
        PhysicsGeometry_Init i;
        i.shellThickness = shell;
        return i;
    }
};

}  // namespace

TEST(SimplexSolver, TriangleVoronoiRegions) {
    struct Case {
        Vector4 a, b, c, point;
        float wa, wb, wc;
    } cases[] = {
        {{1, 1, 0, 0}, {3, 1, 0, 0}, {1, 3, 0, 0}, {1, 1, 0, 1}, 1, 0, 0},          // vertex a
        {{-1, 1, 0, 0}, {1, 1, 0, 0}, {0, 3, 0, 0}, {0, 1, 0, 1}, 0.5f, 0.5f, 0},   // edge ab
        {{-1, -1, 1, 0}, {2, -1, 1, 0}, {-1, 2, 1, 0}, {0, 0, 1, 1}, 1.f / 3, 1.f / 3, 1.f / 3},  // interior
        {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 1}, 1, 0, 0},          // all at one point
    };
    for (const Case& c : cases) {
        ClosestPointResult r;
        EXPECT_TRUE(SimplexSolver::closestPointOnTriangleToOrigin(&c.a, &c.b, &c.c, c.b - c.a, c.c - c.a, &r));
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(r.m_closestPoint[i], c.point[i], 1e-5f) << i;
        EXPECT_NEAR(r.m_barycentricCoords[0], c.wa, 1e-5f);
        EXPECT_NEAR(r.m_barycentricCoords[1], c.wb, 1e-5f);
        EXPECT_NEAR(r.m_barycentricCoords[2], c.wc, 1e-5f);
        EXPECT_EQ(r.m_barycentricCoords[3], 0.0f);
    }
    // A triangle a ten-thousandth across around the origin is solved like a
    // large one: the tests are relative to its size.
    const Vector4 a(1e-4f, 0, 0, 0), b(0, 1e-4f, 0, 0), c(-1e-4f, -1e-4f, 0, 0);
    ClosestPointResult r;
    SimplexSolver::closestPointOnTriangleToOrigin(&a, &b, &c, b - a, c - a, &r);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.m_barycentricCoords[i], 1.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(length(Vector4(r.m_closestPoint.getX(), r.m_closestPoint.getY(), r.m_closestPoint.getZ(), 0)), 0.0f,
                1e-9f);
}

TEST(SimplexSolver, TetrahedronInsideOutsideAndFlat) {
    const Vector4 a(-1, -1, -1, 0), b(2, -1, -1, 0), c(-1, 2, -1, 0), d(-1, -1, 2, 0);
    ClosestPointResult r;
    EXPECT_FALSE(SimplexSolver::closestPointOnTetrahedronToOrigin(&a, &b, &c, &d, &r));
    EXPECT_FALSE(r.m_degenerate);
    for (bool used : r.m_usedVertices) EXPECT_TRUE(used);

    const Vector4 off(0, 0, 5, 0);
    const Vector4 a2 = a + off, b2 = b + off, c2 = c + off, d2 = d + off;
    EXPECT_TRUE(SimplexSolver::closestPointOnTetrahedronToOrigin(&a2, &b2, &c2, &d2, &r));
    EXPECT_NEAR(r.m_closestPoint.getZ(), 4.0f, 1e-5f);  // face (a, b, c) at z = 4
    EXPECT_FALSE(r.m_usedVertices[3]);

    const Vector4 flat(0.5f, 0.5f, -1, 0);
    EXPECT_FALSE(SimplexSolver::closestPointOnTetrahedronToOrigin(&a, &b, &c, &flat, &r));
    EXPECT_TRUE(r.m_degenerate);
}

TEST(PhysicsGJK, SpheresWithinTheirShellsTouchOnTheCentreLine) {
    Shapes s;
    PhysicsGeometry_Init i = s.init(0.05f);
    PhysicsGeometry_Sphere a(&i, 1.0f), b(&i, 1.0f);
    PhysicsGJK gjk;
    const Matrix4 pa = pose(2.08f, 0, 0), pb = pose(0, 0, 0);
    Vector4 dir(0.0f), pointA, pointB;
    ASSERT_TRUE(gjk.collideConvexObjects(&a, &b, nullptr, nullptr, &pa, &pb, sphereFns, sphereFns, &dir, &pointA,
                                         &pointB));
    EXPECT_NEAR(pointA.getX(), 1.03f, 1e-4f);
    EXPECT_NEAR(pointB.getX(), 1.05f, 1e-4f);
    EXPECT_NEAR(pointA.getY(), 0.0f, 1e-5f);
    EXPECT_GT(dir.getX(), 0.0f);  // from B towards A
    EXPECT_NEAR(length(dir), 0.08f, 1e-4f);

    // 2.2 apart along the warm start: rejected by the quick projection.
    const Matrix4 far = pose(2.2f, 0, 0);
    dir = Vector4(1, 0, 0, 0);
    EXPECT_FALSE(gjk.collideConvexObjects(&a, &b, nullptr, nullptr, &far, &pb, sphereFns, sphereFns, &dir, &pointA,
                                          &pointB));
    EXPECT_GT(dir.getX(), 0.0f);

    // Test only: a zero start direction becomes +x and is written back.
    dir = Vector4(0.0f);
    EXPECT_TRUE(gjk.collideConvexObjects(&a, &b, nullptr, nullptr, &pa, &pb, sphereFns, sphereFns, &dir, nullptr,
                                         nullptr));
    EXPECT_EQ(dir.getX(), 1.0f);

    // Overlap test: true with a zero direction; apart: false with a direction.
    dir = Vector4(0, 1, 0, 0);
    EXPECT_TRUE(gjk.testConvexObjects(&a, &b, nullptr, nullptr, &pa, &pb, sphereFns, sphereFns, &dir));
    EXPECT_EQ(lengthSqr(dir), 0.0f);
    const Matrix4 apart = pose(0, 3.0f, 0);
    dir = Vector4(1, 0, 0, 0);
    EXPECT_FALSE(gjk.testConvexObjects(&a, &b, nullptr, nullptr, &apart, &pb, sphereFns, sphereFns, &dir));
    EXPECT_GT(dir.getY(), 0.0f);

    // No poses: both shapes sit at the origin, so they overlap.
    dir = Vector4(1, 0, 0, 0);
    EXPECT_TRUE(gjk.testConvexObjects(&a, &b, nullptr, nullptr, nullptr, nullptr, sphereFns, sphereFns, &dir));
}

// Random separated pairs against closed forms: a sphere against a posed box
// (centre clamped into the box) and two axis-aligned boxes (gaps per axis).
TEST(PhysicsGJK, SeparatedDistancesMatchClosedForms) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    Shapes s;
    PhysicsGeometry_Init wide = s.init(10.0f);  // large shells: every pair converges
    PhysicsGJK gjk;
    int checked = 0;
    for (int n = 0; n < 2000; ++n) {
        const Vector4 h(0.2f + std::fabs(u(rng)), 0.2f + std::fabs(u(rng)), 0.2f + std::fabs(u(rng)), 0.0f);
        PhysicsGeometry_OBB box(&wide, h);
        PhysicsGeometry_Sphere sphere(&wide, 0.1f + std::fabs(u(rng)) * 0.5f);
        const Matrix4 pb = pose(u(rng) * 3, u(rng) * 3, u(rng) * 3, Vectormath::Aos::Vector3(u(rng) * 3, u(rng) * 3, u(rng) * 3));
        const Matrix4 ps = pose(u(rng) * 4, u(rng) * 4, u(rng) * 4);
        // Closed form in the box frame.
        const Matrix4 inv = Vectormath::Aos::orthoInverse(pb);
        const Vector4 c = inv * ps.getCol3();
        const float cx = std::clamp(c.getX(), -h.getX(), h.getX()), cy = std::clamp(c.getY(), -h.getY(), h.getY()),
                    cz = std::clamp(c.getZ(), -h.getZ(), h.getZ());
        const float centre = std::sqrt((c.getX() - cx) * (c.getX() - cx) + (c.getY() - cy) * (c.getY() - cy) +
                                       (c.getZ() - cz) * (c.getZ() - cz));
        const float expected = centre - sphere.m_radius;
        if (expected < 0.01f) continue;
        Vector4 dir(u(rng), u(rng), u(rng), 0.0f), pA, pB;
        ASSERT_TRUE(gjk.collideConvexObjects(&sphere, &box, nullptr, nullptr, &ps, &pb, sphereFns, boxFns, &dir, &pA,
                                             &pB));
        // The separating vector joins two points of the shapes, so it is never
        // shorter than the true distance; on the curved side it ends within a
        // part in a thousand (the seeded Bullet comparison holds the rest).
        EXPECT_GE(length(dir), expected - 1e-4f) << n;
        EXPECT_LE(length(dir), expected * 1.001f + 1e-4f) << n;
        // The reported points sit on the shells along the separating direction.
        const Vector4 gap = pA - pB;
        EXPECT_NEAR(dot(gap, dir) / length(dir), length(dir) - 20.0f, 1e-3f) << n;
        ++checked;
    }
    EXPECT_GT(checked, 500);

    for (int n = 0; n < 2000; ++n) {
        const Vector4 ha(0.1f + std::fabs(u(rng)), 0.1f + std::fabs(u(rng)), 0.1f + std::fabs(u(rng)), 0.0f);
        const Vector4 hb(0.1f + std::fabs(u(rng)), 0.1f + std::fabs(u(rng)), 0.1f + std::fabs(u(rng)), 0.0f);
        PhysicsGeometry_OBB a(&wide, ha), b(&wide, hb);
        const Matrix4 pa = pose(u(rng) * 4, u(rng) * 4, u(rng) * 4), pb = pose(u(rng) * 4, u(rng) * 4, u(rng) * 4);
        float sq = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const float gap = std::fabs(pa.getCol3()[k] - pb.getCol3()[k]) - ha[k] - hb[k];
            if (gap > 0.0f) sq += gap * gap;
        }
        const float expected = std::sqrt(sq);
        if (expected < 0.01f) continue;
        Vector4 dir(1.0f, 0.0f, 0.0f, 0.0f), pA, pB;
        ASSERT_TRUE(gjk.collideConvexObjects(&a, &b, nullptr, nullptr, &pa, &pb, boxFns, boxFns, &dir, &pA, &pB));
        EXPECT_NEAR(length(dir), expected, 1e-4f * std::max(1.0f, expected)) << n;
    }
}

TEST(PhysicsGJK, OverlappingCoresAreNeverReportedApart) {
    Shapes s;
    PhysicsGeometry_Init zero = s.init(0.0f);
    PhysicsGJK gjk;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int n = 0; n < 500; ++n) {
        PhysicsGeometry_OBB a(&zero, Vector4(1, 1, 1, 0)), b(&zero, Vector4(0.5f, 0.7f, 0.3f, 0));
        const Matrix4 pa = pose(0, 0, 0, Vectormath::Aos::Vector3(u(rng), u(rng), u(rng)));
        const Matrix4 pb = pose(u(rng), u(rng), u(rng), Vectormath::Aos::Vector3(u(rng), u(rng), u(rng)));
        Vector4 dir(u(rng), u(rng), u(rng), 0.0f), pA, pB;
        EXPECT_TRUE(gjk.collideConvexObjects(&a, &b, nullptr, nullptr, &pa, &pb, boxFns, boxFns, &dir, &pA, &pB)) << n;
        Vector4 test(u(rng), u(rng), u(rng), 0.0f);
        EXPECT_TRUE(gjk.testConvexObjects(&a, &b, nullptr, nullptr, &pa, &pb, boxFns, boxFns, &test)) << n;
    }
}

namespace {
// A side whose every support point lies a little closer than the last: the
// loop keeps making progress and only the pass limit ends it.
void creepingSupport(Vector4* out, const Vector4*, void* data, const PhysicsGeometry*) {
    int& calls = *static_cast<int*>(data);
    ++calls;
    *out = Vector4(1.0f + 1.0f / static_cast<float>(calls), 0.0f, 0.0f, 1.0f);
}
void originSupport(Vector4* out, const Vector4*, const Matrix4*, void*, const PhysicsGeometry*) {
    *out = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
}
}  // namespace

TEST(SimplexSolver, DistanceLoopEndsAfterItsPassLimitWithTheLastPair) {
    PhysicsGeometry_Init init;
    PhysicsGeometry_Sphere a(&init, 1.0f), b(&init, 1.0f);
    SimplexSolver solver;
    int calls = 0;
    const Matrix4 identity = Matrix4::identity();
    Vector4 v(1.0f, 0.0f, 0.0f, 0.0f);
    bool converged = false, mayIntersect = true;
    solver.prepareForClosestPointCheck(1e6f, &a, &b, &calls, nullptr, &identity, creepingSupport, originSupport, &v,
                                       converged, mayIntersect);
    EXPECT_EQ(calls, SimplexSolver::kMaxIterations);
    EXPECT_TRUE(converged);
    EXPECT_NEAR(v.getX(), 1.0f + 1.0f / SimplexSolver::kMaxIterations, 1e-5f);
    EXPECT_NEAR(solver.m_cachedPointA.getX(), v.getX(), 1e-6f);
}

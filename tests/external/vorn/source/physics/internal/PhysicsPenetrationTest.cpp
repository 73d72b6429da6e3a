#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btGjkConvexCast.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <string>

#include "PhysicsBulletReference.h"
#include "PhysicsConvexSupports.h"
#include "physics/internal/Physics_Capsule.h"
#include "physics/internal/Physics_Cylinder.h"
#include "physics/internal/Physics_GJK.h"
#include "physics/internal/Physics_Shapes.h"
#include "physics/internal/Physics_TriDummy.h"

using namespace Physics;
using namespace PhysicsTest;

namespace {

Matrix4 at(float x, float y, float z) {
    Matrix4 m = Matrix4::identity();
    m.setCol3(Vector4(x, y, z, 1.0f));
    return m;
}

float angleDegrees(const Vector4& a, const Vector4& b) {
    const float c = dot(a, b) / (length(a) * length(b));
    return std::acos(std::clamp(c, -1.0f, 1.0f)) * 57.29578f;
}

// A geometry that only carries a shell; the shape comes through the data.
struct Carrier {
    explicit Carrier(float shell) : init(makeInit(shell)), geometry(&init, 0.0f) {}
    static PhysicsGeometry_Init makeInit(float shell) {
        PhysicsGeometry_Init i;
        i.shellThickness = shell;
        return i;
    }
    PhysicsGeometry_Init init;
    PhysicsGeometry_Sphere geometry;
};

ConvexSpec sphereOf(float r) {
    ConvexSpec s;
    s.kind = ConvexSpec::Sphere;
    s.radius = r;
    return s;
}

const ConvexSpec::Kind kKinds[] = {ConvexSpec::Sphere, ConvexSpec::Box, ConvexSpec::Capsule, ConvexSpec::Cylinder};

}  // namespace

TEST(PenetrationDirections, FixedSetIsUnitDistinctAndCopiedIntoEveryGJK) {
    const Vector4* d = PenetrationDirections();
    for (int i = 0; i < PhysicsGJK::kFixedPenetrationDirections; ++i) {
        EXPECT_NEAR(length(d[i]), 1.0f, 2e-5f) << i;
        EXPECT_EQ(d[i].getW(), 0.0f);
        for (int j = 0; j < i; ++j) EXPECT_LT(dot(d[i], d[j]), 0.99f) << i << " " << j;
    }
    PhysicsGJK gjk;
    for (int i = 0; i < PhysicsGJK::kFixedPenetrationDirections; ++i)
        EXPECT_EQ(lengthSqr(gjk.m_penetrationDirections[i] - d[i]), 0.0f);
}

TEST(PhysicsGJKPenetration, UnitSpheresHalfOverlappingMeetOnTheCentreLine) {
    Carrier a(0.0f), b(0.0f);
    ConvexSpec unit = sphereOf(1.0f), unitB = sphereOf(1.0f);
    GJKSupportFunctions fns = specFunctions();
    PhysicsGJK gjk;
    const Matrix4 relB = at(1.5f, 0, 0);
    Vector4 v(0.0f, 1.0f, 0.0f, 0.0f), pA, pB;
    ASSERT_TRUE(gjk.computePenetration(&a.geometry, &b.geometry, &unit, &unitB, &relB, fns.basicNoShell,
                                       fns.transformNoShell, fns.bestGuess1, fns.bestGuess2, &v, &pA, &pB,
                                       &gjk.m_simplexSolver));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(pA[i], i == 0 ? 1.0f : 0.0f, 1e-4f) << i;
        EXPECT_NEAR(pB[i], i == 0 ? 0.5f : 0.0f, 1e-4f) << i;
    }
    EXPECT_EQ(pA.getW(), 1.0f);
    EXPECT_LT(v.getX(), 0.0f);  // from B towards A
    EXPECT_LT(angleDegrees(v, Vector4(-1, 0, 0, 0)), 0.01f);

    // Through the public entry, with the sphere pair posed in the world.
    const Matrix4 pa = at(3, 1, 2), pb = at(4.5f, 1, 2);
    Vector4 dir(0.0f), wA, wB;
    ASSERT_TRUE(gjk.collideConvexObjects(&a.geometry, &b.geometry, &unit, &unitB, &pa, &pb, fns, fns, &dir, &wA, &wB));
    EXPECT_NEAR(wA.getX(), 4.0f, 1e-4f);
    EXPECT_NEAR(wB.getX(), 3.5f, 1e-4f);
}

TEST(PhysicsGJKPenetration, OverlapsThatCannotBeMeasuredReportNoContact) {
    Carrier a(0.0f), b(0.0f);
    ConvexSpec unit = sphereOf(1.0f), unitB = sphereOf(1.0f);
    GJKSupportFunctions fns = specFunctions();
    PhysicsGJK gjk;
    Vector4 pA(7.0f), pB(7.0f);

    // A NaN pose: no overlap value is usable, so there is no direction.
    const float nan = std::nanf("");
    const Matrix4 broken = at(nan, 0, 0);
    Vector4 v(1, 0, 0, 0);
    EXPECT_FALSE(gjk.computePenetration(&a.geometry, &b.geometry, &unit, &unitB, &broken, fns.basicNoShell,
                                        fns.transformNoShell, fns.bestGuess1, fns.bestGuess2, &v, &pA, &pB,
                                        &gjk.m_simplexSolver));
    Vector4 dir(1, 0, 0, 0);
    const Matrix4 origin = at(0, 0, 0);
    EXPECT_FALSE(
        gjk.collideConvexObjects(&a.geometry, &b.geometry, &unit, &unitB, &origin, &broken, fns, fns, &dir, &pA, &pB));
    EXPECT_EQ(pA.getX(), 7.0f);  // points untouched

    // Spheres exactly touching with shells 0: the best overlap is 0, so
    // the shapes are apart along the best direction.
    const Matrix4 touching = at(2.0f, 0, 0);
    v = Vector4(1, 0, 0, 0);
    EXPECT_FALSE(gjk.computePenetration(&a.geometry, &b.geometry, &unit, &unitB, &touching, fns.basicNoShell,
                                        fns.transformNoShell, fns.bestGuess1, fns.bestGuess2, &v, &pA, &pB,
                                        &gjk.m_simplexSolver));
    EXPECT_EQ(lengthSqr(v - Vector4(-1, 0, 0, 0)), 0.0f);
}

namespace {
unsigned g_lastDirectionCount = 0;
void countingGuess1(float* values, const Vector4* dirs, unsigned n, void* data, const PhysicsGeometry* g) {
    g_lastDirectionCount = n;
    specGuess1(values, dirs, n, data, g);
}
}  // namespace

TEST(PhysicsGJKPenetration, TriangleProxyAddsItsNormalUnlessItHasNoArea) {
    PhysicsGeometry_Init init;
    PhysicsGeometry_TriDummy tri(&init);
    Carrier b(0.0f);
    ConvexSpec thin;  // the triangle's stand-in: a flat box
    thin.kind = ConvexSpec::Box;
    thin.half = Vector4(1.0f, 0.01f, 1.0f, 0.0f);
    ConvexSpec ball = sphereOf(0.5f);
    GJKSupportFunctions fns = specFunctions();
    PhysicsGJK gjk;
    const Matrix4 relB = at(0, 0.3f, 0);
    struct Case {
        Vector4 p0, p1, p2;
        unsigned directions;
    } cases[] = {
        {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, 54},
        {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, 52},  // collinear corners
    };
    for (const Case& c : cases) {
        tri.m_triangleVertices[0] = c.p0;
        tri.m_triangleVertices[1] = c.p1;
        tri.m_triangleVertices[2] = c.p2;
        Vector4 v(0, 1, 0, 0), pA, pB;
        EXPECT_TRUE(gjk.computePenetration(&tri, &b.geometry, &thin, &ball, &relB, fns.basicNoShell,
                                           fns.transformNoShell, countingGuess1, fns.bestGuess2, &v, &pA, &pB,
                                           &gjk.m_simplexSolver));
        EXPECT_EQ(g_lastDirectionCount, c.directions);
        EXPECT_TRUE(std::isfinite(pA.getX()) && std::isfinite(pB.getY()));
    }
    Carrier a(0.0f);
    Vector4 v(0, 1, 0, 0), pA, pB;
    gjk.computePenetration(&a.geometry, &b.geometry, &thin, &ball, &relB, fns.basicNoShell, fns.transformNoShell,
                           countingGuess1, fns.bestGuess2, &v, &pA, &pB, &gjk.m_simplexSolver);
    EXPECT_EQ(g_lastDirectionCount, 52u);
}

namespace {

// Distance from a sphere to another shape in closed form (the sphere's
// centre to the shape, less the radius); NaN when A is no sphere.
double exactSphereDistance(const ConvexSpec& a, const Matrix4& pa, const ConvexSpec& b, const Matrix4& pb) {
    if (a.kind != ConvexSpec::Sphere) return std::nan("");
    const Vector4 c = Vectormath::Aos::orthoInverse(pb) * pa.getCol3();
    const double x = c.getX(), y = c.getY(), z = c.getZ();
    double d = 0.0;
    switch (b.kind) {
    case ConvexSpec::Sphere:
        d = std::sqrt(x * x + y * y + z * z) - b.radius;
        break;
    case ConvexSpec::Box: {
        double sq = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double e = std::max(0.0, std::fabs(double(c[k])) - b.half[k]);
            sq += e * e;
        }
        d = std::sqrt(sq);
        break;
    }
    case ConvexSpec::Capsule: {
        const double dy = std::max(0.0, std::fabs(y) - b.halfHeight);
        d = std::sqrt(x * x + dy * dy + z * z) - b.radius;
        break;
    }
    case ConvexSpec::Cylinder: {
        const double dr = std::max(0.0, std::sqrt(x * x + z * z) - b.radius);
        const double dy = std::max(0.0, std::fabs(y) - b.halfHeight);
        d = std::sqrt(dr * dr + dy * dy);
        break;
    }
    }
    return d - a.radius;
}

// Tallies the cases outside a tolerance and keeps the first few for the
// failure message.
struct Misses {
    int count = 0;
    int checked = 0;
    float worst = 0.0f;
    std::string first;
    void check(bool ok, float value, const std::string& what) {
        ++checked;
        worst = std::max(worst, value);
        if (ok) return;
        if (++count <= 3) first += "  " + what + "\n";
    }
    float share() const { return checked > 0 ? static_cast<float>(count) / checked : 0.0f; }
};

std::string label(const ConvexSpec& a, const ConvexSpec& b, int n) {
    return std::string(kindName(a.kind)) + "-" + kindName(b.kind) + " #" + std::to_string(n);
}

// The engine's own shape for a test shape, with the given shell.
std::unique_ptr<PhysicsGeometry> engineShape(const ConvexSpec& s, float shell) {
    PhysicsGeometry_Init init;
    init.shellThickness = shell;
    switch (s.kind) {
    case ConvexSpec::Sphere:
        return std::make_unique<PhysicsGeometry_Sphere>(&init, s.radius);
    case ConvexSpec::Box:
        return std::make_unique<PhysicsGeometry_OBB>(&init, s.half);
    case ConvexSpec::Capsule:
        return std::make_unique<PhysicsGeometry_Capsule>(&init, s.radius, s.halfHeight);
    case ConvexSpec::Cylinder:
        return std::make_unique<PhysicsGeometry_Cylinder>(&init, s.radius, s.halfHeight);
    }
    return nullptr;
}

}  // namespace

// Every convex pair of sphere, box, capsule and cylinder on seeded random
// poses. Apart: the distance against the closed form when one side is a
// sphere, else against Bullet's GJK; both distances join two points of the
// shapes, so ours may be shorter than Bullet's (Bullet's margin-free curved
// shapes stop early) but not longer. Overlapping: against Bullet's GJK with
// EPA; the estimate measures the overlap along a direction, so it is never
// shallower than the true depth.
TEST(PhysicsGJKBullet, DistancesAndPenetrationsMatchBullet) {
    PhysicsGJK gjk;
    void* cache = nullptr;  // the support cache, read by hulls only
    for (int ka = 0; ka < 4; ++ka) {
        for (int kb = ka; kb < 4; ++kb) {
            std::mt19937 rng(1000 + ka * 4 + kb);
            Misses distance, points, normals, depths, shallow, depthNormals, apart;
            for (int n = 0; n < 20000; ++n) {
                ConvexSpec sa = randomSpec(kKinds[ka], rng), sb = randomSpec(kKinds[kb], rng);
                const auto ba = bulletShape(sa), bb = bulletShape(sb);
                const btTransform ta = randomTransform(rng, 1.0f), tb = randomTransform(rng, 1.0f);
                const BulletDistance ref = bulletDistance(*ba, ta, *bb, tb);
                ASSERT_TRUE(ref.valid);
                const Matrix4 pa = toMatrix(ta), pb = toMatrix(tb);
                const auto ga = engineShape(sa, 0.0f), gb = engineShape(sb, 0.0f);
                GJKSupportFunctions& rowA = g_supportFunctions[ga->m_type];
                GJKSupportFunctions& rowB = g_supportFunctions[gb->m_type];
                // Cores closer than 1e-3 count as touching and go to the
                // penetration estimate; right at contact either answer is right.
                // Bullet's margin-free cylinders end a few thousandths long.
                const bool cylinder = sa.kind == ConvexSpec::Cylinder || sb.kind == ConvexSpec::Cylinder;
                if (ref.distance > -1e-4f && ref.distance < (cylinder ? 5e-3f : 2e-3f)) continue;
                const std::string what = label(sa, sb, n);
                if (ref.distance > 0.0f) {
                    const Matrix4 relB = Vectormath::Aos::orthoInverse(pa) * pb;
                    Vector4 v = relB.getCol3();
                    v.setW(0.0f);
                    bool converged = false, mayIntersect = true;
                    gjk.m_simplexSolver.prepareForClosestPointCheck(1e30f, ga.get(), gb.get(), &cache, &cache, &relB,
                                                                    rowA.basicNoShell, rowB.transformNoShell, &v,
                                                                    converged, mayIntersect);
                    if (!converged) {
                        distance.check(false, 1.0f, what + " did not converge at " + std::to_string(ref.distance));
                        continue;
                    }
                    gjk.m_simplexSolver.updateClosestVectorAndPoints();
                    Vector4 localA = gjk.m_simplexSolver.m_cachedPointA;
                    localA.setW(1.0f);
                    Vector4 localB = localA - gjk.m_simplexSolver.m_cachedV;
                    localB.setW(1.0f);
                    const Vector4 wA = pa * localA, wB = pa * localB, normal = pa * v;
                    const double d = length(v);
                    const double exact = exactSphereDistance(sa, pa, sb, pb);
                    // 1e-4 relative, above the float resolution of coordinates
                    // of size 2 (a few 1e-7, summed over a simplex).
                    const double err = std::isnan(exact) ? (d - ref.distance) / ref.distance : std::fabs(d - exact) / exact;
                    const double floor = 2e-6 / (std::isnan(exact) ? ref.distance : exact);
                    distance.check(err <= 1e-4 + floor, static_cast<float>(err),
                                   what + " distance " + std::to_string(d) + " vs " +
                                       std::to_string(std::isnan(exact) ? ref.distance : exact));
                    // Points and normal where Bullet's distance is right too;
                    // its margin-free cylinder points stop early.
                    if (std::fabs(d - ref.distance) > 1e-4 * ref.distance) continue;
                    if (cylinder) continue;
                    // Closest points against the extent (the pair's largest size, 2):
                    // the distance converges quadratically, the points across
                    // it only linearly, in both implementations.
                    const float pointErr = std::max(length(wA - ref.pointA), length(wB - ref.pointB)) / 2.0f;
                    points.check(pointErr <= 1e-3f, pointErr, what + " points off by " + std::to_string(pointErr));
                    const float angle = angleDegrees(normal, ref.normal);
                    normals.check(angle <= 0.5f, angle, what + " normal off by " + std::to_string(angle));
                } else {
                    Vector4 dir(1, 0, 0, 0), wA, wB;
                    const bool touching = gjk.collideConvexObjects(ga.get(), gb.get(), &cache, &cache, &pa, &pb, rowA,
                                                                   rowB, &dir, &wA, &wB);
                    apart.check(touching, 0.0f, what + " reported apart, depth " + std::to_string(-ref.distance));
                    if (!touching) continue;
                    // B's point lies beyond A's along the separating direction.
                    const float depth = dot(wB - wA, dir) / length(dir);
                    const float expected = -ref.distance;
                    const float err = std::fabs(depth - expected);
                    const std::string numbers = std::to_string(depth) + " vs " + std::to_string(expected);
                    shallow.check(depth >= expected - std::max(1e-3f, 0.03f * expected), (expected - depth) / expected,
                                  what + " shallower: " + numbers);
                    depths.check(err <= 0.03f * expected || err <= 1e-3f, err / expected, what + " depth " + numbers);
                    if (err <= 0.03f * expected || err <= 1e-3f) {
                        const float angle = angleDegrees(dir, ref.normal);
                        depthNormals.check(angle <= 3.0f, angle, what + " normal off by " + std::to_string(angle));
                    }
                }
            }
            const std::string pair = std::string(kindName(kKinds[ka])) + "-" + kindName(kKinds[kb]);
            std::printf("%s: %d apart, %.2f%% off (worst %.2g), points %.2f%%, normals %.2f%%; %d overlapping, "
                        "depth %.2f%% off (worst %.2g), normals %.2f%%\n",
                        pair.c_str(), distance.checked, 100 * distance.share(), distance.worst, 100 * points.share(),
                        100 * normals.share(), depths.checked, 100 * depths.share(), depths.worst,
                        100 * depthNormals.share());
            // Never apart or shallower; the rest as shares of the cases.
            EXPECT_EQ(apart.count, 0) << pair << "\n" << apart.first;
            EXPECT_EQ(shallow.count, 0) << pair << "\n" << shallow.first;
            EXPECT_LE(distance.share(), 0.01f) << pair << "\n" << distance.first;
            EXPECT_LE(distance.worst, 0.03f) << pair << "\n" << distance.first;
            EXPECT_LE(points.share(), 0.01f) << pair << "\n" << points.first;
            EXPECT_LE(normals.share(), 0.01f) << pair << "\n" << normals.first;
            EXPECT_LE(depths.share(), 0.08f) << pair << "\n" << depths.first;
            EXPECT_LE(depthNormals.share(), 0.12f) << pair << "\n" << depthNormals.first;
        }
    }
}

TEST(PhysicsGJKRayCast, SegmentCastsAgainstClosedForms) {
    GJKSupportFunctions fns = specFunctions();
    PhysicsGJK gjk;
    PhysicsGeometry_Init init;
    PhysicsGeometry_Sphere carrier(&init, 0.0f);
    ConvexSpec unit = sphereOf(1.0f), half = sphereOf(0.5f);
    const Matrix4 far = at(10, 0, 0), identity = Matrix4::identity();
    struct Case {
        const char* name;
        Vector4 from, to;
        const Matrix4* poseA;
        float shellA;
        bool castSphere;  // B = sphere of 0.5 at the ray point, else a point
        int result;
        float fraction;
        float hitX;
    } cases[] = {
        {"point across", {-3, 0, 0, 1}, {3, 0, 0, 1}, nullptr, 0.0f, false, 1, 1.0f / 3.0f, -1.0f},
        {"point, posed sphere", {7, 0, 0, 1}, {13, 0, 0, 1}, &far, 0.0f, false, 1, 1.0f / 3.0f, 9.0f},
        {"point, shell 0.1", {-3, 0, 0, 1}, {3, 0, 0, 1}, nullptr, 0.1f, false, 1, 1.9f / 6.0f, -1.1f},
        {"sphere across", {-3, 0, 0, 1}, {3, 0, 0, 1}, nullptr, 0.0f, true, 1, 0.25f, -1.5f},
        {"starts inside", {0.2f, 0.1f, 0, 1}, {3, 0, 0, 1}, nullptr, 0.0f, false, -1, 0.0f, 0.2f},
        {"ends short", {-3, 0, 0, 1}, {-2, 0, 0, 1}, nullptr, 0.0f, false, 0, 0.0f, 0.0f},
        {"points away", {-3, 0, 0, 1}, {-6, 0, 0, 1}, nullptr, 0.0f, false, 0, 0.0f, 0.0f},
        {"passes beside", {-3, 1.5f, 0, 1}, {3, 1.5f, 0, 1}, nullptr, 0.0f, false, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Vector4 hitPoint(7.0f), hitNormal(7.0f);
        float fraction = 7.0f;
        const int r = gjk.rayCast(&carrier, &unit, c.poseA, fns.basicNoShell, c.shellA, &c.from, &c.to, &hitPoint,
                                  &hitNormal, &fraction, c.castSphere ? &carrier : nullptr, &half, &identity,
                                  fns.transformNoShell, 0.0f);
        EXPECT_EQ(r, c.result) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(fraction, 7.0f) << c.name;  // a miss writes nothing
            EXPECT_EQ(hitPoint.getX(), 7.0f) << c.name;
            continue;
        }
        EXPECT_NEAR(fraction, c.fraction, 1e-5f) << c.name;
        EXPECT_NEAR(hitPoint.getX(), c.result < 0 ? c.from.getX() : c.from.getX() + (c.to.getX() - c.from.getX()) * c.fraction,
                    1e-4f)
            << c.name;
        if (c.result < 0) {
            EXPECT_EQ(lengthSqr(hitNormal), 0.0f) << c.name;
        } else {
            EXPECT_LT(angleDegrees(hitNormal, Vector4(-1, 0, 0, 0)), 0.01f) << c.name;
            // The point on A's shell behind the hit.
            EXPECT_NEAR(gjk.m_rayCastSolver.m_closestPointA.getX(), -1.0f - c.shellA, 1e-3f) << c.name;
        }
    }
}

TEST(PhysicsGJKRayCast, TimeOfImpactOfMovingShapes) {
    GJKSupportFunctions fns = specFunctions();
    PhysicsGJK gjk;
    PhysicsGeometry_Init init;
    PhysicsGeometry_Sphere a(&init, 0.0f), b(&init, 0.0f);
    ConvexSpec unitA = sphereOf(1.0f), unitB = sphereOf(1.0f);
    // B slides from x = -3 to x = 3 past A, which moves up by 1: they meet a
    // sixth of the way, on A's left.
    const Matrix4 a0 = at(0, 0, 0), a1 = at(0, 1, 0), b0 = at(-3, 0, 0), b1 = at(3, 1, 0);
    float fraction = -1.0f;
    Vector4 point, normal;
    ASSERT_TRUE(gjk.continuousCollideConvexObjects(&a, &b, &unitA, &unitB, &a0, &a1, &b0, &b1, fns, fns, 0.0f, 0.0f,
                                                   &fraction, &point, &normal));
    EXPECT_NEAR(fraction, 1.0f / 6.0f, 1e-5f);
    EXPECT_NEAR(point.getX(), -1.0f, 1e-3f);
    EXPECT_NEAR(point.getY(), 1.0f / 6.0f, 1e-3f);  // carried along A's motion
    EXPECT_LT(angleDegrees(normal, Vector4(-1, 0, 0, 0)), 0.05f);  // from A towards B

    // Touching at the start: a hit at fraction 0.
    const Matrix4 touching = at(-1.5f, 0, 0);
    EXPECT_TRUE(gjk.continuousCollideConvexObjects(&a, &b, &unitA, &unitB, &a0, &a1, &touching, &b1, fns, fns, 0.0f,
                                                   0.0f, &fraction, &point, &normal));
    EXPECT_EQ(fraction, 0.0f);
    // Moving apart: no hit.
    EXPECT_FALSE(gjk.continuousCollideConvexObjects(&a, &b, &unitA, &unitB, &a0, &a0, &b0, &b0, fns, fns, 0.0f, 0.0f,
                                                    &fraction, &point, &normal));
}

// Random translations of every convex pair: at the time of impact Bullet's
// GJK finds the shapes touching and before it apart; a missed cast stays
// apart all along its path.
TEST(PhysicsGJKRayCast, TimesOfImpactAgreeWithBulletDistances) {
    GJKSupportFunctions fns = specFunctions();
    PhysicsGJK gjk;
    PhysicsGeometry_Init init;
    PhysicsGeometry_Sphere a(&init, 0.0f), b(&init, 0.0f);
    for (int ka = 0; ka < 4; ++ka) {
        for (int kb = ka; kb < 4; ++kb) {
            std::mt19937 rng(2000 + ka * 4 + kb);
            std::uniform_real_distribution<float> u(-3.0f, 3.0f);
            int hits = 0, misses = 0, disagreements = 0;
            std::string first;
            for (int n = 0; n < 500; ++n) {
                ConvexSpec sa = randomSpec(kKinds[ka], rng), sb = randomSpec(kKinds[kb], rng);
                const auto ba = bulletShape(sa), bb = bulletShape(sb);
                const btTransform ta = randomTransform(rng, 0.5f);
                btTransform tb0 = randomTransform(rng, 0.5f);
                tb0.setOrigin(btVector3(u(rng), u(rng), u(rng)) * 1.5f);
                const btVector3 end(u(rng), u(rng), u(rng));
                if (bulletDistance(*ba, ta, *bb, tb0).distance < 0.01f) continue;  // starts clear
                auto bAt = [&](float t) {
                    btTransform tb = tb0;
                    tb.setOrigin(tb0.getOrigin().lerp(end, t));
                    return tb;
                };
                const Matrix4 pa = toMatrix(ta), pb0 = toMatrix(tb0), pb1 = toMatrix(bAt(1.0f));
                float fraction = -1.0f;
                Vector4 point, normal;
                const bool hit = gjk.continuousCollideConvexObjects(&a, &b, &sa, &sb, &pa, &pa, &pb0, &pb1, fns, fns,
                                                                    0.0f, 0.0f, &fraction, &point, &normal);
                const float path = static_cast<float>((end - tb0.getOrigin()).length());
                std::string problem;
                if (hit) {
                    ++hits;
                    const float atHit = bulletDistance(*ba, ta, *bb, bAt(fraction)).distance;
                    const float before = bulletDistance(*ba, ta, *bb, bAt(fraction - 0.01f / path)).distance;
                    // The cast stops within a thousandth of its simplex's size
                    // (a few thousandths here); Bullet's cylinders run long as much.
                    if (std::fabs(atHit) > 5e-3f || before <= 0.0f)
                        problem = "hit at " + std::to_string(fraction) + ": distance there " + std::to_string(atHit) +
                                  ", a hundredth before " + std::to_string(before);
                } else {
                    ++misses;
                    const int samples = 60;
                    for (int k = 0; k <= samples && problem.empty(); ++k) {
                        const float d = bulletDistance(*ba, ta, *bb, bAt(float(k) / samples)).distance;
                        if (d < -0.5f * path / samples) problem = "missed, overlap " + std::to_string(-d);
                    }
                }
                if (!problem.empty() && ++disagreements <= 3) first += "  " + label(sa, sb, n) + " " + problem + "\n";
            }
            EXPECT_EQ(disagreements, 0) << kindName(kKinds[ka]) << "-" << kindName(kKinds[kb]) << " (" << hits
                                        << " hits, " << misses << " misses)\n"
                                        << first;
        }
    }
}

// With shells, the same pairs touch exactly when Bullet's core distance is
// within the shell sum (a band of 1e-5 around it may go either way).
TEST(PhysicsGJKBullet, ShelledPairsTouchWithinTheShellSum) {
    PhysicsGJK gjk;
    void* cache = nullptr;
    for (int ka = 0; ka < 4; ++ka) {
        for (int kb = ka; kb < 4; ++kb) {
            std::mt19937 rng(3000 + ka * 4 + kb);
            std::uniform_real_distribution<float> shell(0.02f, 0.1f);
            int wrong = 0, touching = 0, checked = 0;
            std::string first;
            for (int n = 0; n < 20000; ++n) {
                ConvexSpec sa = randomSpec(kKinds[ka], rng), sb = randomSpec(kKinds[kb], rng);
                const float shellA = shell(rng), shellB = shell(rng);
                const auto ba = bulletShape(sa), bb = bulletShape(sb);
                const btTransform ta = randomTransform(rng, 1.0f), tb = randomTransform(rng, 1.0f);
                const float core = bulletDistance(*ba, ta, *bb, tb).distance;
                const float sum = shellA + shellB;
                // Bullet's margin-free cylinders end a few thousandths long.
                const bool cylinder = sa.kind == ConvexSpec::Cylinder || sb.kind == ConvexSpec::Cylinder;
                if (std::fabs(core - sum) <= (cylinder ? 5e-3f : 1e-5f)) continue;
                const auto ga = engineShape(sa, shellA), gb = engineShape(sb, shellB);
                const Matrix4 pa = toMatrix(ta), pb = toMatrix(tb);
                Vector4 dir(1, 0, 0, 0), wA, wB;
                const bool ours = gjk.collideConvexObjects(ga.get(), gb.get(), &cache, &cache, &pa, &pb,
                                                           g_supportFunctions[ga->m_type],
                                                           g_supportFunctions[gb->m_type], &dir, &wA, &wB);
                ++checked;
                touching += ours;
                if (ours != (core <= sum) && ++wrong <= 3)
                    first += "  " + label(sa, sb, n) + " core " + std::to_string(core) + " shells " +
                             std::to_string(sum) + (ours ? " touching\n" : " apart\n");
            }
            EXPECT_EQ(wrong, 0) << kindName(kKinds[ka]) << "-" << kindName(kKinds[kb]) << " (" << touching << " of "
                                << checked << " touching)\n"
                                << first;
        }
    }
}

#include <cfloat>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "CurvedShapeCases.h"
#include "physics/internal/Physics_Primitives.h"

using namespace Physics;
using namespace Physics::PhysicsCollisionFunctions;
using PhysicsTest::curvedShapeCases;
using Vectormath::Aos::Matrix3;
using Vectormath::Aos::Vector3;

namespace {

const Vector4 kOrigin(0.0f, 0.0f, 0.0f, 1.0f);

Vector4 P(float x, float y, float z) { return Vector4(x, y, z, 1.0f); }
Vector4 D(float x, float y, float z) { return Vector4(x, y, z, 0.0f); }

Matrix4 posed(const Vector3& angles, const Vector4& at) {
    Matrix4 m = Matrix4::rotationZYX(angles);
    m.setCol3(at);
    return m;
}

struct Crossing {
    bool hit;
    float entry, exit;
    int entryCode, exitCode;
};

// The cone of the cases: height h, apex at 0.75 h, base at -0.25 h.
Crossing cast(const std::string& kind, const Vector4& from, const Vector4& d, const Matrix4& pose, float r, float h,
              bool infinite = false) {
    Crossing c{};
    const Vector4 centre = pose.getCol3();
    if (kind == "capsule")
        c.hit = infinite
                    ? collideInfinite3DLineWithCapsule(from, d, centre, pose, h, r, c.entry, c.exit, c.entryCode,
                                                       c.exitCode)
                    : collide3DLineWithCapsule(from, d, centre, pose, h, r, c.entry, c.exit, c.entryCode, c.exitCode);
    else if (kind == "cylinder")
        c.hit = collide3DLineWithCylinder(from, d, centre, pose, h, r, c.entry, c.exit, c.entryCode, c.exitCode);
    else {
        const float cosine = h / std::sqrt(h * h + r * r);
        c.hit = infinite ? collideInfinite3DLineWithCone(from, d, centre, pose, r, 0.75f * h, -0.25f * h, cosine,
                                                         c.entry, c.exit, c.entryCode, c.exitCode)
                         : collide3DLineWithCone(from, d, centre, pose, r, 0.75f * h, -0.25f * h, cosine, c.entry,
                                                 c.exit, c.entryCode, c.exitCode);
    }
    return c;
}

}  // namespace

TEST(CurvedSegmentTests, AgreeWithNumPyOnRandomPosedShapes) {
    const auto& cases = curvedShapeCases();
    ASSERT_FALSE(cases.empty()) << "curved_shape_casts.py gave no cases";
    double worst = 0.0;
    for (const auto& k : cases) {
        if (k.kind == "sphere" || !k.stable) continue;
        const Crossing c = cast(k.kind, k.from, k.to - k.from, k.pose, k.radius, k.halfHeight);
        SCOPED_TRACE(k.kind + " r " + std::to_string(k.radius) + " h " + std::to_string(k.halfHeight));
        ASSERT_EQ(c.hit, k.hit);
        if (!k.hit) continue;
        EXPECT_NEAR(c.entry, k.entry, 1e-6);
        EXPECT_NEAR(c.exit, k.exit, 1e-6);
        EXPECT_EQ(c.entryCode, k.entryCode);
        EXPECT_EQ(c.exitCode, k.exitCode);
        worst = std::max({worst, std::fabs(c.entry - k.entry), std::fabs(c.exit - k.exit)});
    }
    RecordProperty("worst_parameter_error", std::to_string(worst));
}

TEST(CurvedSegmentTests, NamedCases) {
    // Capsule and cylinder h = 1, r = 0.5; cone r = 1, apex 1.5, base -0.5.
    struct Row {
        const char* name;
        const char* kind;
        Vector4 from, to;
        bool hit;
        float entry, exit;
        int entryCode, exitCode;
    } rows[] = {
        {"capsule across the side", "capsule", P(-2, 0, 0), P(2, 0, 0), true, 0.375f, 0.625f, 1, 1},
        {"capsule along the axis", "capsule", P(0, 3, 0), P(0, -3, 0), true, 0.25f, 0.75f, 2, -2},
        {"capsule from inside", "capsule", P(0, 0.2f, 0.1f), P(0, 0.2f, 3), true, 0.0f, 0.4f / 2.9f, 1, 1},
        // Perpendicular to the axis above the side: only the end sphere is met.
        {"capsule across an end", "capsule", P(-2, 1.2f, 0), P(2, 1.2f, 0), true, 0.5f - std::sqrt(0.21f) / 4,
         0.5f + std::sqrt(0.21f) / 4, 2, 2},
        {"capsule ends before", "capsule", P(-4, 0, 0), P(-1, 0, 0), false, 0, 0, -999, -999},
        {"capsule wholly behind", "capsule", P(1, 0, 0), P(3, 0, 0), false, 0, 0, -999, -999},
        {"cylinder along the axis", "cylinder", P(0, 3, 0), P(0, -3, 0), true, 1.0f / 3, 2.0f / 3, 2, -2},
        {"cylinder caps behind", "cylinder", P(0, 3, 0), P(0, 5, 0), false, 0, 0, -999, -999},
        {"cylinder across the side", "cylinder", P(-2, 0.9f, 0), P(2, 0.9f, 0), true, 0.375f, 0.625f, 1, 1},
        {"cylinder through a cap corner", "cylinder", P(-1, 2, 0), P(1, 0, 0), true, 0.5f, 0.75f, 2, 1},
        // Parallel to the axis off centre: base in, side out; and downwards.
        {"cone up beside the axis", "cone", P(0.5f, -2, 0), P(0.5f, 2, 0), true, 0.375f, 0.625f, -2, 1},
        {"cone down beside the axis", "cone", P(0.5f, 2, 0), P(0.5f, -2, 0), true, 0.375f, 0.625f, 1, -2},
        {"cone above the apex", "cone", P(-2, 1.6f, 0), P(2, 1.6f, 0), false, 0, 0, -999, -999},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool cone = std::string(row.kind) == "cone";
        const Crossing c =
            cast(row.kind, row.from, row.to - row.from, Matrix4::identity(), cone ? 1.0f : 0.5f, cone ? 2.0f : 1.0f);
        ASSERT_EQ(c.hit, row.hit);
        if (!row.hit) continue;
        EXPECT_NEAR(c.entry, row.entry, 2e-6f);
        EXPECT_NEAR(c.exit, row.exit, 2e-6f);
        EXPECT_EQ(c.entryCode, row.entryCode);
        EXPECT_EQ(c.exitCode, row.exitCode);
    }
}

TEST(CurvedSegmentTests, PoseMovesTheShape) {
    // The capsule turned to lie along world X and moved to (5, 1, 0).
    const Matrix4 pose = posed(Vector3(0.0f, 0.0f, -1.5707964f), P(5, 1, 0));
    const Crossing along = cast("capsule", P(0, 1, 0), D(10, 0, 0), pose, 0.5f, 1.0f);
    ASSERT_TRUE(along.hit);
    EXPECT_NEAR(along.entry, 0.35f, 1e-6f);
    EXPECT_NEAR(along.exit, 0.65f, 1e-6f);
    EXPECT_EQ(along.entryCode * along.exitCode, -4);  // one end each
}

TEST(CurvedSegmentTests, InfiniteFormsKeepParametersUnclamped) {
    const Crossing capsule = cast("capsule", P(-4, 0, 0), D(1, 0, 0), Matrix4::identity(), 0.5f, 1.0f, true);
    ASSERT_TRUE(capsule.hit);
    EXPECT_FLOAT_EQ(capsule.entry, 3.5f);
    EXPECT_FLOAT_EQ(capsule.exit, 4.5f);
    const Crossing behind = cast("cone", P(0.5f, 5, 0), D(0, 1, 0), Matrix4::identity(), 1.0f, 2.0f, true);
    ASSERT_TRUE(behind.hit);
    EXPECT_NEAR(behind.entry, -5.5f, 1e-5f);
    EXPECT_NEAR(behind.exit, -4.5f, 1e-5f);
    EXPECT_FALSE(cast("cone", P(0.5f, 5, 0), D(0, 1, 0), Matrix4::identity(), 1.0f, 2.0f).hit);
}

TEST(CurvedSegmentTests, DegenerateInputsFindNothingOrStayFinite) {
    float entry = 0, exit = 0;
    int a = 0, b = 0;
    const Matrix4 id = Matrix4::identity();
    // A zero-length segment inside the shape.
    EXPECT_FALSE(collide3DLineWithCapsule(kOrigin, D(0, 0, 0), kOrigin, id, 1.0f, 0.5f, entry, exit, a, b));
    EXPECT_FALSE(collide3DLineWithCylinder(kOrigin, D(0, 0, 0), kOrigin, id, 1.0f, 0.5f, entry, exit, a, b));
    // Radius 0: a line segment, met only exactly.
    EXPECT_FALSE(collide3DLineWithCapsule(P(-1, 0.5f, 0.3f), D(2, 0, 0), kOrigin, id, 1.0f, 0.0f, entry, exit, a, b));
    EXPECT_FALSE(collide3DLineWithCylinder(P(-1, 0.5f, 0.3f), D(2, 0, 0), kOrigin, id, 1.0f, 0.0f, entry, exit, a, b));
    if (collide3DLineWithCapsule(P(0, 3, 0), D(0, -6, 0), kOrigin, id, 1.0f, 0.0f, entry, exit, a, b)) {
        EXPECT_TRUE(std::isfinite(entry) && std::isfinite(exit));
    }
}

TEST(BoxSegmentTests, AxisAlignedSlabsMatchPerAxisIntervals) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f), e(0.0f, 1.5f);
    for (int i = 0; i < 20000; ++i) {
        const Vector4 c = P(u(rng), u(rng), u(rng)), half = D(e(rng), e(rng), e(rng));
        const PhysicsAABB box{c - half, c + half};
        const Vector4 s = P(u(rng), u(rng), u(rng));
        Vector4 d = D(u(rng), u(rng), u(rng));
        if (i % 5 == 0) d.setElem(i % 3, 0.0f);  // parallel to a slab
        // Reference: the per-axis entry and exit times by division, in double.
        double t0 = 0.0, t1 = 1.0;
        bool expected = true, borderline = false;
        for (int k = 0; k < 3; ++k) {
            const double lo = box.min.getElem(k), hi = box.max.getElem(k), o = s.getElem(k), v = d.getElem(k);
            if (v == 0.0) {
                expected = expected && o >= lo && o <= hi;
                continue;
            }
            double a = (lo - o) / v, b = (hi - o) / v;
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
        }
        if (std::fabs(t1 - t0) < 1e-5) borderline = true;
        expected = expected && t0 <= t1;
        if (borderline) continue;
        ASSERT_EQ(collide3DLineWithAABB(s, d, box), expected) << i;
        // The x-z form on the same box seen from above.
        double z0 = 0.0, z1 = 1.0;
        bool flat = true;
        for (int k : {0, 2}) {
            const double lo = box.min.getElem(k), hi = box.max.getElem(k), o = s.getElem(k), v = d.getElem(k);
            if (v == 0.0) {
                flat = flat && o >= lo && o <= hi;
                continue;
            }
            double a = (lo - o) / v, b = (hi - o) / v;
            if (a > b) std::swap(a, b);
            z0 = std::max(z0, a);
            z1 = std::min(z1, b);
        }
        if (std::fabs(z1 - z0) < 1e-5) continue;
        ASSERT_EQ(
            collide2DLineWithAABB(s.getX(), s.getZ(), d.getX(), d.getZ(), c.getX(), c.getZ(), half.getX(), half.getZ()),
            flat && z0 <= z1)
            << i;
    }
}

// Bounds that reach to the largest float (a plane, a track mesh) keep their
// finite side: a segment ending just under it meets the box.
TEST(BoxSegmentTests, BoundsReachingTheLargestFloatKeepTheirFiniteSide) {
    const PhysicsAABB ground{Vector4(-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f), Vector4(FLT_MAX, 0.5f, FLT_MAX, 1.0f)};
    EXPECT_TRUE(collide3DLineWithAABB(P(1, 1, 1), D(0, -0.75f, 0), ground));
    EXPECT_FALSE(collide3DLineWithAABB(P(1, 1, 1), D(0, -0.4f, 0), ground));
    const PhysicsAABB ceiling{Vector4(-FLT_MAX, -0.5f, -FLT_MAX, 1.0f), Vector4(FLT_MAX, FLT_MAX, FLT_MAX, 1.0f)};
    EXPECT_TRUE(collide3DLineWithAABB(P(1, -1, 1), D(0, 0.75f, 0), ceiling));
    EXPECT_FALSE(collide3DLineWithAABB(P(1, -1, 1), D(0, 0.4f, 0), ceiling));
}

TEST(BoxSegmentTests, OrientedBoxEntryExitAndFaces) {
    const Vector4 half = D(1, 1, 1);
    struct Row {
        const char* name;
        Vector4 from, to;
        bool hit;
        float entry, exit;
        int entryFace, exitFace;
    } rows[] = {
        {"through x", P(-2, 0, 0), P(2, 0, 0), true, 0.25f, 0.75f, -1, 1},
        {"down through y", P(0, 3, 0), P(0, -1, 0), true, 0.5f, 1.0f, 2, -999},
        {"from inside", P(0, 0, 0), P(0, 0, -4), true, 0.0f, 0.25f, -999, -3},
        {"wholly inside", P(0, 0, 0), P(0.5f, 0, 0), true, 0.0f, 1.0f, -999, -999},
        {"ends on the face: equal bounds swap codes", P(-2, 0, 0), P(-1, 0, 0), true, 1.0f, 1.0f, -999, -1},
        {"misses beside", P(-2, 1.5f, 0), P(2, 1.5f, 0), false, 0, 0, -999, -999},
        {"ends before", P(-4, 0, 0), P(-2, 0, 0), false, 0, 0, -999, -999},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        float entry = -1, exit = -1;
        int a = 0, b = 0;
        ASSERT_EQ(
            collide3DLineWithOBB(row.from, row.to - row.from, kOrigin, Matrix4::identity(), half, entry, exit, a, b),
            row.hit);
        if (!row.hit) continue;
        EXPECT_FLOAT_EQ(entry, row.entry);
        EXPECT_FLOAT_EQ(exit, row.exit);
        EXPECT_EQ(a, row.entryFace);
        EXPECT_EQ(b, row.exitFace);
    }
    // Turned 90 degrees about Y at (10, 0, 0): the world x segment enters
    // through the local z face.
    const Matrix4 pose = posed(Vector3(0.0f, 1.5707964f, 0.0f), P(10, 0, 0));
    float entry = 0, exit = 0;
    int a = 0, b = 0;
    ASSERT_TRUE(collide3DLineWithOBB(P(0, 0, 0), D(20, 0, 0), pose.getCol3(), pose, D(1, 2, 3), entry, exit, a, b));
    EXPECT_NEAR(entry, 7.0f / 20, 1e-6f);
    EXPECT_NEAR(exit, 13.0f / 20, 1e-6f);
    EXPECT_EQ(std::abs(a), 3);
    EXPECT_EQ(a, -b);
}

TEST(TriangleSegmentTests, MoellerTrumboreForms) {
    const Vector4 v0 = P(0, 0, 0), v1 = P(1, 0, 0), v2 = P(0, 0, 1);
    float t = -1, u = -1, v = -1;
    bool facing = false;
    // Down through (0.25, 0, 0.5) from height 2.
    ASSERT_TRUE(collide3DLineWithTriangle(P(0.25f, 2, 0.5f), D(0, -4, 0), v0, v1, v2, t, u, v));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.5f);
    // The segment stops short; t is still written.
    EXPECT_FALSE(collide3DLineWithTriangle(P(0.25f, 2, 0.5f), D(0, -1, 0), v0, v1, v2, t, u, v));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_TRUE(collideInfinite3DLineWithTriangle(P(0.25f, 2, 0.5f), D(0, -1, 0), v0, v1, v2, t, u, v, facing));
    EXPECT_FLOAT_EQ(t, 2.0f);
    // (e1 x e2) points down: a downward line faces the winding.
    EXPECT_TRUE(facing);
    EXPECT_TRUE(collideInfinite3DLineWithTriangle(P(0.25f, 2, 0.5f), D(0, 1, 0), v0, v1, v2, t, u, v, facing));
    EXPECT_FALSE(facing);
    EXPECT_FLOAT_EQ(t, -2.0f);
    // Parallel to the plane, and outside each barycentric bound.
    EXPECT_FALSE(collide3DLineWithTriangle(P(-1, 0, 0.2f), D(3, 0, 0), v0, v1, v2, t, u, v));
    EXPECT_FALSE(collide3DLineWithTriangle(P(-0.1f, 1, 0.5f), D(0, -2, 0), v0, v1, v2, t, u, v));
    EXPECT_FALSE(collide3DLineWithTriangle(P(0.5f, 1, -0.1f), D(0, -2, 0), v0, v1, v2, t, u, v));
    EXPECT_FALSE(collide3DLineWithTriangle(P(0.6f, 1, 0.6f), D(0, -2, 0), v0, v1, v2, t, u, v));
    // An edge point is accepted within the tolerance.
    EXPECT_TRUE(collide3DLineWithTriangle(P(0.5f, 1, 0.5f), D(0, -2, 0), v0, v1, v2, t, u, v));
}

TEST(TriangleSegmentTests, VerticalAndVectorisedFormsAgreeWithTheGeneralLine) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    int hits = 0;
    for (int i = 0; i < 5000; ++i) {
        const Vector4 v0 = P(u(rng), u(rng), u(rng)), v1 = P(u(rng), u(rng), u(rng)), v2 = P(u(rng), u(rng), u(rng));
        const Vector4 p = P(u(rng) * 0.5f, u(rng), u(rng) * 0.5f);
        float t = 0, tu = 0.5f, tv = 0.5f, vt = 0, vu = 0, vv = 0;
        bool facing = false, vfacing = false;
        const bool general = collideInfinite3DLineWithTriangle(p, D(0, 1, 0), v0, v1, v2, t, tu, tv, facing);
        const bool vertical = collideInfinite3DVerticalLineWithTriangle(p, v0, v1, v2, vt, vu, vv, vfacing);
        const float margin = std::min({tu, tv, 1.0f - tu - tv});
        if (std::fabs(margin) < 1e-4f) continue;
        ASSERT_EQ(general, vertical) << i;
        float qt = 0;
        const bool quick = collideInfinite3DLineWithTriangleVectorised(p.get128(), D(0, 1, 0).get128(), v0.get128(),
                                                                       v1.get128(), v2.get128(), qt);
        // The unrefined reciprocal moves u and v by about 1e-3 relative.
        if (std::fabs(margin) > 5e-3f) ASSERT_EQ(quick, general) << i;
        if (!general) continue;
        ++hits;
        EXPECT_NEAR(vt, t, 1e-4f * (1 + std::fabs(t)));
        EXPECT_NEAR(vu, tu, 1e-4f);
        EXPECT_NEAR(vv, tv, 1e-4f);
        EXPECT_EQ(vfacing, facing);
        if (quick) EXPECT_NEAR(qt, t, 2e-3f * (1 + std::fabs(t)));
    }
    EXPECT_GT(hits, 100);
}

TEST(TrianglePointTests, ClosestPointIsOnTheTriangleAndNoSampleIsNearer) {
    const Vector4 tri[3] = {P(0, 0, 0), P(1, 0, 0), P(0, 0, 1)};
    Vector4 out;
    EXPECT_FLOAT_EQ(getClosestPointOnTriangleToPoint(P(0.25f, 1, 0.25f), out, tri), 1.0f);
    EXPECT_FLOAT_EQ(out.getX(), 0.25f);
    EXPECT_FLOAT_EQ(out.getY(), 0.0f);
    EXPECT_FLOAT_EQ(out.getZ(), 0.25f);
    EXPECT_FLOAT_EQ(getClosestPointOnTriangleToPoint(P(2, 0, 2), out, tri), 4.5f);
    EXPECT_FLOAT_EQ(out.getX(), 0.5f);
    EXPECT_FLOAT_EQ(out.getZ(), 0.5f);

    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    for (int i = 0; i < 300; ++i) {
        const Vector4 t3[3] = {P(u(rng), u(rng), u(rng)), P(u(rng), u(rng), u(rng)), P(u(rng), u(rng), u(rng))};
        const Vector4 p = P(u(rng), u(rng), u(rng));
        const float d2 = getClosestPointOnTriangleToPoint(p, out, t3);
        const Vector4 off = p - out;
        EXPECT_NEAR(d2, off.getX() * off.getX() + off.getY() * off.getY() + off.getZ() * off.getZ(), 1e-4f);
        float best = 1e30f;
        const int n = 120;
        for (int a = 0; a <= n; ++a)
            for (int b = 0; a + b <= n; ++b) {
                const float wa = float(a) / n, wb = float(b) / n;
                const Vector4 q = t3[0] + (t3[1] - t3[0]) * wa + (t3[2] - t3[0]) * wb;
                const Vector4 e = p - q;
                best = std::min(best, e.getX() * e.getX() + e.getY() * e.getY() + e.getZ() * e.getZ());
            }
        // Never farther than a sample, never nearer than the true minimum
        // (which lies within one grid step of a sample).
        EXPECT_LE(d2, best + 1e-4f) << i;
        EXPECT_GE(d2, best - 0.15f * std::sqrt(best) - 1e-3f) << i;
    }
    // A degenerate triangle (three points on a line) answers from its edges.
    const Vector4 line[3] = {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)};
    EXPECT_FLOAT_EQ(getClosestPointOnTriangleToPoint(P(0.5f, 1, 0), out, line), 1.0f);
    EXPECT_FLOAT_EQ(out.getX(), 0.5f);
}

TEST(CircleClipTests, InsideOutsideAndCrossingSquares) {
    const Vector4 u = D(1, 0, 0), v = D(0, 0, 1);
    auto square = [](float h, Vector4* out) {
        out[0] = P(-h, 0, -h), out[1] = P(h, 0, -h), out[2] = P(h, 0, h), out[3] = P(-h, 0, h);
    };
    Vector4 sq[4], out[12];
    square(0.5f, sq);
    EXPECT_EQ(clipPolygonAgainstCircle(sq, out, 4, kOrigin, u, v, 1.0f), 4);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i].getX(), sq[i].getX());
    square(3.0f, sq);
    EXPECT_EQ(clipPolygonAgainstCircle(sq, out, 4, kOrigin, u, v, 1.0f), 0);
    // Half side 1, radius 1.2: every edge crosses the circle twice, no
    // vertex is inside.
    square(1.0f, sq);
    const int n = clipPolygonAgainstCircle(sq, out, 4, P(0, 5, 0), u, v, 1.2f);
    ASSERT_EQ(n, 8);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(std::hypot(out[i].getX(), out[i].getZ()), 1.2f, 1e-5f) << i;
    // First edge: from (-1, -1) to (1, -1), crossings at x = -+sqrt(0.44).
    EXPECT_NEAR(out[0].getX(), -std::sqrt(0.44f), 1e-6f);
    EXPECT_NEAR(out[1].getX(), std::sqrt(0.44f), 1e-6f);
    EXPECT_EQ(clipPolygonAgainstCircle(sq, out, 0, kOrigin, u, v, 1.0f), 0);
}

TEST(CircleClipTests, CircleBecomesInscribedTriangle) {
    struct Row {
        const char* name;
        bool hasFace;
        Vector4 direction;
        Vector4 firstCorner;  // unit, from the centre
    } rows[] = {
        {"lying flat: along the axis", true, D(0.6f, 0.8f, 0), D(1, 0, 0)},
        {"direction along the normal: along the axis", false, D(0, -1, 0), D(1, 0, 0)},
        {"oblique: towards the direction in the plane", false, D(0, 0.6f, -0.8f), D(0, 0, -1)},
        {"zero direction: along the axis", false, D(0, 0, 0), D(1, 0, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GeometryContactShape disc;
        disc.type = ContactShape_Circle;
        disc.normal = D(0, 1, 0);
        disc.axis = D(1, 0, 0);
        disc.points[0] = P(1, 2, 3);
        disc.count = 1;
        disc.radius = 0.5f;
        disc.margin = 0.05f;
        disc.hasFace = row.hasFace;
        convertCircleShapeIntoPolygonShape(&disc, row.direction);
        EXPECT_EQ(disc.type, ContactShape_Polygon);
        EXPECT_EQ(disc.count, 3);
        EXPECT_EQ(disc.radius, 0.0f);
        EXPECT_EQ(disc.margin, 0.05f);
        EXPECT_EQ(disc.hasFace, row.hasFace);
        const Vector4 first = disc.points[0] - P(1, 2, 3);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(first.getElem(i), 0.5f * row.firstCorner.getElem(i), 1e-5f);
        // Corners 120 degrees apart, right-handed about the normal, in the plane.
        for (int i = 0; i < 3; ++i) {
            const Vector4 a = disc.points[i] - P(1, 2, 3), b = disc.points[(i + 1) % 3] - P(1, 2, 3);
            EXPECT_NEAR(a.getY(), 0.0f, 1e-6f);
            EXPECT_NEAR(std::sqrt(a.getX() * a.getX() + a.getZ() * a.getZ()), 0.5f, 1e-5f);
            EXPECT_NEAR(a.getX() * b.getX() + a.getZ() * b.getZ(), -0.125f, 1e-5f);
            // (a x b) . normal > 0
            EXPECT_GT(a.getZ() * b.getX() - a.getX() * b.getZ(), 0.0f);
        }
    }
}

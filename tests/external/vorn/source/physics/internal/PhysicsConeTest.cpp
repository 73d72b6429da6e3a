#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btConeShape.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>

#include "CurvedShapeCases.h"
#include "PhysicsBulletReference.h"
#include "physics/internal/Physics_ContactShape.h"
#include "physics/internal/Physics_GJK.h"
#include "physics/internal/Physics_Shapes.h"

using namespace Physics;
using namespace PhysicsTest;

namespace {

Vector4 P(float x, float y, float z) { return Vector4(x, y, z, 1.0f); }
Vector4 D(float x, float y, float z) { return Vector4(x, y, z, 0.0f); }

struct Cone {
    Cone(float r, float h, float shell = 0.0f, const Matrix4& pose = Matrix4::identity())
        : init(makeInit(shell)), geometry(&init, r, h) {
        geometry.m_ownWorldMatrix = pose;
    }
    static PhysicsGeometry_Init makeInit(float shell) {
        PhysicsGeometry_Init i;
        i.shellThickness = shell;
        return i;
    }
    PhysicsGeometry_Init init;
    PhysicsGeometry_Cone geometry;
};

// Largest projection of the solid cone (radius r, height h, apex at 0.75h,
// base at -0.25h) on a local direction: the apex or the rim point below d.
double coneReach(double r, double h, double x, double y, double z) {
    return std::max(0.75 * h * y, -0.25 * h * y + r * std::hypot(x, z));
}

Vector4 toLocal(const Matrix4& m, const Vector4& v) {
    return Vector4(dot(m.getCol0(), v), dot(m.getCol1(), v), dot(m.getCol2(), v), 0.0f);
}

Matrix4 randomPose(std::mt19937& rng, float spread) { return toMatrix(randomTransform(rng, spread)); }

}  // namespace

TEST(PhysicsCone, DerivedConstantsSmallRuleAndRefusedDimensions) {
    Cone c(1.0f, 2.0f);
    EXPECT_TRUE(c.geometry.hasDimensions());
    EXPECT_FLOAT_EQ(c.geometry.m_apexHeight, 1.5f);
    EXPECT_FLOAT_EQ(c.geometry.m_baseOffset, -0.5f);
    EXPECT_NEAR(c.geometry.m_sinHalfAngle, 1.0 / std::sqrt(5.0), 1e-7);
    EXPECT_FLOAT_EQ(c.geometry.m_tanHalfAngle, 0.5f);
    EXPECT_NEAR(c.geometry.m_cosHalfAngle, 2.0 / std::sqrt(5.0), 1e-7);
    EXPECT_NEAR(c.geometry.m_halfAngle, std::atan(0.5), 1e-6);
    EXPECT_EQ(c.geometry.m_type, Geometry_Cone);
    // min(r, 0.25 H): a positive length whichever is smaller.
    EXPECT_FLOAT_EQ(c.geometry.getMinDimension(), 0.5f);
    EXPECT_FLOAT_EQ(Cone(0.3f, 4.0f).geometry.getMinDimension(), 0.3f);

    // Small when height < 0.5 and radius < 0.2, at creation too.
    const struct {
        float h, r;
        bool small;
    } small[] = {{0.49f, 0.19f, true}, {0.5f, 0.19f, false}, {0.49f, 0.2f, false}, {0.1f, 0.1f, true}};
    for (const auto& row : small) {
        EXPECT_EQ(PhysicsGeometry_Cone::considerAsSmall(row.h, row.r), row.small) << row.h << " " << row.r;
        EXPECT_EQ(Cone(row.r, row.h, 0.3f).geometry.flag(PhysicsGeometry::kSmall), row.small);
    }

    // A height of 0 would divide by zero in r / H: every non-positive or
    // non-finite dimension is refused and leaves a finite, empty cone.
    const float bad[][2] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 2.0f}, {1.0f, -2.0f},
                            {NAN, 1.0f},  {1.0f, INFINITY}};
    for (const auto& d : bad) {
        SCOPED_TRACE(std::to_string(d[0]) + " " + std::to_string(d[1]));
        EXPECT_FALSE(PhysicsGeometry_Cone::validDimensions(d[0], d[1]));
        Cone z(d[0], d[1], 0.1f);
        EXPECT_FALSE(z.geometry.hasDimensions());
        for (float v : {z.geometry.m_radius, z.geometry.m_apexHeight, z.geometry.m_baseOffset, z.geometry.m_sinHalfAngle,
                        z.geometry.m_tanHalfAngle, z.geometry.m_cosHalfAngle, z.geometry.m_halfAngle,
                        z.geometry.getMinDimension()})
            EXPECT_TRUE(std::isfinite(v));
        Vector4 from = P(-1, 0, 0), to = P(1, 0, 0), n, push;
        float fraction = 0, depth = 0;
        EXPECT_FALSE(PhysicsGeometry_Cone::rayCast(&z.geometry, &from, &to, &n, &fraction, &depth, nullptr));
        const Vector4 origin = P(0, 0, 0);
        EXPECT_FALSE(PhysicsGeometry_Cone::collideWithPoint(&z.geometry, &origin, &push, &n, &depth, nullptr, nullptr));
        Vector4 s;
        const Vector4 dir = D(0.3f, 1, 0);
        PhysicsGeometry_Cone::getTransformShellGJKSupport(&z.geometry, &s, &dir, &z.geometry.m_ownWorldMatrix, nullptr);
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(s.getElem(i)));
    }
}

// The centre of mass at the origin and the inertia of a solid cone, summed
// over thin discs of the shelled solid (radius R, height H + 2s).
TEST(PhysicsCone, MassAndInertiaMatchASumOverDiscs) {
    const struct {
        float r, h, shell;
    } rows[] = {{1.0f, 2.0f, 0.0f}, {0.3f, 1.7f, 0.05f}, {2.0f, 0.5f, 0.2f}};
    for (const auto& row : rows) {
        Cone c(row.r, row.h, row.shell);
        const double R = row.r + row.shell, H = row.h + 2.0 * row.shell;
        double mass = 0, moment = 0, ixx = 0, iyy = 0;
        const int n = 20000;
        for (int i = 0; i < n; ++i) {
            const double u = (i + 0.5) / n;  // 0 at the base, 1 at the apex
            const double y = -0.25 * H + u * H, rho = R * (1.0 - u), dm = 3.0 * M_PI * rho * rho * H / n;
            mass += dm;
            moment += dm * y;
            iyy += dm * rho * rho / 2.0;
            ixx += dm * (rho * rho / 4.0 + y * y);
        }
        EXPECT_NEAR(moment / mass, 0.0, 1e-4 * H);
        EXPECT_NEAR(c.geometry.calculateMass(3.0f), mass, 1e-4 * mass);
        Matrix4 inertia;
        c.geometry.calculateInertia(float(mass), &inertia);
        EXPECT_NEAR(inertia.getElem(0, 0), ixx, 1e-4 * ixx);
        EXPECT_NEAR(inertia.getElem(2, 2), ixx, 1e-4 * ixx);
        EXPECT_NEAR(inertia.getElem(1, 1), iyy, 1e-4 * iyy);
        EXPECT_EQ(inertia.getElem(0, 1), 0.0f);
        EXPECT_EQ(inertia.getCol3().getW(), 1.0f);
    }
}

TEST(PhysicsCone, SupportsReachTheApexOrTheRim) {
    Cone c(1.0f, 2.0f, 0.25f);
    const PhysicsGeometry* g = &c.geometry;
    const struct {
        Vector4 d, expected;
    } rows[] = {
        {D(0, 1, 0), P(0, 1.5f, 0)},        {D(0, -1, 0), P(0, -0.5f, 0)},    {D(1, 0.4f, 0), P(1, -0.5f, 0)},
        {D(1, 0.6f, 0), P(0, 1.5f, 0)},     {D(0, 0, 0), P(0, -0.5f, 0)},     {D(0, 0, -3), P(0, -0.5f, -1)},
    };
    for (const auto& row : rows) {
        Vector4 s;
        PhysicsGeometry_Cone::getBasicNoShellGJKSupport(&s, &row.d, nullptr, g);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(s.getElem(i), row.expected.getElem(i), 1e-6f) << i;
    }
    // A zero direction shells along +x.
    Vector4 s;
    const Vector4 zero = D(0, 0, 0);
    const Matrix4 id = Matrix4::identity();
    PhysicsGeometry_Cone::getTransformShellGJKSupport(g, &s, &zero, &id, nullptr);
    EXPECT_NEAR(s.getX(), 0.25f, 1e-6f);
    EXPECT_NEAR(s.getY(), -0.5f, 1e-6f);

    // Random cones, poses and directions against the closed-form reach.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> size(0.1f, 2.0f), u(-1.0f, 1.0f);
    for (int n = 0; n < 2000; ++n) {
        const float r = size(rng), h = size(rng), shell = 0.1f * size(rng);
        const Matrix4 pose = randomPose(rng, 3.0f);
        Cone k(r, h, shell, pose);
        const Vector4 d = D(u(rng), u(rng), u(rng));
        const Vector4 l = toLocal(pose, d);
        const double len = length(d);
        const double posed = coneReach(r, h, l.getX(), l.getY(), l.getZ()) + dot(d, pose.getCol3());
        const double tol = 2e-5 * (1.0 + len * (r + h + 4.0));
        const GJKSupportFunctions& row = g_supportFunctions[Geometry_Cone];
        Vector4 p;
        row.transformNoShell(&p, &d, &pose, nullptr, &k.geometry);
        EXPECT_NEAR(dot(D(p.getX(), p.getY(), p.getZ()), d), posed, tol) << n;
        EXPECT_EQ(p.getW(), 1.0f);
        g_transformShellSupportFunctions[Geometry_Cone](&k.geometry, &p, &d, &pose, nullptr);
        EXPECT_NEAR(dot(D(p.getX(), p.getY(), p.getZ()), d), posed + shell * len, tol) << n;

        // Best guesses: the smallest local projection on d, then the largest
        // posed one minus the value given; the index of the first smallest.
        Vector4 dirs[3] = {d, -d, D(0, 1, 0)};
        float values[3];
        row.bestGuess1(values, dirs, 3, nullptr, &k.geometry);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(values[i], -coneReach(r, h, -dirs[i].getX(), -dirs[i].getY(), -dirs[i].getZ()), tol) << i;
        float guess[3] = {0.0f, 0.0f, -1e6f}, best = 0.0f;
        const int index = row.bestGuess2(guess, dirs, 3, best, &pose, nullptr, &k.geometry);
        const double expected0 = posed, expected1 =
            coneReach(r, h, -l.getX(), -l.getY(), -l.getZ()) - dot(d, pose.getCol3());
        EXPECT_NEAR(guess[0], expected0, tol);
        EXPECT_NEAR(guess[1], expected1, tol);
        EXPECT_EQ(index, expected0 <= expected1 ? 0 : 1);
        EXPECT_EQ(best, guess[index]);
    }
    float best = 7.0f;
    EXPECT_EQ(PhysicsGeometry_Cone::getGJKBestGuess2(nullptr, nullptr, 0, best, &id, nullptr, g), -1);
}

TEST(PhysicsCone, BoundsAreTightForTheShelledConeInAnyOrientation) {
    Cone c(1.0f, 2.0f);
    Vector4 box[2];
    const Matrix4 id = Matrix4::identity();
    PhysicsGeometry_Cone::calculateAABB(&c.geometry, &id, box);
    const float expected[2][3] = {{-1, -0.5f, -1}, {1, 1.5f, 1}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(box[0].getElem(k), expected[0][k], 1e-6f);
        EXPECT_NEAR(box[1].getElem(k), expected[1][k], 1e-6f);
    }
    Cone shelled(1.0f, 2.0f, 0.1f);
    PhysicsGeometry_Cone::calculateAABB(&shelled.geometry, nullptr, box);
    EXPECT_NEAR(box[0].getY(), -0.6f, 1e-6f);
    EXPECT_NEAR(box[1].getY(), 1.6f, 1e-6f);
    EXPECT_NEAR(box[1].getX(), 1.1f, 1e-6f);

    std::mt19937 rng(9);
    std::uniform_real_distribution<float> size(0.1f, 2.0f);
    for (int n = 0; n < 500; ++n) {
        const float r = size(rng), h = size(rng), s = 0.2f * size(rng);
        const Matrix4 pose = randomPose(rng, 5.0f);
        Cone k(r, h, s, pose);
        g_geomAABBFunctions[Geometry_Cone](&k.geometry, &pose, box);
        for (int axis = 0; axis < 3; ++axis) {
            const Vector4 u(pose.getElem(0, axis), pose.getElem(1, axis), pose.getElem(2, axis), 0.0f);
            const double t = pose.getCol3().getElem(axis);
            EXPECT_NEAR(box[1].getElem(axis), t + coneReach(r, h, u.getX(), u.getY(), u.getZ()) + s, 2e-5) << n;
            EXPECT_NEAR(box[0].getElem(axis), t - coneReach(r, h, -u.getX(), -u.getY(), -u.getZ()) - s, 2e-5) << n;
        }
    }
}

TEST(PhysicsCone, PointTestsFindTheNearerOfBaseAndSide) {
    const Matrix4 pose = Matrix4(Vectormath::Aos::Matrix3::rotation(0.7f, normalize(Vectormath::Aos::Vector3(0.3f, 0.2f, 0.9f))), Vectormath::Aos::Vector3(1, -2, 3));
    for (const Matrix4& m : {Matrix4::identity(), pose}) {
        Cone c(1.0f, 2.0f, 0.5f, m);  // the shell plays no part
        const struct {
            Vector4 local;
            bool inside;
            float depth;
            Vector4 direction;
        } rows[] = {
            {P(0, 0, 0), true, 0.5f, D(0, -1, 0)},
            {P(0, 1.6f, 0), false, 0, D(0, 0, 0)},
            {P(0, -0.6f, 0), false, 0, D(0, 0, 0)},
            {P(0, -0.5f, 0), true, 0.0f, D(0, -1, 0)},  // on the base plane
            // Half-way up, near the side: out through the tilted side normal.
            {P(0.3f, 0.5f, 0), true, float((1.0 * 0.5 - 0.3) * 2.0 / std::sqrt(5.0)),
             D(2.0f / std::sqrt(5.0f), 1.0f / std::sqrt(5.0f), 0)},
            {P(0.9f, 0.5f, 0), false, 0, D(0, 0, 0)},
        };
        for (const auto& row : rows) {
            const Vector4 world = m * row.local;
            Vector4 push(9.0f), normal(9.0f);
            float depth = -1.0f;
            const bool inside = g_geomPointCollideFunctions[Geometry_Cone](&c.geometry, &world, &push, &normal, &depth,
                                                                          nullptr, nullptr);
            ASSERT_EQ(inside, row.inside) << row.local.getX() << " " << row.local.getY();
            if (!inside) continue;
            EXPECT_NEAR(depth, row.depth, 1e-5f);
            const Vector4 expected = m * row.direction;
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(push.getElem(i), expected.getElem(i), 1e-5f);
                EXPECT_EQ(normal.getElem(i), push.getElem(i));
            }
        }
        const Vector4 nan = P(NAN, 0, 0);
        Vector4 push, normal;
        float depth;
        EXPECT_FALSE(g_geomPointCollideFunctions[Geometry_Cone](&c.geometry, &nan, &push, &normal, &depth, nullptr,
                                                               nullptr));
    }
}

// Hit and entry against NumPy's crossings (curved_shape_casts.py); the
// normal must be the slanted surface's: at right angles to the slant line
// through the hit and leaning outward and up; the depth of an inside start
// the smaller of the distances to the base plane and to the side surface.
TEST(PhysicsCone, RayCastsMatchNumPyCrossingsAndSurfaceNormals) {
    const auto& cases = curvedShapeCases();
    ASSERT_FALSE(cases.empty()) << "curved_shape_casts.py gave no cases";
    int side = 0, inside = 0;
    for (const auto& k : cases) {
        if (k.kind != "cone" || !k.stable) continue;
        Cone c(k.radius, k.halfHeight, 0.05f, k.pose);
        const PhysicsMaterial* material = reinterpret_cast<const PhysicsMaterial*>(&c);
        c.geometry.m_material = material;
        Vector4 normal(0.0f);
        float fraction = -1, depth = -1;
        const PhysicsMaterial* hitMaterial = nullptr;
        const bool hit =
            g_geomRayCastFunctions[Geometry_Cone](&c.geometry, &k.from, &k.to, &normal, &fraction, &depth, &hitMaterial);
        EXPECT_EQ(hitMaterial, material);
        ASSERT_EQ(hit, k.hit);
        if (!hit) continue;
        EXPECT_NEAR(fraction, k.entry, 1e-5);
        EXPECT_NEAR(length(normal), 1.0f, 1e-5f);
        const double r = k.radius, h = k.halfHeight, slant = std::hypot(r, h);
        const Vector4 start = toLocal(k.pose, k.from - k.pose.getCol3());
        const Vector4 n = toLocal(k.pose, normal);
        if (k.entry == 0.0) {
            ++inside;
            const double rho = std::hypot(start.getX(), start.getZ());
            const double toBase = start.getY() + 0.25 * h;
            const double toSide = (r * (0.75 * h - start.getY()) / h - rho) * h / slant;
            EXPECT_NEAR(depth, std::max(0.0, std::min(toBase, toSide)), 1e-5);
            if (toBase <= toSide) EXPECT_NEAR(n.getY(), -1.0f, 1e-5f);
            continue;
        }
        EXPECT_EQ(depth, 0.0f);
        const Vector4 at = start + toLocal(k.pose, k.to - k.from) * fraction;
        if (k.entryCode == -2) {
            EXPECT_NEAR(n.getY(), -1.0f, 1e-5f);
        } else if (k.entryCode == 1 && at.getY() < 0.75 * h - 1e-3 * h) {
            ++side;
            const Vector4 toApex = D(-at.getX(), float(0.75 * h) - at.getY(), -at.getZ());
            EXPECT_NEAR(dot(n, toApex) / length(toApex), 0.0f, 1e-4f);
            EXPECT_NEAR(n.getY(), r / slant, 1e-5);
            EXPECT_GT(n.getX() * at.getX() + n.getZ() * at.getZ(), 0.0f);
        }
    }
    EXPECT_GT(side, 50);
    EXPECT_GT(inside, 10);
}

TEST(PhysicsCone, NamedRayCastsAndCrossings) {
    Cone c(1.0f, 2.0f);
    Vector4 normal;
    float fraction = 0, depth = 0;
    // Straight down beside the axis onto the side, where the radius is 0.2.
    Vector4 from = P(0.2f, 3, 0), to = P(0.2f, -3, 0);
    ASSERT_TRUE(PhysicsGeometry_Cone::rayCast(&c.geometry, &from, &to, &normal, &fraction, &depth, nullptr));
    EXPECT_NEAR(fraction, 1.9f / 6.0f, 1e-6f);
    EXPECT_NEAR(normal.getX(), 2.0f / std::sqrt(5.0f), 1e-6f);
    EXPECT_NEAR(normal.getY(), 1.0f / std::sqrt(5.0f), 1e-6f);
    // Up into the base.
    from = P(0.2f, -2, 0.1f), to = P(0.2f, 0, 0.1f);
    ASSERT_TRUE(PhysicsGeometry_Cone::rayCast(&c.geometry, &from, &to, &normal, &fraction, &depth, nullptr));
    EXPECT_NEAR(fraction, 0.75f, 1e-6f);
    EXPECT_NEAR(normal.getY(), -1.0f, 1e-6f);
    // Starting at the centre: out through the base, 0.5 deep.
    from = P(0, 0, 0), to = P(5, 0, 0);
    ASSERT_TRUE(PhysicsGeometry_Cone::rayCast(&c.geometry, &from, &to, &normal, &fraction, &depth, nullptr));
    EXPECT_EQ(fraction, 0.0f);
    EXPECT_NEAR(depth, 0.5f, 1e-6f);
    EXPECT_NEAR(normal.getY(), -1.0f, 1e-6f);
    // Ends before the cone.
    from = P(5, 0, 0), to = P(1.1f, 0, 0);
    EXPECT_FALSE(PhysicsGeometry_Cone::rayCast(&c.geometry, &from, &to, &normal, &fraction, &depth, nullptr));

    // Crossings of the whole line in the local frame.
    Vector4 origin = P(-5, 0, 0), direction = D(1, 0, 0);
    float crossings[4];
    ASSERT_EQ(c.geometry.findRayCrossings(origin, direction, crossings, 4, nullptr), 2);
    EXPECT_NEAR(crossings[0], 4.25f, 1e-5f);  // radius 0.75 at y = 0
    EXPECT_NEAR(crossings[1], 5.75f, 1e-5f);
    origin = P(-5, 2, 0);
    EXPECT_EQ(c.geometry.findRayCrossings(origin, direction, crossings, 4, nullptr), 0);
}

TEST(PhysicsCone, ContactShapesFollowTheAxisLean) {
    const Matrix4 pose = Matrix4(Vectormath::Aos::Matrix3::rotation(0.4f, normalize(Vectormath::Aos::Vector3(1, 0, 0))), Vectormath::Aos::Vector3(0, 0, 0));
    for (const Matrix4& m : {Matrix4::identity(), pose}) {
        Cone c(1.0f, 2.0f, 0.1f, m);
        GeometryContactShape shape;
        Vector4 d = m * D(0, 1, 0);
        EXPECT_FALSE(s_contactShapeFunctions[Geometry_Cone](&c.geometry, &d, &shape, nullptr));

        d = m * D(0, -1, 0);
        ASSERT_TRUE(s_contactShapeFunctions[Geometry_Cone](&c.geometry, &d, &shape, nullptr));
        EXPECT_EQ(shape.type, uint32_t(ContactShape_Circle));
        EXPECT_EQ(shape.count, 1);
        EXPECT_TRUE(shape.hasFace);
        EXPECT_FLOAT_EQ(shape.radius, 1.0f);
        EXPECT_FLOAT_EQ(shape.margin, 0.1f);
        const Vector4 base = m * P(0, -0.5f, 0), up = m * D(0, 1, 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(shape.points[0].getElem(i), base.getElem(i), 1e-6f);
            EXPECT_NEAR(shape.normal.getElem(i), up.getElem(i), 1e-6f);  // not flipped
        }
        // Leaning 0.8 off the axis: a face, but not flat enough for hasFace.
        d = m * D(0.6f, -0.8f, 0);
        ASSERT_TRUE(s_contactShapeFunctions[Geometry_Cone](&c.geometry, &d, &shape, nullptr));
        EXPECT_EQ(shape.type, uint32_t(ContactShape_Circle));
        EXPECT_FALSE(shape.hasFace);

        d = m * D(1, 0, 0);
        ASSERT_TRUE(s_contactShapeFunctions[Geometry_Cone](&c.geometry, &d, &shape, nullptr));
        EXPECT_EQ(shape.type, uint32_t(ContactShape_Polygon));
        EXPECT_EQ(shape.count, 2);
        EXPECT_FALSE(shape.hasFace);
        const Vector4 rim = m * P(1, -0.5f, 0), apex = m * P(0, 1.5f, 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(shape.points[0].getElem(i), rim.getElem(i), 1e-6f);
            EXPECT_NEAR(shape.points[1].getElem(i), apex.getElem(i), 1e-6f);
        }
        EXPECT_EQ(shape.normal.getW(), 1.0f);
        EXPECT_FLOAT_EQ(shape.margin, 0.1f);
        // A zero direction still gives finite points.
        d = D(0, 0, 0);
        ASSERT_TRUE(s_contactShapeFunctions[Geometry_Cone](&c.geometry, &d, &shape, nullptr));
        EXPECT_TRUE(std::isfinite(shape.points[0].getX()));
    }
}

// The eight points close into twelve triangles: a base fan and the sides,
// every edge shared by exactly two of them.
TEST(PhysicsCone, PolygoniseClosesTheRimAndApex) {
    Cone c(1.0f, 2.0f, 0.1f);
    Vector4 v[8];
    int idx[36], vc = 0, tc = 0;
    c.geometry.polygonise(v, idx, &vc, &tc, 2.0f, 0);
    ASSERT_EQ(vc, 8);
    ASSERT_EQ(tc, 12);
    EXPECT_NEAR(v[7].getY(), 3.2f, 1e-5f);
    EXPECT_EQ(v[7].getW(), 2.0f);  // every lane scaled
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(v[i].getY(), -1.2f, 1e-5f);
        EXPECT_NEAR(std::hypot(v[i].getX(), v[i].getZ()), 2.2f, 1e-5f);
        EXPECT_NEAR(std::atan2(v[i].getX(), v[i].getZ()), std::remainder(2.0 * M_PI * i / 7.0, 2.0 * M_PI), 1e-5);
    }
    std::map<std::pair<int, int>, int> edges;
    for (int t = 0; t < tc; ++t) {
        const int* k = idx + 3 * t;
        for (int i = 0; i < 3; ++i) {
            const int a = k[i], b = k[(i + 1) % 3];
            ASSERT_TRUE(a >= 0 && a < 8 && a != b);
            ++edges[{std::min(a, b), std::max(a, b)}];
        }
    }
    EXPECT_EQ(edges.size(), 18u);  // Euler: 8 - 18 + 12 = 2
    for (const auto& [edge, count] : edges) EXPECT_EQ(count, 2) << edge.first << "-" << edge.second;
    EXPECT_EQ(c.geometry.getVertexArray(v, 1.0f), 8);
}

// Distances between a cone and cones, boxes and spheres on seeded random
// poses against Bullet's GJK on btConeShape, which centres the cone at half
// height: its frame sits 0.25 H above ours. Both distances join two points
// of the shapes, so ours may not be longer than Bullet's; Bullet's
// margin-free cone stops a little early, so against a sphere the exact
// distance (in the cone's radial plane) is the reference. Neither GJK meets
// the curved rim exactly: as in the distance loop's own Bullet comparison,
// one pair in a hundred may lie beyond 1e-4.
TEST(PhysicsConeBullet, DistancesMatchBulletsCone) {
    PhysicsGJK gjk;
    std::mt19937 rng(2026);
    std::uniform_real_distribution<float> size(0.2f, 1.2f);
    int checked = 0, longer = 0, offSphere = 0;
    float worst = 0.0f;
    for (int n = 0; n < 6000; ++n) {
        const float r = size(rng), h = 2.0f * size(rng);
        const btTransform tb = randomTransform(rng, 2.0f);
        const btTransform ta = randomTransform(rng, 2.0f);
        const Matrix4 pa = toMatrix(ta);
        Cone cone(r, h, 0.0f, pa);
        btConeShape bulletCone(r, h);
        bulletCone.setMargin(0.0f);
        const btTransform bulletPose = ta * btTransform(btQuaternion::getIdentity(), btVector3(0, 0.25f * h, 0));

        ConvexSpec other = randomSpec(n % 3 == 0 ? ConvexSpec::Sphere : ConvexSpec::Box, rng);
        const auto bulletOther = bulletShape(other);
        PhysicsGeometry_Init zero;
        std::unique_ptr<PhysicsGeometry> b;
        std::unique_ptr<btConvexShape> bulletCone2;
        std::unique_ptr<Cone> second;
        const btConvexShape* bOther = bulletOther.get();
        btTransform tOther = tb;
        if (n % 3 == 2) {
            const float r2 = size(rng), h2 = 2.0f * size(rng);
            second = std::make_unique<Cone>(r2, h2);
            bulletCone2 = std::make_unique<btConeShape>(r2, h2);
            bulletCone2->setMargin(0.0f);
            bOther = bulletCone2.get();
            tOther = tb * btTransform(btQuaternion::getIdentity(), btVector3(0, 0.25f * h2, 0));
        } else if (other.kind == ConvexSpec::Sphere) {
            b = std::make_unique<PhysicsGeometry_Sphere>(&zero, other.radius);
        } else {
            b = std::make_unique<PhysicsGeometry_OBB>(&zero, other.half);
        }
        const PhysicsGeometry* gb = second ? &second->geometry : b.get();
        const BulletDistance ref = bulletDistance(bulletCone, bulletPose, *bOther, tOther);
        ASSERT_TRUE(ref.valid);
        if (ref.distance < 2e-3f) continue;

        const Matrix4 pb = toMatrix(tb);
        const Matrix4 relB = Vectormath::Aos::orthoInverse(pa) * pb;
        Vector4 v = relB.getCol3();
        v.setW(0.0f);
        bool converged = false, mayIntersect = true;
        gjk.m_simplexSolver.prepareForClosestPointCheck(1e30f, &cone.geometry, gb, nullptr, nullptr, &relB,
                                                        g_supportFunctions[Geometry_Cone].basicNoShell,
                                                        g_supportFunctions[gb->m_type].transformNoShell, &v,
                                                        converged, mayIntersect);
        ASSERT_TRUE(converged) << n;
        const double d = length(v);
        double reference = ref.distance;
        if (other.kind == ConvexSpec::Sphere && !second) {
            // Sphere centre to the cone, exactly in the cone's (rho, y) plane.
            const Vector4 c = toLocal(pa, pb.getCol3() - pa.getCol3());
            const double rho = std::hypot(c.getX(), c.getZ()), y = c.getY(), apex = 0.75 * h, base = -0.25 * h;
            double best = 1e30;
            // Closest point of the triangle (0, apex), (0, base), (r, base) in 2D.
            auto seg = [&](double x0, double y0, double x1, double y1) {
                const double ex = x1 - x0, ey = y1 - y0;
                const double t = std::clamp(((rho - x0) * ex + (y - y0) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
                best = std::min(best, std::hypot(rho - x0 - t * ex, y - y0 - t * ey));
            };
            seg(0, apex, r, base);
            seg(0, base, r, base);
            reference = best - other.radius;
            if (std::fabs(d - reference) > 1e-4 * reference) ++offSphere;
        }
        const double err = (d - reference) / reference;
        worst = std::max(worst, float(err));
        if (err > 1e-4 && ++longer <= 3)
            std::printf("  #%d: %.8g vs %.8g (Bullet %.8g)\n", n, d, reference, ref.distance);
        ++checked;
    }
    std::printf("  %d pairs, %d longer than the reference by over 1e-4 (worst %.3g), %d off the sphere's exact "
                "distance\n", checked, longer, worst, offSphere);
    EXPECT_GT(checked, 2000);
    EXPECT_LE(longer, checked / 100);
    EXPECT_LE(offSphere, checked / 300);
}

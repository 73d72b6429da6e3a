#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <utility>

#include "CurvedShapeCases.h"
#include "physics/internal/Physics_ContactShape.h"
#include "physics/internal/Physics_Shapes.h"

using namespace Physics;
using PhysicsTest::curvedShapeCases;
using PhysicsTest::curvedSupportCases;
using Vectormath::Aos::Vector3;

namespace {

constexpr float kPi = 3.14159265358979f;

Vector4 P(float x, float y, float z) { return Vector4(x, y, z, 1.0f); }
Vector4 D(float x, float y, float z) { return Vector4(x, y, z, 0.0f); }

// One curved shape of the given kind, placed at pose.
std::unique_ptr<PhysicsGeometry> make(const std::string& kind, float r, float h, float shell = 0.0f,
                                      const Matrix4& pose = Matrix4::identity()) {
    PhysicsGeometry_Init init;
    init.shellThickness = shell;
    std::unique_ptr<PhysicsGeometry> g;
    if (kind == "sphere")
        g = std::make_unique<PhysicsGeometry_Sphere>(&init, r);
    else if (kind == "capsule")
        g = std::make_unique<PhysicsGeometry_Capsule>(&init, r, h);
    else
        g = std::make_unique<PhysicsGeometry_Cylinder>(&init, r, h);
    g->m_ownWorldMatrix = pose;
    return g;
}

float diag(const Matrix4& m, int i) { return m.getElem(i, i); }

bool finite(const Vector4& v) {
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(v.getElem(i))) return false;
    return true;
}

}  // namespace

TEST(CurvedShapeTests, MassAndInertiaFollowTheTextbookSolids) {
    struct Row {
        const char* kind;
        float r, h, shell;
    } rows[] = {{"sphere", 1.0f, 0.0f, 0.1f},   {"sphere", 0.3f, 0.0f, 0.0f},   {"capsule", 0.5f, 1.0f, 0.0f},
                {"capsule", 0.4f, 0.2f, 0.05f}, {"cylinder", 0.5f, 1.0f, 0.0f}, {"cylinder", 1.2f, 0.3f, 0.1f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " r " + std::to_string(row.r));
        auto g = make(row.kind, row.r, row.h, row.shell);
        const double R = row.r + row.shell, density = 2.5, pi = 3.141592653589793;
        double volume = 0, ixx = 0, iyy = 0;
        const std::string kind = row.kind;
        if (kind == "sphere") {
            volume = 4.0 / 3.0 * pi * R * R * R;
        } else if (kind == "capsule") {
            const double l = 2.0 * row.h;
            volume = pi * R * R * l + 4.0 / 3.0 * pi * R * R * R;
        } else {
            volume = pi * R * R * 2.0 * (row.h + row.shell);
        }
        const double mass = density * volume;
        EXPECT_NEAR(g->calculateMass(float(density)), mass, 2e-6 * mass);
        if (kind == "sphere") {
            ixx = iyy = 0.4 * mass * R * R;
        } else if (kind == "capsule") {
            // Cylinder part plus two hemispheres moved out to the ends.
            const double l = 2.0 * row.h, mc = density * pi * R * R * l, ms = mass - mc;
            iyy = mc * R * R / 2 + ms * 2 * R * R / 5;
            ixx = mc * (l * l / 12 + R * R / 4) + ms * (2 * R * R / 5 + l * l / 4 + 3 * l * R / 8);
        } else {
            const double height = 2.0 * (row.h + row.shell);
            ixx = mass * (3 * R * R + height * height) / 12;
            iyy = mass * R * R / 2;
        }
        Matrix4 inertia;
        g->calculateInertia(float(mass), &inertia);
        EXPECT_NEAR(diag(inertia, 0), ixx, 2e-5 * ixx);
        EXPECT_NEAR(diag(inertia, 1), iyy, 2e-5 * iyy);
        EXPECT_NEAR(diag(inertia, 2), ixx, 2e-5 * ixx);
        EXPECT_EQ(inertia.getElem(0, 1), 0.0f);
        EXPECT_EQ(inertia.getElem(3, 3), 1.0f);
    }
    auto sphere = make("sphere", 1.0f, 0.0f, 0.1f);
    EXPECT_NEAR(sphere->calculateMass(1.0f), 5.5753, 1e-4);
}

TEST(CurvedShapeTests, DegenerateDimensionsStayFinite) {
    for (const char* kind : {"sphere", "capsule", "cylinder"})
        for (float h : {0.0f, 1.0f}) {
            SCOPED_TRACE(std::string(kind) + " h " + std::to_string(h));
            auto g = make(kind, 0.0f, h);
            EXPECT_EQ(g->calculateMass(1000.0f), 0.0f);
            Matrix4 inertia;
            g->calculateInertia(2.0f, &inertia);  // mass given directly
            for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(diag(inertia, i)));
            if (std::string(kind) != "sphere") EXPECT_NEAR(diag(inertia, 0), 2.0f * 4 * h * h / 12, 1e-6f);
            Vector4 box[2];
            g_geomAABBFunctions[g->m_type](g.get(), g->m_worldMatrix, box);
            EXPECT_TRUE(finite(box[0]) && finite(box[1]));
            // A segment straight through the centre meets the bare axis.
            const Vector4 from = P(-2, 0, 0), to = P(2, 0, 0);
            Vector4 normal(0.0f);
            float fraction = 0.0f, depth = 0.0f;
            if (g_geomRayCastFunctions[g->m_type](g.get(), &from, &to, &normal, &fraction, &depth, nullptr)) {
                EXPECT_TRUE(finite(normal));
                EXPECT_TRUE(std::isfinite(fraction) && std::isfinite(depth));
            }
        }
}

TEST(CurvedShapeTests, BoundsHoldTheShelledShapeExactly) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> a(-3.0f, 3.0f);
    const float s = 0.1f;
    for (int i = 0; i < 50; ++i) {
        Matrix4 pose = Matrix4::rotationZYX(Vector3(a(rng), a(rng), a(rng)));
        pose.setCol3(P(a(rng), a(rng), a(rng)));
        const Vector4 y = pose.getCol1();
        for (const char* kind : {"sphere", "capsule", "cylinder"}) {
            auto g = make(kind, 0.7f, 1.3f, s, pose);
            Vector4 box[2];
            g_geomAABBFunctions[g->m_type](g.get(), g->m_worldMatrix, box);
            for (int k = 0; k < 3; ++k) {
                const double yk = y.getElem(k);
                double e = 0.8;
                if (std::string(kind) == "capsule") e = 1.3 * std::fabs(yk) + 0.8;
                // A cylinder reaches h |Y_k| along its axis plus its rim's
                // reach r sqrt(1 - Y_k^2) across it.
                if (std::string(kind) == "cylinder") e = 1.3 * std::fabs(yk) + 0.7 * std::sqrt(1 - yk * yk) + s;
                EXPECT_NEAR(box[1].getElem(k) - pose.getCol3().getElem(k), e, 2e-6);
                EXPECT_NEAR(pose.getCol3().getElem(k) - box[0].getElem(k), e, 2e-6);
            }
        }
    }
    // Without a pose: the local box.
    const struct {
        const char* kind;
        Vector4 extent;
    } local[] = {{"sphere", D(0.8f, 0.8f, 0.8f)}, {"capsule", D(0.8f, 2.1f, 0.8f)}, {"cylinder", D(0.8f, 1.4f, 0.8f)}};
    for (const auto& row : local) {
        auto g = make(row.kind, 0.7f, 1.3f, s);
        Vector4 box[2];
        g_geomAABBFunctions[g->m_type](g.get(), nullptr, box);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(box[1].getElem(k), row.extent.getElem(k), 1e-6f) << row.kind;
            EXPECT_NEAR(box[0].getElem(k), -row.extent.getElem(k), 1e-6f) << row.kind;
        }
    }
}

TEST(CurvedShapeTests, SegmentCastsAgreeWithNumPy) {
    const auto& cases = curvedShapeCases();
    ASSERT_FALSE(cases.empty()) << "curved_shape_casts.py gave no cases";
    const PhysicsMaterial* material = reinterpret_cast<const PhysicsMaterial*>(&cases);
    for (const auto& k : cases) {
        if (k.kind == "cone" || !k.stable) continue;
        SCOPED_TRACE(k.kind + " r " + std::to_string(k.radius) + " h " + std::to_string(k.halfHeight));
        auto g = make(k.kind, k.radius, k.halfHeight, 0.05f, k.pose);  // the shell plays no part
        g->m_material = material;
        Vector4 normal(0.0f);
        float fraction = -1.0f, depth = -1.0f;
        const PhysicsMaterial* hitMaterial = nullptr;
        const bool hit =
            g_geomRayCastFunctions[g->m_type](g.get(), &k.from, &k.to, &normal, &fraction, &depth, &hitMaterial);
        EXPECT_EQ(hitMaterial, material);
        ASSERT_EQ(hit, k.hit);
        EXPECT_EQ(depth, hit ? depth : 0.0f);
        if (!hit) continue;
        EXPECT_NEAR(fraction, k.entry, 1e-6);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(normal.getElem(i), k.normal[i], 1e-5) << i;
        EXPECT_NEAR(depth, k.depth, 1e-5);
    }
}

TEST(CurvedShapeTests, NamedRayCasts) {
    Vector4 normal;
    float fraction = 0, depth = 0;
    // Starting inside a sphere: fraction 0, normal out through the start.
    auto sphere = make("sphere", 1.0f, 0.0f, 0.1f);
    sphere->m_ownWorldMatrix.setCol3(P(1, 0, 0));
    Vector4 from = P(1.6f, 0, 0), to = P(5, 0, 0);
    ASSERT_TRUE(g_geomRayCastFunctions[Geometry_Sphere](sphere.get(), &from, &to, &normal, &fraction, &depth, nullptr));
    EXPECT_EQ(fraction, 0.0f);
    EXPECT_NEAR(normal.getX(), 1.0f, 1e-6f);
    EXPECT_NEAR(depth, 0.4f, 1e-6f);  // the core radius, not the shell
    // Ends just before the sphere, and lies wholly behind it.
    from = P(-3, 0, 0), to = P(-0.01f, 0, 0);
    EXPECT_FALSE(
        g_geomRayCastFunctions[Geometry_Sphere](sphere.get(), &from, &to, &normal, &fraction, &depth, nullptr));
    from = P(2.5f, 0, 0), to = P(4, 0, 0);
    EXPECT_FALSE(
        g_geomRayCastFunctions[Geometry_Sphere](sphere.get(), &from, &to, &normal, &fraction, &depth, nullptr));
    // From the very centre: a finite normal.
    from = P(1, 0, 0), to = P(1, 0, 3);
    ASSERT_TRUE(g_geomRayCastFunctions[Geometry_Sphere](sphere.get(), &from, &to, &normal, &fraction, &depth, nullptr));
    EXPECT_TRUE(finite(normal));
    EXPECT_NEAR(depth, 1.0f, 1e-6f);
    // A zero-length segment finds nothing.
    EXPECT_FALSE(
        g_geomRayCastFunctions[Geometry_Sphere](sphere.get(), &from, &from, &normal, &fraction, &depth, nullptr));

    // Starting exactly on a capsule's axis: up, depth r.
    auto capsule = make("capsule", 0.5f, 1.0f);
    from = P(0, 0.3f, 0), to = P(0, 0.3f, 2);
    ASSERT_TRUE(
        g_geomRayCastFunctions[Geometry_Capsule](capsule.get(), &from, &to, &normal, &fraction, &depth, nullptr));
    EXPECT_EQ(fraction, 0.0f);
    EXPECT_EQ(normal.getY(), 1.0f);
    EXPECT_EQ(depth, 0.5f);
    // Across the end, perpendicular to the axis: the end sphere's normal.
    from = P(-2, 1.2f, 0), to = P(2, 1.2f, 0);
    ASSERT_TRUE(
        g_geomRayCastFunctions[Geometry_Capsule](capsule.get(), &from, &to, &normal, &fraction, &depth, nullptr));
    EXPECT_NEAR(normal.getX(), -std::sqrt(0.21f) / 0.5f, 1e-5f);
    EXPECT_NEAR(normal.getY(), 0.2f / 0.5f, 1e-5f);

    // Inside a cylinder nearer its top than its side: out through the top.
    auto cylinder = make("cylinder", 1.0f, 2.0f);
    from = P(0.1f, 1.8f, 0), to = P(0.1f, 1.8f, 5);
    ASSERT_TRUE(
        g_geomRayCastFunctions[Geometry_Cylinder](cylinder.get(), &from, &to, &normal, &fraction, &depth, nullptr));
    EXPECT_EQ(normal.getY(), 1.0f);
    EXPECT_NEAR(depth, 0.2f, 1e-6f);
}

TEST(CurvedShapeTests, RayCrossingsAreThoseOfTheWholeLine) {
    struct Row {
        const char* kind;
        Vector4 origin, direction;
        float first, second;
    } rows[] = {
        {"sphere", P(0, 0, -3), D(0, 0, 2), 1.25f, 1.75f},
        {"capsule", P(0, -3, 0), D(0, 2, 0), 0.75f, 2.25f},
        // Crossings behind the origin and beyond the unit interval stay.
        {"capsule", P(0, 0, 0), D(1, 0, 0), -0.5f, 0.5f},
        {"cylinder", P(0, 0, 0), D(0, 0.5f, 0), -2.0f, 2.0f},
        {"cylinder", P(0, 5, 0.2f), D(0, 1, 0), -6.0f, -4.0f},
    };
    for (const Row& row : rows) {
        auto g = make(row.kind, 0.5f, 1.0f, 0.3f);
        Vector4 origin = row.origin, direction = row.direction;
        float crossings[2] = {0, 0};
        ASSERT_EQ(g->findRayCrossings(origin, direction, crossings, 64, nullptr), 2) << row.kind;
        EXPECT_NEAR(crossings[0], row.first, 1e-6f) << row.kind;
        EXPECT_NEAR(crossings[1], row.second, 1e-6f) << row.kind;
    }
    for (const char* kind : {"sphere", "capsule", "cylinder"}) {
        auto g = make(kind, 0.5f, 1.0f);
        Vector4 origin = P(3, 0, 0), direction = D(0, 1, 0), none = D(0, 0, 0), centre = P(0, 0, 0);
        float crossings[2];
        EXPECT_EQ(g->findRayCrossings(origin, direction, crossings, 2, nullptr), 0) << kind;
        EXPECT_EQ(g->findRayCrossings(centre, none, crossings, 2, nullptr), 0) << kind;
    }
}

TEST(CurvedShapeTests, PointTests) {
    struct Row {
        const char* kind;
        float r, h;
        Vector4 point;
        bool inside;
        Vector4 direction;
        float depth;
    } rows[] = {
        {"sphere", 1.0f, 0, P(0, 0.5f, 0), true, D(0, 1, 0), 0.5f},
        {"sphere", 1.0f, 0, P(0, 0, 0), true, D(0, 1, 0), 1.0f},
        {"sphere", 1.0f, 0, P(0, 1.01f, 0), false, D(0, 0, 0), 0},
        {"capsule", 0.5f, 1.0f, P(0.2f, 0.5f, 0), true, D(1, 0, 0), 0.3f},
        {"capsule", 0.5f, 1.0f, P(0, 1.3f, 0), true, D(0, 1, 0), 0.2f},
        {"capsule", 0.5f, 1.0f, P(0, 0.4f, 0), true, D(0, 1, 0), 0.5f},  // on the axis
        {"capsule", 0.5f, 1.0f, P(0.4f, 1.4f, 0), false, D(0, 0, 0), 0},
        {"cylinder", 1.0f, 2.0f, P(0, 0, 0), true, D(1, 0, 0), 1.0f},
        {"cylinder", 1.0f, 2.0f, P(0, 0, 0.7f), true, D(0, 0, 1), 0.3f},
        {"cylinder", 1.0f, 2.0f, P(0.5f, -1.8f, 0), true, D(0, -1, 0), 0.2f},
        {"cylinder", 1.0f, 2.0f, P(0, 2.1f, 0), false, D(0, 0, 0), 0},
        {"cylinder", 1.0f, 2.0f, P(1.1f, 0, 0), false, D(0, 0, 0), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " at " + std::to_string(row.point.getX()) + ", " +
                     std::to_string(row.point.getY()) + ", " + std::to_string(row.point.getZ()));
        // Turned about Y and moved: the answer turns and moves with it.
        Matrix4 pose = Matrix4::rotationZYX(Vector3(0.0f, 0.5f * kPi, 0.0f));
        pose.setCol3(P(3, 4, 5));
        auto g = make(row.kind, row.r, row.h, 0.2f, pose);
        const Vector4 point = pose * row.point;
        Vector4 push(9.0f), normal(9.0f);
        float depth = -1;
        ASSERT_EQ(g_geomPointCollideFunctions[g->m_type](g.get(), &point, &push, &normal, &depth, nullptr, nullptr),
                  row.inside);
        if (!row.inside) continue;
        const Vector4 expected = pose * row.direction;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(push.getElem(i), expected.getElem(i), 1e-5f);
            EXPECT_EQ(normal.getElem(i), push.getElem(i));
        }
        EXPECT_NEAR(depth, row.depth, 1e-5f);
    }
}

TEST(CurvedShapeTests, ContactShapes) {
    const float h = 1.0f, r = 0.5f, s = 0.1f;
    // The direction at `degrees` from the axis, in the x-y plane.
    auto at = [](float degrees) {
        const float a = degrees * kPi / 180.0f;
        return D(std::sin(a), std::cos(a), 0.0f);
    };
    struct Row {
        const char* kind;
        float degrees;
        std::uint32_t type;
        int count;
        bool hasFace;
        float radius, margin;
    } rows[] = {
        {"capsule", 87.5f, ContactShape_SweptCircle, 1, true, r + s, 0.0f},
        {"capsule", 87.0f, ContactShape_Polygon, 2, false, 0.0f, r + s},
        {"capsule", 180.0f, ContactShape_Polygon, 2, false, 0.0f, r + s},
        {"cylinder", 0.0f, ContactShape_Circle, 1, true, r, s},
        {"cylinder", 10.0f, ContactShape_Circle, 1, false, r, s},
        {"cylinder", 170.0f, ContactShape_Circle, 1, false, r, s},
        {"cylinder", 60.0f, ContactShape_Polygon, 2, false, 0.0f, s},
        {"cylinder", 90.0f, ContactShape_SweptCircle, 1, true, r + s, 0.0f},
    };
    Matrix4 pose = Matrix4::identity();
    pose.setCol3(P(1, 2, 3));
    const Vector4 t = pose.getCol3();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " at " + std::to_string(row.degrees));
        auto g = make(row.kind, r, h, s, pose);
        const Vector4 direction = at(row.degrees);
        GeometryContactShape shape;
        shape.edgeNormalsValid = 1;
        ASSERT_TRUE(s_contactShapeFunctions[g->m_type](g.get(), &direction, &shape, nullptr));
        EXPECT_EQ(shape.type, row.type);
        EXPECT_EQ(shape.count, row.count);
        EXPECT_EQ(bool(shape.hasFace), row.hasFace);
        EXPECT_FLOAT_EQ(shape.radius, row.radius);
        EXPECT_FLOAT_EQ(shape.margin, row.margin);
        EXPECT_EQ(shape.edgeNormalsValid, 0);
        const float a = direction.getY();
        if (row.type == ContactShape_SweptCircle) {
            // From the bottom end along the axis, facing the direction.
            EXPECT_FLOAT_EQ(shape.points[0].getY(), t.getY() - h);
            EXPECT_FLOAT_EQ(shape.axis.getY(), 1.0f);
            EXPECT_FLOAT_EQ(shape.length, 2 * h);
            EXPECT_NEAR(shape.normal.getX(), 1.0f, 1e-6f);
        } else if (row.type == ContactShape_Circle) {
            EXPECT_FLOAT_EQ(shape.points[0].getY(), t.getY() + (a > 0 ? h : -h));
            EXPECT_FLOAT_EQ(shape.normal.getY(), 1.0f);  // not flipped
            EXPECT_FLOAT_EQ(shape.axis.getX(), 1.0f);
        } else if (std::string(row.kind) == "capsule") {
            EXPECT_FLOAT_EQ(shape.points[0].getY(), t.getY() + h);
            EXPECT_FLOAT_EQ(shape.points[1].getY(), t.getY() - h);
            EXPECT_FLOAT_EQ(shape.points[0].getX(), t.getX());
        } else {
            // The side line facing the direction (+x here).
            for (int i = 0; i < 2; ++i) EXPECT_NEAR(shape.points[i].getX(), t.getX() + r, 1e-6f);
            EXPECT_FLOAT_EQ(shape.points[0].getY(), t.getY() + h);
            EXPECT_FLOAT_EQ(shape.normal.getW(), 1.0f);
        }
    }
    // A zero direction still gives a finite feature.
    for (const char* kind : {"capsule", "cylinder"}) {
        auto g = make(kind, r, h, s, pose);
        const Vector4 none = D(0, 0, 0);
        GeometryContactShape shape;
        ASSERT_TRUE(s_contactShapeFunctions[g->m_type](g.get(), &none, &shape, nullptr));
        EXPECT_TRUE(finite(shape.normal) && finite(shape.points[0])) << kind;
    }
    EXPECT_FALSE(s_contactShapeFunctions[Geometry_Sphere](nullptr, nullptr, nullptr, nullptr));
}

TEST(CurvedShapeTests, SupportsReachTheFarthestSampledPoint) {
    const auto& cases = curvedSupportCases();
    ASSERT_FALSE(cases.empty()) << "curved_shape_supports.py gave no cases";
    const float shell = 0.25f;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.kind + " r " + std::to_string(k.radius) + " h " + std::to_string(k.halfHeight));
        auto g = make(k.kind, k.radius, k.halfHeight, shell, k.pose);
        const GJKSupportFunctions& row = g_supportFunctions[g->m_type];
        const Vector4& d = k.direction;
        const double len = std::sqrt(double(dot(d, d)));
        // The sample lies on the shape, so nothing reaches past the support;
        // sampling gaps leave the sample up to 1e-4 short.
        auto expectMax = [&](const Vector4& p, const Vector4& along, double sampled, const char* what) {
            ASSERT_TRUE(finite(p)) << what;
            EXPECT_EQ(p.getW(), 1.0f) << what;
            const double reach =
                double(p.getX()) * along.getX() + double(p.getY()) * along.getY() + double(p.getZ()) * along.getZ();
            EXPECT_GE(reach, sampled - 2e-5 * (1 + std::fabs(sampled))) << what;
            EXPECT_LE(reach, sampled + 1e-4 * len * (1 + k.radius)) << what;
        };
        Vector4 p;
        row.transformNoShell(&p, &d, &k.pose, nullptr, g.get());
        expectMax(p, d, k.posedMax, "transform");
        g_transformShellSupportFunctions[g->m_type](g.get(), &p, &d, &k.pose, nullptr);
        expectMax(p, d, k.posedMax + shell * len, "shell");
        const Vector4 back = -d;
        row.basicNoShell(&p, &back, nullptr, g.get());
        expectMax(p, back, k.localMinusMax, "basic");

        // Best guesses on the unit direction: the unposed core's smallest
        // projection, then the posed core's largest minus the value given.
        const Vector4 unit = d / float(len);
        float value = 0.0f, best = 0.0f;
        row.bestGuess1(&value, &unit, 1, nullptr, g.get());
        EXPECT_NEAR(value, -k.localMinusMax / len, 2e-4 * (1 + k.radius));
        value = 0.5f;
        EXPECT_EQ(row.bestGuess2(&value, &unit, 1, best, &k.pose, nullptr, g.get()), 0);
        EXPECT_NEAR(value, k.posedMax / len - 0.5, 2e-4 * (1 + std::fabs(k.posedMax / len)));
        EXPECT_EQ(best, value);
    }
}

TEST(CurvedShapeTests, BestGuessTwoPicksTheFirstSmallestOverlap) {
    for (const char* kind : {"sphere", "capsule", "cylinder"}) {
        SCOPED_TRACE(kind);
        auto g = make(kind, 0.5f, 1.0f);
        const GJKSupportFunctions& row = g_supportFunctions[g->m_type];
        const Vector4 dirs[4] = {D(1, 0, 0), D(0, 0, 1), D(-1, 0, 0), D(0, 0, 1)};
        // Every shape reaches 0.5 across its axis: overlaps 0.5 - v.
        float values[4] = {0.1f, 0.4f, -0.2f, 0.4f};
        float best = -7.0f;
        EXPECT_EQ(row.bestGuess2(values, dirs, 4, best, nullptr, nullptr, g.get()), 1);
        EXPECT_FLOAT_EQ(best, 0.1f);
        EXPECT_FLOAT_EQ(values[3], 0.1f);
        best = -7.0f;
        EXPECT_EQ(row.bestGuess2(values, dirs, 0, best, nullptr, nullptr, g.get()), -1);
        EXPECT_EQ(best, FLT_MAX);
        // A zero direction: the support falls back to +x.
        const Vector4 none = D(0, 0, 0);
        Vector4 p;
        row.basicNoShell(&p, &none, nullptr, g.get());
        EXPECT_TRUE(finite(p));
        g_transformShellSupportFunctions[g->m_type](g.get(), &p, &none, &g->m_ownWorldMatrix, nullptr);
        EXPECT_TRUE(finite(p));
    }
}

TEST(CurvedShapeTests, VertexArraysAndPolygonsCloseThePrism) {
    for (const char* kind : {"capsule", "cylinder"}) {
        SCOPED_TRACE(kind);
        auto g = make(kind, 0.5f, 1.0f, 0.1f);
        Vector4 one[14], two[14];
        ASSERT_EQ(g->getVertexArray(one, 1.0f), 14);
        ASSERT_EQ(g->getVertexArray(two, 2.0f), 14);
        for (int i = 0; i < 14; ++i) {
            for (int l = 0; l < 4; ++l) EXPECT_FLOAT_EQ(two[i].getElem(l), 2.0f * one[i].getElem(l));
            EXPECT_NEAR(std::hypot(one[i].getX(), one[i].getZ()), 0.6f, 1e-6f);
            EXPECT_FLOAT_EQ(one[i].getY(), i < 7 ? -1.1f : 1.1f);
        }
        Vector4 vertices[14];
        int indices[72], vertexCount = 0, triangleCount = 0;
        g->polygonise(vertices, indices, &vertexCount, &triangleCount, 1.0f, 0);
        ASSERT_EQ(vertexCount, 14);
        ASSERT_EQ(triangleCount, 24);
        // A closed surface: every edge is shared by exactly two triangles
        // (the soup code reads no winding, so the fans may wind alike).
        std::map<std::pair<int, int>, int> edges;
        for (int t = 0; t < 24; ++t)
            for (int e = 0; e < 3; ++e) {
                const int a = indices[3 * t + e], b = indices[3 * t + (e + 1) % 3];
                ASSERT_TRUE(a >= 0 && a < 14 && b >= 0 && b < 14 && a != b);
                ++edges[{std::min(a, b), std::max(a, b)}];
            }
        EXPECT_EQ(edges.size(), 36u);
        for (const auto& [edge, count] : edges) EXPECT_EQ(count, 2) << edge.first << "-" << edge.second;
    }
    auto sphere = make("sphere", 0.5f, 0.0f);
    Vector4 none[1];
    EXPECT_EQ(sphere->getVertexArray(none, 1.0f), 0);
}

TEST(CurvedShapeTests, SmallFlagAndMinimumDimension) {
    struct Row {
        const char* kind;
        float r, h;
        bool small;
        float minimum;
    } rows[] = {
        {"sphere", 0.1f, 0, false, 0.1f},       {"capsule", 0.05f, 1.9f, true, 0.05f},
        {"capsule", 0.05f, 2.0f, false, 0.05f}, {"capsule", 0.1f, 1.0f, false, 0.1f},
        {"cylinder", 0.05f, 1.9f, true, 0.05f}, {"cylinder", 0.05f, 2.0f, false, 0.05f},
        {"cylinder", 0.5f, 0.2f, false, 0.2f},
    };
    for (const Row& row : rows) {
        auto g = make(row.kind, row.r, row.h, 0.5f);  // the shell plays no part
        EXPECT_EQ(g->flag(PhysicsGeometry::kSmall), row.small) << row.kind << " " << row.h;
        EXPECT_FLOAT_EQ(g->getMinDimension(), row.minimum) << row.kind;
    }
    EXPECT_TRUE(PhysicsGeometry_Sphere::considerAsSmall(0.1f));
    EXPECT_TRUE(PhysicsGeometry_Capsule::considerAsSmall(1.9f, 0.05f));
    EXPECT_FALSE(PhysicsGeometry_Capsule::considerAsSmall(2.0f, 0.05f));
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "PhysicsTestWorld.h"
#include "physics/internal/Physics_BoxBox.h"
#include "physics/internal/Physics_Capsule.h"
#include "physics/internal/Physics_Contact.h"
#include "physics/internal/Physics_ConvexNarrowPhase.h"
#include "physics/internal/Physics_Cylinder.h"
#include "physics/internal/Physics_IntersectionUnit.h"
#include "physics/internal/Physics_Manifold.h"
#include "physics/internal/Physics_Material.h"
#include "physics/internal/Physics_TriDummy.h"

using namespace Physics;
using namespace Physics::PhysicsCollisionFunctions;
using namespace PhysicsTest;

namespace {

Matrix4 pose(float x, float y, float z, const Vectormath::Aos::Vector3& angles = Vectormath::Aos::Vector3(0.0f)) {
    Matrix4 m = Matrix4::rotationZYX(angles);
    m.setCol3(Vector4(x, y, z, 1.0f));
    return m;
}

// Geometries placed at a pose, on a body of the test world or static, and a
// unit with its GJK and contact pool.
struct Scene {
    Scene() {
        PhysicsIntersectionUnit_Init init;
        init.world = &world.world;
        unit = std::make_unique<PhysicsIntersectionUnit>(&init);
    }
    template <typename Shape, typename... Args>
    Shape* add(bool onBody, const Matrix4& at, float shell, Args... args) {
        PhysicsGeometry_Init init;
        init.shellThickness = shell;
        auto shape = std::make_unique<Shape>(&init, args...);
        shape->m_ownWorldMatrix = at;
        if (onBody) shape->m_rigidBody = world.addBody(at.getCol3(), true);
        Shape* raw = shape.get();
        owned.push_back(std::move(shape));
        return raw;
    }
    int collide(NarrowCollideFn fn, const PhysicsGeometry* a, const PhysicsGeometry* b, unsigned max = 20) {
        for (int i = 0; i < 20; ++i) contacts[i].reset(true);
        Vector4 dir(0.0f, 1.0f, 0.0f, 0.0f);
        return fn(a, b, contacts.get(), max, &dir, a->m_worldMatrix, a->m_worldMatrix, b->m_worldMatrix,
                  b->m_worldMatrix, unit.get());
    }
    ~Scene() {
        for (auto& g : owned) g->m_rigidBody = nullptr;
    }

    TestWorld world;
    std::unique_ptr<PhysicsIntersectionUnit> unit;
    std::vector<std::unique_ptr<PhysicsGeometry>> owned;
    std::unique_ptr<PhysicsContact[]> contacts{new PhysicsContact[20]};
};

const Vector4 kUp(0.0f, 1.0f, 0.0f, 0.0f);

}  // namespace

TEST(ConvexNarrowPhase, SphereAgainstPlaneUsesTheShellSupport) {
    Scene s;
    auto* plane = s.add<PhysicsGeometry_Plane>(false, pose(0, 0, 0), 0.02f, kUp);
    auto* near = s.add<PhysicsGeometry_Sphere>(true, pose(0, 1.01f, 0), 0.02f, 1.0f);
    ASSERT_EQ(s.collide(narrowCollideConvexWithPlane, near, plane), 1);
    const PhysicsContact& c = s.contacts[0];
    EXPECT_NEAR(c.m_depth, 0.03f, 1e-5f);
    EXPECT_NEAR(c.m_point.getY(), -0.01f, 1e-5f);  // the sphere's shell bottom
    EXPECT_NEAR(c.m_normal.getY(), 1.0f, 1e-6f);
    EXPECT_EQ(c.m_geometryA, near);
    EXPECT_EQ(c.m_geometryB, plane);
    EXPECT_FALSE(c.swapped());

    auto* far = s.add<PhysicsGeometry_Sphere>(true, pose(0, 2.0f, 0), 0.02f, 1.0f);
    EXPECT_EQ(s.collide(narrowCollideConvexWithPlane, far, plane), 0);
    // A NaN pose is no contact.
    auto* lost = s.add<PhysicsGeometry_Sphere>(true, pose(std::nanf(""), 0, 0), 0.02f, 1.0f);
    EXPECT_EQ(s.collide(narrowCollideConvexWithPlane, lost, plane), 0);
}

// Manifolds against a plane, by the shapes' contact features.
TEST(ConvexNarrowPhase, ShapesRestingOnAPlaneGetTheirManifolds) {
    Scene s;
    auto* plane = s.add<PhysicsGeometry_Plane>(false, pose(0, 0, 0), 0.0f, kUp);
    // Box flat, its bottom 0.01 below the surface: the four corners.
    auto* flat = s.add<PhysicsGeometry_OBB>(true, pose(0, 0.49f, 0), 0.0f, Vector4(1.0f, 0.5f, 0.7f, 0.0f));
    // Box tilted 30 degrees about z onto an edge: no face, the box face most
    // facing the plane is clipped below it, plus the narrow phase's own point.
    const float tilt = 0.5235988f;
    const float edgeHeight = 0.5f * std::cos(tilt) + 1.0f * std::sin(tilt) - 0.01f;
    auto* tilted = s.add<PhysicsGeometry_OBB>(true, pose(0, edgeHeight, 0, Vectormath::Aos::Vector3(0, 0, tilt)), 0.0f,
                                              Vector4(1.0f, 0.5f, 0.7f, 0.0f));
    // Capsule lying flat: its bottom line, clipped as a segment.
    auto* capsule = s.add<PhysicsGeometry_Capsule>(true, pose(0, 0.49f, 0, Vectormath::Aos::Vector3(0, 0, 1.5707964f)),
                                                   0.0f, 0.5f, 1.0f);
    // Cylinder standing: its cap as the inscribed triangle below the plane.
    auto* cylinder = s.add<PhysicsGeometry_Cylinder>(true, pose(0, 0.99f, 0), 0.0f, 0.5f, 1.0f);
    const struct {
        const char* name;
        const PhysicsGeometry* shape;
        int contacts;
        float depth;
    } cases[] = {
        {"flat box", flat, 4, 0.01f},
        {"tilted box", tilted, 4, 0.01f},  // the lower edge and the face's crossings
        {"lying capsule", capsule, 2, 0.01f},
        {"standing cylinder", cylinder, 3, 0.01f},
    };
    for (const auto& c : cases) {
        const int n = s.collide(narrowCollideConvexWithPlane, c.shape, plane);
        EXPECT_EQ(n, c.contacts) << c.name;
        for (int i = 0; i < n; ++i) {
            const PhysicsContact& k = s.contacts[i];
            // Each point at or below the surface, as deep as it lies.
            EXPECT_NEAR(k.m_depth, std::max(0.0f, -k.m_point.getY()), 1e-4f) << c.name << " " << i;
            EXPECT_GE(k.m_point.getY(), -c.depth - 2e-3f) << c.name << " " << i;
            EXPECT_LE(k.m_point.getY(), 1e-4f) << c.name << " " << i;
            EXPECT_NEAR(k.m_normal.getY(), 1.0f, 1e-5f) << c.name << " " << i;
            EXPECT_EQ(k.m_geometryA, c.shape) << c.name;
        }
    }
    // The flat box's contacts are its four bottom corners.
    ASSERT_EQ(s.collide(narrowCollideConvexWithPlane, flat, plane), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(std::fabs(s.contacts[i].m_point.getX()), 1.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(s.contacts[i].m_point.getZ()), 0.7f, 1e-5f);
    }
    // One slot: one contact.
    EXPECT_EQ(s.collide(narrowCollideConvexWithPlane, flat, plane, 1), 1);
    EXPECT_EQ(s.collide(narrowCollideConvexWithPlane, flat, plane, 0), 0);
}

TEST(ConvexNarrowPhase, ConvexPairsGetDepthNormalAndManifold) {
    Scene s;
    // Spheres half a unit into each other: one contact, normal along the
    // centre line, depth r1 + r2 - d.
    auto* a = s.add<PhysicsGeometry_Sphere>(true, pose(0, 0, 0), 0.0f, 1.0f);
    auto* b = s.add<PhysicsGeometry_Sphere>(true, pose(1.5f, 0, 0), 0.0f, 1.0f);
    ASSERT_EQ(s.collide(narrowCollideConvexWithConvex, a, b), 1);
    const PhysicsContact& c = s.contacts[0];
    EXPECT_NEAR(c.m_depth, 0.5f, 2e-3f);
    EXPECT_NEAR(std::fabs(c.m_normal.getX()), 1.0f, 1e-3f);
    // Normal from side B towards side A.
    const Vector4 fromBToA = c.m_geometryA->m_worldMatrix->getCol3() - c.m_geometryB->m_worldMatrix->getCol3();
    EXPECT_GT(dot(c.m_normal, fromBToA), 0.0f);

    // A box resting on a larger static box: the face manifold of four corners.
    auto* ground = s.add<PhysicsGeometry_OBB>(false, pose(0, -1, 0), 0.0f, Vector4(5, 1, 5, 0));
    auto* crate = s.add<PhysicsGeometry_OBB>(true, pose(0.3f, 0.49f, -0.2f), 0.0f, Vector4(0.5f, 0.5f, 0.5f, 0));
    const int n = s.collide(narrowCollideConvexWithConvex, crate, ground);
    EXPECT_EQ(n, 4);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(s.contacts[i].m_depth, 0.01f, 2e-3f) << i;
        EXPECT_NEAR(std::fabs(s.contacts[i].m_normal.getY()), 1.0f, 1e-3f) << i;
        EXPECT_EQ(s.contacts[i].m_geometryA, crate) << i;  // the static side is never side A
    }

    // Points no farther apart than 0.001: no contact.
    auto* kiss = s.add<PhysicsGeometry_Sphere>(true, pose(2.0005f, 0, 0), 0.0f, 1.0f);
    EXPECT_EQ(s.collide(narrowCollideConvexWithConvex, a, kiss), 0);
    // Apart.
    auto* away = s.add<PhysicsGeometry_Sphere>(true, pose(3.0f, 0, 0), 0.0f, 1.0f);
    EXPECT_EQ(s.collide(narrowCollideConvexWithConvex, a, away), 0);
    Vector4 dir(1, 0, 0, 0);
    EXPECT_TRUE(narrowTestConvexWithConvex(a, b, &dir, s.unit.get()));
    EXPECT_FALSE(narrowTestConvexWithConvex(a, away, &dir, s.unit.get()));
}

TEST(ConvexNarrowPhase, ContinuousAgainstPlaneAndConvex) {
    Scene s;
    auto* plane = s.add<PhysicsGeometry_Plane>(false, pose(0, 0, 0), 0.02f, kUp);
    auto* ball = s.add<PhysicsGeometry_Sphere>(true, pose(0, 0, 0), 0.0f, 0.5f);
    ContinuousCollision result;
    Vector4 dir(0, 1, 0, 0);
    const Matrix4 still = pose(0, 0, 0);
    struct Case {
        const char* name;
        float y0, y1;
        unsigned written;
        float time;
    } cases[] = {
        {"falls through the shell", 2.5f, -0.5f, 1, (0.02f - 2.0f) / (-1.0f - 2.0f)},
        {"starts in the shell", 0.51f, 3.0f, 1, 0.0f},
        {"stays level", 2.5f, 2.5f, 0, 0.0f},
        {"stays above", 2.5f, 1.0f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        const Matrix4 p0 = pose(0, c.y0, 0), p1 = pose(0, c.y1, 0);
        result = ContinuousCollision();
        EXPECT_EQ(narrowCCDConvexWithPlane(ball, plane, &p0, &p1, &still, &still, &result, 1, &dir, s.unit.get()),
                  c.written)
            << c.name;
        if (c.written == 0) continue;
        EXPECT_NEAR(result.m_timeOfImpact, c.time, 1e-5f) << c.name;
        EXPECT_NEAR(result.m_secondVector.getY(), 1.0f, 1e-6f) << c.name;
    }
    const Matrix4 p0 = pose(0, 2.5f, 0), p1 = pose(0, -0.5f, 0);
    EXPECT_EQ(narrowCCDConvexWithPlane(ball, plane, &p0, &p1, &still, &still, &result, 0, &dir, s.unit.get()), 0u);

    // A soft material switches the sweep off; the collide routine still
    // makes contacts, without the hard flag.
    PhysicsMaterial soft;
    soft.minSoftK = 0.5f;
    ball->m_material = &soft;
    EXPECT_EQ(narrowCCDConvexWithPlane(ball, plane, &p0, &p1, &still, &still, &result, 1, &dir, s.unit.get()), 0u);
    ball->m_ownWorldMatrix = pose(0, 0.5f, 0);
    ASSERT_EQ(s.collide(narrowCollideConvexWithPlane, ball, plane), 1);
    EXPECT_EQ(s.contacts[0].m_contactFlags & PhysicsContact::kHard, 0);
    ball->m_material = nullptr;
    ASSERT_EQ(s.collide(narrowCollideConvexWithPlane, ball, plane), 1);
    EXPECT_NE(s.contacts[0].m_contactFlags & PhysicsContact::kHard, 0);

    // Two spheres: one flies into the other; one starts overlapping.
    auto* other = s.add<PhysicsGeometry_Sphere>(true, pose(0, 0, 0), 0.0f, 0.5f);
    const Matrix4 b0 = pose(-3, 0, 0), b1 = pose(3, 0, 0);
    result = ContinuousCollision();
    ASSERT_EQ(narrowCCDConvexWithConvex(ball, other, &still, &still, &b0, &b1, &result, 1, &dir, s.unit.get()), 1u);
    EXPECT_NEAR(result.m_timeOfImpact, 2.0f / 6.0f, 1e-4f);
    EXPECT_NEAR(result.m_secondVector.getX(), 1.0f, 1e-4f);  // from B into A
    const Matrix4 overlapping = pose(0.8f, 0, 0);
    result = ContinuousCollision();
    ASSERT_EQ(narrowCCDConvexWithConvex(ball, other, &still, &still, &overlapping, &b1, &result, 1, &dir,
                                        s.unit.get()),
              1u);
    EXPECT_EQ(result.m_timeOfImpact, 0.0f);
    EXPECT_NEAR(result.m_secondVector.getX(), -1.0f, 1e-3f);  // from B (right) into A
}

TEST(ContactManifold, MergingFallbackAndContactRecord) {
    Scene s;
    auto* ball = s.add<PhysicsGeometry_Sphere>(true, pose(0, 0, 0), 0.0f, 1.0f);
    auto* ground = s.add<PhysicsGeometry_Plane>(false, pose(0, 0, 0), 0.0f, kUp);
    const Vector4 p(0, -0.01f, 0, 1), n(0, 1, 0, 0);
    PhysicsContact* c = s.contacts.get();
    // Shapes without a feature: the input contact, written as is.
    ASSERT_EQ(generateContactManifold(ball, ground, dummyGenerateContactShape, dummyGenerateContactShape, &p, &n, 0.01f,
                                      c, 5, nullptr, nullptr, nullptr, true),
              1u);
    EXPECT_EQ(c[0].m_depth, 0.01f);
    EXPECT_NE(c[0].m_contactFlags & PhysicsContact::kHard, 0);
    // The same point again with the first contact given: merged, deeper.
    const Vector4 q(0.005f, -0.01f, 0, 1);
    EXPECT_EQ(generateContactManifold(ball, ground, dummyGenerateContactShape, dummyGenerateContactShape, &q, &n, 0.02f,
                                      c + 1, 4, c, nullptr, nullptr, true),
              0u);
    EXPECT_EQ(c[0].m_depth, 0.02f);
    // Without merging it is written.
    EXPECT_EQ(generateContactManifold(ball, ground, dummyGenerateContactShape, dummyGenerateContactShape, &q, &n, 0.02f,
                                      c + 1, 4, nullptr, nullptr, nullptr, true),
              1u);

    // The static side first: sides swapped, normal negated.
    c[2].generateContact(ground, ball, &p, &n, 0.01f, false, false);
    EXPECT_TRUE(c[2].swapped());
    EXPECT_EQ(c[2].m_otherIsFixed, 1);
    EXPECT_EQ(c[2].m_geometryA, ball);
    EXPECT_EQ(c[2].m_bodyB, nullptr);
    EXPECT_EQ(c[2].m_normal.getY(), -1.0f);

    // A triangle proxy stands for its mesh.
    PhysicsGeometry_Init init;
    PhysicsGeometry_TriDummy proxy(&init);
    proxy.m_ownerGeometry = ground;
    c[3].generateContact(ball, &proxy, &p, &n, 0.01f, false, false);
    EXPECT_EQ(c[3].m_geometryB, ground);
}

TEST(ContactManifold, ImpulseLimitOfTheContact) {
    Scene s;
    auto* a = s.add<PhysicsGeometry_Sphere>(true, pose(0, 0, 0), 0.0f, 1.0f);
    auto* b = s.add<PhysicsGeometry_Sphere>(true, pose(0, 0, 0), 0.0f, 1.0f);
    const Vector4 p(0, 0, 0, 1), tilted(0.6f, 0.8f, 0, 0);
    struct Case {
        const char* name;
        bool useMaxA, useMaxB, checkedA, checkObjectB, softLimitedA, softB;
        float expected;
    } cases[] = {
        {"unlimited", false, false, false, false, false, false, FLT_MAX},
        {"either limited", true, false, false, false, false, false, 50.0f},
        {"checked object", false, false, true, true, false, false, 50.0f},
        {"soft, scaled by the normal", false, false, false, false, true, true, (1.0f - 0.8f) * 30.0f},
    };
    for (const Case& c : cases) {
        a->setFlag(PhysicsGeometry::kUseMaxCollImpulse, c.useMaxA);
        b->setFlag(PhysicsGeometry::kUseMaxCollImpulse, c.useMaxB);
        a->setFlag(PhysicsGeometry::kUseMaxImpulseWithCheckedObjects, c.checkedA);
        b->setFlag(PhysicsGeometry::kMaxImpulseCheckObject, c.checkObjectB);
        a->setFlag(PhysicsGeometry::kSoftImpulseLimited, c.softLimitedA);
        b->setFlag(PhysicsGeometry::kSoft, c.softB);
        a->m_maxCollisionImpulse = 80.0f;
        b->m_maxCollisionImpulse = 50.0f;
        b->m_softImpulseLimit = 30.0f;
        PhysicsContact contact;
        contact.generateContact(a, b, &p, &tilted, 0.1f, false, true);
        EXPECT_NEAR(contact.m_maxImpulse, c.expected, c.expected * 1e-6f) << c.name;
    }
}

// Curved shapes on box faces and on each other: the manifold kinds other
// than a face against a plane.
TEST(ConvexNarrowPhase, CurvedShapesOnBoxFacesAndEachOther) {
    Scene s;
    auto* ground = s.add<PhysicsGeometry_OBB>(false, pose(0, -1, 0), 0.0f, Vector4(5, 1, 5, 0));
    const Vectormath::Aos::Vector3 lying(0, 0, 1.5707964f);
    // Capsule lying on the face: its bottom line clipped to the face, ends in.
    auto* capsule = s.add<PhysicsGeometry_Capsule>(true, pose(0, 0.49f, 0, lying), 0.0f, 0.5f, 1.0f);
    // Capsule lying across the face's edge at x = 5: the line is cut there.
    auto* overhang = s.add<PhysicsGeometry_Capsule>(true, pose(5.0f, 0.49f, 0, lying), 0.0f, 0.5f, 1.0f);
    // Cylinder standing: its cap disc against the face.
    auto* cylinder = s.add<PhysicsGeometry_Cylinder>(true, pose(0, 0.99f, 0), 0.0f, 0.5f, 1.0f);
    const struct {
        const char* name;
        const PhysicsGeometry* shape;
        int contacts;
        float maxX;
    } cases[] = {
        {"capsule on the face", capsule, 2, 1.0f},
        {"capsule over the edge", overhang, 2, 5.0f},
        {"standing cylinder", cylinder, 3, 0.5f},
    };
    for (const auto& c : cases) {
        const int n = s.collide(narrowCollideConvexWithConvex, c.shape, ground);
        EXPECT_EQ(n, c.contacts) << c.name;
        for (int i = 0; i < n; ++i) {
            const PhysicsContact& k = s.contacts[i];
            EXPECT_NEAR(std::fabs(k.m_normal.getY()), 1.0f, 1e-4f) << c.name << " " << i;
            EXPECT_NEAR(k.m_depth, 0.01f, 2e-3f) << c.name << " " << i;
            EXPECT_LE(k.m_point.getX(), c.maxX + 1e-4f) << c.name << " " << i;
            EXPECT_EQ(k.m_geometryA, c.shape) << c.name;
        }
    }

    // A capsule lying across a tilted box edge (no face within the 0.99
    // cosine): the swept side against the face's edges, each crossing with
    // its midpoint and ends; all finite and no deeper than the overlap.
    auto* tilted = s.add<PhysicsGeometry_OBB>(false, pose(0, -1, 0, Vectormath::Aos::Vector3(0.3f, 0, 0)), 0.0f,
                                              Vector4(5, 1, 5, 0));
    auto* across = s.add<PhysicsGeometry_Capsule>(true, pose(0, 0.45f, 0, lying), 0.0f, 0.5f, 1.0f);
    const int n = s.collide(narrowCollideConvexWithConvex, across, tilted);
    EXPECT_GE(n, 1);
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(std::isfinite(s.contacts[i].m_depth) && std::isfinite(s.contacts[i].m_point.getX())) << i;
        EXPECT_GE(s.contacts[i].m_depth, 0.0f) << i;
        EXPECT_LE(s.contacts[i].m_depth, 0.6f) << i;
    }

    // Two cylinders stacked cap on cap: the upper cap's triangle clipped to
    // the lower disc.
    auto* lower = s.add<PhysicsGeometry_Cylinder>(true, pose(0, 0, 0), 0.0f, 0.5f, 0.5f);
    auto* upper = s.add<PhysicsGeometry_Cylinder>(true, pose(0.1f, 0.99f, 0), 0.0f, 0.5f, 0.5f);
    const int stacked = s.collide(narrowCollideConvexWithConvex, upper, lower);
    EXPECT_GE(stacked, 3);
    for (int i = 0; i < stacked; ++i) {
        EXPECT_NEAR(std::fabs(s.contacts[i].m_normal.getY()), 1.0f, 1e-3f) << i;
        EXPECT_NEAR(s.contacts[i].m_point.getY(), 0.5f, 0.02f) << i;
        EXPECT_LE(s.contacts[i].m_depth, 0.011f) << i;
    }
}

TEST(ConvexNarrowPhase, DepthAlongALineFromCrossings) {
    Scene s;
    auto* a = s.add<PhysicsGeometry_OBB>(true, pose(0, 0, 0), 0.0f, Vector4(1, 1, 1, 0));
    auto* b = s.add<PhysicsGeometry_OBB>(true, pose(1.8f, 0, 0), 0.0f, Vector4(1, 1, 1, 0));
    bool flipped = false;
    Vector4 point(0.9f, 0.2f, 0.1f, 1.0f), normal(1, 0, 0, 0);
    // Along +x, A spans [-1, 1] and B [0.8, 2.8]: they overlap by 0.2 and A
    // lies on B's negative side.
    EXPECT_NEAR(estimateIntersectionDepth(point, normal, 0.0f, a, b, flipped, s.unit.get()), 0.2f, 1e-5f);
    EXPECT_TRUE(flipped);
    Vector4 reversed(-1, 0, 0, 0);
    EXPECT_NEAR(estimateIntersectionDepth(point, reversed, 0.0f, a, b, flipped, s.unit.get()), 0.2f, 1e-5f);
    EXPECT_FALSE(flipped);
    // With refinement, the vertices are tried too: never less.
    EXPECT_GE(estimateIntersectionDepth(point, normal, 1.0f, a, b, flipped, s.unit.get()), 0.2f - 1e-5f);
    // A line that misses both boxes has no crossings: no estimate.
    Vector4 high(0.9f, 5.0f, 0.0f, 1.0f), slanted(1.0f, 1e-3f, 0.0f, 0.0f);
    EXPECT_EQ(estimateIntersectionDepth(high, slanted, 0.0f, a, b, flipped, s.unit.get()), -FLT_MAX);
}

// Shapes without extent in some direction meet others without a NaN: any
// contact they get is finite.
TEST(ConvexNarrowPhase, DegenerateShapesGiveFiniteContacts) {
    Scene s;
    auto* plane = s.add<PhysicsGeometry_Plane>(false, pose(0, 0, 0), 0.0f, kUp);
    auto* box = s.add<PhysicsGeometry_OBB>(false, pose(0, -0.5f, 0), 0.0f, Vector4(2, 0.5f, 2, 0));
    const Vectormath::Aos::Vector3 turned(0.3f, 0.2f, 0.1f);
    std::vector<const PhysicsGeometry*> shapes = {
        s.add<PhysicsGeometry_Sphere>(true, pose(0, 0, 0), 0.0f, 0.0f),
        s.add<PhysicsGeometry_Sphere>(true, pose(0, -0.01f, 0), 0.0f, 0.0f),
        s.add<PhysicsGeometry_OBB>(true, pose(0, 0.0f, 0, turned), 0.0f, Vector4(0.5f, 0.0f, 0.5f, 0)),
        s.add<PhysicsGeometry_OBB>(true, pose(0, 0.1f, 0), 0.0f, Vector4(0.0f, 0.0f, 0.0f, 0)),
        s.add<PhysicsGeometry_Capsule>(true, pose(0, 0.0f, 0, turned), 0.0f, 0.0f, 0.5f),
        s.add<PhysicsGeometry_Cylinder>(true, pose(0, 0.0f, 0, turned), 0.0f, 0.5f, 0.0f),
        s.add<PhysicsGeometry_Cylinder>(true, pose(0, 0.0f, 0), 0.0f, 0.0f, 0.5f),
    };
    auto finite = [&](int n, const char* what, std::size_t i) {
        for (int k = 0; k < n; ++k) {
            const PhysicsContact& c = s.contacts[k];
            for (int l = 0; l < 3; ++l) {
                EXPECT_TRUE(std::isfinite(c.m_point[l]) && std::isfinite(c.m_normal[l])) << what << " " << i;
            }
            EXPECT_TRUE(std::isfinite(c.m_depth)) << what << " " << i;
        }
    };
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        finite(s.collide(narrowCollideConvexWithPlane, shapes[i], plane), "plane", i);
        const NarrowCollideFn convex = shapes[i]->m_type == Geometry_OBB ? narrowCollideOBBWithOBB
                                                                          : narrowCollideConvexWithConvex;
        finite(s.collide(convex, shapes[i], box), "box", i);
        for (std::size_t j = 0; j < shapes.size(); ++j) {
            if (i == j) continue;
            const bool boxes = shapes[i]->m_type == Geometry_OBB && shapes[j]->m_type == Geometry_OBB;
            finite(s.collide(boxes ? narrowCollideOBBWithOBB : narrowCollideConvexWithConvex, shapes[i], shapes[j]),
                   "pair", i * 10 + j);
        }
    }
}

#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/Tools.h"
#include "physics/internal/Physics_BoxBox.h"
#include "physics/internal/Physics_Contact.h"
#include "physics/internal/Physics_Shapes.h"
#include "physics/internal/Physics_TriDummy.h"

using namespace Physics;
using namespace Physics::PhysicsCollisionFunctions;
using namespace Vectormath::Aos;

namespace {

struct Box {
    Box(const Vector4& h, const Matrix4& m, float shell = 0.0f) : g(init(shell), h) { g.m_ownWorldMatrix = m; }
    static PhysicsGeometry_Init* init(float shell) {
        static thread_local PhysicsGeometry_Init i;
        i = PhysicsGeometry_Init();
        i.shellThickness = shell;
        return &i;
    }
    PhysicsGeometry_OBB g;
};

Matrix4 pose(const Matrix4& rotation, const Vector4& position) {
    Matrix4 m = rotation;
    m.setCol3(position);
    return m;
}

btTransform toBullet(const Matrix4& m) {
    btMatrix3x3 basis;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) basis[r][c] = m.getElem(c, r);
    return btTransform(basis, btVector3(m.getElem(3, 0), m.getElem(3, 1), m.getElem(3, 2)));
}

// The deepest point Bullet's box-box detector reports (depth negative when
// the boxes overlap), with its normal.
struct Deepest : btDiscreteCollisionDetectorInterface::Result {
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3& normal, const btVector3&, btScalar depth) override {
        ++count;
        if (depth < this->depth) {
            this->depth = depth;
            this->normal = normal;
        }
    }
    int count = 0;
    btScalar depth = 0;
    btVector3 normal{0, 0, 0};
};

Vector4 corner(const Box& b, int k) {
    const Vector4& h = b.g.m_halfExtents;
    return b.g.m_ownWorldMatrix * Vector4((k & 1) ? h.getX() : -h.getX(), (k & 2) ? h.getY() : -h.getY(),
                                          (k & 4) ? h.getZ() : -h.getZ(), 1.0f);
}

// How far one box must move along the axis n to clear the other, by the
// projections of their corners.
float overlapAlong(const Box& a, const Box& b, const Vector4& n) {
    float loA = 1e30f, hiA = -1e30f, loB = 1e30f, hiB = -1e30f;
    for (int k = 0; k < 8; ++k) {
        const float pa = dot(corner(a, k), n) - n.getW(), pb = dot(corner(b, k), n) - n.getW();
        loA = std::fmin(loA, pa), hiA = std::fmax(hiA, pa), loB = std::fmin(loB, pb), hiB = std::fmax(hiB, pb);
    }
    return std::fmin(hiA - loB, hiB - loA) / length(n);
}

// Seeded poses: ours against Bullet's box-box detector. Bullet prefers face
// axes over edge axes by 5 %, so its depth lies between the true least
// penetration (ours) and 1.05 times it.
TEST(PhysicsBoxBox, SeparatingAxisAgreesWithBullet) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), e(0.1f, 1.5f);
    int overlapping = 0, separated = 0, sameAxis = 0;
    for (int i = 0; i < 3000; ++i) {
        const Vector3 axisA = normalize(Vector3(u(rng), u(rng), u(rng)) + Vector3(1e-3f, 0, 0));
        const Vector3 axisB = normalize(Vector3(u(rng), u(rng), u(rng)) + Vector3(0, 1e-3f, 0));
        const Matrix4 ma = pose(Matrix4::rotation(3.0f * u(rng), axisA), Vector4(u(rng), u(rng), u(rng), 1.0f));
        const Matrix4 mb = pose(Matrix4::rotation(3.0f * u(rng), axisB),
                                Vector4(2.5f * u(rng), 2.5f * u(rng), 2.5f * u(rng), 1.0f));
        Box a(Vector4(e(rng), e(rng), e(rng), 0.0f), ma), b(Vector4(e(rng), e(rng), e(rng), 0.0f), mb);

        btBoxShape ba(btVector3(a.g.m_halfExtents.getX(), a.g.m_halfExtents.getY(), a.g.m_halfExtents.getZ()));
        btBoxShape bb(btVector3(b.g.m_halfExtents.getX(), b.g.m_halfExtents.getY(), b.g.m_halfExtents.getZ()));
        ba.setMargin(0);
        bb.setMargin(0);
        btBoxBoxDetector detector(&ba, &bb);
        btDiscreteCollisionDetectorInterface::ClosestPointInput input;
        input.m_transformA = toBullet(ma);
        input.m_transformB = toBullet(mb);
        Deepest deepest;
        detector.getClosestPoints(input, deepest, nullptr);

        Vector4 cache(0.0f);
        const OBBSeparation r = findOBBSeparation(&a.g, &b.g, &cache, &ma, &mb);
        if (std::fabs(r.separation) < 1e-4f) continue;  // touching: either answer is right
        ASSERT_EQ(!r.separated, deepest.count > 0) << "pair " << i << " separation " << r.separation;
        EXPECT_NEAR(length(cache), 1.0f, 1e-5f);
        if (r.separated) {
            ++separated;
            continue;
        }
        ++overlapping;
        const float ours = -r.separation, theirs = -deepest.depth;
        EXPECT_LE(ours, theirs + 1e-4f) << "pair " << i;
        EXPECT_LE(theirs, ours * 1.06f + 1e-4f) << "pair " << i;
        // Ours is the least overlap of the corner projections: exact on our
        // axis, no larger on Bullet's.
        const Vector4 n(deepest.normal.x(), deepest.normal.y(), deepest.normal.z(), 0.0f);
        EXPECT_NEAR(overlapAlong(a, b, r.axis), ours, 1e-4f) << "pair " << i;
        EXPECT_GE(overlapAlong(a, b, n), ours - 1e-4f) << "pair " << i;
        sameAxis += std::fabs(dot(n, r.axis)) > 0.99985f;
    }
    EXPECT_GT(overlapping, 500);
    EXPECT_GT(separated, 500);
    EXPECT_GT(sameAxis, overlapping / 2);
}

TEST(PhysicsBoxBox, ShellsCacheAndAxisOrder) {
    const Vector4 h(1, 1, 1, 0);
    // Cores 0.1 apart along x, shells 0.08 each: touching with depth 0.06.
    {
        Box a(h, Matrix4::identity(), 0.08f), b(h, pose(Matrix4::identity(), Vector4(2.1f, 0, 0, 1)), 0.08f);
        Vector4 cache(0.0f);
        const OBBSeparation r = findOBBSeparation(&a.g, &b.g, &cache, a.g.m_worldMatrix, b.g.m_worldMatrix);
        ASSERT_FALSE(r.separated);
        EXPECT_NEAR(0.16f - r.separation, 0.06f, 1e-6f);
        EXPECT_NEAR(std::fabs(cache.getX()), 1.0f, 1e-6f);
        EXPECT_NEAR(r.point.getX(), 1.05f, 1e-5f);
    }
    // Cores 0.2 apart, shells 0.05: separated, the axis in the cache; the
    // next call separates on that one axis.
    {
        const Matrix4 turned = pose(Matrix4::rotationY(0.4f), Vector4(0, 0, 2.6f, 1));
        Box a(h, Matrix4::identity(), 0.05f), b(h, turned, 0.05f);
        Vector4 cache(0.0f);
        OBBSeparation r = findOBBSeparation(&a.g, &b.g, &cache, a.g.m_worldMatrix, b.g.m_worldMatrix);
        ASSERT_TRUE(r.separated);
        EXPECT_GT(r.axesTested, 1);
        const Vector4 kept = cache;
        r = findOBBSeparation(&a.g, &b.g, &cache, a.g.m_worldMatrix, b.g.m_worldMatrix);
        EXPECT_TRUE(r.separated);
        EXPECT_EQ(r.axesTested, 1);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(cache.getElem(i), kept.getElem(i), 1e-6f);
        EXPECT_EQ(narrowCollideOBBWithOBB(&a.g, &b.g, nullptr, 4, &cache, nullptr, a.g.m_worldMatrix, nullptr,
                                          b.g.m_worldMatrix, nullptr),
                  0);
    }
    // Equal face separations on x and y, b turned about x so that b0 is x:
    // b0 is tested before a1, so x wins; the normal points from g1 to g2.
    {
        Box a(h, Matrix4::identity()), b(h, pose(Matrix4::rotationX(static_cast<float>(M_PI / 2)), Vector4(1.5f, 1.5f, 0, 1)));
        Vector4 cache(0.0f);
        const OBBSeparation r = findOBBSeparation(&a.g, &b.g, &cache, a.g.m_worldMatrix, b.g.m_worldMatrix);
        ASSERT_FALSE(r.separated);
        EXPECT_NEAR(r.separation, -0.5f, 1e-6f);
        EXPECT_NEAR(std::fabs(r.axis.getX()), 1.0f, 1e-6f);
        // A cached y axis of the same separation is tried first and kept.
        cache = Vector4(0, 1, 0, 7);
        const OBBSeparation s = findOBBSeparation(&a.g, &b.g, &cache, a.g.m_worldMatrix, b.g.m_worldMatrix);
        EXPECT_NEAR(std::fabs(s.axis.getY()), 1.0f, 1e-6f);
        EXPECT_EQ(cache.getW(), 0.0f);
    }
}

// Whole pairs through the manifold: a box resting flat on a wide one gives
// its four bottom corners, a box tilted onto an edge the edge's two ends
// (its other face corners, still above, come with depth 0).
TEST(PhysicsBoxBox, RestingAndTiltedBoxesGiveTheirFeatures) {
    Box ground(Vector4(5, 1, 5, 0), pose(Matrix4::identity(), Vector4(0, -1, 0, 1)));
    struct Case {
        const char* what;
        Matrix4 m;
        int deep;
        float x[4], z[4];
    };
    const float diagonal = 0.5f * std::sqrt(2.0f);
    const Case cases[] = {
        {"flat", pose(Matrix4::identity(), Vector4(0.3f, 0.49f, -0.2f, 1)), 4, {-0.2f, 0.8f, -0.2f, 0.8f},
         {-0.7f, -0.7f, 0.3f, 0.3f}},
        {"on an edge", pose(Matrix4::rotationZ(static_cast<float>(M_PI / 4)), Vector4(0.3f, diagonal - 0.01f, 0, 1)),
         2, {0.3f, 0.3f}, {-0.5f, 0.5f}},
    };
    for (const Case& k : cases) {
        Box top(Vector4(0.5f, 0.5f, 0.5f, 0), k.m);
        PhysicsContact contacts[8];
        Vector4 cache(0.0f);
        const int n = narrowCollideOBBWithOBB(&ground.g, &top.g, contacts, 8, &cache, nullptr, ground.g.m_worldMatrix,
                                              nullptr, top.g.m_worldMatrix, nullptr);
        ASSERT_GE(n, k.deep) << k.what;
        int deep = 0;
        for (int i = 0; i < n; ++i) {
            const PhysicsContact& c = contacts[i];
            EXPECT_NEAR(std::fabs(c.m_normal.getY()), 1.0f, 1e-5f) << k.what;
            EXPECT_TRUE(std::isfinite(c.m_depth));
            if (c.m_depth < 1e-4f) continue;
            ++deep;
            EXPECT_NEAR(c.m_depth, 0.01f, 1e-4f) << k.what;
            bool known = false;
            for (int j = 0; j < k.deep; ++j)
                known |= std::fabs(c.m_point.getX() - k.x[j]) < 1e-3f && std::fabs(c.m_point.getZ() - k.z[j]) < 1e-3f;
            EXPECT_TRUE(known) << k.what << " point " << c.m_point.getX() << " " << c.m_point.getZ();
        }
        EXPECT_EQ(deep, k.deep) << k.what;
    }
    // A pose that is not a number gives no contact rather than a poisoned one.
    Box lost(Vector4(0.5f, 0.5f, 0.5f, 0), pose(Matrix4::identity(), Vector4(std::nanf(""), 0.4f, 0, 1)));
    PhysicsContact contacts[4];
    Vector4 cache(0.0f);
    EXPECT_EQ(narrowCollideOBBWithOBB(&ground.g, &lost.g, contacts, 4, &cache, nullptr, ground.g.m_worldMatrix, nullptr,
                                      lost.g.m_worldMatrix, nullptr),
              0);
    EXPECT_EQ(contacts[0].m_geometryA, nullptr);
}

// Triangle against box overlap checked by a linear program (SciPy): is
// there a convex combination of the corners inside the box?
TEST(PhysicsBoxBox, TriangleBoxOverlapMatchesLinearProgram) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f), e(0.2f, 1.0f);
    struct Case {
        Vector4 c, h, p[3];
    };
    std::vector<Case> cases;
    for (int i = 0; i < 600; ++i) {
        Case k;
        k.c = Vector4(u(rng), u(rng), u(rng), 1.0f);
        k.h = Vector4(e(rng), e(rng), e(rng), 0.0f);
        const Vector4 base = k.c + Vector4(u(rng), u(rng), u(rng), 0.0f);
        for (Vector4& p : k.p) p = base + Vector4(u(rng), u(rng), u(rng), 0.0f) * 0.8f;
        cases.push_back(k);
    }
    const std::string path = testing::TempDir() + "tri_box.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (const Case& k : cases) {
        for (const Vector4* v : {&k.c, &k.h, &k.p[0], &k.p[1], &k.p[2]})
            std::fprintf(f, "%.9g %.9g %.9g ", v->getX(), v->getY(), v->getZ());
        std::fprintf(f, "\n");
    }
    std::fclose(f);
    // For 3D and for x-z only, and for the box shrunk and grown by 1e-4:
    // 1 when a point of the triangle lies in the box.
    const std::string script = testing::TempDir() + "tri_box.py";
    f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(R"PY(
import sys, numpy as np
from scipy.optimize import linprog
for line in open(sys.argv[1]):
    a = np.array(line.split(), dtype=np.float64)
    c, h, P = a[0:3], a[3:6], a[6:15].reshape(3, 3)
    out = []
    for axes in ([0, 1, 2], [0, 2]):
        for grow in (-1e-4, 1e-4):
            A = np.vstack([P[:, axes].T, -P[:, axes].T])
            b = np.concatenate([c[axes] + h[axes] + grow, -(c[axes] - h[axes] - grow)])
            r = linprog(np.zeros(3), A_ub=A, b_ub=b, A_eq=np.ones((1, 3)), b_eq=[1], bounds=[(0, None)] * 3)
            out.append(1 if r.status == 0 else 0)
    print(*out)
)PY",
               f);
    std::fclose(f);
    bool ok = false;
    std::istringstream answers(testsupport::RunCommand("/usr/bin/python3 " + script + " " + path, &ok));
    ASSERT_TRUE(ok) << "scipy reference failed";
    int decided3 = 0, hits3 = 0, hits2 = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        int in3 = 0, out3 = 0, in2 = 0, out2 = 0;
        ASSERT_TRUE(answers >> in3 >> out3 >> in2 >> out2);
        const Case& k = cases[i];
        if (in3 == out3) {
            ++decided3;
            hits3 += in3;
            EXPECT_EQ(testTriangleWithAABB(k.c, k.h, k.p[0], k.p[1], k.p[2]), in3 == 1) << "case " << i;
        }
        if (in2 == out2) {
            hits2 += in2;
            EXPECT_EQ(testTriangleWithAABB2D(k.c, k.h, k.p[0], k.p[1], k.p[2]), in2 == 1) << "case " << i;
        }
    }
    EXPECT_GT(decided3, 550);
    EXPECT_GT(hits3, 100);
    EXPECT_LT(hits3, decided3 - 100);
    EXPECT_GT(hits2, hits3);
}

TEST(PhysicsBoxBox, TriangleBoxEdgeCases) {
    const Vector4 c(0, 0, 0, 1), h(1, 1, 1, 0);
    struct Case {
        const char* what;
        Vector4 p0, p1, p2;
        bool overlap3, overlap2;
    };
    const Case cases[] = {
        {"touches the top face", Vector4(-3, 1, -3, 1), Vector4(3, 1, -3, 1), Vector4(0, 1, 3, 1), true, true},
        {"above, over it in x-z", Vector4(-3, 2, -3, 1), Vector4(3, 2, -3, 1), Vector4(0, 2, 3, 1), false, true},
        {"collinear inside", Vector4(-0.5f, 0, 0, 1), Vector4(0, 0, 0, 1), Vector4(0.5f, 0, 0, 1), false, true},
        {"beside a corner", Vector4(1.6f, 0, 0.6f, 1), Vector4(0.6f, 0, 1.6f, 1), Vector4(1.6f, 0, 1.6f, 1), false,
         false},
        {"touches an edge", Vector4(2, 0, 0, 1), Vector4(0, 0, 2, 1), Vector4(2, 0, 2, 1), true, true},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(testTriangleWithAABB(c, h, k.p0, k.p1, k.p2), k.overlap3) << k.what;
        EXPECT_EQ(testTriangleWithAABB2D(c, h, k.p0, k.p1, k.p2), k.overlap2) << k.what;
    }
}

TEST(PhysicsBoxBox, GroundNormalSwap) {
    PhysicsGeometry_TriDummy tri(nullptr);
    tri.m_triangleVertices[0] = Vector4(-1, 0, -1, 1);
    tri.m_triangleVertices[1] = Vector4(3, 0, -1, 1);
    tri.m_triangleVertices[2] = Vector4(-1, 0, 3, 1);
    const Vector4 up(0, 1, 0, 0), zero(0.0f);
    struct Case {
        const char* what;
        Vector4 normal, pointA, pointB, body, velocityB;
        bool swapped, missed;
    };
    const float s = std::sin(0.6f), co = std::cos(0.6f);  // 34 degrees off
    const Case cases[] = {
        {"pushes into the ground", Vector4(0, -1, 0, 0), Vector4(0.3f, 0.5f, 0.3f, 1), Vector4(0.25f, 0.1f, 0.25f, 1),
         Vector4(0.25f, 1, 0.25f, 1), zero, true, false},
        {"already pushes up", Vector4(0, 1, 0, 0), Vector4(0.3f, 0.5f, 0.3f, 1), Vector4(0.25f, 0.1f, 0.25f, 1),
         Vector4(0.25f, 1, 0.25f, 1), zero, false, false},
        {"more than 30 degrees off", Vector4(s, -co, 0, 0), Vector4(0.3f, 0.5f, 0.3f, 1),
         Vector4(0.25f, 0.1f, 0.25f, 1), Vector4(0.25f, 1, 0.25f, 1), zero, false, true},
        {"beyond an edge", Vector4(0, -1, 0, 0), Vector4(0.3f, 0.5f, 0.3f, 1), Vector4(2.5f, 0.1f, 2.5f, 1),
         Vector4(2.5f, 1, 2.5f, 1), zero, false, true},
        {"body moving down fast", Vector4(0, -1, 0, 0), Vector4(0.3f, 0.5f, 0.3f, 1), Vector4(0.25f, 0.1f, 0.25f, 1),
         Vector4(0.25f, 1, 0.25f, 1), Vector4(0, -1, 0, 0), false, false},
    };
    for (const Case& k : cases) {
        Vector4 n = k.normal, a = k.pointA, b = k.pointB;
        bool missed = true;  // left alone when the angle rules the swap out
        const bool swapped = swapNormalIfNecessaryGroundGeom(&tri, up, k.body, zero, k.velocityB, n, a, b, missed);
        EXPECT_EQ(swapped, k.swapped) << k.what;
        EXPECT_EQ(missed, k.missed) << k.what;
        if (swapped) {
            EXPECT_EQ(n.getY(), -k.normal.getY());
            EXPECT_EQ(a.getX(), k.pointB.getX());
            EXPECT_EQ(b.getX(), k.pointA.getX());
        } else {
            EXPECT_EQ(n.getY(), k.normal.getY()) << k.what;
            EXPECT_EQ(a.getX(), k.pointA.getX()) << k.what;
        }
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/Tools.h"
#include "physics/internal/Physics_ContactShape.h"
#include "physics/internal/Physics_Shapes.h"

using namespace Physics;
using namespace Vectormath::Aos;

namespace {

Matrix4 pose(const Matrix4& rotation, const Vector4& position) {
    Matrix4 m = rotation;
    m.setCol3(position);
    return m;
}

struct Box {
    explicit Box(const Vector4& h, float shell = 0.0f, const Matrix4& m = Matrix4::identity()) : g(init(shell), h) {
        g.m_ownWorldMatrix = m;
    }
    static PhysicsGeometry_Init* init(float shell) {
        static thread_local PhysicsGeometry_Init i;
        i = PhysicsGeometry_Init();
        i.shellThickness = shell;
        return &i;
    }
    PhysicsGeometry_OBB g;
};

struct Plane {
    explicit Plane(const Vector4& n, float shell = 0.0f, const Matrix4& m = Matrix4::identity())
        : g(Box::init(shell), n) {
        g.m_ownWorldMatrix = m;
    }
    PhysicsGeometry_Plane g;
};

void expectVec(const Vector4& got, const Vector4& want, float tol, const char* what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got.getElem(i), want.getElem(i), tol) << what << " lane " << i;
}

Vector4 corner(const Vector4& h, int k) {
    return Vector4((k & 1) ? h.getX() : -h.getX(), (k & 2) ? h.getY() : -h.getY(), (k & 4) ? h.getZ() : -h.getZ(),
                   1.0f);
}

// Signed volume of a triangle mesh (positive when wound outward) and
// whether every directed edge has exactly one reverse.
double meshVolume(const Vector4* v, const int* idx, int triangles, bool* closed) {
    double volume = 0.0;
    std::vector<std::pair<int, int>> edges;
    for (int t = 0; t < triangles; ++t) {
        const Vector4 &a = v[idx[3 * t]], &b = v[idx[3 * t + 1]], &c = v[idx[3 * t + 2]];
        volume += (double(a.getX()) * (double(b.getY()) * c.getZ() - double(b.getZ()) * c.getY()) -
                   double(a.getY()) * (double(b.getX()) * c.getZ() - double(b.getZ()) * c.getX()) +
                   double(a.getZ()) * (double(b.getX()) * c.getY() - double(b.getY()) * c.getX())) /
                  6.0;
        for (int e = 0; e < 3; ++e) edges.emplace_back(idx[3 * t + e], idx[3 * t + (e + 1) % 3]);
    }
    *closed = true;
    for (const auto& e : edges) {
        int reverse = 0, same = 0;
        for (const auto& f : edges) {
            reverse += f.first == e.second && f.second == e.first;
            same += f == e;
        }
        if (reverse != 1 || same != 1) *closed = false;
    }
    return volume;
}

TEST(PhysicsBox, MassInertiaBoundsAndMinimum) {
    Box box(Vector4(1, 2, 3, 0), 0.1f);
    EXPECT_FLOAT_EQ(box.g.calculateMass(2.0f), 2.0f * 8.0f * 1.1f * 2.1f * 3.1f);
    Matrix4 inertia;
    box.g.calculateInertia(3.0f, &inertia);
    EXPECT_FLOAT_EQ(inertia.getElem(0, 0), 1.0f * (2.1f * 2.1f + 3.1f * 3.1f));
    EXPECT_FLOAT_EQ(inertia.getElem(1, 1), 1.0f * (1.1f * 1.1f + 3.1f * 3.1f));
    EXPECT_FLOAT_EQ(inertia.getElem(2, 2), 1.0f * (1.1f * 1.1f + 2.1f * 2.1f));
    EXPECT_EQ(inertia.getElem(0, 1), 0.0f);
    expectVec(inertia.getCol3(), Vector4(0, 0, 0, 1), 0.0f, "fourth column");
    EXPECT_EQ(box.g.getMinDimension(), 1.0f);  // shell not included

    Vector4 out[2];
    PhysicsGeometry_OBB::calculateAABB(&box.g, box.g.m_worldMatrix, out);
    expectVec(out[1], Vector4(1.1f, 2.1f, 3.1f, 1.0f), 1e-6f, "max");
    expectVec(out[0], Vector4(-1.1f, -2.1f, -3.1f, 1.0f), 1e-6f, "min");
    box.g.m_ownWorldMatrix = Matrix4::rotationY(static_cast<float>(M_PI / 4));
    PhysicsGeometry_OBB::calculateAABB(&box.g, box.g.m_worldMatrix, out);
    EXPECT_NEAR(out[1].getX(), (1.0f + 3.0f) / std::sqrt(2.0f) + 0.1f, 1e-5f);

    for (float v : {0.0999f, 0.1f})
        EXPECT_EQ(PhysicsGeometry_OBB::considerAsSmall(v, v, 1.0f), v < 0.1f) << v;
    EXPECT_FALSE(PhysicsGeometry_OBB::considerAsSmall(0.05f, 1.0f, 1.0f));
}

// Segment casts against posed boxes, checked against the slab clip done in
// double precision by NumPy.
TEST(PhysicsBox, RayCastsMatchNumPy) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), e(0.05f, 2.0f);
    struct Case {
        Matrix4 m;
        Vector4 h, from, to;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 400; ++i) {
        const Vector3 axis = normalize(Vector3(u(rng), u(rng), u(rng)) + Vector3(0.0f, 0.0f, 1e-3f));
        Case c;
        c.m = pose(Matrix4::rotation(3.14159f * u(rng), axis), Vector4(3 * u(rng), 3 * u(rng), 3 * u(rng), 1.0f));
        c.h = Vector4(e(rng), e(rng), e(rng), 0.0f);
        const float reach = i % 4 == 0 ? 0.5f : 5.0f;  // every fourth starts near (often inside) the box
        c.from = c.m.getCol3() + Vector4(reach * u(rng), reach * u(rng), reach * u(rng), 0.0f);
        c.to = c.m.getCol3() + Vector4(5 * u(rng), 5 * u(rng), 5 * u(rng), 0.0f);
        cases.push_back(c);
    }
    const std::string path = testing::TempDir() + "box_rays.txt";
    {
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        for (const Case& c : cases) {
            for (int col = 0; col < 4; ++col)
                for (int r = 0; r < 3; ++r) std::fprintf(f, "%.9g ", c.m.getElem(col, r));
            for (const Vector4* v : {&c.h, &c.from, &c.to})
                for (int r = 0; r < 3; ++r) std::fprintf(f, "%.9g ", v->getElem(r));
            std::fprintf(f, "\n");
        }
        std::fclose(f);
    }
    const char* script = R"PY(
import sys, numpy as np
for line in open(sys.argv[1]):
    a = np.array(line.split(), dtype=np.float64)
    R = a[0:9].reshape(3, 3).T; T = a[9:12]; h = a[12:15]; S = a[15:18]; E = a[18:21]
    s = R.T @ (S - T); d = R.T @ (E - S)
    t0, t1, axis, sign, hit = 0.0, 1.0, -1, 0, True
    for i in range(3):
        if d[i] == 0:
            if abs(s[i]) > h[i]: hit = False
            continue
        lo, hi = (-h[i] - s[i]) / d[i], (h[i] - s[i]) / d[i]
        sg = -1 if d[i] > 0 else 1
        if lo > hi: lo, hi = hi, lo
        if lo > t0: t0, axis, sign = lo, i, sg
        t1 = min(t1, hi)
    if not hit or t0 > t1:
        print(0); continue
    if t0 > 0:
        n = sign * R[:, axis]; print(1, t0, *n, 0.0); continue
    e = np.where(s >= 0, h - s, -h - s); k = int(np.argmin(np.abs(e)))
    n = (1 if e[k] >= 0 else -1) * R[:, k]
    print(1, 0.0, *n, abs(e[k]))
)PY";
    const std::string scriptPath = testing::TempDir() + "box_rays.py";
    {
        FILE* f = std::fopen(scriptPath.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(script, f);
        std::fclose(f);
    }
    bool ok = false;
    std::istringstream answers(testsupport::RunCommand("/usr/bin/python3 " + scriptPath + " " + path, &ok));
    ASSERT_TRUE(ok) << "numpy reference failed";
    int hits = 0, inside = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        int want = -1;
        ASSERT_TRUE(answers >> want);
        Box box(c.h, 0.0f, c.m);
        Vector4 normal(0.0f);
        float fraction = -1.0f, depth = -1.0f;
        const PhysicsMaterial* material = reinterpret_cast<const PhysicsMaterial*>(&box);
        const bool got = g_geomRayCastFunctions[Geometry_OBB](&box.g, &c.from, &c.to, &normal, &fraction, &depth,
                                                              &material);
        EXPECT_EQ(material, nullptr);
        if (want == 0) {
            EXPECT_FALSE(got) << "case " << i;
            continue;
        }
        float f, nx, ny, nz, d;
        ASSERT_TRUE(answers >> f >> nx >> ny >> nz >> d);
        ASSERT_TRUE(got) << "case " << i;
        ++hits;
        inside += f == 0.0f;
        EXPECT_NEAR(fraction, f, 1e-6f) << "case " << i;
        expectVec(normal, Vector4(nx, ny, nz, 0.0f), 1e-5f, "normal");
        EXPECT_NEAR(depth, d, 1e-5f) << "case " << i;
    }
    // The sample must exercise all three outcomes.
    EXPECT_GT(hits, 50);
    EXPECT_GT(inside, 10);
    EXPECT_LT(hits, 390);
}

TEST(PhysicsBox, PointTestsAndRayCrossings) {
    Box box(Vector4(1, 2, 3, 0), 0.0f, pose(Matrix4::rotationZ(static_cast<float>(M_PI / 2)), Vector4(5, 0, 0, 1)));
    // Local (x, y, z) sits at world (5 - y, x, z).
    struct Case {
        Vector4 local;
        bool inside;
        int axis;
        float sign, depth;
    };
    const Case cases[] = {
        {Vector4(0.9f, 0, 0, 0), true, 0, 1, 0.1f},
        {Vector4(-0.5f, 1.9f, 0, 0), true, 1, 1, 0.1f},
        {Vector4(0, 0, -2.8f, 0), true, 2, -1, 0.2f},
        {Vector4(0.5f, 1.5f, 0, 0), true, 0, 1, 0.5f},  // equally far from x and y faces: x wins
        {Vector4(0, -0.2f, 0, 0), true, 0, -1, 1.0f},   // p.x = 0 goes out through -x
        {Vector4(1.0f, 0, 0, 0), false, 0, 0, 0},      // on the face: outside
        {Vector4(0, 0, 3.5f, 0), false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Vector4 p(5.0f - c.local.getY(), c.local.getX(), c.local.getZ(), 1.0f);
        Vector4 push(0.0f), normal(0.0f);
        float depth = -1.0f;
        const bool got =
            g_geomPointCollideFunctions[Geometry_OBB](&box.g, &p, &push, &normal, &depth, nullptr, nullptr);
        ASSERT_EQ(got, c.inside) << c.local.getX() << " " << c.local.getY() << " " << c.local.getZ();
        if (!got) continue;
        const Vector4 want = box.g.m_ownWorldMatrix.getCol(c.axis) * c.sign;
        expectVec(normal, want, 1e-6f, "normal");
        expectVec(push, want, 1e-6f, "push");
        EXPECT_NEAR(depth, c.depth, 1e-6f);
    }

    float t[2] = {0, 0};
    Vector4 o(-5, 0.5f, 0, 1), d(2, 0, 0, 0);
    ASSERT_EQ(box.g.findRayCrossings(o, d, t, 2, nullptr), 2);
    EXPECT_FLOAT_EQ(t[0], 2.0f);
    EXPECT_FLOAT_EQ(t[1], 3.0f);
    // Parallel to the y and z slabs but outside the y slab: those axes set no bound.
    o = Vector4(-5, 9, 0, 1);
    EXPECT_EQ(box.g.findRayCrossings(o, d, t, 2, nullptr), 2);
    d = Vector4(1, 1, 0, 0);
    o = Vector4(-5, 0, 0, 1);
    EXPECT_EQ(box.g.findRayCrossings(o, d, t, 2, nullptr), 0);
}

TEST(PhysicsBox, SupportsAndBestGuessesMatchTheCorners) {
    Box box(Vector4(0.5f, 1, 2, 0), 0.25f);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const Matrix4 m = pose(Matrix4::rotation(0.7f, normalize(Vector3(1, 2, 3))), Vector4(1, -2, 3, 1));
    std::vector<Vector4> dirs;
    for (int i = 0; i < 64; ++i) dirs.emplace_back(u(rng), u(rng), u(rng), 0.0f);
    std::vector<float> values(dirs.size());
    PhysicsGeometry_OBB::getGJKBestGuess1(values.data(), dirs.data(), 64, nullptr, &box.g);
    std::vector<float> lows(dirs.size());
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        float lo = FLT_MAX, hi = -FLT_MAX, hiPosed = -FLT_MAX;
        for (int k = 0; k < 8; ++k) {
            lo = std::fmin(lo, dot(dirs[i], corner(box.g.m_halfExtents, k)));
            hi = std::fmax(hi, dot(dirs[i], corner(box.g.m_halfExtents, k)));
            hiPosed = std::fmax(hiPosed, dot(dirs[i], m * corner(box.g.m_halfExtents, k)));
        }
        EXPECT_NEAR(values[i], lo, 1e-5f);
        Vector4 s;
        PhysicsGeometry_OBB::getBasicNoShellGJKSupport(&s, &dirs[i], nullptr, &box.g);
        EXPECT_NEAR(dot(dirs[i], s), hi, 1e-5f);
        EXPECT_EQ(s.getW(), 1.0f);
        PhysicsGeometry_OBB::getTransformNoShellGJKSupport(&s, &dirs[i], &m, nullptr, &box.g);
        EXPECT_NEAR(dot(dirs[i], s), hiPosed + 0.0f * s.getW(), 1e-5f);
        Vector4 shelled;
        g_transformShellSupportFunctions[Geometry_OBB](&box.g, &shelled, &dirs[i], &m, nullptr);
        expectVec(shelled - s, normalize(dirs[i]) * 0.25f, 1e-5f, "shell offset");
        lows[i] = hiPosed - lo;
    }
    float best = 0.0f;
    const int index = g_supportFunctions[Geometry_OBB].bestGuess2(values.data(), dirs.data(), 64, best, &m, nullptr,
                                                                 &box.g);
    int want = 0;
    for (int i = 0; i < 64; ++i) {
        EXPECT_NEAR(values[i], lows[i], 1e-4f);
        if (lows[i] < lows[want]) want = i;
    }
    EXPECT_EQ(index, want);
    EXPECT_EQ(best, values[index]);
    EXPECT_EQ(g_supportFunctions[Geometry_OBB].bestGuess2(values.data(), dirs.data(), 0, best, &m, nullptr, &box.g),
              -1);
    EXPECT_EQ(best, FLT_MAX);

    // A zero direction: the positive corner and the shell along x.
    const Vector4 zero(0.0f);
    Vector4 out;
    g_transformShellSupportFunctions[Geometry_OBB](&box.g, &out, &zero, &m, nullptr);
    expectVec(out, m * Vector4(0.5f, 1, 2, 1) + Vector4(0.25f, 0, 0, 0), 1e-6f, "zero direction");
}

TEST(PhysicsBox, ContactShapeFaces) {
    const Matrix4 m = pose(Matrix4::rotationY(0.3f), Vector4(1, 2, 3, 1));
    Box box(Vector4(1, 2, 3, 0), 0.05f, m);
    struct Case {
        Vector4 local;
        int axis;
        float sign;
        bool face;
    };
    for (const Case& c : {Case{Vector4(0.6f, 0.8f, 0, 0), 1, 1, false}, Case{Vector4(0, 0, -1, 0), 2, -1, true},
                          Case{Vector4(-0.999f, 0.04f, 0, 0), 0, -1, true},
                          Case{Vector4(0.5f, 0.5f, 0.5f, 0), 0, 1, false}}) {
        const Vector4 dir = m * c.local;
        GeometryContactShape shape;
        ASSERT_TRUE(s_contactShapeFunctions[Geometry_OBB](&box.g, &dir, &shape, nullptr));
        expectVec(shape.normal, m.getCol(c.axis), 1e-6f, "normal is the positive axis");
        EXPECT_EQ(shape.hasFace, c.face);
        EXPECT_EQ(shape.count, 4);
        EXPECT_EQ(shape.type, ContactShape_Polygon);
        EXPECT_FLOAT_EQ(shape.margin, 0.05f);
        EXPECT_FALSE(shape.edgeNormalsValid);
        // The four corners lie on the chosen face, go round it and are corners.
        const float h = box.g.m_halfExtents.getElem(c.axis);
        for (int k = 0; k < 4; ++k) {
            const Vector4 local = orthoInverse(m) * shape.points[k];
            EXPECT_NEAR(local.getElem(c.axis), c.sign * h, 1e-5f);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(std::fabs(local.getElem(i)), box.g.m_halfExtents.getElem(i), 1e-5f);
            const Vector4 diagonal = shape.points[(k + 2) % 4] - shape.points[k];
            EXPECT_GT(lengthSqr(diagonal), lengthSqr(shape.points[(k + 1) % 4] - shape.points[k]));
        }
    }
}

TEST(PhysicsBox, VertexArrayAndMeshes) {
    Box box(Vector4(1, 2, 3, 0), 0.5f);
    Vector4 v[24];
    ASSERT_EQ(box.g.getVertexArray(v, 2.0f), 8);
    expectVec(v[5], Vector4(2, -4, 6, 2), 0.0f, "corner 5 scaled");
    int idx[44 * 3], vc = 0, tc = 0;
    bool closed = false;
    box.g.polygonise(v, idx, &vc, &tc, 1.0f, 0);
    ASSERT_EQ(vc, 8);
    ASSERT_EQ(tc, 12);
    EXPECT_NEAR(meshVolume(v, idx, tc, &closed), 8 * 1.5 * 2.5 * 3.5, 1e-3);  // grown by the shell, wound outward
    EXPECT_TRUE(closed);
    box.g.polygonise(v, idx, &vc, &tc, 1.0f, 1);
    ASSERT_EQ(vc, 24);
    ASSERT_EQ(tc, 44);
    // The bevelled box: core, face slabs, edge wedges and corner pieces; its
    // list winds the other way round.
    const double s = 0.5, hx = 1, hy = 2, hz = 3;
    const double bevelled =
        8 * hx * hy * hz + 8 * s * (hx * hy + hy * hz + hx * hz) + 4 * s * s * (hx + hy + hz) + 8 * s * s * s / 6;
    EXPECT_NEAR(meshVolume(v, idx, tc, &closed), -bevelled, 1e-3);
    EXPECT_TRUE(closed);
}

// A box flattened to a square (or a point) still answers every query with
// numbers.
TEST(PhysicsBox, DegenerateBoxesStayFinite) {
    const Matrix4 m = pose(Matrix4::rotationZ(0.3f), Vector4(1, 2, 3, 1));
    for (const Vector4& h : {Vector4(0, 1, 1, 0), Vector4(0.0f)}) {
        Box box(h, 0.0f, m);
        auto finite = [](const Vector4& v) {
            return std::isfinite(v.getX()) && std::isfinite(v.getY()) && std::isfinite(v.getZ()) &&
                   std::isfinite(v.getW());
        };
        const Vector4 from = m.getCol3() + Vector4(-3, 0.1f, 0.2f, 0), to = m.getCol3() + Vector4(3, -0.1f, 0.1f, 0);
        Vector4 n(0.0f);
        float f = -1, depth = -1;
        if (g_geomRayCastFunctions[Geometry_OBB](&box.g, &from, &to, &n, &f, &depth, nullptr)) {
            EXPECT_TRUE(finite(n));
            EXPECT_TRUE(f >= 0.0f && f <= 1.0f);
        }
        Vector4 push(0.0f);
        EXPECT_FALSE(g_geomPointCollideFunctions[Geometry_OBB](&box.g, &from, &push, &n, &depth, nullptr, nullptr));
        GeometryContactShape shape;
        const Vector4 dir(0, 1, 0, 0);
        ASSERT_TRUE(s_contactShapeFunctions[Geometry_OBB](&box.g, &dir, &shape, nullptr));
        for (int k = 0; k < shape.count; ++k) EXPECT_TRUE(finite(shape.points[k]));
        Vector4 s;
        g_transformShellSupportFunctions[Geometry_OBB](&box.g, &s, &dir, &m, nullptr);
        EXPECT_TRUE(finite(s));
        Matrix4 inertia;
        box.g.calculateInertia(box.g.calculateMass(1.0f), &inertia);
        EXPECT_EQ(inertia.getElem(0, 0), 0.0f);
    }
}

TEST(PhysicsPlane, BoundsRayCastsPointsAndShapes) {
    Plane ground(Vector4(0, 1, 0, 0), 0.05f);
    Vector4 out[2];
    g_geomAABBFunctions[Geometry_Plane](&ground.g, ground.g.m_worldMatrix, out);
    expectVec(out[0], Vector4(-FLT_MAX, -FLT_MAX, -FLT_MAX, 1), 0.0f, "min");
    expectVec(out[1], Vector4(FLT_MAX, 0.05f, FLT_MAX, 1), 0.0f, "max");
    Plane slanted(Vector4(0, 0.6f, 0.8f, 0));
    g_geomAABBFunctions[Geometry_Plane](&slanted.g, slanted.g.m_worldMatrix, out);
    expectVec(out[1], Vector4(FLT_MAX, FLT_MAX, FLT_MAX, 1), 0.0f, "unbounded");

    struct Ray {
        float y0, y1;
        bool hit;
        float fraction, ny;
    };
    for (const Ray& r : {Ray{1, -1, true, 0.5f, 1}, Ray{-1, 1, true, 0.5f, -1}, Ray{1, 0, false, 0, 0},
                         Ray{0, 1, false, 0, 0}, Ray{2, 1, false, 0, 0}, Ray{1, -3, true, 0.25f, 1}}) {
        const Vector4 from(3, r.y0, -2, 1), to(3, r.y1, -2, 1);
        Vector4 n(0.0f);
        float f = -1, depth = -1;
        const bool hit = g_geomRayCastFunctions[Geometry_Plane](&ground.g, &from, &to, &n, &f, &depth, nullptr);
        ASSERT_EQ(hit, r.hit) << r.y0 << " -> " << r.y1;
        EXPECT_EQ(depth, 0.0f);
        if (!hit) continue;
        EXPECT_FLOAT_EQ(f, r.fraction);
        expectVec(n, Vector4(0, r.ny, 0, 0), 0.0f, "normal");
    }

    Plane raised(Vector4(0, 1, 0, 0), 0.0f, pose(Matrix4::rotationX(0.5f), Vector4(0, 2, 0, 1)));
    const Vector4 n = raised.g.m_ownWorldMatrix.getCol1();
    Vector4 push, normal;
    float depth = 0;
    const Vector4 below = Vector4(0, 2, 0, 1) - n * 0.3f + Vector4(0, 0, 0, 0);
    ASSERT_TRUE(g_geomPointCollideFunctions[Geometry_Plane](&raised.g, &below, &push, &normal, &depth, nullptr,
                                                            nullptr));
    EXPECT_NEAR(depth, 0.3f, 1e-6f);
    expectVec(push, n, 1e-6f, "push");
    const Vector4 on(0, 2, 0, 1);
    EXPECT_FALSE(g_geomPointCollideFunctions[Geometry_Plane](&raised.g, &on, &push, &normal, &depth, nullptr,
                                                             nullptr));

    GeometryContactShape shape;
    const float c = std::cos(0.14f), s = std::sin(0.14f);  // 8.0 degrees: cosine 0.9902
    Vector4 dir = raised.g.m_ownWorldMatrix * Vector4(s, c, 0, 0);
    ASSERT_TRUE(s_contactShapeFunctions[Geometry_Plane](&raised.g, &dir, &shape, nullptr));
    EXPECT_EQ(shape.type, ContactShape_Plane);
    EXPECT_TRUE(shape.hasFace);
    EXPECT_EQ(shape.count, 1);
    expectVec(shape.points[0], Vector4(0, 2, 0, 1), 0.0f, "point");
    expectVec(shape.normal, n, 1e-6f, "normal");
    dir = raised.g.m_ownWorldMatrix * Vector4(std::sin(0.15f), std::cos(0.15f), 0, 0);
    EXPECT_FALSE(s_contactShapeFunctions[Geometry_Plane](&raised.g, &dir, &shape, nullptr));
}

TEST(PhysicsPlane, CrossingsAndMesh) {
    Plane ground(Vector4(0, 1, 0, 0));
    float t[2];
    Vector4 o(0, 3, 0, 1), down(0, -2, 0, 0), up(0, 1, 0, 0), flat(1, 0, 0, 0);
    ASSERT_EQ(ground.g.findRayCrossings(o, down, t, 2, nullptr), 2);
    EXPECT_FLOAT_EQ(t[0], 1.5f);
    EXPECT_FLOAT_EQ(t[1], 2001.5f);
    ASSERT_EQ(ground.g.findRayCrossings(o, up, t, 2, nullptr), 2);
    EXPECT_FLOAT_EQ(t[0], -2003.0f);
    EXPECT_FLOAT_EQ(t[1], -3.0f);
    EXPECT_EQ(ground.g.findRayCrossings(o, flat, t, 2, nullptr), 0);

    for (const Vector4& normal : {Vector4(0, 1, 0, 0), Vector4(0.6f, 0, 0.8f, 0)}) {
        Plane p(normal);
        Vector4 v[3];
        int idx[3], vc = 0, tc = 0;
        p.g.polygonise(v, idx, &vc, &tc, 7.0f, 1);
        ASSERT_EQ(vc, 3);
        ASSERT_EQ(tc, 1);
        for (const Vector4& x : v) {
            EXPECT_NEAR(dot(x - Vector4(0, 0, 0, 1), normal), 0.0f, 1e-2f);
            EXPECT_EQ(x.getW(), 1.0f);
        }
        // Wound so that its face normal is the plane's, and large.
        const Vector3 face = cross((v[1] - v[0]).getXYZ(), (v[2] - v[0]).getXYZ());
        EXPECT_NEAR(dot(normalize(face), normal.getXYZ()), 1.0f, 1e-5f);
        EXPECT_GT(length(face), 1e7f);
    }
    Plane degenerate(Vector4(0.0f));
    Vector4 v[3];
    int idx[3], vc = -1, tc = -1;
    degenerate.g.polygonise(v, idx, &vc, &tc, 1.0f, 0);
    EXPECT_EQ(vc, 0);
    EXPECT_EQ(tc, 0);
}

}  // namespace

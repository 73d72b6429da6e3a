#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/Tools.h"
#include "physics/internal/Physics_ContactShape.h"
#include "physics/internal/Physics_TriDummy.h"

using namespace Physics;

namespace {

struct Proxy {
    Proxy(const Vector4& a, const Vector4& b, const Vector4& c) : g(nullptr) {
        g.m_triangleVertices[0] = a;
        g.m_triangleVertices[1] = b;
        g.m_triangleVertices[2] = c;
    }
    PhysicsGeometry_TriDummy g;
};

TEST(PhysicsTriDummy, RayCastCases) {
    Proxy p(Vector4(0, 0, 0, 1), Vector4(1, 0, 0, 1), Vector4(0, 0, 1, 1));
    struct Case {
        const char* what;
        Vector4 from, to;
        bool hit;
        float fraction, ny;
    };
    const Case cases[] = {
        {"down", Vector4(0.25f, 1, 0.25f, 1), Vector4(0.25f, -1, 0.25f, 1), true, 0.5f, 1},
        {"up", Vector4(0.25f, -1, 0.25f, 1), Vector4(0.25f, 1, 0.25f, 1), true, 0.5f, -1},
        {"through the long edge", Vector4(0.5f, 1, 0.5f, 1), Vector4(0.5f, -3, 0.5f, 1), true, 0.25f, 1},
        {"just past the long edge", Vector4(0.5f, 1, 0.5001f, 1), Vector4(0.5f, -1, 0.5001f, 1), false, 0, 0},
        {"parallel in the plane", Vector4(-1, 0, 0.25f, 1), Vector4(2, 0, 0.25f, 1), false, 0, 0},
        {"stops short", Vector4(0.25f, 1, 0.25f, 1), Vector4(0.25f, 0.1f, 0.25f, 1), false, 0, 0},
    };
    for (const Case& c : cases) {
        Vector4 n(0.0f);
        float f = -1, depth = -1;
        const PhysicsMaterial* m = reinterpret_cast<const PhysicsMaterial*>(&p);
        ASSERT_EQ(p.g.rayCast(&c.from, &c.to, &n, &f, &depth, &m), c.hit) << c.what;
        EXPECT_EQ(m, nullptr);
        EXPECT_EQ(depth, 0.0f);
        if (!c.hit) continue;
        EXPECT_FLOAT_EQ(f, c.fraction) << c.what;
        EXPECT_NEAR(n.getY(), c.ny, 1e-6f) << c.what;
    }
    Vector4 push, n;
    float depth;
    EXPECT_FALSE(p.g.collideWithPoint(&cases[0].from, &push, &n, &depth, nullptr, nullptr));
}

// Random segments against random triangles: fraction and normal from the
// plane crossing and barycentric test done by NumPy in double precision.
TEST(PhysicsTriDummy, RayCastsMatchNumPy) {
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    std::vector<std::vector<Vector4>> cases;
    for (int i = 0; i < 500; ++i) {
        std::vector<Vector4> k;
        for (int j = 0; j < 5; ++j) k.emplace_back(u(rng), u(rng), u(rng), 1.0f);
        cases.push_back(k);
    }
    const std::string data = testing::TempDir() + "tri_rays.txt", script = testing::TempDir() + "tri_rays.py";
    FILE* f = std::fopen(data.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (const auto& k : cases) {
        for (const Vector4& v : k) std::fprintf(f, "%.9g %.9g %.9g ", v.getX(), v.getY(), v.getZ());
        std::fprintf(f, "\n");
    }
    std::fclose(f);
    f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(R"PY(
import sys, numpy as np
for line in open(sys.argv[1]):
    p0, p1, p2, S, E = np.array(line.split(), dtype=np.float64).reshape(5, 3)
    n = np.cross(p1 - p0, p2 - p0); d = E - S
    den = n @ d
    if abs(den) < 1e-9: print(0); continue
    t = n @ (p0 - S) / den; x = S + t * d
    A = np.column_stack([p1 - p0, p2 - p0]); uv = np.linalg.lstsq(A, x - p0, rcond=None)[0]
    margin = min(t, 1 - t, uv[0], uv[1], 1 - uv[0] - uv[1])
    if abs(margin) < 1e-4: print(2); continue
    if margin < 0: print(0); continue
    n = n / np.linalg.norm(n)
    if n @ d > 0: n = -n
    print(1, t, *n)
)PY",
               f);
    std::fclose(f);
    bool ok = false;
    std::istringstream answers(testsupport::RunCommand("/usr/bin/python3 " + script + " " + data, &ok));
    ASSERT_TRUE(ok) << "numpy reference failed";
    int hits = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        int want = -1;
        ASSERT_TRUE(answers >> want);
        Proxy p(cases[i][0], cases[i][1], cases[i][2]);
        Vector4 n(0.0f);
        float fraction = -1, depth;
        const bool hit = p.g.rayCast(&cases[i][3], &cases[i][4], &n, &fraction, &depth, nullptr);
        if (want == 2) continue;  // within reach of the edge tolerances
        ASSERT_EQ(hit, want == 1) << "case " << i;
        if (!hit) continue;
        ++hits;
        float t, nx, ny, nz;
        ASSERT_TRUE(answers >> t >> nx >> ny >> nz);
        EXPECT_NEAR(fraction, t, 1e-5f) << "case " << i;
        EXPECT_NEAR(n.getX(), nx, 1e-5f);
        EXPECT_NEAR(n.getY(), ny, 1e-5f);
        EXPECT_NEAR(n.getZ(), nz, 1e-5f);
    }
    EXPECT_GT(hits, 30);
}

TEST(PhysicsTriDummy, SupportsBestGuessAndContactShape) {
    Proxy level(Vector4(0, 2, 0, 1), Vector4(1, 2, 0, 1), Vector4(0, 2, 1, 1));
    const Vector4 up(0, 1, 0, 0);
    Vector4 out;
    g_triDummyFunctions.basicNoShell(&out, &up, nullptr, &level.g);
    EXPECT_EQ(out.getX(), 0.0f);  // all equal: p0
    EXPECT_EQ(out.getZ(), 0.0f);
    const Matrix4 ignored = Matrix4::translation(Vectormath::Aos::Vector3(5, 5, 5));
    const Vector4 d(-1, 0, 3, 0);
    g_triDummyFunctions.transformNoShell(&out, &d, &ignored, nullptr, &level.g);
    EXPECT_EQ(out.getZ(), 1.0f);
    const Vector4 dirs[3] = {Vector4(1, 0, 0, 0), Vector4(0, -1, 0, 0), Vector4(1, 1, 1, 0)};
    float values[3];
    g_triDummyFunctions.bestGuess1(values, dirs, 3, nullptr, &level.g);
    EXPECT_FLOAT_EQ(values[0], 0.0f);
    EXPECT_FLOAT_EQ(values[1], -2.0f);
    EXPECT_FLOAT_EQ(values[2], 2.0f);
    float best = 7.0f;
    EXPECT_EQ(g_triDummyFunctions.bestGuess2(values, dirs, 3, best, &ignored, nullptr, &level.g), -1);
    EXPECT_EQ(best, 7.0f);

    level.g.m_shellThickness = 0.02f;
    GeometryContactShape shape;
    const Vector4 nearlyDown(0.2f, -0.95f, 0, 0);
    ASSERT_TRUE(PhysicsGeometry_TriDummy::generateContactShape(&level.g, &nearlyDown, &shape, nullptr));
    EXPECT_NEAR(shape.normal.getY(), -1.0f, 1e-6f);  // cross(p1 - p0, p2 - p0)
    EXPECT_EQ(shape.count, 3);
    EXPECT_EQ(shape.type, ContactShape_Polygon);
    EXPECT_FLOAT_EQ(shape.margin, 0.02f);
    EXPECT_FALSE(shape.hasFace);  // the direction is taken as given: 0.95 is below 0.99
    const Vector4 down(0, -1, 0, 0);
    ASSERT_TRUE(PhysicsGeometry_TriDummy::generateContactShape(&level.g, &down, &shape, nullptr));
    EXPECT_TRUE(shape.hasFace);
    EXPECT_EQ(shape.points[2].getZ(), 1.0f);

    // A triangle without area has no face to offer: no shape, no NaN.
    Proxy line(Vector4(0, 0, 0, 1), Vector4(1, 0, 0, 1), Vector4(2, 0, 0, 1));
    EXPECT_FALSE(PhysicsGeometry_TriDummy::generateContactShape(&line.g, &down, &shape, nullptr));
    Vector4 n(0.0f);
    float fraction = 0.0f, depth = 0.0f;
    const Vector4 from(1, 1, 0, 1), to(1, -1, 0, 1);
    EXPECT_FALSE(line.g.rayCast(&from, &to, &n, &fraction, &depth, nullptr));
}

}  // namespace

#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btConeShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CurvedShapeCases.h"
#include "TestSupport/Tools.h"
#include "PhysicsBulletReference.h"
#include "PhysicsTestWorld.h"
#include "physics/internal/Physics_Contact.h"
#include "physics/internal/Physics_ContactShape.h"
#include "physics/internal/Physics_ConvexNarrowPhase.h"
#include "physics/internal/Physics_IntersectionUnit.h"
#include "physics/internal/Physics_GJK.h"
#include "physics/internal/Physics_Shapes.h"

using namespace Physics;
using namespace PhysicsTest;

namespace {

Vector4 P(float x, float y, float z) { return Vector4(x, y, z, 1.0f); }
Vector4 D(float x, float y, float z) { return Vector4(x, y, z, 0.0f); }

// A built block in 16-byte aligned storage.
struct Block {
    Block() = default;
    Block(const std::vector<Vector4>& vertices, const std::vector<uint32_t>& indices) {
        const uint32_t v = uint32_t(vertices.size()), f = uint32_t(indices.size() / 3);
        size = PhysicsGeometry_ConvexHull::convexDataSize(v, f);
        storage.assign(size / 16 + 1, Vector4(0.0f));
        const PhysicsGeometry_ConvexHull_DataInit init =
            PhysicsGeometry_ConvexHull::makeDataInit(vertices.data(), v, indices.data(), f);
        built = PhysicsGeometry_ConvexHull::createConvexDataFile(data(), &init);
    }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(storage.data()); }
    ConvexHullDataHeader* header() { return reinterpret_cast<ConvexHullDataHeader*>(data()); }
    std::vector<uint8_t> bytes() { return std::vector<uint8_t>(data(), data() + size); }

    // The stored form of this resolved block, in a new allocation: every
    // pointer field as its byte offset from the start.
    Block relocatable() {
        Block out;
        out.size = size;
        out.storage = storage;
        out.built = built;
        uint8_t* base = data();
        uint8_t* to = out.data();
        const ConvexHullDataHeader* h = header();
        auto offset = [&](uint64_t at) {
            uint64_t raw;
            std::memcpy(&raw, base + at, 8);
            if (raw != 0) raw -= reinterpret_cast<uintptr_t>(base);
            std::memcpy(to + at, &raw, 8);
            return raw;
        };
        for (uint32_t i = 0; i < h->vertexCount; ++i) {
            const uint64_t at = h->vertexOffset + 48ull * i;
            const uint64_t adjacency = offset(at + 16);
            uint32_t faces;
            std::memcpy(&faces, base + at + 24, 4);
            const uint64_t faceList = offset(at + 32);
            for (uint32_t n = 0; n < faces; ++n) offset(faceList + 8 * n);
            for (uint32_t level = 0; level < h->adjacencyLevels; ++level) {
                const uint64_t rec = adjacency + 24 * level;
                uint32_t count;
                std::memcpy(&count, base + rec, 4);
                const uint64_t list = offset(rec + 8);
                for (uint32_t n = 0; n < count; ++n) offset(list + 8 * n);
            }
        }
        out.header()->pointersResolved = 0;
        return out;
    }

    std::vector<Vector4> storage;
    size_t size = 0;
    bool built = false;
};

struct Hull {
    explicit Hull(Block& block, float shell = 0.0f, const Matrix4& pose = Matrix4::identity())
        : init(makeInit(block, shell)), geometry(&init) {
        geometry.m_ownWorldMatrix = pose;
        geometry.resetSupportCache(&cache);
    }
    static PhysicsGeometry_ConvexHullInit makeInit(Block& block, float shell) {
        PhysicsGeometry_ConvexHullInit i;
        i.convexData = block.data();
        i.convexDataSize = uint32_t(block.size);
        i.geometryInit.shellThickness = shell;
        return i;
    }
    PhysicsGeometry_ConvexHullInit init;
    PhysicsGeometry_ConvexHull geometry;
    ConvexHullSupportCache cache;
};

std::vector<Vector4> cubeVertices(float half = 1.0f) {
    std::vector<Vector4> v;
    for (int i = 0; i < 8; ++i)
        v.push_back(P((i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half));
    return v;
}

// Two triangles per face, wound outward.
std::vector<uint32_t> cubeIndices() {
    return {0, 2, 3, 0, 3, 1,  4, 5, 7, 4, 7, 6,  0, 1, 5, 0, 5, 4,
            2, 6, 7, 2, 7, 3,  0, 4, 6, 0, 6, 2,  1, 3, 7, 1, 7, 5};
}

std::vector<Vector4> tetraVertices() { return {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)}; }
// Wound inward on purpose: initialise must still turn every normal out.
std::vector<uint32_t> tetraIndicesInward() { return {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2}; }

Vector4 toLocal(const Matrix4& m, const Vector4& v) {
    return Vector4(dot(m.getCol0(), v), dot(m.getCol1(), v), dot(m.getCol2(), v), 0.0f);
}

// Hulls of SciPy point clouds with NumPy's answers (convex_hulls.py).
struct HullCase {
    std::vector<Vector4> vertices;
    std::vector<uint32_t> indices;
    struct Segment {
        Vector4 from, to;
        bool hit, inside, stable;
        float fraction, depth;
        Vector4 normal;
    };
    struct Point {
        Vector4 p;
        bool inside, stable;
        float depth;
        Vector4 normal;
    };
    std::vector<Segment> segments;
    std::vector<Point> points;
};

const std::vector<HullCase>& scipyHulls() {
    static const std::vector<HullCase> hulls = [] {
        std::vector<HullCase> out;
        for (const std::string& line : curvedShapeScriptLines("convex_hulls.py")) {
            std::istringstream s(line);
            std::string tag;
            s >> tag;
            float x, y, z;
            if (tag == "hull") {
                out.emplace_back();
            } else if (tag == "v") {
                s >> x >> y >> z;
                out.back().vertices.push_back(P(x, y, z));
            } else if (tag == "f") {
                uint32_t a, b, c;
                s >> a >> b >> c;
                out.back().indices.insert(out.back().indices.end(), {a, b, c});
            } else if (tag == "s") {
                HullCase::Segment g;
                float q[6], n[3];
                int hit, inside, stable;
                for (float& v : q) s >> v;
                s >> hit >> g.fraction >> inside >> g.depth >> n[0] >> n[1] >> n[2] >> stable;
                g.from = P(q[0], q[1], q[2]);
                g.to = P(q[3], q[4], q[5]);
                g.hit = hit, g.inside = inside, g.stable = stable;
                g.normal = D(n[0], n[1], n[2]);
                out.back().segments.push_back(g);
            } else if (tag == "p") {
                HullCase::Point g;
                float n[3];
                int inside, stable;
                s >> x >> y >> z >> inside >> g.depth >> n[0] >> n[1] >> n[2] >> stable;
                g.p = P(x, y, z);
                g.inside = inside, g.stable = stable;
                g.normal = D(n[0], n[1], n[2]);
                out.back().points.push_back(g);
            }
        }
        return out;
    }();
    return hulls;
}

// Exact distance between two separated triangle meshes of convex solids, in
// double: the smallest of every vertex-triangle and edge-edge distance.
double pointTriangle(const double* p, const double* a, const double* b, const double* c) {
    auto sub = [](const double* x, const double* y, double* o) { for (int i = 0; i < 3; ++i) o[i] = x[i] - y[i]; };
    auto dt = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    double ab[3], ac[3], ap[3], bp[3], cp[3];
    sub(b, a, ab), sub(c, a, ac), sub(p, a, ap);
    const double d1 = dt(ab, ap), d2 = dt(ac, ap);
    double q[3];
    auto at = [&](double v, double w) { for (int i = 0; i < 3; ++i) q[i] = a[i] + ab[i] * v + ac[i] * w; };
    if (d1 <= 0 && d2 <= 0) at(0, 0);
    else {
        sub(p, b, bp);
        const double d3 = dt(ab, bp), d4 = dt(ac, bp);
        sub(p, c, cp);
        const double d5 = dt(ab, cp), d6 = dt(ac, cp);
        const double vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
        if (d3 >= 0 && d4 <= d3) at(1, 0);
        else if (vc <= 0 && d1 >= 0 && d3 <= 0) at(d1 / (d1 - d3), 0);
        else if (d6 >= 0 && d5 <= d6) at(0, 1);
        else if (vb <= 0 && d2 >= 0 && d6 <= 0) at(0, d2 / (d2 - d6));
        else if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
            const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
            at(1 - w, w);
        } else {
            const double den = 1.0 / (va + vb + vc);
            at(vb * den, vc * den);
        }
    }
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

double segmentSegment(const double* p1, const double* q1, const double* p2, const double* q2) {
    double d1[3], d2[3], r[3];
    for (int i = 0; i < 3; ++i) d1[i] = q1[i] - p1[i], d2[i] = q2[i] - p2[i], r[i] = p1[i] - p2[i];
    auto dt = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    const double a = dt(d1, d1), e = dt(d2, d2), f = dt(d2, r), c = dt(d1, r), b = dt(d1, d2);
    const double den = a * e - b * b;
    double s = den > 1e-18 ? std::clamp((b * f - c * e) / den, 0.0, 1.0) : 0.0;
    double t = (b * s + f) / e;
    if (t < 0) t = 0, s = std::clamp(-c / a, 0.0, 1.0);
    else if (t > 1) t = 1, s = std::clamp((b - c) / a, 0.0, 1.0);
    double d = 0;
    for (int i = 0; i < 3; ++i) {
        const double g = p1[i] + d1[i] * s - p2[i] - d2[i] * t;
        d += g * g;
    }
    return std::sqrt(d);
}

struct Mesh {
    std::vector<std::array<double, 3>> v;
    std::vector<uint32_t> tri;
};

Mesh posedMesh(const std::vector<Vector4>& vertices, const std::vector<uint32_t>& indices, const Matrix4& pose) {
    Mesh m;
    for (const Vector4& p : vertices) {
        const Vector4 w = pose * p;
        m.v.push_back({w.getX(), w.getY(), w.getZ()});
    }
    m.tri = indices;
    return m;
}

double meshDistance(const Mesh& a, const Mesh& b) {
    double best = 1e30;
    for (int side = 0; side < 2; ++side) {
        const Mesh& p = side ? b : a;
        const Mesh& t = side ? a : b;
        for (const auto& v : p.v)
            for (size_t j = 0; j < t.tri.size(); j += 3)
                best = std::min(best, pointTriangle(v.data(), t.v[t.tri[j]].data(), t.v[t.tri[j + 1]].data(),
                                                    t.v[t.tri[j + 2]].data()));
    }
    for (size_t i = 0; i < a.tri.size(); i += 3)
        for (int ei = 0; ei < 3; ++ei)
            for (size_t j = 0; j < b.tri.size(); j += 3)
                for (int ej = 0; ej < 3; ++ej)
                    best = std::min(best, segmentSegment(a.v[a.tri[i + ei]].data(), a.v[a.tri[i + (ei + 1) % 3]].data(),
                                                         b.v[b.tri[j + ej]].data(), b.v[b.tri[j + (ej + 1) % 3]].data()));
    return best;
}

}  // namespace

TEST(PhysicsConvexHull, BuiltBlocksHaveTheirExactSizesAndAdjacency) {
    EXPECT_EQ(PhysicsGeometry_ConvexHull::convexDataSize(4, 4), 928u);
    // Cube: 96 + 384 + 192 + 384 + 640 + 288.
    EXPECT_EQ(PhysicsGeometry_ConvexHull::convexDataSize(8, 12), 1984u);

    Block tetra(tetraVertices(), tetraIndicesInward());
    ASSERT_TRUE(tetra.built);
    const ConvexHullDataHeader* h = tetra.header();
    EXPECT_EQ(h->vertexCount, 4u);
    EXPECT_EQ(h->faceCount, 4u);
    EXPECT_EQ(h->adjacencyLevels, 1u);
    EXPECT_EQ(h->pointersResolved, 1u);
    EXPECT_EQ(h->vertexOffset, 96u);
    EXPECT_EQ(h->faceOffset, 96u + 192u + 96u);
    EXPECT_EQ(h->volume, 1.0f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(h->unitInertia[i], i % 5 == 0 ? 1.0f : 0.0f);
    EXPECT_EQ(h->minExtent, 0.0f);
    EXPECT_TRUE(PhysicsGeometry_ConvexHull::validateConvexData(tetra.data(), uint32_t(tetra.size)));

    Hull hull(tetra);
    ASSERT_TRUE(hull.geometry.hasData());
    const ConvexHullVertex* v = hull.geometry.vertices();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].vertexFaceCount, 3u) << i;
        EXPECT_EQ(v[i].adjacency->neighbourCount, 3u) << i;
        for (uint32_t n = 0; n < 3; ++n) EXPECT_NE(v[i].adjacency->neighbours[n], &v[i]);
    }
    // Pools in vertex order: vertex 1's lists follow vertex 0's.
    EXPECT_EQ(v[1].adjacency->neighbours, v[0].adjacency->neighbours + 3);
    EXPECT_EQ(v[1].vertexFaces, v[0].vertexFaces + 3);
    // Every normal points away from the centroid whatever the winding.
    const Vector4 centre = P(0.25f, 0.25f, 0.25f);
    const ConvexHullFace* f = hull.geometry.faces();
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(length(f[j].normal), 1.0f, 1e-6f);
        EXPECT_EQ(f[j].normal.getW(), 0.0f);
        EXPECT_GT(dot(f[j].normal, v[f[j].indices[0]].position - centre), 0.0f) << j;
    }
    EXPECT_NEAR(f[0].normal.getZ(), -1.0f, 1e-6f);  // face (0, 1, 2) lies in z = 0

    Block cube(cubeVertices(2.0f), cubeIndices());
    ASSERT_TRUE(cube.built);
    EXPECT_EQ(cube.header()->minExtent, 2.0f);
    Hull cubeHull(cube);
    // On a closed triangulated surface a vertex has as many neighbours as faces.
    const std::vector<uint32_t> idx = cubeIndices();
    for (uint32_t i = 0; i < 8; ++i) {
        const ConvexHullVertex& vx = cubeHull.geometry.vertices()[i];
        EXPECT_EQ(vx.vertexFaceCount, uint32_t(std::count(idx.begin(), idx.end(), i)));
        EXPECT_EQ(vx.adjacency->neighbourCount, vx.vertexFaceCount);
    }
}

TEST(PhysicsConvexHull, RelocatableBlocksResolveInPlaceOnce) {
    Block resolved(cubeVertices(), cubeIndices());
    Block stored = resolved.relocatable();
    ASSERT_EQ(stored.header()->pointersResolved, 0u);
    const Matrix4 pose = Matrix4(Vectormath::Aos::Matrix3::rotation(0.8f, normalize(Vectormath::Aos::Vector3(0.2f, 1, 0.3f))), Vectormath::Aos::Vector3(1, 2, 3));
    Hull a(resolved, 0.1f, pose), b(stored, 0.1f, pose);
    ASSERT_TRUE(b.geometry.hasData());
    EXPECT_EQ(stored.header()->pointersResolved, 1u);
    const ConvexHullVertex* va = a.geometry.vertices();
    const ConvexHullVertex* vb = b.geometry.vertices();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(vb[i].adjacency->neighbourCount, va[i].adjacency->neighbourCount);
        for (uint32_t n = 0; n < va[i].adjacency->neighbourCount; ++n)
            EXPECT_EQ(vb[i].adjacency->neighbours[n] - vb, va[i].adjacency->neighbours[n] - va);
    }
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int n = 0; n < 200; ++n) {
        const Vector4 d = D(u(rng), u(rng), u(rng));
        Vector4 pa, pb;
        PhysicsGeometry_ConvexHull::getTransformShellGJKSupport(&a.geometry, &pa, &d, &pose, &a.cache);
        PhysicsGeometry_ConvexHull::getTransformShellGJKSupport(&b.geometry, &pb, &d, &pose, &b.cache);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(pa.getElem(i), pb.getElem(i));
        const Vector4 from = pose * P(3 * u(rng), 3 * u(rng), 3 * u(rng)), to = pose * P(u(rng), u(rng), u(rng));
        Vector4 na(0.0f), nb(0.0f);
        float fa = -1, fb = -1, da = -1, db = -1;
        EXPECT_EQ(PhysicsGeometry_ConvexHull::rayCast(&a.geometry, &from, &to, &na, &fa, &da, nullptr),
                  PhysicsGeometry_ConvexHull::rayCast(&b.geometry, &from, &to, &nb, &fb, &db, nullptr));
        EXPECT_EQ(fa, fb);
        EXPECT_EQ(da, db);
    }
    // A second adoption finds the block resolved and leaves its pointers.
    const std::vector<uint8_t> before = stored.bytes();
    ASSERT_TRUE(b.geometry.initialise(&b.init));
    EXPECT_EQ(stored.bytes(), before);
    // Another geometry over the same block shares it.
    Hull c(stored);
    EXPECT_EQ(c.geometry.m_convexData, b.geometry.m_convexData);
    EXPECT_EQ(stored.bytes(), before);
}

// Every stored fault is refused before anything is written: the block keeps
// its bytes and the geometry has no data, whose queries answer nothing.
TEST(PhysicsConvexHull, BrokenBlocksAreRefusedUntouched) {
    Block good(cubeVertices(), cubeIndices());
    const uint32_t vo = good.header()->vertexOffset, fo = good.header()->faceOffset;
    auto u32 = [](Block& b, uint64_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    auto u64 = [](Block& b, uint64_t at, uint64_t v) { std::memcpy(b.data() + at, &v, 8); };
    auto r64 = [](Block& b, uint64_t at) {
        uint64_t v;
        std::memcpy(&v, b.data() + at, 8);
        return v;
    };
    struct Fault {
        const char* name;
        void (*apply)(Block&, uint32_t vo, uint32_t fo, decltype(u32)&, decltype(u64)&, decltype(r64)&);
    };
    const Fault faults[] = {
        {"no faces", [](Block& b, uint32_t, uint32_t, auto& w32, auto&, auto&) { w32(b, 4, 0); }},
        {"unknown form", [](Block& b, uint32_t, uint32_t, auto& w32, auto&, auto&) { w32(b, 12, 2); }},
        {"no levels", [](Block& b, uint32_t, uint32_t, auto& w32, auto&, auto&) { w32(b, 8, 0); }},
        {"huge vertex count", [](Block& b, uint32_t, uint32_t, auto& w32, auto&, auto&) { w32(b, 0, 0x10000000u); }},
        {"faces past the end", [](Block& b, uint32_t, uint32_t, auto& w32, auto&, auto&) { w32(b, 88, 1984); }},
        {"vertices over the header", [](Block& b, uint32_t, uint32_t, auto& w32, auto&, auto&) { w32(b, 84, 64); }},
        {"faces over the vertices", [](Block& b, uint32_t vo, uint32_t, auto& w32, auto&, auto&) { w32(b, 88, vo); }},
        {"index at the vertex count",
         [](Block& b, uint32_t, uint32_t fo, auto& w32, auto&, auto&) { w32(b, fo + 16 + 4, 8); }},
        {"face without area",
         [](Block& b, uint32_t, uint32_t fo, auto& w32, auto&, auto&) { w32(b, fo + 16 + 4, 0); }},
        {"position w not 1",
         [](Block& b, uint32_t vo, uint32_t, auto&, auto&, auto&) {
             const float w = 0.0f;
             std::memcpy(b.data() + vo + 12, &w, 4);
         }},
        {"position not a number",
         [](Block& b, uint32_t vo, uint32_t, auto&, auto&, auto&) {
             const float x = NAN;
             std::memcpy(b.data() + vo + 48, &x, 4);
         }},
        {"adjacency past the end",
         [](Block& b, uint32_t vo, uint32_t, auto&, auto& w64, auto&) { w64(b, vo + 16, 1984); }},
        {"adjacency missing", [](Block& b, uint32_t vo, uint32_t, auto&, auto& w64, auto&) { w64(b, vo + 16, 0); }},
        {"more neighbours than the pool",
         [](Block& b, uint32_t vo, uint32_t, auto& w32, auto&, auto& rd) { w32(b, rd(b, vo + 16), 81); }},
        {"neighbour list past the end",
         [](Block& b, uint32_t vo, uint32_t, auto&, auto& w64, auto& rd) { w64(b, rd(b, vo + 16) + 8, 1984 - 8); }},
        {"neighbour inside a record",
         [](Block& b, uint32_t vo, uint32_t, auto&, auto& w64, auto& rd) {
             w64(b, rd(b, rd(b, vo + 16) + 8), vo + 48 + 16);
         }},
        {"shared neighbour lists",
         [](Block& b, uint32_t vo, uint32_t, auto&, auto& w64, auto& rd) {
             w64(b, rd(b, vo + 48 + 16) + 8, rd(b, rd(b, vo + 16) + 8));
         }},
        {"face list over the header", [](Block& b, uint32_t vo, uint32_t, auto&, auto& w64, auto&) { w64(b, vo + 32, 8); }},
        {"face pointer inside a record",
         [](Block& b, uint32_t vo, uint32_t fo, auto&, auto& w64, auto& rd) { w64(b, rd(b, vo + 32), fo + 16); }},
        {"face list missing", [](Block& b, uint32_t vo, uint32_t, auto&, auto& w64, auto&) { w64(b, vo + 32, 0); }},
        {"more face pointers than the pool",
         [](Block& b, uint32_t vo, uint32_t, auto& w32, auto&, auto&) { w32(b, vo + 24, 37); }},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        Block b = good.relocatable();
        fault.apply(b, vo, fo, u32, u64, r64);
        const std::vector<uint8_t> before = b.bytes();
        const char* why = nullptr;
        EXPECT_FALSE(PhysicsGeometry_ConvexHull::validateConvexData(b.data(), uint32_t(b.size), &why));
        EXPECT_NE(why, nullptr);
        Hull h(b, 0.1f);
        EXPECT_FALSE(h.geometry.hasData());
        EXPECT_EQ(b.bytes(), before);

        // Queries on a hull without data answer nothing, safely.
        Vector4 box[2], n, s;
        const Matrix4 id = Matrix4::identity();
        PhysicsGeometry_ConvexHull::calculateAABB(&h.geometry, &id, box);
        EXPECT_EQ(box[0].getX(), 0.0f);
        const Vector4 from = P(-5, 0, 0), to = P(5, 0, 0), d = D(1, 0, 0);
        float fraction, depth;
        EXPECT_FALSE(PhysicsGeometry_ConvexHull::rayCast(&h.geometry, &from, &to, &n, &fraction, &depth, nullptr));
        EXPECT_FALSE(
            PhysicsGeometry_ConvexHull::collideWithPoint(&h.geometry, &from, &s, &n, &depth, nullptr, nullptr));
        GeometryContactShape shape;
        EXPECT_FALSE(PhysicsGeometry_ConvexHull::generateContactShape(&h.geometry, &d, &shape, &h.cache));
        PhysicsGeometry_ConvexHull::getTransformShellGJKSupport(&h.geometry, &s, &d, &id, &h.cache);
        EXPECT_TRUE(std::isfinite(s.getX()));
        EXPECT_EQ(h.geometry.getMinDimension(), 0.0f);
        EXPECT_EQ(h.geometry.calculateMass(10.0f), 0.0f);
    }

    // Sizes, alignment and a resolved block copied away from its addresses.
    EXPECT_FALSE(PhysicsGeometry_ConvexHull::validateConvexData(good.data(), 95));
    EXPECT_FALSE(PhysicsGeometry_ConvexHull::validateConvexData(good.data(), uint32_t(good.size - 16)));
    EXPECT_FALSE(PhysicsGeometry_ConvexHull::validateConvexData(nullptr, 2000));
    Block shifted;
    shifted.size = good.size;
    shifted.storage.assign(good.storage.size() + 1, Vector4(0.0f));
    std::memcpy(shifted.data() + 8, good.data(), good.size);
    EXPECT_FALSE(PhysicsGeometry_ConvexHull::validateConvexData(shifted.data() + 8, uint32_t(good.size)));
    Block copy = good;
    EXPECT_FALSE(PhysicsGeometry_ConvexHull::validateConvexData(copy.data(), uint32_t(copy.size)));
    EXPECT_TRUE(PhysicsGeometry_ConvexHull::validateConvexData(good.data(), uint32_t(good.size)));
}

TEST(PhysicsConvexHull, BuilderRefusesInputItCannotHold) {
    auto refused = [](const std::vector<Vector4>& v, const std::vector<uint32_t>& idx,
                      void (*tweak)(PhysicsGeometry_ConvexHull_DataInit&)) {
        const uint32_t f = uint32_t(idx.size() / 3);
        std::vector<Vector4> memory(PhysicsGeometry_ConvexHull::convexDataSize(uint32_t(v.size()), f) / 16 + 1,
                                    Vector4(7.0f));
        PhysicsGeometry_ConvexHull_DataInit init =
            PhysicsGeometry_ConvexHull::makeDataInit(v.data(), uint32_t(v.size()), idx.data(), f);
        if (tweak != nullptr) tweak(init);
        const bool built = PhysicsGeometry_ConvexHull::createConvexDataFile(
            reinterpret_cast<uint8_t*>(memory.data()), &init);
        if (!built)
            for (const Vector4& m : memory) EXPECT_EQ(m.getX(), 7.0f);  // nothing written
        return !built;
    };
    std::vector<uint32_t> idx = cubeIndices();
    idx[5] = 8;
    EXPECT_TRUE(refused(cubeVertices(), idx, nullptr));
    EXPECT_TRUE(refused(cubeVertices(), {}, nullptr));
    EXPECT_TRUE(refused(cubeVertices(), cubeIndices(), [](auto& i) { i.neighbourBytes -= 16; }));
    EXPECT_TRUE(refused(cubeVertices(), cubeIndices(), [](auto& i) { i.vertices = nullptr; }));
    // Every triple of twelve points: eleven neighbours each, over the ten a
    // vertex has room for on average.
    std::vector<Vector4> twelve;
    std::vector<uint32_t> all;
    for (uint32_t i = 0; i < 12; ++i) twelve.push_back(P(std::cos(float(i)), std::sin(float(i)), 0.1f * float(i)));
    for (uint32_t a = 0; a < 12; ++a)
        for (uint32_t b = a + 1; b < 12; ++b)
            for (uint32_t c = b + 1; c < 12; ++c) all.insert(all.end(), {a, b, c});
    EXPECT_TRUE(refused(twelve, all, nullptr));
    EXPECT_FALSE(refused(cubeVertices(), cubeIndices(), nullptr));
}

TEST(PhysicsConvexHull, ClimbsReachTheExtremeVertex) {
    Block cube(cubeVertices(), cubeIndices());
    Hull hull(cube);
    const ConvexHullVertex* v = hull.geometry.vertices();
    // Every warm start on the corner opposite the direction.
    for (auto& start : hull.cache.startVertices) start = &v[0];
    Vector4 out;
    const Vector4 d = D(1, 2, 3);
    PhysicsGeometry_ConvexHull::getBasicNoShellGJKSupport(&out, &d, &hull.cache, &hull.geometry);
    EXPECT_EQ(out.getX(), 1.0f);
    EXPECT_EQ(out.getY(), 1.0f);
    EXPECT_EQ(out.getZ(), 1.0f);
    EXPECT_EQ(hull.cache.lastVertex, &v[7]);
    EXPECT_EQ(hull.cache.startVertices[0], &v[7]);  // the chosen slot keeps the result
    EXPECT_EQ(hull.cache.startVertices[1], &v[0]);
    // Along a face normal any vertex of the face is extreme: the climb stops
    // at the first one it reaches.
    for (auto& start : hull.cache.startVertices) start = &v[0];
    const Vector4 x = D(1, 0, 0);
    PhysicsGeometry_ConvexHull::getBasicNoShellGJKSupport(&out, &x, &hull.cache, &hull.geometry);
    EXPECT_EQ(out.getX(), 1.0f);
    // The start with the largest projection is chosen, and only its slot moves.
    for (auto& start : hull.cache.startVertices) start = &v[0];
    hull.cache.startVertices[3] = &v[2];
    const Vector4 up = D(-1, 1, 1);
    PhysicsGeometry_ConvexHull::getBasicNoShellGJKSupport(&out, &up, &hull.cache, &hull.geometry);
    EXPECT_EQ(hull.cache.lastVertex, &v[6]);
    EXPECT_EQ(hull.cache.startVertices[3], &v[6]);
    EXPECT_EQ(hull.cache.startVertices[0], &v[0]);
    // A cache of another hull, or stale, starts over from the first vertex.
    Block other(cubeVertices(), cubeIndices());
    Hull second(other);
    PhysicsGeometry_ConvexHull::getBasicNoShellGJKSupport(&out, &d, &hull.cache, &second.geometry);
    EXPECT_EQ(hull.cache.hullGeometry, &second.geometry);
    EXPECT_EQ(hull.cache.lastVertex, &second.geometry.vertices()[7]);
    // No cache: from the first vertex.
    PhysicsGeometry_ConvexHull::getBasicNoShellGJKSupport(&out, &d, nullptr, &hull.geometry);
    EXPECT_EQ(out.getZ(), 1.0f);
}

// SciPy hulls on seeded poses: supports and best guesses against the largest
// projection over all vertices, bounds against the posed vertices.
TEST(PhysicsConvexHull, SupportsAndBoundsMatchEveryVertexOfSciPyHulls) {
    const auto& hulls = scipyHulls();
    ASSERT_FALSE(hulls.empty()) << "convex_hulls.py gave no hulls";
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (const HullCase& k : hulls) {
        Block block(k.vertices, k.indices);
        ASSERT_TRUE(block.built);
        const Matrix4 pose = toMatrix(randomTransform(rng, 3.0f));
        Hull hull(block, 0.05f, pose);
        ASSERT_TRUE(hull.geometry.hasData());
        const GJKSupportFunctions& row = g_supportFunctions[Geometry_ConvexHull];
        auto reach = [&](const Vector4& d, bool posed) {
            float best = -FLT_MAX;
            for (const Vector4& v : k.vertices) {
                const Vector4 p = posed ? pose * v : v;
                best = std::max(best, dot(D(p.getX(), p.getY(), p.getZ()), d));
            }
            return best;
        };
        for (int n = 0; n < 300; ++n) {
            const Vector4 d = D(u(rng), u(rng), u(rng));
            const float tol = 2e-5f * (1.0f + length(d) * 8.0f);
            Vector4 p;
            row.transformNoShell(&p, &d, &pose, &hull.cache, &hull.geometry);
            EXPECT_NEAR(dot(D(p.getX(), p.getY(), p.getZ()), d), reach(d, true), tol) << n;
            row.basicNoShell(&p, &d, nullptr, &hull.geometry);
            EXPECT_NEAR(dot(D(p.getX(), p.getY(), p.getZ()), d), reach(d, false), tol) << n;
            g_transformShellSupportFunctions[Geometry_ConvexHull](&hull.geometry, &p, &d, &pose, &hull.cache);
            EXPECT_NEAR(dot(D(p.getX(), p.getY(), p.getZ()), d), reach(d, true) + 0.05f * length(d), tol) << n;
            Vector4 dirs[2] = {d, -d};
            float values[2];
            row.bestGuess1(values, dirs, 2, &hull.cache, &hull.geometry);
            EXPECT_NEAR(values[0], -reach(-d, false), tol);
            EXPECT_NEAR(values[1], -reach(d, false), tol);
            float best = 0.0f;
            const int index = row.bestGuess2(values, dirs, 2, best, &pose, &hull.cache, &hull.geometry);
            const float e0 = reach(d, true) + reach(-d, false), e1 = reach(-d, true) + reach(d, false);
            EXPECT_NEAR(values[0], e0, 4 * tol);
            EXPECT_NEAR(values[1], e1, 4 * tol);
            EXPECT_EQ(best, values[index]);
            EXPECT_EQ(index, values[0] <= values[1] ? 0 : 1);
        }
        Vector4 box[2];
        g_geomAABBFunctions[Geometry_ConvexHull](&hull.geometry, &pose, box);
        for (int axis = 0; axis < 3; ++axis) {
            const Vector4 e = D(axis == 0, axis == 1, axis == 2);
            EXPECT_NEAR(box[1].getElem(axis), reach(e, true) + 0.05f, 1e-5f);
            EXPECT_NEAR(box[0].getElem(axis), -reach(-e, true) - 0.05f, 1e-5f);
        }
    }
    float best = 3.0f;
    EXPECT_EQ(PhysicsGeometry_ConvexHull::getGJKBestGuess2(nullptr, nullptr, 0, best, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(best, FLT_MAX);
}

// Segments and points against NumPy's half-space answers, hulls posed.
TEST(PhysicsConvexHull, RayCastsAndPointTestsMatchNumPy) {
    const auto& hulls = scipyHulls();
    ASSERT_FALSE(hulls.empty()) << "convex_hulls.py gave no hulls";
    std::mt19937 rng(23);
    int hits = 0, insides = 0, points = 0;
    for (const HullCase& k : hulls) {
        Block block(k.vertices, k.indices);
        const Matrix4 pose = toMatrix(randomTransform(rng, 2.0f));
        Hull hull(block, 0.3f, pose);  // the shell plays no part
        const PhysicsMaterial* material = reinterpret_cast<const PhysicsMaterial*>(&hull);
        hull.geometry.m_material = material;
        for (const auto& s : k.segments) {
            if (!s.stable) continue;
            const Vector4 from = pose * s.from, to = pose * s.to;
            Vector4 normal(0.0f);
            float fraction = -1, depth = -1;
            const PhysicsMaterial* hitMaterial = nullptr;
            const bool hit = g_geomRayCastFunctions[Geometry_ConvexHull](&hull.geometry, &from, &to, &normal, &fraction,
                                                                         &depth, &hitMaterial);
            EXPECT_EQ(hitMaterial, material);
            ASSERT_EQ(hit, s.hit);
            if (!hit) continue;
            const Vector4 expected = pose * s.normal;
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(normal.getElem(i), expected.getElem(i), 1e-5f);
            EXPECT_NEAR(fraction, s.fraction, 2e-5f);
            EXPECT_NEAR(depth, s.depth, 2e-5f);
            ++(s.inside ? insides : hits);
        }
        for (const auto& p : k.points) {
            if (!p.stable) continue;
            const Vector4 world = pose * p.p;
            Vector4 push(0.0f), normal(0.0f);
            float depth = -1;
            const bool inside = g_geomPointCollideFunctions[Geometry_ConvexHull](&hull.geometry, &world, &push, &normal,
                                                                                &depth, nullptr, nullptr);
            ASSERT_EQ(inside, p.inside);
            if (!inside) continue;
            ++points;
            EXPECT_NEAR(depth, p.depth, 2e-5f);
            const Vector4 expected = pose * p.normal;
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(push.getElem(i), expected.getElem(i), 1e-5f);
                EXPECT_EQ(normal.getElem(i), push.getElem(i));
            }
        }
    }
    EXPECT_GT(hits, 300);
    EXPECT_GT(insides, 100);
    EXPECT_GT(points, 100);
}

TEST(PhysicsConvexHull, NamedCastsPointsCrossingsAndContactShapes) {
    Block cube(cubeVertices(), cubeIndices());
    Hull hull(cube, 0.1f);
    Vector4 normal, push;
    float fraction = -1, depth = -1;
    // Inside: fraction 0, the depth to the nearest face plane and its normal.
    Vector4 from = P(0.7f, 0.1f, -0.2f), to = P(-3, 0, 0);
    ASSERT_TRUE(PhysicsGeometry_ConvexHull::rayCast(&hull.geometry, &from, &to, &normal, &fraction, &depth, nullptr));
    EXPECT_EQ(fraction, 0.0f);
    EXPECT_NEAR(depth, 0.3f, 1e-6f);
    EXPECT_NEAR(normal.getX(), 1.0f, 1e-6f);
    // Ends exactly on a face plane without crossing it: no hit.
    from = P(3, 0.5f, 0.5f), to = P(1, 0.5f, 0.5f);
    EXPECT_FALSE(PhysicsGeometry_ConvexHull::rayCast(&hull.geometry, &from, &to, &normal, &fraction, &depth, nullptr));
    to = P(0, 0.5f, 0.5f);
    ASSERT_TRUE(PhysicsGeometry_ConvexHull::rayCast(&hull.geometry, &from, &to, &normal, &fraction, &depth, nullptr));
    EXPECT_NEAR(fraction, 2.0f / 3.0f, 1e-6f);
    EXPECT_EQ(depth, 0.0f);
    // A point on a face plane is inside with depth 0.
    const Vector4 onFace = P(1, 0.2f, 0.3f), outside = P(1.0001f, 0, 0);
    ASSERT_TRUE(PhysicsGeometry_ConvexHull::collideWithPoint(&hull.geometry, &onFace, &push, &normal, &depth, nullptr,
                                                             nullptr));
    EXPECT_EQ(depth, 0.0f);
    EXPECT_NEAR(push.getX(), 1.0f, 1e-6f);
    EXPECT_FALSE(PhysicsGeometry_ConvexHull::collideWithPoint(&hull.geometry, &outside, &push, &normal, &depth, nullptr,
                                                              nullptr));

    // Crossings of a line through the hull, ascending; with room for one,
    // the first face hit in face order (the -z face, entered second).
    Vector4 origin = P(0.2f, 0.3f, 5), direction = D(0, 0, -2);
    float crossings[8];
    ASSERT_EQ(hull.geometry.findRayCrossings(origin, direction, crossings, 8, nullptr), 2);
    EXPECT_NEAR(crossings[0], 2.0f, 1e-6f);
    EXPECT_NEAR(crossings[1], 3.0f, 1e-6f);
    ASSERT_EQ(hull.geometry.findRayCrossings(origin, direction, crossings, 1, nullptr), 1);
    EXPECT_NEAR(crossings[0], 3.0f, 1e-6f);
    origin = P(5, 5, 5);
    EXPECT_EQ(hull.geometry.findRayCrossings(origin, direction, crossings, 8, nullptr), 0);

    // Contact shape: the face at the support vertex facing the direction.
    const Matrix4 pose = Matrix4(Vectormath::Aos::Matrix3::rotation(0.5f, normalize(Vectormath::Aos::Vector3(0, 0, 1))), Vectormath::Aos::Vector3(1, 2, 3));
    hull.geometry.m_ownWorldMatrix = pose;
    GeometryContactShape shape;
    Vector4 d = pose * D(1, 0.05f, 0.02f);
    EXPECT_FALSE(PhysicsGeometry_ConvexHull::generateContactShape(&hull.geometry, &d, &shape, nullptr));
    ASSERT_TRUE(s_contactShapeFunctions[Geometry_ConvexHull](&hull.geometry, &d, &shape, &hull.cache));
    EXPECT_EQ(shape.type, uint32_t(ContactShape_Polygon));
    EXPECT_EQ(shape.count, 3);
    EXPECT_TRUE(shape.hasFace);
    EXPECT_FLOAT_EQ(shape.margin, 0.1f);
    EXPECT_EQ(shape.edgeNormalsValid, 0);
    const Vector4 face = pose * D(1, 0, 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(shape.normal.getElem(i), face.getElem(i), 1e-6f);
    for (int p = 0; p < 3; ++p) EXPECT_NEAR(toLocal(pose, shape.points[p] - pose.getCol3()).getX(), 1.0f, 1e-5f);
    // Towards an edge: a face, but not flat against the direction.
    d = pose * D(0.7071068f, 0.7071068f, 0);
    ASSERT_TRUE(s_contactShapeFunctions[Geometry_ConvexHull](&hull.geometry, &d, &shape, &hull.cache));
    EXPECT_FALSE(shape.hasFace);
}

TEST(PhysicsConvexHull, MassInertiaAndVertexLists) {
    Block cube(cubeVertices(0.5f), cubeIndices());
    Hull hull(cube);
    // Built blocks hold a unit volume and the identity per unit mass.
    EXPECT_EQ(hull.geometry.calculateMass(500.0f), 500.0f);
    Matrix4 inertia;
    hull.geometry.calculateInertia(500.0f, &inertia);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_EQ(inertia.getElem(c, r), c == r ? 500.0f : 0.0f);
    EXPECT_EQ(hull.geometry.getMinDimension(), 0.5f);

    Vector4 v[8];
    int idx[36], vc = 0, tc = 0;
    EXPECT_EQ(hull.geometry.getVertexArray(v, 2.0f), 8);
    EXPECT_EQ(v[7].getX(), 1.0f);
    EXPECT_EQ(v[7].getW(), 2.0f);
    hull.geometry.polygonise(v, idx, &vc, &tc, 1.0f, 1);
    EXPECT_EQ(vc, 8);
    EXPECT_EQ(tc, 12);
    const std::vector<uint32_t> expected = cubeIndices();
    for (int i = 0; i < 36; ++i) EXPECT_EQ(idx[i], int(expected[i]));

    // The record's shell, group and display flag are adopted; a null block
    // leaves no data.
    PhysicsGeometry_ConvexHullInit none;
    none.geometryInit.shellThickness = 0.2f;
    none.geometryInit.collisionGroup = 5;
    none.geometryInit.display = true;
    EXPECT_TRUE(hull.geometry.initialise(&none));
    EXPECT_FALSE(hull.geometry.hasData());
    EXPECT_EQ(hull.geometry.m_shellThickness, 0.2f);
    EXPECT_EQ(hull.geometry.m_collisionGroup, 5);
    EXPECT_EQ(hull.geometry.m_collisionGroupBit, 1u << 5);
    EXPECT_TRUE(hull.geometry.flag(PhysicsGeometry::kDisplay));
    EXPECT_EQ(hull.geometry.getVertexArray(v, 1.0f), 0);
}

// Distances from SciPy hulls to hulls, cones and boxes on seeded random
// poses against Bullet's GJK on btConvexHullShape (margin 0). Where a
// polytope pair differs from Bullet by more than 1e-4 the exact distance
// over every vertex-triangle and edge-edge pair decides (Bullet's GJK also
// stops early at times). Against cones, whose curved rim neither GJK meets
// exactly, ours may be shorter than Bullet's but not longer, with the same
// allowance as the distance loop's own Bullet comparison: one pair in a
// hundred beyond 1e-4.
TEST(PhysicsConvexHullBullet, DistancesMatchBulletsConvexHull) {
    const auto& hulls = scipyHulls();
    ASSERT_FALSE(hulls.empty()) << "convex_hulls.py gave no hulls";
    std::vector<std::unique_ptr<Block>> blocks;
    std::vector<std::unique_ptr<btConvexHullShape>> shapes;
    for (const HullCase& k : hulls) {
        blocks.push_back(std::make_unique<Block>(k.vertices, k.indices));
        auto shape = std::make_unique<btConvexHullShape>();
        for (const Vector4& v : k.vertices) shape->addPoint(btVector3(v.getX(), v.getY(), v.getZ()), false);
        shape->recalcLocalAabb();
        shape->setMargin(0.0f);
        shapes.push_back(std::move(shape));
    }
    PhysicsGJK gjk;
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> size(0.2f, 1.2f);
    int checked[3] = {0, 0, 0}, off[3] = {0, 0, 0}, judged = 0;
    float worst[3] = {0.0f, 0.0f, 0.0f};
    for (int n = 0; n < 6000; ++n) {
        const size_t ia = rng() % hulls.size();
        const btTransform ta = randomTransform(rng, 3.0f), tb = randomTransform(rng, 3.0f);
        const Matrix4 pa = toMatrix(ta), pb = toMatrix(tb);
        Hull a(*blocks[ia], 0.0f, pa);
        PhysicsGeometry_Init zero;
        std::unique_ptr<Hull> hullB;
        std::unique_ptr<PhysicsGeometry> other;
        std::unique_ptr<btConvexShape> bulletOther;
        const btConvexShape* bShape = nullptr;
        btTransform tOther = tb;
        void* dataB = nullptr;
        const int kind = n % 3;
        std::vector<Vector4> meshB;
        std::vector<uint32_t> meshBIndices;
        if (kind == 0) {
            const size_t ib = rng() % hulls.size();
            hullB = std::make_unique<Hull>(*blocks[ib], 0.0f, pb);
            bShape = shapes[ib].get();
            dataB = &hullB->cache;
            meshB = hulls[ib].vertices;
            meshBIndices = hulls[ib].indices;
        } else if (kind == 1) {
            const float r = size(rng), h = 2.0f * size(rng);
            other = std::make_unique<PhysicsGeometry_Cone>(&zero, r, h);
            bulletOther = std::make_unique<btConeShape>(r, h);
            bulletOther->setMargin(0.0f);
            tOther = tb * btTransform(btQuaternion::getIdentity(), btVector3(0, 0.25f * h, 0));
            bShape = bulletOther.get();
        } else {
            const ConvexSpec box = randomSpec(ConvexSpec::Box, rng);
            other = std::make_unique<PhysicsGeometry_OBB>(&zero, box.half);
            bulletOther = bulletShape(box);
            bShape = bulletOther.get();
            for (int i = 0; i < 8; ++i)
                meshB.push_back(P((i & 1) ? box.half.getX() : -box.half.getX(),
                                  (i & 2) ? box.half.getY() : -box.half.getY(),
                                  (i & 4) ? box.half.getZ() : -box.half.getZ()));
            meshBIndices = cubeIndices();
        }
        const PhysicsGeometry* gb = hullB ? static_cast<const PhysicsGeometry*>(&hullB->geometry) : other.get();
        const BulletDistance ref = bulletDistance(*shapes[ia], ta, *bShape, tOther);
        ASSERT_TRUE(ref.valid);
        if (ref.distance < 2e-3f) continue;
        const Matrix4 relB = Vectormath::Aos::orthoInverse(pa) * pb;
        Vector4 v = relB.getCol3();
        v.setW(0.0f);
        bool converged = false, mayIntersect = true;
        gjk.m_simplexSolver.prepareForClosestPointCheck(1e30f, &a.geometry, gb, &a.cache, dataB, &relB,
                                                        g_supportFunctions[Geometry_ConvexHull].basicNoShell,
                                                        g_supportFunctions[gb->m_type].transformNoShell, &v,
                                                        converged, mayIntersect);
        ASSERT_TRUE(converged) << n;
        const double d = length(v);
        double reference = ref.distance;
        double err = (d - reference) / reference;
        if (kind != 1 && std::fabs(err) > 1e-4) {
            ++judged;
            reference = meshDistance(posedMesh(hulls[ia].vertices, hulls[ia].indices, pa),
                                     posedMesh(meshB, meshBIndices, pb));
            err = (d - reference) / reference;
        }
        const bool ok = kind == 1 ? err <= 1e-4 : std::fabs(err) <= 1e-4;
        worst[kind] = std::max(worst[kind], float(kind == 1 ? err : std::fabs(err)));
        ++checked[kind];
        if (ok) continue;
        if (++off[kind] <= 3)
            std::printf("  kind %d #%d: %.8g vs %.8g (Bullet %.8g)\n", kind, n, d, reference, ref.distance);
    }
    std::printf("  hull-hull %d (%d off, worst %.3g), hull-cone %d (%d off, worst %.3g), hull-box %d (%d off, "
                "worst %.3g); %d judged by the exact distance\n",
                checked[0], off[0], worst[0], checked[1], off[1], worst[1], checked[2], off[2], worst[2], judged);
    for (int k = 0; k < 3; ++k) EXPECT_GT(checked[k], 600) << k;
    EXPECT_EQ(off[0], 0);
    EXPECT_EQ(off[2], 0);
    EXPECT_LE(off[1], checked[1] / 100);
}

// Stored blocks written by a Python writer from the layout alone, with the
// records in another order than the builder's: adopted, resolved, and
// answering as the block built here from the same vertices and faces.
TEST(PhysicsConvexHull, StoredBlocksFromAnotherWriterAreAdopted) {
    char dir[] = "/tmp/convex-blocks-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    bool ok = false;
    testsupport::RunCommand("/usr/bin/python3 '" TZ_SOURCE_DIR
                            "/tests/external/vorn/source/physics/internal/convex_blocks.py' '" +
                                std::string(dir) + "'",
                            &ok);
    ASSERT_TRUE(ok) << "convex_blocks.py failed";
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (const char* name : {"tetra", "cube", "scipy"}) {
        SCOPED_TRACE(name);
        const std::string base = std::string(dir) + "/" + name;
        std::ifstream bin(base + ".bin", std::ios::binary), txt(base + ".txt");
        const std::vector<char> bytes((std::istreambuf_iterator<char>(bin)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 96u);
        Block stored;
        stored.size = bytes.size();
        stored.storage.assign(bytes.size() / 16 + 1, Vector4(0.0f));
        std::memcpy(stored.data(), bytes.data(), bytes.size());
        uint32_t vc = 0, fc = 0;
        txt >> vc >> fc;
        std::vector<Vector4> vertices(vc);
        std::vector<uint32_t> indices(3 * fc);
        for (Vector4& v : vertices) {
            float x, y, z;
            txt >> x >> y >> z;
            v = P(x, y, z);
        }
        for (uint32_t& i : indices) txt >> i;
        ASSERT_TRUE(txt);
        Block built(vertices, indices);

        Hull a(stored), b(built);
        ASSERT_TRUE(a.geometry.hasData());
        EXPECT_EQ(stored.header()->pointersResolved, 1u);
        EXPECT_EQ(a.geometry.getMinDimension(), b.geometry.getMinDimension());
        for (uint32_t j = 0; j < fc; ++j)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(a.geometry.faces()[j].normal.getElem(k), b.geometry.faces()[j].normal.getElem(k));
        for (uint32_t i = 0; i < vc; ++i) {
            EXPECT_EQ(a.geometry.vertices()[i].vertexFaceCount, b.geometry.vertices()[i].vertexFaceCount);
            EXPECT_EQ(a.geometry.vertices()[i].adjacency->neighbourCount,
                      b.geometry.vertices()[i].adjacency->neighbourCount);
        }
        for (int n = 0; n < 200; ++n) {
            const Vector4 d = D(u(rng), u(rng), u(rng));
            Vector4 pa, pb;
            PhysicsGeometry_ConvexHull::getBasicNoShellGJKSupport(&pa, &d, &a.cache, &a.geometry);
            PhysicsGeometry_ConvexHull::getBasicNoShellGJKSupport(&pb, &d, &b.cache, &b.geometry);
            EXPECT_NEAR(dot(D(pa.getX(), pa.getY(), pa.getZ()), d), dot(D(pb.getX(), pb.getY(), pb.getZ()), d), 1e-6f);
            const Vector4 p = P(u(rng), u(rng), u(rng));
            Vector4 sa, sb, na, nb;
            float da = -1, db = -1;
            ASSERT_EQ(PhysicsGeometry_ConvexHull::collideWithPoint(&a.geometry, &p, &sa, &na, &da, nullptr, nullptr),
                      PhysicsGeometry_ConvexHull::collideWithPoint(&b.geometry, &p, &sb, &nb, &db, nullptr, nullptr));
            EXPECT_EQ(da, db);
        }
        std::remove((base + ".bin").c_str());
        std::remove((base + ".txt").c_str());
    }
    rmdir(dir);
}

// Through the narrow phase, with its own per-side caches: a cone and a hull
// 0.01 into a plane and into a box get contacts on the surface, as deep as
// they lie, with the surface's normal.
TEST(PhysicsConeAndHullNarrowPhase, RestOnPlanesAndBoxes) {
    TestWorld world;
    PhysicsIntersectionUnit_Init unitInit;
    unitInit.world = &world.world;
    PhysicsIntersectionUnit unit(&unitInit);
    std::unique_ptr<PhysicsContact[]> contacts(new PhysicsContact[20]);
    PhysicsGeometry_Init init;
    PhysicsGeometry_Plane plane(&init, D(0, 1, 0));
    plane.m_ownWorldMatrix = Matrix4::identity();
    PhysicsGeometry_OBB ground(&init, D(3, 0.5f, 3));
    ground.m_ownWorldMatrix = Matrix4::identity();
    ground.m_ownWorldMatrix.setCol3(P(0, -0.5f, 0));

    auto at = [](float y, float tilt) {
        Matrix4 m = Matrix4::rotationZ(tilt);
        m.setCol3(P(0.2f, y, -0.1f));
        return m;
    };
    // Standing cone: its base 0.01 below; lying cone: its side line.
    const float lean = std::atan(0.5f);  // half-angle of r 1, H 2
    PhysicsGeometry_Cone standing(&init, 1.0f, 2.0f), lying(&init, 1.0f, 2.0f);
    standing.m_ownWorldMatrix = at(0.49f, 0.0f);
    // Tipped by 90 degrees and the half-angle about z, a side line lies
    // flat; lowered until that line is 0.01 deep.
    lying.m_ownWorldMatrix = at(0.0f, 1.5707964f + lean);
    {
        Vector4 rim;
        const Vector4 down = D(0, -1, 0);
        PhysicsGeometry_Cone::getTransformNoShellGJKSupport(&rim, &down, &lying.m_ownWorldMatrix, nullptr, &lying);
        lying.m_ownWorldMatrix.setCol3(lying.m_ownWorldMatrix.getCol3() - D(0, rim.getY() + 0.01f, 0));
    }
    Block cube(cubeVertices(0.5f), cubeIndices());
    PhysicsGeometry_ConvexHullInit hullInit;
    hullInit.convexData = cube.data();
    hullInit.convexDataSize = uint32_t(cube.size);
    PhysicsGeometry_ConvexHull hull(&hullInit);
    hull.m_ownWorldMatrix = at(0.49f, 0.0f);

    const struct {
        const char* name;
        PhysicsGeometry* shape;
        int contacts;
    } cases[] = {{"standing cone", &standing, 3}, {"lying cone", &lying, 2}, {"hull", &hull, 3}};
    for (const auto& c : cases) {
        c.shape->m_rigidBody = world.addBody(c.shape->m_ownWorldMatrix.getCol3(), true);
        for (int against = 0; against < 2; ++against) {
            SCOPED_TRACE(std::string(c.name) + (against ? " on the box" : " on the plane"));
            for (int i = 0; i < 20; ++i) contacts[i].reset(true);
            Vector4 dir(0.0f, 1.0f, 0.0f, 0.0f);
            const PhysicsGeometry* other = against ? static_cast<PhysicsGeometry*>(&ground) : &plane;
            const int n = (against ? PhysicsCollisionFunctions::narrowCollideConvexWithConvex
                                   : PhysicsCollisionFunctions::narrowCollideConvexWithPlane)(
                c.shape, other, contacts.get(), 20, &dir, c.shape->m_worldMatrix, c.shape->m_worldMatrix,
                other->m_worldMatrix, other->m_worldMatrix, &unit);
            ASSERT_GE(n, against ? 1 : c.contacts);
            if (!against) EXPECT_EQ(n, c.contacts);
            for (int i = 0; i < n; ++i) {
                const PhysicsContact& k = contacts[i];
                EXPECT_NEAR(std::fabs(k.m_normal.getY()), 1.0f, 1e-4f) << i;
                EXPECT_NEAR(k.m_depth, 0.01f, 2e-3f) << i;
                EXPECT_NEAR(k.m_point.getY(), 0.0f, 0.011f) << i;
            }
        }
        c.shape->m_rigidBody = nullptr;
    }
}

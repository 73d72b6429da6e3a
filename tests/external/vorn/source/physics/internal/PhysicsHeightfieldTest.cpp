#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "physics/internal/Physics_Heightfield.h"
#include "physics/internal/Physics_Material.h"

using namespace Physics;

namespace {

// An 8 x 8 grid of unit cells over x, z in [0, 8], flat at y = 0, two
// triangles a cell, each cell with its own material; blocks are 2 x 2 and
// the block at (1, 1) is empty. Triangle indices start far enough in to use
// all three bytes of their stored form. Cell (2, 3) also holds a raised
// triangle at y = 0.5, listed after the floor.
struct Grid {
    static constexpr std::uint32_t kFirst = 0x010203;

    Grid() : field(nullptr) {
        for (int z = 0; z <= 8; ++z)
            for (int x = 0; x <= 8; ++x) vertices.insert(vertices.end(), {float(x), 0.0f, float(z)});
        raised = {2.0f, 0.5f, 3.0f, 3.0f, 0.5f, 3.0f, 2.0f, 0.5f, 4.0f};
        triangles.resize(kFirst + 129);
        materials.resize(64);
        auto v = [this](int x, int z) { return &vertices[3 * (z * 9 + x)]; };
        std::uint16_t blockIndices[4] = {0, 1, 2, PhysicsGeometry_Heightfield::kEmpty};
        blocks.resize(3);
        for (int b = 0; b < 3; ++b) {
            blocks[b].triangleListBase = static_cast<std::uint32_t>(lists.size());
            for (std::uint16_t& o : blocks[b].cellListOffsets) o = PhysicsGeometry_Heightfield::kEmpty;
            const int bx = b % 2, bz = b / 2;
            for (int lz = 0; lz < 4; ++lz)
                for (int lx = 0; lx < 4; ++lx) {
                    const int cx = 4 * bx + lx, cz = 4 * bz + lz, cell = cz * 8 + cx;
                    blocks[b].cellListOffsets[lx + 4 * lz] =
                        static_cast<std::uint16_t>(lists.size() - blocks[b].triangleListBase);
                    const std::uint32_t t0 = kFirst + 2 * cell, t1 = t0 + 1;
                    triangles[t0] = {{v(cx, cz), v(cx + 1, cz), v(cx, cz + 1)}, &materials[cell]};
                    triangles[t1] = {{v(cx + 1, cz), v(cx + 1, cz + 1), v(cx, cz + 1)}, &materials[cell]};
                    std::vector<std::uint32_t> ids = {t0, t1};
                    if (cx == 2 && cz == 3) {
                        triangles[kFirst + 128] = {{&raised[0], &raised[6], &raised[3]}, &raisedMaterial};
                        ids.push_back(kFirst + 128);
                    }
                    lists.push_back(static_cast<std::uint8_t>(ids.size()));
                    for (std::uint32_t id : ids)
                        lists.insert(lists.end(), {std::uint8_t(id >> 16), std::uint8_t(id >> 8), std::uint8_t(id)});
                }
        }
        index.assign(blockIndices, blockIndices + 4);
        field.m_boundsMin = Vector4(0, -1, 0, 1);
        field.m_boundsMax = Vector4(8, 1, 8, 1);
        field.m_cellCountX = field.m_cellCountZ = 8;
        field.m_blocksPerRow = 2;
        field.m_blockIndices = index.data();
        field.m_blocks = blocks.data();
        field.m_triangleLists = lists.data();
        field.m_triangles = triangles.data();
    }
    bool cast(float x0, float y0, float z0, float x1, float y1, float z1, float* fraction, Vector4* normal,
              const PhysicsMaterial** material) {
        const Vector4 from(x0, y0, z0, 1), to(x1, y1, z1, 1);
        float depth = -1.0f;
        const bool hit =
            g_geomRayCastFunctions[Geometry_Heightfield](&field, &from, &to, normal, fraction, &depth, material);
        EXPECT_EQ(depth, 0.0f);
        return hit;
    }

    std::vector<float> vertices, raised;
    std::vector<HeightfieldTriangle> triangles;
    std::vector<PhysicsMaterial> materials;
    PhysicsMaterial raisedMaterial;
    std::vector<HeightfieldBlock> blocks;
    std::vector<std::uint8_t> lists;
    std::vector<std::uint16_t> index;
    PhysicsGeometry_Heightfield field;
};

TEST(PhysicsHeightfield, ProbesFindTheirCellsTriangles) {
    Grid g;
    struct Probe {
        const char* what;
        float x0, y0, z0, x1, y1, z1;
        bool hit;
        float fraction;
        int cell;  // -1: the raised triangle
    };
    const Probe probes[] = {
        {"down in cell (1, 0)", 1.25f, 1, 0.5f, 1.25f, -1, 0.5f, true, 0.5f, 1},
        {"up in cell (7, 2)", 7.5f, -3, 2.75f, 7.5f, 1, 2.75f, true, 0.75f, 2 * 8 + 7},
        {"slanted in cell (3, 6)", 3.2f, 1, 6.2f, 3.6f, -1, 6.6f, true, 0.5f, 6 * 8 + 3},
        {"raised triangle first", 2.25f, 2, 3.25f, 2.25f, -1, 3.25f, true, 0.5f, -1},
        {"raised triangle from below", 2.25f, -1, 3.25f, 2.25f, 0.25f, 3.25f, true, 0.8f, 3 * 8 + 2},
        {"empty block", 5.5f, 1, 5.5f, 5.5f, -1, 5.5f, false, 0, 0},
        {"misses above", 1.5f, 2, 1.5f, 1.5f, 1, 1.5f, false, 0, 0},
        // Crossing the surface over the grid, the midpoint outside it.
        {"midpoint beyond x", 7.5f, 0.1f, 1.5f, 9.5f, -1.9f, 1.5f, false, 0, 0},
        {"midpoint before z", 1.5f, 0.1f, 0.5f, 1.5f, -1.9f, -3.5f, false, 0, 0},
    };
    for (const Probe& p : probes) {
        float fraction = -1.0f;
        Vector4 normal(9.0f);
        const PhysicsMaterial* material = &g.raisedMaterial + 1;
        const bool hit = g.cast(p.x0, p.y0, p.z0, p.x1, p.y1, p.z1, &fraction, &normal, &material);
        ASSERT_EQ(hit, p.hit) << p.what;
        if (!hit) {
            EXPECT_EQ(fraction, 2.0f) << p.what;
            EXPECT_EQ(material, nullptr) << p.what;
            continue;
        }
        EXPECT_NEAR(fraction, p.fraction, 1e-6f) << p.what;
        EXPECT_EQ(material, p.cell < 0 ? &g.raisedMaterial : &g.materials[p.cell]) << p.what;
        // The normal is the corners' own (the floor's points down, the raised
        // triangle's up), not turned towards the probe.
        EXPECT_NEAR(normal.getY(), p.cell < 0 ? 1.0f : -1.0f, 1e-6f) << p.what;
        EXPECT_EQ(normal.getW(), 0.0f);
    }
}

TEST(PhysicsHeightfield, PointsUnderTheSurface) {
    Grid g;
    struct Case {
        float y;
        bool inside;
    };
    for (const Case& c : {Case{-0.3f, true}, Case{0.0f, false}, Case{0.2f, false}, Case{-2.0f, true}}) {
        const Vector4 p(1.5f, c.y, 6.5f, 1.0f);
        Vector4 push(0.0f), normal(0.0f);
        float depth = -1.0f;
        const bool inside = g_geomPointCollideFunctions[Geometry_Heightfield](&g.field, &p, &push, &normal, &depth,
                                                                             nullptr, nullptr);
        ASSERT_EQ(inside, c.inside) << c.y;
        if (!inside) continue;
        EXPECT_NEAR(depth, -c.y, 2e-4f);
        EXPECT_EQ(push.getY(), 1.0f);
        EXPECT_NEAR(std::fabs(normal.getY()), 1.0f, 1e-6f);
    }
}

TEST(PhysicsHeightfield, BadGridsAndProbesHitNothing) {
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        float minX, maxX;
        int countX;
        float x;
    };
    for (const Case& c : {Case{"flat in x", 3, 3, 8, 3}, Case{"inverted", 8, 0, 8, 3}, Case{"no cells", 0, 8, 0, 3},
                          Case{"probe not a number", 0, 8, 8, nan}, Case{"probe at infinity", 0, 8, 8, INFINITY},
                          Case{"bounds not numbers", nan, 8, 8, 3}}) {
        Grid g;
        g.field.m_boundsMin.setX(c.minX);
        g.field.m_boundsMax.setX(c.maxX);
        g.field.m_cellCountX = c.countX;
        float fraction = 0.0f;
        Vector4 normal(0.0f);
        const PhysicsMaterial* material = nullptr;
        EXPECT_FALSE(g.cast(c.x, 1, 1.5f, c.x, -1, 1.5f, &fraction, &normal, &material)) << c.what;
        EXPECT_EQ(fraction, 2.0f) << c.what;
    }
    float fraction = 0.0f;
    Vector4 normal(0.0f);
    PhysicsGeometry_Heightfield bare(nullptr);
    EXPECT_FALSE(bare.rayCast_full(&normal, &normal, fraction, normal, nullptr));
}

TEST(PhysicsHeightfield, BoundsFollowThePose) {
    Grid g;
    Matrix4 m = Matrix4::rotationY(static_cast<float>(M_PI / 2));
    m.setCol3(Vector4(10, 20, 30, 1));
    Vector4 box[2];
    g_geomAABBFunctions[Geometry_Heightfield](&g.field, &m, box);
    // A quarter turn about y sends (x, z) to (z, -x).
    const float want[2][3] = {{10, 19, 22}, {18, 21, 30}};
    for (int b = 0; b < 2; ++b) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(box[b].getElem(i), want[b][i], 1e-5f) << b << " " << i;
        EXPECT_EQ(box[b].getW(), 0.0f);
    }
}

}  // namespace

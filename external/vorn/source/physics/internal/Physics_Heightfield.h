#pragma once
// A regular grid of cells over the x-z plane, each holding a list of
// triangles, grouped in blocks of 4 x 4 cells. Its creator fills the arrays
// and keeps them alive; the queries only read them.

#include <cstdint>

#include "physics/internal/Physics_Geometry.h"

namespace Physics {

struct HeightfieldBlock {
    std::uint32_t triangleListBase;       // offset into the triangle lists
    std::uint16_t cellListOffsets[16];    // by localX + 4 localZ; 0xFFFF: empty cell
};
static_assert(sizeof(HeightfieldBlock) == 36, "block records are 36 bytes");

struct HeightfieldTriangle {
    const float* corners[3];  // x, y, z each
    const PhysicsMaterial* material;
};

class PhysicsGeometry_Heightfield : public PhysicsGeometry {
public:
    static constexpr std::uint16_t kEmpty = 0xFFFF;

    explicit PhysicsGeometry_Heightfield(PhysicsGeometry_Init* init) : PhysicsGeometry(init, Geometry_Heightfield) {}

    float calculateMass(float) override { return 0.0f; }
    void calculateInertia(float, Matrix4* inertia) override { *inertia = Matrix4::identity(); }
    float getMinDimension() override { return 0.0f; }

    // The short segment's midpoint picks one cell, whose triangles are cast
    // against (grid and segment in one frame). No hit leaves fraction at 2.
    bool rayCast_full(const Vector4* from, const Vector4* to, float& fraction, Vector4& normal,
                      const PhysicsMaterial** material) const;

    static void calculateAABB(const PhysicsGeometry* g, const Matrix4* pose, Vector4* box);
    static bool rayCast(const PhysicsGeometry* g, const Vector4* from, const Vector4* to, Vector4* normal,
                        float* fraction, float* depth, const PhysicsMaterial** material);
    // Inside when under the surface: probed by a vertical segment 2000 long.
    static bool collideWithPoint(const PhysicsGeometry* g, const Vector4* point, Vector4* pushDirection,
                                 Vector4* normal, float* depth, QuadTreeTriangle** triangleCache,
                                 PhysicsIntersectionUnit* unit);

    Vector4 m_boundsMin{0.0f};
    Vector4 m_boundsMax{0.0f};
    std::int32_t m_cellCountX = 0;
    std::int32_t m_cellCountZ = 0;
    std::int32_t m_blocksPerRow = 0;
    const std::uint16_t* m_blockIndices = nullptr;
    const HeightfieldBlock* m_blocks = nullptr;
    const std::uint8_t* m_triangleLists = nullptr;
    const HeightfieldTriangle* m_triangles = nullptr;
};

}  // namespace Physics

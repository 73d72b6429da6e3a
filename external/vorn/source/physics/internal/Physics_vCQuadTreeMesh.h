#pragma once
// The track's collision tiles: a static triangle mesh over one data block
// whose vertices are quantised to 24/16/24 bits and whose triangles are
// found through a 2D quadtree over x-z. The block is checked once, whole,
// before the constructor rewrites any of it in place; a block that fails
// leaves a mesh without data that answers nothing.

#include <cstdint>

#include "physics/internal/Physics_Geometry.h"

namespace Physics {

struct QuadTreeCollisionQuery;
namespace QuadTreeCommon {
template <typename Mesh>
struct MeshWalks;
}

// Byte views over the block; multi-byte fields are big-endian.
struct vCQuadTreeVertex {
    std::uint8_t bytes[8];
};

struct vCQuadTreeHeader {
    float boundsMin[3];
    float boundsMax[3];
    std::int32_t triangleCount;
    std::int32_t vertexCount;
    std::int32_t materialCount;
    std::uint32_t vertexOffset;
    std::uint32_t nodeOffset;
    std::uint32_t triangleOffset;
    std::uint32_t leafListOffset;
    std::uint32_t materials[1];  // materialCount entries
};

struct vCQuadTreeTriangle {
    std::uint8_t bytes[4];

    unsigned baseIndex() const { return (unsigned(bytes[0]) << 2) | (bytes[1] >> 6); }
    unsigned delta1() const { return bytes[2]; }
    unsigned delta2() const { return bytes[3]; }
    unsigned materialSlot() const { return bytes[1] & 7u; }
    // Bit 0 edge P0->P1, bit 1 edge P1->P2, bit 2 edge P2->P0.
    int edgeFlags() const { return (bytes[1] >> 3) & 7; }
    void getVertexPointers(const vCQuadTreeHeader* header, vCQuadTreeVertex* out[3]) const;
    void getVertexPointers(const vCQuadTreeHeader* header, vCQuadTreeVertex* out[3], int& edgeFlags) const;
    const PhysicsMaterial* getMaterial(const vCQuadTreeHeader*) const { return nullptr; }
};

struct vCQuadTreeSpan {
    float minX, minZ, maxX, maxZ;
};

struct vCQuadTreeRayCastQuery {
    float segmentMinX, segmentMinZ, segmentMaxX, segmentMaxZ;
    Vector4 from, to, delta, clippedDelta;
    float fraction;
    bool done;
    const vCQuadTreeTriangle* hitTriangle;
};

struct PhysicsGeometry_vCQuadTreeMeshInit {
    void* data = nullptr;
    std::int32_t dataSize = 0;
    PhysicsGeometry_Init geometryInit;
    // Named in the refusal line of a bad block (the tile's entry name).
    const char* name = nullptr;
};

class PhysicsGeometry_vCQuadTreeMesh : public PhysicsGeometry {
public:
    static constexpr std::uint32_t kHeaderFixedBytes = 52;
    // The walks recurse once per level; a real tile is a dozen levels deep.
    static constexpr int kMaxTreeDepth = 32;
    // Node values from kLeafBit up are leaves (list offset in the low bits).
    static constexpr unsigned kEmptyLeaf = 0xFFFF;
    static constexpr unsigned kLeafBit = 0x8000;

    class MaterialRemapper {
    public:
        virtual ~MaterialRemapper() = default;
        virtual const PhysicsMaterial* remap(const PhysicsMaterial* material) const = 0;
    };

    explicit PhysicsGeometry_vCQuadTreeMesh(PhysicsGeometry_vCQuadTreeMeshInit* init);
    ~PhysicsGeometry_vCQuadTreeMesh() override = default;

    static unsigned long getSize(unsigned long alignment);
    // Whether a stored block may be prepared: every count, offset, node,
    // leaf list and vertex index lies inside it. Reads only; on refusal
    // `why` (if given) names the fault.
    static bool validateStoredBlock(const void* data, std::int32_t dataSize, const char** why = nullptr,
                                    int* depth = nullptr);

    bool hasData() const { return m_data != nullptr; }
    const vCQuadTreeHeader* header() const { return m_data; }
    int treeDepth() const { return m_treeDepth; }

    float calculateMass(float) override { return 0.0f; }
    void calculateInertia(float, Matrix4* inertia) override { *inertia = Matrix4::identity(); }
    bool generateTriangleCache(TriangleCache* cache, float, PhysicsIntersectionUnit* unit) override;
    bool generateTriangleCache(TriangleCache* cache) override;
    float getMinDimension() override { return 0.0f; }
    int findRayCrossings(Vector4& origin, Vector4& direction, float* crossings, int maxCrossings,
                         PhysicsIntersectionUnit* unit) override;

    static void calculateAABB(const PhysicsGeometry* geometry, const Matrix4* world, Vector4* out);
    static bool rayCast(const PhysicsGeometry* geometry, const Vector4* from, const Vector4* to, Vector4* normal,
                        float* fraction, float* depth, const PhysicsMaterial** material);
    static bool collideWithPoint(const PhysicsGeometry* geometry, const Vector4* point, Vector4* pushDirection,
                                 Vector4* normal, float* depth, QuadTreeTriangle** triangleCache,
                                 PhysicsIntersectionUnit* unit);

    bool performCollisionQuery(const PhysicsGeometry* other, const Matrix4* otherWorld, Matrix4* otherInMesh,
                               const Vector4* motion, PhysicsIntersectionUnit* unit, bool use2D) const;
    bool fillTriangleBuffer(const Vector4 box[2], Vector4* triangles, const PhysicsMaterial** materials,
                            bool* overlapsVertically, bool& anyOverlapsVertically, unsigned& count,
                            unsigned capacity, PhysicsIntersectionUnit* unit) const;
    bool fastHeightCheck(float x, float z, float& height, vCQuadTreeTriangle** triangle, Vector4& normal) const;
    bool fastHeightCheckOptimised(const Vector4& position, float& height, vCQuadTreeTriangle** triangle,
                                  Vector4& normal, Vector4& edgeDirection) const;
    float findUpwardsDistanceToMesh(const Vector4* point, Vector4* normal, const PhysicsMaterial** material) const;
    bool validToDoUpwardsCheckAtPosition(const Vector4& position) const;
    void setUpwardCheckRegion(float minX, float maxX, float minZ, float maxZ);
    bool remapMeterials(const MaterialRemapper& remapper);
    bool remapMeterialsNearBy(PhysicsGeometry* region, const MaterialRemapper& remapper,
                              PhysicsIntersectionUnit* unit);

    Vector4 extractVertexPosition(const vCQuadTreeVertex* vertex) const;
    const PhysicsMaterial* getMaterial(const vCQuadTreeTriangle* triangle) const;
    const vCQuadTreeTriangle* triangleRecord(std::uint32_t index) const;
    bool ownsTriangle(const void* record) const;
    Vector4 faceNormal(const vCQuadTreeTriangle* triangle) const;
    void triangleVertices(const vCQuadTreeTriangle* triangle, Vector4 out[3]) const;

    vCQuadTreeHeader* m_data = nullptr;
    std::int32_t m_dataSize = 0;
    Vector4 m_scale{0.0f};
    Vector4 m_offset{0.0f};
    Vector4 m_scaleCopy{0.0f};
    Vector4 m_offsetCopy{0.0f};
    Vector4 m_vertexMin{0.0f};
    Vector4 m_vertexMax{0.0f};
    float m_upwardCheckRegion[4] = {gPhysicsInfinity, gPhysicsInfinity, gPhysicsInfinity, gPhysicsInfinity};

private:
    friend struct QuadTreeCommon::MeshWalks<PhysicsGeometry_vCQuadTreeMesh>;
    using Span = vCQuadTreeSpan;
    using Triangle = vCQuadTreeTriangle;
    using Vertex = vCQuadTreeVertex;
    using RayQuery = vCQuadTreeRayCastQuery;

    unsigned node(unsigned index) const { return (unsigned(m_nodes[2 * index]) << 8) | m_nodes[2 * index + 1]; }
    // Calls visit(triangleIndex) for each index of the leaf list at position
    // `list`, in batches of at most 256 decoded on the stack.
    template <typename Visit>
    void forEachLeafTriangle(unsigned nodeValue, Visit&& visit) const;
    void prepare();

    int m_treeDepth = 0;
    std::uint32_t m_triangleCount = 0;
    std::uint32_t m_vertexCount = 0;
    const std::uint8_t* m_vertices = nullptr;
    std::uint8_t* m_triangles = nullptr;
    const std::uint8_t* m_nodes = nullptr;
    const std::uint8_t* m_leafLists = nullptr;
    vCQuadTreeSpan m_rootSpan{0.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace Physics

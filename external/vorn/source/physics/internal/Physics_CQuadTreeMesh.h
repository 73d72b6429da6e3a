#pragma once
// The larger static collision meshes (fixed collision, reset lines, track
// limits): the quantised vertices and quadtree of the track tiles with wide
// records (24-bit vertex indices, 12-bit deltas, 8-bit material slots,
// 3-byte nodes, offset-coded leaf lists). The block is checked once, whole,
// before its material table is rewritten in place; a block that fails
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
struct CQuadTreeVertex {
    std::uint8_t bytes[8];
};

struct CQuadTreeHeader {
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

struct CQuadTreeTriangle {
    std::uint8_t bytes[7];

    unsigned baseIndex() const { return (unsigned(bytes[0]) << 16) | (unsigned(bytes[1]) << 8) | bytes[2]; }
    unsigned delta1() const { return (unsigned(bytes[3] >> 4) << 8) | bytes[4]; }
    unsigned delta2() const { return (unsigned(bytes[3] & 15u) << 8) | bytes[5]; }
    unsigned materialSlot() const { return bytes[6]; }
    void getVertexPointers(const CQuadTreeHeader* header, CQuadTreeVertex* out[3]) const;
    const PhysicsMaterial* getMaterial(const CQuadTreeHeader*) const { return nullptr; }
};

struct CQuadTreeNode {
    std::uint8_t bytes[3];

    // The first batch (up to 256) of the node's triangle list; returns the
    // list position of the next unread entry, or -1 when the list is done.
    // Internal nodes and empty leaves give count 0.
    int getPolyIndexList(const CQuadTreeHeader* header, int* indices, int& count, int& firstWord) const;
};

struct CQuadTreeSpan {
    float minX, minZ, maxX, maxZ;
};

struct CQuadTreeRayCastQuery {
    float segmentMinX, segmentMinZ, segmentMaxX, segmentMaxZ;
    Vector4 from, to, delta, clippedDelta;
    float fraction;
    bool done;
    const CQuadTreeTriangle* hitTriangle;
};

struct PhysicsGeometry_CQuadTreeMeshInit {
    void* data = nullptr;
    std::int32_t dataSize = 0;
    PhysicsGeometry_Init geometryInit;
    // Named in the refusal line of a bad block (the tile's entry name).
    const char* name = nullptr;
};

class PhysicsGeometry_CQuadTreeMesh : public PhysicsGeometry {
public:
    static constexpr std::uint32_t kHeaderFixedBytes = 52;
    // The walks recurse once per level; a real tile is a dozen levels deep.
    static constexpr int kMaxTreeDepth = 32;
    // Node values from kLeafBit up are leaves (list offset in the low bits).
    static constexpr unsigned kEmptyLeaf = 0xFFFFFF;
    static constexpr unsigned kLeafBit = 0x800000;

    explicit PhysicsGeometry_CQuadTreeMesh(PhysicsGeometry_CQuadTreeMeshInit* init);
    ~PhysicsGeometry_CQuadTreeMesh() override = default;

    static unsigned long getSize(unsigned long alignment);
    // Whether a stored block may be prepared: every count, offset, node,
    // leaf list and vertex index lies inside it. Reads only; on refusal
    // `why` (if given) names the fault.
    static bool validateStoredBlock(const void* data, std::int32_t dataSize, const char** why = nullptr,
                                    int* depth = nullptr);

    bool hasData() const { return m_data != nullptr; }
    const CQuadTreeHeader* header() const { return m_data; }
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
    bool fastHeightCheck(float x, float z, float& height, CQuadTreeTriangle** triangle, Vector4& normal) const;

    Vector4 extractVertexPosition(const CQuadTreeVertex* vertex) const;
    const PhysicsMaterial* getMaterial(const CQuadTreeTriangle* triangle) const;
    const CQuadTreeTriangle* triangleRecord(std::uint32_t index) const;
    bool ownsTriangle(const void* record) const;
    Vector4 faceNormal(const CQuadTreeTriangle* triangle) const;
    void triangleVertices(const CQuadTreeTriangle* triangle, Vector4 out[3]) const;

    CQuadTreeHeader* m_data = nullptr;
    std::int32_t m_dataSize = 0;
    Vector4 m_scale{0.0f};
    Vector4 m_offset{0.0f};
    Vector4 m_scaleCopy{0.0f};
    Vector4 m_offsetCopy{0.0f};
    Vector4 m_boundsMin{0.0f};
    Vector4 m_boundsMax{0.0f};

private:
    friend struct QuadTreeCommon::MeshWalks<PhysicsGeometry_CQuadTreeMesh>;
    using Span = CQuadTreeSpan;
    using Triangle = CQuadTreeTriangle;
    using Vertex = CQuadTreeVertex;
    using RayQuery = CQuadTreeRayCastQuery;

    unsigned node(unsigned index) const {
        const std::uint8_t* p = m_nodes + 3u * index;
        return (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
    }
    // Calls visit(triangleIndex) for each index of the leaf list at position
    // `list`, in batches of at most 256 decoded on the stack.
    template <typename Visit>
    void forEachLeafTriangle(unsigned nodeValue, Visit&& visit) const;
    void prepare();

    int m_treeDepth = 0;
    std::uint32_t m_triangleCount = 0;
    std::uint32_t m_vertexCount = 0;
    std::uint32_t m_materialCount = 0;
    const std::uint8_t* m_vertices = nullptr;
    std::uint8_t* m_triangles = nullptr;
    const std::uint8_t* m_nodes = nullptr;
    const std::uint8_t* m_leafLists = nullptr;
    CQuadTreeSpan m_rootSpan{0.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace Physics

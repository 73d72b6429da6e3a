#pragma once
// Convex polyhedron of triangular faces over a self-contained convex data
// block (vertices, faces and adjacency lists in one allocation that the
// geometry does not own and several geometries may share). Supports climb
// the vertex adjacency graph from warm starts kept per query.

#include <cstddef>
#include <cstdint>

#include "physics/internal/Physics_Geometry.h"

namespace Physics {

struct ConvexHullVertex;
struct ConvexHullFace;

// Pointer fields hold addresses in the resolved form and byte offsets from
// the block's start (0 for none) in the relocatable form.
struct ConvexHullAdjacency {
    std::uint32_t neighbourCount;
    std::uint32_t reserved0;
    ConvexHullVertex** neighbours;
    std::uint64_t reserved1;
};

struct alignas(16) ConvexHullVertex {
    Vector4 position;
    ConvexHullAdjacency* adjacency;
    std::uint32_t vertexFaceCount;
    std::uint32_t reserved0;
    ConvexHullFace** vertexFaces;
    std::uint64_t reserved1;
};

struct alignas(16) ConvexHullFace {
    Vector4 normal;
    std::uint32_t indices[3];
    std::uint32_t reserved;
};

struct ConvexHullDataHeader {
    std::uint32_t vertexCount;
    std::uint32_t faceCount;
    std::uint32_t adjacencyLevels;
    std::uint32_t pointersResolved;
    float unitInertia[16];
    float volume;
    std::uint32_t vertexOffset;
    std::uint32_t faceOffset;
    float minExtent;
};

static_assert(sizeof(void*) == 8, "the convex data block stores 8-byte pointers");
static_assert(sizeof(ConvexHullDataHeader) == 96, "header layout");
static_assert(sizeof(ConvexHullVertex) == 48 && offsetof(ConvexHullVertex, adjacency) == 16 &&
                  offsetof(ConvexHullVertex, vertexFaceCount) == 24 && offsetof(ConvexHullVertex, vertexFaces) == 32,
              "vertex record layout");
static_assert(sizeof(ConvexHullAdjacency) == 24 && offsetof(ConvexHullAdjacency, neighbours) == 8,
              "adjacency record layout");
static_assert(sizeof(ConvexHullFace) == 32 && offsetof(ConvexHullFace, indices) == 16, "face record layout");

// Input of the block builder; the byte counts are the caller's sizing of
// the block it allocated.
struct PhysicsGeometry_ConvexHull_DataInit {
    std::uint32_t headerSize;        // 96
    std::uint32_t vertexBytes;       // 48 per vertex
    std::uint32_t adjacencyBytes;    // 24 per vertex, padded to 16
    std::uint32_t neighbourBytes;    // 80 per vertex
    std::uint32_t facePointerBytes;  // 24 per face, padded to 16
    std::uint32_t faceBytes;         // 32 per face
    std::uint32_t vertexCount;
    std::uint32_t faceCount;
    std::uint32_t indexCount;         // 3 per face
    std::uint32_t neighbourCapacity;  // 10 per vertex
    const Vector4* vertices;
    const std::uint32_t* indices;
};

struct PhysicsGeometry_ConvexHullInit {
    void* convexData = nullptr;
    std::uint32_t convexDataSize = 0;
    PhysicsGeometry_Init geometryInit;
};

class PhysicsGeometry_ConvexHull;

// Warm starts of one narrow-phase query for one hull; never shared between
// threads.
struct ConvexHullSupportCache {
    const PhysicsGeometry_ConvexHull* hullGeometry;
    const ConvexHullVertex* startVertices[6];
    const ConvexHullVertex* lastVertex;
};

class PhysicsGeometry_ConvexHull : public PhysicsGeometry {
public:
    static constexpr std::uint32_t kHeaderBytes = 96;
    static constexpr std::uint32_t kNeighboursPerVertex = 10;
    static constexpr std::uint32_t kFacePointersPerFace = 3;
    // Blocks built here use one level; stored ones may hold a few more.
    static constexpr std::uint32_t kMaxAdjacencyLevels = 16;

    // Bytes of a block built for the counts, and the builder input sized
    // for them.
    static std::size_t convexDataSize(std::uint32_t vertexCount, std::uint32_t faceCount);
    static PhysicsGeometry_ConvexHull_DataInit makeDataInit(const Vector4* vertices, std::uint32_t vertexCount,
                                                            const std::uint32_t* indices, std::uint32_t faceCount);

    // Builds a resolved block in the caller's 16-byte aligned memory of
    // convexDataSize bytes. Refuses (false, nothing written) input whose
    // byte counts do not match its counts, without faces, with an index at
    // or above vertexCount or with more neighbours than the pool holds.
    static bool createConvexDataFile(std::uint8_t* block, const PhysicsGeometry_ConvexHull_DataInit* init);

    // Reads only. Whether a block of size bytes (either form) may be adopted:
    // counts, offsets and lists inside it and apart from each other, every
    // pointer at a record of its kind, indices below vertexCount, neighbours
    // and face pointers within their pools, finite positions with w = 1 and
    // at least one face, each with an area. On refusal `why` names the fault.
    static bool validateConvexData(const void* block, std::uint32_t size, const char** why = nullptr);

    // Adopts init->convexData when it is a valid block (initialise).
    explicit PhysicsGeometry_ConvexHull(PhysicsGeometry_ConvexHullInit* init);

    // Takes the shell, collision group and display flag from the record and
    // adopts the block: a relocatable one is resolved in place once, face
    // normals are turned away from the vertex centroid. A refused block
    // (logged, left untouched) leaves the geometry without data and false
    // is returned; a null block leaves it without data and returns true.
    bool initialise(PhysicsGeometry_ConvexHullInit* init);

    bool hasData() const { return m_convexData != nullptr; }
    const ConvexHullDataHeader* header() const { return static_cast<const ConvexHullDataHeader*>(m_convexData); }
    const ConvexHullVertex* vertices() const;
    const ConvexHullFace* faces() const;
    // Every warm start at the first vertex record, as before a pair's first query.
    void resetSupportCache(ConvexHullSupportCache* cache) const;

    float calculateMass(float density) override;
    void calculateInertia(float mass, Matrix4* inertia) override;
    float getMinDimension() override;
    // The line's crossings of the face planes inside the faces, ascending.
    int findRayCrossings(Vector4& origin, Vector4& direction, float* crossings, int maxCrossings,
                         PhysicsIntersectionUnit* unit) override;
    int getVertexArray(Vector4* vertices, float scale) override;
    void polygonise(Vector4* vertices, int* indices, int* vertexCount, int* triangleCount, float scale,
                    int flags) override;

    static void calculateAABB(const PhysicsGeometry* g, const Matrix4* pose, Vector4* box);
    static bool rayCast(const PhysicsGeometry* g, const Vector4* from, const Vector4* to, Vector4* normal,
                        float* fraction, float* depth, const PhysicsMaterial** material);
    static bool collideWithPoint(const PhysicsGeometry* g, const Vector4* point, Vector4* pushDirection,
                                 Vector4* normal, float* depth, QuadTreeTriangle** triangleCache,
                                 PhysicsIntersectionUnit* unit);
    // The face at the support vertex that faces the direction best; needs
    // the support cache as data.
    static bool generateContactShape(const PhysicsGeometry* g, const Vector4* direction, GeometryContactShape* shape,
                                     void* data);
    static void getTransformShellGJKSupport(const PhysicsGeometry* g, Vector4* out, const Vector4* direction,
                                            const Matrix4* pose, void* data);
    static void getBasicNoShellGJKSupport(Vector4* out, const Vector4* direction, void* data, const PhysicsGeometry* g);
    static void getTransformNoShellGJKSupport(Vector4* out, const Vector4* direction, const Matrix4* pose, void* data,
                                              const PhysicsGeometry* g);
    static void getGJKBestGuess1(float* values, const Vector4* directions, unsigned count, void* data,
                                 const PhysicsGeometry* g);
    static int getGJKBestGuess2(float* values, const Vector4* directions, unsigned count, float& best,
                                const Matrix4* pose, void* data, const PhysicsGeometry* g);

    // The vertex a support query on a local direction ends at.
    const ConvexHullVertex* climb(const Vector4& localDirection, ConvexHullSupportCache* cache) const;

    void* m_convexData = nullptr;
    std::uint32_t m_convexDataSize = 0;
};

}  // namespace Physics

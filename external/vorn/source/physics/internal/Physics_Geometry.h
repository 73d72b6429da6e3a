#pragma once
// The shape-independent record every collision shape starts with, the type
// enumeration and the per-type function tables the pair loops dispatch on.

#include <atomic>
#include <cfloat>
#include <cstdint>

#include "vectormath/vectormath_aos.h"

namespace Physics {

using Vectormath::Aos::Matrix4;
using Vectormath::Aos::Vector4;

class PhysicsWorld;
class PhysicsRigidBody;
class PhysicsFixedObject;
class PhysicsIntersectionUnit;
struct PhysicsMaterial;
struct BroadPhaseCollision;
struct TriangleCache;
struct QuadTreeTriangle;
struct GeometryContactShape;
struct PhysGeometryIndividualSurfaceInfo;
struct PhysGeometrySurfaceInfoSummary;

enum GeometryType : std::int32_t {
    Geometry_OBB = 0,
    Geometry_Plane = 1,
    Geometry_QuadTreeMesh = 2,
    Geometry_Sphere = 3,
    Geometry_Capsule = 4,
    Geometry_Cylinder = 5,
    Geometry_Cone = 6,
    Geometry_ConvexHull = 7,
    Geometry_Heightfield = 8,
    Geometry_Soup = 9,
    Geometry_CQuadTreeMesh = 10,
    Geometry_vCQuadTreeMesh = 11,
    Geometry_Count = 12,
    Geometry_TriDummy = 13,
};

struct PhysicsAABB {
    Vector4 min{0.0f};
    Vector4 max{0.0f};
};

// The largest finite float: the library's infinity.
constexpr float gPhysicsInfinity = FLT_MAX;

struct PhysicsGeometry_Init {
    Matrix4 localTransform = Matrix4::identity();
    bool hasLocalTransform = false;
    bool phantom = false;
    bool useMaxImpulseWithCheckedObjects = false;
    bool maxImpulseCheckObject = false;
    bool display = false;
    PhysicsWorld* world = nullptr;
    float massOrDensity = 0.0f;
    bool massFromDensity = false;
    float shellThickness = 0.0f;
    float maxCollisionImpulse = FLT_MAX;
    bool useMaxCollImpulse = true;
    bool softImpulseLimited = false;
    float softImpulseLimit = FLT_MAX;
    bool soft = false;
    bool collideable = true;
    bool reducedImpulseCollisions = false;
    std::uint32_t materialId = 0;
    std::uint8_t collisionGroup = 0;
    std::uint8_t secondaryCollisionGroup = 255;
    std::uint32_t collisionForceMask = 0;
    std::uint32_t collisionFilterMask = 0xFFFFFFFFu;
};

using PhysicsConnectedFn = int (*)(const void*, const void*);

class PhysicsGeometry {
public:
    static constexpr std::uint8_t kMaxCollisionGroup = 31;

    PhysicsGeometry(PhysicsGeometry_Init* init, GeometryType type);
    virtual ~PhysicsGeometry();
    PhysicsGeometry(const PhysicsGeometry&) = delete;
    PhysicsGeometry& operator=(const PhysicsGeometry&) = delete;

    virtual float calculateMass(float density) = 0;
    virtual void calculateInertia(float mass, Matrix4* inertia) = 0;
    virtual bool generateTriangleCache(TriangleCache*, float, PhysicsIntersectionUnit*) { return false; }
    virtual bool generateTriangleCache(TriangleCache*) { return false; }
    virtual void gatherSurfaceInformation(PhysGeometryIndividualSurfaceInfo*, PhysGeometrySurfaceInfoSummary& summary,
                                          unsigned int);
    virtual float getMinDimension() = 0;
    virtual int findRayCrossings(Vector4&, Vector4&, float*, int, PhysicsIntersectionUnit*) { return 0; }
    virtual int getVertexArray(Vector4*, float) { return 0; }
    virtual const Vector4* getVertexArrayAsPointer(int* count) {
        *count = 0;
        return nullptr;
    }
    virtual void polygonise(Vector4*, int*, int* vertexCount, int* triangleCount, float, int) {
        *vertexCount = 0;
        *triangleCount = 0;
    }

    void setWorldMatrix(Matrix4* matrix) { m_worldMatrix = matrix; }
    // Groups above 31 are refused: the group keeps its value and false is returned.
    bool setCollisionGroup(std::uint8_t group);
    void removeFromSystem();
    // Swept world bounds: the bounds at pose, grown on each axis by the
    // displacement towards the side it points to.
    void calculateMovingAABB(const Matrix4* pose, const Vector4* displacement, Vector4* out,
                             PhysicsIntersectionUnit*) const;

    bool flag(int bit) const { return (m_flags >> bit) & 1u; }
    void setFlag(int bit, bool on) {
        if (on)
            m_flags |= (1u << bit);
        else
            m_flags &= ~(1u << bit);
    }
    bool isInTree() const { return m_treeCellMin[0] != -1; }

    enum FlagBit {
        kPhantom = 0,
        kCollideable = 1,
        kSmall = 2,
        kUseMaxImpulseWithCheckedObjects = 3,
        kMaxImpulseCheckObject = 4,
        kBoundsSwept = 5,
        kDisplay = 6,
        kMassFromDensity = 8,
        kHasLocalTransform = 9,
        kNoWalls = 10,
        kReducedImpulseCollisions = 11,
        kIgnoreFirstOrderUpdate = 12,
        kIgnoreCCD = 13,
        kUseMaxCollImpulse = 14,
        kSoftImpulseLimited = 15,
        kSoft = 16,
        kCursorMarked = 17,
    };

    GeometryType m_type;
    float m_massOrDensity = 0.0f;
    float m_shellThickness = 0.0f;
    Matrix4 m_localTransform;
    Matrix4 m_ownWorldMatrix;
    PhysicsAABB m_worldAABB;
    float m_maxCollisionImpulse;
    float m_softImpulseLimit;
    Matrix4* m_worldMatrix;
    TriangleCache* m_triangleCaches;
    void* m_userData;
    const PhysicsMaterial* m_material = nullptr;
    PhysicsWorld* m_world;
    // Written by searches on several threads at once, hence atomic.
    std::atomic<std::int32_t> m_queryStamp{-1};
    std::int16_t m_treeCellMin[3] = {-1, -1, -1};
    std::int16_t m_treeCellMax[3] = {-1, -1, -1};
    BroadPhaseCollision* m_pairsAsFirst = nullptr;
    BroadPhaseCollision* m_pairsAsSecond = nullptr;
    PhysicsRigidBody* m_rigidBody = nullptr;
    PhysicsFixedObject* m_fixedObject = nullptr;
    PhysicsGeometry* m_nextGeometry = nullptr;
    PhysicsConnectedFn m_connectedFn;
    std::uint32_t m_collisionForceMask = 0;
    std::uint32_t m_collisionFilterMask = 0xFFFFFFFFu;
    std::uint32_t m_collisionGroupBit = 1;
    std::uint8_t m_collisionGroup = 0;
    std::uint8_t m_secondaryCollisionGroup = 255;
    std::uint32_t m_flags : 24;
};

// Per-type operations of the pair loops.
using CalculateAABBFn = void (*)(const PhysicsGeometry*, const Matrix4* pose, Vector4* box);
using RayCastFn = bool (*)(const PhysicsGeometry*, const Vector4* from, const Vector4* to, Vector4* normal,
                           float* fraction, float* depth, const PhysicsMaterial** material);
using CollideWithPointFn = bool (*)(const PhysicsGeometry*, const Vector4* point, Vector4* pushDirection,
                                    Vector4* normal, float* depth, QuadTreeTriangle** triangleCache,
                                    PhysicsIntersectionUnit*);
using GenerateContactShapeFn = bool (*)(const PhysicsGeometry*, const Vector4* direction, GeometryContactShape* shape,
                                        void* data);
using ShellSupportFn = void (*)(const PhysicsGeometry*, Vector4* out, const Vector4* direction, const Matrix4* pose,
                                void* data);
// Supports are of the core (no shell); data is the caller's per-side cache.
using BasicSupportFn = void (*)(Vector4* out, const Vector4* direction, void* data, const PhysicsGeometry*);
using TransformSupportFn = void (*)(Vector4* out, const Vector4* direction, const Matrix4* pose, void* data,
                                    const PhysicsGeometry*);
// values[i] = smallest projection of the core on directions[i], own frame.
using BestGuess1Fn = void (*)(float* values, const Vector4* directions, unsigned count, void* data,
                              const PhysicsGeometry*);
// values[i] = largest projection of the posed core - values[i]; best = the
// smallest of them; returns its first index, -1 for no direction.
using BestGuess2Fn = int (*)(float* values, const Vector4* directions, unsigned count, float& best,
                             const Matrix4* pose, void* data, const PhysicsGeometry*);

struct GJKSupportFunctions {
    BasicSupportFn basicNoShell;
    TransformSupportFn transformNoShell;
    BestGuess1Fn bestGuess1;
    BestGuess2Fn bestGuess2;
};

extern CalculateAABBFn g_geomAABBFunctions[Geometry_Count];
extern RayCastFn g_geomRayCastFunctions[Geometry_Count];
extern CollideWithPointFn g_geomPointCollideFunctions[Geometry_Count];
extern GenerateContactShapeFn s_contactShapeFunctions[Geometry_Count];
extern ShellSupportFn g_transformShellSupportFunctions[Geometry_Count];
extern GJKSupportFunctions g_supportFunctions[Geometry_Count];
extern GJKSupportFunctions g_triDummyFunctions;

bool dummyGenerateContactShape(const PhysicsGeometry*, const Vector4*, GeometryContactShape*, void*);
void dummyGetGJKSupportShellTransform(const PhysicsGeometry*, Vector4*, const Vector4*, const Matrix4*, void*);
void dummyGJKSupportNoShellBasic(Vector4*, const Vector4*, void*, const PhysicsGeometry*);
void dummyGJKSupportNoShellTransform(Vector4*, const Vector4*, const Matrix4*, void*, const PhysicsGeometry*);
void dummyGetGJKBestGuess1(float*, const Vector4*, unsigned, void*, const PhysicsGeometry*);
int dummyGetGJKBestGuess2(float*, const Vector4*, unsigned, float&, const Matrix4*, void*, const PhysicsGeometry*);

// Writes the geometry's world bounds into m_worldAABB; false (bounds left
// as they were) when its type has no bounds routine yet or the pose gives
// a non-finite box.
bool refreshWorldAABB(PhysicsGeometry* geometry);
bool isFiniteBox(const Vector4& min, const Vector4& max);
// An inertia tensor with only its diagonal set.
void writeDiagonalInertia(Matrix4* inertia, float x, float y, float z);

extern const float s_inertiaScaleFactor;
extern const float s_maxNormalYForInertiaScale;

}  // namespace Physics

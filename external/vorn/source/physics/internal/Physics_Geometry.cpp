#include "physics/internal/Physics_Geometry.h"

#include <cmath>

#include "physics/internal/Physics_CollisionSystem.h"
#include "physics/internal/Physics_Material.h"
#include "physics/internal/Physics_Shapes.h"
#include "physics/internal/Physics_World.h"
#include "physics/internal/Physics_CQuadTreeMesh.h"
#include "physics/internal/Physics_vCQuadTreeMesh.h"

namespace Physics {

const float s_inertiaScaleFactor = 0.5f;
const float s_maxNormalYForInertiaScale = 0.2f;

PhysicsGeometry::PhysicsGeometry(PhysicsGeometry_Init* init, GeometryType type)
    : m_type(type),
      m_maxCollisionImpulse(FLT_MAX),
      m_softImpulseLimit(FLT_MAX),
      m_worldMatrix(&m_ownWorldMatrix),
      m_triangleCaches(nullptr),
      m_userData(nullptr),
      m_world(nullptr),
      m_connectedFn(nullptr),
      m_flags((1u << kCollideable) | (1u << kUseMaxCollImpulse)) {
    if (init == nullptr) return;

    setFlag(kPhantom, init->phantom);
    setFlag(kCollideable, init->collideable);
    setFlag(kUseMaxImpulseWithCheckedObjects, init->useMaxImpulseWithCheckedObjects);
    setFlag(kMaxImpulseCheckObject, init->maxImpulseCheckObject);
    setFlag(kDisplay, init->display);
    setFlag(kMassFromDensity, init->massFromDensity);
    setFlag(kReducedImpulseCollisions, init->reducedImpulseCollisions);
    setFlag(kUseMaxCollImpulse, init->useMaxCollImpulse);
    setFlag(kSoftImpulseLimited, init->softImpulseLimited);
    setFlag(kSoft, init->soft);
    m_softImpulseLimit = init->softImpulseLimit;
    m_maxCollisionImpulse = init->maxCollisionImpulse;
    m_shellThickness = init->shellThickness;
    m_massOrDensity = init->massOrDensity;
    m_world = init->world;

    Matrix4& local = init->localTransform;
    for (int c = 0; c < 3; ++c) local.setElem(c, 3, 0.0f);
    local.setElem(3, 3, 1.0f);

    if (m_world != nullptr && m_world->m_materialManager != nullptr)
        m_material = m_world->m_materialManager->findMaterialFromFourCC(init->materialId);

    // A group past 31 would shift the bit out of the word: keep group 0.
    const std::uint8_t group = init->collisionGroup <= kMaxCollisionGroup ? init->collisionGroup : 0;
    m_collisionGroup = group;
    m_collisionGroupBit = 1u << group;
    m_secondaryCollisionGroup = init->secondaryCollisionGroup;
    m_collisionForceMask = init->collisionForceMask;
    m_collisionFilterMask = init->collisionFilterMask;

    if (init->hasLocalTransform) {
        m_localTransform = local;
        m_ownWorldMatrix = Matrix4::identity();
        setFlag(kHasLocalTransform, true);
    } else {
        setFlag(kHasLocalTransform, false);
    }
}

PhysicsGeometry::~PhysicsGeometry() { removeFromSystem(); }

void PhysicsGeometry::gatherSurfaceInformation(PhysGeometryIndividualSurfaceInfo*,
                                               PhysGeometrySurfaceInfoSummary& summary, unsigned int) {
    *reinterpret_cast<std::uint32_t*>(&summary) = 0;
}

bool PhysicsGeometry::setCollisionGroup(std::uint8_t group) {
    if (group > kMaxCollisionGroup) return false;
    if (group == m_collisionGroup) return true;
    PhysicsCollisionSystem* system = m_world != nullptr ? m_world->m_collisionSystem : nullptr;
    const bool wasInBroadPhase = system != nullptr && system->removeGeometryFromCollisionSystem(this);
    m_collisionGroup = group;
    m_collisionGroupBit = 1u << group;
    if (wasInBroadPhase) system->insertGeometryIntoBroadphase(this, nullptr);
    return true;
}

void PhysicsGeometry::removeFromSystem() {
    PhysicsCollisionSystem* system = m_world != nullptr ? m_world->m_collisionSystem : nullptr;
    if (system != nullptr) system->removeGeometryFromCollisionSystem(this);
    if (m_rigidBody != nullptr) m_rigidBody->removeGeometryFromBody(this, false);
    if (m_fixedObject != nullptr) {
        PhysicsGeometry** link = &m_fixedObject->m_firstGeometry;
        while (*link != nullptr && *link != this) link = &(*link)->m_nextGeometry;
        if (*link == this) {
            *link = m_nextGeometry;
            m_nextGeometry = nullptr;
        }
    }
    while (m_triangleCaches != nullptr) {
        TriangleCache* block = m_triangleCaches;
        m_triangleCaches = block->m_next;
        if (m_triangleCaches != nullptr) m_triangleCaches->m_prev = nullptr;
        block->m_owner = nullptr;
        block->m_mesh = nullptr;
        block->m_prev = nullptr;
        block->m_next = nullptr;
        if (system != nullptr) {
            block->m_next = system->m_freeTriangleCaches;
            if (system->m_freeTriangleCaches != nullptr) system->m_freeTriangleCaches->m_prev = block;
            system->m_freeTriangleCaches = block;
        }
    }
    if (m_world != nullptr && m_world->m_cursorGeometry == this) {
        m_world->m_cursorGeometry = nullptr;
        m_world->m_cursorBody = nullptr;
    }
}

void PhysicsGeometry::calculateMovingAABB(const Matrix4* pose, const Vector4* displacement, Vector4* out,
                                          PhysicsIntersectionUnit*) const {
    CalculateAABBFn bounds = g_geomAABBFunctions[m_type];
    if (bounds == nullptr) return;
    bounds(this, pose, out);
    if (displacement == nullptr) return;
    for (int i = 0; i < 3; ++i) {
        const float d = displacement->getElem(i);
        if (d > 0.0f)
            out[1].setElem(i, out[1].getElem(i) + d);
        else
            out[0].setElem(i, out[0].getElem(i) + d);
    }
}

void writeDiagonalInertia(Matrix4* inertia, float x, float y, float z) {
    *inertia = Matrix4::identity();
    inertia->setElem(0, 0, x);
    inertia->setElem(1, 1, y);
    inertia->setElem(2, 2, z);
}

bool isFiniteBox(const Vector4& min, const Vector4& max) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(min.getElem(i)) || !std::isfinite(max.getElem(i))) return false;
    return true;
}

bool refreshWorldAABB(PhysicsGeometry* geometry) {
    CalculateAABBFn bounds = geometry->m_type < Geometry_Count ? g_geomAABBFunctions[geometry->m_type] : nullptr;
    if (bounds == nullptr) return false;
    Vector4 box[2];
    bounds(geometry, geometry->m_worldMatrix, box);
    geometry->m_worldAABB.min = box[0];
    geometry->m_worldAABB.max = box[1];
    return true;
}

bool dummyGenerateContactShape(const PhysicsGeometry*, const Vector4*, GeometryContactShape*, void*) { return false; }
void dummyGetGJKSupportShellTransform(const PhysicsGeometry*, Vector4*, const Vector4*, const Matrix4*, void*) {}
void dummyGJKSupportNoShellBasic(Vector4*, const Vector4*, void*, const PhysicsGeometry*) {}
void dummyGJKSupportNoShellTransform(Vector4*, const Vector4*, const Matrix4*, void*, const PhysicsGeometry*) {}
void dummyGetGJKBestGuess1(float*, const Vector4*, unsigned, void*, const PhysicsGeometry*) {}
int dummyGetGJKBestGuess2(float*, const Vector4*, unsigned, float&, const Matrix4*, void*, const PhysicsGeometry*) {
    return -1;
}

namespace {
constexpr GJKSupportFunctions kDummySupport = {dummyGJKSupportNoShellBasic, dummyGJKSupportNoShellTransform,
                                               dummyGetGJKBestGuess1, dummyGetGJKBestGuess2};
constexpr GJKSupportFunctions kEmptySupport = {nullptr, nullptr, nullptr, nullptr};
constexpr GJKSupportFunctions kSphereSupport = {
    PhysicsGeometry_Sphere::getBasicNoShellGJKSupport, PhysicsGeometry_Sphere::getTransformNoShellGJKSupport,
    PhysicsGeometry_Sphere::getGJKBestGuess1, PhysicsGeometry_Sphere::getGJKBestGuess2};
constexpr GJKSupportFunctions kCapsuleSupport = {
    PhysicsGeometry_Capsule::getBasicNoShellGJKSupport, PhysicsGeometry_Capsule::getTransformNoShellGJKSupport,
    PhysicsGeometry_Capsule::getGJKBestGuess1, PhysicsGeometry_Capsule::getGJKBestGuess2};
constexpr GJKSupportFunctions kCylinderSupport = {
    PhysicsGeometry_Cylinder::getBasicNoShellGJKSupport, PhysicsGeometry_Cylinder::getTransformNoShellGJKSupport,
    PhysicsGeometry_Cylinder::getGJKBestGuess1, PhysicsGeometry_Cylinder::getGJKBestGuess2};
constexpr GJKSupportFunctions kBoxSupport = {
    PhysicsGeometry_OBB::getBasicNoShellGJKSupport, PhysicsGeometry_OBB::getTransformNoShellGJKSupport,
    PhysicsGeometry_OBB::getGJKBestGuess1, PhysicsGeometry_OBB::getGJKBestGuess2};
constexpr GJKSupportFunctions kConeSupport = {
    PhysicsGeometry_Cone::getBasicNoShellGJKSupport, PhysicsGeometry_Cone::getTransformNoShellGJKSupport,
    PhysicsGeometry_Cone::getGJKBestGuess1, PhysicsGeometry_Cone::getGJKBestGuess2};
constexpr GJKSupportFunctions kConvexHullSupport = {
    PhysicsGeometry_ConvexHull::getBasicNoShellGJKSupport, PhysicsGeometry_ConvexHull::getTransformNoShellGJKSupport,
    PhysicsGeometry_ConvexHull::getGJKBestGuess1, PhysicsGeometry_ConvexHull::getGJKBestGuess2};
}  // namespace

// Rows for shapes whose routines are not written yet stay null (bounds, ray
// cast, point test) or dummy (contact shape, supports) until they are.
CalculateAABBFn g_geomAABBFunctions[Geometry_Count] = {
    PhysicsGeometry_OBB::calculateAABB,  // OBB
    PhysicsGeometry_Plane::calculateAABB,  // Plane
    nullptr,  // QuadTreeMesh
    PhysicsGeometry_Sphere::calculateAABB,  // Sphere
    PhysicsGeometry_Capsule::calculateAABB,  // Capsule
    PhysicsGeometry_Cylinder::calculateAABB,  // Cylinder
    PhysicsGeometry_Cone::calculateAABB,  // Cone
    PhysicsGeometry_ConvexHull::calculateAABB,  // ConvexHull
    PhysicsGeometry_Heightfield::calculateAABB,  // Heightfield
    nullptr,  // Soup
    PhysicsGeometry_CQuadTreeMesh::calculateAABB,  // CQuadTreeMesh
    PhysicsGeometry_vCQuadTreeMesh::calculateAABB,  // vCQuadTreeMesh
};
RayCastFn g_geomRayCastFunctions[Geometry_Count] = {
    PhysicsGeometry_OBB::rayCast,  // OBB
    PhysicsGeometry_Plane::rayCast,  // Plane
    nullptr,  // QuadTreeMesh
    PhysicsGeometry_Sphere::rayCast,  // Sphere
    PhysicsGeometry_Capsule::rayCast,  // Capsule
    PhysicsGeometry_Cylinder::rayCast,  // Cylinder
    PhysicsGeometry_Cone::rayCast,  // Cone
    PhysicsGeometry_ConvexHull::rayCast,  // ConvexHull
    PhysicsGeometry_Heightfield::rayCast,  // Heightfield
    nullptr,  // Soup
    PhysicsGeometry_CQuadTreeMesh::rayCast,  // CQuadTreeMesh
    PhysicsGeometry_vCQuadTreeMesh::rayCast,  // vCQuadTreeMesh
};
CollideWithPointFn g_geomPointCollideFunctions[Geometry_Count] = {
    PhysicsGeometry_OBB::collideWithPoint,  // OBB
    PhysicsGeometry_Plane::collideWithPoint,  // Plane
    nullptr,  // QuadTreeMesh
    PhysicsGeometry_Sphere::collideWithPoint,  // Sphere
    PhysicsGeometry_Capsule::collideWithPoint,  // Capsule
    PhysicsGeometry_Cylinder::collideWithPoint,  // Cylinder
    PhysicsGeometry_Cone::collideWithPoint,  // Cone
    PhysicsGeometry_ConvexHull::collideWithPoint,  // ConvexHull
    PhysicsGeometry_Heightfield::collideWithPoint,  // Heightfield
    nullptr,  // Soup
    PhysicsGeometry_CQuadTreeMesh::collideWithPoint,  // CQuadTreeMesh
    PhysicsGeometry_vCQuadTreeMesh::collideWithPoint,  // vCQuadTreeMesh
};
GenerateContactShapeFn s_contactShapeFunctions[Geometry_Count] = {
    PhysicsGeometry_OBB::generateContactShape,  // OBB
    PhysicsGeometry_Plane::generateContactShape,  // Plane
    dummyGenerateContactShape,  // QuadTreeMesh
    dummyGenerateContactShape,  // Sphere
    PhysicsGeometry_Capsule::generateContactShape,  // Capsule
    PhysicsGeometry_Cylinder::generateContactShape,  // Cylinder
    PhysicsGeometry_Cone::generateContactShape,  // Cone
    PhysicsGeometry_ConvexHull::generateContactShape,  // ConvexHull
    dummyGenerateContactShape,  // Heightfield
    dummyGenerateContactShape,  // Soup
    dummyGenerateContactShape,  // CQuadTreeMesh
    nullptr,  // vCQuadTreeMesh
};
ShellSupportFn g_transformShellSupportFunctions[Geometry_Count] = {
    PhysicsGeometry_OBB::getTransformShellGJKSupport,  // OBB
    dummyGetGJKSupportShellTransform,  // Plane
    dummyGetGJKSupportShellTransform,  // QuadTreeMesh
    PhysicsGeometry_Sphere::getTransformShellGJKSupport,  // Sphere
    PhysicsGeometry_Capsule::getTransformShellGJKSupport,  // Capsule
    PhysicsGeometry_Cylinder::getTransformShellGJKSupport,  // Cylinder
    PhysicsGeometry_Cone::getTransformShellGJKSupport,  // Cone
    PhysicsGeometry_ConvexHull::getTransformShellGJKSupport,  // ConvexHull
    dummyGetGJKSupportShellTransform,  // Heightfield
    dummyGetGJKSupportShellTransform,  // Soup
    dummyGetGJKSupportShellTransform,  // CQuadTreeMesh
    nullptr,  // vCQuadTreeMesh
};
GJKSupportFunctions g_supportFunctions[Geometry_Count] = {
    kBoxSupport,  // OBB
    kDummySupport,  // Plane
    kDummySupport,  // QuadTreeMesh
    kSphereSupport,  // Sphere
    kCapsuleSupport,  // Capsule
    kCylinderSupport,  // Cylinder
    kConeSupport,  // Cone
    kConvexHullSupport,  // ConvexHull
    kDummySupport,  // Heightfield
    kDummySupport,  // Soup
    kDummySupport,  // CQuadTreeMesh
    kEmptySupport,  // vCQuadTreeMesh
};
GJKSupportFunctions g_triDummyFunctions = {
    PhysicsGeometry_TriDummy::getBasicNoShellGJKSupport, PhysicsGeometry_TriDummy::getTransformNoShellGJKSupport,
    PhysicsGeometry_TriDummy::getGJKBestGuess1, dummyGetGJKBestGuess2};

}  // namespace Physics

#pragma once
// The internal physics world, rigid bodies and the solver's row records,
// with the fields the collision system reads and writes. Integration,
// islands and solving grow here later.

#include <cfloat>
#include <cstdint>

#include "vectormath/vectormath_aos.h"

namespace vorn {
class VoIAllocPool;
class VoDebugRenderingInterface;
}  // namespace vorn

namespace Physics {

using Vectormath::Aos::Matrix4;
using Vectormath::Aos::Vector4;

class PhysicsGeometry;
class PhysicsIsland;
class PhysicsCollisionSystem;
class PhysicsMaterialManager;
class PhysicsRigidBody;
struct PhysicsCollisionSystem_Init;

struct PhysicsRender {
    vorn::VoDebugRenderingInterface* m_interface = nullptr;
};

// The part of a constraint that lives across steps and ties body A to a
// second body, a fixed object or the world.
class PhysicsPersistentConstraint {
public:
    PhysicsRigidBody* m_bodyA = nullptr;
    void* m_other = nullptr;
    std::uint8_t m_otherIsFixed = 0;
    PhysicsPersistentConstraint* m_bodyAPrev = nullptr;
    PhysicsPersistentConstraint* m_bodyANext = nullptr;
    PhysicsPersistentConstraint* m_otherPrev = nullptr;
    PhysicsPersistentConstraint* m_otherNext = nullptr;
    std::uint8_t m_broken = 0;
};

class PhysicsRigidBody {
public:
    explicit PhysicsRigidBody(class PhysicsWorld* world);
    ~PhysicsRigidBody();
    PhysicsRigidBody(const PhysicsRigidBody&) = delete;
    PhysicsRigidBody& operator=(const PhysicsRigidBody&) = delete;

    void addGeometryToBody(PhysicsGeometry* geometry, bool);
    // Unlinks the geometry and recomputes mass and inertia from the rest.
    void removeGeometryFromBody(PhysicsGeometry* geometry, bool);
    // Sums the geometries that are not phantoms: mass, and the inertia
    // tensor of each turned into the body's axes.
    void determineMassAndInertia();
    // 0 or 1: joins that active list of the world; -1: leaves the active lists.
    void setActiveState(int state);
    bool isActive() const { return m_activeListIndex >= 0; }
    // Moves the centre of mass; the previous position is kept for the
    // swept bounds of this step.
    void setPosition(const Vector4& position);

    PhysicsGeometry* m_firstGeometry = nullptr;
    PhysicsRigidBody* m_nextBody = nullptr;
    std::int32_t m_activeListIndex = -1;
    PhysicsRigidBody* m_nextActive = nullptr;
    PhysicsRigidBody* m_prevActive = nullptr;
    PhysicsIsland* m_island = nullptr;
    std::uint8_t m_inIsland = 0;
    PhysicsRigidBody* m_nextInIsland = nullptr;
    Vector4 m_previousPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4* m_position;
    Matrix4 m_comMatrix = Matrix4::identity();
    Vector4 m_linearVelocity{0.0f};
    Vector4 m_angularVelocity{0.0f};
    float m_mass = 0.0f;
    float m_inverseMass = 0.0f;
    Vectormath::Aos::Matrix3 m_localInertia = Vectormath::Aos::Matrix3(0.0f);
    bool m_collideWithStaticGeometry = true;
    bool m_phantom = false;
    // Contacts with reduced-impulse geometry turn this body less.
    bool m_scaleInertiaOnMarkedGeometry = false;
    // Friction on steep contacts may only push the body down.
    bool m_noWallClimb = false;
    PhysicsPersistentConstraint* m_firstConstraintAsA = nullptr;
    PhysicsPersistentConstraint* m_firstConstraintAsB = nullptr;
    class PhysicsWorld* m_world;
};

class PhysicsIsland {
public:
    PhysicsRigidBody* m_firstBody = nullptr;
    void* m_firstConstraint = nullptr;
    void* m_lastConstraint = nullptr;
    std::uint32_t m_bodyCount = 0;
    std::uint32_t m_constraintCount = 0;
    PhysicsIsland* m_nextToWake = nullptr;
    std::uint8_t m_limited = 0;
};

class PhysicsFixedObject {
public:
    PhysicsGeometry* m_firstGeometry = nullptr;
    PhysicsFixedObject* m_nextFixedObject = nullptr;
    Matrix4 m_worldMatrix = Matrix4::identity();
    bool m_phantom = false;
};

class PhysicsWorld {
public:
    // Builds the collision system from the pool; null pool or a failed
    // allocation leaves the world without one.
    PhysicsWorld(vorn::VoIAllocPool* pool, PhysicsCollisionSystem_Init* collisionInit);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void addRigidBody(PhysicsRigidBody* body);
    void removeRigidBody(PhysicsRigidBody* body);
    void addFixedObject(PhysicsFixedObject* object);
    PhysicsRigidBody* getFirstActive() const { return m_activeHead[m_activeState]; }
    // Clears the cursor mark of the current geometry and moves to the next
    // geometry of the same body, or the first of the next body.
    void advanceGeometryCursor();
    // out = b^-1 * a for rigid poses; a null a is the identity.
    static void putMatrixInTermsOfOther(Matrix4* out, const Matrix4* a, const Matrix4* b);
    // size raised to the next multiple of alignment (none for alignment 0).
    static unsigned long padSize(unsigned long size, unsigned long alignment);

    vorn::VoIAllocPool* m_pool;
    PhysicsRigidBody* m_firstBody = nullptr;
    PhysicsFixedObject* m_firstFixedObject = nullptr;
    std::uint8_t m_ccdEnabled = 0;
    std::int32_t m_activeState = 0;
    PhysicsRigidBody* m_activeHead[2] = {};
    PhysicsRigidBody* m_activeTail[2] = {};
    PhysicsRigidBody* m_sleepCheckHead = nullptr;
    PhysicsCollisionSystem* m_collisionSystem = nullptr;
    PhysicsMaterialManager* m_materialManager = nullptr;
    Vector4 m_gravity{0.0f, -9.81f, 0.0f, 0.0f};
    PhysicsRender m_renderer;
    PhysicsRigidBody* m_cursorBody = nullptr;
    PhysicsGeometry* m_cursorGeometry = nullptr;
    std::int32_t m_stageState = 0;
};

// One solver row.
struct JacobianEntry {
    Vector4 m_linearA{0.0f};
    Vector4 m_angularA{0.0f};
    Vector4 m_linearB{0.0f};
    Vector4 m_angularB{0.0f};
    Vector4 m_invMassLinearA{0.0f};
    Vector4 m_invInertiaAngularA{0.0f};
    Vector4 m_invMassLinearB{0.0f};
    Vector4 m_invInertiaAngularB{0.0f};
    float m_rhs = 0.0f;
    float m_cfm = 0.0f;
    float m_lowerLimit = -FLT_MAX;
    float m_upperLimit = FLT_MAX;
    union {
        std::uint32_t m_kind;
        float m_firstOrderTarget;
    };
    float m_accumulatedImpulse = 0.0f;
    std::int32_t m_velocitySlotA = -1;
    std::int32_t m_velocitySlotB = -1;
    std::int32_t m_massSlotA = -1;
    std::int32_t m_massSlotB = -1;
    float* m_frictionNormalImpulse = nullptr;
    std::uint32_t m_groupCount = 0;

    JacobianEntry() : m_kind(0) {}
};

struct JacobianRowCursor {
    JacobianEntry* m_next = nullptr;
    JacobianEntry* m_groupHead = nullptr;
    std::uint32_t m_groupCount = 0;
};

struct JacobianInfo {
    enum Family { kTwoBodyNormal = 0, kTwoBodyFriction, kOneBodyNormal, kOneBodyFriction, kFamilyCount };

    float m_inverseTimeStep = 0.0f;
    float m_defaultErp = 0.0f;
    float m_allowedPenetration = 0.0f;
    float m_allowedJointError = 0.0f;
    float m_massScale = 1.0f;
    float m_inverseMassScale = 1.0f;
    std::uint8_t m_firstOrderNeeded = 0;
    std::int32_t m_staticSlot = 0;
    JacobianRowCursor m_rows[kFamilyCount];
    std::uint32_t m_normalRowCount = 0;
    void* m_materialMixCache = nullptr;
    Vector4 m_pairPointSum{0.0f};
    Vector4 m_pairNormalSum{0.0f};
    float m_pairFrictionSum = 0.0f;
    std::uint32_t m_pairContactCount = 0;
};

}  // namespace Physics

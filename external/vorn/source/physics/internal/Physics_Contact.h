#pragma once
// One contact point between two geometries, as the narrow phase writes it
// into an intersection unit's pool and the solver turns it into rows.

#include <cstdint>

#include "vectormath/vectormath_aos.h"

namespace Physics {

using Vectormath::Aos::Matrix4;
using Vectormath::Aos::Vector4;

class PhysicsGeometry;
class PhysicsRigidBody;
struct PhysicsMaterial;
struct JacobianInfo;

// Base of every solver constraint.
class PhysicsConstraint {
public:
    enum Type : std::uint32_t { kContact = 1, kPersistent = 2 };
    enum ConstraintFlag : std::uint8_t { kSafeForFeedback = 1, kIsContact = 2, kDebugDraw = 4 };

    PhysicsConstraint() = default;
    virtual ~PhysicsConstraint() = default;
    PhysicsConstraint(const PhysicsConstraint&) = delete;
    PhysicsConstraint& operator=(const PhysicsConstraint&) = delete;

    virtual void render(std::uint32_t colour, const Vector4& eye, float maxDistance,
                        const Matrix4* transform) const = 0;
    // The full form also forgets the bodies and their slots.
    virtual void reset(bool full);
    virtual void makeSafeForFeedback() = 0;

    PhysicsRigidBody* m_bodyA = nullptr;
    PhysicsRigidBody* m_bodyB = nullptr;
    PhysicsConstraint* m_nextInIsland = nullptr;
    std::uint32_t m_rowCount = 0;
    std::uint32_t m_normalRowCount = 0;
    std::int32_t m_slotA = -1;
    std::int32_t m_slotB = -1;
    std::uint32_t m_type = 0;
    std::uint8_t m_otherIsFixed = 0;
    std::uint8_t m_ignoreForFirstOrderUpdate = 0;
    std::uint8_t m_constraintFlags = 0;
};

class PhysicsContact : public PhysicsConstraint {
public:
    enum ContactFlag : std::uint8_t { kSwapped = 1, kCallerFlag = 2, kHard = 4, kLastOfPair = 8 };
    enum PhantomMode : std::uint8_t { kPhantomNone = 0, kPhantomA = 1, kPhantomB = 2, kPhantomIgnored = 100 };

    PhysicsContact() {
        m_type = kContact;
        m_constraintFlags = kIsContact | kDebugDraw;
    }

    void render(std::uint32_t colour, const Vector4& eye, float maxDistance, const Matrix4* transform) const override;
    void reset(bool full) override;
    // The normal row can then carry no impulse.
    void makeSafeForFeedback() override { m_maxImpulse = 0.0f; }
    void setIgnoreForFirstOrderUpdate(bool ignore) { m_ignoreForFirstOrderUpdate = ignore ? 1 : 0; }
    // Sets m_phantomMode from the phantom marks of the two sides.
    void phantomCheck();
    // Rows of a contact between two bodies, and of one whose side B is static.
    void setJacobian2BodyInfo(JacobianInfo* info) const;
    void setJacobian1BodyInfo(JacobianInfo* info) const;

    // Fills the contact for (first, second), normal from second towards
    // first; a first geometry without a body swaps the sides so side A
    // always has one. Defined with the manifold code.
    void generateContact(const PhysicsGeometry* first, const PhysicsGeometry* second, const Vector4* point,
                         const Vector4* normal, float depth, bool flag1, bool hard);
    bool swapped() const { return (m_contactFlags & kSwapped) != 0; }

    const PhysicsGeometry* m_geometryA = nullptr;
    const PhysicsGeometry* m_geometryB = nullptr;
    Vector4 m_point{0.0f};
    Vector4 m_normal{0.0f};
    const PhysicsMaterial* m_materialA = nullptr;
    const PhysicsMaterial* m_materialB = nullptr;
    float m_depth = 0.0f;
    float m_maxImpulse = 0.0f;
    std::uint8_t m_phantomMode = kPhantomNone;
    std::uint8_t m_contactFlags = 0;
};

}  // namespace Physics

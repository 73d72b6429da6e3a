#pragma once
// One contact point between two geometries, as the narrow phase writes it
// into an intersection unit's pool and the solver turns it into rows.

#include "vectormath/vectormath_aos.h"

namespace Physics {

using Vectormath::Aos::Vector4;

class PhysicsGeometry;
struct PhysicsMaterial;

class PhysicsContact {
public:
    PhysicsContact() { reset(true); }

    // The full form also forgets the accumulated impulses.
    void reset(bool full) {
        m_point = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
        m_normal = Vector4(0.0f);
        m_depth = 0.0f;
        m_geometryA = m_geometryB = nullptr;
        m_materialA = m_materialB = nullptr;
        if (full) m_normalImpulse = m_frictionImpulse[0] = m_frictionImpulse[1] = 0.0f;
    }

    Vector4 m_point;
    Vector4 m_normal;
    float m_depth;
    const PhysicsGeometry* m_geometryA;
    const PhysicsGeometry* m_geometryB;
    const PhysicsMaterial* m_materialA;
    const PhysicsMaterial* m_materialB;
    float m_normalImpulse;
    float m_frictionImpulse[2];
};

}  // namespace Physics

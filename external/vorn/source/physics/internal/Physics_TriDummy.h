#pragma once
// The one-triangle proxy through which mesh narrow phases meet convex
// shapes; a query slot owns one and loads each triangle into it in turn.

#include "physics/internal/Physics_Geometry.h"

namespace Physics {

class PhysicsGeometry_TriDummy : public PhysicsGeometry {
public:
    explicit PhysicsGeometry_TriDummy(PhysicsGeometry_Init* init) : PhysicsGeometry(init, Geometry_TriDummy) {}

    float calculateMass(float) override { return 0.0f; }
    void calculateInertia(float, Matrix4* inertia) override { *inertia = Matrix4::identity(); }
    float getMinDimension() override { return 0.0f; }

    Vector4 m_triangleVertices[3] = {Vector4(0.0f), Vector4(0.0f), Vector4(0.0f)};
    PhysicsGeometry* m_ownerGeometry = nullptr;
};

}  // namespace Physics

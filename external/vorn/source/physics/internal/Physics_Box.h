#pragma once
// Oriented box and plane: dimensions, bounds, mass and inertia.

#include "physics/internal/Physics_Geometry.h"

namespace Physics {

class PhysicsGeometry_OBB : public PhysicsGeometry {
public:
    PhysicsGeometry_OBB(PhysicsGeometry_Init* init, const Vector4& halfExtents)
        : PhysicsGeometry(init, Geometry_OBB), m_halfExtents(halfExtents) {}

    float calculateMass(float density) override;
    void calculateInertia(float mass, Matrix4* inertia) override;
    float getMinDimension() override;
    static void calculateAABB(const PhysicsGeometry* g, const Matrix4* pose, Vector4* box);
    // At least two of the three half extents below 0.1.
    static bool considerAsSmall(float hx, float hy, float hz);

    Vector4 m_halfExtents;
};

class PhysicsGeometry_Plane : public PhysicsGeometry {
public:
    PhysicsGeometry_Plane(PhysicsGeometry_Init* init, const Vector4& normal)
        : PhysicsGeometry(init, Geometry_Plane), m_planeNormal(normal) {}

    float calculateMass(float) override { return 0.0f; }
    void calculateInertia(float, Matrix4* inertia) override { *inertia = Matrix4::identity(); }
    float getMinDimension() override { return 0.0f; }
    static void calculateAABB(const PhysicsGeometry* g, const Matrix4* pose, Vector4* box);

    Vector4 m_planeNormal;
};

}  // namespace Physics

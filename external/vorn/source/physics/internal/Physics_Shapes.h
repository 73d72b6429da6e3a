#pragma once
// Box, plane and sphere: dimensions, bounds, mass and inertia. Their ray
// casts, contact shapes and supports come with the narrow phase.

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

class PhysicsGeometry_Sphere : public PhysicsGeometry {
public:
    PhysicsGeometry_Sphere(PhysicsGeometry_Init* init, float radius)
        : PhysicsGeometry(init, Geometry_Sphere), m_radius(radius) {}

    float calculateMass(float density) override;
    void calculateInertia(float mass, Matrix4* inertia) override;
    float getMinDimension() override { return m_radius; }
    static void calculateAABB(const PhysicsGeometry* g, const Matrix4* pose, Vector4* box);
    static bool considerAsSmall(float radius) { return radius < 0.2f; }

    float m_radius;
};

}  // namespace Physics

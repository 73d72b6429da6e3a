#pragma once
// Sphere: radius, bounds, mass and inertia.

#include "physics/internal/Physics_Geometry.h"

namespace Physics {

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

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
    virtual bool collideWithPoint(const Vector4*, Vector4*, Vector4*, float*, QuadTreeTriangle**,
                                  PhysicsIntersectionUnit*) {
        return false;
    }
    // Double-sided: the normal faces the segment's start.
    virtual bool rayCast(const Vector4* from, const Vector4* to, Vector4* normal, float* fraction, float* depth,
                         const PhysicsMaterial** material) const;

    // The corners are in world space already, so the pose is not used.
    static void getBasicNoShellGJKSupport(Vector4* out, const Vector4* direction, void* data, const PhysicsGeometry* g);
    static void getTransformNoShellGJKSupport(Vector4* out, const Vector4* direction, const Matrix4* pose, void* data,
                                              const PhysicsGeometry* g);
    static void getGJKBestGuess1(float* values, const Vector4* directions, unsigned count, void* data,
                                 const PhysicsGeometry* g);
    // The triangle as a polygon; false for a triangle without area.
    static bool generateContactShape(const PhysicsGeometry* g, const Vector4* direction, GeometryContactShape* shape,
                                     void* data);

    Vector4 m_triangleVertices[3] = {Vector4(0.0f), Vector4(0.0f), Vector4(0.0f)};
    PhysicsGeometry* m_ownerGeometry = nullptr;
};

}  // namespace Physics

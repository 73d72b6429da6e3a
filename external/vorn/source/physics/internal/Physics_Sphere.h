#pragma once
// Sphere: a core of radius m_radius inside the geometry's shell. Bounds,
// mass and inertia include the shell; ray casts, crossings and point tests
// use the core; GJK sees the core and adds the shell itself.

#include "physics/internal/Physics_Geometry.h"

namespace Physics {

class PhysicsGeometry_Sphere : public PhysicsGeometry {
public:
    PhysicsGeometry_Sphere(PhysicsGeometry_Init* init, float radius)
        : PhysicsGeometry(init, Geometry_Sphere), m_radius(radius) {}

    float calculateMass(float density) override;
    void calculateInertia(float mass, Matrix4* inertia) override;
    float getMinDimension() override { return m_radius; }
    // The line's two crossings of the core, smaller first.
    int findRayCrossings(Vector4& origin, Vector4& direction, float* crossings, int maxCrossings,
                         PhysicsIntersectionUnit* unit) override;

    static void calculateAABB(const PhysicsGeometry* g, const Matrix4* pose, Vector4* box);
    static bool rayCast(const PhysicsGeometry* g, const Vector4* from, const Vector4* to, Vector4* normal,
                        float* fraction, float* depth, const PhysicsMaterial** material);
    static bool collideWithPoint(const PhysicsGeometry* g, const Vector4* point, Vector4* pushDirection,
                                 Vector4* normal, float* depth, QuadTreeTriangle** triangleCache,
                                 PhysicsIntersectionUnit* unit);
    static void getTransformShellGJKSupport(const PhysicsGeometry* g, Vector4* out, const Vector4* direction,
                                            const Matrix4* pose, void* data);
    static void getBasicNoShellGJKSupport(Vector4* out, const Vector4* direction, void* data, const PhysicsGeometry* g);
    static void getTransformNoShellGJKSupport(Vector4* out, const Vector4* direction, const Matrix4* pose, void* data,
                                              const PhysicsGeometry* g);
    static void getGJKBestGuess1(float* values, const Vector4* directions, unsigned count, void* data,
                                 const PhysicsGeometry* g);
    static int getGJKBestGuess2(float* values, const Vector4* directions, unsigned count, float& best,
                                const Matrix4* pose, void* data, const PhysicsGeometry* g);

    // For the game's track-side templates; a created sphere is never small.
    static bool considerAsSmall(float radius) { return radius < 0.2f; }

    float m_radius;
};

// Unit vector of a support query direction (length over all four lanes),
// w cleared; (1, 0, 0, 0) when the direction is shorter than 1e-6.
Vector4 curvedSupportDirection(const Vector4& direction);

}  // namespace Physics

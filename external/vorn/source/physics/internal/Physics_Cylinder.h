#pragma once
// Cylinder: radius m_radius around local Y from -h to +h, inside the
// geometry's shell. Bounds, mass, inertia, vertices and contact shapes
// include the shell; ray casts, crossings and point tests use the core;
// GJK sees the core and adds the shell itself.

#include "physics/internal/Physics_Geometry.h"

namespace Physics {

class PhysicsGeometry_Cylinder : public PhysicsGeometry {
public:
    // Marks the cylinder small when radius < 0.1 and half height < 2.
    PhysicsGeometry_Cylinder(PhysicsGeometry_Init* init, float radius, float halfHeight);

    float calculateMass(float density) override;
    void calculateInertia(float mass, Matrix4* inertia) override;
    float getMinDimension() override;
    // Where the line enters and leaves the core, unclamped.
    int findRayCrossings(Vector4& origin, Vector4& direction, float* crossings, int maxCrossings,
                         PhysicsIntersectionUnit* unit) override;
    // Two rings of seven points on the shelled end caps, every lane times
    // scale.
    int getVertexArray(Vector4* vertices, float scale) override;
    // The ring points closed by two fans into 24 triangles.
    void polygonise(Vector4* vertices, int* indices, int* vertexCount, int* triangleCount, float scale,
                    int flags) override;

    static void calculateAABB(const PhysicsGeometry* g, const Matrix4* pose, Vector4* box);
    static bool rayCast(const PhysicsGeometry* g, const Vector4* from, const Vector4* to, Vector4* normal,
                        float* fraction, float* depth, const PhysicsMaterial** material);
    static bool collideWithPoint(const PhysicsGeometry* g, const Vector4* point, Vector4* pushDirection,
                                 Vector4* normal, float* depth, QuadTreeTriangle** triangleCache,
                                 PhysicsIntersectionUnit* unit);
    // An end disc when the axis points along the direction, a side line when
    // it leans, the side lying along it otherwise.
    static bool generateContactShape(const PhysicsGeometry* g, const Vector4* direction, GeometryContactShape* shape,
                                     void* data);
    static void getTransformShellGJKSupport(const PhysicsGeometry* g, Vector4* out, const Vector4* direction,
                                            const Matrix4* pose, void* data);
    // Local frame, shell included: the bounds project it on each world axis.
    static void getBasicShellGJKSupport(const PhysicsGeometry* g, Vector4* out, const Vector4* direction, void* data);
    static void getBasicNoShellGJKSupport(Vector4* out, const Vector4* direction, void* data, const PhysicsGeometry* g);
    static void getTransformNoShellGJKSupport(Vector4* out, const Vector4* direction, const Matrix4* pose, void* data,
                                              const PhysicsGeometry* g);
    static void getGJKBestGuess1(float* values, const Vector4* directions, unsigned count, void* data,
                                 const PhysicsGeometry* g);
    static int getGJKBestGuess2(float* values, const Vector4* directions, unsigned count, float& best,
                                const Matrix4* pose, void* data, const PhysicsGeometry* g);

    float m_radius;
    float m_halfHeight;
};

}  // namespace Physics

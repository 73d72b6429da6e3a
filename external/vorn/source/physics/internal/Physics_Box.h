#pragma once
// Oriented box and plane: dimensions, bounds, mass and inertia, ray casts,
// point tests, contact shapes and the box's GJK supports.

#include "physics/internal/Physics_Geometry.h"

namespace Physics {

class PhysicsGeometry_OBB : public PhysicsGeometry {
public:
    PhysicsGeometry_OBB(PhysicsGeometry_Init* init, const Vector4& halfExtents)
        : PhysicsGeometry(init, Geometry_OBB), m_halfExtents(halfExtents) {}

    float calculateMass(float density) override;
    void calculateInertia(float mass, Matrix4* inertia) override;
    float getMinDimension() override;
    // Slab test in the local frame: the line's entry and exit parameters.
    int findRayCrossings(Vector4& origin, Vector4& direction, float* crossings, int maxCrossings,
                         PhysicsIntersectionUnit* unit) override;
    // The eight corners (no shell) times scale, corner k having +x for bit 0,
    // +y for bit 1 and +z for bit 2.
    int getVertexArray(Vector4* out, float scale) override;
    // 8 vertices and 12 triangles; with the shell, a bevelled box of 24
    // vertices and 44 triangles.
    void polygonise(Vector4* vertices, int* indices, int* vertexCount, int* triangleCount, float scale,
                    int withShell) override;

    static void calculateAABB(const PhysicsGeometry* g, const Matrix4* pose, Vector4* box);
    static bool rayCast(const PhysicsGeometry* g, const Vector4* from, const Vector4* to, Vector4* normal,
                        float* fraction, float* depth, const PhysicsMaterial** material);
    static bool collideWithPoint(const PhysicsGeometry* g, const Vector4* point, Vector4* pushDirection,
                                 Vector4* normal, float* depth, QuadTreeTriangle** triangleCache,
                                 PhysicsIntersectionUnit* unit);
    static bool generateContactShape(const PhysicsGeometry* g, const Vector4* direction, GeometryContactShape* shape,
                                     void* data);
    static void getTransformShellGJKSupport(const PhysicsGeometry* g, Vector4* out, const Vector4* direction,
                                            const Matrix4* pose, void* data);
    static void getBasicNoShellGJKSupport(Vector4* out, const Vector4* direction, void* data, const PhysicsGeometry* g);
    static void getTransformNoShellGJKSupport(Vector4* out, const Vector4* direction, const Matrix4* pose, void* data,
                                              const PhysicsGeometry* g);
    static void getGJKBestGuess1(float* values, const Vector4* directions, unsigned count, void* data,
                                 const PhysicsGeometry* g);
    static int getGJKBestGuess2(float* values, const Vector4* directions, unsigned count, float& best,
                                const Matrix4* pose, void* data, const PhysicsGeometry* g);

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
    // The solid counts as a slab 2000 deep behind the plane.
    int findRayCrossings(Vector4& origin, Vector4& direction, float* crossings, int maxCrossings,
                         PhysicsIntersectionUnit* unit) override;
    // One large triangle in the plane.
    void polygonise(Vector4* vertices, int* indices, int* vertexCount, int* triangleCount, float scale,
                    int withShell) override;

    static void calculateAABB(const PhysicsGeometry* g, const Matrix4* pose, Vector4* box);
    static bool rayCast(const PhysicsGeometry* g, const Vector4* from, const Vector4* to, Vector4* normal,
                        float* fraction, float* depth, const PhysicsMaterial** material);
    static bool collideWithPoint(const PhysicsGeometry* g, const Vector4* point, Vector4* pushDirection,
                                 Vector4* normal, float* depth, QuadTreeTriangle** triangleCache,
                                 PhysicsIntersectionUnit* unit);
    static bool generateContactShape(const PhysicsGeometry* g, const Vector4* direction, GeometryContactShape* shape,
                                     void* data);

    Vector4 m_planeNormal;
};

}  // namespace Physics

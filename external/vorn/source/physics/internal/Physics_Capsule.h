#pragma once
// Capsule: the points within m_radius of the axis segment from -h to +h on
// local Y, inside the geometry's shell. Bounds, mass, inertia, vertices and
// contact shapes include the shell; ray casts, crossings and point tests use
// the core; GJK sees the core and adds the shell itself.

#include "physics/internal/Physics_Geometry.h"

namespace Physics {

class PhysicsGeometry_Capsule : public PhysicsGeometry {
public:
    // Marks the capsule small by considerAsSmall.
    PhysicsGeometry_Capsule(PhysicsGeometry_Init* init, float radius, float halfHeight);

    float calculateMass(float density) override;
    void calculateInertia(float mass, Matrix4* inertia) override;
    float getMinDimension() override { return m_radius; }
    // Where the line enters and leaves the core, unclamped.
    int findRayCrossings(Vector4& origin, Vector4& direction, float* crossings, int maxCrossings,
                         PhysicsIntersectionUnit* unit) override;
    // Two rings of seven points at the ends of the shelled cylinder part
    // (no end caps), every lane times scale.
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
    // The axis segment when the axis leans towards the direction, otherwise
    // the side lying along it.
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

    static bool considerAsSmall(float halfHeight, float radius) { return halfHeight < 2.0f && radius < 0.1f; }

    float m_radius;
    float m_halfHeight;
    // Shelled volume with the cylinder part counted at length 2h, and the
    // shares of the end spheres and of the cylinder part in it.
    float m_volume;
    float m_sphereVolumeFraction;
    float m_cylinderVolumeFraction;
};

// Shared by the capsule and the cylinder: the seven-sided prism of the
// shelled cylinder part.
int writeCurvedRingVertices(Vector4* vertices, float radius, float halfHeight, float scale);
void writeCurvedRingTriangles(int* indices);
// Unit vector of direction without its part along axis (along = axis .
// direction); fallback when nothing is left.
Vector4 curvedSideNormal(const Vector4& direction, const Vector4& axis, float along, const Vector4& fallback);

}  // namespace Physics

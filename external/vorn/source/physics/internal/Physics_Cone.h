#pragma once
// Solid right circular cone around local Y, apex up. The local origin is the
// centre of mass: the apex lies at 0.75 H and the base disc at -0.25 H.
// Bounds, mass, inertia and vertices include the shell; ray casts, crossings
// and point tests use the core; GJK sees the core and adds the shell itself.

#include "physics/internal/Physics_Geometry.h"

namespace Physics {

class PhysicsGeometry_Cone : public PhysicsGeometry {
public:
    // Both dimensions positive and finite: anything else has no half-angle.
    static bool validDimensions(float radius, float height);

    // Creators check validDimensions first. Refused dimensions leave a cone
    // of zero size (a point at the origin, hasDimensions() false) whose
    // constants are all finite, never a division by a zero height.
    PhysicsGeometry_Cone(PhysicsGeometry_Init* init, float radius, float height);

    bool hasDimensions() const { return m_radius > 0.0f; }

    float calculateMass(float density) override;
    void calculateInertia(float mass, Matrix4* inertia) override;
    // The smaller of the radius and the base's distance below the centre:
    // a positive length for continuous collision.
    float getMinDimension() override;
    // Where the line enters and leaves the core, unclamped.
    int findRayCrossings(Vector4& origin, Vector4& direction, float* crossings, int maxCrossings,
                         PhysicsIntersectionUnit* unit) override;
    // Seven points on the shelled base rim and the shelled apex, every lane
    // times scale.
    int getVertexArray(Vector4* vertices, float scale) override;
    // Those points closed by a base fan and seven sides: 12 triangles.
    void polygonise(Vector4* vertices, int* indices, int* vertexCount, int* triangleCount, float scale,
                    int flags) override;

    static void calculateAABB(const PhysicsGeometry* g, const Matrix4* pose, Vector4* box);
    static bool rayCast(const PhysicsGeometry* g, const Vector4* from, const Vector4* to, Vector4* normal,
                        float* fraction, float* depth, const PhysicsMaterial** material);
    static bool collideWithPoint(const PhysicsGeometry* g, const Vector4* point, Vector4* pushDirection,
                                 Vector4* normal, float* depth, QuadTreeTriangle** triangleCache,
                                 PhysicsIntersectionUnit* unit);
    // The base disc when the base faces along the direction, the side line
    // facing it otherwise; none when the apex end points along it.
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

    // For the game's track-side templates; the creator uses the same rule.
    static bool considerAsSmall(float height, float radius) { return height < 0.5f && radius < 0.2f; }

    float m_radius;
    float m_apexHeight;
    float m_baseOffset;
    float m_sinHalfAngle;
    float m_tanHalfAngle;
    float m_cosHalfAngle;
    float m_halfAngle;
};

}  // namespace Physics

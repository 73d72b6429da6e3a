#pragma once
// GJK over the Minkowski difference of two convex cores: the Voronoi
// simplex solver, the bounded distance loop and the two entry points of the
// narrow phase.

#include <cstdint>

#include "physics/internal/Physics_Geometry.h"

namespace Physics {

struct ClosestPointResult {
    Vector4 m_closestPoint{0.0f, 0.0f, 0.0f, 1.0f};
    float m_barycentricCoords[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_usedVertices[4] = {false, false, false, false};
    bool m_degenerate = false;
};

class SimplexSolver {
public:
    // Passes of the distance loop before it settles for its last valid pair.
    static constexpr int kMaxIterations = 64;

    SimplexSolver() { reset(); }
    void reset();

    bool updateClosestVectorAndPoints();
    static bool closestPointOnTriangleToOrigin(const Vector4* a, const Vector4* b, const Vector4* c, const Vector4& ab,
                                               const Vector4& ac, ClosestPointResult* result);
    static bool closestPointOnTetrahedronToOrigin(const Vector4* a, const Vector4* b, const Vector4* c,
                                                  const Vector4* d, ClosestPointResult* result);
    void prepareForClosestPointCheck(float maxSeparationSq, const PhysicsGeometry* geomA, const PhysicsGeometry* geomB,
                                     void* dataA, void* dataB, const Matrix4* poseB, BasicSupportFn supportA,
                                     TransformSupportFn supportB, Vector4* v, bool& converged, bool& mayIntersect);

    std::uint8_t m_numVertices = 0;
    Vector4 m_simplexVectorW[4];
    Vector4 m_simplexPointsA[4];
    Vector4 m_cachedPointA{0.0f};
    Vector4 m_cachedV{1.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_previousPointA{0.0f};
    Vector4 m_previousV{1.0f, 0.0f, 0.0f, 0.0f};
    bool m_cachedValid = false;
    bool m_needsUpdate = true;

private:
    void removeUnusedVertices(const bool used[4]);
    void rollBack();
};

struct RayCastSimplexSolver {
    std::uint8_t m_numVertices = 0;
    float m_maxVertexLengthSq = 0.0f;
};

class PhysicsGJK {
public:
    static constexpr int kFixedPenetrationDirections = 44;
    static constexpr int kPenetrationDirections = 54;

    PhysicsGJK();
    // Empties both simplexes; the cached pair and the direction set stay.
    void reset();

    bool collideConvexObjects(const PhysicsGeometry* geomA, const PhysicsGeometry* geomB, void* dataA, void* dataB,
                              const Matrix4* poseA, const Matrix4* poseB, GJKSupportFunctions& supportA,
                              GJKSupportFunctions& supportB, Vector4* direction, Vector4* pointA, Vector4* pointB);
    bool testConvexObjects(const PhysicsGeometry* geomA, const PhysicsGeometry* geomB, void* dataA, void* dataB,
                           const Matrix4* poseA, const Matrix4* poseB, GJKSupportFunctions& supportA,
                           GJKSupportFunctions& supportB, Vector4* direction);

    RayCastSimplexSolver m_rayCastSolver;
    SimplexSolver m_simplexSolver;
    std::int32_t m_maxRayCastIterations = 100;
    Vector4 m_penetrationDirections[kPenetrationDirections];
};

}  // namespace Physics

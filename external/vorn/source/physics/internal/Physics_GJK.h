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
    // Best pair of a restarted loop.
    Vector4 m_bestV{0.0f};
    Vector4 m_bestPointA{0.0f};
    float m_bestSq = 0.0f;

private:
    void removeUnusedVertices(const bool used[4]);
    void rollBack();
};

// The simplex of the GJK ray cast: vertices of the swept difference seen
// from the current ray point.
class RayCastSimplexSolver {
public:
    RayCastSimplexSolver() { reset(); }
    void reset();
    // Closest point of the simplex to the origin into v; reduces the simplex
    // to the vertices that support it. False when the update is not valid.
    bool closest(Vector4* v);
    void addVertex(const Vector4& w, const Vector4& pointA);
    // Moves every vertex by offset (the ray point advanced).
    void translate(const Vector4& offset);

    std::uint8_t m_numVertices = 0;
    Vector4 m_simplexVectorW[4];
    Vector4 m_simplexPointsA[4];
    Vector4 m_closestPointA{0.0f};
    float m_maxVertexLengthSq = 0.0f;
    float m_vertexLengthSq[4] = {0.0f, 0.0f, 0.0f, 0.0f};

private:
    void keepUsed(const bool used[4]);
};

// The fixed unit directions of the penetration estimate: axes, icosahedron
// vertices and edge midpoints.
const Vector4* PenetrationDirections();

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
    // Contact points of overlapping cores: the smallest projection overlap
    // over the direction set, then two distance runs with B moved clear.
    bool computePenetration(const PhysicsGeometry* geomA, const PhysicsGeometry* geomB, void* dataA, void* dataB,
                            const Matrix4* relB, BasicSupportFn supportA, TransformSupportFn supportB,
                            BestGuess1Fn guess1A, BestGuess2Fn guess2B, Vector4* v, Vector4* pointA, Vector4* pointB,
                            SimplexSolver* solver);
    // 1 hit, -1 overlapping at the start, 0 miss (nothing written).
    int rayCast(const PhysicsGeometry* geomA, void* dataA, const Matrix4* poseA, BasicSupportFn supportA, float shellA,
                const Vector4* from, const Vector4* to, Vector4* hitPoint, Vector4* hitNormal, float* fraction,
                const PhysicsGeometry* geomB, void* dataB, const Matrix4* poseB, TransformSupportFn supportB,
                float shellB);
    // Time of impact of the relative translation over one step.
    bool continuousCollideConvexObjects(const PhysicsGeometry* geomA, const PhysicsGeometry* geomB, void* dataA,
                                        void* dataB, const Matrix4* poseA0, const Matrix4* poseA1,
                                        const Matrix4* poseB0, const Matrix4* poseB1, GJKSupportFunctions& supportA,
                                        GJKSupportFunctions& supportB, float shellA, float shellB, float* fraction,
                                        Vector4* point, Vector4* normal);

    RayCastSimplexSolver m_rayCastSolver;
    SimplexSolver m_simplexSolver;
    std::int32_t m_maxRayCastIterations = 100;
    Vector4 m_penetrationDirections[kPenetrationDirections];
};

}  // namespace Physics

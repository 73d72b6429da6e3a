#pragma once
// Seeded random convex pairs with their Bullet twins (margin 0), the
// reference for the distance, penetration and cast tests.

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <memory>
#include <random>

#include "PhysicsConvexSupports.h"

namespace PhysicsTest {

inline const char* kindName(ConvexSpec::Kind k) {
    static const char* names[] = {"sphere", "box", "capsule", "cylinder"};
    return names[k];
}

inline ConvexSpec randomSpec(ConvexSpec::Kind kind, std::mt19937& rng) {
    std::uniform_real_distribution<float> size(0.1f, 1.0f);
    ConvexSpec s;
    s.kind = kind;
    s.half = Vector4(size(rng), size(rng), size(rng), 0.0f);
    s.radius = size(rng);
    s.halfHeight = size(rng);
    return s;
}

// Bullet's capsule height is the segment only; its cylinder takes half
// extents; boxes and cylinders keep their margin inside the extents, so it
// is set to 0 after construction.
inline std::unique_ptr<btConvexShape> bulletShape(const ConvexSpec& s) {
    std::unique_ptr<btConvexShape> shape;
    switch (s.kind) {
    case ConvexSpec::Sphere:
        shape = std::make_unique<btSphereShape>(s.radius);
        break;
    case ConvexSpec::Box:
        shape = std::make_unique<btBoxShape>(btVector3(s.half.getX(), s.half.getY(), s.half.getZ()));
        shape->setMargin(0.0f);
        break;
    case ConvexSpec::Capsule:
        shape = std::make_unique<btCapsuleShape>(s.radius, 2.0f * s.halfHeight);
        break;
    case ConvexSpec::Cylinder:
        shape = std::make_unique<btCylinderShape>(btVector3(s.radius, s.halfHeight, s.radius));
        shape->setMargin(0.0f);
        break;
    }
    return shape;
}

inline btTransform randomTransform(std::mt19937& rng, float spread) {
    std::normal_distribution<float> g(0.0f, 1.0f);
    std::uniform_real_distribution<float> u(-spread, spread);
    btQuaternion q(g(rng), g(rng), g(rng), g(rng));
    q.normalize();
    return btTransform(q, btVector3(u(rng), u(rng), u(rng)));
}

inline Matrix4 toMatrix(const btTransform& t) {
    const btMatrix3x3& b = t.getBasis();
    Matrix4 m;
    for (int c = 0; c < 3; ++c) m.setCol(c, Vector4(b[0][c], b[1][c], b[2][c], 0.0f));
    m.setCol3(Vector4(t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z(), 1.0f));
    return m;
}

inline Vector4 toVector(const btVector3& v, float w) { return Vector4(v.x(), v.y(), v.z(), w); }

struct BulletDistance {
    float distance = 0.0f;  // negative when overlapping
    Vector4 normal{0.0f};   // from B towards A
    Vector4 pointA{0.0f}, pointB{0.0f};
    bool valid = false;
};

inline BulletDistance bulletDistance(const btConvexShape& a, const btTransform& ta, const btConvexShape& b,
                                     const btTransform& tb) {
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector detector(&a, &b, &simplex, &epa);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = ta;
    input.m_transformB = tb;
    btPointCollector out;
    detector.getClosestPoints(input, out, nullptr);
    BulletDistance r;
    r.valid = out.m_hasResult;
    r.distance = out.m_distance;
    r.normal = toVector(out.m_normalOnBInWorld, 0.0f);
    r.pointB = toVector(out.m_pointInWorld, 1.0f);
    r.pointA = toVector(out.m_pointInWorld + out.m_normalOnBInWorld * out.m_distance, 1.0f);
    return r;
}

}  // namespace PhysicsTest

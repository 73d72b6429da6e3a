#pragma once
// Narrow-phase pieces that work on boxes and triangles directly: the
// box-box separating-axis test, the triangle-box overlap tests of the track
// meshes and the ground-normal swap of the convex-against-mesh phase.

#include "physics/internal/Physics_Geometry.h"

namespace Physics {

class PhysicsContact;
class PhysicsGeometry_TriDummy;

namespace PhysicsCollisionFunctions {

// What the separating-axis test finds for two boxes, in world space.
struct OBBSeparation {
    bool separated = false;
    bool found = false;             // some axis gave a separation (not NaN)
    float separation = -999.0f;     // of the best axis; depth = shells - separation
    Vector4 axis{0.0f};             // separating or least-penetration axis
    Vector4 point{0.0f, 0.0f, 0.0f, 1.0f};  // contact point (only when touching)
    int axesTested = 0;
};

// The 15 axes of two boxes, the pair's cached axis first; the cache
// receives the separating or least-penetration axis.
OBBSeparation findOBBSeparation(const PhysicsGeometry* g1, const PhysicsGeometry* g2, Vector4* separatingAxis,
                                const Matrix4* pose1, const Matrix4* pose2);

// Collide routine of the box-box pair: the separating-axis contact widened
// into a manifold with g2 as geometry A; returns the contacts written.
int narrowCollideOBBWithOBB(const PhysicsGeometry* g1, const PhysicsGeometry* g2, PhysicsContact* contacts,
                            unsigned int maxContacts, Vector4* separatingAxis, const Matrix4* pose1Start,
                            const Matrix4* pose1, const Matrix4* pose2Start, const Matrix4* pose2,
                            PhysicsIntersectionUnit* unit);

// Triangle against an axis-aligned box (touching overlaps); a triangle of
// zero area never overlaps.
bool testTriangleWithAABB(const Vector4& centre, const Vector4& halfExtents, const Vector4& p0, const Vector4& p1,
                          const Vector4& p2);
// The same on the horizontal x-z plane; y is ignored.
bool testTriangleWithAABB2D(const Vector4& centre, const Vector4& halfExtents, const Vector4& p0, const Vector4& p1,
                            const Vector4& p2);

}  // namespace PhysicsCollisionFunctions

// Reverses a contact normal (and exchanges the points) that a ground
// triangle would push the wrong way; true when it swapped.
bool swapNormalIfNecessaryGroundGeom(const PhysicsGeometry_TriDummy* triangle, const Vector4& triangleNormal,
                                     const Vector4& bodyPosition, const Vector4& velocityA, const Vector4& velocityB,
                                     Vector4& normal, Vector4& pointA, Vector4& pointB, bool& missed);

}  // namespace Physics

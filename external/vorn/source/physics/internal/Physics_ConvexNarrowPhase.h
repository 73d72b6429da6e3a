#pragma once
// Narrow-phase routines for convex pairs (GJK and penetration) and for a
// convex geometry against a plane (one shell support query), with their
// continuous (time-of-impact) forms and the ray-crossing depth estimate.

#include "physics/internal/Physics_Geometry.h"

namespace Physics {

class PhysicsContact;
struct ContinuousCollision;

namespace PhysicsCollisionFunctions {

int narrowCollideConvexWithConvex(const PhysicsGeometry* a, const PhysicsGeometry* b, PhysicsContact* contacts,
                                  unsigned maxContacts, Vector4* separatingDirection, const Matrix4* poseA0,
                                  const Matrix4* poseA1, const Matrix4* poseB0, const Matrix4* poseB1,
                                  PhysicsIntersectionUnit* unit);
// b is the plane; the separating direction is not used.
int narrowCollideConvexWithPlane(const PhysicsGeometry* a, const PhysicsGeometry* b, PhysicsContact* contacts,
                                 unsigned maxContacts, Vector4* separatingDirection, const Matrix4* poseA0,
                                 const Matrix4* poseA1, const Matrix4* poseB0, const Matrix4* poseB1,
                                 PhysicsIntersectionUnit* unit);
bool narrowTestConvexWithConvex(const PhysicsGeometry* a, const PhysicsGeometry* b, Vector4* separatingDirection,
                                PhysicsIntersectionUnit* unit);
// One record (point, normal from b into a, time of impact) or none.
unsigned narrowCCDConvexWithConvex(const PhysicsGeometry* a, const PhysicsGeometry* b, const Matrix4* poseA0,
                                   const Matrix4* poseA1, const Matrix4* poseB0, const Matrix4* poseB1,
                                   ContinuousCollision* results, unsigned maxResults, Vector4* separatingDirection,
                                   PhysicsIntersectionUnit* unit);
unsigned narrowCCDConvexWithPlane(const PhysicsGeometry* a, const PhysicsGeometry* b, const Matrix4* poseA0,
                                  const Matrix4* poseA1, const Matrix4* poseB0, const Matrix4* poseB1,
                                  ContinuousCollision* results, unsigned maxResults, Vector4* separatingDirection,
                                  PhysicsIntersectionUnit* unit);
// How deeply a and b overlap along the line through point along normal
// (world); -FLT_MAX when the crossings give no estimate. With refine > 0
// the vertices of both shapes are tried as well.
float estimateIntersectionDepth(Vector4& point, Vector4& normal, float refine, const PhysicsGeometry* a,
                                const PhysicsGeometry* b, bool& flipped, PhysicsIntersectionUnit* unit);

}  // namespace PhysicsCollisionFunctions

}  // namespace Physics

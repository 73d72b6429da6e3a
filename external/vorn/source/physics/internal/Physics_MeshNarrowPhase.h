#pragma once
// Narrow-phase routines for a convex geometry (first) against the compressed
// and vertex-compressed track meshes (second): one GJK run per triangle
// near the convex, each contact widened into a manifold, with the normal
// corrections that keep ground contacts pushing up.

#include "physics/internal/Physics_Geometry.h"

namespace Physics {

class PhysicsContact;
struct ContinuousCollision;

namespace PhysicsCollisionFunctions {

int narrowCollideConvexWithCQuadTree(const PhysicsGeometry* a, const PhysicsGeometry* b, PhysicsContact* contacts,
                                     unsigned maxContacts, Vector4* separatingDirection, const Matrix4* poseA0,
                                     const Matrix4* poseA1, const Matrix4* poseB0, const Matrix4* poseB1,
                                     PhysicsIntersectionUnit* unit);
int narrowCollideConvexWithVCQuadTree(const PhysicsGeometry* a, const PhysicsGeometry* b, PhysicsContact* contacts,
                                      unsigned maxContacts, Vector4* separatingDirection, const Matrix4* poseA0,
                                      const Matrix4* poseA1, const Matrix4* poseB0, const Matrix4* poseB1,
                                      PhysicsIntersectionUnit* unit);
// Use the query slot the close-geometry check filled for the mesh; without
// one they answer false and leave separatingDirection alone.
bool narrowTestConvexWithCQuadTree(const PhysicsGeometry* a, const PhysicsGeometry* b, Vector4* separatingDirection,
                                   PhysicsIntersectionUnit* unit);
bool narrowTestConvexWithVCQuadTree(const PhysicsGeometry* a, const PhysicsGeometry* b, Vector4* separatingDirection,
                                    PhysicsIntersectionUnit* unit);
// Records: point, normal from the mesh into the convex, time of impact.
unsigned narrowCCDConvexWithCQuadTree(const PhysicsGeometry* a, const PhysicsGeometry* b, const Matrix4* poseA0,
                                      const Matrix4* poseA1, const Matrix4* poseB0, const Matrix4* poseB1,
                                      ContinuousCollision* results, unsigned maxResults,
                                      Vector4* separatingDirection, PhysicsIntersectionUnit* unit);
unsigned narrowCCDConvexWithVCQuadTree(const PhysicsGeometry* a, const PhysicsGeometry* b, const Matrix4* poseA0,
                                       const Matrix4* poseA1, const Matrix4* poseB0, const Matrix4* poseB1,
                                       ContinuousCollision* results, unsigned maxResults,
                                       Vector4* separatingDirection, PhysicsIntersectionUnit* unit);

}  // namespace PhysicsCollisionFunctions

}  // namespace Physics

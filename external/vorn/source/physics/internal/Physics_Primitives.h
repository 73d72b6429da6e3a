#pragma once
// Stateless segment, line and point tests against boxes, curved shapes and
// triangles, shared by the shapes' ray casts, the track meshes, the broad
// phase ray casts and the contact manifolds. Shapes come as plain values.
//
// A segment is start S plus t times D for t in [0, 1]; a line takes any t.
// Curved shapes run along the local Y axis of pose M around centre O (the
// translation of M is not read). Crossing codes: 1 the curved side, 2 the
// top (+Y), -2 the bottom (-Y), -999 none; box faces are +-1, +-2, +-3.

#include <xmmintrin.h>

#include <cstdint>

#include "physics/internal/Physics_ContactShape.h"
#include "physics/internal/Physics_Geometry.h"

namespace Physics {

namespace PhysicsCollisionFunctions {

constexpr int kNoCrossing = -999;

bool collide3DLineWithAABB(const Vector4& start, const Vector4& direction, const PhysicsAABB& box);
// The x-z form used by the track meshes: rectangle by centre and half extents.
bool collide2DLineWithAABB(const float& startX, const float& startZ, const float& directionX, const float& directionZ,
                           const float& centreX, const float& centreZ, const float& halfX, const float& halfZ);
bool collide3DLineWithOBB(const Vector4& start, const Vector4& direction, const Vector4& centre, const Matrix4& pose,
                          const Vector4& halfExtents, float& entry, float& exit, int& entryFace, int& exitFace);

bool collide3DLineWithCapsule(const Vector4& start, const Vector4& direction, const Vector4& centre,
                              const Matrix4& pose, float halfHeight, float radius, float& entry, float& exit,
                              int& entryCode, int& exitCode);
bool collideInfinite3DLineWithCapsule(const Vector4& start, const Vector4& direction, const Vector4& centre,
                                      const Matrix4& pose, float halfHeight, float radius, float& entry, float& exit,
                                      int& entryCode, int& exitCode);
bool collide3DLineWithCylinder(const Vector4& start, const Vector4& direction, const Vector4& centre,
                               const Matrix4& pose, float halfHeight, float radius, float& entry, float& exit,
                               int& entryCode, int& exitCode);
// The same tests without the segment's limits: every crossing of the line.
bool collideInfinite3DLineWithCylinder(const Vector4& start, const Vector4& direction, const Vector4& centre,
                                       const Matrix4& pose, float halfHeight, float radius, float& entry, float& exit,
                                       int& entryCode, int& exitCode);
// Solid cone with its apex at local height apexHeight and its base disc of
// baseRadius at baseHeight (below the apex).
bool collide3DLineWithCone(const Vector4& start, const Vector4& direction, const Vector4& centre, const Matrix4& pose,
                           float baseRadius, float apexHeight, float baseHeight, float cosHalfAngle, float& entry,
                           float& exit, int& entryCode, int& exitCode);
bool collideInfinite3DLineWithCone(const Vector4& start, const Vector4& direction, const Vector4& centre,
                                   const Matrix4& pose, float baseRadius, float apexHeight, float baseHeight,
                                   float cosHalfAngle, float& entry, float& exit, int& entryCode, int& exitCode);

// Moeller-Trumbore; t is along D, u and v are the weights of V1 and V2.
bool collide3DLineWithTriangle(const Vector4& start, const Vector4& direction, const Vector4& v0, const Vector4& v1,
                               const Vector4& v2, float& t, float& u, float& v);
bool collideInfinite3DLineWithTriangle(const Vector4& start, const Vector4& direction, const Vector4& v0,
                                       const Vector4& v1, const Vector4& v2, float& t, float& u, float& v,
                                       bool& facing);
// The line through point along +Y; t is the height of the crossing above
// the point, facing tells an upward-facing triangle.
bool collideInfinite3DVerticalLineWithTriangle(const Vector4& point, const Vector4& v0, const Vector4& v1,
                                               const Vector4& v2, float& t, float& u, float& v, bool& facing);
// Four-lane form with an unrefined reciprocal, for bulk height checks.
bool collideInfinite3DLineWithTriangleVectorised(__m128 start, __m128 direction, __m128 v0, __m128 v1, __m128 v2,
                                                 float& t);

// Squared distance from point to the triangle; the closest point goes to out.
float getClosestPointOnTriangleToPoint(const Vector4& point, Vector4& out, const Vector4* triangle);

// The part of a polygon inside a circle (in the plane spanned by axisU and
// axisV around centre): inside vertices and boundary crossings in polygon
// order. out must hold three points per polygon vertex.
std::uint8_t clipPolygonAgainstCircle(const Vector4* polygon, Vector4* out, std::uint8_t count, const Vector4& centre,
                                      const Vector4& axisU, const Vector4& axisV, float radius);

// Replaces a disc by its inscribed equilateral triangle, the first corner
// towards direction within the disc's plane (along the disc's axis when it
// lies flat or direction is along its normal).
void convertCircleShapeIntoPolygonShape(GeometryContactShape* shape, const Vector4& direction);

}  // namespace PhysicsCollisionFunctions

}  // namespace Physics

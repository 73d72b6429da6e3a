#pragma once
// The feature of a geometry that faces another one (face polygon, edge
// segment, disc, disc swept along a segment, or plane), as the shape
// producers fill it and the manifold code clips it.

#include <cstdint>

#include "physics/internal/Physics_Geometry.h"

namespace Physics {

enum ContactShapeType : std::uint32_t {
    ContactShape_Plane = 0,
    ContactShape_Polygon = 1,
    ContactShape_Circle = 2,
    ContactShape_SweptCircle = 3,
};

struct GeometryContactShape {
    static constexpr int kMaxPoints = 8;
    // A reference face keeps its inward edge normals in slots 4 to 7.
    static constexpr int kMaxFacePoints = 4;

    // Face normal of a plane, disc or polygon; for a swept circle the unit
    // direction, perpendicular to the sweep, in which its side faces the other.
    Vector4 normal{0.0f};
    // Disc: in-plane start direction of the inscribed triangle; swept
    // circle: unit sweep direction.
    Vector4 axis{0.0f};
    // Polygon vertices in order; plane: one point; disc and swept circle:
    // the (start) centre in slot 0.
    Vector4 points[kMaxPoints] = {Vector4(0.0f), Vector4(0.0f), Vector4(0.0f), Vector4(0.0f),
                                  Vector4(0.0f), Vector4(0.0f), Vector4(0.0f), Vector4(0.0f)};
    std::uint8_t count = 0;
    float radius = 0.0f;
    float length = 0.0f;
    // Shell thickness: every used slot moves this far out along the contact
    // normal before clipping.
    float margin = 0.0f;
    std::uint8_t hasFace = 0;
    std::uint8_t edgeNormalsValid = 0;
    std::uint32_t type = ContactShape_Polygon;
};

// Fills shape with the feature of geometry extreme along direction (world);
// false when the geometry has none.
using ContactShapeFunction = GenerateContactShapeFn;

}  // namespace Physics

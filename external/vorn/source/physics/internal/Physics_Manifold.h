#pragma once
// Widens the single contact a narrow phase finds into a small manifold by
// clipping the facing features of the two geometries against each other.

#include <cstdint>

#include "physics/internal/Physics_ContactShape.h"

namespace Physics {

class PhysicsContact;

namespace PhysicsCollisionFunctions {

// Writes contacts for (g1, g2) from contacts on; normal points from g2
// towards g1. Returns how many were written.
using ManifoldFunction = unsigned (*)(const PhysicsGeometry* g1, const PhysicsGeometry* g2, GeometryContactShape* s1,
                                      GeometryContactShape* s2, const Vector4* normal, PhysicsContact* contacts,
                                      unsigned maxContacts, PhysicsContact* firstContact, bool flag);

struct ManifoldGeneratorEntry {
    ManifoldFunction generate;
    std::uint8_t swapShapes;
};

// Indexed [type of A's shape][type of B's shape].
extern const ManifoldGeneratorEntry g_manifoldGenerator[4][4];

// The contact (point, normal from B towards A, depth) widened into a
// manifold; at least that contact is written or merged unless maxContacts
// is 0. firstContact is the pair's first contact (null: no merging).
unsigned generateContactManifold(const PhysicsGeometry* geomA, const PhysicsGeometry* geomB,
                                 ContactShapeFunction shapeA, ContactShapeFunction shapeB, const Vector4* point,
                                 const Vector4* normal, float depth, PhysicsContact* contacts, unsigned maxContacts,
                                 PhysicsContact* firstContact, void* dataA, void* dataB, bool flag);

unsigned polygonPlaneManifold(const PhysicsGeometry* g1, const PhysicsGeometry* g2, GeometryContactShape* s1,
                              GeometryContactShape* s2, const Vector4* normal, PhysicsContact* contacts,
                              unsigned maxContacts, PhysicsContact* firstContact, bool flag);
unsigned circlePlaneManifold(const PhysicsGeometry* g1, const PhysicsGeometry* g2, GeometryContactShape* s1,
                             GeometryContactShape* s2, const Vector4* normal, PhysicsContact* contacts,
                             unsigned maxContacts, PhysicsContact* firstContact, bool flag);
unsigned polygonPolygonManifold(const PhysicsGeometry* g1, const PhysicsGeometry* g2, GeometryContactShape* s1,
                                GeometryContactShape* s2, const Vector4* normal, PhysicsContact* contacts,
                                unsigned maxContacts, PhysicsContact* firstContact, bool flag);
unsigned circlePolygonManifold(const PhysicsGeometry* g1, const PhysicsGeometry* g2, GeometryContactShape* s1,
                               GeometryContactShape* s2, const Vector4* normal, PhysicsContact* contacts,
                               unsigned maxContacts, PhysicsContact* firstContact, bool flag);
unsigned circleCircleManifold(const PhysicsGeometry* g1, const PhysicsGeometry* g2, GeometryContactShape* s1,
                              GeometryContactShape* s2, const Vector4* normal, PhysicsContact* contacts,
                              unsigned maxContacts, PhysicsContact* firstContact, bool flag);
unsigned sweptCirclePolygonManifold(const PhysicsGeometry* g1, const PhysicsGeometry* g2, GeometryContactShape* s1,
                                    GeometryContactShape* s2, const Vector4* normal, PhysicsContact* contacts,
                                    unsigned maxContacts, PhysicsContact* firstContact, bool flag);

}  // namespace PhysicsCollisionFunctions

}  // namespace Physics

#pragma once
// The track-mesh triangles under a box, kept per geometry and mesh.

#include <cstdint>

#include "vectormath/vectormath_aos.h"

namespace Physics {

using Vectormath::Aos::Vector4;

class PhysicsGeometry;
struct PhysicsMaterial;

struct TriangleCache {
    static constexpr std::uint32_t kCapacity = 100;

    PhysicsGeometry* m_mesh = nullptr;
    PhysicsGeometry* m_owner = nullptr;
    TriangleCache* m_next = nullptr;
    TriangleCache* m_prev = nullptr;
    Vector4 m_triangles[kCapacity][3];
    const PhysicsMaterial* m_materials[kCapacity] = {};
    bool m_overlapsVertically[kCapacity] = {};
    bool m_anyOverlapsVertically = false;
    Vector4 m_boxMin{0.0f};
    Vector4 m_boxMax{0.0f};
    std::uint32_t m_count = 0;

    // Nearest triangle crossed by the segment; true on a hit.
    bool rayCast(const Vector4* start, const Vector4* end, float* fraction, Vector4* normal,
                 const PhysicsMaterial** material) const;
};

}  // namespace Physics

#pragma once
// Search objects for the segment and box walks over the broad-phase grids,
// and the record an asynchronous ray cast completes.

#include <cstdint>

#include "physics/internal/Physics_Geometry.h"

namespace Physics {

struct PhysicsMaterial;

// Offered the geometries a grid walk finds; geomCallback returning true
// stops the walk.
class GridIterator {
public:
    GridIterator(const Vector4* start, const Vector4* end) : m_start(start), m_end(end) {}
    virtual bool preFilter(PhysicsGeometry*) { return true; }
    virtual bool geomCallback(PhysicsGeometry* geometry) = 0;
    virtual ~GridIterator() = default;

    const Vector4* m_start;
    const Vector4* m_end;
};

// Collects the distinct geometries whose bounds touch the box spanned by
// start and end, up to its capacity.
class GridIteratorMulti : public GridIterator {
public:
    GridIteratorMulti(const Vector4* start, const Vector4* end, PhysicsGeometry** results, std::int32_t capacity)
        : GridIterator(start, end), m_capacity(capacity), m_results(results) {}
    bool geomCallback(PhysicsGeometry* geometry) override;

    std::int32_t m_capacity;
    std::int32_t m_count = 0;
    PhysicsGeometry** m_results;
};

// Only the vertex-compressed track meshes.
class CQTCIterator : public GridIteratorMulti {
public:
    using GridIteratorMulti::GridIteratorMulti;
    bool preFilter(PhysicsGeometry* geometry) override { return geometry->m_type == Geometry_vCQuadTreeMesh; }
};

// The group byte of a ray: bits 0..4 its collision group, bit 6 static only.
constexpr unsigned char kRayGroupMask = 0x1F;
constexpr unsigned char kRayStaticOnly = 0x40;

// Whether a ray of the given group byte may hit g, apart from the bounds
// test; table lookups follow the pair filter of the broad phase.
bool rayAcceptsGeometry(const PhysicsGeometry* g, unsigned char group, const std::uint32_t* pairFilterTable,
                        const std::uint32_t* contactFilterTable);

}  // namespace Physics

namespace vorn {

// Completed by PhysicsCollisionSystem::performAsynchronousRayCast. The extra
// geometries are the internal geometries of the caller's handles (null
// entries are skipped); the hit geometry is the user data of the geometry hit.
struct VoPhysicsAsynchronousRayCast {
    static constexpr std::uint32_t kMaxExtraGeometries = 25;

    Vectormath::Aos::Vector4 m_start{0.0f};
    Vectormath::Aos::Vector4 m_end{0.0f};
    std::uint8_t m_group = 0;
    Physics::PhysicsGeometry* m_extraGeometries[kMaxExtraGeometries] = {};
    std::uint32_t m_extraCount = 0;
    void* m_hitGeometry = nullptr;
    const Physics::PhysicsMaterial* m_hitMaterial = nullptr;
    float m_hitFraction = 1.0f;
    Vectormath::Aos::Vector4 m_hitNormal{0.0f};
};

}  // namespace vorn

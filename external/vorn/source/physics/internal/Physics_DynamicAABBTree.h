#pragma once
// Uniform broad-phase grid over the world bounds; each cell lists the
// geometries whose bounds touch it.

#include <atomic>
#include <cstdint>

#include "physics/internal/Physics_Geometry.h"

namespace vorn {
class VoIAllocPool;
}

namespace Physics {

class PhysicsCollisionSystem;
class GridIterator;
class GridIteratorMulti;

struct DynamicAABBInitialiser {
    std::uint32_t itemCapacity = 0;
    std::uint32_t depth = 0;
    std::uint32_t axisMask = 0;
};

struct GridItem {
    PhysicsGeometry* m_geometry = nullptr;
    GridItem* m_next = nullptr;
};

// accept(G) = (table[G.group] & G.filter) | G.force, symmetric in its operands.
bool broadPhasePairFilter(const PhysicsGeometry* p, const PhysicsGeometry* q, const std::uint32_t* table);

class DynamicAABBTree {
public:
    static constexpr std::int32_t kStopLevel = 255;

    // Null when the object pool or the arrays cannot be allocated.
    static DynamicAABBTree* create(const DynamicAABBInitialiser& init, const PhysicsAABB& bounds,
                                   vorn::VoIAllocPool* arrayPool, vorn::VoIAllocPool* objectPool);
    static void destroy(DynamicAABBTree* tree, vorn::VoIAllocPool* objectPool);

    void Clear(const PhysicsAABB& bounds);
    // 1 inserted, 0 outside the grid / items exhausted / non-finite bounds, -1 too many cells.
    int AddGeom(PhysicsGeometry* geometry, const Vector4* bounds, bool reuseItems);
    int RemoveGeom(PhysicsGeometry* geometry);
    template <bool LowerAddressOnly>
    void CollideGeomArray(PhysicsCollisionSystem* system, PhysicsGeometry** geoms, unsigned int count,
                          const PhysicsAABB& unionBox);
    void CollideGeom(PhysicsCollisionSystem* system, PhysicsGeometry* geometry);

    // Cell range of a box; false when it lies outside the grid or is not finite.
    bool cellRange(const Vector4& min, const Vector4& max, int lo[3], int hi[3]) const;

    // Walks the cells of the box spanned by the iterator's segment; true when
    // its callback stopped the walk. The single walk offers each geometry once.
    bool RayCastSingle(GridIterator* it);
    bool RayCastMulti(GridIteratorMulti* it) const;
    // As RayCastMulti, without testing the segment against the grid bounds.
    bool RangeCastMulti(GridIteratorMulti* it) const;

    vorn::VoIAllocPool* m_pool = nullptr;
    PhysicsAABB m_bounds;
    Vector4 m_cellsPerMetre{0.0f};
    Vector4 m_cellSize{0.0f};
    std::int32_t m_splits[3] = {};
    std::int32_t m_cellMask[3] = {};
    std::int32_t m_cellStride[3] = {};
    std::int32_t* m_splitPlan = nullptr;
    GridItem** m_cells = nullptr;
    GridItem* m_items = nullptr;
    float m_minCellExtent = 3.0f;
    std::int32_t m_levelsUsed = 0;
    std::uint32_t m_depth = 0;
    std::uint32_t m_axisMask = 0;
    std::uint32_t m_cellCount = 0;
    std::uint32_t m_itemCapacity = 0;
    std::uint32_t m_itemsUsed = 0;
    std::atomic<std::int32_t> m_queryStamp{0};

    // Per-cell copies of the lists sorted on x, so a pair search over a
    // crowded cell reads only the candidates near its box. Made by
    // prepareSweep once the grid is filled; any change to the grid drops it.
    struct SweepEntry {
        float minX;
        float maxX;
        std::uint32_t item;
    };
    bool prepareSweep();
    SweepEntry* m_sweepEntries = nullptr;
    std::uint32_t* m_sweepStart = nullptr;
    float* m_sweepWidth = nullptr;
    std::uint32_t* m_sweepScratch = nullptr;
    bool m_sweepReady = false;

private:
    DynamicAABBTree() = default;
    template <class Visit>
    void visitCandidates(const int lo[3], const int hi[3], Visit&& visit);
    template <class Visit>
    void visitOverlapping(const int lo[3], const int hi[3], const PhysicsAABB& box, Visit&& visit);
};

}  // namespace Physics

#include "physics/internal/Physics_DynamicAABBTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/memory/VoIAllocPool.h"
#include "physics/internal/Physics_CollisionSystem.h"
#include "physics/internal/Physics_World.h"

namespace Physics {

bool broadPhasePairFilter(const PhysicsGeometry* p, const PhysicsGeometry* q, const std::uint32_t* table) {
    const auto accept = [table](const PhysicsGeometry* g) {
        return (table[g->m_collisionGroup] & g->m_collisionFilterMask) | g->m_collisionForceMask;
    };
    const bool forced = (p->m_collisionForceMask & q->m_collisionForceMask) != 0;
    if (p->m_collisionFilterMask == 0xFFFFFFFFu && (accept(q) & p->m_collisionGroupBit) != 0) return true;
    if (q->m_collisionFilterMask == 0xFFFFFFFFu) return (accept(p) & q->m_collisionGroupBit) != 0 || forced;
    return forced;
}

DynamicAABBTree* DynamicAABBTree::create(const DynamicAABBInitialiser& init, const PhysicsAABB& bounds,
                                         vorn::VoIAllocPool* arrayPool, vorn::VoIAllocPool* objectPool) {
    if (arrayPool == nullptr || objectPool == nullptr || init.depth > 30) return nullptr;
    void* memory = objectPool->allocate(sizeof(DynamicAABBTree), alignof(DynamicAABBTree));
    if (memory == nullptr) return nullptr;
    auto* tree = new (memory) DynamicAABBTree();
    tree->m_pool = arrayPool;
    tree->m_depth = init.depth;
    tree->m_axisMask = init.axisMask;
    tree->m_itemCapacity = init.itemCapacity;
    tree->m_cellCount = 2u << init.depth;
    tree->m_splitPlan =
        static_cast<std::int32_t*>(arrayPool->allocate(sizeof(std::int32_t) * (init.depth + 1), alignof(std::int32_t)));
    tree->m_cells = static_cast<GridItem**>(arrayPool->allocate(sizeof(GridItem*) * tree->m_cellCount, 16));
    tree->m_items = init.itemCapacity != 0
                        ? static_cast<GridItem*>(arrayPool->allocate(sizeof(GridItem) * init.itemCapacity, 16))
                        : nullptr;
    if (tree->m_splitPlan == nullptr || tree->m_cells == nullptr || (init.itemCapacity != 0 && tree->m_items == nullptr)) {
        destroy(tree, objectPool);
        return nullptr;
    }
    std::memset(tree->m_cells, 0, sizeof(GridItem*) * tree->m_cellCount);
    tree->Clear(bounds);
    return tree;
}

void DynamicAABBTree::destroy(DynamicAABBTree* tree, vorn::VoIAllocPool* objectPool) {
    if (tree == nullptr) return;
    if (tree->m_sweepEntries != nullptr) tree->m_pool->deallocate(tree->m_sweepEntries);
    if (tree->m_sweepStart != nullptr) tree->m_pool->deallocate(tree->m_sweepStart);
    if (tree->m_sweepWidth != nullptr) tree->m_pool->deallocate(tree->m_sweepWidth);
    if (tree->m_sweepScratch != nullptr) tree->m_pool->deallocate(tree->m_sweepScratch);
    if (tree->m_items != nullptr) tree->m_pool->deallocate(tree->m_items);
    if (tree->m_cells != nullptr) tree->m_pool->deallocate(tree->m_cells);
    if (tree->m_splitPlan != nullptr) tree->m_pool->deallocate(tree->m_splitPlan);
    tree->~DynamicAABBTree();
    objectPool->deallocate(tree);
}

void DynamicAABBTree::Clear(const PhysicsAABB& bounds) {
    m_sweepReady = false;
    m_itemsUsed = 0;
    m_bounds = bounds;
    std::memset(m_cells, 0, sizeof(GridItem*) * m_cellCount);
    for (int a = 0; a < 3; ++a) m_splits[a] = m_cellMask[a] = 0;
    m_cellsPerMetre = Vector4(0.0f);
    m_cellSize = Vector4(0.0f);

    float e[3];
    for (int a = 0; a < 3; ++a) {
        const float extent = bounds.max.getElem(a) - bounds.min.getElem(a);
        e[a] = (m_axisMask >> a) & 1u ? extent : -1.0f;
    }
    m_levelsUsed = static_cast<std::int32_t>(m_depth);
    for (std::uint32_t i = 0; i < m_depth; ++i) {
        int axis;
        if (e[0] > e[1])
            axis = e[0] > e[2] ? 0 : 2;
        else
            axis = e[1] > e[2] ? 1 : 2;
        // Also stops on a NaN extent, which compares false.
        if (!(e[axis] >= m_minCellExtent)) {
            m_splitPlan[i] = kStopLevel;
            m_levelsUsed = static_cast<std::int32_t>(i);
            break;
        }
        m_splitPlan[i] = axis;
        ++m_splits[axis];
        e[axis] *= 0.5f;
    }
    for (int a = 0; a < 3; ++a) {
        const int cells = 1 << m_splits[a];
        m_cellMask[a] = cells - 1;
        const float extent = bounds.max.getElem(a) - bounds.min.getElem(a);
        m_cellsPerMetre.setElem(a, extent > 0.0f && ((m_axisMask >> a) & 1u) ? cells / extent : 0.0f);
        m_cellSize.setElem(a, extent / cells);
    }
    m_cellStride[0] = 1 << (m_splits[1] + m_splits[2]);
    m_cellStride[1] = 1 << m_splits[2];
    m_cellStride[2] = 1;
}

bool DynamicAABBTree::cellRange(const Vector4& min, const Vector4& max, int lo[3], int hi[3]) const {
    // Non-finite bounds never reach the integer conversion.
    if (!isFiniteBox(min, max)) return false;
    for (int a = 0; a < 3; ++a) {
        const float scale = m_cellsPerMetre.getElem(a);
        const float origin = m_bounds.min.getElem(a);
        const float flo = (min.getElem(a) - origin) * scale;
        const float fhi = (max.getElem(a) - origin) * scale;
        // Truncation toward zero: a coordinate in (-1, 0) is cell 0. Testing
        // before converting keeps far boxes from overflowing the int.
        const float cells = static_cast<float>(m_cellMask[a]) + 1.0f;
        if (fhi <= -1.0f || flo >= cells) return false;
        lo[a] = flo < 0.0f ? 0 : static_cast<int>(flo);
        hi[a] = fhi >= cells ? m_cellMask[a] : static_cast<int>(fhi);
    }
    return true;
}

int DynamicAABBTree::AddGeom(PhysicsGeometry* g, const Vector4* bounds, bool reuseItems) {
    const Vector4 min = bounds != nullptr ? bounds[0] : g->m_worldAABB.min;
    const Vector4 max = bounds != nullptr ? bounds[1] : g->m_worldAABB.max;
    int lo[3], hi[3];
    if (!cellRange(min, max, lo, hi)) return 0;
    m_sweepReady = false;
    const std::uint64_t n = std::uint64_t(hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1);
    const auto storeRange = [&] {
        for (int a = 0; a < 3; ++a) {
            g->m_treeCellMin[a] = static_cast<std::int16_t>(lo[a]);
            g->m_treeCellMax[a] = static_cast<std::int16_t>(hi[a]);
        }
    };
    if (reuseItems) {
        if (n > m_itemCapacity / 4) return -1;
        storeRange();
        for (int x = lo[0]; x <= hi[0]; ++x)
            for (int y = lo[1]; y <= hi[1]; ++y)
                for (int z = lo[2]; z <= hi[2]; ++z) {
                    GridItem** head = &m_cells[x * m_cellStride[0] + y * m_cellStride[1] + z];
                    GridItem* item = *head;
                    while (item != nullptr && item->m_geometry != nullptr && item->m_geometry != g) item = item->m_next;
                    if (item == nullptr) {
                        if (m_itemsUsed >= m_itemCapacity) return 0;
                        item = &m_items[m_itemsUsed++];
                        item->m_next = *head;
                        *head = item;
                    }
                    item->m_geometry = g;
                }
        return 1;
    }
    if (n > 256) return -1;
    if (m_itemsUsed + n >= m_itemCapacity) return 0;
    storeRange();
    for (int x = lo[0]; x <= hi[0]; ++x)
        for (int y = lo[1]; y <= hi[1]; ++y)
            for (int z = lo[2]; z <= hi[2]; ++z) {
                GridItem** head = &m_cells[x * m_cellStride[0] + y * m_cellStride[1] + z];
                GridItem* item = &m_items[m_itemsUsed++];
                item->m_geometry = g;
                item->m_next = *head;
                *head = item;
            }
    return 1;
}

int DynamicAABBTree::RemoveGeom(PhysicsGeometry* g) {
    if (g->m_treeCellMin[0] == -1) return 0;
    m_sweepReady = false;
    for (int x = g->m_treeCellMin[0]; x <= g->m_treeCellMax[0]; ++x)
        for (int y = g->m_treeCellMin[1]; y <= g->m_treeCellMax[1]; ++y)
            for (int z = g->m_treeCellMin[2]; z <= g->m_treeCellMax[2]; ++z)
                for (GridItem* item = m_cells[x * m_cellStride[0] + y * m_cellStride[1] + z]; item != nullptr;
                     item = item->m_next)
                    if (item->m_geometry == g) item->m_geometry = nullptr;
    g->m_treeCellMin[0] = -1;
    return 1;
}

namespace {
bool boxesOverlap(const PhysicsAABB& a, const PhysicsAABB& b) {
    for (int i = 0; i < 3; ++i)
        if (a.max.getElem(i) < b.min.getElem(i) || b.max.getElem(i) < a.min.getElem(i)) return false;
    return true;
}
}  // namespace

bool DynamicAABBTree::prepareSweep() {
    m_sweepReady = false;
    if (m_itemCapacity == 0) return false;
    if (m_sweepEntries == nullptr) {
        m_sweepEntries = static_cast<SweepEntry*>(m_pool->allocate(sizeof(SweepEntry) * m_itemCapacity, 16));
        m_sweepStart = static_cast<std::uint32_t*>(m_pool->allocate(sizeof(std::uint32_t) * (m_cellCount + 1), 16));
        m_sweepWidth = static_cast<float*>(m_pool->allocate(sizeof(float) * m_cellCount, 16));
        m_sweepScratch = static_cast<std::uint32_t*>(m_pool->allocate(sizeof(std::uint32_t) * m_itemCapacity, 16));
        if (m_sweepEntries == nullptr || m_sweepStart == nullptr || m_sweepWidth == nullptr ||
            m_sweepScratch == nullptr) {
            for (void* p : {static_cast<void*>(m_sweepEntries), static_cast<void*>(m_sweepStart),
                            static_cast<void*>(m_sweepWidth), static_cast<void*>(m_sweepScratch)})
                if (p != nullptr) m_pool->deallocate(p);
            m_sweepEntries = nullptr;
            m_sweepStart = nullptr;
            m_sweepWidth = nullptr;
            m_sweepScratch = nullptr;
            return false;
        }
    }
    std::uint32_t n = 0;
    for (std::uint32_t cell = 0; cell < m_cellCount; ++cell) {
        m_sweepStart[cell] = n;
        float width = 0.0f;
        std::uint32_t previous = m_itemCapacity;
        for (GridItem* item = m_cells[cell]; item != nullptr; item = item->m_next) {
            const auto index = static_cast<std::uint32_t>(item - m_items);
            // The search gives candidates in list order by item number: a
            // list that is not newest-first (items reused) keeps the walk.
            if (index >= previous) return false;
            previous = index;
            const PhysicsGeometry* g = item->m_geometry;
            if (g == nullptr) continue;
            const float lo = g->m_worldAABB.min.getX(), hi = g->m_worldAABB.max.getX();
            if (!(lo <= hi) || !std::isfinite(hi - lo)) return false;
            width = std::max(width, hi - lo);
            m_sweepEntries[n++] = SweepEntry{lo, hi, index};
        }
        std::sort(m_sweepEntries + m_sweepStart[cell], m_sweepEntries + n,
                  [](const SweepEntry& a, const SweepEntry& b) { return a.minX < b.minX; });
        m_sweepWidth[cell] = width;
    }
    m_sweepStart[m_cellCount] = n;
    m_sweepReady = true;
    return true;
}

template <class Visit>
void DynamicAABBTree::visitOverlapping(const int lo[3], const int hi[3], const PhysicsAABB& box, Visit&& visit) {
    if (!m_sweepReady) {
        visitCandidates(lo, hi, [&](PhysicsGeometry* c) {
            if (boxesOverlap(box, c->m_worldAABB)) visit(c);
        });
        return;
    }
    const std::int32_t stamp = m_queryStamp.fetch_add(1, std::memory_order_relaxed) + 1;
    const float boxLo = box.min.getX(), boxHi = box.max.getX();
    for (int x = lo[0]; x <= hi[0]; ++x)
        for (int y = lo[1]; y <= hi[1]; ++y)
            for (int z = lo[2]; z <= hi[2]; ++z) {
                const auto cell = static_cast<std::uint32_t>(x * m_cellStride[0] + y * m_cellStride[1] + z);
                const SweepEntry* first = m_sweepEntries + m_sweepStart[cell];
                const SweepEntry* last = m_sweepEntries + m_sweepStart[cell + 1];
                if (first == last) continue;
                // Every box reaching boxLo starts within the cell's widest
                // box of it; the margin covers the rounding of the widths.
                const float width = m_sweepWidth[cell];
                const float from = boxLo - (width * 1.0001f + 1e-5f * (std::fabs(boxLo) + width) + 1e-30f);
                const SweepEntry* e = std::lower_bound(first, last, from,
                                                       [](const SweepEntry& s, float v) { return s.minX < v; });
                std::uint32_t n = 0;
                for (; e != last && e->minX <= boxHi; ++e) {
                    if (e->maxX < boxLo) continue;
                    if (!boxesOverlap(box, m_items[e->item].m_geometry->m_worldAABB)) continue;
                    m_sweepScratch[n++] = e->item;
                }
                // Newest item first, as the list runs.
                std::sort(m_sweepScratch, m_sweepScratch + n, [](std::uint32_t a, std::uint32_t b) { return a > b; });
                for (std::uint32_t i = 0; i < n; ++i) {
                    PhysicsGeometry* c = m_items[m_sweepScratch[i]].m_geometry;
                    if (c->m_queryStamp.exchange(stamp, std::memory_order_relaxed) == stamp) continue;
                    visit(c);
                }
            }
}

template <class Visit>
void DynamicAABBTree::visitCandidates(const int lo[3], const int hi[3], Visit&& visit) {
    const std::int32_t stamp = m_queryStamp.fetch_add(1, std::memory_order_relaxed) + 1;
    for (int x = lo[0]; x <= hi[0]; ++x)
        for (int y = lo[1]; y <= hi[1]; ++y)
            for (int z = lo[2]; z <= hi[2]; ++z)
                for (GridItem* item = m_cells[x * m_cellStride[0] + y * m_cellStride[1] + z]; item != nullptr;
                     item = item->m_next) {
                    PhysicsGeometry* c = item->m_geometry;
                    if (c == nullptr) continue;
                    // exchange, so two searches never both claim one candidate for one stamp
                    if (c->m_queryStamp.exchange(stamp, std::memory_order_relaxed) == stamp) continue;
                    visit(c);
                }
}

void DynamicAABBTree::CollideGeom(PhysicsCollisionSystem* system, PhysicsGeometry* g) {
    int lo[3], hi[3];
    if (!cellRange(g->m_worldAABB.min, g->m_worldAABB.max, lo, hi)) return;
    visitCandidates(lo, hi, [&](PhysicsGeometry* c) {
        if (c == g) return;
        if (!boxesOverlap(g->m_worldAABB, c->m_worldAABB)) return;
        if (!system->pairFilter(g, c)) return;
        system->addCollisionToBroadPhase(g, c);
    });
}

template <bool LowerAddressOnly>
void DynamicAABBTree::CollideGeomArray(PhysicsCollisionSystem* system, PhysicsGeometry** geoms, unsigned int count,
                                       const PhysicsAABB& unionBox) {
    if (count == 0) return;
    int lo[3], hi[3];
    if (!cellRange(unionBox.min, unionBox.max, lo, hi)) return;
    PhysicsRigidBody* body = geoms[0]->m_rigidBody;
    // Each geometry lies inside the union, so a candidate missing the union
    // misses them all.
    visitOverlapping(lo, hi, unionBox, [&](PhysicsGeometry* c) {
        if (body != nullptr && c->m_rigidBody == body) return;
        for (unsigned int i = 0; i < count; ++i) {
            PhysicsGeometry* a = geoms[i];
            // A body outside the active lists never searches, so its pairs are
            // taken from this side whatever the addresses.
            if (LowerAddressOnly ? !(a < c) && c->m_rigidBody != nullptr && c->m_rigidBody->isActive() : a == c)
                continue;
            if (!boxesOverlap(a->m_worldAABB, c->m_worldAABB)) continue;
            if (!system->pairFilter(a, c)) continue;
            system->addCollisionToBroadPhase(a, c);
        }
    });
}

template void DynamicAABBTree::CollideGeomArray<false>(PhysicsCollisionSystem*, PhysicsGeometry**, unsigned int,
                                                       const PhysicsAABB&);
template void DynamicAABBTree::CollideGeomArray<true>(PhysicsCollisionSystem*, PhysicsGeometry**, unsigned int,
                                                      const PhysicsAABB&);

}  // namespace Physics

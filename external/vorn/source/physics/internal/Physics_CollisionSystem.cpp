#include "physics/internal/Physics_CollisionSystem.h"

#include "physics/internal/Physics_IntersectionUnit.h"

#include <cstring>
#include <new>
#include <thread>
#include <utility>

#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoWorkerSet.h"
#include "physics/internal/Physics_Contact.h"
#include "physics/internal/Physics_World.h"

namespace Physics {

namespace {

bool isOversizedType(GeometryType type) {
    return type == Geometry_Plane || type == Geometry_QuadTreeMesh || type == Geometry_Heightfield ||
           type == Geometry_CQuadTreeMesh;
}

std::uint32_t workerCount(vorn::VoWorkerSet* set) { return set != nullptr ? set->getNumWorkers() : 0; }

}  // namespace

PhysicsCollisionSystem::PhysicsCollisionSystem(PhysicsCollisionSystem_Init* init)
    : m_broadPhaseCollisionCapacity(init->broadPhaseCollisionCapacity),
      m_externalContactCapacity(init->externalContactCapacity),
      m_broadphaseAABB(init->aabb),
      m_broadphaseType(init->broadphaseType),
      m_ccdResultCapacity(init->ccdResultCapacity),
      m_maxContactsPerPair(init->maxContactsPerPair),
      m_contactCapacity(init->contactCapacity),
      m_closeCacheCapacity(init->closeCacheCapacity),
      m_queryTriangleCapacity(init->queryTriangleCapacity),
      m_quadTreeQuerySlots(init->quadTreeQuerySlots),
      m_triangleCacheCount(init->triangleCacheCount),
      m_world(init->world),
      m_collisionWorkerSet(init->collisionWorkerSet),
      m_rayCastWorkerSet(init->rayCastWorkerSet) {
    m_pool = m_world != nullptr ? m_world->m_pool : nullptr;
    if (m_pool == nullptr) {
        m_valid = false;
        m_broadPhaseCollisionCapacity = 0;
        m_triangleCacheCount = 0;
        m_broadphaseType = 0;
    }

    if (m_triangleCacheCount != 0) {
        void* memory = m_pool->allocate(sizeof(TriangleCache) * m_triangleCacheCount, alignof(TriangleCache));
        if (memory == nullptr) {
            m_valid = false;
            m_triangleCacheCount = 0;
        } else {
            m_triangleCaches = static_cast<TriangleCache*>(memory);
            for (std::uint32_t i = 0; i < m_triangleCacheCount; ++i) {
                TriangleCache* block = new (&m_triangleCaches[i]) TriangleCache();
                block->m_prev = i > 0 ? &m_triangleCaches[i - 1] : nullptr;
                block->m_next = i + 1 < m_triangleCacheCount ? &m_triangleCaches[i + 1] : nullptr;
            }
            m_freeTriangleCaches = m_triangleCaches;
        }
    }

    if (m_broadPhaseCollisionCapacity != 0) {
        const std::uint32_t words = (m_broadPhaseCollisionCapacity + 31) / 32;
        void* pairs = m_pool->allocate(sizeof(BroadPhaseCollision) * m_broadPhaseCollisionCapacity, 16);
        void* mask = m_pool->allocate(sizeof(std::uint32_t) * words, alignof(std::uint32_t));
        if (pairs == nullptr || mask == nullptr) {
            if (pairs != nullptr) m_pool->deallocate(pairs);
            if (mask != nullptr) m_pool->deallocate(mask);
            m_valid = false;
            m_broadPhaseCollisionCapacity = 0;
        } else {
            m_broadPhaseCollisions = static_cast<BroadPhaseCollision*>(pairs);
            for (std::uint32_t i = 0; i < m_broadPhaseCollisionCapacity; ++i)
                new (&m_broadPhaseCollisions[i]) BroadPhaseCollision();
            m_broadPhaseFreeMask = static_cast<std::uint32_t*>(mask);
        }
    }

    if (m_pool != nullptr && m_externalContactCapacity != 0) {
        void* memory = m_pool->allocate(sizeof(PhysicsContact) * m_externalContactCapacity, alignof(PhysicsContact));
        if (memory == nullptr) {
            m_valid = false;
            m_externalContactCapacity = 0;
        } else {
            m_externalContacts = static_cast<PhysicsContact*>(memory);
            for (std::uint32_t i = 0; i < m_externalContactCapacity; ++i) new (&m_externalContacts[i]) PhysicsContact();
        }
    } else {
        m_externalContactCapacity = 0;
    }

    fillNarrowPhaseTable();

    // Counts one past the real ones, so the first call builds the units.
    m_collisionWorkerCount = m_collisionWorkerSet != nullptr ? workerCount(m_collisionWorkerSet) + 1 : 0;
    m_rayCastWorkerCount = m_rayCastWorkerSet != nullptr ? workerCount(m_rayCastWorkerSet) + 1 : 0;
    updateMultithreadedInformation();

    for (int i = 0; i < 32; ++i) m_pairFilterTable[i] = m_contactFilterTable[i] = 0xFFFFFFFFu;

    if (m_broadphaseType == 2) {
        m_staticTree = DynamicAABBTree::create(init->staticTreeInit, m_broadphaseAABB, m_pool, m_pool);
        m_dynamicTree = DynamicAABBTree::create(init->dynamicTreeInit, m_broadphaseAABB, m_pool, m_pool);
        if (m_staticTree == nullptr || m_dynamicTree == nullptr) {
            DynamicAABBTree::destroy(m_staticTree, m_pool);
            DynamicAABBTree::destroy(m_dynamicTree, m_pool);
            m_staticTree = m_dynamicTree = nullptr;
            m_broadphaseType = 0;
            m_valid = false;
        }
    }
    m_oversizedCount = m_activeOversizedCount = 0;
    reset();
}

PhysicsCollisionSystem::~PhysicsCollisionSystem() {
    DynamicAABBTree::destroy(m_staticTree, m_pool);
    DynamicAABBTree::destroy(m_dynamicTree, m_pool);
    if (m_pool == nullptr) return;
    // Jobs still running use the units and the pairs: let them end first.
    waitForCollisionJobs();
    destroyJobs();
    destroyUnits();
    if (m_externalContacts != nullptr) {
        for (std::uint32_t i = 0; i < m_externalContactCapacity; ++i) m_externalContacts[i].~PhysicsContact();
        m_pool->deallocate(m_externalContacts);
    }
    if (m_broadPhaseCollisions != nullptr) m_pool->deallocate(m_broadPhaseCollisions);
    if (m_broadPhaseFreeMask != nullptr) m_pool->deallocate(m_broadPhaseFreeMask);
    if (m_triangleCaches != nullptr) m_pool->deallocate(m_triangleCaches);
}

void PhysicsCollisionSystem::reset() {
    // Geometries must not keep lists of the records freed here: a later
    // removal would walk records that no longer name them.
    for (std::uint32_t i = 0; i < m_broadPhaseCollisionCapacity; ++i) {
        BroadPhaseCollision& pair = m_broadPhaseCollisions[i];
        if (pair.m_first != nullptr) pair.m_first->m_pairsAsFirst = nullptr;
        if (pair.m_second != nullptr) pair.m_second->m_pairsAsSecond = nullptr;
        pair = BroadPhaseCollision();
    }
    if (m_broadPhaseFreeMask != nullptr)
        std::memset(m_broadPhaseFreeMask, 0xFF, sizeof(std::uint32_t) * ((m_broadPhaseCollisionCapacity + 31) / 32));
    for (std::uint32_t i = 0; i < m_externalContactCapacity; ++i) m_externalContacts[i].reset(true);
    m_externalContactsUsed = 0;
    for (std::uint32_t i = 0; i < m_intersectionUnitCount; ++i)
        if (m_intersectionUnits[i] != nullptr) m_intersectionUnits[i]->reset();
    m_collisionChain = nullptr;
    m_chainCursor = nullptr;
}

void PhysicsCollisionSystem::destroyJobs() {
    // A worker still touches a job after its signal is raised: wait until
    // the set has let go of each one.
    for (std::uint32_t i = 0; i < m_collisionJobCount; ++i)
        while (m_collisionJobs[i].isPending()) std::this_thread::yield();
    for (std::uint32_t i = 0; i < m_collisionJobCount; ++i) {
        vorn::VoSignal* signal = &m_collisionJobs[i].m_signal;
        std::uint32_t at = m_collisionSignalCount;
        for (std::uint32_t k = 0; k < m_collisionSignalCount; ++k)
            if (m_collisionSignals[k] == signal) at = k;
        if (at == m_collisionSignalCount) {
            vorn::voErrnoSilent(vorn::VO_ENOATTR);
        } else {
            m_collisionSignals[at] = m_collisionSignals[--m_collisionSignalCount];
            m_collisionSignals[m_collisionSignalCount] = nullptr;
        }
        m_collisionJobs[i].~PhysicsCollisionJob();
    }
    if (m_collisionJobs != nullptr) m_pool->deallocate(m_collisionJobs);
    m_collisionJobs = nullptr;
    m_collisionJobCount = 0;
}

void PhysicsCollisionSystem::createJobs() {
    // One job per unit; never more than the signal list can wait on.
    const std::uint32_t count = m_intersectionUnitCount < kMaxSignals ? m_intersectionUnitCount : kMaxSignals;
    if (m_pool == nullptr || count == 0) return;
    void* memory = m_pool->allocate(sizeof(PhysicsCollisionJob) * count, alignof(PhysicsCollisionJob));
    if (memory == nullptr) {
        m_valid = false;
        return;
    }
    m_collisionJobs = static_cast<PhysicsCollisionJob*>(memory);
    for (std::uint32_t i = 0; i < count; ++i) {
        PhysicsCollisionJob* job = new (&m_collisionJobs[i]) PhysicsCollisionJob();
        job->m_index = static_cast<std::int32_t>(i);
        job->m_unit = m_intersectionUnits[i];
        job->m_system = this;
        job->m_signal.raise();
        if (m_collisionSignalCount >= kMaxSignals)
            vorn::voErrnoSilent(vorn::VO_EDOM);
        else
            m_collisionSignals[m_collisionSignalCount++] = &job->m_signal;
    }
    m_collisionJobCount = count;
}

void PhysicsCollisionSystem::destroyUnits() {
    for (std::uint32_t i = 0; i < m_intersectionUnitCount; ++i) {
        if (m_intersectionUnits[i] == nullptr) continue;
        m_intersectionUnits[i]->~PhysicsIntersectionUnit();
        m_pool->deallocate(m_intersectionUnits[i]);
    }
    if (m_intersectionUnits != nullptr) m_pool->deallocate(m_intersectionUnits);
    m_intersectionUnits = nullptr;
    m_intersectionUnitCount = 0;
}

void PhysicsCollisionSystem::createUnits(std::uint32_t count) {
    if (m_pool == nullptr || count == 0) return;
    void* array = m_pool->allocate(sizeof(PhysicsIntersectionUnit*) * count, alignof(PhysicsIntersectionUnit*));
    if (array == nullptr) {
        m_valid = false;
        return;
    }
    m_intersectionUnits = static_cast<PhysicsIntersectionUnit**>(array);
    PhysicsIntersectionUnit_Init init;
    init.ccdResultCapacity = m_ccdResultCapacity / count;
    init.maxContactsPerPair = m_maxContactsPerPair;
    init.contactCapacity = m_contactCapacity / count;
    init.closeCacheCapacity = m_closeCacheCapacity;
    init.queryTriangleCapacity = m_queryTriangleCapacity;
    init.quadTreeQuerySlots = m_quadTreeQuerySlots;
    init.world = m_world;
    for (std::uint32_t i = 0; i < count; ++i) {
        void* memory = m_pool->allocate(sizeof(PhysicsIntersectionUnit), alignof(PhysicsIntersectionUnit));
        m_intersectionUnits[i] = memory != nullptr ? new (memory) PhysicsIntersectionUnit(&init) : nullptr;
        if (memory == nullptr) m_valid = false;
    }
    m_intersectionUnitCount = count;
}

void PhysicsCollisionSystem::updateMultithreadedInformation() {
    if (m_collisionWorkerSet == nullptr) {
        if (m_intersectionUnits == nullptr) {
            m_collisionJobsMultithreaded = 0;
            createUnits(1);
        }
    } else {
        const std::uint32_t n = workerCount(m_collisionWorkerSet);
        if (n != m_collisionWorkerCount) {
            waitForCollisionJobs();
            destroyJobs();
            destroyUnits();
            m_collisionWorkerCount = n;
            m_collisionJobsMultithreaded = n != 0;
            // One unit and job per worker, never more than can be waited on.
            createUnits(n == 0 ? 1 : (n < kMaxSignals ? n : kMaxSignals));
            createJobs();
        }
    }
    if (m_rayCastWorkerSet == nullptr) {
        m_rayCastJobsMultithreaded = 0;
        m_rayCastWorkerCount = 0;
    } else {
        const std::uint32_t n = workerCount(m_rayCastWorkerSet);
        if (n != m_rayCastWorkerCount) {
            m_rayCastWorkerCount = n;
            m_rayCastJobsMultithreaded = n != 0;
        }
    }
}

void PhysicsCollisionSystem::addCollisionToBroadPhase(PhysicsGeometry* a, PhysicsGeometry* b) {
    if (a->m_rigidBody == b->m_rigidBody) return;  // same body, or both static
    if (m_broadPhaseCollisionCapacity == 0) return;
    std::uint32_t index;
    if (m_rebuilding) {
        if (b->m_rigidBody != nullptr && (a->m_rigidBody == nullptr || !a->m_rigidBody->isActive()) &&
            !b->m_rigidBody->isActive() && !(a < b))
            return;
        // A full pool drops the pair.
        if (m_broadPhaseUsed >= m_broadPhaseCollisionCapacity) return;
        index = m_broadPhaseUsed++;
    } else {
        index = m_broadPhaseCollisionCapacity;
        const std::uint32_t words = (m_broadPhaseUsed + 31) / 32;
        for (std::uint32_t w = 0; w < words; ++w) {
            if (m_broadPhaseFreeMask[w] == 0) continue;
            const std::uint32_t candidate = w * 32 + static_cast<std::uint32_t>(__builtin_ctz(m_broadPhaseFreeMask[w]));
            if (candidate < m_broadPhaseUsed) index = candidate;
            break;
        }
        if (index == m_broadPhaseCollisionCapacity) {
            if (m_broadPhaseUsed >= m_broadPhaseCollisionCapacity) return;
            index = m_broadPhaseUsed++;
        }
    }
    m_broadPhaseFreeMask[index / 32] &= ~(1u << (index % 32));
    BroadPhaseCollision* pair = &m_broadPhaseCollisions[index];
    *pair = BroadPhaseCollision();
    PhysicsGeometry* first = a < b ? a : b;
    PhysicsGeometry* second = a < b ? b : a;
    pair->m_first = first;
    pair->m_second = second;
    if (first->m_rigidBody != nullptr) {
        pair->m_nextOfFirst = first->m_pairsAsFirst;
        if (first->m_pairsAsFirst != nullptr) first->m_pairsAsFirst->m_prevOfFirst = pair;
    }
    first->m_pairsAsFirst = pair;
    if (second->m_rigidBody != nullptr) {
        pair->m_nextOfSecond = second->m_pairsAsSecond;
        if (second->m_pairsAsSecond != nullptr) second->m_pairsAsSecond->m_prevOfSecond = pair;
    }
    second->m_pairsAsSecond = pair;
}

void PhysicsCollisionSystem::releasePair(BroadPhaseCollision* pair) {
    PhysicsGeometry* first = pair->m_first;
    PhysicsGeometry* second = pair->m_second;
    if (first != nullptr && first->m_rigidBody != nullptr) {
        if (pair->m_prevOfFirst != nullptr)
            pair->m_prevOfFirst->m_nextOfFirst = pair->m_nextOfFirst;
        else if (first->m_pairsAsFirst == pair)
            first->m_pairsAsFirst = pair->m_nextOfFirst;
        if (pair->m_nextOfFirst != nullptr) pair->m_nextOfFirst->m_prevOfFirst = pair->m_prevOfFirst;
    } else if (first != nullptr && first->m_pairsAsFirst == pair) {
        first->m_pairsAsFirst = nullptr;
    }
    if (second != nullptr && second->m_rigidBody != nullptr) {
        if (pair->m_prevOfSecond != nullptr)
            pair->m_prevOfSecond->m_nextOfSecond = pair->m_nextOfSecond;
        else if (second->m_pairsAsSecond == pair)
            second->m_pairsAsSecond = pair->m_nextOfSecond;
        if (pair->m_nextOfSecond != nullptr) pair->m_nextOfSecond->m_prevOfSecond = pair->m_prevOfSecond;
    } else if (second != nullptr && second->m_pairsAsSecond == pair) {
        second->m_pairsAsSecond = nullptr;
    }
    pair->m_nextOfFirst = pair->m_prevOfFirst = pair->m_nextOfSecond = pair->m_prevOfSecond = nullptr;
    const std::uint32_t index = static_cast<std::uint32_t>(pair - m_broadPhaseCollisions);
    m_broadPhaseFreeMask[index / 32] |= 1u << (index % 32);
}

void PhysicsCollisionSystem::insertGeometryIntoBroadphase(PhysicsGeometry* g, const PhysicsAABB* aabb) {
    if (m_broadphaseType != 2) return;
    vorn::VoCriticalSectionLock lock(m_lock);
    if (aabb == nullptr) {
        if (!refreshWorldAABB(g)) return;
    } else {
        g->m_worldAABB = *aabb;
    }
    // Bounds with NaN or infinity never enter the broad phase.
    if (!isFiniteBox(g->m_worldAABB.min, g->m_worldAABB.max)) return;
    if (isOversizedType(g->m_type)) {
        for (std::uint32_t i = 0; i < m_oversizedCount; ++i)
            if (m_oversizedGeometries[i] == g) return;
        if (m_oversizedCount >= kMaxOversized) return;
        m_oversizedGeometries[m_oversizedCount] = g;
        m_oversizedAABBs[m_oversizedCount] = g->m_worldAABB;
        ++m_oversizedCount;
        ++m_activeOversizedCount;
        return;
    }
    if (g->m_rigidBody == nullptr)
        m_staticTree->AddGeom(g, nullptr, true);
    else
        m_dynamicTree->AddGeom(g, nullptr, !m_rebuilding);
}

bool PhysicsCollisionSystem::removeGeometryFromCollisionSystem(PhysicsGeometry* g) {
    vorn::VoCriticalSectionLock lock(m_lock);
    if (g->m_rigidBody != nullptr) {
        // A head that does not name the geometry is stale: drop it rather than loop on it.
        while (g->m_pairsAsFirst != nullptr) {
            if (g->m_pairsAsFirst->m_first != g) g->m_pairsAsFirst = nullptr;
            else releasePair(g->m_pairsAsFirst);
        }
        while (g->m_pairsAsSecond != nullptr) {
            if (g->m_pairsAsSecond->m_second != g) g->m_pairsAsSecond = nullptr;
            else releasePair(g->m_pairsAsSecond);
        }
    } else {
        // Every pair in use, not only the chained ones: a pair registered
        // but not yet chained would otherwise keep pointing at it.
        for (std::uint32_t i = 0; i < m_broadPhaseUsed; ++i) {
            if (m_broadPhaseFreeMask[i / 32] & (1u << (i % 32))) continue;
            BroadPhaseCollision* pair = &m_broadPhaseCollisions[i];
            if (pair->m_first != g && pair->m_second != g) continue;
            releasePair(pair);
            pair->m_first = pair->m_second = nullptr;
            pair->m_contactCount = 0;
        }
    }
    if (m_broadphaseType != 2) return true;
    DynamicAABBTree* tree = g->m_rigidBody != nullptr ? m_dynamicTree : m_staticTree;
    return tree->RemoveGeom(g) != 0;
}

void PhysicsCollisionSystem::setBroadphaseAABB(const PhysicsAABB& box) {
    {
        vorn::VoCriticalSectionLock lock(m_lock);
        m_broadphaseAABB = box;
        if (m_broadphaseType != 2) return;
        m_staticTree->Clear(box);
        m_dynamicTree->Clear(box);
        m_oversizedCount = m_activeOversizedCount = 0;
    }
    if (m_world == nullptr) return;
    for (PhysicsRigidBody* body = m_world->m_firstBody; body != nullptr; body = body->m_nextBody)
        for (PhysicsGeometry* g = body->m_firstGeometry; g != nullptr; g = g->m_nextGeometry) {
            g->m_treeCellMin[0] = -1;
            insertGeometryIntoBroadphase(g, nullptr);
        }
    for (PhysicsFixedObject* object = m_world->m_firstFixedObject; object != nullptr;
         object = object->m_nextFixedObject)
        for (PhysicsGeometry* g = object->m_firstGeometry; g != nullptr; g = g->m_nextGeometry) {
            g->m_treeCellMin[0] = -1;
            insertGeometryIntoBroadphase(g, nullptr);
        }
}

void PhysicsCollisionSystem::refreshActiveOversizedGeoms(PhysicsGeometry** geoms, unsigned int count) {
    vorn::VoCriticalSectionLock lock(m_lock);
    if (count > m_oversizedCount) count = m_oversizedCount;
    std::uint32_t activeEnd = m_oversizedCount - count;
    std::int32_t inactiveStart = static_cast<std::int32_t>(m_oversizedCount) - 1;
    for (unsigned int i = 0; i < count; ++i) {
        std::uint32_t at = m_oversizedCount;
        for (std::uint32_t k = 0; k < m_oversizedCount; ++k)
            if (m_oversizedGeometries[k] == geoms[i]) at = k;
        if (at == m_oversizedCount) continue;
        if (geoms[i]->flag(PhysicsGeometry::kCollideable)) {
            std::swap(m_oversizedGeometries[at], m_oversizedGeometries[activeEnd]);
            ++activeEnd;
        } else {
            std::swap(m_oversizedGeometries[at], m_oversizedGeometries[inactiveStart]);
            --inactiveStart;
        }
    }
    m_activeOversizedCount = activeEnd;
    for (std::uint32_t k = 0; k < m_oversizedCount; ++k) m_oversizedAABBs[k] = m_oversizedGeometries[k]->m_worldAABB;
}

void PhysicsCollisionSystem::rebuildRigidbodyBroadphase(PhysicsRigidBody* firstActive) {
    if (m_broadphaseType != 2 || m_world == nullptr) return;
    // Cleared under the lock too: other threads may insert body geometries.
    vorn::VoCriticalSectionLock lock(m_lock);
    m_dynamicTree->Clear(m_broadphaseAABB);
    m_broadPhaseUsed = 0;
    if (m_broadPhaseFreeMask != nullptr)
        std::memset(m_broadPhaseFreeMask, 0xFF, sizeof(std::uint32_t) * ((m_broadPhaseCollisionCapacity + 31) / 32));
    m_rebuilding = 1;

    for (PhysicsRigidBody* body = m_world->m_firstBody; body != nullptr; body = body->m_nextBody)
        for (PhysicsGeometry* g = body->m_firstGeometry; g != nullptr; g = g->m_nextGeometry) {
            g->m_treeCellMin[0] = -1;
            g->m_pairsAsFirst = g->m_pairsAsSecond = nullptr;
            if (body->isActive() && !g->flag(PhysicsGeometry::kBoundsSwept)) {
                const Vector4 d = body->m_previousPosition - *body->m_position;
                Vector4 box[2];
                if (g_geomAABBFunctions[g->m_type] != nullptr) {
                    g->calculateMovingAABB(g->m_worldMatrix, &d, box, nullptr);
                    g->m_worldAABB.min = box[0];
                    g->m_worldAABB.max = box[1];
                }
            }
            if (g->flag(PhysicsGeometry::kCollideable)) m_dynamicTree->AddGeom(g, nullptr, false);
            g->setFlag(PhysicsGeometry::kBoundsSwept, false);
        }
    m_dynamicTree->prepareSweep();

    PhysicsGeometry* gathered[64];
    for (PhysicsRigidBody* body = firstActive; body != nullptr; body = body->m_nextActive) {
        unsigned int count = 0;
        PhysicsAABB unionBox;
        bool any = false;
        for (PhysicsGeometry* g = body->m_firstGeometry; g != nullptr; g = g->m_nextGeometry) {
            const bool take = g->flag(PhysicsGeometry::kCollideable) && count < 64 &&
                              isFiniteBox(g->m_worldAABB.min, g->m_worldAABB.max);
            if (take) gathered[count++] = g;
            if (!any && !take) continue;
            // Geometries that cannot be placed take part in no pair.
            if (!isFiniteBox(g->m_worldAABB.min, g->m_worldAABB.max)) continue;
            unionBox.min = any ? minPerElem(unionBox.min, g->m_worldAABB.min) : g->m_worldAABB.min;
            unionBox.max = any ? maxPerElem(unionBox.max, g->m_worldAABB.max) : g->m_worldAABB.max;
            any = true;
        }
        for (unsigned int i = 0; i < count; ++i)
            for (std::uint32_t k = 0; k < m_activeOversizedCount; ++k)
                if (pairFilter(gathered[i], m_oversizedGeometries[k]))
                    addCollisionToBroadPhase(gathered[i], m_oversizedGeometries[k]);
        m_staticTree->CollideGeomArray<false>(this, gathered, count, unionBox);
        if (m_useBothIDs)
            m_dynamicTree->CollideGeomArray<false>(this, gathered, count, unionBox);
        else
            m_dynamicTree->CollideGeomArray<true>(this, gathered, count, unionBox);
    }
    m_rebuilding = 0;
}

void PhysicsCollisionSystem::updateCCDStage1(PhysicsRigidBody* firstActive) {
    // A null list is the world's CCD switch being off.
    if (firstActive == nullptr || m_world == nullptr || !m_world->m_ccdEnabled) return;
}

void PhysicsCollisionSystem::updateCCDStage2() {}

void PhysicsCollisionSystem::selectPair(BroadPhaseCollision* pair, BroadPhaseCollision** chain,
                                        std::uint32_t* unitIndex) {
    if (m_intersectionUnitCount != 0 && m_intersectionUnits[*unitIndex] != nullptr) {
        PhysicsIntersectionUnit* unit = m_intersectionUnits[*unitIndex];
        pair->m_nextInUnit = unit->m_pairList;
        unit->m_pairList = pair;
    }
    if (m_collisionJobsMultithreaded && m_intersectionUnitCount > 1) *unitIndex = (*unitIndex + 1) % m_intersectionUnitCount;
    pair->m_nextInChain = *chain;
    *chain = pair;
    ++m_pairsThisStep;
}

void PhysicsCollisionJob::doJob() {
    if (m_ccdMode == 0 && m_system != nullptr && m_unit != nullptr)
        m_system->processChain(m_unit, static_cast<std::uint32_t>(m_index) + 1);
    m_signal.raise();
}

void PhysicsCollisionSystem::processChain(PhysicsIntersectionUnit* unit, std::uint32_t token) {
    const auto lock = [this, token] {
        for (;;) {
            std::uint32_t expected = 0;
            if (m_chainLock.compare_exchange_weak(expected, token, std::memory_order_acquire,
                                                  std::memory_order_relaxed))
                return;
            std::this_thread::yield();
        }
    };
    const auto unlock = [this, token] {
        std::uint32_t expected = token;
        m_chainLock.compare_exchange_strong(expected, 0, std::memory_order_release, std::memory_order_relaxed);
    };
    lock();
    while (BroadPhaseCollision* pair = m_chainCursor) {
        m_chainCursor = pair->m_nextInChain;
        unlock();
        unit->applyBroadPhaseCollision(this, pair);
        lock();
    }
    unlock();
}

void PhysicsCollisionSystem::runCollisionJobs() {
    if (!m_collisionJobsMultithreaded || m_collisionJobCount == 0 || m_collisionWorkerSet == nullptr) {
        if (m_intersectionUnitCount != 0 && m_intersectionUnits[0] != nullptr)
            processChain(m_intersectionUnits[0], 0xFFFFFFFFu);
        return;
    }
    for (std::uint32_t i = 0; i < m_collisionJobCount; ++i) {
        PhysicsCollisionJob& job = m_collisionJobs[i];
        job.m_ccdMode = 0;
        if (job.m_unit == nullptr || job.m_unit->m_pairList == nullptr) {
            job.m_signal.raise();
            continue;
        }
        // The worker that ran the job last may still be letting go of it
        // after raising its signal: push it again only once it has.
        while (job.isPending()) std::this_thread::yield();
        job.m_signal.reset();
        // A job the set cannot queue runs here, so no wait hangs on it.
        if (m_collisionWorkerSet->pushJob(job) != vorn::VO_EOK) job.runHere();
    }
}

void PhysicsCollisionSystem::waitForCollisionJobs() {
    if (m_collisionSignalCount == 0) return;
    const vorn::VoIWaitable* signals[kMaxSignals];
    for (std::uint32_t i = 0; i < m_collisionSignalCount; ++i) signals[i] = m_collisionSignals[i];
    vorn::voWaitForMultiple(signals, m_collisionSignalCount, vorn::VO_INFINITE, true, nullptr);
}

void PhysicsCollisionSystem::updateStage2(PhysicsRigidBody* firstActive) {
    updateCCDStage2();
    for (std::uint32_t i = 0; i < m_intersectionUnitCount; ++i) {
        PhysicsIntersectionUnit* unit = m_intersectionUnits[i];
        if (unit == nullptr) continue;
        unit->m_pairList = nullptr;
        unit->m_nextContact = unit->m_contacts;
        unit->m_contactsUsed = 0;
    }
    m_collisionChain = nullptr;
    m_chainCursor = nullptr;
    m_firstPairOfStage2 = nullptr;
    std::uint32_t unitIndex = 0;
    const auto take = [&](BroadPhaseCollision* pair) {
        selectPair(pair, &m_collisionChain, &unitIndex);
        if (m_firstPairOfStage2 == nullptr) m_firstPairOfStage2 = pair;
    };
    for (PhysicsRigidBody* body = firstActive; body != nullptr; body = body->m_nextActive)
        for (PhysicsGeometry* g = body->m_firstGeometry; g != nullptr; g = g->m_nextGeometry) {
            if (g->m_rigidBody == nullptr) continue;
            for (BroadPhaseCollision* pair = g->m_pairsAsFirst; pair != nullptr; pair = pair->m_nextOfFirst) {
                PhysicsRigidBody* other = pair->m_second->m_rigidBody;
                if ((other == nullptr && body->m_collideWithStaticGeometry) || (other != nullptr && other != body))
                    take(pair);
            }
            for (BroadPhaseCollision* pair = g->m_pairsAsSecond; pair != nullptr; pair = pair->m_nextOfSecond) {
                PhysicsRigidBody* other = pair->m_first->m_rigidBody;
                if ((other == nullptr && body->m_collideWithStaticGeometry) ||
                    (other != nullptr && other != body && !other->isActive()))
                    take(pair);
            }
        }
    m_chainCursor = m_collisionChain;
    runCollisionJobs();
}

void PhysicsCollisionSystem::updateStage3(PhysicsIsland** islandsToWake) {
    if (m_collisionJobsMultithreaded && m_collisionJobCount != 0) waitForCollisionJobs();
    m_stage3StartedJobs = 0;
    *islandsToWake = nullptr;
    for (std::uint32_t i = 0; i < m_intersectionUnitCount; ++i)
        if (m_intersectionUnits[i] != nullptr) m_intersectionUnits[i]->m_pairList = nullptr;
    for (BroadPhaseCollision* pair = m_collisionChain; pair != nullptr; pair = pair->m_nextInChain) {
        if (pair->m_contactCount <= 0 || pair->m_first == nullptr) continue;
        PhysicsRigidBody* second = pair->m_second->m_rigidBody;
        PhysicsRigidBody* first = pair->m_first->m_rigidBody;
        PhysicsIsland* island = nullptr;
        if (second != nullptr && !second->isActive()) {
            if (!second->m_inIsland) continue;
            island = second->m_island;
        } else if (first != nullptr && !first->isActive() && first->m_inIsland) {
            island = first->m_island;
        }
        if (island == nullptr) continue;
        bool listed = false;
        for (PhysicsIsland* i = *islandsToWake; i != nullptr && !listed; i = i->m_nextToWake) listed = i == island;
        if (listed) continue;
        island->m_nextToWake = *islandsToWake;
        *islandsToWake = island;
        m_stage3StartedJobs = 1;
    }
    if (*islandsToWake == nullptr) return;

    BroadPhaseCollision* added = nullptr;
    std::uint32_t unitIndex = 0;
    for (PhysicsIsland* island = *islandsToWake; island != nullptr; island = island->m_nextToWake)
        for (PhysicsRigidBody* body = island->m_firstBody; body != nullptr; body = body->m_nextInIsland)
            for (PhysicsGeometry* g = body->m_firstGeometry; g != nullptr; g = g->m_nextGeometry) {
                for (BroadPhaseCollision* pair = g->m_pairsAsFirst; pair != nullptr; pair = pair->m_nextOfFirst) {
                    PhysicsRigidBody* other = pair->m_second->m_rigidBody;
                    const bool take = other == nullptr ? body->m_collideWithStaticGeometry
                                                       : other != body && other->m_island == island &&
                                                             other->m_inIsland && !other->isActive();
                    if (take) selectPair(pair, &added, &unitIndex);
                }
                for (BroadPhaseCollision* pair = g->m_pairsAsSecond; pair != nullptr; pair = pair->m_nextOfSecond) {
                    if (pair->m_first->m_rigidBody != nullptr || !body->m_collideWithStaticGeometry) continue;
                    selectPair(pair, &added, &unitIndex);
                }
            }
    if (added == nullptr) {
        // Nothing new to collide. Jobs would only start for units that got
        // pairs, so colliding the chain again here alone would make a
        // single-threaded step differ from a threaded one.
        m_chainCursor = nullptr;
        return;
    }
    if (m_firstPairOfStage2 != nullptr)
        m_firstPairOfStage2->m_nextInChain = added;
    else
        m_collisionChain = added;
    m_chainCursor = m_collisionChain;
    runCollisionJobs();
}

}  // namespace Physics

#include "physics/internal/Physics_Material.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/memory/VoIAllocPool.h"
#include "physics/internal/Physics_World.h"

namespace Physics {

namespace {

float mixValue(float a, float b) { return a == b ? a : std::sqrt(a * b); }

// Softness: one side at zero (hard) takes the other's value.
float mixSoft(float a, float b) {
    if (a == b) return a;
    if (a == 0.0f) return b;
    if (b == 0.0f) return a;
    return std::sqrt(a * b);
}

}  // namespace

PhysicsMaterialManager::~PhysicsMaterialManager() {
    if (m_materials != nullptr && m_world != nullptr && m_world->m_pool != nullptr)
        m_world->m_pool->deallocate(m_materials);
}

bool PhysicsMaterialManager::createMaterialMemory(unsigned int count, unsigned long extraSize,
                                                  unsigned long alignment) {
    if (m_created) return m_materials != nullptr || m_count == 0;
    m_created = true;
    m_stride = PhysicsWorld::padSize(PhysicsWorld::padSize(kMaterialRecordSize, alignment) + extraSize, alignment);
    if (count == 0) return true;
    vorn::VoIAllocPool* pool = m_world != nullptr ? m_world->m_pool : nullptr;
    void* block = pool != nullptr ? pool->allocate(count * m_stride, 16) : nullptr;
    if (block == nullptr) return false;  // no block: every look-up gives null
    std::memset(block, 0, count * m_stride);
    m_materials = static_cast<unsigned char*>(block);
    m_count = count;
    for (unsigned int i = 0; i < count; ++i) new (m_materials + i * m_stride) PhysicsMaterial();
    return true;
}

PhysicsMaterial* PhysicsMaterialManager::getMaterial(unsigned int index) const {
    if (m_materials == nullptr || index >= m_count) return nullptr;
    return reinterpret_cast<PhysicsMaterial*>(m_materials + index * m_stride);
}

PhysicsMaterial* PhysicsMaterialManager::findMaterialFromFourCC(unsigned int code) const {
    for (unsigned int i = 0; i < m_count; ++i)
        if (getMaterial(i)->fourCC == code) return getMaterial(i);
    return getMaterial(0);
}

unsigned int PhysicsMaterialManager::getMaterialIndex(const PhysicsMaterial* material) const {
    const auto* p = reinterpret_cast<const unsigned char*>(material);
    if (m_materials == nullptr || p < m_materials || p >= m_materials + m_count * m_stride) return m_count;
    return static_cast<unsigned int>((p - m_materials) / m_stride);
}

const PhysicsMaterial* PhysicsMaterialManager::mixMaterialsCached(const PhysicsMaterial* a, const PhysicsMaterial* b,
                                                                  PhysicsMixMaterial* cache) {
    if (a == b) return a;
    if ((cache->m_materialA == a && cache->m_materialB == b) || (cache->m_materialA == b && cache->m_materialB == a))
        return &cache->m_mixed;
    cache->m_materialA = a;
    cache->m_materialB = b;
    PhysicsMaterial& m = cache->m_mixed;
    m.restitution = mixValue(a->restitution, b->restitution);
    m.friction = mixValue(a->friction, b->friction);
    m.cfm = mixValue(a->cfm, b->cfm);
    m.correctionVel = mixValue(a->correctionVel, b->correctionVel);
    m.minBounceVel = mixValue(a->minBounceVel, b->minBounceVel);
    if (a->minSoftK > 0.0f || b->minSoftK > 0.0f || a->minSoftS > 0.0f || b->minSoftS > 0.0f) {
        m.minSoftK = mixSoft(a->minSoftK, b->minSoftK);
        m.minSoftS = mixSoft(a->minSoftS, b->minSoftS);
        m.maxSoftK = mixSoft(a->maxSoftK, b->maxSoftK);
        m.maxSoftS = mixSoft(a->maxSoftS, b->maxSoftS);
        m.speedForMaxSoftness = mixSoft(a->speedForMaxSoftness, b->speedForMaxSoftness);
    }
    if (a->dynamicScale > 0.0f) {
        m.dynamicScale = a->dynamicScale;
        m.dynamicThreshold = a->dynamicThreshold;
    } else if (b->dynamicScale > 0.0f) {
        m.dynamicScale = b->dynamicScale;
        m.dynamicThreshold = b->dynamicThreshold;
    } else {
        m.dynamicScale = 0.0f;
    }
    return &m;
}

}  // namespace Physics

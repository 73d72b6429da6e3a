#pragma once
// Surface materials: one block per world, each material followed by the
// game's data blocks, found by four-character code and mixed per contact.

#include <cstdint>

namespace Physics {

class PhysicsWorld;

struct PhysicsMaterial {
    std::uint32_t fourCC = 0;
    float restitution = 0.0f;
    float friction = 0.4f;
    float cfm = 0.01f;
    float correctionVel = 1.0f;
    float minBounceVel = 0.0f;
    float minSoftK = 0.0f;
    float minSoftS = 0.0f;
    float maxSoftK = 0.0f;
    float maxSoftS = 0.0f;
    float speedForMaxSoftness = 0.0f;
    float dynamicScale = 0.0f;
    float dynamicThreshold = 0.1f;
    std::uint32_t colour = 0xB4FFFFFFu;
    bool ellipsoid = true;
};

// The size the stride starts from, whatever the compiler pads the record to.
constexpr unsigned long kMaterialRecordSize = 60;
static_assert(sizeof(PhysicsMaterial) <= kMaterialRecordSize, "material record outgrew its slot");

// The last pair a solver mixed.
struct PhysicsMixMaterial {
    const PhysicsMaterial* m_materialA = nullptr;
    const PhysicsMaterial* m_materialB = nullptr;
    PhysicsMaterial m_mixed;
};

class PhysicsMaterialManager {
public:
    explicit PhysicsMaterialManager(PhysicsWorld* world) : m_world(world) {}
    ~PhysicsMaterialManager();
    PhysicsMaterialManager(const PhysicsMaterialManager&) = delete;
    PhysicsMaterialManager& operator=(const PhysicsMaterialManager&) = delete;

    // Builds the block once; false when it cannot be allocated.
    bool createMaterialMemory(unsigned int count, unsigned long extraSize, unsigned long alignment);
    // Null before the block exists and when it holds no material; an
    // unknown code gives the first material.
    PhysicsMaterial* findMaterialFromFourCC(unsigned int code) const;
    PhysicsMaterial* getMaterial(unsigned int index) const;
    unsigned int getMaterialIndex(const PhysicsMaterial* material) const;
    static const PhysicsMaterial* mixMaterialsCached(const PhysicsMaterial* a, const PhysicsMaterial* b,
                                                     PhysicsMixMaterial* cache);

    PhysicsWorld* m_world;
    unsigned char* m_materials = nullptr;
    std::uint32_t m_count = 0;
    std::uint64_t m_stride = 0;
    bool m_created = false;
};

}  // namespace Physics

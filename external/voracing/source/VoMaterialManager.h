#pragma once
// The racing layer's physics material manager: systems add their per-
// material data entries while it is open. No material data set is loaded
// in this build, so entries are only counted out.

#include <cstdint>

namespace vorn {
class VoDataSetManager;
class VoIAllocPool;
class VoPhysicsMaterialManager;
class VoPhysicsWorld;
}  // namespace vorn

namespace voRacing {

class VoMaterialManager {
public:
    VoMaterialManager(vorn::VoPhysicsWorld& world, vorn::VoIAllocPool& pool, unsigned int entryCapacity,
                      vorn::VoDataSetManager& dataSets)
        : m_world(world), m_pool(pool), m_entryCapacity(entryCapacity), m_dataSets(dataSets) {}
    VoMaterialManager(const VoMaterialManager&) = delete;
    VoMaterialManager& operator=(const VoMaterialManager&) = delete;

    // The entry's handle; -1 when all entries are taken or the size is 0.
    int addMaterialDataEntry(std::uint32_t size) {
        if (size == 0 || m_entryCount >= m_entryCapacity) return -1;
        return static_cast<int>(m_entryCount++);
    }
    unsigned int getEntryCount() const { return m_entryCount; }
    unsigned int getEntryCapacity() const { return m_entryCapacity; }
    vorn::VoPhysicsWorld& getWorld() const { return m_world; }
    // The engine's manager of the world's materials; none while no material
    // data set is loaded.
    vorn::VoPhysicsMaterialManager* getPhysicsMaterialManager() const { return nullptr; }

private:
    vorn::VoPhysicsWorld& m_world;
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    unsigned int m_entryCapacity;
    unsigned int m_entryCount = 0;
    [[maybe_unused]] vorn::VoDataSetManager& m_dataSets;
};

}  // namespace voRacing

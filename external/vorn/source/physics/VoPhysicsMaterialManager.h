#pragma once
// Reads the surface materials from their XML document into the physics
// world's material block, with the game's data blocks after each material.

#include <cstdint>

namespace Physics {
class PhysicsWorld;
struct PhysicsMaterial;
}  // namespace Physics

namespace vorn {

class VoIAllocPool;
class VoXmlTree;
class VoXmlTreeNode;

class VoPhysicsMaterialManager {
public:
    using DataReader = void (*)(void* block, const VoXmlTreeNode* node);
    using DataRemapper = void (*)(void* block, const VoXmlTreeNode* node);
    static constexpr unsigned int kNoEntry = 0xFFFFFFFFu;

    VoPhysicsMaterialManager(Physics::PhysicsWorld& world, VoIAllocPool& pool, unsigned int maxEntries);
    ~VoPhysicsMaterialManager();
    VoPhysicsMaterialManager(const VoPhysicsMaterialManager&) = delete;
    VoPhysicsMaterialManager& operator=(const VoPhysicsMaterialManager&) = delete;

    // The entry's index, or kNoEntry once the materials are read or the table is full.
    unsigned int addDataEntry(unsigned int size, DataReader reader, DataRemapper remapper);
    // Byte offset of an entry's block from the start of its material.
    unsigned int dataEntryOffset(unsigned int entry) const;
    // Reads root "MATERIALS" with its "MATERIAL" children. A material with a
    // bad name or value is skipped with a logged line; false without the root
    // or when the world gives no memory.
    bool initialise(VoXmlTree& tree);
    void finalise();

private:
    struct Entry {
        unsigned int offset;
        unsigned int size;
        DataReader reader;
        DataRemapper remapper;
    };
    Physics::PhysicsWorld& m_world;
    VoIAllocPool& m_pool;
    Entry* m_entries = nullptr;
    unsigned int m_maxEntries = 0;
    unsigned int m_entryCount = 0;
    unsigned int m_dataSize = 0;
    bool m_initialised = false;
};

}  // namespace vorn

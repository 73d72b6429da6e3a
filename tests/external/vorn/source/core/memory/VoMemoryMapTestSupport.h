#pragma once
// Shared set-up of the memory map tests: the xml tree creators, the memory
// system's name and size put back afterwards, and the pools of a map given
// back (a directory leaves its pools alive on purpose).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/memory/VoAllocatorFactory.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/memory/VoMemorySlotUsingBits.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTreeFactory.h"

namespace vomemorymaptest {

struct MemoryMapFixture : ::testing::Test {
    void SetUp() override {
        vorn::VoXmlTreeFactory::clearCreators();
        vorn::VoXmlTreeFactory::registerCreator(&vorn::VoXmlTreeFactoryCreators::createVoXmlTree);
        vorn::VoIAllocPool* system = vorn::VoMemorySystem::getSingleton();
        m_systemSize = system->getSize();
        m_systemTracker = system->getTracker();
    }
    void TearDown() override {
        vorn::VoXmlTreeFactory::clearCreators();
        vorn::VoIAllocPool* system = vorn::VoMemorySystem::getSingleton();
        system->setName("system_mem");
        system->setTracker(m_systemTracker);
        system->setSize(m_systemSize);
    }

    // Destroys the map's pools, newest first (so nested pools and the pools
    // that route to others go before the pools they use), and returns their
    // blocks and slot tables.
    static void releasePools(const vorn::VoMemoryMapDirectory& directory, vorn::VoIAllocPool& objectPool) {
        vorn::VoIAllocPool* system = vorn::VoMemorySystem::getSingleton();
        const auto& records = directory.getPoolRecords();
        std::vector<vorn::VoIAllocPool*> released;
        for (std::uint64_t i = records.size(); i-- > 0;) {
            vorn::VoIAllocPool* pool = records[i]->m_pool;
            // A bucket map may register its default pool a second time.
            if (std::find(released.begin(), released.end(), pool) != released.end()) continue;
            released.push_back(pool);
            vorn::VoIAllocPool* parent = system;
            for (const auto& child : directory.getChildPools())
                if (child.m_pool == pool) parent = child.m_parent;
            release(pool, parent, objectPool, records[i]->m_factory->getTypeName());
        }
    }

    // A pool made by the factory of `type` over a block of `parent`.
    static void release(vorn::VoIAllocPool* pool, vorn::VoIAllocPool* parent, vorn::VoIAllocPool& objectPool,
                        const char* type = "HEAP") {
        if (pool == vorn::VoMemorySystem::getSingleton()) return;
        const std::string kind = type;
        const bool block = kind == "HEAP" || kind == "ALLOC_ONLY" || kind == "CYCLIC" || kind == "SLOT";
        void* buffer = block ? pool->getBuffer() : nullptr;
        const void* table = nullptr;
        if (kind == "SLOT") table = dynamic_cast<vorn::VoMemorySlotUsingBits&>(*pool).getBits();
        pool->~VoIAllocPool();
        objectPool.deallocate(pool);
        if (buffer) parent->deallocate(buffer);
        if (table) objectPool.deallocate(const_cast<void*>(table));
    }

    static std::string readFile(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::size_t m_systemSize = 0;
    vorn::VoIAllocTracker* m_systemTracker = nullptr;
};

}  // namespace vomemorymaptest

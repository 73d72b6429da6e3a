#pragma once
// Shared set-up of the memory map tests: the xml tree creators, the memory
// system's name and size put back afterwards, and the pools of a map given
// back (a directory leaves its pools alive on purpose).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/memory/VoMemoryMapDirectory.h"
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

    // Destroys the map's pools, children first, and returns their blocks.
    static void releasePools(const vorn::VoMemoryMapDirectory& directory, vorn::VoIAllocPool& objectPool) {
        vorn::VoIAllocPool* system = vorn::VoMemorySystem::getSingleton();
        const auto& children = directory.getChildPools();
        for (std::uint64_t i = children.size(); i-- > 0;) release(children[i].m_pool, children[i].m_parent, objectPool);
        const auto& roots = directory.getRootPools();
        for (std::uint64_t i = roots.size(); i-- > 0;) release(roots[i], system, objectPool);
    }

    static void release(vorn::VoIAllocPool* pool, vorn::VoIAllocPool* parent, vorn::VoIAllocPool& objectPool) {
        if (pool == vorn::VoMemorySystem::getSingleton()) return;
        void* block = pool->getBuffer();
        pool->~VoIAllocPool();
        objectPool.deallocate(pool);
        if (block) parent->deallocate(block);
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

#include "core/xml/VoXmlTreeFactory.h"

#include <new>

#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "core/xml/VoXmlTreePreProcessed.h"

namespace vorn {

namespace {

constexpr unsigned long kSlack = 1024;

VoIAllocPool* s_factoryPool = nullptr;

template <class T>
void destroyIn(VoIAllocPool& pool, T* object) {
    object->~T();
    pool.deallocate(object);
}

}  // namespace

VoArray<VoXmlTreeCreator>& VoXmlTreeFactory::creators() {
    static VoArray<VoXmlTreeCreator> s_creators(*VoMemorySystem::getSingleton());
    return s_creators;
}

void VoXmlTreeFactory::registerCreator(const VoXmlTreeCreator& creator) {
    if (creators().pushBack(creator) != VO_EOK) voErrnoSilent(VO_ENOMEM);
}

void VoXmlTreeFactory::clearCreators() { creators().clear(); }

VoXmlTreeFactory::~VoXmlTreeFactory() { close(); }

void VoXmlTreeFactory::close() {
    if (m_tree) destroyIn(*m_pool, m_tree);
    m_tree = nullptr;
    m_pool = nullptr;
}

VOerrno VoXmlTreeFactory::open(VoIAllocPool& pool, const void* data, unsigned long size) {
    close();
    VoArray<VoXmlTreeCreator>& list = creators();
    for (std::uint64_t i = list.size(); i-- > 0;) {
        if (VoIXmlTree* tree = list[i](pool, data, size)) {
            m_tree = tree;
            m_pool = &pool;
            return VO_EOK;
        }
    }
    return voErrnoSilent(VO_ENOENT);
}

VoXmlTreeIterator VoXmlTreeFactory::getIterator() { return m_tree ? m_tree->getIterator() : VoXmlTreeIterator(); }

VoIXmlTree* VoXmlTreeFactoryCreators::createVoXmlTree(VoIAllocPool& pool, const void* data, unsigned long size) {
    if (!data) return nullptr;
    VoStreamMemoryRO stream(data, size);
    VoXmlTextOrBinaryReader reader(stream, pool, size + kSlack);
    void* memory = pool.allocate(sizeof(VoXmlTree), alignof(VoXmlTree));
    if (!memory) {
        voErrnoSilent(VO_ENOMEM);
        return nullptr;
    }
    auto* tree = new (memory) VoXmlTree(pool, size + kSlack, false);
    if (tree->parseDocument(reader) != VO_EOK) {
        destroyIn(pool, tree);
        return nullptr;
    }
    return tree;
}

VoIXmlTree* VoXmlTreeFactoryCreators::createVoXmlTreePreProcessed(VoIAllocPool& pool, const void* data,
                                                                  unsigned long size) {
    {
        VoXmlTreePreProcessed probe;
        if (probe.open(data, size) != VO_EOK) return nullptr;
    }
    void* memory = pool.allocate(sizeof(VoXmlTreePreProcessed), alignof(VoXmlTreePreProcessed));
    if (!memory) {
        voErrnoSilent(VO_ENOMEM);
        return nullptr;
    }
    auto* tree = new (memory) VoXmlTreePreProcessed();
    if (tree->open(data, size) != VO_EOK) {
        destroyIn(pool, tree);
        return nullptr;
    }
    return tree;
}

void VoXmlTreeFactoryPool::setPool(VoIAllocPool& pool) { s_factoryPool = &pool; }

VoIAllocPool& VoXmlTreeFactoryPool::getPool() { return *voPoolOrSystem(s_factoryPool); }

}  // namespace vorn

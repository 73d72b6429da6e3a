#pragma once
// Turns a block of memory (xml text, binary xml or a pre-processed image)
// into a tree, asking the registered creators newest first, and owns it.

#include "core/kernel/VoArray.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoDelegate.h"
#include "core/xml/VoXmlTree.h"

namespace vorn {

using VoXmlTreeCreator = VoDelegate3<VoIAllocPool&, const void*, unsigned long, VoIXmlTree*>;

class VoXmlTreeFactory {
public:
    VoXmlTreeFactory() = default;
    virtual ~VoXmlTreeFactory();
    VoXmlTreeFactory(const VoXmlTreeFactory&) = delete;
    VoXmlTreeFactory& operator=(const VoXmlTreeFactory&) = delete;

    // Start-up only, before any factory is used.
    static void registerCreator(const VoXmlTreeCreator& creator);
    // Empties the list; for shutdown and tests.
    static void clearCreators();

    // VO_ENOENT (recorded) when no creator accepts the data.
    VOerrno open(VoIAllocPool& pool, const void* data, unsigned long size);
    VoXmlTreeIterator getIterator();
    void close();

    VoIXmlTree* getTree() const { return m_tree; }

private:
    static VoArray<VoXmlTreeCreator>& creators();

    VoIAllocPool* m_pool = nullptr;
    VoIXmlTree* m_tree = nullptr;
};

struct VoXmlTreeFactoryCreators {
    // Parses xml text or binary xml; the tree copies every string.
    static VoIXmlTree* createVoXmlTree(VoIAllocPool& pool, const void* data, unsigned long size);
    // Reads a pre-processed image in place.
    static VoIXmlTree* createVoXmlTreePreProcessed(VoIAllocPool& pool, const void* data, unsigned long size);
};

// The pool users of the factory pass to open, set at start-up.
struct VoXmlTreeFactoryPool {
    static void setPool(VoIAllocPool& pool);
    // The engine's root pool until one is set.
    static VoIAllocPool& getPool();
};

}  // namespace vorn

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "VoMemoryMapTestSupport.h"
#include "core/memory/VoAllocatorFactory.h"
#include "core/memory/VoMemoryAccountingPool.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTreeFactory.h"

using namespace vorn;
using vomemorymaptest::MemoryMapFixture;

namespace {

// Answers no look-ups: the factories here need none.
struct NoPools : VoMemoryMapDirectoryQuery {
    VoIAllocPool* getPoolByName(const char*) override { return nullptr; }
};

struct FactoryTest : MemoryMapFixture {
    VoMemorySystem objects{VoAllocInitialiser(0, "objects", nullptr)};
    VoMemorySystem parent{VoAllocInitialiser(0, "parent", nullptr)};
    NoPools query;
    VoXmlTreeFactory tree;
    VoXmlTreeIterator element;

    // The element a factory is handed, and the options the directory reads.
    PoolAttributes open(const std::string& pool) {
        element = VoXmlTreeIterator();  // it points into the tree being replaced
        EXPECT_EQ(VO_EOK, tree.open(VoXmlTreeFactoryPool::getPool(), pool.data(), pool.size()));
        element = tree.getIterator();
        return PoolAttributes(element);
    }
    VoIAllocPool* create(VoAllocatorFactory& factory, PoolAttributes& attributes, VoIAllocPool& objectPool) {
        return factory.create(objectPool, parent, element, query, nullptr, attributes);
    }
    void destroy(VoIAllocPool* pool) { MemoryMapFixture::release(pool, &parent, objects); }
    void TearDown() override {
        element = VoXmlTreeIterator();
        tree.close();
        EXPECT_EQ(0u, objects.getSizeUsed());
        EXPECT_EQ(0u, parent.getSizeUsed());
        MemoryMapFixture::TearDown();
    }
};

VoAllocatorFactory* const kGeneric[] = {&DefaultAllocators::s_heap, &DefaultAllocators::s_allocOnly,
                                        &DefaultAllocators::s_cyclic};

}  // namespace

TEST_F(FactoryTest, TypeNamesInRegistrationOrder) {
    const char* names[] = {"HEAP", "ALLOC_ONLY", "CYCLIC", "PHYSICAL", "VRAM"};
    ASSERT_EQ(sizeof names / sizeof names[0], s_defaultAllocatorCount);
    for (std::size_t i = 0; i < s_defaultAllocatorCount; ++i)
        EXPECT_STREQ(names[i], s_defaultAllocators[i]->getTypeName());

    // The last directory built decides assertions for every factory.
    {
        VoMemoryMapDirectory allowed(objects, nullptr, nullptr, nullptr, true, nullptr);
        EXPECT_TRUE(DefaultAllocators::s_cyclic.m_assertAllowed);
        EXPECT_EQ(&DefaultAllocators::s_vramAlloc, allowed.findFactory("VRAM"));
        EXPECT_EQ(VO_EEXIST, allowed.addFactory(DefaultAllocators::s_heap));
    }
    VoMemoryMapDirectory refused(objects, nullptr, nullptr, nullptr, false, nullptr);
    EXPECT_FALSE(DefaultAllocators::s_cyclic.m_assertAllowed);
    EXPECT_EQ(nullptr, refused.findFactory("heap"));
}

TEST_F(FactoryTest, BlockPoolsOverTheParent) {
    for (VoAllocatorFactory* factory : kGeneric) {
        SCOPED_TRACE(factory->getTypeName());
        for (const char* shared : {"1", "0"}) {
            PoolAttributes attributes = open(std::string("<memorypool type='") + factory->getTypeName() +
                                             "' size='8kb' align='64' shared='" + shared + "'/>");
            VoIAllocPool* pool = create(*factory, attributes, objects);
            ASSERT_NE(nullptr, pool);
            EXPECT_STREQ("unknown", pool->getName());
            EXPECT_EQ(nullptr, pool->getTracker());
            EXPECT_EQ(8192u, pool->getSize());
            EXPECT_EQ(shared[0] == '1', pool->isThreadSafe());
            EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(pool->getBuffer()) % 64);
            EXPECT_GE(parent.getSizeUsed(), 8192u);
            void* p = pool->allocate(100, 16);
            EXPECT_TRUE(pool->isAddressInRange(p));
            pool->deallocate(p);
            destroy(pool);
        }
    }
}

TEST_F(FactoryTest, VirtualBlockPoolsAreTheMemorySystemAndSizeZeroIsRefused) {
    for (VoAllocatorFactory* factory : kGeneric) {
        SCOPED_TRACE(factory->getTypeName());
        PoolAttributes attributes = open(std::string("<memorypool type='x' size='1mb' virtual='1'/>"));
        EXPECT_EQ(VoMemorySystem::getSingleton(), create(*factory, attributes, objects));
        // Nothing was taken from the parent.
        EXPECT_EQ(0u, parent.getSizeUsed());
        attributes = open("<memorypool type='x' size='0'/>");
        EXPECT_EQ(nullptr, create(*factory, attributes, objects));
        attributes = open("<memorypool type='x'/>");
        EXPECT_EQ(nullptr, create(*factory, attributes, objects));
    }
}

// The pool object cannot be made: the block taken for it goes back.
TEST_F(FactoryTest, BlockGoesBackWhenThePoolObjectCannotBeMade) {
    VoMemorySystem full(VoAllocInitialiser(0, "full", nullptr), 0);
    for (VoAllocatorFactory* factory : kGeneric) {
        SCOPED_TRACE(factory->getTypeName());
        for (const char* shared : {"1", "0"}) {
            PoolAttributes attributes =
                open(std::string("<memorypool type='x' size='64kb' shared='") + shared + "'/>");
            EXPECT_EQ(nullptr, create(*factory, attributes, full));
            EXPECT_EQ(0u, parent.getSizeUsed());
            VoAllocStats stats;
            parent.getStats(stats);
            EXPECT_EQ(stats.allocationCount, stats.freeCount);
        }
    }
}

TEST_F(FactoryTest, PhysicalAndVramMustBeUnsharedAndReal) {
    for (VoAllocatorFactory* factory : {static_cast<VoAllocatorFactory*>(&DefaultAllocators::s_physicalAlloc),
                                        static_cast<VoAllocatorFactory*>(&DefaultAllocators::s_vramAlloc)}) {
        SCOPED_TRACE(factory->getTypeName());
        PoolAttributes attributes = open("<memorypool size='3mb'/>");
        EXPECT_EQ(nullptr, create(*factory, attributes, objects));  // shared by default
        attributes = open("<memorypool size='3mb' shared='0' virtual='1'/>");
        EXPECT_EQ(nullptr, create(*factory, attributes, objects));
        attributes = open("<memorypool size='3mb' shared='0' writeCombine='1'/>");
        VoIAllocPool* pool = create(*factory, attributes, objects);
        ASSERT_NE(nullptr, pool);
        EXPECT_EQ(3u << 20, pool->getSize());
        EXPECT_FALSE(pool->isThreadSafe());
        EXPECT_EQ(0u, parent.getSizeUsed());
        destroy(pool);
        // Nothing to give back when the object cannot be made.
        VoMemorySystem full(VoAllocInitialiser(0, "full", nullptr), 0);
        EXPECT_EQ(nullptr, create(*factory, attributes, full));
    }
}

TEST_F(FactoryTest, FlagWordFromTheElement) {
    const std::uint32_t savedBase = VoAllocInitialiser::s_defaultFlags;
    const struct {
        std::uint32_t base;
        const char* options;
        bool assertAllowed;
        std::uint32_t expected;
    } cases[] = {
        {0x01 | 0x40, "", false, 0x40},
        {0x01 | 0x40, "assertOnFail='1'", false, 0x01 | 0x40},
        {0x40, "assertOnFail='1'", false, 0x40},
        {0x40, "assertOnFail='1'", true, 0x01 | 0x40},
        {0x01, "assertOnFail='true'", true, 0x00},
        {0x00, "boundsCheck='1' breakFailure='1'", false, 0x08 | 0x04},
        {0x00, "boundsCheck='yes' breakFailure='0'", false, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        VoAllocInitialiser::s_defaultFlags = c.base;
        DefaultAllocators::s_heap.m_assertAllowed = c.assertAllowed;
        DefaultAllocators::s_physicalAlloc.m_assertAllowed = c.assertAllowed;
        PoolAttributes attributes = open(std::string("<memorypool size='4kb' shared='0' ") + c.options + "/>");
        VoIAllocPool* heap = create(DefaultAllocators::s_heap, attributes, objects);
        VoIAllocPool* physical = create(DefaultAllocators::s_physicalAlloc, attributes, objects);
        ASSERT_TRUE(heap && physical);
        EXPECT_EQ(c.expected, heap->getFlags());
        EXPECT_EQ(c.expected, physical->getFlags());
        destroy(heap);
        destroy(physical);
    }
    VoAllocInitialiser::s_defaultFlags = savedBase;
    DefaultAllocators::s_heap.m_assertAllowed = false;
    DefaultAllocators::s_physicalAlloc.m_assertAllowed = false;
}

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "VoMemoryMapTestSupport.h"
#include "core/memory/VoAllocatorFactory.h"
#include "core/memory/VoMemoryAccountingPool.h"
#include "core/memory/VoMemoryBlock.h"
#include "core/memory/VoMemoryBucket.h"
#include "core/memory/VoMemorySlotUsingBits.h"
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
    void destroy(VoIAllocPool* pool, const char* type = "HEAP") { MemoryMapFixture::release(pool, &parent, objects, type); }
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
    const char* names[] = {"HEAP",     "ALLOC_ONLY",     "CYCLIC", "SLOT",      "BUCKET",
                           "PHYSICAL", "PHYSICAL_BLOCK", "VRAM",   "VRAM_BLOCK"};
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
            destroy(pool, factory->getTypeName());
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
        destroy(pool, factory->getTypeName());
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
        destroy(physical, "PHYSICAL");
    }
    VoAllocInitialiser::s_defaultFlags = savedBase;
    DefaultAllocators::s_heap.m_assertAllowed = false;
    DefaultAllocators::s_physicalAlloc.m_assertAllowed = false;
}

namespace {

// Fails every allocation after the first `room` ones.
class RationedPool : public VoMemorySystem {
public:
    explicit RationedPool(int room) : VoMemorySystem(VoAllocInitialiser(0, "rationed", nullptr)), m_room(room) {}
    void* allocate(std::size_t size, std::size_t alignment) override {
        if (m_room-- <= 0) return nullptr;
        return VoMemorySystem::allocate(size, alignment);
    }

private:
    int m_room;
};

}  // namespace

TEST_F(FactoryTest, SlotPoolSizing) {
    PoolAttributes attributes = open("<memorypool size='1000000' align='16' shared='0'/>");
    EXPECT_EQ(nullptr, create(DefaultAllocators::s_slot, attributes, objects));  // no slotsize

    attributes = open("<memorypool size='1000000' align='16' slotsize='64' shared='0'/>");
    VoIAllocPool* pool = create(DefaultAllocators::s_slot, attributes, objects);
    ASSERT_NE(nullptr, pool);
    auto& slots = dynamic_cast<VoMemorySlotUsingBits&>(*pool);
    EXPECT_EQ(15594u, slots.getSlotCount());
    EXPECT_EQ(64u, slots.getSlotSize());
    EXPECT_EQ(998016u, attributes.m_size);
    EXPECT_EQ(998016u, pool->getSize());
    EXPECT_EQ(1952u, VoMemorySlotUsingBits::getTableBytes(slots.getSlotCount()));
    EXPECT_FALSE(pool->isThreadSafe());
    EXPECT_EQ(0u, pool->getFlags());  // slot pools start from no flags
    void* a = pool->allocate(64, 16);
    void* b = pool->allocate(10, 16);
    EXPECT_EQ(static_cast<char*>(a) + 64, b);
    pool->deallocate(a);
    pool->deallocate(b);
    destroy(pool, "SLOT");

    // The win override's slot size, a shared pool, and a virtual one.
    attributes = open("<memorypool size='64kb' slotsize='64'><override platform='win' slotsize='0x100'/>"
                      "<override platform='mac' slotsize='8'/></memorypool>");
    pool = create(DefaultAllocators::s_slot, attributes, objects);
    ASSERT_NE(nullptr, pool);
    EXPECT_EQ(256u, dynamic_cast<VoMemorySlotUsingBits&>(*pool).getSlotSize());
    EXPECT_EQ(255u, dynamic_cast<VoMemorySlotUsingBits&>(*pool).getSlotCount());
    EXPECT_TRUE(pool->isThreadSafe());
    destroy(pool, "SLOT");
    attributes = open("<memorypool size='0' slotsize='64' virtual='1'/>");
    EXPECT_EQ(VoMemorySystem::getSingleton(), create(DefaultAllocators::s_slot, attributes, objects));
    // Too small for one slot and its bit.
    attributes = open("<memorypool size='64' slotsize='64'/>");
    EXPECT_EQ(nullptr, create(DefaultAllocators::s_slot, attributes, objects));
}

// Whatever step fails, the slot table and the block go back.
TEST_F(FactoryTest, SlotPoolGivesBackTableAndBlock) {
    for (int room : {0, 1}) {
        SCOPED_TRACE(room);
        RationedPool rationed(room);
        PoolAttributes attributes = open("<memorypool size='64kb' slotsize='32'/>");
        EXPECT_EQ(nullptr, create(DefaultAllocators::s_slot, attributes, rationed));
        EXPECT_EQ(0u, rationed.getSizeUsed());
        EXPECT_EQ(0u, parent.getSizeUsed());
    }
    VoMemorySystem noParent(VoAllocInitialiser(0, "none", nullptr), 0);
    PoolAttributes attributes = open("<memorypool size='64kb' slotsize='32'/>");
    EXPECT_EQ(nullptr, DefaultAllocators::s_slot.create(objects, noParent, element, query, nullptr, attributes));
    EXPECT_EQ(0u, objects.getSizeUsed());
}

namespace {

struct MapFactoryTest : MemoryMapFixture {
    VoMemorySystem objects{VoAllocInitialiser(0, "map_objects", nullptr)};
    VoMemoryMapDirectory* directory = nullptr;

    VOerrno parse(const std::string& pools) {
        const std::string text = "<memorymap name='F'>" + pools + "</memorymap>";
        directory = new VoMemoryMapDirectory(objects, nullptr, nullptr, nullptr, false, nullptr);
        return directory->parseDocument(text.data(), text.size());
    }
    void done() {
        if (!directory) return;
        releasePools(*directory, objects);
        delete directory;
        directory = nullptr;
        EXPECT_EQ(0u, objects.getSizeUsed());
    }
    void TearDown() override {
        done();
        MemoryMapFixture::TearDown();
    }
    VoIAllocPool* operator[](const char* name) const { return directory->getPoolByName(name); }
};

}  // namespace

TEST_F(MapFactoryTest, BucketRoutesBySizeToPoolsOfTheMap) {
    ASSERT_EQ(VO_EOK, parse("<memorypool name='small' type='HEAP' size='16kb'/>"
                            "<memorypool name='medium' type='HEAP' size='64kb'/>"
                            "<memorypool name='large' type='HEAP' size='256kb'/>"
                            "<memorypool name='route' type='BUCKET' default='large' useDefaultOnBucketFail='1'>"
                            "<bucket pool='small' min='0' max='64'/><bucket pool='medium' min='65' max='4kb'/>"
                            "</memorypool>"))
        << directory->getLastError();
    auto* route = dynamic_cast<VoMemoryBucket*>((*this)["route"]);
    ASSERT_NE(nullptr, route);
    ASSERT_EQ(2u, route->getBucketCount());
    EXPECT_EQ((*this)["large"], route->getDefaultPool());
    EXPECT_TRUE(route->getUseDefaultOnBucketFail());
    EXPECT_EQ(4096u, route->getBuckets()[1].m_max);
    void* tiny = route->allocate(40, 16);
    void* mid = route->allocate(1000, 16);
    void* big = route->allocate(20000, 16);
    EXPECT_TRUE((*this)["small"]->isAddressInRange(tiny));
    EXPECT_TRUE((*this)["medium"]->isAddressInRange(mid));
    EXPECT_TRUE((*this)["large"]->isAddressInRange(big));
    for (void* p : {tiny, mid, big}) EXPECT_EQ(VO_EOK, route->deallocate(p));
}

TEST_F(MapFactoryTest, BucketRefusals) {
    const char* pools = "<memorypool name='a' type='HEAP' size='16kb'/>";
    for (const char* bucket : {
             "<memorypool name='b' type='BUCKET'><bucket pool='a' min='0' max='8'/></memorypool>",
             "<memorypool name='b' type='BUCKET' default='zz'><bucket pool='a' min='0' max='8'/></memorypool>",
             "<memorypool name='b' type='BUCKET' default='a'><bucket pool='zz' min='0' max='8'/></memorypool>",
             "<memorypool name='b' type='BUCKET' default='a'><bucket pool='a' min='9' max='8'/></memorypool>",
             "<memorypool name='b' type='BUCKET' default='a'><bucket pool='a' min='0'/></memorypool>",
             "<memorypool name='b' type='BUCKET' default='a'><bucket pool='a' min='0' max='99999999999999mb'/>"
             "</memorypool>",
         }) {
        SCOPED_TRACE(bucket);
        EXPECT_EQ(VO_EDOOFUS, parse(std::string(pools) + bucket));
        EXPECT_EQ(nullptr, (*this)["b"]);
        done();
    }
}

// Only the memory system takes a size, so a bucket map over a virtual
// default pool is that pool. Its unlimited size stays unlimited: the sum
// saturates instead of wrapping to a few kilobytes.
TEST_F(MapFactoryTest, BucketOverTheMemorySystemIsTheMemorySystem) {
    ASSERT_EQ(VO_EOK, parse("<memorypool name='v' type='HEAP' size='1mb' virtual='1'/>"
                            "<memorypool name='a' type='HEAP' size='16kb'/>"
                            "<memorypool name='b' type='BUCKET' default='v'><bucket pool='a' min='0' max='64'/>"
                            "</memorypool>"))
        << directory->getLastError();
    VoIAllocPool* system = VoMemorySystem::getSingleton();
    EXPECT_EQ(system, (*this)["b"]);
    EXPECT_EQ(SIZE_MAX, system->getSize());
    void* p = system->allocate(1 << 20, 16);
    EXPECT_NE(nullptr, p);
    system->deallocate(p);
}

TEST_F(MapFactoryTest, DeviceBlockPools) {
    ASSERT_EQ(VO_EOK, parse("<memorypool name='sys' type='HEAP' size='256kb'/>"
                            "<memorypool name='pb' type='PHYSICAL_BLOCK' size='1mb' systemPool='sys' blockSize='4096'/>"
                            "<memorypool name='vb' type='VRAM_BLOCK' size='64mb' shared='0' systemPool='sys' "
                            "blockSize='0x10000' writeCombine='1'/>"))
        << directory->getLastError();
    VoIAllocPool* pb = (*this)["pb"];
    VoIAllocPool* vb = (*this)["vb"];
    ASSERT_TRUE(pb && vb);
    EXPECT_TRUE(pb->isThreadSafe());
    EXPECT_FALSE(vb->isThreadSafe());
    EXPECT_EQ(1u << 20, pb->getSize());
    EXPECT_EQ(64u << 20, vb->getSize());
    EXPECT_NE(nullptr, dynamic_cast<VoMemoryVramBlock*>(vb));
    // Its inner objects live in the system pool.
    EXPECT_GT((*this)["sys"]->getSizeUsed(), 0u);
    done();

    for (const char* bad : {
             "<memorypool name='pb' type='PHYSICAL_BLOCK' size='1mb' blockSize='4096'/>",
             "<memorypool name='pb' type='PHYSICAL_BLOCK' size='1mb' systemPool='nope' blockSize='4096'/>",
             "<memorypool name='pb' type='VRAM_BLOCK' size='1mb' systemPool='sys'/>",
             "<memorypool name='pb' type='VRAM_BLOCK' size='1mb' systemPool='sys' blockSize='-4096'/>",
             "<memorypool name='pb' type='PHYSICAL_BLOCK' size='1mb' systemPool='sys' blockSize='4096' virtual='1'/>",
         }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(VO_EDOOFUS, parse(std::string("<memorypool name='sys' type='HEAP' size='256kb'/>") + bad));
        EXPECT_EQ(nullptr, (*this)["pb"]);
        done();
    }
}

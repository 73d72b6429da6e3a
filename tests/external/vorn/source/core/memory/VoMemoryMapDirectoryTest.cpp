#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "VoMemoryMapTestSupport.h"
#include "core/kernel/VoErrno.h"
#include "core/memory/VoAllocatorFactory.h"
#include "core/memory/VoMemoryAccountingPool.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/kernel/VoSingleton.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "core/storage/VoStorageManager.h"
#include "external/vorn/source/core/storage/TestStorageDevice.h"

using namespace vorn;
using vomemorymaptest::MemoryMapFixture;

namespace {

// A tracker is only stored and handed back: any distinct address will do.
char s_trackerTag;
VoIAllocTracker* const kTracker = reinterpret_cast<VoIAllocTracker*>(&s_trackerTag);

struct DirectoryTest : MemoryMapFixture {
    VoMemorySystem objects{VoAllocInitialiser(0, "map_objects", nullptr)};

    VoMemoryMapDirectory* make(bool assertAllowed = false) {
        return new VoMemoryMapDirectory(objects, nullptr, nullptr, kTracker, assertAllowed, "test.xml");
    }
    // Parses, checks, then gives everything back and checks that the
    // directory's own objects went back too.
    struct Map {
        DirectoryTest& test;
        VoMemoryMapDirectory* directory;
        VOerrno result;
        ~Map() {
            MemoryMapFixture::releasePools(*directory, test.objects);
            delete directory;
            EXPECT_EQ(0u, test.objects.getSizeUsed());
        }
        VoIAllocPool* operator[](const char* name) const { return directory->getPoolByName(name); }
    };
    Map parse(const std::string& text, bool assertAllowed = false) {
        VoMemoryMapDirectory* directory = make(assertAllowed);
        const VOerrno result = directory->parseDocument(text.data(), text.size());
        return Map{*this, directory, result};
    }
};

std::string mapOf(const std::string& pools) {
    return "<?xml version='1.0'?><memorymap name='T'>" + pools + "</memorymap>";
}

}  // namespace

TEST(PoolAttributesSize, SpellingsScalingAndRefusals) {
    const struct {
        const char* text;
        bool accepted;
        std::int64_t value;
    } cases[] = {
        {"5mb", true, 5242880},
        {"5MB", true, 5242880},
        {"256KB", true, 262144},
        {"256kb", true, 262144},
        {"0x100", true, 256},
        {"010", true, 8},
        {"0x10kb", true, 16384},
        {"64k", true, 64},  // no B after the letter
        {"5m", true, 5},
        {"3gb", true, 3},  // no gigabyte suffix
        {"12 kb", true, 12},
        {"  7", true, 7},
        {"abc", true, 0},
        {"2047mb", true, 2146435072},
        // Read in 64 bits: no longer a negative 32-bit product.
        {"2048mb", true, 2147483648},
        {"4096mb", true, 4294967296},
        {"8796093022207mb", true, 9223372036853727232},
        {"9223372036854775807", true, 9223372036854775807},
        {"9223372036854775808", false, 0},
        {"8796093022208mb", false, 0},
        {"9007199254740992kb", false, 0},
        {"-1", false, 0},
        {"-5mb", false, 0},
    };
    for (const auto& c : cases) {
        std::int64_t value = -1;
        EXPECT_EQ(c.accepted, PoolAttributes::parseSize(c.text, value)) << c.text;
        if (c.accepted) {
            EXPECT_EQ(c.value, value) << c.text;
        }
    }
}

// The application's built-in storage map.
TEST_F(DirectoryTest, BuiltInStorageMap) {
    const std::string text =
        readFile(std::string(TZ_SOURCE_DIR) + "/tests/external/vorn/source/core/memory/fixtures/storageMemoryMap.xml");
    ASSERT_FALSE(text.empty());
    const std::size_t usedBefore = VoMemorySystem::getSingleton()->getSizeUsed();
    Map map = parse(text);
    ASSERT_EQ(VO_EOK, map.result) << map.directory->getLastError();
    EXPECT_STREQ("STORAGE", map.directory->getMapName());
    EXPECT_EQ(14u, map.directory->getRootPools().size());
    EXPECT_EQ(0u, map.directory->getChildPools().size());

    VoIAllocPool* system = VoMemorySystem::getSingleton();
    for (const char* name : {"STORAGE_TEMPORARY", "STORAGE_MANAGER", "DATA_SERIALISER_WORKING", "STORAGE_DEVICE",
                             "NETWORK_FILE_STREAM_DEVICE", "NETWORK_FILE_STREAM", "NETWORK_STORAGE_DEVICE",
                             "SAVE_STORAGE_DEVICE", "NETWORK"})
        EXPECT_EQ(system, map[name]) << name;
    // The last virtual pool named the memory system.
    EXPECT_STREQ("NETWORK", system->getName());

    const std::map<std::string, std::size_t> heaps = {{"FILE_STREAM_DEVICE", 784 * 1024},
                                                      {"FILE_STREAM", 1536 * 1024},
                                                      {"SPEECH_STORAGE_DEVICE", 600 * 1024},
                                                      {"CONTENT_MANAGER", 64 * 1024},
                                                      {"PATCH_MANAGER", 64 * 1024}};
    std::size_t blocks = 0;
    for (const auto& [name, size] : heaps) {
        VoIAllocPool* pool = map[name.c_str()];
        ASSERT_NE(nullptr, pool) << name;
        EXPECT_NE(system, pool) << name;
        EXPECT_EQ(size, pool->getSize()) << name;
        EXPECT_TRUE(pool->isThreadSafe()) << name;
        EXPECT_STREQ(name.c_str(), pool->getName());
        // assertOnFail "1" with assertions not allowed: the base flags stay.
        EXPECT_EQ(VoAllocInitialiser::s_defaultFlags & kPoolFlagAssertOnFail, pool->getFlags() & kPoolFlagAssertOnFail);
        void* p = pool->allocate(1000, 16);
        EXPECT_NE(nullptr, p) << name;
        pool->deallocate(p);
        blocks += size;
    }
    // The five blocks came from the memory system.
    EXPECT_GE(system->getSizeUsed() - usedBefore, blocks);
    EXPECT_EQ(nullptr, map["STORAGE"]);
    EXPECT_EQ(nullptr, map["network"]);
}

TEST_F(DirectoryTest, OptionsOverridesAndCreationOrder) {
    Map map = parse(mapOf("<memorypool name='P' type='HEAP' size='64kb' shared='false'>"
                          "  <memorypool name='Q' type='ALLOC_ONLY' size='0x2000' align='64' shared='0'>"
                          "    <override platform='win' size='1mb'/><override platform='win' size='16kb'/>"
                          "  </memorypool>"
                          "</memorypool>"
                          "<memorypool name='R' type='CYCLIC' size='8kb' boundsCheck='1' breakFailure='1'>"
                          "  <override platform='mac' size='1mb' type='BOGUS'/>"
                          "  <override platform='win' type='HEAP' shared='0' align='256'/>"
                          "</memorypool>"
                          "<memorypool name='V' type='VRAM' size='4096mb' shared='0' writeCombine='1'/>"));
    ASSERT_EQ(VO_EOK, map.result) << map.directory->getLastError();
    VoIAllocPool* p = map["P"];
    VoIAllocPool* q = map["Q"];
    VoIAllocPool* r = map["R"];
    ASSERT_TRUE(p && q && r);
    const auto& roots = map.directory->getRootPools();
    ASSERT_EQ(3u, roots.size());
    EXPECT_EQ(p, roots[0]);
    EXPECT_EQ(r, roots[1]);
    ASSERT_EQ(1u, map.directory->getChildPools().size());
    EXPECT_EQ(q, map.directory->getChildPools()[0].m_pool);
    EXPECT_EQ(p, map.directory->getChildPools()[0].m_parent);

    EXPECT_TRUE(p->isThreadSafe());  // only "0" clears shared
    EXPECT_FALSE(q->isThreadSafe());
    EXPECT_EQ(16384u, q->getSize());  // the last applying override wins
    EXPECT_TRUE(p->isAddressInRange(q->getBuffer()));
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(q->getBuffer()) % 64);
    // R became a plain heap through its win override; the mac one was skipped.
    EXPECT_EQ(8192u, r->getSize());
    EXPECT_FALSE(r->isThreadSafe());
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(r->getBuffer()) % 256);
    EXPECT_EQ(kPoolFlagBoundsCheck | kPoolFlagBreakOnFailure,
              r->getFlags() & (kPoolFlagBoundsCheck | kPoolFlagBreakOnFailure));
    EXPECT_EQ(VO_EOK, r->checkIntegrity());
    // Sizes beyond 2 GiB reach the pool whole.
    ASSERT_NE(nullptr, map["V"]);
    EXPECT_EQ(4294967296u, map["V"]->getSize());
}

TEST_F(DirectoryTest, TrackingFromTheElementOnly) {
    Map map = parse(mapOf("<memorypool name='a' type='HEAP' size='4kb' track='TRUE'/>"
                          "<memorypool name='b' type='HEAP' size='4kb' track='1'/>"
                          "<memorypool name='c' type='HEAP' size='4kb' track='2'/>"
                          "<memorypool name='d' type='HEAP' size='4kb' track='false'/>"
                          "<memorypool name='e' type='HEAP' size='4kb'><override platform='win' track='1'/></memorypool>"));
    ASSERT_EQ(VO_EOK, map.result);
    EXPECT_EQ(kTracker, map["a"]->getTracker());
    EXPECT_EQ(kTracker, map["b"]->getTracker());
    EXPECT_EQ(nullptr, map["c"]->getTracker());
    EXPECT_EQ(nullptr, map["d"]->getTracker());
    EXPECT_EQ(nullptr, map["e"]->getTracker());
}

TEST_F(DirectoryTest, TrackAllAndSizeOverrideFromTheOwner) {
    VoMemoryMapDirectory* directory = make();
    directory->setTrackAll(true);
    directory->setSizeOverride("b", 12288);
    const std::string text = mapOf("<memorypool name='a' type='HEAP' size='4kb'/>"
                                   "<memorypool name='b' type='HEAP' size='4kb'/>"
                                   "<memorypool name='c' type='HEAP' size='4kb' track='0'/>");
    Map map{*this, directory, directory->parseDocument(text.data(), text.size())};
    ASSERT_EQ(VO_EOK, map.result);
    EXPECT_EQ(kTracker, map["a"]->getTracker());
    EXPECT_EQ(nullptr, map["c"]->getTracker());
    EXPECT_EQ(4096u, map["a"]->getSize());
    EXPECT_EQ(12288u, map["b"]->getSize());
}

TEST_F(DirectoryTest, FailuresStopAtThePoolAndKeepWhatWasMade) {
    const struct {
        const char* pools;
        const char* madeBefore;  // the pool made before the failing one, or null
        const char* message;     // part of the failure text
    } cases[] = {
        {"<memorypool name='a' type='HEAP' size='4kb'/><memorypool name='b' type='heap' size='4kb'/>", "a",
         "no allocator of type \"heap\""},
        {"<memorypool name='a' type='HEAP' size='0'/>", nullptr, "refused"},
        {"<memorypool name='a' type='HEAP'/>", nullptr, "refused"},
        {"<memorypool name='a' type='HEAP' size='4kb'><memorypool name='b' type='HEAP' size='2048mb'/></memorypool>",
         "a", "refused"},
        {"<memorypool name='a' type='HEAP' size='9223372036854775808'/>", nullptr, "too large"},
        {"<memorypool name='a' type='HEAP' size='-4kb'/>", nullptr, "negative"},
        {"<memorypool name='a' type='HEAP' size='4kb'><override platform='win' size='99999999999999mb'/></memorypool>",
         nullptr, "too large"},
        {"<memorypool name='a' type='PHYSICAL' size='4kb'/>", nullptr, "PHYSICAL allocator refused"},
        {"<memorypool name='a' type='VRAM' size='4kb' virtual='1' shared='0'/>", nullptr, "refused"},
    };
    for (const auto& c : cases) {
        Map map = parse(mapOf(c.pools));
        EXPECT_EQ(VO_EDOOFUS, map.result) << c.pools;
        EXPECT_NE(nullptr, std::strstr(map.directory->getLastError(), c.message))
            << c.pools << ": " << map.directory->getLastError();
        if (c.madeBefore) {
            EXPECT_NE(nullptr, map[c.madeBefore]) << c.pools;
        }
        EXPECT_EQ(c.madeBefore ? 1u : 0u,
                  map.directory->getRootPools().size() + map.directory->getChildPools().size())
            << c.pools;
    }
}

TEST_F(DirectoryTest, DocumentLevelErrors) {
    {
        VoMemoryMapDirectory* directory = make();
        EXPECT_EQ(nullptr, directory->getPoolByName("a"));
        Map map{*this, directory, VO_EOK};
    }
    {
        Map map = parse("<memorymaps name='T'/>");
        EXPECT_EQ(VO_EDOOFUS, map.result);
    }
    {
        Map map = parse("<memorymap><memorypool name='a' type='HEAP' size='4kb'/></memorymap>");
        EXPECT_EQ(VO_EDOOFUS, map.result);
        EXPECT_EQ(nullptr, map["a"]);
        // The directory stays: a second parse also fails.
        const std::string good = mapOf("<memorypool name='a' type='HEAP' size='4kb'/>");
        EXPECT_EQ(VO_EDOOFUS, map.directory->parseDocument(good.data(), good.size()));
    }
    {
        Map map = parse("not xml at all");
        EXPECT_EQ(VO_EDOOFUS, map.result);
    }
    {
        Map map = parse(mapOf("<memorypool name='a' type='HEAP' size='4kb'/>"));
        ASSERT_EQ(VO_EOK, map.result);
        VoIAllocPool* a = map["a"];
        const std::string other = "<memorymap name='U'><memorypool name='b' type='HEAP' size='4kb'/></memorymap>";
        EXPECT_EQ(VO_EDOOFUS, map.directory->parseDocument(other.data(), other.size()));
        EXPECT_STREQ("T", map.directory->getMapName());
        EXPECT_EQ(a, map["a"]);
        EXPECT_EQ(nullptr, map["b"]);
        EXPECT_EQ(1u, map.directory->getRootPools().size());
    }
}

TEST_F(DirectoryTest, NamesLongerThanAPoolKeeps) {
    const std::string name(50, 'n');
    const std::string mapName(70, 'm');
    Map map = parse("<memorymap name='" + mapName + "'><memorypool name='" + name +
                    "' type='HEAP' size='4kb'/><memorypool name='" + name + "' type='CYCLIC' size='4kb'/></memorymap>");
    ASSERT_EQ(VO_EOK, map.result);
    EXPECT_EQ(std::string(63, 'm'), map.directory->getMapName());
    VoIAllocPool* pool = map[name.c_str()];
    ASSERT_NE(nullptr, pool);
    EXPECT_EQ(std::string(31, 'n'), pool->getName());
    // The first pool under a name is the one found; the second still exists.
    EXPECT_EQ(map.directory->getRootPools()[0], pool);
    EXPECT_EQ(2u, map.directory->getRootPools().size());
}

// Maps generated at test time over the whole format, each with the pools it
// must give, worked out by the generator from the values it chose.
TEST_F(DirectoryTest, GeneratedMaps) {
    const std::string script = std::string(TZ_SOURCE_DIR) + "/tests/external/vorn/source/core/memory/memory_maps.py";
    // A fixed draw; TZ_MEMORY_MAP_SEED explores others.
    const char* seed = std::getenv("TZ_MEMORY_MAP_SEED");
    FILE* pipe = popen(("python3 '" + script + "' " + std::to_string(seed ? std::atol(seed) : 20261217L) + " 400").c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ASSERT_EQ(0, pclose(pipe));

    struct Expected {
        std::string name, parent, type;
        unsigned long long size;
        int isVirtual, shared, tracked, assertOnFail, boundsCheck, breakFailure;
    };
    std::istringstream lines(output);
    std::string line;
    int maps = 0, failing = 0, pools = 0;
    std::string status;
    std::size_t made = 0;
    int trackAll = 0, assertAllowed = 0;
    std::vector<Expected> expected;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "MAP") {
            in >> status >> made >> trackAll >> assertAllowed;
            expected.clear();
        } else if (tag == "POOL") {
            Expected e;
            in >> e.name >> e.parent >> e.type >> e.size >> e.isVirtual >> e.shared >> e.tracked >> e.assertOnFail >>
                e.boundsCheck >> e.breakFailure;
            expected.push_back(e);
        } else if (tag == "XML") {
            const std::string text = line.substr(4);
            ++maps;
            SCOPED_TRACE("map " + std::to_string(maps - 1) + ": " + text.substr(0, 300));
            VoMemoryMapDirectory* directory = make(assertAllowed != 0);
            directory->setTrackAll(trackAll != 0);
            Map map{*this, directory, directory->parseDocument(text.data(), text.size())};
            if (status == "ok") {
                ASSERT_EQ(VO_EOK, map.result) << directory->getLastError();
            } else {
                ++failing;
                ASSERT_EQ(VO_EDOOFUS, map.result);
            }
            ASSERT_EQ(made, expected.size());
            ASSERT_EQ(made, directory->getRootPools().size() + directory->getChildPools().size())
                << directory->getLastError();
            VoIAllocPool* system = VoMemorySystem::getSingleton();
            std::uint64_t root = 0, child = 0;
            for (const Expected& e : expected) {
                SCOPED_TRACE(e.name);
                ++pools;
                VoIAllocPool* pool = map[e.name.c_str()];
                ASSERT_NE(nullptr, pool);
                // Creation order, with each nested pool beside its parent;
                // the pools of a virtual pool (the memory system) count as
                // top-level ones.
                if (e.parent == "-" || map[e.parent.c_str()] == system) {
                    ASSERT_LT(root, directory->getRootPools().size());
                    EXPECT_EQ(pool, directory->getRootPools()[root++]);
                } else {
                    ASSERT_LT(child, directory->getChildPools().size());
                    EXPECT_EQ(pool, directory->getChildPools()[child].m_pool);
                    EXPECT_EQ(map[e.parent.c_str()], directory->getChildPools()[child++].m_parent);
                }
                if (e.isVirtual) {
                    // Shared by every virtual pool: any tracked one tracks it.
                    EXPECT_EQ(system, pool);
                    if (e.tracked) {
                        EXPECT_EQ(kTracker, pool->getTracker());
                    }
                    continue;
                }
                EXPECT_EQ(e.tracked ? kTracker : nullptr, pool->getTracker());
                EXPECT_NE(system, pool);
                EXPECT_EQ(e.size, pool->getSize());
                EXPECT_EQ(e.name.substr(0, 31), pool->getName());
                const bool accounting = e.type == "PHYSICAL" || e.type == "VRAM";
                EXPECT_EQ(e.shared != 0, pool->isThreadSafe());
                if (!accounting && e.parent != "-") {
                    VoIAllocPool* parent = map[e.parent.c_str()];
                    if (parent != system) {
                        EXPECT_TRUE(parent->isAddressInRange(pool->getBuffer()));
                    }
                }
                // Slot pools start from no flags.
                std::uint32_t flags = e.type == "SLOT" ? 0 : VoAllocInitialiser::s_defaultFlags;
                if (!e.assertOnFail)
                    flags &= ~kPoolFlagAssertOnFail;
                else if (assertAllowed)
                    flags |= kPoolFlagAssertOnFail;
                if (e.boundsCheck) flags |= kPoolFlagBoundsCheck;
                if (e.breakFailure) flags |= kPoolFlagBreakOnFailure;
                EXPECT_EQ(flags, pool->getFlags());
                if (!accounting) {
                    // Slots are at least 8 bytes, 8-aligned.
                    void* p = e.type == "SLOT" ? pool->allocate(8, 8) : pool->allocate(64, 16);
                    EXPECT_NE(nullptr, p);
                    pool->deallocate(p);
                }
            }
        }
    }
    EXPECT_EQ(400, maps);
    // The draw covers both outcomes well.
    EXPECT_GT(failing, 50);
    EXPECT_GT(pools, 1000);
}

// While virtual memory is not allowed, neither the element's nor an
// override's `virtual` is read: the pool is built over the parent.
TEST_F(DirectoryTest, VirtualOptionOnlyWhileAllowed) {
    VirtualMemoryAllowed& allowed = VoSingleton<VirtualMemoryAllowed>::it();
    EXPECT_TRUE(allowed.m_allowed);
    allowed.m_allowed = false;
    {
        Map map = parse(mapOf("<memorypool name='a' type='HEAP' size='4kb' virtual='1'/>"
                              "<memorypool name='b' type='HEAP' size='4kb'><override platform='win' virtual='1'/>"
                              "</memorypool>"));
        ASSERT_EQ(VO_EOK, map.result);
        EXPECT_NE(VoMemorySystem::getSingleton(), map["a"]);
        EXPECT_NE(VoMemorySystem::getSingleton(), map["b"]);
        EXPECT_EQ(4096u, map["a"]->getSize());
    }
    allowed.m_allowed = true;
    Map map = parse(mapOf("<memorypool name='b' type='HEAP' size='4kb'><override platform='win' virtual='1'/>"
                          "</memorypool>"));
    ASSERT_EQ(VO_EOK, map.result);
    EXPECT_EQ(VoMemorySystem::getSingleton(), map["b"]);
}

// A document the owner opened itself, handed over on its root element.
TEST_F(DirectoryTest, ParsesAnOpenedTree) {
    const std::string text = mapOf("<memorypool name='a' type='CYCLIC' size='8kb'/>");
    VoXmlTreeFactory tree;
    ASSERT_EQ(VO_EOK, tree.open(VoXmlTreeFactoryPool::getPool(), text.data(), text.size()));
    VoXmlTreeIterator root = tree.getIterator();
    {
        VoXmlTreeIterator pool = root.enumChildren(VoXmlTreeNodeType::Element, "memorypool");
        Map wrongRoot{*this, make(), VO_EOK};
        EXPECT_EQ(VO_EDOOFUS, wrongRoot.directory->parseLoadedData(pool));
    }
    Map map{*this, make(), VO_EOK};
    EXPECT_EQ(VO_EOK, map.directory->parseLoadedData(root));
    ASSERT_NE(nullptr, map["a"]);
    EXPECT_EQ(8192u, map["a"]->getSize());
}

// The game's own documents, read through the storage manager from data/.
TEST_F(DirectoryTest, ReadsTheGameMapsThroughTheStorageManager) {
    VoStorageManager storage(*VoMemorySystem::getSingleton(), true);
    tztest::TestStorageParams params(VoMemorySystem::getSingleton());
    params.root = TZ_DATA_DIR;
    params.files = {{"bad.xml", "<memorymap name='B'><memorypool"}, {"empty.xml", ""}};
    const VoStorageManager::Mount* mount = nullptr;
    ASSERT_EQ(VO_EOK, storage.mount("/data/", params, false, false, mount, ~0u));
    auto& device = *static_cast<tztest::TestStorageDevice*>(mount->device);

    const struct {
        const char* path;
        const char* mapName;
        const char* pool;
    } maps[] = {
        {"/data/system/applicationMemoryMap64.xml", "APPLICATION", "WORKERS"},
        {"/data/system/updateMemoryMap64.xml", "UPDATE", "PHYSICS_CONTACTS"},
        {"/data/system/renderMemoryMap64.xml", "RENDER", "VRAM_RENDER_TARGETS"},
    };
    for (const auto& m : maps) {
        Map map{*this, make(), VO_EOK};
        map.result = map.directory->readXML(m.path, storage);
        ASSERT_EQ(VO_EOK, map.result) << m.path << ": " << map.directory->getLastError();
        EXPECT_EQ(1u, device.lastExtra);
        EXPECT_EQ(16u, device.lastAlignment);
        EXPECT_STREQ(m.mapName, map.directory->getMapName());
        EXPECT_NE(nullptr, map[m.pool]) << m.pool;
    }
    {
        Map map{*this, make(), VO_EOK};
        EXPECT_EQ(VO_ENOENT, map.directory->readXML("/data/system/noSuchMap.xml", storage));
        EXPECT_EQ(VO_ENOENT, map.directory->readXML("/elsewhere/map.xml", storage));
        // Nothing was parsed, so the directory can still take a document.
        EXPECT_EQ(VO_EDOOFUS, map.directory->readXML("/data/bad.xml", storage));
        EXPECT_EQ(VO_EDOOFUS, map.directory->readXML("/data/empty.xml", storage));
    }
    EXPECT_EQ(VO_EOK, storage.unmount(mount, ~0u));
}

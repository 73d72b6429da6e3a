#include "core/storage/VoStorageManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/Tools.h"
#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoStorageDeviceRamDisc.h"
#include "external/vorn/source/core/kernel/VoContainerTestPool.h"
#include "external/vorn/source/core/storage/TestStorageDevice.h"

using namespace vorn;
using tztest::TestStorageDevice;
using tztest::TestStorageParams;

std::vector<std::string> names(const VoStorageDirectory::NameList& list) {
    std::vector<std::string> out;
    for (const auto& name : list) out.emplace_back(name.c_str());
    return out;
}

namespace {

class StorageManagerTest : public testing::Test {
protected:
    StorageManagerTest() : pool(*VoMemorySystem::getSingleton()), manager(pool, true) {}

    TestStorageDevice& mountData(const char* path = "/data/", bool layered = false, const char* name = "testdevice") {
        TestStorageParams params(&pool, name);
        params.files = {{"y.xml", "why"}, {"x", "ex"}, {"/x", "slash-ex"}, {"a.d/x", "dotted"}};
        const VoStorageManager::Mount* mount = nullptr;
        EXPECT_EQ(manager.mount(path, params, false, layered, mount, ~0u), VO_EOK);
        return *static_cast<TestStorageDevice*>(mount->device);
    }

    // The device path a read of `path` reaches, or the record's error.
    std::string route(const char* path, TestStorageDevice& device) {
        device.lastPath = "(none)";
        unsigned char bytes[64] alignas(4);
        VoBuffer buffer{bytes, sizeof bytes};
        VoStorageOpRef op = manager.read(path, buffer, 0, 0, VoFilePriority::normal, true, ~0u);
        if (!op) return "(no record)";
        EXPECT_EQ(op->wait(0), VO_EOK);
        if (op->m_result != VO_EOK && device.lastPath == "(none)") return "error " + std::to_string(op->m_result);
        return device.lastPath;
    }

    VoIAllocPool& pool;
    VoStorageManager manager;
};

TEST_F(StorageManagerTest, PathsAreNormalisedOnlyWhenTheyHoldADot) {
    TestStorageDevice& device = mountData();
    ASSERT_EQ(manager.cd("/data/", ~0u), VO_EOK);
    const struct {
        const char* path;
        const char* reaches;
    } cases[] = {
        {"x/../y.xml", "y.xml"},
        {"/data/../x", "error 2"},  // "/x" has no mount
        {"/..", "error 2"},
        {"/data//x", "/x"},        // not normalised: the doubled slash stays
        {"/data/a.d//x", "a.d/x"}, // normalised
        {"/data/x*", "error 2"},   // a wildcard where none is allowed
    };
    for (const auto& c : cases) EXPECT_EQ(route(c.path, device), c.reaches) << c.path;

    EXPECT_EQ(manager.cd("/..", ~0u), VO_EINVAL);
    EXPECT_STREQ(manager.cd().c_str(), "/data/");
    EXPECT_EQ(manager.cd("/data/sub/..", ~0u), VO_EOK);
    EXPECT_STREQ(manager.cd().c_str(), "/data/");
    EXPECT_EQ(manager.cd("/data/..", ~0u), VO_EOK);
    EXPECT_STREQ(manager.cd().c_str(), "/");
}

TEST_F(StorageManagerTest, LongPathsAreCutAndMountPathsLimited) {
    mountData();
    VoStorageManager::Path out;
    const std::string longPath = "/data/" + std::string(294, 'a');
    ASSERT_EQ(manager.fullPath(longPath.c_str(), out, false), VO_EOK);
    EXPECT_EQ(std::string(out.c_str()).size(), 259u);
    VoStorageManager::Path rest;
    EXPECT_NE(manager.findMount(nullptr, longPath.c_str(), rest, false), nullptr);
    EXPECT_EQ(std::string(rest.c_str()).size(), 259u - 6);

    TestStorageParams params(&pool);
    const VoStorageManager::Mount* mount = nullptr;
    const std::string mountPath = "/" + std::string(259, 'm');
    EXPECT_EQ(manager.mount(mountPath.c_str(), params, false, false, mount, ~0u), VO_ENAMETOOLONG);
    EXPECT_EQ(manager.getMountCount(), 1);
}

TEST_F(StorageManagerTest, MountChecks) {
    TestStorageParams params(&pool);
    const VoStorageManager::Mount* mount = nullptr;
    // Layered: the type must be layerable and an existing mount must prefix the path.
    TestStorageParams plain(&pool, "testplain");
    EXPECT_EQ(manager.mount("/data/", plain, false, true, mount, ~0u), VO_EINVAL);
    EXPECT_EQ(manager.mount("/data/", params, false, true, mount, ~0u), VO_EINVAL);
    TestStorageParams unknown(&pool, "nosuchdevice");
    EXPECT_EQ(manager.mount("/data/", unknown, false, false, mount, ~0u), VO_EPERM);
    EXPECT_EQ(manager.mount("", params, false, false, mount, ~0u), VO_EINVAL);

    for (int i = 0; i < VoStorageManager::kMountLimit; ++i) {
        const std::string path = "/m" + std::to_string(i);
        ASSERT_EQ(manager.mount(path.c_str(), params, false, false, mount, ~0u), VO_EOK);
        EXPECT_STREQ(mount->path.c_str(), (path + "/").c_str());
    }
    EXPECT_EQ(manager.mount("/more/", params, false, false, mount, ~0u), VO_ENOMEM);
}

TEST_F(StorageManagerTest, ALayeredMountKeepsItsBase) {
    TestStorageParams params(&pool);
    const VoStorageManager::Mount *base = nullptr, *layer = nullptr;
    ASSERT_EQ(manager.mount("/data/", params, true, false, base, ~0u), VO_EOK);
    ASSERT_EQ(manager.mount("/data/", params, false, true, layer, ~0u), VO_EOK);
    EXPECT_EQ(manager.unmount(base, ~0u), VO_EPERM);
    EXPECT_EQ(manager.getMountCount(), 2);
    // The newest matching mount serves.
    VoStorageManager::Path rest;
    EXPECT_EQ(manager.findMount(nullptr, "/data/x", rest, false), layer);
    EXPECT_EQ(manager.unmount(layer, ~0u), VO_EOK);
    EXPECT_EQ(manager.unmount(layer, ~0u), VO_EINVAL);
    EXPECT_EQ(manager.unmount(base, ~0u), VO_EOK);
    EXPECT_EQ(manager.getMountCount(), 0);
}

TEST_F(StorageManagerTest, ALayeredMountServesOnlyTheFilesItHas) {
    TestStorageParams baseParams(&pool), layerParams(&pool);
    baseParams.files = {{"x", "base x"}, {"y.xml", "base y"}};
    layerParams.files = {{"y.xml", "network y"}};
    const VoStorageManager::Mount *base = nullptr, *layer = nullptr;
    ASSERT_EQ(manager.mount("/data/", baseParams, true, false, base, ~0u), VO_EOK);
    ASSERT_EQ(manager.mount("/data/", layerParams, false, true, layer, ~0u), VO_EOK);
    auto readText = [&](const char* path) -> std::string {
        VoBuffer buffer;
        VoStorageOpRef op = manager.allocRead(path, pool, buffer, 0, 0, VoFilePriority::high, 0, 4, ~0u);
        if (!op) return "(no record)";
        if (op->m_result != VO_EOK) return "error " + std::to_string(op->m_result);
        std::string text(reinterpret_cast<char*>(buffer.data), op->m_byteCount);
        pool.deallocate(buffer.data);
        return text;
    };
    EXPECT_EQ(readText("/data/y.xml"), "network y");
    EXPECT_EQ(readText("/data/x"), "base x");
    EXPECT_EQ(readText("/data/none"), "error 2");

    auto& layerDevice = *static_cast<TestStorageDevice*>(layer->device);
    layerDevice.lastPath = "(none)";
    VoStorageOpRef exists = manager.exists("/data/y.xml", ~0u);
    ASSERT_TRUE(exists);
    EXPECT_EQ(exists->m_result, VO_EOK);
    EXPECT_EQ(layerDevice.lastPath, "y.xml");  // answered by the probe
    EXPECT_EQ(manager.exists("/data/none", ~0u)->m_result, VO_ENOENT);

    std::uint64_t size = 0, stored = 0, buffered = 0;
    VoStorageOpRef sized = manager.getFileSize("/data/x", size, stored, buffered, ~0u);
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->m_result, VO_EOK);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(buffered, 6u);
}

TEST_F(StorageManagerTest, AllocReadRaisesTheAlignmentAndKeepsTheSpareBytes) {
    TestStorageDevice& device = mountData();
    for (std::uint64_t alignment : {0u, 1u, 2u, 3u, 4u, 16u}) {
        VoBuffer buffer;
        VoStorageOpRef op = manager.allocRead("/data/y.xml", pool, buffer, 0, 0, VoFilePriority::high, 1, alignment, ~0u);
        ASSERT_TRUE(op);
        ASSERT_EQ(op->wait(0xFFFFFFFF), VO_EOK);
        EXPECT_EQ(op->m_result, VO_EOK);
        EXPECT_EQ(op->m_byteCount, 3u);
        EXPECT_EQ(buffer.size, 4u);
        EXPECT_EQ(device.lastAlignment, alignment < 4 ? 4u : alignment);
        EXPECT_EQ(device.lastFlags, 0x8000u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data), 3), "why");
        pool.deallocate(buffer.data);
    }
    VoBuffer buffer;
    VoStorageOpRef missing = manager.allocRead("/elsewhere/y.xml", pool, buffer, 0, 0, VoFilePriority::high, 1, 16, ~0u);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->m_result, VO_ENOENT);
    EXPECT_EQ(buffer.data, nullptr);
}

TEST_F(StorageManagerTest, MisalignedReadsNeverReachTheDevice) {
    TestStorageDevice& device = mountData();
    alignas(4) unsigned char bytes[16];
    VoBuffer odd{bytes + 1, 8};
    device.lastPath = "(none)";
    VoStorageOpRef op = manager.read("/data/x", odd, 0, 0, VoFilePriority::normal, true, ~0u);
    ASSERT_TRUE(op);
    EXPECT_EQ(op->m_result, VO_EFAULT);
    EXPECT_EQ(device.lastPath, "(none)");
}

TEST_F(StorageManagerTest, CancelGoesToTheRecordsDevice) {
    TestStorageDevice& device = mountData();
    VoStorageOpRef op = manager.exists("/data/x", ~0u);
    ASSERT_TRUE(op);
    EXPECT_EQ(op->m_result, VO_EOK);
    EXPECT_EQ(manager.cancel(op, ~0u), VO_EOK);
    EXPECT_EQ(device.cancels, 1);
    VoStorageOpRef orphan = manager.exists("/nowhere", ~0u);
    EXPECT_EQ(orphan->m_result, VO_ENOENT);
    EXPECT_EQ(manager.cancel(orphan, ~0u), VO_EDOOFUS);
    VoStorageOpRef none;
    EXPECT_EQ(manager.cancel(none, ~0u), VO_EDOOFUS);
}

// The game's chain: a RAM disc, "/data/" with a read-only layer over it and
// a mount below it.
class StorageChainTest : public testing::Test {
protected:
    StorageChainTest() : manager(pool, true) {
        VoStorageDeviceParamsRamDisc ramParams(&pool);
        EXPECT_EQ(manager.mount("/ramdisc/", ramParams, true, false, ramdisc, ~0u), VO_EOK);
        TestStorageParams baseParams(&pool), layerParams(&pool), networkParams(&pool);
        baseParams.files = {{"x", "base x"}, {"y.xml", "base y"}, {"z.xml", "base z"}, {"sub/w", "w"}};
        layerParams.files = {{"y.xml", "layer y"}, {"a.xml", "layer a"}, {"deep/v", "v"}};
        networkParams.files = {{"n", "n"}};
        EXPECT_EQ(manager.mount("/data/", baseParams, true, false, base, ~0u), VO_EOK);
        EXPECT_EQ(manager.mount("/data/", layerParams, false, true, layer, ~0u), VO_EOK);
        EXPECT_EQ(manager.mount("/data/network/", networkParams, false, false, network, ~0u), VO_EOK);
        EXPECT_EQ(manager.cd("/data/", ~0u), VO_EOK);
    }
    TestStorageDevice& device(const VoStorageManager::Mount* mount) {
        return *static_cast<TestStorageDevice*>(mount->device);
    }
    VOerrno result(const VoStorageOpRef& op) {
        EXPECT_TRUE(op);
        if (!op) return VO_EDOOFUS;
        EXPECT_EQ(op->wait(0), VO_EOK) << "complete";
        return op->m_result;
    }
    VOerrno write(const char* path, const std::string& text) {
        alignas(4) char bytes[64];
        std::memcpy(bytes, text.data(), text.size());
        VoBuffer buffer{reinterpret_cast<std::uint8_t*>(bytes), text.size()};
        return result(manager.write(path, buffer, text.size(), VoFilePriority::normal, true, ~0u));
    }
    std::string read(const char* path) {
        alignas(4) char bytes[64];
        VoBuffer buffer{reinterpret_cast<std::uint8_t*>(bytes), sizeof bytes};
        VoStorageOpRef op = manager.read(path, buffer, 0, 0, VoFilePriority::normal, true, ~0u);
        if (VOerrno error = result(op)) return "error " + std::to_string(error);
        return std::string(bytes, op->m_byteCount);
    }

    test::FailingPool pool;
    VoStorageManager manager;
    const VoStorageManager::Mount *ramdisc = nullptr, *base = nullptr, *layer = nullptr, *network = nullptr;
};

TEST_F(StorageChainTest, WritesPassOverAReadOnlyLayerAndRemovalsNeedAWritableMount) {
    ASSERT_EQ(write("x", "written"), VO_EOK);
    EXPECT_EQ(device(base).files()["x"], "written");
    EXPECT_EQ(device(layer).files().count("x"), 0u);
    EXPECT_EQ(result(manager.mkdir("/data/made", ~0u)), VO_EOK);
    EXPECT_EQ(device(base).folders, std::vector<std::string>{"made"});
    EXPECT_EQ(result(manager.rm("/data/x", ~0u)), VO_EROFS) << "the chosen mount is the read-only layer";
    EXPECT_EQ(device(base).files().count("x"), 1u);
    EXPECT_EQ(result(manager.rm("/data/network/n", ~0u)), VO_EROFS);
    EXPECT_EQ(result(manager.rm("/elsewhere/x", ~0u)), VO_ENOENT);
    EXPECT_EQ(result(manager.mkdir("/elsewhere/x", ~0u)), VO_ENOENT);

    // The RAM disc through the manager: names lower-cased, removal by pattern.
    ASSERT_EQ(write("/ramdisc/Cfg.XML", "cfg"), VO_EOK);
    ASSERT_EQ(write("/ramdisc/other.bin", "other"), VO_EOK);
    EXPECT_EQ(read("/ramdisc/cfg.xml"), "cfg");
    EXPECT_EQ(result(manager.rm("/ramdisc/*.xml", ~0u)), VO_EOK);
    EXPECT_EQ(result(manager.exists("/ramdisc/cfg.xml", ~0u)), VO_ENOENT);
    EXPECT_EQ(result(manager.rm("/ramdisc/*.*", ~0u)), VO_EOK);
    EXPECT_EQ(result(manager.rm("/ramdisc/*.*", ~0u)), VO_ENOENT);

    alignas(4) char bytes[8] = {};
    VoBuffer odd{reinterpret_cast<std::uint8_t*>(bytes + 1), 4};
    device(base).seen.clear();
    EXPECT_EQ(result(manager.write("/data/x", odd, 4, VoFilePriority::normal, true, ~0u)), VO_EFAULT);
    EXPECT_TRUE(device(base).seen.empty());
}

TEST_F(StorageChainTest, ListingsMergeLayersAndNameTheMountsBelow) {
    VoStorageDirectory directory(pool);
    directory.addPath(directory.m_files, "stale");
    EXPECT_EQ(result(manager.dir("/data/", directory, ~0u)), VO_EOK);
    EXPECT_EQ(names(directory.m_files), (std::vector<std::string>{"a.xml", "x", "y.xml", "z.xml"}));
    EXPECT_EQ(names(directory.m_directories), (std::vector<std::string>{"deep", "network", "sub"}));

    EXPECT_EQ(result(manager.dir("/data/*.xml", directory, ~0u)), VO_EOK);
    EXPECT_EQ(device(base).lastPath, "*.xml");
    EXPECT_EQ(names(directory.m_files), (std::vector<std::string>{"a.xml", "y.xml", "z.xml"}));
    EXPECT_TRUE(directory.m_directories.empty()) << "only a folder listing names mounts";

    EXPECT_EQ(result(manager.dir("/da*/x", directory, ~0u)), VO_ENOENT);
    EXPECT_TRUE(directory.isEmpty());
    EXPECT_EQ(result(manager.dir("/nowhere/", directory, ~0u)), VO_ENOENT);

    // The layer's own failure other than "not found" ends the listing.
    device(layer).dirError = VO_EIO;
    EXPECT_EQ(result(manager.dir("/data/", directory, ~0u)), VO_EIO);
    device(layer).dirError = VO_ENOENT;
    EXPECT_EQ(result(manager.dir("/data/", directory, ~0u)), VO_EOK);
    EXPECT_EQ(names(directory.m_files), (std::vector<std::string>{"x", "y.xml", "z.xml"}));
}

TEST_F(StorageChainTest, FollowUpsGoToTheDeviceOfThePreviousRecord) {
    VoStorageOpRef first = manager.exists("/data/network/n", ~0u);
    ASSERT_EQ(result(first), VO_EOK);
    VoBuffer buffer;
    VoStorageOpRef next = manager.readNext(first, buffer, 0, 5, false, true, ~0u);
    EXPECT_EQ(result(next), VO_EOK);
    EXPECT_EQ(next->m_byteCount, 5u);
    EXPECT_EQ(next->m_device, network->device);
    EXPECT_EQ(device(network).lastPrevious, first);
    EXPECT_EQ(result(manager.writeNext(next, buffer, 3, true, ~0u)), VO_EOK);
    EXPECT_EQ(device(network).lastPrevious, next);
    EXPECT_EQ(result(manager.close(first, ~0u)), VO_EOK);

    // Records without a device, or whose device was unmounted, go nowhere.
    VoStorageOpRef orphan = manager.exists("/nowhere", ~0u);
    EXPECT_EQ(result(manager.readNext(orphan, buffer, 0, 1, false, false, ~0u)), VO_EINVAL);
    EXPECT_EQ(result(manager.writeNext(VoStorageOpRef(), buffer, 1, false, ~0u)), VO_EINVAL);
    EXPECT_EQ(result(manager.close(orphan, ~0u)), VO_EINVAL);
    EXPECT_EQ(manager.updatePriority(orphan, VoFilePriority::high), VO_EINVAL);
    ASSERT_EQ(manager.unmount(network, ~0u), VO_EOK);
    EXPECT_EQ(result(manager.readNext(first, buffer, 0, 1, false, false, ~0u)), VO_EINVAL);
    EXPECT_EQ(manager.cancel(first, ~0u), VO_EDOOFUS);
    EXPECT_EQ(manager.updatePriority(first, VoFilePriority::high), VO_EINVAL);
}

// Whatever a path holds, no device is handed a ".." component or a path
// separator in disguise.
TEST_F(StorageChainTest, HostilePaths) {
    const std::string longPath = "/data/" + std::string(294, 'a');
    const struct {
        std::string path;
        VOerrno read, dir, rm;
    } cases[] = {
        {"", VO_ENOENT, VO_ENOENT, VO_ENOENT},
        {"..", VO_ENOENT, VO_ENOENT, VO_ENOENT},  // "/data/.." is "/": no mount
        {"/..", VO_ENOENT, VO_ENOENT, VO_ENOENT},
        {"../../x", VO_ENOENT, VO_ENOENT, VO_ENOENT},
        {"/data/sub/../../data/x", VO_EOK, VO_EOK, VO_EROFS},
        {"/data/*/x", VO_ENOENT, VO_ENOENT, VO_ENOENT},  // a wildcard before "/"
        {"/data/sub\\..\\..\\x", VO_ENOENT, VO_ENOENT, VO_ENOENT},
        {"/data/\\..", VO_ENOENT, VO_ENOENT, VO_ENOENT},
        {"/data/x\\", VO_ENOENT, VO_ENOENT, VO_ENOENT},
        {"/data/\\*.xml", VO_ENOENT, VO_ENOENT, VO_EROFS},  // an escaped wildcard is a pattern
        {"/data/a:b", VO_ENOENT, VO_ENOENT, VO_ENOENT},
        {longPath, VO_ENOENT, VO_ENOENT, VO_EROFS},
        // Cut to ".../aaa/.." first, then resolved to "/data": no mount.
        {"/data/" + std::string(250, 'a') + "/../x", VO_ENOENT, VO_ENOENT, VO_ENOENT},
    };
    VoStorageDirectory directory(pool);
    alignas(4) char bytes[4] = {};
    VoBuffer empty{reinterpret_cast<std::uint8_t*>(bytes), 0};
    for (const auto& c : cases) {
        for (const auto* mount : {base, layer}) device(mount).seen.clear();
        alignas(4) char into[64];
        VoBuffer buffer{reinterpret_cast<std::uint8_t*>(into), sizeof into};
        EXPECT_EQ(result(manager.read(c.path.c_str(), buffer, 0, 0, VoFilePriority::normal, true, ~0u)), c.read)
            << c.path;
        EXPECT_EQ(result(manager.dir(c.path.c_str(), directory, ~0u)), c.dir) << c.path;
        EXPECT_EQ(result(manager.rm(c.path.c_str(), ~0u)), c.rm) << c.path;
        manager.write(c.path.c_str(), empty, 0, VoFilePriority::normal, true, ~0u);
        manager.mkdir(c.path.c_str(), ~0u);
        manager.exists(c.path.c_str(), ~0u);
        for (const auto* mount : {base, layer}) {
            for (const std::string& seen : device(mount).seen) {
                EXPECT_EQ(("/" + seen + "/").find("/../"), std::string::npos) << c.path << " gave " << seen;
                for (std::size_t at = seen.find('\\'); at != std::string::npos; at = seen.find('\\', at + 2))
                    EXPECT_NE(std::string("?*!").find(seen[at + 1]), std::string::npos) << c.path << " gave " << seen;
            }
        }
    }
}

TEST_F(StorageChainTest, LayeredMountsNeedANormalisedBase) {
    TestStorageParams params(&pool);
    const VoStorageManager::Mount* mount = nullptr;
    EXPECT_EQ(manager.mount("/data/../elsewhere/", params, false, true, mount, ~0u), VO_EINVAL);
    EXPECT_EQ(manager.mount("/data/sub/", params, false, true, mount, ~0u), VO_EOK);
    EXPECT_STREQ(mount->path.c_str(), "/data/sub/");
    VoStorageDeviceParamsRamDisc ramParams(&pool);
    EXPECT_EQ(manager.mount("/data/", ramParams, true, true, mount, ~0u), VO_EINVAL) << "not layerable";
}

TEST(StoragePoolsTest, FiveHundredAndTwelveRecordsAtMost) {
    test::FailingPool pool;
    {
        VoStorageManager manager(pool, false);
        TestStorageParams params(&pool);
        params.files = {{"x", "ex"}};
        const VoStorageManager::Mount* mount = nullptr;
        ASSERT_EQ(manager.mount("/data/", params, true, false, mount, ~0u), VO_EOK);
        const std::size_t used = pool.getSizeUsed();
        std::vector<VoStorageOpRef> held;
        for (std::uint32_t i = 0; i < VoStorageManager::kRecordLimit; ++i) {
            held.push_back(manager.exists("/data/x", ~0u));
            ASSERT_TRUE(held.back()) << i;
        }
        EXPECT_EQ(pool.getSizeUsed(), used) << "records come from the fixed pool";
        {
            VoErrnoCatch catcher;
            EXPECT_FALSE(manager.exists("/data/x", ~0u));
            EXPECT_FALSE(manager.exists("/nowhere", ~0u)) << "a failure needs a record too";
            EXPECT_EQ(catcher.m_errno, VO_ENOMEM);
        }
        held.pop_back();
        EXPECT_TRUE(manager.exists("/data/x", ~0u));

        // The probe records are a pool of their own.
        held.clear();
        TestStorageParams layerParams(&pool);
        const VoStorageManager::Mount* layer = nullptr;
        ASSERT_EQ(manager.mount("/data/", layerParams, false, true, layer, ~0u), VO_EOK);
        auto& layerDevice = *static_cast<TestStorageDevice*>(layer->device);
        layerDevice.holdRecords = true;
        for (std::uint32_t i = 0; i < VoStorageManager::kRecordLimit; ++i) ASSERT_EQ(manager.exists("/data/x", ~0u)->m_result, VO_EOK);
        EXPECT_EQ(manager.exists("/data/x", ~0u)->m_result, VO_ENOMEM);
        VoStorageDirectory directory(pool);
        EXPECT_EQ(manager.dir("/data/", directory, ~0u)->m_result, VO_ENOMEM);
        layerDevice.heldRecords.clear();
        EXPECT_EQ(manager.exists("/data/x", ~0u)->m_result, VO_EOK);
        layerDevice.holdRecords = false;
    }
    EXPECT_EQ(pool.getSizeUsed(), 0u);
}

TEST(StoragePoolsTest, RecordsOutliveTheManager) {
    test::FailingPool pool;
    VoStorageOpRef kept;
    {
        VoStorageManager manager(pool, false);
        kept = manager.exists("/nowhere", ~0u);
        ASSERT_TRUE(kept);
    }
    EXPECT_EQ(kept->m_result, VO_ENOENT);
    EXPECT_GT(pool.getSizeUsed(), 0u);
    kept = nullptr;
    EXPECT_EQ(pool.getSizeUsed(), 0u) << "the last record took its pool with it";

    // A pool that cannot give the manager its pools: nothing to hand out.
    pool.failAfter(0);
    VoStorageManager starved(pool, false);
    pool.neverFail();
    TestStorageParams params(&pool);
    const VoStorageManager::Mount* mount = nullptr;
    EXPECT_EQ(starved.mount("/data/", params, false, false, mount, ~0u), VO_EDOOFUS);
    EXPECT_FALSE(starved.exists("/data/x", ~0u));
}

// The normaliser against Python's posixpath.normpath on random paths that
// hold a ".": the same result, except that a ".." above the root is
// refused where Python stays at the root, and a leading "//" (which Python
// keeps) becomes "/". Paths without "." stay as written.
TEST(StorageNormaliserTest, AgreesWithPosixpathNormpath) {
    VoStorageManager manager(*VoMemorySystem::getSingleton(), false);
    ASSERT_EQ(manager.cd("/data/x/", ~0u), VO_EOK);
    std::mt19937 random(107);
    const char* parts[] = {"a", "b", "c.d", ".", "..", "", "...", ".e", "f."};
    std::vector<std::string> inputs;
    for (int i = 0; i < 3000; ++i) {
        std::string path = random() % 2 ? "/" : "";
        const int count = 1 + int(random() % 7);
        for (int k = 0; k < count; ++k) path += std::string(k ? "/" : "") + parts[random() % 9];
        if (random() % 4 == 0) path += "/";
        if (random() % 50 == 0) path = "/" + std::string(250 + random() % 20, 'p') + "/../" + path;
        if (!path.empty()) inputs.push_back(path);
    }
    const std::string file = testing::TempDir() + "normaliser_inputs.txt";
    {
        std::ofstream out(file);
        for (const auto& path : inputs) out << path << "\n";
    }
    const std::string script =
        "import posixpath,sys\n"
        "for line in open(sys.argv[1]).read().split('\\n')[:-1]:\n"
        "    built = (line if line.startswith('/') else '/data/x/' + line)[:259]\n"
        "    if '.' not in built: print(built); continue\n"
        "    depth = 0; bad = False\n"
        "    for part in built.split('/'):\n"
        "        if part in ('', '.'): continue\n"
        "        depth = depth - 1 if part == '..' else depth + 1\n"
        "        if depth < 0: bad = True; break\n"
        "    if bad: print('EINVAL'); continue\n"
        "    result = posixpath.normpath(built)\n"
        "    if result.startswith('//'): result = result[1:]\n"
        "    print(result)\n";
    const std::string scriptFile = testing::TempDir() + "normaliser.py";
    std::ofstream(scriptFile) << script;
    bool ok = false;
    std::istringstream expected(testsupport::RunCommand("python3 '" + scriptFile + "' '" + file + "'", &ok));
    ASSERT_TRUE(ok);
    int compared = 0;
    for (const auto& path : inputs) {
        std::string want;
        ASSERT_TRUE(std::getline(expected, want));
        VoStorageManager::Path out;
        const VOerrno error = manager.fullPath(path.c_str(), out, false);
        EXPECT_EQ(error ? std::string("EINVAL") : std::string(out.c_str()), want) << path;
        ++compared;
    }
    EXPECT_EQ(compared, int(inputs.size()));
    std::remove(file.c_str());
    std::remove(scriptFile.c_str());
}

}  // namespace

// A record outlives its mount; a device mounted later in the same memory
// must not take the old record's follow-ups for its own.
TEST(StoragePoolsTest, ARecordOfAnUnmountedDeviceStaysOrphanedWhenItsMemoryIsReused) {
    test::FailingPool pool;
    VoFileStreamSlotPool* devicePool = VoFileStreamSlotPool::create(pool, 1, (sizeof(TestStorageDevice) + 15) / 16 * 16);
    ASSERT_TRUE(devicePool);
    {
        VoStorageManager manager(pool, false);
        TestStorageParams params(devicePool);
        params.files = {{"x", "ex"}};
        const VoStorageManager::Mount* first = nullptr;
        ASSERT_EQ(manager.mount("/data/", params, false, false, first, ~0u), VO_EOK);
        VoStorageDevice* firstDevice = first->device;
        VoStorageOpRef old = manager.exists("/data/x", ~0u);
        ASSERT_EQ(old->m_result, VO_EOK);
        ASSERT_EQ(manager.unmount(first, ~0u), VO_EOK);
        const VoStorageManager::Mount* second = nullptr;
        ASSERT_EQ(manager.mount("/data/", params, false, false, second, ~0u), VO_EOK);
        ASSERT_EQ(second->device, firstDevice) << "the one slot is reused";
        auto& device = *static_cast<TestStorageDevice*>(second->device);
        VoBuffer buffer;
        EXPECT_EQ(manager.readNext(old, buffer, 0, 1, false, false, ~0u)->m_result, VO_EINVAL);
        EXPECT_EQ(manager.close(old, ~0u)->m_result, VO_EINVAL);
        EXPECT_EQ(manager.cancel(old, ~0u), VO_EDOOFUS);
        EXPECT_EQ(manager.updatePriority(old, VoFilePriority::high), VO_EINVAL);
        EXPECT_EQ(device.cancels, 0);
        EXPECT_FALSE(device.lastPrevious);
        // Its own records still reach it.
        VoStorageOpRef fresh = manager.exists("/data/x", ~0u);
        EXPECT_EQ(manager.cancel(fresh, ~0u), VO_EOK);
        EXPECT_EQ(device.cancels, 1);
    }
    devicePool->retire();
    EXPECT_EQ(pool.getSizeUsed(), 0u);
}

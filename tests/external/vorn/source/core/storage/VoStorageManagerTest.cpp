#include "core/storage/VoStorageManager.h"

#include <gtest/gtest.h>

#include <string>

#include "core/memory/VoMemorySystem.h"
#include "external/vorn/source/core/storage/TestStorageDevice.h"

using namespace vorn;
using tztest::TestStorageDevice;
using tztest::TestStorageParams;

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
        VoStorageOpRef op = manager.read(path, buffer, 0, 0, VoFilePriority::Normal, true, ~0u);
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
        VoStorageOpRef op = manager.allocRead(path, pool, buffer, 0, 0, VoFilePriority::High, 0, 4, ~0u);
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
        VoStorageOpRef op = manager.allocRead("/data/y.xml", pool, buffer, 0, 0, VoFilePriority::High, 1, alignment, ~0u);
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
    VoStorageOpRef missing = manager.allocRead("/elsewhere/y.xml", pool, buffer, 0, 0, VoFilePriority::High, 1, 16, ~0u);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->m_result, VO_ENOENT);
    EXPECT_EQ(buffer.data, nullptr);
}

TEST_F(StorageManagerTest, MisalignedReadsNeverReachTheDevice) {
    TestStorageDevice& device = mountData();
    alignas(4) unsigned char bytes[16];
    VoBuffer odd{bytes + 1, 8};
    device.lastPath = "(none)";
    VoStorageOpRef op = manager.read("/data/x", odd, 0, 0, VoFilePriority::Normal, true, ~0u);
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

}  // namespace

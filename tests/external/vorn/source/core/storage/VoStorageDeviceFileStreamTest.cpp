#include "core/storage/VoStorageDeviceFileStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoThread.h"
#include "core/storage/VoFileStream.h"
#include "core/storage/VoStorageDeviceRamDisc.h"
#include "core/storage/VoStorageDirectory.h"
#include "core/storage/VoStorageManager.h"
#include "external/vorn/source/core/storage/RecordingFileStreamDevice.h"

using namespace vorn;
using tztest::RecordingFileStreamDevice;

namespace {

const auto kNormal = VoFilePriority::Priority(1);

std::string pattern(std::size_t size, unsigned seed) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 31 + seed) & 0xFF);
    return text;
}

class FileStreamDeviceTest : public testing::Test {
protected:
    FileStreamDeviceTest() : pool(*VoMemorySystem::getSingleton()), manager(pool, true) {}
    void SetUp() override {
        fake.files["a.bin"] = pattern(5000, 1);
        fake.files["big.bin"] = pattern(3000, 2);
        fake.files["d/c.bin"] = pattern(20000, 3);
        fake.cacheable = {"a.bin", "d/c.bin"};
        stream = new VoFileStream(fake, pool, 3, 4);
        VoStorageDeviceParamsRamDisc ram(&pool);
        ASSERT_EQ(manager.mount("/ramdisc/", ram, true, false, ramMount, ~0u), VO_EOK);
    }
    void TearDown() override {
        manager.unmount(dataMount, ~0u);
        manager.unmount(ramMount, ~0u);
        delete stream;
    }
    VoStorageDeviceFileStream& mountData(const char* cachePath) {
        VoStorageDeviceParamsFileStream params;
        params.pool = &pool;
        params.storageManager = &manager;
        params.fileStream = stream;
        params.thread = &thread;
        params.cachePath = cachePath;
        EXPECT_EQ(manager.mount("/data/", params, true, false, dataMount, ~0u), VO_EOK);
        return *static_cast<VoStorageDeviceFileStream*>(dataMount->device);
    }
    VoStorageOpRef newOp(VoStorageDevice* device) {
        void* memory = pool.allocate(sizeof(VoStorageOp), 8);
        return VoStorageOpRef(new (memory) VoStorageOp(device, &pool, ~0u));
    }
    static VOerrno finish(const VoStorageOpRef& op) {
        EXPECT_TRUE(op);
        if (!op) return VO_EDOOFUS;
        EXPECT_EQ(op->wait(10000), VO_EOK);
        return op->m_result;
    }

    VoIAllocPool& pool;
    RecordingFileStreamDevice fake;
    VoFileStream* stream = nullptr;
    VoStorageManager manager;
    VoThread thread{"fs-device"};
    const VoStorageManager::Mount* ramMount = nullptr;
    const VoStorageManager::Mount* dataMount = nullptr;
};

TEST_F(FileStreamDeviceTest, RegistersAsFileStreamAndRefusesParametersWithoutAStream) {
    VoStorageDeviceRegister* entry = VoStorageDeviceRegister::find("FileStream");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->allowsNesting());
    VoStorageDeviceParamsFileStream params;
    params.pool = &pool;
    params.thread = &thread;
    EXPECT_EQ(entry->deviceCreateImp(params), nullptr);  // no stream
    VoStorageDeviceParamsRamDisc other(&pool);
    EXPECT_EQ(entry->deviceCreateImp(other), nullptr);
}

TEST_F(FileStreamDeviceTest, RequestsTravelThroughTheStreamAndEndOnTheDeviceThread) {
    mountData("");
    alignas(16) std::uint8_t bytes[6000];
    VoBuffer buffer{bytes, sizeof bytes};
    VoStorageOpRef op = manager.read("/data/a.bin", buffer, 100, 1000, kNormal, true, ~0u);
    ASSERT_EQ(finish(op), VO_EOK);
    EXPECT_EQ(op->m_byteCount, 1000u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 1000), fake.files["a.bin"].substr(100, 1000));

    VoStorageOpRef head = manager.read("/data/d/c.bin", buffer, 0, 4096, kNormal, false, ~0u);
    VoStorageOpRef next = manager.readNext(head, buffer, 0, 4096, true, false, ~0u);
    ASSERT_EQ(finish(head), VO_EOK);
    ASSERT_EQ(finish(next), VO_EOK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4096), fake.files["d/c.bin"].substr(4096, 4096));
    EXPECT_EQ(fake.openCount(), 0);

    std::memcpy(bytes, "hello", 5);
    VoStorageOpRef written = manager.write("/data/new.bin", buffer, 2048, kNormal, false, ~0u);
    ASSERT_EQ(finish(written), VO_EOK);
    VoBuffer tail{bytes, 5};
    ASSERT_EQ(finish(manager.writeNext(written, tail, 5, true, ~0u)), VO_EOK);
    EXPECT_EQ(fake.file("new.bin").size(), 2053u);
    EXPECT_EQ(finish(manager.exists("/data/new.bin", ~0u)), VO_EOK);
    ASSERT_EQ(finish(manager.rm("/data/new.bin", ~0u)), VO_EOK);
    EXPECT_EQ(finish(manager.exists("/data/new.bin", ~0u)), VO_ENOENT);
    EXPECT_EQ(finish(manager.read("/data/a.bin", buffer, 5000, 0, kNormal, true, ~0u)), VO_ERANGE);

    VoStorageDirectory listing(pool);
    ASSERT_EQ(finish(manager.dir("/data/b*", listing, ~0u)), VO_EOK);
    EXPECT_EQ(listing.m_files.size(), 1u);
    EXPECT_EQ(fake.flagQueries.load(), 0);  // no cache: no flags asked for
}

TEST_F(FileStreamDeviceTest, SizesArePaddedToTheGranularityAndAllocationsRefuseBadRanges) {
    mountData("");
    std::uint64_t size = 1, stored = 1, padded = 1;
    ASSERT_EQ(finish(manager.getFileSize("/data/a.bin", size, stored, padded, ~0u)), VO_EOK);
    EXPECT_EQ(size, 5000u);
    EXPECT_EQ(padded, 6144u);
    EXPECT_EQ(finish(manager.getFileSize("/data/none.bin", size, stored, padded, ~0u)), VO_ENOENT);
    EXPECT_EQ(size + stored + padded, 0u);

    VoStorageDevice* device = dataMount->device;
    VoBuffer buffer;
    VoStorageOpRef op = newOp(device);
    const VOerrno started = device->allocRead("big.bin", pool, 4, 0, buffer, 0, 0, kNormal, 1, op, ~0u);
    EXPECT_TRUE(started == VO_EINPROGRESS || started == VO_EOK) << started;  // the stream may be that quick
    ASSERT_EQ(finish(op), VO_EOK);
    EXPECT_EQ(buffer.size, 4096u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data), 3000), fake.files["big.bin"]);
    pool.deallocate(buffer.data);

    const struct {
        std::uint64_t offset, length, extra;
        VOerrno result;
    } refused[] = {
        {3001, 0, 0, VO_ERANGE},
        {3000, 0, 0, VO_ERANGE},
        {~0ull, 10, 0, VO_ERANGE},
        {0, 0, ~0ull, VO_EOVERFLOW},
        {0, 100, ~0ull - 50, VO_EOVERFLOW},
    };
    for (const auto& c : refused) {
        buffer = VoBuffer();
        VoStorageOpRef bad = newOp(device);
        EXPECT_EQ(device->allocRead("big.bin", pool, 4, 0, buffer, c.offset, c.length, kNormal, c.extra, bad, ~0u),
                  c.result);
        EXPECT_EQ(finish(bad), c.result);
        EXPECT_EQ(buffer.data, nullptr);
    }
    VoStorageOpRef missing = newOp(device);
    EXPECT_EQ(device->allocRead("none.bin", pool, 4, 0, buffer, 0, 0, kNormal, 0, missing, ~0u), VO_ENOENT);
}

TEST_F(FileStreamDeviceTest, CacheableFilesAreReadOnceFromTheStreamThenFromTheCache) {
    mountData("/ramdisc/");
    alignas(16) std::uint8_t bytes[6000];
    VoBuffer buffer{bytes, sizeof bytes};
    ASSERT_EQ(finish(manager.read("/data/a.bin", buffer, 0, 0, kNormal, true, ~0u)), VO_EOK);
    fake.takeLog();
    EXPECT_EQ(finish(manager.exists("/ramdisc/a.bin", ~0u)), VO_EOK);
    std::memset(bytes, 0, sizeof bytes);
    VoStorageOpRef again = manager.read("/data/a.bin", buffer, 10, 100, kNormal, true, ~0u);
    ASSERT_EQ(finish(again), VO_EOK);
    EXPECT_EQ(again->m_byteCount, 100u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 100), fake.files["a.bin"].substr(10, 100));
    EXPECT_TRUE(fake.takeLog().empty());  // served by the cache

    // A part of a file is not cached; files not marked cacheable never are.
    ASSERT_EQ(finish(manager.read("/data/d/c.bin", buffer, 0, 100, kNormal, true, ~0u)), VO_EOK);
    EXPECT_EQ(finish(manager.exists("/ramdisc/d/c.bin", ~0u)), VO_ENOENT);
    ASSERT_EQ(finish(manager.read("/data/big.bin", buffer, 0, 0, kNormal, true, ~0u)), VO_EOK);
    EXPECT_EQ(finish(manager.exists("/ramdisc/big.bin", ~0u)), VO_ENOENT);
}

TEST_F(FileStreamDeviceTest, FollowUpsNeedTheDevicesOwnRecords) {
    VoStorageDeviceFileStream& device = mountData("");
    VoStorageOpRef stranger = newOp(&device);
    VoStorageOpRef op = newOp(&device);
    alignas(16) std::uint8_t bytes[64];
    VoBuffer buffer{bytes, sizeof bytes};
    EXPECT_EQ(device.readNext(stranger, buffer, 0, 0, true, false, op, ~0u), VO_EINVAL);
    EXPECT_EQ(device.writeNext(stranger, buffer, 4, true, op, ~0u), VO_EINVAL);
    EXPECT_EQ(device.close(stranger, op, ~0u), VO_EINVAL);
    EXPECT_EQ(device.cancel(stranger, ~0u), VO_EINVAL);
    EXPECT_EQ(device.updatePriority(stranger, kNormal), VO_EINVAL);
    std::uint64_t bytesFree = 7;
    EXPECT_EQ(device.freeSpace("x", bytesFree, op, ~0u), VO_ENOSYS);
    EXPECT_EQ(bytesFree, 0u);
    EXPECT_EQ(device.mkdir("x", op, ~0u), VO_ENOSYS);

    VoStorageOpRef missing = newOp(&device);
    EXPECT_EQ(device.open("none.bin", false, kNormal, missing, ~0u), VO_ENOENT);
    VoStorageOpRef closing = newOp(&device);
    EXPECT_EQ(device.close(missing, closing, ~0u), VO_ENOENT);

    VoStorageOpRef opened = newOp(&device);
    device.open("a.bin", false, kNormal, opened, ~0u);
    ASSERT_EQ(finish(opened), VO_EOK);
    VoStorageOpRef closed = newOp(&device);
    device.close(opened, closed, ~0u);
    ASSERT_EQ(finish(closed), VO_EOK);
    EXPECT_EQ(fake.openCount(), 0);
}

TEST_F(FileStreamDeviceTest, ACancelUnderWayPutsTheOperationBackInProgress) {
    VoStorageDeviceFileStream& device = mountData("");
    alignas(16) std::uint8_t bytes[64];
    VoBuffer buffer{bytes, sizeof bytes};
    VoStorageOpRef kept = newOp(&device);
    device.read("a.bin", buffer, 0, 64, kNormal, false, kept, ~0u);  // kept open
    ASSERT_EQ(finish(kept), VO_EOK);
    EXPECT_EQ(fake.openCount(), 1);
    EXPECT_EQ(device.cancel(kept, ~0u), VO_EINPROGRESS);
    EXPECT_EQ(finish(kept), VO_ECANCELED);
    EXPECT_EQ(fake.openCount(), 0);
    EXPECT_EQ(device.getPendingCount(), 0u);
}

TEST_F(FileStreamDeviceTest, UnmountingEndsWhatIsStillRelayed) {
    VoStorageDeviceFileStream& device = mountData("");
    alignas(16) std::uint8_t bytes[64];
    VoBuffer buffer{bytes, sizeof bytes};
    std::uint64_t key = 5;
    ASSERT_EQ(stream->sleep(&key), VO_EOK);
    VoStorageOpRef pending = newOp(&device);
    EXPECT_EQ(device.read("a.bin", buffer, 0, 64, kNormal, true, pending, ~0u), VO_EINPROGRESS);
    EXPECT_EQ(device.getPendingCount(), 1u);
    EXPECT_EQ(pending->wait(0), VO_ETIMEDOUT);
    ASSERT_EQ(stream->wake(&key), VO_EOK);
    ASSERT_EQ(manager.unmount(dataMount, ~0u), VO_EOK);
    dataMount = nullptr;
    const VOerrno result = finish(pending);
    EXPECT_TRUE(result == VO_EOK || result == VO_ECANCELED) << result;
    pending = nullptr;  // its device data goes back to the pool the device left
}

}  // namespace

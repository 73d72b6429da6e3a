#include "core/storage/VoStorageDeviceRamDisc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoStorageDirectory.h"
#include "external/vorn/source/core/kernel/VoContainerTestPool.h"

using namespace vorn;

namespace {

class RamDiscTest : public testing::Test {
protected:
    RamDiscTest() {
        VoStorageDeviceParamsRamDisc params(&pool);
        VoStorageDeviceRegister* entry = VoStorageDeviceRegister::find("ramdisc");
        EXPECT_NE(entry, nullptr);
        EXPECT_FALSE(entry->allowsNesting());
        device = static_cast<VoStorageDeviceRamDisc*>(entry->deviceCreateImp(params));
        EXPECT_NE(device, nullptr);
    }
    ~RamDiscTest() override {
        destroy();
        EXPECT_EQ(pool.getSizeUsed(), 0u) << "every block and node goes back";
    }
    void destroy() {
        if (!device) return;
        device->~VoStorageDeviceRamDisc();
        pool.deallocate(device);
        device = nullptr;
    }

    VoStorageOpRef op() {
        return VoStorageOpRef(new (VoMemorySystem::getSingleton()->allocate(sizeof(VoStorageOp), 8))
                                  VoStorageOp(device, VoMemorySystem::getSingleton(), ~0u));
    }
    // The record's result, checked to be complete on return.
    VOerrno done(const VoStorageOpRef& record) {
        EXPECT_EQ(record->wait(0), VO_EOK);
        return record->m_result;
    }
    VOerrno write(const char* path, const std::string& text) {
        VoBuffer buffer{reinterpret_cast<std::uint8_t*>(const_cast<char*>(text.data())), text.size()};
        VoStorageOpRef record = op();
        device->write(path, buffer, text.size(), VoFilePriority::normal, false, record, ~0u);
        EXPECT_EQ(record->m_byteCount, done(record) == VO_EOK ? text.size() : 0u);
        return record->m_result;
    }
    std::string read(const char* path, std::uint64_t offset = 0, std::uint64_t length = 0, std::size_t room = 64) {
        std::string bytes(room, '#');
        VoBuffer buffer{reinterpret_cast<std::uint8_t*>(bytes.data()), room};
        VoStorageOpRef record = op();
        device->read(path, buffer, offset, length, VoFilePriority::normal, true, record, ~0u);
        if (done(record) != VO_EOK) return "error " + std::to_string(record->m_result) + " " + bytes;
        return bytes.substr(0, record->m_byteCount);
    }
    VOerrno call(VOerrno (VoStorageDeviceRamDisc::*operation)(const char*, VoStorageOpRef&, std::uint32_t),
                 const char* path) {
        VoStorageOpRef record = op();
        (device->*operation)(path, record, ~0u);
        return done(record);
    }

    test::FailingPool pool;
    VoStorageDeviceRamDisc* device = nullptr;
};

TEST_F(RamDiscTest, NamesAreLowerCased) {
    ASSERT_EQ(write("Cfg/Options.XML", "options"), VO_EOK);
    EXPECT_EQ(call(&VoStorageDeviceRamDisc::exists, "cfg/options.xml"), VO_EOK);
    EXPECT_EQ(call(&VoStorageDeviceRamDisc::exists, "CFG/OPTIONS.XML"), VO_EOK);
    EXPECT_EQ(read("cfg/options.xml"), "options");
    EXPECT_EQ(call(&VoStorageDeviceRamDisc::exists, "cfg/options"), VO_ENOENT) << "a prefix is no name";
    EXPECT_EQ(call(&VoStorageDeviceRamDisc::exists, "cfg"), VO_ENOENT);
    EXPECT_EQ(call(&VoStorageDeviceRamDisc::rm, "cfg/*.xml"), VO_EOK);
    EXPECT_EQ(call(&VoStorageDeviceRamDisc::exists, "cfg/options.xml"), VO_ENOENT);
}

TEST_F(RamDiscTest, ASecondWriteReplacesTheFirst) {
    ASSERT_EQ(write("a.bin", std::string(4000, 'f')), VO_EOK);
    const std::size_t used = pool.getSizeUsed();
    ASSERT_EQ(write("A.BIN", "second"), VO_EOK);
    EXPECT_EQ(read("a.bin"), "second");
    EXPECT_LT(pool.getSizeUsed(), used) << "the first block was freed";
    ASSERT_EQ(write("empty", ""), VO_EOK);
    EXPECT_EQ(read("empty"), "");
}

TEST_F(RamDiscTest, ReadsCountFromTheOffsetAndStayInsideTheFile) {
    ASSERT_EQ(write("f", "0123456789"), VO_EOK);
    const struct {
        std::uint64_t offset, length;
        std::size_t room;
        const char* expected;
    } cases[] = {
        {0, 0, 64, "0123456789"},
        {3, 4, 64, "3456"},
        {7, 100, 64, "789"},
        {0, 0, 10, "0123456789"},
        {0, 0, 9, "error 5 #########"},  // one byte short: VO_EIO, nothing copied
        {10, 0, 64, ""},                  // at the end: nothing
        {11, 0, 4, "error 34 ####"},      // past the end: VO_ERANGE, nothing copied
        {~0ull, 1, 4, "error 34 ####"},
    };
    for (const auto& c : cases) EXPECT_EQ(read("f", c.offset, c.length, c.room), c.expected) << c.offset;
    EXPECT_EQ(read("missing"), "error 2 " + std::string(64, '#'));

    VoBuffer none;
    VoStorageOpRef record = op();
    device->read("f", none, 0, 0, VoFilePriority::normal, true, record, ~0u);
    EXPECT_EQ(done(record), VO_EIO);
}

TEST_F(RamDiscTest, AllocReadAddsTheSpareBytes) {
    ASSERT_EQ(write("ten", "0123456789"), VO_EOK);
    VoIAllocPool& target = *VoMemorySystem::getSingleton();
    VoBuffer buffer;
    VoStorageOpRef record = op();
    device->allocRead("ten", target, 16, 0x8000, buffer, 0, 0, VoFilePriority::high, 6, record, ~0u);
    ASSERT_EQ(done(record), VO_EOK);
    EXPECT_EQ(record->m_byteCount, 10u);
    EXPECT_EQ(buffer.size, 16u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data) % 16, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data), 10), "0123456789");
    target.deallocate(buffer.data);

    // A count and spare bytes past the range of a size: nothing allocated.
    buffer = VoBuffer{reinterpret_cast<std::uint8_t*>(&buffer), 1};
    record = op();
    device->allocRead("ten", target, 4, 0, buffer, 2, 0, VoFilePriority::high, ~0ull - 3, record, ~0u);
    EXPECT_EQ(done(record), VO_EIO);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.size, 0u);

    test::FailingPool refusing;
    refusing.failAfter(0);
    VoBuffer untouched{reinterpret_cast<std::uint8_t*>(&buffer), 3};
    record = op();
    device->allocRead("ten", refusing, 4, 0, untouched, 0, 0, VoFilePriority::high, 0, record, ~0u);
    EXPECT_EQ(done(record), VO_ENOMEM);
    EXPECT_EQ(untouched.data, reinterpret_cast<std::uint8_t*>(&buffer));
    EXPECT_EQ(untouched.size, 3u);

    record = op();
    device->allocRead("ten", target, 4, 0, untouched, 11, 0, VoFilePriority::high, 0, record, ~0u);
    EXPECT_EQ(done(record), VO_ERANGE);
}

TEST_F(RamDiscTest, FailedWritesKeepTheStoredFile) {
    ASSERT_EQ(write("keep", "kept"), VO_EOK);
    pool.failAfter(0);
    EXPECT_EQ(write("keep", "lost"), VO_ENOMEM);
    EXPECT_EQ(write("new", "lost"), VO_ENOMEM);
    pool.failAfter(1);  // the block, not the node
    EXPECT_EQ(write("new", "lost"), VO_ENOMEM);
    pool.neverFail();
    EXPECT_EQ(read("keep"), "kept");
    EXPECT_EQ(call(&VoStorageDeviceRamDisc::exists, "new"), VO_ENOENT);

    // A length past what the buffer holds is refused rather than read past it.
    char bytes[4] = {'a', 'b', 'c', 'd'};
    VoBuffer small{reinterpret_cast<std::uint8_t*>(bytes), 4};
    VoStorageOpRef record = op();
    device->write("keep", small, 5, VoFilePriority::normal, false, record, ~0u);
    EXPECT_EQ(done(record), VO_EINVAL);
    VoBuffer none;
    record = op();
    device->write("keep", none, 1, VoFilePriority::normal, false, record, ~0u);
    EXPECT_EQ(done(record), VO_EINVAL);
    EXPECT_EQ(read("keep"), "kept");
}

TEST_F(RamDiscTest, RemovalByPattern) {
    EXPECT_EQ(call(&VoStorageDeviceRamDisc::rm, "*.*"), VO_ENOENT) << "empty device";
    for (const char* name : {"a.txt", "b.dat", "noext", "sub/c.txt"}) ASSERT_EQ(write(name, name), VO_EOK);
    EXPECT_EQ(call(&VoStorageDeviceRamDisc::rm, "?.txt"), VO_EOK);
    EXPECT_EQ(call(&VoStorageDeviceRamDisc::exists, "a.txt"), VO_ENOENT);
    EXPECT_EQ(call(&VoStorageDeviceRamDisc::rm, "*.*"), VO_EOK);
    EXPECT_EQ(call(&VoStorageDeviceRamDisc::exists, "noext"), VO_EOK) << "no dot: not matched";
    EXPECT_EQ(call(&VoStorageDeviceRamDisc::exists, "sub/c.txt"), VO_ENOENT);
    EXPECT_EQ(call(&VoStorageDeviceRamDisc::rm, "*.*"), VO_ENOENT);
    // Files left at destruction are freed (checked by the fixture).
}

TEST_F(RamDiscTest, EverythingElseIsNotSupported) {
    EXPECT_EQ(call(&VoStorageDeviceRamDisc::mkdir, "d"), VO_ENOSYS);
    VoStorageDirectory listing(*VoMemorySystem::getSingleton());
    VoStorageOpRef record = op();
    device->dir("", listing, record, ~0u);
    EXPECT_EQ(done(record), VO_ENOSYS);
    EXPECT_EQ(record->m_byteCount, 0u);
    std::uint64_t a = 7, b = 7, c = 7;
    record = op();
    device->getFileSize("x", a, b, c, record, ~0u);
    EXPECT_EQ(done(record), VO_ENOSYS);
    record = op();
    EXPECT_EQ(device->cancel(record, ~0u), VO_ENOSYS);
    EXPECT_EQ(device->updatePriority(record, VoFilePriority::high), VO_ENOSYS);
    EXPECT_EQ(device->cancelAll(~0u), VO_ENOSYS);
    EXPECT_EQ(record->m_result, VO_EINPROGRESS) << "left alone";
    record->complete(VO_EOK, 0);
}

TEST(RamDiscRegistration, AFailedAllocationCreatesNoDevice) {
    test::FailingPool pool;
    pool.failAfter(0);
    VoStorageDeviceParamsRamDisc params(&pool);
    EXPECT_STREQ(params.getDeviceName(), "ramdisc");
    EXPECT_EQ(VoStorageDeviceRegister::find("ramdisc")->deviceCreateImp(params), nullptr);
    VoStorageDeviceParamsRamDisc noPool;
    EXPECT_EQ(VoStorageDeviceRegister::find("ramdisc")->deviceCreateImp(noPool), nullptr);
}

}  // namespace

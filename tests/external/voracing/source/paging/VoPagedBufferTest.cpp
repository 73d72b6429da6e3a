#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "core/memory/VoMemorySystem.h"
#include "paging/VoPagedBuffer.h"
#include "paging/VoPagedBufferStorageInterfaceDirect.h"

using namespace vorn;

namespace {

// A root pool whose blocks start `offset` bytes after a 4096-byte boundary.
class OffsetPool : public VoMemorySystem {
public:
    explicit OffsetPool(std::size_t offset) : VoMemorySystem(VoAllocInitialiser(0, "paging_test", nullptr)), m_offset(offset) {}
    void* allocate(std::size_t size, std::size_t) override {
        auto* block = static_cast<unsigned char*>(VoMemorySystem::allocate(size + m_offset, 4096));
        return block ? block + m_offset : nullptr;
    }
    VOerrno deallocate(void* address) override {
        return VoMemorySystem::deallocate(static_cast<unsigned char*>(address) - m_offset);
    }

private:
    std::size_t m_offset;
};

// Pages kept in a map by stream offset; each request stays "in flight"
// until the buffer polls it once.
class MemoryStorage : public VoPagedBufferStorageInterface {
public:
    VOerrno read(unsigned int page, unsigned long streamPos, unsigned char* memory) override {
        if (page > 3 || streamPos >= m_totalSize) return VO_ERANGE;
        auto found = pages.find(streamPos);
        if (found == pages.end()) std::memset(memory, 0, m_pageSize);
        else std::memcpy(memory, found->second.data(), m_pageSize);
        ++reads;
        paging[page] = 2;
        return VO_EOK;
    }
    VOerrno write(unsigned int page, unsigned long streamPos, const unsigned char* memory) override {
        if (refuseWrites || page > 3 || streamPos >= m_totalSize) return VO_EIO;
        pages[streamPos].assign(memory, memory + m_pageSize);
        writeOrder.push_back(streamPos);
        paging[page] = 2;
        return VO_EOK;
    }
    VOerrno wait(unsigned int page, unsigned int) override {
        if (paging[page] == 2) {
            paging[page] = 1;
            return VO_EINPROGRESS;
        }
        return VO_EOK;
    }
    VOerrno reset(unsigned int page) override {
        paging[page] = 0;
        return VO_EOK;
    }
    bool isPaging(unsigned int page) const override { return paging[page] != 0; }
    unsigned long getGranularity() const override { return 4096; }
    unsigned long getPageAlignment() const override { return 4096; }
    void setGranularity(unsigned long) override {}
    bool isEnabled() const override { return true; }

    std::map<unsigned long, std::vector<unsigned char>> pages;
    std::vector<unsigned long> writeOrder;
    int paging[4] = {0, 0, 0, 0};
    int reads = 0;
    bool refuseWrites = false;
};

std::vector<unsigned char> pattern(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> out(size);
    for (auto& byte : out) byte = static_cast<unsigned char>(random());
    return out;
}

}  // namespace

TEST(VoPagedBuffer, PageSizeFollowsTheAlignedStartAndTheGranularity) {
    for (auto [offset, expected] : {std::pair<std::size_t, unsigned long>{0, 262144}, {100, 258048}}) {
        OffsetPool pool(offset);
        MemoryStorage storage;
        VoPagedBuffer buffer(pool, 1 << 20, storage, 10 << 20, true);
        EXPECT_EQ(buffer.getPageSize(), expected) << offset;
        EXPECT_EQ(storage.getPageSize(), expected);
        EXPECT_EQ(storage.getTotalSize(), (10ul << 20) - (10ul << 20) % expected);
    }
}

TEST(VoPagedBuffer, FlushPadsTheLastPageAndTheStreamReadsBack) {
    OffsetPool pool(0);
    MemoryStorage storage;
    VoPagedBuffer buffer(pool, 4 * 4096, storage, 64 * 4096, true);
    ASSERT_EQ(buffer.getPageSize(), 4096u);
    const auto data = pattern(4096 * 3 + 2048, 1);
    ASSERT_EQ(buffer.writeData(data.data(), data.size()), VO_EOK);
    EXPECT_EQ(storage.writeOrder.size(), 3u);
    EXPECT_EQ(buffer.flush(), VO_EOK);
    ASSERT_EQ(storage.writeOrder, (std::vector<unsigned long>{0, 4096, 8192, 12288}));
    const auto& last = storage.pages[12288];
    EXPECT_EQ(std::memcmp(last.data(), data.data() + 12288, 2048), 0);
    EXPECT_TRUE(std::all_of(last.begin() + 2048, last.end(), [](unsigned char b) { return b == 0xCD; }));

    // Peek leaves the position; one byte past the length moves nothing.
    buffer.setBufferPosition(100, VoPagedBuffer::Forward);
    unsigned char out[64];
    EXPECT_EQ(buffer.peekData(out, 64, VoPagedBuffer::Forward), VO_EOK);
    EXPECT_EQ(std::memcmp(out, data.data() + 100, 64), 0);
    EXPECT_EQ(buffer.getPosition(), 100u);
    buffer.setBufferPosition(buffer.getLength() - 10, VoPagedBuffer::Forward);
    EXPECT_EQ(buffer.readData(out, 11, VoPagedBuffer::Forward), VO_EFAULT);
    EXPECT_EQ(buffer.getPosition(), buffer.getLength() - 10);
    EXPECT_EQ(buffer.readData(out, 10, VoPagedBuffer::Forward), VO_EOK);
    EXPECT_EQ(std::memcmp(out, data.data() + data.size() - 10, 10), 0);
}

// The write that ends exactly at the capacity stores the whole stream and
// succeeds; a byte more is refused.
TEST(VoPagedBuffer, AWriteEndingAtTheCapacitySucceeds) {
    OffsetPool pool(0);
    MemoryStorage storage;
    VoPagedBuffer buffer(pool, 4 * 4096, storage, 6 * 4096 + 100, true);
    ASSERT_EQ(buffer.getCapacity(), 6u * 4096);
    const auto data = pattern(6 * 4096, 2);
    EXPECT_EQ(buffer.writeData(data.data(), data.size() - 1), VO_EOK);
    EXPECT_EQ(buffer.writeData(data.data() + data.size() - 1, 1), VO_EOK);
    EXPECT_EQ(buffer.flush(), VO_EOK);
    EXPECT_EQ(buffer.writeData("x", 1), VO_ENOBUFS);

    // Read back through paging: the last read ends at the capacity too.
    buffer.resetBufferForReading();
    buffer.setBufferPosition(0, VoPagedBuffer::Forward);
    std::vector<unsigned char> out(data.size());
    EXPECT_EQ(buffer.readData(out.data(), out.size(), VoPagedBuffer::Forward), VO_EOK);
    EXPECT_EQ(out, data);
}

TEST(VoPagedBuffer, AFailedStorageStopsWritesButMemoryStillReads) {
    OffsetPool pool(0);
    MemoryStorage storage;
    storage.refuseWrites = true;
    VoPagedBuffer buffer(pool, 4 * 4096, storage, 64 * 4096, true);
    const auto data = pattern(4096 + 10, 3);
    EXPECT_EQ(buffer.writeData(data.data(), 4000), VO_EOK);
    EXPECT_EQ(buffer.writeData(data.data() + 4000, 110), VO_ENOBUFS);
    EXPECT_TRUE(buffer.hasFailed());
    EXPECT_EQ(buffer.writeData("x", 1), VO_ENOBUFS);
    buffer.setBufferPosition(0, VoPagedBuffer::Forward);
    unsigned char out[16];
    EXPECT_EQ(buffer.readData(out, 16, VoPagedBuffer::Forward), VO_EOK);
    EXPECT_EQ(std::memcmp(out, data.data(), 16), 0);
    buffer.reset();
    EXPECT_FALSE(buffer.hasFailed());
    EXPECT_EQ(buffer.getLength(), 0u);
}

namespace {

// A fresh folder as C:\\Game for each test.
class DirectPaging : public tovrash_test::GameFolderTest {};

}  // namespace

// Ten times the buffer's memory goes out through overlapped file writes and
// comes back through overlapped reads, in uneven pieces.
TEST_F(DirectPaging, RoundTripOverTenTimesItsMemory) {
    const unsigned long memory = 64 * 1024;
    {
        VoPagedBufferStorageInterfaceDirect storage("C:\\Game\\replay.page", true);
        ASSERT_TRUE(storage.isEnabled());
        OffsetPool pool(1);
        VoPagedBuffer buffer(pool, memory, storage, 4 << 20, true);
        ASSERT_TRUE(buffer.usesStorage());
        ASSERT_GT(buffer.getPageSize(), 0u);
        EXPECT_EQ(buffer.getPageSize() % storage.getGranularity(), 0u);
        EXPECT_EQ(std::filesystem::file_size(mFolder + "/replay.page"), buffer.getCapacity());

        const auto data = pattern(10 * memory + 777, 4);
        std::size_t at = 0;
        for (std::size_t piece = 1; at < data.size(); piece = piece * 3 % 10007 + 1) {
            const std::size_t n = std::min(piece, data.size() - at);
            ASSERT_EQ(buffer.writeData(data.data() + at, n), VO_EOK) << at;
            at += n;
        }
        ASSERT_EQ(buffer.flush(), VO_EOK);
        EXPECT_EQ(buffer.waitForPendingOperations(), VO_EOK);
        EXPECT_FALSE(buffer.hasFailed());

        buffer.setBufferPosition(0, VoPagedBuffer::Forward);
        std::vector<unsigned char> out(data.size());
        at = 0;
        for (std::size_t piece = 5; at < data.size(); piece = piece * 7 % 9973 + 1) {
            const std::size_t n = std::min(piece, data.size() - at);
            ASSERT_EQ(buffer.readData(out.data() + at, n, VoPagedBuffer::Forward), VO_EOK) << at;
            at += n;
        }
        EXPECT_EQ(out, data);
        EXPECT_FALSE(buffer.hasFailed());

        // A seek back into the middle reads the same bytes again.
        buffer.setBufferPosition(3 * memory + 5, VoPagedBuffer::Backward);
        unsigned char back[100];
        ASSERT_EQ(buffer.readData(back, sizeof back, VoPagedBuffer::Backward), VO_EOK);
        EXPECT_EQ(std::memcmp(back, data.data() + 3 * memory + 5, sizeof back), 0);
    }
    // Closing the storage deletes its file.
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/replay.page"));
}

TEST_F(DirectPaging, AStorageWithoutItsFileKeepsTheBufferInMemory) {
    VoErrnoCatch caught;
    VoPagedBufferStorageInterfaceDirect storage("C:\\Game\\missing\\folder\\replay.page", true);
    EXPECT_FALSE(storage.isEnabled());
    EXPECT_EQ(caught.m_errno, VO_EIO);
    OffsetPool pool(0);
    VoPagedBuffer buffer(pool, 4 * 4096, storage, 64 * 4096, true);
    const auto data = pattern(3 * 4096, 5);
    ASSERT_EQ(buffer.writeData(data.data(), data.size()), VO_EOK);
    buffer.setBufferPosition(0, VoPagedBuffer::Forward);
    std::vector<unsigned char> out(data.size());
    EXPECT_EQ(buffer.readData(out.data(), out.size(), VoPagedBuffer::Forward), VO_EOK);
    EXPECT_EQ(out, data);
    // Requests of a disabled storage succeed doing nothing.
    EXPECT_EQ(storage.write(9, 0, data.data()), VO_EOK);
}

// A storage that never opened its file leaves a file of that name alone.
TEST_F(DirectPaging, ADisabledStorageDeletesNothing) {
    const std::string path = mFolder + "/keep.page";
    std::ofstream(path) << "player data";
    {
        VoPagedBufferStorageInterfaceDirect storage("C:\\Game\\keep.page", false);
        EXPECT_EQ(storage.closeAndDelete(), VO_EOK);
    }
    EXPECT_TRUE(std::filesystem::exists(path));

    VoPagedBufferStorageInterfaceDirect storage("C:\\Game\\other.page", true);
    ASSERT_TRUE(storage.isEnabled());
    ASSERT_EQ(storage.setPageInfo(4096, 8 * 4096), VO_EOK);
    std::vector<unsigned char> page(4096, 7);
    VoErrnoCatch caught;
    EXPECT_EQ(storage.write(4, 0, page.data()), VO_ERANGE);
    EXPECT_EQ(storage.write(0, 8 * 4096, page.data()), VO_ERANGE);
    EXPECT_TRUE(storage.isEnabled());
    EXPECT_EQ(storage.write(1, 4096, page.data()), VO_EOK);
    EXPECT_TRUE(storage.isPaging(1));
    EXPECT_EQ(storage.wait(1, 0xFFFFFFFF), VO_EOK);
    EXPECT_EQ(storage.reset(1), VO_EOK);
    EXPECT_FALSE(storage.isPaging(1));
    EXPECT_EQ(storage.closeAndDelete(), VO_EOK);
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/other.page"));
}

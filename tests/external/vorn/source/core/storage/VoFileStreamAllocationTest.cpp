// A steady stream of requests allocates nothing once the stream has served a
// few: records (and their events) are kept built and reused. Allocations are
// counted through the sanitizer's malloc hooks when there is a sanitizer, by
// a replaced operator new otherwise.

#include <gtest/gtest.h>

#include "TestSupport/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "RecordingFileStreamDevice.h"
#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoFileStream.h"

using namespace vorn;

namespace {
using tztest::gAllocations;
void InstallCounter() { tztest::InstallAllocationCounter(); }
std::atomic<bool>& gCounting = tztest::gCountingAllocations;
}  // namespace

namespace {

// Serves every read from one file in memory without a log, so that only the
// stream's own allocations are counted.
class QuietDevice : public tztest::RecordingFileStreamDevice {
public:
    explicit QuietDevice(std::size_t size) : m_data(size) {
        for (std::size_t i = 0; i < size; ++i) m_data[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    }
    VOerrno read(std::uint32_t, std::uint8_t* destination, std::uint32_t capacity, VoFileStreamBuffer::Type,
                 std::uint32_t firstBlock, std::uint32_t blockCount, std::uint32_t& bufferTag,
                 std::uint32_t& dataOffset, std::uint32_t& dataSize, const VoSignal&, std::uint32_t) override {
        const std::uint64_t start = std::uint64_t(firstBlock) * blockSize;
        std::uint64_t size = std::uint64_t(blockCount) * blockSize;
        if (start >= m_data.size()) return VO_ERANGE;
        if (size > m_data.size() - start) size = m_data.size() - start;
        if (size > capacity) return VO_EINVAL;
        std::memcpy(destination, m_data.data() + start, size);
        dataOffset = 0;
        dataSize = static_cast<std::uint32_t>(size);
        bufferTag = firstBlock;
        return VO_EINPROGRESS;
    }
    const std::uint8_t* bytes() const { return m_data.data(); }

private:
    std::vector<std::uint8_t> m_data;
};

TEST(FileStreamAllocationTest, SteadyReadsAllocateNothingAfterWarmUp) {
    InstallCounter();
    constexpr std::size_t kFile = 64 * 4096;
    QuietDevice device(kFile);
    device.files["data"] = std::string(kFile, '\0');  // what opens and sizes see
    VoFileStream stream(device, *VoMemorySystem::getSingleton(), 3, 4);
    std::vector<std::uint8_t> storage(40000 + 16);
    VoFileStreamOpRef previous = stream.open("data", false, VoFilePriority::Priority(0), ~0u);
    ASSERT_TRUE(previous);
    ASSERT_EQ(previous->wait(10000), VO_EOK);
    ASSERT_EQ(previous->m_result, VO_EOK);

    // Direct and buffered reads (an odd destination goes through the
    // stream's buffers), several chunks each, at moving offsets.
    auto readOne = [&](int i) {
        std::uint8_t* data = storage.data() + (i % 2);
        const std::uint32_t size = 40000 - static_cast<std::uint32_t>(i % 3) * 7000;
        const std::uint64_t offset = (static_cast<std::uint64_t>(i) * 12345) % (kFile - size);
        VoBuffer buffer{data, size};
        VoFileStreamOpRef op = stream.readNext(previous, buffer, offset, size, false, true, ~0u);
        if (!op || op->wait(10000) != VO_EOK || op->m_result != VO_EOK || op->getByteCount() != size ||
            std::memcmp(data, device.bytes() + offset, size) != 0)
            return false;
        previous = op;
        return true;
    };
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(readOne(i)) << i;
    gAllocations = 0;
    gCounting = true;
    int failed = -1;
    for (int i = 20; i < 220 && failed < 0; ++i)
        if (!readOne(i)) failed = i;
    gCounting = false;
    EXPECT_EQ(failed, -1);
    EXPECT_EQ(gAllocations.load(), 0);
    VoFileStreamOpRef closing = stream.close(previous, ~0u);
    ASSERT_TRUE(closing);
    EXPECT_EQ(closing->wait(10000), VO_EOK);
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/kernel/VoSerialiseBuffer.h"

using namespace vorn;

namespace {

// A save of mixed pieces: a header, counted records and strings.
VOerrno writeSave(VoSerialiseBuffer& buffer, const std::vector<std::vector<std::uint8_t>>& records) {
    const std::uint32_t magic = 0x53415645, count = static_cast<std::uint32_t>(records.size());
    if (VOerrno result = buffer.write(&magic, sizeof magic)) return result;
    if (VOerrno result = buffer.write(&count, sizeof count)) return result;
    for (const auto& record : records) {
        const std::uint16_t size = static_cast<std::uint16_t>(record.size());
        if (VOerrno result = buffer.write(&size, sizeof size)) return result;
        if (VOerrno result = buffer.write(record.data(), record.size())) return result;
    }
    return buffer.write("end", 3);
}

}  // namespace

TEST(VoDummySerialiseBuffer, MeasuresExactlyWhatARealBufferReceives) {
    const std::vector<std::vector<std::vector<std::uint8_t>>> saves = {
        {},
        {{}},
        {{1}, {2, 3}, std::vector<std::uint8_t>(1000, 7)},
        {std::vector<std::uint8_t>(65535, 1), {}, {9}},
    };
    for (const auto& save : saves) {
        VoDummySerialiseBuffer counter;
        ASSERT_EQ(writeSave(counter, save), VO_EOK);
        std::vector<unsigned char> memory(counter.getTotal());
        VoSerialiseBuffer real(memory.data(), static_cast<unsigned long>(memory.size()));
        ASSERT_EQ(writeSave(real, save), VO_EOK);  // exactly big enough
        EXPECT_EQ(real.getHighestPosition(), counter.getTotal());
        EXPECT_EQ(real.getSpaceRemaining(), 0u);
        // The counter stored nothing and has a position of its own untouched.
        EXPECT_EQ(counter.getPosition(), 0u);
        EXPECT_EQ(counter.getBuffer(), nullptr);
    }
}

TEST(VoDummySerialiseBuffer, AReaderFailsAtTheFirstRead) {
    VoDummySerialiseBuffer counter;
    std::uint32_t magic = 0;
    VoSerialiseBuffer& asBase = counter;
    EXPECT_EQ(asBase.read(&magic, sizeof magic), VO_EPERM);
    EXPECT_EQ(asBase.peek(&magic, sizeof magic), VO_EPERM);
    EXPECT_EQ(asBase.getBufferSize(), ~0ul);
    EXPECT_EQ(asBase.getSpaceRemaining(), ~0ul);
    EXPECT_EQ(counter.getTotal(), 0u);
}

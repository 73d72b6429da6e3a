#include <gtest/gtest.h>

#include <cstring>

#include "core/kernel/VoSerialiseBuffer.h"

using namespace vorn;

TEST(VoSerialiseBuffer, WritesUpToItsSizeAndRefusesThePositionAtTheSize) {
    unsigned char memory[16] = {};
    VoSerialiseBuffer buffer(memory, sizeof memory);
    const unsigned char eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(buffer.write(eight, 8), VO_EOK);
    EXPECT_EQ(buffer.write(eight, 8), VO_EOK);
    EXPECT_EQ(buffer.write(eight, 1), VO_ENOBUFS);
    EXPECT_EQ(buffer.getHighestPosition(), 16u);
    EXPECT_EQ(buffer.getSpaceRemaining(), 0u);
    EXPECT_EQ(buffer.setPosition(16), VO_EINVAL);
    EXPECT_EQ(buffer.setPosition(15), VO_EOK);
    EXPECT_EQ(buffer.setHighestPosition(17), VO_EINVAL);
    EXPECT_EQ(buffer.setHighestPosition(4), VO_EOK);
    EXPECT_EQ(buffer.getHighestPosition(), 4u);
    buffer.reset();
    EXPECT_EQ(buffer.getPosition(), 0u);
    EXPECT_EQ(buffer.getHighestPosition(), 0u);
}

TEST(VoSerialiseBuffer, ReadsStopAtTheHighestPositionAndPeekStays) {
    unsigned char memory[32] = {};
    VoSerialiseBuffer buffer(memory, sizeof memory);
    ASSERT_EQ(buffer.write("0123456789", 10), VO_EOK);
    ASSERT_EQ(buffer.setPosition(2), VO_EOK);
    EXPECT_EQ(buffer.getHighestPosition(), 10u);
    char out[16] = {};
    EXPECT_EQ(buffer.read(out, 9), VO_ENOBUFS);
    EXPECT_EQ(buffer.getPosition(), 2u);
    EXPECT_EQ(buffer.peek(out, 8), VO_EOK);
    EXPECT_EQ(std::memcmp(out, "23456789", 8), 0);
    EXPECT_EQ(buffer.getPosition(), 2u);
    EXPECT_EQ(buffer.read(out, 8), VO_EOK);
    EXPECT_EQ(buffer.getPosition(), 10u);
    EXPECT_EQ(buffer.read(nullptr, 1), VO_ENOMEM);
    // A length that would wrap position + length is still refused.
    EXPECT_EQ(buffer.read(out, ~0ul), VO_ENOBUFS);

    // A reading buffer over data of a given length; a raised position
    // raises the mark.
    VoSerialiseBuffer reading(memory, sizeof memory, 4);
    EXPECT_EQ(reading.read(out, 4), VO_EOK);
    EXPECT_EQ(reading.read(out, 1), VO_ENOBUFS);
    EXPECT_EQ(reading.setPosition(20), VO_EOK);
    EXPECT_EQ(reading.getHighestPosition(), 20u);
    VoSerialiseBuffer empty;
    EXPECT_EQ(empty.write("x", 1), VO_ENOBUFS);
    EXPECT_EQ(empty.write("x", 0), VO_EOK);
}

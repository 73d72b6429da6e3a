#include <gtest/gtest.h>

#include <cstring>

#include "core/kernel/VoBinaryReader.h"
#include "core/kernel/VoStreamMemory.h"

using namespace vorn;

TEST(VoStreamMemory, ReadsSkipsAndWritesWithinTheirMemory) {
    const char data[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    VoStreamMemoryRO in(data, sizeof data);
    char out[16] = {};
    EXPECT_EQ(in.read(out, 10), VO_EOK);
    EXPECT_EQ(in.getPosition(), 10u);
    VoErrnoCatch caught;
    EXPECT_EQ(in.read(out, 4), VO_EOVERFLOW);
    EXPECT_EQ(caught.m_errno, VO_EOVERFLOW);
    in.reset();
    EXPECT_EQ(in.skip(8), VO_EOK);
    unsigned long got = 0;
    EXPECT_EQ(in.read(out, 4, got), VO_EOK);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(in.skip(0), VO_EOK);
    EXPECT_EQ(in.skip(1), VO_EIO);
    EXPECT_EQ(in.write(out, 1), VO_EIO);
    EXPECT_FALSE(in.canWrite());
    EXPECT_EQ(in.getRemainingSize(), 0u);

    char buffer[5] = {};
    VoStreamMemory rw(buffer, sizeof buffer);
    EXPECT_EQ(rw.write("abcdef", 6), VO_EOVERFLOW);
    EXPECT_EQ(rw.getPosition(), 0u);
    EXPECT_EQ(rw.write("abc", 3), VO_EOK);
    in.reset();
    EXPECT_EQ(rw.write(in, 2), VO_EOK);
    EXPECT_EQ(std::memcmp(buffer, "abc01", 5), 0);
    EXPECT_EQ(rw.close(), VO_EOK);
    EXPECT_FALSE(rw.isOpen());
}

TEST(VoBinaryReader, ByteOrders) {
    const std::uint8_t bytes[] = {0x12, 0x34};
    VoStreamMemoryRO in(bytes, 2);
    std::uint16_t value = 0;
    EXPECT_EQ(VoBinaryReader(in, VoEndianType::Big).readUint16(value), VO_EOK);
    EXPECT_EQ(value, 0x1234);
    in.reset();
    EXPECT_EQ(VoBinaryReader(in).readUint16(value), VO_EOK);
    EXPECT_EQ(value, 0x3412);
    std::uint8_t written[4] = {};
    VoStreamMemory out(written, 4);
    EXPECT_EQ(VoBinaryWriter(out, VoEndianType::Big).writeUint16(0x1234), VO_EOK);
    EXPECT_EQ(VoBinaryWriter(out).writeUint16(0x1234), VO_EOK);
    EXPECT_EQ(written[0], 0x12);
    EXPECT_EQ(written[2], 0x34);
    EXPECT_EQ(VoBinaryWriter(out).writeUint8(1), VO_EOVERFLOW);
}

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

namespace {

// A source whose background read finishes only when the test says so.
class LateSource : public VoStreamNull {
public:
    VOerrno beginRead(void* destination, unsigned long size) override {
        if (refuse) return voErrnoSilent(VO_EIO);
        target = static_cast<char*>(destination);
        length = size;
        return VO_EINPROGRESS;
    }
    VOerrno wait(std::uint32_t) const override { return done ? VO_EOK : VO_ETIMEDOUT; }
    VOerrno poll() const override { return wait(0); }
    VOerrno cancelPending() override {
        ++cancels;
        return VO_EOK;
    }
    void finish(char fill) {
        std::memset(target, fill, length);
        done = true;
    }

    char* target = nullptr;
    unsigned long length = 0;
    bool done = false;
    bool refuse = false;
    int cancels = 0;
};

}  // namespace

TEST(VoStreamMemory, BeginWriteFromAStreamFinishesThroughWaitAndPoll) {
    char memory[8] = {};
    VoStreamMemory stream(memory, sizeof memory);
    LateSource source;
    EXPECT_EQ(stream.beginWrite(source, 9), VO_EOVERFLOW);
    ASSERT_EQ(stream.beginWrite(source, 5), VO_EINPROGRESS);
    // The position moves at once; the bytes come later.
    EXPECT_EQ(stream.getPosition(), 5u);
    EXPECT_EQ(source.target, memory);
    EXPECT_EQ(stream.poll(), VO_ETIMEDOUT);
    EXPECT_EQ(stream.getPending(), &source);
    source.finish('x');
    EXPECT_EQ(stream.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(stream.getPending(), nullptr);
    EXPECT_EQ(std::string(memory, 5), "xxxxx");

    // A refusal does not move the position; cancelling forwards once.
    LateSource refusing;
    refusing.refuse = true;
    EXPECT_EQ(stream.beginWrite(refusing, 1), VO_EIO);
    EXPECT_EQ(stream.getPosition(), 5u);
    LateSource late;
    ASSERT_EQ(stream.beginWrite(late, 2), VO_EINPROGRESS);
    EXPECT_EQ(stream.cancelPending(), VO_EOK);
    EXPECT_EQ(stream.cancelPending(), VO_EOK);
    EXPECT_EQ(late.cancels, 1);
    EXPECT_EQ(stream.wait(0), VO_EOK);

    // From a memory stream the transfer is immediate.
    VoStreamMemoryRO in("abc", 3);
    stream.reset();
    EXPECT_EQ(stream.beginWrite(in, 3), VO_EOK);
    EXPECT_EQ(std::string(memory, 3), "abc");
}

TEST(VoBinaryReader, ByteOrderZeroSwapsOnThisMachine) {
    const std::uint8_t bytes[] = {0x12, 0x34};
    VoStreamMemoryRO in(bytes, 2);
    std::uint16_t value = 0;
    EXPECT_EQ(VoBinaryReader(in, VoEndianType::Type(0)).readUint16(value), VO_EOK);
    EXPECT_EQ(value, 0x1234);
    in.reset();
    EXPECT_EQ(VoBinaryReader(in, VoEndianType::Native).readUint16(value), VO_EOK);
    EXPECT_EQ(value, 0x3412);
    // Any value other than 1 is the opposite order.
    in.reset();
    EXPECT_EQ(VoBinaryReader(in, VoEndianType::Type(7)).readUint16(value), VO_EOK);
    EXPECT_EQ(value, 0x1234);
    std::uint8_t byte = 0;
    EXPECT_EQ(VoBinaryReader(in).readUint8(byte), VO_EOVERFLOW);
}

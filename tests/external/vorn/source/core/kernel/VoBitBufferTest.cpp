#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/kernel/VoBitBuffer.h"
#include "core/memory/VoMemorySystem.h"
#include "VoContainerTestPool.h"

using namespace vorn;

namespace {
VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }
}  // namespace

TEST(VoBitBuffer, WireLayoutOfTheDocumentedExamples) {
    VoBitBuffer off(pool(), 4, false), on(pool(), 4, true);
    EXPECT_EQ(off.getLength(), 1u);
    EXPECT_EQ(off.getData()[0] & 1, 0);
    EXPECT_EQ(on.getData()[0] & 1, 1);

    const unsigned char five = 5, all = 0xFF;
    ASSERT_TRUE(on.writeBits(&five, 3));
    ASSERT_TRUE(on.writeBits(&all, 8));
    EXPECT_EQ(on.getData()[0], 0xFB);
    EXPECT_EQ(on.getData()[1] & 0x0F, 0x0F);
    EXPECT_EQ(on.getLength(), 12u);

    struct Case {
        bool isSigned;
        long long value, min, max;
        unsigned char byte0;
        unsigned length;
    } cases[] = {
        {false, 20, 0, 16, 0x20, 6},  // clamped to 16, 5 bits
        {true, -5, -10, 10, 0x0A, 6},  // 5 in a range of 20
        {false, 7, 7, 7, 0x00, 1},     // no value bits
        {false, 1, 0, 1, 0x02, 2},
        {false, 300, 0, 256, 0x00, 10},  // 256 in 9 bits
    };
    for (const Case& c : cases) {
        unsigned char storage[8] = {};
        VoBitBuffer buffer(storage, sizeof storage, false);
        if (c.isSigned)
            ASSERT_TRUE(buffer.writeRangedInt32(int(c.value), int(c.min), int(c.max)));
        else
            ASSERT_TRUE(buffer.writeRangedUInt32(unsigned(c.value), unsigned(c.min), unsigned(c.max)));
        EXPECT_EQ(storage[0], c.byte0) << c.value;
        EXPECT_EQ(buffer.getLength(), c.length) << c.value;
    }

    // Type-check mode: 5 + 37 + 37 + width bits.
    VoBitBuffer tagged(pool(), 16, true);
    ASSERT_TRUE(tagged.writeRangedUInt32(3, 1, 9));
    EXPECT_EQ(tagged.getLength(), 84u);
    const unsigned char expected[11] = {0xD7, 0x09, 0x00, 0x00, 0x00, 0x38, 0x09, 0x00, 0x00, 0x00, 0x02};
    // Bits past the stream's length are whatever the storage held.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(tagged.getData()[i], expected[i]) << i;
    EXPECT_EQ(tagged.getData()[10] & 0x0F, expected[10]);

    // The float example: 0.123 in [-1, 1] at 0.01 is 112 in 8 bits, read as 0.12.
    VoBitBuffer quantised(pool(), 4, false);
    ASSERT_TRUE(quantised.writeRangedFloat(0.123f, -1.0f, 1.0f, 0.01f));
    EXPECT_EQ(quantised.getLength(), 9u);
    EXPECT_EQ(quantised.getData()[0] >> 1 | (quantised.getData()[1] & 1) << 7, 112);
    VoBitBuffer view(quantised.getData(), quantised.getLength());
    float back = 0;
    ASSERT_TRUE(view.readRangedFloat(back, -1.0f, 1.0f, 0.01f));
    EXPECT_FLOAT_EQ(back, 0.12f);
}

TEST(VoBitBuffer, RoundTripsThroughAReadOnlyView) {
    for (bool typeCheck : {false, true}) {
        VoBitBuffer out(pool(), 256, typeCheck);
        const std::uint64_t wide = 0x0123456789ABCDEFull;
        ASSERT_TRUE(out.writeDataType(VoBitBuffer::TYPE_UINT64));
        ASSERT_TRUE(out.writeBits(&wide, 64));
        ASSERT_TRUE(out.writeRangedUInt32(123456, 100, 200000));
        ASSERT_TRUE(out.writeRangedInt32(-70000, -100000, 5));
        ASSERT_TRUE(out.writeRangedUInt32(0xFFFFFFFFu, 0, 0xFFFFFFFFu));
        ASSERT_TRUE(out.writeRangedFloat(3.14159f, 0.0f, 10.0f, 0.001f));
        ASSERT_TRUE(out.writeRangedFloat(-2.5e10f, -1e10f, 1e10f, 0.5f));  // unquantised, unclamped
        ASSERT_TRUE(out.writeRangedFloatClamped(5.0f, 0.0f, 1.0f, 0.25f));
        ASSERT_TRUE(out.writeRangedInt32(9, 9, 9));

        VoBitBuffer in(out.getData(), out.getLength());
        EXPECT_EQ(in.getTypeCheck(), typeCheck);
        std::uint64_t wideBack = 0;
        unsigned int u = 0, all = 0;
        int s = 0, same = 0;
        float f = 0, g = 0, h = 0;
        ASSERT_TRUE(in.readDataType(VoBitBuffer::TYPE_UINT64));
        ASSERT_TRUE(in.readBits(&wideBack, 64));
        EXPECT_EQ(wideBack, wide);
        ASSERT_TRUE(in.readRangedUInt32(u, 100, 200000));
        EXPECT_EQ(u, 123456u);
        ASSERT_TRUE(in.readRangedInt32(s, -100000, 5));
        EXPECT_EQ(s, -70000);
        ASSERT_TRUE(in.readRangedUInt32(all, 0, 0xFFFFFFFFu));
        EXPECT_EQ(all, 0xFFFFFFFFu);
        ASSERT_TRUE(in.readRangedFloat(f, 0.0f, 10.0f, 0.001f));
        EXPECT_NEAR(f, 3.14159f, 0.0006f);
        ASSERT_TRUE(in.readRangedFloat(g, -1e10f, 1e10f, 0.5f));
        EXPECT_EQ(g, -1e10f);  // the reader clamps
        ASSERT_TRUE(in.readRangedFloat(h, 0.0f, 1.0f, 0.25f));
        EXPECT_EQ(h, 1.0f);
        ASSERT_TRUE(in.readRangedInt32(same, 9, 9));
        EXPECT_EQ(same, 9);
        EXPECT_EQ(in.getReadPosition(), in.getLength());
        EXPECT_FALSE(in.readBits(&u, 1));
        EXPECT_TRUE(in.hasReadFailed());
    }
}

TEST(VoBitBuffer, FailuresAreStickyAndWritesAllOrNothing) {
    // A wrong tag fails this read and every later one.
    VoBitBuffer out(pool(), 32, true);
    const std::uint32_t value = 42;
    ASSERT_TRUE(out.writeDataType(VoBitBuffer::TYPE_UINT32));
    ASSERT_TRUE(out.writeBits(&value, 32));
    VoBitBuffer in(out.getData(), out.getLength());
    EXPECT_FALSE(in.readDataType(VoBitBuffer::TYPE_INT32));
    EXPECT_TRUE(in.hasReadFailed());
    unsigned char bit = 0;
    EXPECT_FALSE(in.readBits(&bit, 1));

    // A view of 0 bits: no type check, every read fails.
    VoBitBuffer empty(out.getData(), 0);
    EXPECT_FALSE(empty.getTypeCheck());
    EXPECT_FALSE(empty.readBits(&bit, 1));
    unsigned int u = 77;
    EXPECT_FALSE(empty.readRangedUInt32(u, 0, 10));
    EXPECT_EQ(u, 77u);

    // A field that does not fit writes nothing of itself; the buffer keeps its bytes.
    unsigned char storage[2] = {0, 0xF0};
    VoBitBuffer small(storage, 2, false);
    const unsigned char ones = 0xFF;
    EXPECT_TRUE(small.writeBits(&ones, 3));
    EXPECT_FALSE(small.writeBits(&value, 13));
    EXPECT_EQ(small.getLength(), 4u);
    EXPECT_EQ(storage[1], 0xF0);
    const unsigned char twelve[2] = {0xFF, 0x0F};
    EXPECT_TRUE(small.writeBits(twelve, 12));
    EXPECT_EQ(small.getLength(), 16u);
    EXPECT_FALSE(small.writeRangedUInt32(1, 0, 1));
    // A view cannot be written.
    EXPECT_FALSE(in.writeBits(&ones, 1));

    // Allocation failure: no storage, every write fails.
    test::FailingPool failing;
    failing.failAfter(0);
    VoBitBuffer none(failing, 8, false);
    EXPECT_EQ(none.getLength(), 0u);
    EXPECT_FALSE(none.writeBits(&ones, 1));
}

TEST(VoBitBuffer, NanAndZeroPrecisionNeverReachAFloatConversion) {
    struct Case {
        float value, min, max, precision, expected;
    } cases[] = {
        {std::nanf(""), 0.0f, 1.0f, 0.1f, 0.0f},       // NaN value: written as min
        {0.5f, 2.0f, 2.0f, 0.0f, 2.0f},                // 0 / 0 steps: no bits, min back
        {0.5f, 0.0f, 1.0f, 0.0f, 0.5f},                // infinite steps: unquantised
        {0.5f, 0.0f, 1.0f, std::nanf(""), 0.0f},       // NaN precision
        {7.0f, 0.0f, 4294967296.0f, 1.0f, 7.0f},       // exactly 2^32 steps: 32 bits
        {5e9f, 0.0f, 4294967296.0f, 1.0f, 4294967296.0f},
        {0.25f, 1.0f, 0.0f, 0.1f, 1.0f},               // inverted range: min, clamped last
        {0.75f, 0.0f, 1.0f, std::numeric_limits<float>::infinity(), 0.0f},
    };
    for (bool typeCheck : {false, true}) {
        for (const Case& c : cases) {
            VoBitBuffer out(pool(), 64, typeCheck);
            ASSERT_TRUE(out.writeRangedFloat(c.value, c.min, c.max, c.precision));
            ASSERT_TRUE(out.writeRangedUInt32(5, 0, 7));
            VoBitBuffer in(out.getData(), out.getLength());
            float back = -1;
            unsigned int marker = 0;
            ASSERT_TRUE(in.readRangedFloat(back, c.min, c.max, c.precision)) << c.value << " " << c.precision;
            EXPECT_EQ(back, c.expected) << c.value << " " << c.precision;
            ASSERT_TRUE(in.readRangedUInt32(marker, 0, 7));
            EXPECT_EQ(marker, 5u);
        }
    }
}

TEST(VoBitBuffer, AppendCopyAndAssign) {
    VoBitBuffer a(pool(), 16, false), b(pool(), 16, false), tagged(pool(), 16, true);
    ASSERT_TRUE(a.writeRangedUInt32(5, 0, 7));
    ASSERT_TRUE(b.writeRangedUInt32(100, 0, 255));
    ASSERT_TRUE(b.writeRangedInt32(-3, -4, 3));
    const unsigned before = a.getLength();
    EXPECT_FALSE(a.append(tagged));
    EXPECT_EQ(a.getLength(), before);
    ASSERT_TRUE(a.append(b));
    EXPECT_EQ(a.getLength(), before + b.getLength() - 1);
    EXPECT_EQ(b.getReadPosition(), 1u);
    unsigned int u = 0;
    int s = 0;
    ASSERT_TRUE(a.readRangedUInt32(u, 0, 7));
    ASSERT_TRUE(a.readRangedUInt32(u, 0, 255));
    EXPECT_EQ(u, 100u);
    ASSERT_TRUE(a.readRangedInt32(s, -4, 3));
    EXPECT_EQ(s, -3);

    // A pool-owned source gives a copy with its own storage.
    VoBitBuffer copy(a);
    ASSERT_NE(copy.getData(), nullptr);
    EXPECT_NE(copy.getData(), a.getData());
    EXPECT_EQ(copy.getLength(), a.getLength());
    EXPECT_EQ(std::memcmp(copy.getData(), a.getData(), (a.getLength() + 7) / 8), 0);

    // A copy of caller storage has none of its own and reads nothing.
    unsigned char storage[4] = {};
    VoBitBuffer caller(storage, 4, false);
    ASSERT_TRUE(caller.writeRangedUInt32(9, 0, 15));
    VoBitBuffer bare(caller);
    EXPECT_EQ(bare.getData(), nullptr);
    EXPECT_FALSE(bare.readRangedUInt32(u, 0, 15));

    // Assigning a longer stream into small caller storage copies what fits and
    // keeps the positions inside it.
    VoBitBuffer big(pool(), 64, false);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(big.writeRangedUInt32(200, 0, 255));
    unsigned char room[4] = {};
    VoBitBuffer target(room, 4, false);
    target = big;
    EXPECT_EQ(target.getLength(), 32u);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(target.readRangedUInt32(u, 0, 255));
    EXPECT_FALSE(target.readRangedUInt32(u, 0, 255));

    // A pool-owned target too small for the source gets new storage.
    VoBitBuffer tiny(pool(), 1, false);
    tiny = big;
    EXPECT_EQ(tiny.getLength(), big.getLength());
    EXPECT_GE(tiny.getCapacityBytes(), (big.getLength() + 7) / 8);
}

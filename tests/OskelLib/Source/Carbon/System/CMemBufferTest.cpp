#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Carbon/System/CMemBuffer.h"

namespace {
bool Aligned(const void* p, unsigned int alignment) { return reinterpret_cast<std::uintptr_t>(p) % alignment == 0; }
}  // namespace

TEST(CMemBuffer, AlignmentSurvivesEveryResizeWithTheBytes) {
    for (unsigned int alignment : {64u, 256u, 4096u}) {
        CMemBuffer buffer(3, alignment);
        ASSERT_EQ(buffer.GetBufferSize(), 3u);
        std::memcpy(buffer.GetBufferData(), "abc", 3);
        std::vector<void*> keep;  // other blocks, so that realloc has to move
        for (unsigned long size = 4; size < 70000; size = size * 3 + 1) {
            ASSERT_TRUE(buffer.SetBufferSize(size, true)) << size;
            ASSERT_TRUE(Aligned(buffer.GetBufferData(), alignment)) << alignment << " " << size;
            ASSERT_EQ(std::memcmp(buffer.GetBufferData(), "abc", 3), 0) << size;
            keep.push_back(std::malloc(size / 2 + 1));
        }
        ASSERT_TRUE(buffer.SetBufferSize(2, false));
        EXPECT_TRUE(Aligned(buffer.GetBufferData(), alignment));
        EXPECT_EQ(std::memcmp(buffer.GetBufferData(), "ab", 2), 0);
        for (void* p : keep) std::free(p);
    }
}

TEST(CMemBuffer, ZeroingOnlyWhenGrowingANonEmptyBuffer) {
    CMemBuffer buffer(4, 64);
    std::memset(buffer.GetBufferData(), 0xAB, 4);
    ASSERT_TRUE(buffer.SetBufferSize(8, true));
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer.GetBufferData());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[i], 0xAB);
    for (int i = 4; i < 8; ++i) EXPECT_EQ(bytes[i], 0) << i;

    EXPECT_EQ(buffer.GetBufferData(8), nullptr);
    EXPECT_NE(buffer.GetBufferData(7), nullptr);
    ASSERT_TRUE(buffer.SetBufferSize(0, true));
    EXPECT_EQ(buffer.GetBufferData(0), nullptr);
}

TEST(CMemBuffer, AddToBuffer) {
    CMemBuffer buffer;
    EXPECT_EQ(buffer.GetAlignment(), 16u);
    EXPECT_EQ(buffer.AddToBuffer(0, nullptr), nullptr);
    EXPECT_EQ(buffer.GetBufferData(0), nullptr);
    char* first = static_cast<char*>(buffer.AddToBuffer(5, "hello"));
    ASSERT_NE(first, nullptr);
    char* second = static_cast<char*>(buffer.AddToBuffer(6, " world"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, static_cast<char*>(buffer.GetBufferData(5)));
    EXPECT_EQ(std::memcmp(buffer.GetBufferData(), "hello world", 11), 0);
    char* reserved = static_cast<char*>(buffer.AddToBuffer(3, nullptr));
    ASSERT_NE(reserved, nullptr);
    EXPECT_EQ(buffer.GetBufferSize(), 14u);

    // Copies take alignment 16 and their own bytes.
    CMemBuffer aligned(11, 128);
    std::memcpy(aligned.GetBufferData(), "hello world", 11);
    CMemBuffer copy(aligned);
    EXPECT_EQ(copy.GetAlignment(), 16u);
    EXPECT_NE(copy.GetBufferData(), aligned.GetBufferData());
    EXPECT_EQ(std::memcmp(copy.GetBufferData(), "hello world", 11), 0);
    aligned = buffer;
    EXPECT_EQ(aligned.GetBufferSize(), 14u);
    EXPECT_TRUE(Aligned(aligned.GetBufferData(), 128));
}

TEST(CMemBuffer, ExhaustedMemoryLeavesItEmpty) {
    CMemBuffer buffer(4, 64);
    EXPECT_FALSE(buffer.SetBufferSize(~0ul - 8, false));
    EXPECT_EQ(buffer.GetBufferSize(), 0u);
    EXPECT_EQ(buffer.GetBufferData(), nullptr);
    ASSERT_NE(buffer.AddToBuffer(2, "ok"), nullptr);
    EXPECT_EQ(buffer.AddToBuffer(~0ul, nullptr), nullptr);
    EXPECT_EQ(buffer.GetBufferSize(), 0u);
    CMemBuffer huge(~0ul - 8, 64);  // size plus alignment does not fit
    EXPECT_EQ(huge.GetBufferSize(), 0u);
}

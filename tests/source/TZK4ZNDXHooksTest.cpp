// The scene graph's allocation hooks as the game serves them.

#include <gtest/gtest.h>

#include <cstdint>

#include "ZNDX/Core/PMemory.h"

namespace {

bool AlignedTo(const void* address, std::size_t alignment) {
    return reinterpret_cast<std::uintptr_t>(address) % alignment == 0;
}

TEST(ZNDXHooks, AlignmentsFollowTheSize) {
    struct Case {
        std::size_t size, alignment, expected;
    };
    const Case cases[] = {{8, 4, 4}, {64, 4, 16}, {64, 32, 32}, {15, 2, 2}, {16, 8, 16}, {4096, 64, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        void* block = ZNDX::PMalloc(c.size, c.alignment, __FILE__, __LINE__);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(AlignedTo(block, c.expected));
        ZNDX::PFree(block);
    }
    void* plain = ZNDX::PMalloc(24, __FILE__, __LINE__);
    void* object = ZNDX::PMallocObject(40);
    void* name = ZNDX::PMallocName(3);
    ASSERT_TRUE(plain && object && name);
    EXPECT_TRUE(AlignedTo(plain, 16));
    EXPECT_TRUE(AlignedTo(object, 16));
    ZNDX::PFree(plain);
    ZNDX::PFreeObject(object);
    ZNDX::PFreeName(name);
}

TEST(ZNDXHooks, FreeingNullDoesNothing) {
    ZNDX::PFree(nullptr);
    ZNDX::PFreeObject(nullptr);
    ZNDX::PFreeName(nullptr);
}

}  // namespace

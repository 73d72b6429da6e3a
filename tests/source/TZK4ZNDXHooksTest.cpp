// The scene graph's allocation hooks as the game serves them.

#include <gtest/gtest.h>

#include <cstdint>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "TZK4ZNDXHooks.h"
#include "ZNDX/Core/PMemory.h"
#include "ZNDX/Core/PRenderInstance.h"
#include "core/kernel/VoLog.h"
#include "core/kernel/VoSingleton.h"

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

// The game's handler, put where the scene graph looks for one, reports an
// exhausted render-list node allocator with its size on channel "APP".
TEST(ZNDXHooks, AnExhaustedNodeAllocatorIsReportedWithItsSize) {
    struct Capture : vorn::VoLogWin {
        Capture() { vorn::VoSingleton<vorn::VoLogWin*>::it() = this; }
        ~Capture() override { vorn::VoSingleton<vorn::VoLogWin*>::it() = nullptr; }
        bool printArguments(const char* tag, const char* format, va_list arguments) override {
            char text[512];
            std::vsnprintf(text, sizeof text, format, arguments);
            lines.push_back(std::string("[") + tag + "] " + text);
            return true;
        }
        std::vector<std::string> lines;
    } log;
    ZNDX::PBTreeNode nodes[2];
    ZNDX::PBTreeNodeAllocator allocator;
    allocator.m_capacity = 2;
    allocator.m_nodes = nodes;
    ZNDX::PBTreeNodeAllocator::s_errorHandler = &NodeAllocatorErrorHandler::report;
    EXPECT_NE(allocator.allocate(), nullptr);
    EXPECT_NE(allocator.allocate(), nullptr);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(allocator.allocate(), nullptr);
    ZNDX::PBTreeNodeAllocator::s_errorHandler = nullptr;
    EXPECT_EQ(log.lines, std::vector<std::string>{
                             "[APP] ERROR: Run out of PBTreeNodes in allocator. Consider making this allocator larger "
                             "(current size: 2)\n\n"});
}

}  // namespace

#include <gtest/gtest.h>

#include <memory>

#include "core/kernel/VoCommandlineArgs.h"
#include "core/memory/VoMemoryHeap.h"

using namespace vorn;

namespace {

struct SmallHeap {
    explicit SmallHeap(std::size_t size)
        : buffer(new unsigned char[size]), heap(buffer.get(), size, VoMemoryHeap::VoHeapInitialiser(0, "args", nullptr, 0)) {}
    std::unique_ptr<unsigned char[]> buffer;
    VoMemoryHeap heap;
};

TEST(VoCommandlineArgs, CopiesIntoThePoolAndFindsSwitchesIgnoringCase) {
    SmallHeap pool(4096);
    char program[] = "C:\\Games\\x\\prog.exe";
    char safe[] = "-SafeMode";
    const char* arguments[] = {program, safe, "", "-noavx"};
    VoCommandlineArgs record(4, arguments, pool.heap);
    program[0] = 'D';  // the record holds its own copies
    ASSERT_EQ(record.size(), 4u);
    EXPECT_STREQ(record[0], "C:\\Games\\x\\prog.exe");
    EXPECT_STREQ(record[2], "");
    EXPECT_EQ(record[4], nullptr);
    EXPECT_EQ(record.find("-safemode"), 1);
    EXPECT_EQ(record.find("-NOAVX", 1), 3);
    EXPECT_EQ(record.find("-safemode", 2), -1);
    EXPECT_FALSE(record.contains("c:\\games\\x\\prog.exe", 1));  // entry 0 is not a switch
    EXPECT_GT(pool.heap.getSizeUsed(), 0u);

    // A copy lives in the process heap and outlives the pool's record.
    VoCommandlineArgs copy;
    copy = record;
    record = VoCommandlineArgs();
    EXPECT_EQ(pool.heap.getSizeUsed(), 0u);
    ASSERT_EQ(copy.size(), 4u);
    EXPECT_STREQ(copy[1], "-SafeMode");
}

TEST(VoCommandlineArgs, NullOrFullLeavesWhatFits) {
    SmallHeap pool(4096);
    EXPECT_TRUE(VoCommandlineArgs(3, nullptr, pool.heap).empty());
    EXPECT_TRUE(VoCommandlineArgs(0, nullptr).empty());

    // A pool too small for every string keeps the entries before the first
    // that does not fit; the caller can tell by the count.
    SmallHeap tiny(256);
    const std::string longText(200, 'x');
    const char* arguments[] = {"a", longText.c_str(), "b"};
    VoCommandlineArgs cut(3, arguments, tiny.heap);
    EXPECT_LT(cut.size(), 3u);
    VoCommandlineArgs whole(3, arguments);
    ASSERT_EQ(whole.size(), 3u);
    EXPECT_EQ(std::string(whole[1]), longText);
}

}  // namespace

#include "core/memory/VoBlockAllocatorBestFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace vorn {
namespace {

using Freeblock = VoBlockAllocatorBestFit::Freeblock;

struct Range {
    Range(int blocks, int blockSize)
        : blockSize(blockSize), words(VoBlockUsageTracker::getWordCount(blocks)),
          memory(static_cast<std::size_t>(blocks) * blockSize / 8) {
        allocator.create(reinterpret_cast<char*>(words.data()), base(), static_cast<unsigned long>(blocks), blockSize);
    }
    char* base() { return reinterpret_cast<char*>(memory.data()); }
    int indexOf(void* address) { return static_cast<int>((static_cast<char*>(address) - base()) / blockSize); }
    // Free runs by walking the tree: (first block, length) in tree order.
    std::vector<std::pair<int, int>> runs() {
        std::vector<std::pair<int, int>> found;
        const auto& tree = allocator.getTree();
        if (tree.isEmpty()) return found;
        for (Freeblock* node = tree.minimum(tree.getRoot()); node != tree.getNil(); node = tree.successor(node))
            found.emplace_back(indexOf(node), static_cast<int>(node->sizeAndColour >> 1));
        return found;
    }
    int blockSize;
    std::vector<std::uint32_t> words;
    std::vector<std::uint64_t> memory;
    VoBlockAllocatorBestFit allocator;
};

TEST(VoBlockAllocatorBestFit, TakesTheSmallestHoleThatFits) {
    Range r(100, 32);
    void* a = r.allocator.allocate(10 * 32);
    void* b = r.allocator.allocate(20 * 32);
    void* c = r.allocator.allocate(10 * 32 - 5);  // rounds up to 10 blocks
    EXPECT_EQ(r.indexOf(a), 0);
    EXPECT_EQ(r.indexOf(b), 10);
    EXPECT_EQ(r.indexOf(c), 30);
    r.allocator.deallocate(b);
    void* d = r.allocator.allocate(15 * 32);
    EXPECT_EQ(r.indexOf(d), 10) << "the 20-block hole, not the 60-block tail";
    auto runs = r.runs();
    std::sort(runs.begin(), runs.end());
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{25, 5}, {40, 60}}));
    EXPECT_EQ(r.allocator.getTracker().getBlocksUsed(10), 15);
}

TEST(VoBlockAllocatorBestFit, NeighboursMergeInAnyOrder) {
    const int orders[][3] = {{0, 2, 1}, {1, 0, 2}, {2, 1, 0}, {0, 1, 2}};
    for (const auto& order : orders) {
        Range r(30, 32);
        void* parts[3];
        for (void*& part : parts) part = r.allocator.allocate(10 * 32);
        EXPECT_EQ(r.allocator.allocate(1), nullptr);
        for (int i : order) r.allocator.deallocate(parts[i]);
        EXPECT_EQ(r.runs(), (std::vector<std::pair<int, int>>{{0, 30}}));
        EXPECT_EQ(r.allocator.getTracker().getFreeRunCount(), 1);
    }
}

TEST(VoBlockAllocatorBestFit, EqualRunsAreTakenInArrivalOrderAndBadFreesIgnored) {
    Range r(12, 32);
    void* blocks[12];
    for (void*& block : blocks) block = r.allocator.allocate(32);
    r.allocator.deallocate(blocks[8]);
    r.allocator.deallocate(blocks[2]);
    r.allocator.deallocate(blocks[5]);
    EXPECT_EQ(r.allocator.allocate(20), blocks[8]);
    EXPECT_EQ(r.allocator.allocate(20), blocks[2]);
    // Not a first block, outside the range, freed twice: nothing changes.
    void* pair = r.allocator.allocate(64);
    EXPECT_EQ(pair, nullptr);  // only block 5 is free
    r.allocator.deallocate(static_cast<char*>(blocks[11]) + 32);
    r.allocator.deallocate(r.base() - 32);
    r.allocator.deallocate(blocks[5]);
    EXPECT_EQ(r.runs(), (std::vector<std::pair<int, int>>{{5, 1}}));
    EXPECT_EQ(r.allocator.allocate(0), nullptr);
}

TEST(VoBlockAllocatorBestFit, UnsupportedShapesLeaveAnEmptyRange) {
    std::vector<std::uint32_t> words(4);
    std::vector<std::uint64_t> memory(64);
    char* base = reinterpret_cast<char*>(memory.data());
    VoBlockAllocatorBestFit allocator;
    allocator.create(reinterpret_cast<char*>(words.data()), base, 8, 20);  // smaller than a header
    EXPECT_EQ(allocator.allocate(1), nullptr);
    allocator.create(reinterpret_cast<char*>(words.data()), base + 4, 8, 32);  // misaligned
    EXPECT_EQ(allocator.allocate(1), nullptr);
    allocator.create(reinterpret_cast<char*>(words.data()), base, 16, 32);
    EXPECT_EQ(allocator.allocate(1), base);
    allocator.destroy();
    EXPECT_EQ(allocator.allocate(1), nullptr);
    EXPECT_EQ(allocator.getBase(), nullptr);
}

// Model: the live allocations and, from them, the free runs.
TEST(VoBlockAllocatorBestFit, RandomTracesMatchAModelOfFreeRuns) {
    for (int blocks : {1, 17, 64, 250}) {
        std::mt19937 random(99 + blocks);
        Range r(blocks, 48);
        std::map<int, int> live;  // first -> length
        auto modelRuns = [&] {
            std::vector<std::pair<int, int>> runs;
            int at = 0;
            for (auto [first, length] : live) {
                if (first > at) runs.emplace_back(at, first - at);
                at = first + length;
            }
            if (at < blocks) runs.emplace_back(at, blocks - at);
            return runs;
        };
        for (int step = 0; step < 3000; ++step) {
            if (random() % 5 < 3) {
                const int count = 1 + static_cast<int>(random() % (random() % 4 == 0 ? blocks : 5));
                // Best fit: shortest run that fits, lowest... ties by arrival, so check length only.
                int best = -1;
                for (auto [first, length] : modelRuns())
                    if (length >= count && (best < 0 || length < best)) best = length;
                void* got = r.allocator.allocate(count * 48 - static_cast<int>(random() % 48));
                if (best < 0) {
                    ASSERT_EQ(got, nullptr) << "step " << step;
                    continue;
                }
                ASSERT_NE(got, nullptr) << "step " << step;
                const int first = r.indexOf(got);
                const auto runs = modelRuns();
                const bool fromBestRun = std::any_of(runs.begin(), runs.end(), [&](auto run) {
                    return run.first == first && run.second == best;
                });
                ASSERT_TRUE(fromBestRun) << "step " << step << " took block " << first;
                live[first] = count;
                std::memset(got, 0x5A, static_cast<std::size_t>(count) * 48);
            } else if (!live.empty()) {
                auto it = live.begin();
                std::advance(it, random() % live.size());
                r.allocator.deallocate(r.base() + it->first * 48);
                live.erase(it);
            }
            auto treeRuns = r.runs();
            std::sort(treeRuns.begin(), treeRuns.end());
            ASSERT_EQ(treeRuns, modelRuns()) << "step " << step;
            ASSERT_EQ(r.allocator.getTracker().getFreeRunCount(), static_cast<int>(treeRuns.size()));
        }
    }
}

}  // namespace
}  // namespace vorn

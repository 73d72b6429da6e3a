#include "core/memory/VoBlockUsageTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace vorn {
namespace {

struct Tracker {
    explicit Tracker(int blocks) : words(VoBlockUsageTracker::getWordCount(blocks) + 1, 0xDEADBEEFu) {
        tracker.create(words.data(), blocks);
    }
    // Marks [first, first + count) as one allocation, as if allocated.
    void use(int first, int count) { tracker.useRange(first, count); }
    std::vector<std::uint32_t> words;  // one guard word past the end
    VoBlockUsageTracker tracker;
};

TEST(VoBlockUsageTracker, StatusBitsOfAnAllocation) {
    Tracker t(48);
    EXPECT_EQ(t.tracker.alloc(3, 0), 0);
    EXPECT_EQ(t.words[0], 0x00000017u);
    EXPECT_EQ(t.tracker.getBlockStatus(0), VoBlockUsageTracker::kBlockFirst);
    EXPECT_EQ(t.tracker.getBlockStatus(2), VoBlockUsageTracker::kBlockUsed);
    EXPECT_EQ(t.tracker.getBlocksUsed(0), 3);
    EXPECT_EQ(t.tracker.getBlocksUsed(1), 0);  // not a first block
    EXPECT_EQ(t.tracker.free(1), 0);
    EXPECT_EQ(t.tracker.free(0), 3);
    EXPECT_EQ(t.words[0], 0u);
    EXPECT_EQ(t.tracker.free(0), 0);
    EXPECT_EQ(t.words[3], 0xDEADBEEFu) << "wrote past its storage";
    EXPECT_EQ(t.tracker.getAllocationCount(), 0);
    EXPECT_EQ(t.tracker.getPeakAllocationCount(), 1);
    EXPECT_EQ(t.tracker.getPeakUsedBlockCount(), 3);
    EXPECT_EQ(t.tracker.getHighestBlock(), 2);
}

TEST(VoBlockUsageTracker, FirstFitFromAStartWrapsOnce) {
    struct Case {
        int blocks;
        std::vector<std::pair<int, int>> used;  // first, count
        int count, start, expected;
    };
    const Case cases[] = {
        {48, {{32, 1}}, 5, 30, 33},
        {48, {{30, 18}}, 5, 30, 0},
        {48, {{0, 48}}, 5, 30, -1},
        {40, {{32, 1}}, 5, 30, 33},  // blocks of the partly used last word count
        {40, {{33, 7}}, 5, 30, 0},   // the stretch 30..32 is too short
        {40, {{0, 30}}, 5, 35, 35},  // runs up to the very last block
        {40, {{0, 30}}, 6, 35, 30},  // wraps and may run past the start
        {40, {}, 41, 0, -1},
        {40, {}, 0, 0, -1},
        {16, {{0, 15}}, 1, 3, 15},
    };
    for (const Case& c : cases) {
        Tracker t(c.blocks);
        for (auto [first, count] : c.used) t.use(first, count);
        EXPECT_EQ(t.tracker.alloc(c.count, c.start), c.expected) << c.blocks << " blocks, alloc(" << c.count << ", " << c.start << ")";
        if (c.expected >= 0) {
            EXPECT_EQ(t.tracker.getBlocksUsed(c.expected), c.count);
        }
    }
}

TEST(VoBlockUsageTracker, CyclicAllocation) {
    Tracker t(16);
    for (int expected : {0, 4, 8, 12}) EXPECT_EQ(t.tracker.allocCyclic(4), expected);
    EXPECT_EQ(t.tracker.allocCyclic(4), -1);
    EXPECT_EQ(t.tracker.getCyclicCursor(), 3);

    Tracker u(32);
    EXPECT_EQ(u.tracker.allocCyclic(10), 0);
    EXPECT_EQ(u.tracker.allocCyclic(10), 10);
    EXPECT_EQ(u.tracker.free(0), 10);
    EXPECT_EQ(u.tracker.allocCyclic(10), 20);
    // A failed empty request leaves a usable cursor.
    EXPECT_EQ(u.tracker.allocCyclic(0), -1);
    EXPECT_GE(u.tracker.getCyclicCursor(), 0);
    EXPECT_EQ(u.tracker.allocCyclic(2), 0);
}

TEST(VoBlockUsageTracker, OutOfRangeRequestsAreIgnored) {
    Tracker t(20);
    t.tracker.setBlockStatus(-1, 3, VoBlockUsageTracker::kBlockUsed);
    t.tracker.setBlockStatus(5, 4, VoBlockUsageTracker::kBlockUsed);
    t.tracker.setBlockStatus(10, 20, VoBlockUsageTracker::kBlockUsed);
    EXPECT_EQ(t.words[0], 0u);
    EXPECT_EQ(t.words[1], 0u);
    EXPECT_EQ(t.tracker.getBlocksUsed(20), 0);
    EXPECT_EQ(t.tracker.getBlocksUsed(-3), 0);
    EXPECT_EQ(t.tracker.free(25), 0);
    EXPECT_EQ(t.tracker.alloc(2, -1), -1);
}

// A plain model: one status per block, first fit by trying every start.
struct Model {
    explicit Model(int blocks) : status(blocks, 0) {}
    int n() const { return static_cast<int>(status.size()); }
    bool fits(int first, int count) const {
        if (first + count > n()) return false;
        for (int k = 0; k < count; ++k)
            if (status[first + k]) return false;
        return true;
    }
    int alloc(int count, int start) {
        if (count <= 0) return -1;
        int found = -1;
        for (int f = start; f < n() && found < 0; ++f)
            if (fits(f, count)) found = f;
        for (int f = 0; f < start && found < 0 && start != 0; ++f)
            if (fits(f, count)) found = f;
        if (found >= 0) {
            std::fill(status.begin() + found, status.begin() + found + count, 1);
            status[found] = 3;
            ++allocations;
            used += count;
        }
        return found;
    }
    int allocCyclic(int count) {
        if (cursor + count >= n()) cursor = 0;
        const int found = alloc(count, cursor);
        cursor = std::max(0, found + count);
        return found;
    }
    int lengthAt(int first) const {
        if (first < 0 || first >= n() || status[first] != 3) return 0;
        int end = first + 1;
        while (end < n() && status[end] == 1) ++end;
        return end - first;
    }
    int free(int first) {
        const int count = lengthAt(first);
        std::fill(status.begin() + first, status.begin() + first + count, 0);
        if (count) {
            --allocations;
            used -= count;
        }
        return count;
    }
    int freeRuns() const {
        int runs = 0;
        for (int i = 0; i < n(); ++i)
            if (!status[i] && (i == 0 || status[i - 1])) ++runs;
        return runs;
    }
    std::vector<int> status;
    int cursor = 0;
    int allocations = 0;
    int used = 0;
};

void expectSame(const VoBlockUsageTracker& tracker, const Model& model) {
    for (int i = 0; i < model.n(); ++i) ASSERT_EQ(static_cast<int>(tracker.getBlockStatus(i)), model.status[i]) << "block " << i;
    ASSERT_EQ(tracker.getAllocationCount(), model.allocations);
    ASSERT_EQ(tracker.getUsedBlockCount(), model.used);
    ASSERT_EQ(tracker.getFreeRunCount(), model.freeRuns());
}

TEST(VoBlockUsageTracker, RandomTracesMatchAModelOfFreeRuns) {
    for (int blocks : {16, 40, 48, 100, 333}) {
        std::mt19937 random(1234 + blocks);
        Tracker t(blocks);
        Model model(blocks);
        std::vector<int> live;
        int peakRuns = 1;
        for (int step = 0; step < 4000; ++step) {
            const int op = static_cast<int>(random() % 10);
            const int count = 1 + static_cast<int>(random() % (random() % 4 == 0 ? blocks / 2 + 1 : 6));
            if (op < 3) {
                const int start = static_cast<int>(random() % blocks);
                const int got = t.tracker.alloc(count, start);
                ASSERT_EQ(got, model.alloc(count, start)) << "alloc(" << count << ", " << start << ") step " << step;
                if (got >= 0) live.push_back(got);
            } else if (op < 6) {
                const int got = t.tracker.allocCyclic(count);
                ASSERT_EQ(got, model.allocCyclic(count)) << "allocCyclic(" << count << ") step " << step;
                ASSERT_EQ(t.tracker.getCyclicCursor(), model.cursor);
                if (got >= 0) live.push_back(got);
            } else if (op < 9 && !live.empty()) {
                const std::size_t pick = random() % live.size();
                ASSERT_EQ(t.tracker.getBlocksUsed(live[pick]), model.lengthAt(live[pick]));
                ASSERT_EQ(t.tracker.free(live[pick]), model.free(live[pick]));
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(pick));
            } else {
                const int any = static_cast<int>(random() % blocks);  // often not a first block
                ASSERT_EQ(t.tracker.free(any), model.free(any));
                live.erase(std::remove(live.begin(), live.end(), any), live.end());
            }
            expectSame(t.tracker, model);
            peakRuns = std::max(peakRuns, model.freeRuns());
        }
        EXPECT_EQ(t.tracker.getPeakFreeRunCount(), peakRuns);
        EXPECT_EQ(t.words.back(), 0xDEADBEEFu);
    }
}

}  // namespace
}  // namespace vorn

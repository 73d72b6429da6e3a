#include "core/kernel/VoArray.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "VoContainerTestPool.h"
#include "core/kernel/VoStringMap.h"

namespace vorn {
namespace {

using test::FailingPool;

std::vector<std::string> contents(const VoArray<std::string>& array) {
    return std::vector<std::string>(array.begin(), array.end());
}

TEST(VoArray, GrowthRuleMaximumAndFailures) {
    FailingPool pool;
    {
        VoArray<std::string> array(pool);
        std::vector<std::uint64_t> capacities;
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(array.pushBack(std::to_string(i)), VO_EOK);
            if (capacities.empty() || capacities.back() != array.capacity()) capacities.push_back(array.capacity());
        }
        EXPECT_EQ(capacities, (std::vector<std::uint64_t>{1, 2, 3, 4, 6, 9, 13}));
        // An element of the array itself, appended while the array moves.
        while (array.size() < array.capacity()) array.pushBack("pad");
        ASSERT_EQ(array.pushBack(array[0]), VO_EOK);
        EXPECT_EQ(array.back(), "0");

        ASSERT_EQ(array.capacitySet(array.capacity(), array.capacity()), VO_EOK);
        while (array.size() < array.capacity()) array.pushBack("pad");
        VoErrnoCatch catcher;
        EXPECT_EQ(array.pushBack("over"), VO_ENOMEM);
        EXPECT_EQ(catcher.m_errno, VO_ENOMEM);
        EXPECT_EQ(array.capacitySet(std::uint64_t(1) << 61, kVoContainerUnlimited), VO_ENOMEM);

        const std::vector<std::string> before = contents(array);
        pool.failAfter(0);
        EXPECT_EQ(array.capacitySet(100, kVoContainerUnlimited), VO_ENOMEM);
        pool.neverFail();
        EXPECT_EQ(contents(array), before) << "a failed growth changes nothing";

        // Shrinking destroys the tail; 0 frees the block.
        ASSERT_EQ(array.capacitySet(3, 3), VO_EOK);
        EXPECT_EQ(contents(array), (std::vector<std::string>{"0", "1", "2"}));
        EXPECT_EQ(array.capacity(), 3u);
        ASSERT_EQ(array.capacitySet(0, kVoContainerUnlimited), VO_EOK);
        EXPECT_EQ(array.begin(), nullptr);
        EXPECT_EQ(array.size(), 0u);
        EXPECT_EQ(pool.getSizeUsed(), 0u);
    }
    EXPECT_EQ(pool.getSizeUsed(), 0u);
}

TEST(VoArray, RandomInsertAndRemoveAgainstStdVector) {
    FailingPool pool;
    VoArray<std::string> array(pool);
    std::vector<std::string> model;
    std::mt19937 random(2);
    for (int step = 0; step < 2000; ++step) {
        if (model.empty() || random() % 3) {
            const std::uint64_t at = random() % (model.size() + 1);
            const std::string value = "v" + std::to_string(step);
            ASSERT_EQ(array.insert(at, value), VO_EOK);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), value);
        } else {
            const std::uint64_t at = random() % model.size();
            array.remove(at);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        }
        ASSERT_EQ(contents(array), model);
    }
    VoErrnoCatch catcher;
    EXPECT_EQ(array.insert(array.size() + 1, "x"), VO_EINVAL);
}

TEST(VoBasicArray, BuiltOnceAndFreedWhole) {
    FailingPool pool;
    {
        VoBasicArray<std::uint32_t> table(pool, 100);
        ASSERT_EQ(table.size(), 100u);
        for (std::uint32_t i = 0; i < 100; ++i) EXPECT_EQ(table[i], 0u);
        table[99] = 7;
        EXPECT_EQ(table.data()[99], 7u);
        pool.failAfter(0);
        VoBasicArray<std::uint32_t> refused(pool, 10);
        pool.neverFail();
        EXPECT_EQ(refused.size(), 0u);
        EXPECT_EQ(refused.data(), nullptr);
    }
    EXPECT_EQ(pool.getSizeUsed(), 0u);
}

TEST(VoStringMap, SortedDescendingFirstValueStays) {
    FailingPool pool;
    VoStringMap<int> map(pool);
    std::map<std::string, int, std::greater<>> model;
    std::vector<std::string> names;
    std::mt19937 random(9);
    for (int i = 0; i < 300; ++i) names.push_back(std::string(1 + random() % 3, static_cast<char>('a' + random() % 4)) + std::to_string(random() % 5));
    for (int i = 0; i < 300; ++i) {
        const bool fresh = model.emplace(names[i], i).second;
        EXPECT_EQ(map.add(names[i].c_str(), i), fresh) << names[i];
    }
    ASSERT_EQ(map.size(), model.size());
    auto it = model.begin();
    for (const auto& entry : map) {
        EXPECT_EQ(entry.first, it->first);
        EXPECT_EQ(entry.second, it->second) << "the first value stays";
        ++it;
    }
    EXPECT_FALSE(map.add(nullptr, 1));
    EXPECT_EQ(map.find(nullptr), nullptr);
    EXPECT_EQ(map.find("zzz"), nullptr);
    ASSERT_NE(map.find(names[0].c_str()), nullptr);
    EXPECT_EQ(*map.find(names[0].c_str()), 0);
    EXPECT_TRUE(map.remove(names[0].c_str()));
    EXPECT_EQ(map.find(names[0].c_str()), nullptr);

    // No room: refused and recorded, nothing lost.
    VoStringMap<int> small(pool);
    ASSERT_TRUE(small.add("b", 1));
    pool.failAfter(0);
    VoErrnoCatch catcher;
    EXPECT_FALSE(small.add("a", 2));
    pool.neverFail();
    EXPECT_EQ(catcher.m_errno, VO_ENOMEM);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_EQ(*small.find("b"), 1);
}

}  // namespace
}  // namespace vorn

#include "core/kernel/VoList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "VoContainerTestPool.h"

namespace vorn {
namespace {

using test::FailingPool;

struct Item {
    char key;
    int tag;
    bool operator<(const Item& other) const { return key < other.key; }
};

template <class T>
std::vector<T> contents(const VoList<T>& list) {
    std::vector<T> out;
    for (const T& element : list) out.push_back(element);
    return out;
}

std::string keysAndTags(const VoList<Item>& list) {
    std::string out;
    for (const Item& item : list) out += std::string(1, item.key) + std::to_string(item.tag) + " ";
    return out;
}

// Links must agree both ways and the count must match the walk.
template <class T>
void expectLinked(const VoList<T>& list) {
    std::uint64_t n = 0;
    auto end = list.end();
    for (auto it = list.begin(); it != end; ++it, ++n) {
        ASSERT_EQ(it.links()->next->prev, it.links());
        ASSERT_EQ(it.links()->prev->next, it.links());
    }
    EXPECT_EQ(n, list.size());
    EXPECT_LE(list.size(), list.capacity());
}

TEST(VoList, RandomOperationsAgainstStdList) {
    FailingPool pool;
    {
        VoList<int> list(pool);
        std::list<int> model;
        std::mt19937 random(17);
        for (int step = 0; step < 4000; ++step) {
            const int action = static_cast<int>(random() % 10);
            if (action < 6) {
                const std::size_t at = model.empty() ? 0 : random() % (model.size() + 1);
                auto it = list.begin();
                auto mit = model.begin();
                std::advance(it, at);
                std::advance(mit, at);
                const int value = static_cast<int>(random() % 1000);
                decltype(list.begin()) inserted;
                ASSERT_EQ(list.insert(it, value, &inserted), VO_EOK);
                EXPECT_EQ(*inserted, value);
                model.insert(mit, value);
            } else if (action < 9 && !model.empty()) {
                const std::size_t at = random() % model.size();
                auto it = list.begin();
                auto mit = model.begin();
                std::advance(it, at);
                std::advance(mit, at);
                auto next = list.remove(it);
                auto mnext = model.erase(mit);
                EXPECT_EQ(next == list.end(), mnext == model.end());
            } else if (step % 500 == 9) {
                list.removeAll();
                model.clear();
            } else {
                auto first = VoListImpl::sort(list.begin(), list.end(), VoListImpl::lessThanSort());
                EXPECT_EQ(first, list.begin());
                model.sort();
            }
            ASSERT_EQ(contents(list), std::vector<int>(model.begin(), model.end())) << "step " << step;
        }
        expectLinked(list);
    }
    EXPECT_EQ(pool.getSizeUsed(), 0u);
}

TEST(VoList, SortPutsEqualElementsInReverseOrder) {
    FailingPool pool;
    VoList<Item> list(pool);
    for (Item item : {Item{'b', 1}, Item{'a', 1}, Item{'c', 1}, Item{'a', 2}}) ASSERT_EQ(list.pushBack(item), VO_EOK);
    VoListImpl::sort(list.begin(), list.end(), VoListImpl::lessThanSort());
    EXPECT_EQ(keysAndTags(list), "a2 a1 b1 c1 ");

    // 70 elements take the halving path: 35 a, then 35 b, each run reversed.
    list.removeAll();
    for (int i = 0; i < 70; ++i) ASSERT_EQ(list.pushBack(Item{i % 2 ? 'b' : 'a', i}), VO_EOK);
    VoListImpl::sort(list.begin(), list.end(), VoListImpl::lessThanSort());
    std::string expected;
    for (int i = 68; i >= 0; i -= 2) expected += "a" + std::to_string(i) + " ";
    for (int i = 69; i >= 1; i -= 2) expected += "b" + std::to_string(i) + " ";
    EXPECT_EQ(keysAndTags(list), expected);
    expectLinked(list);
}

// Equal keys reversed is a stable sort of the reversed input, at every size
// around the switch between the two strategies.
TEST(VoList, SortMatchesStableSortOfTheReversedInput) {
    FailingPool pool;
    std::mt19937 random(5);
    for (int n : {0, 1, 2, 3, 31, 65, 66, 67, 131, 132, 500, 1000}) {
        for (int keys : {2, 7, 1000}) {
            VoList<Item> list(pool);
            std::vector<Item> model;
            for (int i = 0; i < n; ++i) {
                Item item{static_cast<char>('a' + random() % keys % 26), i};
                ASSERT_EQ(list.pushBack(item), VO_EOK);
                model.push_back(item);
            }
            std::reverse(model.begin(), model.end());
            std::stable_sort(model.begin(), model.end());
            VoListImpl::sort(list.begin(), list.end(), VoListImpl::lessThanSort());
            std::vector<Item> got = contents(list);
            ASSERT_EQ(got.size(), model.size());
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_TRUE(got[i].key == model[i].key && got[i].tag == model[i].tag) << "n " << n << " at " << i;
            expectLinked(list);
        }
    }
}

TEST(VoList, SortOfASubrangeLeavesTheRestInPlace) {
    FailingPool pool;
    VoList<int> list(pool);
    for (int value : {9, 5, 3, 4, 1, 0}) list.pushBack(value);
    auto first = list.begin();
    ++first;
    auto last = list.end();
    --last;
    auto sortedFirst = VoListImpl::sort(first, last, VoListImpl::lessThanSort());
    EXPECT_EQ(*sortedFirst, 1);
    EXPECT_EQ(contents(list), (std::vector<int>{9, 1, 3, 4, 5, 0}));
}

TEST(VoList, GrowthRuleAndStableNodes) {
    FailingPool pool;
    VoList<int> list(pool);
    EXPECT_EQ(list.capacity(), 0u);
    EXPECT_EQ(pool.allocations(), 0) << "construction allocates nothing";
    std::vector<std::uint64_t> capacities;
    std::vector<int*> addresses;
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(list.pushBack(i), VO_EOK);
        addresses.push_back(&list.back());
        if (capacities.empty() || capacities.back() != list.capacity()) capacities.push_back(list.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<std::uint64_t>{1, 2, 3, 4, 6, 9, 13, 19, 28}));
    int i = 0;
    for (int& element : list) EXPECT_EQ(&element, addresses[i++]) << "nodes never move";
}

TEST(VoList, MaximumAndAllocationFailureLeaveTheListAsItWas) {
    FailingPool pool;
    VoList<int> list(pool);
    ASSERT_EQ(list.capacitySetIncrease(0, 3), VO_EOK);
    EXPECT_EQ(list.maximum(), 3u);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(list.pushBack(i), VO_EOK);
    EXPECT_EQ(list.capacity(), 3u);
    {
        VoErrnoCatch catcher;
        EXPECT_EQ(list.pushBack(3), VO_ENOMEM);
        EXPECT_EQ(catcher.m_errno, VO_ENOMEM);
    }
    EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 2}));

    // capacitySetIncrease with the current capacity changes only the maximum.
    const int before = pool.allocations();
    ASSERT_EQ(list.capacitySetIncrease(3, 100), VO_EOK);
    EXPECT_EQ(pool.allocations(), before);
    EXPECT_EQ(list.capacity(), 3u);
    EXPECT_EQ(list.maximum(), 100u);

    // The record may be allocated and the node array refused: both go back.
    for (int allowed : {0, 1}) {
        const std::size_t used = pool.getSizeUsed();
        pool.failAfter(allowed);
        VoErrnoCatch catcher;
        EXPECT_EQ(list.pushFront(-1), VO_ENOMEM);
        EXPECT_EQ(catcher.m_errno, VO_ENOMEM);
        pool.neverFail();
        EXPECT_EQ(pool.getSizeUsed(), used);
        EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(list.capacity(), 3u);
    }
    EXPECT_EQ(list.pushFront(-1), VO_EOK);
    EXPECT_EQ(contents(list), (std::vector<int>{-1, 0, 1, 2}));
}

TEST(VoList, CapacitySetDecrease) {
    FailingPool pool;
    VoList<std::string> list(pool);
    for (const char* text : {"one", "two", "three", "four", "five"}) list.pushBack(text);
    const std::uint64_t capacity = list.capacity();
    ASSERT_EQ(list.capacitySetDecrease(3, 3), VO_EOK);
    EXPECT_EQ(contents(list), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(list.capacity(), capacity) << "the storage stays";
    expectLinked(list);

    // A copy that cannot get its nodes changes nothing.
    pool.failAfter(0);
    EXPECT_EQ(list.capacitySetDecrease(2, 2), VO_ENOMEM);
    pool.neverFail();
    EXPECT_EQ(contents(list), (std::vector<std::string>{"one", "two"}));

    ASSERT_EQ(list.capacitySetDecrease(0, 0), VO_EOK);
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.capacity(), 0u);
    EXPECT_EQ(list.maximum(), kVoContainerUnlimited);
    EXPECT_EQ(pool.getSizeUsed(), 0u);
    ASSERT_EQ(list.pushBack("again"), VO_EOK);
    EXPECT_EQ(contents(list), (std::vector<std::string>{"again"}));
}

TEST(VoList, AssignmentAndDestruction) {
    FailingPool pool;
    {
        VoList<std::string> a(pool);
        for (const char* text : {"x", "y", "z"}) a.pushBack(text);
        VoList<std::string> b(pool);
        b.pushBack("old");
        EXPECT_EQ(b.assign(a), VO_EOK);
        EXPECT_EQ(contents(b), contents(a));
        {
            VoErrnoCatch catcher;
            EXPECT_EQ(b.assign(b), VO_EINVAL);
            EXPECT_EQ(catcher.m_errno, VO_EINVAL);
        }
        EXPECT_EQ(contents(b), (std::vector<std::string>{"x", "y", "z"}));
        VoList<std::string> c(b);
        EXPECT_EQ(contents(c), contents(b));
        // Many blocks: the destructor frees them all.
        for (int i = 0; i < 5000; ++i) c.pushFront(std::to_string(i));
    }
    EXPECT_EQ(pool.getSizeUsed(), 0u);
}

}  // namespace
}  // namespace vorn

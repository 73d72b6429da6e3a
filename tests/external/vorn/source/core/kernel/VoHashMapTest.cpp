#include "core/kernel/VoHashMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "VoContainerTestPool.h"

namespace vorn {
namespace {

using test::FailingPool;
using IntMap = VoHashMap<int, int>;

TEST(VoHashingFunctor, PublishedValues) {
    VoHashingFunctor<unsigned long> hashLong;
    EXPECT_EQ(hashLong(0), 1489077439u);
    EXPECT_EQ(hashLong(1), 1430463807u);
    EXPECT_EQ(hashLong(0) % 7, 3u);
    EXPECT_EQ(hashLong(1) % 7, 3u);
    // Signed keys are sign-extended, unsigned ones zero-extended.
    EXPECT_EQ(VoHashingFunctor<int>()(-1), hashLong(~0ul));
    EXPECT_EQ(VoHashingFunctor<unsigned int>()(0xFFFFFFFFu), hashLong(0xFFFFFFFFul));
    EXPECT_NE(VoHashingFunctor<int>()(-1), VoHashingFunctor<unsigned int>()(0xFFFFFFFFu));
    int object = 0;
    EXPECT_EQ(VoHashingFunctor<int*>()(&object), hashLong(reinterpret_cast<std::uintptr_t>(&object)));

    EXPECT_EQ(VoHashingFunctor<const char*>()("abc"), 193485963u);
    EXPECT_EQ(VoStringHashingFunctor()("\xE9"), 177550u) << "the byte counts as -23";
    EXPECT_EQ(VoHashingFunctor<VoStringStatic<8>>()(VoStringStatic<8>("abc")), 193485963u);
}

TEST(VoHashingFunctor, ShortnameHashIsLookup3OverFourWords) {
    VoShortname name("position");
    std::uint32_t words[4];
    std::memcpy(words, name.c_str(), 16);
    EXPECT_EQ(VoShortnameHashingFunctor()(name), voHashWords(words, 4));
    EXPECT_NE(VoShortnameHashingFunctor()(VoShortname("positioN")), VoShortnameHashingFunctor()(name));
    // Empty input leaves lookup3's initial value.
    EXPECT_EQ(voHashWords(words, 0), 0xDEADBEEFu);
}

// The map's behaviour written out plainly: entries in one sequence, a
// resize re-inserts every entry in its old order.
struct SpecModel {
    std::vector<std::pair<int, int>> list;
    std::uint64_t slots;
    std::uint64_t maximumEntries;
    float maximumLoad;
    bool duplicates;

    std::uint64_t bucket(int key) const { return VoHashingFunctor<int>()(key) % (slots - 1); }

    VOerrno insert(std::pair<int, int> entry) {
        if (list.size() >= maximumEntries) return VO_ENOSPC;
        const float load = slots < 2 ? 4294967296.0f : float(list.size()) / float(slots);
        if (load > maximumLoad) {
            std::vector<std::pair<int, int>> old = std::move(list);
            list.clear();
            slots = slots >= 2 ? slots * 2 : 2;
            for (auto& e : old) insert(e);
        }
        const std::uint64_t b = bucket(entry.first);
        std::size_t start = 0;
        while (start < list.size() && bucket(list[start].first) < b) ++start;
        std::size_t end = start;
        while (end < list.size() && bucket(list[end].first) == b) ++end;
        std::size_t position = end;
        while (position != start) {
            const int previous = list[position - 1].first;
            if (entry.first < previous) {
                --position;
                continue;
            }
            if (previous < entry.first) break;
            if (!duplicates) return VO_EEXIST;
            --position;
            break;
        }
        list.insert(list.begin() + position, entry);
        return VO_EOK;
    }

    VOerrno remove(int key) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].first == key) {
                list.erase(list.begin() + i);
                return VO_EOK;
            }
        return VO_ENOENT;
    }
};

std::vector<std::pair<int, int>> contents(const IntMap& map) {
    std::vector<std::pair<int, int>> out;
    for (const auto& entry : map) out.emplace_back(entry.first, entry.second);
    return out;
}

// Slot i is the first entry of bucket i or later; the last slot is the end.
void expectSlots(const IntMap& map) {
    if (map.tableSize() < 2) return;
    auto it = map.begin();
    std::uint64_t index = 0;
    for (std::uint64_t slot = 0; slot < map.tableSize(); ++slot) {
        while (it != map.end() && map.bucketOf(it->first) < slot) {
            ++it;
            ++index;
        }
        ASSERT_TRUE(map.slot(slot) == it) << "slot " << slot << " of " << map.tableSize();
    }
}

TEST(VoHashMap, RandomOperationsAgainstTheModels) {
    for (bool duplicates : {false, true}) {
        FailingPool pool;
        {
            IntMap map(pool, 8, kVoContainerUnlimited, 4.0f, duplicates);
            SpecModel spec{{}, 8, kVoContainerUnlimited, 4.0f, duplicates};
            std::map<int, int> unique;
            std::unordered_multimap<int, int> multi;
            std::mt19937 random(duplicates ? 3 : 4);
            for (int step = 0; step < 3000; ++step) {
                const int key = static_cast<int>(random() % 400) - 200;
                const int action = static_cast<int>(random() % 10);
                if (action < 7) {
                    const VOerrno expected = spec.insert({key, step});
                    VoErrnoCatch catcher;
                    ASSERT_EQ(map.insert({key, step}), expected);
                    EXPECT_EQ(catcher.m_errno, VO_EOK) << "a refused duplicate is not recorded";
                    if (expected == VO_EOK) {
                        unique.emplace(key, step);
                        multi.emplace(key, step);
                    }
                } else if (action < 9) {
                    auto first = std::find_if(spec.list.begin(), spec.list.end(), [&](auto& e) { return e.first == key; });
                    const int removedValue = first == spec.list.end() ? 0 : first->second;
                    const VOerrno expected = spec.remove(key);
                    ASSERT_EQ(map.remove(key), expected);
                    if (expected == VO_EOK) {
                        unique.erase(key);
                        auto range = multi.equal_range(key);
                        for (auto it = range.first; it != range.second; ++it)
                            if (it->second == removedValue) {
                                multi.erase(it);
                                break;
                            }
                    }
                } else {
                    auto found = map.find(key);
                    auto model = std::find_if(spec.list.begin(), spec.list.end(), [&](auto& e) { return e.first == key; });
                    ASSERT_EQ(found == map.end(), model == spec.list.end());
                    if (found != map.end()) {
                        EXPECT_EQ(found->second, model->second) << "the first of the run";
                    }
                    const auto expectedCount =
                        std::count_if(spec.list.begin(), spec.list.end(), [&](auto& e) { return e.first == key; });
                    EXPECT_EQ(map.count(key), static_cast<std::uint64_t>(expectedCount));
                }
                ASSERT_EQ(contents(map), spec.list) << "step " << step;
                ASSERT_EQ(map.tableSize(), spec.slots);
                if (step % 50 == 0) expectSlots(map);
            }
            expectSlots(map);
            // The standard containers hold the same entries.
            std::vector<std::pair<int, int>> got = contents(map);
            std::sort(got.begin(), got.end());
            if (!duplicates) {
                const std::vector<std::pair<int, int>> expected(unique.begin(), unique.end());
                EXPECT_EQ(got, expected);
            } else {
                std::vector<int> keys, modelKeys;
                for (auto& e : got) keys.push_back(e.first);
                for (auto& e : multi) modelKeys.push_back(e.first);
                std::sort(modelKeys.begin(), modelKeys.end());
                EXPECT_EQ(keys, modelKeys);
            }
        }
        EXPECT_EQ(pool.getSizeUsed(), 0u);
    }
}

TEST(VoHashMap, ResizesWhenTheLoadIsAboveTheMaximum) {
    FailingPool pool;
    IntMap map(pool, 8, kVoContainerUnlimited, 4.0f, false);
    for (int key = 0; key < 33; ++key) ASSERT_EQ(map.insert({key, key}), VO_EOK);
    EXPECT_EQ(map.tableSize(), 8u) << "32 / 8 is not above 4";
    ASSERT_EQ(map.insert({33, 33}), VO_EOK);
    EXPECT_EQ(map.tableSize(), 16u);
    for (int key = 0; key < 34; ++key) EXPECT_NE(map.find(key), map.end());
    expectSlots(map);
}

TEST(VoHashMap, DuplicatesGoBeforeTheLastOfTheirRun) {
    FailingPool pool;
    IntMap map(pool, 8, kVoContainerUnlimited, 4.0f, true);
    for (int value : {1, 2, 3}) ASSERT_EQ(map.insert({7, value}), VO_EOK);
    EXPECT_EQ(contents(map), (std::vector<std::pair<int, int>>{{7, 2}, {7, 3}, {7, 1}}));
    EXPECT_EQ(map.find(7)->second, 2);
    ASSERT_EQ(map.remove(7), VO_EOK);
    EXPECT_EQ(contents(map), (std::vector<std::pair<int, int>>{{7, 3}, {7, 1}}));

    IntMap unique(pool, 8, kVoContainerUnlimited, 4.0f, false);
    ASSERT_EQ(unique.insert({7, 1}), VO_EOK);
    VoErrnoCatch catcher;
    EXPECT_EQ(unique.insert({7, 2}), VO_EEXIST);
    EXPECT_EQ(unique.remove(8), VO_ENOENT);
    EXPECT_EQ(catcher.m_errno, VO_EOK);
    EXPECT_EQ(unique.find(7)->second, 1);
}

TEST(VoHashMap, MaximumEntriesRefusesBeforeAnyGrowth) {
    FailingPool pool;
    IntMap map(pool, 8, 65535, 4.0f, false);
    for (int key = 0; key < 65535; ++key) ASSERT_EQ(map.insert({key, key}), VO_EOK);
    const std::uint64_t slots = map.tableSize();
    const std::uint64_t capacity = map.entries().capacity();
    const int allocations = pool.allocations();
    VoErrnoCatch catcher;
    EXPECT_EQ(map.insert({65535, 0}), VO_ENOSPC);
    EXPECT_EQ(catcher.m_errno, VO_EOK);
    EXPECT_EQ(map.tableSize(), slots);
    EXPECT_EQ(map.entries().capacity(), capacity);
    EXPECT_EQ(pool.allocations(), allocations);
}

TEST(VoHashMap, TablesBelowTwoSlotsResizeToTwoAtTheFirstInsertion) {
    FailingPool pool;
    for (std::uint64_t initial : {0u, 1u}) {
        IntMap map(pool, initial, kVoContainerUnlimited, 4.0f, false);
        EXPECT_EQ(map.tableSize(), initial);
        EXPECT_EQ(map.find(1), map.end());
        EXPECT_EQ(map.remove(1), VO_ENOENT);
        ASSERT_EQ(map.insert({1, 1}), VO_EOK);
        EXPECT_EQ(map.tableSize(), 2u);
        // One bucket holds everything, in ascending key order.
        for (int key : {5, -3, 2}) ASSERT_EQ(map.insert({key, key}), VO_EOK);
        EXPECT_EQ(contents(map), (std::vector<std::pair<int, int>>{{-3, -3}, {1, 1}, {2, 2}, {5, 5}}));
    }
    // Even a maximum load that never triggers cannot leave the map without a bucket.
    IntMap endless(pool, 0, kVoContainerUnlimited, std::numeric_limits<float>::infinity(), false);
    ASSERT_EQ(endless.insert({1, 1}), VO_EOK);
    EXPECT_EQ(endless.tableSize(), 2u);
    // A table that cannot be allocated fails the insertion.
    IntMap starved(pool, 0, kVoContainerUnlimited, 4.0f, false);
    pool.failAfter(0);
    VoErrnoCatch catcher;
    EXPECT_EQ(starved.insert({1, 1}), VO_ENOMEM);
    EXPECT_EQ(catcher.m_errno, VO_ENOMEM);
    pool.neverFail();
    EXPECT_EQ(starved.size(), 0u);
}

// A resize relinks the entries where they are: a table that cannot grow
// loses nothing, and no entry is copied.
TEST(VoHashMap, ResizeKeepsEveryEntry) {
    FailingPool pool;
    IntMap map(pool, 8, kVoContainerUnlimited, 4.0f, true);
    std::vector<const int*> addresses;
    for (int key = 0; key < 33; ++key) ASSERT_EQ(map.insert({key % 20, key}), VO_EOK);
    ASSERT_EQ(map.tableSize(), 8u);
    for (auto& entry : map) addresses.push_back(&entry.second);
    const auto before = contents(map);

    // The table cannot grow: the insertion still goes in, into the old table.
    pool.failAfter(0);
    {
        VoErrnoCatch catcher;
        EXPECT_EQ(map.insert({100, 100}), VO_EOK) << "the entry store still has room";
        EXPECT_EQ(catcher.m_errno, VO_ENOMEM) << "the failed resize is recorded by the table";
        EXPECT_EQ(map.tableSize(), 8u);
        EXPECT_EQ(map.resize(64), VO_ENOMEM);
        EXPECT_EQ(map.tableSize(), 8u);
    }
    pool.neverFail();
    EXPECT_EQ(map.size(), 34u);
    for (const auto& entry : before) EXPECT_NE(map.find(entry.first), map.end());
    expectSlots(map);
    ASSERT_EQ(map.remove(100), VO_EOK);

    for (std::uint64_t slots : {64u, 3u, 2u, 0u, 1u, 9u}) {
        ASSERT_EQ(map.resize(slots), VO_EOK);
        EXPECT_EQ(map.tableSize(), slots < 2 ? 2u : slots) << "entries keep at least one bucket";
        std::vector<std::pair<int, int>> got = contents(map);
        std::vector<std::pair<int, int>> expected = before;
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
        expectSlots(map);
        std::vector<const int*> now;
        for (auto& entry : map) now.push_back(&entry.second);
        std::sort(now.begin(), now.end());
        std::vector<const int*> then = addresses;
        std::sort(then.begin(), then.end());
        EXPECT_EQ(now, then) << "nodes are relinked, not copied";
    }
    map.removeAll();
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.resize(0), VO_EOK);
    EXPECT_EQ(map.tableSize(), 0u);
}

TEST(VoHashMap, AssignCopiesSettingsAndOrder) {
    FailingPool pool;
    IntMap source(pool, 8, 1000, 2.0f, true);
    for (int key = 0; key < 50; ++key) source.insert({key % 13, key});
    IntMap copy(pool, 4, kVoContainerUnlimited, 4.0f, false);
    copy.insert({99, 99});
    ASSERT_EQ(copy.assign(source), VO_EOK);
    EXPECT_EQ(contents(copy), contents(source));
    EXPECT_EQ(copy.tableSize(), source.tableSize());
    EXPECT_TRUE(copy.duplicatesAllowed());
    EXPECT_EQ(copy.maximumEntries(), 1000u);
    EXPECT_EQ(copy.maximumLoad(), 2.0f);
    expectSlots(copy);
    EXPECT_EQ(copy.insert({3, 1}), VO_EOK);
    VoErrnoCatch catcher;
    EXPECT_EQ(copy.assign(copy), VO_EINVAL);
    EXPECT_EQ(catcher.m_errno, VO_EINVAL);
}

TEST(VoHashMap, StringAndShortnameKeys) {
    FailingPool pool;
    VoHashMap<const char*, int, VoStringHashingFunctor> names(pool, 8, kVoContainerUnlimited, 4.0f, false);
    std::vector<std::string> texts;
    for (int i = 0; i < 200; ++i) texts.push_back("name" + std::to_string(i));
    for (int i = 0; i < 200; ++i) ASSERT_EQ(names.insert({texts[i].c_str(), i}), VO_EOK);
    std::string probe = "name77";
    ASSERT_NE(names.find(probe.c_str()), names.end());
    EXPECT_EQ(names.find(probe.c_str())->second, 77);
    EXPECT_EQ(names.insert({probe.c_str(), 0}), VO_EEXIST) << "keys compare by content";

    VoHashMap<VoShortname, int, VoShortnameHashingFunctor> shorts(pool, 8, kVoContainerUnlimited, 4.0f, false);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(shorts.insert({VoShortname(texts[i].c_str()), i}), VO_EOK);
    EXPECT_EQ(shorts.find(VoShortname("name42"))->second, 42);
    EXPECT_EQ(shorts.find(VoShortname("name420")), shorts.end());
}

}  // namespace
}  // namespace vorn
